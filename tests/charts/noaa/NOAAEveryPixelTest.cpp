// A NOAA chart writes every pixel of its view: the image is not cleared before a render,
// and a scroll of the grid chart leaves its uncovered strip as the ring had it, so that a
// pixel the chart forgot would show whatever lay there. Two charts whose images start (and
// whose uncovered strips are set) to different bytes must show the same view, on the real
// charts in every class, at every zoom, in the middle and at the raster's corners (margins
// and the black beyond the raster in the view), after scrolls in each direction.
#include "charts/core/ChartImage.h"
#include "charts/manager/InstalledChartNOAARaster.h"
#include "charts/noaa/NOAAChartFactory.h"
#include "charts/noaa/NOAARasterGeometry.h"
#include "tests/charts/noaa/NOAAChartFixtures.h"
#include "tests/charts/support/ScrollHarness.h"
#include "tests/support/ScriptedMessageBoxes.h"

#include <memory>
#include <vector>

#include <gtest/gtest.h>

using namespace helmora::test;
namespace fs = std::filesystem;

namespace {

const pf::Rect kView{0, 0, 799, 599};

// The same operation on two charts, their unset pixels 0x5A in one and 0xA5 in the other.
struct Pair {
    std::unique_ptr<CChartBase> a, b;

    template <typename Op>
    void Both(Op op, const std::string& what)
    {
        {
            UnsetPixels set(0x5A);
            ASSERT_TRUE(op(*a)) << what;
        }
        {
            UnsetPixels set(0xA5);
            ASSERT_TRUE(op(*b)) << what;
        }
        const std::vector<std::uint8_t> pa = ImagePixels(*a), pb = ImagePixels(*b);
        ASSERT_EQ(pa.size(), pb.size()) << what;
        std::size_t differing = 0, first = 0;
        for (std::size_t i = 0; i < pa.size(); ++i)
            if (pa[i] != pb[i] && differing++ == 0)
                first = i;
        const auto w = std::size_t(a->Image().Columns());
        ASSERT_EQ(differing, 0u) << what << ": first unwritten pixel " << first % w << ", " << first / w;
    }
};

TEST(NOAAEveryPixel, EveryViewAndScrollWritesEveryPixel)
{
    HELMORA_REQUIRE_FIXTURES(fixtures);
    ScriptedMessageBoxes boxes;
    struct Case {
        const char* chart;
        int mode;
    };
    const Case cases[] = {{"linz/NZ61401.KAP", CHART_MODE_GRID},
                          {"linz/NZ61401.KAP", CHART_MODE_FRAME},
                          {"noaa/11370_3.KAP", CHART_MODE_FRAME},
                          {"noaa/11370_3.KAP", CHART_MODE_GRID},
                          {"noaa/14926_31.KAP", CHART_MODE_GRID}};
    // Where the view is centred, as parts of the raster's width and height.
    const double places[][2] = {{0.4, 0.6}, {0.0, 0.0}, {1.0, 1.0}, {0.02, 0.97}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.chart) + (c.mode == CHART_MODE_GRID ? " grid" : " frame"));
        const fs::path p = fixtures / "charts" / c.chart;
        std::unique_ptr<CInstalledChartNOAARaster> record =
            InstallNOAAChartFile(p.parent_path(), p.parent_path(), p.filename().string(), true, nullptr);
        ASSERT_TRUE(record);
        for (std::int32_t zoom : {1, 2, 4, 8, 32}) {
            for (const auto& place : places) {
                SCOPED_TRACE(::testing::Message() << "zoom " << zoom << " at " << place[0] << ", " << place[1]);
                Pair t{CreateNOAAChartObject(record.get(), c.mode), CreateNOAAChartObject(record.get(), c.mode)};
                ASSERT_TRUE(t.a && t.b);
                auto* geometry = dynamic_cast<INOAARasterGeometry*>(t.a.get());
                ASSERT_TRUE(geometry);
                const LatLon at = geometry->ImagePointToLatLon(record->m_rasterWidth * place[0],
                                                               record->m_rasterHeight * place[1]);
                t.Both(
                    [&](CChartBase& chart) {
                        chart.SetScaleZoom(chart.Scale() * std::uint32_t(zoom), zoom);
                        chart.CenterOn(at, kView);
                        return chart.CreateImage(kView);
                    },
                    "whole view");
                for (std::int32_t step : {1, 97, 333}) {
                    const std::string s = std::to_string(step);
                    t.Both([&](CChartBase& chart) { std::int32_t n = step; return chart.ScrollEast(kView, n); },
                           "east " + s);
                    t.Both([&](CChartBase& chart) { std::int32_t n = step; return chart.ScrollSouth(kView, n); },
                           "south " + s);
                    t.Both([&](CChartBase& chart) { std::int32_t n = step; return chart.ScrollWest(kView, n); },
                           "west " + s);
                    t.Both([&](CChartBase& chart) { std::int32_t n = step; return chart.ScrollNorth(kView, n); },
                           "north " + s);
                }
                t.Both([&](CChartBase& chart) { return chart.RebuildImage(kView); }, "rebuilt");
            }
        }
    }
    EXPECT_EQ(boxes.Count(), 0u);
}

} // namespace
