// The grid's line spacing, its label texts and its fonts.
#include "charts/core/ChartGrid.h"

#include <gtest/gtest.h>

// Checks the chart grid's pure helpers against tables of inputs and expected results, then a
// grid's fonts, then the main frame rectangle. The frame test changes process-wide state through
// setters, so the order of its calls matters.
TEST(GridStep, EachRowAppliesWhenTheSpanStrictlyExceedsItsBound)
{
    struct Case {
        double span;
        double stepMinutes;
    };
    // Values on a bound fall to the finer row: 90.0001 gives 1800 minutes but 90.0 gives 600. A
    // zero span still gets the finest step, 0.1.
    const Case cases[] = {
        {180.0, 1800}, {90.0001, 1800}, {90.0, 600},  {30.0001, 600}, {30.0, 300}, {15.0, 120},
        {6.0, 60},     {3.0, 30},       {1.5, 10},    {0.5, 5},       {0.25, 2},   {0.1, 1},
        {0.05, 0.5},   {0.025, 0.25},   {0.0101, 0.25}, {0.01, 0.1},  {0.0, 0.1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.span);
        // The step comes back in degrees, so it is scaled to minutes; the tolerance absorbs
        // rounding in fractions such as 0.1 / 60.
        EXPECT_NEAR(GridStepForSpan(c.span) * 60.0, c.stepMinutes, 1e-9);
    }
}

TEST(GridLabels, DegreesMinutesHundredthsAndTheHemisphereLetter)
{
    struct Case {
        bool longitude;
        double value; // degrees, longitude west-positive
        const char* text;
    };
    // Hundredths appear only when the minutes are not whole. At 0 and at 180 either way a blank
    // replaces the letter, keeping the label's length, while the poles keep theirs.
    const Case cases[] = {
        {true, 122.5, "122 30 W"},
        {true, 0.25 / 60.0, "000 00.25 W"},
        {true, -0.25 / 60.0, "000 00.25 E"},
        {true, -75.0 - 10.0 / 60.0, "075 10 E"},
        {true, 0.0, "000 00  "},
        {true, 180.0, "180 00  "},
        {true, -180.0, "180 00  "},
        {true, 179.5, "179 30 W"},
        // A line a rounding error short of a whole minute keeps that minute.
        {true, 5.0 / 60.0 - 1e-12, "000 05 W"},
        {false, -5.0, "05 00 S"},
        {false, 47.5, "47 30 N"},
        {false, 0.0, "00 00  "},
        {false, 89.0 + 0.1 / 60.0, "89 00.10 N"},
        {false, -90.0, "90 00 S"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(c.longitude ? GridLongitudeLabel(c.value) : GridLatitudeLabel(c.value), c.text);
    }
}

TEST(GridLabels, FontsAreAFiftiethOfTheScreenHighAndTheLongitudeFontRunsDownwards)
{
    // 1080 / 50 is 21.6, and the fraction is dropped.
    EXPECT_EQ(GridLabelFontHeight(1080), 21);
    EXPECT_EQ(GridLabelFontHeight(600), 12);
    const ChartGrid grid(21);
    EXPECT_EQ(grid.LabelFontHeight(), 21);
    EXPECT_EQ(grid.LabelHalfHeight(), 10);
    // A positive height is the cell height: the line height of the text.
    EXPECT_LE(grid.LabelFont().Metrics().height, 21);
    EXPECT_GE(grid.LabelFont().Metrics().height, 19);
    EXPECT_EQ(grid.LabelFont().GetLogFont().faceName, "Arial");
    EXPECT_EQ(grid.LabelFont().GetLogFont().escapement, 0);
    // Escapement counts tenths of a degree counterclockwise, so 2700 is 270 degrees and the text
    // reads downwards.
    EXPECT_EQ(grid.RotatedLabelFont().GetLogFont().escapement, 2700);
    EXPECT_DOUBLE_EQ(grid.RotatedLabelFont().AngleDegrees(), 270.0);
}

TEST(GridFrame, TheStandInSizeAnswersUntilTheShellInstallsItsFrame)
{
    SetMainFrameClientSize({640, 480});
    EXPECT_EQ(MainFrameClientRect(), (pf::Rect{0, 0, 640, 480}));
    SetMainFrameClientRectSource([] { return pf::Rect{0, 0, 1920, 1000}; });
    EXPECT_EQ(MainFrameClientRect(), (pf::Rect{0, 0, 1920, 1000}));
    // An empty source uninstalls the callback, and the size set earlier answers again.
    SetMainFrameClientRectSource({});
    EXPECT_EQ(MainFrameClientRect(), (pf::Rect{0, 0, 640, 480}));
    // The size outlives this test, so later tests in the same process see 1024 by 768.
    SetMainFrameClientSize({1024, 768});
}
