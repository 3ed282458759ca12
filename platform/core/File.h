#pragma once
// An open file (a POSIX descriptor) whose every failure is a pf::FileError. The archive
// reads and writes through it; AtomicFile writes one under a temporary name.
//
// Not thread-safe: one thread uses a File at a time.
#include "platform/core/FileError.h"

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <span>

namespace pf {

class File {
public:
    enum class Mode {
        Read,    // an existing file, reading only
        Write,   // created, or emptied when it exists; writing only
        Append,  // created when missing; every write goes to the end
    };

    File() = default;
    File(const File&) = delete;
    File& operator=(const File&) = delete;
    File(File&& other) noexcept;
    File& operator=(File&& other) noexcept;
    // Closes the file when it is still open, ignoring errors: call Close() to learn of them.
    ~File();

    // Throws FileError (operation Open) when the file cannot be opened.
    static File Open(const std::filesystem::path& path, Mode mode);

    bool IsOpen() const noexcept { return m_fd >= 0; }
    const std::filesystem::path& Path() const noexcept { return m_path; }

    // Reads up to buffer.size() bytes; fewer only at the end of the file (0 there).
    std::size_t Read(std::span<std::uint8_t> buffer);
    // Writes all of the bytes or throws (operation Write).
    void Write(std::span<const std::uint8_t> bytes);
    // Makes the written data durable (fsync); throws (operation Sync).
    void Sync();
    // Closes the descriptor; throws (operation Close) when the kernel reports a deferred
    // write error. The file is closed afterwards either way.
    void Close();

    // The file's current length in bytes and the read or write position.
    std::uint64_t Length() const;
    std::uint64_t Position() const;

    // Set by a storing pf::Archive that was destroyed without Close(): its buffered bytes
    // never reached the file, so the file is incomplete and AtomicFile refuses to commit it.
    void MarkIncomplete() noexcept { m_incomplete = true; }
    bool IsIncomplete() const noexcept { return m_incomplete; }

private:
    File(int fd, std::filesystem::path path) : m_fd(fd), m_path(std::move(path)) {}

    int m_fd = -1;
    std::filesystem::path m_path;
    bool m_incomplete = false;
};

// A seam for tests: makes the Nth following operation of a kind on this thread fail
// with the given errno, as the disk would. Open, Read, Write, Sync and Close count
// pf::File calls, Rename counts AtomicFile's rename. Faults nest; each ends with its scope.
class ScopedFileFault {
public:
    // `nth` counts from 1: ScopedFileFault(FileOperation::Write, 3, ENOSPC) lets two
    // writes through and fails the third (and only the third).
    ScopedFileFault(FileOperation operation, int nth, int osErrno);
    ~ScopedFileFault();
    ScopedFileFault(const ScopedFileFault&) = delete;
    ScopedFileFault& operator=(const ScopedFileFault&) = delete;

    // Whether the fault fired.
    bool Fired() const noexcept { return m_fired; }

    // For pf's own file code: the errno to fail this operation with, or 0.
    static int Check(FileOperation operation) noexcept;

private:
    FileOperation m_operation;
    int m_remaining;
    int m_errno;
    bool m_fired = false;
    ScopedFileFault* m_previous;
};

} // namespace pf
