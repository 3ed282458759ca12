// The navigation database's save while worker threads record a track, move a mark and
// feed the boat, as the boat's recording, dead-reckoning and input threads do, run under
// ThreadSanitizer: each snapshot holds the track's points with the length of exactly
// those points, each position with the position it was moved from, each data item with
// the value before it.
#include "model/navdb/NavDatabase.h"

#include <atomic>
#include <chrono>
#include <cmath>
#include <memory>
#include <optional>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "model/core/AppSettings.h"
#include "model/core/Geodesy.h"
#include "model/vessel/NavBoat.h"
#include "model/navdb/NavDatabaseRecords.h"
#include "model/objects/NavMark.h"
#include "model/objects/NavObjectManager.h"
#include "model/objects/NavTrack.h"
#include "tests/model/thread/HintStateGuard.h"
#include "tests/support/TestEnv.h"

namespace {

// The i-th place of the moving mark and of the track.
LatLon Place(int i)
{
    return LatLon(10.0 + i * 1e-4, 20.0 - (i % 97) * 1e-4);
}

// Settings, a manager without resources and a new database file with a live track and a
// mark; the teardown in the reverse order (the hint state made fresh last: the manager's
// teardown shuts the broadcasts).
class NavDatabaseThreads : public ::testing::Test {
protected:
    void SetUp() override
    {
        CreateAppSettings();
        manager = new CNavObjectManager(false);
        db.emplace((helmora::test::TestDir() / "navobj.mdb").string());
        ASSERT_EQ(db->Load(*manager), NavDbLoad::Created);
        track = manager->CreateNavObject<CNavTrack>();
        track->InitNew("recorded", {});
        track->m_live = true;
        mark = manager->CreateNavObject<CNavMark>();
        mark->SetPositionQuiet(Place(0));
    }
    void TearDown() override
    {
        db.reset();
        DeleteNavObjectManager();
        DeleteAppSettings();
    }
    const HintStateGuard hints;
    CNavObjectManager* manager = nullptr;
    std::optional<CNavDatabase> db;
    CNavTrack* track = nullptr;
    CNavMark* mark = nullptr;
};

TEST_F(NavDatabaseThreads, ASaveSnapshotsPointsAndPositionsAsOneWhileWorkersChangeThem)
{
    auto* boat = manager->CreateNavObject<CNavBoat>();
    boat->SetItemState(NavItem::Sog, NAV_DATA_DEVICE);

    std::atomic<bool> stop{false};
    // Bounded, and paced so that the saves overlap the changes throughout.
    std::thread recorder([&] {
        for (int i = 0; !stop && i < 2000; ++i) {
            track->AppendPoint(Place(i), NavTime(std::chrono::seconds(1700000000 + i)));
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
    });
    std::thread mover([&] {
        for (int i = 1; !stop && i < 200000; ++i) {
            mark->SetPositionQuiet(Place(i));
            std::this_thread::yield();
        }
    });
    std::thread input([&] {
        for (int i = 1; !stop && i < 200000; ++i) {
            boat->SetItemValue(NavItem::Sog, double(i));
            std::this_thread::yield();
        }
    });

    int checked = 0;
    // Until the recorder is well on, so that the saves overlap its appends, and at least five
    // saves whatever the pace: on a loaded machine the recorder may get there first.
    while ((track->PointCount() < 1000 || checked < 5) && checked < 500) {
        ASSERT_TRUE(db->Save(*manager)) << db->LastSaveError();
        const navdb::ModelRecord model = navdb::SnapshotModel(*manager);
        for (const navdb::ObjectRecord& r : model.objects) {
            if (r.track) {
                double length = 0;
                for (std::size_t i = 1; i < r.track->points.size(); ++i)
                    length +=
                        ComputeRangeBearing(r.track->points[i - 1].position, r.track->points[i].position).distanceKm;
                EXPECT_EQ(r.track->lengthKm, length) << r.track->points.size() << " points";
            }
            if (r.vessel) {
                const navdb::ItemRecord& sog = r.vessel->items[std::size_t(NavItem::Sog)];
                if (sog.value > 1) {
                    EXPECT_EQ(sog.prevValue, sog.value - 1);
                }
                EXPECT_EQ(sog.state, NAV_DATA_UNSET) << "a device's value is stored as not shown after a restart";
            }
            if (r.mark) {
                // Place(i) was moved to from Place(i - 1): find i by the latitude.
                const int i = int(std::lround((r.positioned->position.latitude - 10.0) / 1e-4));
                if (i > 0) {
                    EXPECT_EQ(r.positioned->prevPosition, Place(i - 1)) << "moved to " << i;
                }
            }
        }
        ++checked;
    }
    stop = true;
    recorder.join();
    mover.join();
    input.join();
    EXPECT_GE(checked, 5);
}

// Writes on the database's own thread while this thread goes on changing the model and
// taking snapshots and the recorder appends points: the writer works on its records alone,
// and a save made meanwhile waits for it; every write commits.
TEST_F(NavDatabaseThreads, WritesOnTheirOwnThreadShareNothingWithTheModel)
{
    std::atomic<bool> stop{false};
    std::thread recorder([&] {
        for (int i = 0; !stop && i < 5000; ++i) {
            track->AppendPoint(Place(i), NavTime(std::chrono::seconds(1700000000 + i)));
            std::this_thread::sleep_for(std::chrono::microseconds(100));
        }
    });
    int writes = 0, ok = 0;
    for (int round = 0; round < 40; ++round) {
        if (db->StartWrite(navdb::SnapshotModel(*manager)))
            ++writes;
        for (int i = 0; i < 50; ++i) {
            mark->SetPositionQuiet(Place(round * 50 + i));
            mark->m_name = "moved " + std::to_string(i);
        }
        if (round % 10 == 9) {
            EXPECT_TRUE(db->Save(*manager)) << db->LastSaveError(); // waits for the write in flight
        }
        if (const std::optional<NavDbWrite> done = round % 2 ? db->FinishedWrite() : db->WaitForWrite())
            ok += done->ok ? 1 : 0;
    }
    if (const std::optional<NavDbWrite> done = db->WaitForWrite())
        ok += done->ok ? 1 : 0;
    stop = true;
    recorder.join();
    EXPECT_GT(writes, 10);
    EXPECT_EQ(ok, writes);
}

} // namespace
