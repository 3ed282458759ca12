#include "charts/bsb/BsbFile.h"

#include <algorithm>
#include <cerrno>
#include <type_traits>
#include <utility>

#include <atomic>
#include <cstring>
#include <mutex>

#include <signal.h>

#include <fcntl.h>
#include <linux/magic.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <unistd.h>

namespace bsb {

namespace {

std::uint32_t BigEndian32(const std::uint8_t* b)
{
    return (std::uint32_t(b[0]) << 24) | (std::uint32_t(b[1]) << 16) | (std::uint32_t(b[2]) << 8) | std::uint32_t(b[3]);
}

std::atomic<bool> g_mapFiles{true};

constexpr std::size_t kLargestMappedRead = std::size_t(4) << 20;

// The maps of open chart files, for the bus-error handler: a file cut short while a
// decode reads its map (after the length was checked) faults on the pages past its new
// end. The handler puts a page of zeros in place of the one that faulted, so that the
// read goes on (the decoder takes any bytes safely), and the file's next check finds it
// shorter and fails the read.
struct MapRange {
    std::atomic<std::uintptr_t> begin{0};
    std::atomic<std::uintptr_t> end{0};
};
constexpr std::size_t kMapSlots = 256;
MapRange g_maps[kMapSlots];
std::once_flag g_handlerOnce;
struct sigaction g_previousBusHandler {};

bool InMap(std::uintptr_t address)
{
    for (MapRange& m : g_maps) {
        const std::uintptr_t b = m.begin.load(std::memory_order_acquire);
        if (b != 0 && address >= b && address < m.end.load(std::memory_order_acquire))
            return true;
    }
    return false;
}

void OnBusError(int signal, siginfo_t* info, void* context)
{
    const auto address = reinterpret_cast<std::uintptr_t>(info ? info->si_addr : nullptr);
    if (address != 0 && InMap(address)) {
        const auto page = std::uintptr_t(::sysconf(_SC_PAGESIZE));
        void* at = reinterpret_cast<void*>(address & ~(page - 1));
        if (::mmap(at, page, PROT_READ, MAP_PRIVATE | MAP_ANONYMOUS | MAP_FIXED, -1, 0) == at)
            return;
    }
    // Not ours: what was there before.
    const struct sigaction& previous = g_previousBusHandler;
    if (previous.sa_flags & SA_SIGINFO) {
        if (previous.sa_sigaction) {
            previous.sa_sigaction(signal, info, context);
            return;
        }
    } else if (previous.sa_handler != SIG_DFL && previous.sa_handler != SIG_IGN && previous.sa_handler) {
        previous.sa_handler(signal);
        return;
    }
    ::signal(signal, SIG_DFL);
    ::raise(signal);
}

void InstallBusHandler()
{
    std::call_once(g_handlerOnce, [] {
        struct sigaction action {};
        action.sa_sigaction = OnBusError;
        action.sa_flags = SA_SIGINFO | SA_NODEFER;
        sigemptyset(&action.sa_mask);
        ::sigaction(SIGBUS, &action, &g_previousBusHandler);
    });
}

// False when every slot is taken: the file is then read with pread.
bool RegisterMap(const std::uint8_t* map, std::size_t size)
{
    InstallBusHandler();
    const auto b = reinterpret_cast<std::uintptr_t>(map);
    for (MapRange& m : g_maps) {
        std::uintptr_t expected = 0;
        if (m.begin.load() == 0 && m.end.compare_exchange_strong(expected, b + size)) {
            m.begin.store(b, std::memory_order_release);
            return true;
        }
    }
    return false;
}

void UnregisterMap(const std::uint8_t* map)
{
    const auto b = reinterpret_cast<std::uintptr_t>(map);
    for (MapRange& m : g_maps)
        if (m.begin.load() == b) {
            m.begin.store(0, std::memory_order_release);
            m.end.store(0, std::memory_order_release);
            return;
        }
}

// Whether a file system holds its files on a local, fixed disk, where a mapped file's
// pages stay readable. Network shares and the file systems of removable media (a file
// that may vanish, or change under another machine) are read with pread.
bool MapsSafely(int fd)
{
    struct statfs fs {};
    if (::fstatfs(fd, &fs) != 0)
        return false;
    switch (static_cast<unsigned long>(fs.f_type)) {
    case NFS_SUPER_MAGIC:
    case SMB_SUPER_MAGIC:
    case 0xFF534D42ul: // CIFS
    case 0xFE534D42ul: // SMB2
    case 0x65735546ul: // FUSE (sshfs, NTFS-3G, ...)
    case CODA_SUPER_MAGIC:
    case AFS_SUPER_MAGIC:
    case 0x6B414653ul: // kAFS
    case 0x00C36400ul: // Ceph
    case V9FS_MAGIC:
    case MSDOS_SUPER_MAGIC:
    case 0x2011BAB0ul: // exFAT
    case ISOFS_SUPER_MAGIC:
    case 0x15013346ul: // UDF
        return false;
    default:
        return true;
    }
}

} // namespace

void BsbFile::MapFiles(bool map)
{
    g_mapFiles = map;
}

std::uint32_t TableOffsetFromTrailer(const std::uint8_t trailer[4], bool eap)
{
    if (!eap)
        return BigEndian32(trailer);
    const std::uint8_t swapped[4] = {trailer[2], trailer[3], trailer[0], trailer[1]};
    return BigEndian32(swapped);
}

bool IsEapPath(const std::filesystem::path& path)
{
    const std::string s = path.string();
    if (s.size() < 3)
        return false;
    auto lower = [](char c) { return char(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c); };
    return lower(s[s.size() - 3]) == 'e' && lower(s[s.size() - 2]) == 'a' && lower(s[s.size() - 1]) == 'p';
}

bool OpenErrorOffersRetry(int errnoValue)
{
    switch (errnoValue) {
    case ENOENT:
    case ENOTDIR:
    case ENAMETOOLONG:
    case ELOOP:
    case EIO:
    case ENXIO:
    case ENODEV:
    case ENOMEDIUM:
        return true;
    default:
        return false;
    }
}

bool RowIndexIsSound(std::span<const std::uint32_t> offsets, std::uint32_t tableOffset)
{
    if (offsets.empty() || offsets[0] > tableOffset)
        return false;
    for (std::size_t i = 1; i < offsets.size(); ++i)
        if (offsets[i] < offsets[i - 1] || offsets[i] > tableOffset)
            return false;
    return true;
}

BsbFile::BsbFile(BsbFile&& other) noexcept { *this = std::move(other); }

BsbFile& BsbFile::operator=(BsbFile&& other) noexcept
{
    if (this != &other) {
        Close();
        m_fd = std::exchange(other.m_fd, -1);
        m_map = std::exchange(other.m_map, nullptr);
        m_errno = other.m_errno;
        m_path = std::move(other.m_path);
        m_size = other.m_size;
        m_tableOffset = other.m_tableOffset;
        m_headerLength = other.m_headerLength;
        m_rowOffsets = std::move(other.m_rowOffsets);
    }
    return *this;
}

BsbFile::~BsbFile() { Close(); }

void BsbFile::Close()
{
    Unmap();
    if (m_fd >= 0)
        ::close(m_fd);
    m_fd = -1;
}

void BsbFile::Unmap()
{
    if (m_map) {
        UnregisterMap(m_map);
        ::munmap(const_cast<std::uint8_t*>(m_map), std::size_t(m_size));
    }
    m_map = nullptr;
}

bool BsbFile::MapIsWhole()
{
    if (!m_map)
        return false;
    struct stat st {};
    if (::fstat(m_fd, &st) == 0 && std::uint64_t(st.st_size) >= m_size)
        return true;
    // Shorter (or no longer to be asked): its pages past the end would fault. pread says
    // what is left.
    Unmap();
    return false;
}

BsbFile::Status BsbFile::CheckMappedRead()
{
    if (!m_map || MapIsWhole())
        return Status::Ok;
    m_errno = EIO;
    return Status::ReadFailed;
}

BsbFile::Status BsbFile::ReadAt(std::uint64_t offset, void* data, std::size_t size)
{
    if (size > 0 && MapIsWhole()) {
        if (offset > m_size || size > m_size - offset) {
            m_errno = EIO;
            return Status::ReadFailed;
        }
        std::memcpy(data, m_map + offset, size);
        return Status::Ok;
    }
    auto* p = static_cast<std::uint8_t*>(data);
    while (size > 0) {
        ssize_t n = ::pread(m_fd, p, size, off_t(offset));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            m_errno = errno;
            return Status::ReadFailed;
        }
        if (n == 0) {
            // The file became shorter than when it was opened.
            m_errno = EIO;
            return Status::ReadFailed;
        }
        p += n;
        offset += std::uint64_t(n);
        size -= std::size_t(n);
    }
    return Status::Ok;
}

