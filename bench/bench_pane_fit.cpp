// Fitting a text pane's fonts, as a paint after a user resize does: the default fonts of
// "SOG:" / "12.3 kts" fitted to a frame four times wider and three times taller than their
// natural size, measured with Qt's fonts.
#include "bench/BenchSupport.h"

#include <benchmark/benchmark.h>

#include "console/PanelStringInfo.h"
#include "console/TextDockPane.h"

namespace {

void BM_FitTextPaneFonts(benchmark::State& state)
{
    const pf::LogFont font = DefaultPaneFont();
    const TextPaneLayout natural =
        ComputeTextPaneLayout(true, false, QtTextExtent(font, "SOG:"), QtTextExtent(font, "12.3 kts"));
    const pf::Size fitted{natural.width, natural.height};
    const pf::Size target{4 * natural.width, 3 * natural.height};
    int measures = 0;
    for (auto _ : state) {
        pf::LogFont label = font, value = font;
        measures = FitTextPaneFonts(label, value, "SOG:", "12.3 kts", false, target, fitted, QtTextExtent);
        benchmark::DoNotOptimize(label);
        label.faceName.clear();
    }
    state.counters["measures"] = measures;
}
BENCHMARK(BM_FitTextPaneFonts)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    return bench::RunBenchmarks(argc, argv, {.home = "helmora-bench-pane-fit"});
}
