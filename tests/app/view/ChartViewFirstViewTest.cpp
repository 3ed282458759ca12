// Where a chart window opened without a centre starts: at the raster's top-left corner
// where that shows some of the chart, else with its top-left corner on the border's
// top-left-most point (a skewed raster's corner is white paper outside the border).
#include "tests/app/ChartViewFixture.h"

#include "charts/bsb/BsbMercator.h"
#include "charts/core/ChartBorder.h"
#include "tests/charts/support/KapWriter.h"
#include "tests/support/TestEnv.h"

#include <QImage>

#include <set>

namespace helmora::test {
namespace {

class ChartViewFirstView : public ChartViewTest {
public:
    // The image pixels the view shows.
    static pf::Rect Shown(const CCorvexView& view)
    {
        const pf::Point o = view.Chart()->OriginPixel();
        const int z = view.Chart()->Zoom();
        return {o.x, o.y, o.x + view.ClientRect().right * z, o.y + view.ClientRect().bottom * z};
    }
    // The colours of the chart's picture in the view.
    static std::size_t Colours(const CCorvexView& view)
    {
        const QImage picture = ChartPicture(view);
        std::set<QRgb> colours;
        for (int y = 0; y < picture.height(); y += 2)
            for (int x = 0; x < picture.width(); x += 2)
                colours.insert(picture.pixel(x, y));
        return colours.size();
    }
};

TEST_F(ChartViewFirstView, ASkewedChartWhoseCornerShowsNothingStartsOnItsBorder)
{
    // The skewed fixtures: Mercator panels, and a polyconic one.
    const char* const charts[] = {"11370_3.KAP", "12205_7.KAP", "12205_8.KAP", "12205_11.KAP", "12205_12.KAP",
                                  "14926_31.KAP"};
    if (!FixturesDir())
        GTEST_SKIP() << "the shared fixtures are absent";
    int moved = 0;
    for (const char* chart : charts) {
        SCOPED_TRACE(chart);
        CCorvexView* view = OpenFixture(chart, CHART_MODE_FRAME);
        ASSERT_NE(view, nullptr);
        const std::vector<pf::Point> border = view->Chart()->BorderPixels();
        ASSERT_GE(border.size(), 4u);
        const pf::Size raster = view->Chart()->GetImageSize();
        const std::unique_ptr<CChartBase> fresh = m_manager->CreateChartObject(view->Chart()->Record(), CHART_MODE_FRAME);
        ASSERT_NE(fresh, nullptr);
        const pf::Point start = fresh->OriginPixel();
        const pf::Rect first{start.x, start.y, start.x + view->ClientRect().right, start.y + view->ClientRect().bottom};
        EXPECT_TRUE(BoxMeetsBorder(Shown(*view), border));
        EXPECT_GT(Colours(*view), 1u) << "the view shows the chart, not white paper";
        if (BoxMeetsBorder(first, border)) {
            EXPECT_EQ(view->Chart()->OriginPixel(), start) << "the chart's own start shows some of it";
            continue;
        }
        ++moved;
        // The view's top-left corner on the point, as far as the frame keeps the view on the raster.
        const pf::Point p = TopLeftMostPoint(border);
        const pf::Point o = view->Chart()->OriginPixel();
        EXPECT_EQ(o.x, std::min(p.x, raster.cx - view->ClientRect().right - 1));
        EXPECT_EQ(o.y, std::min(p.y, raster.cy - view->ClientRect().bottom - 1));
    }
    EXPECT_GE(moved, 1) << "no fixture started outside its border";
}

TEST_F(ChartViewFirstView, ANorthUpChartStartsWhereItAlwaysDid)
{
    const auto fixtures = FixturesDir();
    if (!fixtures)
        GTEST_SKIP() << "the shared fixtures are absent";
    CInstalledChart* record = InstallInPlace(*fixtures / "charts" / "noaa" / "11361_2.KAP");
    ASSERT_NE(record, nullptr);
    for (std::int32_t mode : {CHART_MODE_GRID, CHART_MODE_FRAME}) {
        SCOPED_TRACE(mode);
        CCorvexView* view = Open(record, mode);
        ASSERT_NE(view, nullptr);
        EXPECT_EQ(view->Chart()->OriginPixel(), m_manager->CreateChartObject(record, mode)->OriginPixel());
    }
}

TEST_F(ChartViewFirstView, ABorderAwayFromTheCornerPutsTheViewsCornerOnItsTopLeftMostPoint)
{
    // A north-up 3000 x 2400 raster whose border is a triangle in its lower right: the box
    // around it starts at (100, 100), where a view shows nothing of it.
    KapSpec spec = MercatorSpec(3000, 2400, 4, 5, 7);
    const bsb::Mercator m(spec.scale);
    double left = 0, top = 0;
    m.Forward({29.5, 89.25}, left, top);
    const double unitsPerPixel = 400.0 / spec.scale;
    spec.ply.clear();
    for (pf::Point p : {pf::Point{2900, 100}, pf::Point{2900, 2300}, pf::Point{100, 2300}}) {
        const bsb::Position at = m.Inverse(left - p.x * unitsPerPixel, top - p.y * unitsPerPixel);
        spec.ply.push_back({at.lat, -at.lon});
    }
    const std::filesystem::path dir = TestDir() / "inset";
    std::filesystem::create_directories(dir);
    WriteKap(dir / "INSET.KAP", spec);
    CInstalledChart* record = InstallInPlace(dir / "INSET.KAP");
    ASSERT_NE(record, nullptr);
    for (std::int32_t mode : {CHART_MODE_GRID, CHART_MODE_FRAME}) {
        SCOPED_TRACE(mode);
        CCorvexView* view = Open(record, mode);
        ASSERT_NE(view, nullptr);
        const int w = view->ClientRect().right, h = view->ClientRect().bottom;
        ASSERT_LT(w / 2800.0 + h / 2200.0, 1.0) << "a view from (100, 100) would meet the border";
        EXPECT_TRUE(BoxMeetsBorder(Shown(*view), view->Chart()->BorderPixels()));
        EXPECT_GT(Colours(*view), 1u);
        const pf::Point o = view->Chart()->OriginPixel();
        EXPECT_EQ(o.x, 100);
        EXPECT_EQ(o.y, mode == CHART_MODE_FRAME ? 2400 - h - 1 : 2300) << "the frame keeps the view on the raster";
    }
}

} // namespace
} // namespace helmora::test
