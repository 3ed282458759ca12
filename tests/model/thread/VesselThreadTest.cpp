// The boat under its threads, for the thread sanitizer: the five workers stopped while a
// box is open and a sound plays; device input, dead reckoning and the arrival watch running
// while this thread (standing for the GUI thread) edits, activates and deletes objects; the
// pause gates as states. Plain std::thread, a fake sound and a fake box backend, no Qt
// event loop.
#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "model/core/AppSettings.h"
#include "model/core/MessageBox.h"
#include "model/vessel/NavBoat.h"
#include "model/objects/NavBoundary.h"
#include "model/objects/NavBoundaryCircle.h"
#include "model/objects/NavBoundaryMark.h"
#include "model/objects/NavChartView.h"
#include "model/objects/NavMOB.h"
#include "model/objects/NavMark.h"
#include "model/objects/NavObjectManager.h"
#include "model/objects/NavRangeBearing.h"
#include "model/objects/NavRangeBearingMark.h"
#include "model/objects/NavRoute.h"
#include "model/objects/NavTrack.h"
#include "model/core/PauseGate.h"
#include "model/core/UpdateHints.h"
#include "platform/services/SoundFake.h"
#include "tests/support/TestEnv.h"

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// Pixel = 1000 per degree around (10 N, 20 W).
class LinearView : public INavChartView {
public:
    pf::Point LatLonToViewPixel(const LatLon& p) const override
    {
        return {std::int32_t((20 - p.longitude) * 1000), std::int32_t((10 - p.latitude) * 1000)};
    }
    void SetHitLeg(CNavMarkBase*, CNavMarkBase*) override {}
};

// Boxes as a modal box would hold its thread: open until the shutdown answers them (there
// is no application object here, so a worker's box is shown on the worker itself).
class HeldBoxes final : public IMessageBoxBackend {
public:
    int Show(const MessageBoxRequest& request) override
    {
        ++open;
        ++shown;
        while (!IsMessageBoxShutdown() && !release)
            std::this_thread::sleep_for(2ms);
        --open;
        return EscapeAnswer(request.type);
    }
    std::atomic<int> open{0}, shown{0};
    std::atomic<bool> release{false};
};

class VesselThreads : public ::testing::Test {
protected:
    void SetUp() override
    {
        ResetUpdateHintQueue();
        SetHintBroadcastShutdown(false);
        manager = std::make_unique<CNavObjectManager>(false);
        view = manager->RegisterView(&chart);
        sound = std::make_shared<pf::FakeSoundService>();
        previousSound = pf::SetSoundService(sound);
        boxes = std::make_shared<HeldBoxes>();
        previousBoxes = SetMessageBoxBackend(boxes);
        boat = dynamic_cast<CNavBoat*>(CreateOrFindBoat());
        ASSERT_NE(boat, nullptr);
        boat->SetPositionQuiet(LatLon(10, 20));
    }
    void TearDown() override
    {
        boxes->release = true;
        manager.reset(); // the boat first, its threads stopped
        g_pBoat = nullptr;
        pf::SetSoundService(previousSound);
        SetMessageBoxBackend(previousBoxes);
        SetMessageBoxShutdown(false);
        SetHintBroadcastShutdown(false);
        ResetUpdateHintQueue();
    }
    // A sound file for the boundary alarm, so that its sound plays (and is held).
    void BoundarySoundFile()
    {
        wavDir = CAppSettings::DefaultValue(AppSetting::LoadSaveDirectory);
        std::filesystem::create_directories(wavDir);
        std::ofstream(wavDir + "BBOUND.WAV") << "RIFF";
    }
    template <class T>
    T* Make()
    {
        return manager->CreateNavObject<T>();
    }
    CNavBoundary* MakeBoundary(LatLon a, LatLon b)
    {
        auto* boundary = Make<CNavBoundary>();
        for (LatLon p : {a, b}) {
            auto* mark = Make<CNavBoundaryMark>();
            mark->InitNew(CNavObjRef(static_cast<CNavObject*>(boundary)), p);
            boundary->InsertMark(mark);
        }
        return boundary;
    }

