#include "platform/core/File.h"

#include <cerrno>
#include <utility>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace pf {

namespace {

// The innermost active fault of this thread; each links to the one it shadows.
thread_local ScopedFileFault* t_faults = nullptr;

} // namespace

File::File(File&& other) noexcept
    : m_fd(std::exchange(other.m_fd, -1)),
      m_path(std::move(other.m_path)),
      m_incomplete(other.m_incomplete)
{
}

File& File::operator=(File&& other) noexcept
{
    if (this != &other) {
        if (m_fd >= 0)
            ::close(m_fd);
        m_fd = std::exchange(other.m_fd, -1);
        m_path = std::move(other.m_path);
        m_incomplete = other.m_incomplete;
    }
    return *this;
}

File::~File()
{
    if (m_fd >= 0)
        ::close(m_fd);
}

File File::Open(const std::filesystem::path& path, Mode mode)
{
    int flags = O_CLOEXEC;
    switch (mode) {
    // Non-blocking while it opens: a FIFO at the path would otherwise hold the open until
    // some writer came.
    case Mode::Read: flags |= O_RDONLY | O_NONBLOCK; break;
    case Mode::Write: flags |= O_WRONLY | O_CREAT | O_TRUNC; break;
    case Mode::Append: flags |= O_WRONLY | O_CREAT | O_APPEND; break;
    }
    if (int e = ScopedFileFault::Check(FileOperation::Open))
        throw FileError::FromErrno(e, FileOperation::Open, path);
    int fd;
    do {
        fd = ::open(path.c_str(), flags, 0666);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0)
        throw FileError::FromErrno(errno, FileOperation::Open, path);
    // Reading a directory "works" on Linux until the first read; refuse it at once, as
    // opening a directory for a file is a path mistake. A FIFO or a socket holds no file
    // to read either.
    struct stat st {};
    if (::fstat(fd, &st) == 0 && (S_ISDIR(st.st_mode) || S_ISFIFO(st.st_mode) || S_ISSOCK(st.st_mode))) {
        ::close(fd);
        throw FileError::FromErrno(S_ISDIR(st.st_mode) ? EISDIR : ENOENT, FileOperation::Open, path);
    }
    if (flags & O_NONBLOCK)
        ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    return File(fd, path);
}

std::size_t File::Read(std::span<std::uint8_t> buffer)
{
    if (int e = ScopedFileFault::Check(FileOperation::Read))
        throw FileError::FromErrno(e, FileOperation::Read, m_path);
    std::size_t done = 0;
    while (done < buffer.size()) {
        ssize_t n = ::read(m_fd, buffer.data() + done, buffer.size() - done);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            throw FileError::FromErrno(errno, FileOperation::Read, m_path);
        }
        if (n == 0)
            break;
        done += static_cast<std::size_t>(n);
    }
    return done;
}

void File::Write(std::span<const std::uint8_t> bytes)
{
    if (int e = ScopedFileFault::Check(FileOperation::Write))
        throw FileError::FromErrno(e, FileOperation::Write, m_path);
    std::size_t done = 0;
    while (done < bytes.size()) {
        ssize_t n = ::write(m_fd, bytes.data() + done, bytes.size() - done);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            throw FileError::FromErrno(errno, FileOperation::Write, m_path);
        }
        if (n == 0)  // not expected from a regular file; do not spin
            throw FileError::FromErrno(EIO, FileOperation::Write, m_path);
        done += static_cast<std::size_t>(n);
    }
}

void File::Sync()
{
    if (int e = ScopedFileFault::Check(FileOperation::Sync))
        throw FileError::FromErrno(e, FileOperation::Sync, m_path);
    if (::fsync(m_fd) != 0) {
        // Devices such as /dev/full or a pipe cannot be synced; there is nothing to make
        // durable, so that is not a failure.
        if (errno == EINVAL || errno == EROFS)
            return;
        throw FileError::FromErrno(errno, FileOperation::Sync, m_path);
    }
}

void File::Close()
{
    if (m_fd < 0)
        return;
    int fd = std::exchange(m_fd, -1);
    int injected = ScopedFileFault::Check(FileOperation::Close);
    // Never retry close() after EINTR on Linux: the descriptor is gone either way.
    if (::close(fd) != 0 && errno != EINTR)
        throw FileError::FromErrno(errno, FileOperation::Close, m_path);
    if (injected)
        throw FileError::FromErrno(injected, FileOperation::Close, m_path);
}

std::uint64_t File::Length() const
{
    struct stat st {};
    if (::fstat(m_fd, &st) != 0)
        throw FileError::FromErrno(errno, FileOperation::Status, m_path);
    return static_cast<std::uint64_t>(st.st_size);
}

std::uint64_t File::Position() const
{
    off_t at = ::lseek(m_fd, 0, SEEK_CUR);
    if (at < 0)
        throw FileError::FromErrno(errno, FileOperation::Status, m_path);
    return static_cast<std::uint64_t>(at);
}

ScopedFileFault::ScopedFileFault(FileOperation operation, int nth, int osErrno)
    : m_operation(operation), m_remaining(nth), m_errno(osErrno), m_previous(t_faults)
{
    t_faults = this;
}

ScopedFileFault::~ScopedFileFault()
{
    // Scopes end in reverse order of their start, so this is the innermost one.
    t_faults = m_previous;
}

int ScopedFileFault::Check(FileOperation operation) noexcept
{
    for (ScopedFileFault* f = t_faults; f; f = f->m_previous) {
        if (f->m_operation != operation || f->m_remaining <= 0)
            continue;
        if (--f->m_remaining == 0) {
            f->m_fired = true;
            return f->m_errno;
        }
    }
    return 0;
}

} // namespace pf
