#include "charts/core/ChartImage.h"

#include <algorithm>
#include <cstring>
#include <limits>

#include "platform/gui/Dc.h"

namespace {

void PutLe16(std::uint8_t*& p, std::uint16_t v)
{
    *p++ = std::uint8_t(v & 0xFF);
    *p++ = std::uint8_t(v >> 8);
}

void PutLe32(std::uint8_t*& p, std::uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        *p++ = std::uint8_t((v >> (8 * i)) & 0xFF);
}

} // namespace

ChartBitmapInfo ChartBitmapInfo::ForImage(std::int32_t stride, std::int32_t rows, std::int32_t colorCount)
{
    ChartBitmapInfo info;
    info.width = stride;
    info.height = -rows;
    const std::int32_t colours = std::clamp(colorCount, 0, pf::Palette::kTableSize);
    info.clrUsed = std::uint32_t(colours);
    info.clrImportant = std::uint32_t(colours);
    info.colorIndices.resize(std::size_t(colours));
    for (std::int32_t i = 0; i < colours; ++i)
        info.colorIndices[std::size_t(i)] = std::uint16_t(i);
    return info;
}

std::array<std::uint8_t, ChartBitmapInfo::kHeaderBytes> ChartBitmapInfo::HeaderBytes() const
{
    std::array<std::uint8_t, kHeaderBytes> bytes{};
    std::uint8_t* p = bytes.data();
    PutLe32(p, size);
    PutLe32(p, std::uint32_t(width));
    PutLe32(p, std::uint32_t(height));
    PutLe16(p, planes);
    PutLe16(p, bitCount);
    PutLe32(p, compression);
    PutLe32(p, sizeImage);
    PutLe32(p, std::uint32_t(xPelsPerMeter));
    PutLe32(p, std::uint32_t(yPelsPerMeter));
    PutLe32(p, clrUsed);
    PutLe32(p, clrImportant);
    return bytes;
}

std::vector<std::uint8_t> ChartBitmapInfo::Bytes() const
{
    const auto header = HeaderBytes();
    std::vector<std::uint8_t> bytes(header.begin(), header.end());
    bytes.resize(kHeaderBytes + 2 * colorIndices.size());
    std::uint8_t* p = bytes.data() + kHeaderBytes;
    for (std::uint16_t index : colorIndices)
        PutLe16(p, index);
    return bytes;
}

std::int32_t NearestPaletteIndex(const pf::Palette& palette, pf::COLORREF color)
{
    const int r = pf::GetRValue(color), g = pf::GetGValue(color), b = pf::GetBValue(color);
    std::int32_t best = 0;
    long bestDistance = std::numeric_limits<long>::max();
    for (std::int32_t i = 0; i < palette.Count(); ++i) {
        const pf::PaletteEntry& e = palette.Entry(i);
        const long dr = e.red - r, dg = e.green - g, db = e.blue - b;
        const long distance = dr * dr + dg * dg + db * db;
        if (distance < bestDistance) {
            bestDistance = distance;
            best = i;
        }
    }
    return best;
}

std::int32_t ChartImage::StrideOf(std::int32_t columns)
{
    if (columns <= 0)
        return 0;
    if (columns > std::numeric_limits<std::int32_t>::max() - 3)
        return std::numeric_limits<std::int32_t>::max() & ~3;
    return (columns + 3) & ~3;
}

bool ChartImage::Create(std::int32_t columns, std::int32_t rows, const pf::Palette& day, bool night)
{
    Release();
    if (columns <= 0 || rows <= 0)
        return false;
    pf::PaletteBitmap bitmap(StrideOf(columns), rows, day);
    if (bitmap.IsNull())
        return false;
    bitmap.UseNight(night);
    m_bitmap = std::move(bitmap);
    m_columns = columns;
    return true;
}

void ChartImage::Release()
{
    m_bitmap = pf::PaletteBitmap();
    m_columns = 0;
}

void ChartImage::Fill(const pf::Rect& r, std::uint8_t index)
{
    if (IsNull())
        return;
    pf::Rect clip;
    if (!clip.IntersectRect(r, pf::Rect{0, 0, m_bitmap.Width(), m_bitmap.Height()}))
        return;
    for (std::int32_t y = clip.top; y < clip.bottom; ++y)
        std::memset(m_bitmap.Row(y) + clip.left, index, std::size_t(clip.Width()));
}

void ChartImage::ScrollPixels(std::uint8_t* bits, std::int32_t stride, std::int32_t width, std::int32_t rows,
                              std::int32_t dx, std::int32_t dy)
{
    if (!bits || width <= 0 || rows <= 0)
        return;
    // Amounts beyond the buffer move nothing (and must not overflow below).
    if (dx >= width || dx <= -width || dy >= rows || dy <= -rows)
        return;
    const std::int32_t moved = width - (dx < 0 ? -dx : dx);
    const std::int32_t srcX = dx < 0 ? -dx : 0;
    const std::int32_t dstX = dx > 0 ? dx : 0;
    const std::int32_t count = rows - (dy < 0 ? -dy : dy);
    // Rows moving down are copied from the bottom up, rows moving up from the top down,
    // so that no source row is overwritten before it is copied.
    for (std::int32_t i = 0; i < count; ++i) {
        const std::int32_t dstY = dy > 0 ? rows - 1 - i : i;
        const std::int32_t srcY = dstY - dy;
        std::memmove(bits + std::ptrdiff_t(dstY) * stride + dstX, bits + std::ptrdiff_t(srcY) * stride + srcX,
                     std::size_t(moved));
    }
}

void ChartImage::Scroll(std::int32_t dx, std::int32_t dy)
{
    if (IsNull())
        return;
    ScrollPixels(m_bitmap.Bits(), m_bitmap.Stride(), m_bitmap.Width(), m_bitmap.Height(), dx, dy);
}

bool ChartImage::Draw(pf::Dc& dc, const pf::Rect& r) const
{
    if (!IsNull())
        dc.BitBlt(r.left, r.top, r.Width(), r.Height(), m_bitmap, r.left, r.top, pf::Rop::SrcCopy);
    return true;
}
