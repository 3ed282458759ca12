// Single passes of the arrival watch with the scripted message boxes: when arrival is
// raised, what each answer queues, advancing along a route (also one that visits a mark
// twice), the end of the route, the blink, the man-overboard clock and the cross-track
// alarm; and a question answered after the mark was let go.
#include <chrono>
#include <string>

#include <gtest/gtest.h>

#include "model/core/AppSettings.h"
#include "model/core/MessageBox.h"
#include "model/core/NavClock.h"
#include "model/objects/NavMOB.h"
#include "model/core/UpdateHints.h"
#include "tests/model/vessel/VesselTestSupport.h"
#include "tests/support/ScriptedMessageBoxes.h"

namespace {

using navtest::Hint;
using pf::FakeSoundService;
using vesseltest::VesselFixture;

// Runs single passes of the boat's ArrivalWatch() and checks both the question the user sees and
// the hints left in the queue. A test places the boat with SetPositionQuiet, sets the answer the
// message box will give, runs a pass and then drains the queue through Queued(). The drain also
// carries out activate and deactivate requests, so a change of the active mark shows only after
// it. Setup code drains too, to get rid of the hints of activation. RouteArrival builds on this
// fixture with a route whose first mark is active.
class ArrivalWatch : public VesselFixture {
protected:
    // Drains the queue as the main timer does (requests acted on) and returns what was
    // delivered, of the codes asked for (requests 1105 and 1106 are delivered after their
    // action; 1107 is not delivered, its effect shows).
    std::vector<Hint> Queued(std::initializer_list<int> codes = {HINT_OBJECT_MOVED, HINT_ACTIVATE_REQUEST,
                                                                  HINT_DEACTIVATE_REQUEST})
    {
        // The recorder keeps what earlier drains delivered, so only the hints from this index on
        // belong to this call. They are returned in delivery order, and codes not asked for are
        // left out.
        const std::size_t before = recorder.hints.size();
        ProcessPendingHints();
        std::vector<Hint> out;
        for (std::size_t i = before; i < recorder.hints.size(); ++i)
            for (int code : codes)
                if (recorder.hints[i].code == code)
                    out.push_back(recorder.hints[i]);
        return out;
    }

