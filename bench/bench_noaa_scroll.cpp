// Scrolling a NOAA chart's view against rendering it afresh: a 1280 x 1024 view scrolled
// east and back west by one sixth of its width (213 pixels; the chart decodes only the
// strip it uncovers), and the same view rendered whole. On the largest fixtures: a
// north-up chart in grid mode, a turned one in frame mode and the polyconic one, at zoom
// 1 and 4. The charts are the shared fixtures (HELMORA_FIXTURES, or ../shared/fixtures
// beside the source tree); a missing chart skips its benchmark.
#include "charts/manager/InstalledChartNOAARaster.h"
#include "charts/noaa/NOAAChartFactory.h"
#include "charts/noaa/NOAARasterGeometry.h"

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "bench/BenchSupport.h"

#include <benchmark/benchmark.h>

namespace fs = std::filesystem;

namespace {

using bench::Fixture;

const char* const kCharts[] = {"linz/NZ61401.KAP", "noaa/11370_3.KAP", "noaa/14926_31.KAP"};

// The view: 1280 x 1024 pixels (the chart takes the rectangle's edges as inclusive).
const pf::Rect kView{0, 0, 1279, 1023};
constexpr std::int32_t kSixth = 1280 / 6;

struct View {
    std::unique_ptr<CInstalledChartNOAARaster> record;
    std::unique_ptr<CChartBase> chart;
};

// The chart opened as the program opens it, centred at zoom z, its image rendered.
std::unique_ptr<View> OpenView(benchmark::State& state)
{
    const fs::path p = Fixture(kCharts[state.range(0)]);
    auto v = std::make_unique<View>();
    v->record = InstallNOAAChartFile(p.parent_path(), p.parent_path(), p.filename().string(), true, nullptr);
    if (v->record)
        v->chart = CreateNOAAChartObject(v->record.get(), CHART_MODE_GRID);
    auto* geometry = dynamic_cast<INOAARasterGeometry*>(v->chart.get());
    if (!geometry) {
        state.SkipWithError(("cannot open " + p.string()).c_str());
        return nullptr;
    }
    const auto zoom = std::int32_t(state.range(1));
    v->chart->SetScaleZoom(v->chart->Scale() * std::uint32_t(zoom), zoom);
    v->chart->CenterOn(geometry->ImagePointToLatLon(v->record->m_rasterWidth / 2.0, v->record->m_rasterHeight / 2.0),
                       kView);
    if (!v->chart->CreateImage(kView)) {
        state.SkipWithError("cannot render the view");
        return nullptr;
    }
    state.SetLabel(p.filename().string() + " " + std::string(v->chart->GetRuntimeClass().Name()) + " zoom " +
                   std::to_string(zoom));
    return v;
}

void BM_ScrollBySixthOfTheWidth(benchmark::State& state)
{
    std::unique_ptr<View> v = OpenView(state);
    if (!v)
        return;
    bool east = true;
    for (auto _ : state) {
        std::int32_t n = kSixth;
        const bool ok = east ? v->chart->ScrollEast(kView, n) : v->chart->ScrollWest(kView, n);
        if (!ok || n != kSixth) {
            state.SkipWithError("the scroll stopped short");
            return;
        }
        east = !east;
        benchmark::DoNotOptimize(v->chart->Image().Bits());
    }
}

// The same down and back up by one sixth of the view's height (170 rows, fewer where the
// raster leaves less room): a strip of rows reads and decodes only those rows.
void BM_ScrollBySixthOfTheHeight(benchmark::State& state)
{
    std::unique_ptr<View> v = OpenView(state);
    if (!v)
        return;
    bool south = true;
    for (auto _ : state) {
        std::int32_t n = 1024 / 6;
        const bool ok = south ? v->chart->ScrollSouth(kView, n) : v->chart->ScrollNorth(kView, n);
        // A zoomed-out view nearly as tall as the raster may have less room than that.
        if (!ok || n == 0) {
            state.SkipWithError("the view cannot scroll");
            return;
        }
        south = !south;
        benchmark::DoNotOptimize(v->chart->Image().Bits());
    }
}

void BM_RenderTheWholeView(benchmark::State& state)
{
    std::unique_ptr<View> v = OpenView(state);
    if (!v)
        return;
    for (auto _ : state) {
        if (!v->chart->RebuildImage(kView)) {
            state.SkipWithError("cannot render the view");
            return;
        }
        benchmark::DoNotOptimize(v->chart->Image().Bits());
    }
}

void Charts(benchmark::internal::Benchmark* b)
{
    for (int chart = 0; chart < 3; ++chart)
        for (int zoom : {1, 4})
            b->Args({chart, zoom});
}

} // namespace

BENCHMARK(BM_ScrollBySixthOfTheWidth)->Apply(Charts)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ScrollBySixthOfTheHeight)->Apply(Charts)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_RenderTheWholeView)->Apply(Charts)->Unit(benchmark::kMicrosecond);
// A GUI application object (offscreen unless told otherwise): the grid chart labels its
// plotting grid with Qt's fonts.
int main(int argc, char** argv)
{
    return bench::RunBenchmarks(argc, argv, {.home = "helmora-bench-noaa-scroll"});
}
