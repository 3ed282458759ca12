// Tracks: the recording rules and the age limit under a fake clock, their length,
// geometry, drawing, hit test and the deletion of the track being recorded.
#include "model/objects/NavTrack.h"

#include <chrono>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "model/core/Geodesy.h"
#include "platform/gui/Dc.h"
#include "tests/model/support/NavStandIns.h"

using namespace navtest;
using std::chrono::seconds;

namespace {

const NavTime kStart = NavTime(seconds(1'700'000'000));

class NavTrackTest : public NavFixture {
protected:
    void SetUp() override
    {
        NavFixture::SetUp();
        SetNavClock([] { return kStart; });
        boat = MakeBoat(300, 200);
    }

    // A live track of the boat, set up as the Track page starts one but without the first
    // point, so that each row sees only what its rules record.
    CNavTrack* LiveTrack()
    {
        auto* t = g_pNavObjects->CreateNavObject<CNavTrack>();
        t->InitNew("track", boat->SelfRef());
        t->m_live = true;
        t->m_lastTime = NavSeconds(kStart);
        t->m_lastCourse = boat->heading;
        boat->liveTrack = t;
        return t;
    }
    // The position `km` north of the boat's start.
    LatLon North(double km) const { return LatLon(start.latitude + km / 111.12, start.longitude); }

    StubBoat* boat = nullptr;
    LatLon start;
};

TEST_F(NavTrackTest, EachRuleRecordsExactlyItsPoints)
{
    struct Step {
        int second;    // after the start
        double northKm; // where the boat is
        double heading;
        int points;    // the track's count after the pass
    };
    struct Case {
        const char* name;
        bool byCourse, byTime, byDistance;
        double course;
        int interval;
        double distanceKm;
        double lastCourse;
        bool startedAtTheBoat; // the last distance point at the start, as the Track page sets it
        std::vector<Step> steps;
    };
    const Case cases[] = {
        {"distance only: at once, then at each full distance", false, false, true, 0, 0, 1.0, 0, false,
         {{1, 0, 0, 1}, {2, 0.5, 0, 1}, {3, 1.01, 0, 2}, {4, 1.5, 0, 2}, {5, 2.05, 0, 3}}},
        {"no rule: one point an hour", false, false, false, 0, 0, 0, 0, true,
         {{1, 0, 0, 0}, {3599, 0, 0, 0}, {3600, 0, 0, 1}, {7199, 0, 0, 1}, {7200, 0, 0, 2}}},
        {"a rule switched on with 0 records nothing of its own", true, true, true, 0, 0, 0, 0, false,
         {{10, 5, 90, 0}, {3600, 6, 180, 1}}},
        {"time: every 300 seconds", false, true, false, 0, 300, 0, 0, true,
         {{299, 0, 0, 0}, {300, 0, 0, 1}, {450, 0, 0, 1}, {600, 0, 0, 2}}},
        {"course: 355 to 5 is a change of 350", true, false, false, 10, 0, 0, 355, true,
         {{1, 0, 355, 0}, {2, 0, 5, 1}, {3, 0, 10, 1}, {4, 0, 16, 2}}},
        {"all three in one pass", true, true, true, 10, 60, 0.5, 0, true,
         {{30, 0.2, 5, 0}, {60, 0.6, 20, 3}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        start = boat->GetPosition();
        boat->heading = c.lastCourse;
        CNavTrack* t = LiveTrack();
        t->m_byCourse = c.byCourse;
        t->m_byTime = c.byTime;
        t->m_byDistance = c.byDistance;
        t->m_courseChange = c.course;
        t->m_interval = c.interval;
        t->m_distance = c.distanceKm;
        if (c.startedAtTheBoat)
            t->m_lastPosition = start;
        ResetUpdateHintQueue();
        int expectedHints = 0;
        for (const Step& s : c.steps) {
            SCOPED_TRACE(s.second);
            boat->SetPositionQuiet(North(s.northKm));
            boat->heading = s.heading;
            const int before = t->PointCount();
            t->RecordingStep(kStart + seconds(s.second));
            EXPECT_EQ(t->PointCount(), s.points);
            expectedHints += t->PointCount() - before;
        }
        EXPECT_EQ(PendingHintCount(), expectedHints) << "one HINT_TRACK_POINT_ADDED per point";
        // Each point is stamped with the pass that recorded it and lies where the boat was.
        for (const TrackPoint& p : t->Points()) {
            EXPECT_DOUBLE_EQ(p.time, OleDateLocal(p.stamp));
            EXPECT_NEAR(p.position.longitude, start.longitude, 1e-12);
        }
        boat->liveTrack = nullptr;
        delete t;
        boat->SetPositionQuiet(start);
    }
}

TEST_F(NavTrackTest, TheAgeLimitDropsThePointsAtOrBeforeItAndTheLengthFollows)
{
    start = boat->GetPosition();
    CNavTrack* t = LiveTrack();
    t->m_dropOld = true;
    t->m_ageMinutes = 2;
    t->m_lastTime = NavSeconds(kStart) + 100000; // no hourly points in this test
    for (int i = 0; i < 4; ++i)
        t->AppendPoint(North(i * 2.0), kStart + seconds(60 * i)); // at 0, 60, 120, 180 s
    EXPECT_NEAR(t->Length(), 6.0, 1e-9);
    ResetUpdateHintQueue();

    t->RecordingStep(kStart + seconds(179)); // limit at 59 s: the first point goes
    EXPECT_EQ(t->PointCount(), 3);
    EXPECT_NEAR(t->Length(), 4.0, 1e-9);
    EXPECT_EQ(PendingHintCount(), 1);

    t->RecordingStep(kStart + seconds(240)); // limit at 120 s: the point exactly that old goes too
    EXPECT_EQ(t->PointCount(), 1);
    EXPECT_EQ(t->Points()[0].stamp, kStart + seconds(180));
    EXPECT_NEAR(t->Length(), 0.0, 1e-12);

    t->RecordingStep(kStart + seconds(300)); // every point dropped: empty but still live
    EXPECT_EQ(t->PointCount(), 0);
    EXPECT_TRUE(t->m_live);
    EXPECT_EQ(t->TrackViewData(view)->m_points.size(), 0u);
    EXPECT_EQ(PendingHintCount(), 3) << "one HINT_TRACK_POINTS_DROPPED per drop";
    ProcessPendingHints();
    EXPECT_EQ(recorder.Count(HINT_TRACK_POINTS_DROPPED, static_cast<CNavObject*>(t)), 3);
    // New points come with the next rule that fires.
    t->m_byDistance = true;
    t->m_distance = 1.0;
    t->RecordingStep(kStart + seconds(301));
    EXPECT_EQ(t->PointCount(), 1);
}

TEST_F(NavTrackTest, DeletingTheTrackBeingRecordedStopsTheRecordingAndDropsItsHints)
{
    CNavTrack* t = LiveTrack();
    t->m_byTime = true;
    t->m_interval = 1;
    t->RecordingStep(kStart + seconds(1));
    t->m_dropOld = true;
    t->m_ageMinutes = 1;
    t->RecordingStep(kStart + seconds(120));
    ASSERT_GE(PendingHintCount(), 2);
    delete t;
    EXPECT_EQ(boat->forgotten, std::vector<CNavTrack*>{t});
    EXPECT_EQ(boat->liveTrack, nullptr);
    EXPECT_EQ(PendingHintCount(), 0);
    ProcessPendingHints();
    EXPECT_TRUE(recorder.Of({HINT_TRACK_POINT_ADDED, HINT_TRACK_POINTS_DROPPED}).empty());
}

TEST_F(NavTrackTest, AOnePointLiveTrackDrawsOnlyItsLineToTheBoatAndIsNotHit)
{
    CNavTrack* t = LiveTrack();
    t->AppendPoint(chart.At(100, 100));
    g_pNavObjects->UpdateAllForView(view);
    EXPECT_FALSE(g_pNavObjects->ObjectAt(view, {100, 100}) == t);
    EXPECT_FALSE(t->HitTest(view, {100, 100}));
    const QImage img = Render(view, Background());
    EXPECT_EQ(img.pixel(200, 150), qRgb(255, 0, 0)) << "the line to the boat in the track colour";
    t->m_live = false;
    g_pNavObjects->UpdateAllForView(view);
    const QImage stopped = Render(view, Background());
    EXPECT_NE(stopped.pixel(200, 150), qRgb(255, 0, 0));
    // Two points: hit within 8 pixels of the segment.
    t->AppendPoint(chart.At(100, 200));
    EXPECT_TRUE(t->HitTest(view, {108 - 1, 150}));
    EXPECT_FALSE(t->HitTest(view, {109, 150}));
    EXPECT_EQ(g_pNavObjects->ObjectAt(view, {95, 150}), t);
    t->m_visible = false;
    EXPECT_FALSE(t->HitTest(view, {100, 150}));
}

TEST_F(NavTrackTest, AnAppendedPointRepaintsWithinTheTracksRectangle)
{
    CNavTrack* t = LiveTrack();
    for (pf::Point p : {pf::Point{60, 60}, pf::Point{120, 80}, pf::Point{150, 150}})
        t->AppendPoint(chart.At(p.x, p.y));
    g_pNavObjects->UpdateAllForView(view);
    struct Case {
        const char* name;
        pf::Point point;
    };
    for (const Case& c : {Case{"onward", {240, 120}}, Case{"far back", {30, 260}}, Case{"past the boat", {380, 280}}}) {
        SCOPED_TRACE(c.name);
        const QImage before = Render(view, Background());
        t->AppendPoint(chart.At(c.point.x, c.point.y));
        const QImage after = Render(view, Background());
        ASSERT_NE(DiffBounds(before, after), pf::Rect{});
        EXPECT_TRUE(DiffInside(before, after, Invalidated(*t, view)));
    }
    // A view that registers later gets every point at its next geometry.
    TestChartView other(500.0);
    const int second = g_pNavObjects->RegisterView(&other);
    t->AppendPoint(chart.At(200, 250));
    EXPECT_EQ(t->TrackViewData(second)->m_points.size(), std::size_t(t->PointCount()));
    EXPECT_EQ(t->TrackViewData(second)->m_points.front(), other.LatLonToViewPixel(chart.At(60, 60)));
}

TEST_F(NavTrackTest, TheLengthIsTheSumOfTheGreatCircleLegs)
{
    CNavTrack* t = LiveTrack();
    const std::vector<LatLon> path = {{10, 20}, {10.2, 19.9}, {10.1, 19.5}, {9.8, 19.6}};
    double sum = 0;
    for (std::size_t i = 0; i < path.size(); ++i) {
        t->AppendPoint(path[i]);
        if (i > 0)
            sum += ComputeRangeBearing(path[i - 1], path[i]).distanceKm;
    }
    EXPECT_NEAR(t->Length(), sum, 1e-9);
    t->DropFront(1);
    EXPECT_NEAR(t->Length(), sum - ComputeRangeBearing(path[0], path[1]).distanceKm, 1e-9);
}

} // namespace
