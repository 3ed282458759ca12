// The plotting grid: its conversions against PROJ's spherical Mercator and round trips at
// every zoom, centring and scrolling at the poles and across 180 degrees, the rendered
// lines and labels, and its view state.
#include "charts/core/EmptyMercatorChart.h"

#include <algorithm>
#include <cstring>
#include <cmath>
#include <set>
#include <sstream>
#include <vector>

#include <gtest/gtest.h>

#include "charts/manager/InstalledChartEmpty.h"
#include "charts/core/ProjectionMercator.h"
#include "platform/core/Archive.h"
#include "platform/core/Text.h"
#include "tests/support/ScriptedMessageBoxes.h"
#include "tests/support/Subprocess.h"

namespace {

// The sixteen zooms double from full size to 1/32768. The view-state tests below expect 65536, one
// doubling further, to be refused.
constexpr std::int32_t kZooms[] = {1,   2,   4,    8,    16,   32,   64,    128,
                                   256, 512, 1024, 2048, 4096, 8192, 16384, 32768};

// A plotting grid opened at one zoom, with its view rectangle. The record is declared before the
// chart because the chart is opened with its address: members are destroyed in reverse order, so
// the record outlives the chart.
struct Grid {
    CInstalledChartEmpty record;
    CEmptyMercatorChart chart;
    pf::Rect rect;

    explicit Grid(std::int32_t zoom, pf::Rect view = {0, 0, 800, 600})
        : rect(view)
    {
        // The chart is opened before its scale is set. Scale and zoom go together: 2500 at full
        // size, so zoom 8 gives 20000. The frame size is taken from the right and bottom edges,
        // which equals the view's size because the views start at 0, 0.
        chart.Open(&record);
        chart.SetScaleZoom(2500u * std::uint32_t(zoom), zoom);
        SetMainFrameClientSize({view.right, view.bottom});
    }
    // Longitudes are west-positive throughout, so 122.4 is in America and -147.0 is near Tasmania.
    void Center(double lat, double lonWest) { chart.CenterOn(LatLon(lat, lonWest), rect); }
};

// Metres of PROJ's spherical Mercator for east-positive (lon, lat) pairs, one process.
std::vector<std::pair<double, double>> ProjMerc(const std::vector<LatLon>& positions)
{
    // PROJ reads longitude before latitude and counts east as positive, hence the swapped order
    // and the changed sign. One line per position keeps result i in step with position i.
    helmora::test::ProcessOptions options;
    for (const LatLon& p : positions)
        options.input += pf::Format("%.12f %.12f\n", -p.longitude, p.latitude);
    // The radius must be the one MetresPerPixel uses, or the pixel comparisons would be off by a
    // constant factor. +over stops PROJ from wrapping longitudes beyond 180 degrees, so 181 E
    // lands just right of 180 E and not a world away on the left.
    auto r = helmora::test::RunProcess({"proj", "-f", "%.6f", "+proj=merc", "+R=6370000", "+over"}, options);
    EXPECT_EQ(r.exitCode, 0) << r.err;
    std::vector<std::pair<double, double>> out;
    std::istringstream lines(r.out);
    // A field that does not parse becomes NaN and keeps its place in the list. The later
    // EXPECT_NEAR then fails at that very point, where dropping it would shift all the following
    // pairs.
    for (std::string x, y; lines >> x >> y;)
        out.emplace_back(pf::ParseDouble(x).value_or(NAN), pf::ParseDouble(y).value_or(NAN));
    return out;
}

// Metres of the sphere per view pixel at a zoom: one pixel is the grid's degrees of
// longitude per image pixel, on a sphere of 6370 km.
double MetresPerPixel(std::int32_t zoom)
{
    // The arc length of one pixel: radius times the pixel's angle in radians. It grows in step
    // with the zoom, so each doubling of the zoom doubles it.
    return 6370000.0 * projection::kGridDegPerImagePixel * zoom * M_PI / 180.0;
}

// Boxes exclude their right and bottom edges, as pf::Rect does: a box from 10 to 20 covers columns
// 10 to 19.
bool Covered(const std::vector<GridLabel>& labels, std::int32_t x, std::int32_t y)
{
    for (const GridLabel& l : labels)
        if (x >= l.box.left && x < l.box.right && y >= l.box.top && y < l.box.bottom)
            return true;
    return false;
}

// Every longitude line has its labels below the top edge and above the bottom edge of the
// view; every latitude line has its labels inside the left and right edges, except where
// a longitude label stands in the place of one (near a corner), which it gives way to.
void ExpectEveryLineLabelled(const ChartGrid& grid, const pf::Rect& view)
{
    // The checks work backwards from label to line. A longitude label's anchor lies half a label
    // height to the right of its line, and a latitude label's anchor the same distance above its
    // row.
    const auto& labels = grid.Labels();
    const std::int32_t h = grid.LabelFontHeight();
    const std::int32_t half = grid.LabelHalfHeight();
    const std::int32_t height = grid.LabelFont().Metrics().height;
    // A label that gave way is not in the list, so its own width is unknown. The widest latitude
    // label stands in for it when its place is worked out below.
    std::int32_t width = 0; // of the widest latitude label
    for (const GridLabel& l : labels)
        if (!l.rotated)
            width = std::max(width, l.box.Width());
    for (std::int32_t x : grid.LineColumns()) {
        SCOPED_TRACE(x);
        // Counts the labels of this line at one edge. Exactly one is wanted, so a label drawn
        // twice fails just as a missing one does.
        auto at = [&](bool top) {
            return std::count_if(labels.begin(), labels.end(), [&](const GridLabel& l) {
                return l.rotated && l.anchor.x - half == x && (top ? l.anchor.y == h : l.box.bottom == view.bottom - h);
            });
        };
        EXPECT_EQ(at(true), 1);
        EXPECT_EQ(at(false), 1);
    }
    for (std::int32_t y : grid.LineRows()) {
        SCOPED_TRACE(y);
        for (const bool left : {true, false}) {
            const bool labelled = std::any_of(labels.begin(), labels.end(), [&](const GridLabel& l) {
                return !l.rotated && l.anchor.y + half == y && (left ? l.anchor.x == h : l.box.right == view.right - h);
            });
            // The box this row's latitude label would fill at that edge, whether or not it was
            // drawn.
            const pf::Rect place = left ? pf::Rect{h, y - half, h + width, y - half + height}
                                        : pf::Rect{view.right - h - width, y - half, view.right - h, y - half + height};
            const bool gaveWay = std::any_of(labels.begin(), labels.end(), [&](const GridLabel& l) {
                pf::Rect common;
                return l.rotated && common.IntersectRect(l.box, place);
            });
            // Exactly one of the two must hold. A label missing with nothing in its place fails,
            // and so does a label drawn although a longitude label reaches into its place.
            EXPECT_TRUE(labelled != gaveWay) << (left ? "left" : "right");
        }
    }
}

} // namespace

