#pragma once
// Two worker threads (as the track-recording and arrival-watch threads do) convert a mark,
// the pole and the undefined position to view pixels while this thread scrolls, centres,
// zooms and renders the chart, everything under one model lock. Run under ThreadSanitizer:
// the conversions must be pure reads of what the scrolls change.
#include "charts/core/ChartBase.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

namespace helmora::test {

struct ConversionStress {
    LatLon mark;                 // the first worker's; the second's lies markStepLat further
    double markStepLat = 0.0;
    pf::Rect view;
    std::int32_t maxScroll = 5;  // scrolls go 1..maxScroll pixels
    LatLon centre;
    std::function<void(CChartBase&, std::int32_t zoom)> zoomTo;
};

inline void ExerciseConversionsWhileScrolling(CChartBase& chart, const ConversionStress& s)
{
    std::mutex modelLock;
    std::atomic<bool> stop{false};
    std::atomic<long> conversions{0};
    std::vector<std::jthread> workers;
    for (int w = 0; w < 2; ++w) {
        workers.emplace_back([&, w] {
            const LatLon mark{s.mark.latitude + s.markStepLat * w, s.mark.longitude};
            while (!stop.load()) {
                std::scoped_lock lock(modelLock);
                (void)chart.LatLonToViewPixel(mark);
                (void)chart.LatLonToViewPixel({90.0, 0.0});
                (void)chart.LatLonToViewPixel({LATLON_UNDEFINED, LATLON_UNDEFINED});
                ++conversions;
            }
        });
    }
    {
        std::scoped_lock lock(modelLock);
        ASSERT_TRUE(chart.CreateImage(s.view));
    }
    for (int i = 0; i < 300 || conversions.load() < 100; ++i) {
        std::scoped_lock lock(modelLock);
        std::int32_t n = 1 + i % s.maxScroll;
        switch (i % 6) {
        case 0: chart.ScrollNorth(s.view, n); break;
        case 1: chart.ScrollEast(s.view, n); break;
        case 2: chart.ScrollSouth(s.view, n); break;
        case 3: chart.ScrollWest(s.view, n); break;
        case 4: chart.CenterOn(s.centre, s.view); break;
        default:
            s.zoomTo(chart, 1 + i % 3);
            chart.RebuildImage(s.view);
            break;
        }
    }
    stop = true;
    workers.clear();
    EXPECT_GE(conversions.load(), 100);
}

} // namespace helmora::test
