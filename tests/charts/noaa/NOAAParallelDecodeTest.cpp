// Rows decoded in bands on several threads give the same image as one thread: whole views
// at every zoom, the strips of scrolls in each direction, on the largest real charts in
// their grid, frame and polyconic classes, and the damage of a damaged raster still found.
#include "charts/manager/InstalledChartNOAARaster.h"
#include "charts/noaa/NOAAChartFactory.h"
#include "charts/noaa/NOAARasterGeometry.h"
#include "platform/core/ParallelBands.h"
#include "tests/charts/noaa/NOAAChartFixtures.h"
#include "tests/support/ScriptedMessageBoxes.h"

#include <cstring>
#include <memory>
#include <vector>

#include <gtest/gtest.h>

using namespace helmora::test;
namespace fs = std::filesystem;

namespace {

const pf::Rect kView{0, 0, 1279, 1023};

struct WorkersScope {
    explicit WorkersScope(int n) : was(pf::ParallelWorkers()) { pf::SetParallelWorkers(n); }
    ~WorkersScope() { pf::SetParallelWorkers(was); }
    int was;
};

std::vector<std::uint8_t> Pixels(const CChartBase& chart)
{
    const ChartImage& image = chart.Image();
    std::vector<std::uint8_t> out;
    for (std::int32_t y = 0; y < image.Rows(); ++y)
        out.insert(out.end(), image.Row(y), image.Row(y) + image.Columns());
    return out;
}

// The same operation on a chart rendered on one thread and on its twin rendered on the
// pool, the images compared after it.
struct Twins {
    std::unique_ptr<CChartBase> serial, parallel;

    template <typename Op>
    void Both(Op op, const char* what)
    {
        {
            WorkersScope one(0);
            ASSERT_TRUE(op(*serial)) << what;
        }
        {
            WorkersScope all(7);
            ASSERT_TRUE(op(*parallel)) << what;
        }
        ASSERT_EQ(Pixels(*serial), Pixels(*parallel)) << what;
    }
};

TEST(NOAAParallelDecode, EveryZoomAndScrollGivesTheSingleThreadImage)
{
    HELMORA_REQUIRE_FIXTURES(fixtures);
    if (pf::ParallelWorkers() == 0)
        GTEST_SKIP() << "one processor: no pool to compare with";
    ScriptedMessageBoxes boxes;
    struct Case {
        const char* chart;
        int mode;
    };
    const Case cases[] = {{"linz/NZ61401.KAP", CHART_MODE_GRID},
                          {"noaa/11370_3.KAP", CHART_MODE_FRAME},
                          {"noaa/14926_31.KAP", CHART_MODE_GRID}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.chart);
        const fs::path p = fixtures / "charts" / c.chart;
        std::unique_ptr<CInstalledChartNOAARaster> record =
            InstallNOAAChartFile(p.parent_path(), p.parent_path(), p.filename().string(), true, nullptr);
        ASSERT_TRUE(record);
        for (std::int32_t zoom : {1, 2, 4, 8, 16, 32}) {
            SCOPED_TRACE(zoom);
            Twins t{CreateNOAAChartObject(record.get(), c.mode), CreateNOAAChartObject(record.get(), c.mode)};
            ASSERT_TRUE(t.serial && t.parallel);
            auto* geometry = dynamic_cast<INOAARasterGeometry*>(t.serial.get());
            ASSERT_TRUE(geometry);
            // Off the middle, so that a scroll uncovers chart in every direction.
            const LatLon at = geometry->ImagePointToLatLon(record->m_rasterWidth * 0.4, record->m_rasterHeight * 0.6);
            t.Both(
                [&](CChartBase& chart) {
                    chart.SetScaleZoom(chart.Scale() * std::uint32_t(zoom), zoom);
                    chart.CenterOn(at, kView);
                    return chart.CreateImage(kView);
                },
                "whole view");
            const std::int32_t step = 300;
            t.Both([&](CChartBase& chart) { std::int32_t n = step; return chart.ScrollEast(kView, n); }, "east");
            t.Both([&](CChartBase& chart) { std::int32_t n = step; return chart.ScrollSouth(kView, n); }, "south");
            t.Both([&](CChartBase& chart) { std::int32_t n = step; return chart.ScrollWest(kView, n); }, "west");
            t.Both([&](CChartBase& chart) { std::int32_t n = step; return chart.ScrollNorth(kView, n); }, "north");
            t.Both([&](CChartBase& chart) { return chart.RebuildImage(kView); }, "rebuilt");
        }
    }
    EXPECT_EQ(boxes.Count(), 0u);
}

// Damaged rows in the last band (decoded on a pool thread, not the caller's) still mark
// the chart damaged and draw the palette's last entry.
TEST(NOAAParallelDecode, DamagedRowsInAnyBandMarkTheChart)
{
    if (pf::ParallelWorkers() == 0)
        GTEST_SKIP() << "one processor: no pool to compare with";
    ScriptedMessageBoxes boxes;
    PlaneChart plane;
    plane.colors = 8;
    plane.width = 2600;
    plane.height = 2000;
    plane.metresPerPixel = 2.0;
    KapSpec spec = PlaneSpec(plane);
    for (std::size_t y = 1900; y < 1960; ++y)
        for (std::size_t x = 100; x < 700; ++x)
            spec.rows[y][x] = std::uint8_t(8 + (x / 5) % 7);
    const fs::path dir = TestDir() / "cd";
    std::unique_ptr<CInstalledChartNOAARaster> record = InstallSpec(dir, "BAD.KAP", spec);
    ASSERT_TRUE(record);
    Twins t{CreateNOAAChartObject(record.get(), CHART_MODE_FRAME), CreateNOAAChartObject(record.get(), CHART_MODE_FRAME)};
    ASSERT_TRUE(t.serial && t.parallel);
    t.Both(
        [&](CChartBase& chart) {
            chart.SetScaleZoom(chart.Scale() * 4, 4);
            return chart.CreateImage(kView);
        },
        "zoom 4");
    EXPECT_TRUE(t.serial->RowsDamaged());
    EXPECT_TRUE(t.parallel->RowsDamaged());
}

} // namespace
