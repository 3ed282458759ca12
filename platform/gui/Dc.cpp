#include "platform/gui/Dc.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <iterator>
#include <stdexcept>
#include <utility>

#include <QPainter>
#include <QPen>
#include <QPolygon>
#include <QString>

#include "platform/gui/GlyphAdvances.h"
#include "platform/gui/Palette.h"
#include "platform/gui/PaletteBitmap.h"
#include "platform/gui/ShapeMasks.h"
#include "platform/gui/TextLayout.h"

namespace pf {

namespace {

QColor ToQColor(COLORREF c) { return QColor::fromRgb(ToQRgb(c)); }

bool IsThinPen(const Pen& p) { return p.width <= 1; }

// The dash patterns of one-pixel pens, in pixels on and off.
QList<qreal> DashesOf(PenStyle style)
{
    switch (style) {
    case PenStyle::Dash: return {18, 6};
    case PenStyle::Dot: return {3, 3};
    case PenStyle::DashDot: return {9, 6, 3, 6};
    case PenStyle::DashDotDot: return {9, 3, 3, 3, 3, 3};
    default: return {};
    }
}

QRect ToQRect(const Rect& r) { return QRect(r.left, r.top, r.Width(), r.Height()); }

// A sub-rectangle of any image as 32-bit pixels 0xFFRRGGBB, row by row.
struct SourceRows {
    const QImage& image;
    QList<QRgb> lut; // for Indexed8: the colour table padded to 256
    QImage converted; // for other formats

