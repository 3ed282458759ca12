// The night palette and the clipped line, the latter against shapely.
#include "model/core/DrawHelpers.h"

#include <cmath>
#include <random>
#include <vector>
#include <sstream>

#include <QImage>

#include <gtest/gtest.h>

#include "platform/core/Text.h"
#include "platform/gui/Dc.h"
#include "tests/support/Subprocess.h"
#include "tests/support/TestEnv.h"

namespace {

using Segment = std::pair<pf::Point, pf::Point>;

std::vector<std::string> Split(const std::string& s, char sep)
{
    std::vector<std::string> out;
    std::string cur;
    std::istringstream in(s);
    while (std::getline(in, cur, sep))
        out.push_back(cur);
    return out;
}

} // namespace

TEST(CreateNightPalette, HalvesEveryChannelAndKeepsCountAndFlags)
{
    const pf::Palette day({{255, 128, 1, 0x00}, {0, 0, 0, 0x04}, {1, 2, 3, 0x02}, {254, 255, 129, 0x01}});
    const pf::Palette night = CreateNightPalette(day);
    ASSERT_EQ(night.Count(), day.Count());
    EXPECT_EQ(night.Version(), 0x300);
    EXPECT_EQ(night.Entry(0), (pf::PaletteEntry{127, 64, 0, 0x00}));
    EXPECT_EQ(night.Entry(1), (pf::PaletteEntry{0, 0, 0, 0x04}));
    EXPECT_EQ(night.Entry(2), (pf::PaletteEntry{0, 1, 1, 0x02}));
    EXPECT_EQ(night.Entry(3), (pf::PaletteEntry{127, 127, 64, 0x01}));
    EXPECT_EQ(CreateNightPalette(pf::Palette()).Count(), 0);
    // The grid's three colours.
    EXPECT_EQ(CreateNightPalette(pf::Palette({{255, 255, 255, 0}, {0, 0, 0, 0}, {192, 192, 192, 0}})).Entry(2),
              (pf::PaletteEntry{96, 96, 96, 0}));
}

