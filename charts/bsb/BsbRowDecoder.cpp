#include "charts/bsb/BsbRowDecoder.h"

#include "charts/bsb/BsbFile.h"
#include "charts/bsb/BsbRunSkip.h"
#include "platform/core/ParallelBands.h"

#include <algorithm>
#include <atomic>
#include <cstring>

namespace bsb {

namespace {

constexpr std::int64_t kShortestSkip = 256;

// Reads runs off one row's bytes.
class RunReader {
public:
    RunReader(std::span<const std::uint8_t> bytes, const RowCoding& coding) : m_p(bytes.data()), m_end(bytes.data() + bytes.size()), m_coding(coding)
    {
        // The row number: bytes with the top bit set go on, the first without it ends it.
        while (m_p < m_end && (*m_p & 0x80))
            ++m_p;
        if (m_p < m_end)
            ++m_p;
        else
            m_damaged = true;
    }

    // The next run, or false at the row's 0 byte or the end of its bytes, and from then on:
    // the bytes after the end mark are another row's or nobody's.
    bool Next(std::uint8_t& index, std::int64_t& length)
    {
        if (m_ended)
            return false;
        if (m_p >= m_end) {
            m_damaged = true;
            m_ended = true;
            return false;
        }
        std::uint8_t b = *m_p++;
        if (b == 0) {
            m_ended = true;
            return false;
        }
        const int color = (b & 0x7F) >> m_coding.colorShift;
        std::int64_t n = b & m_coding.runMask;
        while (b & 0x80) {
            if (m_p >= m_end) {
                m_damaged = true;
                m_ended = true;
                return false;
            }
            b = *m_p++;
            // Saturates: no row is this long, and the run is cut at the last column anyway.
            n = std::min<std::int64_t>((n << 7) | (b & 0x7F), std::int64_t(1) << 40);
        }
        index = std::uint8_t(color > 0 ? color - 1 : 0);
        if (index > m_coding.lastIndex) {
            index = m_coding.lastIndex;
            m_damaged = true;
        }
        length = n + 1;
        return true;
    }

    // Counts the runs that end at or before `limit` from `column` on, where they are short
    // enough to be counted a word at a time; the reader then goes on with the next run.
    void SkipShort(std::int64_t& column, std::int64_t limit)
    {
        // A few hundred columns (a row entered near its first column shown) are read run
        // by run: the word loop pays for its set-up and its last, mispredicted, stop only
        // over longer stretches.
        if (m_ended || limit - column < kShortestSkip)
            return;
        std::size_t p = 0;
        SkipShortRuns<true>(m_p, std::size_t(m_end - m_p), p, column, limit, m_coding, [](std::size_t, std::int64_t) {});
        m_p += p;
    }

