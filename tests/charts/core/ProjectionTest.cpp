// The projection library against PROJ (cs2cs) over grids of positions, and its wrap,
// clamp and saturation rules. PROJ gives metres on the ground, east-positive; chart units
// are centimetres of paper at the native scale, x west-positive:
//   x = -X_m * 100 / scale,  y = Y_m * 100 / scale.
#include "charts/core/Projection.h"
#include "charts/core/ProjectionMercator.h"
#include "charts/core/ProjectionPolyconic.h"

#include <cmath>
#include <limits>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/core/Text.h"
#include "tests/support/Subprocess.h"

using namespace projection;

namespace {

constexpr double kMetresPerDegree = 111319.49; // on the equator; enough for a tolerance
constexpr double kMillimetre = 0.001;

struct Metres {
    double x = 0.0;
    double y = 0.0;
};

// Runs cs2cs from geographic east-positive degrees to the given projection, one point a line.
std::vector<Metres> Cs2cs(const std::vector<GeoPoint>& positions, const std::string& datum,
                          const std::string& target)
{
    std::ostringstream in;
    in.precision(17);
    for (const GeoPoint& p : positions)
        in << -p.lon << ' ' << p.lat << '\n';
    std::vector<std::string> argv{"cs2cs", "-f", "%.9f", "+proj=longlat"};
    std::istringstream datumWords(datum), targetWords(target);
    std::vector<std::string> datumArgs;
    for (std::string w; datumWords >> w;)
        datumArgs.push_back(w);
    argv.insert(argv.end(), datumArgs.begin(), datumArgs.end());
    argv.push_back("+to");
    for (std::string w; targetWords >> w;)
        argv.push_back(w);
    argv.insert(argv.end(), datumArgs.begin(), datumArgs.end());
    argv.push_back("+units=m");
    helmora::test::ProcessOptions options;
    options.input = in.str();
    auto result = helmora::test::RunProcess(argv, options);
    EXPECT_EQ(result.exitCode, 0) << result.err;
    std::vector<Metres> out;
    std::istringstream lines(result.out);
    for (std::string line; std::getline(lines, line);) {
        std::istringstream words(line);
        std::string x, y;
        words >> x >> y;
        auto px = pf::ParseDouble(x), py = pf::ParseDouble(y);
        EXPECT_TRUE(px && py) << "cs2cs printed: " << line;
        out.push_back({px.value_or(NAN), py.value_or(NAN)});
    }
    EXPECT_EQ(out.size(), positions.size());
    return out;
}

// Ground distance in metres between two positions (small differences only).
double GroundMetres(GeoPoint a, GeoPoint b)
{
    const double dLat = (a.lat - b.lat) * kMetresPerDegree;
    double dLon = ::WrapLongitude(a.lon - b.lon) * kMetresPerDegree * std::cos(a.lat * kDegToRad);
    return std::hypot(dLat, dLon);
}

struct Datum {
    const char* name;
    const char* proj;        // the ellipsoid as PROJ names it
    double semiMajorCm;
};

const Datum kDatums[] = {
    {"WGS-84", "+ellps=WGS84", kWgs84SemiMajorCm},
    {"Maptech (Clarke 1866 radius, WGS-84 eccentricity)", "+a=6378206.4 +rf=298.257223563",
     kMaptechSemiMajorCm},
};

Ellipsoid AtScale(const Datum& d, std::uint32_t scale)
{
    Ellipsoid e = Ellipsoid::Wgs84AtScale(scale);
    e.semiMajor = d.semiMajorCm / scale;
    return e;
}

} // namespace

TEST(ProjectionMercator, ForwardAndInverseAgreeWithProjToOneMillimetre)
{
    std::vector<GeoPoint> grid;
    for (double lat : {-89.9, -84.0, -60.1, -38.5, -12.0, 0.0, 0.001, 12.0, 38.5, 60.1, 84.0, 89.9})
        for (double lon = -180.0; lon <= 180.0; lon += 22.5)
            grid.push_back({lat, lon});
    grid.push_back({33.9, 151.2 - 360.0}); // -208.8 projects as given, not wrapped (+over)

    for (std::uint32_t scale : {1u, 80000u}) {
        const Mercator merc(Ellipsoid::Wgs84AtScale(scale));
        const auto proj = Cs2cs(grid, "+ellps=WGS84", "+proj=merc +over");
        ASSERT_EQ(proj.size(), grid.size());
        const double mmInUnits = kMillimetre * 100.0 / scale;
        for (std::size_t i = 0; i < grid.size(); ++i) {
            SCOPED_TRACE(pf::Format("scale %u, lat %.4f lon %.4f", scale, grid[i].lat, grid[i].lon));
            const Projected expected{-proj[i].x * 100.0 / scale, proj[i].y * 100.0 / scale};
            const Projected got = merc.Forward(grid[i]);
            EXPECT_NEAR(got.x, expected.x, mmInUnits);
            EXPECT_NEAR(got.y, expected.y, mmInUnits);
            const GeoPoint back = merc.Inverse(expected);
            GeoPoint want = grid[i];
            want.lon = ::WrapLongitude(want.lon);
            EXPECT_LT(GroundMetres(back, want), kMillimetre);
        }
    }
}

