// Pixel checks of the drawing context on off-screen images.
#include "platform/gui/Dc.h"

#include <memory>
#include <random>
#include <set>
#include <vector>

#include <QPainter>

#include <gtest/gtest.h>

#include "platform/gui/Palette.h"
#include "platform/gui/ShapeMasks.h"
#include "tests/support/NoiseImage.h"

using pf::COLORREF;

namespace {

constexpr COLORREF kWhite = 0xFFFFFF;

QImage Canvas(int w, int h, COLORREF fill = kWhite)
{
    QImage img(w, h, QImage::Format_RGB32);
    img.fill(pf::ToQRgb(fill));
    return img;
}

COLORREF At(const QImage& img, int x, int y)
{
    return pf::FromQRgb(reinterpret_cast<const QRgb*>(img.constScanLine(y))[x]);
}

// Pixels that differ from the fill colour, as (x, y) pairs.
std::set<std::pair<int, int>> Painted(const QImage& img, COLORREF fill = kWhite)
{
    std::set<std::pair<int, int>> out;
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x)
            if (At(img, x, y) != fill)
                out.insert({x, y});
    return out;
}

pf::Rect BoundingBox(const std::set<std::pair<int, int>>& px)
{
    pf::Rect r{1 << 20, 1 << 20, -(1 << 20), -(1 << 20)};
    for (auto [x, y] : px) {
        r.left = std::min(r.left, x);
        r.top = std::min(r.top, y);
        r.right = std::max(r.right, x + 1);
        r.bottom = std::max(r.bottom, y + 1);
    }
    return r;
}

using testsupport::Noise;

} // namespace

TEST(Dc, RefusesAnImageThatIsNotRgb32)
{
    QImage img(4, 4, QImage::Format_ARGB32_Premultiplied);
    EXPECT_THROW(pf::Dc dc(img), std::invalid_argument);
}

TEST(Dc, ColorrefLowByteIsRed)
{
    QImage img = Canvas(10, 10);
    {
        pf::Dc dc(img);
        dc.FillSolidRect({0, 0, 5, 5}, 0x0000FF);
        pf::ScopedSelect pen(dc, pf::Pen::Solid(1, 0x0000FF));
        dc.MoveTo(0, 8);
        dc.LineTo(9, 8);
    }
    EXPECT_EQ(img.pixel(2, 2), qRgb(255, 0, 0));
    EXPECT_EQ(img.pixel(4, 8), qRgb(255, 0, 0));
    EXPECT_EQ(pf::ToQRgb(pf::RGB(0x12, 0x34, 0x56)), 0xFF123456u);
    EXPECT_EQ(pf::FromQRgb(0xFF123456u), pf::RGB(0x12, 0x34, 0x56));
}

TEST(Dc, XorGivesKnownBytesAndTwiceRestores)
{
    const COLORREF bg = pf::RGB(0x12, 0x34, 0x56);
    const COLORREF xorColor = pf::RGB(0xFF, 0x00, 0xFF);
    const COLORREF expected = pf::RGB(0xED, 0x34, 0xA9);

    // Brush, source image and pen all XOR the same way.
    QImage img = Canvas(40, 40, bg);
    QImage src = Canvas(10, 10, xorColor);
    {
        pf::Dc dc(img);
        pf::ScopedSelect brush(dc, pf::Brush::Solid(xorColor));
        ASSERT_TRUE(dc.PatBlt(0, 0, 10, 10, pf::Rop::PatInvert));
        ASSERT_TRUE(dc.BitBlt(20, 0, 10, 10, src, 0, 0, pf::Rop::SrcInvert));
        pf::ScopedSelect pen(dc, pf::Pen::Solid(1, xorColor));
        dc.SetROP2(pf::Rop2::XorPen);
        dc.MoveTo(0, 30);
        dc.LineTo(39, 30);
    }
    EXPECT_EQ(At(img, 5, 5), expected);
    EXPECT_EQ(At(img, 25, 5), expected);
    EXPECT_EQ(At(img, 10, 30), expected);
    EXPECT_EQ(At(img, 15, 15), bg);
    // The alpha byte of an RGB32 image stays 0xFF.
    EXPECT_EQ(reinterpret_cast<const QRgb*>(img.constScanLine(5))[5] >> 24, 0xFFu);

    // Twice over a noisy picture, with every XOR form: every pixel comes back.
    const QImage before = Noise(64, 48, 7);
    QImage work = before;
    const QImage noiseSrc = Noise(64, 48, 8);
    for (int pass = 0; pass < 2; ++pass) {
        pf::Dc dc(work);
        dc.BitBlt(3, 2, 50, 40, noiseSrc, 5, 1, pf::Rop::SrcInvert);
        dc.SetROP2(pf::Rop2::XorPen);
        pf::ScopedSelect pen(dc, pf::Pen::Solid(1, 0x00FF7F));
        pf::ScopedSelect brush(dc, pf::Brush::Hollow());
        const std::vector<pf::Point> zigzag{{1, 1}, {60, 10}, {5, 40}, {62, 46}, {1, 1}};
        dc.Polyline(zigzag);
        dc.Rectangle(10, 10, 30, 25);
        dc.SetROP2(pf::Rop2::Not);
        dc.MoveTo(0, 20);
        dc.LineTo(63, 33);
    }
    EXPECT_EQ(work, before);
}