    helmora::test::ScriptedMessageBoxes boxes;
};

// An east-going leg from (10, 20) to the mark at (10, 19).
constexpr LatLon kLegStart{10, 20};
// Longitudes count positive to the west, which is why going from 20 to 19 is eastward. At latitude
// 10 one degree of longitude is about 109.4 km.
constexpr LatLon kMark{10, 19};

TEST_F(ArrivalWatch, ArrivalIsRaisedInsideTheCircleOrPastThePerpendicularOnly)
{
    struct Case {
        const char* name;
        LatLon boat;
        bool arrives;
    };
    // The circle has a radius of 0.3704 km: 0.0035 degrees of longitude is 0.383 km and stays
    // outside, 0.003 degrees is 0.328 km and is inside. The two boats at latitude 10.02 are 2.2 km
    // off the leg, so for them only the side of the perpendicular decides.
    const Case cases[] = {
        {"far before the mark", {10, 19.5}, false},
        {"just outside the arrival circle", {10, 19.0035}, false},
        {"inside the arrival circle", {10, 19.003}, true},
        {"past the perpendicular, off the circle", {10.02, 18.99}, true},
        {"abreast but short of the perpendicular", {10.02, 19.001}, false},
        {"beside a leg going north, far from its mark", {10.5, 20.0001}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The case's name chooses its mark: with "north" in it the mark is at (11, 20) and the leg
        // runs north from the same start. Renaming a case can therefore change its geometry.
        const bool north = std::string(c.name).find("north") != std::string::npos;
        CNavMark* mark = MakeMark(north ? LatLon(11, 20) : kMark);
        mark->Activate(boat);
        // Set after Activate, so that the perpendicular is judged on this leg whatever start the
        // activation chose.
        boat->SetLegStart(kLegStart);
        boat->SetPositionQuiet(c.boat);
        Queued();
        // The count expected below is 0 or 1 for the case alone, so boxes recorded by the case
        // before must not carry over.
        boxes.Clear();
        boxes.Script({IDNO});
        boat->ArrivalWatch();
        EXPECT_EQ(boxes.Count(), c.arrives ? 1u : 0u) << boat->NavigationValues().bearingDifference.value;
        EXPECT_EQ(mark->m_arrived.load(), c.arrives);
        delete mark;
    }
}

TEST_F(ArrivalWatch, AMarkReachedIsDeactivatedOnYesAndAskedOnlyOnce)
{
    CNavMark* mark = MakeMark(kMark);
    mark->Activate(boat);
    boat->SetPositionQuiet(LatLon(10, 19.001));
    Queued();
    boxes.Script({IDNO});
    boat->ArrivalWatch();
    ASSERT_EQ(boxes.Count(), 1u);
    EXPECT_EQ(boxes.Last().caption, "Active Mark Reached");
    EXPECT_EQ(boxes.Last().text,
              "You are either within 0.37 km of the currently active mark or have passed this mark's perpendicular. "
              "Press <Yes> to deactivate this mark, press <No> to leave this mark active.");
    EXPECT_EQ(boxes.Last().type, MB_YESNO);
    EXPECT_EQ(Queued(), std::vector<Hint>{}) << "No queues nothing";
    // The boat has not moved and is still 0.11 km from the mark; m_arrived, set by the first pass,
    // is what keeps the question from coming again.
    boat->ArrivalWatch();
    EXPECT_EQ(boxes.Count(), 1u) << "arrived once";

    // Activated again, it is armed again; Yes lets it go.
    mark->Activate(boat);
    boxes.Script({IDYES});
    boat->ArrivalWatch();
    EXPECT_EQ(boxes.Count(), 2u);
    // This drain returns the request and also acts on it, so the checks that follow already see
    // the mark let go and the gate shut.
    EXPECT_EQ(Queued(), (std::vector<Hint>{{HINT_DEACTIVATE_REQUEST, static_cast<CNavObject*>(mark)}}));
    EXPECT_EQ(boat->ActiveMark(), nullptr);
    EXPECT_EQ(recorder.Count(HINT_OBJECT_DEACTIVATED, static_cast<CNavObject*>(mark)), 1);
    EXPECT_FALSE(boat->m_arrivalGate.IsOpen());
}

TEST_F(ArrivalWatch, NoArrivalWhileTheAlarmIsOffOrForAManOverboard)
{
    CNavMark* mark = MakeMark(kMark);
    mark->Activate(boat);
    boat->SetPositionQuiet(kMark);
    boat->m_alarmOn[ALARM_ARRIVAL] = false;
    boat->ArrivalWatch();
    EXPECT_EQ(boxes.Count(), 0u);
    // The mark is not flagged as arrived while the alarm is off, so it stays armed although the
    // boat is right on it.
    EXPECT_FALSE(mark->m_arrived);

    boat->m_alarmOn[ALARM_ARRIVAL] = true;
    auto* mob = g_pNavObjects->CreateNavObject<CNavMOB>();
    mob->InitNew(kMark);
    mob->Activate(boat);
    // The boat is exactly on the man-overboard position with the alarm on, so distance alone would
    // raise arrival. Several passes show that a later one does not raise it either.
    for (int i = 0; i < 3; ++i)
        boat->ArrivalWatch();
    EXPECT_EQ(boxes.Count(), 0u);
    EXPECT_FALSE(mob->m_arrived);
}

TEST_F(ArrivalWatch, TheManOverboardClockCountsWholeSecondsFromItsCreation)
{
    NavTime t = std::chrono::system_clock::from_time_t(1766329269);
    // The lambda holds t by reference, so it must be taken out of the clock again before t goes
    // out of scope; the last line of the test does that.
    SetNavClock([&t] { return t; });
    auto* mob = g_pNavObjects->CreateNavObject<CNavMOB>();
    mob->InitNew(LatLon(10, 19));
    mob->Activate(boat);
    boat->ArrivalWatch();
    EXPECT_EQ(mob->m_name, "Man Overboard - 00:00:00");
    EXPECT_EQ(mob->m_prevName, CNavMOB::kInitialName);
    for (int s = 1; s <= 7; ++s) {
        steadyMs += 1000;
        t += std::chrono::seconds(1);
        boat->ArrivalWatch();
    }
    EXPECT_EQ(mob->m_name, "Man Overboard - 00:00:07");
    // The wall clock jumps an hour (a time change): the count does not.
    t += std::chrono::hours(1);
    steadyMs += 1000;
    boat->ArrivalWatch();
    // The count follows steadyMs, which has advanced 8 x 1000 ms. Taken from the wall clock it
    // would read 01:00:07 here.
    EXPECT_EQ(mob->m_name, "Man Overboard - 00:00:08");
    // Hours beyond 99 are shown whole.
    steadyMs += std::int64_t(100) * 3600 * 1000;
    boat->ArrivalWatch();
    EXPECT_EQ(mob->m_name, "Man Overboard - 100:00:08");
    SetNavClock({});
}

TEST_F(ArrivalWatch, TheActiveMarkBlinksPassByPass)
{
    CNavMark* mark = MakeMark(LatLon(11, 19));
    mark->Activate(boat);
    boat->SetPositionQuiet(LatLon(10, 20));
    Queued();
    std::vector<pf::Rop> rops;
    for (int i = 0; i < 4; ++i) {
        boat->ArrivalWatch();
        rops.push_back(mark->m_symbolRop.load());
    }
    // A pass swaps the raster operation, beginning with SrcAnd, which is also the one a mark is
    // left with when it is let go.
    EXPECT_EQ(rops, (std::vector<pf::Rop>{pf::Rop::SrcAnd, pf::Rop::SrcInvert, pf::Rop::SrcAnd, pf::Rop::SrcInvert}));
    const auto queued = Queued({HINT_OBJECT_APPEARANCE_CHANGED});
    // Four passes leave four equal hints: the queue does not merge repeats for the same object.
    ASSERT_EQ(queued.size(), 4u);
    for (const Hint& h : queued)
        EXPECT_EQ(h, (Hint{HINT_OBJECT_APPEARANCE_CHANGED, static_cast<CNavObject*>(mark)}));
}

TEST_F(ArrivalWatch, TheCrossTrackAlarmIsRaisedBeyondItsLimitWhileOn)
{
    CNavMark* mark = MakeMark(kMark);
    mark->Activate(boat);
    boat->SetLegStart(kLegStart);
    boat->SetPositionQuiet(LatLon(10.01, 19.5)); // 1.1 km left of the leg
    boat->ArrivalWatch();
    EXPECT_FALSE(boat->m_alarmSignals.IsRaised(ALARM_XTE)) << "off";
    boat->m_alarmOn[ALARM_XTE] = true;
    boat->ArrivalWatch();
    EXPECT_TRUE(boat->m_alarmSignals.IsRaised(ALARM_XTE));
    boat->m_alarmSignals.Clear();
    // The boat is 0.01 x 111.12 = 1.11 km off the leg, beyond the 0.3704 km the limit starts with
    // but within 2 km. The signals were cleared first so that only this pass can raise one.
    boat->m_maxXte = 2.0f;
    boat->ArrivalWatch();
    EXPECT_FALSE(boat->m_alarmSignals.IsRaised(ALARM_XTE));
}

class RouteArrival : public ArrivalWatch {
protected:
    void SetUp() override
    {
        ArrivalWatch::SetUp();
        route = MakeRoute({{10, 20}, {10, 19}, {11, 19}});
        // Half a degree west of the first mark, about 55 km short of it, so a test starts well
        // before any arrival.
        boat->SetPositionQuiet(LatLon(10, 20.5));
        route->Activate(boat, 0);
        Queued();
    }
    // The boat at the active mark, one pass.
    void ArriveAt(int index)
    {
        // Standing on the mark makes the distance zero, so arrival holds whatever the leg; index
        // has to be that of the active mark. The pass only queues its request, and the caller must
        // drain with Queued() before the next mark is active.
        boat->SetPositionQuiet(route->MarkAt(index)->GetPosition());
        boat->ArrivalWatch();
    }
    CNavRoute* route = nullptr;
};

TEST_F(RouteArrival, YesActivatesTheNextWaypointAndNoKeepsThisOne)
{
    boxes.Script({IDNO});
    ArriveAt(0);
    ASSERT_EQ(boxes.Count(), 1u);
    EXPECT_EQ(boxes.Last().caption, "Advance To Next Waypoint?");
    EXPECT_EQ(boxes.Last().text,
              "You are either within 0.37 km of your currently active waypoint or have passed this waypoint's "
              "perpendicular. Would you like to make the next waypoint in the route active?");
    // Unlike No for a single mark, which queues nothing, No on a route queues a move of the boat.
    // Yes, further down, queues the activation alone.
    EXPECT_EQ(Queued(), (std::vector<Hint>{{HINT_OBJECT_MOVED, boat->HintObject()}}));
    EXPECT_EQ(boat->ActiveMark(), route->MarkAt(0)) << "declined: the waypoint stays";

    // The first arrival left the flag set; without this reset the second pass would ask nothing.
    route->MarkAt(0)->m_arrived = false;
    boxes.Script({IDYES});
    ArriveAt(0);
    EXPECT_EQ(Queued(), (std::vector<Hint>{{HINT_ACTIVATE_REQUEST, static_cast<CNavObject*>(route->MarkAt(1))}}));
    EXPECT_EQ(boat->ActiveMark(), route->MarkAt(1));
    EXPECT_EQ(boat->ActiveRoute(), route);
    EXPECT_TRUE(boat->m_arrivalGate.IsOpen());
}

TEST_F(RouteArrival, TheLastWaypointAsksOnlyWhetherTheRouteEnds)
{
    // Index 2 is the last of three marks, so there is no next waypoint to offer and the question
    // about the end of the route takes its place.
    route->Activate(boat, 2);
    Queued();
    boxes.Script({IDYES});
    ArriveAt(2);
    ASSERT_EQ(boxes.Count(), 1u);
    EXPECT_EQ(boxes.Last().caption, "End of Route");
    EXPECT_EQ(boxes.Last().text, "You have reached the end of the route. Do you want to deactivate this route?");
    Queued();
    EXPECT_EQ(boat->ActiveRoute(), nullptr);
    EXPECT_EQ(boat->ActiveMark(), nullptr);
    EXPECT_FALSE(route->IsActive());
}

TEST_F(RouteArrival, TurningWithoutPromptingBeepsThreeTimesAndAdvances)
{
    int beeps = 0;
    // Only the first hook, the beep, is filled in; the second stays empty.
    SetVesselHooks({[&beeps] { ++beeps; }, {}});
    g_pSettings->SetValue(AppSetting::AutopilotTurnWithoutPrompting, "T");
    ArriveAt(0);
    EXPECT_EQ(boxes.Count(), 0u);
    EXPECT_EQ(beeps, 3);
    Queued();
    EXPECT_EQ(boat->ActiveMark(), route->MarkAt(1));
}

TEST_F(RouteArrival, TheArrivalSoundPlaysAsItsModeSaysAndStopsAfterTheQuestion)
{
    const std::string wav = WriteWav("WPArrive.wav");
    struct Case {
        int mode;
        std::vector<FakeSoundService::Event::Kind> events;
    };
    // With no sound a Stop stands where the play event would be, so in each mode exactly one event
    // comes before the question and one after it.
    const Case cases[] = {
        {ALARM_SOUND_NONE, {FakeSoundService::Event::Stop, FakeSoundService::Event::Stop}},
        {ALARM_SOUND_ONCE, {FakeSoundService::Event::PlayOnce, FakeSoundService::Event::Stop}},
        {ALARM_SOUND_CONTINUOUS, {FakeSoundService::Event::PlayLoop, FakeSoundService::Event::Stop}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        boat->m_alarmSound[ALARM_ARRIVAL] = c.mode;
        route->MarkAt(0)->m_arrived = false;
        sound->Clear();
        std::size_t soundsAtBox = 0;
        // The responder runs while the box is open, so it sees the sound events as they stand
        // before the answer is given.
        boxes.SetResponder([&](const helmora::test::RecordedMessageBox&) {
            soundsAtBox = sound->Events().size();
            return IDNO;
        });
        const std::size_t before = boxes.Count();
        ArriveAt(0);
        EXPECT_EQ(boxes.Count(), before + 1) << "the question comes whatever the sound";
        std::vector<FakeSoundService::Event::Kind> kinds;
        for (const auto& e : sound->Events())
            kinds.push_back(e.kind);
        EXPECT_EQ(kinds, c.events);
        EXPECT_EQ(soundsAtBox, 1u) << "the sound starts before the question, stops after it";
        if (c.mode != ALARM_SOUND_NONE) {
            EXPECT_EQ(sound->Events()[0].path, wav);
        }
        EXPECT_EQ(boat->m_currentAlarm, ALARM_ARRIVAL);
    }
}

TEST_F(RouteArrival, AQuestionAnsweredAfterTheMarkWasLetGoActsOnNothing)
{
    // While the question is open the user deactivates the route on the GUI thread (here,
    // inside the box): the arrival watch holds no lock then, so nothing waits.
    boxes.SetResponder([this](const helmora::test::RecordedMessageBox&) {
        // The mark is gone by the time Yes is returned. The pass has to look again after the box
        // closes, or it would request the second waypoint of a route no longer active.
        route->Deactivate(boat);
        return IDYES;
    });
    ArriveAt(0);
    EXPECT_EQ(boxes.Count(), 1u);
    EXPECT_EQ(boat->ActiveMark(), nullptr);
    EXPECT_EQ(PendingHintCount(), 0) << "nothing queued, not even the blink";
    EXPECT_FALSE(boat->m_arrivalGate.IsOpen());
    EXPECT_EQ(route->MarkAt(0)->m_symbolRop.load(), pf::Rop::SrcAnd) << "not blinked after it was let go";
}

TEST_F(RouteArrival, ARoundTripEndsAtItsLastMarkNotAtItsFirst)
{
    // A - B - C - A: the last mark is the first one again.
    route->InsertMark(route->MarkAt(0));
    // A mark and its route know each other: InsertMark enters the mark in the route, AddOwnerRef
    // tells the mark of its owner. Index 0 and index 3 now give the same object.
    route->MarkAt(0)->AddOwnerRef(route);
    ASSERT_EQ(route->MarkCount(), 4);
    boxes.SetResponder([](const helmora::test::RecordedMessageBox&) { return IDYES; });
    for (int index = 0; index < 3; ++index) {
        SCOPED_TRACE(index);
        ArriveAt(index);
        Queued();
        // On the last turn this compares with the mark at index 3, which is also the one at index
        // 0, so the pointer cannot tell the two visits apart. The leg start checked after the loop
        // does.
        ASSERT_EQ(boat->ActiveMark(), route->MarkAt(index + 1));
        EXPECT_EQ(boxes.Last().caption, "Advance To Next Waypoint?");
    }
    // Back at A, the fourth mark: its leg comes from C.
    boat->SetPositionQuiet(LatLon(10.5, 19.5));
    EXPECT_EQ(boat->NavigationValues().legStart, route->MarkAt(2)->GetPosition());
    // The mark was already reached at index 0 and asks again only because activation armed it
    // anew. That the end of the route is announced shows that the place in the route counts, not
    // the mark's identity.
    ArriveAt(3);
    EXPECT_EQ(boxes.Last().caption, "End of Route");
    Queued();
    EXPECT_EQ(boat->ActiveRoute(), nullptr);
}

} // namespace
