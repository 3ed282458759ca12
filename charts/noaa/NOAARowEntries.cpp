#include "charts/noaa/NOAARowEntries.h"

#include <algorithm>
#include <limits>
#include <type_traits>

#include "charts/bsb/BsbRunSkip.h"
#include "charts/core/ChartFiles.h"

namespace noaa {

namespace {

// The runs just before x0 are read one at a time (a word there would stop at x0 anyway).
constexpr std::int64_t kWordsFrom = 64;

} // namespace

void RowEntries::Reset(std::int32_t rows, std::int32_t columns)
{
    rows = std::max(rows, 0);
    // Entries lie at least kSpacing columns apart, after the one of the whole row. A
    // damaged header's huge raster gets fewer a row (decodes then read further from an
    // entry): the block stays within kMostEntries, and only learnt rows touch its pages.
    constexpr std::int64_t kMostEntries = std::int64_t(1) << 23;
    const std::int64_t fit = std::max<std::int64_t>(2, kMostEntries / std::max<std::int64_t>(rows, 1));
    m_perRow = std::int32_t(std::min<std::int64_t>({std::int64_t(std::max(columns, 0)) / kSpacing + 2, fit, 0xFFFF}));
    m_learnt.assign(std::size_t(rows), Learnt{});
    // Not filled: a row's entries are written as it is learnt, before they are read.
    m_entries.reset(rows > 0 ? new Entry[std::size_t(rows) * std::size_t(m_perRow + 1)] : nullptr);
    static_assert(std::is_trivially_default_constructible_v<Entry>);
}

RowEntries::Entry RowEntries::Learn(std::int32_t row, std::span<const std::uint8_t> bytes,
                                    const bsb::RowCoding& coding, std::int32_t x0)
{
    Learnt& l = m_learnt[std::size_t(row)];
    Entry* entries = m_entries.get() + std::size_t(row) * std::size_t(m_perRow + 1);
    std::size_t p;
    if (l.count == 0) {
        // The row number: bytes with the top bit set go on; the first without it ends it.
        p = 0;
        while (p < bytes.size() && (bytes[p] & 0x80))
            ++p;
        entries[l.count++] = {0, 0};  // the whole row, from its first run
        if (p >= bytes.size()) {
            l.complete = true;
            return {};
        }
        l.before = std::uint32_t(p);
        l.column = 0;
        l.bucket = 0;
    }
    p = std::size_t(l.before) + 1;
    std::int64_t column = l.column;
    std::size_t before = l.before;
    // Runs are read until one begins past x0: the entries up to x0 are then all known, and
    // the run read last, which covers x0, is where this decode enters. An entry is the
    // first place learnt in each stretch of kSpacing columns. Words of short runs are
    // counted whole (the places are then the words' ends); other runs, and the run that
    // covers x0, one at a time.
    // Locals in the loop: the entries' stores cannot then alias them.
    Entry covering{};
    auto bucketOf = [](std::int64_t c) { return std::int64_t(std::uint64_t(c) / kSpacing); };
    std::int64_t last = l.bucket;  // the stretch of the last entry
    std::uint32_t count = l.count;
    const std::uint32_t room = std::uint32_t(m_perRow);
    const std::uint8_t mask = coding.runMask;
    const std::uint8_t* const data = bytes.data();
    const std::size_t size = bytes.size();
    bool complete = false;
    while (p < size && column <= x0) {
        std::uint8_t b = data[p];
        if (b == 0) {
            complete = true;
            break;
        }
        if (bucketOf(column) > last && count < room) {
            entries[count++] = {std::uint32_t(before), std::int32_t(column)};
            last = bucketOf(column);
        }
        // Each word's end is written as the next entry and kept when the word ends in
        // another stretch than the word before (the row's spare slot takes the writes once
        // its room is used): a store a word, no branch, and nothing a word waits for from
        // the word before but its column.
        const std::size_t from = p;
        // Columns only grow, so the stretch of the word before is the last entry's (once
        // the room is used, no entry is made any more and `last` no longer matters).
        if (x0 - column >= kWordsFrom) {
            bsb::SkipShortRuns<false>(data, size, p, column, x0, coding, [&](std::size_t at, std::int64_t c) {
                entries[count] = {std::uint32_t(at - 1), std::int32_t(c)};
                const std::int64_t stretch = bucketOf(c);
                count += ((stretch != last) & (count < room)) ? 1 : 0;
                last = stretch;
            });
        }
        if (p != from) {
            before = p - 1;
            continue;
        }
        covering = {std::uint32_t(before), std::int32_t(column)};
        std::int64_t n = b & mask;
        ++p;
        while (b & 0x80) {
            if (p >= size) {
                l.complete = true;
                l.count = std::uint16_t(count);
                return {};
            }
            b = data[p++];
            n = std::min<std::int64_t>((n << 7) | (b & 0x7F), std::int64_t(1) << 40);
        }
        column += n + 1;
        before = p - 1;
        if (column > std::numeric_limits<std::int32_t>::max()) {
            l.complete = true;
            l.count = std::uint16_t(count);
            return {};
        }
    }
    l.count = std::uint16_t(count);
    l.bucket = std::int32_t(last);
    l.complete = complete || p >= size;
    l.before = std::uint32_t(before);
    l.column = std::int32_t(column);
    return column > x0 ? covering : Entry{0, 0};
}

std::span<const std::uint8_t> RowEntries::EnterAt(std::int32_t row, std::span<const std::uint8_t> bytes,
                                                  const bsb::RowCoding& coding, std::int32_t x0, std::int32_t& column)
{
    column = 0;
    if (row < 0 || std::size_t(row) >= m_learnt.size() || x0 < kSpacing)
        return bytes;
    const Learnt& l = m_learnt[std::size_t(row)];
    if (!l.complete && (l.count == 0 || l.column <= x0)) {
        const Entry covering = Learn(row, bytes, coding, x0);
        if (covering.offset != 0 && covering.offset < bytes.size()) {
            column = covering.column;
            return bytes.subspan(covering.offset);
        }
    }
    const Entry* first = m_entries.get() + std::size_t(row) * std::size_t(m_perRow + 1);
    const Entry* last = first + l.count;
    // The last entry that begins at or before x0 (the first one always does).
    const Entry* it =
        std::upper_bound(first, last, x0, [](std::int32_t x, const Entry& e) { return x < e.column; });
    if (it == first || std::prev(it)->offset == 0 || std::prev(it)->offset >= bytes.size())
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
    // A row's work is the columns that are shown, not the rest of the raster after them.
    const std::int64_t span = std::min<std::int64_t>(std::int64_t(x1) - x0 + 1, std::int64_t(target.cols) * zoom);
    const bool whole = bsb::DecodeRowBands(rows, span, zoom, [&](std::int32_t i) {
        const std::size_t at = std::size_t(std::int64_t(i) * zoom);
        const std::span<const std::uint8_t> row(bytes + rowStart[at], rowStart[at + 1] - rowStart[at]);
        std::int32_t column = 0;
        const std::span<const std::uint8_t> part =
            entries.EnterAt(std::int32_t(r0 + std::int64_t(i) * zoom), row, coding, x0, column);
        return bsb::DecodeRow(part, coding, x0 - column, x1 - column, zoom,
                              target.pixels + std::ptrdiff_t(i) * target.stride, target.cols);
    });
    if (file.CheckMappedRead() != bsb::BsbFile::Status::Ok)
        return bsb::DecodeStatus::ReadFailed;
    return whole ? bsb::DecodeStatus::Ok : bsb::DecodeStatus::DamagedRow;
}

} // namespace noaa
