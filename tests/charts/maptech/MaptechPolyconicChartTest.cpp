// The Maptech polyconic chart on synthetic charts: its pixels from the projection against
// PROJ (on the chart's own ellipsoid, also across the 180-degree meridian), the reference
// pixel, the inverse, what it renders, scrolling, centring, and its failures.
#include "charts/maptech/MaptechPolyconicChart.h"

#include "charts/core/ChartImage.h"
#include "charts/manager/InstalledChartMaptech.h"
#include "platform/core/Archive.h"
#include "tests/charts/support/MaptechWriter.h"
#include "tests/charts/support/ProjOracle.h"
#include "tests/charts/support/ScrollHarness.h"
#include "tests/support/ScriptedMessageBoxes.h"
#include "tests/support/TestEnv.h"

#include <cmath>

#include <gtest/gtest.h>

using namespace helmora::test;
namespace fs = std::filesystem;

namespace {

// 3 x 2 tiles of 64 x 48 pixels at 254 dpi and 1:40000 (4 m of ground a pixel), R at the
// image's north-west corner, the central meridian a little west of it.
MaptechHeaderSpec PolySpec(double rLat = 48.0, double rLon = 122.60, double cm = 122.62)
{
    // Longitudes in these tests count west as positive, so a smaller value lies further east. At
    // 254 dpi a pixel is 0.01 cm of paper, times 40000 gives 400 cm of ground.
    MaptechHeaderSpec s;
    s.projectionCode = 2;
    s.tileWidth = 64;
    s.tileHeight = 48;
    s.lastColumn = 'C';
    s.rowsText = "02";
    s.scanDpi = 254;
    s.scale = 40000;
    s.imageTop = 0.0;  // not used by this chart
    // For this chart the image-bottom and image-right fields carry R's latitude and longitude, and
    // the image-left field carries the central meridian, whatever the field names suggest.
    s.imageBottom = rLat;
    s.imageRight = rLon;
    s.imageLeft = cm;
    // At 48 degrees north these offsets put the neatline about 14 to 83 pixels down and 9 to 168
    // pixels across, inside the 192 x 96 image.
    s.neatNorth = rLat - 0.0005;
    s.neatSouth = rLat - 0.003;
    s.neatWest = rLon - 0.0005;
    s.neatEast = rLon - 0.009;
    s.factorX = 1.0f;
    s.factorY = 1.0f;
    return s;
}

std::unique_ptr<CMaptechPolyconicChart> Opened(const MaptechTestChart& t)
{
    // EXPECT is used because ASSERT needs a function returning void; the chart is therefore handed
    // back even when Open failed, with the failure recorded.
    auto chart = std::make_unique<CMaptechPolyconicChart>();
    EXPECT_TRUE(chart->Open(t.record.get()));
    return chart;
}

pf::Rect View(int width, int height)
{
    // Rectangles include their right and bottom edges: View(41, 21) is {0, 0, 40, 20}, whose
    // middle pixel is (20, 10).
    return {0, 0, width - 1, height - 1};
}

void SetViewState(CMaptechPolyconicChart& chart, pf::Point origin, std::int32_t zoom)
{
    // Builds the state in the order Serialize reads it: two doubles for the origin position, then
    // three 32-bit integers. The position is the chart's own, so loading changes just the pixel
    // offset and the zoom.
    std::vector<std::uint8_t> state;
    pf::Archive out(&state);
    out.WriteDouble(chart.Origin().latitude);
    out.WriteDouble(chart.Origin().longitude);
    out.WriteInt32(origin.x);
    out.WriteInt32(origin.y);
    out.WriteInt32(zoom);
    out.Close();
    pf::Archive in{std::span<const std::uint8_t>(state)};
    chart.Serialize(in);
}

} // namespace

