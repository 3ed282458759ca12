#pragma once
// The chart read buffer that every chart decoder shares, and the file functions of chart
// installation and removal, which report their own failures.
//
// GUI thread only: the decoders, installs and removals all run there.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>

namespace pf {
class AtomicFile;
}

// The shared read buffer: kChartReadBufferInitialSize bytes at first use. When a decoder
// needs more than it holds, it is replaced by one of exactly the size asked (its old
// contents are not kept); it never shrinks. Out of memory is fatal. Sizes above the int32
// range are refused with nullptr (no chart file needs them; a decoder checks the size it
// asks for against its file first).
inline constexpr std::int32_t kChartReadBufferInitialSize = 200000;
std::uint8_t* ChartReadBuffer(std::size_t bytesNeeded);
// The buffer's present capacity in bytes.
std::int32_t ChartReadBufferSize();

// Copies source over target as a whole, through a temporary file beside the target that is
// renamed over it: a read-only target is replaced, a reader of the old target keeps its
// bytes, and a failed copy leaves the old target intact. A copy of a file onto itself
// (the same file under any name) is refused, and so is a target that is not a plain file
// (a device, a pipe, a directory), which the rename would replace. Every failure gives
// false without a message (the caller reports it).
bool CopyFileReplacing(const std::filesystem::path& source, const std::filesystem::path& target);

// A copy of a chart file that takes its place only once its install has accepted it. The
// bytes go to a temporary file beside the target (the target's name with ".copying"),
// where the install reads them; Commit renames it over the target. Destroyed uncommitted,
// the copy is removed: a chart refused after its copy leaves nothing in the chart folder,
// and the file of a chart installed before under that name stays as it was.
class StagedChartCopy {
public:
    StagedChartCopy();
    ~StagedChartCopy();
    StagedChartCopy(const StagedChartCopy&) = delete;
    StagedChartCopy& operator=(const StagedChartCopy&) = delete;

    // Copies source to the temporary file: false without a message (the refusals of
    // CopyFileReplacing, or a failed copy), nothing left behind.
    bool Make(const std::filesystem::path& source, const std::filesystem::path& target);
    // Where the copy can be read: the temporary file (empty before Make).
    std::filesystem::path Path() const;
    // Puts the copy in the target's place: false without a message when that fails.
    bool Commit();

private:
    std::unique_ptr<pf::AtomicFile> m_copy;
};

// Removes the files that copies cut short by a kill or a power cut left in `directory`
// and the folders below it: the temporary files whose names end in ".copying" (any case).
// Links are not followed; what cannot be listed or removed is left alone.
void RemoveInterruptedCopies(const std::filesystem::path& directory);

// Deletes a file whatever its permission bits. A file that cannot be found gives the
// "Error Deleting File" box and the error report; a deletion that fails, the error report
// alone. False on failure.
bool DeleteFileForced(const std::filesystem::path& path);

// Creates the directory and every missing level above it, parent first (a trailing '/'
// is ignored; existing levels are fine). When a level cannot be made, the "Error Creating
// Directory" box names it and the result is false.
bool CreateDirectoryPath(const std::filesystem::path& path);