    LinearView chart;
    int view = -1;
    std::unique_ptr<CNavObjectManager> manager;
    std::shared_ptr<pf::FakeSoundService> sound;
    std::shared_ptr<pf::SoundService> previousSound;
    std::shared_ptr<HeldBoxes> boxes;
    std::shared_ptr<IMessageBoxBackend> previousBoxes;
    CNavBoat* boat = nullptr;
    std::string wavDir;
};

TEST_F(VesselThreads, StopReturnsWithEveryThreadRunningABoxOpenAndASoundPlaying)
{
    // Every function on: simulation, log, track, an active mark the boat has reached (its
    // question stays open), a boundary crossing whose sound is played once and held.
    boat->SetLogPath("/dev/null");
    boat->SetLogging(true);
    boat->SetSimulation(true, true);
    boat->StartStopTrack(true, false, true, false, 0, 1, 0, false, 0);
    auto* mark = Make<CNavMark>();
    mark->InitNew(CNavObjRef(), LatLon(10, 20.0001), true);
    mark->Activate(boat);
    boat->StartThreads();
    ASSERT_TRUE(boat->ThreadsRunning());
    auto deadline = Clock::now() + 10s;
    while (boxes->open.load() == 0 && Clock::now() < deadline)
        std::this_thread::sleep_for(2ms);
    ASSERT_EQ(boxes->open.load(), 1) << "the arrival question is open";

    // Then the boat crosses a boundary: its sound is played once and held. (Raised only
    // now: the arrival alarm without sound stops whatever sounds before it asks, the boat
    // having one sound at a time.)
    BoundarySoundFile();
    boat->m_alarmSound[ALARM_BOUNDARY] = ALARM_SOUND_ONCE;
    sound->Hold(true);
    boat->m_alarmObjects.Set(ALARM_BOUNDARY, {1, "Reef", AlarmObjectKind::Boundary});
    boat->m_alarmSignals.Raise(ALARM_BOUNDARY);
    ASSERT_TRUE(sound->WaitUntilWaiting(10s)) << "the boundary alarm's sound plays";
    EXPECT_EQ(boxes->open.load(), 1);

    const auto start = Clock::now();
    boat->StopThreads();
    EXPECT_LT(Clock::now() - start, 5s);
    EXPECT_FALSE(boat->ThreadsRunning());
    EXPECT_EQ(boxes->open.load(), 0);
    EXPECT_FALSE(IsMessageBoxShutdown()) << "the boxes of the rest of the program come back";
    boat->StopThreads(); // a second stop changes nothing
}

TEST_F(VesselThreads, AHeldAlarmSoundIsEndedByTheStop)
{
    // The alarm thread waits on a sound played once (its file exists).
    BoundarySoundFile();
    boat->m_alarmSound[ALARM_BOUNDARY] = ALARM_SOUND_ONCE;
    sound->Hold(true);
    boat->m_alarmObjects.Set(ALARM_BOUNDARY, {1, "Reef", AlarmObjectKind::Boundary});
    boat->m_alarmSignals.Raise(ALARM_BOUNDARY);
    boat->StartThreads();
    ASSERT_TRUE(sound->WaitUntilWaiting(10s));
    const auto start = Clock::now();
    boat->StopThreads();
    EXPECT_LT(Clock::now() - start, 5s);
    EXPECT_FALSE(sound->Waiting());
}

