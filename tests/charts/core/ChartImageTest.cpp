// The chart's view image: zero-filled creation, scrolling in place, the straight copy into a
// drawing context, the bitmap header (read back by an independent BMP reader) and the
// nearest palette entry.
#include "charts/core/ChartImage.h"

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <limits>
#include <vector>

#include <gtest/gtest.h>

#include "platform/core/Text.h"
#include "platform/gui/Dc.h"
#include "tests/support/Subprocess.h"
#include "tests/support/TestEnv.h"

namespace {

pf::Palette Sixteen()
{
    std::vector<pf::PaletteEntry> entries;
    for (int i = 0; i < 16; ++i)
        entries.push_back({std::uint8_t(i * 16), std::uint8_t(255 - i * 16), std::uint8_t(i * 5), 0});
    return pf::Palette(entries);
}

// The picture the "chart" shows: a value for every image pixel of an endless raster.
std::uint8_t WorldPixel(std::int64_t x, std::int64_t y)
{
    return std::uint8_t(((x * 7 + y * 13) ^ (x * y)) & 0x0F) + 1;
}

// Renders the view image at an origin, only the columns and rows inside the given ranges.
void Render(ChartImage& image, std::int64_t ox, std::int64_t oy, std::int32_t x0, std::int32_t x1, std::int32_t y0,
            std::int32_t y1)
{
    for (std::int32_t y = std::max(y0, 0); y < std::min(y1, image.Rows()); ++y)
        for (std::int32_t x = std::max(x0, 0); x < std::min(x1, image.Stride()); ++x)
            image.Row(y)[x] = WorldPixel(ox + x, oy + y);
}

std::vector<std::uint8_t> Pixels(const ChartImage& image)
{
    std::vector<std::uint8_t> out;
    for (std::int32_t y = 0; y < image.Rows(); ++y)
        out.insert(out.end(), image.Row(y), image.Row(y) + image.Stride());
    return out;
}

} // namespace

TEST(ChartImage, CreatedImagesAreZeroFilledWithAlignedRows)
{
    ChartImage image;
    ASSERT_TRUE(image.Create(13, 5, Sixteen(), false));
    EXPECT_EQ(image.Columns(), 13);
    EXPECT_EQ(image.Stride(), 16);
    EXPECT_EQ(image.Rows(), 5);
    image.Fill({0, 0, 16, 5}, 9);
    // A new image in place of a used one starts at zero again, as the frame charts leave
    // whatever lies beyond a small raster undrawn.
    ASSERT_TRUE(image.Create(7, 3, Sixteen(), true));
    EXPECT_EQ(image.Stride(), 8);
    EXPECT_TRUE(image.IsNight());
    for (std::uint8_t v : Pixels(image))
        ASSERT_EQ(v, 0);
    EXPECT_FALSE(image.Create(0, 3, Sixteen(), false));
    EXPECT_TRUE(image.IsNull());
    EXPECT_EQ(image.Rows(), 0);
    EXPECT_EQ(ChartImage::StrideOf(std::numeric_limits<std::int32_t>::max()) % 4, 0);
}