BsbFile::Status BsbFile::Open(const std::filesystem::path& path) { return Open(path, IsEapPath(path)); }

BsbFile::Status BsbFile::Open(const std::filesystem::path& path, bool eap)
{
    Close();
    m_path = path;
    m_errno = 0;
    m_rowOffsets.clear();
    // Non-blocking, so that a FIFO at the path cannot hold the open; a regular file reads
    // as ever.
    m_fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (m_fd < 0) {
        m_errno = errno;
        return Status::OpenFailed;
    }
    struct stat st {};
    if (::fstat(m_fd, &st) != 0) {
        m_errno = errno;
        Close();
        return Status::OpenFailed;
    }
    if (!S_ISREG(st.st_mode)) {
        // No chart file of that name: a directory, a device or a FIFO stands there.
        m_errno = S_ISDIR(st.st_mode) ? EISDIR : ENOENT;
        Close();
        return Status::OpenFailed;
    }
    m_size = std::uint64_t(st.st_size);
    // The trailer, then entry 0 of the table it points to (4 bytes that must lie before
    // the trailer), which is the header's length.
    if (m_size < 8 || m_size > 0xFFFFFFFFull + 4)
        return Status::BadLayout;
    if (g_mapFiles && MapsSafely(m_fd)) {
        void* map = ::mmap(nullptr, std::size_t(m_size), PROT_READ, MAP_SHARED, m_fd, 0);
        if (map != MAP_FAILED) {
            if (RegisterMap(static_cast<const std::uint8_t*>(map), std::size_t(m_size)))
                m_map = static_cast<const std::uint8_t*>(map);
            else
                ::munmap(map, std::size_t(m_size));
        }
    }
    std::uint8_t trailer[4];
    if (Status s = ReadAt(m_size - 4, trailer, 4); s != Status::Ok)
        return s;
    m_tableOffset = TableOffsetFromTrailer(trailer, eap);
    if (m_tableOffset < 1 || std::uint64_t(m_tableOffset) + 4 > m_size)
        return Status::BadLayout;
    std::uint8_t entry0[4];
    if (Status s = ReadAt(m_tableOffset, entry0, 4); s != Status::Ok)
        return s;
    m_headerLength = BigEndian32(entry0);
    if (m_headerLength == 0 || m_headerLength > m_tableOffset)
        return Status::BadLayout;
    return Status::Ok;
}

