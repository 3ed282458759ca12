// The NOAA Mercator charts a view shows, frame and grid: opening from the record (the file
// checked again), the image and its margins, scrolling and its limits, centring, the
// conversions with skew and across the date line, and the view states.
#include "charts/noaa/NOAAMercatorRasterFrameChart.h"
#include "charts/noaa/NOAAMercatorRasterGridChart.h"
#include "charts/noaa/NOAAPolyconicRasterChart.h"

#include "charts/manager/InstalledChartNOAARaster.h"
#include "charts/noaa/NOAAChartFactory.h"
#include "charts/noaa/NOAAFrameView.h"
#include "platform/core/Archive.h"
#include "platform/core/ArchiveError.h"
#include "platform/gui/Dc.h"
#include "tests/charts/noaa/NOAAChartFixtures.h"
#include "tests/charts/support/ScrollHarness.h"
#include "tests/support/ScriptedMessageBoxes.h"

#include <chrono>
#include <cmath>
#include <cstring>
#include <set>

#include <QImage>

#include <gtest/gtest.h>

using namespace helmora::test;
namespace fs = std::filesystem;

namespace {

// A view of 161 x 121 pixels (the edges are inclusive).
const pf::Rect kView{0, 0, 160, 120};

// A failed open is recorded as a test failure, but the chart is returned all the same, so the
// caller goes on with a chart that is not open. The record must come from an install that
// succeeded.
template <class Chart>
std::unique_ptr<Chart> OpenAs(CInstalledChartNOAARaster* rec)
{
    auto chart = std::make_unique<Chart>();
    EXPECT_TRUE(chart->Open(rec));
    return chart;
}

// The pixels of image row y, columns x0 .. x0 + n - 1.
std::vector<std::uint8_t> ImageRow(const CChartBase& c, std::int32_t y, std::int32_t x0, std::int32_t n)
{
    // No bounds are checked: x0 + n must not exceed the image's columns, and an image must have
    // been created first. The bytes are copied, so the result outlives a later scroll or rebuild.
    const std::uint8_t* row = c.Image().Row(y);
    return {row + x0, row + x0 + n};
}

// Gives the same shape as ImageRow, so that a drawn row and the row written to the file can be
// compared directly.
std::vector<std::uint8_t> SpecRow(const KapSpec& s, std::int32_t y, std::int32_t x0, std::int32_t n)
{
    return {s.rows[std::size_t(y)].begin() + x0, s.rows[std::size_t(y)].begin() + x0 + n};
}

} // namespace

