// Symbol strips with synthetic artwork: masked drawing, the blink, the merge at load.
#include "platform/gui/SymbolStrips.h"

#include <gtest/gtest.h>

#include "platform/gui/Dc.h"
#include "platform/gui/Palette.h"
#include "tests/support/TestEnv.h"

namespace {

constexpr QRgb kInk = 0xFF2050C0;  // the picture's colour
constexpr QRgb kJunk = 0xFF00FF00; // artwork outside the shape of a mark icon
constexpr QRgb kWhite = 0xFFFFFFFF;

// Inside symbol i's shape: a diamond whose size depends on i.
bool InShape(int i, int x, int y) { return std::abs(x - 7) + std::abs(y - 7) <= 3 + i % 5; }

// 8-bit strips like the program's resources: the mark icons (0..17) carry junk around
// their shape (the merge must whiten it), the others are white around it.
void MakeStrips(QImage& symbols, QImage& masks)
{
    symbols = QImage(pf::SymbolStrips::kStripWidth, 16, QImage::Format_Indexed8);
    masks = QImage(pf::SymbolStrips::kStripWidth, 16, QImage::Format_Indexed8);
    symbols.setColorTable({kInk, kJunk, kWhite});
    masks.setColorTable({0xFF000000, kWhite});
    for (int i = 0; i < pf::SymbolStrips::kSymbolCount; ++i)
        for (int y = 0; y < 16; ++y)
            for (int x = 0; x < 16; ++x) {
                const bool in = InShape(i, x, y);
                symbols.setPixel(16 * i + x, y, in ? 0 : (i < pf::SymbolStrips::kMergedCount ? 1 : 2));
                masks.setPixel(16 * i + x, y, in ? 1 : 0);
            }
}

QImage Background(int w, int h)
{
    QImage img(w, h, QImage::Format_RGB32);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            img.setPixel(x, y, qRgb(x * 7 % 256, y * 11 % 256, (x * y) % 256));
    return img;
}

} // namespace

TEST(SymbolStrips, MaskedSymbolLeavesTheBackgroundAndBlinkInvertsTheSquare)
{
    QImage symbols, masks;
    MakeStrips(symbols, masks);
    pf::SymbolStrips strips;
    std::string error;
    ASSERT_TRUE(strips.Load(symbols, masks, &error)) << error;

    for (int i : {0, 5, 17, 18, 19, 21}) {
        SCOPED_TRACE(i);
        const QImage before = Background(40, 40);
        QImage normal = before, blink = before;
        {
            pf::Dc dc(normal);
            strips.Draw(dc, 10, 12, i); // SrcAnd
        }
        {
            pf::Dc dc(blink);
            strips.Draw(dc, 10, 12, i, pf::Rop::SrcInvert);
        }
        for (int y = 0; y < 40; ++y)
            for (int x = 0; x < 40; ++x) {
                const int sx = x - 10, sy = y - 12;
                const bool inSquare = sx >= 0 && sx < 16 && sy >= 0 && sy < 16;
                const QRgb bg = before.pixel(x, y);
                QRgb want = bg, wantBlink = bg;
                if (inSquare && InShape(i, sx, sy)) {
                    want = kInk;
                    wantBlink = 0xFF000000u | (~kInk & 0xFFFFFF);
                } else if (inSquare) {
                    wantBlink = 0xFF000000u | (~bg & 0xFFFFFF);
                }
                ASSERT_EQ(normal.pixel(x, y), want) << x << "," << y;
                ASSERT_EQ(blink.pixel(x, y), wantBlink) << x << "," << y;
            }
    }
}

TEST(SymbolStrips, LoadMergesOnlyTheMarkIconMasks)
{
    QImage symbols, masks;
    MakeStrips(symbols, masks);
    // Put junk around symbol 18's shape too: it must survive, being past the merged ones.
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x)
            if (!InShape(18, x, y))
                symbols.setPixel(16 * 18 + x, y, 1);
    pf::SymbolStrips strips;
    ASSERT_TRUE(strips.Load(symbols, masks));
    EXPECT_EQ(strips.Symbols().format(), QImage::Format_RGB32);
    EXPECT_EQ(strips.Symbols().pixel(16 * 17, 0), kWhite); // merged: whitened
    EXPECT_EQ(strips.Symbols().pixel(16 * 17 + 7, 7), kInk);
    EXPECT_EQ(strips.Symbols().pixel(16 * 18, 0), kJunk); // not merged
    EXPECT_EQ(strips.Symbols().pixel(16 * 21, 0), kWhite);

    // Copy puts the plain square (list icons).
    QImage img(20, 20, QImage::Format_RGB32);
    img.fill(0xFF000000);
    {
        pf::Dc dc(img);
        dc.PatBlt(0, 0, 20, 20, pf::Rop::Whiteness);
        strips.Copy(dc, 2, 2, 18);
        strips.Draw(dc, 0, 0, 22); // no such symbol: nothing
    }
    EXPECT_EQ(img.pixel(2, 2), kJunk);
    EXPECT_EQ(img.pixel(2 + 7, 2 + 7), kInk);
    EXPECT_EQ(img.pixel(19, 19), kWhite);
}