BsbFile::Status BsbFile::ReadHeaderBytes(std::string& bytes)
{
    bytes.assign(m_headerLength, '\0');
    return ReadAt(0, bytes.data(), bytes.size());
}

BsbFile::Status BsbFile::ReadRowIndex(std::int32_t rows)
{
    m_rowOffsets.clear();
    if (rows <= 0 || std::uint64_t(m_tableOffset) + 4ull * std::uint64_t(rows) > m_size)
        return Status::BadLayout;
    std::vector<std::uint8_t> raw(std::size_t(rows) * 4);
    if (Status s = ReadAt(m_tableOffset, raw.data(), raw.size()); s != Status::Ok)
        return s;
    std::vector<std::uint32_t> offsets(static_cast<std::size_t>(rows));
    for (std::size_t i = 0; i < offsets.size(); ++i)
        offsets[i] = BigEndian32(&raw[i * 4]);
    return SetRowIndex(std::move(offsets));
}

BsbFile::Status BsbFile::SetRowIndex(std::vector<std::uint32_t> offsets)
{
    if (!RowIndexIsSound(offsets, m_tableOffset)) {
        m_rowOffsets.clear();
        return Status::BadLayout;
    }
    m_rowOffsets = std::move(offsets);
    return Status::Ok;
}

BsbFile::Status BsbFile::ReadRows(std::int32_t r0, std::int32_t r1, std::vector<std::uint8_t>& buffer,
                                  std::vector<std::uint32_t>& rowStart)
{
    auto grow = [&](std::size_t size) {
        if (buffer.size() < size)
            buffer.resize(size);
        return buffer.data();
    };
    const std::uint8_t* bytes = nullptr;
    return ReadRowsWith(r0, r1, grow, &bytes, rowStart);
}

BsbFile::Status BsbFile::ReadRows(std::int32_t r0, std::int32_t r1, std::uint8_t* (*bufferFor)(std::size_t),
                                  const std::uint8_t** bytes, std::vector<std::uint32_t>& rowStart)
{
    return ReadRowsWith(r0, r1, bufferFor, bytes, rowStart);
}

template <typename BufferFor>
BsbFile::Status BsbFile::ReadRowsWith(std::int32_t r0, std::int32_t r1, BufferFor&& bufferFor,
                                      const std::uint8_t** bytes, std::vector<std::uint32_t>& rowStart)
{
    const auto rows = std::int32_t(m_rowOffsets.size());
    if (r0 < 0 || r1 < r0 || r1 >= rows)
        return Status::BadLayout;
    // The last row ends where the table begins.
    auto end = [&](std::int32_t r) { return r + 1 < rows ? m_rowOffsets[std::size_t(r + 1)] : m_tableOffset; };
    const std::uint32_t first = m_rowOffsets[std::size_t(r0)];
    const std::size_t size = end(r1) - first;
    rowStart.clear();
    for (std::int32_t r = r0; r <= r1; ++r)
        rowStart.push_back(m_rowOffsets[std::size_t(r)] - first);
    rowStart.push_back(std::uint32_t(size));
    if constexpr (std::is_same_v<std::decay_t<BufferFor>, std::uint8_t* (*)(std::size_t)>) {
        // The rows as they lie in the map (the offsets were checked against its length).
        // A read of many megabytes (a whole chart) decodes faster from a buffer already
        // touched than from the file's pages, which the map shows a small page at a time.
        if (size <= kLargestMappedRead && MapIsWhole() && std::uint64_t(first) + size <= m_size) {
            *bytes = m_map + first;
            return Status::Ok;
        }
    }
    std::uint8_t* buffer = bufferFor(std::max<std::size_t>(size, 1));
    if (!buffer)
        return Status::BadLayout;
    *bytes = buffer;
    return ReadAt(first, buffer, size);
}

} // namespace bsb
