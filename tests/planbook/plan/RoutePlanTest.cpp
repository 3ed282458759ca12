// The route plan over real routes and the program's boat: courses and distances against
// GeographicLib in each unit system, the reference leg from the new boat, infinite legs,
// the active route, no route, an undefined start, a mark at an undefined position,
// magnetic courses, arrival times across a change of daylight-saving time, names that
// keep the columns, and the route selector's texts and reselection.
#include <cmath>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "model/core/Geodesy.h"
#include "model/objects/NavMark.h"
#include "model/objects/NavRoute.h"
#include "planbook/plan/PlanText.h"
#include "planbook/plan/RoutePlan.h"
#include "platform/core/Text.h"
#include "tests/planbook/plan/PlanTestSupport.h"

namespace {

using plantest::DateOf;
using plantest::DateSeconds;
using plantest::Fields;
using plantest::PlanFixture;

// Strips blanks only, so a tab that strayed into a field would still show in a comparison. A text
// of blanks alone gives an empty string.
std::string Trim(const std::string& s)
{
    const std::size_t a = s.find_first_not_of(' ');
    if (a == std::string::npos)
        return {};
    return s.substr(a, s.find_last_not_of(' ') - a + 1);
}

// The tests use this to reach a mark's m_legSpeed. The index must be that of an existing mark.
CNavMark* MarkOf(CNavRoute* route, int i)
{
    return dynamic_cast<CNavMark*>(route->MarkAt(i));
}

// Speed i belongs to the leg that ends at mark i, so the first value is for the leg from the
// plan's start to the first mark. The list needs at least one value per mark.
void SetLegSpeeds(CNavRoute* route, const std::vector<double>& kmh)
{
    for (int i = 0; i < route->MarkCount(); ++i)
        MarkOf(route, i)->m_legSpeed = kmh[std::size_t(i)];
}

// The row's time and ETA fields, trimmed.
std::pair<std::string, std::string> TimeAndEta(const PlanLegRow& row)
{
    const auto f = Fields(row.text);
    // Googletest's ASSERT macros work only in functions returning void, so the count is expected
    // here and the early return keeps f[4] and f[5] from being read out of range.
    EXPECT_EQ(f.size(), 6u) << row.text;
    if (f.size() != 6)
        return {};
    return {Trim(f[4]), Trim(f[5])};
}

class RoutePlanTest : public PlanFixture {
protected:
    // Googletest builds a new fixture for each test, so a start position or time set in one test
    // does not reach the next.
    CRoutePlan plan;
    const std::time_t start = 1'781'510'950; // 2026-06-15 08:09:10 UTC
};

} // namespace

TEST_F(RoutePlanTest, TheReferenceLegFromTheNewBoat)
{
    UseUnits("NNN");
    CNavRoute* route = MakeRoute({{47.6, 122.0}, {47.65, 122.1}});
    // The speed in knots equals the distance in nautical miles, so the leg lasts one hour and
    // arrival is the start plus 3600 seconds. The second mark's speed is left alone and its times
    // are not checked.
    MarkOf(route, 0)->m_legSpeed = 4.091 * NM_IN_KM;
    plan.m_startPosition = boat->GetPosition();
    // The course and distance below hold for this one position, so a changed default position of
    // the boat stops the test here, where the cause is plain.
    ASSERT_EQ(plan.m_startPosition.FormatLatitude(), "47 32.701 N");
    ASSERT_EQ(plan.m_startPosition.FormatLongitude(), "122 03.586 W");
    plan.m_startTime = start;
    const PlanRefresh r = plan.RefreshRouteSummary(route, PlanVessel::Of(boat), true);
    ASSERT_EQ(r.rows.size(), 2u);
    const auto f = Fields(r.rows[0].text);
    ASSERT_EQ(f.size(), 6u);
    EXPECT_EQ(f[1], "036 T");
    // Distance and speed are compared with their leading blanks, because both fields are
    // right-aligned in nine characters.
    EXPECT_EQ(f[2], " 4.091 nm");
    EXPECT_EQ(f[3], "  4.1 kts");
    EXPECT_EQ(Trim(f[4]), "01h 00m");
    EXPECT_EQ(f[5], DateOf(start + 3600, "UTC"));
    EXPECT_TRUE(r.rows[0].mark.Refers(CNavObjRef(route->MarkAt(0))));
    EXPECT_TRUE(r.rows[1].mark.Refers(CNavObjRef(route->MarkAt(1))));
}

