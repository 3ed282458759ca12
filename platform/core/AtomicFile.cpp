#include "platform/core/AtomicFile.h"

#include <cerrno>
#include <cstdio>
#include <stdexcept>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace pf {

namespace {

std::filesystem::path DirectoryOf(const std::filesystem::path& path)
{
    std::filesystem::path dir = path.parent_path();
    return dir.empty() ? std::filesystem::path(".") : dir;
}

// Makes a rename durable. File systems that cannot sync a directory say so with EINVAL;
// the rename has happened either way, so a failure here is not reported as a failed save.
void SyncDirectory(const std::filesystem::path& dir)
{
    int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return;
    ::fsync(fd);
    ::close(fd);
}

} // namespace

AtomicFile::AtomicFile(std::filesystem::path target, std::filesystem::path temporary)
    : m_target(std::move(target)), m_temporary(std::move(temporary))
{
    if (m_temporary.empty()) {
        m_temporary = m_target;
        m_temporary += ".tmp";
    }
    if (DirectoryOf(m_temporary) != DirectoryOf(m_target))
        throw std::invalid_argument("the temporary file must lie in the target's directory");
    // Only a regular file (or a new name) is ever replaced: renaming over a device, a
    // pipe or a directory would destroy something that is not ours (/dev/full, say).
    struct stat st {};
    const bool exists = ::stat(m_target.c_str(), &st) == 0;
    if (exists && !S_ISREG(st.st_mode))
        throw FileError(FileError::Cause::AccessDenied, EINVAL, FileOperation::Open, m_target);
    m_file = File::Open(m_temporary, File::Mode::Write);
    if (exists)
        ::chmod(m_temporary.c_str(), st.st_mode & 07777);
}

AtomicFile::~AtomicFile()
{
    if (m_committed || m_keepTemporary)
        return;
    // Not committed: the target stays as it was and the partial file goes.
    try {
        if (m_file.IsOpen())
            m_file.Close();
    } catch (const FileError&) {
        // The contents are discarded anyway.
    }
    ::unlink(m_temporary.c_str());
}

void AtomicFile::Commit(Durability durability)
{
    if (m_committed)
        return;
    if (m_file.IsIncomplete())
        throw std::logic_error("an archive over " + m_temporary.string() +
                               " was destroyed without Close(); its contents are incomplete");
    // Sync and close report the errors of earlier buffered writes; any of them means the
    // new contents may not be on the disk, so the target must not be replaced. The
    // destructor removes the temporary file after such a failure.
    if (durability == Durability::Synced)
        m_file.Sync();
    m_file.Close();
    int injected = ScopedFileFault::Check(FileOperation::Rename);
    if (injected != 0 || std::rename(m_temporary.c_str(), m_target.c_str()) != 0) {
        int e = injected != 0 ? injected : errno;
        m_keepTemporary = true;  // complete and synced: a copy of the new contents
        throw FileError::FromErrno(e, FileOperation::Rename, m_target);
    }
    m_committed = true;
    if (durability == Durability::Synced)
        SyncDirectory(DirectoryOf(m_target));
}

} // namespace pf
