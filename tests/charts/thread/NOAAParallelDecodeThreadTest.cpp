// Under the thread sanitizer: a chart view's rows decoded in bands on the pool (the row
// entries learnt from several threads at once, the shared read buffer read by all) give
// the single-thread image, for a view entered far east and at zooms that read every row.
#include "charts/manager/InstalledChartNOAARaster.h"
#include "charts/noaa/NOAAChartFactory.h"
#include "charts/noaa/NOAARasterGeometry.h"
#include "platform/core/ParallelBands.h"
#include "tests/support/TestEnv.h"

#include <memory>
#include <vector>

#include <gtest/gtest.h>

namespace {

std::vector<std::uint8_t> Render(CInstalledChartNOAARaster& record, std::int32_t zoom, int workers)
{
    const int was = pf::ParallelWorkers();
    pf::SetParallelWorkers(workers);
    const pf::Rect view{0, 0, 1279, 1023};
    std::unique_ptr<CChartBase> chart = CreateNOAAChartObject(&record, CHART_MODE_GRID);
    std::vector<std::uint8_t> out;
    auto* geometry = dynamic_cast<INOAARasterGeometry*>(chart.get());
    if (geometry) {
        chart->SetScaleZoom(chart->Scale() * std::uint32_t(zoom), zoom);
        chart->CenterOn(geometry->ImagePointToLatLon(record.m_rasterWidth * 0.7, record.m_rasterHeight * 0.5), view);
        std::int32_t n = 200;
        if (chart->CreateImage(view) && chart->ScrollEast(view, n))
            for (std::int32_t y = 0; y < chart->Image().Rows(); ++y)
                out.insert(out.end(), chart->Image().Row(y), chart->Image().Row(y) + chart->Image().Columns());
    }
    pf::SetParallelWorkers(was);
    return out;
}

TEST(NOAAParallelDecodeThreads, BandsOnThePoolGiveTheSingleThreadImage)
{
    HELMORA_REQUIRE_FIXTURES(fixtures);
    if (pf::ParallelWorkers() == 0)
        GTEST_SKIP() << "one processor: no pool";
    const auto p = fixtures / "charts" / "linz" / "NZ61401.KAP";
    std::unique_ptr<CInstalledChartNOAARaster> record =
        InstallNOAAChartFile(p.parent_path(), p.parent_path(), p.filename().string(), true, nullptr);
    ASSERT_TRUE(record);
    for (std::int32_t zoom : {1, 4, 16}) {
        const std::vector<std::uint8_t> one = Render(*record, zoom, 0);
        ASSERT_FALSE(one.empty()) << zoom;
        EXPECT_EQ(one, Render(*record, zoom, 7)) << zoom;
    }
}

} // namespace
