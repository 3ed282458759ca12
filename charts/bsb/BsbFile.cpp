#include "charts/bsb/BsbFile.h"

#include <algorithm>
#include <cerrno>
#include <utility>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace bsb {

namespace {

std::uint32_t BigEndian32(const std::uint8_t* b)
{
    return (std::uint32_t(b[0]) << 24) | (std::uint32_t(b[1]) << 16) | (std::uint32_t(b[2]) << 8) | std::uint32_t(b[3]);
}

} // namespace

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
    if (m_fd >= 0)
        ::close(m_fd);
    m_fd = -1;
}

BsbFile::Status BsbFile::ReadAt(std::uint64_t offset, void* data, std::size_t size)
{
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

BsbFile::Status BsbFile::Open(const std::filesystem::path& path)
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
    std::uint8_t trailer[4];
    if (Status s = ReadAt(m_size - 4, trailer, 4); s != Status::Ok)
        return s;
    m_tableOffset = TableOffsetFromTrailer(trailer, IsEapPath(path));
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
    std::uint8_t* buffer = bufferFor(std::max<std::size_t>(size, 1));
    if (!buffer)
        return Status::BadLayout;
    *bytes = buffer;
    rowStart.clear();
    for (std::int32_t r = r0; r <= r1; ++r)
        rowStart.push_back(m_rowOffsets[std::size_t(r)] - first);
    rowStart.push_back(std::uint32_t(size));
    return ReadAt(first, buffer, size);
}

} // namespace bsb
