// The Maptech Mercator frame and grid charts on synthetic charts: what they render
// (against netpbm's decoding of the tiles), the conversions (against PROJ, also across
// the 180-degree meridian), scrolling (against a fresh rendering), the frame's limits,
// the grid's margins, centring, the view state, and failures while opening and rendering.
#include "charts/maptech/MaptechMercatorRasterFrameChart.h"
#include "charts/maptech/MaptechMercatorRasterGridChart.h"

#include "charts/core/ChartImage.h"
#include "charts/manager/InstalledChartMaptech.h"
#include "platform/core/Archive.h"
#include "tests/charts/support/MaptechWriter.h"
#include "tests/charts/support/ProjOracle.h"
#include "tests/charts/support/ScrollHarness.h"
#include "tests/support/ScriptedMessageBoxes.h"
#include "tests/support/TestEnv.h"

#include <cmath>
#include <cstring>
#include <functional>
#include <set>

#include <gtest/gtest.h>

using namespace helmora::test;
namespace fs = std::filesystem;

namespace {

// 3 x 2 tiles of 64 x 48: a 192 x 96 image over 0.02 x 0.01 degrees, the neatline inside.
MaptechHeaderSpec SmallSpec()
{
    // The header's longitudes are west-positive, so the left edge is the larger number. On this
    // 192 x 96 image the neatline runs from about pixel (19, 19) to about (154, 77): its west
    // edge, for instance, lies 0.002 of 0.02 degrees from the left, and 0.1 x 192 = 19.2. Tests
    // below choose their views by these numbers.
    MaptechHeaderSpec s;
    s.tileWidth = 64;
    s.tileHeight = 48;
    // The last column's letter and the number of rows set the image size together with the tile
    // size: A to C is 3 x 64 = 192 columns, and two rows are 2 x 48 = 96 lines.
    s.lastColumn = 'C';
    s.rowsText = "02";
    s.imageTop = 48.0;
    s.imageBottom = 47.99;
    s.imageLeft = 122.60;
    s.imageRight = 122.58;
    s.neatNorth = 47.998;
    s.neatSouth = 47.992;
    s.neatWest = 122.598;
    s.neatEast = 122.584;
    return s;
}

template <class Chart>
std::unique_ptr<Chart> Opened(const MaptechTestChart& t)
{
    // A failed opening is recorded but does not stop the caller, since the fatal ASSERT macros
    // need a function returning void. The chart is handed back either way, so a test goes on with
    // it.
    auto chart = std::make_unique<Chart>();
    EXPECT_TRUE(chart->Open(t.record.get()));
    return chart;
}

pf::Rect View(int width, int height)
{
    return {0, 0, width - 1, height - 1};  // the chart takes right and bottom as included
}

// Projected x (east-positive metres) and y of positions given west-positive.
std::vector<std::pair<double, double>> Mercator(const std::vector<LatLon>& positions)
{
    // PROJ takes longitude before latitude and counts east as positive, hence the swapped order
    // and the changed sign.
    std::vector<std::pair<double, double>> in;
    for (const LatLon& p : positions)
        in.emplace_back(-p.longitude, p.latitude);
    // The +over option keeps longitudes beyond 180 degrees as they are. Without it 180.01 would be
    // wrapped to -179.99, and x would jump by a whole world in the middle of a chart that crosses
    // the meridian.
    return Cs2cs({"+proj=longlat", "+ellps=WGS84", "+to", "+proj=merc", "+ellps=WGS84", "+units=m", "+over"}, in);
}

// Every view pixel of a frame chart: the oracle's pixel where the frame shows one (all of
// the image but its last row and column), else the untouched 0.
int FrameDifferences(const CMaptechMercatorRasterFrameChart& chart, const MaptechTestChart& t)
{
    const ChartImage& image = chart.Image();
    const std::int32_t z = chart.Zoom();
    int wrong = 0;
    for (int v = 0; v < image.Rows(); ++v) {
        for (int u = 0; u < image.Columns(); ++u) {
            // View pixel (u, v) stands for the one image pixel at origin + (u, v) x zoom; nothing
            // is averaged. The product is made in 64 bits so that a large zoom cannot overflow it.
            // With origin 21 and zoom 2, view column 10 samples image column 41.
            const std::int64_t x = chart.OriginPixel().x + std::int64_t(u) * z;
            const std::int64_t y = chart.OriginPixel().y + std::int64_t(v) * z;
            // The bounds are the last column and row the frame shows, which is one less than the
            // last in the raster: columns 0 to 190 and rows 0 to 94 on the 192 x 96 image.
            const bool shown = x >= 0 && y >= 0 && x <= t.width - 2 && y <= t.height - 2;
            const std::uint8_t expected = shown ? t.At(x, y) : 0;
            // The counter sits behind the &&, so it rises on a mismatch only. The first three are
            // reported with their place and the rest are merely counted, which keeps a wholly
            // wrong image from flooding the log.
            if (image.Row(v)[u] != expected && ++wrong <= 3)
                ADD_FAILURE() << "view pixel (" << u << ", " << v << ") is " << int(image.Row(v)[u]) << ", expected "
                              << int(expected);
        }
    }
    return wrong;
}

// Of a grid chart: the oracle's pixel inside the neatline, the plotting grid outside (its
// paper, or the ink of its lines and labels).
int GridDifferences(const CMaptechMercatorRasterGridChart& chart, const MaptechTestChart& t)
{
    const ChartImage& image = chart.Image();
    const std::int32_t z = chart.Zoom();
    // The extent comes from the chart's own tile records and the pixel values from the oracle. A
    // wrong extent therefore has to be caught by the tests that check the records or the margins
    // directly.
    const maptech::TileArea area = maptech::AreaOf(chart.TileRecords(), t.spec.tileWidth, t.spec.tileHeight);
    // Paper and ink are palette indexes, taken from the chart because they depend on the colours
    // it loaded.
    const std::uint8_t white = std::uint8_t(chart.NearestToWhite());
    const std::uint8_t ink = std::uint8_t(chart.NearestToBlack());
    int wrong = 0;
    for (int v = 0; v < image.Rows(); ++v) {
        for (int u = 0; u < image.Columns(); ++u) {
            const std::int64_t x = chart.OriginPixel().x + std::int64_t(u) * z;
            const std::int64_t y = chart.OriginPixel().y + std::int64_t(v) * z;
            // All four bounds are included, so the neatline's last row and column must be drawn
            // here, whereas the frame chart leaves off the last ones of its image.
            const bool chartPixel = x >= area.left && x <= area.right && y >= area.top && y <= area.bottom;
            const std::uint8_t expected = chartPixel ? t.At(x, y) : white;
            const std::uint8_t got = image.Row(v)[u];
            // Ink outside the neatline is accepted wherever it falls, so a misplaced grid line
            // passes here. The CenterOn test checks the lines' places.
            if (!chartPixel && got == ink)
                continue;
            if (got != expected && ++wrong <= 3)
                ADD_FAILURE() << "view pixel (" << u << ", " << v << ") is " << int(image.Row(v)[u]) << ", expected "
                              << int(expected);
        }
    }
    return wrong;
}

} // namespace

