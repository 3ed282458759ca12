#include "platform/core/FileError.h"

#include <cerrno>
#include <cstring>

#include <sys/statvfs.h>
#include <unistd.h>

namespace pf {

namespace {

std::string Describe(FileError::Cause cause, int osErrno, FileOperation operation,
                     const std::filesystem::path& path)
{
    std::string text = "cannot ";
    text += FileOperationName(operation);
    text += ' ';
    text += path.string();
    text += ": ";
    if (osErrno != 0)
        text += std::strerror(osErrno);
    else
        text += FileErrorCauseName(cause);
    return text;
}

} // namespace

std::string_view FileOperationName(FileOperation operation)
{
    switch (operation) {
    case FileOperation::Open: return "open";
    case FileOperation::Read: return "read";
    case FileOperation::Write: return "write";
    case FileOperation::Sync: return "sync";
    case FileOperation::Close: return "close";
    case FileOperation::Rename: return "rename";
    case FileOperation::Remove: return "remove";
    case FileOperation::Copy: return "copy";
    case FileOperation::CreateDirectory: return "create directory";
    case FileOperation::Status: return "examine";
    }
    return "use";
}

std::string_view FileErrorCauseName(FileError::Cause cause)
{
    switch (cause) {
    case FileError::Cause::Generic: return "failure";
    case FileError::Cause::NotFound: return "not found";
    case FileError::Cause::BadPath: return "bad path";
    case FileError::Cause::AccessDenied: return "access denied";
    case FileError::Cause::DiskFull: return "disk full";
    case FileError::Cause::Hardware: return "hardware error";
    case FileError::Cause::TooManyOpenFiles: return "too many open files";
    case FileError::Cause::SharingViolation: return "file in use";
    }
    return "failure";
}

FileError::FileError(Cause cause, int osErrno, FileOperation operation, std::filesystem::path path)
    : std::runtime_error(Describe(cause, osErrno, operation, path)),
      m_cause(cause),
      m_errno(osErrno),
      m_operation(operation),
      m_path(std::move(path))
{
}

FileError FileError::FromErrno(int osErrno, FileOperation operation, std::filesystem::path path)
{
    return FileError(CauseFromErrno(osErrno), osErrno, operation, std::move(path));
}

FileError::Cause FileError::CauseFromErrno(int osErrno)
{
    switch (osErrno) {
    case ENOENT:
        return Cause::NotFound;
    case ENOTDIR:
    case ENAMETOOLONG:
    case ELOOP:
    case EXDEV:  // a rename across file systems: the path pair cannot work
        return Cause::BadPath;
    case EACCES:
    case EPERM:
    case EROFS:
    case EISDIR:
    case EEXIST:
    case ENOTEMPTY:
        return Cause::AccessDenied;
    case ENOSPC:
    case EDQUOT:
    case EFBIG:
        return Cause::DiskFull;
    case EIO:
    case ENXIO:
    case ENODEV:
        return Cause::Hardware;
    case EMFILE:
    case ENFILE:
        return Cause::TooManyOpenFiles;
    case EBUSY:
    case ETXTBSY:
    case EWOULDBLOCK:
        return Cause::SharingViolation;
    default:
        return Cause::Generic;
    }
}

std::string WriteFailureReason(const std::filesystem::path& file, int osErrno)
{
    switch (osErrno) {
    case ENOSPC:
    case EDQUOT:
        return "the disk is full";
    case EIO:
        return "an input/output error of the disk";
    case 0:
    case EROFS:
    case EACCES:
    case EPERM: {
        std::filesystem::path folder = file.parent_path();
        if (folder.empty())
            folder = ".";
        struct statvfs vfs {};
        if (osErrno == EROFS || (::statvfs(folder.c_str(), &vfs) == 0 && (vfs.f_flag & ST_RDONLY)))
            return "the disk that holds it is mounted read-only";
        if (::access(file.c_str(), F_OK) == 0 && ::access(file.c_str(), W_OK) != 0)
            return "the file is read-only";
        if (::access(folder.c_str(), W_OK) != 0)
            return "its folder is read-only";
        if (osErrno == 0)
            return "the file is read-only";
        break;
    }
    default:
        break;
    }
    return std::strerror(osErrno);
}

bool FileError::IsWriteFailure() const noexcept
{
    switch (m_operation) {
    case FileOperation::Write:
    case FileOperation::Sync:
    case FileOperation::Close:
    case FileOperation::Rename:
        return true;
    default:
        return false;
    }
}

} // namespace pf
