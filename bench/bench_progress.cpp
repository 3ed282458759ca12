// The progress dialog's cost to the work it shows: a save of 10,000 objects steps it once
// an object and refreshes its texts every 10 steps. Offscreen; the dialog is shown over a
// visible window, as during a save.
#include "app/dialogs/ProgressDlg.h"

#include <cstdlib>
#include <memory>

#include "bench/BenchSupport.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QWidget>

namespace {

QWidget* g_frame = nullptr;

// `refreshEvery` steps between two refreshes of the texts; `steps` StepIt calls an
// iteration.
void RunSteps(benchmark::State& state, int refreshEvery, int steps)
{
    std::int64_t total = 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto progress = std::make_unique<CProgressDlg>();
        progress->CreateModeless(g_frame);
        progress->m_refreshEvery = refreshEvery;
        progress->m_secondsPerItem = 0.25;
        progress->SetRange(0, steps);
        progress->SetStep(1);
        state.ResumeTiming();
        for (int i = 0; i < steps; ++i)
            progress->StepIt();
        total += steps;
        state.PauseTiming();
        progress.reset();
        state.ResumeTiming();
    }
    state.counters["per_step_us"] =
        benchmark::Counter(double(total), benchmark::Counter::kIsRate | benchmark::Counter::kInvert,
                           benchmark::Counter::kIs1000);
}

// The save: 10,000 steps, a refresh every 10.
void BM_Save10000Objects(benchmark::State& state)
{
    RunSteps(state, 10, 10000);
}
BENCHMARK(BM_Save10000Objects)->Unit(benchmark::kMillisecond);

// Every step refreshes: the time of one refresh.
void BM_StepWithRefresh(benchmark::State& state)
{
    RunSteps(state, 1, 2000);
}
BENCHMARK(BM_StepWithRefresh)->Unit(benchmark::kMillisecond);

// No step refreshes but the first: the time of a plain step.
void BM_StepWithoutRefresh(benchmark::State& state)
{
    RunSteps(state, 1 << 30, 10000);
}
BENCHMARK(BM_StepWithoutRefresh)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    return bench::RunBenchmarks(argc, argv, {.home = "helmora-bench-progress", .owner = &g_frame});
}
