// The chart view's geometry, invalidation and title.
#include "tests/app/ChartViewFixture.h"

#include "charts/manager/InstalledChart.h"
#include "platform/widgets/Document.h"

#include <string>

namespace helmora::test {
namespace {

// Resizes one open view and compares the geometry it derives from each size. The numbers fit a
// step of a sixth of each side, at least 50, a tolerance of a sixteenth of the shorter side, at
// least 10, and a centre at the halves rounded down.
TEST_F(ChartViewTest, GeometryFollowsTheClientSize)
{
    CCorvexView* view = Open(GridRecord());
    ASSERT_TRUE(view);
    struct Case {
        int w, h;
        pf::Size step;
        int tolerance;
        pf::Point center;
    };
    // The shorter side decides the tolerance: 200 x 300 gives 200 / 16 = 12, where the height
    // would give 18.
    const Case cases[] = {
        {200, 300, {50, 50}, 12, {100, 150}},        // 200 / 6 = 33 is raised to 50
        {400, 120, {66, 50}, 10, {200, 60}},         // 120 / 16 = 7 is raised to 10
        {1280, 1024, {213, 170}, 64, {640, 512}},
        {201, 121, {50, 50}, 10, {100, 60}},          // integer halves
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.w) + " x " + std::to_string(c.h));
        SetClientSize(*view, c.w, c.h);
        ASSERT_EQ(view->width(), c.w);
        ASSERT_EQ(view->height(), c.h);
        EXPECT_EQ(view->ClientRect(), (pf::Rect{0, 0, c.w, c.h}));
        EXPECT_EQ(view->m_scrollStep, c.step);
        EXPECT_EQ(view->m_autoScrollTolerance, c.tolerance);
        EXPECT_EQ(view->m_center, c.center);
        // The chart's image takes the edges as inclusive: one column and one row more.
        EXPECT_EQ(view->Chart()->Image().Columns(), c.w + 1);
        EXPECT_EQ(view->Chart()->Image().Rows(), c.h + 1);
    }
}

TEST_F(ChartViewTest, InvalidatedRectanglesAreClampedAndNullMeansTheClient)
{
    CCorvexView* view = Open(GridRecord());
    ASSERT_TRUE(view);
    SetClientSize(*view, 300, 200);
    // Recording starts after the resize, so the count of two below covers just the two calls.
    view->RecordInvalidations(true);
    // Each coordinate is limited to -4000 .. 4000 on its own: bottom 4001 becomes 4000, while top
    // 50 passes unchanged.
    const pf::Rect far{-100000, 50, 100000, 4001};
    view->InvalidateObjectRect(&far);
    view->InvalidateObjectRect(nullptr);
    const auto handed = view->TakeInvalidated();
    ASSERT_EQ(handed.size(), 2u);
    EXPECT_EQ(handed[0], (pf::Rect{-4000, 50, 4000, 4000}));
    EXPECT_EQ(handed[1], (pf::Rect{0, 0, 300, 200}));

    pf::Rect r{10, 10, 20, 20};
    // The point moves just the sides it lies beyond: (5, 30) takes left from 10 to 5 and bottom
    // from 20 to 30. The next point, (25, 15), moves the right side alone, as 15 is already
    // between 10 and 30.
    CCorvexView::ExtendRect(r, 5, 30);
    EXPECT_EQ(r, (pf::Rect{5, 10, 20, 30}));
    CCorvexView::ExtendRect(r, 25, 15);
    EXPECT_EQ(r, (pf::Rect{5, 10, 25, 30}));
}

TEST_F(ChartViewTest, TitleOfThePlottingGrid)
{
    CCorvexView* view = Open(GridRecord());
    ASSERT_TRUE(view);
    EXPECT_EQ(view->GetDocument()->GetTitle(), "<Grid> - 1:2500 (1:2500)  Plotting Grid");
}

TEST_F(ChartViewTest, TitleCutsTheRecordNameAtItsFirstDash)
{
    CCorvexView* view = Open(GridRecord());
    ASSERT_TRUE(view);
    CInstalledChart* record = view->Chart()->Record();
    const std::string kept = record->m_name;
    struct Case {
        std::string name;
        std::string title;
    };
    // What follows the dash keeps its own leading space, hence two spaces before "Title" and one
    // before "Leading". The limit of 8 counts bytes: "AB" and three two-byte letters make exactly
    // 8 and stay whole.
    const Case cases[] = {
        {"12345 - Title (NOAA Raster)", "12345 - 1:2500 (1:2500)  Title (NOAA Raster)"},
        {"NoDashAtAll", "NoDashA - 1:2500 (1:2500) "},          // the first 7, no rest
        {"-Leading", " - 1:2500 (1:2500) Leading"},              // an empty number
        {"ABCDEFGHIJKL - Long", "ABCDEFGH - 1:2500 (1:2500)  Long"},  // at most 8
        // The 8th byte falls inside the second byte of "é": the cut keeps whole characters.
        {"ABCDEFGé - X", "ABCDEFG - 1:2500 (1:2500)  X"},
        {"AB\xC3\xA9\xC3\xA9\xC3\xA9 - Y", "AB\xC3\xA9\xC3\xA9\xC3\xA9 - 1:2500 (1:2500)  Y"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        record->m_name = c.name;
        view->UpdateTitle();
        EXPECT_EQ(view->GetDocument()->GetTitle(), c.title);
    }
    // The loop changed the name in the record itself. It uses no ASSERT, so a failed case still
    // reaches this line.
    record->m_name = kept;
}

TEST_F(ChartViewTest, TitleOfARealChartAtTwoZooms)
{
    CCorvexView* view = OpenFixture("11361_2.KAP");
    if (!view)
        GTEST_SKIP() << "shared fixtures not found";
    EXPECT_EQ(view->GetDocument()->GetTitle(), "11361_2 - 1:40000 (1:40000)  SOUTHWEST PASS (NOAA Raster)");
    // The scale and the zoom go together: 40000 x 4 = 160000 becomes the first number of the
    // title, while the chart's own 1:40000 stays in the brackets.
    view->Chart()->SetScaleZoom(40000u * 4u, 4);
    view->UpdateTitle();
    EXPECT_EQ(view->GetDocument()->GetTitle(), "11361_2 - 1:160000 (1:40000)  SOUTHWEST PASS (NOAA Raster)");
}

} // namespace
} // namespace helmora::test
