#pragma once
// The one exception type of failed file operations. Every errno from the operating
// system is turned into a cause by FileError::CauseFromErrno, the only such table, so
// that readers and writers of files can tell "not there" from "disk full" from "broken
// disk" without looking at errno values themselves.
#include <filesystem>
#include <stdexcept>
#include <string>
#include <string_view>

namespace pf {

// What was being done when a file operation failed. Write, Sync, Close and Rename
// failures while storing are write failures: the data did not reach the disk.
enum class FileOperation {
    Open,
    Read,
    Write,
    Sync,
    Close,
    Rename,
    Remove,
    Copy,
    CreateDirectory,
    Status,  // stat, listing a directory
};

// "open", "read", "write", ... for messages and logs.
std::string_view FileOperationName(FileOperation operation);

class FileError : public std::runtime_error {
public:
    enum class Cause {
        Generic,           // anything not listed below
        NotFound,          // ENOENT
        BadPath,           // a directory in the path is missing or not a directory, a name too long
        AccessDenied,      // permissions, a read-only file system, a directory where a file was meant
        DiskFull,          // no space, quota or file size limit reached
        Hardware,          // an input/output error of the device
        TooManyOpenFiles,  // the process or system limit of open files
        SharingViolation,  // the file is busy (a running program, a mounted device)
    };

    // `osErrno` is the errno of the failed call (0 when the failure was not a system
    // call's, for example a short copy); `path` the file concerned.
    FileError(Cause cause, int osErrno, FileOperation operation, std::filesystem::path path);

    // Builds the error of a failed system call from its errno.
    static FileError FromErrno(int osErrno, FileOperation operation, std::filesystem::path path);

    // The one errno-to-cause table.
    static Cause CauseFromErrno(int osErrno);

    Cause cause() const noexcept { return m_cause; }
    int osErrno() const noexcept { return m_errno; }
    FileOperation operation() const noexcept { return m_operation; }
    const std::filesystem::path& path() const noexcept { return m_path; }

    // True when data being stored did not reach the disk (write, sync, close or rename).
    bool IsWriteFailure() const noexcept;

private:
    Cause m_cause;
    int m_errno;
    FileOperation m_operation;
    std::filesystem::path m_path;
};

// "not found", "disk full", ... for messages and logs.
std::string_view FileErrorCauseName(FileError::Cause cause);

// Why writing `file` failed with `osErrno` (0 when the failed call left none, as a
// database opened read-only does), in words for a message box, looked up on the file
// system now: "the disk is full"; for a refused write (EROFS, EACCES, EPERM or 0) "the
// disk that holds it is mounted read-only", "the file is read-only" or "its folder is
// read-only", whichever holds first; "an input/output error of the disk" for EIO; else the
// system's text of the errno.
std::string WriteFailureReason(const std::filesystem::path& file, int osErrno);

} // namespace pf