TEST_F(VesselThreads, InputDeadReckoningAndTheWatchRunWhileObjectsComeAndGo)
{
    boat->m_alarmOn[ALARM_PREDICTOR] = true;
    boat->m_alarmOn[ALARM_XTE] = true;
    boat->SetPredictorTime(60000);
    boat->SetSimulation(true, true);
    boat->SetItemState(NavItem::Cog, NAV_DATA_SIMULATED);
    boat->SetItemState(NavItem::Sog, NAV_DATA_SIMULATED);
    boxes->release = true; // boxes answer at once here
    std::atomic<bool> stop{false};
    std::vector<std::thread> workers;
    // Device input on two "ports".
    for (int port = 0; port < 2; ++port)
        workers.emplace_back([&, port] {
            INmeaSink& sink = boat->NmeaSink();
            for (int i = 0; !stop; ++i) {
                sink.SetPositionFromFix(LatLon(10 + 0.0001 * (i % 50), 20 - 0.0001 * port));
                sink.SetItemValue(NavItem::Depth, 5 + i % 7);
                sink.SetItemValue(NavItem::Awd, (i * 7) % 360);
                sink.SetItemValue(NavItem::Aws, 10);
                (void)sink.NavSnapshot();
            }
        });
    // Dead reckoning, the arrival watch, the track and the alarm steps as their threads run them.
    workers.emplace_back([&] {
        for (std::uint32_t tick = 1000; !stop; tick += 1000) {
            boat->DeadReckoningStep(tick);
            boat->ArrivalWatch();
            boat->TrackRecordingStep(NavNow());
            if (auto alarm = boat->m_alarmSignals.Take())
                boat->AlarmStep(*alarm);
        }
    });

    // This thread edits as the GUI thread does.
    const auto end = Clock::now() + 400ms;
    for (int round = 0; Clock::now() < end; ++round) {
        CNavBoundary* boundary = MakeBoundary(LatLon(9.99, 20.0002), LatLon(10.01, 20.0002));
        auto* circle = Make<CNavBoundaryCircle>();
        circle->InitNew(LatLon(10, 20));
        auto* route = Make<CNavRoute>();
        for (LatLon p : {LatLon(10, 20.001), LatLon(10.002, 20.001)}) {
            auto* m = Make<CNavMark>();
            m->InitNew(CNavObjRef(static_cast<CNavObject*>(route)), p, false);
            route->InsertMark(m);
        }
        route->Activate(boat, round % 2);
        auto* line = Make<CNavRangeBearing>();
        auto* end1 = Make<CNavRangeBearingMark>();
        end1->InitNew(LatLon(10.01, 20.01));
        // The line is whole before the boat takes it in: the workers reach its far end
        // through the boat from then on.
        line->InsertMark(end1);
        end1->AddOwnerRef(line);
        line->InsertMark(boat, CNavCollectionBase::InsertPlace::Start);
        boat->AddOwnerRef(line);
        boat->SetTrueBearings(round % 2 == 0);
        boat->SetDevicePrecedence({CDevicePrecedence("GP", 1, 10, 0)});
        ProcessPendingHints();
        auto* mob = Make<CNavMOB>();
        mob->InitNew(LatLon(10, 20));
        mob->Activate(boat);
        ProcessPendingHints();
        delete line;
        delete route;
        delete circle;
        delete boundary;
        delete mob;
        boat->ExpireDeviceData();
        ProcessPendingHints();
        if (round % 3 == 0) {
            boat->StartStopTrack(true, true, true, true, 1, 1, 0.001, false, 0);
        } else if (round % 3 == 1) {
            delete boat->LiveTrack();
        } else {
            boat->StartStopTrack(false);
        }
    }
    stop = true;
    for (auto& t : workers)
        t.join();
    ProcessPendingHints();
    EXPECT_FALSE(boat->GetPosition().IsUndefined());
}

