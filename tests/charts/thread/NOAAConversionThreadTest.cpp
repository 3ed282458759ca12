// The NOAA charts' conversions from worker threads: the track-recording and arrival-watch
// threads place marks while the GUI thread scrolls, centres, zooms and renders the chart,
// all under the model lock. The frame chart (turned and north-up) and the polyconic chart:
// the grid chart labels its margins with Qt's fonts, which this plain program has not.
#include "charts/InstalledChartNOAARaster.h"
#include "charts/NOAAChartFactory.h"

#include "tests/charts/support/KapWriter.h"
#include "tests/support/TestEnv.h"

#include <atomic>
#include <mutex>
#include <sstream>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

using namespace helmora::test;
namespace fs = std::filesystem;

namespace {

void Exercise(CChartBase& chart)
{
    std::mutex modelLock;
    std::atomic<bool> stop{false};
    std::atomic<long> conversions{0};
    std::vector<std::jthread> workers;
    for (int w = 0; w < 2; ++w) {
        workers.emplace_back([&, w] {
            const LatLon mark{29.49 - 0.001 * w, 89.24};
            while (!stop.load()) {
                std::scoped_lock lock(modelLock);
                (void)chart.LatLonToViewPixel(mark);
                (void)chart.LatLonToViewPixel({90.0, 0.0});
                (void)chart.LatLonToViewPixel({LATLON_UNDEFINED, LATLON_UNDEFINED});
                ++conversions;
            }
        });
    }
    const pf::Rect view{0, 0, 79, 59};
    {
        std::scoped_lock lock(modelLock);
        ASSERT_TRUE(chart.CreateImage(view));
    }
    for (int i = 0; i < 300 || conversions.load() < 100; ++i) {
        std::scoped_lock lock(modelLock);
        std::int32_t n = 1 + i % 7;
        switch (i % 6) {
        case 0: chart.ScrollNorth(view, n); break;
        case 1: chart.ScrollEast(view, n); break;
        case 2: chart.ScrollSouth(view, n); break;
        case 3: chart.ScrollWest(view, n); break;
        case 4: chart.CenterOn({29.49, 89.24}, view); break;
        default:
            chart.SetScaleZoom(chart.Scale() * std::uint32_t(1 + i % 3), 1 + i % 3);
            chart.RebuildImage(view);
            break;
        }
    }
    stop = true;
    workers.clear();
    EXPECT_GE(conversions.load(), 100);
}

} // namespace

TEST(NOAAChartThreads, ConversionsFromWorkersWhileTheChartScrolls)
{
    struct Case {
        const char* name;
        const char* projection;
        const char* skew;
    };
    const Case cases[] = {{"north-up", "MERCATOR", "0.0"}, {"turned", "MERCATOR", "17.5"}, {"polyconic", "POLYCONIC", "0.0"}};
    int k = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The writer's north-up points serve the turned and the polyconic chart too: their
        // calibrations fit them whatever the header says.
        KapSpec spec = MercatorSpec(400, 300, 4, 9, 3);
        spec.projection = c.projection;
        spec.skew = c.skew;
        const fs::path dir = TestDir() / "cd";
        fs::create_directories(dir);
        const std::string name = "T" + std::to_string(k++) + ".KAP";
        WriteKap(dir / name, spec);
        std::unique_ptr<CInstalledChartNOAARaster> rec = InstallNOAAChartFile(dir, dir, name, true, nullptr);
        ASSERT_TRUE(rec);
        std::unique_ptr<CChartBase> chart = CreateNOAAChartObject(rec.get(), CHART_MODE_FRAME);
        ASSERT_TRUE(chart);
        Exercise(*chart);
    }
}
