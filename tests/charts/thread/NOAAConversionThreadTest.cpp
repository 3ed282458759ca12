// The NOAA charts' conversions from worker threads: the track-recording and arrival-watch
// threads place marks while the GUI thread scrolls, centres, zooms and renders the chart,
// all under the model lock. The frame chart (turned and north-up) and the polyconic chart:
// the grid chart labels its margins with Qt's fonts, which this plain program has not.
#include "charts/manager/InstalledChartNOAARaster.h"
#include "charts/noaa/NOAAChartFactory.h"

#include "tests/charts/support/KapWriter.h"
#include "tests/charts/thread/ConversionStress.h"
#include "tests/support/TestEnv.h"

#include <sstream>

#include <gtest/gtest.h>

using namespace helmora::test;
namespace fs = std::filesystem;

namespace {

void Exercise(CChartBase& chart)
{
    ExerciseConversionsWhileScrolling(
        chart, {.mark = {29.49, 89.24}, .markStepLat = -0.001, .view = {0, 0, 79, 59}, .maxScroll = 7,
                .centre = {29.49, 89.24}, .zoomTo = [](CChartBase& c, std::int32_t zoom) {
                    c.SetScaleZoom(c.Scale() * std::uint32_t(zoom), zoom);
                }});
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
