#include "platform/gui/ShapeMasks.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <memory>
#include <optional>
#include <unordered_map>

#include <QImage>
#include <QPainter>

#include "platform/gui/Palette.h"

namespace pf {

namespace {

// The largest scratch side a shape is drawn into; larger shapes are not kept.
constexpr std::int32_t kMaxSide = 2048;
// When a thread holds more than these, it forgets them all.
constexpr std::size_t kMaxMasks = 8192;
constexpr std::size_t kMaxSpans = std::size_t(1) << 22;

enum class Kind : std::uint8_t { Line, Ellipse };

struct Key {
    Kind kind;
    std::int32_t a, b; // the line's delta, or the ellipse box's size
    std::int32_t width;
    std::uint8_t style, cap, join, cosmetic;
    friend bool operator==(const Key&, const Key&) = default;
};

struct KeyHash {
    std::size_t operator()(const Key& k) const
    {
        std::size_t h = std::size_t(k.kind);
        for (std::uint64_t v : {std::uint64_t(std::uint32_t(k.a)), std::uint64_t(std::uint32_t(k.b)),
                                std::uint64_t(std::uint32_t(k.width)),
                                std::uint64_t(k.style) | std::uint64_t(k.cap) << 8 | std::uint64_t(k.join) << 16 |
                                    std::uint64_t(k.cosmetic) << 24})
            h ^= std::hash<std::uint64_t>()(v) + 0x9E3779B97F4A7C15ull + (h << 6) + (h >> 2);
        return h;
    }
};

// A thread's masks; a shape that cannot be kept is held as no mask, so that it is not
// tried again.
struct Masks {
    std::unordered_map<Key, std::optional<ShapeMask>, KeyHash> shapes;
    std::size_t spans = 0;
};

Masks& ThreadMasks()
{
    thread_local Masks masks;
    return masks;
}

Key KeyOf(Kind kind, std::int32_t a, std::int32_t b, const QPen& pen)
{
    return {kind, a, b, pen.width(), std::uint8_t(pen.style()), std::uint8_t(pen.capStyle() >> 4),
            std::uint8_t(pen.joinStyle() >> 6), std::uint8_t(pen.isCosmetic())};
}

// Draws with `draw` into a zeroed scratch image of w x h and keeps the set pixels of the
// columns `reach` gives each row (the rest of the row must stay clear: the shape lies
// inside). Nothing when a pixel is partly set or when ink reaches the edge of what was
// examined (the shape may go on beyond it).
std::optional<ShapeMask> Capture(std::int32_t w, std::int32_t h, const std::function<void(QPainter&)>& draw,
                                 const std::function<std::pair<std::int32_t, std::int32_t>(std::int32_t)>& reach)
{
    if (w <= 0 || h <= 0 || w > kMaxSide || h > kMaxSide)
        return std::nullopt;
    const qsizetype stride = (qsizetype(w) + 3) & ~qsizetype(3);
    // calloc: a large scratch's untouched pages are never written.
    std::unique_ptr<uchar, decltype(&std::free)> data(static_cast<uchar*>(std::calloc(std::size_t(stride) * h, 1)),
                                                      &std::free);
    if (!data)
        return std::nullopt;
    {
        QImage image(data.get(), w, h, stride, QImage::Format_Alpha8);
        QPainter painter(&image);
        if (!painter.isActive())
            return std::nullopt;
        draw(painter);
    }
    ShapeMask mask;
    for (std::int32_t y = 0; y < h; ++y) {
        auto [from, to] = reach(y);
        from = std::max(from, 0);
        to = std::min(to, w);
        const uchar* row = data.get() + qsizetype(y) * stride;
        std::int32_t x = from;
        while (x < to) {
            if (row[x] == 0) {
                ++x;
                continue;
            }
            const std::int32_t start = x;
            while (x < to && row[x] == 0xFF)
                ++x;
            if ((x < to && row[x] != 0) || start == from || x == to || y == 0 || y == h - 1)
                return std::nullopt;
            mask.push_back({std::int16_t(y), std::int16_t(start), std::int16_t(x)});
        }
    }
    return mask;
}

const ShapeMask* Keep(const Key& key, std::optional<ShapeMask> mask, Point origin)
{
    Masks& masks = ThreadMasks();
    if (masks.shapes.size() >= kMaxMasks || masks.spans >= kMaxSpans) {
        masks.shapes.clear();
        masks.spans = 0;
    }
    if (mask) {
        for (ShapeSpan& s : *mask) {
            s.y = std::int16_t(s.y - origin.y);
            s.x0 = std::int16_t(s.x0 - origin.x);
            s.x1 = std::int16_t(s.x1 - origin.x);
        }
        masks.spans += mask->size();
    }
    auto& slot = masks.shapes[key] = std::move(mask);
    return slot ? &*slot : nullptr;
}

// The mask held for the key: true with *mask set (null for a shape not kept) when found.
bool Held(const Key& key, const ShapeMask** mask)
{
    Masks& masks = ThreadMasks();
    auto it = masks.shapes.find(key);
    if (it == masks.shapes.end())
        return false;
    *mask = it->second ? &*it->second : nullptr;
    return true;
}

QPen White(const QPen& pen)
{
    QPen white = pen;
    white.setColor(QColor(255, 255, 255));
    return white;
}

} // namespace

const ShapeMask* LineMask(Point delta, const QPen& pen)
{
    if (pen.style() != Qt::SolidLine)
        return nullptr;
    const Key key = KeyOf(Kind::Line, delta.x, delta.y, pen);
    if (const ShapeMask* held = nullptr; Held(key, &held))
        return held;
    // A pen reaches half its width from the line (round caps and joins too); a few pixels
    // more around the line are examined, and must stay clear.
    const std::int32_t r = pen.width() / 2 + 3;
    const std::int64_t w = std::llabs(delta.x) + 2 * std::int64_t(r) + 1, h = std::llabs(delta.y) + 2 * std::int64_t(r) + 1;
    if (w > kMaxSide || h > kMaxSide)
        return Keep(key, std::nullopt, {});
    const Point a{r + std::max(0, -delta.x), r + std::max(0, -delta.y)};
    const Point b{a.x + delta.x, a.y + delta.y};
    const QPen white = White(pen);
    std::optional<ShapeMask> mask = Capture(
        std::int32_t(w), std::int32_t(h),
        [&](QPainter& p) {
            p.setPen(white);
            p.drawLine(a.x, a.y, b.x, b.y);
        },
        [&](std::int32_t y) -> std::pair<std::int32_t, std::int32_t> {
            // The columns of the line within r rows of this one, widened by r.
            const double lo = double(y) - r, hi = double(y) + 1 + r;
            double x0, x1;
            if (delta.y == 0) {
                if (a.y < lo || a.y > hi)
                    return {0, 0};
                x0 = std::min(a.x, b.x);
                x1 = std::max(a.x, b.x);
            } else {
                double t0 = (lo - a.y) / delta.y, t1 = (hi - a.y) / delta.y;
                if (t0 > t1)
                    std::swap(t0, t1);
                t0 = std::max(t0, 0.0);
                t1 = std::min(t1, 1.0);
                if (t0 > t1)
                    return {0, 0};
                x0 = a.x + t0 * delta.x;
                x1 = a.x + t1 * delta.x;
                if (x0 > x1)
                    std::swap(x0, x1);
            }
            return {std::int32_t(std::floor(x0)) - r, std::int32_t(std::ceil(x1)) + r + 1};
        });
    return Keep(key, std::move(mask), a);
}

const ShapeMask* EllipseMask(Size size, const QPen& pen)
{
    if (pen.style() != Qt::SolidLine)
        return nullptr;
    const Key key = KeyOf(Kind::Ellipse, size.cx, size.cy, pen);
    if (const ShapeMask* held = nullptr; Held(key, &held))
        return held;
    const std::int32_t r = std::max(1, pen.width()) / 2 + 3;
    const std::int64_t w = std::int64_t(size.cx) + 2 * r + 1, h = std::int64_t(size.cy) + 2 * r + 1;
    if (size.cx < 0 || size.cy < 0 || w > kMaxSide || h > kMaxSide)
        return Keep(key, std::nullopt, {});
    const QPen white = White(pen);
    const std::int32_t width = std::int32_t(w);
    std::optional<ShapeMask> mask = Capture(
        width, std::int32_t(h),
        [&](QPainter& p) {
            p.setPen(white);
            p.setBrush(Qt::NoBrush);
            p.drawEllipse(QRect(r, r, size.cx, size.cy));
        },
        [width](std::int32_t) { return std::pair<std::int32_t, std::int32_t>{-1, width + 1}; });
    return Keep(key, std::move(mask), {r, r});
}

void FillMask(QImage& target, const Rect& clipBox, Point origin, const ShapeMask& mask, COLORREF color, Rop2 mode)
{
    if (mode == Rop2::Nop)
        return;
    const QRgb pen = ToQRgb(color);
    uchar* base = target.bits();
    const qsizetype stride = target.bytesPerLine();
    for (const ShapeSpan& s : mask) {
        const std::int32_t y = origin.y + s.y;
        if (y < clipBox.top || y >= clipBox.bottom)
            continue;
        const std::int32_t x0 = std::max(origin.x + s.x0, clipBox.left);
        const std::int32_t x1 = std::min(origin.x + s.x1, clipBox.right);
        QRgb* row = reinterpret_cast<QRgb*>(base + qsizetype(y) * stride);
        if (mode == Rop2::CopyPen) {
            if (x0 < x1)
                std::fill(row + x0, row + x1, pen);
            continue;
        }
        for (std::int32_t x = x0; x < x1; ++x)
            row[x] = 0xFF000000u | ApplyRop2(mode, pen & 0xFFFFFF, row[x] & 0xFFFFFF);
    }
}

std::size_t ShapeMaskCount()
{
    return ThreadMasks().shapes.size();
}

} // namespace pf