TEST_F(RoutePlanTest, CoursesAndDistancesMatchGeographicLibInEachUnitSystem)
{
    struct Case {
        const char* name;
        // Longitudes count positive to the west: 122.0 is shown as 122 00.000 W. A mark with a
        // smaller longitude therefore lies to the east, and the second case steps from 179.99 west
        // to 179.8 east.
        std::vector<LatLon> marks;
        std::vector<LatLon> starts;
    };
    const std::vector<Case> cases = {
        {"north-west", {{10, 20}, {10.05, 20}, {10.05, 19.93}, {9.9, 19.9}, {9.95, 20.2}},
         {{10.02, 20.03}, {10.5, 20.5}, {10, 20.01}}},
        {"across 180 degrees", {{0.01, 179.99}, {-0.2, -179.8}, {0.1, -179.6}, {0.2, 179.9}},
         {{0.3, 179.7}, {-0.1, -179.9}}},
        {"south-east", {{-33.9, -18.4}, {-34.2, -18.9}, {-34.0, -18.6}, {-33.99, -18.6}},
         {{-33.5, -18.2}, {-34.1, -18.5}}},
    };
    struct Units {
        const char* code;
        double perKm;
        const char* name;
    };
    const Units unitSystems[] = {{"MMM", 1.0, "km"}, {"NNN", KM_TO_NM, "nm"}, {"UUU", KM_TO_MI, "mi"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CNavRoute* route = MakeRoute(c.marks);
        for (const LatLon& s : c.starts) {
            // The legs are listed as the plan's rows are: leg 0 runs from the start to the first
            // mark, and leg i from mark i - 1 to mark i. One index then serves both lists.
            std::vector<std::pair<LatLon, LatLon>> legs = {{s, c.marks[0]}};
            for (std::size_t i = 1; i < c.marks.size(); ++i)
                legs.push_back({c.marks[i - 1], c.marks[i]});
            const auto ref = plantest::GeodInverse(legs);
            ASSERT_EQ(ref.size(), legs.size());
            for (const Units& u : unitSystems) {
                SCOPED_TRACE(u.code);
                // The unit has to be set before the refresh, because rows and summary hold
                // finished texts and not numbers.
                UseUnits(u.code);
                plan.m_startPosition = s;
                const PlanRefresh r = plan.RefreshRouteSummary(route, PlanVessel::Of(boat), true);
                ASSERT_EQ(r.rows.size(), c.marks.size());
                double length = 0;
                for (std::size_t i = 0; i < legs.size(); ++i) {
                    SCOPED_TRACE(i);
                    // Keeps the test's own legs at a kilometre or longer, since the course of a
                    // very short leg would be a poor thing to compare in whole degrees.
                    ASSERT_GE(ref[i].distanceKm, 1.0);
                    // From 359.5 upwards the format would round to 360, while the plan is expected
                    // to print 000: 359.7 becomes 0 and then 000 T. The first case has a leg due
                    // north, right at this edge.
                    const double azimuth = ref[i].azimuthDeg >= 359.5 ? 0 : ref[i].azimuthDeg;
                    const auto f = Fields(r.rows[i].text);
                    ASSERT_EQ(f.size(), 6u);
                    EXPECT_EQ(f[1], pf::Format("%03.f T", azimuth));
                    // The inner format makes the number and unit, and the outer one right-aligns
                    // them in nine characters and cuts what is longer.
                    EXPECT_EQ(f[2], pf::Format("%9.9s", pf::Format("%.3f %s", ref[i].distanceKm * u.perKm, u.name).c_str()));
                    // Leg 0 lies before the first mark, so it is left out of the first-to-last
                    // length and added for the distance from the boat.
                    if (i > 0)
                        length += ref[i].distanceKm;
                }
                EXPECT_EQ(r.summary.firstToLast, pf::Format("%.3f %s", length * u.perKm, u.name));
                EXPECT_EQ(r.summary.boatToLast,
                          pf::Format("%.3f %s", (length + ref[0].distanceKm) * u.perKm, u.name));
            }
        }
    }
}

TEST_F(RoutePlanTest, PlansOfInfiniteLegsNoRouteAndUndefinedPositions)
{
    struct Case {
        const char* name;
        std::vector<LatLon> marks; // none: no route
        std::vector<double> speedsKmh;
        LatLon start;
        // Per row: time and ETA, "ok" for a finite time.
        std::vector<std::pair<const char*, const char*>> rows;
        const char* total;  // "sum" for the rounded sum of the finite rows' times
        const char* eta;    // "sum" for the start plus the total
        const char* boatToLast; // "sum" for the legs from the start
    };
    const LatLon a(10, 20), b(10.1, 20), c(10.1, 19.9), s(9.95, 20);
    LatLon undefinedStart;
    ASSERT_TRUE(undefinedStart.ParseLatitude("Undefined")) << "the position reader takes this text";
    // A leg at speed zero makes its own row and those after it endless, even where they have a
    // speed. An undefined position works differently: it blanks the legs that touch it, two for a
    // mark in the middle, and the sums go on without them. A zero speed on such a leg adds no
    // infinity. Distances stay finite in either case.
    const std::vector<Case> cases = {
        {"leg speeds 10, 0, 10",
         {a, b, c},
         {10, 0, 10},
         s,
         {{"ok", "ok"}, {"inf", "never"}, {"inf", "never"}},
         "Infinite",
         "Never",
         "sum"},
        {"a stopped first leg",
         {a, b, c},
         {0, 10, 10},
         s,
         {{"inf", "never"}, {"inf", "never"}, {"inf", "never"}},
         "Infinite",
         "Never",
         "sum"},
        {"an undefined start",
         {a, b, c},
         {0, 10, 10}, // the stopped leg 0 is not computed: no infinity
         undefinedStart,
         {{"---", "---"}, {"ok", "ok"}, {"ok", "ok"}},
         "sum",
         "sum",
         "---"},
        {"a mark at an undefined position",
         {a, LatLon(), c},
         {10, 0, 10},
         s,
         {{"ok", "ok"}, {"---", "---"}, {"---", "---"}},
         "sum",
         "sum",
         "sum"},
        {"no route", {}, {}, s, {}, "0d 0h 0m", "", "0.000 km"},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        // A null route stands for no route selected. It must give no rows, zero totals and an
        // empty arrival text.
        CNavRoute* route = k.marks.empty() ? nullptr : MakeRoute(k.marks);
        if (route)
            SetLegSpeeds(route, k.speedsKmh);
        plan.m_startPosition = k.start;
        plan.m_startTime = start;
        const PlanRefresh r = plan.RefreshRouteSummary(route, PlanVessel::Of(boat), true);
        ASSERT_EQ(r.rows.size(), k.rows.size());
        EXPECT_EQ(plan.m_startTime, start) << "the start time stays";

        // The legs as the test computes them: leg 0 from the start, none where a position
        // is undefined.
        std::vector<std::optional<double>> legKm;
        for (std::size_t i = 0; i < k.marks.size(); ++i) {
            const LatLon from = i == 0 ? k.start : k.marks[i - 1];
            if (from.IsUndefined() || k.marks[i].IsUndefined())
                legKm.push_back(std::nullopt);
            else
                legKm.push_back(ComputeRangeBearing(from, k.marks[i]).distanceKm);
        }
        double totalSeconds = 0, fromStartKm = 0, firstToLastKm = 0;
        // Arrival times add up leg times that are each rounded to a second, while the total rounds
        // the sum once. Two legs of 10.4 seconds give 20 by the first way and 21 by the second, so
        // both are tracked.
        std::time_t running = start;
        for (std::size_t i = 0; i < k.rows.size(); ++i) {
            SCOPED_TRACE(i);
            const auto f = Fields(r.rows[i].text);
            ASSERT_EQ(f.size(), 6u);
            const auto [time, eta] = TimeAndEta(r.rows[i]);
            const std::string want = k.rows[i].first;
            if (want == "ok") {
                // Kilometres over km/h give hours: 11 km at 10 km/h is 1.1 hours, or 3960 seconds.
                // This is reached for finite rows only, so the optional holds a value and the
                // speed is not zero.
                const double t = *legKm[i] / k.speedsKmh[i] * 3600;
                totalSeconds += t;
                running += RoundSeconds(t);
                EXPECT_EQ(time, FormatLegTime(RoundSeconds(t)));
                EXPECT_EQ(eta, DateOf(running, "UTC"));
            } else if (want == "inf") {
                EXPECT_EQ(f[4], "   inf "); // " inf " in its column of 7
                EXPECT_EQ(f[5], "      never");
            } else {
                EXPECT_EQ(time, "---");
                EXPECT_EQ(eta, "---");
            }
            // Distance depends on positions alone, so an endless leg still shows its length and
            // counts in the sums. A leg without a length shows dashes for its course as well.
            if (legKm[i]) {
                fromStartKm += *legKm[i];
                if (i > 0)
                    firstToLastKm += *legKm[i];
                EXPECT_EQ(Trim(f[2]), FormatPlanDistance(*legKm[i]));
            } else {
                EXPECT_EQ(Trim(f[1]), "---");
                EXPECT_EQ(Trim(f[2]), "---");
            }
        }
        EXPECT_EQ(r.summary.firstToLast, FormatPlanDistance(firstToLastKm));
        const std::int32_t total = RoundSeconds(totalSeconds);
        // The word sum in the table asks for the value computed above; other entries are the
        // expected text itself.
        EXPECT_EQ(r.summary.total, std::string(k.total) == "sum" ? FormatTotalTime(total) : k.total);
        EXPECT_EQ(r.summary.eta, std::string(k.eta) == "sum" ? DateOf(start + total, "UTC") : k.eta);
        EXPECT_EQ(r.summary.boatToLast,
                  std::string(k.boatToLast) == "sum" ? FormatPlanDistance(fromStartKm) : k.boatToLast);
    }
}

TEST_F(RoutePlanTest, TheActiveRouteCountsFromTheLegEndingAtTheActiveMark)
{
    const std::vector<LatLon> marks = {{10, 20}, {10.1, 20}, {10.2, 20.05}, {10.3, 20}, {10.4, 20.1}};
    CNavRoute* route = MakeRoute(marks);
    SetLegSpeeds(route, {10, 10, 10, 10, 10});
    const LatLon between(10.25, 20.01); // past mark 2, heading for mark 3
    boat->SetPositionQuiet(between);
    route->Activate(boat, 3);
    // The boat gets its position, then the active mark, then an update, and after that its state
    // is read into vessel. The two asserts below confirm that the state holds the active mark and
    // a range to it.
    boat->UpdateNavigation();
    const PlanVessel vessel = PlanVessel::Of(boat);
    ASSERT_EQ(vessel.activeMark, route->MarkAt(3));
    ASSERT_TRUE(vessel.rangeToActiveKm.has_value());
    const double rangeKm = *vessel.rangeToActiveKm;
    // Leg 3 ends at mark 3, so it runs from mark 2, which the boat has already left behind.
    const double leg3 = route->m_legs[3].m_distance, leg4 = route->m_legs[4].m_distance;
    // The leg is about 12 km and the boat's range under 6. If they were alike, both settings of
    // the loop below would give the same times and prove nothing.
    ASSERT_GT(leg3 - rangeKm, 1.0) << "the boat's range must differ from the leg";

    for (bool useActual : {false, true}) {
        SCOPED_TRACE(useActual ? "Use Actual Information" : "the plan's own legs");
        plan.m_startPosition = between;
        plan.m_startTime = start;
        const PlanRefresh r = plan.RefreshRouteSummary(route, vessel, useActual);
        ASSERT_EQ(r.rows.size(), 5u);
        for (int i = 0; i < 3; ++i) {
            const auto f = Fields(r.rows[std::size_t(i)].text);
            ASSERT_EQ(f.size(), 6u);
            EXPECT_EQ(f[4], "passed");
            EXPECT_EQ(f[5], "passed");
        }
        // The setting changes the current leg only: its time comes from the boat's range when it
        // is on and from the leg's full length when it is off. Leg 4 lies wholly ahead and is the
        // same in both.
        const double t3 = (useActual ? rangeKm : leg3) / 10 * 3600, t4 = leg4 / 10 * 3600;
        EXPECT_EQ(TimeAndEta(r.rows[3]).first, FormatLegTime(RoundSeconds(t3)));
        EXPECT_EQ(TimeAndEta(r.rows[4]).first, FormatLegTime(RoundSeconds(t4)));
        EXPECT_EQ(TimeAndEta(r.rows[4]).second, DateOf(start + RoundSeconds(t3) + RoundSeconds(t4), "UTC"));
        const std::int32_t total = RoundSeconds(t3 + t4);
        EXPECT_EQ(r.summary.total, FormatTotalTime(total));
        EXPECT_EQ(r.summary.eta, DateOf(start + total, "UTC"));
        // The distance from the boat uses its range with either setting, unlike the times above.
        EXPECT_EQ(r.summary.boatToLast, FormatPlanDistance(rangeKm + leg4));
        // The length from first to last mark covers the passed legs too, so it does not shrink as
        // the boat moves on.
        EXPECT_EQ(r.summary.firstToLast, FormatPlanDistance(route->m_totalLength));
    }

    // A boat that never had a range to its mark: the leg's own distance.
    PlanVessel noRange = vessel;
    // Use Actual Information stays on in this call, so the time shows the fallback to the leg's
    // length and not the setting.
    noRange.rangeToActiveKm.reset();
    EXPECT_EQ(TimeAndEta(plan.RefreshRouteSummary(route, noRange, true).rows[3]).first,
              FormatLegTime(RoundSeconds(leg3 / 10 * 3600)));

    // A stopped leg the boat has passed still makes the voyage endless; the rows ahead
    // keep their times.
    MarkOf(route, 1)->m_legSpeed = 0;
    const PlanRefresh r = plan.RefreshRouteSummary(route, vessel, true);
    EXPECT_EQ(r.summary.total, "Infinite");
    EXPECT_EQ(r.summary.eta, "Never");
    EXPECT_EQ(Fields(r.rows[1].text)[4], "passed");
    // Row 3 still gets its time from the range: the stopped leg 1 spoils the totals but not the
    // rows after the active leg begins.
    EXPECT_EQ(TimeAndEta(r.rows[3]).first, FormatLegTime(RoundSeconds(rangeKm / 10 * 3600)));
    route->Deactivate(boat);
}

TEST_F(RoutePlanTest, AMagneticCourseIsTheBearingLessTheBoatsVariation)
{
    // Longitude counts positive to the west, so 0.089 less lies slightly east of north from the
    // start, which gives a bearing near 5 degrees.
    const LatLon from(10, 20), to(11, 20 - 0.089);
    const double bearing = ComputeRangeBearing(from, to).bearingDeg;
    ASSERT_NEAR(bearing, 5.0, 0.3);
    CNavRoute* route = MakeRoute({from, to});
    boat->SetTrueBearings(false);
    boat->SetVariation(10);
    const PlanRefresh r = plan.RefreshRouteSummary(route, PlanVessel::Of(boat), true);
    ASSERT_EQ(r.rows.size(), 2u);
    // 5 less a variation of 10 is -5, which has to wrap round to 355.
    EXPECT_EQ(Fields(r.rows[1].text)[1], "355 M");
    boat->SetTrueBearings(true);
    // The boat's state is read anew after the change to true bearings, and LegRows gives the rows
    // without a summary.
    EXPECT_EQ(Fields(plan.LegRows(route, PlanVessel::Of(boat))[1].text)[1], "005 T");
}

TEST_F(RoutePlanTest, RowArrivalTimesAreLocalTimesAcrossTheChangeToSummerTime)
{
    // Legs of three hours each from 20:15:30 on the evening before the change in New York.
    const std::vector<LatLon> marks = {{10, 20}, {10.2, 20}, {10.4, 20.1}, {10.5, 20.3}, {10.7, 20.3}};
    CNavRoute* route = MakeRoute(marks);
    // Leg 0 has no length, so any speed above zero gives it a time of 0; the loop below replaces
    // the other speeds.
    SetLegSpeeds(route, {1, 1, 1, 1, 1});
    // A third of the leg's length per hour makes each leg last three hours, whatever its distance.
    for (int i = 1; i < route->MarkCount(); ++i)
        MarkOf(route, i)->m_legSpeed = route->m_legs[std::size_t(i)].m_distance / 3;
    plan.m_startPosition = marks[0]; // leg 0 has no length
    plan.m_startTime = DateSeconds("2026-03-07 20:15:30", "America/New_York");
    for (const char* zoneName : {"UTC", "America/New_York"}) {
        SCOPED_TRACE(zoneName);
        // The zone must be in force before the refresh, because the rows hold finished local
        // times.
        plantest::ScopedTimeZone zone(zoneName);
        const PlanRefresh r = plan.RefreshRouteSummary(route, PlanVessel::Of(boat), true);
        ASSERT_EQ(r.rows.size(), marks.size());
        for (std::size_t i = 0; i < marks.size(); ++i) {
            SCOPED_TRACE(i);
            // Elapsed time counts, not the clock's face. In New York the third arrival, six hours
            // after 20:15:30, falls at 03:15:30, because the clock skips from 02:00 to 03:00 that
            // night; the last is at 09:15:30. The total stays 12 hours in both zones.
            const std::time_t at = plan.m_startTime + std::time_t(3 * 3600 * i);
            EXPECT_EQ(Fields(r.rows[i].text)[5], DateOf(at, zoneName));
            EXPECT_EQ(TimeAndEta(r.rows[i]).first, i == 0 ? "00h 00m" : "03h 00m");
        }
        EXPECT_EQ(r.summary.total, "0d 12h 0m");
        EXPECT_EQ(r.summary.eta, DateOf(plan.m_startTime + 12 * 3600, zoneName));
    }
}

TEST_F(RoutePlanTest, NamesKeepTheRowsSixColumns)
{
    CNavRoute* route = MakeRoute({{10, 20}, {10.1, 20}, {10.2, 20}});
    route->MarkAt(0)->m_name = "Ärø Øresund Åkirkeby";
    route->MarkAt(1)->m_name = "Tab\there";
    route->MarkAt(2)->m_name = "WP";
    plan.m_startPosition = LatLon(9.9, 20);
    const auto rows = plan.RefreshRouteSummary(route, PlanVessel::Of(boat), true).rows;
    ASSERT_EQ(rows.size(), 3u);
    // Names are cut and padded to 17 characters, not bytes: the first has letters of two bytes and
    // still keeps 17 of them. The tab inside the second name becomes a blank.
    const std::vector<std::string> names = {"Ärø Øresund Åkirk", "Tab here         ", "WP               "};
    for (std::size_t i = 0; i < rows.size(); ++i) {
        SCOPED_TRACE(i);
        const auto f = Fields(rows[i].text);
        // Tabs separate the fields of a row, so one left in a name would make seven fields and
        // shift the rest by one.
        ASSERT_EQ(f.size(), 6u) << rows[i].text;
        EXPECT_EQ(f[0], names[i]);
    }
}

TEST_F(RoutePlanTest, TheRouteSelectorShowsTheActiveRouteAndReselects)
{
    CNavRoute* first = MakeRoute({{10, 20}, {10.1, 20}}, "Alpha");
    CNavRoute* second = MakeRoute({{10, 20}, {10.1, 20}}, "Bravo");
    CNavRoute* third = MakeRoute({{10, 20}, {10.1, 20}}, std::string(300, 'x'));
    second->Activate(boat, 0);
    EXPECT_EQ(RouteListText(*first), "Alpha");
    EXPECT_EQ(RouteListText(*second), "->Bravo");
    // A name of 300 characters is cut to 250 in the selector.
    EXPECT_EQ(RouteListText(*third), std::string(250, 'x'));

    // Sorted as the selector sorts its texts: "->Bravo", "Alpha", "xxx...".
    const std::vector<RouteChoice> sorted = {
        {CNavObjRef(second), true}, {CNavObjRef(first), false}, {CNavObjRef(third), false}};
    const std::vector<RouteChoice> withoutAlpha = {{CNavObjRef(second), true}, {CNavObjRef(third), false}};
    const std::vector<RouteChoice> twoActive = {
        {CNavObjRef(second), true}, {CNavObjRef(first), false}, {CNavObjRef(third), true}};
    const std::vector<RouteChoice> noneActive = {{CNavObjRef(first), false}, {CNavObjRef(third), false}};
    struct Case {
        const char* name;
        // Null stands for an empty selector.
        const std::vector<RouteChoice>* items;
        // The route selected before and the index it had then. The index serves only when the
        // route is no longer in the list.
        std::optional<RouteSelection> previous;
        std::optional<int> selected;
    };
    // A remembered route wins over the active one and over its old index: the third route,
    // remembered at 0, is found at 2 although the active route stands at 0. Once Alpha is gone its
    // old index 1 picks what stands there now, and index 2 in a list of two falls back to 1. An
    // empty list gives no selection.
    const std::vector<Case> cases = {
        {"nothing before: the active route", &sorted, std::nullopt, 0},
        {"nothing before: the last active route met", &twoActive, std::nullopt, 2},
        {"nothing before, none active: the first", &noneActive, std::nullopt, 0},
        {"the remembered route where it now stands", &sorted, RouteSelection{CNavObjRef(third), 0}, 2},
        {"the remembered route gone: its index", &withoutAlpha, RouteSelection{CNavObjRef(first), 1}, 1},
        {"the index past the end: the last", &withoutAlpha, RouteSelection{CNavObjRef(first), 2}, 1},
        {"an empty selector", nullptr, RouteSelection{CNavObjRef(first), 0}, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<RouteChoice> empty;
        EXPECT_EQ(ReselectRoute(c.items ? *c.items : empty, c.previous), c.selected);
    }
    second->Deactivate(boat);
}