TEST(ProjectionPolyconic, ForwardAndBothInversesAgreeWithProjToOneMillimetre)
{
    // Central meridians (west-positive): 122 W, Greenwich, 150 E, and 178 W, whose charts
    // reach across the date line (the longitude difference must wrap).
    const double centralMeridians[] = {122.0, 0.0, -150.0, 178.0};
    const double lats[] = {-47.6, -20.0, 0.0, 0.5, 20.0, 36.0, 47.6, 58.0, 70.0};
    const double offsets[] = {-6.0, -3.0, -0.5, 0.0, 1.0, 3.0, 6.0};
    for (const Datum& datum : kDatums) {
        for (double cm : centralMeridians) {
            std::vector<GeoPoint> grid;
            for (double lat : lats)
                for (double d : offsets)
                    grid.push_back({lat, ::WrapLongitude(cm + d)});
            const auto proj = Cs2cs(grid, datum.proj, pf::Format("+proj=poly +lat_0=0 +lon_0=%.9f", -cm));
            ASSERT_EQ(proj.size(), grid.size());
            for (std::uint32_t scale : {1u, 40000u}) {
                const Polyconic poly(AtScale(datum, scale), cm);
                const double mmInUnits = kMillimetre * 100.0 / scale;
                for (std::size_t i = 0; i < grid.size(); ++i) {
                    SCOPED_TRACE(pf::Format("%s, CM %.1f, scale %u, lat %.4f lon %.4f", datum.name, cm,
                                            scale, grid[i].lat, grid[i].lon));
                    const Projected expected{-proj[i].x * 100.0 / scale, proj[i].y * 100.0 / scale};
                    const Projected got = poly.Forward(grid[i]);
                    EXPECT_NEAR(got.x, expected.x, mmInUnits);
                    EXPECT_NEAR(got.y, expected.y, mmInUnits);
                    EXPECT_LT(GroundMetres(poly.Inverse(expected), grid[i]), kMillimetre);
                    EXPECT_LT(GroundMetres(poly.InverseEastPositive(-expected.x, expected.y), grid[i]),
                              kMillimetre);
                }
            }
        }
    }
}

TEST(ProjectionPolyconic, EquatorIsTheLimitOfTheGeneralFormulas)
{
    // On the equator the general inverse divides zero by zero; the limit is latitude 0 and
    // the longitude a straight x / a away from the central meridian.
    const Polyconic poly(Ellipsoid::Wgs84AtScale(1), 122.0);
    const double a = kWgs84SemiMajorCm;
    for (double xEast : {0.0, 1.0e7, -3.3e7}) {
        SCOPED_TRACE(xEast);
        const GeoPoint noaa = poly.InverseEastPositive(xEast, 0.0);
        const GeoPoint maptech = poly.Inverse({-xEast, 0.0});
        EXPECT_EQ(noaa.lat, 0.0);
        EXPECT_DOUBLE_EQ(noaa.lon, 122.0 - xEast / a * kRadToDeg);
        EXPECT_EQ(maptech.lat, 0.0);
        EXPECT_DOUBLE_EQ(maptech.lon, noaa.lon);
        // Just off the equator the iteration gives the same answer to well under a millimetre.
        const GeoPoint near = poly.InverseEastPositive(xEast, 1e-3);
        EXPECT_LT(GroundMetres(near, noaa), kMillimetre);
    }
    const Projected onEquator = poly.Forward({0.0, 125.0});
    EXPECT_DOUBLE_EQ(onEquator.x, a * 3.0 * kDegToRad);
    EXPECT_EQ(onEquator.y, 0.0);
}

TEST(ProjectionRules, LongitudeWrapAndLatitudeClamp)
{
    struct Case {
        double in;
        double wrapped;
    };
    const Case cases[] = {
        {0.0, 0.0},       {179.9, 179.9},   {180.0, 180.0},   {-180.0, -180.0}, {190.0, -170.0},
        {-190.0, 170.0},  {359.5, -0.5},    {360.0, 0.0},     {540.0, 180.0},   {-540.0, -180.0},
        {725.0, 5.0},     {-725.0, -5.0},   {1000.0, -80.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.in);
        EXPECT_NEAR(::WrapLongitude(c.in), c.wrapped, 1e-9);
    }
    EXPECT_TRUE(std::isnan(::WrapLongitude(NAN)));

    EXPECT_EQ(::ClampLatitude(90.0000001), 90.0);
    EXPECT_EQ(::ClampLatitude(-999.999), -90.0);
    EXPECT_EQ(::ClampLatitude(45.0), 45.0);
}

