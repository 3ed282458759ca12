/*
 * Checks the range and bearing on a sphere, the dead-reckoning step, the segment crossing test and
 * the range label against worked values and outside tools. Longitudes here count positive to the
 * west and GeographicLib's to the east, so the sign is flipped wherever the two meet. The oracle
 * tests write one line per case, run the tool once over the whole batch and match its output to
 * the cases by position, so no line may be lost. The label tests also depend on the global units
 * object and the installed bearing provider.
 */
#include "model/core/Geodesy.h"

#include <cmath>
#include <limits>
#include <numbers>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "model/core/AppSettings.h"
#include "model/core/UnitSettings.h"
#include "platform/core/Text.h"
#include "tests/support/Subprocess.h"
#include "tests/support/TestEnv.h"

using helmora::test::RunProcess;

namespace {

// GeographicLib on the sphere of 111.12 km per degree (east-positive longitudes).
const std::vector<std::string> kSphere = {"-e", "6366707.0195", "0", "-p", "6"};

// Runs a GeographicLib tool over one input line per case; the numbers of each output line.
std::vector<std::vector<double>> RunOracle(const std::string& tool, std::vector<std::string> args,
                                           const std::string& input)
{
    std::vector<std::string> argv = {tool};
    argv.insert(argv.end(), args.begin(), args.end());
    helmora::test::ProcessOptions options;
    // All cases go through standard input in one go, so thousands of them cost a single process.
    options.input = input;
    auto r = RunProcess(argv, options);
    // EXPECT and not ASSERT, as ASSERT cannot be used in a function that returns a value. After a
    // failed run the callers' checks of the row count stop the test.
    EXPECT_EQ(r.exitCode, 0) << tool << " (geographiclib-tools) failed: " << r.err;
    std::vector<std::vector<double>> rows;
    std::istringstream lines(r.out);
    std::string line;
    // Each output line becomes a row, even an empty one, which keeps row i next to case i.
    while (std::getline(lines, line)) {
        std::istringstream words(line);
        std::vector<double> row;
        std::string word;
        // A word that is no number becomes NaN instead of being dropped, so the columns keep their
        // places and a comparison with it fails.
        while (words >> word)
            row.push_back(pf::ParseDouble(word).value_or(std::nan("")));
        rows.push_back(row);
    }
    return rows;
}

// The difference of two angles in degrees, in (-180, 180].
double AngleDiff(double a, double b)
{
    // fmod keeps the sign of its argument, so d lies between -360 and 360 and one correction is
    // enough. For 359.9 and 0.1 it is 359.8, which becomes -0.2; a difference of exactly -180
    // becomes 180.
    double d = std::fmod(a - b, 360.0);
    if (d > 180)
        d -= 360;
    if (d <= -180)
        d += 360;
    return d;
}

// One input line for an oracle tool. Twelve decimals of a degree come to about 1e-7 m on this
// sphere, finer than the tightest distance tolerance used here.
std::string Line(std::initializer_list<double> values)
{
    std::string s;
    for (double v : values)
        s += pf::Format("%.12f ", v); // GeographicLib would read an exponent's 'e' as "east"
    return s + "\n";
}

} // namespace

TEST(RangeBearing, CardinalDirectionsOnTheSphere)
{
    struct Case {
        const char* name;
        LatLon from, to;
        double distanceKm, bearing;
    };
    // The second number is the longitude, positive to the west, so {0, -1} lies east of {0, 0}.
    // From 179.5 to -179.5 is one degree further west, 111.12 km, and not 359 degrees back.
    const Case cases[] = {
        {"north is 360", {0, 0}, {1, 0}, 111.12, 360},
        {"east", {0, 0}, {0, -1}, 111.12, 90},
        {"west", {0, 0}, {0, 1}, 111.12, 270},
        {"south", {0, 0}, {-1, 0}, 111.12, 180},
        {"north across the meridian of 180", {10, 180}, {11, -180}, 111.12, 360},
        {"west across 180", {0, 179.5}, {0, -179.5}, 111.12, 270},
        {"east across 180", {0, -179.5}, {0, 179.5}, 111.12, 90},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RangeBearing rb = ComputeRangeBearing(c.from, c.to);
        EXPECT_NEAR(rb.distanceKm, c.distanceKm, 1e-6);
        EXPECT_NEAR(rb.bearingDeg, c.bearing, 1e-6);
    }
    // The overload that writes its results into references, distance first. The expected text
    // fixes 4309.010 km and 239.80 degrees.
    double d = 0;
    double b = 0;
    ComputeRangeBearing(d, b, LatLon(47.6, 122.33), LatLon(21.3, 157.85));
    EXPECT_EQ(pf::Format("%.3f %.2f", d, b), "4309.010 239.80");
}