TEST(NOAAFrameView, ScrollLimitsAtTheRasterEdges)
{
    using noaa::ScrollDirection;
    // n counts view pixels and the origin raster pixels. The farthest origin is size - view size *
    // zoom - 1: at zoom 1, 1000 - 161 - 1 = 838 across and 800 - 121 - 1 = 678 down. At zoom 4 it
    // is 800 - 484 - 1 = 315 down, so from 300 there are 15 rows left, 3 whole view pixels, yet
    // the origin goes all the way to 315. One request moves at most the view's right or bottom
    // value, 120 for north.
    struct Case {
        const char* name;
        ScrollDirection way;
        std::int32_t zoom;
        pf::Point origin;
        std::int32_t n;
        std::int32_t expectN;
        pf::Point expectOrigin;
    };
    // A 1000 x 800 raster seen through a 161 x 121 view.
    const Case cases[] = {
        {"north at row 0 moves nothing", ScrollDirection::North, 1, {50, 0}, 10, 0, {50, 0}},
        {"zoom 2, origin y 3, north 5: one pixel, to row 0", ScrollDirection::North, 2, {50, 3}, 5, 1, {50, 0}},
        {"north by more than the view: at most its bottom", ScrollDirection::North, 1, {50, 500}, 5000, 120, {50, 380}},
        {"west stops at column 0", ScrollDirection::West, 1, {7, 30}, 10, 7, {0, 30}},
        {"east stops with the last view column at width - 2", ScrollDirection::East, 1, {800, 30}, 100, 38, {838, 30}},
        {"east at that edge moves nothing", ScrollDirection::East, 1, {838, 30}, 5, 0, {838, 30}},
        {"south stops with the last view row at height - 2", ScrollDirection::South, 1, {0, 670}, 50, 8, {0, 678}},
        {"south at zoom 4: whole view pixels of the way left", ScrollDirection::South, 4, {0, 300}, 50, 3, {0, 315}},
        {"a negative request moves nothing", ScrollDirection::South, 1, {0, 300}, -5, 0, {0, 300}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Built anew for each case, because ScrollFrame changes the origin in place.
        noaa::FrameView v{1000, 800, 161, 121, c.zoom, c.origin};
        std::int32_t n = c.n;
        // n goes in as the distance asked for and comes back as the distance moved; the strip
        // returned is what must be drawn to fill the uncovered part.
        const noaa::ScrollStrip s = noaa::ScrollFrame(v, c.way, kView, n);
        EXPECT_EQ(n, c.expectN);
        EXPECT_EQ(v.origin, c.expectOrigin);
        EXPECT_EQ(s.draw, n > 0);
        // For the case held at the edge, n = 38: the strip starts at view column 161 - 38 = 123
        // and at raster column 838 + 123 = 961.
        if (c.way == ScrollDirection::East && n > 0) {
            // The new strip: the view's last n columns, from the image column they show.
            EXPECT_EQ(s.dest, (pf::Rect{161 - n, 0, 160, 120}));
            EXPECT_EQ(s.x, v.origin.x + (161 - n) * c.zoom);
            EXPECT_EQ(v.origin.x + 160 * c.zoom, 998) << "the last view column shows column width - 2";
        }
    }
}

TEST(NOAAMercatorCharts, OpenFromTheRecordAndCheckTheFileAgain)
{
    ScriptedMessageBoxes boxes;
    const fs::path dir = TestDir() / "cd";
    PlaneChart plane;
    const KapSpec spec = PlaneSpec(plane);
    std::unique_ptr<CInstalledChartNOAARaster> rec = InstallSpec(dir, "OPEN.KAP", spec);
    ASSERT_TRUE(rec);
    auto grid = OpenAs<CNOAAMercatorRasterGridChart>(rec.get());
    auto frame = OpenAs<CNOAAMercatorRasterFrameChart>(rec.get());
    EXPECT_EQ(boxes.Count(), 0u);
    EXPECT_EQ(frame->OriginPixel(), (pf::Point{0, 0})) << "frame: the raster's first pixel";
    // The two modes start at different pixels: the frame shows the raster from its first pixel,
    // margins included, while the grid chart begins at the corner of the charted area.
    EXPECT_EQ(grid->OriginPixel(), rec->m_calNW.pixel) << "grid: the chart's NW corner";
    EXPECT_EQ(grid->Zoom(), 1);
    EXPECT_EQ(frame->GetImageSize(), (pf::Size{900, 600}));
    EXPECT_EQ(frame->Title(), "SYNTHETIC TEST CHART");
    ASSERT_TRUE(frame->CreateImage(kView));
    EXPECT_EQ(ImageRow(*frame, 37, 0, 161), SpecRow(spec, 37, 0, 161));

    struct Case {
        const char* name;
        std::vector<std::uint8_t> bytes;  // the chart file now (empty: removed)
        std::string caption;
    };
    // A well-formed chart in itself, but with 300 rows where the record says 600. Height and row
    // list are cut together, so the file agrees with itself and the mismatch with the record is
    // the sole reason to refuse it.
    KapSpec shorter = spec;
    shorter.height = 300;
    shorter.rows.resize(300);
    // Half the file keeps the header whole but loses the end, where a KAP file holds its table of
    // row offsets.
    const std::vector<std::uint8_t> whole = KapBytes(spec);
    const Case cases[] = {
        {"replaced by one of fewer rows", KapBytes(shorter), "Error Reading File"},
        {"cut short", std::vector<std::uint8_t>(whole.begin(), whole.begin() + std::ptrdiff_t(whole.size() / 2)),
         "Error Reading File"},
        {"overwritten", std::vector<std::uint8_t>(5000, 0x80), "Error Reading File"},
        {"removed", {}, "File Not Found"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Removed first in every case, so the one with no bytes finds no file and the others are
        // written from nothing.
        fs::remove(dir / "OPEN.KAP");
        if (!c.bytes.empty())
            WriteBytes(dir / "OPEN.KAP", c.bytes);
        boxes.Clear();
        // Each mode is refused with a box of its own, which makes two boxes a case.
        for (int mode : {CHART_MODE_GRID, CHART_MODE_FRAME}) {
            EXPECT_FALSE(CreateNOAAChartObject(rec.get(), mode));
        }
        ASSERT_EQ(boxes.Count(), 2u);
        EXPECT_NE(boxes.Last().caption.find(c.caption), std::string::npos) << boxes.Last().caption;
        EXPECT_NE(boxes.Last().text.find((dir / "OPEN.KAP").string()), std::string::npos) << "names the file: "
                                                                                           << boxes.Last().text;
    }
}

TEST(NOAAMercatorCharts, TheFactoryFramesEveryChartThatNeedsIt)
{
    ScriptedMessageBoxes boxes;
    const fs::path dir = TestDir() / "cd";
    PlaneChart north;
    PlaneChart turned = north;
    turned.skewDeg = 12.5;
    // A north-up chart that is sent to the frame view by its small scale alone. Its ground size
    // per pixel is set along with the scale: 60 m at 1:600000 is 0.1 mm of chart.
    PlaneChart small = north;
    small.scale = 600000;
    small.metresPerPixel = 60;
    struct Case {
        const char* name;
        PlaneChart plane;
        int mode;
        const pf::RuntimeClass* expect;
    };
    const Case cases[] = {
        {"north-up, grid", north, CHART_MODE_GRID, &CNOAAMercatorRasterGridChart::ClassObject()},
        {"north-up, frame", north, CHART_MODE_FRAME, &CNOAAMercatorRasterFrameChart::ClassObject()},
        {"skewed, asked for grid", turned, CHART_MODE_GRID, &CNOAAMercatorRasterFrameChart::ClassObject()},
        {"1:600000, asked for grid", small, CHART_MODE_GRID, &CNOAAMercatorRasterFrameChart::ClassObject()},
        {"polyconic", PolyconicPlane(-87.5, 42.1, -87.7), CHART_MODE_GRID, &CNOAAPolyconicRasterChart::ClassObject()},
    };
    int i = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The counter gives every chart its own file name, so no case installs over the file of
        // another.
        std::unique_ptr<CInstalledChartNOAARaster> rec = InstallSpec(dir, "F" + std::to_string(i++) + ".KAP", PlaneSpec(c.plane));
        ASSERT_TRUE(rec);
        std::unique_ptr<CChartBase> chart = CreateNOAAChartObject(rec.get(), c.mode);
        ASSERT_TRUE(chart);
        // Class objects are compared by address, so the chart must be of exactly this class; one
        // derived from it would not do.
        EXPECT_EQ(&chart->GetRuntimeClass(), c.expect);
        // The mode reported has to follow the class that was made and not the mode asked for,
        // which differs in the skewed and the small-scale case.
        EXPECT_EQ(chart->FrameMode(), c.expect == &CNOAAMercatorRasterGridChart::ClassObject() ? CHART_MODE_GRID
                                                                                             : CHART_MODE_FRAME);
        if (c.plane.skewDeg != 0.0) {
            // A turned raster cannot be shown in grid mode at all.
            CNOAAMercatorRasterGridChart grid;
            // Goes round the factory to show that its choice of the frame class is needed: the
            // grid class refuses the same record by itself, with a message.
            EXPECT_FALSE(grid.Open(rec.get()));
            EXPECT_EQ(boxes.Last().caption, "Error in Chart Data");
        }
    }
    {
        std::unique_ptr<CInstalledChartNOAARaster> rec = InstallSpec(dir, "U.KAP", PlaneSpec(north));
        ASSERT_TRUE(rec);
        // Changed in the record alone, while the file is still a Mercator chart. The factory
        // therefore decides by the record, and returns null.
        rec->m_projection = "TRANSVERSE MERCATOR";
        boxes.Clear();
        EXPECT_FALSE(CreateNOAAChartObject(rec.get(), CHART_MODE_FRAME));
        EXPECT_EQ(boxes.Count(), 0u) << "no chart for another projection, and no message";
    }
}

namespace {

// One sort of chart to run a test over: the plane it is drawn on and the mode asked of the
// factory. The polyconic entries ask for the frame mode.
struct ChartKind {
    const char* name;
    PlaneChart plane;
    int mode;
};

std::vector<ChartKind> ChartKinds()
{
    PlaneChart north;
    PlaneChart turned = north;
    turned.skewDeg = 23.4;
    return {
        {"Mercator frame", north, CHART_MODE_FRAME},
        {"Mercator grid", north, CHART_MODE_GRID},
        {"Mercator frame, skewed", turned, CHART_MODE_FRAME},
        {"polyconic", PolyconicPlane(-87.532, 42.12, -87.6), CHART_MODE_FRAME},
        {"polyconic, skewed", PolyconicPlane(-87.532, 42.12, -87.6, 290.84), CHART_MODE_FRAME},
    };
}

// The pixel may lie outside the raster, as the negative places in the scrolling test do. A chart
// without the geometry interface makes the cast throw, which fails the test.
LatLon PositionOfImagePixel(CChartBase& chart, double x, double y)
{
    return dynamic_cast<INOAARasterGeometry&>(chart).ImagePointToLatLon(x, y);
}

} // namespace

// Scrolling moves the old image and renders a strip, so its result could drift from a full
// rendering. Each scroll is compared with a fresh chart set to the view that the scroll should end
// at.
TEST(NOAAChartScrolling, ScrollingEqualsRenderingTheNewViewAfresh)
{
    ScriptedMessageBoxes boxes;
    const fs::path dir = TestDir() / "cd";
    int index = 0;
    for (const ChartKind& kind : ChartKinds()) {
        SCOPED_TRACE(kind.name);
        std::unique_ptr<CInstalledChartNOAARaster> rec =
            InstallSpec(dir, "S" + std::to_string(index++) + ".KAP", PlaneSpec(kind.plane));
        ASSERT_TRUE(rec);
        // Captures the record and the kind by reference, so it may be used only within this pass
        // of the loop. Each call opens another chart from the same record.
        const ChartMaker make = [&] { return CreateNOAAChartObject(rec.get(), kind.mode); };
        // Used to turn pixels into positions and for nothing else; it is not scrolled, so its
        // conversions stay the same for all the places.
        std::unique_ptr<CChartBase> probe = make();
        ASSERT_TRUE(probe);
        struct Place {
            const char* name;
            double x, y;  // the image pixel to centre on
        };
        // The middle leaves room on all sides at zoom 1, while the places near the corners bring
        // the scroll up against the raster's limits, where less than n is moved.
        std::vector<Place> places = {{"middle", 450, 300}, {"near the NW corner", 20, 15}, {"near the SE corner", 880, 585}};
        // Only the grid view can be centred off the raster; a frame view would be held at the edge
        // and repeat the corner case.
        if (kind.mode == CHART_MODE_GRID)
            places.push_back({"off the chart to the NW", -230, -170});
        for (const Place& place : places) {
            SCOPED_TRACE(place.name);
            const LatLon at = PositionOfImagePixel(*probe, place.x, place.y);
            for (std::int32_t zoom : {1, 2, 4}) {
                for (ScrollDirection way : {ScrollDirection::North, ScrollDirection::East, ScrollDirection::South, ScrollDirection::West}) {
                    // From a single pixel up to distances at and past the view: 120 is its bottom
                    // edge, 161 its full width, and 5000 is more than either raster dimension.
                    // With three zooms and four directions, each place gets 72 scrolls.
                    for (std::int32_t n : {1, 7, 27, 120, 161, 5000}) {
                        const FreshChartOutcome o = ScrollAgainstFreshChart(make, kView, CentredAt(at, zoom), way, n);
                        ASSERT_TRUE(o.Agrees()) << o.Describe();
                        // At a raster edge the origin can move by more than n * zoom, as with the
                        // 15 rows for n = 3 at zoom 4 in the limits test. The moved part then no
                        // longer lines up exactly with a fresh sampling. At zoom 1 every pixel is
                        // a whole step, so a seam there is a failure.
                        if (o.seam) {
                            EXPECT_GT(zoom, 1) << "an edge seam only when the zoom moves by more than a pixel";
                        }
                    }
                }
            }
        }
    }
    EXPECT_EQ(boxes.Count(), 0u);
}

namespace {

// A frame chart whose image a test may mark, to see what a scroll renders again.
class MarkedFrameChart : public CNOAAMercatorRasterFrameChart {
public:
    // Writes straight into the image. The column and row are not checked, and a full rendering
    // would wipe the mark out again.
    void Mark(std::int32_t x, std::int32_t y, std::uint8_t v) { m_image.Row(y)[x] = v; }
};

} // namespace

TEST(NOAAChartScrolling, AScrollRendersOnlyTheUncoveredStrip)
{
    ScriptedMessageBoxes boxes;
    std::unique_ptr<CInstalledChartNOAARaster> rec = InstallSpec(TestDir() / "cd", "M.KAP", PlaneSpec(PlaneChart{}));
    ASSERT_TRUE(rec);
    MarkedFrameChart chart;
    ASSERT_TRUE(chart.Open(rec.get()));
    chart.CenterOn(chart.ImagePointToLatLon(450, 300), kView);
    ASSERT_TRUE(chart.CreateImage(kView));
    // Marks the raster never has (it uses 9 colours), one in the part that stays.
    chart.Mark(100, 50, 200);
    // A second value, so the two marks can be told apart after the scroll, close to the left edge
    // where the new strip meets the part that is kept.
    chart.Mark(3, 50, 201);
    std::int32_t n = 27;
    // Scrolling west shifts the picture to the right: column 100 goes to 127 and column 3 to 30,
    // while columns 0 to 26 are uncovered. The view starts at column 450 - 80 = 370, far enough
    // from the edge for all 27 to be moved.
    ASSERT_TRUE(chart.ScrollWest(kView, n));
    ASSERT_EQ(n, 27);
    EXPECT_EQ(chart.Image().Row(50)[127], 200) << "moved with the image, not rendered again";
    EXPECT_EQ(chart.Image().Row(50)[30], 201);
    for (std::int32_t x = 0; x < 27; ++x)
        EXPECT_LT(chart.Image().Row(50)[x], 9) << "the strip is rendered: column " << x;
}

TEST(NOAAMercatorCharts, TheGridChartDrawsPlottingGridAroundTheRaster)
{
    ScriptedMessageBoxes boxes;
    const KapSpec spec = PlaneSpec(PlaneChart{});
    std::unique_ptr<CInstalledChartNOAARaster> rec = InstallSpec(TestDir() / "cd", "G.KAP", spec);
    ASSERT_TRUE(rec);
    CNOAAMercatorRasterGridChart chart;
    ASSERT_TRUE(chart.Open(rec.get()));
    const pf::Point nw = rec->m_calNW.pixel;
    ASSERT_EQ(nw, (pf::Point{1, 1})) << "the border lies one pixel inside the raster";
    // The view origin 10 pixels above and left of the NW corner, at zoom 1.
    chart.CenterOn(chart.ImagePointToLatLon(nw.x - 10 + 80, nw.y - 10 + 60), kView);
    // With the corner at (1, 1) the origin is (-9, -9). A negative origin is allowed in the grid
    // view, where the plotting grid fills what the raster does not cover.
    ASSERT_EQ(chart.OriginPixel(), (pf::Point{nw.x - 10, nw.y - 10}));
    ASSERT_TRUE(chart.CreateImage(kView));
    const std::int32_t white = chart.NearestToWhite(), black = chart.NearestToBlack();
    // If both came out as the same palette entry, the check for plotting grid pixels below would
    // show much less.
    ASSERT_NE(white, black);
    for (std::int32_t y = 0; y <= 120; ++y) {
        for (std::int32_t x = 0; x <= 160; ++x) {
            const std::uint8_t p = chart.Image().Row(y)[x];
            // The raster is drawn from the NW corner and not from its first pixel. View column 9
            // would fall on raster column 0 but shows plotting grid, and view pixel (10, 10) shows
            // raster pixel (1, 1).
            if (x < 10 || y < 10) {
                ASSERT_TRUE(p == white || p == black) << "plotting grid at view " << x << ", " << y;
            } else {
                ASSERT_EQ(p, spec.rows[std::size_t(nw.y + y - 10)][std::size_t(nw.x + x - 10)]) << x << ", " << y;
            }
        }
    }
    // Zoomed out the raster starts where the conversions put the NW corner (view pixel 5
    // for 10 image pixels at zoom 2) and samples every second row and column from the origin.
    chart.SetScaleZoom(2 * chart.Scale(), 2);
    // Half the view is now 160 x 120 image pixels, twice as much as at zoom 1, so these offsets
    // bring the origin back to the same (-9, -9).
    chart.CenterOn(chart.ImagePointToLatLon(nw.x - 10 + 160, nw.y - 10 + 120), kView);
    ASSERT_EQ(chart.OriginPixel(), (pf::Point{nw.x - 10, nw.y - 10}));
    ASSERT_TRUE(chart.RebuildImage(kView));
    EXPECT_EQ(chart.LatLonToViewPixel(chart.ImagePointToLatLon(nw.x, nw.y)), (pf::Point{5, 5}));
    // Row 4 is the last view row above the corner, which now lies at view row 5, so it must still
    // be plotting grid although column 20 is well inside the raster's width.
    const std::uint8_t p4 = chart.Image().Row(4)[20];
    EXPECT_TRUE(p4 == white || p4 == black);
    for (std::int32_t x = 6; x < 50; ++x) {
        // Rows of the raster that are plainly of one colour over the output pixel's span
        // show that colour (whichever rule reduces them).
        const auto& row = spec.rows[std::size_t(nw.y - 10 + 2 * 7)];
        // Each view pixel spans two raster columns. View row 7 starts at raster row -9 + 14 = 5,
        // and view column 6 covers raster columns 3 and 4. Where the two differ, the result
        // depends on how the zoom reduces them and is not checked.
        const std::size_t c = std::size_t(nw.x - 10 + 2 * x);
        if (row[c] == row[c + 1]) {
            EXPECT_EQ(chart.Image().Row(7)[x], row[c]) << "view column " << x;
        }
    }
}

TEST(NOAAMercatorCharts, ViewStatesAre28And44BytesInTheirOrder)
{
    ScriptedMessageBoxes boxes;
    std::unique_ptr<CInstalledChartNOAARaster> rec = InstallSpec(TestDir() / "cd", "V.KAP", PlaneSpec(PlaneChart{}));
    std::unique_ptr<CInstalledChartNOAARaster> poly =
        InstallSpec(TestDir() / "cd", "P.KAP", PlaneSpec(PolyconicPlane(-87.532, 42.12, -87.6)));
    ASSERT_TRUE(rec && poly);
    CNOAAMercatorRasterFrameChart frame;
    CNOAAMercatorRasterGridChart grid;
    CNOAAPolyconicRasterChart polyconic;
    ASSERT_TRUE(frame.Open(rec.get()) && grid.Open(rec.get()) && polyconic.Open(poly.get()));
    struct Case {
        const char* name;
        CChartBase* chart;
        std::size_t bytes;
    };
    // Two doubles and three 32-bit integers make 16 + 12 = 28 bytes. The grid chart adds two
    // doubles for its place in the projection, 28 + 16 = 44.
    const Case cases[] = {{"frame", &frame, 28}, {"grid", &grid, 44}, {"polyconic", &polyconic, 28}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Zoom and centre are moved away from their values after opening, so a state that was not
        // really written or loaded would show up in the comparisons below.
        c.chart->SetScaleZoom(c.chart->Scale() * 4, 4);
        c.chart->CenterOn(PositionOfImagePixel(*c.chart, 500, 400), kView);
        const std::vector<std::uint8_t> state = ViewState(*c.chart);
        ASSERT_EQ(state.size(), c.bytes);
        double lat = 0, lon = 0;
        std::int32_t ox = 0, oy = 0, zoom = 0;
        // The fields are copied out byte by byte, since the state has no padding and the doubles
        // of the grid part start at offset 28, which is not a multiple of 8.
        std::memcpy(&lat, state.data(), 8);
        std::memcpy(&lon, state.data() + 8, 8);
        std::memcpy(&ox, state.data() + 16, 4);
        std::memcpy(&oy, state.data() + 20, 4);
        std::memcpy(&zoom, state.data() + 24, 4);
        // Compared exactly and not within a tolerance: the state holds the bits of the double, so
        // nothing may be lost on the way.
        EXPECT_EQ(lat, c.chart->Origin().latitude);
        EXPECT_EQ(lon, c.chart->Origin().longitude);
        EXPECT_EQ((pf::Point{ox, oy}), c.chart->OriginPixel());
        EXPECT_EQ(zoom, 4);
        if (c.chart == &grid) {
            double easting = 0, northing = 0;
            std::memcpy(&easting, state.data() + 28, 8);
            std::memcpy(&northing, state.data() + 36, 8);
            EXPECT_EQ(easting, grid.ViewEasting());
            EXPECT_EQ(northing, grid.ViewNorthing());
        }
        std::unique_ptr<CChartBase> again = CreateNOAAChartObject(c.chart == &polyconic ? poly.get() : rec.get(),
                                                                  c.chart == &grid ? CHART_MODE_GRID : CHART_MODE_FRAME);
        ASSERT_TRUE(again);
        // Loaded into a chart opened from the same record. Writing its state again must give the
        // same bytes, which also covers the grid's projection values.
        LoadViewState(*again, state);
        EXPECT_EQ(again->OriginPixel(), c.chart->OriginPixel());
        EXPECT_EQ(again->Zoom(), 4);
        EXPECT_EQ(ViewState(*again), state);
    }
}

// A damaged state file: a zoom far past the largest is held at it (a grid chart would
// otherwise draw the plotting grid of the whole globe at every scroll, for seconds), and a
// grid chart's view projection that is no number is refused before it reaches a pixel.
TEST(NOAAMercatorCharts, ADamagedViewStateIsHeldInRangeOrRefused)
{
    ScriptedMessageBoxes boxes;
    std::unique_ptr<CInstalledChartNOAARaster> rec = InstallSpec(TestDir() / "cd", "D.KAP", PlaneSpec(PlaneChart{}));
    std::unique_ptr<CInstalledChartNOAARaster> poly =
        InstallSpec(TestDir() / "cd", "P.KAP", PlaneSpec(PolyconicPlane(-87.532, 42.12, -87.6)));
    ASSERT_TRUE(rec && poly);
    // The expected zoom is the one given, held between 1 and kLargestChartZoom: -7 becomes 1, and
    // one past the largest becomes the largest.
    struct Case {
        const char* name;
        CInstalledChartNOAARaster* record;
        std::int32_t mode;
        std::int32_t zoom;
        std::int32_t expected;
    };
    const Case cases[] = {
        {"frame, largest int", rec.get(), CHART_MODE_FRAME, 0x7FFFFFFF, kLargestChartZoom},
        {"grid, largest int", rec.get(), CHART_MODE_GRID, 0x7FFFFFFF, kLargestChartZoom},
        {"grid, just past the largest", rec.get(), CHART_MODE_GRID, kLargestChartZoom + 1, kLargestChartZoom},
        {"grid, the largest", rec.get(), CHART_MODE_GRID, kLargestChartZoom, kLargestChartZoom},
        {"grid, negative", rec.get(), CHART_MODE_GRID, -7, 1},
        {"polyconic, largest int", poly.get(), CHART_MODE_FRAME, 0x7FFFFFFF, kLargestChartZoom},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::unique_ptr<CChartBase> chart = CreateNOAAChartObject(c.record, c.mode);
        ASSERT_TRUE(chart);
        std::vector<std::uint8_t> state = ViewState(*chart);
        // The zoom is at byte 24, after the position and the origin pixel. The rest of the state
        // stays as the chart wrote it, so the zoom is the one damaged value.
        std::memcpy(state.data() + 24, &c.zoom, 4);
        LoadViewState(*chart, state);
        EXPECT_EQ(chart->Zoom(), c.expected);
        // The time covers the first image and four scrolls together. A zoom let through unchecked
        // would show here as a long wait, not as a wrong pixel.
        const auto start = std::chrono::steady_clock::now();
        ASSERT_TRUE(chart->CreateImage(kView));
        // n is this loop's own copy and both scrolls may change it, so the scroll south is asked
        // for whatever the scroll east has left in it.
        for (std::int32_t n : {37, 23}) {
            chart->ScrollEast(kView, n);
            chart->ScrollSouth(kView, n);
        }
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(1));
    }

    std::unique_ptr<CChartBase> grid = CreateNOAAChartObject(rec.get(), CHART_MODE_GRID);
    ASSERT_TRUE(grid);
    const std::vector<std::uint8_t> good = ViewState(*grid);
    ASSERT_EQ(good.size(), 44u);
    // Offsets of the easting and the northing. Each is damaged by itself, so a check on one of
    // them alone would not pass.
    for (std::size_t at : {std::size_t(28), std::size_t(36)}) {
        for (double bad : {std::nan(""), HUGE_VAL, -HUGE_VAL}) {
            SCOPED_TRACE(pf::Format("view projection value at %zu: %g", at, bad));
            std::vector<std::uint8_t> state = good;
            std::memcpy(state.data() + at, &bad, 8);
            std::unique_ptr<CChartBase> loaded = CreateNOAAChartObject(rec.get(), CHART_MODE_GRID);
            ASSERT_TRUE(loaded);
            // The archive reads from the state vector, which must stay alive until Serialize is
            // done. A new chart is used each time, since loading may have changed it before the
            // throw.
            pf::Archive in{std::span<const std::uint8_t>(state)};
            EXPECT_THROW(loaded->Serialize(in), pf::ArchiveError);
        }
    }
}