TEST(MaptechMercatorChart, OpensWithTheHeaderValues)
{
    // What is not set here keeps the writer's defaults, among them tiles of 640 x 480. Four
    // columns, A to D, and five rows then make the 2560 x 2400 image expected below.
    MaptechHeaderSpec spec;
    spec.lastColumn = 'D';
    spec.rowsText = "05";
    spec.number = "18441";
    spec.title = "PUGET SOUND";
    spec.datumIndex = 2;
    const MaptechTestChart t = MakeMaptechTestChart(TestDir() / "cd", "18441", spec, 1);
    auto frame = Opened<CMaptechMercatorRasterFrameChart>(t);
    auto grid = Opened<CMaptechMercatorRasterGridChart>(t);
    // The casts give both list elements the same pointer type, without which the loop's
    // initializer list would not compile.
    for (CMaptechMercatorRasterChartBase* chart : {static_cast<CMaptechMercatorRasterChartBase*>(frame.get()),
                                                   static_cast<CMaptechMercatorRasterChartBase*>(grid.get())}) {
        SCOPED_TRACE(chart->GetRuntimeClass().Name());
        EXPECT_EQ(chart->GetImageSize(), (pf::Size{2560, 2400}));
        EXPECT_EQ(chart->TileColumns(), 4);
        EXPECT_EQ(chart->TileRows(), 5);
        EXPECT_EQ(chart->Zoom(), 1);
        EXPECT_EQ(chart->Scale(), 40000u);
        EXPECT_EQ(chart->Title(), "PUGET SOUND");
        EXPECT_EQ(chart->SoundingDatum(), "Unavailable");
        EXPECT_EQ(chart->GeodeticDatum(), "NAD27");
        EXPECT_EQ(chart->ColorCount(), 16);
        // The prefix ends in the dot: a tile's file name is completed by its column letter and
        // two-digit row, as in B02.
        EXPECT_EQ(chart->TilePrefix(), (TestDir() / "cd" / "18441" / "18441.").string());
        // The corners are the neatline's, the origin its north-west corner.
        EXPECT_NEAR(chart->Corner(CORNER_NW).position.latitude, spec.neatNorth, 1e-5);
        // The tolerance leaves room for edges stored as float minutes. At 7356 minutes, which is
        // 122.6 degrees, neighbouring floats are 1/2048 of a minute apart, or about 8e-6 degrees.
        EXPECT_NEAR(chart->Corner(CORNER_NW).position.longitude, spec.neatWest, 1e-5);
        EXPECT_NEAR(chart->Corner(CORNER_SE).position.latitude, spec.neatSouth, 1e-5);
        EXPECT_NEAR(chart->Corner(CORNER_SE).position.longitude, spec.neatEast, 1e-5);
        EXPECT_EQ(chart->Origin(), chart->Corner(CORNER_NW).position);
        EXPECT_EQ(chart->OriginPixel(), chart->Corner(CORNER_NW).pixel);
        EXPECT_NEAR(chart->ViewEasting(), chart->LeftEasting() - chart->OriginPixel().x * chart->UnitsPerPixelX(), 1e-9);
    }
    // The frame chart draws the whole image, the grid chart the neatline's tiles.
    const maptech::TileCorners& whole = frame->TileRecords();
    EXPECT_EQ((std::vector<int>{whole.nw.tileColumn, whole.nw.tileRow, whole.ne.tileColumn, whole.ne.x,
                                whole.sw.tileRow, whole.sw.y}),
              (std::vector<int>{1, 1, 4, 639, 5, 479}));
    const maptech::TileCorners& neat = grid->TileRecords();
    const pf::Point nw = grid->Corner(CORNER_NW).pixel;
    // An image pixel splits into a tile number and a place in that tile by division: column 700
    // would be pixel 60 of tile column 2.
    EXPECT_EQ(neat.nw.tileColumn, nw.x / 640 + 1);
    EXPECT_EQ(neat.nw.x, nw.x % 640);
    EXPECT_EQ(neat.sw.tileRow, grid->Corner(CORNER_SW).pixel.y / 480 + 1);
}

namespace {

// Puts the chart at an origin pixel and zoom the way a stored view state does (the only
// way from outside besides centring and scrolling). The grid chart's view easting and
// northing follow the origin pixel.
void SetViewState(CMaptechMercatorRasterChartBase& chart, pf::Point origin, std::int32_t zoom)
{
    // The type decides the layout, because a grid chart's state carries two doubles more than a
    // frame chart's. Leaving them out for a grid, or adding them for a frame, would not match what
    // Serialize reads.
    const bool grid = dynamic_cast<CMaptechMercatorRasterGridChart*>(&chart) != nullptr;
    std::vector<std::uint8_t> state;
    pf::Archive out(&state);
    // The order and widths here must stay those of the charts' Serialize. The position is written
    // back as it was, so after this call Origin() still gives the old position while OriginPixel()
    // gives the new pixel.
    out.WriteDouble(chart.Origin().latitude);
    out.WriteDouble(chart.Origin().longitude);
    out.WriteInt32(origin.x);
    out.WriteInt32(origin.y);
    out.WriteInt32(zoom);
    if (grid) {
        // The view's easting and northing are worked out from the new origin pixel by the relation
        // the opening test checks. Old values would leave the grid chart's conversions and drawing
        // at a different place from its origin pixel.
        out.WriteDouble(chart.LeftEasting() - origin.x * chart.UnitsPerPixelX());
        out.WriteDouble(chart.TopNorthing() - origin.y * chart.UnitsPerPixelY());
    }
    out.Close();
    // The span is made after the last write, since a growing vector may move its bytes. An archive
    // built on a span loads, so the same Serialize call now reads the state.
    pf::Archive in{std::span<const std::uint8_t>(state)};
    chart.Serialize(in);
}

// Views of the small chart in both modes: inside it, at its edges and clamps, wider and
// taller than its raster, partly off its neatline, at zooms 1 to 4.
struct ViewCase {
    // The name goes into the failure trace. Origins are image pixels and may be negative for the
    // grid chart; width and height count view pixels, so the view covers width x zoom image
    // columns.
    const char* name;
    bool grid;
    int zoom;
    pf::Point origin;
    int width, height;
};
// Two examples of what a view reaches: the grid at zoom 4 from (5, -17) with 40 x 25 pixels
// samples columns 5 to 161 and rows -17 to 79, passing the neatline on all four sides. The frame
// at zoom 2 with 60 rows reaches row 118 of an image that has 96, so its lower part has nothing to
// show.
const ViewCase kViews[] = {
    {"frame, middle, zoom 1", false, 1, {60, 30}, 50, 30},
    {"frame, near the edges, zoom 1", false, 1, {3, 2}, 180, 90},
    {"frame, zoom 2", false, 2, {21, 9}, 40, 20},
    {"frame, zoom 4 at the clamps", false, 4, {7, 5}, 30, 14},
    {"frame wider than the image", false, 1, {0, 20}, 200, 40},
    {"frame taller than the image at zoom 2", false, 2, {30, 0}, 30, 60},
    {"grid, inside", true, 1, {60, 30}, 50, 30},
    {"grid, partly off the chart", true, 1, {-20, -15}, 80, 50},
    {"grid, zoom 2 across the neatline", true, 2, {-9, 3}, 60, 30},
    {"grid, zoom 4", true, 4, {5, -17}, 40, 25},
};

std::unique_ptr<CMaptechMercatorRasterChartBase> OpenedAt(const MaptechTestChart& t, const ViewCase& c)
{
    // The chart is opened before its view is set, because SetViewState reads the position,
    // eastings and scale that opening establishes. No image exists yet on return; the caller makes
    // it.
    std::unique_ptr<CMaptechMercatorRasterChartBase> chart;
    if (c.grid)
        chart = Opened<CMaptechMercatorRasterGridChart>(t);
    else
        chart = Opened<CMaptechMercatorRasterFrameChart>(t);
    SetViewState(*chart, c.origin, c.zoom);
    return chart;
}

} // namespace