// Against GeodSolve over a grid of pairs that covers both hemispheres, the meridian of
// 180 and legs from a metre to across the globe.
TEST(RangeBearing, MatchesGeographicLibOverAGrid)
{
    // Ten latitudes by ten longitudes at both ends make 10,000 pairs, among them coincident points
    // and points on either side of 180.
    const double lats[] = {-89.5, -60, -33.9, -10, 0, 0.001, 12.5, 47.6, 70, 89.9};
    const double lons[] = {-179.99, -122, -45, -0.5, 0, 0.5, 60, 122.33, 179.5, 180};
    std::vector<std::pair<LatLon, LatLon>> pairs;
    for (double lat1 : lats)
        for (double lon1 : lons)
            for (double lat2 : lats)
                for (double lon2 : lons)
                    pairs.push_back({LatLon(lat1, lon1), LatLon(lat2, lon2)});
    // Short legs in eight directions from a few places.
    const LatLon starts[] = {{47.6, 122.33}, {-33.9, -18.4}, {0, 179.99995}, {69.9, 0}};
    // A step of 1e-5 degrees is about 1.1 m. Westward steps from 179.99995 go past 180 and are
    // passed on as they are, so ComputeRangeBearing must also cope with longitudes just over 180.
    for (const LatLon& s : starts)
        for (double step : {1e-5, 1e-4, 1e-3, 1e-2, 0.1, 1.0})
            for (int dir = 0; dir < 8; ++dir) {
                // Eight headings 45 degrees apart. The offsets are plain degrees of latitude and
                // longitude, so away from the equator the true bearing is not the angle a; the
                // oracle supplies the right one.
                double a = dir * std::numbers::pi / 4;
                pairs.push_back({s, LatLon(s.latitude + step * std::cos(a), s.longitude + step * std::sin(a))});
            }

    std::string input;
    for (auto& [from, to] : pairs)
        input += Line({from.latitude, -from.longitude, to.latitude, -to.longitude});
    // With -i GeodSolve solves the inverse problem, from two points to the azimuth at the first,
    // the azimuth at the second and the distance in metres. Hence columns 0 and 2 are used below.
    auto rows = RunOracle("GeodSolve", [] { auto a = kSphere; a.insert(a.begin(), "-i"); return a; }(), input);
    ASSERT_EQ(rows.size(), pairs.size());

    double worstDistance = 0;
    double worstBearing = 0;
    for (std::size_t i = 0; i < pairs.size(); ++i) {
        auto [from, to] = pairs[i];
        SCOPED_TRACE(pf::Format("%.6f %.6f -> %.6f %.6f", from.latitude, from.longitude, to.latitude, to.longitude));
        ASSERT_EQ(rows[i].size(), 3u);
        double refKm = rows[i][2] / 1000;
        RangeBearing rb = ComputeRangeBearing(from, to);
        ASSERT_TRUE(std::isfinite(rb.bearingDeg));
        // Strictly above 0, because due north is given as 360. The test of undefined bearings
        // further down lets 0 pass as well.
        EXPECT_GT(rb.bearingDeg, 0);
        EXPECT_LE(rb.bearingDeg, 360);
        double dErr = std::fabs(rb.distanceKm - refKm);
        // A relative part for long legs and a floor of one micrometre for short ones: 10,000 km
        // allows about a centimetre, while coincident points still get the 1e-9 km.
        EXPECT_LE(dErr, 1e-9 * refKm + 1e-9) << rb.distanceKm << " vs " << refKm;
        // Dividing by at least 1 km keeps coincident and very short pairs from blowing up the
        // recorded ratio.
        worstDistance = std::max(worstDistance, dErr / std::max(refKm, 1.0));
        // The bearing is compared where it is defined: not between coincident or nearly
        // antipodal points.
        if (refKm > 1e-6 && refKm < 180 * 111.12 - 1) {
            // GeodSolve gives azimuths from -180 to 180 and the function up to 360. The wrapped
            // difference makes 270 and -90 agree.
            double bErr = std::fabs(AngleDiff(rb.bearingDeg, rows[i][0]));
            EXPECT_LE(bErr, 1e-6) << rb.bearingDeg << " vs " << rows[i][0];
            worstBearing = std::max(worstBearing, bErr);
        }
    }
    // Goes into the test's XML report only and has no say in whether the test passes.
    RecordProperty("worstRelativeDistance", pf::Format("%.3g", worstDistance));
    RecordProperty("worstBearingDeg", pf::Format("%.3g", worstBearing));
}

