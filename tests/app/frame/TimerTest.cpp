// The main frame's one-second timer over the program's real boat: the fix watchdog and its
// automatic dead reckoning, device-data expiry, the automatic save and the hint queue's
// cadence. OnTimer(0) is called directly, one call a second.
#include "tests/app/frame/ModelFrameFixture.h"

#include "model/core/MessageBox.h"
#include "model/core/UpdateHints.h"
#include "model/objects/NavObjectManager.h"
#include "model/vessel/NavBoat.h"
#include "model/vessel/NavVesselBase.h"

#include <algorithm>
#include <chrono>
#include <functional>
#include <string>
#include <vector>

namespace helmora::test {
namespace {

using TimerTest = ModelFrameTest;

// Each row runs `ticks` seconds from the program's start; before tick t a fix arrives when
// fixBefore(t). HINT_OBJECT_MOVED heard on a cycle's last tick is the boat's re-set: that
// tick drains nothing, so the fixes' own queued moves never arrive on it.
TEST_F(TimerTest, FixWatchdogTable)
{
    struct Case {
        const char* name;
        const char* startDR;
        bool userDeadReckoning;               // switched on as the D.R. page does
        int userStopsBefore;                  // the tick before which the user ends it (0: never)
        std::function<bool(int)> fixBefore;
        int ticks;
        std::vector<int> indicator;           // the states shown after creation
        std::vector<std::string> boxes;
        std::vector<int> resetTicks;          // the ticks that re-set the boat
        std::vector<std::string> sheet;
        bool simulatingAtEnd;
        // The ticks that delivered HINT_REFRESH_ALL: the boat's own switch of the simulation
        // queues one (heard on the next tick), the end of dead reckoning broadcasts one at once.
        std::vector<int> refreshTicks;
    };
    const std::vector<std::string> drSheet = {"ShowProperties object - force", "SetShown 1",
                                              "SetActivePageByIndex 2", "RefreshDeadReckoningPage"};
    const Case cases[] = {
        {"no fixes, F: No GPS from the start, one re-set, no box", "F", false, 0, [](int) { return false; }, 45,
         {}, {}, {15}, {}, false, {}},
        {"no fixes, T: dead reckoning at 15 and one box", "T", false, 0, [](int) { return false; }, 45, {2},
         {"No GPS"}, {15}, drSheet, true, {16}},
        {"fixes from tick 3: GPS OK from 3", "T", false, 0, [](int t) { return t >= 3; }, 45, {0}, {}, {}, {},
         false, {}},
        {"fixes after the watchdog's dead reckoning: it ends once", "T", false, 0, [](int t) { return t >= 18; },
         45, {2, 0}, {"No GPS", "GPS Information Received"}, {15}, drSheet, false, {16, 18, 19}},
        {"the user's dead reckoning stays on", "T", true, 0, [](int) { return true; }, 45, {2}, {}, {}, {}, true,
         {}},
        // The user's dead reckoning from the start, ended later with no fix: D.R. to No GPS at
        // the next cycle's end, no box, no re-set, no dead reckoning of the watchdog's.
        {"the user's dead reckoning ended after the first cycle, T: 2 to 1, no box", "T", true, 20,
         [](int) { return false; }, 45, {2, 1}, {}, {}, {}, false, {20}},
        {"the user's dead reckoning ended within the first cycle, T: 2 to 1 at 15, no box", "T", true, 8,
         [](int) { return false; }, 45, {2, 1}, {}, {}, {}, false, {8}},
        {"fixes that stop after the first cycle, F: the stopped branch once", "F", false, 0,
         [](int t) { return t <= 15; }, 60, {0, 1}, {}, {30}, {}, false, {}},
        {"fixes that stop after the first cycle, T", "T", false, 0, [](int t) { return t <= 15; }, 60, {0, 1, 2},
         {"No GPS"}, {30}, drSheet, true, {31}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TearDown();
        SetUp();
        g_pSettings->SetValue(AppSetting::StartDRIfNoGPS, c.startDR);
        if (c.userDeadReckoning)
            boat->SetSimulation(true, false);
        ProcessPendingHints();
        Console()->updates.clear();
        m_boxes.Clear();
        EXPECT_EQ(Frame().FixState(), kFixNoGps);

        std::vector<int> resets, refreshes;
        for (int t = 1; t <= c.ticks; ++t) {
            if (t == c.userStopsBefore)
                boat->SetSimulation(false, true);  // as the D.R. page ends it
            if (c.fixBefore(t))
                Fix();
            const std::size_t before = Console()->updates.size();
            Tick();
            for (std::size_t i = before; i < Console()->updates.size(); ++i)
                if (Console()->updates[i].first == HINT_REFRESH_ALL)
                    refreshes.push_back(t);
            if (t % kMainTimerCycle == 0) {
                EXPECT_EQ(g_mainTimerTick, 0);
                for (std::size_t i = before; i < Console()->updates.size(); ++i)
                    if (Console()->updates[i].first == HINT_OBJECT_MOVED)
                        resets.push_back(t);
            }
        }
        EXPECT_EQ(Console()->indicatorStates, c.indicator);
        EXPECT_EQ(Frame().FixState(), c.indicator.empty() ? kFixNoGps : c.indicator.back());
        EXPECT_EQ(Captions(), c.boxes);
        EXPECT_EQ(resets, c.resetTicks);
        EXPECT_EQ(SheetCalls(), c.sheet);
        EXPECT_EQ(boat->Simulating(), c.simulatingAtEnd);
        EXPECT_EQ(refreshes, c.refreshTicks);
    }
}

TEST_F(TimerTest, BoxesCarryTheirIconsAndTexts)
{
    g_pSettings->SetValue(AppSetting::StartDRIfNoGPS, "T");
    for (int t = 1; t <= 15; ++t)
        Tick();
    Fix();
    Tick();
    const std::vector<RecordedMessageBox> boxes = m_boxes.Boxes();
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_EQ(boxes[0].caption, "No GPS");
    EXPECT_EQ(boxes[0].type, MB_OK | MB_ICONWARNING);
    EXPECT_EQ(boxes[0].text,
              "Helmora has not received position input from your GPS. Either you do not have a GPS connected to "
              "your system or your GPS (or connection) is malfunctioning. Helmora is automatically turning on the "
              "Simulator (Dead Reckoning Module).");
    EXPECT_EQ(boxes[1].caption, "GPS Information Received");
    EXPECT_EQ(boxes[1].type, MB_OK | MB_ICONINFORMATION);
    EXPECT_EQ(boxes[1].text,
              "Position input received from GPS. Turning off the Simulation Module (Dead Reckoning).");
    // The watchdog switches device positions back on with the simulation off.
    EXPECT_FALSE(boat->Simulating());
    EXPECT_TRUE(boat->m_acceptDevicePosition.load());
}

// The watchdog's boxes come up after the pass that raised them and stay open, unanswered,
// while the ticks go on: a further cycle without fixes asks nothing again, the fix that
// comes back is taken on the next tick, which takes "No GPS" down and tells of the fixes; a
// stop of the fixes after that takes that box down in its turn.
TEST_F(TimerTest, TicksGoOnWhileTheWatchdogsBoxesAreOpenAndEachGoesWithItsCause)
{
    g_pSettings->SetValue(AppSetting::StartDRIfNoGPS, "T");
    for (int t = 1; t <= kMainTimerCycle; ++t)
        Frame().OnTimer(kMainTimerId);
    EXPECT_EQ(Frame().FixState(), kFixDeadReckoning);
    EXPECT_EQ(m_boxes.Count(), 0u) << "never shown inside the pass";
    ScriptedMessageBoxes::DeliverPosted();
    ASSERT_EQ(m_boxes.OpenBoxes().size(), 1u);
    EXPECT_EQ(m_boxes.OpenBoxes()[0].caption, "No GPS");

    for (int t = 1; t <= kMainTimerCycle + 3; ++t)
        Tick();
    EXPECT_EQ(m_boxes.Count(), 1u) << "the same question is not asked twice";
    EXPECT_EQ(std::count(Sheet()->calls.begin(), Sheet()->calls.end(), "SetActivePageByIndex 2"), 1);

    const int tickBefore = g_mainTimerTick;
    const LatLon back(47.6, 122.3);
    boat->SetPositionFromFix(back);
    Tick();
    EXPECT_EQ(g_mainTimerTick, tickBefore + 1);
    EXPECT_FALSE(boat->Simulating());
    EXPECT_EQ(boat->GetPosition(), back);
    EXPECT_EQ(Frame().FixState(), kFixGpsOk);
    std::vector<RecordedMessageBox> boxes = m_boxes.Boxes();
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_TRUE(boxes[0].takenDown) << "No GPS closes itself";
    EXPECT_FALSE(boxes[0].open);
    EXPECT_EQ(boxes[1].caption, "GPS Information Received");
    EXPECT_TRUE(boxes[1].open);

    // Fixes stop again: the stale "GPS Information Received" goes, "No GPS" comes once.
    while (g_mainTimerTick != 0)
        Tick();
    for (int t = 1; t <= kMainTimerCycle; ++t)
        Tick();
    boxes = m_boxes.Boxes();
    ASSERT_EQ(boxes.size(), 3u);
    EXPECT_TRUE(boxes[1].takenDown);
    EXPECT_EQ(boxes[2].caption, "No GPS");
    ASSERT_EQ(m_boxes.OpenBoxes().size(), 1u);
}

// Any box of a pass with nothing to choose (here the automatic save's failure box) comes up
// after the pass, and the ticks after it run while it is open.
TEST_F(TimerTest, ABoxRaisedInsideAPassComesUpAfterItAndTheTicksGoOn)
{
    NavObjectManagerHooks hooks = CurrentNavObjectManagerHooks();
    hooks.saveState = [] {
        FormattedMessageBox("Save Failure", MB_OK | MB_ICONWARNING, "%s", "The disk is full.");
    };
    SetNavObjectManagerHooks(std::move(hooks));
    g_pNavObjects->m_lastSave = std::chrono::steady_clock::now() - std::chrono::hours(2);
    int marker = 0;
    for (int t = 1; t <= kMainTimerCycle; ++t)
        Frame().OnTimer(kMainTimerId);
    EXPECT_EQ(m_boxes.Count(), 0u);
    ScriptedMessageBoxes::DeliverPosted();
    ASSERT_EQ(m_boxes.OpenBoxes().size(), 1u);
    EXPECT_EQ(m_boxes.OpenBoxes()[0].caption, "Save Failure");
    PostUpdateHint(HINT_BOAT_DEPTH, &marker);
    Tick();
    EXPECT_EQ(g_mainTimerTick, 1);
    EXPECT_EQ(ConsoleHints(HINT_BOAT_DEPTH), 1) << "the queue is drained with the box open";
}

// Without a boat the timer still drains the queue and saves; the watchdog is skipped.
TEST_F(TimerTest, NoBoatSkipsTheWatchdog)
{
    g_pBoat = nullptr;
    g_pSettings->SetValue(AppSetting::StartDRIfNoGPS, "T");
    for (int t = 1; t <= 2 * kMainTimerCycle; ++t)
        Frame().OnTimer(kMainTimerId);
    EXPECT_TRUE(Console()->indicatorStates.empty());
    EXPECT_EQ(m_boxes.Count(), 0u);
    g_pBoat = boat;
}

TEST_F(TimerTest, DeviceDataExpireOnTheCyclesLastTick)
{
    // Depth from a device that stopped; the wind speed from one that still sends.
    boat->SetItemState(NavItem::Depth, NAV_DATA_DEVICE);
    boat->SetItemState(NavItem::Aws, NAV_DATA_DEVICE);
    ++boat->m_items[std::size_t(NavItem::Aws)].m_received;
    ProcessPendingHints();
    Console()->updates.clear();
    for (int t = 1; t < kMainTimerCycle; ++t)
        Frame().OnTimer(kMainTimerId);
    EXPECT_EQ(boat->ItemState(NavItem::Depth), NAV_DATA_DEVICE);
    Frame().OnTimer(kMainTimerId);
    EXPECT_EQ(boat->ItemState(NavItem::Depth), NAV_DATA_UNSET);
    EXPECT_EQ(boat->ItemState(NavItem::Aws), NAV_DATA_DEVICE);
    EXPECT_EQ(boat->ItemReceivedCount(NavItem::Aws), 0u);
    // A whole further cycle: the depth's hint came once, the wind speed's not at all.
    for (int t = 1; t < kMainTimerCycle; ++t)
        Frame().OnTimer(kMainTimerId);
    EXPECT_EQ(ConsoleHints(HINT_BOAT_DEPTH), 1);
    EXPECT_EQ(ConsoleHints(HINT_BOAT_APPARENT_WIND_SPEED), 0);
    // Nothing received in the second cycle: now the wind speed goes too.
    Frame().OnTimer(kMainTimerId);
    EXPECT_EQ(boat->ItemState(NavItem::Aws), NAV_DATA_UNSET);
    EXPECT_EQ(ConsoleHints(HINT_BOAT_APPARENT_WIND_SPEED), 1);
}

TEST(TimerItemHints, EachExpiringItemHasItsHint)
{
    struct Row {
        NavItem item;
        int hint;
    };
    const Row rows[] = {
        {NavItem::Stw, HINT_BOAT_MOTION_DATA},
        {NavItem::Sog, HINT_BOAT_MOTION_DATA},
        {NavItem::Heading, HINT_BOAT_MOTION_DATA},
        {NavItem::Cog, HINT_BOAT_MOTION_DATA},
        {NavItem::Aws, HINT_BOAT_APPARENT_WIND_SPEED},
        {NavItem::Awd, HINT_BOAT_APPARENT_WIND_DIRECTION},
        {NavItem::Tws, HINT_BOAT_TRUE_WIND_SPEED},
        {NavItem::Twd, HINT_BOAT_TRUE_WIND_DIRECTION},
        {NavItem::Depth, HINT_BOAT_DEPTH},
        {NavItem::Drift, HINT_BOAT_MOTION_DATA},
        {NavItem::Set, HINT_BOAT_MOTION_DATA},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(NavItemName(r.item));
        EXPECT_TRUE(ItemExpires(r.item));
        EXPECT_EQ(NavItemHint(r.item), r.hint);
    }
    EXPECT_FALSE(ItemExpires(NavItem::Variation));
}

TEST_F(TimerTest, AutosaveOnlyOnTheCyclesLastTick)
{
    int saves = 0;
    NavObjectManagerHooks hooks = CurrentNavObjectManagerHooks();
    hooks.saveState = [&] { ++saves; };
    SetNavObjectManagerHooks(std::move(hooks));
    for (int cycle = 0; cycle < 2; ++cycle) {
        g_pNavObjects->m_lastSave = std::chrono::steady_clock::now() - std::chrono::hours(2);
        for (int t = 1; t < kMainTimerCycle; ++t)
            Frame().OnTimer(kMainTimerId);
        EXPECT_EQ(saves, cycle);
        Frame().OnTimer(kMainTimerId);
        EXPECT_EQ(saves, cycle + 1);
    }
    // Within the interval nothing is saved.
    for (int t = 1; t <= kMainTimerCycle; ++t)
        Frame().OnTimer(kMainTimerId);
    EXPECT_EQ(saves, 2);
}

TEST_F(TimerTest, HintPostedBeforeTheLastTickArrivesOnTheNextCyclesFirst)
{
    int marker = 0;
    for (int t = 1; t < kMainTimerCycle; ++t)
        Frame().OnTimer(kMainTimerId);
    PostUpdateHint(HINT_BOAT_DEPTH, &marker);
    Frame().OnTimer(kMainTimerId);  // the last tick drains nothing
    EXPECT_EQ(PendingHintCount(), 1);
    EXPECT_EQ(ConsoleHints(HINT_BOAT_DEPTH), 0);
    Frame().OnTimer(kMainTimerId);
    EXPECT_EQ(g_mainTimerTick, 1);
    EXPECT_EQ(PendingHintCount(), 0);
    EXPECT_EQ(ConsoleHints(HINT_BOAT_DEPTH), 1);
}

TEST_F(TimerTest, StartRunsOnePassAndSetsTheSecondTimer)
{
    int marker = 0;
    PostUpdateHint(HINT_BOAT_DEPTH, &marker);
    Frame().StartMainTimer();
    EXPECT_EQ(g_mainTimerTick, 1);
    EXPECT_EQ(ConsoleHints(HINT_BOAT_DEPTH), 1);
    EXPECT_TRUE(Frame().Timers().IsRunning(kMainTimerId));
    EXPECT_EQ(Frame().Timers().PeriodMs(kMainTimerId), kMainTimerPeriodMs);
    // The window timer calls the handler.
    ASSERT_TRUE(PumpUntil([] { return g_mainTimerTick >= 2; }, std::chrono::seconds(5)));
}

} // namespace
} // namespace helmora::test