TEST(EmptyMercatorChart, OpensAsTheWholeWorldOnAThreeColourPalette)
{
    Grid g(1);
    CEmptyMercatorChart& c = g.chart;
    EXPECT_EQ(c.Title(), "<Grid> - Plotting Grid");
    EXPECT_EQ(c.Scale(), 2500u);
    EXPECT_EQ(c.Zoom(), 1);
    EXPECT_DOUBLE_EQ(c.GridRadius(), 254800.0);
    EXPECT_DOUBLE_EQ(c.DegPerPixel(), 5.3955713907877e-06);
    // The grid has no raster behind it, so its image size is zero although a view image can still
    // be created.
    EXPECT_EQ(c.GetImageSize(), (pf::Size{0, 0}));
    ASSERT_EQ(c.CurrentPalette().Count(), 3);
    EXPECT_EQ(c.CurrentPalette().Color(0), pf::RGB(0, 0, 0));
    EXPECT_EQ(c.CurrentPalette().Color(1), pf::RGB(255, 255, 255));
    EXPECT_EQ(c.CurrentPalette().Color(2), pf::RGB(0, 0, 0));
    // Entries 0 and 2 are both black. The lower index wins the tie, and the drawing tests rely on
    // 0 for ink and 1 for paper.
    EXPECT_EQ(c.NearestToBlack(), 0);
    EXPECT_EQ(c.NearestToWhite(), 1);
    ASSERT_TRUE(c.CreateImage(g.rect));
    // A 40-byte bitmap header followed by three 2-byte colour indices: 40 + 3 x 2 = 46.
    EXPECT_EQ(c.BitmapInfo().Bytes().size(), 46u);
    EXPECT_EQ(c.BitmapInfo().clrUsed, 3u);
    EXPECT_TRUE(c.IsKindOf<CEmptyMercatorChart>());
    EXPECT_EQ(c.GetRuntimeClass().Schema(), 2);
    // Looks the class up by its name, which works only if the class has registered itself.
    EXPECT_NE(pf::RuntimeClass::Find("CEmptyMercatorChart"), nullptr);
}