TEST(MaptechMercatorChart, RendersTheTilesAsPcxtoppm)
{
    const MaptechTestChart t = MakeMaptechTestChart(TestDir() / "cd", "SMALL001", SmallSpec(), 2);
    // This chart has the same header and seed as the first but its runs may continue from one scan
    // line into the next, so a decoder that starts afresh on each line would go wrong on it. It
    // has a directory of its own because the chart number, and so the file names, are the same.
    const MaptechTestChart carried = MakeMaptechTestChart(TestDir() / "cd2", "SMALL001", SmallSpec(), 2,
                                                          {.runsAcrossLines = true});
    struct Case {
        const char* name;
        const MaptechTestChart* chart;
        int zoom;
        pf::Point origin;
        int width, height;
    };
    // The 200 x 100 views are larger than the raster, so they also check what lies past its last
    // column and row. At zoom 3 from (5, 7) the frame shows 62 of the 70 columns: view column 61
    // samples image column 188, and column 62 would sample 191, which the frame leaves out.
    const Case cases[] = {
        {"whole image and more at zoom 1", &t, 1, {0, 0}, 200, 100},
        {"runs across line ends", &carried, 1, {0, 0}, 200, 100},
        {"inside, across tile edges", &t, 1, {40, 30}, 60, 40},
        {"zoom 2", &t, 2, {0, 0}, 100, 50},
        {"zoom 3 from an odd origin", &t, 3, {5, 7}, 70, 40},
        {"grid off the chart's north-west", &t, 1, {-25, -13}, 120, 80},
        {"grid at zoom 2 off the south-east", &t, 2, {150, 70}, 60, 40},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Negative origins are tried on the grid chart alone, since the frame chart keeps its view
        // within the image on that side.
        if (c.origin.x >= 0 && c.origin.y >= 0) {
            auto frame = Opened<CMaptechMercatorRasterFrameChart>(*c.chart);
            // The view is set before CreateImage, which renders for the origin and zoom the chart
            // has at that moment.
            SetViewState(*frame, c.origin, c.zoom);
            ASSERT_TRUE(frame->CreateImage(View(c.width, c.height)));
            EXPECT_EQ(FrameDifferences(*frame, *c.chart), 0) << "frame";
        }
        auto grid = Opened<CMaptechMercatorRasterGridChart>(*c.chart);
        SetViewState(*grid, c.origin, c.zoom);
        ASSERT_TRUE(grid->CreateImage(View(c.width, c.height)));
        EXPECT_EQ(GridDifferences(*grid, *c.chart), 0) << "grid";
    }
}