TEST(Dc, XorPolylineTouchesEveryPixelOnce)
{
    // A closed square outline in XOR: were a corner drawn twice it would vanish.
    QImage img = Canvas(30, 30, 0x000000);
    {
        pf::Dc dc(img);
        dc.SetROP2(pf::Rop2::XorPen);
        pf::ScopedSelect pen(dc, pf::Pen::Solid(1, kWhite));
        const std::vector<pf::Point> square{{5, 5}, {20, 5}, {20, 20}, {5, 20}, {5, 5}};
        dc.Polyline(square);
    }
    const auto px = Painted(img, 0x000000);
    EXPECT_EQ(px.size(), 60u); // 4 sides of 15 pixels
    for (auto corner : {std::pair{5, 5}, {20, 5}, {20, 20}, {5, 20}})
        EXPECT_TRUE(px.count(corner)) << corner.first << "," << corner.second;
}

TEST(Dc, LineToLeavesOutItsLastPixel)
{
    struct Case {
        const char* name;
        pf::Point from, to;
        std::size_t pixels;
    };
    const Case cases[] = {
        {"horizontal", {2, 3}, {12, 3}, 10},
        {"vertical up", {4, 15}, {4, 5}, 10},
        {"diagonal", {1, 1}, {8, 8}, 7},
        {"shallow", {0, 0}, {17, 5}, 17},
        {"zero length", {6, 6}, {6, 6}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QImage img = Canvas(20, 20);
        {
            pf::Dc dc(img);
            dc.Select(pf::Pen::Solid(1, 0x000000));
            dc.MoveTo(c.from);
            dc.LineTo(c.to);
            EXPECT_EQ(dc.GetCurrentPosition(), c.to);
        }
        const auto px = Painted(img);
        EXPECT_EQ(px.size(), c.pixels);
        if (c.pixels) {
            EXPECT_TRUE(px.count({c.from.x, c.from.y}));
            EXPECT_FALSE(px.count({c.to.x, c.to.y}));
        }
    }
}

TEST(Dc, DashedAndDottedPensDrawTheirPattern)
{
    auto row = [](pf::Pen pen) {
        QImage img = Canvas(61, 3);
        {
            pf::Dc dc(img);
            dc.Select(pen);
            dc.MoveTo(0, 1);
            dc.LineTo(60, 1);
        }
        std::string s;
        for (int x = 0; x < 60; ++x)
            s += At(img, x, 1) == kWhite ? '.' : '#';
        return s;
    };
    EXPECT_EQ(row(pf::Pen::Dashed(0)), std::string(18, '#') + std::string(6, '.') + std::string(18, '#') +
                                           std::string(6, '.') + std::string(12, '#'));
    std::string dots;
    for (int i = 0; i < 10; ++i)
        dots += "###...";
    EXPECT_EQ(row(pf::Pen::Dotted(0)), dots);
    // A wide pen draws solid whatever its style.
    EXPECT_EQ(row({pf::PenStyle::Dash, 2, 0}), std::string(60, '#'));
}

TEST(Dc, ShapesDrawInsideTheirExclusiveRectangle)
{
    struct Case {
        const char* name;
        pf::Pen pen;
        pf::Brush brush;
        bool ellipse;
        pf::Rect expectedBox;
        std::size_t expectedPixels; // 0: not checked
    };
    const pf::Rect r{5, 6, 25, 22}; // 20 x 16
    const Case cases[] = {
        {"rectangle, pen and brush", pf::Pen::Solid(1, 0), pf::Brush::Solid(0x00FF00), false, r, 20 * 16},
        {"rectangle, outline only", pf::Pen::Solid(1, 0), pf::Brush::Hollow(), false, r, 2 * 20 + 2 * 14},
        {"rectangle, no pen", pf::Pen::Null(), pf::Brush::Solid(0x00FF00), false, {5, 6, 24, 21}, 19 * 15},
        {"ellipse, pen", pf::Pen::Solid(1, 0), pf::Brush::Solid(0x00FF00), true, r, 0},
        {"ellipse, outline only", pf::Pen::Solid(1, 0), pf::Brush::Hollow(), true, r, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QImage img = Canvas(40, 40);
        {
            pf::Dc dc(img);
            dc.Select(c.pen);
            dc.Select(c.brush);
            if (c.ellipse)
                dc.Ellipse(r);
            else
                dc.Rectangle(r);
        }
        const auto px = Painted(img);
        EXPECT_EQ(BoundingBox(px), c.expectedBox);
        if (c.expectedPixels) {
            EXPECT_EQ(px.size(), c.expectedPixels);
        }
    }

    QImage img = Canvas(40, 40);
    {
        pf::Dc dc(img);
        dc.FillRect(r, pf::Brush::Solid(0));
        dc.FillRect({30, 30, 30, 35}, pf::Brush::Solid(0)); // empty
    }
    const auto px = Painted(img);
    EXPECT_EQ(px.size(), std::size_t(r.Width() * r.Height()));
    EXPECT_EQ(BoundingBox(px), r);
}

TEST(Dc, Rop2ModesFollowTheirFormulas)
{
    const std::uint32_t p = 0x5A3C96; // pen colour as 0x00RRGGBB
    const std::uint32_t d = 0x33CCF0; // destination
    const std::uint32_t m = 0xFFFFFF;
    struct Case {
        pf::Rop2 mode;
        std::uint32_t expected;
    };
    const Case cases[] = {
        {pf::Rop2::Black, 0},           {pf::Rop2::NotMergePen, ~(p | d) & m}, {pf::Rop2::MaskNotPen, ~p & d & m},
        {pf::Rop2::NotCopyPen, ~p & m}, {pf::Rop2::MaskPenNot, p & ~d & m},    {pf::Rop2::Not, ~d & m},
        {pf::Rop2::XorPen, p ^ d},      {pf::Rop2::NotMaskPen, ~(p & d) & m},  {pf::Rop2::MaskPen, p & d},
        {pf::Rop2::NotXorPen, ~(p ^ d) & m}, {pf::Rop2::Nop, d},               {pf::Rop2::MergeNotPen, (~p | d) & m},
        {pf::Rop2::CopyPen, p},         {pf::Rop2::MergePenNot, (p | ~d) & m}, {pf::Rop2::MergePen, p | d},
        {pf::Rop2::White, m},
    };
    auto toColorref = [](std::uint32_t rgb) { return pf::FromQRgb(0xFF000000u | rgb); };
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.mode));
        QImage img = Canvas(12, 12, toColorref(d));
        {
            pf::Dc dc(img);
            dc.SetROP2(c.mode);
            dc.Select(pf::Pen::Solid(1, toColorref(p)));
            dc.Select(pf::Brush::Solid(toColorref(p)));
            dc.MoveTo(0, 1);
            dc.LineTo(11, 1);
            dc.Rectangle(2, 4, 10, 10); // outline and fill alike
        }
        EXPECT_EQ(img.pixel(5, 1) & 0xFFFFFF, c.expected);
        EXPECT_EQ(img.pixel(5, 6) & 0xFFFFFF, c.expected);
        EXPECT_EQ(img.pixel(5, 11) & 0xFFFFFF, d);
    }
}

