// The calibration fitted to the REF points: real charts within a pixel, known rotations
// recovered, the date line and Greenwich handled.
#include "charts/bsb/BsbCalibration.h"
#include "charts/bsb/BsbMercator.h"
#include "charts/bsb/BsbReader.h"

#include "tests/support/TestEnv.h"

#include <cmath>

#include <gtest/gtest.h>

using namespace bsb;

namespace {

// REF points of a raster turned by `turnDeg`, made with the projection the chart uses.
void MakeRefs(double turnDeg, Position nw, std::uint32_t scale, double upx, double upy, std::vector<Pixel>& pixels,
              std::vector<Position>& positions)
{
    // The north-west position fixes where pixel (0, 0) lies in projection units. Every other point
    // is placed from it, so the turn pivots on the raster's top left corner.
    const Mercator m(scale);
    double left = 0, top = 0;
    m.Forward(nw, left, top);
    const double t = turnDeg * Mercator::kDegToRad;
    // The order matters: the turn test compares pixel (1500, 1000) with positions[4], the fifth
    // entry here.
    for (Pixel p : {Pixel{0, 0}, Pixel{3000, 10}, Pixel{2950, 2000}, Pixel{40, 1900}, Pixel{1500, 1000}, Pixel{700, 300}}) {
        // Turns the pixel into north-up axes, still in pixels. At 90 degrees, pixel (0, 100) gives
        // xr = 100 and yr = 0, so moving down the raster moves east.
        const double xr = p.x * std::cos(t) + p.y * std::sin(t);
        const double yr = p.y * std::cos(t) - p.x * std::sin(t);
        pixels.push_back(p);
        // Both offsets are subtracted because longitudes count positive to the west and latitudes
        // to the north, while pixels grow to the right and down.
        positions.push_back(m.Inverse(left - xr * upx, top - yr * upy));
    }
}

} // namespace

TEST(BsbCalibration, EveryRefPointOfARealMercatorChartLiesWithinAPixel)
{
    HELMORA_REQUIRE_FIXTURES(fixtures);
    const char* charts[] = {"noaa/11361_2.KAP", "noaa/11361_3.KAP", "noaa/11370_3.KAP", "noaa/12205_7.KAP",
                            "noaa/12205_8.KAP", "noaa/12205_11.KAP", "noaa/12205_12.KAP", "noaa/SanDiego_2.KAP",
                            "linz/NZ61401.KAP"};
    for (const char* chart : charts) {
        SCOPED_TRACE(chart);
        BsbReadResult r = ReadBsbChart(fixtures / "charts" / chart);
        // Both optionals are dereferenced below, so a chart that fails to read or to calibrate
        // ends the test here.
        ASSERT_TRUE(r.info && r.info->calibration);
        const BsbHeader& h = r.info->header;
        EXPECT_LE(MaxRefErrorPx(*r.info->calibration, h.refPixels, h.refPositions), 1.0);
        // The fitted turn stays near the header's rounded one, and a north-up chart stays north-up.
        EXPECT_NEAR(r.info->calibration->skewDeg, h.skewDeg, 1.0);
        // Compares exactly with zero on both sides: a header skew of 0 with a fitted turn of
        // 0.0001 passes the one-degree check above but fails here.
        EXPECT_EQ(r.info->calibration->skewDeg == 0.0, h.skewDeg == 0.0);
    }
}