TEST(NOAAMercatorCharts, CentringStaysOnTheRasterAndIgnoresAnUndefinedPosition)
{
    ScriptedMessageBoxes boxes;
    std::unique_ptr<CInstalledChartNOAARaster> rec = InstallSpec(TestDir() / "cd", "C.KAP", PlaneSpec(PlaneChart{}));
    std::unique_ptr<CInstalledChartNOAARaster> poly =
        InstallSpec(TestDir() / "cd", "P.KAP", PlaneSpec(PolyconicPlane(-87.532, 42.12, -87.6)));
    ASSERT_TRUE(rec && poly);
    // The value -1 picks the polyconic record and is not a mode; std::max turns it into 0 before
    // it reaches the factory.
    for (int mode : {CHART_MODE_FRAME, CHART_MODE_GRID, -1}) {
        SCOPED_TRACE(mode);
        std::unique_ptr<CChartBase> chart = CreateNOAAChartObject(mode < 0 ? poly.get() : rec.get(), std::max(mode, 0));
        ASSERT_TRUE(chart);
        chart->CenterOn(PositionOfImagePixel(*chart, 400, 300), kView);
        const pf::Point origin = chart->OriginPixel();
        // The origin is the centre less half the view: 400 - 80 = 320 and 300 - 60 = 240.
        EXPECT_EQ(origin, (pf::Point{320, 240}));
        // One undefined coordinate is enough for the call to be ignored, whichever of the two it
        // is.
        for (LatLon undefined : {LatLon(), LatLon(10, LATLON_UNDEFINED), LatLon(LATLON_UNDEFINED, 80)}) {
            chart->CenterOn(undefined, kView);
            EXPECT_EQ(chart->OriginPixel(), origin);
        }
        // Near the raster's far corner the frame view touches the raster's edge (its last
        // column and row); the grid view centres wherever it is asked.
        chart->CenterOn(PositionOfImagePixel(*chart, 895, 598), kView);
        // The frame view is held at 900 - 161 = 739 and 600 - 121 = 479, so it ends on the
        // raster's last column and row. That is one pixel farther than ScrollFrame's limit, which
        // stops one short of the last. The grid view keeps the plain result, (815, 538).
        EXPECT_EQ(chart->OriginPixel(), (mode == CHART_MODE_GRID ? pf::Point{895 - 80, 598 - 60}
                                                                 : pf::Point{900 - 160 - 1, 600 - 120 - 1}));
        // Centring asks for (-77, -58): the grid view accepts it, while the frame views are held
        // at (0, 0).
        chart->CenterOn(PositionOfImagePixel(*chart, 3, 2), kView);
        EXPECT_EQ(chart->OriginPixel(), (mode == CHART_MODE_GRID ? pf::Point{3 - 80, 2 - 60} : pf::Point{0, 0}));
    }
}