TEST(MaptechPolyconicChart, PixelsAgainstProjOnTheChartsEllipsoid)
{
    struct Case {
        const char* name;
        double rLat, rLon, cm;
        float fx, fy;
        std::vector<LatLon> positions;
    };
    // Negative longitudes are east: R at -179.995 is 179.995 E. That case runs from there over the
    // meridian to positive values such as 179.997, which lie west of Greenwich, so the sign flips
    // within one image.
    const Case cases[] = {
        {"Puget Sound", 48.0, 122.60, 122.62, 1.0f, 1.0f,
         {{48.0, 122.60}, {47.999, 122.598}, {47.997, 122.59}, {47.9965, 122.583}, {48.001, 122.61}}},
        {"factors other than 1", 48.0, 122.60, 122.62, 1.25f, 0.8f, {{47.999, 122.598}, {47.997, 122.59}}},
        {"southern hemisphere east of Greenwich", -33.85, -151.20, -151.0, 1.0f, 1.0f,
         {{-33.851, -151.201}, {-33.853, -151.195}, {-33.849, -151.21}}},
        {"across the 180-degree meridian", 52.0, -179.995, -179.99, 1.0f, 1.0f,
         {{51.999, -179.998}, {51.998, 180.0}, {51.997, 179.997}, {51.996, 179.99}}},
        {"central meridian far west of the chart", 40.0, 75.0, 78.0, 1.0f, 1.0f, {{39.999, 74.999}, {39.996, 74.99}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MaptechHeaderSpec spec = PolySpec(c.rLat, c.rLon, c.cm);
        spec.factorX = c.fx;
        spec.factorY = c.fy;
        // A directory for each case keeps the charts apart, as they all bear the name POLY0001.
        const MaptechTestChart t = MakeMaptechTestChart(TestDir() / c.name, "POLY0001", spec, 21);
        auto chart = Opened(t);
        // The expected values start from the header as opened, not from the spec, so any rounding
        // on the way through the file affects both sides alike.
        const maptech::MaptechHeader& h = chart->Header();
        // lon_0 from the header as it stands: the image-left longitude, east-positive for PROJ.
        const std::string lon0 = "+lon_0=" + std::to_string(-h.imageLeft);
        // R goes in first, so the result for position i is out[i + 1]. PROJ takes longitude before
        // latitude and east-positive, hence the negation.
        std::vector<std::pair<double, double>> in{{-h.imageRight, h.imageBottom}};
        for (const LatLon& p : c.positions)
            in.emplace_back(-p.longitude, p.latitude);
        // Both systems use the same ellipsoid, so the coordinates are only projected, without a
        // datum shift. With lat_0 at 0, y is measured from the equator and not from R.
        const auto out = Cs2cs({"+proj=longlat", "+a=6378206.4", "+rf=298.257223563", "+to", "+proj=poly",
                                "+a=6378206.4", "+rf=298.257223563", "+lat_0=0", lon0, "+units=m"},
                               in);
        // The loops below index out by the input's positions, so a short answer has to stop the
        // test here.
        ASSERT_EQ(out.size(), in.size());
        // Pixels per centimetre of ground: 254 / (40000 * 2.54) = 0.0025, or one pixel for 400 cm.
        const double k = 254.0 / (40000.0 * 2.54);
        auto round = [](double v) { return std::round(v); };  // halves away from zero
        // Centimetres on the ground, x west-positive.
        const double refX = round(k * -out[0].first * 100.0);
        // Reference pixels are large because they count from the equator: 48 degrees north is some
        // 5,320 km away, about 1.33 million pixels at 4 m each.
        const double refY = round(k * out[0].second * 100.0);
        EXPECT_EQ(chart->ReferencePixel(), (pf::Point{std::int32_t(refX), std::int32_t(refY)}));
        for (std::size_t i = 0; i < c.positions.size(); ++i) {
            SCOPED_TRACE(c.positions[i].FormatLatitude() + " " + c.positions[i].FormatLongitude());
            const double x = -out[i + 1].first * 100.0;
            const double y = out[i + 1].second * 100.0;
            // Three roundings in this order: R's pixel, the position's pixel, then their
            // difference times the factor. A difference of 37 with factor 1.25 gives 46.25, so 46.
            // Projecting the difference and rounding once could land on a neighbouring pixel.
            const double expectX = round(double(c.fx) * (refX - round(k * x)));
            // y grows northwards in the projection and downwards in the image, so subtracting from
            // refY makes positions south of R positive.
            const double expectY = round(double(c.fy) * (refY - round(k * y)));
            const pf::Point p = chart->LatLonToImagePixel(c.positions[i]);
            EXPECT_NEAR(p.x, expectX, 1.0);
            EXPECT_NEAR(p.y, expectY, 1.0);
            // And back: the position of that pixel lies within a pixel (4 m) of the original.
            const LatLon back = chart->PointToLatLon(chart->LatLonToViewPixel(c.positions[i]));
            // The column must come back exactly, whereas the position may differ, since a whole
            // pixel of ground shares one pixel number.
            EXPECT_EQ(chart->LatLonToImagePixel(back).x, p.x);
            EXPECT_NEAR(back.latitude, c.positions[i].latitude, 5e-5);
            double dLon = std::fabs(back.longitude - c.positions[i].longitude);
            // Takes the shorter way round the globe: 179.9999 and -179.9999 differ by 359.9998,
            // which becomes 0.0002.
            dLon = std::min(dLon, 360.0 - dLon);
            EXPECT_LT(dLon, 8e-5);
        }
    }
}

TEST(MaptechPolyconicChart, ReferencePixelAndDirections)
{
    // The factors scale the distance from R, so R itself has to stay at (0, 0) even with an
    // enlarging or a mirroring factor.
    for (float factor : {1.0f, 2.5f, -1.0f}) {
        SCOPED_TRACE(factor);
        MaptechHeaderSpec spec = PolySpec();
        spec.factorX = factor;
        spec.factorY = factor;
        const MaptechTestChart t = MakeMaptechTestChart(TestDir() / std::to_string(factor), "POLY0002", spec, 22);
        auto chart = Opened(t);
        const LatLon r = chart->ReferencePosition();
        EXPECT_EQ(chart->LatLonToImagePixel(r), (pf::Point{0, 0}));
        EXPECT_EQ(chart->LatLonToViewPixel(r), (pf::Point{0, 0}));
        EXPECT_EQ(chart->Origin(), r);
        EXPECT_EQ(chart->OriginPixel(), (pf::Point{0, 0}));
        // Factor -1 turns the directions round, so the signs are checked for the plain factor
        // alone.
        if (factor == 1.0f) {
            EXPECT_GT(chart->LatLonToImagePixel({r.latitude, r.longitude - 0.001}).x, 0);  // east
            EXPECT_LT(chart->LatLonToImagePixel({r.latitude, r.longitude + 0.001}).x, 0);  // west
            EXPECT_GT(chart->LatLonToImagePixel({r.latitude - 0.001, r.longitude}).y, 0);  // south
        }
    }
}

TEST(MaptechPolyconicChart, OpensWithTheHeaderValues)
{
    MaptechHeaderSpec spec = PolySpec();
    spec.datumIndex = 8;
    // The other charts here use projection code 2; this one shows that code 4 opens as well.
    spec.projectionCode = 4;
    const MaptechTestChart t = MakeMaptechTestChart(TestDir() / "cd", "POLY0003", spec, 23);
    auto chart = Opened(t);
    EXPECT_EQ(chart->GetImageSize(), (pf::Size{192, 96}));
    EXPECT_EQ(chart->SoundingDatum(), "Unavailable");
    EXPECT_EQ(chart->GeodeticDatum(), "NAD 83");
    EXPECT_EQ(chart->DatumIndex(), 8);
    EXPECT_NEAR(chart->CentralMeridian(), 122.62, 1e-5);
    EXPECT_DOUBLE_EQ(chart->PixelsPerGroundCm(), 254.0 / (40000.0 * 2.54));
    // The chart's own corners stay undefined; the neatline is kept apart.
    for (int i = 0; i < 4; ++i)
        EXPECT_TRUE(chart->Corner(ChartCornerIndex(i)).position.IsUndefined()) << i;
    // Entry 0 lies on the north edge and entry 3 on the east edge. The tolerance allows for the
    // precision of the stored header.
    EXPECT_NEAR(chart->NeatlineCorners()[0].latitude, spec.neatNorth, 1e-5);
    EXPECT_NEAR(chart->NeatlineCorners()[3].longitude, spec.neatEast, 1e-5);
}

TEST(MaptechPolyconicChart, RoundTripEverywhereAndOnTheEquator)
{
    // A northern chart, one whose top row is the equator, and one whose top row lies about 14
    // pixels south of it, where the projected y is close to zero.
    for (double rLat : {48.0, 0.0, -0.0005}) {
        SCOPED_TRACE(rLat);
        const MaptechTestChart t = MakeMaptechTestChart(TestDir() / std::to_string(rLat), "POLY0004",
                                                        PolySpec(rLat, 122.60, 122.62), 24);
        auto chart = Opened(t);
        for (std::int32_t zoom : {1, 3}) {
            chart->SetScaleZoom(0, zoom);
            // Dividing by the zoom keeps the samples on the image: at zoom 3 it fills 64 x 32 view
            // pixels.
            for (int v = 0; v < 96 / zoom; v += 7) {
                for (int u = 0; u < 192 / zoom; u += 11) {
                    const LatLon p = chart->PointToLatLon({u, v});
                    // Checked before converting back, because a position that is not finite has no
                    // pixel to compare.
                    ASSERT_TRUE(std::isfinite(p.latitude) && std::isfinite(p.longitude)) << u << "," << v;
                    const pf::Point back = chart->LatLonToViewPixel(p);
                    EXPECT_LE(std::abs(back.x - u), 1) << u << "," << v;
                    EXPECT_LE(std::abs(back.y - v), 1) << u << "," << v;
                }
            }
        }
        if (rLat == 0.0) {
            // Row 0 lies on the equator (projected y 0): the limit of the inverse there.
            chart->SetScaleZoom(0, 1);
            const LatLon p = chart->PointToLatLon({40, 0});
            EXPECT_EQ(p.latitude, 0.0);
            const double x = (chart->ReferencePixel().x - 40) * 400.0;  // ground cm, west-positive
            // On the equator x is simply the axis (here in centimetres) times the longitude
            // difference in radians. R is at pixel -557, so x is -597 * 400 = -238800 cm and the
            // longitude about 122.59855.
            EXPECT_NEAR(p.longitude, chart->CentralMeridian() + x / 637820640.0 * 57.29577951307855, 1e-9);
        }
    }
}

TEST(MaptechPolyconicChart, KilometresPerPixel)
{
    MaptechHeaderSpec spec = PolySpec();
    spec.scanDpi = 300;
    spec.scale = 80000;
    const MaptechTestChart t = MakeMaptechTestChart(TestDir() / "cd", "POLY0005", spec, 25);
    auto chart = Opened(t);
    // A pixel covers 80000 * 2.54 / 300 = 677.33 cm of ground, so 100 of them make 0.67733 km; the
    // last factor turns centimetres into kilometres.
    EXPECT_NEAR(chart->PixelsToKm(0.0, 100), 100 * 80000 * (2.54 / 300) * 0.00001, 1e-12);
    // The same length as at latitude 0: the result must not shrink with latitude, as it would on a
    // Mercator chart.
    EXPECT_NEAR(chart->PixelsToKm(60.0, 100), 0.6773, 1e-4);
    chart->SetScaleZoom(0, 2);
    // At zoom 2 a view pixel steps over two image pixels, so the distance doubles.
    EXPECT_NEAR(chart->PixelsToKm(0.0, 100), 2 * 0.67733, 1e-4);
}

TEST(MaptechPolyconicChart, CenterOn)
{
    const MaptechTestChart t = MakeMaptechTestChart(TestDir() / "cd", "POLY0006", PolySpec(), 26);
    auto chart = Opened(t);
    const LatLon r = chart->Origin();
    chart->CenterOn({LATLON_UNDEFINED, 122.59}, View(41, 21));
    // An undefined latitude leaves the view where it was, even though the longitude is valid.
    EXPECT_EQ(chart->OriginPixel(), (pf::Point{0, 0}));
    // Roughly 93 pixels east and 47 south of R, far enough from the edges for the view to be
    // centred without being held back.
    const LatLon middle{47.9983, 122.595};
    chart->CenterOn(middle, View(41, 21));
    EXPECT_EQ(chart->LatLonToViewPixel(middle), (pf::Point{20, 10}));
    EXPECT_EQ(chart->Origin(), r);  // the origin position stays R
    // A view larger than the image stays at the image's corner.
    chart->CenterOn(middle, View(400, 300));
    // The next step relies on this offset: {191, 95} is a view pixel and names the image's last
    // pixel only while the origin pixel is (0, 0).
    EXPECT_EQ(chart->OriginPixel(), (pf::Point{0, 0}));
    // Near the image's south-east corner the view stops at its edge.
    chart->CenterOn(chart->PointToLatLon({191, 95}), View(41, 21));
    EXPECT_EQ(chart->OriginPixel(), (pf::Point{191 - 40, 95 - 20}));
}

TEST(MaptechPolyconicChart, RendersAndScrollsAsRenderingAfresh)
{
    const MaptechTestChart t = MakeMaptechTestChart(TestDir() / "cd", "POLY0007", PolySpec(), 27);
    struct Case {
        int zoom;
        pf::Point origin;
        int width, height;
    };
    // The first and third cases reach beyond the 192 x 96 image, at zoom 2 by covering 200 x 100
    // image pixels; the others lie inside it from offset origins.
    for (const Case& c : {Case{1, {0, 0}, 200, 100}, Case{1, {30, 20}, 60, 40}, Case{2, {0, 0}, 100, 50},
                          Case{2, {11, 5}, 40, 20}, Case{3, {2, 1}, 30, 20}}) {
        SCOPED_TRACE("zoom " + std::to_string(c.zoom) + " at " + std::to_string(c.origin.x) + "," +
                     std::to_string(c.origin.y));
        auto chart = Opened(t);
        SetViewState(*chart, c.origin, c.zoom);
        const pf::Rect rect = View(c.width, c.height);
        // The image is made without clearing it: a pixel the chart did not write would
        // keep this value.
        {
            UnsetPixels set(0x5A);
            ASSERT_TRUE(chart->CreateImage(rect));
        }
        // The oracle's pixels where the frame shows them: all but the last row and column
        // at zoom 1; at higher zooms as far as the image reaches; 0 beyond.
        const int cut = c.zoom == 1 ? 2 : 1;
        // Mismatches are counted, so a bad rendering gives one failure instead of thousands.
        int wrong = 0;
        for (int v = 0; v < c.height; ++v) {
            for (int u = 0; u < c.width; ++u) {
                const int x = c.origin.x + u * c.zoom, y = c.origin.y + v * c.zoom;
                // At zoom 1 the limit is 192 - 2 = 190, so column 191 is expected as 0; at zoom 2
                // and 3 it is 191.
                const bool shown = x <= t.width - cut && y <= t.height - cut;
                wrong += chart->Image().Row(v)[u] != (shown ? t.At(x, y) : 0);
            }
        }
        EXPECT_EQ(wrong, 0);
        for (ScrollDirection d : {ScrollDirection::North, ScrollDirection::East, ScrollDirection::South,
                                  ScrollDirection::West}) {
            // A single line, a few lines, and more than the view's height, where a scroll north or
            // south leaves none of the old picture to reuse.
            for (std::int32_t n : {1, 9, c.height + 3}) {
                auto scrolled = Opened(t);
                SetViewState(*scrolled, c.origin, c.zoom);
                ASSERT_TRUE(scrolled->CreateImage(rect));
                ExpectScrollMatchesRender(*scrolled, rect, d, n);
                // Repeated on the same chart, so that the second comparison starts from the state
                // the first one left.
                ExpectScrollMatchesRender(*scrolled, rect, d, n);
            }
        }
    }
}

TEST(MaptechPolyconicChart, ViewStateAndOpenFailures)
{
    const MaptechTestChart t = MakeMaptechTestChart(TestDir() / "cd", "POLY0008", PolySpec(), 28);
    auto chart = Opened(t);
    chart->SetScaleZoom(0, 2);
    // Moves the origin pixel away from (0, 0), so a load that did nothing would fail the
    // comparison below.
    chart->CenterOn({47.997, 122.59}, View(41, 21));
    std::vector<std::uint8_t> bytes;
    pf::Archive out(&bytes);
    chart->Serialize(out);
    out.Close();
    // Two 8-byte doubles and three 4-byte integers; SetViewState writes the same layout and has to
    // change with it.
    EXPECT_EQ(bytes.size(), 28u);
    auto loaded = Opened(t);
    pf::Archive in{std::span<const std::uint8_t>(bytes)};
    loaded->Serialize(in);
    EXPECT_EQ(loaded->OriginPixel(), chart->OriginPixel());
    EXPECT_EQ(loaded->Zoom(), 2);
    EXPECT_EQ(loaded->Origin(), chart->Origin());

    // Tile A01 missing: reported (no chart window to close) and the chart is not opened.
    fs::remove(t.files.tiles[0]);
    // Set up before Open, so that the message raised there is the one counted.
    ScriptedMessageBoxes boxes;
    CMaptechPolyconicChart missing;
    EXPECT_FALSE(missing.Open(t.record.get()));
    ASSERT_EQ(boxes.Count(), 1u);
    EXPECT_NE(boxes.Last().text.find(t.files.tiles[0].string()), std::string::npos) << boxes.Last().text;
}
