// The boat as an object: its making at start-up, its gates, its moves and fixes, its items
// and their hints, the simulation switch and the expiry of device values, the input layer's
// way in, the live track and the range/bearing lines anchored on it.
#include <cstdlib>
#include <ctime>
#include <string>

#include <gtest/gtest.h>

#include "model/core/AppSettings.h"
#include "model/core/NavClock.h"
#include "model/objects/NavRangeBearing.h"
#include "model/objects/NavRangeBearingMark.h"
#include "model/objects/NavTrack.h"
#include "model/core/UpdateHints.h"
#include "tests/model/vessel/VesselTestSupport.h"

namespace {

using navtest::Hint;
using vesseltest::VesselFixture;

// Follows one boat object from its creation to its deletion, calling its steps directly and
// checking state, gates and hints. Values come in by two ways: the boat's own setters, which
// announce changes themselves, and the sink from NmeaSink(), which stores and counts device input
// but leaves the hints to its caller. The recorder holds hints already delivered, while queued
// ones appear only after Drained(), so the tests can tell a broadcast from a queued hint. Tests
// that delete the boat also clear the fixture's pointer to it.
class VesselBoat : public VesselFixture {};

TEST_F(VesselBoat, ANewBoatIsTheMinnowWithNothingKnown)
{
    // The global holds the boat through its INavVesselLink interface, so the pointer is cast to
    // that base before the comparison.
    EXPECT_EQ(g_pBoat.load(), static_cast<INavVesselLink*>(boat));
    EXPECT_EQ(CurrentBoat(), boat);
    EXPECT_EQ(boat->m_name, "SS Minnow");
    EXPECT_EQ(boat->m_type, NAV_TYPE_BOAT);
    EXPECT_EQ(boat->GetLockState(), LOCK_STATE_LOCKED);
    EXPECT_EQ(boat->m_color, pf::RGB(0, 255, 48));
    EXPECT_EQ(boat->GetPosition().FormatLatitude(), "47 32.701 N");
    EXPECT_EQ(boat->GetPosition().FormatLongitude(), "122 03.586 W");
    // A value of 0 does not by itself say that an item is unknown; the state UNSET does.
    for (int i = 0; i < kNavItemCount; ++i) {
        SCOPED_TRACE(NavItemName(NavItem(i)));
        EXPECT_EQ(boat->ItemState(NavItem(i)), NAV_DATA_UNSET);
        EXPECT_EQ(boat->ItemValue(NavItem(i)), 0.0f);
    }
    // Members as the boat starts.
    EXPECT_TRUE(boat->m_showActiveLine);
    EXPECT_TRUE(boat->TrueBearings());
    // Both arrays are indexed by alarm number up to kAlarmCount, so a new alarm needs an entry in
    // each, or the loop reads past their ends.
    const bool alarmOn[] = {true, false, false, true, false};
    const int sounds[] = {3, 3, 3, 1, 2};
    for (int i = 0; i < kAlarmCount; ++i) {
        EXPECT_EQ(boat->m_alarmOn[std::size_t(i)].load(), alarmOn[i]) << i;
        EXPECT_EQ(boat->m_alarmSound[std::size_t(i)].load(), sounds[i]) << i;
    }
    EXPECT_FLOAT_EQ(boat->m_minDepth, 20.0f);
    // 0.3704 km is 0.2 nautical miles (0.2 x 1.852).
    EXPECT_FLOAT_EQ(boat->m_arrivalRadius, 0.3704f);
    EXPECT_FLOAT_EQ(boat->m_maxXte, 0.3704f);
    EXPECT_EQ(boat->m_alarmDepth.load(), -1.0);
    EXPECT_EQ(boat->m_predictorTime, -1);
    EXPECT_EQ(boat->m_logInterval, 1800);
    EXPECT_EQ(boat->m_drPeriod, 1000);
    EXPECT_EQ(boat->m_autopilotInterval, 1000);
    EXPECT_TRUE(boat->LegStart().IsUndefined());
    // The file name is appended without a separator, so a directory in the setting has to end with
    // its own.
    EXPECT_EQ(boat->LogPath(), g_pSettings->Value(AppSetting::LoadSaveDirectory) + "navlog.txt");
    // Every worker stands still until its function is switched on.
    for (const PauseGate* gate : {&boat->m_drGate, &boat->m_logGate, &boat->m_trackGate, &boat->m_autopilotGate,
                                  &boat->m_arrivalGate})
        EXPECT_FALSE(gate->IsOpen());
    EXPECT_FALSE(boat->m_autopilot);
    // A new mark gets the boat's arrival radius; the boat itself has none.
    EXPECT_DOUBLE_EQ(boat->m_arrivalRadius, 0.3704f);
    // The radius starts as the float 0.3704f, which differs slightly from the double 0.3704; the
    // tolerance covers that.
    EXPECT_NEAR(MakeMark(LatLon(1, 2))->m_arrivalRadius, 0.3704, 1e-6);
}

TEST_F(VesselBoat, TheNameChangeIsAnnouncedAndAnExistingBoatIsFoundAsItIs)
{
    // Made again in a fresh manager: once without a boat, once with one loaded.
    boat = nullptr; // the fixture's boat goes with its manager
    // The order matters: the boat goes with its manager, then the global is cleared so that
    // nothing points at the deleted boat, and only then is a new manager made.
    DeleteNavObjectManager();
    g_pBoat = nullptr;
    CreateNavObjectManager();
    SetHintBroadcastShutdown(false); // the teardown of the old manager shut the broadcasts
    // The view was registered with the old manager, so the new one needs it again before the boat
    // is made; the boat must then hold view data for it.
    view = g_pNavObjects->RegisterView(&chart);
    recorder.hints.clear();
    auto* made = CreateOrFindBoat();
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(recorder.Of({HINT_OBJECT_RENAMED}), (std::vector<Hint>{{HINT_OBJECT_RENAMED, made->HintObject()}}));
    EXPECT_EQ(recorder.Count(HINT_BOAT_MOTION_DATA, made->HintObject()), 0) << "the zeros change nothing";
    EXPECT_NE(made->ViewData(view), nullptr);

    DeleteNavObjectManager();
    g_pBoat = nullptr;
    CreateNavObjectManager();
    auto* loaded = g_pNavObjects->CreateNavObject<CNavBoat>();
    loaded->Rename("Argo");
    loaded->SetPositionQuiet(LatLon(1, 2));
    g_pSettings->SetValue(AppSetting::AutopilotStringsToSend, "0x8004");
    recorder.hints.clear();
    // A boat already in the manager is returned as it is and becomes the program's boat; its name
    // and position are not overwritten by the defaults.
    EXPECT_EQ(CreateOrFindBoat(), loaded);
    EXPECT_EQ(g_pBoat.load(), static_cast<INavVesselLink*>(loaded));
    EXPECT_EQ(loaded->m_name, "Argo");
    EXPECT_EQ(loaded->GetPosition(), LatLon(1, 2));
    EXPECT_EQ(recorder.Of({HINT_OBJECT_RENAMED}).size(), 0u);
    // The setting is read as a hexadecimal bit mask, for an existing boat too: 0x8004 has bits 2
    // and 15 set.
    EXPECT_EQ(loaded->m_autopilotSentences, 0x8004u);

    g_pSettings->SetValue(AppSetting::AutopilotStringsToSend, "not hex");
    CreateOrFindBoat();
    // Text that is no hex number gives an empty mask; the 0x8004 read before is not kept.
    EXPECT_EQ(loaded->m_autopilotSentences, 0u);
}

TEST_F(VesselBoat, AnAutopilotPortOpensTheAutopilotGate)
{
    struct Case {
        std::string ports;
        bool on;
    };
    // The setting is a string of flags, one character a port. "FFFT" with 28 more F switches on
    // the port at index 3. In the last case the T is the 33rd character, beyond the 32 that count,
    // so nothing opens.
    for (const Case& c : {Case{std::string(32, 'F'), false}, Case{"FFFT" + std::string(28, 'F'), true},
                          Case{std::string(32, 'F') + "T", false}}) {
        SCOPED_TRACE(c.ports);
        g_pSettings->SetValue(AppSetting::AutopilotCommPorts, c.ports);
        // The ports are read while a boat is being created, so each case needs a new one after the
        // setting is written.
        auto* other = g_pNavObjects->CreateNavObject<CNavBoat>();
        EXPECT_EQ(other->m_autopilot.load(), c.on);
        EXPECT_EQ(other->m_autopilotGate.IsOpen(), c.on);
        delete other;
    }
}

TEST_F(VesselBoat, LabelsFollowTheBoatsBearingReference)
{
    boat->SetVariation(10);
    boat->SetTrueBearings(false);
    EXPECT_EQ(CurrentBearingReference().trueBearings, false);
    EXPECT_EQ(CurrentBearingReference().variationDeg, 10);
    // A true bearing of 45 less a variation of 10 gives 035, marked M for magnetic. Only the last
    // five characters are compared, to leave the range out.
    EXPECT_EQ(FormatRangeBearing(1.0, 45).substr(FormatRangeBearing(1.0, 45).size() - 5), "035 M");
    // Another vessel object coming and going leaves the program's boat the reference.
    delete g_pNavObjects->CreateNavObject<CNavBoat>();
    EXPECT_EQ(CurrentBearingReference().variationDeg, 10);
    delete boat;
    boat = nullptr;
    // With the boat gone the reference must not keep its magnetic setting, which was still in
    // force one line earlier.
    EXPECT_EQ(CurrentBearingReference().trueBearings, true) << "no boat: true bearings";
}

TEST_F(VesselBoat, MovesAndFixesAreAnnouncedAndCounted)
{
    boat->SetPositionQuiet(LatLon(10, 20));
    EXPECT_EQ(Drained().size(), 0u) << "a quiet move says nothing";
    // A quiet move still records where the boat was: the previous position is the one it started
    // with.
    EXPECT_EQ(boat->GetPrevPosition().FormatLatitude(), "47 32.701 N");

    boat->SetPosition(LatLon(10.1, 20));
    EXPECT_EQ(recorder.Count(HINT_OBJECT_MOVED, boat->HintObject()), 1) << "broadcast at once";

    recorder.hints.clear();
    boat->SetPositionFromFix(LatLon(10.2, 20));
    EXPECT_EQ(recorder.hints.size(), 0u) << "a fix is queued, not broadcast";
    EXPECT_EQ(boat->FixCount(), 1u);
    EXPECT_EQ(Drained(), (std::vector<Hint>{{HINT_OBJECT_MOVED, boat->HintObject()}}));

    // The input layer's way in posts nothing itself.
    recorder.hints.clear();
    boat->NmeaSink().SetPositionFromFix(LatLon(10.3, 20));
    EXPECT_EQ(PendingHintCount(), 0);
    EXPECT_EQ(boat->GetPosition(), LatLon(10.3, 20));
    // Two fixes are counted, the one given to the boat and the one through the sink; SetPosition
    // and SetPositionQuiet count none. Taking the count resets it to zero.
    EXPECT_EQ(boat->TakeFixCount(), 2u);
    EXPECT_EQ(boat->FixCount(), 0u);
    // ...and takes no fix while device positions are refused.
    boat->SetSimulation(true, false);
    // The second argument of SetSimulation switches device positions. The sink enforces the
    // refusal itself, so a caller that does not ask first still cannot move the boat.
    EXPECT_FALSE(boat->NmeaSink().AcceptsDevicePosition());
    boat->NmeaSink().SetPositionFromFix(LatLon(11, 21));
    EXPECT_EQ(boat->GetPosition(), LatLon(10.3, 20));
}

TEST_F(VesselBoat, AnItemChangeSendsItsHintOnceAndDeviceInputCountsAsReceived)
{
    boat->SetItemValue(NavItem::Depth, 12.5);
    EXPECT_EQ(recorder.Count(HINT_BOAT_DEPTH, boat->HintObject()), 1);
    boat->SetItemValue(NavItem::Depth, 12.5);
    EXPECT_EQ(recorder.Count(HINT_BOAT_DEPTH, boat->HintObject()), 1) << "an unchanged value says nothing";
    // The repeated 12.5 did not shift the values: the previous one is still the 0 from before the
    // change. The sink behaves differently, see below.
    EXPECT_FLOAT_EQ(boat->ItemPrevValue(NavItem::Depth), 0);
    boat->SetItemValue(NavItem::Heading, 33);
    EXPECT_EQ(recorder.Count(HINT_BOAT_MOTION_DATA, boat->HintObject()), 1);
    // SetItemValue on the boat leaves the state alone, so a caller has to set it as well; the sink
    // sets it to DEVICE itself.
    EXPECT_EQ(boat->ItemState(NavItem::Heading), NAV_DATA_UNSET) << "the state is the caller's";

    INmeaSink& sink = boat->NmeaSink();
    recorder.hints.clear();
    sink.SetItemValue(NavItem::Depth, 4.0);
    sink.SetItemValue(NavItem::Depth, 4.0);
    EXPECT_EQ(boat->ItemState(NavItem::Depth), NAV_DATA_DEVICE);
    // Equal values count too. The count shows that the device is still sending, which a comparison
    // of values could not, and it is what keeps an item from expiring.
    EXPECT_EQ(boat->ItemReceivedCount(NavItem::Depth), 2u);
    // Through the sink the second 4.0 does move the first one into the previous value, although
    // nothing changed.
    EXPECT_FLOAT_EQ(boat->ItemPrevValue(NavItem::Depth), 4.0f);
    EXPECT_EQ(recorder.hints.size(), 0u);
    EXPECT_EQ(PendingHintCount(), 0) << "the layer posts the hints of device input";

    // The variation from a device only while it is accepted.
    sink.SetItemValue(NavItem::Variation, 12);
    EXPECT_FLOAT_EQ(boat->Variation(), 12);
    boat->m_acceptDeviceVariation = false;
    sink.SetItemValue(NavItem::Variation, 3);
    // The refused 3 is dropped and the variation of 12 stays in use.
    EXPECT_FLOAT_EQ(boat->Variation(), 12);

    // The depth alarm as the layer reads and raises it.
    boat->m_alarmOn[ALARM_DEPTH] = true;
    boat->m_minDepth = 5.5f;
    EXPECT_TRUE(sink.DepthAlarm().on);
    EXPECT_DOUBLE_EQ(sink.DepthAlarm().minDepthM, 5.5);
    // Raising the alarm does two things: it stores the depth that caused it and sets the signal.
    sink.RaiseDepthAlarm(2.25);
    EXPECT_EQ(boat->m_alarmDepth.load(), 2.25);
    EXPECT_TRUE(boat->m_alarmSignals.IsRaised(ALARM_DEPTH));
    EXPECT_EQ(sink.HintObject(), boat->HintObject());
}

TEST_F(VesselBoat, TheDeviceListIsReplacedWholeAndStampedInPlace)
{
    boat->SetDevicePrecedence({CDevicePrecedence("GP", 1, 10, 100), CDevicePrecedence("", 2, 5, 100)});
    // The callback works on the boat's own list, so the stamp stays after it returns. The ASSERT
    // inside leaves only the lambda, which is why the size is checked again on the copy taken
    // afterwards.
    boat->NmeaSink().WithDevicePrecedence([](std::vector<CDevicePrecedence>& devices) {
        ASSERT_EQ(devices.size(), 2u);
        devices[0].m_lastHeard = 555;
    });
    const auto devices = boat->DevicePrecedence();
    ASSERT_EQ(devices.size(), 2u);
    EXPECT_EQ(devices[0].m_lastHeard, 555);
    EXPECT_TRUE(devices[1].AnyTalker());
}

TEST_F(VesselBoat, SwitchingTheSimulationSetsStatesGateAndZeroSpeedsThatExpireOnTheSecondPass)
{
    constexpr NavItem motion[] = {NavItem::Heading, NavItem::Stw, NavItem::Cog,
                                  NavItem::Sog,     NavItem::Set, NavItem::Drift};
    steadyMs = 77777;
    boat->SetSimulation(true, true);
    for (NavItem item : motion)
        EXPECT_EQ(boat->ItemState(item), NAV_DATA_SIMULATED) << NavItemName(item);
    EXPECT_TRUE(boat->m_drGate.IsOpen());
    EXPECT_TRUE(boat->Simulating());
    // Dead reckoning counts from the moment of the switch; an older tick would make its first step
    // cover time from before the simulation.
    EXPECT_EQ(boat->m_lastDrTick, 77777u);
    EXPECT_EQ(recorder.Count(HINT_REFRESH_ALL, nullptr), 0) << "queued";
    EXPECT_EQ(Drained().back(), (Hint{HINT_REFRESH_ALL, nullptr}));

    SetItem(NavItem::Sog, 8, NAV_DATA_SIMULATED);
    SetItem(NavItem::Stw, 7, NAV_DATA_SIMULATED);
    recorder.hints.clear();
    boat->SetSimulation(false, true);
    EXPECT_FALSE(boat->m_drGate.IsOpen());
    for (NavItem item : {NavItem::Heading, NavItem::Cog, NavItem::Set, NavItem::Drift})
        EXPECT_EQ(boat->ItemState(item), NAV_DATA_NONE) << NavItemName(item);
    // The two speeds end as device values of zero instead of NONE, so the simulated 8 and 7 do not
    // linger, and the expiry below clears them like any other device value.
    for (NavItem item : {NavItem::Sog, NavItem::Stw}) {
        EXPECT_EQ(boat->ItemState(item), NAV_DATA_DEVICE) << NavItemName(item);
        EXPECT_EQ(boat->ItemValue(item), 0.0f);
    }
    EXPECT_FLOAT_EQ(boat->ItemPrevValue(NavItem::Sog), 8);
    EXPECT_EQ(Drained().size(), 3u) << "1006 twice, then 1000";

    // The same state again changes nothing but the device-position switch.
    boat->SetSimulation(false, false);
    EXPECT_FALSE(boat->m_acceptDevicePosition);

    boat->NmeaSink().SetItemValue(NavItem::Depth, 9);
    recorder.hints.clear();
    // A pass keeps an item that has received something since the last pass and starts its count
    // afresh. An item with a count of zero becomes UNSET, so a silent device is dropped on the
    // second pass after its last value.
    boat->ExpireDeviceData(); // the counters raised by the switch and the sounder keep them
    EXPECT_EQ(boat->ItemState(NavItem::Sog), NAV_DATA_DEVICE);
    EXPECT_EQ(boat->ItemState(NavItem::Depth), NAV_DATA_DEVICE);
    EXPECT_TRUE(recorder.hints.empty());
    boat->ExpireDeviceData();
    EXPECT_EQ(boat->ItemState(NavItem::Sog), NAV_DATA_UNSET);
    EXPECT_EQ(boat->ItemState(NavItem::Stw), NAV_DATA_UNSET);
    EXPECT_EQ(boat->ItemState(NavItem::Depth), NAV_DATA_UNSET);
    EXPECT_EQ(boat->ItemValue(NavItem::Depth), 9.0f) << "the value held stays";
    // Expiry broadcasts at once, one hint an item: two for Sog and Stw, which share the motion
    // hint, and one for the depth.
    EXPECT_EQ(recorder.Count(HINT_BOAT_MOTION_DATA, boat->HintObject()), 2);
    EXPECT_EQ(recorder.Count(HINT_BOAT_DEPTH, boat->HintObject()), 1);

    // A device that keeps sending keeps its state; the variation never expires.
    boat->NmeaSink().SetItemValue(NavItem::Variation, 4);
    // Aws gets a new value before each pass and so stays. The variation arrives once for three
    // passes, which would be enough to expire any other item.
    for (int pass = 0; pass < 3; ++pass) {
        boat->NmeaSink().SetItemValue(NavItem::Aws, 10 + pass);
        boat->ExpireDeviceData();
    }
    EXPECT_EQ(boat->ItemState(NavItem::Aws), NAV_DATA_DEVICE);
    EXPECT_EQ(boat->ItemState(NavItem::Variation), NAV_DATA_DEVICE);
}

TEST_F(VesselBoat, DeadReckoningMovesTheBoatOncePerPeriod)
{
    boat->SetPositionQuiet(LatLon(10, 20));
    boat->SetSimulation(true, true);
    const std::uint32_t start = boat->m_lastDrTick;
    SetItem(NavItem::Cog, 90, NAV_DATA_SIMULATED);
    SetItem(NavItem::Sog, 36, NAV_DATA_SIMULATED); // 10 m a second
    boat->DeadReckoningStep(start + 999);
    EXPECT_EQ(boat->GetPosition(), LatLon(10, 20)) << "less than a period";
    // A step that comes too early leaves the tick as it was, so the 999 ms are not lost but count
    // towards the next step.
    EXPECT_EQ(boat->m_lastDrTick, start);
    Drained();
    recorder.hints.clear();
    // The move covers the whole time since the last tick, not a single period: 10 m/s for 2000 ms
    // is 20 m, or 0.020 km.
    boat->DeadReckoningStep(start + 2000);
    const auto moved = ComputeRangeBearing(LatLon(10, 20), boat->GetPosition());
    EXPECT_NEAR(moved.distanceKm, 0.020, 1e-5);
    EXPECT_NEAR(moved.bearingDeg, 90, 0.01);
    EXPECT_EQ(boat->m_lastDrTick, start + 2000);
    EXPECT_EQ(Drained(), (std::vector<Hint>{{HINT_OBJECT_MOVED, boat->HintObject()}}));
    // Standing still: the tick advances, the boat does not move.
    SetItem(NavItem::Sog, 0, NAV_DATA_SIMULATED);
    const LatLon here = boat->GetPosition();
    // If the tick stood still with the boat, the first step after it gets under way would also
    // cover the time it lay stopped.
    boat->DeadReckoningStep(start + 5000);
    EXPECT_EQ(boat->GetPosition(), here);
    EXPECT_EQ(boat->m_lastDrTick, start + 5000);
    // Across the wrap of the 32-bit tick.
    boat->m_lastDrTick = 0xFFFFFF00u;
    SetItem(NavItem::Sog, 36, NAV_DATA_SIMULATED);
    // The elapsed time is an unsigned 32-bit difference, so it survives the wrap: 0x300 -
    // 0xFFFFFF00 is 0x400, or 1024 ms, which makes 10.24 m at 10 m/s.
    boat->DeadReckoningStep(0x00000300u); // 1024 ms later
    EXPECT_NEAR(ComputeRangeBearing(here, boat->GetPosition()).distanceKm, 0.01024, 1e-5);
}

TEST_F(VesselBoat, ATrackStartsNamedByTheLocalTimeAndStopsWithALastPoint)
{
    ::setenv("TZ", "UTC", 1);
    ::tzset();
    // The track's name is written in local time, so the time zone was pinned to UTC first;
    // otherwise the expected name would depend on the machine.
    SetNavClock([] { return std::chrono::system_clock::from_time_t(1766329269); }); // 2025-12-21 15:01:09
    boat->SetPositionQuiet(LatLon(10, 20));
    boat->SetVariation(5);
    boat->SetTrueBearings(false);
    SetItem(NavItem::Heading, 358, NAV_DATA_DEVICE);
    recorder.hints.clear();
    // After the start flag come the switches for course, time and distance, then their limits in
    // the same order, and last whether old points are dropped and at what age in minutes.
    boat->StartStopTrack(true, true, false, true, 15.0, 300, 1.0, true, 60);
    CNavTrack* track = boat->LiveTrack();
    ASSERT_NE(track, nullptr);
    EXPECT_EQ(track->m_name, "VESSEL TRACK - Created 12/21/25 15:01:09");
    EXPECT_TRUE(track->m_live);
    EXPECT_TRUE(track->m_byCourse);
    EXPECT_FALSE(track->m_byTime);
    EXPECT_TRUE(track->m_byDistance);
    EXPECT_DOUBLE_EQ(track->m_courseChange, 15.0);
    EXPECT_EQ(track->m_interval, 300);
    EXPECT_DOUBLE_EQ(track->m_distance, 1.0);
    EXPECT_TRUE(track->m_dropOld);
    EXPECT_EQ(track->m_ageMinutes, 60);
    EXPECT_EQ(track->PointCount(), 1);
    EXPECT_EQ(track->m_lastPosition, LatLon(10, 20));
    EXPECT_EQ(track->m_lastTime, 1766329269);
    // With magnetic bearings in use the heading of 358 is turned into a true one: 358 + 5 = 363,
    // which wraps to 3.
    EXPECT_NEAR(track->m_lastCourse, 3, 1e-4) << "the true heading";
    EXPECT_EQ(track->Vessel(), static_cast<INavVesselLink*>(boat));
    EXPECT_TRUE(boat->m_trackGate.IsOpen());
    // Hints are compared by untyped address, so the track is cast to its CNavObject base before
    // the type is given up; another base could lie at a different address.
    void* object = static_cast<CNavObject*>(track);
    EXPECT_EQ(recorder.Of({HINT_OBJECT_CREATED, HINT_TRACK_POINT_ADDED}),
              (std::vector<Hint>{{HINT_OBJECT_CREATED, object}, {HINT_TRACK_POINT_ADDED, object}}));

    boat->SetPositionQuiet(LatLon(10.1, 20));
    boat->StartStopTrack(false);
    EXPECT_EQ(boat->LiveTrack(), nullptr);
    EXPECT_FALSE(boat->m_trackGate.IsOpen());
    EXPECT_FALSE(track->m_live);
    // No recording pass ran after the move, so the second point comes from the stop itself. The
    // track outlives it, only no longer live.
    ASSERT_EQ(track->PointCount(), 2);
    EXPECT_EQ(track->Points().back().position, LatLon(10.1, 20));

    // Deleting the live track lets the boat forget it and shuts the recorder's gate.
    boat->StartStopTrack(true);
    delete boat->LiveTrack();
    EXPECT_EQ(boat->LiveTrack(), nullptr);
    EXPECT_FALSE(boat->m_trackGate.IsOpen());
    ::unsetenv("TZ");
    ::tzset();
}

TEST_F(VesselBoat, TheBoatDeletesItsAnchoredLinesAndALineLetsItGo)
{
    // Ties a line to the boat as its first member and to a new mark as its second. Each tie is
    // made from both sides: the line lists its member, and the member is told which line owns it.
    auto anchor = [&](const LatLon& to) {
        auto* line = g_pNavObjects->CreateNavObject<CNavRangeBearing>();
        auto* end = g_pNavObjects->CreateNavObject<CNavRangeBearingMark>();
        end->InitNew(to);
        line->InsertMark(boat);
        boat->AddOwnerRef(line);
        line->InsertMark(end);
        end->AddOwnerRef(line);
        return std::pair{line, end};
    };
    boat->SetPositionQuiet(LatLon(10, 20));
    auto [line1, end1] = anchor(LatLon(10.1, 20));
    auto [line2, end2] = anchor(LatLon(10, 19.9));
    boat->AddOwnerRef(line1); // once only
    // The identities are taken while the objects exist; later checks look them up in the manager,
    // since the pointers may by then be to deleted objects.
    const std::uint32_t ids[] = {line1->Id(), end1->Id(), line2->Id(), end2->Id()};

    // The boat moves: each line's leg follows.
    boat->SetPositionQuiet(LatLon(10.05, 20));
    // From 10.05 to 10.1 is 0.05 degrees of latitude, at 111.12 km a degree 5.556 km; before the
    // move the leg was twice as long.
    EXPECT_NEAR(line1->m_totalLength, 0.05 * 111.12, 1e-6);

    // A line that lets the boat go is deleted with its other end.
    boat->RemoveOwnerRef(line2);
    EXPECT_EQ(g_pNavObjects->FindObject(ids[2]), nullptr);
    EXPECT_EQ(g_pNavObjects->FindObject(ids[3]), nullptr);
    // The boat goes: its last line with it (every object once, under the address checker).
    delete boat;
    boat = nullptr;
    EXPECT_EQ(g_pNavObjects->FindObject(ids[0]), nullptr);
    EXPECT_EQ(g_pNavObjects->FindObject(ids[1]), nullptr);
    EXPECT_EQ(g_pBoat.load(), nullptr);
}

TEST_F(VesselBoat, ALineLoadedWithTheBoatAsMemberIsAnchoredOnItOnceResolved)
{
    // As the navigation database rebuilds it: members by identity, no owner call.
    auto* line = g_pNavObjects->CreateNavObject<CNavRangeBearing>();
    auto* end = g_pNavObjects->CreateNavObject<CNavRangeBearingMark>();
    end->InitNew(LatLon(10.1, 20));
    // A reference built from an identity and a null pointer is not yet linked to its object;
    // ResolveReferences is what ties it up.
    line->m_marks.push_back(CNavObjRef(boat->Id(), nullptr));
    line->m_marks.push_back(CNavObjRef(end->Id(), nullptr));
    // A line keeps as many legs as marks, so entering two marks by hand calls for two legs as
    // well.
    line->m_legs.resize(2);
    end->m_line = CNavObjRef(static_cast<CNavObject*>(line));
    // The boat is resolved before the line and the end mark, and twice, so anchoring must neither
    // wait for them nor enter the line a second time.
    boat->ResolveReferences();
    boat->ResolveReferences(); // once only
    line->ResolveReferences();
    end->ResolveReferences();
    boat->SetPositionQuiet(LatLon(10, 20));
    EXPECT_NEAR(line->m_totalLength, 0.1 * 111.12, 1e-6) << "the leg follows the boat";
    const std::uint32_t ids[] = {line->Id(), end->Id()};
    // Deleting the boat takes the line and its end mark along, just as for a line anchored through
    // AddOwnerRef.
    delete boat;
    boat = nullptr;
    EXPECT_EQ(g_pNavObjects->FindObject(ids[0]), nullptr);
    EXPECT_EQ(g_pNavObjects->FindObject(ids[1]), nullptr);
}

TEST_F(VesselBoat, DeletingTheBoatLetsItsMarkAndRouteGo)
{
    CNavRoute* route = MakeRoute({{10, 20}, {10, 19}});
    route->Activate(boat, 1);
    CNavMarkBase* mark = route->MarkAt(1);
    ASSERT_EQ(boat->ActiveMark(), mark);
    // The mark and the route outlive the boat, so its deletion has to clear the mark's link to it,
    // end the blink on the plain symbol and leave the route inactive.
    delete boat;
    boat = nullptr;
    EXPECT_TRUE(mark->m_linkedBoat.IsEmpty());
    EXPECT_EQ(mark->m_symbolRop.load(), pf::Rop::SrcAnd);
    EXPECT_FALSE(route->IsActive());
}

} // namespace