TEST(Dc, BlitRasterOpsFollowTheirFormulas)
{
    const std::uint32_t b = 0x0F0F33, s = 0x5A3C96, d = 0x33CCF0, m = 0xFFFFFF;
    struct Case {
        pf::Rop rop;
        std::uint32_t expected;
    };
    const Case cases[] = {
        {pf::Rop::SrcCopy, s},          {pf::Rop::SrcPaint, s | d},            {pf::Rop::SrcAnd, s & d},
        {pf::Rop::SrcInvert, s ^ d},    {pf::Rop::SrcErase, s & ~d & m},       {pf::Rop::NotSrcCopy, ~s & m},
        {pf::Rop::NotSrcErase, ~(s | d) & m}, {pf::Rop::MergeCopy, b & s},     {pf::Rop::MergePaint, (~s | d) & m},
        {pf::Rop::PatCopy, b},          {pf::Rop::PatPaint, (b | ~s | d) & m}, {pf::Rop::PatInvert, b ^ d},
        {pf::Rop::DstInvert, ~d & m},   {pf::Rop::Blackness, 0},               {pf::Rop::Whiteness, m},
    };
    auto toColorref = [](std::uint32_t rgb) { return pf::FromQRgb(0xFF000000u | rgb); };
    const QImage src = Canvas(8, 8, toColorref(s));
    for (const Case& c : cases) {
        SCOPED_TRACE(std::uint32_t(c.rop));
        QImage img = Canvas(10, 10, toColorref(d));
        {
            pf::Dc dc(img);
            dc.Select(pf::Brush::Solid(toColorref(b)));
            ASSERT_TRUE(dc.BitBlt(1, 1, 8, 8, src, 0, 0, c.rop));
            ASSERT_TRUE(dc.StretchBlt(0, 0, 1, 1, src, 0, 0, 4, 4, c.rop)); // scaled path too
        }
        EXPECT_EQ(img.pixel(4, 4) & 0xFFFFFF, c.expected);
        EXPECT_EQ(img.pixel(0, 0) & 0xFFFFFF, c.expected);
        EXPECT_EQ(img.pixel(9, 9) & 0xFFFFFF, d);
    }
}