TEST(RangeBearing, UndefinedBearingsStayFiniteAndInRange)
{
    struct Case {
        const char* name;
        LatLon from, to;
        double distanceKm;
    };
    // Distances are degrees of arc times 111.12: from latitude 90 down to 10 is 80 degrees, 8889.6
    // km. No single bearing is right for these pairs, so the loop asks only for a finite one from
    // 0 to 360.
    const Case cases[] = {
        {"coincident", {12.5, 45}, {12.5, 45}, 0},
        {"from the north pole", {90, 0}, {10, 20}, 80 * 111.12},
        {"to the south pole", {10, 20}, {-90, 0}, 100 * 111.12},
        {"pole to pole", {90, 0}, {-90, 0}, 180 * 111.12},
        {"antipodes", {10, 20}, {-10, -160}, 180 * 111.12},
        {"antipodes on the equator", {0, 0}, {0, 180}, 180 * 111.12},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RangeBearing rb = ComputeRangeBearing(c.from, c.to);
        EXPECT_NEAR(rb.distanceKm, c.distanceKm, 1e-6);
        ASSERT_TRUE(std::isfinite(rb.bearingDeg));
        EXPECT_GE(rb.bearingDeg, 0);
        EXPECT_LE(rb.bearingDeg, 360);
    }
}

// The plane-sailing step against its closed form: north g cos(course), west
// -g sin(course) / cos(latitude), with g the distance in degrees of arc.
TEST(DeadReckoning, PlaneSailingStep)
{
    struct Case {
        LatLon from;
        float speedKmh;
        float course;
        std::uint32_t ms;
    };
    std::vector<Case> cases;
    // Thirty steps of ten minutes at 18.52 km/h, each about 3.087 km or 0.0278 degrees of arc. The
    // case added after them is an hour long.
    for (LatLon from : {LatLon(0, 0), LatLon(45, -10), LatLon(-60, 120)})
        for (float course : {0.0f, 30.0f, 89.5f, 90.0f, 135.0f, 180.0f, 225.0f, 270.0f, 315.0f, 359.5f})
            cases.push_back({from, 18.52f, course, 600000});
    cases.push_back({LatLon(12, 34), 55.5f, 200.0f, 3600000});
    for (const Case& c : cases) {
        SCOPED_TRACE(pf::Format("%.1f %.1f course %.1f", c.from.latitude, c.from.longitude, double(c.course)));
        // Hours per millisecond as the single-precision constant the step uses.
        double g = c.ms * double(2.7777778e-7f) * double(c.speedKmh) / 111.12;
        // The factor above has to be the float, widened afterwards: a float holds about seven
        // digits, and 1/3600000 in double precision could move the result by more than the 1e-11
        // allowed below.
        double rad = double(c.course) * std::numbers::pi / 180;
        double lat = c.from.latitude + g * std::cos(rad);
        // Subtracted because an easterly course lowers a west-positive longitude. The cosine is
        // that of the starting latitude: at -60 it is 0.5, so the same distance covers twice as
        // many degrees as on the equator.
        double lon = c.from.longitude - g * std::sin(rad) / std::cos(c.from.latitude * std::numbers::pi / 180);
        LatLon out = ProjectDeadReckoning(c.from, c.speedKmh, c.course, c.ms);
        EXPECT_NEAR(out.latitude, lat, 1e-11);
        EXPECT_NEAR(out.longitude, lon, 1e-11);
    }
}