TEST(NOAAMercatorCharts, ATurnedChartConvertsAViewPointBackToItself)
{
    ScriptedMessageBoxes boxes;
    PlaneChart turned;
    turned.skewDeg = 331.7;
    std::unique_ptr<CInstalledChartNOAARaster> rec = InstallSpec(TestDir() / "cd", "T.KAP", PlaneSpec(turned));
    std::unique_ptr<CInstalledChartNOAARaster> poly =
        InstallSpec(TestDir() / "cd", "P.KAP", PlaneSpec(PolyconicPlane(-87.532, 42.12, -87.6, 290.84)));
    ASSERT_TRUE(rec && poly);
    for (CInstalledChartNOAARaster* r : {rec.get(), poly.get()}) {
        SCOPED_TRACE(r->m_projection);
        std::unique_ptr<CChartBase> chart = CreateNOAAChartObject(r, CHART_MODE_FRAME);
        ASSERT_TRUE(chart);
        // Without a turn the round trip below would pass even if the rotation were left out of
        // both conversions.
        EXPECT_NE(chart->Skew(), 0.0);
        for (std::int32_t zoom : {1, 2}) {
            chart->SetScaleZoom(chart->Scale() * std::uint32_t(zoom), zoom);
            chart->CenterOn(PositionOfImagePixel(*chart, 450, 300), kView);
            for (std::int32_t x = 0; x <= 160; x += 16) {
                for (std::int32_t y = 0; y <= 120; y += 12) {
                    // From view pixel to position and back. View pixels are whole numbers, so a
                    // rounding of one pixel is allowed; a turn applied in the wrong direction
                    // would miss by far more. No image is created, as the conversions do not need
                    // one.
                    const pf::Point back = chart->LatLonToViewPixel(chart->PointToLatLon({x, y}));
                    EXPECT_LE(std::abs(back.x - x), 1) << x << ", " << y << " at zoom " << zoom;
                    EXPECT_LE(std::abs(back.y - y), 1) << x << ", " << y << " at zoom " << zoom;
                }
            }
        }
    }
}

