#include "charts/noaa/NOAARowEntries.h"

#include <algorithm>
#include <limits>

#include "charts/core/ChartFiles.h"

namespace noaa {

void RowEntries::Reset(std::int32_t rows)
{
    m_rows.clear();
    m_rows.resize(std::size_t(std::max(rows, 0)));
}

void RowEntries::Learn(std::int32_t row, std::span<const std::uint8_t> bytes, const bsb::RowCoding& coding)
{
    std::vector<Entry>& entries = m_rows[std::size_t(row)];
    // The row number: bytes with the top bit set go on; the first without it ends it.
    std::size_t p = 0;
    while (p < bytes.size() && (bytes[p] & 0x80))
        ++p;
    if (p >= bytes.size()) {
        entries.push_back({0, 0});
        return;
    }
    entries.push_back({0, 0});  // the whole row, from its first run
    std::int64_t column = 0, next = kSpacing;
    std::size_t before = p;  // the byte before the coming run (top bit clear)
    ++p;
    while (p < bytes.size()) {
        std::uint8_t b = bytes[p];
        if (b == 0)
            break;
        if (column >= next) {
            entries.push_back({std::uint32_t(before), std::int32_t(std::min<std::int64_t>(column, std::numeric_limits<std::int32_t>::max()))});
            next = column + kSpacing;
        }
        std::int64_t n = b & coding.runMask;
        ++p;
        while (b & 0x80) {
            if (p >= bytes.size())
                return;
            b = bytes[p++];
            n = std::min<std::int64_t>((n << 7) | (b & 0x7F), std::int64_t(1) << 40);
        }
        column += n + 1;
        before = p - 1;
        if (column > std::numeric_limits<std::int32_t>::max())
            return;
    }
}

std::span<const std::uint8_t> RowEntries::EnterAt(std::int32_t row, std::span<const std::uint8_t> bytes,
                                                  const bsb::RowCoding& coding, std::int32_t x0, std::int32_t& column)
{
    column = 0;
    if (row < 0 || std::size_t(row) >= m_rows.size() || x0 < kSpacing)
        return bytes;
    if (m_rows[std::size_t(row)].empty())
        Learn(row, bytes, coding);
    const std::vector<Entry>& entries = m_rows[std::size_t(row)];
    // The last entry that begins at or before x0 (the first one always does).
    auto it = std::upper_bound(entries.begin(), entries.end(), x0,
                               [](std::int32_t x, const Entry& e) { return x < e.column; });
    if (it == entries.begin() || std::prev(it)->offset == 0 || std::prev(it)->offset >= bytes.size())
        return bytes;
    const Entry& e = *std::prev(it);
    column = e.column;
    return bytes.subspan(e.offset);
}

bsb::DecodeStatus DecodeRowsIndexed(bsb::BsbFile& file, const bsb::RowCoding& coding, std::int32_t x0,
                                    std::int32_t r0, std::int32_t x1, std::int32_t r1, std::int32_t zoom,
                                    const bsb::DecodeTarget& target, std::vector<std::uint32_t>& rowStart,
                                    RowEntries& entries)
{
    if (zoom < 1 || x0 < 0 || x1 < x0 || r0 < 0 || r1 < r0 || target.rows <= 0 || target.cols <= 0)
        return bsb::DecodeStatus::BadRequest;
    // Only the rows that are shown are read: r0 up to the last one that falls into the target.
    const std::int64_t lastShown = std::int64_t(r0) + std::int64_t(target.rows - 1) * zoom;
    r1 = std::int32_t(std::min<std::int64_t>(r1, lastShown));
    const std::uint8_t* bytes = nullptr;
    switch (file.ReadRows(r0, r1, ChartReadBuffer, &bytes, rowStart)) {
    case bsb::BsbFile::Status::Ok:
        break;
    case bsb::BsbFile::Status::BadLayout:
        return bsb::DecodeStatus::BadRequest;
    default:
        return bsb::DecodeStatus::ReadFailed;
    }
    const std::int32_t rows =
        std::int32_t(std::min<std::int64_t>(target.rows, (std::int64_t(r1) - r0) / zoom + 1));
    // Rows in bands on the pool's threads: each row's entries are its own.
    const bool whole = bsb::DecodeRowBands(rows, std::int64_t(x1) - x0 + 1, [&](std::int32_t i) {
        const std::size_t at = std::size_t(std::int64_t(i) * zoom);
        const std::span<const std::uint8_t> row(bytes + rowStart[at], rowStart[at + 1] - rowStart[at]);
        std::int32_t column = 0;
        const std::span<const std::uint8_t> part =
            entries.EnterAt(std::int32_t(r0 + std::int64_t(i) * zoom), row, coding, x0, column);
        return bsb::DecodeRow(part, coding, x0 - column, x1 - column, zoom,
                              target.pixels + std::ptrdiff_t(i) * target.stride, target.cols);
    });
    return whole ? bsb::DecodeStatus::Ok : bsb::DecodeStatus::DamagedRow;
}

} // namespace noaa