TEST(DeadReckoning, EdgesOfTheStep)
{
    // One hour at one knot due north: one minute of latitude, longitude kept.
    LatLon north = ProjectDeadReckoning(LatLon(0, 0), 1.852f, 0.0f, 3600000);
    // 1.852 km in the hour over 111.12 km per degree is 1/60 of a degree. The tolerance is wider
    // than above because the speed and the time factor are floats.
    EXPECT_NEAR(north.latitude, 1.0 / 60, 1e-7);
    EXPECT_NEAR(north.longitude, 0, 1e-12);
    // Compared exactly. The sine of 2 pi is not quite 0 in floating point, so a course of 360 has
    // to be treated as 0 and not merely come close to it.
    EXPECT_EQ(ProjectDeadReckoning(LatLon(40, 70), 20.0f, 360.0f, 60000),
              ProjectDeadReckoning(LatLon(40, 70), 20.0f, 0.0f, 60000));
    EXPECT_LT(ProjectDeadReckoning(LatLon(0, 0), 20.0f, 90.0f, 60000).longitude, 0) << "east lowers the longitude";
    // A step of no time returns the starting point itself, without rounding.
    EXPECT_EQ(ProjectDeadReckoning(LatLon(40, 70), 20.0f, 45.0f, 0), LatLon(40, 70));

    // Across the meridian of 180 the longitude changes sign.
    LatLon westward = ProjectDeadReckoning(LatLon(10, 179.999), 18.52f, 270.0f, 60000);
    // The minute covers about 0.309 km, which is 0.0028 degrees of longitude at latitude 10. That
    // makes 180.0018, to be written as -179.9982.
    EXPECT_LT(westward.longitude, -179.99);
    LatLon eastward = ProjectDeadReckoning(LatLon(10, -179.999), 18.52f, 90.0f, 60000);
    EXPECT_GT(eastward.longitude, 179.99);

    // At and over the pole: latitude clamped, longitude finite and in range.
    for (LatLon from : {LatLon(89.9999, 0), LatLon(90, 0), LatLon(-90, 10)})
        for (float course : {0.0f, 90.0f, 180.0f}) {
            // An hour at 55.56 km/h is half a degree, so the first start would reach 90.4999 going
            // north. At the pole itself the cosine that divides the longitude step is practically
            // 0, so the quotient becomes huge and still has to be brought into range.
            SCOPED_TRACE(pf::Format("%.4f course %.0f", from.latitude, double(course)));
            LatLon out = ProjectDeadReckoning(from, 55.56f, course, 3600000);
            EXPECT_LE(std::fabs(out.latitude), 90.0);
            ASSERT_TRUE(std::isfinite(out.longitude));
            EXPECT_LE(std::fabs(out.longitude), 180.0);
        }
    // The speed is close to the largest float, and 4e9 ms is about 1111 hours, so their product no
    // longer fits a float. The result must be finite even so.
    LatLon absurd = ProjectDeadReckoning(LatLon(90, 5), 3e38f, 90.0f, 4000000000u);
    EXPECT_TRUE(std::isfinite(absurd.latitude) && std::isfinite(absurd.longitude));
}