TEST(Dc, ClipRectangleBoundsEveryKindOfDrawing)
{
    QImage img = Canvas(30, 30);
    const QImage src = Canvas(30, 30, 0x000000);
    {
        pf::Dc dc(img);
        dc.SetClipRect({10, 10, 20, 20});
        dc.FillSolidRect({0, 0, 30, 30}, 0x000000);
        dc.BitBlt(0, 0, 30, 30, src, 0, 0, pf::Rop::SrcCopy);
        dc.Select(pf::Pen::Solid(3, 0));
        dc.MoveTo(0, 0);
        dc.LineTo(29, 29);
        dc.SetPixel(2, 2, 0);
        dc.TextOut(0, 12, "WWWWWWWW");
        EXPECT_EQ(dc.GetClipBox(), (pf::Rect{10, 10, 20, 20}));
    }
    EXPECT_EQ(BoundingBox(Painted(img)), (pf::Rect{10, 10, 20, 20}));
}

TEST(Dc, BlitClipsItsSourceAndDestination)
{
    QImage img = Canvas(20, 20);
    const QImage src = Canvas(4, 4, 0x000000);
    {
        pf::Dc dc(img);
        // Asking for 10 x 10 from a 4 x 4 source copies the 4 x 4 that exist.
        EXPECT_TRUE(dc.BitBlt(2, 3, 10, 10, src, 0, 0, pf::Rop::SrcCopy));
        // Partly off the target: only what lies on it.
        EXPECT_TRUE(dc.BitBlt(18, 18, 4, 4, src, 0, 0, pf::Rop::SrcCopy));
        EXPECT_TRUE(dc.BitBlt(-2, 15, 4, 4, src, 0, 0, pf::Rop::SrcCopy));
    }
    const auto px = Painted(img);
    EXPECT_EQ(px.size(), 16u + 4u + 2u * 4u);
    EXPECT_TRUE(px.count({2, 3}) && px.count({5, 6}) && !px.count({6, 6}));
}

