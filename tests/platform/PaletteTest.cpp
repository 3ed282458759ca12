// Palettes, their colour tables and 8-bit palette bitmaps drawn into a Dc.
#include "platform/gui/Palette.h"

#include <gtest/gtest.h>

#include "platform/gui/Dc.h"
#include "platform/gui/PaletteBitmap.h"

namespace {

pf::Palette ThreeColours()
{
    return pf::Palette({{255, 128, 1, 0x04}, {0, 200, 100, 0x00}, {10, 20, 30, 0x01}});
}

} // namespace

TEST(Palette, NightCopyHalvesColoursAndKeepsEverythingElse)
{
    const pf::Palette day = ThreeColours();
    const pf::Palette night = day.NightCopy();
    ASSERT_EQ(night.Count(), 3);
    EXPECT_EQ(night.Version(), day.Version());
    EXPECT_EQ(night.Entry(0), (pf::PaletteEntry{127, 64, 0, 0x04}));
    EXPECT_EQ(night.Entry(1), (pf::PaletteEntry{0, 100, 50, 0x00}));
    EXPECT_EQ(night.Entry(2), (pf::PaletteEntry{5, 10, 15, 0x01}));
    EXPECT_EQ(day.Color(0), pf::RGB(255, 128, 1));
}

TEST(Palette, ColourTableIsPaddedTo256)
{
    const pf::ColorTable t = ThreeColours().ToColorTable();
    ASSERT_EQ(t.size(), 256);
    EXPECT_EQ(t[0], qRgb(255, 128, 1));
    EXPECT_EQ(t[2], qRgb(10, 20, 30));
    EXPECT_EQ(t[3], qRgb(0, 0, 0));
    EXPECT_EQ(t[255], qRgb(0, 0, 0));
    EXPECT_EQ(pf::Palette().ToColorTable().size(), 256);
}

TEST(PaletteBitmap, RowsAreFourByteAlignedTopDown)
{
    for (std::int32_t w = 1; w <= 9; ++w) {
        SCOPED_TRACE(w);
        pf::PaletteBitmap bmp(w, 3, ThreeColours());
        ASSERT_FALSE(bmp.IsNull());
        EXPECT_EQ(bmp.Stride() % 4, 0);
        EXPECT_GE(bmp.Stride(), w);
        EXPECT_EQ(bmp.Row(1) - bmp.Row(0), bmp.Stride());
        EXPECT_EQ(bmp.Image().format(), QImage::Format_Indexed8);
        EXPECT_EQ(bmp.Row(0)[0], 0);
    }
    EXPECT_TRUE(pf::PaletteBitmap(0, 5, ThreeColours()).IsNull());
    EXPECT_TRUE(pf::PaletteBitmap(5, -1, ThreeColours()).IsNull());
}

TEST(PaletteBitmap, CopiesAndScalesIntoADcInDayAndNightColours)
{
    pf::PaletteBitmap bmp(4, 2, ThreeColours());
    // Row 0: 0 1 2 200 (200 lies past the palette and shows black); row 1: 1 1 0 0.
    const std::uint8_t rows[2][4] = {{0, 1, 2, 200}, {1, 1, 0, 0}};
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 4; ++x)
            bmp.Row(y)[x] = rows[y][x];

    QImage img(20, 10, QImage::Format_RGB32);
    img.fill(qRgb(9, 9, 9));
    {
        pf::Dc dc(img);
        ASSERT_TRUE(dc.BitBlt(0, 0, 4, 2, bmp, 0, 0, pf::Rop::SrcCopy));
        bmp.UseNight(true);
        ASSERT_TRUE(dc.BitBlt(0, 4, 4, 2, bmp, 0, 0, pf::Rop::SrcCopy));
        bmp.UseNight(false);
        ASSERT_TRUE(dc.StretchBlt(8, 0, 8, 4, bmp, 0, 0, 4, 2, pf::Rop::SrcCopy));
    }
    EXPECT_EQ(img.pixel(0, 0), qRgb(255, 128, 1));
    EXPECT_EQ(img.pixel(1, 0), qRgb(0, 200, 100));
    EXPECT_EQ(img.pixel(2, 0), qRgb(10, 20, 30));
    EXPECT_EQ(img.pixel(3, 0), qRgb(0, 0, 0));
    EXPECT_EQ(img.pixel(0, 1), qRgb(0, 200, 100));
    EXPECT_EQ(img.pixel(0, 4), qRgb(127, 64, 0));
    EXPECT_EQ(img.pixel(1, 4), qRgb(0, 100, 50));
    EXPECT_EQ(img.pixel(4, 0), qRgb(9, 9, 9));
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 8; ++x)
            EXPECT_EQ(img.pixel(8 + x, y), img.pixel(x / 2, y / 2)) << x << "," << y;

    // A new palette replaces both tables and keeps the day/night choice.
    bmp.UseNight(true);
    bmp.SetPalette(pf::Palette({{200, 100, 50, 0}}));
    EXPECT_TRUE(bmp.IsNight());
    EXPECT_EQ(bmp.CurrentTable()[0], qRgb(100, 50, 25));
    EXPECT_EQ(bmp.NightPalette().Count(), 1);
}