// Short steps (a minute or less, 30 knots or less, within 70 degrees of the equator)
// against the rhumb line on the same sphere.
TEST(DeadReckoning, ShortStepsFollowTheRhumbLine)
{
    // A fixed seed gives the same steps on each run with the same standard library, so a failing
    // step number can be looked up again.
    std::mt19937 rng(20240917);
    std::uniform_real_distribution<double> lat(-70, 70), lon(-180, 180), knots(5, 30), course(0, 360);
    std::uniform_int_distribution<std::uint32_t> ms(1000, 60000);
    struct Step {
        LatLon from;
        float speedKmh, course;
        std::uint32_t ms;
    };
    std::vector<Step> steps;
    std::string input;
    for (int i = 0; i < 400; ++i) {
        Step s{LatLon(lat(rng), lon(rng)), float(knots(rng) * 1.852), float(course(rng)), ms(rng)};
        steps.push_back(s);
        // Worked out from the narrowed floats stored in the step, so that the oracle and the
        // function start from the same numbers. A minute at 55.56 km/h gives 926 m.
        double metres = s.ms / 3.6e6 * double(s.speedKmh) * 1000;
        input += Line({s.from.latitude, -s.from.longitude, double(s.course), metres});
    }
    // Without -i RhumbSolve solves the direct problem: latitude, longitude, course and metres in,
    // the end point first in its output. Only those first two columns are read.
    auto rows = RunOracle("RhumbSolve", kSphere, input);
    ASSERT_EQ(rows.size(), steps.size());
    double worstMetres = 0;
    for (std::size_t i = 0; i < steps.size(); ++i) {
        const Step& s = steps[i];
        ASSERT_GE(rows[i].size(), 2u);
        LatLon out = ProjectDeadReckoning(s.from, s.speedKmh, s.course, s.ms);
        double north = (out.latitude - rows[i][0]) * 111120;
        // The function's longitude is negated to match the oracle's, and AngleDiff takes care of
        // steps across 180. The cosine turns degrees of longitude into metres at that latitude.
        double east = AngleDiff(-out.longitude, rows[i][1]) * 111120 * std::cos(out.latitude * std::numbers::pi / 180);
        double err = std::hypot(north, east);
        worstMetres = std::max(worstMetres, err);
        // The step scales longitude by the cosine at its start, a rhumb line by one between start
        // and end. At latitude 70 a step of 926 m on course 45 differs by about 0.1 m for that
        // reason, so some room is needed.
        EXPECT_LT(err, 0.25) << "step " << i << ": " << s.from.latitude << " " << s.from.longitude << " course "
                             << s.course;
    }
    RecordProperty("worstMetres", pf::Format("%.3g", worstMetres));
}