TEST(Dc, StretchBltRepeatsAndSamplesPixels)
{
    QImage src(3, 2, QImage::Format_RGB32);
    const QRgb c[6] = {0xFF100000, 0xFF200000, 0xFF300000, 0xFF400000, 0xFF500000, 0xFF600000};
    for (int i = 0; i < 6; ++i)
        src.setPixel(i % 3, i / 3, c[i]);
    QImage img = Canvas(12, 8);
    {
        pf::Dc dc(img);
        ASSERT_TRUE(dc.StretchBlt(0, 0, 6, 4, src, 0, 0, 3, 2, pf::Rop::SrcCopy)); // x2
        ASSERT_TRUE(dc.StretchBlt(8, 0, 1, 1, src, 0, 0, 3, 2, pf::Rop::SrcCopy)); // centre sample
    }
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 6; ++x)
            EXPECT_EQ(img.pixel(x, y), c[(y / 2) * 3 + x / 2]) << x << "," << y;
    EXPECT_EQ(img.pixel(8, 0), c[4]); // the source pixel under the centre of 3 x 2
    EXPECT_EQ(pf::FromQRgb(img.pixel(6, 0)), kWhite);
}

TEST(Dc, PainterTargetCopiesButRefusesRasterOps)
{
    QImage img = Canvas(10, 10);
    const QImage src = Canvas(4, 4, 0x0000FF);
    {
        QPainter painter(&img);
        pf::Dc dc(painter);
        EXPECT_FALSE(dc.SupportsRasterOps());
        EXPECT_FALSE(dc.BitBlt(0, 0, 4, 4, src, 0, 0, pf::Rop::SrcInvert));
        EXPECT_TRUE(dc.BitBlt(0, 0, 4, 4, src, 0, 0, pf::Rop::SrcCopy));
        EXPECT_TRUE(dc.PatBlt(6, 6, 2, 2, pf::Rop::Blackness));
        EXPECT_FALSE(dc.PatBlt(6, 0, 2, 2, pf::Rop::DstInvert));
        dc.Select(pf::Pen::Solid(1, 0x00FF00));
        // The painter gets its own state back when the Dc ends.
        painter.setPen(Qt::blue);
    }
    EXPECT_EQ(img.pixel(1, 1), qRgb(255, 0, 0));
    EXPECT_EQ(img.pixel(7, 7), qRgb(0, 0, 0));
    EXPECT_EQ(img.pixel(7, 1), qRgb(255, 255, 255));
}

TEST(Dc, SelectReturnsThePreviousToolAndScopesRestore)
{
    QImage img = Canvas(4, 4);
    pf::Dc dc(img);
    const pf::Pen red = pf::Pen::Solid(2, 0x0000FF);
    EXPECT_EQ(dc.Select(red), pf::Pen{}); // the stock pen: solid black, one pixel
    {
        pf::ScopedSelect pen(dc, pf::Pen::Dashed(0x00FF00));
        pf::ScopedSelect brush(dc, pf::Brush::Hollow());
        EXPECT_EQ(dc.GetPen(), pf::Pen::Dashed(0x00FF00));
        EXPECT_TRUE(dc.GetBrush().IsHollow());
    }
    EXPECT_EQ(dc.GetPen(), red);
    EXPECT_EQ(dc.GetBrush(), pf::Brush::Solid(0xFFFFFF));
    {
        pf::Dc::SavedState saved(dc);
        dc.SetTextColor(0x123456);
        dc.SetBkMode(pf::BkMode::Transparent);
        dc.SetROP2(pf::Rop2::XorPen);
        dc.SetClipRect({0, 0, 1, 1});
    }
    EXPECT_EQ(dc.GetTextColor(), 0x000000u);
    EXPECT_EQ(dc.GetBkMode(), pf::BkMode::Opaque);
    EXPECT_EQ(dc.GetROP2(), pf::Rop2::CopyPen);
    EXPECT_FALSE(dc.GetClipRect().has_value());
}

TEST(Dc, ClampHelpersKeepCoordinatesInRange)
{
    EXPECT_EQ(pf::ClampCoord(123456), 4000);
    EXPECT_EQ(pf::ClampCoord(-4001), -4000);
    EXPECT_EQ(pf::ClampCoord(-17), -17);
    EXPECT_EQ(pf::ClampRect({-9000, 5, 9000, 4000}), (pf::Rect{-4000, 5, 4000, 4000}));
    // An ellipse far larger than the image, clamped, still draws its visible arc.
    QImage img = Canvas(50, 50);
    {
        pf::Dc dc(img);
        dc.Select(pf::Brush::Hollow());
        dc.Ellipse(pf::ClampRect({-1000000, 20, 1000000, 2000000}));
    }
    EXPECT_FALSE(Painted(img).empty());
}

