#pragma once
// The byte layout of a BSB/KAP (or ".eap") file: the text header from offset 0, the raster
// rows, the row index table (one 4-byte big-endian offset per row, row 0 first) and the
// 4-byte trailer that gives the table's offset. An ".eap" file has the two 16-bit halves
// of its trailer exchanged; everything else is the same.
//
// Every offset read from the file is checked here, once: the trailer, the header length
// (entry 0 of the table) and every row offset must lie inside the file and ascend, so that
// reading a row never goes past the file or past the next row.
#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace bsb {

// The table offset from the trailer's four bytes in file order.
std::uint32_t TableOffsetFromTrailer(const std::uint8_t trailer[4], bool eap);

// Whether a path names an ".eap" file: its last three characters are "eap" in any case.
bool IsEapPath(const std::filesystem::path& path);

// Whether a failure to open a chart is one the user may mend and retry (the file is
// missing, its path is wrong, or the disk or medium failed), as against any other.
bool OpenErrorOffersRetry(int errnoValue);

// Checks a row index: every entry within [entry 0, table offset] and none smaller than the
// one before. The table offset is the end of the last row.
bool RowIndexIsSound(std::span<const std::uint32_t> offsets, std::uint32_t tableOffset);

class BsbFile {
public:
    enum class Status {
        Ok,
        OpenFailed,  // the file could not be opened; `Errno()` says why
        ReadFailed,  // a read failed; `Errno()` says why
        BadLayout,   // an offset or length read from the file is impossible
    };

    BsbFile() = default;
    BsbFile(const BsbFile&) = delete;
    BsbFile& operator=(const BsbFile&) = delete;
    BsbFile(BsbFile&& other) noexcept;
    BsbFile& operator=(BsbFile&& other) noexcept;
    ~BsbFile();

    // Opens the file for reading (others may go on reading and writing it), reads the
    // trailer and the header length, and checks both against the file's size. A regular
    // file on a local disk is mapped into memory, read only, and rows are read from the
    // map; a file elsewhere (a network share, removable media) or one that cannot be
    // mapped is read with pread.
    Status Open(const std::filesystem::path& path);
    // The same, the trailer taken as an ".eap" file's or not as `eap` says (a file under a
    // temporary name has the layout of the name it will have).
    Status Open(const std::filesystem::path& path, bool eap);
    void Close();
    bool IsOpen() const { return m_fd >= 0; }
    // Whether rows are read from the memory map (false: through pread).
    bool IsMapped() const { return m_map != nullptr; }
    // For tests: files opened after this are mapped (true, the default) or read with pread.
    static void MapFiles(bool map);
    int Errno() const { return m_errno; }
    const std::filesystem::path& Path() const { return m_path; }

    std::uint64_t FileSize() const { return m_size; }
    std::uint32_t TableOffset() const { return m_tableOffset; }
    std::uint32_t HeaderLength() const { return m_headerLength; }

    // The header's bytes (offset 0 up to the header length) as raw bytes.
    Status ReadHeaderBytes(std::string& bytes);

    // Reads the row index of a raster of `rows` rows and checks it (RowIndexIsSound).
    // An index one entry short, whose last entry is the trailer, is accepted: that entry
    // only ever serves as the end of the row before it.
    Status ReadRowIndex(std::int32_t rows);
    std::span<const std::uint32_t> RowOffsets() const { return m_rowOffsets; }
    // Takes a row index kept elsewhere (an installed chart's), checked as above.
    Status SetRowIndex(std::vector<std::uint32_t> offsets);

    // The bytes of rows r0 to r1 (r1 < rows - 1, so that entry r1 + 1 is their end) in one
    // read into `buffer`, which grows as needed and never shrinks. `rowStart` gets the
    // offset of each row's first byte inside the buffer, r0 first, plus the end.
    Status ReadRows(std::int32_t r0, std::int32_t r1, std::vector<std::uint8_t>& buffer,
                    std::vector<std::uint32_t>& rowStart);
    // The same into a buffer that `bufferFor` hands out for the size needed (the chart
    // engine's shared read buffer); `*bytes` gets its start. From the map, rows of up to
    // a few megabytes are not copied: `*bytes` points into the map, valid until the next
    // call.
    //
    // Each read from the map first checks that the file is still as long as it was when
    // mapped: one that became shorter (where a read from the map would fault) is read
    // with pread from then on, and its rows past the new end fail as a read (EIO).
    Status ReadRows(std::int32_t r0, std::int32_t r1, std::uint8_t* (*bufferFor)(std::size_t),
                    const std::uint8_t** bytes, std::vector<std::uint32_t>& rowStart);

    // After a decode of bytes from the map: ReadFailed (EIO) when the file became shorter
    // meanwhile (its pages past the new end read as zeros, see Open), else Ok.
    Status CheckMappedRead();

private:
    template <typename BufferFor>
    Status ReadRowsWith(std::int32_t r0, std::int32_t r1, BufferFor&& bufferFor, const std::uint8_t** bytes,
                        std::vector<std::uint32_t>& rowStart);
    Status ReadAt(std::uint64_t offset, void* data, std::size_t size);
    // Whether the map may be read: still there and the file still its length; drops it
    // when the file became shorter.
    bool MapIsWhole();
    void Unmap();

    int m_fd = -1;
    const std::uint8_t* m_map = nullptr; // the whole file, or null
    int m_errno = 0;
    std::filesystem::path m_path;
    std::uint64_t m_size = 0;
    std::uint32_t m_tableOffset = 0;
    std::uint32_t m_headerLength = 0;
    std::vector<std::uint32_t> m_rowOffsets;
};

} // namespace bsb