TEST(EmptyMercatorChart, ConversionsAgreeWithProjsSphericalMercator)
{
    struct Case {
        const char* name;
        std::int32_t zoom;
        LatLon centre;
    };
    const Case cases[] = {
        {"equator, full size", 1, {0.0, 0.0}},
        {"Puget Sound at 1/8", 8, {47.6, 122.4}},
        {"south of Tasmania at 1/256", 256, {-44.0, -147.0}},
        {"the date line at 1/2048", 2048, {-17.0, 179.9}},
        {"high north at 1/64", 64, {78.2, -15.6}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Grid g(c.zoom);
        g.chart.CenterOn(c.centre, g.rect);
        std::vector<pf::Point> points;
        // Six columns and seven rows, 42 points in all. They include column 800 and row 600, since
        // the view image has its right and bottom edges in it.
        for (std::int32_t y = 0; y <= 600; y += 100)
            for (std::int32_t x = 0; x <= 800; x += 160)
                points.push_back({x, y});
        // The view's top-left corner goes first as the reference, so the position of points[i] is
        // at index i + 1 in both lists.
        std::vector<LatLon> positions{g.chart.PointToLatLon({0, 0})};
        for (const pf::Point& p : points)
            positions.push_back(g.chart.PointToLatLon(p));
        const auto metres = ProjMerc(positions);
        ASSERT_EQ(metres.size(), positions.size());
        const double m = MetresPerPixel(c.zoom);
        for (std::size_t i = 0; i < points.size(); ++i) {
            SCOPED_TRACE(pf::Format("view point %d, %d", points[i].x, points[i].y));
            // East of the origin is to the right, north is up; across 180 PROJ (+over)
            // keeps counting past it only if the longitude does, so take the short way.
            double dx = metres[i + 1].first - metres[0].first;
            // The circumference at the equator, about 40.02 million metres. In the date line case
            // the view runs from about 175.7 E to 175.5 W, so the raw difference is about -39.04
            // million metres. Adding the circumference leaves about 983 km, which is 800 pixels of
            // 1228.5 m.
            const double world = 2.0 * M_PI * 6370000.0;
            if (dx < -world / 2)
                dx += world;
            if (dx > world / 2)
                dx -= world;
            // PROJ is compared to a hundredth of a pixel, since both sides are real numbers here.
            // The way back from position to pixel must then hit the starting pixel exactly.
            EXPECT_NEAR(dx / m, points[i].x, 0.01);
            EXPECT_NEAR((metres[0].second - metres[i + 1].second) / m, points[i].y, 0.01);
            EXPECT_EQ(g.chart.LatLonToViewPixel(positions[i + 1]), points[i]);
        }
    }
}

TEST(EmptyMercatorChart, PixelsRoundTripWithinHalfAWorldOfTheOriginAtEveryZoom)
{
    for (std::int32_t zoom : kZooms) {
        SCOPED_TRACE(zoom);
        for (const LatLon centre : {LatLon(0.0, 0.0), LatLon(36.8, -179.95), LatLon(-60.5, 179.99),
                                    LatLon(70.0, 0.001)}) {
            // A view much larger than the default brings in far columns and rows, where an error
            // in the scale would add up to a whole pixel.
            Grid g(zoom, {0, 0, 4000, 3000});
            g.chart.CenterOn(centre, g.rect);
            // Columns within 180 degrees of the origin (a wide view at 1/16384 spans more).
            const double halfWorldPx = 179.0 / g.chart.DegPerPixel();
            for (std::int32_t y : {0, 1, 777, 1500, 2999}) {
                for (std::int32_t x : {0, 1, 2, 3, 500, 1017, 2000, 3999, -1, -250}) {
                    // Longitudes wrap at 180 degrees, so a pixel further than that from the origin
                    // comes back one world away. At 1/32768 a pixel is about 0.177 degrees and the
                    // limit about 1012 columns, so 1017, 2000 and 3999 are skipped. At 1/16384 it
                    // is about 2025 and 3999 alone is skipped.
                    if (std::abs(x) > halfWorldPx)
                        continue;
                    const LatLon p = g.chart.PointToLatLon({x, y});
                    if (std::fabs(p.latitude) > 89.99)
                        continue; // beyond the pole limit rows no longer resolve
                    // Exact equality, so converting a pixel to a position and back again can never
                    // make a chart creep by a pixel.
                    ASSERT_EQ(g.chart.LatLonToViewPixel(p), (pf::Point{x, y}))
                        << pf::Format("centre %.3f %.3f", centre.latitude, centre.longitude);
                }
            }
        }
    }
}

TEST(EmptyMercatorChart, CentringPutsThePositionMidViewAndRefusesThePoles)
{
    helmora::test::ScriptedMessageBoxes boxes;
    Grid g(16);
    g.Center(47.25, -179.999); // just west... of the date line on its east side
    // The middle of the 800 x 600 view. The longitudes left and right of it have opposite signs,
    // so this also covers the wrap.
    EXPECT_EQ(g.chart.LatLonToViewPixel(LatLon(47.25, -179.999)), (pf::Point{400, 300}));
    EXPECT_EQ(boxes.Count(), 0u);

    const LatLon before = g.chart.Origin();
    // Each pole brings up one box and leaves the origin as it was, which accounts for the count of
    // two below.
    for (double pole : {90.0, -90.0}) {
        g.Center(pole, 10.0);
        EXPECT_EQ(g.chart.Origin(), before);
    }
    ASSERT_EQ(boxes.Count(), 2u);
    EXPECT_EQ(boxes.Last().caption, "Centering Error");
    EXPECT_EQ(boxes.Last().text,
              "You are attempting to center your window on a pole (N or S), which is not a valid operation.");

    // Undefined and non-finite positions leave the origin alone, without a box.
    g.Center(LATLON_UNDEFINED, LATLON_UNDEFINED);
    // One bad coordinate is enough for the refusal; the longitude here is an ordinary one.
    g.Center(NAN, 3.0);
    EXPECT_EQ(g.chart.Origin(), before);
    EXPECT_EQ(boxes.Count(), 2u);

    // Next to a pole the origin keeps clear of it.
    for (std::int32_t zoom : {1, 32768}) {
        // Checked at both ends of the zoom range, because the distance from the view's centre to
        // its top-left origin, in degrees, depends on the zoom.
        Grid n(zoom);
        n.Center(89.9999, 0.0);
        EXPECT_LE(n.chart.Origin().latitude, 90.0 - 1e-9);
        n.Center(-89.9999, 0.0);
        EXPECT_GE(n.chart.Origin().latitude, -90.0 + 1e-9);
        // The Mercator ordinate of a pole is infinite. Once it got into the origin, later
        // conversions and scrolls would yield infinities or NaN.
        EXPECT_TRUE(std::isfinite(n.chart.OriginU()));
    }
}

TEST(EmptyMercatorChart, AScrollOfNPixelsMovesEveryPositionByN)
{
    // One row per scroll direction, called through a member pointer. The content moves against the
    // view: a scroll east carries a position to a column n lower, hence {-1, 0}.
    struct Case {
        const char* name;
        bool (CEmptyMercatorChart::*scroll)(const pf::Rect&, std::int32_t&);
        pf::Point shift; // of a position's view pixel per pixel scrolled
    };
    const Case cases[] = {
        {"north", &CEmptyMercatorChart::ScrollNorth, {0, 1}},
        {"south", &CEmptyMercatorChart::ScrollSouth, {0, -1}},
        {"east", &CEmptyMercatorChart::ScrollEast, {-1, 0}},
        {"west", &CEmptyMercatorChart::ScrollWest, {1, 0}},
    };
    for (const Case& c : cases) {
        for (std::int32_t zoom : {1, 64, 8192}) {
            for (std::int32_t n : {1, 37, 600}) {
                SCOPED_TRACE(pf::Format("%s zoom %d by %d", c.name, zoom, n));
                Grid g(zoom);
                g.Center(-12.0, -179.5); // the date line is in view at the larger zooms
                // Creating the image draws the first set of lines, which must exist before they
                // can be compared with those after the scroll.
                ASSERT_TRUE(g.chart.CreateImage(g.rect));
                std::vector<LatLon> positions;
                std::vector<pf::Point> before;
                for (pf::Point p : {pf::Point{0, 0}, pf::Point{123, 456}, pf::Point{799, 599}, pf::Point{400, 1}}) {
                    positions.push_back(g.chart.PointToLatLon(p));
                    before.push_back(p);
                }
                // Copies and not references, since the scroll replaces the grid's own lists.
                const std::vector<std::int32_t> columns = g.chart.Grid().LineColumns();
                const std::vector<std::int32_t> rows = g.chart.Grid().LineRows();
                // Passed by reference: the request goes in and the distance really moved comes
                // out. Far from the poles the two must be equal.
                std::int32_t moved = n;
                ASSERT_TRUE((g.chart.*c.scroll)(g.rect, moved));
                EXPECT_EQ(moved, n);
                for (std::size_t i = 0; i < positions.size(); ++i) {
                    const pf::Point p = g.chart.LatLonToViewPixel(positions[i]);
                    EXPECT_EQ(p.x, before[i].x + c.shift.x * n);
                    // Columns are exact because longitude is linear in pixels. Rows pass through
                    // the Mercator formula and are rounded, so they may differ by one.
                    EXPECT_NEAR(p.y, before[i].y + c.shift.y * n, 1);
                }
                // The lines still in view moved with the positions.
                for (std::int32_t x : columns) {
                    const std::int32_t now = x + c.shift.x * n;
                    // A line that has left the view has no counterpart to look for, and in a north
                    // or south scroll the columns are not checked at all.
                    if (now < 0 || now > 800 || c.shift.x == 0)
                        continue;
                    const auto& after = g.chart.Grid().LineColumns();
                    EXPECT_TRUE(std::find(after.begin(), after.end(), now) != after.end()) << "column " << x;
                }
                for (std::int32_t y : rows) {
                    const std::int32_t now = y + c.shift.y * n;
                    if (now < 0 || now > 600 || c.shift.y == 0)
                        continue;
                    const auto& after = g.chart.Grid().LineRows();
                    // The same one-pixel tolerance as for the rows of positions above.
                    EXPECT_TRUE(std::any_of(after.begin(), after.end(), [&](std::int32_t r) { return std::abs(r - now) <= 1; }))
                        << "row " << y;
                }
            }
        }
    }
}

TEST(EmptyMercatorChart, ScrollsStopAtThePolesAndKeepTheOrigin)
{
    // An origin stored at the pole itself: nothing moves north.
    {
        // Centring refuses a pole, so the origin is put there through the view state: it is saved,
        // its first eight bytes, the latitude, are overwritten with 90, and it is loaded again.
        Grid g(1);
        std::vector<std::uint8_t> bytes;
        {
            pf::Archive out(&bytes);
            g.chart.Serialize(out);
            out.Close();
        }
        const double ninety = 90.0;
        std::memcpy(bytes.data(), &ninety, 8);
        pf::Archive in(bytes);
        g.chart.Serialize(in);
        std::int32_t n = 50;
        // The scroll succeeds even though nothing can move. The caller learns this from n, which
        // is set to 0, and not from the result.
        EXPECT_TRUE(g.chart.ScrollNorth(g.rect, n));
        EXPECT_EQ(n, 0);
    }
    // Scrolling north into the pole limit moves only as far as the origin could.
    {
        Grid g(32768);
        g.Center(89.0, 0.0);
        std::int32_t total = 0;
        // Repeats until a scroll reports no movement. The last one that moves may be cut short, so
        // any distance from 0 upwards is accepted; the cap of 100 rounds ends the test if the
        // limit is never reached.
        for (int i = 0; i < 100; ++i) {
            std::int32_t n = 1000;
            ASSERT_TRUE(g.chart.ScrollNorth(g.rect, n));
            EXPECT_GE(n, 0);
            total += n;
            if (n == 0)
                break;
        }
        // One more scroll shows that the stop lasts, and it fails if the loop above merely ran out
        // of rounds.
        std::int32_t n = 1000;
        ASSERT_TRUE(g.chart.ScrollNorth(g.rect, n));
        EXPECT_EQ(n, 0);
        EXPECT_LT(g.chart.Origin().latitude, 90.0);
        // Guards against a grid that refuses from the start, which would pass the checks above
        // without having moved.
        EXPECT_GT(total, 0);
    }
    // South: a scroll that would pass -90 does nothing.
    {
        Grid g(32768);
        g.Center(-89.9, 0.0);
        const LatLon origin = g.chart.Origin();
        // A distance far beyond the pole. Unlike north, where the movement is cut to what fits,
        // the whole scroll south is dropped and the origin must stay identical.
        std::int32_t n = 1 << 30;
        ASSERT_TRUE(g.chart.ScrollSouth(g.rect, n));
        EXPECT_EQ(n, 0);
        EXPECT_EQ(g.chart.Origin(), origin);
    }
}

TEST(EmptyMercatorChart, RenderedLinesLieWherePROJPutsThemAndLabelsSitOnTheirLines)
{
    struct Case {
        const char* name;
        std::int32_t zoom;
        LatLon centre;
    };
    const Case cases[] = {
        {"San Francisco at 1/16", 16, {37.8, 122.45}},
        {"across 180 at 1/1024", 1024, {-16.5, 180.0}},
        {"the Channel at 1/128", 128, {50.0, 1.0}},
        {"the world at 1/4096", 4096, {20.0, 0.0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Grid g(c.zoom);
        g.chart.CenterOn(c.centre, g.rect);
        ASSERT_TRUE(g.chart.CreateImage(g.rect));
        const ChartImage& image = g.chart.Image();
        const ChartGrid& grid = g.chart.Grid();
        const auto& labels = grid.Labels();
        ASSERT_GT(grid.LineColumns().size(), 1u);
        ASSERT_GT(grid.LineRows().size(), 1u);
        EXPECT_EQ(g.chart.LonStep(), grid.LonStep());

        // Where PROJ puts each line, relative to the view's top-left corner.
        const LatLon topLeft = g.chart.PointToLatLon({0, 0});
        // Longitude falls from left to right, so rounding down gives the first line at or right of
        // the left edge. With a step of 0.5, say, a left edge at 122.7 W gives 122.5 W, then 122.0
        // W and so on. Latitude falls downwards in the same way from the top edge.
        const double lon0 = std::floor(topLeft.longitude / grid.LonStep()) * grid.LonStep();
        const double lat0 = std::floor(topLeft.latitude / grid.LatStep()) * grid.LatStep();
        std::vector<LatLon> positions{topLeft};
        for (std::size_t i = 0; i < grid.LineColumns().size(); ++i)
            positions.push_back({topLeft.latitude, lon0 - double(i) * grid.LonStep()});
        for (std::size_t i = 0; i < grid.LineRows().size(); ++i)
            positions.push_back({lat0 - double(i) * grid.LatStep(), topLeft.longitude});
        // Longitudes past the date line are left unwrapped here: -181 goes to PROJ as 181 E, and
        // +over keeps it right of 180, so the differences below need no correction.
        const auto metres = ProjMerc(positions);
        ASSERT_EQ(metres.size(), positions.size());
        // The list holds the corner first, then the column lines, then the row lines. Column i is
        // therefore at 1 + i and row i at 1 + the number of columns + i.
        const double m = MetresPerPixel(c.zoom);
        for (std::size_t i = 0; i < grid.LineColumns().size(); ++i)
            EXPECT_NEAR((metres[1 + i].first - metres[0].first) / m, grid.LineColumns()[i], 1.0) << "line " << i;
        for (std::size_t i = 0; i < grid.LineRows().size(); ++i)
            EXPECT_NEAR((metres[0].second - metres[1 + grid.LineColumns().size() + i].second) / m,
                        grid.LineRows()[i], 1.0)
                << "row " << i;

        // The image: exactly the line columns and rows are ink from edge to edge (outside
        // the label boxes); everything else outside the boxes is paper.
        const std::set<std::int32_t> columns(grid.LineColumns().begin(), grid.LineColumns().end());
        const std::set<std::int32_t> rows(grid.LineRows().begin(), grid.LineRows().end());
        // The bounds are inclusive because the image is one pixel larger than the rectangle each
        // way, 801 x 601.
        for (std::int32_t y = 0; y <= 600; ++y) {
            for (std::int32_t x = 0; x <= 800; ++x) {
                if (Covered(labels, x, y))
                    continue;
                // Index 0 is ink and 1 is paper. Checking both catches stray pixels as well as
                // gaps in a line.
                const std::uint8_t want = columns.count(x) || rows.count(y) ? 0 : 1;
                ASSERT_EQ(image.Row(y)[x], want) << "pixel " << x << ", " << y;
            }
            // Rows are padded to a multiple of four bytes, so 801 columns give 804 and the three
            // bytes at the end must keep the zeros of creation.
            for (std::int32_t x = 801; x < image.Stride(); ++x)
                ASSERT_EQ(image.Row(y)[x], 0) << "padding " << x;
        }

        // Labels: a longitude label hangs below the top edge and above the bottom edge,
        // centred on its line; a latitude label stands inside the left and right edges.
        const std::int32_t h = grid.LabelFontHeight();
        const std::int32_t half = grid.LabelHalfHeight();
        std::size_t top = 0, bottom = 0, left = 0, right = 0;
        for (const GridLabel& l : labels) {
            SCOPED_TRACE(l.text);
            bool ink = false;
            // Clipped to the image, since the box of a label may reach beyond it.
            for (std::int32_t y = std::max(0, l.box.top); y < std::min(601, l.box.bottom); ++y)
                for (std::int32_t x = std::max(0, l.box.left); x < std::min(801, l.box.right); ++x) {
                    ASSERT_LE(image.Row(y)[x], 1);
                    // At least one ink pixel is needed, otherwise a label whose text was never
                    // drawn would pass.
                    ink = ink || image.Row(y)[x] == 0;
                }
            EXPECT_TRUE(ink);
            if (l.rotated) {
                // A longitude label is turned on its side, so its font height shows up as the
                // width of its box, which ends at the anchor.
                EXPECT_EQ(l.box.Width(), h);
                EXPECT_EQ(l.box.right, l.anchor.x);
                EXPECT_TRUE(columns.count(l.anchor.x - half)) << l.anchor.x;
                if (l.anchor.y == h)
                    ++top;
                else {
                    EXPECT_EQ(l.box.bottom, 600 - h);
                    ++bottom;
                }
            } else {
                EXPECT_EQ(l.box.Height(), g.chart.Grid().LabelFont().Metrics().height);
                EXPECT_TRUE(rows.count(l.anchor.y + half)) << l.anchor.y;
                if (l.anchor.x == h)
                    ++left;
                else {
                    EXPECT_EQ(l.box.right, 800 - h);
                    ++right;
                }
            }
        }
        // Longitude labels are never given up, so both edges have one for each column. Latitude
        // labels give way to them near a corner, so their counts may be lower.
        EXPECT_EQ(top, columns.size());
        EXPECT_EQ(bottom, columns.size());
        EXPECT_LE(left, rows.size());
        EXPECT_LE(right, rows.size());
        ExpectEveryLineLabelled(grid, g.rect);
    }
}

TEST(EmptyMercatorChart, LabelsNearTheCornersOfTheViewDoNotCoverEachOther)
{
    // Views placed so that a line crossing lies just inside a corner, where the latitude
    // label of its edge and the longitude label of the other edge fall on one place.
    struct Case {
        const char* name;
        std::int32_t zoom;
        LatLon centre;
        bool right, bottom; // the corner
        std::int32_t inset; // how far inside the label margin the crossing lies
    };
    // The corners and zooms vary together with the inset, including 0, where the crossing lies
    // exactly at the label margin.
    const Case cases[] = {
        {"top-left at 1/16", 16, {37.8, 122.45}, false, false, 5},
        {"top-right at 1/128", 128, {50.0, 1.0}, true, false, 2},
        {"bottom-left at 1/1024", 1024, {-16.5, 179.0}, false, true, 9},
        {"bottom-right at 1/4096", 4096, {20.0, 0.0}, true, true, 0},
        {"top-left at 1/4096", 4096, {20.0, 0.0}, false, false, 20},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Grid g(c.zoom);
        g.Center(c.centre.latitude, c.centre.longitude);
        ASSERT_TRUE(g.chart.CreateImage(g.rect));
        const ChartGrid& grid = g.chart.Grid();
        // The view is drawn twice. This first drawing serves to find out where the lines fall; the
        // second has the wanted crossing in the corner.
        const std::int32_t margin = grid.LabelFontHeight() + c.inset;
        ASSERT_FALSE(grid.LineColumns().empty());
        ASSERT_FALSE(grid.LineRows().empty());
        // Shift the view so that the line nearest the corner lies `margin` inside it.
        const std::int32_t x = c.right ? grid.LineColumns().back() : grid.LineColumns().front();
        const std::int32_t y = c.bottom ? grid.LineRows().back() : grid.LineRows().front();
        const pf::Point want{c.right ? g.rect.right - margin : margin, c.bottom ? g.rect.bottom - margin : margin};
        // Moving the centre by a number of pixels moves the lines by as many the other way. For
        // example, a line at column 250 that should lie at 20 needs the centre taken from column
        // 400 + 230 = 630; it then appears at 250 - 230 = 20.
        const LatLon centre =
            g.chart.PointToLatLon({g.rect.Width() / 2 + x - want.x, g.rect.Height() / 2 + y - want.y});
        g.chart.CenterOn(centre, g.rect);
        ASSERT_TRUE(g.chart.CreateImage(g.rect));
        // The grid is held by reference, so these are the labels of the second drawing.
        const auto& labels = grid.Labels();
        // Compares each pair once. Boxes that merely share an edge have no pixel in common and are
        // accepted.
        for (std::size_t i = 0; i < labels.size(); ++i)
            for (std::size_t j = i + 1; j < labels.size(); ++j) {
                pf::Rect both;
                EXPECT_FALSE(both.IntersectRect(labels[i].box, labels[j].box))
                    << labels[i].text << " and " << labels[j].text;
            }
        ExpectEveryLineLabelled(grid, g.rect);
    }
}

TEST(EmptyMercatorChart, AViewAcrossTheDateLineLabelsEastLeftOfItAndWestRightOfIt)
{
    Grid g(512);
    // At 1/512 a pixel is about 0.00276 degrees, so the view spans some 2.2 degrees with the date
    // line at column 400.
    g.Center(0.0, 180.0);
    ASSERT_TRUE(g.chart.CreateImage(g.rect));
    std::vector<std::pair<std::int32_t, std::string>> top;
    for (const GridLabel& l : g.chart.Grid().Labels())
        if (l.rotated && l.anchor.y == g.chart.Grid().LabelFontHeight())
            top.emplace_back(l.anchor.x, l.text);
    // Stops here if there are too few labels, since the loop below would pass on an empty list.
    ASSERT_GE(top.size(), 3u);
    bool sawDateLine = false;
    for (const auto& [x, text] : top) {
        SCOPED_TRACE(text);
        // The 180 degree line belongs to neither hemisphere, so its label ends in a blank where
        // the others have E or W.
        if (text.rfind("180 00", 0) == 0 && text.back() == ' ') {
            sawDateLine = true;
            EXPECT_NEAR(x - g.chart.Grid().LabelHalfHeight(), 400, 1);
        } else {
            EXPECT_EQ(text.back(), x < 400 ? 'E' : 'W');
        }
    }
    EXPECT_TRUE(sawDateLine);
    // The spans are measured the short way: a few degrees, not the world.
    EXPECT_LT(g.chart.LonStep(), 10.0);
}

TEST(EmptyMercatorChart, AWideViewAtTheSmallestZoomEndsItsLoopsAndStopsAtTheSouthPole)
{
    // 3840 pixels at 1/32768 span about 680 degrees of longitude; 4500 rows reach from
    // just north of the pole limit to where the latitude is -90 exactly.
    Grid g(32768, {0, 0, 3840, 4500});
    // The origin is moved by editing a saved view state, which reaches a spot so close to the pole
    // that centring might not allow it.
    std::vector<std::uint8_t> state;
    {
        pf::Archive out(&state);
        g.chart.Serialize(out);
        out.Close();
    }
    // Latitude at byte 0, northing at 16 and the normalised ordinate at 24 describe the same place
    // and must be changed together. The longitude at byte 8 stays as saved.
    const double u = -25.0, northing = u * g.chart.GridRadius();
    const double lat = projection::LatitudeOfNormalisedY(u);
    std::memcpy(state.data(), &lat, 8);
    std::memcpy(state.data() + 16, &northing, 8);
    std::memcpy(state.data() + 24, &u, 8);
    pf::Archive in(state);
    g.chart.Serialize(in);
    // The premise of the test. At this zoom 4500 rows add about 13.9 to the ordinate of 25, and
    // that far out the latitude can no longer be told from -90 in a double.
    ASSERT_EQ(g.chart.PointToLatLon({0, 4500}).latitude, -90.0);

    ASSERT_TRUE(g.chart.CreateImage(g.rect));
    const ChartGrid& grid = g.chart.Grid();
    // Even though the view is wider than the world, each meridian may be drawn once at most: the
    // steps in 360 degrees, plus two for the ends.
    EXPECT_LE(grid.LineColumns().size(), std::size_t(360.0 / grid.LonStep()) + 2);
    EXPECT_LE(grid.LineRows().size(), std::size_t(180.0 / grid.LatStep()) + 2);
    // The lines end at the pole's row (where the -90 parallel is drawn).
    const std::int32_t poleRow = g.chart.LatLonToViewPixel(LatLon(-90.0, 0.0)).y;
    ASSERT_GT(poleRow, 100);
    ASSERT_LT(poleRow, 4500);
    // The view starts a few billionths of a degree from the pole, so no other parallel can fall
    // inside it.
    EXPECT_EQ(grid.LineRows(), std::vector<std::int32_t>{poleRow});
    ASSERT_FALSE(grid.LineColumns().empty());
    const std::int32_t x = grid.LineColumns()[grid.LineColumns().size() / 2];
    // Four samples around the end of one meridian: ink just above the pole's row, ink beside the
    // meridian on that row, which can come from the parallel alone, then paper directly below and
    // further down.
    EXPECT_EQ(g.chart.Image().Row(poleRow - 1)[x], 0);
    EXPECT_EQ(g.chart.Image().Row(poleRow)[x + 1], 0);
    EXPECT_EQ(g.chart.Image().Row(poleRow + 1)[x], 1);
    EXPECT_EQ(g.chart.Image().Row(4000)[x], 1);
}

TEST(EmptyMercatorChart, ViewStateIsSeventySixLittleEndianBytes)
{
    // Origin 45 N 122.5 W, u 0.5, northing 31850 (u x 63700), refU 0, 1/4 of the grid.
    const std::vector<std::uint8_t> golden = {
        0x00, 0x00, 0x00, 0x00, 0x00, 0x80, 0x46, 0x40, // 45.0
        0x00, 0x00, 0x00, 0x00, 0x00, 0xa0, 0x5e, 0x40, // 122.5
        0x00, 0x00, 0x00, 0x00, 0x80, 0x1a, 0xdf, 0x40, // 31850.0
        0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0xe0, 0x3f, // 0.5
        0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, // 0.0
        0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x40, 0x40, // 32.0 (degrees per pixel)
        0x00, 0x00, 0x00, 0x00, 0x80, 0x1a, 0xef, 0x40, // 63700.0
        0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x59, 0x40, // 100.0
        0x04, 0x03, 0x02, 0x01,                         // origin pixel x 0x01020304
        0xfb, 0xff, 0xff, 0xff,                         // origin pixel y -5
        0x04, 0x00, 0x00, 0x00,                         // zoom 4
    };
    // Eight doubles and three 32-bit integers: 64 + 12 = 76.
    ASSERT_EQ(golden.size(), 76u);
    Grid g(1);
    pf::Archive in(golden);
    g.chart.Serialize(in);
    EXPECT_EQ(in.RemainingBytes(), 0u);
    EXPECT_EQ(g.chart.Origin(), LatLon(45.0, 122.5));
    EXPECT_EQ(g.chart.OriginNorthing(), 31850.0);
    EXPECT_EQ(g.chart.OriginU(), 0.5);
    // Stored values are taken as they are. 32 degrees per pixel does not follow from zoom 4, so a
    // chart that worked it out again on loading would fail here.
    EXPECT_EQ(g.chart.DegPerPixel(), 32.0);
    EXPECT_EQ(g.chart.GridRadius(), 63700.0);
    EXPECT_EQ(g.chart.GridPixelsPerU(), 100.0);
    // The first value has four different bytes, which exposes a wrong byte order, and the second
    // is negative, which exposes a lost sign.
    EXPECT_EQ(g.chart.OriginPixel(), (pf::Point{0x01020304, -5}));
    EXPECT_EQ(g.chart.Zoom(), 4);
    std::vector<std::uint8_t> stored;
    pf::Archive out(&stored);
    g.chart.Serialize(out);
    out.Close();
    // Writing the state straight back gives the same bytes, so loading neither rounds nor corrects
    // a field.
    EXPECT_EQ(stored, golden);
}

TEST(EmptyMercatorChart, ViewStateOutsideAnyGridIsRefusedAndChangesNothing)
{
    Grid g(8);
    g.Center(10.0, 20.0);
    std::vector<std::uint8_t> good;
    {
        pf::Archive out(&good);
        g.chart.Serialize(out);
        out.Close();
    }
    // Patches one field in a copy of a valid state, so each refusal can come from that field
    // alone.
    auto with = [&](std::size_t offset, const void* value, std::size_t size) {
        std::vector<std::uint8_t> b = good;
        std::memcpy(b.data() + offset, value, size);
        return b;
    };
    const double nan = NAN, zero = 0.0, big = 1e300;
    const std::int32_t zoomZero = 0, zoomHuge = 65536;
    struct Case {
        const char* name;
        std::vector<std::uint8_t> bytes;
    };
    // The truncated state ends inside the origin pixel's y, after all eight doubles. A loader that
    // stored fields as it read them would already have changed the origin by then.
    const Case cases[] = {
        {"truncated", std::vector<std::uint8_t>(good.begin(), good.begin() + 70)},
        {"latitude NaN", with(0, &nan, 8)},
        {"longitude far out", with(8, &big, 8)},
        {"degrees per pixel 0", with(40, &zero, 8)},
        {"radius NaN", with(48, &nan, 8)},
        {"pixels per u 0", with(56, &zero, 8)},
        {"zoom 0", with(72, &zoomZero, 4)},
        {"zoom past the smallest level", with(72, &zoomHuge, 4)},
    };
    Grid other(1);
    // Both origin and zoom differ from those in the state being loaded, so a partial load would be
    // noticed.
    other.Center(-33.0, -151.0);
    const LatLon origin = other.chart.Origin();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        pf::Archive in(c.bytes);
        EXPECT_THROW(other.chart.Serialize(in), pf::ArchiveError);
        EXPECT_EQ(other.chart.Origin(), origin);
        EXPECT_EQ(other.chart.Zoom(), 1);
    }
    // The same chart then takes the undamaged state, so the refusals have not left it unable to
    // load.
    pf::Archive in(good);
    other.chart.Serialize(in);
    EXPECT_EQ(other.chart.Origin(), g.chart.Origin());
    EXPECT_EQ(other.chart.Zoom(), 8);
}

TEST(EmptyMercatorChart, AViewStateWhoseScalesDisagreeDrawsNoMoreLinesThanTheViewHasPixels)
{
    // Pixels per u a millionth of what the radius gives: thousands of latitude lines fall
    // on the same few rows, and each drawn (and labelled) again made every update take
    // seconds.
    Grid g(8);
    g.Center(10.0, 20.0);
    std::vector<std::uint8_t> state;
    {
        pf::Archive out(&state);
        g.chart.Serialize(out);
        out.Close();
    }
    double pixelsPerU = 0.0;
    // Byte 56 holds the grid's pixels per unit of the Mercator ordinate. The radius before it is
    // left alone, so that the two disagree.
    std::memcpy(&pixelsPerU, state.data() + 56, 8);
    pixelsPerU *= 1e-6;
    std::memcpy(state.data() + 56, &pixelsPerU, 8);
    Grid damaged(1);
    pf::Archive in(state);
    damaged.chart.Serialize(in);
    ASSERT_TRUE(damaged.chart.CreateImage(damaged.rect));
    const ChartGrid& grid = damaged.chart.Grid();
    // For the 800 x 600 view the bounds are 603 rows and 803 columns. Lines that fall on a pixel
    // already drawn must not be added again.
    EXPECT_LE(grid.LineRows().size(), std::size_t(damaged.rect.bottom - damaged.rect.top + 3));
    EXPECT_LE(grid.LineColumns().size(), std::size_t(damaged.rect.right - damaged.rect.left + 3));
    for (std::int32_t y : grid.LineRows())
        EXPECT_TRUE(y >= damaged.rect.top && y <= damaged.rect.bottom) << y;
}

TEST(EmptyMercatorChart, KilometresPerPixelsFollowTheLatitudeInDegrees)
{
    Grid g(1);
    // A degree on a sphere of 6370 km is about 111.18 km, and the cosine of 60 degrees halves it
    // along the parallel, so 100 pixels come to about 0.03 km. Taking 60 as radians would give a
    // negative distance.
    EXPECT_NEAR(g.chart.PixelsToKm(60.0, 100), 0.5 * 100 * 5.3955713907877e-06 * 111.1774733520461, 1e-12);
    Grid z(1024);
    // The cosine is 1 at the equator, leaving the zoom as the factor: one pixel at 1/1024 is about
    // 0.614 km.
    EXPECT_NEAR(z.chart.PixelsToKm(0.0, 1), 1024 * 5.3955713907877e-06 * 111.1774733520461, 1e-12);
}

TEST(EmptyMercatorChart, ACloneShowsTheSameView)
{
    Grid g(64);
    g.Center(-41.3, -174.8);
    auto clone = g.chart.Clone();
    ASSERT_NE(clone, nullptr);
    // Exact equality and not nearness: the clone must carry the same view values, not ones derived
    // again.
    for (pf::Point p : {pf::Point{0, 0}, pf::Point{400, 300}, pf::Point{799, 12}})
        EXPECT_EQ(clone->PointToLatLon(p), g.chart.PointToLatLon(p));
    EXPECT_EQ(clone->Zoom(), 64);
}

namespace {

// The plotting grid's world with a chart image on it: what a grid-mode raster chart has
// when its view reaches past the image. The image is painted with index 2.
class ImageOnGrid : public CEmptyMercatorChart {
public:
    // Puts the image's corners where the chart expects them, in full-size image pixels: the origin
    // pixel plus the view pixel times the zoom. At zoom 256, view column 200 lies 51200 image
    // pixels right of the origin.
    void PlaceImage(const pf::Rect& view, std::int32_t zoom)
    {
        m_corners[CORNER_NW].pixel = {m_originPixel.x + view.left * zoom, m_originPixel.y + view.top * zoom};
        m_corners[CORNER_SE].pixel = {m_originPixel.x + view.right * zoom, m_originPixel.y + view.bottom * zoom};
        // Index 2 is black like index 0 but a different value, so a grid line drawn across the
        // image can be told from the image itself. Fill excludes its right and bottom edges, hence
        // the + 1 for a rectangle that includes them.
        m_image.Fill({view.left, view.top, view.right + 1, view.bottom + 1}, 2);
    }
};

} // namespace

TEST(GridMargins, MarginsAroundAChartImageGetLinesAndLabelsThatStayOffTheImage)
{
    CInstalledChartEmpty record;
    ImageOnGrid chart;
    chart.Open(&record);
    chart.SetScaleZoom(2500 * 256, 256);
    SetMainFrameClientSize({800, 600});
    const pf::Rect rect{0, 0, 800, 600};
    chart.CenterOn(LatLon(-36.8, -174.8), rect);
    ASSERT_TRUE(chart.CreateImage(rect));
    const pf::Rect image{200, 150, 599, 449}; // view pixels, edges included
    chart.PlaceImage(image, 256);
    chart.FillMargins(chart.OriginPixel().x, chart.OriginPixel().y, rect);

    const ChartImage& pixels = chart.Image();
    const auto& labels = chart.Grid().Labels();
    ASSERT_FALSE(labels.empty());
    for (const GridLabel& l : labels) {
        SCOPED_TRACE(l.text);
        // The comparisons include the edges. A label box ends one past its last pixel, so a label
        // directly beside the image counts as meeting it and a gap is required.
        const bool meets = l.box.left <= image.right && l.box.right >= image.left && l.box.top <= image.bottom &&
                           l.box.bottom >= image.top;
        EXPECT_FALSE(meets);
    }
    std::size_t ink = 0;
    for (std::int32_t y = 0; y <= 600; ++y)
        for (std::int32_t x = 0; x <= 800; ++x) {
            const bool inside = x >= image.left && x <= image.right && y >= image.top && y <= image.bottom;
            if (inside)
                ASSERT_EQ(pixels.Row(y)[x], 2) << "image pixel " << x << ", " << y;
            else
                ASSERT_LE(pixels.Row(y)[x], 1) << "margin pixel " << x << ", " << y;
            // Counts the ink in the margins, because margins left as plain paper would also
            // satisfy the checks above.
            ink += !inside && pixels.Row(y)[x] == 0;
        }
    EXPECT_GT(ink, 0u);
    // The longitude lines of the top margin lie where the conversions put them.
    const double step = chart.LonStep();
    const LatLon topLeft = chart.PointToLatLon({0, 0});
    int checked = 0;
    for (int i = 0; i < 100; ++i) {
        // Starts at the first line at or right of the left edge and goes on by whole steps. Lines
        // are found through the conversions alone, independently of the grid's own lists.
        const double lon = std::floor(topLeft.longitude / step) * step - i * step;
        const std::int32_t x = chart.LatLonToViewPixel(LatLon(topLeft.latitude, projection::WrapLongitude(lon))).x;
        if (x > 800)
            break;
        // Row 100 lies in the top margin, above the image's first row of 150. A line under a label
        // there cannot be judged and is passed over.
        if (x < 0 || Covered(labels, x, 100))
            continue;
        EXPECT_EQ(pixels.Row(100)[x], 0) << "line at column " << x;
        ++checked;
    }
    // Ensures that enough lines were compared and not all skipped or out of view.
    EXPECT_GE(checked, 3);
}

// Found by the view-state fuzz target: a view state whose scales are in range but absurd
// (6e144 degrees a pixel) puts the south pole at the edge of the pixel range, and the
// bottom labels of a scroll were placed by arithmetic that overflowed. The chart draws,
// scrolls and converts without a fault.
TEST(EmptyMercatorChart, AViewStateWithAbsurdScalesDrawsAndScrollsWithoutOverflow)
{
    const char* hex = "65db200f02853d1f3438203030204e994000000065aa49bf000000002c1f69ff4f56408a8a8a0191"
                      "0000c9000100005e0100000300000061f00000aa4969ff4d5640010000000a00c9000000";
    std::vector<std::uint8_t> state;
    // Two hex digits make one byte. Testing both characters keeps the loop from reading past the
    // end of the text.
    for (const char* p = hex; p[0] && p[1]; p += 2)
        state.push_back(std::uint8_t(std::stoi(std::string(p, 2), nullptr, 16)));
    ASSERT_EQ(state.size(), 76u);
    CInstalledChartEmpty record;
    CEmptyMercatorChart chart;
    ASSERT_TRUE(chart.Open(&record));
    pf::Archive in{std::span<const std::uint8_t>(state)};
    chart.Serialize(in);
    const pf::Rect view{0, 0, 63, 47};
    for (std::int32_t zoom : {1, 2, 4}) {
        SCOPED_TRACE(zoom);
        chart.SetScaleZoom(chart.Scale() * std::uint32_t(zoom), zoom);
        ASSERT_TRUE(chart.CreateImage(view));
        // A long and a short scroll in each direction, each redrawing strips and labels. n is set
        // anew before each call because the scroll overwrites it with the distance moved.
        for (std::int32_t step : {17, 3}) {
            std::int32_t n = step;
            EXPECT_TRUE(chart.ScrollEast(view, n));
            n = step;
            EXPECT_TRUE(chart.ScrollSouth(view, n));
            n = step;
            EXPECT_TRUE(chart.ScrollWest(view, n));
            n = step;
            EXPECT_TRUE(chart.ScrollNorth(view, n));
        }
        // The results are not compared, since such scales give no meaningful position. Running the
        // conversions, also for a point far outside the view, is the test.
        for (const pf::Point p : {pf::Point{0, 0}, pf::Point{31, 23}, pf::Point{63, 47}, pf::Point{-5000, 9000}})
            chart.LatLonToViewPixel(chart.PointToLatLon(p));
    }
}