TEST(Dc, XorShapesTouchOutlineAndInsideOnce)
{
    // Filling and outlining must not both mix the same pixel, or XOR would cancel there.
    for (bool ellipse : {false, true}) {
        SCOPED_TRACE(ellipse ? "ellipse" : "rectangle");
        QImage img = Canvas(40, 40, 0x000000);
        {
            pf::Dc dc(img);
            dc.SetROP2(pf::Rop2::XorPen);
            dc.Select(pf::Pen::Solid(1, 0xFFFFFF));
            dc.Select(pf::Brush::Solid(0xFFFFFF));
            if (ellipse)
                dc.Ellipse(5, 5, 25, 21);
            else
                dc.Rectangle(5, 5, 25, 21);
        }
        const auto px = Painted(img, 0x000000);
        EXPECT_EQ(BoundingBox(px), (pf::Rect{5, 5, 25, 21}));
        for (auto [x, y] : px)
            ASSERT_EQ(At(img, x, y), kWhite) << x << "," << y;
        if (!ellipse) {
            EXPECT_EQ(px.size(), 20u * 16u);
        }
    }
}

TEST(Dc, TheFocusRectangleInvertsEveryOtherBorderPixelAndTwiceTakesItAway)
{
    for (bool onPainter : {false, true}) {
        SCOPED_TRACE(onPainter ? "painter" : "image");
        QImage img = Canvas(20, 12);
        {
            std::unique_ptr<QPainter> painter;
            std::unique_ptr<pf::Dc> dc;
            if (onPainter) {
                painter = std::make_unique<QPainter>(&img);
                dc = std::make_unique<pf::Dc>(*painter);
            } else {
                dc = std::make_unique<pf::Dc>(img);
            }
            dc->DrawFocusRect(pf::Rect{2, 3, 12, 9});
        }
        const auto dots = Painted(img);
        // The border of (2, 3)-(11, 8) has 2 x 10 + 2 x 4 = 28 pixels: 14 dots, black on white.
        EXPECT_EQ(dots.size(), 14u);
        for (auto [x, y] : dots) {
            EXPECT_TRUE(x == 2 || x == 11 || y == 3 || y == 8) << x << "," << y;
            EXPECT_EQ(At(img, x, y), 0x000000u);
        }
        EXPECT_EQ(dots.count({2, 3}), 1u);
        EXPECT_EQ(dots.count({3, 3}), 0u);
        pf::Dc again(img);
        again.DrawFocusRect(pf::Rect{2, 3, 12, 9});
        EXPECT_TRUE(Painted(img).empty());
    }
}

// The palette copy of an 8-bit image: each destination pixel inside the clip and the
// source's reach is the colour-table entry of its source index (black past a short table),
// every other pixel stays, for rectangles that overlap either image's edges.
TEST(Dc, PaletteCopyOfAnIndexedImage)
{
    std::mt19937 rng(99);
    for (int round = 0; round < 200; ++round) {
        const int sw = 1 + int(rng() % 90), sh = 1 + int(rng() % 40);
        QImage src(sw, sh, QImage::Format_Indexed8);
        QList<QRgb> table;
        const int entries = round % 3 == 0 ? 256 : 1 + int(rng() % 20);
        for (int i = 0; i < entries; ++i)
            table.push_back(0xFF000000u | (rng() & 0xFFFFFF));
        src.setColorTable(table);
        for (int y = 0; y < sh; ++y)
            for (int x = 0; x < sw; ++x)
                src.scanLine(y)[x] = uchar(rng() % (entries + 5 > 256 ? 256 : entries + 5));
        const QImage before = Noise(100, 60, unsigned(round));
        QImage img = before;
        const int x = int(rng() % 120) - 20, y = int(rng() % 80) - 20;
        const int w = 1 + int(rng() % 110), h = 1 + int(rng() % 70);
        const int sx = int(rng() % (sw + 20)) - 10, sy = int(rng() % (sh + 20)) - 10;
        const pf::Rect clip{int(rng() % 30), int(rng() % 20), 70 + int(rng() % 30), 40 + int(rng() % 20)};
        {
            pf::Dc dc(img);
            dc.SetClipRect(clip);
            dc.BitBlt(x, y, w, h, src, sx, sy, pf::Rop::SrcCopy);
        }
        for (int py = 0; py < 60; ++py)
            for (int px = 0; px < 100; ++px) {
                const int qx = px - x + sx, qy = py - y + sy;
                const bool copied = clip.PtInRect({px, py}) && px >= x && px < x + w && py >= y && py < y + h &&
                                    qx >= 0 && qx < sw && qy >= 0 && qy < sh;
                QRgb want = before.pixel(px, py);
                if (copied) {
                    const int index = src.scanLine(qy)[qx];
                    want = index < entries ? table[index] : 0xFF000000u;
                }
                ASSERT_EQ(img.pixel(px, py), want) << "round " << round << " at " << px << "," << py;
            }
    }
}

