/*
 * Lends one process-wide read buffer to its callers and wraps the pf file operations so that a
 * pf::FileError becomes a false result. The copying functions stay silent on failure, while
 * deletion and directory creation also report theirs. Direct and staged copies pass the same
 * refusal check before pf touches the target. A staged copy is used in the order Make, Path,
 * Commit, and its state is held in a single AtomicFile pointer.
 */
#include "charts/core/ChartFiles.h"

#include <cerrno>
#include <limits>
#include <memory>
#include <new>
#include <string>
#include <string_view>
#include <system_error>

#include "model/core/ErrorReport.h"
#include "model/core/MessageBox.h"
#include "platform/core/AtomicFile.h"
#include "platform/core/FileError.h"
#include "platform/core/FileSystem.h"

namespace {

struct ReadBuffer {
    std::unique_ptr<std::uint8_t[]> bytes;
    std::int32_t size = 0;
};

ReadBuffer& SharedBuffer()
{
    static ReadBuffer buffer;
    return buffer;
}

// On failure the buffer is left null with size 0, so the next request starts again from the
// initial size. Growing frees the old block, so a pointer handed out earlier must not be used
// after a larger request.
bool Grow(ReadBuffer& buffer, std::size_t bytes)
{
    buffer.bytes.reset(); // the old buffer goes first, as its contents are not kept
    buffer.size = 0;
    try {
        buffer.bytes.reset(new std::uint8_t[bytes]);
    } catch (const std::bad_alloc&) {
        ReportError(SYSERR_OUT_OF_MEMORY, ERROR_KIND_FATAL, "");
        return false;
    }
    // The cast cannot truncate: callers pass either the initial size or a count already checked
    // against the int32 maximum.
    buffer.size = std::int32_t(bytes);
    return true;
}

std::string PathText(const std::filesystem::path& path) { return path.string(); }

} // namespace

std::uint8_t* ChartReadBuffer(std::size_t bytesNeeded)
{
    ReadBuffer& buffer = SharedBuffer();
    // The first call allocates the initial size whatever was asked: a first request for 300000
    // bytes makes 200000, then replaces them with 300000.
    if (!buffer.bytes && !Grow(buffer, std::size_t(kChartReadBufferInitialSize)))
        return nullptr;
    if (bytesNeeded > std::size_t(std::numeric_limits<std::int32_t>::max()))
        return nullptr;
    if (bytesNeeded > std::size_t(buffer.size) && !Grow(buffer, bytesNeeded))
        return nullptr;
    return buffer.bytes.get();
}

std::int32_t ChartReadBufferSize()
{
    ReadBuffer& buffer = SharedBuffer();
    if (!buffer.bytes)
        Grow(buffer, std::size_t(kChartReadBufferInitialSize));
    // 0 when the first allocation failed.
    return buffer.size;
}

namespace {

// Why a copy onto `target` is refused before any byte is copied: the same file under any
// name, or a target that is not a plain file (a device, a pipe, a directory), which the
// rename would replace.
bool CopyRefused(const std::filesystem::path& source, const std::filesystem::path& target)
{
    std::error_code ec;
    // A target that does not exist yet makes this fail or give false, and the check goes on to the
    // target's type.
    if (std::filesystem::equivalent(source, target, ec) && !ec)
        return true;
    const auto status = std::filesystem::status(target, ec);
    // A status that cannot be read has neither of these types, so it refuses the copy too.
    return status.type() != std::filesystem::file_type::regular &&
           status.type() != std::filesystem::file_type::not_found;
}

} // namespace

bool CopyFileReplacing(const std::filesystem::path& source, const std::filesystem::path& target)
{
    if (CopyRefused(source, target))
        return false;
    try {
        pf::CopyFileReplacing(source, target);
    } catch (const pf::FileError&) {
        return false;
    }
    return true;
}

// Defined here, where AtomicFile is a complete type; the unique_ptr could not destroy it from the
// header's forward declaration.
StagedChartCopy::StagedChartCopy() = default;
StagedChartCopy::~StagedChartCopy() = default;

bool StagedChartCopy::Make(const std::filesystem::path& source, const std::filesystem::path& target)
{
    // Dropping any earlier copy first means that after a failed Make, Path is empty and Commit
    // gives false.
    m_copy.reset();
    if (CopyRefused(source, target))
        return false;
    try {
        m_copy = pf::StageCopy(source, target);
    } catch (const pf::FileError&) {
        return false;
    }
    return true;
}

std::filesystem::path StagedChartCopy::Path() const
{
    if (!m_copy)
        return {};
    // Once renamed, the copy no longer exists under its temporary name.
    return m_copy->Committed() ? m_copy->TargetPath() : m_copy->TemporaryPath();
}

bool StagedChartCopy::Commit()
{
    if (!m_copy)
        return false;
    try {
        m_copy->Commit();
    } catch (const pf::FileError&) {
        return false;
    }
    return true;
}

void RemoveInterruptedCopies(const std::filesystem::path& directory)
{
    constexpr std::string_view kSuffix = ".copying";
    std::error_code ec;
    std::filesystem::recursive_directory_iterator it(directory, ec);
    if (ec)
        return;
    for (; it != std::filesystem::recursive_directory_iterator(); it.increment(ec)) {
        if (ec)
            return;
        const std::string name = it->path().filename().string();
        std::error_code kindError;
        // A file named just ".copying" has no target name before the suffix and is kept.
        // is_regular_file follows links, hence the separate symlink test.
        if (name.size() <= kSuffix.size() || !it->is_regular_file(kindError) || it->is_symlink(kindError))
            continue;
        if (!pf::EqualsNoCase(std::string_view(name).substr(name.size() - kSuffix.size()), kSuffix))
            continue;
        std::error_code removeError;
        std::filesystem::remove(it->path(), removeError);
    }
}

bool DeleteFileForced(const std::filesystem::path& path)
{
    std::error_code ec;
    // The link itself is examined, so a link whose target is gone still counts as present.
    const auto status = std::filesystem::symlink_status(path, ec);
    if (ec || status.type() == std::filesystem::file_type::not_found) {
        // Nothing there whose permissions could be set.
        FormattedMessageBox("Error Deleting File", MB_OK, "Could not set the file attributes for file %s.",
                            PathText(path).c_str());
        ReportError(SystemErrorCode(ec ? ec.value() : ENOENT), ERROR_KIND_GENERAL, PathText(path));
        return false;
    }
    try {
        pf::DeleteFileForced(path);
    } catch (const pf::FileError& e) {
        ReportError(SystemErrorCode(e.osErrno()), ERROR_KIND_GENERAL, PathText(path));
        return false;
    }
    return true;
}

bool CreateDirectoryPath(const std::filesystem::path& path)
{
    try {
        pf::CreateDirectoryPath(path);
    } catch (const pf::FileError& e) {
        // The box names the path carried by the exception, which can be a parent of the one
        // requested.
        FormattedMessageBox("Error Creating Directory", MB_OK, "Cannot create directory %s",
                            PathText(e.path()).c_str());
        return false;
    }
    return true;
}
