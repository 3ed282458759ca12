#pragma once
// The run-length rows of a BSB/KAP raster, decoded into palette indices at full size or
// reduced by a power of two, reading only the columns and rows a view needs.
//
// A row is its row number (7-bit groups, top bit = more), then runs, then a 0 byte. A run
// starts with a byte b: the colour value is (b & 0x7F) >> shift, the length starts as
// b & mask and goes on in 7-bit groups while the top bit of the byte just read is set; the
// run covers length + 1 pixels. The palette index is the colour value - 1 (colour values
// count from 1, like the RGB/ records); a colour value of 0, which no producer writes, is
// taken as index 0. A colour value past the palette (a damaged row) is drawn as the
// palette's last entry, and the row counts as damaged.
#include <cstdint>
#include <functional>
#include <span>
#include <vector>

namespace bsb {

class BsbFile;

// How a reduced view chooses one colour for the z source pixels of an output pixel.
enum class Reduction {
    // The runs that touch the output pixel compete by their pixel count inside it, black
    // runs counting four times; a later run must be strictly heavier; the run that completes
    // the pixel competes with the unweighted count it adds. (The Mercator charts.)
    Weighted,
    // Any black run makes the pixel black; other runs compete by their plain count, the
    // completing run by its share. (The polyconic chart.)
    BlackWins,
};

struct RowCoding {
    std::int32_t colorShift = 3;   // 7 - IFM
    std::uint8_t runMask = 7;      // (1 << (7 - IFM)) - 1
    std::uint8_t blackIndex = 0;   // palette index that a reduction favours
    Reduction reduction = Reduction::Weighted;
    std::uint8_t lastIndex = 255;  // the palette's last entry
};

// Decodes the bytes of one row (its row number first). Output pixel k stands for source
// columns x0 + k * zoom to x0 + k * zoom + zoom - 1; at most `outCount` pixels are written,
// and no source column past x1 is used. A partly covered last pixel still gets its
// colour. Columns that the row's runs do not reach get index 0. Returns false when the
// bytes end before the row's 0 byte or a run's colour is past the palette (a damaged
// row); what could be decoded is kept.
bool DecodeRow(std::span<const std::uint8_t> bytes, const RowCoding& coding, std::int32_t x0, std::int32_t x1,
               std::int32_t zoom, std::uint8_t* out, std::int32_t outCount);

// Where decoded rows go: `rows` rows of `cols` pixels, row i at `pixels` + i * `stride`.
struct DecodeTarget {
    std::uint8_t* pixels = nullptr;
    std::int32_t stride = 0;
    std::int32_t cols = 0;
    std::int32_t rows = 0;
};

enum class DecodeStatus { Ok, ReadFailed, BadRequest, DamagedRow };

// Decodes `rows` rows with decodeRow(i) for i in [0, rows), each covering `span` source
// columns at reduction `zoom`; a decode of many source pixels is split in bands of rows
// over the pool of threads (rows are independent and land in disjoint memory, so the
// result is the same). decodeRow returns false for a damaged row; the result is false
// when any row was.
bool DecodeRowBands(std::int32_t rows, std::int64_t span, std::int32_t zoom,
                    const std::function<bool(std::int32_t)>& decodeRow);

// Decodes source rows r0, r0 + zoom, ... up to r1 (and at most target.rows of them) between
// source columns x0 and x1 into the target, from one read of the bytes of rows r0 to r1.
// `buffer` and `rowStart` are scratch space kept by the caller between calls.
DecodeStatus DecodeRows(BsbFile& file, const RowCoding& coding, std::int32_t x0, std::int32_t r0, std::int32_t x1,
                        std::int32_t r1, std::int32_t zoom, const DecodeTarget& target,
                        std::vector<std::uint8_t>& buffer, std::vector<std::uint32_t>& rowStart);

// The same, reading into the buffer that `bufferFor` hands out (the shared read buffer).
DecodeStatus DecodeRows(BsbFile& file, const RowCoding& coding, std::int32_t x0, std::int32_t r0, std::int32_t x1,
                        std::int32_t r1, std::int32_t zoom, const DecodeTarget& target,
                        std::uint8_t* (*bufferFor)(std::size_t), std::vector<std::uint32_t>& rowStart);

} // namespace bsb