// Wide lines and unfilled ellipses on an image are filled from masks (ShapeMasks.h): the
// pixels Qt's own stroke sets (a Dc on a painter draws through Qt alone), at any place
// and any clip, and in a mixing mode those pixels mixed once.
TEST(Dc, WideLinesAndEllipsesFromMasksSetThePixelsOfQtsStroke)
{
    std::mt19937 rng(2024);
    const pf::Rect clip{15, 10, 185, 140};
    for (int round = 0; round < 600; ++round) {
        const bool ellipse = round % 3 == 2;
        const int width = ellipse ? 1 + int(rng() % 5) : 2 + int(rng() % 5);
        const pf::Point a{int(rng() % 240) - 20, int(rng() % 190) - 20};
        const pf::Point b = ellipse ? pf::Point{a.x + 1 + int(rng() % 120), a.y + 1 + int(rng() % 90)}
                                    : pf::Point{int(rng() % 240) - 20, int(rng() % 190) - 20};
        const pf::COLORREF colour = rng() & 0xFFFFFF;
        const auto draw = [&](pf::Dc& dc, pf::COLORREF c) {
            dc.SetClipRect(clip);
            pf::ScopedSelect pen(dc, pf::Pen::Solid(width, c));
            pf::ScopedSelect brush(dc, pf::Brush::Hollow());
            if (ellipse) {
                dc.Ellipse(a.x, a.y, b.x, b.y);
            } else {
                dc.MoveTo(a);
                dc.LineTo(b);
            }
        };
        const QImage before = Noise(200, 150, unsigned(round));
        QImage masked = before, qt = before, qtInverse = before, xored = before;
        {
            pf::Dc dc(masked);
            draw(dc, colour);
        }
        for (auto [img, c] : {std::pair{&qt, colour}, std::pair{&qtInverse, colour ^ 0xFFFFFF}}) {
            QPainter painter(img);
            pf::Dc dc(painter);
            draw(dc, c);
        }
        ASSERT_TRUE(masked == qt) << "round " << round << (ellipse ? " ellipse " : " line ") << a.x << "," << a.y
                                  << " " << b.x << "," << b.y << " width " << width;
        // The same shape xor-ed: the pixels Qt sets (in either of two colours) within the
        // shape's box and a margin of the pen's width, each mixed with the pen once.
        const int margin = std::max(1, width) + 2;
        const pf::Rect reach = ellipse ? pf::Rect{a.x - margin, a.y - margin, b.x + margin, b.y + margin}
                                       : pf::Rect{std::min(a.x, b.x) - margin, std::min(a.y, b.y) - margin,
                                                  std::max(a.x, b.x) + margin + 2, std::max(a.y, b.y) + margin + 2};
        {
            pf::Dc dc(xored);
            dc.SetROP2(pf::Rop2::XorPen);
            draw(dc, colour);
        }
        for (int y = 0; y < 150; ++y)
            for (int x = 0; x < 200; ++x) {
                const QRgb old = before.pixel(x, y);
                const bool set = reach.PtInRect({x, y}) && (qt.pixel(x, y) != old || qtInverse.pixel(x, y) != old);
                const QRgb want = set ? 0xFF000000u | ((old ^ pf::ToQRgb(colour)) & 0xFFFFFF) : old;
                ASSERT_EQ(xored.pixel(x, y), want) << "round " << round << " at " << x << "," << y << (ellipse ? " ellipse " : " line ") << a.x << "," << a.y << " " << b.x << "," << b.y << " width " << width << " set " << set;
            }
    }
}

