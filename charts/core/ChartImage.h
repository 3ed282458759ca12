#pragma once
// The view image of a chart: an 8-bit top-down bitmap the size of one chart view whose
// pixels are palette indices, with the chart's day and night colour tables (each padded
// to 256 entries, so no pixel value lies past them). Only the chart classes write its
// pixels; the view copies it to the window with Draw and paints the navigation objects
// over it. Scrolling moves the image's origin, not its pixels: the bitmap is a ring of
// bytes mapped twice (three times) in a row in memory, so that every row from any origin
// lies at one address `Stride()` bytes after the row before; the chart then renders only
// the strip that was uncovered. Where the ring cannot be mapped the image is a plain
// buffer whose pixels a scroll moves.
//
// GUI thread only (the worker threads use a chart's conversions, never its image).
#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/core/Types.h"
#include "platform/gui/Palette.h"
#include "platform/gui/PaletteBitmap.h"

class QImage;

namespace pf {
class Dc;
}

// The 40-byte bitmap information header of the view image and its colour table of
// palette indices 0, 1, 2, ... (one 16-bit entry per palette colour). QuickView files
// carry the header as it is here (with the height made positive).
struct ChartBitmapInfo {
    static constexpr std::uint32_t kHeaderBytes = 40;

    std::uint32_t size = kHeaderBytes;
    std::int32_t width = 0;   // the stride: bytes per row
    std::int32_t height = 0;  // negative: the rows run top-down
    std::uint16_t planes = 1;
    std::uint16_t bitCount = 8;
    std::uint32_t compression = 0; // uncompressed
    std::uint32_t sizeImage = 0;
    std::int32_t xPelsPerMeter = 0;
    std::int32_t yPelsPerMeter = 0;
    std::uint32_t clrUsed = 0;
    std::uint32_t clrImportant = 0;
    std::vector<std::uint16_t> colorIndices;

    // The header of a top-down image of `stride` x `rows` bytes with `colorCount` colours.
    static ChartBitmapInfo ForImage(std::int32_t stride, std::int32_t rows, std::int32_t colorCount);
    // The 40 header bytes, little-endian.
    std::array<std::uint8_t, kHeaderBytes> HeaderBytes() const;
    // The header and the colour table: 40 + 2 x colours bytes.
    std::vector<std::uint8_t> Bytes() const;
};

// The palette entry nearest to a colour: the least sum of squared differences of red,
// green and blue, the lowest index on a tie; 0 for an empty palette.
std::int32_t NearestPaletteIndex(const pf::Palette& palette, pf::COLORREF color);

class ChartImage {
public:
    ChartImage() = default;
    ChartImage(const ChartImage&) = delete;
    ChartImage& operator=(const ChartImage&) = delete;
    ChartImage(ChartImage&& other) noexcept;
    ChartImage& operator=(ChartImage&& other) noexcept;
    ~ChartImage();

    // Bytes per row of an image `columns` wide: rounded up to a multiple of 4.
    static std::int32_t StrideOf(std::int32_t columns);

    // Makes a new image of `columns` x `rows` pixels (a bitmap `StrideOf(columns)` wide),
    // every pixel 0 (or, not `zeroed`, pixels of no set value, for a chart that writes
    // every one; the bytes past the last column are 0 either way), showing the day colours
    // of `day` or their night copy. False (and a
    // null image) when the size is not positive or cannot be allocated.
    bool Create(std::int32_t columns, std::int32_t rows, const pf::Palette& day, bool night, bool zeroed = true);
    void Release();
    bool IsNull() const { return m_base == nullptr; }

    std::int32_t Columns() const { return m_columns; }
    std::int32_t Rows() const { return m_rows; }
    std::int32_t Stride() const { return m_stride; }
    // The first row; the rows follow it `Stride()` bytes apart, all `Rows()` of them.
    std::uint8_t* Bits() { return IsNull() ? nullptr : m_base + m_origin; }
    const std::uint8_t* Bits() const { return IsNull() ? nullptr : m_base + m_origin; }
    std::uint8_t* Row(std::int32_t y) { return m_base + m_origin + std::size_t(y) * std::size_t(m_stride); }
    const std::uint8_t* Row(std::int32_t y) const
    {
        return m_base + m_origin + std::size_t(y) * std::size_t(m_stride);
    }
    const pf::Palette& DayPalette() const { return m_colours.DayPalette(); }

    // Switches between the day and the night colour table; the pixels stay.
    void UseNight(bool night) { m_colours.UseNight(night); }
    bool IsNight() const { return m_colours.IsNight(); }

    // Sets every pixel of the rectangle (exclusive right and bottom, clipped to the
    // bitmap) to the palette index.
    void Fill(const pf::Rect& r, std::uint8_t index);

    // Moves the pixels by dx columns to the right and dy rows down (negative: left, up)
    // inside the bitmap. What moves out is lost; what is uncovered keeps its old pixels
    // until the chart renders it. Any amount is safe: beyond the bitmap nothing moves.
    // The ring moves its origin and writes only the uncovered strips (their old pixels).
    void Scroll(std::int32_t dx, std::int32_t dy);
    // The same for a chart that renders every uncovered pixel: what is uncovered has no
    // set value (the ring writes nothing at all).
    void ScrollUncovering(std::int32_t dx, std::int32_t dy);
    // For tests: pixels of no set value (of an image not zeroed, and uncovered by
    // ScrollUncovering) are set to `value`, so that two renders with different values
    // show whether a chart writes every pixel; -1 (the default) leaves them as they are.
    static void SetUnsetPixelsForTests(int value);
    // The same on a plain 8-bit buffer of `rows` rows of `width` pixels, `stride` bytes apart.
    static void ScrollPixels(std::uint8_t* bits, std::int32_t stride, std::int32_t width, std::int32_t rows,
                             std::int32_t dx, std::int32_t dy);
    // Whether scrolls move the origin (the ring could be mapped) rather than the pixels.
    bool IsRing() const { return m_ring; }

    // Copies the rectangle (left, top, width right - left, height bottom - top) of the
    // image to the same place in the drawing context, straight. Always true.
    bool Draw(pf::Dc& dc, const pf::Rect& r) const;

private:
    // A QImage over the bitmap's bytes from `start` (4-byte aligned), `rows` rows of
    // `Stride()` bytes, in the current colour table; no copy.
    QImage View(const std::uint8_t* start, std::int32_t rows) const;
    void Unmap();
    // Moves the ring's origin; the uncovered strips show other bytes of the ring.
    void MoveOrigin(std::int32_t dx, std::int32_t dy);

    std::uint8_t* m_base = nullptr; // the mapping: the ring three times, or the plain buffer
    std::size_t m_span = 0;         // the ring's bytes (whole pages), or the buffer's
    std::size_t m_mapped = 0;       // the bytes mapped from m_base
    std::size_t m_origin = 0;       // the first row's offset from m_base, below m_span
    bool m_ring = false;
    std::int32_t m_columns = 0;
    std::int32_t m_rows = 0;
    std::int32_t m_stride = 0;
    pf::PaletteBitmap m_colours; // no pixels: the day and night tables and which is shown
    std::vector<std::uint8_t> m_scratch; // a scroll's uncovered pixels
};

// Sets to 0 what of rect (inclusive edges) lies below or right of region (inclusive edges,
// sharing rect's top-left corner): the part of a view beyond the raster, for a chart that
// made its image without clearing it.
void ClearBeyondRegion(ChartImage& image, const pf::Rect& rect, const pf::Rect& region);
