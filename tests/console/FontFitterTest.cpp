// The font-fitting engine and the text pane's two-field fit, with fake measurers.
#include "console/FontFitter.h"
#include "console/TextDockPane.h"

#include <cstdlib>
#include <span>

#include <gtest/gtest.h>

using console::FitPolicy;
using console::FontFitter;

namespace {

// A pane of two items whose dimension grows with the magnitude of each field: the label
// of 4 characters, the value of 8, each character |field| / 2 pixels, plus 21.
std::int32_t TwoItemWidth(std::span<const std::int32_t> c)
{
    return 4 * std::abs(c[0]) / 2 + 8 * std::abs(c[1]) / 2 + 21;
}

} // namespace

TEST(FontFitter, RatioOfOneDoesNothing)
{
    std::int32_t fields[2] = {-15, -15};
    int measures = 0;
    const int n = FontFitter::Pass(fields, 100, 100, FitPolicy{false}, [&](std::span<const std::int32_t> c) {
        ++measures;
        return TwoItemWidth(c);
    });
    EXPECT_EQ(n, 0);
    EXPECT_EQ(measures, 0);
    EXPECT_EQ(fields[0], -15);
    EXPECT_EQ(fields[1], -15);
}

TEST(FontFitter, ZeroFieldStartsAtMinusOne)
{
    std::int32_t fields[2] = {0, 0};
    FontFitter::Pass(fields, 50, 50, FitPolicy{true}, TwoItemWidth);
    EXPECT_EQ(fields[0], -1);
    EXPECT_EQ(fields[1], -1);
}