TEST(MaptechMercatorChart, ConversionsAgainstProj)
{
    struct Case {
        const char* name;
        double left, right;         // image edges as the header writes them, west-positive
        double neatWest, neatEast;
        std::vector<double> lons;   // positions to convert, west-positive
    };
    // Both meridian cases describe the same chart, from 179.99 east to 179.99 west. They differ in
    // how the right edge is written, as 179.99 or as -180.01, and the conversions must come out
    // the same.
    const Case cases[] = {
        {"Puget Sound", 122.60, 122.58, 122.598, 122.584, {122.599, 122.59, 122.581}},
        {"east of Greenwich", -10.0, -10.02, -10.002, -10.018, {-10.001, -10.01, -10.019}},
        {"across the 180-degree meridian, right edge written west", -179.99, 179.99, -179.992, 179.992,
         {-179.995, 180.0, -180.0, 179.995}},
        {"across the 180-degree meridian, right edge written beyond -180", -179.99, -180.01, -179.992, 179.992,
         {-179.995, 180.0, 179.995}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MaptechHeaderSpec spec = SmallSpec();
        spec.imageLeft = c.left;
        spec.imageRight = c.right;
        spec.neatWest = c.neatWest;
        spec.neatEast = c.neatEast;
        // The case name serves as the directory, which keeps the four charts' files apart although
        // they share one number.
        const MaptechTestChart t = MakeMaptechTestChart(TestDir() / c.name, "CONV0001", spec, 3);
        auto frame = Opened<CMaptechMercatorRasterFrameChart>(t);
        auto grid = Opened<CMaptechMercatorRasterGridChart>(t);
        const maptech::MaptechHeader& h = frame->Header();
        // The header's edges as stored (float minutes), east-positive for PROJ, the right
        // edge one world further when the chart crosses the 180-degree meridian.
        const double leftEast = -h.imageLeft;
        // For a right edge written as 179.99 west this starts at -179.99 and the first loop lifts
        // it to 180.01, just east of the left edge at 179.99. An edge written as -180.01 is
        // already 180.01 and stays.
        double rightEast = -h.imageRight;
        while (rightEast < leftEast)
            rightEast += 360.0;
        while (rightEast > leftEast + 360.0)
            rightEast -= 360.0;
        // The first two positions are the image's north-west and south-east corners, which give
        // PROJ's extent for the scaling below. The positions under test start at index 2. Their
        // latitudes 47.999 and 47.991 lie outside the neatline but inside the image.
        std::vector<LatLon> positions{{h.imageTop, -leftEast}, {h.imageBottom, -rightEast}};
        for (double lat : {47.999, 47.995, 47.991})
            for (double lon : c.lons)
                positions.push_back({lat, lon});
        // PROJ needs each position on the chart's side of the meridian.
        std::vector<LatLon> unwrapped = positions;
        // Each longitude is moved by whole turns until it is within 180 degrees of the left edge.
        // With that edge at 179.99, a position at 179.995 west starts as -179.995 and becomes
        // 180.005, between the two image edges. The chart itself is given the position as it was
        // written.
        for (LatLon& p : unwrapped) {
            double east = -p.longitude;
            while (east < leftEast - 180.0)
                east += 360.0;
            while (east > leftEast + 180.0)
                east -= 360.0;
            p.longitude = -east;
        }
        const auto m = Mercator(unwrapped);
        ASSERT_EQ(m.size(), positions.size());
        // Index 0 is the left and top edge, index 1 the right and bottom. The projected metres
        // cancel out in the fractions below, so the chart's own units need not be PROJ's.
        const double x0 = m[0].first, x1 = m[1].first, y0 = m[0].second, y1 = m[1].second;
        for (std::size_t i = 2; i < positions.size(); ++i) {
            SCOPED_TRACE(positions[i].FormatLatitude() + " " + positions[i].FormatLongitude());
            // The fraction is scaled by the full width, not by width - 1: the left edge is pixel 0
            // and the right edge would be pixel 192, one past the last. Longitude 122.59, halfway
            // across, gives 96.
            const double expectX = (m[i].first - x0) / (x1 - x0) * t.width;
            const double expectY = (y0 - m[i].second) / (y0 - y1) * t.height;
            for (CMaptechMercatorRasterChartBase* chart : {static_cast<CMaptechMercatorRasterChartBase*>(frame.get()),
                                                           static_cast<CMaptechMercatorRasterChartBase*>(grid.get())}) {
                const pf::Point p = chart->LatLonToImagePixel(positions[i]);
                // The chart returns whole pixels, so the nearest one may be half a pixel from
                // PROJ's exact value. The small extra allows for floating-point error when a
                // position falls on a half.
                EXPECT_NEAR(p.x, expectX, 0.5 + 1e-6);
                EXPECT_NEAR(p.y, expectY, 0.5 + 1e-6);
                // The view pixel is the image pixel less the origin (zoom 1), and it comes back
                // from its own position.
                const pf::Point view = chart->LatLonToViewPixel(positions[i]);
                // After opening, the origin is the neatline's corner and not the image's, so
                // positions west or north of the neatline have negative view coordinates. The
                // conversions have to hold there too.
                EXPECT_EQ(view, (pf::Point{p.x - chart->OriginPixel().x, p.y - chart->OriginPixel().y}));
                EXPECT_EQ(chart->LatLonToViewPixel(chart->PointToLatLon(view)), view);
            }
        }
        // Pixel to position against PROJ's inverse.
        std::vector<std::pair<double, double>> projected;
        // The pixels include the first and the last of the image, (0, 0) and (191, 95), so that a
        // scale slightly wrong shows at the far end.
        std::vector<pf::Point> pixels{{0, 0}, {17, 5}, {100, 40}, {191, 95}, {150, 90}};
        for (const pf::Point& p : pixels)
            projected.emplace_back(x0 + (x1 - x0) * p.x / t.width, y0 - (y0 - y1) * p.y / t.height);
        const auto geo =
            Cs2cs({"+proj=merc", "+ellps=WGS84", "+units=m", "+over", "+to", "+proj=longlat", "+ellps=WGS84"},
                  projected);
        ASSERT_EQ(geo.size(), pixels.size());
        for (std::size_t i = 0; i < pixels.size(); ++i) {
            for (CMaptechMercatorRasterChartBase* chart : {static_cast<CMaptechMercatorRasterChartBase*>(frame.get()),
                                                           static_cast<CMaptechMercatorRasterChartBase*>(grid.get())}) {
                // PointToLatLon takes a view pixel, so the origin is taken off the image pixel
                // first.
                const pf::Point view{pixels[i].x - chart->OriginPixel().x, pixels[i].y - chart->OriginPixel().y};
                const LatLon p = chart->PointToLatLon(view);
                double lonWest = -geo[i].first;
                // PROJ's answer may lie beyond 180 because of +over, so it is brought into -180 to
                // 180. An east longitude of 180.005 is -180.005 west-positive; adding 540 gives
                // 359.995, and taking off 180 gives 179.995.
                lonWest = std::fmod(lonWest + 540.0, 360.0) - 180.0;
                double dLon = std::fabs(p.longitude - lonWest);
                // The shorter way round the circle counts. Longitudes 179.999 and -179.999 differ
                // by 359.998 as numbers but by 0.002 degrees on the earth, and both are right
                // answers beside the meridian.
                dLon = std::min(dLon, 360.0 - dLon);
                // A pixel here is about 1e-4 degrees wide, so this limit of about a millimetre on
                // the ground tests the projection itself and leaves no room for an answer rounded
                // to pixels.
                EXPECT_LT(dLon, 1e-8) << "pixel " << pixels[i].x << "," << pixels[i].y;
                EXPECT_NEAR(p.latitude, geo[i].second, 1e-8);
            }
        }
    }
}

TEST(MaptechMercatorChart, ScrollingEqualsRendering)
{
    const MaptechTestChart t = MakeMaptechTestChart(TestDir() / "cd", "SCROLL01", SmallSpec(), 4);
    const ScrollDirection all[] = {ScrollDirection::North, ScrollDirection::East, ScrollDirection::South,
                                   ScrollDirection::West};
    for (const ViewCase& c : kViews) {
        SCOPED_TRACE(c.name);
        for (ScrollDirection d : all) {
            // The distances go from one pixel, through one less than the view's height, to more
            // than the height, where a north or south move keeps nothing of the old image. They
            // are used for east and west as well.
            for (std::int32_t n : {1, 7, c.height - 1, c.height + 5}) {
                // A fresh chart is opened for each direction and distance, because a scroll moves
                // the origin and would change the starting view of the next one.
                std::unique_ptr<CMaptechMercatorRasterChartBase> chart = OpenedAt(t, c);
                const pf::Rect rect = View(c.width, c.height);
                ASSERT_TRUE(chart->CreateImage(rect));
                // Twice in a row: the second starts from a scrolled image.
                ExpectScrollMatchesRender(*chart, rect, d, n);
                ExpectScrollMatchesRender(*chart, rect, d, n);
            }
        }
    }
}

TEST(MaptechMercatorChart, TheGridEastStripReachesTheLastRow)
{
    // Scrolling east uncovers a strip of the view's full height; a strip that stops a row
    // short leaves that row as it was before the move.
    const MaptechTestChart t = MakeMaptechTestChart(TestDir() / "cd", "EAST0001", SmallSpec(), 5);
    auto grid = Opened<CMaptechMercatorRasterGridChart>(t);
    // The view covers image columns 20 to 59 and rows 20 to 49, wholly inside the neatline. After
    // the move by 10 it covers columns 30 to 69, so view columns 30 to 39 are the uncovered strip
    // and must show image columns 60 to 69.
    SetViewState(*grid, {20, 20}, 1);
    const pf::Rect rect = View(40, 30);
    ASSERT_TRUE(grid->CreateImage(rect));
    // The distance is a variable because the scroll call may cut it, as the frame's limits show.
    // It is checked afterwards to be sure the full move was made.
    std::int32_t n = 10;
    ASSERT_TRUE(grid->ScrollEast(rect, n));
    ASSERT_EQ(n, 10);
    EXPECT_EQ(grid->OriginPixel(), (pf::Point{30, 20}));
    for (int u = 30; u < 40; ++u)
        EXPECT_EQ(grid->Image().Row(29)[u], t.At(30 + u, 49)) << u;
    // (Image row 49 is striped, so a stale row would differ.)
    EXPECT_NE(t.At(50, 49), t.At(60, 49));
}

TEST(MaptechMercatorChart, FrameLimits)
{
    const MaptechTestChart t = MakeMaptechTestChart(TestDir() / "cd", "FRAME001", SmallSpec(), 6);
    struct Case {
        const char* name;
        pf::Point origin;
        int zoom;
        ScrollDirection direction;
        std::int32_t n;
        // The number is the scroll in view pixels after the limits are applied. East from 140, the
        // view's right edge may reach column 190, so the origin may reach 190 - 39 = 151 and 50
        // becomes 11. South from 60, the bottom may reach row 94, so the origin may reach 75 and
        // 18 becomes 15.
        std::int32_t expectedN;
        // The origin can move further than the number times the zoom. North at zoom 2 from row 3
        // it goes to row 0, three image rows, while the number is 3 / 2 = 1. South at zoom 2 from
        // row 40 it goes 15 rows to 55, and the number is 7.
        pf::Point expectedOrigin;
    };
    // The image is 192 x 96; the view 40 x 20 (rect right 39, bottom 19).
    const Case cases[] = {
        {"north at row 0", {10, 0}, 1, ScrollDirection::North, 5, 0, {10, 0}},
        {"west at column 0", {0, 10}, 1, ScrollDirection::West, 5, 0, {0, 10}},
        {"north at zoom 2 from row 3", {10, 3}, 2, ScrollDirection::North, 5, 1, {10, 0}},
        {"east stops with the view's right edge at column 190", {140, 10}, 1, ScrollDirection::East, 50, 11, {151, 10}},
        {"east at the limit", {151, 10}, 1, ScrollDirection::East, 5, 0, {151, 10}},
        {"south stops with the view's bottom at row 94", {10, 60}, 1, ScrollDirection::South, 18, 15, {10, 75}},
        {"south: more than the view's height is one less than it", {10, 0}, 1, ScrollDirection::South, 25, 18, {10, 18}},
        {"south at zoom 2", {10, 40}, 2, ScrollDirection::South, 10, 7, {10, 55}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto frame = Opened<CMaptechMercatorRasterFrameChart>(t);
        SetViewState(*frame, c.origin, c.zoom);
        const pf::Rect rect = View(40, 20);
        ASSERT_TRUE(frame->CreateImage(rect));
        // The pixels are copied before the scroll so that a refused one can be shown to leave the
        // image alone.
        const std::vector<std::uint8_t> before = ImagePixels(*frame);
        const ScrollOutcome r = ExpectScrollMatchesRender(*frame, rect, c.direction, c.n);
        EXPECT_EQ(r.n, c.expectedN);
        EXPECT_EQ(frame->OriginPixel(), c.expectedOrigin);
        // Where neither the distance nor the origin changes, the image must be the same byte for
        // byte, not merely equal to a new rendering.
        if (c.expectedN == 0 && c.expectedOrigin == c.origin) {
            EXPECT_EQ(ImagePixels(*frame), before);
        }
    }
}

TEST(MaptechMercatorChart, GridMarginsAroundTheNeatline)
{
    const MaptechTestChart t = MakeMaptechTestChart(TestDir() / "cd", "MARGIN01", SmallSpec(), 7);
    auto grid = Opened<CMaptechMercatorRasterGridChart>(t);
    const pf::Point nw = grid->Corner(CORNER_NW).pixel;
    // The origin is put ten pixels up and left of the neatline's corner, so the first ten columns
    // and rows of the view are margin. The view ends 29 columns and 19 rows past the corner, well
    // short of the neatline's other edges.
    SetViewState(*grid, {nw.x - 10, nw.y - 10}, 1);
    ASSERT_TRUE(grid->CreateImage(View(40, 30)));
    const std::uint8_t white = std::uint8_t(grid->NearestToWhite());
    const std::uint8_t ink = std::uint8_t(grid->NearestToBlack());
    for (int v = 0; v < 30; ++v) {
        for (int u = 0; u < 40; ++u) {
            // Either margin is enough to put a pixel outside the chart, hence the or. The margin
            // may be paper or a grid line; from (10, 10) on, the chart's own pixels must follow,
            // shifted by those ten.
            if (u < 10 || v < 10)
                EXPECT_TRUE(grid->Image().Row(v)[u] == white || grid->Image().Row(v)[u] == ink) << u << "," << v;
            else
                EXPECT_EQ(grid->Image().Row(v)[u], t.At(nw.x + u - 10, nw.y + v - 10)) << u << "," << v;
        }
    }
    // The view pixel of the neatline's corner is (10, 10).
    EXPECT_EQ(grid->LatLonToViewPixel(grid->Corner(CORNER_NW).position), (pf::Point{10, 10}));
}

TEST(MaptechMercatorChart, OnlyTheNeatlinesTilesAreOpened)
{
    // 4 x 3 tiles; the neatline lies in tiles B02 and C02 only.
    MaptechHeaderSpec spec = SmallSpec();
    // Columns A to D and three rows make a 256 x 144 image, and the edges below are widened to
    // 0.04 x 0.02 degrees to match.
    spec.lastColumn = 'D';
    spec.rowsText = "03";
    spec.imageLeft = 122.60;
    spec.imageRight = 122.56;
    spec.imageTop = 48.0;
    spec.imageBottom = 47.98;
    // West and east fall near columns 70 and 179, in the second tile (64 to 127) and the third
    // (128 to 191). North and south fall near rows 50 and 86, both in the second tile row (48 to
    // 95).
    spec.neatWest = 122.589;
    spec.neatEast = 122.572;
    spec.neatNorth = 47.993;
    spec.neatSouth = 47.988;
    const MaptechTestChart t = MakeMaptechTestChart(TestDir() / "cd", "NEAT0001", spec, 8);
    // The suffixes found are collected so that the test can confirm both tiles were there. Were
    // the names different, the loop would delete them and the rendering below would fail for the
    // wrong reason.
    std::set<std::string> kept;
    for (const fs::path& tile : t.files.tiles) {
        const std::string suffix = tile.extension().string();
        if (suffix == ".B02" || suffix == ".C02")
            kept.insert(suffix);
        else if (suffix != ".A01")  // the palette's tile
            fs::remove(tile);
    }
    ASSERT_EQ(kept.size(), 2u);
    // The chart is opened after the tiles are gone, so opening too must manage without them.
    auto grid = Opened<CMaptechMercatorRasterGridChart>(t);
    const maptech::TileCorners& n = grid->TileRecords();
    EXPECT_EQ((std::vector<int>{n.nw.tileColumn, n.nw.tileRow, n.ne.tileColumn, n.sw.tileRow}),
              (std::vector<int>{2, 2, 3, 2}));
    ScriptedMessageBoxes boxes;
    SetViewState(*grid, {-30, -30}, 1);
    // The view reaches from column -30 to 289 and from row -30 to 169, past the whole image on
    // each side. An attempt to open one of the deleted tiles would fail and bring up a message
    // box, which the count below would show.
    ASSERT_TRUE(grid->CreateImage(View(320, 200)));
    EXPECT_EQ(boxes.Count(), 0u);
    EXPECT_EQ(GridDifferences(*grid, t), 0);
    // At zoom 2 too.
    SetViewState(*grid, {-31, -29}, 2);
    ASSERT_TRUE(grid->CreateImage(View(160, 100)));
    EXPECT_EQ(GridDifferences(*grid, t), 0);
}

TEST(MaptechMercatorChart, CenterOn)
{
    const MaptechTestChart t = MakeMaptechTestChart(TestDir() / "cd", "CENTER01", SmallSpec(), 9);
    // Odd sizes give the view a true middle pixel, (20, 10), with as many pixels before it as
    // after it.
    const pf::Rect rect = View(41, 21);
    auto frame = Opened<CMaptechMercatorRasterFrameChart>(t);
    auto grid = Opened<CMaptechMercatorRasterGridChart>(t);
    for (CMaptechMercatorRasterChartBase* chart : {static_cast<CMaptechMercatorRasterChartBase*>(frame.get()),
                                                   static_cast<CMaptechMercatorRasterChartBase*>(grid.get())}) {
        SCOPED_TRACE(chart->GetRuntimeClass().Name());
        const pf::Point before = chart->OriginPixel();
        const LatLon origin = chart->Origin();
        // An undefined latitude or longitude makes the request void as a whole: the good half of
        // the position must not move the view either.
        chart->CenterOn(LatLon{LATLON_UNDEFINED, 122.59}, rect);
        chart->CenterOn(LatLon{47.995, LATLON_UNDEFINED}, rect);
        EXPECT_EQ(chart->OriginPixel(), before);
        EXPECT_EQ(chart->Origin(), origin);
        // A position in the middle lands in the middle of the view.
        const LatLon middle{47.995, 122.59};
        chart->CenterOn(middle, rect);
        EXPECT_EQ(chart->LatLonToViewPixel(middle), (pf::Point{20, 10}));
        // Centring has to renew the stored position along with the origin pixel, so that the two
        // name the same place. The position is that of view pixel (0, 0).
        EXPECT_NEAR(chart->Origin().latitude, chart->PointToLatLon({0, 0}).latitude, 1e-9);
        EXPECT_NEAR(chart->Origin().longitude, chart->PointToLatLon({0, 0}).longitude, 1e-9);
    }
    // Near the corner: the frame keeps the view inside the image, the grid does not.
    const LatLon corner{47.9999, 122.5999};
    // The position is about one pixel from the image's corner, so centring it would need an origin
    // near (-19, -9). The frame stops at (0, 0), and the position is then not in the middle of the
    // view.
    frame->CenterOn(corner, rect);
    EXPECT_EQ(frame->OriginPixel(), (pf::Point{0, 0}));
    grid->CenterOn(corner, rect);
    EXPECT_EQ(grid->OriginPixel(), (pf::Point{grid->LatLonToImagePixel(corner).x - 20, grid->LatLonToImagePixel(corner).y - 10}));
    // A frame view larger than the image stays at the origin.
    frame->CenterOn({47.995, 122.59}, View(400, 300));
    EXPECT_EQ(frame->OriginPixel(), (pf::Point{0, 0}));
    // Far from the chart, the grid shows plotting grid only: paper, and the lines the
    // plotting grid draws where it says it drew them.
    grid->CenterOn({40.0, 100.0}, View(400, 300));
    ASSERT_TRUE(grid->CreateImage(View(400, 300)));
    const std::vector<std::uint8_t> pixels = ImagePixels(*grid);
    const std::uint8_t paper = std::uint8_t(grid->NearestToWhite());
    const std::uint8_t ink = std::uint8_t(grid->NearestToBlack());
    // The two counts add up to the number of pixels when no third colour occurs, so no chart pixel
    // has strayed into this view.
    EXPECT_EQ(std::count(pixels.begin(), pixels.end(), paper) + std::count(pixels.begin(), pixels.end(), ink),
              std::ptrdiff_t(pixels.size()));
    // Without these checks, a grid that reported no lines would pass, as the loops below would
    // have nothing to look at.
    ASSERT_FALSE(grid->Grid().LineColumns().empty());
    ASSERT_FALSE(grid->Grid().LineRows().empty());
    // One pixel is tested on each line, in the view's middle row for longitude lines and its
    // middle column for latitude lines.
    for (std::int32_t column : grid->Grid().LineColumns())
        EXPECT_EQ(grid->Image().Row(150)[column], ink) << "longitude line at column " << column;
    for (std::int32_t row : grid->Grid().LineRows())
        EXPECT_EQ(grid->Image().Row(row)[200], ink) << "latitude line at row " << row;
}

TEST(MaptechMercatorChart, ViewStateBytes)
{
    const MaptechTestChart t = MakeMaptechTestChart(TestDir() / "cd", "STATE001", SmallSpec(), 10);
    struct Case {
        bool grid;
        std::size_t bytes;
    };
    // The frame's 28 bytes are two doubles and three 32-bit integers, 16 + 12. The grid adds its
    // view easting and northing, two doubles more, for 44. A change of either size means that
    // stored states no longer load.
    for (const Case& c : {Case{false, 28}, Case{true, 44}}) {
        SCOPED_TRACE(c.grid ? "grid" : "frame");
        std::unique_ptr<CMaptechMercatorRasterChartBase> chart;
        std::unique_ptr<CMaptechMercatorRasterChartBase> loaded;
        if (c.grid) {
            chart = Opened<CMaptechMercatorRasterGridChart>(t);
            loaded = Opened<CMaptechMercatorRasterGridChart>(t);
        } else {
            chart = Opened<CMaptechMercatorRasterFrameChart>(t);
            loaded = Opened<CMaptechMercatorRasterFrameChart>(t);
        }
        // Zoom 2 and a new centre make the saved state differ from that of a freshly opened chart.
        // Otherwise a load that did nothing would still compare equal.
        chart->SetScaleZoom(80000, 2);
        chart->CenterOn({47.995, 122.59}, View(41, 21));
        std::vector<std::uint8_t> bytes;
        pf::Archive out(&bytes);
        chart->Serialize(out);
        out.Close();
        ASSERT_EQ(bytes.size(), c.bytes);
        // Latitude, longitude, then the origin pixel and zoom, little-endian.
        double lat;
        // The bytes are copied out because a byte buffer need not be aligned for a double.
        std::memcpy(&lat, bytes.data(), 8);
        EXPECT_EQ(lat, chart->Origin().latitude);
        // The zoom starts at byte 24, after two doubles and the two 4-byte origin coordinates. Its
        // low byte comes first, so the value 2 is in this byte and the next three are 0.
        EXPECT_EQ(bytes[24], 2);
        pf::Archive in{std::span<const std::uint8_t>(bytes)};
        loaded->Serialize(in);
        EXPECT_EQ(loaded->Origin(), chart->Origin());
        EXPECT_EQ(loaded->OriginPixel(), chart->OriginPixel());
        EXPECT_EQ(loaded->Zoom(), 2);
        // A frame's state holds no easting or northing, so only the grid's are compared with those
        // of the chart that was saved.
        EXPECT_EQ(loaded->ViewEasting(), c.grid ? chart->ViewEasting() : loaded->ViewEasting());
        EXPECT_EQ(loaded->ViewNorthing(), c.grid ? chart->ViewNorthing() : loaded->ViewNorthing());
        // A zoom of 0 from a damaged file is taken as 1.
        bytes[24] = 0;
        // Clearing the one byte made the whole zoom 0, since the other three were 0 already. A
        // zoom of 0 must not survive loading, as it would make each view pixel sample the same
        // image pixel.
        pf::Archive damaged{std::span<const std::uint8_t>(bytes)};
        loaded->Serialize(damaged);
        EXPECT_EQ(loaded->Zoom(), 1);
        // One far past the largest is held at the largest.
        const std::int32_t huge = 0x7FFFFFFF;
        // All four bytes are replaced this time, giving the largest 32-bit integer. The limit
        // keeps later products of zoom and view size in range.
        std::memcpy(bytes.data() + 24, &huge, 4);
        pf::Archive far{std::span<const std::uint8_t>(bytes)};
        loaded->Serialize(far);
        EXPECT_EQ(loaded->Zoom(), kLargestChartZoom);
    }
}

TEST(MaptechMercatorChart, QuickViewOfFiveTileRows)
{
    // Five rows of 480-line tiles at reduction 64: the thumbnail has 5 x ceil(480 / 64) + 1
    // = 41 rows; sampling every 64th image row from row 0 gives rows 0 to 2368 of the 2400,
    // and the frame never shows the last, so 38 rows are drawn and 3 stay empty.
    MaptechHeaderSpec spec;
    spec.lastColumn = 'A';
    spec.rowsText = "05";
    const MaptechTestChart t = MakeMaptechTestChart(TestDir() / "cd", "QUICK001", spec, 11);
    auto frame = Opened<CMaptechMercatorRasterFrameChart>(t);
    // The origin is set to the image's first pixel because opening leaves it at the neatline's
    // corner, and the row numbers worked out above count from row 0.
    SetViewState(*frame, {0, 0}, 64);
    ASSERT_TRUE(frame->UpdateImage(pf::Rect{0, 0, 640 / 64, 40}, true));
    // Fatal on purpose, as the loop below reads rows up to 40 and would run past a shorter image.
    ASSERT_EQ(frame->Image().Rows(), 41);
    EXPECT_EQ(FrameDifferences(*frame, t), 0);
    // Row 37 shows image row 2368; rows 38 to 40 are empty.
    for (int u = 0; u < 10; ++u) {
        // Columns 0 to 9 sample image columns 0 to 576. The view's column 10 would be image column
        // 640, past the single tile, so the loop stops before it.
        EXPECT_EQ(frame->Image().Row(37)[u], t.At(u * 64, 37 * 64)) << u;
        for (int v = 38; v < 41; ++v)
            EXPECT_EQ(frame->Image().Row(v)[u], 0) << u << "," << v;
    }
}

TEST(MaptechMercatorChart, FailuresWhileOpening)
{
    const MaptechTestChart t = MakeMaptechTestChart(TestDir() / "cd", "FAIL0001", SmallSpec(), 12);
    {
        SCOPED_TRACE("a missing header offers Retry; Retry after it is back opens the chart");
        const fs::path header = t.files.headerPath;
        const fs::path away = header.string() + ".away";
        // The file is moved aside and not deleted, so that the responder can put it back while the
        // message box is supposedly open.
        fs::rename(header, away);
        ScriptedMessageBoxes boxes;
        // The responder runs in place of the user at the moment the box would appear. It restores
        // the header before answering Retry, so the second attempt inside the same Open call finds
        // it.
        boxes.SetResponder([&](const RecordedMessageBox& box) {
            // The caption is tested so that an unexpected box of another kind does not set off the
            // rename.
            if (box.caption == "Error Opening File")
                fs::rename(away, header);
            return IDRETRY;
        });
        auto chart = std::make_unique<CMaptechMercatorRasterFrameChart>();
        EXPECT_TRUE(chart->Open(t.record.get()));
        ASSERT_EQ(boxes.Count(), 1u);
        EXPECT_EQ(boxes.Last().text, "Could not find the file " + header.string() + ".");
        // The mask keeps the bits that choose the buttons and drops those for the icon and other
        // options.
        EXPECT_EQ(boxes.Last().type & MB_TYPEMASK, MB_RETRYCANCEL);
    }
    {
        SCOPED_TRACE("Cancel gives up");
        CInstalledChartMaptech missing;
        // The record needs no more than a header path here, since the attempt ends before anything
        // else of the chart is wanted.
        missing.m_headerPath = (TestDir() / "nowhere" / "CHARTHDR" / "X.HDR").string();
        ScriptedMessageBoxes boxes;
        // One answer is scripted and one box expected: after Cancel the chart must not ask again.
        boxes.Script({IDCANCEL});
        CMaptechMercatorRasterGridChart chart;
        EXPECT_FALSE(chart.Open(&missing));
        ASSERT_EQ(boxes.Count(), 1u);
        EXPECT_EQ(boxes.Last().caption, "Error Opening File");
    }
    {
        SCOPED_TRACE("a corrupt header is refused with its message");
        MaptechHeaderSpec bad = SmallSpec();
        bad.projectionCode = 7;
        const MaptechTestChart c = MakeMaptechTestChart(TestDir() / "bad", "BAD00001", bad, 13);
        ScriptedMessageBoxes boxes;
        CMaptechMercatorRasterFrameChart chart;
        EXPECT_FALSE(chart.Open(c.record.get()));
        ASSERT_EQ(boxes.Count(), 1u);
        EXPECT_EQ(boxes.Last().caption, "Chart Corrupt");
    }
    {
        SCOPED_TRACE("a first tile of another size than the header's");
        MaptechHeaderSpec other = SmallSpec();
        const MaptechTestChart c = MakeMaptechTestChart(TestDir() / "size", "SIZE0001", other, 14);
        MaptechHeaderSpec lying = other;
        lying.tileWidth = 60;
        // The header alone is rewritten. The tiles on disk stay 64 pixels wide, so the two
        // disagree when the first tile is looked at during opening.
        WriteFileBytes(c.files.headerPath, MaptechHeaderBytes(lying));
        ScriptedMessageBoxes boxes;
        CMaptechMercatorRasterFrameChart chart;
        EXPECT_FALSE(chart.Open(c.record.get()));
        ASSERT_EQ(boxes.Count(), 1u);
        // The report has to name the tile's full path and both sizes, so that a user can tell
        // which file does not fit.
        EXPECT_NE(boxes.Last().text.find(c.files.tiles[0].string() + ": 64 x 48 pixels; the chart header gives 60 x 48"),
                  std::string::npos)
            << boxes.Last().text;
    }
    {
        SCOPED_TRACE("twenty colours: told, sixteen used");
        MaptechHeaderSpec many = SmallSpec();
        many.colorCount = 20;
        const MaptechTestChart c = MakeMaptechTestChart(TestDir() / "many", "MANY0001", many, 15);
        ScriptedMessageBoxes boxes;
        CMaptechMercatorRasterFrameChart chart;
        // Too many colours are reported but are no reason to refuse the chart, unlike the two
        // cases before. Both the count and the palette must then stop at sixteen.
        EXPECT_TRUE(chart.Open(c.record.get()));
        ASSERT_EQ(boxes.Count(), 1u);
        EXPECT_EQ(boxes.Last().caption, "Maptech File Format Error");
        EXPECT_EQ(chart.ColorCount(), 16);
        EXPECT_EQ(chart.CurrentPalette().Count(), 16);
    }
}

TEST(MaptechMercatorChart, FailuresWhileRenderingNameTheTile)
{
    struct Case {
        const char* name;
        // Damages the tile at the given path in one way. It is called before the chart is opened,
        // so opening must succeed although this tile is bad.
        std::function<void(const fs::path&)> spoil;
        std::string afterPath;  // what the report says after the tile's path
    };
    const Case cases[] = {
        {"one bit plane",
         [](const fs::path& p) {
             // Byte 65 of a PCX header is the number of colour planes. Changing it alone leaves a
             // file that opens and reads as PCX but is not in the form a chart tile has.
             std::vector<std::uint8_t> b = ReadFileBytes(p);
             b[65] = 1;
             WriteFileBytes(p, b);
         },
         ": 1 bit planes; a chart tile has 4"},
        {"truncated", [](const fs::path& p) { fs::resize_file(p, 128 + 300); }, ": the image data end in line"},
        {"missing", [](const fs::path& p) { fs::remove(p); }, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const MaptechTestChart t = MakeMaptechTestChart(TestDir() / c.name, "TILE0001", SmallSpec(), 16);
        // The tiles are listed column by column: A01, A02, B01, B02 come first with two rows, so
        // index 3 is B02. The check that follows guards this order.
        const fs::path b2 = t.files.tiles[3];
        ASSERT_EQ(b2.extension(), ".B02");
        c.spoil(b2);
        auto frame = Opened<CMaptechMercatorRasterFrameChart>(t);
        ScriptedMessageBoxes boxes;
        // The origin is the neatline's corner, near (19, 19), so this view takes in B02, which
        // covers columns 64 to 127 and rows 48 to 95. A tile that fails makes the whole call
        // return false, with one box for it.
        EXPECT_FALSE(frame->CreateImage(View(200, 100)));
        ASSERT_EQ(boxes.Count(), 1u);
        EXPECT_NE(boxes.Last().text.find(b2.string() + c.afterPath), std::string::npos) << boxes.Last().text;
        // A view that does not need the tile renders.
        boxes.Clear();
        // From the same origin this view ends near column 48 and row 38, inside A01. The bad tile
        // is not touched, so no box may appear, and the earlier failure must not have left the
        // chart unusable.
        EXPECT_TRUE(frame->CreateImage(View(30, 20)));
        EXPECT_EQ(boxes.Count(), 0u);
    }
}

// An image is made without clearing it: whatever its pixels held before (two images that
// start at different bytes), a view shows the same in both modes, at several zooms and
// places (off the neatline, past the raster's last row and column, a view larger than the
// raster), and when a tile fails part way through (what it leaves is 0, as a cleared
// image had it).
TEST(MaptechMercatorChart, EveryPixelOfANewImageIsWritten)
{
    // The views above on a whole chart, and views with the tile B02 cut short or missing.
    struct Case {
        ViewCase view;
        // Null stands for an undamaged chart. Otherwise the word selects the damage and also names
        // the directory.
        const char* spoil;
    };
    std::vector<Case> cases;
    for (const ViewCase& v : kViews)
        cases.push_back({v, nullptr});
    cases.push_back({{"frame, a tile cut short", false, 1, {0, 0}, 200, 100}, "truncated"});
    cases.push_back({{"frame, a tile missing", false, 1, {0, 0}, 200, 100}, "missing"});
    cases.push_back({{"grid, a tile cut short", true, 1, {-10, -10}, 200, 100}, "truncated"});
    cases.push_back({{"grid, a tile missing", true, 2, {-10, -10}, 120, 80}, "missing"});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.view.name);
        // The chart is written anew for each case, which brings back a tile that an earlier case
        // cut or removed in the same directory.
        const MaptechTestChart t =
            MakeMaptechTestChart(TestDir() / (c.spoil ? c.spoil : "whole"), "EVERY001", SmallSpec(), 16);
        // The text is compared as a string because comparing the two pointers would compare
        // addresses.
        if (c.spoil && std::string(c.spoil) == "truncated")
            fs::resize_file(t.files.tiles[3], 128 + 300);
        else if (c.spoil)
            fs::remove(t.files.tiles[3]);
        std::vector<std::uint8_t> seen[2];
        for (int k = 0; k < 2; ++k) {
            // Each pass opens its own chart, so the second cannot reuse pixels the first one
            // wrote.
            std::unique_ptr<CMaptechMercatorRasterChartBase> chart = OpenedAt(t, c.view);
            ScriptedMessageBoxes boxes;
            // The two fill bytes are complements, 01011010 and 10100101, so they differ in each
            // bit and a byte nobody writes is bound to differ between the passes. The object is
            // made before CreateImage and stays alive through it, so the new image starts out with
            // that fill.
            UnsetPixels set(k == 0 ? 0x5A : 0xA5);
            // With a damaged tile the call reports failure but still leaves an image, and that
            // image is compared as well.
            EXPECT_EQ(chart->CreateImage(View(c.view.width, c.view.height)), c.spoil == nullptr);
            seen[k] = ImagePixels(*chart, true);  // with the bytes past the last column
        }
        // Equal sizes are required first, since the loop indexes both copies by the length of one.
        ASSERT_EQ(seen[0].size(), seen[1].size());
        std::size_t differing = 0;
        for (std::size_t i = 0; i < seen[0].size(); ++i)
            differing += seen[0][i] != seen[1][i];
        EXPECT_EQ(differing, 0u) << "of " << seen[0].size() << " bytes";
    }
}