// The REF points are made with an exact turn, and the fit gets a header value up to 0.69 degrees
// away from it (302.69 against 302.0). A fit that merely kept the header value would miss the 1e-6
// tolerance.
TEST(BsbCalibration, RecoversAKnownTurnFromARoundedHeaderValue)
{
    struct Case {
        const char* name;
        double turnDeg;
        double headerDeg;
        Position nw;
    };
    const Case cases[] = {
        {"small turn, header half a degree off", 26.0, 26.5, {35.9, 76.4}},
        {"header past 270", 302.69, 302.0, {30.4, 91.2}},
        {"a chart east of Greenwich", 343.47, 343.0, {-40.7, -172.75}},
        {"across the 180th meridian", 10.0, 10.0, {52.0, 179.95}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<Pixel> pixels;
        std::vector<Position> positions;
        // The units per pixel differ between x and y by 0.00005, far more than the 1e-9 tolerance
        // below, so swapped or averaged axes would be noticed.
        MakeRefs(c.turnDeg, c.nw, 80000, 0.00635, 0.00640, pixels, positions);
        std::optional<MercatorCalibration> cal = FitCalibration(pixels, positions, 80000, c.headerDeg);
        ASSERT_TRUE(cal);
        EXPECT_NEAR(cal->skewDeg, c.turnDeg, 1e-6);
        EXPECT_NEAR(cal->unitsPerPixelX, 0.00635, 1e-9);
        EXPECT_NEAR(cal->unitsPerPixelY, 0.00640, 1e-9);
        EXPECT_LT(MaxRefErrorPx(*cal, pixels, positions), 1e-3);
        const Position back = cal->PixelToPosition(1500, 1000);
        EXPECT_NEAR(back.lat, positions[4].lat, 1e-9);
        EXPECT_NEAR(back.lon, positions[4].lon, 1e-9);
    }
}

TEST(BsbCalibration, NorthUpChartsKeepNoTurnAndTheirCornersComeFromTheBorder)
{
    struct Case {
        const char* name;
        Position nw;
    };
    // The signs show the convention for Position: 89.5 is west of Greenwich and -172.75 is east of
    // it.
    const Case cases[] = {
        {"west of Greenwich", {29.0, 89.5}},
        {"east of Greenwich", {-40.7, -172.75}},
        {"across Greenwich", {51.6, 0.05}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<Pixel> pixels;
        std::vector<Position> positions;
        MakeRefs(0.0, c.nw, 40000, 0.01, 0.01, pixels, positions);
        std::optional<MercatorCalibration> cal = FitCalibration(pixels, positions, 40000, 0.0);
        ASSERT_TRUE(cal);
        EXPECT_EQ(cal->skewDeg, 0.0);
        EXPECT_LT(MaxRefErrorPx(*cal, pixels, positions), 1e-6);
        BsbHeader h;
        // Width and height are counts, so the last column is 3000 and the last row 2000, the very
        // pixels used as corners below.
        h.rasterWidth = 3001;
        h.rasterHeight = 2001;
        // The border positions come from the calibration under test, in the order NW, NE, SE, SW.
        // ComputeCorners has to bring them back to exactly the same whole pixels.
        for (Pixel p : {Pixel{0, 0}, Pixel{3000, 0}, Pixel{3000, 2000}, Pixel{0, 2000}})
            h.plyPositions.push_back(cal->PixelToPosition(p.x, p.y));
        Corners k = ComputeCorners(*cal, h);
        EXPECT_EQ(k[kNW].pixel, (Pixel{0, 0}));
        EXPECT_EQ(k[kNE].pixel, (Pixel{3000, 0}));
        EXPECT_EQ(k[kSE].pixel, (Pixel{3000, 2000}));
        EXPECT_EQ(k[kSW].pixel, (Pixel{0, 2000}));
        EXPECT_TRUE(CornersOnRaster(k, h.rasterWidth, h.rasterHeight));
    }
}

TEST(BsbCalibration, DegenerateReferencePointsGiveNoCalibration)
{
    // The two positions differ in both latitude and longitude, so in the pixel column case only
    // the missing x distance can stop the fit.
    const std::vector<Position> two = {{30.0, 89.0}, {29.9, 88.9}};
    const std::vector<Position> line = {{30.0, 89.0}, {29.9, 88.9}, {29.8, 88.8}};
    struct Case {
        const char* name;
        std::vector<Pixel> pixels;
        std::vector<Position> positions;
        double skew;
    };
    const Case cases[] = {
        {"one point", {{1, 1}}, {{30.0, 89.0}}, 0.0},
        {"one pixel column", {{5, 1}, {5, 90}}, two, 0.0},
        {"one position", {{5, 1}, {80, 90}}, {{30.0, 89.0}, {30.0, 89.0}}, 0.0},
        {"skewed, points on a line", {{0, 0}, {10, 10}, {20, 20}}, line, 12.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_FALSE(FitCalibration(c.pixels, c.positions, 40000, c.skew));
    }
    // The points differ in both pixel axes and both coordinates, so the scale alone has to cause
    // the refusal.
    EXPECT_FALSE(FitCalibration({{1, 1}, {50, 60}}, two, 0, 0.0)) << "scale 0";
}
