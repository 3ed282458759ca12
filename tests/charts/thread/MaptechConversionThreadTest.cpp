// The Maptech charts' conversions from worker threads: the track-recording and
// arrival-watch threads place marks while the GUI thread scrolls, centres and zooms the
// chart (rendering tiles), all under the model lock.
#include "charts/MaptechMercatorRasterGridChart.h"
#include "charts/MaptechPolyconicChart.h"

#include "tests/charts/support/MaptechWriter.h"
#include "tests/support/TestEnv.h"

#include <atomic>
#include <mutex>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

using namespace helmora::test;

namespace {

MaptechHeaderSpec Spec(bool polyconic)
{
    MaptechHeaderSpec s;
    s.tileWidth = 32;
    s.tileHeight = 24;
    s.lastColumn = 'C';
    s.rowsText = "02";
    s.imageTop = 48.0;
    s.imageBottom = polyconic ? 48.0 : 47.99;
    s.imageLeft = polyconic ? 122.62 : 122.60;
    s.imageRight = polyconic ? 122.60 : 122.58;
    s.neatNorth = 47.998;
    s.neatSouth = 47.992;
    s.neatWest = 122.598;
    s.neatEast = 122.584;
    s.projectionCode = polyconic ? 2 : 1;
    return s;
}

void Exercise(CChartBase& chart)
{
    std::mutex modelLock;
    std::atomic<bool> stop{false};
    std::atomic<long> conversions{0};
    std::vector<std::jthread> workers;
    for (int w = 0; w < 2; ++w) {
        workers.emplace_back([&, w] {
            const LatLon mark{47.995 + 0.001 * w, 122.59};
            while (!stop.load()) {
                std::scoped_lock lock(modelLock);
                (void)chart.LatLonToViewPixel(mark);
                (void)chart.LatLonToViewPixel({90.0, 0.0});
                (void)chart.LatLonToViewPixel({LATLON_UNDEFINED, LATLON_UNDEFINED});
                ++conversions;
            }
        });
    }
    const pf::Rect view{0, 0, 39, 29};
    {
        std::scoped_lock lock(modelLock);
        ASSERT_TRUE(chart.CreateImage(view));
    }
    for (int i = 0; i < 300 || conversions.load() < 100; ++i) {
        std::scoped_lock lock(modelLock);
        std::int32_t n = 1 + i % 5;
        switch (i % 6) {
        case 0: chart.ScrollNorth(view, n); break;
        case 1: chart.ScrollEast(view, n); break;
        case 2: chart.ScrollSouth(view, n); break;
        case 3: chart.ScrollWest(view, n); break;
        case 4: chart.CenterOn({47.995, 122.59}, view); break;
        default:
            chart.SetScaleZoom(0, 1 + i % 3);
            chart.RebuildImage(view);
            break;
        }
    }
    stop = true;
    workers.clear();
    EXPECT_GE(conversions.load(), 100);
}

} // namespace

TEST(MaptechConversionThreads, WorkersConvertWhileTheGuiThreadScrolls)
{
    for (bool polyconic : {false, true}) {
        SCOPED_TRACE(polyconic ? "polyconic" : "grid");
        const MaptechTestChart t =
            MakeMaptechTestChart(TestDir() / (polyconic ? "poly" : "merc"), "THREAD01", Spec(polyconic), 3);
        std::unique_ptr<CChartBase> chart;
        if (polyconic)
            chart = std::make_unique<CMaptechPolyconicChart>();
        else
            chart = std::make_unique<CMaptechMercatorRasterGridChart>();
        ASSERT_TRUE(chart->Open(t.record.get()));
        Exercise(*chart);
    }
}