    explicit SourceRows(const QImage& img) : image(img)
    {
        if (img.format() == QImage::Format_Indexed8) {
            lut = img.colorTable();
            const qsizetype n = lut.size();
            lut.resize(Palette::kTableSize);
            for (qsizetype i = n; i < lut.size(); ++i)
                lut[i] = qRgb(0, 0, 0);
        } else if (img.format() != QImage::Format_RGB32 && img.format() != QImage::Format_ARGB32 &&
                   img.format() != QImage::Format_ARGB32_Premultiplied) {
            converted = img.convertToFormat(QImage::Format_RGB32);
        }
    }
    // Copies n pixels of row y from x into out.
    void Row(std::int32_t x, std::int32_t y, std::int32_t n, QRgb* out) const
    {
        if (!lut.isEmpty()) {
            const uchar* s = image.constScanLine(y) + x;
            for (std::int32_t i = 0; i < n; ++i)
                out[i] = lut[s[i]];
            return;
        }
        const QImage& img = converted.isNull() ? image : converted;
        const QRgb* s = reinterpret_cast<const QRgb*>(img.constScanLine(y)) + x;
        for (std::int32_t i = 0; i < n; ++i)
            out[i] = s[i] | 0xFF000000u;
    }
};

// One raster operation over a row; the common ones spelt out, the rest from the table.
void RopRow(std::uint8_t table, QRgb brush, const QRgb* src, QRgb* dst, std::int32_t n)
{
    switch (table) {
    case 0xCC:
        for (std::int32_t i = 0; i < n; ++i)
            dst[i] = src[i] | 0xFF000000u;
        return;
    case 0xEE:
        for (std::int32_t i = 0; i < n; ++i)
            dst[i] = (src[i] | dst[i]) | 0xFF000000u;
        return;
    case 0x88:
        for (std::int32_t i = 0; i < n; ++i)
            dst[i] = (src[i] & dst[i]) | 0xFF000000u;
        return;
    case 0x66:
        for (std::int32_t i = 0; i < n; ++i)
            dst[i] = (src[i] ^ dst[i]) | 0xFF000000u;
        return;
    case 0xBB:
        for (std::int32_t i = 0; i < n; ++i)
            dst[i] = (~src[i] | dst[i]) | 0xFF000000u;
        return;
    default:
        for (std::int32_t i = 0; i < n; ++i)
            dst[i] = ApplyRop(table, brush, src ? src[i] : 0u, dst[i]) | 0xFF000000u;
        return;
    }
}

const QImage& ImageOf(const PaletteBitmap& b) { return b.Image(); }

static_assert(std::endian::native == std::endian::little, "the palette copy reads indices little-endian");

// The palette copy of an 8-bit image into a 32-bit one, rectangle s onto rectangle d of
// the same size (both inside their images): one table, then one pass over the rows. An
// index past the colour table gives black, as the row reader's padded table does.
void CopyIndexed8(const QImage& src, const Rect& s, QImage& dst, const Rect& d)
{
    QRgb lut[Palette::kTableSize];
    const QList<QRgb> colours = src.colorTable();
    const qsizetype n = std::min<qsizetype>(colours.size(), Palette::kTableSize);
    std::copy_n(colours.constData(), n, lut);
    std::fill(lut + n, lut + Palette::kTableSize, qRgb(0, 0, 0));
    const uchar* in = src.constBits() + qsizetype(s.top) * src.bytesPerLine() + s.left;
    uchar* out = dst.bits() + qsizetype(d.top) * dst.bytesPerLine() + qsizetype(d.left) * 4;
    const qsizetype inStride = src.bytesPerLine(), outStride = dst.bytesPerLine();
    const std::int32_t w = d.Width();
    for (std::int32_t y = d.Height(); y > 0; --y, in += inStride, out += outStride) {
        const uchar* __restrict from = in;
        QRgb* __restrict to = reinterpret_cast<QRgb*>(out);
        std::int32_t i = 0;
        // Eight indices a load, taken apart by shifts (the compiler's own vector form of
        // the plain loop is slower: it takes the bytes apart lane by lane).
        for (; i + 8 <= w; i += 8) {
            std::uint64_t v;
            std::memcpy(&v, from + i, sizeof v);
            const QRgb c0 = lut[v & 0xFF], c1 = lut[(v >> 8) & 0xFF], c2 = lut[(v >> 16) & 0xFF],
                       c3 = lut[(v >> 24) & 0xFF], c4 = lut[(v >> 32) & 0xFF], c5 = lut[(v >> 40) & 0xFF],
                       c6 = lut[(v >> 48) & 0xFF], c7 = lut[v >> 56];
            to[i] = c0;
            to[i + 1] = c1;
            to[i + 2] = c2;
            to[i + 3] = c3;
            to[i + 4] = c4;
            to[i + 5] = c5;
            to[i + 6] = c6;
            to[i + 7] = c7;
        }
        for (; i < w; ++i)
            to[i] = lut[from[i]];
    }
}

} // namespace

const Font& StockFont()
{
    static const Font font = [] {
        LogFont lf;
        lf.height = 16;
        lf.weight = LogFont::kBoldWeight;
        lf.faceName = "System";
        return Font::Create(lf);
    }();
    return font;
}

// ---------------------------------------------------------------------------------------

Dc::Dc(QImage& target)
{
    if (target.format() != QImage::Format_RGB32)
        throw std::invalid_argument("Dc: the target image must be of Format_RGB32");
    m_image = &target;
    m_ownPainter = std::make_unique<QPainter>(&target);
    m_painter = m_ownPainter.get();
    ApplyPen();
    ApplyBrush();
}

Dc::Dc(QPainter& painter) : m_painter(&painter)
{
    m_painter->save(); // the caller's painter gets its state back at the end
    ApplyPen();
    ApplyBrush();
}

Dc::~Dc()
{
    if (m_ownPainter)
        m_ownPainter->end();
    else
        m_painter->restore();
}

Size Dc::GetSize() const
{
    if (m_image)
        return {m_image->width(), m_image->height()};
    const QPaintDevice* dev = m_painter->device();
    return dev ? Size{dev->width(), dev->height()} : Size{};
}

Pen Dc::Select(const Pen& pen)
{
    Pen old = m_pen;
    m_pen = pen;
    ApplyPen();
    return old;
}

Brush Dc::Select(const Brush& brush)
{
    Brush old = m_brush;
    m_brush = brush;
    ApplyBrush();
    return old;
}

Font Dc::Select(const Font& font)
{
    Font old = m_font;
    m_font = font;
    return old;
}

const Font& Dc::GetFont() const { return m_font.IsNull() ? StockFont() : m_font; }

COLORREF Dc::SetTextColor(COLORREF c) { return std::exchange(m_textColor, c & 0xFFFFFF); }
COLORREF Dc::SetBkColor(COLORREF c) { return std::exchange(m_bkColor, c & 0xFFFFFF); }
BkMode Dc::SetBkMode(BkMode m) { return std::exchange(m_bkMode, m); }
std::uint32_t Dc::SetTextAlign(std::uint32_t a) { return std::exchange(m_textAlign, a); }

Rop2 Dc::SetROP2(Rop2 mode)
{
    return std::exchange(m_rop2, mode);
}

void Dc::SetClipRect(const Rect& r)
{
    m_clip = r;
    ApplyClip();
}

void Dc::ClearClip()
{
    m_clip.reset();
    ApplyClip();
}

void Dc::ApplyClip()
{
    if (m_clip)
        m_painter->setClipRect(ToQRect(*m_clip));
    else
        m_painter->setClipping(false);
}

Rect Dc::GetClipBox() const
{
    const Size s = GetSize();
    Rect box{0, 0, s.cx, s.cy};
    if (m_clip && !box.IntersectRect(box, *m_clip))
        return {};
    return box;
}

void Dc::ApplyPen()
{
    if (m_pen.IsNull()) {
        m_painter->setPen(Qt::NoPen);
        return;
    }
    QPen pen(ToQColor(m_pen.color));
    if (IsThinPen(m_pen)) {
        pen.setWidth(0);
        pen.setCosmetic(true);
        pen.setCapStyle(Qt::FlatCap); // leaves out the last pixel, as lines here must
        pen.setJoinStyle(Qt::MiterJoin);
        const QList<qreal> dashes = DashesOf(m_pen.style);
        if (!dashes.isEmpty())
            pen.setDashPattern(dashes);
    } else {
        pen.setWidth(m_pen.width);
        pen.setCapStyle(Qt::RoundCap);
        pen.setJoinStyle(Qt::RoundJoin);
    }
    m_painter->setPen(pen);
}

void Dc::ApplyBrush()
{
    if (m_brush.IsHollow())
        m_painter->setBrush(Qt::NoBrush);
    else
        m_painter->setBrush(ToQColor(m_brush.color));
}

// ---------------------------------------------------------------------------------------
// Lines and shapes

Point Dc::MoveTo(std::int32_t x, std::int32_t y)
{
    m_dashPhase = 0;
    return std::exchange(m_position, Point{x, y});
}

// A one-pixel line on the image from a to b, b itself left out, in either direction alike:
// pixel k of n = max(|dx|, |dy|) is a + round(k (b - a) / n). The dash pattern runs on
// from the previous segment; the mixing mode applies per pixel.
void Dc::RasterLine(Point a, Point b)
{
    const std::int64_t dx = std::int64_t(b.x) - a.x;
    const std::int64_t dy = std::int64_t(b.y) - a.y;
    const std::int64_t n = std::max(std::abs(dx), std::abs(dy));
    if (n == 0)
        return;
    const Rect box = GetClipBox();
    if (box.IsRectEmpty())
        return;

    // Only the steps that can lie in the clip box are walked, so that a far-off segment
    // costs nothing: along each axis, k is bounded by where the line crosses the box.
    std::int64_t kFirst = 0, kLast = n - 1;
    auto bound = [&](std::int64_t start, std::int64_t delta, std::int64_t lo, std::int64_t hi) {
        if (delta == 0) {
            if (start < lo || start >= hi)
                kFirst = n, kLast = -1;
            return;
        }
        // start + k delta / n within [lo - 1, hi] (one pixel of slack for the rounding)
        double k0 = double(lo - 1 - start) * double(n) / double(delta);
        double k1 = double(hi - start) * double(n) / double(delta);
        if (k0 > k1)
            std::swap(k0, k1);
        kFirst = std::max(kFirst, std::int64_t(std::floor(k0)));
        kLast = std::min(kLast, std::int64_t(std::ceil(k1)));
    };
    bound(a.x, dx, box.left, box.right);
    bound(a.y, dy, box.top, box.bottom);

    const QList<qreal> dashes = DashesOf(m_pen.style);
    std::int32_t period = 0;
    for (qreal v : dashes)
        period += std::int32_t(v);
    auto dashOn = [&](std::int64_t step) {
        if (period == 0)
            return true;
        std::int64_t pos = (m_dashPhase + step) % period;
        for (qsizetype i = 0; i < dashes.size(); ++i) {
            pos -= std::int64_t(dashes[i]);
            if (pos < 0)
                return i % 2 == 0;
        }
        return true;
    };

    const QRgb pen = ToQRgb(m_pen.color) & 0xFFFFFF;
    const bool copy = m_rop2 == Rop2::CopyPen;
    for (std::int64_t k = std::max<std::int64_t>(kFirst, 0); k <= kLast && k < n; ++k) {
        // round(k d / n), halves up, in integers
        const std::int64_t x = a.x + (2 * k * dx + n) / (2 * n) - ((2 * k * dx + n) % (2 * n) < 0 ? 1 : 0);
        const std::int64_t y = a.y + (2 * k * dy + n) / (2 * n) - ((2 * k * dy + n) % (2 * n) < 0 ? 1 : 0);
        if (x < box.left || x >= box.right || y < box.top || y >= box.bottom || !dashOn(k))
            continue;
        QRgb& px = reinterpret_cast<QRgb*>(m_image->scanLine(int(y)))[x];
        px = 0xFF000000u | (copy ? pen : ApplyRop2(m_rop2, pen, px & 0xFFFFFF));
    }
    m_dashPhase = std::int32_t((m_dashPhase + n) % std::max(period, 1));
}

void Dc::DrawSegment(Point a, Point b)
{
    if (m_pen.IsNull() || (IsThinPen(m_pen) && a == b))
        return;
    if (IsThinPen(m_pen) && m_image) {
        RasterLine(a, b);
        return;
    }
    if (a == b) {
        Mixed([&](QPainter& p) { p.drawPoint(a.x, a.y); }, QRect(a.x, a.y, 1, 1)); // a wide pen's dot
        return;
    }
    const QRect bounds = QRect(QPoint(a.x, a.y), QPoint(b.x, b.y)).normalized();
    if (m_image) {
        if (const ShapeMask* mask = LineMask(b - a, m_painter->pen())) {
            FillMask(*m_image, MixedArea(bounds), a, *mask, m_pen.color, m_rop2);
            return;
        }
    }
    Mixed([&](QPainter& p) { p.drawLine(a.x, a.y, b.x, b.y); }, bounds);
}

void Dc::LineTo(std::int32_t x, std::int32_t y)
{
    const Point to{x, y};
    DrawSegment(m_position, to);
    m_position = to;
}

void Dc::Polyline(const Point* points, std::size_t count)
{
    if (count < 2 || m_pen.IsNull())
        return;
    if (IsThinPen(m_pen) && m_image) {
        m_dashPhase = 0;
        for (std::size_t i = 1; i < count; ++i)
            RasterLine(points[i - 1], points[i]);
        return;
    }
    QPolygon poly;
    poly.reserve(qsizetype(count));
    for (std::size_t i = 0; i < count; ++i)
        if (i == 0 || !(points[i] == points[i - 1]))
            poly.append(QPoint(points[i].x, points[i].y));
    if (poly.size() < 2) {
        DrawSegment(points[0], points[0]);
        return;
    }
    Mixed([&](QPainter& p) { p.drawPolyline(poly); }, poly.boundingRect());
}

// Draws with the current pen and brush. In copy mode, or on a painter target, straight onto
// the target; with another mixing mode the shape is first drawn in copy mode into a
// transparent image, and each of its pixels is then mixed into the target once (Qt's own
// raster operations would mix a pixel twice where a fill and its outline overlap).
void Dc::Mixed(const std::function<void(QPainter&)>& draw, const QRect& shapeBounds)
{
    if (!m_image || m_rop2 == Rop2::CopyPen) {
        draw(*m_painter);
        return;
    }
    if (m_rop2 == Rop2::Nop)
        return;
    const QRect area = ToQRect(MixedArea(shapeBounds));
    if (area.isEmpty())
        return;
    QImage shape(area.size(), QImage::Format_ARGB32_Premultiplied);
    shape.fill(Qt::transparent);
    {
        QPainter p(&shape);
        p.setPen(m_painter->pen());
        p.setBrush(m_painter->brush());
        p.translate(-area.left(), -area.top());
        draw(p);
    }
    uchar* base = m_image->bits();
    const qsizetype stride = m_image->bytesPerLine();
    for (int y = 0; y < area.height(); ++y) {
        const QRgb* in = reinterpret_cast<const QRgb*>(shape.constScanLine(y));
        QRgb* out = reinterpret_cast<QRgb*>(base + (area.top() + y) * stride) + area.left();
        for (int x = 0; x < area.width(); ++x)
            if (qAlpha(in[x]) == 255)
                out[x] = 0xFF000000u | ApplyRop2(m_rop2, in[x] & 0xFFFFFF, out[x] & 0xFFFFFF);
    }
}

Rect Dc::MixedArea(const QRect& shapeBounds) const
{
    if (m_rop2 == Rop2::CopyPen)
        return GetClipBox();
    const int margin = std::max(1, m_pen.width) + 2;
    const QRect area = shapeBounds.adjusted(-margin, -margin, margin + 1, margin + 1);
    Rect r;
    r.IntersectRect({area.left(), area.top(), area.left() + area.width(), area.top() + area.height()}, GetClipBox());
    return r;
}

void Dc::Polygon(const Point* points, std::size_t count)
{
    if (count < 2)
        return;
    QPolygon poly;
    poly.reserve(qsizetype(count));
    for (std::size_t i = 0; i < count; ++i)
        poly.append(QPoint(points[i].x, points[i].y));
    Mixed([&](QPainter& p) { p.drawPolygon(poly, Qt::OddEvenFill); }, poly.boundingRect());
}

void Dc::Rectangle(std::int32_t l, std::int32_t t, std::int32_t r, std::int32_t b)
{
    Rect box{l, t, r, b};
    box.NormalizeRect();
    if (box.Width() < 1 || box.Height() < 1)
        return;
    if (m_pen.IsNull()) {
        // Without a pen the filled area is one pixel smaller each way.
        if (!m_brush.IsHollow() && box.Width() > 1 && box.Height() > 1) {
            const QRect inside(box.left, box.top, box.Width() - 1, box.Height() - 1);
            Mixed([&](QPainter& p) { p.fillRect(inside, p.brush()); }, inside);
        }
        return;
    }
    if (m_pen.style == PenStyle::InsideFrame && !IsThinPen(m_pen))
        box.InflateRect(-(m_pen.width / 2), -(m_pen.width / 2));
    // A one-pixel outline of QRect(x, y, w, h) covers x..x+w: w = width - 1 keeps it
    // inside (l, t, r-1, b-1).
    const QRect outline(box.left, box.top, box.Width() - 1, box.Height() - 1);
    if (IsThinPen(m_pen) && m_image && box.Width() > 1 && box.Height() > 1) {
        // The outline as four lines that each leave out their last pixel: every pixel of
        // it once, whatever the clip (Qt's outline of a closed path loses or keeps a corner
        // by where the clip cuts it).
        if (!m_brush.IsHollow() && box.Width() > 2 && box.Height() > 2) {
            const QRect inside(box.left + 1, box.top + 1, box.Width() - 2, box.Height() - 2);
            Mixed([&](QPainter& p) { p.fillRect(inside, p.brush()); }, inside);
        }
        const Point corners[] = {{box.left, box.top},
                                 {box.right - 1, box.top},
                                 {box.right - 1, box.bottom - 1},
                                 {box.left, box.bottom - 1},
                                 {box.left, box.top}};
        m_dashPhase = 0;
        for (std::size_t i = 1; i < std::size(corners); ++i)
            RasterLine(corners[i - 1], corners[i]);
        return;
    }
    Mixed([&](QPainter& p) { p.drawRect(outline); }, outline);
}

void Dc::Ellipse(std::int32_t l, std::int32_t t, std::int32_t r, std::int32_t b)
{
    Rect box{l, t, r, b};
    box.NormalizeRect();
    if (box.Width() < 1 || box.Height() < 1)
        return;
    if (m_pen.IsNull() && m_brush.IsHollow())
        return;
    if (m_pen.style == PenStyle::InsideFrame && !IsThinPen(m_pen))
        box.InflateRect(-(m_pen.width / 2), -(m_pen.width / 2));
    const QRect bounds(box.left, box.top, box.Width() - 1, box.Height() - 1);
    if (m_image && m_brush.IsHollow() && !m_pen.IsNull()) {
        if (const ShapeMask* mask = EllipseMask({bounds.width(), bounds.height()}, m_painter->pen())) {
            FillMask(*m_image, MixedArea(bounds), {box.left, box.top}, *mask, m_pen.color, m_rop2);
            return;
        }
    }
    Mixed([&](QPainter& p) { p.drawEllipse(bounds); }, bounds);
}

// ---------------------------------------------------------------------------------------
// Fills and pixels

void Dc::FillRect(const Rect& r, const Brush& brush)
{
    if (brush.IsHollow() || r.IsRectEmpty())
        return;
    const QPainter::CompositionMode mode = m_painter->compositionMode();
    m_painter->setCompositionMode(QPainter::CompositionMode_SourceOver);
    m_painter->fillRect(ToQRect(r), ToQColor(brush.color));
    m_painter->setCompositionMode(mode);
}

void Dc::FrameRect(const Rect& r, const Brush& brush)
{
    if (r.IsRectEmpty())
        return;
    FillRect({r.left, r.top, r.right, r.top + 1}, brush);
    FillRect({r.left, r.bottom - 1, r.right, r.bottom}, brush);
    FillRect({r.left, r.top, r.left + 1, r.bottom}, brush);
    FillRect({r.right - 1, r.top, r.right, r.bottom}, brush);
}

void Dc::InvertRect(const Rect& r) { PatBlt(r.left, r.top, r.Width(), r.Height(), Rop::DstInvert); }

void Dc::DrawFocusRect(const Rect& r)
{
    if (r.IsRectEmpty())
        return;
    // The dots of the border, clockwise from the top left corner, every other one.
    std::vector<QPoint> dots;
    const Rect box = GetClipBox();
    int n = 0;
    auto dot = [&](int x, int y) {
        if ((n++ & 1) == 0 && box.PtInRect({x, y}))
            dots.emplace_back(x, y);
    };
    for (int x = r.left; x < r.right; ++x)
        dot(x, r.top);
    for (int y = r.top + 1; y < r.bottom; ++y)
        dot(r.right - 1, y);
    if (r.bottom - 1 > r.top) {
        for (int x = r.right - 2; x >= r.left; --x)
            dot(x, r.bottom - 1);
    }
    if (r.right - 1 > r.left) {
        for (int y = r.bottom - 2; y > r.top; --y)
            dot(r.left, y);
    }
    if (m_image) {
        for (const QPoint& p : dots)
            reinterpret_cast<QRgb*>(m_image->scanLine(p.y()))[p.x()] ^= 0x00FFFFFFu;
        return;
    }
    m_painter->save();
    m_painter->setCompositionMode(QPainter::RasterOp_SourceXorDestination);
    m_painter->setPen(Qt::NoPen);
    for (const QPoint& p : dots)
        m_painter->fillRect(QRect(p.x(), p.y(), 1, 1), QColor(0xFF, 0xFF, 0xFF));
    m_painter->restore();
}

void Dc::SetPixel(std::int32_t x, std::int32_t y, COLORREF c)
{
    if (m_image) {
        if (!GetClipBox().PtInRect({x, y}))
            return;
        reinterpret_cast<QRgb*>(m_image->scanLine(y))[x] = ToQRgb(c);
        return;
    }
    const QPainter::CompositionMode mode = m_painter->compositionMode();
    m_painter->setCompositionMode(QPainter::CompositionMode_SourceOver);
    m_painter->fillRect(QRect(x, y, 1, 1), ToQColor(c));
    m_painter->setCompositionMode(mode);
}

COLORREF Dc::GetPixel(std::int32_t x, std::int32_t y) const
{
    if (!m_image || x < 0 || y < 0 || x >= m_image->width() || y >= m_image->height())
        return 0xFFFFFFFFu;
    return FromQRgb(reinterpret_cast<const QRgb*>(m_image->constScanLine(y))[x]);
}

// ---------------------------------------------------------------------------------------
// Text

Size Dc::GetTextExtent(std::string_view utf8) const { return GetFont().TextExtent(utf8); }

Dc::TextBox Dc::PlaceText(std::string_view utf8) const
{
    TextBox box;
    box.text = GlyphAdvances::DecodeUtf8(utf8);
    const Font& font = GetFont();
    font.Prime(utf8);
    const TextMetrics& m = font.Metrics();
    box.width = font.TextWidth(box.text);
    switch (m_textAlign & TextAlign::kCenter) {
    case TextAlign::kRight: box.dx = -box.width; break;
    case TextAlign::kCenter: box.dx = -box.width / 2; break;
    default: break;
    }
    switch (m_textAlign & TextAlign::kBaseline) {
    case TextAlign::kBottom: box.dy = -m.height; break;
    case TextAlign::kBaseline: box.dy = -m.ascent; break;
    default: break;
    }
    return box;
}

void Dc::TextOut(std::int32_t x, std::int32_t y, std::string_view utf8)
{
    const TextBox box = PlaceText(utf8);
    const Font& font = GetFont();
    const TextMetrics& m = font.Metrics();
    m_painter->save();
    m_painter->setCompositionMode(QPainter::CompositionMode_SourceOver);
    m_painter->translate(x, y);
    if (font.AngleDegrees() != 0.0)
        m_painter->rotate(-font.AngleDegrees()); // counter-clockwise on a y-down screen
    m_painter->setFont(font.QtFont());
    if (m_bkMode == BkMode::Opaque && box.width > 0)
        m_painter->fillRect(QRect(box.dx, box.dy, box.width, m.height), ToQColor(m_bkColor));
    m_painter->setPen(ToQColor(m_textColor));
    m_painter->drawText(QPointF(box.dx, box.dy + m.ascent), QString::fromStdU32String(box.text));
    m_painter->restore();
}

void Dc::DrawTextLine(std::int32_t x, std::int32_t y, std::u32string_view line, bool expandTabs, bool opaque)
{
    const Font& font = GetFont();
    const TextMetrics& m = font.Metrics();
    const std::int32_t tab = std::max(1, 8 * m.aveCharWidth);
    m_painter->save();
    m_painter->setCompositionMode(QPainter::CompositionMode_SourceOver);
    m_painter->setFont(font.QtFont());
    if (opaque) {
        const std::int32_t w = TabbedWidth(font, line, expandTabs);
        if (w > 0)
            m_painter->fillRect(QRect(x, y, w, m.height), ToQColor(m_bkColor));
    }
    m_painter->setPen(ToQColor(m_textColor));
    std::int32_t cx = 0;
    std::size_t start = 0;
    for (std::size_t i = 0; i <= line.size(); ++i) {
        if (i == line.size() || (expandTabs && line[i] == U'\t')) {
            const std::u32string_view part = line.substr(start, i - start);
            m_painter->drawText(QPointF(x + cx, y + m.ascent), QString::fromStdU32String(std::u32string(part)));
            cx += font.TextWidth(part);
            if (i < line.size())
                cx = (cx / tab + 1) * tab;
            start = i + 1;
        }
    }
    m_painter->restore();
}

std::vector<Point> Dc::PlaceLines(const TextLayout& layout, const Rect& r, std::uint32_t format)
{
    std::vector<Point> at;
    at.reserve(layout.lines.size());
    const bool single = (format & TextFormat::kSingleLine) != 0;
    std::int32_t y = r.top;
    if (single && (format & TextFormat::kVCenter))
        y = r.top + (r.Height() - layout.lineHeight) / 2;
    else if (single && (format & TextFormat::kBottom))
        y = r.bottom - layout.lineHeight;
    for (std::size_t i = 0; i < layout.lines.size(); ++i) {
        const std::int32_t w = layout.widths[i];
        std::int32_t x = r.left;
        if (format & TextFormat::kCenter)
            x = r.left + (r.Width() - w) / 2;
        else if (format & TextFormat::kRight)
            x = r.right - w;
        at.push_back({x, y});
        y += layout.lineHeight;
    }
    return at;
}

std::int32_t Dc::DrawText(std::string_view utf8, Rect& r, std::uint32_t format)
{
    const Font& font = GetFont();
    font.Prime(utf8);
    const TextLayout layout = LayOutText(font, utf8, format, r.Width());
    const std::int32_t height = layout.height;
    const bool tabs = (format & TextFormat::kExpandTabs) != 0;
    if (format & TextFormat::kCalcRect) {
        r.right = r.left + layout.width;
        r.bottom = r.top + height;
        return height;
    }

    m_painter->save();
    if (!(format & TextFormat::kNoClip)) {
        QRect clip = ToQRect(r);
        if (m_clip)
            clip = clip.intersected(ToQRect(*m_clip));
        m_painter->setClipRect(clip);
    }
    const bool opaque = m_bkMode == BkMode::Opaque;
    const std::vector<Point> at = PlaceLines(layout, r, format);
    for (std::size_t i = 0; i < layout.lines.size(); ++i)
        DrawTextLine(at[i].x, at[i].y, layout.lines[i], tabs, opaque);
    m_painter->restore();
    return height;
}

// ---------------------------------------------------------------------------------------
// Block transfers

bool Dc::Transfer(const Rect& dstIn, const QImage& src, const Rect& srcIn, Rop rop)
{
    // dstIn and srcIn have the same size here (straight copy); clip both together.
    Rect s = srcIn;
    Rect d = dstIn;
    Rect srcBounds{0, 0, src.width(), src.height()};
    Rect sc;
    if (!sc.IntersectRect(s, srcBounds))
        return true;
    d = {d.left + (sc.left - s.left), d.top + (sc.top - s.top), d.right - (s.right - sc.right),
         d.bottom - (s.bottom - sc.bottom)};
    s = sc;
    Rect dc;
    if (!dc.IntersectRect(d, GetClipBox()))
        return true;
    s = {s.left + (dc.left - d.left), s.top + (dc.top - d.top), s.right - (d.right - dc.right),
         s.bottom - (d.bottom - dc.bottom)};
    d = dc;

    const std::uint8_t table = TruthTable(rop);
    if (!m_image) {
        if (table != TruthTable(Rop::SrcCopy))
            return false;
        m_painter->save();
        m_painter->setCompositionMode(QPainter::CompositionMode_Source);
        m_painter->setRenderHint(QPainter::LosslessImageRendering, true);
        m_painter->drawImage(QPoint(d.left, d.top), src, ToQRect(s));
        m_painter->restore();
        return true;
    }

    if (table == TruthTable(Rop::SrcCopy) && src.format() == QImage::Format_Indexed8) {
        CopyIndexed8(src, s, *m_image, d); // the chart's copy to the window
        return true;
    }
    const SourceRows rows(src);
    const QRgb brush = m_brush.IsHollow() ? 0u : ToQRgb(m_brush.color);
    uchar* base = m_image->bits();
    const qsizetype stride = m_image->bytesPerLine();
    std::vector<QRgb> line(std::size_t(d.Width()));
    for (std::int32_t y = 0; y < d.Height(); ++y) {
        QRgb* out = reinterpret_cast<QRgb*>(base + (d.top + y) * stride) + d.left;
        if (table == TruthTable(Rop::SrcCopy)) {
            rows.Row(s.left, s.top + y, d.Width(), out);
            continue;
        }
        rows.Row(s.left, s.top + y, d.Width(), line.data());
        RopRow(table, brush, line.data(), out, d.Width());
    }
    return true;
}

bool Dc::BitBlt(std::int32_t x, std::int32_t y, std::int32_t w, std::int32_t h, const QImage& src,
                std::int32_t sx, std::int32_t sy, Rop rop)
{
    if (!RopUsesSource(rop))
        return PatBlt(x, y, w, h, rop);
    if (src.isNull() || w <= 0 || h <= 0)
        return false;
    return Transfer({x, y, x + w, y + h}, src, {sx, sy, sx + w, sy + h}, rop);
}

bool Dc::BitBlt(std::int32_t x, std::int32_t y, std::int32_t w, std::int32_t h, const PaletteBitmap& src,
                std::int32_t sx, std::int32_t sy, Rop rop)
{
    return BitBlt(x, y, w, h, ImageOf(src), sx, sy, rop);
}

bool Dc::StretchBlt(std::int32_t x, std::int32_t y, std::int32_t w, std::int32_t h, const QImage& src,
                    std::int32_t sx, std::int32_t sy, std::int32_t sw, std::int32_t sh, Rop rop)
{
    if (!RopUsesSource(rop))
        return PatBlt(x, y, w, h, rop);
    if (src.isNull() || w <= 0 || h <= 0 || sw <= 0 || sh <= 0)
        return false;
    if (w == sw && h == sh)
        return Transfer({x, y, x + w, y + h}, src, {sx, sy, sx + w, sy + h}, rop);

    const std::uint8_t table = TruthTable(rop);
    if (!m_image) {
        if (table != TruthTable(Rop::SrcCopy))
            return false;
        // A painter target (a printer) scales the source itself, which keeps its resolution.
        m_painter->save();
        m_painter->setCompositionMode(QPainter::CompositionMode_Source);
        m_painter->setRenderHint(QPainter::SmoothPixmapTransform, false);
        m_painter->setRenderHint(QPainter::LosslessImageRendering, true);
        m_painter->drawImage(QRect(x, y, w, h), src, QRect(sx, sy, sw, sh));
        m_painter->restore();
        return true;
    }

    Rect d;
    if (!d.IntersectRect({x, y, x + w, y + h}, GetClipBox()))
        return true;
    const SourceRows rows(src);
    const QRgb brush = m_brush.IsHollow() ? 0u : ToQRgb(m_brush.color);
    // Destination pixel i samples source pixel sx + floor((2i + 1) sw / 2w): the source
    // pixel under its centre.
    std::vector<std::int32_t> mapX(std::size_t(d.Width()));
    for (std::int32_t i = 0; i < d.Width(); ++i) {
        const std::int64_t k = d.left + i - x;
        mapX[std::size_t(i)] = sx + std::int32_t((2 * k + 1) * sw / (2 * std::int64_t(w)));
    }
    // Destination columns whose source column lies outside the source are left alone.
    std::int32_t first = 0, last = d.Width();
    while (first < last && (mapX[std::size_t(first)] < 0 || mapX[std::size_t(first)] >= src.width()))
        ++first;
    while (last > first && (mapX[std::size_t(last - 1)] < 0 || mapX[std::size_t(last - 1)] >= src.width()))
        --last;
    if (first >= last)
        return true;
    const std::int32_t srcLo = mapX[std::size_t(first)], srcHi = mapX[std::size_t(last - 1)];
    const std::int32_t srcMin = std::min(srcLo, srcHi), srcMax = std::max(srcLo, srcHi);
    std::vector<QRgb> srcRow(std::size_t(srcMax - srcMin + 1));
    std::vector<QRgb> line(std::size_t(last - first));
    std::int32_t convertedRow = -1;
    uchar* base = m_image->bits();
    const qsizetype stride = m_image->bytesPerLine();
    for (std::int32_t j = 0; j < d.Height(); ++j) {
        const std::int64_t k = d.top + j - y;
        const std::int32_t syy = sy + std::int32_t((2 * k + 1) * sh / (2 * std::int64_t(h)));
        if (syy < 0 || syy >= src.height())
            continue;
        if (syy != convertedRow) {
            rows.Row(srcMin, syy, srcMax - srcMin + 1, srcRow.data());
            convertedRow = syy;
        }
        for (std::int32_t i = first; i < last; ++i)
            line[std::size_t(i - first)] = srcRow[std::size_t(mapX[std::size_t(i)] - srcMin)];
        QRgb* out = reinterpret_cast<QRgb*>(base + (d.top + j) * stride) + d.left + first;
        RopRow(table, brush, line.data(), out, last - first);
    }
    return true;
}

bool Dc::StretchBlt(std::int32_t x, std::int32_t y, std::int32_t w, std::int32_t h, const PaletteBitmap& src,
                    std::int32_t sx, std::int32_t sy, std::int32_t sw, std::int32_t sh, Rop rop)
{
    return StretchBlt(x, y, w, h, ImageOf(src), sx, sy, sw, sh, rop);
}

bool Dc::PatBlt(std::int32_t x, std::int32_t y, std::int32_t w, std::int32_t h, Rop rop)
{
    if (RopUsesSource(rop))
        return false;
    Rect d{x, y, x + w, y + h};
    d.NormalizeRect();
    Rect dc;
    if (!dc.IntersectRect(d, GetClipBox()))
        return true;
    const std::uint8_t table = TruthTable(rop);
    const QRgb brush = m_brush.IsHollow() ? 0u : ToQRgb(m_brush.color);
    if (!m_image) {
        QRgb fill = 0;
        if (table == TruthTable(Rop::Whiteness))
            fill = qRgb(255, 255, 255);
        else if (table == TruthTable(Rop::Blackness))
            fill = qRgb(0, 0, 0);
        else if (table == TruthTable(Rop::PatCopy) && !m_brush.IsHollow())
            fill = brush;
        else
            return false;
        m_painter->save();
        m_painter->setCompositionMode(QPainter::CompositionMode_Source);
        m_painter->fillRect(ToQRect(dc), QColor::fromRgb(fill));
        m_painter->restore();
        return true;
    }
    for (std::int32_t yy = dc.top; yy < dc.bottom; ++yy) {
        QRgb* out = reinterpret_cast<QRgb*>(m_image->scanLine(yy)) + dc.left;
        RopRow(table, brush, nullptr, out, dc.Width());
    }
    return true;
}

// ---------------------------------------------------------------------------------------

Dc::SavedState::SavedState(Dc& dc)
    : m_dc(dc), m_pen(dc.m_pen), m_brush(dc.m_brush), m_font(dc.m_font), m_textColor(dc.m_textColor),
      m_bkColor(dc.m_bkColor), m_bkMode(dc.m_bkMode), m_textAlign(dc.m_textAlign), m_rop2(dc.m_rop2),
      m_position(dc.m_position), m_clip(dc.m_clip)
{
}

Dc::SavedState::~SavedState()
{
    m_dc.Select(m_pen);
    m_dc.Select(m_brush);
    m_dc.Select(m_font);
    m_dc.SetTextColor(m_textColor);
    m_dc.SetBkColor(m_bkColor);
    m_dc.SetBkMode(m_bkMode);
    m_dc.SetTextAlign(m_textAlign);
    m_dc.SetROP2(m_rop2);
    m_dc.m_position = m_position;
    m_dc.m_clip = m_clip;
    m_dc.ApplyClip();
}

} // namespace pf
