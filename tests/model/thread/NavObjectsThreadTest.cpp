// The boat's worker threads move the boat, record a track and recompute an anchored
// range/bearing line while the GUI thread updates, scrolls and hit-tests the views,
// registers and drops views and moves a mark that a worker reads.
#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "model/objects/NavChartView.h"
#include "model/core/NavClock.h"
#include "model/objects/NavMark.h"
#include "model/objects/NavObjectManager.h"
#include "model/objects/NavRangeBearing.h"
#include "model/objects/NavTrack.h"
#include "model/vessel/NavVesselLink.h"
#include "model/core/UpdateHints.h"
#include "platform/core/Text.h"
#include "tests/model/thread/HintStateGuard.h"

namespace {

class LinearView : public INavChartView {
public:
    pf::Point LatLonToViewPixel(const LatLon& p) const override
    {
        // Longitude counts west as positive, so x grows as it falls. The boat's start at (9.9,
        // 19.9) gives x = 1000 * 0.1 = 100 and y = 1000 * 0.1 = 100, the very pixel that the hit
        // tests below ask about.
        return {pf::RoundHalfAway(1000.0 * (20.0 - p.longitude)), pf::RoundHalfAway(1000.0 * (10.0 - p.latitude))};
    }
    void SetHitLeg(CNavMarkBase*, CNavMarkBase*) override {}
};

} // namespace

// A boat that only answers; its fields are written before the threads start. Like the
// real one it keeps the lines anchored on it and deletes them when it goes.
class ThreadStubBoat : public CNavMarkBase, public INavVesselLink {
    PF_DECLARE_RUNTIME_CLASS(ThreadStubBoat)
public:
    ~ThreadStubBoat() override
    {
        // Set before the first delete: if deleting a line leads back into RemoveOwnerRef, the flag
        // keeps it from being deleted a second time. Each line also leaves the list before it is
        // deleted, so such a call finds nothing to erase.
        m_destroying = true;
        while (!anchored.empty()) {
            CNavObject* line = anchored.back();
            anchored.pop_back();
            delete line;
        }
        UnregisterSelf();
    }
    void AddOwnerRef(CNavObject* line) override { anchored.push_back(line); }
    void RemoveOwnerRef(CNavObject* line) override
    {
        // The line is deleted only if it really was in the list, the boat is not going itself and
        // the line is not already in its own destructor. The cast is unchecked, so only objects
        // derived from CNavCollectionBase may be put in the list.
        if (std::erase(anchored, line) > 0 && !m_destroying && !static_cast<CNavCollectionBase*>(line)->m_destroying)
            delete line;
    }
    std::vector<CNavObject*> anchored;
    CNavMarkBase& VesselObject() override { return *this; }
    CNavMarkBase* ActiveMark() const override { return nullptr; }
    void SetActiveMark(CNavMarkBase*) override {}
    CNavRoute* ActiveRoute() const override { return nullptr; }
    void SetActiveRoute(CNavRoute*) override {}
    void SetLegStart(const LatLon&) override {}
    LatLon VesselPosition() const override { return GetPosition(); }
    double TrueHeadingDeg() const override { return 0; }
    double DefaultArrivalRadiusKm() const override { return 0.37; }
    void UpdateNavigation() override {}
    void PauseArrivalWatch() override {}
    void ResumeArrivalWatch() override {}
    CNavTrack* LiveTrack() const override { return nullptr; }
    void ForgetLiveTrack(CNavTrack*) override {}
    void UpdateViewData(int view) override
    {
        // Held until the geometry is computed, so that a view update and a worker that takes the
        // same model lock cannot interleave.
        auto lock = LockNavModel();
        ComputeSymbolGeometry(view);
    }
};
PF_IMPLEMENT_DYNCREATE(ThreadStubBoat, CNavMarkBase)

TEST(NavObjectsThreads, WorkersMoveTheBoatAndRecordWhileTheGuiThreadWorksOnTheViews)
{
    const HintStateGuard hints; // outlives the manager, whose teardown shuts the broadcasts
    CNavObjectManager manager(false);
    LinearView first, second;
    const int view = manager.RegisterView(&first);
    auto* boat = manager.CreateNavObject<ThreadStubBoat>();
    boat->m_labelFlags = 0;
    boat->SetPositionQuiet(LatLon(9.9, 19.9));
    g_pBoat = boat;
    auto* track = manager.CreateNavObject<CNavTrack>();
    track->InitNew("track", boat->SelfRef());
    track->m_live = true;
    track->m_byDistance = true;
    track->m_distance = 0.01;
    track->m_dropOld = true;
    // The recorder's clock advances one second per pass, 1500 s or 25 minutes in all, so the run
    // goes far past this one minute limit.
    track->m_ageMinutes = 1;
    auto* mark = manager.CreateNavObject<CNavMark>();
    mark->InitNew(CNavObjRef(), LatLon(9.95, 19.95), true);
    auto* line = manager.CreateNavObject<CNavRangeBearing>();
    line->InsertMark(boat);
    // From here the boat owns the line and its destructor deletes it, so the test must not delete
    // it as well.
    boat->AddOwnerRef(line);
    line->InsertMark(mark);

    std::atomic<bool> done{false};
    std::atomic<int> readMarkPositions{0};
    // The threads are declared after everything they capture by reference, so their destructors
    // would join them before the manager and the flags go.
    std::jthread recorder([&] {
        const NavTime start = NavTime(std::chrono::seconds(1'700'000'000));
        for (int i = 0; i < 1500; ++i) {
            // The latitude starts again every 400 passes and the longitude every 300, so the boat
            // stays between 9.9 and 9.9798 N and between 19.8701 and 19.9 W.
            boat->SetPositionQuiet(LatLon(9.9 + 0.0002 * (i % 400), 19.9 - 0.0001 * (i % 300)));
            line->UpdateLegsOfMark(boat);
            track->RecordingStep(start + std::chrono::seconds(i));
        }
        // The last thing the recorder does. It ends both the watcher's loop and the loop of the
        // main thread.
        done = true;
    });
    std::jthread watcher([&] {
        while (!done) {
            const LatLon p = mark->GetPosition();
            if (!p.IsUndefined())
                ++readMarkPositions;
        }
    });
    int rounds = 0;
    while (!done) {
        manager.UpdateAllForView(view);
        manager.OffsetAllForView(view, 1, -1);
        manager.ObjectAt(view, {100, 100});
        track->HitTest(view, {100, 100});
        // The index is good only until UnregisterView, so the second view gets a fresh one each
        // round while the workers go on.
        const int extra = manager.RegisterView(&second);
        manager.UpdateAllForView(extra);
        manager.UnregisterView(extra);
        mark->SetPosition(LatLon(9.95 + 0.0001 * (rounds % 50), 19.95));
        {
            // The recorder may be recomputing the line at this moment, hence the lock. The inner
            // block releases it before the hints are delivered.
            auto lock = manager.LockModel();
            EXPECT_GE(line->m_totalLength, 0.0);
        }
        ProcessPendingHints();
        ++rounds;
    }
    // Both workers are joined before the checks, so the track is read without a lock when nobody
    // can change it any more.
    recorder.join();
    watcher.join();
    EXPECT_GT(track->PointCount(), 0);
    EXPECT_GT(rounds, 0);
    EXPECT_GT(readMarkPositions.load(), 0);
    // Cleared while the boat still exists, so that the manager's teardown and later tests do not
    // find a dying boat through the global.
    g_pBoat = nullptr;
}