// A shape drawn again elsewhere is filled from the mask made the first time.
TEST(Dc, AShapeDrawnAgainElsewhereUsesItsMask)
{
    QImage img = Canvas(300, 300);
    pf::Dc dc(img);
    pf::ScopedSelect pen(dc, pf::Pen::Solid(2, 0x102030));
    dc.MoveTo(10, 10);
    dc.LineTo(60, 35);
    const std::size_t masks = pf::ShapeMaskCount();
    for (int i = 1; i < 20; ++i) {
        dc.MoveTo(10 + 7 * i, 10 + 11 * i);
        dc.LineTo(60 + 7 * i, 35 + 11 * i);
    }
    EXPECT_EQ(pf::ShapeMaskCount(), masks);
    dc.LineTo(61 + 7 * 19, 35 + 11 * 19);
    EXPECT_EQ(pf::ShapeMaskCount(), masks + 1);
}

// The outline of a rectangle drawn with a one-pixel pen is the same whatever the clip
// cuts of it: drawn in tiles it equals the outline drawn whole, every pixel of the border
// (corners too) set once, as XOR shows; and one reaching out of the image loses none of
// the border inside it.
TEST(Dc, ARectangleOutlineDoesNotDependOnTheClip)
{
    const pf::Rect image{0, 0, 50, 40};
    const auto draw = [&](const pf::Rect& box, const std::vector<pf::Rect>& clips, pf::Rop2 mode) {
        QImage img(image.right, image.bottom, QImage::Format_RGB32);
        img.fill(qRgb(255, 255, 255));
        pf::Dc dc(img);
        pf::ScopedSelect pen(dc, pf::Pen::Solid(1, 0xC8C8C8));
        pf::ScopedSelect brush(dc, pf::Brush::Hollow());
        dc.SetROP2(mode);
        for (const pf::Rect& clip : clips) {
            dc.SetClipRect(clip);
            dc.Rectangle(box);
        }
        return img;
    };
    const auto onBorder = [](const pf::Rect& box, int x, int y) {
        return (x == box.left || x == box.right - 1 || y == box.top || y == box.bottom - 1) && x >= box.left &&
               x < box.right && y >= box.top && y < box.bottom;
    };
    // Reaching out of the image: all of the border inside it.
    for (const pf::Rect outside : {pf::Rect{-19, 5, 41, 29}, pf::Rect{7, -30, 63, 29}, pf::Rect{-5, -7, 60, 45}}) {
        const QImage img = draw(outside, {image}, pf::Rop2::CopyPen);
        for (int y = 0; y < image.bottom; ++y)
            for (int x = 0; x < image.right; ++x)
                EXPECT_EQ(img.pixel(x, y) & 0xFFFFFF, onBorder(outside, x, y) ? 0xC8C8C8u : 0xFFFFFFu) << x << " " << y;
    }
    const pf::Rect box{7, 5, 41, 29};
    const std::vector<pf::Rect> tiles = {{0, 0, 9, 40}, {9, 0, 50, 6}, {9, 6, 40, 28}, {40, 6, 50, 40}, {9, 28, 40, 40}};
    const QImage whole = draw(box, {image}, pf::Rop2::CopyPen);
    EXPECT_EQ(draw(box, tiles, pf::Rop2::CopyPen), whole);
    const QImage xored = draw(box, {image}, pf::Rop2::XorPen);
    int border = 0;
    for (int y = 0; y < image.bottom; ++y)
        for (int x = 0; x < image.right; ++x) {
            border += onBorder(box, x, y);
            EXPECT_EQ(whole.pixel(x, y) & 0xFFFFFF, onBorder(box, x, y) ? 0xC8C8C8u : 0xFFFFFFu) << x << " " << y;
            // White XOR the pen's colour, once.
            EXPECT_EQ(xored.pixel(x, y) & 0xFFFFFF, onBorder(box, x, y) ? 0x373737u : 0xFFFFFFu) << x << " " << y;
        }
    EXPECT_EQ(border, 2 * (34 + 24) - 4);
}
