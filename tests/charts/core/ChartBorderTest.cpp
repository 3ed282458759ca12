// The border geometry of a first view: whether a box of image pixels shows anything inside
// a border, and the border's top-left-most point.
#include "charts/core/ChartBorder.h"

#include <gtest/gtest.h>

namespace {

// A raster of 1000 x 600 turned by about 30 degrees on white paper: its corners lie
// outside the border, which touches the raster's edges at four points.
const std::vector<pf::Point> kTurned{{300, 0}, {1000, 400}, {700, 600}, {0, 200}};

TEST(ChartBorder, ABoxMeetsTheBorderWhenAnyOfItsPixelsLiesInsideOrOnIt)
{
    struct Case {
        const char* name;
        pf::Rect box;
        bool meets;
    };
    const Case cases[] = {
        {"the raster's top-left corner", {0, 0, 100, 100}, false},
        {"the corner up to the pixel before the edge", {0, 0, 150, 101}, false},
        {"the corner up to a pixel on the edge", {0, 0, 151, 101}, true},
        {"the top-right corner", {850, 0, 1000, 100}, false},
        {"the bottom-left corner", {0, 450, 200, 600}, false},
        {"a vertex in the box", {250, -50, 350, 20}, true},
        {"an edge across the box, no vertex in it", {100, 50, 400, 120}, true},
        {"wholly inside", {450, 250, 550, 350}, true},
        {"the whole raster and more", {-100, -100, 1100, 700}, true},
        {"one pixel on a vertex", {300, 0, 301, 1}, true},
        {"one pixel beside a vertex, outside", {299, 0, 300, 1}, false},
        {"a column crossing the border", {500, -1000, 501, 1000}, true},
        {"an empty box inside", {500, 300, 500, 300}, false},
        {"far to the left", {-5000, 0, -4000, 600}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(BoxMeetsBorder(c.box, kTurned), c.meets);
    }
}

TEST(ChartBorder, ABorderOfFewerThanThreePointsIsMetByAnyBox)
{
    EXPECT_TRUE(BoxMeetsBorder({0, 0, 10, 10}, {}));
    EXPECT_TRUE(BoxMeetsBorder({0, 0, 10, 10}, {{500, 500}, {600, 600}}));
}

TEST(ChartBorder, ANotchedBorderIsMissedByABoxInItsNotch)
{
    // A U: the box in the gap between the arms touches no edge and lies outside.
    const std::vector<pf::Point> u{{0, 0}, {100, 0}, {100, 300}, {200, 300}, {200, 0},
                                   {300, 0}, {300, 400}, {0, 400}};
    EXPECT_FALSE(BoxMeetsBorder({120, 10, 180, 280}, u));
    EXPECT_TRUE(BoxMeetsBorder({120, 10, 180, 301}, u));
    EXPECT_TRUE(BoxMeetsBorder({10, 10, 90, 390}, u));
}

TEST(ChartBorder, TheTopLeftMostPointHasTheLeastSumAndOnATieTheLeastY)
{
    EXPECT_EQ(TopLeftMostPoint(kTurned), (pf::Point{0, 200}));
    // A diamond: its top and left points lie on one diagonal.
    EXPECT_EQ(TopLeftMostPoint({{500, 100}, {900, 500}, {500, 900}, {100, 500}}), (pf::Point{500, 100}));
    EXPECT_EQ(TopLeftMostPoint({{40, 30}}), (pf::Point{40, 30}));
    EXPECT_EQ(TopLeftMostPoint({}), (pf::Point{0, 0}));
}

} // namespace