TEST(ProjectionRules, DateLineHelperTakesTheShortWayFromTheViewCentre)
{
    const Mercator merc(Ellipsoid::Wgs84AtScale(80000));
    const double h = merc.Forward({0.0, 180.0}).x;
    auto x = [&](double lon) { return merc.Forward({10.0, lon}).x; };
    struct Case {
        const char* name;
        double position;  // west-positive longitude
        double centre;    // of the view
        double expected;  // the longitude whose plain projected x is the answer
    };
    const Case cases[] = {
        {"175 W seen from 179 E lies 6 degrees east", 175.0, -179.0, -185.0},
        {"175 E seen from 179 W lies 6 degrees west", -175.0, 179.0, 185.0},
        {"0.1 W next to a chart at 1 E stays", 0.1, -1.0, 0.1},
        {"170 W seen from 170 W stays", 170.0, 170.0, 170.0},
        {"180 seen from 179 E: the copy next to the centre", 180.0, -179.0, -180.0},
        {"179 E seen from 179 W: the other copy", -179.0, 179.0, 181.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_NEAR(NearestWorldCopy(x(c.position), h, x(c.centre)), x(c.expected), 1e-6);
    }
}

TEST(ProjectionRules, PolesUndefinedAndNaNNeverGiveInfinityOrUndefinedCasts)
{
    // Built with -fsanitize=float-cast-overflow: a cast of NaN or of an out-of-range double
    // to int aborts the test.
    const Mercator merc(Ellipsoid::Wgs84AtScale(20000));
    const Polyconic poly(Ellipsoid::Wgs84AtScale(20000), 122.0);
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const GeoPoint finite[] = {{90.0, 10.0}, {-90.0, 10.0}, {999.999, 999.999}, {270.0, 0.0},
                               {-270.0, 0.0}, {89.99999999999, -179.0}};
    for (const GeoPoint& p : finite) {
        SCOPED_TRACE(pf::Format("%.11f %.3f", p.lat, p.lon));
        for (const Projection* proj : {static_cast<const Projection*>(&merc),
                                       static_cast<const Projection*>(&poly)}) {
            const Projected q = proj->Forward(p);
            EXPECT_TRUE(std::isfinite(q.x) && std::isfinite(q.y));
            const GeoPoint back = proj->Inverse(q);
            EXPECT_TRUE(std::isfinite(back.lat) && std::isfinite(back.lon));
            EXPECT_LE(std::fabs(back.lat), 90.0);
            EXPECT_LE(std::fabs(back.lon), 180.0);
        }
        EXPECT_TRUE(std::isfinite(NormalisedMercatorY(p.lat)));
    }
    // Mercator's y keeps growing towards the pole and the inverse never passes it.
    EXPECT_LT(merc.Forward({89.9, 0.0}).y, merc.Forward({90.0, 0.0}).y);
    EXPECT_LE(merc.Inverse({0.0, 1e300}).lat, 90.0);
    EXPECT_GE(merc.Inverse({0.0, -1e300}).lat, -90.0);
    EXPECT_LE(LatitudeOfNormalisedY(1e300), 90.0);
    EXPECT_GE(LatitudeOfNormalisedY(-1e300), -90.0);

    // NaN goes in, NaN may come out, but no pixel conversion turns it into undefined
    // behaviour.
    for (const Projection* proj : {static_cast<const Projection*>(&merc),
                                   static_cast<const Projection*>(&poly)}) {
        const Projected q = proj->Forward({nan, nan});
        const GeoPoint g = proj->Inverse({nan, nan});
        for (double v : {q.x, q.y, g.lat, g.lon}) {
            EXPECT_EQ(TruncToInt32(v), 0);
            EXPECT_EQ(pf::RoundHalfAway(v), 0);
        }
    }
    struct Case {
        double in;
        std::int32_t trunc;
    };
    const Case casts[] = {
        {1e300, std::numeric_limits<std::int32_t>::max()},
        {-1e300, std::numeric_limits<std::int32_t>::min()},
        {INFINITY, std::numeric_limits<std::int32_t>::max()},
        {-INFINITY, std::numeric_limits<std::int32_t>::min()},
        {2147483647.9, std::numeric_limits<std::int32_t>::max()},
        {-2.9, -2},
        {2.9, 2},
    };
    for (const Case& c : casts) {
        SCOPED_TRACE(c.in);
        EXPECT_EQ(TruncToInt32(c.in), c.trunc);
    }
}

TEST(ProjectionPolyconic, NewtonConvergesWithinItsRoundsAcrossAChart)
{
    // Far from the central meridian and at high latitude the iteration still lands within a
    // millimetre of the forward projection's input, so ten rounds are enough.
    const Polyconic poly(Ellipsoid::Wgs84AtScale(1), -150.0);
    for (double lat = -75.0; lat <= 75.0; lat += 5.0) {
        for (double d = -15.0; d <= 15.0; d += 2.5) {
            const GeoPoint p{lat, ::WrapLongitude(-150.0 + d)};
            SCOPED_TRACE(pf::Format("lat %.1f dlon %.1f", lat, d));
            EXPECT_LT(GroundMetres(poly.Inverse(poly.Forward(p)), p), kMillimetre);
        }
    }
}
