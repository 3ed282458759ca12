// The boat's alarms: which crossings the navigation update raises (boundary lines, circles,
// the predictor), and what the alarm thread makes of a raised signal (its sound, its
// message, its repeat limit).
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "model/core/AppSettings.h"
#include "model/core/MessageBox.h"
#include "platform/core/Paths.h"
#include "tests/model/vessel/VesselTestSupport.h"
#include "tests/support/ScriptedMessageBoxes.h"

namespace {

using pf::FakeSoundService;
using vesseltest::VesselFixture;

class VesselAlarms : public VesselFixture {
protected:
    void SetUp() override
    {
        VesselFixture::SetUp();
        // A boundary running north along 20 W; the boat starts east of it.
        boundary = MakeBoundary({{10.0, 20.0}, {10.1, 20.0}}, "Reef");
        boat->SetPositionQuiet(LatLon(10.05, 19.99));
        boat->SetPositionQuiet(LatLon(10.05, 19.99));
        boat->m_alarmSignals.Clear();
        boat->m_alarmObjects.Clear();
    }
    // The boat moves west across the boundary (or along its own side).
    void Cross() { boat->SetPositionQuiet(LatLon(10.05, 20.01)); }
    void StayEast() { boat->SetPositionQuiet(LatLon(10.05, 19.98)); }

