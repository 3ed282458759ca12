#include "charts/core/ChartFiles.h"

#include <cerrno>
#include <limits>
#include <memory>
#include <new>
#include <system_error>

#include "model/core/ErrorReport.h"
#include "model/core/MessageBox.h"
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
    buffer.size = std::int32_t(bytes);
    return true;
}

std::string PathText(const std::filesystem::path& path) { return path.string(); }

} // namespace

std::uint8_t* ChartReadBuffer(std::size_t bytesNeeded)
{
    ReadBuffer& buffer = SharedBuffer();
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
    return buffer.size;
}

bool CopyFileReplacing(const std::filesystem::path& source, const std::filesystem::path& target)
{
    std::error_code ec;
    if (std::filesystem::equivalent(source, target, ec) && !ec)
        return false;
    // The copy is renamed over the target, which would put a plain file in the place of a
    // device, a pipe or a directory; only a file (or nothing yet) is replaced.
    const auto status = std::filesystem::status(target, ec);
    if (status.type() != std::filesystem::file_type::regular &&
        status.type() != std::filesystem::file_type::not_found)
        return false;
    try {
        pf::CopyFileReplacing(source, target);
    } catch (const pf::FileError&) {
        return false;
    }
    return true;
}

bool DeleteFileForced(const std::filesystem::path& path)
{
    std::error_code ec;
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
        FormattedMessageBox("Error Creating Directory", MB_OK, "Cannot create directory %s",
                            PathText(e.path()).c_str());
        return false;
    }
    return true;
}
