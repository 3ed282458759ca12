#pragma once
// Decoding BSB raster rows from a column onwards without walking each row's runs from its
// first column. A BSB row has no column index: a view far into a wide chart, or the strip
// a horizontal scroll uncovers, would otherwise parse every run left of it on every row.
// The index keeps, per raster row, where the runs that start about every kSpacing columns
// begin, learnt the first time the row is decoded; a decode then enters the row at the
// last such run before its first column.
//
// GUI thread only (it belongs to one chart, whose rendering runs there).
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "charts/bsb/BsbFile.h"
#include "charts/bsb/BsbRowDecoder.h"

namespace noaa {

class RowEntries {
public:
    static constexpr std::int32_t kSpacing = 128;

    // Forgets everything and makes room for a raster of `rows` rows of `columns` columns.
    void Reset(std::int32_t rows, std::int32_t columns);

    // The part of row `row`'s bytes (its row number first) from which a decode of columns
    // x0 onwards may start, and in `column` the raster column where that part's first run
    // begins. The part begins with one byte that the run decoder takes as the row number
    // (the last byte of the row number or of the run before, whose top bit is clear).
    // Learning a row reads its runs only as far as x0 and goes on from there when a later
    // decode starts further east. Rows are independent: decodes of different rows may run
    // on different threads at once.
    std::span<const std::uint8_t> EnterAt(std::int32_t row, std::span<const std::uint8_t> bytes,
                                          const bsb::RowCoding& coding, std::int32_t x0, std::int32_t& column);

private:
    // No member initialisers: the block of entries is made without filling it.
    struct Entry {
        std::uint32_t offset;  // of the byte before the run's first byte
        std::int32_t column;   // where the run begins
    };
    // How far a row has been learnt.
    struct Learnt {
        std::uint32_t before = 0;  // the byte before the next run to read (0: not started)
        std::int32_t column = 0;   // where that run begins
        std::int32_t bucket = 0;   // column / kSpacing of the last entry made
        std::uint16_t count = 0;   // entries made
        bool complete = false;     // the row's end (or its damage) reached
    };
    // Learns the row as far as x0; the start of the run that covers x0 when one does (an
    // offset of 0 when the row ends first).
    Entry Learn(std::int32_t row, std::span<const std::uint8_t> bytes, const bsb::RowCoding& coding, std::int32_t x0);

    std::int32_t m_perRow = 0;             // entries a row has room for
    std::vector<Learnt> m_learnt;          // one a row
    std::unique_ptr<Entry[]> m_entries;    // m_perRow a row and a spare slot, made as learnt
};

// bsb::DecodeRows (the same contract, the shared read buffer) entering each row through
// the index.
bsb::DecodeStatus DecodeRowsIndexed(bsb::BsbFile& file, const bsb::RowCoding& coding, std::int32_t x0,
                                    std::int32_t r0, std::int32_t x1, std::int32_t r1, std::int32_t zoom,
                                    const bsb::DecodeTarget& target, std::vector<std::uint32_t>& rowStart,
                                    RowEntries& entries);

} // namespace noaa
