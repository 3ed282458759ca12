// The boat's navigation toward its active mark: range, bearing, leg, cross-track error and
// velocity made good, against GeographicLib on the navigation sphere and on hand-made
// geometries; the leg start along the active route; nothing while a position is unknown;
// the predictor end.
#include <cmath>
#include <numbers>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "model/core/Geodesy.h"
#include "platform/core/Text.h"
#include "tests/model/vessel/VesselTestSupport.h"
#include "tests/support/Subprocess.h"

namespace {

using vesseltest::VesselFixture;

constexpr double kDeg = std::numbers::pi / 180;

double AngleDiff(double a, double b)
{
    double d = std::fmod(a - b, 360.0);
    if (d > 180)
        d -= 360;
    if (d <= -180)
        d += 360;
    return d;
}

// GeodSolve -i on the sphere of 111.12 km per degree, longitudes east-positive: for each
// pair the azimuth at the start (degrees, (-180, 180]) and the distance (km).
std::vector<std::pair<double, double>> GeodInverse(const std::vector<std::pair<LatLon, LatLon>>& pairs)
{
    std::string input;
    for (const auto& [a, b] : pairs)
        input += pf::Format("%.12f %.12f %.12f %.12f\n", a.latitude, -a.longitude, b.latitude, -b.longitude);
    helmora::test::ProcessOptions options;
    options.input = input;
    const auto r = helmora::test::RunProcess({"GeodSolve", "-i", "-e", "6366707.0195", "0", "-p", "9"}, options);
    EXPECT_EQ(r.exitCode, 0) << "GeodSolve (geographiclib-tools): " << r.err;
    std::vector<std::pair<double, double>> out;
    std::istringstream lines(r.out);
    std::string line;
    while (std::getline(lines, line)) {
        std::istringstream words(line);
        double azi1 = 0, azi2 = 0, s12 = 0;
        words >> azi1 >> azi2 >> s12;
        out.emplace_back(azi1, s12 / 1000);
    }
    return out;
}

// (0, 360] with north = 360, as the boat gives bearings.
double Compass(double azimuth)
{
    double a = std::fmod(azimuth + 360, 360);
    return a <= 0 ? 360 : a;
}

class VesselNavigation : public VesselFixture {
protected:
    // The mark active for the boat, the leg starting at legStart.
    void Steer(CNavMark* mark, const LatLon& legStart)
    {
        mark->Activate(boat);
        boat->SetLegStart(legStart);
        boat->UpdateNavigation();
    }
};

TEST_F(VesselNavigation, RangeBearingLegAndVmgMatchGeographicLib)
{
    struct Case {
        LatLon boat, mark, legStart;
        double cog, sog;
    };
    const std::vector<Case> cases = {
        {{47.6, 122.33}, {47.7, 122.2}, {47.5, 122.5}, 45, 10},
        {{-33.9, -18.4}, {-34.2, -18.9}, {-33.0, -18.0}, 200, 7.5},
        {{0.01, 179.99}, {-0.2, -179.8}, {0.5, 179.5}, 120, 20},   // across 180 degrees
        {{60.0, 5.0}, {61.0, 5.0}, {59.0, 5.0}, 0, 12},            // a leg due north
        {{10.0, 20.0}, {10.0, 19.0}, {10.0, 21.0}, 270, 3},        // sailing away
    };
    std::vector<std::pair<LatLon, LatLon>> pairs;
    for (const Case& c : cases) {
        pairs.push_back({c.boat, c.mark});
        pairs.push_back({c.legStart, c.mark});
    }
    const auto ref = GeodInverse(pairs);
    ASSERT_EQ(ref.size(), pairs.size());
    for (std::size_t i = 0; i < cases.size(); ++i) {
        const Case& c = cases[i];
        SCOPED_TRACE(i);
        CNavMark* mark = MakeMark(c.mark);
        boat->SetPositionQuiet(c.boat);
        SetItem(NavItem::Cog, c.cog, NAV_DATA_DEVICE);
        SetItem(NavItem::Sog, c.sog, NAV_DATA_DEVICE);
        Steer(mark, c.legStart);
        const auto nav = boat->NavigationValues();
        const double bearing = Compass(ref[2 * i].first), range = ref[2 * i].second;
        const double leg = Compass(ref[2 * i + 1].first);
        EXPECT_NEAR(nav.range.value, range, 1e-6 * range + 1e-9);
        EXPECT_NEAR(AngleDiff(nav.bearing.value, bearing), 0, 1e-6);
        EXPECT_GT(nav.bearing.value, 0);
        EXPECT_LE(nav.bearing.value, 360);
        EXPECT_NEAR(AngleDiff(nav.legBearing.value, leg), 0, 1e-6);
        const double difference = AngleDiff(bearing, leg);
        EXPECT_NEAR(nav.bearingDifference.value, difference, 1e-6);
        EXPECT_NEAR(nav.xte.value, std::sin(difference * kDeg) * range, 1e-6);
        EXPECT_NEAR(nav.vmg.value, std::cos((c.cog - bearing) * kDeg) * c.sog, 1e-5);
        for (const NmeaValue* v : {&nav.range, &nav.bearing, &nav.legBearing, &nav.bearingDifference, &nav.xte, &nav.vmg})
            EXPECT_EQ(v->state, NAV_DATA_DEVICE);
        delete mark;
    }
}

// A boat left of its leg has a positive cross-track error (steer right), one right of it a
// negative one, on legs going east and going north; the difference stays small on both
// sides of a north-going leg, where bearings run 359 and 1.
TEST_F(VesselNavigation, CrossTrackErrorHasTheSideOfTheBoat)
{
    struct Case {
        const char* name;
        LatLon legStart, mark, boat;
        int sign;
    };
    const Case cases[] = {
        {"east-going, boat to the north (left)", {10, 20}, {10, 19}, {10.01, 19.5}, +1},
        {"east-going, boat to the south (right)", {10, 20}, {10, 19}, {9.99, 19.5}, -1},
        {"north-going, boat to the west (left)", {10, 20}, {11, 20}, {10.5, 20.01}, +1},
        {"north-going, boat to the east (right)", {10, 20}, {11, 20}, {10.5, 19.99}, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CNavMark* mark = MakeMark(c.mark);
        boat->SetPositionQuiet(c.boat);
        Steer(mark, c.legStart);
        const auto nav = boat->NavigationValues();
        EXPECT_EQ(nav.xte.value > 0 ? 1 : -1, c.sign) << nav.xte.value;
        EXPECT_LT(std::fabs(nav.bearingDifference.value), 2.0);
        // Roughly the boat's distance from the leg line.
        EXPECT_NEAR(std::fabs(nav.xte.value), 0.01 * 111.12 * (c.legStart.latitude == c.mark.latitude ? 1 : std::cos(10.5 * kDeg)), 0.05);
        delete mark;
    }
}

TEST_F(VesselNavigation, TheActiveRouteGivesTheLegStartAndAMarkOffTheRouteHasNoLeg)
{
    CNavRoute* route = MakeRoute({{10, 20}, {10, 19}, {11, 19}});
    boat->SetPositionQuiet(LatLon(10.2, 19.2));
    route->Activate(boat, 2);
    ASSERT_EQ(boat->ActiveMark(), route->MarkAt(2));
    boat->UpdateNavigation();
    auto nav = boat->NavigationValues();
    EXPECT_EQ(nav.legStart, LatLon(10, 19)); // the route mark before the active one
    EXPECT_NEAR(AngleDiff(nav.legBearing.value, ComputeRangeBearing(LatLon(10, 19), LatLon(11, 19)).bearingDeg), 0,
                1e-9);
    EXPECT_EQ(nav.legBearing.state, NAV_DATA_DEVICE);

    // The first mark of the route: the leg starts where the boat was.
    route->Activate(boat, 0);
    boat->UpdateNavigation();
    nav = boat->NavigationValues();
    EXPECT_EQ(nav.legStart, LatLon(10.2, 19.2));

    // A target that is not on the route (as the boat's interface allows): range, bearing
    // and VMG, but no leg.
    CNavMark* other = MakeMark(LatLon(12, 18));
    boat->SetActiveMark(other);
    boat->UpdateNavigation();
    nav = boat->NavigationValues();
    EXPECT_EQ(nav.range.state, NAV_DATA_DEVICE);
    EXPECT_EQ(nav.bearing.state, NAV_DATA_DEVICE);
    EXPECT_EQ(nav.vmg.state, NAV_DATA_DEVICE);
    EXPECT_EQ(nav.legBearing.state, NAV_DATA_UNSET);
    EXPECT_EQ(nav.bearingDifference.state, NAV_DATA_UNSET);
    EXPECT_EQ(nav.xte.state, NAV_DATA_UNSET);
    boat->SetActiveMark(nullptr);
}

TEST_F(VesselNavigation, ValuesAreSimulatedWhileTheSimulationRuns)
{
    CNavMark* mark = MakeMark(LatLon(10, 19));
    boat->SetPositionQuiet(LatLon(10.1, 19.5));
    boat->SetSimulation(true, true);
    Steer(mark, LatLon(10, 20));
    const auto nav = boat->NavigationValues();
    EXPECT_EQ(nav.range.state, NAV_DATA_SIMULATED);
    EXPECT_EQ(nav.xte.state, NAV_DATA_SIMULATED);
}

TEST_F(VesselNavigation, NoValueWhileThePositionOfTheBoatOrTheMarkIsUnknown)
{
    CNavMark* mark = MakeMark(LatLon(10, 19));
    boat->SetPositionQuiet(LatLon(10.1, 19.5));
    Steer(mark, LatLon(10, 20));
    ASSERT_EQ(boat->NavigationValues().range.state, NAV_DATA_DEVICE);

    boat->SetPositionQuiet(LatLon());
    auto nav = boat->NavigationValues();
    for (const NmeaValue* v : {&nav.range, &nav.bearing, &nav.legBearing, &nav.bearingDifference, &nav.xte, &nav.vmg})
        EXPECT_EQ(v->state, NAV_DATA_UNSET);

    boat->SetPositionQuiet(LatLon(10.1, 19.5));
    boat->SetLegStart(LatLon());
    boat->UpdateNavigation();
    nav = boat->NavigationValues();
    EXPECT_EQ(nav.range.state, NAV_DATA_DEVICE);
    EXPECT_EQ(nav.xte.state, NAV_DATA_UNSET); // no leg without its start
}

TEST_F(VesselNavigation, ThePredictorEndsWhereTheBoatWillBe)
{
    boat->SetPositionQuiet(LatLon(10, 20));
    boat->SetPredictorTime(30 * 60000); // half an hour
    EXPECT_EQ(boat->PredictorEnd(), LatLon(10, 20)) << "no course and speed yet: the end is the boat";
    SetItem(NavItem::Cog, 90, NAV_DATA_DEVICE);
    SetItem(NavItem::Sog, 22.224, NAV_DATA_DEVICE); // 12 knots: 6 nm in half an hour
    const LatLon end = boat->PredictorEnd();
    const auto rb = ComputeRangeBearing(LatLon(10, 20), end);
    EXPECT_NEAR(rb.distanceKm, 11.112, 0.01);
    EXPECT_NEAR(rb.bearingDeg, 90, 0.1);
    EXPECT_EQ(boat->PrevPredictorEnd().IsUndefined(), false);
    boat->SetPredictorTime(-1);
    EXPECT_TRUE(boat->PredictorEnd().IsUndefined());
    EXPECT_TRUE(boat->PrevPredictorEnd().IsUndefined());
}

// A course and speed held without a current source draw no predictor: its end is the boat.
TEST_F(VesselNavigation, ThePredictorRunsOnlyOnACurrentCourseAndSpeed)
{
    struct Case {
        const char* name;
        std::int32_t cog, sog;
        bool ahead;
    };
    const Case cases[] = {
        {"from a device", NAV_DATA_DEVICE, NAV_DATA_DEVICE, true},
        {"reckoned", NAV_DATA_SIMULATED, NAV_DATA_SIMULATED, true},
        {"computed", NAV_DATA_COMPUTED, NAV_DATA_COMPUTED, true},
        {"both held without a source (handed back, or a restart)", NAV_DATA_NONE, NAV_DATA_NONE, false},
        {"the course held, the speed a device's", NAV_DATA_NONE, NAV_DATA_DEVICE, false},
        {"the course a device's, the speed expired", NAV_DATA_DEVICE, NAV_DATA_UNSET, false},
    };
    boat->SetPositionQuiet(LatLon(10, 20));
    boat->SetPredictorTime(30 * 60000);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetItem(NavItem::Cog, 90, c.cog);
        SetItem(NavItem::Sog, 22.224, c.sog);
        boat->UpdateNavigation();
        const double km = ComputeRangeBearing(LatLon(10, 20), boat->PredictorEnd()).distanceKm;
        if (c.ahead)
            EXPECT_NEAR(km, 11.112, 0.01);
        else
            EXPECT_EQ(boat->PredictorEnd(), LatLon(10, 20));
    }
}

} // namespace
