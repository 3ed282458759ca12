// Underway, through the real main frame, boat and console, the frame's one-second timer called
// once a "second": device values that stop arriving read "N/A" after the pass that finds a
// whole cycle without them, what a receiver marks void or simulated is never a fix, and
// dead reckoning that the watchdog starts goes on from the last course and speed.
#include "tests/console/ConsoleFixture.h"

#include "model/core/MessageBox.h"
#include "model/nmea/NmeaHintPoster.h"
#include "model/nmea/NmeaInput.h"
#include "tests/model/nmea/NmeaFakeBoat.h"
#include "tests/support/ScriptedMessageBoxes.h"

#include <atomic>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <set>
#include <string>
#include <thread>
#include <vector>

using namespace helmora::test;
using nmea_test::WithChecksum;

namespace {

constexpr double kKnot = 1.852; // km/h

// The sentences of a capture of the shared fixtures, in order.
std::vector<std::string> CaptureSentences(const std::filesystem::path& capture)
{
    std::vector<std::string> lines;
    std::ifstream in(capture);
    for (std::string line; std::getline(in, line);)
        if (!line.empty() && line[0] == '$')
            lines.push_back(line);
    return lines;
}

class ConsoleUnderway : public ConsoleManagerTest {
protected:
    void SetUp() override
    {
        ConsoleManagerTest::SetUp();
        ShowAll();
        Console().SetUpdatesEnabled(true);
        g_mainTimerTick = 0;
        m_input = std::make_unique<CNmeaInput>(boat->NmeaSink(), m_poster);
        // As start-up ends: the whole console once, the indicator at the frame's state.
        Console().OnUpdate(HINT_REFRESH_ALL, nullptr);
        Console().SetFixIndicator(m_frame->FixState());
    }

    void TearDown() override
    {
        m_input.reset();
        g_mainTimerTick = 0;
        ConsoleManagerTest::TearDown();
    }

    // One second of the main timer, and the boxes it posted shown, as the event loop shows
    // them between two ticks.
    void Tick()
    {
        m_frame->OnTimer(kMainTimerId);
        ScriptedMessageBoxes::DeliverPosted();
    }

    // A line from COM1, as the port's reading thread hands it to the input layer.
    void Receive(const std::string& line) { m_input->Feed(line, 1); }

    // A value as a device's sentence gives it: stored by the input layer's sink, its hint
    // posted.
    void DeviceSends(NavItem item, double value)
    {
        boat->NmeaSink().SetItemValue(item, value);
        PostUpdateHint(NavItemHint(item), boat->HintObject());
    }

    std::string Indicator() { return Text(kPaneFix); }