TEST(Segments, CrossingOnTheLatLonPlane)
{
    struct Case {
        const char* name;
        LatLon a1, a2, b1, b2;
        bool crosses;
    };
    // Touching counts as crossing, while segments of one direction give false even where they
    // overlap. Verticals have rows of their own because they have no finite slope. In "lines cross
    // beyond a's end" the lines meet at (1.5, 1.5), outside both segments.
    const Case cases[] = {
        {"shared end point", {0, 0}, {1, 1}, {1, 1}, {0, 2}, true},
        {"an X", {0, 0}, {2, 2}, {0, 2}, {2, 0}, true},
        {"end point on the other's inside", {0, 0}, {0, 2}, {0, 1}, {1, 1}, true},
        {"a vertical", {0, 1}, {2, 1}, {1, 0}, {1, 2}, true},
        {"b vertical", {1, 0}, {1, 2}, {0, 1}, {2, 1}, true},
        {"a vertical, missing", {0, 5}, {2, 5}, {1, 0}, {1, 2}, false},
        {"lines cross beyond a's end", {0, 0}, {1, 1}, {3, 0}, {2, 1}, false},
        {"parallel", {0, 0}, {1, 1}, {0, 1}, {1, 2}, false},
        {"collinear overlapping", {0, 0}, {1, 1}, {0.5, 0.5}, {2, 2}, false},
        {"both vertical on one meridian", {0, 1}, {2, 1}, {1, 1}, {3, 1}, false},
        {"horizontal and sloped", {1, 0}, {1, 4}, {0, 1}, {2, 3}, true},
        {"disjoint", {0, 0}, {1, 1}, {5, 5}, {6, 7}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(SegmentsIntersect(c.a1, c.a2, c.b1, c.b2), c.crosses);
        // The answer must not depend on the direction of the segments or on which comes first, so
        // each row is asked in three orders.
        EXPECT_EQ(SegmentsIntersect(c.a2, c.a1, c.b2, c.b1), c.crosses) << "end points swapped";
        EXPECT_EQ(SegmentsIntersect(c.b1, c.b2, c.a1, c.a2), c.crosses) << "segments swapped";
    }
}

// Against shapely on random pairs, leaving out those too close to parallel or to touching
// for a floating-point test to decide the same way.
TEST(Segments, MatchesShapelyOnRandomPairs)
{
    std::mt19937 rng(7);
    std::uniform_real_distribution<double> coord(-10, 10);
    struct Pair {
        LatLon a1, a2, b1, b2;
    };
    // Twice the signed area of the triangle o, a, b. Its sign tells on which side of the line
    // through o and a the point b lies, and near 0 the three are almost in line.
    auto cross = [](double ox, double oy, double ax, double ay, double bx, double by) {
        return (ax - ox) * (by - oy) - (ay - oy) * (bx - ox);
    };
    std::vector<Pair> pairs;
    std::string input;
    while (pairs.size() < 3000) {
        Pair p{{coord(rng), coord(rng)}, {coord(rng), coord(rng)}, {coord(rng), coord(rng)}, {coord(rng), coord(rng)}};
        // x = longitude, y = latitude
        double d1 = cross(p.a1.longitude, p.a1.latitude, p.a2.longitude, p.a2.latitude, p.b1.longitude, p.b1.latitude);
        double d2 = cross(p.a1.longitude, p.a1.latitude, p.a2.longitude, p.a2.latitude, p.b2.longitude, p.b2.latitude);
        double d3 = cross(p.b1.longitude, p.b1.latitude, p.b2.longitude, p.b2.latitude, p.a1.longitude, p.a1.latitude);
        double d4 = cross(p.b1.longitude, p.b1.latitude, p.b2.longitude, p.b2.latitude, p.a2.longitude, p.a2.latitude);
        // Each value is a segment's length times the distance of an end point from that segment's
        // line. With a length of 10, a point within 0.0001 of the line is left out; the loop then
        // draws again until 3000 pairs are kept.
        if (std::min({std::fabs(d1), std::fabs(d2), std::fabs(d3), std::fabs(d4)}) < 1e-3)
            continue;
        pairs.push_back(p);
        input += Line({p.a1.longitude, p.a1.latitude, p.a2.longitude, p.a2.latitude, p.b1.longitude, p.b1.latitude,
                       p.b2.longitude, p.b2.latitude});
    }
    // Reads x before y, which is why longitude was written first. It prints one 1 or 0 per line,
    // so answer i belongs to pair i.
    const char* script =
        "import sys\n"
        "from shapely.geometry import LineString\n"
        "for line in sys.stdin:\n"
        "    v = [float(x) for x in line.split()]\n"
        "    a = LineString([(v[0], v[1]), (v[2], v[3])])\n"
        "    b = LineString([(v[4], v[5]), (v[6], v[7])])\n"
        "    print(1 if a.intersects(b) else 0)\n";
    helmora::test::ProcessOptions options;
    options.input = input;
    auto r = RunProcess({helmora::test::Python(), "-c", script}, options);
    ASSERT_EQ(r.exitCode, 0) << r.err;
    std::istringstream answers(r.out);
    int crossings = 0;
    for (std::size_t i = 0; i < pairs.size(); ++i) {
        int expected = -1;
        // Stops at the first answer that is missing, before the -1 could be counted or compared.
        ASSERT_TRUE(answers >> expected);
        crossings += expected;
        const Pair& p = pairs[i];
        EXPECT_EQ(SegmentsIntersect(p.a1, p.a2, p.b1, p.b2), expected == 1) << "pair " << i;
    }
    EXPECT_GT(crossings, 100) << "the sample must hold crossings and misses";
}

namespace {

// Gives back the same reference on each call. It is installed by address, so the object must live
// until the provider is reset.
class FixedReference : public BearingReferenceProvider {
public:
    explicit FixedReference(BearingReference r) : r_(r) {}
    BearingReference CurrentBearingReference() const override { return r_; }

private:
    BearingReference r_;
};

} // namespace

TEST(RangeBearingLabel, TextsInEachUnitAndReference)
{
    CAppSettings settings((helmora::test::TestDir() / "helmora.ini").string());
    struct Case {
        const char* name;
        double km, bearing;
        const char* units;
        BearingReference ref;
        const char* text;
    };
    // The default value means true bearings, hence the "T" in the texts. In the magnetic rows the
    // second field is subtracted: 100 - 12.25 = 87.75 shows as 088, and 350 + 15 = 365 as 005.
    const BearingReference kTrue{};
    const double kNaN = std::numeric_limits<double>::quiet_NaN();
    // The bearing is rounded before it is wrapped: 359.6 becomes 360 and then 000. The distance is
    // converted before rounding, so 4.63 km / 1.852 gives 2.500.
    const Case cases[] = {
        {"example", 4.63, 44.6, "NNN", kTrue, "2.500 nm - 045 T"},
        {"thousandths carry", 2.9996 * 1.852, 90, "NNN", kTrue, "3.000 nm - 090 T"},
        {"tiny metric", 0.0004, 0, "MMM", kTrue, "0.000 km - 000 T"},
        {"360 shows as 000", 1, 359.6, "MMM", kTrue, "1.000 km - 000 T"},
        {"magnetic 359.6", 1, 10, "MMM", {false, 10.4}, "1.000 km - 000 M"},
        {"magnetic over 360", 1, 350, "MMM", {false, -15}, "1.000 km - 005 M"},
        {"magnetic plain", 10, 100, "NNN", {false, 12.25}, "5.400 nm - 088 M"},
        {"half degree rounds up", 1.609344, 180.5, "UUU", kTrue, "1.000 mi - 181 T"},
        {"long leg", 4309.0095, 239.8, "NNN", kTrue, "2326.679 nm - 240 T"},
        {"negative distance", -1, 90, "NNN", kTrue, "-0.540 nm - 090 T"},
        {"no numbers", kNaN, kNaN, "MMM", kTrue, "0.000 km - 000 T"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Stored before the units object is built, so that the object finds this row's units.
        settings.SetValue(AppSetting::StandardUnits, c.units);
        CUnitSettings units(settings);
        EXPECT_EQ(FormatRangeBearing(c.km, c.bearing, &units, c.ref), c.text);
    }
}

TEST(RangeBearingLabel, FollowsTheInstalledProviderAndUnits)
{
    // The two-argument form falls back on the global units object, and one left over from
    // elsewhere would change the texts expected below.
    ASSERT_EQ(g_pUnits, nullptr);
    EXPECT_EQ(FormatRangeBearing(1.0, 100), "1.000 km - 100 T") << "no units object: metric, no boat: true";
    FixedReference magnetic({false, 10});
    SetBearingReferenceProvider(&magnetic);
    EXPECT_EQ(FormatRangeBearing(1.0, 100), "1.000 km - 090 M");
    // The provider is a local object, so it must be taken out before the test ends. The check
    // before this line is an EXPECT, so the reset is reached even when that check fails.
    SetBearingReferenceProvider(nullptr);
    EXPECT_EQ(FormatRangeBearing(1.0, 100), "1.000 km - 100 T");
}
