// A track row read while the recording side appends to the live track, for the thread
// sanitizer: the count, the last point and the length come from one hold of the point
// lock, so a row never mixes two states of the track. Plain std::thread, no Qt event loop.
#include <atomic>
#include <cstdio>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "model/core/UpdateHints.h"
#include "model/objects/NavObjectManager.h"
#include "model/objects/NavTrack.h"
#include "model/vessel/NavBoat.h"
#include "planbook/plan/TrackRow.h"

namespace {

// The tab-separated fields of a row.
std::vector<std::string> Fields(const std::string& row)
{
    std::vector<std::string> out;
    std::size_t at = 0;
    for (;;) {
        const std::size_t tab = row.find('\t', at);
        out.push_back(row.substr(at, tab == std::string::npos ? std::string::npos : tab - at));
        if (tab == std::string::npos)
            return out;
        at = tab + 1;
    }
}

class TrackRowThreads : public ::testing::Test {
protected:
    void SetUp() override
    {
        ResetUpdateHintQueue();
        manager = std::make_unique<CNavObjectManager>(false);
        boat = dynamic_cast<CNavBoat*>(CreateOrFindBoat());
        ASSERT_NE(boat, nullptr);
        boat->SetPositionQuiet(LatLon(10, 20));
    }
    void TearDown() override
    {
        manager.reset();
        g_pBoat = nullptr;
        ResetUpdateHintQueue();
    }
    std::unique_ptr<CNavObjectManager> manager;
    CNavBoat* boat = nullptr;
};

TEST_F(TrackRowThreads, ARowReadWhilePointsAreAppendedIsNeverTorn)
{
    auto* track = manager->CreateNavObject<CNavTrack>();
    ASSERT_NE(track, nullptr);
    track->InitNew("Live", CNavObjRef(static_cast<CNavObject*>(boat)));
    track->AppendPoint(LatLon(10, 20));
    track->m_live = true;

    // Points 50 m apart northwards from the boat: the recorded length and the tail back to
    // the boat are equal, so a row of n points reads (n - 1) x 0.1 km.
    constexpr int kPoints = 400;
    constexpr double kStepDeg = 0.05 / 111.12;
    std::atomic<bool> done{false};
    std::thread recorder([&] {
        for (int i = 1; i <= kPoints; ++i) {
            track->AppendPoint(LatLon(10 + i * kStepDeg, 20));
            PostUpdateHintUnlessPending(HINT_TRACK_POINT_ADDED, static_cast<CNavObject*>(track));
            std::this_thread::yield();
        }
        done = true;
    });
    int torn = 0, rows = 0;
    for (int i = 0; i < 1000; ++i) {
        const auto f = Fields(FormatTrackRow(*track));
        ASSERT_EQ(f.size(), 4u);
        const int points = std::stoi(f[2]);
        char expected[32];
        std::snprintf(expected, sizeof expected, "%5.1f km   ", (points - 1) * 0.1);
        torn += f[3] != expected;
        ++rows;
    }
    recorder.join();
    EXPECT_TRUE(done);
    EXPECT_EQ(rows, 1000);
    EXPECT_EQ(torn, 0);
    EXPECT_EQ(track->PointCount(), kPoints + 1);
}

} // namespace
