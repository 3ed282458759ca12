// The plotting grid's conversions from worker threads: two threads project positions
// while the GUI thread scrolls, zooms and centres the grid, every change and every
// conversion under the model lock, as the object manager takes it. No Qt application
// here: a grid that only converts must not need one.
#include "charts/core/EmptyMercatorChart.h"

#include <atomic>
#include <mutex>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

TEST(EmptyMercatorChartThreads, ConversionsUnderTheModelLockWhileTheViewMoves)
{
    CEmptyMercatorChart chart;
    ASSERT_TRUE(chart.Open(nullptr));
    std::mutex modelLock;
    const pf::Rect view{0, 0, 800, 600};
    std::atomic<bool> stop{false};
    std::atomic<long> conversions{0};
    std::vector<std::thread> workers;
    for (int w = 0; w < 2; ++w) {
        workers.emplace_back([&, w] {
            const LatLon track[] = {{47.6, 122.3}, {-33.9, -151.2}, {0.0, 180.0}, {89.99, 0.0}, {-90.0, 10.0}};
            while (!stop.load()) {
                for (const LatLon& p : track) {
                    std::scoped_lock lock(modelLock);
                    const pf::Point px = chart.LatLonToViewPixel(p);
                    const LatLon back = chart.PointToLatLon(px);
                    EXPECT_TRUE(back.latitude >= -90.0 && back.latitude <= 90.0) << w;
                    ++conversions;
                }
            }
        });
    }
    // Until the workers have converted a while (bounded, should they never get the lock).
    for (int i = 0; i < 2000000 && (i < 2000 || conversions.load() < 2000); ++i) {
        if (i % 64 == 0)
            std::this_thread::yield();
        std::scoped_lock lock(modelLock);
        std::int32_t n = 7;
        switch (i % 5) {
        case 0: chart.ScrollEast(view, n); break;
        case 1: chart.ScrollNorth(view, n); break;
        case 2: chart.SetScaleZoom(0, 1 << (i % 16)); break;
        case 3: chart.CenterOn(LatLon(10.0 * (i % 9), 170.0 + i % 20), view); break;
        default: chart.ScrollSouth(view, n); break;
        }
    }
    stop = true;
    for (auto& t : workers)
        t.join();
    EXPECT_GT(conversions.load(), 0);
}