TEST(NOAAMercatorCharts, PositionsAcrossTheDateLineAndGreenwichGoTheShortWay)
{
    ScriptedMessageBoxes boxes;
    // The length of the equator on the WGS84 ellipsoid, about 40075 km: the easting by which two
    // copies of the same meridian lie apart.
    const double world = 2 * M_PI * 6378137.0;
    const std::string merc = "+proj=merc +ellps=WGS84";
    struct Chart {
        const char* name;
        double nwLat, nwLonEast;
    };
    const Chart charts[] = {{"across 180", -16.9, 179.8}, {"east of Greenwich", 50.6, 0.5}};
    int k = 0;
    for (const Chart& c : charts) {
        SCOPED_TRACE(c.name);
        PlaneChart plane;
        plane.nwLat = c.nwLat;
        plane.nwLonEast = c.nwLonEast;
        plane.metresPerPixel = 40;
        std::unique_ptr<CInstalledChartNOAARaster> rec =
            InstallSpec(TestDir() / "cd", "D" + std::to_string(k++) + ".KAP", PlaneSpec(plane));
        ASSERT_TRUE(rec);
        const auto [e0, n0] = ProjForward(merc, c.nwLat, c.nwLonEast);
        for (int mode : {CHART_MODE_GRID, CHART_MODE_FRAME}) {
            std::unique_ptr<CChartBase> chart = CreateNOAAChartObject(rec.get(), mode);
            ASSERT_TRUE(chart);
            auto& geometry = dynamic_cast<INOAARasterGeometry&>(*chart);
            // The view at the chart's middle, and (grid) scrolled far east and far west of it.
            std::vector<double> centres = {450};
            // 30000 pixels of 40 m are 1200 km, so the view is far off the raster while pixel
            // coordinates are still counted from the raster. A frame view cannot go there.
            if (mode == CHART_MODE_GRID)
                centres = {450, 450 + 30000, 450 - 30000};
            for (double centreX : centres) {
                chart->CenterOn(geometry.ImagePointToLatLon(centreX, 300), kView);
                ASSERT_TRUE(chart->CreateImage(kView));
                // The projected easting of the view's centre. Expected positions are measured from
                // here, since the short way round depends on where the view is and not on the
                // raster.
                const double centreE = e0 + centreX * 40;
                for (double lonEast : {c.nwLonEast - 5, c.nwLonEast, c.nwLonEast + 0.2, c.nwLonEast + 5,
                                       c.nwLonEast - 14.8, 180.0, -179.9, -0.1}) {
                    SCOPED_TRACE(pf::Format("view centre column %.0f, longitude %.1f E", centreX, lonEast));
                    const double lat = c.nwLat - 0.05;
                    // Longitudes past 180 are brought back into range before projecting, then
                    // moved by a whole turn if that is nearer. On the first chart 184.8 E becomes
                    // -175.2 with an easting of about -19503 km; adding 40075 km gives 20572 km,
                    // close to the view's centre near 20033 km.
                    auto [e, n] = ProjForward(merc, lat, lonEast > 180 ? lonEast - 360 : lonEast);
                    // The copy of the meridian nearest the view's centre.
                    for (double shifted : {e - world, e + world})
                        if (std::fabs(shifted - centreE) < std::fabs(e - centreE))
                            e = shifted;
                    // LatLon takes west as positive, so the east longitude changes its sign. The
                    // image point is counted from the raster's first pixel, with x to the east and
                    // y to the south, which is why the northing is subtracted from n0 below.
                    const NOAAImagePoint p = geometry.LatLonToImagePoint(LatLon(lat, -lonEast));
                    EXPECT_NEAR(p.x, (e - e0) / 40, 0.01);
                    EXPECT_NEAR(p.y, (n0 - n) / 40, 0.01);
                }
            }
        }
    }
    // On the chart east of Greenwich, a mark at 0.1 W lies just left of the raster: 0.6
    // degrees of Mercator easting (66.8 km, 1670 pixels) west of it, not 359.4 degrees east.
    PlaneChart greenwich;
    greenwich.nwLat = 50.6;
    greenwich.nwLonEast = 0.5;
    greenwich.metresPerPixel = 40;
    std::unique_ptr<CInstalledChartNOAARaster> rec = InstallSpec(TestDir() / "cd", "G.KAP", PlaneSpec(greenwich));
    ASSERT_TRUE(rec);
    std::unique_ptr<CChartBase> chart = CreateNOAAChartObject(rec.get(), CHART_MODE_GRID);
    ASSERT_TRUE(chart);
    // Centred on column 80, half the view's width, the origin column is 0 and a view column equals
    // a raster column. The check below can then use the raster distance as it is.
    chart->CenterOn(PositionOfImagePixel(*chart, 80, 300), kView);
    ASSERT_EQ(chart->OriginPixel().x, 0);
    const auto [e0, n0] = ProjForward(merc, 50.6, 0.5);
    const auto [e, n] = ProjForward(merc, 50.55, -0.1);
    // The result is negative, about -1670, because the mark lies left of the view. The second
    // argument is 0.1 degrees west. The view pixel is a whole number, hence the tolerance of 1.
    EXPECT_NEAR(chart->LatLonToViewPixel(LatLon(50.55, 0.1)).x, (e - e0) / 40, 1.0);
}

