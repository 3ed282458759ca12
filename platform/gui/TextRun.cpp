// Labels drawn through their runs: the layout made by drawing the label once with the
// plain text code into a scratch image, and the label's pixels filled from it.
#include "platform/gui/TextRun.h"

#include <algorithm>
#include <bit>
#include <cstdlib>
#include <functional>
#include <unordered_map>

#include "platform/gui/Dc.h"
#include "platform/gui/Palette.h"

namespace pf {

namespace {

// The largest label picture a run holds, in pixels each way (span coordinates are 16-bit).
constexpr std::int32_t kMaxSide = 4096;
constexpr QRgb kInk = 0xFFFFFFFFu;
constexpr QRgb kNone = 0xFF000000u;

struct KeyHash {
    std::size_t operator()(const TextRun::Key& k) const
    {
        std::size_t h = std::hash<std::string>()(k.text);
        const auto mix = [&h](std::size_t v) { h ^= v + 0x9E3779B97F4A7C15ull + (h << 6) + (h >> 2); };
        mix(std::hash<const void*>()(k.font.Identity()));
        mix(k.mode);
        mix(k.align);
        mix(k.format);
        mix(std::size_t(std::uint32_t(k.w)) << 32 | std::uint32_t(k.h));
        return h;
    }
};

// The layouts that this thread's runs hold, so that labels of the same text share one.
// Entries whose layout no run holds any more are dropped when the table has doubled.
struct Pool {
    std::unordered_map<TextRun::Key, std::weak_ptr<const TextRun::Shape>, KeyHash> shapes;
    std::size_t pruneAt = 1024;

