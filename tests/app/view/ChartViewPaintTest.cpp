// What the chart view paints: its chart's image, pixel for pixel against GDAL's decode of
// the window shown, after scrolls and centrings; the rubber band's text and the selection.
#include "tests/app/ChartViewFixture.h"

#include "charts/manager/InstalledChartNOAARaster.h"
#include "model/objects/NavMark.h"
#include "model/objects/NavObjectManager.h"
#include "model/objects/NavRoute.h"
#include "platform/core/Text.h"
#include "tests/support/Subprocess.h"
#include "tests/support/TestEnv.h"

#include <algorithm>
#include <fstream>
#include <functional>
#include <iterator>

namespace helmora::test {
namespace {

// Compares the shown picture, between the chart's corners and inside its raster, with
// GDAL's decode of the same window (zoom 1).
void ExpectGdalWindow(const CCorvexView& view, const QImage& shown, const std::filesystem::path& file)
{
    const CChartBase& chart = *view.Chart();
    // The comparison pairs one view pixel with one image pixel, which holds at zoom 1 alone.
    ASSERT_EQ(chart.Zoom(), 1);
    const auto* record = dynamic_cast<const CInstalledChartNOAARaster*>(chart.Record());
    ASSERT_TRUE(record);
    const pf::Point origin = chart.OriginPixel();
    // A grid-mode chart shows the raster between its corners (its margins are plotting
    // grid); a framed one the raster (its last row and column excepted, as it renders).
    const bool grid = chart.FrameMode() == CHART_MODE_GRID;
    // The corners limit the comparison in grid mode; in frame mode the whole raster does, and the
    // limits below still take off its last row and column.
    const pf::Point nw = grid ? chart.Corner(CORNER_NW).pixel : pf::Point{0, 0};
    const pf::Point se = grid ? chart.Corner(CORNER_SE).pixel : pf::Point{record->m_rasterWidth, record->m_rasterHeight};
    // Image pixels shown: origin .. origin + client, inside the corners and the raster.
    const int x0 = std::max({origin.x, nw.x, 0});
    const int y0 = std::max({origin.y, nw.y, 0});
    // The bounds are inclusive. A raster 1000 wide has its last column at 999, which is not
    // rendered, so the comparison ends at 998; a view 400 wide from origin 0 ends at 399.
    const int x1 = std::min({origin.x + view.width() - 1, se.x, record->m_rasterWidth - 2});
    const int y1 = std::min({origin.y + view.height() - 1, se.y, record->m_rasterHeight - 2});
    // Without this a view lying wholly beside the raster would compare nothing and pass.
    ASSERT_LT(x0, x1);
    ASSERT_LT(y0, y1);
    const int cols = x1 - x0 + 1, rows = y1 - y0 + 1;
    const std::filesystem::path out = TestDir() / "gdal-window.rgb";
    const ProcessResult r = RunProcess({Python(), (SourceDir() / "tests/app/view/gdal_window_rgb.py").string(),
                                        file.string(), std::to_string(x0), std::to_string(y0), std::to_string(cols),
                                        std::to_string(rows), out.string()},
                                       {.timeout = std::chrono::milliseconds(120000)});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    std::ifstream in(out, std::ios::binary);
    const std::string rgb((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // Three bytes for each pixel, row after row. A short file stops the test here, before the
    // loops index past its end.
    ASSERT_EQ(rgb.size(), std::size_t(cols) * rows * 3);
    std::int64_t differing = 0;
    std::string first;
    for (int y = 0; y < rows; ++y) {
        for (int x = 0; x < cols; ++x) {
            const std::size_t i = (std::size_t(y) * cols + x) * 3;
            // The casts matter where char is signed: a byte of 0xFF would otherwise arrive as -1.
            const QRgb theirs = qRgb(std::uint8_t(rgb[i]), std::uint8_t(rgb[i + 1]), std::uint8_t(rgb[i + 2]));
            // Turns the image pixel back into a view pixel. With the origin at -20 and the raster
            // starting at 0, the first compared column is view column 20.
            const int vx = x0 + x - origin.x, vy = y0 + y - origin.y;
            // QImage::pixel carries alpha in its top byte, so both sides are cut to their 24
            // colour bits.
            const QRgb ours = shown.pixel(vx, vy) & 0xFFFFFF;
            // The count goes up on a mismatch only, and the old value 0 picks out the first one
            // for the message. A wrong picture thus gives a single failure instead of one for each
            // pixel.
            if (ours != (theirs & 0xFFFFFF) && differing++ == 0)
                first = pf::Format("view %d %d: ours %06X, GDAL %06X", vx, vy, ours, theirs & 0xFFFFFF);
        }
    }
    EXPECT_EQ(differing, 0) << first;
}

// One way of bringing a view to a position: act runs on the freshly opened and sized view, and
// steps names it in the failure trace.
struct PaintCase {
    const char* file;
    std::int32_t mode;
    const char* steps;
    std::function<void(CCorvexView&)> act;
};

// Checks in two stages: the pixels on the view must equal the chart's own picture, and that same
// grab must equal GDAL's decode. A failure in the second stage alone points at the chart's
// rendering or position, not at the view's painting.
TEST_F(ChartViewTest, TheViewShowsWhatTheChartRendersAndGdalDecodes)
{
    HELMORA_REQUIRE_FIXTURES(fixtures);
    const PaintCase cases[] = {
        {"11361_2.KAP", CHART_MODE_GRID, "opened", [](CCorvexView&) {}},
        {"11361_2.KAP", CHART_MODE_GRID, "east, south, west, north",
         [](CCorvexView& v) {
             // The moves partly undo each other, 70 - 20 = 50 east and 45 - 15 = 30 south, so
             // every direction is exercised and the result still differs from the opening
             // position.
             EXPECT_TRUE(v.ScrollEastBy(70, true));
             EXPECT_TRUE(v.ScrollSouthBy(45, true));
             EXPECT_TRUE(v.ScrollWestBy(20, true));
             EXPECT_TRUE(v.ScrollNorthBy(15, true));
         }},
        {"11361_2.KAP", CHART_MODE_GRID, "centred far away",
         [](CCorvexView& v) { EXPECT_TRUE(v.CenterOnLatLon(v.Chart()->PixelToLatLon(900, 1700))); }},
        {"11370_3.KAP", CHART_MODE_FRAME, "framed, point to centre",
         [](CCorvexView& v) { v.ScrollPointToCenter({v.m_center.x + 90, v.m_center.y - 60}); }},
        {"14926_31.KAP", CHART_MODE_GRID, "polyconic, scrolled",
         [](CCorvexView& v) {
             v.ScrollEastBy(120, true);
             v.ScrollSouthBy(80, true);
         }},
    };
    for (const PaintCase& c : cases) {
        SCOPED_TRACE(std::string(c.file) + ", " + c.steps);
        // The view of the case before is still open although its record has been removed, so it is
        // closed before another chart is opened.
        theApp.m_openDocuments.CloseAll();
        Pump();
        const std::filesystem::path file = fixtures / "charts" / "noaa" / c.file;
        CCorvexView* view = Open(InstallInPlace(file), c.mode);
        ASSERT_TRUE(view);
        SetClientSize(*view, 400, 300);
        c.act(*view);
        Pump();
        const QImage shown = Shown(*view);
        EXPECT_EQ(FirstDifference(shown, ChartPicture(*view)), "");
        ExpectGdalWindow(*view, shown, file);
        // The first three cases install the same file, so each drops its record before the next
        // installs it again.
        m_manager->RemoveChart(view->Chart()->Record());
    }
}

TEST_F(ChartViewTest, AtZoomTwoTheViewShowsTheChartsReductionOfGdalsDecode)
{
    HELMORA_REQUIRE_FIXTURES(fixtures);
    const std::filesystem::path file = fixtures / "charts" / "noaa" / "11361_2.KAP";
    CCorvexView* view = Open(InstallInPlace(file));
    ASSERT_TRUE(view);
    SetClientSize(*view, 400, 300);
    CChartBase& chart = *view->Chart();
    const auto* record = dynamic_cast<const CInstalledChartNOAARaster*>(chart.Record());
    ASSERT_TRUE(record);
    ASSERT_EQ(chart.FrameMode(), CHART_MODE_GRID);
    // Zoomed out by two about the middle of the raster, as the zoom commands will do it.
    ASSERT_EQ(chart.Zoom(), 1);
    // PointToLatLon takes view points, so the origin is subtracted from the raster's middle. At
    // zoom 1 no division is needed: with the origin at 100, image column 500 is view column 400.
    const LatLon middle = chart.PointToLatLon({record->m_rasterWidth / 2 - chart.OriginPixel().x,
                                               record->m_rasterHeight / 2 - chart.OriginPixel().y});
    {
        ViewModelScope scope;
        chart.SetScaleZoom(chart.Scale() * 2, 2);
        // The middle was taken as a position before the zoom changed, so it still names the same
        // place now that the pixels of the view mean something else.
        chart.CenterOn(middle, view->ClientRect());
        g_pNavObjects->UpdateAllForView(view->ViewIndex());
    }
    // The chart was changed directly and not through the view, so its image is rebuilt before the
    // view scrolls and paints it.
    ASSERT_TRUE(chart.RebuildImage(view->ClientRect()));
    view->ScrollEastBy(33, true);
    view->ScrollSouthBy(21, true);
    const QImage shown = Shown(*view);
    EXPECT_EQ(FirstDifference(shown, ChartPicture(*view)), "");

    const std::int32_t zoom = 2, cols = view->width(), rows = view->height();
    const pf::Point origin = chart.OriginPixel();
    const pf::Point nw = chart.Corner(CORNER_NW).pixel, se = chart.Corner(CORNER_SE).pixel;
    const std::int32_t w = record->m_rasterWidth, h = record->m_rasterHeight;
    const std::filesystem::path out = TestDir() / "gdal-view.rgb";
    // The script receives the whole view, unlike the window of the zoom 1 test, with the origin in
    // image pixels and the size in view pixels. The limits handed over are the south-east corner,
    // held to column w - 1 and row h - 2.
    const ProcessResult r = RunProcess(
        {Python(), (SourceDir() / "tests/app/view/gdal_view_rgb.py").string(), file.string(),
         std::to_string(origin.x), std::to_string(origin.y), std::to_string(cols), std::to_string(rows),
         std::to_string(zoom), std::to_string(std::min(se.x, w - 1)), std::to_string(std::min(se.y, h - 2)),
         "weighted", std::to_string(record->m_blackIndex), out.string()},
        {.timeout = std::chrono::milliseconds(240000)});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    std::ifstream in(out, std::ios::binary);
    const std::string rgb((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    ASSERT_EQ(rgb.size(), std::size_t(cols) * rows * 3);
    // Between where the conversions put the corners (the margins are plotting grid).
    const std::int32_t c0 = origin.x >= nw.x ? 0 : (nw.x - origin.x) / zoom;
    // Distances in image pixels become view pixels by dividing by the zoom: a corner 100 rows
    // below the origin starts at view row 50. An origin already past the corner starts at row 0.
    const std::int32_t k0 = origin.y >= nw.y ? 0 : (nw.y - origin.y) / zoom;
    const std::int32_t c1 = std::min(cols - 1, (se.x - origin.x) / zoom);
    const std::int32_t k1 = std::min(rows - 1, (se.y - origin.y) / zoom);
    ASSERT_LT(c0, c1);
    ASSERT_LT(k0, k1);
    std::int64_t differing = 0;
    std::string first;
    for (std::int32_t y = k0; y <= k1; ++y)
        for (std::int32_t x = c0; x <= c1; ++x) {
            // The decoded picture spans the full view, so a row is cols pixels long even though
            // only c0 .. c1 is compared.
            const std::size_t i = (std::size_t(y) * cols + x) * 3;
            const QRgb theirs = qRgb(std::uint8_t(rgb[i]), std::uint8_t(rgb[i + 1]), std::uint8_t(rgb[i + 2])) & 0xFFFFFF;
            const QRgb ours = shown.pixel(x, y) & 0xFFFFFF;
            if (ours != theirs && differing++ == 0)
                first = pf::Format("view %d %d: ours %06X, GDAL %06X", x, y, ours, theirs);
        }
    EXPECT_EQ(differing, 0) << first;
}

TEST_F(ChartViewTest, RubberBandTextIsBlueBelowTheCursorAndTheSelectionIsBoxedInGrey)
{
    CCorvexView* view = Open(GridRecord());
    ASSERT_TRUE(view);
    SetClientSize(*view, 400, 300);
    auto* route = g_pNavObjects->CreateNavObject<CNavRoute>();
    auto* a = g_pNavObjects->CreateNavObject<CNavMark>();
    a->InitNew(route->SelfRef(), view->Chart()->PointToLatLon({100, 100}), false);
    route->InsertMark(a);
    // Works out where the objects lie in this view; the mark's box, read further down, belongs to
    // that view data.
    g_pNavObjects->UpdateAllForView(view->ViewIndex());

    // Taken with the route and mark already in place, so that later differences come from the band
    // or the selection.
    const QImage before = Shown(*view);
    view->m_construction = route;
    view->m_rubberBand = true;
    view->m_rubberEnd = {250, 150};
    // The band is set up by hand instead of by mouse moves, so the text, its length and its
    // measured size must be kept in step here.
    view->m_rbText = "1.00 nm 090";
    view->m_rbTextLength = int(view->m_rbText.size());
    view->m_rbTextSize = view->m_labelFont.TextExtent(view->m_rbText);
    const QImage after = Shown(*view);
    // Some text pixel is pure blue, inside the text's box below the cursor, and nothing
    // above the cursor's row changed right of the line's end.
    const int left = 250 - view->m_rbTextSize.cx / 2, top = 155;
    int blue = 0;
    for (int y = top; y < top + view->m_rbTextSize.cy; ++y)
        for (int x = left; x < left + view->m_rbTextSize.cx; ++x)
            if ((after.pixel(x, y) & 0xFFFFFF) == 0x0000FF)
                ++blue;
    EXPECT_GT(blue, 10);
    // Covers rows 125 to 144 and columns 260 to 299, above and to the right of the cursor at (250,
    // 150), where neither the line nor the text should reach.
    for (int y = top - 30; y < top - 10; ++y)
        for (int x = 260; x < 300; ++x)
            ASSERT_EQ(after.pixel(x, y), before.pixel(x, y)) << x << " " << y;

    // The band goes off before the selection is set, so the next picture differs from the first by
    // the selection alone.
    view->m_rubberBand = false;
    view->m_construction = nullptr;
    view->m_selection = a;
    const QImage selected = Shown(*view);
    const pf::Rect box = a->ViewData(view->ViewIndex())->m_box;
    ASSERT_LT(box.left, box.right);
    // The box's outline is grey 0xC8C8C8; its inside is left as it was (hollow brush).
    EXPECT_EQ(selected.pixel(box.left, box.top) & 0xFFFFFF, 0xC8C8C8u);
    // Right and bottom lie one past the box, so its last outline pixel is at right - 1, bottom -
    // 1.
    EXPECT_EQ(selected.pixel(box.right - 1, box.bottom - 1) & 0xFFFFFF, 0xC8C8C8u);
    const int mx = (box.left + box.right) / 2, my = (box.top + box.bottom) / 2;
    EXPECT_EQ(selected.pixel(mx, my), before.pixel(mx, my));
    view->m_selection = nullptr;
}

} // namespace
} // namespace helmora::test
