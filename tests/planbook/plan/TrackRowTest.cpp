// Rows of the Tracks and Boundaries pages without a window: the live track's length with
// its tail to the boat against GeographicLib, a finished track that keeps its length as the
// boat moves, no points, the three unit systems, cut names; a boundary's row.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "model/objects/NavBoundary.h"
#include "model/objects/NavTrack.h"
#include "planbook/plan/PlanText.h"
#include "planbook/plan/TrackRow.h"
#include "platform/core/Text.h"
#include "tests/planbook/plan/PlanTestSupport.h"

namespace {

using plantest::Fields;
using plantest::PlanFixture;

struct UnitCase {
    const char* code;
    double perKm;
    const char* name;
};
const UnitCase kUnits[] = {{"MMM", 1.0, "km"}, {"NNN", KM_TO_NM, "nm"}, {"UUU", KM_TO_MI, "mi"}};

class TrackRowTest : public PlanFixture {
protected:
    CNavTrack* MakeTrack(const std::vector<LatLon>& points, bool live, const std::string& name = "Track")
    {
        auto* track = g_pNavObjects->CreateNavObject<CNavTrack>();
        track->InitNew(name, CNavObjRef(static_cast<CNavObject*>(boat)));
        for (const LatLon& p : points)
            track->AppendPoint(p);
        track->m_live = live;
        return track;
    }
    static double Sum(const std::vector<plantest::Geod>& legs)
    {
        double km = 0;
        for (const auto& g : legs)
            km += g.distanceKm;
        return km;
    }
};

TEST_F(TrackRowTest, TheLiveTrackAddsItsTailToTheBoatAFinishedOneKeepsItsLength)
{
    const std::vector<LatLon> points = {{47.5, 122.0}, {47.56, 122.03}, {47.61, 121.95}};
    const LatLon boatAt{47.7, 121.9};
    boat->SetPositionQuiet(boatAt);
    boat->m_name = "Sea Otter";
    CNavTrack* live = MakeTrack(points, true, "Recording");
    CNavTrack* finished = MakeTrack(points, false, "Yesterday");
    const auto legs = plantest::GeodInverse({{points[0], points[1]}, {points[1], points[2]}, {points[2], boatAt}});
    ASSERT_EQ(legs.size(), 3u);
    const double recorded = legs[0].distanceKm + legs[1].distanceKm;
    const double withTail = Sum(legs);
    for (const UnitCase& u : kUnits) {
        SCOPED_TRACE(u.code);
        UseUnits(u.code);
        auto f = Fields(FormatTrackRow(*live));
        ASSERT_EQ(f.size(), 4u);
        EXPECT_EQ(f[0], PlanColumn("Sea Otter", 20));
        EXPECT_EQ(f[1], PlanColumn("Recording", 35));
        EXPECT_EQ(f[2], "    3");
        EXPECT_EQ(f[3], pf::Format("%5.1f %-5.5s", withTail * u.perKm, u.name));
        const std::string before = FormatTrackRow(*finished);
        f = Fields(before);
        ASSERT_EQ(f.size(), 4u);
        EXPECT_EQ(f[3], pf::Format("%5.1f %-5.5s", recorded * u.perKm, u.name));
        boat->SetPositionQuiet({48.5, 121.0});
        EXPECT_EQ(FormatTrackRow(*finished), before);
        EXPECT_NE(FormatTrackRow(*live), pf::Format("%s", before.c_str()));
        boat->SetPositionQuiet(boatAt);
    }
}

TEST_F(TrackRowTest, WithoutPointsOrVesselAndWithLongNames)
{
    boat->m_name = "A Vessel Name Of 25 Chars";
    ASSERT_EQ(boat->m_name.size(), 25u);
    CNavTrack* empty = MakeTrack({}, true, std::string(40, 'T'));
    auto f = Fields(FormatTrackRow(*empty));
    ASSERT_EQ(f.size(), 4u);
    EXPECT_EQ(f[0], "A Vessel Name Of 25 ");
    EXPECT_EQ(f[1], std::string(35, 'T'));
    EXPECT_EQ(f[2], "    0");
    EXPECT_EQ(f[3], "  0.0 km   ");

    auto* orphan = g_pNavObjects->CreateNavObject<CNavTrack>();
    orphan->InitNew("Imported", CNavObjRef());
    orphan->AppendPoint({10, 20});
    orphan->AppendPoint({10.1, 20});
    f = Fields(FormatTrackRow(*orphan));
    ASSERT_EQ(f.size(), 4u);
    EXPECT_EQ(f[0], std::string(20, ' '));
    EXPECT_EQ(f[2], "    2");
}

TEST_F(TrackRowTest, BoundaryRowsInEachUnit)
{
    const std::vector<LatLon> corners = {{10, 20}, {10.2, 20}, {10.2, 20.3}};
    CNavBoundary* b = MakeBoundary(corners, std::string(200, 'B'));
    const auto legs = plantest::GeodInverse({{corners[0], corners[1]}, {corners[1], corners[2]}});
    for (const UnitCase& u : kUnits) {
        SCOPED_TRACE(u.code);
        UseUnits(u.code);
        const auto f = Fields(FormatBoundaryRow(*b));
        ASSERT_EQ(f.size(), 2u);
        EXPECT_EQ(f[0], std::string(150, 'B'));
        EXPECT_EQ(f[1], pf::Format("%.2f %-10s", Sum(legs) * u.perKm, u.name));
    }
}

} // namespace