    bool Damaged() const { return m_damaged; }

private:
    const std::uint8_t* m_p;
    const std::uint8_t* m_end;
    const RowCoding& m_coding;
    bool m_damaged = false;
    bool m_ended = false;
};

inline void Fill(std::uint8_t* out, std::uint8_t value, std::int64_t count)
{
    if (count <= 8) {
        for (std::int64_t i = 0; i < count; ++i)
            out[i] = value;
    } else {
        std::memset(out, value, std::size_t(count));
    }
}

// One output pixel being gathered from the runs that touch it.
struct Pending {
    std::int32_t filled = 0;  // source pixels of the output pixel covered so far
    std::uint8_t index = 0;   // candidate colour
    std::int64_t weight = 0;  // candidate's weight
};

} // namespace

bool DecodeRow(std::span<const std::uint8_t> bytes, const RowCoding& coding, std::int32_t x0, std::int32_t x1,
               std::int32_t zoom, std::uint8_t* out, std::int32_t outCount)
{
    if (outCount <= 0 || zoom < 1 || x0 < 0 || x1 < x0)
        return true;
    // The last source column that falls into the output.
    const std::int64_t last = std::min<std::int64_t>(x1, std::int64_t(x0) + std::int64_t(outCount) * zoom - 1);
    const std::int32_t count = std::int32_t((last - x0) / zoom + 1);
    RunReader reader(bytes, coding);
    std::uint8_t index = 0;
    std::int64_t length = 0;
    std::int64_t col = 0;  // source column where the next run starts
    std::int32_t k = 0;    // output pixels written

    if (zoom == 1) {
        // Runs left of the output are only counted.
        reader.SkipShort(col, x0);
        while (col < x0 && reader.Next(index, length)) {
            const std::int64_t runEnd = col + length;  // exclusive
            if (runEnd > x0) {
                const std::int64_t stop = std::min(runEnd, last + 1);
                Fill(out, index, stop - x0);
            }
            col = runEnd;
        }
        // Most runs are a few pixels: eight are stored at once where the output has room
        // for them; the runs after a short one (or the closing fill) overwrite the rest.
        std::uint8_t* const outEnd = out + (last + 1 - x0);
        while (col <= last && reader.Next(index, length)) {
            std::uint8_t* at = out + (col - x0);
            if (length <= 8 && outEnd - at >= 8) {
                const std::uint64_t eight = 0x0101010101010101ull * index;
                std::memcpy(at, &eight, 8);
            } else {
                Fill(at, index, std::min<std::int64_t>(length, outEnd - at));
            }
            col += length;
        }
        if (col <= last) {
            const std::int64_t start = std::max<std::int64_t>(col, x0);
            Fill(out + (start - x0), 0, last + 1 - start);
        }
        return !reader.Damaged();
    }

    const bool blackWins = coding.reduction == Reduction::BlackWins;
    auto weightOf = [&](std::uint8_t idx, std::int64_t n) -> std::int64_t {
        if (idx != coding.blackIndex)
            return n;
        return blackWins ? zoom : 4 * n;
    };
    Pending p;
    reader.SkipShort(col, x0);
    while (col <= last && reader.Next(index, length)) {
        const std::int64_t runEnd = col + length;
        if (runEnd <= x0) {
            col = runEnd;
            continue;
        }
        std::int64_t n = std::min(runEnd, last + 1) - std::max<std::int64_t>(col, x0);
        col = runEnd;
        while (n > 0) {
            if (p.filled == 0) {
                if (n >= zoom) {
                    const std::int64_t whole = n / zoom;
                    Fill(out + k, index, whole);
                    k += std::int32_t(whole);
                    n -= whole * zoom;
                    continue;
                }
                p = {std::int32_t(n), index, weightOf(index, n)};
                break;
            }
            const std::int64_t need = zoom - p.filled;
            if (n < need) {
                const std::int64_t w = weightOf(index, n);
                if (w > p.weight) {
                    p.index = index;
                    p.weight = w;
                }
                p.filled += std::int32_t(n);
                break;
            }
            // This run completes the pixel: it wins with the plain count it adds, or
            // outright when it is black and black wins.
            const bool wins = (blackWins && index == coding.blackIndex) || need > p.weight;
            out[k++] = wins ? index : p.index;
            p.filled = 0;
            n -= need;
        }
    }
    if (p.filled > 0 && k < count)
        out[k++] = p.index;
    if (k < count)
        Fill(out + k, 0, count - k);
    return !reader.Damaged();
}

bool DecodeRowBands(std::int32_t rows, std::int64_t span, std::int32_t zoom,
                    const std::function<bool(std::int32_t)>& decodeRow)
{
    // A band is worth a thread's waking (some tens of microseconds) from about a quarter
    // of a million source pixels at full size; reduced, each pixel costs more (the runs
    // are weighed into output pixels), and bands of 32 K source pixels pay: a horizontal
    // scroll's strip at zoom 4 then spreads over the threads too.
    const std::int64_t pixelsPerBand = zoom > 1 ? std::int64_t(1) << 15 : std::int64_t(1) << 18;
    const std::int64_t rowsPerBand = std::max<std::int64_t>(8, pixelsPerBand / std::max<std::int64_t>(span, 1));
    std::atomic<bool> damaged{false};
    pf::ParallelBands(rows, rowsPerBand, [&](std::int64_t begin, std::int64_t end) {
        bool bad = false;
        for (std::int64_t i = begin; i < end; ++i)
            if (!decodeRow(std::int32_t(i)))
                bad = true;
        if (bad)
            damaged = true;
    });
    return !damaged;
}

namespace {

template <typename Read, typename Check>
DecodeStatus DecodeRowsWith(const RowCoding& coding, std::int32_t x0, std::int32_t r0, std::int32_t x1, std::int32_t r1,
                            std::int32_t zoom, const DecodeTarget& target, std::vector<std::uint32_t>& rowStart,
                            Read&& read, Check&& check)
{
    if (zoom < 1 || x0 < 0 || x1 < x0 || r0 < 0 || r1 < r0 || target.rows <= 0 || target.cols <= 0)
        return DecodeStatus::BadRequest;
    // Only the rows that are shown are read: r0 up to the last one that falls into the target.
    const std::int64_t lastShown = std::int64_t(r0) + std::int64_t(target.rows - 1) * zoom;
    r1 = std::int32_t(std::min<std::int64_t>(r1, lastShown));
    const std::uint8_t* bytes = nullptr;
    switch (read(r0, r1, &bytes)) {
    case BsbFile::Status::Ok:
        break;
    case BsbFile::Status::BadLayout:
        return DecodeStatus::BadRequest;
    default:
        return DecodeStatus::ReadFailed;
    }
    const std::int32_t rows =
        std::int32_t(std::min<std::int64_t>(target.rows, (std::int64_t(r1) - r0) / zoom + 1));
    // A row's work is the columns that are shown, not the rest of the raster after them.
    const std::int64_t span = std::min<std::int64_t>(std::int64_t(x1) - x0 + 1, std::int64_t(target.cols) * zoom);
    const bool whole = DecodeRowBands(rows, span, zoom, [&](std::int32_t i) {
        const std::size_t at = std::size_t(std::int64_t(i) * zoom);
        std::span<const std::uint8_t> row(bytes + rowStart[at], rowStart[at + 1] - rowStart[at]);
        return DecodeRow(row, coding, x0, x1, zoom, target.pixels + std::ptrdiff_t(i) * target.stride, target.cols);
    });
    if (check() != BsbFile::Status::Ok)
        return DecodeStatus::ReadFailed;
    return whole ? DecodeStatus::Ok : DecodeStatus::DamagedRow;
}

} // namespace

DecodeStatus DecodeRows(BsbFile& file, const RowCoding& coding, std::int32_t x0, std::int32_t r0, std::int32_t x1,
                        std::int32_t r1, std::int32_t zoom, const DecodeTarget& target,
                        std::vector<std::uint8_t>& buffer, std::vector<std::uint32_t>& rowStart)
{
    return DecodeRowsWith(coding, x0, r0, x1, r1, zoom, target, rowStart,
                          [&](std::int32_t a, std::int32_t b, const std::uint8_t** bytes) {
                              BsbFile::Status s = file.ReadRows(a, b, buffer, rowStart);
                              *bytes = buffer.data();
                              return s;
                          },
                          [] { return BsbFile::Status::Ok; });
}

DecodeStatus DecodeRows(BsbFile& file, const RowCoding& coding, std::int32_t x0, std::int32_t r0, std::int32_t x1,
                        std::int32_t r1, std::int32_t zoom, const DecodeTarget& target,
                        std::uint8_t* (*bufferFor)(std::size_t), std::vector<std::uint32_t>& rowStart)
{
    return DecodeRowsWith(coding, x0, r0, x1, r1, zoom, target, rowStart,
                          [&](std::int32_t a, std::int32_t b, const std::uint8_t** bytes) {
                              return file.ReadRows(a, b, bufferFor, bytes, rowStart);
                          },
                          [&] { return file.CheckMappedRead(); });
}

} // namespace bsb
