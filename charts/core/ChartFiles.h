#pragma once
// The chart read buffer that every chart decoder shares, and the file functions of chart
// installation and removal, which report their own failures.
//
// GUI thread only: the decoders, installs and removals all run there.
#include <cstddef>
#include <cstdint>
#include <filesystem>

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

// Deletes a file whatever its permission bits. A file that cannot be found gives the
// "Error Deleting File" box and the error report; a deletion that fails, the error report
// alone. False on failure.
bool DeleteFileForced(const std::filesystem::path& path);

// Creates the directory and every missing level above it, parent first (a trailing '/'
// is ignored; existing levels are fine). When a level cannot be made, the "Error Creating
// Directory" box names it and the result is false.
bool CreateDirectoryPath(const std::filesystem::path& path);