TEST(DrawClippedLine, HandCheckedCases)
{
    const pf::Rect r{0, 0, 20, 10};
    struct Case {
        const char* name;
        pf::Rect clip;
        pf::Point a, b;
        std::optional<Segment> expected;
    };
    const Case cases[] = {
        {"through both sides", r, {-10, 5}, {30, 5}, Segment{{0, 5}, {20, 5}}},
        {"reversed", r, {30, 5}, {-10, 5}, Segment{{20, 5}, {0, 5}}},
        {"wholly inside", r, {2, 3}, {15, 8}, Segment{{2, 3}, {15, 8}}},
        {"wholly left", r, {-10, 2}, {-1, 8}, std::nullopt},
        {"wholly below", r, {0, 11}, {20, 30}, std::nullopt},
        {"wholly right, parallel", r, {21, 0}, {21, 10}, std::nullopt},
        {"vertical on the left edge", r, {0, -5}, {0, 15}, Segment{{0, 0}, {0, 10}}},
        {"vertical on the right edge (included)", r, {20, -5}, {20, 15}, Segment{{20, 0}, {20, 10}}},
        {"horizontal on the bottom edge (included)", r, {-3, 10}, {25, 10}, Segment{{0, 10}, {20, 10}}},
        {"through a corner", r, {-5, -5}, {5, 5}, Segment{{0, 0}, {5, 5}}},
        {"touching only a corner", r, {-5, 5}, {5, -5}, Segment{{0, 0}, {0, 0}}},
        {"missing a corner", r, {-10, 5}, {5, -10}, std::nullopt},
        {"degenerate inside", r, {4, 4}, {4, 4}, Segment{{4, 4}, {4, 4}}},
        {"degenerate on the edge", r, {20, 10}, {20, 10}, Segment{{20, 10}, {20, 10}}},
        {"degenerate outside", r, {21, 4}, {21, 4}, std::nullopt},
        // Entering at y = -5 + 11/6 = -3.17: truncated toward zero to -3, not down to -4.
        {"truncation toward zero", {-20, -20, 20, 20}, {-30, -5}, {30, 6}, Segment{{-20, -3}, {20, 4}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto got = ClipSegment(c.clip, c.a.x, c.a.y, c.b.x, c.b.y);
        ASSERT_EQ(got.has_value(), c.expected.has_value());
        if (got) {
            EXPECT_EQ(got->first, c.expected->first);
            EXPECT_EQ(got->second, c.expected->second);
        }
    }
}

TEST(DrawClippedLine, AgreesWithShapelyOnRandomSegments)
{
    struct Input {
        pf::Rect clip;
        pf::Point a, b;
    };
    std::mt19937 rng(20240611);
    auto coord = [&](int lo, int hi) { return lo + int(rng() % unsigned(hi - lo + 1)); };
    std::vector<Input> inputs;
    std::string text;
    while (inputs.size() < 2000) {
        Input in;
        const int l = coord(-200, 200), t = coord(-200, 200);
        in.clip = {l, t, l + coord(1, 300), t + coord(1, 300)};
        in.a = {coord(-600, 600), coord(-600, 600)};
        in.b = {coord(-600, 600), coord(-600, 600)};
        if (in.a == in.b)
            continue; // degenerate segments are in the hand table
        inputs.push_back(in);
        text += pf::Format("%d %d %d %d %d %d %d %d\n", in.clip.left, in.clip.top, in.clip.right, in.clip.bottom,
                           in.a.x, in.a.y, in.b.x, in.b.y);
    }
    const auto script = helmora::test::SourceDir() / "tests/model/oracle/clip_segments.py";
    helmora::test::ProcessOptions options;
    options.input = text;
    const auto result = helmora::test::RunProcess({helmora::test::Python(), script.string()}, options);
    ASSERT_EQ(result.exitCode, 0) << result.err;
    const std::vector<std::string> lines = Split(result.out, '\n');
    ASSERT_GE(lines.size(), inputs.size());

    int visible = 0, partial = 0;
    for (std::size_t i = 0; i < inputs.size(); ++i) {
        const Input& in = inputs[i];
        SCOPED_TRACE(pf::Format("case %zu: clip (%d %d %d %d), (%d %d)-(%d %d); shapely: ", i, in.clip.left,
                                in.clip.top, in.clip.right, in.clip.bottom, in.a.x, in.a.y, in.b.x, in.b.y) +
                     lines[i]);
        const auto got = ClipSegment(in.clip, in.a.x, in.a.y, in.b.x, in.b.y);
        const std::vector<std::string> f = Split(lines[i], ' ');
        ASSERT_FALSE(f.empty());
        if (f[0] == "E") {
            EXPECT_FALSE(got.has_value());
            continue;
        }
        ASSERT_TRUE(got.has_value());
        ++visible;
        std::vector<double> v;
        for (std::size_t k = 1; k < f.size(); ++k)
            v.push_back(pf::ParseDouble(f[k]).value());
        if (f[0] == "P")
            v = {v[0], v[1], v[0], v[1]};
        ASSERT_EQ(v.size(), 4u) << lines[i];
        // Our end points are the exact ones truncated toward zero: within one pixel (shapely's
        // own rounding allowed for).
        constexpr double kPixel = 1.0 + 1e-9;
        EXPECT_LT(std::abs(got->first.x - v[0]), kPixel);
        EXPECT_LT(std::abs(got->first.y - v[1]), kPixel);
        EXPECT_LT(std::abs(got->second.x - v[2]), kPixel);
        EXPECT_LT(std::abs(got->second.y - v[3]), kPixel);
        // Truncated toward zero: never further from zero than the exact point.
        EXPECT_LE(std::abs(got->first.x), std::abs(v[0]) + 1e-9);
        EXPECT_LE(std::abs(got->second.y), std::abs(v[3]) + 1e-9);
        if (!(got->first == in.a) || !(got->second == in.b))
            ++partial;
    }
    // The random cases must exercise clipping, not only misses.
    EXPECT_GT(visible, 300);
    EXPECT_GT(partial, 200);
}

TEST(DrawClippedLine, DrawsOnlyTheClippedPartWithTheCurrentPen)
{
    QImage img(40, 30, QImage::Format_RGB32);
    img.fill(qRgb(255, 255, 255));
    {
        pf::Dc dc(img);
        pf::ScopedSelect pen(dc, pf::Pen::Solid(1, 0x0000FF));
        DrawClippedLine(dc, {5, 5, 30, 20}, -50, 10, 100, 10);
        DrawClippedLine(dc, {5, 5, 30, 20}, 0, 0, 3, 25); // outside: nothing
    }
    int painted = 0;
    for (int y = 0; y < 30; ++y)
        for (int x = 0; x < 40; ++x)
            if (img.pixel(x, y) != qRgb(255, 255, 255)) {
                ++painted;
                EXPECT_EQ(y, 10);
                EXPECT_EQ(img.pixel(x, y), qRgb(255, 0, 0));
                EXPECT_GE(x, 5);
                EXPECT_LT(x, 30); // the line to (30, 10) leaves out its last pixel
            }
    EXPECT_EQ(painted, 25);
}

// A window drawn in parts, or moved with what it shows and drawn anew, must show the
// pixels of one drawn whole: the line's pixels depend on the segment alone, never on the
// rectangle it is clipped to. Segments short and long (pieces), reaching far outside,
// with one-pixel and wide pens, drawn whole, in tiles, and moved by an offset.
TEST(DrawClippedLine, ThePixelsDoNotDependOnTheClipRectangle)
{
    constexpr int kW = 160, kH = 120;
    const auto draw = [](QImage& img, int width, const std::vector<pf::Rect>& clips, pf::Point offset,
                         const std::vector<Segment>& segments) {
        img.fill(qRgb(255, 255, 255));
        pf::Dc dc(img);
        pf::ScopedSelect pen(dc, pf::Pen::Solid(width, 0x0000FF));
        for (const pf::Rect& clip : clips) {
            dc.SetClipRect(clip);
            for (const auto& [a, b] : segments)
                DrawClippedLine(dc, clip, a.x + offset.x, a.y + offset.y, b.x + offset.x, b.y + offset.y);
        }
    };
    std::mt19937 random(75);
    std::uniform_int_distribution<int> near(-60, kW + 60), far(-9000, 9000);
    std::vector<Segment> segments = {{{-5000, 17}, {7000, 103}}, {{13, -2600}, {151, 4100}},
                                     {{-1200, -900}, {1300, 1000}}, {{20, 20}, {140, 100}},
                                     {{80, 60}, {80, 60}}};
    for (int i = 0; i < 40; ++i)
        segments.push_back({{near(random), near(random)}, {i % 2 ? far(random) : near(random), far(random)}});
    const std::vector<pf::Rect> tiles = {{0, 0, 37, kH}, {37, 0, kW, 51}, {37, 51, 101, kH}, {101, 51, kW, kH}};
    for (const int width : {1, 2, 3}) {
        SCOPED_TRACE(width);
        QImage whole(kW, kH, QImage::Format_RGB32), parts(kW, kH, QImage::Format_RGB32);
        draw(whole, width, {{0, 0, kW, kH}}, {0, 0}, segments);
        draw(parts, width, tiles, {0, 0}, segments);
        EXPECT_EQ(whole, parts);
        // Moved by (-23, 14): what stays in the window is the first picture moved.
        QImage moved(kW, kH, QImage::Format_RGB32);
        draw(moved, width, {{0, 0, kW, kH}}, {-23, 14}, segments);
        for (int y = 14; y < kH; ++y)
            for (int x = 0; x < kW - 23; ++x)
                ASSERT_EQ(moved.pixel(x, y), whole.pixel(x + 23, y - 14)) << x << " " << y;
    }
}