TEST(NOAAMercatorCharts, TheGridViewStopsAtThePoles)
{
    ScriptedMessageBoxes boxes;
    std::unique_ptr<CInstalledChartNOAARaster> rec = InstallSpec(TestDir() / "cd", "N.KAP", PlaneSpec(PlaneChart{}));
    ASSERT_TRUE(rec);
    CNOAAMercatorRasterGridChart chart;
    ASSERT_TRUE(chart.Open(rec.get()));
    // Mercator northing grows without limit towards a pole, so nothing in the projection itself
    // ends the scroll. Both poles are tried, as each has its own direction.
    for (double lat : {89.999999, -89.999999}) {
        SCOPED_TRACE(lat);
        chart.CenterOn(LatLon(lat, 89.3), kView);
        ASSERT_TRUE(chart.CreateImage(kView));
        std::int32_t total = 0, calls = 0, n = 0;
        do {
            // Set again for every call, because the scroll writes back the distance it moved. A
            // result of 0 ends the loop, and the count of calls keeps a scroll that does not end
            // from hanging the test.
            n = 120;
            ASSERT_TRUE(lat > 0 ? chart.ScrollNorth(kView, n) : chart.ScrollSouth(kView, n));
            total += n;
        } while (n > 0 && ++calls < 100000);
        EXPECT_LT(calls, 100000) << "the scrolling ends";
        EXPECT_LE(std::fabs(chart.Origin().latitude), 90.0);
        EXPECT_GT(std::fabs(chart.Origin().latitude), 89.99999);
        // At the limit a further scroll still returns true and reports a distance of 0: having
        // nowhere to go is not an error.
        n = 10;
        ASSERT_TRUE(lat > 0 ? chart.ScrollNorth(kView, n) : chart.ScrollSouth(kView, n));
        EXPECT_EQ(n, 0);
        // Back the other way it scrolls again.
        n = 10;
        // The limit must not hold the view fast: away from the pole, the full 10 pixels are moved
        // at once.
        ASSERT_TRUE(lat > 0 ? chart.ScrollSouth(kView, n) : chart.ScrollNorth(kView, n));
        EXPECT_EQ(n, 10);
    }
}