// What the boat's Log and Track pages write while the log loop and the track recorder
// run: the log's path (through its setter) and interval, and the live track's rules under
// the model lock that the recording step holds.
TEST_F(VesselThreads, TheLogAndTrackSettingsChangeWhileTheirPassesRun)
{
    namespace fs = std::filesystem;
    const fs::path dir = helmora::test::TestDir() / "log";
    fs::create_directories(dir);
    const std::string paths[2] = {(dir / "a.txt").string(), (dir / "b.txt").string()};
    boat->SetLogPath(paths[0]);
    boat->m_logInterval = 1;
    boat->SetItemState(NavItem::Sog, NAV_DATA_SIMULATED);
    boat->SetItemState(NavItem::Cog, NAV_DATA_SIMULATED);
    boat->StartStopTrack(true, true, true, true, 15.0, 1, 0.001, false, 60);
    ASSERT_NE(boat->LiveTrack(), nullptr);

    std::atomic<bool> done{false};
    std::thread logPass([&] {
        std::time_t now = 1'700'000'000;
        for (int i = 0; i < 300; ++i)
            boat->WriteLogLine(now += 2);
        done = true;
    });
    std::thread trackPass([&] {
        NavTime now = NavNow();
        while (!done) {
            boat->TrackRecordingStep(now += std::chrono::seconds(2));
            boat->SetPositionQuiet(LatLon(10 + 0.001 * double(now.time_since_epoch().count() % 100), 20));
        }
    });
    for (int i = 0; !done; ++i) {
        boat->SetLogPath(paths[i % 2]);
        boat->m_logInterval = 1 + i % 2;
        auto lock = LockNavModel();
        if (CNavTrack* track = boat->LiveTrack()) {
            track->m_byCourse = i % 3 != 0;
            track->m_byTime = i % 2 == 0;
            track->m_byDistance = i % 5 != 0;
            track->m_courseChange = 15.0 + i % 7;
            track->m_interval = 1 + i % 4;
            track->m_distance = 0.001 * (1 + i % 3);
            track->m_dropOld = i % 11 == 0;
            track->m_ageMinutes = 60 + i % 13;
        }
    }
    logPass.join();
    trackPass.join();
    EXPECT_TRUE(fs::exists(paths[0]) || fs::exists(paths[1]));
    EXPECT_EQ(boxes->shown.load(), 0);
    boat->StartStopTrack(false);
}

TEST(PauseGate, ShuttingTwiceAndOpeningOnceLetsTheWorkerRun)
{
    PauseGate gate;
    std::atomic<int> passes{0};
    std::jthread worker([&](std::stop_token stop) {
        while (gate.WaitOpen(stop)) {
            ++passes;
            if (!SleepUnlessStopped(stop, 1ms))
                break;
        }
    });
    std::this_thread::sleep_for(20ms);
    EXPECT_EQ(passes.load(), 0) << "shut at first";
    gate.Shut();
    gate.Shut();
    gate.Open();
    const auto deadline = Clock::now() + 5s;
    while (passes.load() < 3 && Clock::now() < deadline)
        std::this_thread::sleep_for(1ms);
    EXPECT_GE(passes.load(), 3);
    gate.Shut();
    worker.request_stop(); // a shut gate still ends on a stop
    worker.join();
}

TEST(AlarmSignals, ABurstWakesOnceLowestFirstAndAStopEndsTheWait)
{
    CAlarmSignals alarms;
    // A burst raised before the waiter looks: one wake-up per signal, the lowest first.
    for (int i = 0; i < 100; ++i)
        alarms.Raise(ALARM_XTE);
    alarms.Raise(ALARM_DEPTH);
    std::mutex mutex;
    std::vector<int> woken;
    std::jthread waiter([&](std::stop_token stop) {
        while (auto s = alarms.Wait(stop)) {
            std::scoped_lock lock(mutex);
            woken.push_back(*s);
        }
    });
    const auto deadline = Clock::now() + 5s;
    for (;;) {
        {
            std::scoped_lock lock(mutex);
            if (woken.size() >= 2 || Clock::now() > deadline)
                break;
        }
        std::this_thread::sleep_for(1ms);
    }
    std::this_thread::sleep_for(20ms);
    waiter.request_stop(); // ends the wait with nothing raised
    waiter.join();
    EXPECT_EQ(woken, (std::vector<int>{ALARM_DEPTH, ALARM_XTE}));
    alarms.Raise(ALARM_XTE);
    alarms.Raise(ALARM_BOUNDARY);
    EXPECT_EQ(alarms.Take(), ALARM_BOUNDARY);
    EXPECT_EQ(alarms.Take(), ALARM_XTE);
    EXPECT_EQ(alarms.Take(), std::nullopt);
}

} // namespace