TEST(SymbolStrips, RefusesStripsOfTheWrongSize)
{
    QImage symbols, masks;
    MakeStrips(symbols, masks);
    pf::SymbolStrips strips;
    std::string error;
    EXPECT_FALSE(strips.Load(symbols.copy(0, 0, 351, 16), masks, &error));
    EXPECT_EQ(error, "The symbol strip is 351 x 16 pixels; it must be 352 x 16.");
    EXPECT_FALSE(strips.IsLoaded());
    EXPECT_FALSE(strips.Load(symbols, QImage(), &error));
    EXPECT_EQ(error, "The mask strip could not be read.");
    const std::string missing = (helmora::test::TestDir() / "none.png").string();
    EXPECT_FALSE(strips.LoadFiles(missing, missing, &error));

    // From files, as the resources are read.
    const std::string sp = (helmora::test::TestDir() / "symbols.png").string();
    const std::string mp = (helmora::test::TestDir() / "masks.png").string();
    ASSERT_TRUE(symbols.save(QString::fromStdString(sp)));
    ASSERT_TRUE(masks.save(QString::fromStdString(mp)));
    EXPECT_TRUE(strips.LoadFiles(sp, mp, &error)) << error;
}

// Drawing on an image does both transfers in one pass: the same pixels as the mask's
// SrcPaint and the symbol's transfer done one after the other, for artwork of noise, every
// symbol, both operations, squares cut by every edge of the clip.
TEST(SymbolStrips, OnePassDrawingEqualsTheTwoTransfers)
{
    QImage symbols(pf::SymbolStrips::kStripWidth, 16, QImage::Format_RGB32);
    QImage masks(pf::SymbolStrips::kStripWidth, 16, QImage::Format_RGB32);
    std::uint32_t seed = 12345;
    const auto next = [&seed] { return seed = seed * 1664525u + 1013904223u; };
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < pf::SymbolStrips::kStripWidth; ++x) {
            symbols.setPixel(x, y, 0xFF000000u | (next() >> 8));
            masks.setPixel(x, y, 0xFF000000u | (next() >> 8));
        }
    pf::SymbolStrips strips;
    ASSERT_TRUE(strips.Load(symbols, masks));
    const pf::Rect clip{10, 10, 60, 50};
    const pf::Point places[] = {{20, 20}, {3, 15}, {55, 30}, {30, 2}, {25, 45}, {-20, -20}};
    for (int symbol = 0; symbol < pf::SymbolStrips::kSymbolCount; ++symbol)
        for (pf::Rop rop : {pf::Rop::SrcAnd, pf::Rop::SrcInvert})
            for (const pf::Point at : places) {
                QImage twoPasses(70, 60, QImage::Format_RGB32);
                for (int y = 0; y < 60; ++y)
                    for (int x = 0; x < 70; ++x)
                        twoPasses.setPixel(x, y, 0xFF000000u | (next() >> 8));
                QImage onePass = twoPasses;
                {
                    pf::Dc dc(twoPasses);
                    dc.SetClipRect(clip);
                    dc.BitBlt(at.x, at.y, 16, 16, strips.Masks(), symbol * 16, 0, pf::Rop::SrcPaint);
                    dc.BitBlt(at.x, at.y, 16, 16, strips.Symbols(), symbol * 16, 0, rop);
                }
                {
                    pf::Dc dc(onePass);
                    dc.SetClipRect(clip);
                    strips.Draw(dc, at.x, at.y, symbol, rop);
                }
                ASSERT_TRUE(onePass == twoPasses) << "symbol " << symbol << " at " << at.x << "," << at.y;
            }
}
