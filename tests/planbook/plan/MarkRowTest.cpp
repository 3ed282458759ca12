// One row of the Marks page without a window: the name with its route, courses and
// distances against GeographicLib, travel and arrival times against GNU date, no speed and
// an undefined start.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "model/objects/NavMark.h"
#include "model/objects/NavRoute.h"
#include "planbook/plan/MarkRow.h"
#include "planbook/plan/PlanText.h"
#include "platform/core/Text.h"
#include "tests/planbook/plan/PlanTestSupport.h"

namespace {

using plantest::DateOf;
using plantest::Fields;
using plantest::PlanFixture;

// Builds rows from marks and a plan start alone, in the metric units and UTC zone that PlanFixture
// sets up.
class MarkRowTest : public PlanFixture {
protected:
    // Renames the route's i-th mark and returns it, so that a table entry can name and use it in
    // one expression.
    CNavMark* Waypoint(CNavRoute* route, int i, const std::string& name)
    {
        auto* mark = dynamic_cast<CNavMark*>(route->MarkAt(i));
        mark->Rename(name);
        return mark;
    }
    MarkPlanStart Start(LatLon at, double sogKmh = 10.0) const
    {
        MarkPlanStart s;
        s.position = at;
        s.plannedSogKmh = sogKmh;
        s.startTime = start;
        return s;
    }
    const std::time_t start = 1'781'510'950; // 2026-06-15 08:09:10 UTC
};

// Name, colon and route share 17 characters, and the route gets what the name leaves. "WP 1:"
// takes 5, so 12 letters of "Outer Approaches" fit; a name of 16 leaves room for the colon alone,
// and then the suffix is dropped altogether.
TEST_F(MarkRowTest, NamesShowTheirRouteOnlyForWaypoints)
{
    CNavRoute* harbour = MakeRoute({{10, 20}, {10.1, 20}, {10.2, 20}, {10.3, 20}, {10.4, 20}}, "Harbour");
    CNavRoute* longName = MakeRoute({{11, 20}, {11.1, 20}}, "Outer Approaches");
    CNavMark* kept = MakeMark({10.5, 20}, "Lighthouse");
    // The kept mark belongs to the route just as the waypoints do, so only its being permanent
    // explains the missing suffix.
    harbour->InsertMark(kept);
    kept->AddOwnerRef(harbour);
    struct Case {
        const char* name;
        CNavMark* mark;
        std::string expected;
    };
    const std::vector<Case> cases = {
        {"a waypoint gets its route", Waypoint(harbour, 0, "WP 7"), "WP 7:Harbour"},
        {"a permanent mark of the route its name alone", kept, "Lighthouse"},
        {"16 characters: no suffix", Waypoint(harbour, 1, "Sixteen Letters!"), "Sixteen Letters!"},
        {"15 characters: one letter of the route", Waypoint(harbour, 2, "Fifteen Letters"), "Fifteen Letters:H"},
        {"the route cut to 17 in all", Waypoint(longName, 0, "WP 1"), "WP 1:Outer Approa"},
        {"a long name cut to 17", Waypoint(harbour, 3, "A Very Long Waypoint Name"), "A Very Long Waypo"},
        {"non-ASCII letters cut by characters", Waypoint(harbour, 4, "Île-d'Ouessant Nord"), "Île-d'Ouessant No"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(MarkRowName(*c.mark), c.expected);
        const auto f = Fields(FormatMarkRow(*c.mark, Start({10, 20})));
        ASSERT_EQ(f.size(), 5u);
        // The row pads the name to the full column. The Île case shows that characters count, not
        // bytes: its 17 characters take 18 bytes in UTF-8.
        EXPECT_EQ(f[0], PlanColumn(c.expected, 17));
    }
}

TEST_F(MarkRowTest, CoursesDistancesAndArrivalsMatchGeographicLibAndDate)
{
    const LatLon from{47.545, 122.06};
    const std::vector<LatLon> marks = {{47.6, 122.0}, {47.3, 122.3}, {47.545, 121.5}, {48.0, 122.06}, {47.0, 123.0}};
    std::vector<std::pair<LatLon, LatLon>> legs;
    for (const LatLon& m : marks)
        legs.push_back({from, m});
    // All legs are solved in one run of the reference tool, and the results come back in the order
    // of the marks.
    const auto ref = plantest::GeodInverse(legs);
    ASSERT_EQ(ref.size(), marks.size());
    const double sog = 11.5;
    for (const char* zone : {"UTC", "America/Los_Angeles"}) {
        SCOPED_TRACE(zone);
        // Replaces the fixture's zone for one pass and puts it back. The zone shifts the arrival
        // text but not the travel time.
        plantest::ScopedTimeZone tz(zone);
        for (std::size_t i = 0; i < marks.size(); ++i) {
            SCOPED_TRACE(i);
            CNavMark* mark = MakeMark(marks[i], pf::Format("M%zu", i));
            const auto f = Fields(FormatMarkRow(*mark, Start(from, sog)));
            ASSERT_EQ(f.size(), 5u);
            // From 359.5 up the course would round to 360, which a row shows as 000. The mark due
            // north at 48.0 takes this path, since GeodInverse reports north as 360.
            const double azimuth = ref[i].azimuthDeg >= 359.5 ? 0 : ref[i].azimuthDeg;
            EXPECT_EQ(f[1], pf::Format("%03.f T", azimuth));
            // The width and precision of 9 right-align the text and also cut it to the column.
            EXPECT_EQ(f[2], pf::Format("%9.9s", pf::Format("%.3f km", ref[i].distanceKm).c_str()));
            const long seconds = std::lround(ref[i].distanceKm / sog * 3600.0);
            // Minutes are cut, not rounded: 23 km at 11.5 km/h is 7200 seconds, so "02h 00m", and
            // 59 seconds more would change nothing.
            EXPECT_EQ(f[3], pf::Format("%8.8s", pf::Format("%02ldh %02ldm", seconds / 3600, seconds / 60 % 60).c_str()));
            EXPECT_EQ(f[4], pf::Format("%11.11s", DateOf(start + seconds, zone).c_str()));
        }
    }
}

TEST_F(MarkRowTest, NoSpeedNeverArrivesAndAnUndefinedStartComputesNothing)
{
    CNavMark* mark = MakeMark({10.1, 20.1}, "Buoy");
    auto f = Fields(FormatMarkRow(*mark, Start({10, 20}, 0.0)));
    ASSERT_EQ(f.size(), 5u);
    EXPECT_EQ(f[3], pf::Format("%8.8s", kInfiniteLegTime));
    EXPECT_EQ(f[4], "      never");
    // The distance needs no speed and is still shown.
    EXPECT_NE(f[2].find("km"), std::string::npos);
    // A speed above zero but so small that the trip of some 16 km would last over a million years
    // also counts as never arriving.
    f = Fields(FormatMarkRow(*mark, Start({10, 20}, 1e-9)));
    EXPECT_EQ(f[4], "      never");

    // A default LatLon is undefined. Either end being so leaves all four computed columns as
    // dashes, padded to their usual widths.
    for (const auto& [startAt, markAt] : {std::pair{LatLon(), LatLon(10.1, 20.1)}, std::pair{LatLon(10, 20), LatLon()}}) {
        CNavMark* m = MakeMark(markAt, "Somewhere");
        f = Fields(FormatMarkRow(*m, Start(startAt)));
        ASSERT_EQ(f.size(), 5u);
        EXPECT_EQ(f[1], "---  ");
        EXPECT_EQ(f[2], "      ---");
        EXPECT_EQ(f[3], "     ---");
        EXPECT_EQ(f[4], "        ---");
    }
}

} // namespace