TEST(ChartImage, ScrollingInPlaceEqualsRedrawingShifted)
{
    // The content moves by (dx, dy); the view's origin moves the other way. After the move
    // only the uncovered strips are rendered, and the result must be a fresh render at the
    // new origin, byte for byte.
    constexpr std::int32_t kCols = 37, kRows = 23;
    struct Case {
        const char* name;
        std::int32_t dx, dy;
    };
    const Case cases[] = {
        {"north 1 (moves down)", 0, 1},         {"south 5 (moves up)", 0, -5},
        {"west 3 (moves right)", 3, 0},         {"east 11 (moves left)", -11, 0},
        {"diagonal down-right", 4, 6},          {"diagonal up-left", -9, -2},
        {"down-left", -1, 22},                  {"up-right", 35, -1},
        {"exactly the height", 0, kRows},       {"exactly the width", -40, 0},
        {"more than the image", 100, -1000},    {"nothing", 0, 0},
        {"int32 extremes", std::numeric_limits<std::int32_t>::min(), std::numeric_limits<std::int32_t>::max()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ChartImage image;
        ASSERT_TRUE(image.Create(kCols, kRows, Sixteen(), false));
        const std::int32_t w = image.Stride(), h = image.Rows();
        const std::int64_t ox = 1000, oy = 2000;
        Render(image, ox, oy, 0, w, 0, h);
        image.Scroll(c.dx, c.dy);
        const std::int64_t nx = ox - c.dx, ny = oy - c.dy;
        // The uncovered strips: columns [0, dx) or [w + dx, w), rows [0, dy) or [h + dy, h).
        const std::int64_t dx = c.dx, dy = c.dy;
        if (dx > 0)
            Render(image, nx, ny, 0, std::int32_t(std::min<std::int64_t>(dx, w)), 0, h);
        if (dx < 0)
            Render(image, nx, ny, std::int32_t(std::max<std::int64_t>(w + dx, 0)), w, 0, h);
        if (dy > 0)
            Render(image, nx, ny, 0, w, 0, std::int32_t(std::min<std::int64_t>(dy, h)));
        if (dy < 0)
            Render(image, nx, ny, 0, w, std::int32_t(std::max<std::int64_t>(h + dy, 0)), h);

        ChartImage fresh;
        ASSERT_TRUE(fresh.Create(kCols, kRows, Sixteen(), false));
        Render(fresh, nx, ny, 0, w, 0, h);
        EXPECT_EQ(Pixels(image), Pixels(fresh));
    }
}

TEST(ChartImage, DrawCopiesTheRectangleToTheSamePlaceInDayOrNightColours)
{
    ChartImage image;
    ASSERT_TRUE(image.Create(20, 10, Sixteen(), false));
    Render(image, 0, 0, 0, image.Stride(), 0, image.Rows());
    QImage target(30, 20, QImage::Format_RGB32);
    target.fill(qRgb(1, 2, 3));
    const pf::Rect r{4, 2, 9, 7}; // exclusive right and bottom: 5 x 5 pixels
    {
        pf::Dc dc(target);
        EXPECT_TRUE(image.Draw(dc, r));
    }
    const pf::ColorTable day = Sixteen().ToColorTable();
    const pf::ColorTable night = Sixteen().NightCopy().ToColorTable();
    for (int y = 0; y < 20; ++y) {
        for (int x = 0; x < 30; ++x) {
            SCOPED_TRACE(pf::Format("%d,%d", x, y));
            const bool inside = x >= r.left && x < r.right && y >= r.top && y < r.bottom;
            ASSERT_EQ(target.pixel(x, y), inside ? day[image.Row(y)[x]] : qRgb(1, 2, 3));
        }
    }
    image.UseNight(true);
    {
        pf::Dc dc(target);
        image.Draw(dc, {0, 0, 1, 1});
    }
    EXPECT_EQ(target.pixel(0, 0), night[image.Row(0)[0]]);
}

TEST(ChartImage, ManyScrollsOfTheRingShowWhatMovingThePixelsShows)
{
    // The ring moves its origin round and round (past the end of its pages, to every
    // alignment); a plain buffer scrolled by moving its pixels is the reference, for the
    // rows read back and for the copy into a drawing context, whose source rows must lie
    // at 4-byte boundaries whatever the origin.
    constexpr std::int32_t kCols = 301, kRows = 97;
    ChartImage image;
    ASSERT_TRUE(image.Create(kCols, kRows, Sixteen(), false));
    EXPECT_TRUE(image.IsRing());
    const std::int32_t w = image.Stride(), h = image.Rows();
    Render(image, 0, 0, 0, w, 0, h);
    std::vector<std::uint8_t> plain = Pixels(image);
    const pf::ColorTable day = Sixteen().ToColorTable();
    std::uint32_t seed = 12345;
    auto next = [&](std::int32_t range) {
        seed = seed * 1103515245u + 12345u;
        return std::int32_t((seed >> 8) % std::uint32_t(2 * range + 1)) - range;
    };
    for (int step = 0; step < 400; ++step) {
        SCOPED_TRACE(step);
        const std::int32_t dx = step % 5 == 0 ? 0 : next(w / 3), dy = step % 7 == 0 ? 0 : next(h / 2);
        image.Scroll(dx, dy);
        ChartImage::ScrollPixels(plain.data(), w, w, h, dx, dy);
        // A new strip where the chart would render one: a byte of the step's own.
        const std::int32_t x0 = dx > 0 ? 0 : w + dx, y0 = dy > 0 ? 0 : h + dy;
        image.Fill({x0, 0, x0 + std::abs(dx), h}, std::uint8_t(step));
        image.Fill({0, y0, w, y0 + std::abs(dy)}, std::uint8_t(step));
        for (std::int32_t y = 0; y < h; ++y) {
            for (std::int32_t x = 0; x < w; ++x)
                if ((x >= x0 && x < x0 + std::abs(dx)) || (y >= y0 && y < y0 + std::abs(dy)))
                    plain[std::size_t(y) * std::size_t(w) + std::size_t(x)] = std::uint8_t(step);
        }
        ASSERT_EQ(Pixels(image), plain);
        if (step % 37 != 0)
            continue;
        QImage target(w + 6, h + 4, QImage::Format_RGB32);
        target.fill(qRgb(1, 2, 3));
        {
            pf::Dc dc(target);
            image.Draw(dc, {-3, 1, w + 5, h - 1});
        }
        for (std::int32_t y = 0; y < h + 4; ++y)
            for (std::int32_t x = 0; x < w + 6; ++x) {
                const bool inside = x < w && y >= 1 && y < h - 1;
                const QRgb want = inside ? day[plain[std::size_t(y) * std::size_t(w) + std::size_t(x)]] : qRgb(1, 2, 3);
                ASSERT_EQ(target.pixel(x, y), want) << x << "," << y;
            }
    }
    // Moved, the image keeps its ring and pixels.
    ChartImage moved = std::move(image);
    EXPECT_TRUE(image.IsNull());
    EXPECT_EQ(Pixels(moved), plain);
}

TEST(ChartImage, BitmapHeaderMakesABmpThatAnIndependentReaderDecodes)
{
    // A top-down 8-bit BMP built from the header and colour table as a QuickView file
    // uses them; Pillow reads it back pixel for pixel.
    ChartImage image;
    ASSERT_TRUE(image.Create(10, 6, Sixteen(), false));
    Render(image, 3, 5, 0, image.Stride(), 0, image.Rows());
    const ChartBitmapInfo info = ChartBitmapInfo::ForImage(image.Stride(), image.Rows(), 16);
    const auto header = info.HeaderBytes();
    ASSERT_EQ(header.size(), 40u);
    EXPECT_EQ(info.Bytes().size(), 40u + 2 * 16);
    EXPECT_EQ(info.colorIndices[15], 15);

    std::vector<std::uint8_t> file{'B', 'M'};
    const std::uint32_t pixelOffset = 14 + 40 + 1024;
    const std::uint32_t size = pixelOffset + std::uint32_t(image.Stride() * image.Rows());
    auto put32 = [&](std::uint32_t v) {
        for (int i = 0; i < 4; ++i)
            file.push_back(std::uint8_t(v >> (8 * i)));
    };
    put32(size);
    put32(0);
    put32(pixelOffset);
    file.insert(file.end(), header.begin(), header.end());
    for (int i = 0; i < 256; ++i) {
        const pf::PaletteEntry e = i < 16 ? Sixteen().Entry(i) : pf::PaletteEntry{};
        file.insert(file.end(), {e.blue, e.green, e.red, 0});
    }
    const auto pixels = Pixels(image);
    file.insert(file.end(), pixels.begin(), pixels.end());
    const auto path = helmora::test::TestDir() / "view.bmp";
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(file.data()), std::streamsize(file.size()));

    const std::string script =
        "import sys\nfrom PIL import Image\nim = Image.open(sys.argv[1])\n"
        "print(im.mode, im.size[0], im.size[1])\n"
        "print(' '.join(str(v) for v in im.getdata()))\n";
    auto result = helmora::test::RunProcess({helmora::test::Python(), "-c", script, path.string()});
    ASSERT_EQ(result.exitCode, 0) << result.err;
    std::string expected = pf::Format("P %d %d\n", image.Stride(), image.Rows());
    for (std::size_t i = 0; i < pixels.size(); ++i)
        expected += (i ? " " : "") + std::to_string(pixels[i]);
    EXPECT_EQ(result.out, expected + "\n");
}

TEST(ChartImage, NearestPaletteEntry)
{
    // The plotting grid's palette: black, white, black. A tie keeps the lowest index.
    const pf::Palette grid({{0, 0, 0, 0}, {255, 255, 255, 0}, {0, 0, 0, 0}});
    struct Case {
        pf::COLORREF colour;
        std::int32_t index;
    };
    const Case cases[] = {
        {pf::RGB(0, 0, 0), 0},
        {pf::RGB(255, 255, 255), 1},
        {pf::RGB(127, 127, 127), 0},
        {pf::RGB(128, 128, 128), 1},
        {pf::RGB(250, 0, 250), 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.colour);
        EXPECT_EQ(NearestPaletteIndex(grid, c.colour), c.index);
    }
    EXPECT_EQ(NearestPaletteIndex(pf::Palette(), pf::RGB(1, 2, 3)), 0);
}
