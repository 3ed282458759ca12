#include "charts/core/ChartImage.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <limits>
#include <mutex>
#include <utility>

#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <QImage>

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

// The largest image made as a ring: a view is a few megabytes; anything larger (a whole
// chart at full size) is a plain buffer.
constexpr std::size_t kLargestRing = std::size_t(256) << 20;

// Maps `span` bytes (whole pages) of a fresh memory file three times in a row, every page
// allocated (so that no write can fault later for want of memory). Null when any step
// fails.
std::uint8_t* MapRing(std::size_t span)
{
    const int fd = ::memfd_create("chart image", MFD_CLOEXEC);
    if (fd < 0)
        return nullptr;
    std::uint8_t* base = nullptr;
    if (::ftruncate(fd, off_t(span)) == 0 && ::posix_fallocate(fd, 0, off_t(span)) == 0) {
        void* reserve = ::mmap(nullptr, 3 * span, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
        if (reserve != MAP_FAILED) {
            base = static_cast<std::uint8_t*>(reserve);
            for (std::size_t i = 0; i < 3 && base; ++i) {
                void* at = base + i * span;
                if (::mmap(at, span, PROT_READ | PROT_WRITE, MAP_SHARED | MAP_FIXED, fd, 0) != at) {
                    ::munmap(reserve, 3 * span);
                    base = nullptr;
                }
            }
        }
    }
    ::close(fd);
    return base;
}

// Rings let go of, kept for the next image of the same size: a view made again (a zoom,
// a whole render) then writes memory already mapped instead of faulting in fresh pages.
struct KeptRing {
    std::uint8_t* base = nullptr;
    std::size_t span = 0;
};
std::mutex g_keptMutex;
std::array<KeptRing, 4> g_kept;

std::uint8_t* TakeKeptRing(std::size_t span)
{
    const std::lock_guard lock(g_keptMutex);
    for (KeptRing& k : g_kept)
        if (k.base && k.span == span)
            return std::exchange(k.base, nullptr);
    return nullptr;
}

void KeepOrUnmapRing(std::uint8_t* base, std::size_t span)
{
    {
        const std::lock_guard lock(g_keptMutex);
        for (KeptRing& k : g_kept)
            if (!k.base) {
                k = {base, span};
                return;
            }
    }
    ::munmap(base, 3 * span);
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

ChartImage::ChartImage(ChartImage&& other) noexcept
{
    *this = std::move(other);
}

ChartImage& ChartImage::operator=(ChartImage&& other) noexcept
{
    if (this != &other) {
        Unmap();
        m_base = std::exchange(other.m_base, nullptr);
        m_span = std::exchange(other.m_span, 0);
        m_mapped = std::exchange(other.m_mapped, 0);
        m_origin = std::exchange(other.m_origin, 0);
        m_ring = std::exchange(other.m_ring, false);
        m_columns = std::exchange(other.m_columns, 0);
        m_rows = std::exchange(other.m_rows, 0);
        m_stride = std::exchange(other.m_stride, 0);
        m_colours = std::move(other.m_colours);
        m_scratch = std::move(other.m_scratch);
    }
    return *this;
}

ChartImage::~ChartImage()
{
    Unmap();
}

void ChartImage::Unmap()
{
    if (m_base && m_ring)
        KeepOrUnmapRing(m_base, m_span);
    else if (m_base)
        ::munmap(m_base, m_mapped);
    m_base = nullptr;
    m_span = m_mapped = m_origin = 0;
    m_ring = false;
}

namespace {

std::atomic<int> g_unsetPixels{-1};

} // namespace

void ChartImage::SetUnsetPixelsForTests(int value)
{
    g_unsetPixels = value;
}

bool ChartImage::Create(std::int32_t columns, std::int32_t rows, const pf::Palette& day, bool night, bool zeroed)
{
    Release();
    if (columns <= 0 || rows <= 0)
        return false;
    const std::int32_t stride = StrideOf(columns);
    const std::size_t bytes = std::size_t(stride) * std::size_t(rows);
    const auto page = std::size_t(::sysconf(_SC_PAGESIZE));
    if (bytes > std::numeric_limits<std::size_t>::max() / 4)
        return false;
    const std::size_t span = (bytes + page - 1) / page * page;
    if (span <= kLargestRing) {
        m_base = TakeKeptRing(span);
        if (!m_base)
            m_base = MapRing(span); // new pages read as zero
        else if (zeroed)
            std::memset(m_base, 0, bytes);
    }
    if (m_base) {
        m_ring = true;
        m_mapped = 3 * span;
    } else {
        // Anonymous pages read as zero.
        void* plain = ::mmap(nullptr, span, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (plain == MAP_FAILED)
            return false;
        m_base = static_cast<std::uint8_t*>(plain);
        m_mapped = span;
    }
    m_span = span;
    m_origin = 0;
    m_columns = columns;
    m_rows = rows;
    m_stride = stride;
    m_colours.SetPalette(day);
    m_colours.UseNight(night);
    if (!zeroed && g_unsetPixels >= 0)
        std::memset(m_base, g_unsetPixels, bytes);
    if (!zeroed && stride > columns) {
        // The bytes past the last column are the chart's too: a scroll moves whole rows of
        // the stride, so they come into view as a cleared image had them, 0.
        for (std::int32_t y = 0; y < rows; ++y)
            std::memset(m_base + std::size_t(y) * std::size_t(stride) + std::size_t(columns), 0,
                        std::size_t(stride - columns));
    }
    return true;
}

void ChartImage::Release()
{
    Unmap();
    m_columns = m_rows = m_stride = 0;
}

void ChartImage::Fill(const pf::Rect& r, std::uint8_t index)
{
    if (IsNull())
        return;
    pf::Rect clip;
    if (!clip.IntersectRect(r, pf::Rect{0, 0, m_stride, m_rows}))
        return;
    for (std::int32_t y = clip.top; y < clip.bottom; ++y)
        std::memset(Row(y) + clip.left, index, std::size_t(clip.Width()));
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
    const std::int32_t w = m_stride, h = m_rows;
    if (!m_ring) {
        ScrollPixels(Bits(), w, w, h, dx, dy);
        return;
    }
    if (dx >= w || dx <= -w || dy >= h || dy <= -h || (dx == 0 && dy == 0))
        return;
    // The uncovered strips: the rows [y0, y1) whole, and the columns [x0, x1) of the
    // other rows. They keep their old pixels: those are gathered before the origin moves
    // (the ring then shows other bytes there) and put back after.
    const std::int32_t y0 = dy > 0 ? 0 : h + dy, y1 = dy > 0 ? dy : h;
    const std::int32_t x0 = dx > 0 ? 0 : w + dx, x1 = dx > 0 ? dx : w;
    const auto columnsAt = [&](std::int32_t y) {
        return dy != 0 && y >= y0 && y < y1 ? std::pair{0, w} : std::pair{x0, x1};
    };
    std::size_t total = 0;
    for (std::int32_t y = 0; y < h; ++y) {
        const auto [a, b] = columnsAt(y);
        total += std::size_t(b - a);
    }
    m_scratch.resize(total);
    std::uint8_t* p = m_scratch.data();
    for (std::int32_t y = 0; y < h; ++y) {
        const auto [a, b] = columnsAt(y);
        std::memcpy(p, Row(y) + a, std::size_t(b - a));
        p += b - a;
    }
    MoveOrigin(dx, dy);
    p = m_scratch.data();
    for (std::int32_t y = 0; y < h; ++y) {
        const auto [a, b] = columnsAt(y);
        std::memcpy(Row(y) + a, p, std::size_t(b - a));
        p += b - a;
    }
}

void ChartImage::MoveOrigin(std::int32_t dx, std::int32_t dy)
{
    // Pixel (x, y) now shows the byte that (x - dx, y - dy) showed.
    const auto span = std::int64_t(m_span);
    const std::int64_t moved = std::int64_t(m_origin) - std::int64_t(dy) * m_stride - dx;
    m_origin = std::size_t(((moved % span) + span) % span);
}

void ChartImage::ScrollUncovering(std::int32_t dx, std::int32_t dy)
{
    if (IsNull())
        return;
    const std::int32_t w = m_stride, h = m_rows;
    if (!m_ring) {
        ScrollPixels(Bits(), w, w, h, dx, dy);
    } else {
        if (dx >= w || dx <= -w || dy >= h || dy <= -h || (dx == 0 && dy == 0))
            return;
        MoveOrigin(dx, dy);
    }
    if (const int value = g_unsetPixels; value >= 0 && dx > -w && dx < w && dy > -h && dy < h) {
        const std::uint8_t v = std::uint8_t(value);
        if (dx > 0)
            Fill({0, 0, dx, h}, v);
        if (dx < 0)
            Fill({w + dx, 0, w, h}, v);
        if (dy > 0)
            Fill({0, 0, w, dy}, v);
        if (dy < 0)
            Fill({0, h + dy, w, h}, v);
    }
}

QImage ChartImage::View(const std::uint8_t* start, std::int32_t rows) const
{
    // Read only: nothing writes through the image, and a writable one is never copied.
    QImage image(const_cast<std::uint8_t*>(start), m_stride, rows, m_stride, QImage::Format_Indexed8);
    image.setColorTable(m_colours.CurrentTable());
    return image;
}

bool ChartImage::Draw(pf::Dc& dc, const pf::Rect& r) const
{
    pf::Rect clip;
    if (IsNull() || !clip.IntersectRect(r, pf::Rect{0, 0, m_stride, m_rows}))
        return true;
    // The image wants its rows at 4-byte boundaries; the ring's origin is anywhere. From
    // the boundary a bytes before the origin, pixel (x, y) is the image's (x + a, y) up to
    // the column Stride() - a, and (x + a - Stride(), y + 1) from there (the ring maps a
    // row more than the image).
    const std::uint8_t* origin = Bits();
    const auto a = std::int32_t(reinterpret_cast<std::uintptr_t>(origin) & 3u);
    const QImage image = View(origin - a, m_rows + (a != 0 ? 1 : 0));
    const std::int32_t split = m_stride - a;
    const std::int32_t h = clip.Height();
    if (clip.left < split) {
        const std::int32_t right = std::min(clip.right, split);
        dc.BitBlt(clip.left, clip.top, right - clip.left, h, image, clip.left + a, clip.top, pf::Rop::SrcCopy);
    }
    if (clip.right > split) {
        const std::int32_t left = std::max(clip.left, split);
        dc.BitBlt(left, clip.top, clip.right - left, h, image, left + a - m_stride, clip.top + 1, pf::Rop::SrcCopy);
    }
    return true;
}

void ClearBeyondRegion(ChartImage& image, const pf::Rect& rect, const pf::Rect& region)
{
    const auto edge = [](std::int64_t v) {
        return std::int32_t(std::clamp<std::int64_t>(v, std::numeric_limits<std::int32_t>::min(),
                                                      std::numeric_limits<std::int32_t>::max()));
    };
    const std::int32_t below = std::max(edge(std::int64_t(region.bottom) + 1), rect.top);
    const std::int32_t beside = std::max(edge(std::int64_t(region.right) + 1), rect.left);
    const std::int32_t right = edge(std::int64_t(rect.right) + 1), bottom = edge(std::int64_t(rect.bottom) + 1);
    image.Fill({rect.left, below, right, bottom}, 0);
    image.Fill({beside, rect.top, right, std::min(below, bottom)}, 0);
}