    CNavBoundary* boundary = nullptr;
};

TEST_F(VesselAlarms, ABoundaryCrossedRaisesTheBoundaryAlarmOnlyWhileItIsOn)
{
    boat->m_alarmOn[ALARM_BOUNDARY] = false;
    Cross();
    EXPECT_FALSE(boat->m_alarmSignals.IsRaised(ALARM_BOUNDARY));
    EXPECT_FALSE(boat->m_alarmObjects.Peek(ALARM_BOUNDARY));

    StayEast(); // back across, still off
    boat->m_alarmOn[ALARM_BOUNDARY] = true;
    StayEast();
    EXPECT_FALSE(boat->m_alarmSignals.IsRaised(ALARM_BOUNDARY)) << "no crossing, no alarm";
    Cross();
    EXPECT_TRUE(boat->m_alarmSignals.IsRaised(ALARM_BOUNDARY));
    const auto object = boat->m_alarmObjects.Peek(ALARM_BOUNDARY);
    ASSERT_TRUE(object);
    EXPECT_EQ(object->id, boundary->Id());
    EXPECT_EQ(object->name, "Reef");
    EXPECT_EQ(object->kind, AlarmObjectKind::Boundary);
    EXPECT_FALSE(boat->m_alarmSignals.IsRaised(ALARM_PREDICTOR));
}

TEST_F(VesselAlarms, ACrossingIsRaisedOnceAndNotAgainByTheUpdatesBeforeTheBoatMovesOn)
{
    Cross();
    ASSERT_EQ(boat->m_alarmSignals.Take(), ALARM_BOUNDARY);
    ASSERT_TRUE(boat->m_alarmObjects.TakeLine(ALARM_BOUNDARY)); // reported by the alarm thread
    // Heading and depth sentences between two fixes recompute the navigation from the same
    // two positions: the crossing reported is not raised again.
    boat->NmeaSink().SetItemValue(NavItem::Heading, 270);
    boat->NmeaSink().SetItemValue(NavItem::Depth, 12);
    boat->UpdateNavigation();
    EXPECT_FALSE(boat->m_alarmSignals.IsRaised(ALARM_BOUNDARY));
    EXPECT_FALSE(boat->m_alarmObjects.Peek(ALARM_BOUNDARY));
    // Crossing back is a crossing of its own.
    StayEast();
    EXPECT_TRUE(boat->m_alarmSignals.IsRaised(ALARM_BOUNDARY));
    EXPECT_TRUE(boat->m_alarmObjects.TakeLine(ALARM_BOUNDARY));
    boat->m_alarmSignals.Clear();

    // A crossing made while the alarm is off is not raised once the alarm is switched on.
    boat->m_alarmOn[ALARM_BOUNDARY] = false;
    Cross();
    boat->m_alarmOn[ALARM_BOUNDARY] = true;
    boat->UpdateNavigation();
    EXPECT_FALSE(boat->m_alarmSignals.IsRaised(ALARM_BOUNDARY));
    EXPECT_FALSE(boat->m_alarmObjects.Peek(ALARM_BOUNDARY));
}

TEST_F(VesselAlarms, ThePredictorRaisesOnlyWhileOnAndNotFromItsFirstSegment)
{
    boat->m_alarmOn[ALARM_BOUNDARY] = false;
    boat->m_alarmOn[ALARM_PREDICTOR] = true;
    SetItem(NavItem::Cog, 270, NAV_DATA_DEVICE);
    SetItem(NavItem::Sog, 10, NAV_DATA_DEVICE);
    // The predictor off: nothing, however the boat moves.
    Cross();
    StayEast();
    EXPECT_FALSE(boat->m_alarmSignals.IsRaised(ALARM_PREDICTOR));

    // Switched on with its end already beyond the boundary: the first end has no segment
    // before it, so nothing is crossed.
    boat->SetPositionQuiet(LatLon(10.05, 19.99));
    boat->SetPositionQuiet(LatLon(10.05, 19.99));
    boat->SetPredictorTime(10 * 60000); // 10 minutes at 10 km/h, 1.7 km west
    EXPECT_FALSE(boat->m_alarmSignals.IsRaised(ALARM_PREDICTOR));
    boat->SetPositionQuiet(LatLon(10.05, 19.99));
    EXPECT_FALSE(boat->m_alarmSignals.IsRaised(ALARM_PREDICTOR)) << "both ends stay west of the boundary";

    // Turned east: the end sweeps back across.
    SetItem(NavItem::Cog, 90, NAV_DATA_DEVICE);
    EXPECT_TRUE(boat->m_alarmSignals.IsRaised(ALARM_PREDICTOR));
    ASSERT_TRUE(boat->m_alarmObjects.Peek(ALARM_PREDICTOR));
    EXPECT_EQ(boat->m_alarmObjects.Peek(ALARM_PREDICTOR)->name, "Reef");
}

TEST_F(VesselAlarms, APredictorMovedByADerivedCourseIsTestedAcrossItsWholeSwing)
{
    boat->m_alarmOn[ALARM_BOUNDARY] = false;
    boat->m_alarmOn[ALARM_PREDICTOR] = true;
    // Course and speed over ground come from the water track and a current entered by hand:
    // the derivation moves the predictor end before the navigation update runs.
    SetItem(NavItem::Set, 0, NAV_DATA_SIMULATED);
    SetItem(NavItem::Drift, 1, NAV_DATA_SIMULATED);
    boat->NmeaSink().SetItemValue(NavItem::Heading, 90);
    boat->NmeaSink().SetItemValue(NavItem::Stw, 10);
    ASSERT_EQ(boat->ItemState(NavItem::Cog), NAV_DATA_COMPUTED);
    boat->SetPredictorTime(10 * 60000); // 1.7 km east of the boat
    boat->m_alarmSignals.Clear();
    boat->m_alarmObjects.Clear();
    // Turned west: the end swings 1.7 km west, across the boundary 1.1 km west of the boat.
    boat->NmeaSink().SetItemValue(NavItem::Heading, 270);
    EXPECT_TRUE(boat->m_alarmSignals.IsRaised(ALARM_PREDICTOR));
    ASSERT_TRUE(boat->m_alarmObjects.Peek(ALARM_PREDICTOR));
    EXPECT_EQ(boat->m_alarmObjects.Peek(ALARM_PREDICTOR)->name, "Reef");
}

TEST_F(VesselAlarms, CirclesRaiseInsideOrOutsideOnEveryUpdate)
{
    struct Case {
        const char* name;
        bool outside;
        double radiusKm;
        bool raises;
    };
    // The boat stands about 2.2 km from the centre.
    const Case cases[] = {
        {"inside alarm, boat outside", false, 1.0, false},
        {"inside alarm, boat inside", false, 3.0, true},
        {"outside alarm, boat outside", true, 1.0, true},
        {"outside alarm, boat inside", true, 3.0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CNavBoundaryCircle* circle = MakeCircle(LatLon(10.07, 19.98), c.radiusKm, c.outside, "Anchorage");
        boat->m_alarmSignals.Clear();
        boat->m_alarmObjects.Clear();
        for (int update = 0; update < 3; ++update) {
            StayEast();
            EXPECT_EQ(boat->m_alarmSignals.IsRaised(ALARM_BOUNDARY), c.raises) << update;
            boat->m_alarmSignals.Clear(); // as the alarm thread takes it
        }
        if (c.raises) {
            const auto object = boat->m_alarmObjects.TakeCircle(ALARM_BOUNDARY);
            ASSERT_TRUE(object);
            EXPECT_EQ(object->kind, c.outside ? AlarmObjectKind::CircleOutside : AlarmObjectKind::CircleInside);
        }
        delete circle;
    }
}

TEST_F(VesselAlarms, ALineCrossingAndACircleInOneUpdateBothReachTheAlarmThread)
{
    MakeCircle(LatLon(10.05, 19.99), 3.0, false, "Buoy"); // the boat is inside it
    Cross();
    EXPECT_TRUE(boat->m_alarmSignals.IsRaised(ALARM_BOUNDARY));
    // Updates after the crossing keep raising the circle; the crossing stays pending.
    boat->SetPositionQuiet(LatLon(10.05, 20.0001));
    boat->SetPositionQuiet(LatLon(10.05, 20.0002));
    const auto line = boat->m_alarmObjects.TakeLine(ALARM_BOUNDARY);
    const auto circle = boat->m_alarmObjects.TakeCircle(ALARM_BOUNDARY);
    ASSERT_TRUE(line);
    ASSERT_TRUE(circle);
    EXPECT_EQ(line->name, "Reef");
    EXPECT_EQ(circle->name, "Buoy");
}

TEST_F(VesselAlarms, NothingIsTestedWhileThePositionIsUnknown)
{
    MakeCircle(LatLon(10.05, 19.99), 500, false, "Ocean");
    boat->SetPositionQuiet(LatLon());
    EXPECT_FALSE(boat->m_alarmSignals.IsRaised(ALARM_BOUNDARY));
    // From an unknown place back to a known one crosses nothing either.
    boat->m_alarmObjects.Clear();
    boat->SetPositionQuiet(LatLon(10.05, 20.01));
    EXPECT_FALSE(boat->m_alarmObjects.TakeLine(ALARM_BOUNDARY));
}

// --- the alarm thread's step -----------------------------------------------------------

class VesselAlarmThread : public VesselAlarms {
protected:
    void SetUp() override
    {
        VesselAlarms::SetUp();
        // Found without regard to case.
        bbound = WriteWav("bbound.wav");
        WriteWav("WDEPTH.wav");
        WriteWav("Xte.Wav");
        // At each box: what the sound service had been asked so far.
        boxes.SetResponder([this](const helmora::test::RecordedMessageBox&) {
            soundsAtBox.push_back(sound->Events().size());
            return IDOK;
        });
    }

    helmora::test::ScriptedMessageBoxes boxes;
    std::vector<std::size_t> soundsAtBox;
    std::string bbound;
};

TEST_F(VesselAlarmThread, ABoundaryCrossingSoundsAndIsReportedByName)
{
    Cross();
    ASSERT_EQ(boat->m_alarmSignals.Take(), ALARM_BOUNDARY);
    boat->AlarmStep(ALARM_BOUNDARY);
    ASSERT_EQ(boxes.Count(), 1u);
    EXPECT_EQ(boxes.Last().caption, "Vessel Crossed Boundary");
    EXPECT_EQ(boxes.Last().text, "The vessel has crossed the boundary named Reef");
    EXPECT_EQ(boxes.Last().type, MB_OK | MB_ICONEXCLAMATION);
    // Continuous sound (the boundary alarm's default): looped before the box, stopped after.
    const auto events = sound->Events();
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[0], (FakeSoundService::Event{FakeSoundService::Event::PlayLoop, bbound}));
    EXPECT_EQ(events[1].kind, FakeSoundService::Event::Stop);
    EXPECT_EQ(soundsAtBox, std::vector<std::size_t>{1});
    EXPECT_EQ(boat->m_currentAlarm, ALARM_BOUNDARY);

    // Nothing pending: a wake-up shows nothing.
    boat->AlarmStep(ALARM_BOUNDARY);
    EXPECT_EQ(boxes.Count(), 1u);
}

TEST_F(VesselAlarmThread, ACircleIsShownOnceIn30SecondsAndALineCrossingAtOnce)
{
    MakeCircle(LatLon(10.0, 19.0), 1.0, true, "Harbour"); // far away: the boat is outside it
    double side = 19.98; // east of the boundary
    auto update = [&] {
        boat->SetPositionQuiet(LatLon(10.05, side));
        if (boat->m_alarmSignals.Take())
            boat->AlarmStep(ALARM_BOUNDARY);
    };
    update(); // right after the start: shown
    ASSERT_EQ(boxes.Count(), 1u);
    EXPECT_EQ(boxes.Last().caption, "Inside Off Limits");
    EXPECT_EQ(boxes.Last().text,
              "The boat has gone outside of the boundary circle named Harbour. This alarm will appear every 30 "
              "seconds as long as the boat is outside of a \"Outside Off Limits\" boundary circle.");
    steadyMs += 10000;
    update();
    EXPECT_EQ(boxes.Count(), 1u) << "10 s later: not again";
    steadyMs += 5000;
    side = 20.02; // a boundary line crossed within the 30 s
    update();
    ASSERT_EQ(boxes.Count(), 2u);
    EXPECT_EQ(boxes.Last().caption, "Vessel Crossed Boundary");
    steadyMs += 29999;
    update();
    EXPECT_EQ(boxes.Count(), 2u);
    steadyMs += 1;
    update();
    ASSERT_EQ(boxes.Count(), 3u);
    EXPECT_EQ(boxes.Last().caption, "Inside Off Limits");
}

TEST_F(VesselAlarmThread, ThePredictorReportsWithoutIcon)
{
    boat->m_alarmObjects.Set(ALARM_PREDICTOR, {boundary->Id(), "Reef", AlarmObjectKind::Boundary});
    boat->AlarmStep(ALARM_PREDICTOR);
    ASSERT_EQ(boxes.Count(), 1u);
    EXPECT_EQ(boxes.Last().caption, "Predictor Crossed Boundary");
    EXPECT_EQ(boxes.Last().text, "The predictor line has crossed the boundary named Reef");
    EXPECT_EQ(boxes.Last().type, MB_OK);
    // PBOUND.WAV does not exist: nothing sounds, the message shows all the same.
    for (const auto& e : sound->Events())
        EXPECT_EQ(e.kind, FakeSoundService::Event::Stop);
}

TEST_F(VesselAlarmThread, DepthAndCrossTrackAlarmsRepeatAtMostEveryMinute)
{
    // Depth: nothing pending, nothing shown.
    boat->AlarmStep(ALARM_DEPTH);
    EXPECT_EQ(boxes.Count(), 0u);
    boat->m_alarmDepth = 3.5;
    boat->AlarmStep(ALARM_DEPTH);
    ASSERT_EQ(boxes.Count(), 1u);
    EXPECT_EQ(boxes.Last().caption, "Water Depth Alarm");
    EXPECT_EQ(boxes.Last().text.substr(0, 90),
              "The water depth below the transducer is 3.50 m. The minimum acceptable depth is 20.00 m.\n\n");
    EXPECT_NE(boxes.Last().text.find("less than the the current minimum value."), std::string::npos);
    EXPECT_EQ(boat->m_alarmDepth.load(), -1.0);
    EXPECT_EQ(boat->m_currentAlarmSound, ALARM_SOUND_OFF);
    steadyMs += 59999;
    boat->m_alarmDepth = 2.0;
    boat->AlarmStep(ALARM_DEPTH);
    EXPECT_EQ(boxes.Count(), 1u);
    EXPECT_EQ(boat->m_alarmDepth.load(), 2.0) << "kept for the next wake-up";
    steadyMs += 1;
    boat->AlarmStep(ALARM_DEPTH);
    EXPECT_EQ(boxes.Count(), 2u);

    // Cross-track error, sounded once (its default) before the box.
    sound->Clear();
    soundsAtBox.clear();
    boat->AlarmStep(ALARM_XTE);
    ASSERT_EQ(boxes.Count(), 3u);
    EXPECT_EQ(boxes.Last().caption, "Cross-Track Error Exceeds Specified Maximum");
    EXPECT_EQ(boxes.Last().text.substr(0, 42), "Cross-Track Error (XTE) has exceeded 0.37 ");
    const auto events = sound->Events();
    ASSERT_GE(events.size(), 1u);
    EXPECT_EQ(events[0].kind, FakeSoundService::Event::PlayOnce);
    EXPECT_EQ(std::filesystem::path(events[0].path).filename(), "Xte.Wav");
    EXPECT_EQ(soundsAtBox, std::vector<std::size_t>{1});
    steadyMs += 30000;
    boat->AlarmStep(ALARM_XTE);
    EXPECT_EQ(boxes.Count(), 3u);
    steadyMs += 30000;
    boat->AlarmStep(ALARM_XTE);
    EXPECT_EQ(boxes.Count(), 4u);

    // The arrival signal is the arrival watch's own.
    boat->AlarmStep(ALARM_ARRIVAL);
    EXPECT_EQ(boxes.Count(), 4u);
}

} // namespace