TEST(NOAAMercatorCharts, AReadFailureWhileRenderingIsAChartErrorWithRetry)
{
    ScriptedMessageBoxes boxes;
    const fs::path dir = TestDir() / "cd";
    std::unique_ptr<CInstalledChartNOAARaster> rec = InstallSpec(dir, "R.KAP", PlaneSpec(PlaneChart{}));
    ASSERT_TRUE(rec);
    CNOAAMercatorRasterFrameChart chart;
    // Open must come before the file is cut, since it checks the file and would refuse a short
    // one. This way the failure comes while rows are being read.
    ASSERT_TRUE(chart.Open(rec.get()));
    // The rows of the raster's lower half are gone from the file.
    fs::resize_file(dir / "R.KAP", fs::file_size(dir / "R.KAP") / 2);
    // The view covers raster rows 470 to 590, well inside the part that has been cut away, so the
    // rendering cannot succeed from rows that are still there.
    chart.CenterOn(chart.ImagePointToLatLon(450, 530), kView);
    // Cancel ends the attempt after one box. Retry would read the same short file again and fail
    // again.
    boxes.Script({IDCANCEL});
    EXPECT_FALSE(chart.CreateImage(kView));
    ASSERT_EQ(boxes.Count(), 1u);
    // The mask leaves the button part of the type, so the icon and other flags do not matter.
    EXPECT_EQ(boxes.Last().type & MB_TYPEMASK, MB_RETRYCANCEL);
}