TEST(FontFitter, GrowAndShrinkEndJustInside)
{
    struct Case {
        const char* name;
        std::int32_t start;
        double factor; // new size / fitted size
        bool widthPass;
    };
    const Case cases[] = {
        {"grow height x3", -15, 3.0, false}, {"grow width x4", 8, 4.0, true},
        {"shrink height /2", -30, 0.5, false}, {"shrink width /3", -12, 1.0 / 3, true},
        {"grow a little", -15, 1.07, false},  {"shrink a little", -15, 0.93, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::int32_t fields[2] = {c.start, c.start};
        const std::int32_t fitted = TwoItemWidth(fields);
        const std::int32_t target = std::int32_t(fitted * c.factor);
        FontFitter::Pass(fields, target, fitted, FitPolicy{c.widthPass}, TwoItemWidth);
        const std::int32_t m = TwoItemWidth(fields);
        EXPECT_LE(m, target);
        // One step more of every field reaches the new size or passes it.
        std::int32_t more[2] = {fields[0] + (fields[0] < 0 ? -1 : 1), fields[1] + (fields[1] < 0 ? -1 : 1)};
        EXPECT_GE(TwoItemWidth(more), target) << fields[0] << " " << fields[1];
        EXPECT_EQ(fields[0] < 0, c.start < 0) << "the sign is the field's own";
    }
}

TEST(FontFitter, MeasurerThatStopsGrowingEnds)
{
    struct Case {
        const char* name;
        bool widthPass;
        std::int32_t start;
    };
    for (const Case& c : {Case{"width pass", true, 10}, Case{"height pass", false, -15}}) {
        SCOPED_TRACE(c.name);
        std::int32_t fields[2] = {c.start, c.start};
        int measures = 0;
        // A face that stops growing at 40 pixels.
        const int n = FontFitter::Pass(fields, 5000, 100, FitPolicy{c.widthPass}, [&](std::span<const std::int32_t> f) {
            ++measures;
            return std::min<std::int32_t>(200, TwoItemWidth(f));
        });
        EXPECT_EQ(n, measures);
        EXPECT_LE(measures, FontFitter::kMaxSteps + 2);
        for (const std::int32_t f : fields) {
            EXPECT_LE(std::abs(f), FontFitter::kMaxField);
            EXPECT_GE(std::abs(f), 1);
        }
    }
}

TEST(FontFitter, NeverGrowingMeasurerAtSmallFieldsKeepsHeights)
{
    // Heights within -1..1 cannot grow: the height pass keeps the heights it had.
    std::int32_t fields[2] = {-1, 1};
    FontFitter::Pass(fields, 120, 100, FitPolicy{false}, [](std::span<const std::int32_t>) { return 10; });
    EXPECT_EQ(fields[0], -1);
    EXPECT_EQ(fields[1], 1);
}

TEST(FontFitter, ScaledRoundsHalfAwayFromZero)
{
    EXPECT_EQ(FontFitter::Scaled(-15, 0.5), -8);
    EXPECT_EQ(FontFitter::Scaled(15, 0.5), 8);
    EXPECT_EQ(FontFitter::Scaled(-15, 1e9), -FontFitter::kMaxField);
}

TEST(TextPaneFit, FakeMeasurerBothPasses)
{
    // width = characters x |height| / 2 (or |width| when set), height = |height|.
    const TextMeasurer fake = [](const pf::LogFont& f, std::string_view t) {
        const std::int32_t per = f.width != 0 ? std::abs(f.width) : std::abs(f.height) / 2;
        return pf::Size{std::int32_t(t.size()) * per, std::abs(f.height)};
    };
    pf::LogFont label = DefaultPaneFont(), value = DefaultPaneFont();
    const pf::Size l = fake(label, "SOG:"), v = fake(value, "12.3 kts");
    const TextPaneLayout fitted = ComputeTextPaneLayout(true, false, l, v);
    const pf::Size newSize{fitted.width * 2, fitted.height * 2};
    FitTextPaneFonts(label, value, "SOG:", "12.3 kts", false, newSize, {fitted.width, fitted.height}, fake);
    const pf::Size l2 = fake(label, "SOG:"), v2 = fake(value, "12.3 kts");
    const TextPaneLayout now = ComputeTextPaneLayout(true, false, l2, v2);
    EXPECT_LE(now.width, newSize.cx);
    EXPECT_LE(now.height, newSize.cy);
    EXPECT_GT(now.width, fitted.width);
    EXPECT_GT(now.height, fitted.height);
    EXPECT_LT(label.height, -15) << "the heights grew by their sign";
}

TEST(FontFitter, PolicyOfTheFirstStepTowardZero)
{
    // Halved: the candidates are 1 and -10. The text panes' first step leaves the 1; the
    // position panes' takes every candidate that is not 0.
    struct Case {
        const char* name;
        FitPolicy policy;
        std::int32_t first, second;
    };
    const Case cases[] = {
        {"text pane width pass", FitPolicy{true}, 1, -6},
        {"position pane", FitPolicy{true, true}, 0, -7},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::int32_t fields[2] = {2, -20};
        FontFitter::Pass(fields, 50, 100, c.policy, TwoItemWidth);
        EXPECT_EQ(fields[0], c.first);
        EXPECT_EQ(fields[1], c.second);
    }
}

TEST(FontFitter, SingleItemKeepsACandidateWithinOne)
{
    // One item 10 pixels per unit of its field plus 20; the field -2 scaled by 0.6 is -1,
    // which measures 30, below the new 36: it cannot step and is kept. The text panes'
    // height pass keeps the field it had instead.
    auto measure = [](std::span<const std::int32_t> c) { return 10 * std::abs(c[0]) + 20; };
    std::int32_t single[1] = {-2};
    FontFitter::Pass(single, 36, 60, FitPolicy{false, false, true}, measure);
    EXPECT_EQ(single[0], -1);
    std::int32_t height[1] = {-2};
    FontFitter::Pass(height, 36, 60, FitPolicy{false}, measure);
    EXPECT_EQ(height[0], -2);
    // Growing past 1, a single item steps only candidates past a magnitude of 1 and
    // steps back once it reaches the new size: 3 x 1.6 = 5 (70), 6 (80) reaches 80.
    std::int32_t grow[1] = {3};
    FontFitter::Pass(grow, 80, 50, FitPolicy{false, false, true}, measure);
    EXPECT_EQ(grow[0], 5);
}
