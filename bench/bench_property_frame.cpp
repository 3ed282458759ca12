// The floating property frame selecting one object after another: a mark after a mark
// (the pages are only re-pointed) and a mark after a route, each way (the page set is
// rebuilt and its first page shown), each with the refresh that follows and the events
// it posts (offscreen, the frame visible over a main window).
#include "model/objects/NavMark.h"
#include "model/objects/NavObjectManager.h"
#include "model/objects/NavRoute.h"
#include "sheets/MiniPropSheetFrame.h"

#include <memory>

#include "bench/BenchSupport.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QWidget>

namespace {

CMiniPropSheetFrame* g_frame = nullptr;
CNavMark* g_marks[2] = {};
CNavRoute* g_route = nullptr;

void BM_MarkAfterMark(benchmark::State& state)
{
    int i = 0;
    g_frame->ShowProperties(g_marks[0], nullptr, true);
    QApplication::processEvents();
    for (auto _ : state) {
        i ^= 1;
        g_frame->ShowProperties(g_marks[i], nullptr, false);
        QApplication::processEvents();
    }
}
BENCHMARK(BM_MarkAfterMark)->Unit(benchmark::kMicrosecond);

void BM_MarkAfterRoute(benchmark::State& state)
{
    bool mark = false;
    g_frame->ShowProperties(g_route, nullptr, true);
    QApplication::processEvents();
    for (auto _ : state) {
        mark = !mark;
        g_frame->ShowProperties(mark ? static_cast<CNavObject*>(g_marks[0]) : g_route, nullptr, false);
        QApplication::processEvents();
    }
}
BENCHMARK(BM_MarkAfterRoute)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv)
{
    QWidget* main = nullptr;
    std::unique_ptr<CMiniPropSheetFrame> frame;
    const auto before = [&] {
        g_pNavObjects = new CNavObjectManager(false);
        g_marks[0] = g_pNavObjects->CreateNavObject<CNavMark>();
        g_marks[1] = g_pNavObjects->CreateNavObject<CNavMark>();
        g_route = g_pNavObjects->CreateNavObject<CNavRoute>();
        frame = std::make_unique<CMiniPropSheetFrame>(main, pf::Rect{});
        g_frame = frame.get();
    };
    const auto after = [&] {
        g_frame = nullptr;
        frame.reset();
        delete g_pNavObjects;
        g_pNavObjects = nullptr;
    };
    return bench::RunBenchmarks(argc, argv,
                                {.home = "helmora-bench-property-frame", .owner = &main, .before = before, .after = after});
}