// A damaged raster whose runs name colours the palette does not have (the chart has 8,
// the run bytes room for 15): every such run is drawn in the palette's last colour, at
// full size and reduced, in the frame and the polyconic chart, and the chart records the
// damage for its window; an undamaged chart records none.
TEST(NOAAMercatorCharts, ColoursPastThePaletteDrawAsItsLastEntryAndMarkTheChartDamaged)
{
    ScriptedMessageBoxes boxes;
    PlaneChart mercator;
    mercator.colors = 8;
    PlaneChart polyconic = PolyconicPlane(-87.532, 42.12, -87.6);
    polyconic.colors = 8;
    for (const PlaneChart& plane : {mercator, polyconic}) {
        SCOPED_TRACE(plane.projection);
        const KapSpec clean = PlaneSpec(plane);
        KapSpec damaged = clean;
        // Indexes 8 to 14 in bands five pixels wide: columns 20 to 24 get 8 + 4 = 12, and columns
        // 35 to 39 get 8 + 0 = 8. Each is one higher in the file, where colours count from 1. The
        // palette ends at index 7, so the whole block of 40 rows by 120 columns is past it.
        for (std::size_t y = 30; y < 70; ++y)
            for (std::size_t x = 20; x < 140; ++x)
                damaged.rows[y][x] = std::uint8_t(8 + (x / 5) % 7); // colour values 9 to 15
        const fs::path dir = TestDir() / "cd";
        std::unique_ptr<CInstalledChartNOAARaster> good = InstallSpec(dir, "GOOD.KAP", clean);
        std::unique_ptr<CInstalledChartNOAARaster> bad = InstallSpec(dir, "BAD.KAP", damaged);
        ASSERT_TRUE(good && bad);
        // The header is sound and says 8 colours, so the damage has to be found in the rows and
        // not at installation.
        ASSERT_EQ(bad->ColorCount(), 8);
        std::set<QRgb> palette;
        for (const KapRgb& c : damaged.palette)
            palette.insert(qRgb(c.red, c.green, c.blue));
        // Reduced rows are tried as well as full ones, because a bad value must not reach the
        // image by way of the reduction either. A new chart for each zoom starts with no damage
        // recorded.
        for (std::int32_t zoom : {1, 2, 3}) {
            SCOPED_TRACE(zoom);
            std::unique_ptr<CChartBase> chart = CreateNOAAChartObject(bad.get(), CHART_MODE_FRAME);
            std::unique_ptr<CChartBase> undamaged = CreateNOAAChartObject(good.get(), CHART_MODE_FRAME);
            ASSERT_TRUE(chart && undamaged);
            chart->SetScaleZoom(chart->Scale() * std::uint32_t(zoom), zoom);
            undamaged->SetScaleZoom(undamaged->Scale() * std::uint32_t(zoom), zoom);
            ASSERT_TRUE(chart->CreateImage(kView));
            ASSERT_TRUE(undamaged->CreateImage(kView));
            EXPECT_TRUE(chart->RowsDamaged());
            EXPECT_FALSE(undamaged->RowsDamaged());
            // Counts the pixels drawn in the last palette colour. Even at zoom 3 the damaged block
            // covers some 40 x 13 view pixels, about 500, so more than 100 can be expected.
            int last = 0;
            for (std::int32_t y = 0; y < chart->Image().Rows(); ++y)
                for (std::int32_t x = 0; x < chart->Image().Columns(); ++x) {
                    const std::uint8_t p = chart->Image().Row(y)[x];
                    ASSERT_LT(p, 8) << "pixel " << x << ", " << y;
                    last += p == 7 ? 1 : 0;
                }
            EXPECT_GT(last, 100);
            // At zoom 1 the frame view starts at the raster's first pixel, so view pixel (60, 40)
            // is raster pixel (60, 40), with the bad index 8 + 12 % 7 = 13. The exact pixel is not
            // claimed for the polyconic chart.
            if (zoom == 1 && plane.projection == "MERCATOR") {
                EXPECT_EQ(chart->Image().Row(40)[60], 7);
            }
            // What is drawn shows the palette's colours only.
            QImage shown(kView.right + 1, kView.bottom + 1, QImage::Format_RGB32);
            // A background colour that marks what Draw leaves untouched, so the loop below can
            // pass over it. It must not be one of the palette's colours, or drawn pixels would go
            // uncounted.
            shown.fill(qRgb(1, 2, 3));
            {
                // The block ends the drawing context before the image's pixels are read.
                pf::Dc dc(shown);
                ASSERT_TRUE(chart->Draw(dc, kView));
            }
            int drawn = 0;
            for (int y = 0; y < shown.height(); ++y)
                for (int x = 0; x < shown.width(); ++x) {
                    // The alpha bits are set because the palette entries made by qRgb are opaque,
                    // and the comparison is of the whole 32-bit value.
                    const QRgb p = shown.pixel(x, y) | 0xFF000000u;
                    if (p == qRgb(1, 2, 3))
                        continue; // not drawn on
                    ++drawn;
                    ASSERT_TRUE(palette.count(p)) << "pixel " << x << ", " << y;
                }
            // The view has 161 x 121 = 19481 pixels, and more than 16500 must be drawn. This keeps
            // the colour check from passing on a picture that is mostly empty, and leaves room for
            // an undrawn edge.
            EXPECT_GT(drawn, 150 * 110);
        }
    }
    // Damaged colours are reported through RowsDamaged alone; neither rendering nor drawing may
    // put up a message box.
    EXPECT_EQ(boxes.Count(), 0u);
}