    std::shared_ptr<const TextRun::Shape> Find(const TextRun::Key& key) const
    {
        auto it = shapes.find(key);
        return it == shapes.end() ? nullptr : it->second.lock();
    }
    void Keep(const TextRun::Key& key, const std::shared_ptr<const TextRun::Shape>& shape)
    {
        shapes[key] = shape;
        if (shapes.size() <= pruneAt)
            return;
        std::erase_if(shapes, [](const auto& entry) { return entry.second.expired(); });
        pruneAt = std::max<std::size_t>(1024, 2 * shapes.size());
    }
};

Pool& ThreadPool()
{
    thread_local Pool pool;
    return pool;
}

// The scratch image labels are drawn into, grown as needed (one per thread); one grown
// past this many pixels by a long description is let go after its use.
constexpr std::int64_t kKeptScratchPixels = 512 * 512;

QImage& Scratch(std::int32_t w, std::int32_t h)
{
    thread_local QImage image;
    if (image.width() < w || image.height() < h)
        image = QImage(std::max(w, image.width()), std::max(h, image.height()), QImage::Format_RGB32);
    return image;
}

bool Fits(std::int64_t v) { return v > -32000 && v < 32000; }

// The spans of ink pixels in the region (w x h at the image's corner), relative to
// `origin`; false when a pixel is neither ink nor untouched (an antialiased or coloured
// glyph), or, with `contained`, when ink reaches the region's edge (it may go on past it).
bool CollectInk(const QImage& image, std::int32_t w, std::int32_t h, Point origin, bool contained,
                std::vector<TextRun::Span>& ink)
{
    for (std::int32_t y = 0; y < h; ++y) {
        const QRgb* row = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        std::int32_t x = 0;
        while (x < w) {
            if (row[x] == kNone) {
                ++x;
                continue;
            }
            if (row[x] != kInk)
                return false;
            const std::int32_t start = x;
            while (x < w && row[x] == kInk)
                ++x;
            if (x < w && row[x] != kNone)
                return false;
            if (contained && (y == 0 || y == h - 1 || start == 0 || x == w))
                return false;
            ink.push_back({std::int16_t(y - origin.y), std::int16_t(start - origin.x), std::int16_t(x - origin.x)});
        }
    }
    return true;
}

// The shape's ink from its spans, as bits of their bounding box.
void Compose(TextRun::Shape& shape, const std::vector<TextRun::Span>& ink)
{
    Rect box;
    for (const TextRun::Span& s : ink)
        box.UnionRect(box, {s.x0, s.y, s.x1, s.y + 1});
    shape.box = box;
    shape.words = (box.Width() + 63) / 64;
    shape.ink.assign(std::size_t(shape.words) * std::size_t(box.Height()), 0);
    for (const TextRun::Span& s : ink)
        for (std::int32_t x = s.x0 - box.left; x < s.x1 - box.left; ++x)
            shape.ink[std::size_t(s.y - box.top) * std::size_t(shape.words) + std::size_t(x / 64)] |= std::uint64_t(1) << (x % 64);
}


void Clear(QImage& image, std::int32_t w, std::int32_t h)
{
    for (std::int32_t y = 0; y < h; ++y)
        std::fill_n(reinterpret_cast<QRgb*>(image.scanLine(y)), w, kNone);
}

// Draws the label with `draw` (given the scratch Dc and the place of the reference point)
// into a scratch region that covers `bounds` (relative to the reference point) and keeps
// its ink; false when the region is too large or the ink cannot be kept. The label is
// drawn in its own background mode with the untouched colour as the background, so that
// the ink kept is the ink that shows (a later line's background covers an earlier line's
// ink where they meet).
template <class Draw>
bool Capture(const Font& font, BkMode mode, const Rect& bounds, bool contained, std::vector<TextRun::Span>& ink,
             Draw draw)
{
    const std::int64_t w = std::int64_t(bounds.right) - bounds.left, h = std::int64_t(bounds.bottom) - bounds.top;
    if (w <= 0 || h <= 0 || w > kMaxSide || h > kMaxSide || !Fits(bounds.left) || !Fits(bounds.top) ||
        !Fits(bounds.right) || !Fits(bounds.bottom))
        return false;
    QImage& image = Scratch(std::int32_t(w), std::int32_t(h));
    Clear(image, std::int32_t(w), std::int32_t(h));
    const Point origin{-bounds.left, -bounds.top};
    {
        Dc scratch(image);
        scratch.SetClipRect({0, 0, std::int32_t(w), std::int32_t(h)});
        scratch.Select(font);
        scratch.SetBkMode(mode);
        scratch.SetBkColor(0x000000);
        scratch.SetTextColor(0xFFFFFF);
        draw(scratch, origin);
    }
    ink.clear();
    const bool kept = CollectInk(image, std::int32_t(w), std::int32_t(h), origin, contained, ink);
    if (std::int64_t(image.width()) * image.height() > kKeptScratchPixels)
        image = QImage();
    return kept;
}

// Glyphs may reach past their advances and the line's height: the box with a margin,
// tried again with a larger one while the ink touches the edge.
template <class Draw>
bool CaptureWithMargin(const Font& font, BkMode mode, const Rect& box, std::vector<TextRun::Span>& ink, Draw draw)
{
    const std::int32_t height = font.Metrics().height;
    for (std::int32_t margin = std::max(4, height / 2); margin <= 4 * height + 16; margin *= 4) {
        Rect bounds = box;
        bounds.InflateRect(margin, margin);
        if (Capture(font, mode, bounds, true, ink, draw))
            return true;
    }
    return false;
}

} // namespace

namespace {
thread_local bool t_plainly = false;
} // namespace

void TextRun::Clear()
{
    m_key = Key{};
    m_shape.reset();
}

void TextRun::SetDrawPlainly(bool plainly) { t_plainly = plainly; }
bool TextRun::DrawsPlainly() { return t_plainly; }

namespace {

// The run takes the layout of its key: one this thread's runs hold, or one `make` makes.
template <class Make>
void Take(TextRun::Key key, TextRun::Key& runKey, std::shared_ptr<const TextRun::Shape>& runShape, int& builds, Make make)
{
    std::shared_ptr<const TextRun::Shape> shape = ThreadPool().Find(key);
    if (!shape) {
        auto made = std::make_shared<TextRun::Shape>();
        make(*made);
        shape = std::move(made);
        ThreadPool().Keep(key, shape);
    }
    runKey = std::move(key);
    runShape = std::move(shape);
    ++builds;
}

} // namespace

void Dc::MakeTextOutRun(TextRun& run, std::string_view utf8)
{
    TextRun::Key key{std::string(utf8), GetFont(), std::uint8_t(m_bkMode), m_textAlign, TextRun::kTextOut, 0, 0};
    const Font font = key.font;
    Take(std::move(key), run.m_key, run.m_shape, run.m_builds, [&](TextRun::Shape& made) {
        const TextBox box = PlaceText(utf8);
        const std::int32_t height = font.Metrics().height;
        const Rect placed{box.dx, box.dy, box.dx + box.width, box.dy + height};
        const std::uint32_t align = m_textAlign;
        std::vector<TextRun::Span> ink;
        made.exact = CaptureWithMargin(font, m_bkMode, placed, ink, [&](Dc& scratch, Point origin) {
            scratch.SetTextAlign(align);
            scratch.TextOut(origin.x, origin.y, utf8);
        });
        if (made.exact && m_bkMode == BkMode::Opaque && box.width > 0)
            made.background.push_back(placed);
        if (made.exact)
            Compose(made, ink);
    });
}

void Dc::MakeDrawTextRun(TextRun& run, std::string_view utf8, const Rect& r, std::uint32_t format)
{
    TextRun::Key key{std::string(utf8), GetFont(), std::uint8_t(m_bkMode), 0, format, r.Width(), r.Height()};
    const Font font = key.font;
    Take(std::move(key), run.m_key, run.m_shape, run.m_builds, [&](TextRun::Shape& made) {
        font.Prime(utf8);
        const TextLayout layout = LayOutText(font, utf8, format, r.Width());
        made.height = layout.height;
        const Rect at{0, 0, r.Width(), r.Height()};
        const std::vector<Point> lines = PlaceLines(layout, at, format);
        const std::int32_t lineHeight = font.Metrics().height;
        const auto draw = [&](Dc& scratch, Point origin) {
            Rect placed = at;
            placed.OffsetRect(origin.x, origin.y);
            scratch.DrawText(utf8, placed, format);
        };
        std::vector<TextRun::Span> ink;
        if (!(format & TextFormat::kNoClip)) {
            // The text is clipped to its rectangle.
            made.exact = Capture(font, m_bkMode, at, false, ink, draw);
        } else {
            Rect box = at;
            for (std::size_t i = 0; i < lines.size(); ++i) {
                const Rect line{lines[i].x, lines[i].y, lines[i].x + layout.widths[i], lines[i].y + lineHeight};
                box.UnionRect(box, line);
            }
            made.exact = CaptureWithMargin(font, m_bkMode, box, ink, draw);
        }
        const bool tabs = (format & TextFormat::kExpandTabs) != 0;
        for (std::size_t i = 0; made.exact && m_bkMode == BkMode::Opaque && i < lines.size(); ++i) {
            const std::int32_t w = TabbedWidth(font, layout.lines[i], tabs);
            Rect fill{lines[i].x, lines[i].y, lines[i].x + w, lines[i].y + lineHeight};
            if (w <= 0 || (!(format & TextFormat::kNoClip) && !fill.IntersectRect(fill, at)))
                continue;
            made.background.push_back(fill);
        }
        if (made.exact)
            Compose(made, ink);
    });
}

void Dc::FillRun(const TextRun& run, Point origin)
{
    const TextRun::Shape& shape = *run.m_shape;
    const Rect clip = GetClipBox();
    uchar* base = m_image->bits();
    const qsizetype stride = m_image->bytesPerLine();
    const auto row = [&](std::int32_t y) { return reinterpret_cast<QRgb*>(base + qsizetype(y) * stride); };
    // Only a layout of the opaque mode has background rectangles.
    const QRgb background = ToQRgb(m_bkColor);
    for (Rect r : shape.background) {
        r.OffsetRect(origin.x, origin.y);
        if (r.IntersectRect(r, clip))
            for (std::int32_t y = r.top; y < r.bottom; ++y)
                std::fill(row(y) + r.left, row(y) + r.right, background);
    }
    Rect box = shape.box;
    box.OffsetRect(origin.x, origin.y);
    Rect d;
    if (!d.IntersectRect(box, clip))
        return;
    const QRgb ink = ToQRgb(m_textColor);
    const std::int32_t from = d.left - box.left, to = d.right - box.left;
    for (std::int32_t y = d.top; y < d.bottom; ++y) {
        const std::uint64_t* bits = shape.ink.data() + std::size_t(y - box.top) * std::size_t(shape.words);
        QRgb* out = row(y) + box.left;
        for (std::int32_t w = from / 64; w < shape.words && w * 64 < to; ++w)
            for (std::uint64_t m = bits[w]; m; m &= m - 1) {
                const std::int32_t x = w * 64 + std::countr_zero(m);
                if (x >= from && x < to)
                    out[x] = ink;
            }
    }
}

void Dc::TextOut(std::int32_t x, std::int32_t y, std::string_view utf8, TextRun& run)
{
    const Font& font = GetFont();
    if (!m_image || font.AngleDegrees() != 0.0 || t_plainly) {
        TextOut(x, y, utf8);
        return;
    }
    if (!run.Matches(utf8, font, std::uint8_t(m_bkMode), m_textAlign, TextRun::kTextOut, 0, 0))
        MakeTextOutRun(run, utf8);
    if (!run.m_shape->exact) {
        TextOut(x, y, utf8);
        return;
    }
    FillRun(run, {x, y});
}

std::int32_t Dc::DrawText(std::string_view utf8, Rect& r, std::uint32_t format, TextRun& run)
{
    const Font& font = GetFont();
    if (!m_image || (format & TextFormat::kCalcRect) || font.AngleDegrees() != 0.0 || t_plainly)
        return DrawText(utf8, r, format);
    if (!run.Matches(utf8, font, std::uint8_t(m_bkMode), 0, format, r.Width(), r.Height()))
        MakeDrawTextRun(run, utf8, r, format);
    if (!run.m_shape->exact)
        return DrawText(utf8, r, format);
    FillRun(run, {r.left, r.top});
    return run.m_shape->height;
}

} // namespace pf