    ScriptedMessageBoxes m_boxes;
    CNmeaHintPoster m_poster;
    std::unique_ptr<CNmeaInput> m_input;
};

// Every row of the expiry table: a device value heard at the third second of a cycle is kept
// by that cycle's pass and gone ("N/A") at the next, its value held.
TEST_F(ConsoleUnderway, EveryDeviceItemReadsNotAvailableAtThePassAfterACycleWithoutIt)
{
    struct Row {
        NavItem item;
        int pane;
        double value;
        const char* shown;
    };
    const Row rows[] = {
        {NavItem::Stw, kPaneSow, 5.5 * kKnot, "5.5 kts"},
        {NavItem::Sog, kPaneSog, 6.0 * kKnot, "6.0 kts"},
        {NavItem::Heading, kPaneHdg, 55, "055 T"},
        {NavItem::Cog, kPaneCog, 60, "060 T"},
        {NavItem::Aws, kPaneAws, 12.5 * kKnot, "12.5 kts"},
        {NavItem::Awd, kPaneAwd, 300, "300 T"},
        {NavItem::Tws, kPaneTws, 14.0 * kKnot, "14.0 kts"},
        {NavItem::Twd, kPaneTwd, 280, "280 T"},
        {NavItem::Depth, kPaneDpt, 4.2, "4.2 m"},
        {NavItem::Drift, kPaneDft, 1.5 * kKnot, "1.5 kts"},
        {NavItem::Set, kPaneSet, 135, "135 T"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(NavItemName(row.item));
        ASSERT_EQ(g_mainTimerTick, 0);
        EXPECT_EQ(Text(row.pane), "N/A");
        for (int t = 1; t <= 2 * kMainTimerCycle; ++t) {
            if (t == 3)
                DeviceSends(row.item, row.value);
            Tick();
            if (t == 3 || t == kMainTimerCycle) {
                EXPECT_EQ(Text(row.pane), row.shown) << "second " << t;
                EXPECT_EQ(boat->ItemState(row.item), NAV_DATA_DEVICE) << "second " << t;
            }
            if (t == kMainTimerCycle + 1) {
                EXPECT_EQ(Text(row.pane), row.shown) << "nothing expires between the passes";
            }
        }
        EXPECT_EQ(Text(row.pane), "N/A");
        EXPECT_EQ(boat->ItemState(row.item), NAV_DATA_UNSET);
        EXPECT_DOUBLE_EQ(boat->ItemValue(row.item), row.value) << "the value is held";
    }
    EXPECT_EQ(m_boxes.Count(), 0u);
}

// A real instrument feed (B&G: heading, log, wind, depth and a GPS, the current computed from
// them) that falls silent: every pane it filled reads "N/A" once a pass finds a cycle without
// it, the computed current too, and the indicator says "No GPS".
TEST_F(ConsoleUnderway, ARealFeedThatFallsSilentLeavesEveryPaneItFilledNotAvailable)
{
    HELMORA_REQUIRE_FIXTURES(fixtures);
    const std::filesystem::path capture = fixtures / "nmea" / "bundg_zeus_9.log";
    if (!std::filesystem::exists(capture))
        GTEST_SKIP() << "bundg_zeus_9.log is not in the fixtures";
    const std::vector<std::string> lines = CaptureSentences(capture);
    ASSERT_GT(lines.size(), 1000u);
    const int filled[] = {kPaneSog, kPaneCog, kPaneSow, kPaneHdg, kPaneAws, kPaneAwd,
                          kPaneTws, kPaneTwd, kPaneDpt, kPaneSet, kPaneDft};
    // The capture spread over the first cycle's fourteen seconds.
    std::size_t next = 0;
    for (int t = 1; t <= kMainTimerCycle; ++t) {
        const std::size_t until = lines.size() * std::size_t(std::min(t, 14)) / 14;
        for (; next < until; ++next)
            Receive(lines[next]);
        Tick();
    }
    ASSERT_EQ(next, lines.size());
    EXPECT_EQ(Indicator(), "GPS OK");
    for (int pane : filled) {
        SCOPED_TRACE(pane);
        EXPECT_NE(Text(pane), "N/A");
        EXPECT_NE(Text(pane).find_first_of("0123456789"), std::string::npos) << Text(pane);
    }
    EXPECT_EQ(boat->ItemState(NavItem::Set), NAV_DATA_COMPUTED) << "ground and water track known";
    const LatLon last = boat->GetPosition();

    for (int t = 1; t <= kMainTimerCycle; ++t)
        Tick();
    for (int pane : filled) {
        SCOPED_TRACE(pane);
        EXPECT_EQ(Text(pane), "N/A");
    }
    for (int pane : {kPaneVmg, kPaneTtg, kPaneEta})
        EXPECT_EQ(Text(pane), "N/A") << "no speed to make good";
    EXPECT_EQ(Indicator(), "No GPS");
    EXPECT_EQ(boat->GetPosition(), last) << "the boat stays where the last fix put it";
    EXPECT_EQ(m_boxes.Count(), 0u) << "StartDRIfNoGPS is F";
}

// What a receiver marks void (RMC status V, GGA quality 0) or invents (GGA quality 8, mode
// S: a demonstration track) is no fix for the watchdog, the boat's position or the
// indicator: a GPS that lost its fix and repeats its last position reads as lost.
TEST_F(ConsoleUnderway, VoidAndSimulatedSentencesAreNoFix)
{
    const LatLon fixed(47.5, 122.25);
    const std::string good = WithChecksum("GPRMC,120000,A,4730.000,N,12215.000,W,6.0,060.0,010124,,");
    struct Case {
        const char* name;
        std::string lost; // sent every second of the second cycle, a little further on
    };
    const Case cases[] = {
        {"RMC status V", WithChecksum("GPRMC,120015,V,4731.000,N,12214.000,W,6.0,060.0,010124,,")},
        {"GGA quality 0", WithChecksum("GPGGA,120015,4731.000,N,12214.000,W,0,00,,,M,,M,,")},
        {"GGA quality 8 (a demonstration)",
         WithChecksum("GPGGA,214350,4023.8600,N,00339.1630,W,8,09,2.0,695.7,M,51.6,M,,")},
        {"RMC mode S", WithChecksum("GPRMC,214350,A,4023.8600,N,00339.1630,W,10.8,0.0,140605,2.5,W,S")},
        {"GLL status V, mode S", WithChecksum("GPGLL,4023.8600,N,00339.1630,W,214350,V,S")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_EQ(g_mainTimerTick, 0);
        for (int t = 1; t <= kMainTimerCycle; ++t) {
            Receive(good);
            Tick();
            EXPECT_EQ(Indicator(), "GPS OK") << "second " << t;
        }
        for (int t = 1; t <= kMainTimerCycle; ++t) {
            Receive(c.lost);
            Tick();
        }
        EXPECT_EQ(Indicator(), "No GPS");
        EXPECT_EQ(boat->GetPosition(), fixed);
        EXPECT_EQ(Text(kPaneSog), "N/A");
        EXPECT_EQ(Lat(kPaneBoat), fixed.FormatLatitude());
        EXPECT_EQ(Lon(kPaneBoat), fixed.FormatLongitude());
    }
    EXPECT_EQ(m_boxes.Count(), 0u);
}

// The Garmin's own capture in demonstration mode (GGA quality 8, RMC and GLL status V, mode
// S) played over three cycles: never a fix.
TEST_F(ConsoleUnderway, AReceiverInDemonstrationModeNeverMovesTheBoat)
{
    HELMORA_REQUIRE_FIXTURES(fixtures);
    const std::filesystem::path capture = fixtures / "nmea" / "garmin-geko201.log";
    if (!std::filesystem::exists(capture))
        GTEST_SKIP() << "garmin-geko201.log is not in the fixtures";
    const std::vector<std::string> lines = CaptureSentences(capture);
    const LatLon start = boat->GetPosition();
    std::set<std::string> shown;
    std::size_t next = 0;
    for (int t = 1; t <= 3 * kMainTimerCycle; ++t) {
        for (int k = 0; k < 12; ++k)
            Receive(lines[next++ % lines.size()]);
        Tick();
        shown.insert(Indicator());
    }
    EXPECT_GE(next, lines.size()) << "the whole capture, at least once";
    EXPECT_EQ(shown, std::set<std::string>{"No GPS"});
    EXPECT_EQ(boat->GetPosition(), start);
    EXPECT_EQ(boat->FixCount(), 0u);
    for (int pane : {kPaneSog, kPaneCog})
        EXPECT_EQ(Text(pane), "N/A");
}

// With StartDRIfNoGPS "T", the GPS that falls silent hands over to dead reckoning on the
// course and speed it gave last: what the panes show is simulated, not the GPS's.
TEST_F(ConsoleUnderway, DeadReckoningTheWatchdogStartsGoesOnFromTheLastCourseAndSpeed)
{
    g_pSettings->SetValue(AppSetting::StartDRIfNoGPS, "T");
    const std::string rmc = WithChecksum("GPRMC,120000,A,4730.000,N,12215.000,W,6.0,060.0,010124,,");
    for (int t = 1; t <= kMainTimerCycle; ++t) {
        Receive(rmc);
        Tick();
    }
    ASSERT_EQ(Text(kPaneSog), "6.0 kts");
    for (int t = 1; t <= kMainTimerCycle; ++t)
        Tick();
    EXPECT_EQ(Indicator(), "D.R.");
    ASSERT_EQ(m_boxes.Count(), 1u);
    EXPECT_EQ(m_boxes.Boxes()[0].caption, "No GPS");
    EXPECT_TRUE(boat->Simulating());
    EXPECT_EQ(boat->ItemState(NavItem::Sog), NAV_DATA_SIMULATED);
    EXPECT_EQ(boat->ItemState(NavItem::Cog), NAV_DATA_SIMULATED);
    Tick(); // the switch's own refresh
    EXPECT_EQ(Text(kPaneSog), "6.0 kts");
    EXPECT_EQ(Text(kPaneCog), "060 T");
}

// Dead reckoning through the real boat, its worker thread and the main timer, on a steady
// clock that reads 39 minutes since start-up (as the machine's does) and with sentences dated
// unlike it: from its first step on, the boat stands where the last fix put it plus the
// speed times the time since that fix, however the reckoning was started; the worker let
// through the gate at once (the clock read on the timer's thread slowed down to let it)
// finds its start already stamped. All along, the panes show the course and speed reckoned
// on, also once the GPS that went on sending course and speed falls silent.
TEST_F(ConsoleUnderway, DeadReckoningGoesOnBySpeedTimesTheTimeSinceTheLastFix)
{
    using namespace std::chrono_literals;
    std::atomic<std::int64_t> steadyMs{39 * 60 * 1000};
    std::atomic<bool> slowTimerThread{false};
    const std::thread::id timerThread = std::this_thread::get_id();
    boat->SetSteadyClock([&] {
        if (slowTimerThread && std::this_thread::get_id() == timerThread)
            std::this_thread::sleep_for(100ms);
        return steadyMs.load();
    });
    // The worker has taken its step at the clock's time (it steps about once a second).
    const auto stepped = [&] {
        for (int i = 0; i < 1000 && boat->m_lastDrTick.load() != std::uint32_t(steadyMs.load()); ++i)
            std::this_thread::sleep_for(10ms);
        return boat->m_lastDrTick.load() == std::uint32_t(steadyMs.load());
    };
    const LatLon fix(47.5, 122.25);
    const double kmh = 6.2 * kKnot;
    const std::string rmc = WithChecksum("GPRMC,093000,A,4730.000,N,12215.000,W,6.2,000.0,150398,,");
    struct Case {
        const char* name;
        bool watchdog;    // StartDRIfNoGPS: the watchdog starts it at the pass after a silent cycle
        int userAt;       // else the D.R. page's Enable at this second of the second cycle
        int gpsUntil;     // the GPS sends course and speed up to this second of the second cycle
    };
    const Case cases[] = {
        {"the watchdog's, after a silent cycle", true, 0, 0},
        {"the user's, 5 s into a silence", false, 5, 0},
        {"the user's, the GPS still sending, then silent", false, 3, 6},
    };
    boat->StartThreads();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        g_pSettings->SetValue(AppSetting::StartDRIfNoGPS, c.watchdog ? "T" : "F");
        ASSERT_EQ(g_mainTimerTick, 0);
        std::int64_t fixMs = 0;
        for (int t = 1; t <= kMainTimerCycle; ++t) {
            steadyMs += 1000;
            Receive(rmc);
            fixMs = steadyMs;
            Tick();
        }
        ASSERT_EQ(boat->GetPosition(), fix);
        ASSERT_EQ(Text(kPaneSog), "6.2 kts");
        bool firstStepSeen = false;
        for (int t = 1; t <= 3 * kMainTimerCycle; ++t) {
            steadyMs += 1000;
            slowTimerThread = !boat->Simulating();
            if (t == c.userAt) { // as the D.R. page's Enable does, the current its computed pair
                boat->SetSimulation(true, false);
                boat->HandBackToDerivation(NavItem::Set, NavItem::Drift);
            }
            if (t <= c.gpsUntil) {
                if (!boat->Simulating())
                    fixMs = steadyMs;
                Receive(rmc); // in dead reckoning its position refused, its course and speed taken
            }
            Tick();
            slowTimerThread = false;
            if (!boat->Simulating())
                continue;
            EXPECT_EQ(Text(kPaneSog), "6.2 kts") << "second " << t;
            EXPECT_EQ(Text(kPaneCog), "000 T") << "second " << t;
            if (!firstStepSeen) {
                firstStepSeen = true;
                ASSERT_TRUE(stepped()) << "second " << t;
                const double seconds = double(steadyMs - fixMs) / 1000;
                const auto moved = ComputeRangeBearing(fix, boat->GetPosition());
                EXPECT_NEAR(moved.distanceKm, kmh * seconds / 3600, 0.001) << "the first step, " << seconds << " s on";
            }
        }
        ASSERT_TRUE(firstStepSeen);
        EXPECT_EQ(Indicator(), "D.R.");
        ASSERT_TRUE(stepped());
        const double seconds = double(steadyMs - fixMs) / 1000;
        const auto moved = ComputeRangeBearing(fix, boat->GetPosition());
        EXPECT_NEAR(moved.distanceKm, kmh * seconds / 3600, 0.001) << seconds << " s on";
        EXPECT_NEAR(std::remainder(moved.bearingDeg, 360.0), 0, 0.01) << "due north";
        ProcessPendingHints(); // the worker's move
        EXPECT_EQ(Lat(kPaneBoat), boat->GetPosition().FormatLatitude());
        for (NavItem item : {NavItem::Cog, NavItem::Sog})
            EXPECT_EQ(boat->ItemState(item), NAV_DATA_SIMULATED) << NavItemName(item);

        // Back where the case began, the boxes answered.
        boat->SetSimulation(false, true);
        boat->SetPositionQuiet(fix);
        for (int i = 0; i < kNavItemCount; ++i)
            boat->SetItemState(NavItem(i), NAV_DATA_UNSET);
        m_frame->SetFixState(kFixGpsOk);
        g_mainTimerTick = 0;
        ScriptedMessageBoxes::DeliverPosted();
    }
    boat->StopThreads();
    ASSERT_EQ(m_boxes.Count(), 1u);
    EXPECT_EQ(m_boxes.Boxes()[0].caption, "No GPS");
}

// Every way a value loses its source leaves the panes at "N/A" and the symbol turned as for
// no value, the value held for dead reckoning: a device that falls silent, dead reckoning
// switched off (the program's way: the D.R. page's is the same call), a pair handed back to
// a derivation that has nothing to derive it from. Handed back where it can be derived, the
// pair reads the derived value.
TEST_F(ConsoleUnderway, AValueWithoutACurrentSourceReadsNotAvailableAndTurnsNoSymbol)
{
    auto* drawn = dynamic_cast<CNavBoat*>(boat);
    ASSERT_NE(drawn, nullptr);
    const auto sim = [&](NavItem item, double value) { SetItem(item, value, NAV_DATA_SIMULATED); };
    // Dead reckoning on 234 at 5 knots, no current: what the panes show.
    const auto reckoning = [&] {
        boat->SetSimulation(true, false);
        sim(NavItem::Heading, 234);
        sim(NavItem::Stw, 5 * kKnot);
        sim(NavItem::Cog, 234);
        sim(NavItem::Sog, 5 * kKnot);
        sim(NavItem::Set, 0);
        sim(NavItem::Drift, 0);
    };
    struct Pane {
        int pane;
        const char* before;
        const char* after;
    };
    struct Case {
        const char* name;
        std::function<void()> give, lose;
        std::vector<Pane> panes;
        double symbolBefore, symbolAfter;
        std::vector<std::pair<NavItem, double>> held;
    };
    const Case cases[] = {
        {"a device falls silent",
         [&] {
             for (auto [item, value] : {std::pair{NavItem::Heading, 234.0}, {NavItem::Cog, 230.0}, {NavItem::Set, 10.0},
                                        {NavItem::Drift, 0.5 * kKnot}, {NavItem::Depth, 4.2}, {NavItem::Twd, 280.0}})
                 DeviceSends(item, value);
         },
         [&] {
             for (int t = 1; t <= 2 * kMainTimerCycle; ++t)
                 Tick();
         },
         {{kPaneHdg, "234 T", "N/A"},
          {kPaneCog, "230 T", "N/A"},
          {kPaneSet, "010 T", "N/A"},
          {kPaneDft, "0.5 kts", "N/A"},
          {kPaneDpt, "4.2 m", "N/A"},
          {kPaneTwd, "280 T", "N/A"}},
         234,
         0,
         {{NavItem::Heading, 234}, {NavItem::Cog, 230}}},
        {"dead reckoning switched off",
         reckoning,
         [&] { boat->SetSimulation(false, true); },
         {{kPaneHdg, "234 T", "N/A"},
          {kPaneCog, "234 T", "N/A"},
          {kPaneSet, "000 T", "N/A"},
          {kPaneDft, "0.0 kts", "N/A"},
          {kPaneSog, "5.0 kts", "0.0 kts"}, // the boat stands still, as a device would say
          {kPaneSow, "5.0 kts", "0.0 kts"}},
         234,
         0,
         {{NavItem::Heading, 234}, {NavItem::Cog, 234}}},
        {"the heading handed back with nothing to derive it from",
         [&] {
             reckoning();
             DeviceSends(NavItem::Set, 90); // the current pair is half a device's: not known
         },
         [&] { boat->HandBackToDerivation(NavItem::Heading, NavItem::Stw); },
         {{kPaneHdg, "234 T", "N/A"}, {kPaneSow, "5.0 kts", "N/A"}, {kPaneCog, "234 T", "234 T"}},
         234,
         234, // the course, still simulated
         {{NavItem::Heading, 234}, {NavItem::Stw, 5 * kKnot}}},
        {"the course handed back with nothing to derive it from",
         [&] {
             reckoning();
             sim(NavItem::Heading, 200);
             DeviceSends(NavItem::Drift, 0.5 * kKnot);
         },
         [&] {
             boat->SetItemState(NavItem::Heading, NAV_DATA_NONE); // and no heading either
             boat->HandBackToDerivation(NavItem::Cog, NavItem::Sog);
         },
         {{kPaneCog, "234 T", "N/A"}, {kPaneSog, "5.0 kts", "N/A"}, {kPaneHdg, "200 T", "N/A"}},
         200,
         0,
         {{NavItem::Cog, 234}, {NavItem::Sog, 5 * kKnot}}},
        {"the current handed back and derived from the other two",
         [&] {
             reckoning();
             sim(NavItem::Cog, 270);
         },
         [&] { boat->HandBackToDerivation(NavItem::Set, NavItem::Drift); },
         {{kPaneSet, "000 T", "342 T"}, {kPaneDft, "0.0 kts", "3.1 kts"}},
         234,
         234,
         {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        boat->SetSimulation(false, true);
        for (int i = 0; i < kNavItemCount; ++i)
            boat->SetItemState(NavItem(i), NAV_DATA_UNSET);
        c.give();
        Tick();
        for (const Pane& p : c.panes)
            EXPECT_EQ(Text(p.pane), p.before) << "pane " << p.pane << " before";
        drawn->RecomputeHeadingShape();
        EXPECT_DOUBLE_EQ(drawn->SymbolAngle(), c.symbolBefore);

        c.lose();
        Tick();
        for (const Pane& p : c.panes)
            EXPECT_EQ(Text(p.pane), p.after) << "pane " << p.pane << " after";
        EXPECT_DOUBLE_EQ(drawn->SymbolAngle(), c.symbolAfter);
        for (const auto& [item, value] : c.held)
            EXPECT_DOUBLE_EQ(boat->ItemValue(item), value) << NavItemName(item) << ": dead reckoning starts from it";
    }
    boat->SetSimulation(false, true);
    EXPECT_EQ(m_boxes.Count(), 0u);
}

// The "No GPS" box left unanswered stops nothing: fixes 6' further north that come while it
// is open move the boat and the console within one tick, and the box goes by itself, with
// "GPS Information Received" in its place; the ticks after it go on following the fixes.
TEST_F(ConsoleUnderway, FixesThatComeBackWhileNoGpsIsOpenMoveTheBoatAndCloseTheBox)
{
    g_pSettings->SetValue(AppSetting::StartDRIfNoGPS, "T");
    const std::string before = WithChecksum("GPRMC,120000,A,4730.000,N,12215.000,W,6.0,000.0,010124,,");
    for (int t = 1; t <= kMainTimerCycle; ++t) {
        Receive(before);
        Tick();
    }
    for (int t = 1; t <= kMainTimerCycle; ++t)
        Tick();
    ASSERT_EQ(Indicator(), "D.R.");
    std::vector<RecordedMessageBox> open = m_boxes.OpenBoxes();
    ASSERT_EQ(open.size(), 1u);
    EXPECT_EQ(open[0].caption, "No GPS");

    const LatLon north(47.6, 122.25);
    const char* fixes[] = {"GPRMC,120031,A,4736.000,N,12215.000,W,6.0,000.0,010124,,",
                           "GPRMC,120032,A,4736.100,N,12215.000,W,6.0,000.0,010124,,"};
    Receive(WithChecksum(fixes[0]));
    Tick();
    EXPECT_EQ(Indicator(), "GPS OK");
    EXPECT_FALSE(boat->Simulating());
    EXPECT_EQ(boat->GetPosition(), north);
    EXPECT_EQ(Lat(kPaneBoat), north.FormatLatitude());
    open = m_boxes.OpenBoxes();
    ASSERT_EQ(open.size(), 1u) << "No GPS closed itself";
    EXPECT_EQ(open[0].caption, "GPS Information Received");
    EXPECT_TRUE(m_boxes.Boxes()[0].takenDown);

    Receive(WithChecksum(fixes[1]));
    Tick();
    EXPECT_EQ(Lat(kPaneBoat), LatLon(47.0 + 36.1 / 60, 122.25).FormatLatitude());
    EXPECT_EQ(m_boxes.Count(), 2u);
}

} // namespace
