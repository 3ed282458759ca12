// The save of a large navigation database after one mark moved: 400 routes of 24 marks and
// 10,000 marks of their own (20,000 objects) in navobj.mdb on the disk, offscreen, in the
// program's main frame with a 1280 x 1024 chart window on the plotting grid.
//   Snapshot                 the records of every object, taken on the GUI thread
//   SaveOnTheGuiThread       a whole save as the close makes it (snapshot, write, commit)
//   StartOfTheChangesSave    what the save of the changes costs the GUI thread: the
//                            snapshot and the state file's bytes
//   ChangesSaveToTheDisk     that save from its start until both files are on the disk
//   FrameWhileItWrites       a full repaint of the chart window while that save writes
//   FrameIdle                the same repaint with no save running
// Times are measured by hand around the work only (manual time); frame counters give the
// worst frame.
#include "app/CorvexApp.h"
#include "app/MainFrame.h"
#include "app/view/CorvexView.h"
#include "charts/manager/ChartManager.h"
#include "charts/manager/InstalledChartEmpty.h"
#include "model/core/AppSettings.h"
#include "model/core/UpdateHints.h"
#include "model/navdb/NavDatabase.h"
#include "model/navdb/NavDatabaseRecords.h"
#include "model/objects/NavMark.h"
#include "model/objects/NavObjectManager.h"
#include "model/objects/NavRoute.h"
#include "platform/widgets/ChildFrame.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <QApplication>

#include "bench/BenchShell.h"
#include "bench/BenchSupport.h"

#include <benchmark/benchmark.h>

namespace fs = std::filesystem;

namespace {

using bench::Clock;
using bench::Drain;
using bench::Seconds;

constexpr int kRoutes = 400;
constexpr int kMarksPerRoute = 24;
constexpr int kLoneMarks = 10000;

// The program around the database: settings, managers, the main frame with one chart
// window on the grid, the objects loaded into navobj.mdb once.
struct Shell {
    Shell()
    {
        CreateAppSettings();
        const fs::path dir = bench::Home() / "nav-save";
        fs::remove_all(dir);
        fs::create_directories(dir / "charts");
        g_pSettings->SetValue(AppSetting::ChartDirectory, (dir / "charts").string() + "/");
        g_pSettings->SetValue(AppSetting::LoadSaveDirectory, dir.string() + "/");
        g_pSettings->SetValue(AppSetting::DatabaseDirectory, dir.string() + "/");
        SetHintBroadcastShutdown(false);
        CreateNavObjectManager();
        LoadNavDatabase();
        manager = std::make_unique<CChartManager>();
        frame = bench::StartMainFrame(1600, 1300);
        for (CInstalledChart* record : manager->m_records)
            if (record->IsKindOf<CInstalledChartEmpty>())
                view = dynamic_cast<CCorvexView*>(theApp.OpenChartView(record, CHART_MODE_GRID, nullptr, false));
        pf::ChildFrame* child = view->GetParentFrame();
        child->resize(child->width() + (1280 - view->width()), child->height() + (1024 - view->height()));
        Drain();
        // The objects around the window's centre, a few hundred of them in view.
        const LatLon c = view->Chart()->PointToLatLon(view->m_center);
        for (int r = 0; r < kRoutes; ++r) {
            auto* route = g_pNavObjects->CreateNavObject<CNavRoute>();
            route->Rename("Route " + std::to_string(r));
            for (int i = 0; i < kMarksPerRoute; ++i) {
                auto* mark = g_pNavObjects->CreateNavObject<CNavMark>();
                mark->InitNew(route->SelfRef(), LatLon(c.latitude + 0.0004 * (r % 20) + 0.0001 * i,
                                                       c.longitude + 0.0006 * (r / 20) + 0.0002 * (i % 5)),
                              false);
                route->InsertMark(mark);
            }
        }
        for (int m = 0; m < kLoneMarks; ++m) {
            auto* mark = g_pNavObjects->CreateNavObject<CNavMark>();
            mark->InitNew(CNavObjRef(),
                          LatLon(c.latitude - 0.01 + 0.0002 * (m % 100), c.longitude - 0.02 + 0.0002 * (m / 100)),
                          true);
            mark->Rename("Mark " + std::to_string(m));
            if (!moved)
                moved = mark;
        }
        g_pNavObjects->UpdateAllForView(view->ViewIndex());
        view->repaint();
        // The first save writes every row; the next ones only what changed.
        SaveNavDatabase();
    }
    ~Shell()
    {
        CloseNavDatabase();
        bench::EndMainFrame(frame);
        manager.reset();
        DeleteNavObjectManager();
        DeleteAppSettings();
    }
    // One mark moved, as a drag drops it.
    void MoveOneMark()
    {
        ++step;
        moved->SetPositionQuiet(LatLon(moved->GetPosition().latitude, moved->GetPosition().longitude +
                                                                          (step % 2 ? 0.0001 : -0.0001)));
    }
    std::unique_ptr<CChartManager> manager;
    std::unique_ptr<CMainFrame> frame;
    CCorvexView* view = nullptr;
    CNavMark* moved = nullptr;
    int step = 0;
};

Shell& TheShell()
{
    static Shell* shell = new Shell; // lives to the end of the process
    return *shell;
}

void BM_Snapshot(benchmark::State& state)
{
    Shell& s = TheShell();
    for (auto _ : state) {
        s.MoveOneMark();
        const auto start = Clock::now();
        benchmark::DoNotOptimize(navdb::SnapshotModel(*g_pNavObjects));
        state.SetIterationTime(Seconds(start));
    }
    state.counters["objects"] = double(g_pNavObjects->ObjectCount());
}
BENCHMARK(BM_Snapshot)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_SaveOnTheGuiThread(benchmark::State& state)
{
    Shell& s = TheShell();
    for (auto _ : state) {
        s.MoveOneMark();
        const auto start = Clock::now();
        benchmark::DoNotOptimize(SaveNavDatabase());
        state.SetIterationTime(Seconds(start));
    }
}
BENCHMARK(BM_SaveOnTheGuiThread)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_StartOfTheChangesSave(benchmark::State& state)
{
    Shell& s = TheShell();
    for (auto _ : state) {
        s.MoveOneMark();
        const auto start = Clock::now();
        theApp.StartBackgroundSave();
        state.SetIterationTime(Seconds(start));
        g_pNavDatabase->WaitForWrite();
        theApp.PollBackgroundSave();
    }
}
BENCHMARK(BM_StartOfTheChangesSave)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_ChangesSaveToTheDisk(benchmark::State& state)
{
    Shell& s = TheShell();
    for (auto _ : state) {
        s.MoveOneMark();
        const auto start = Clock::now();
        theApp.StartBackgroundSave();
        g_pNavDatabase->WaitForWrite();
        state.SetIterationTime(Seconds(start));
        theApp.PollBackgroundSave();
    }
}
BENCHMARK(BM_ChangesSaveToTheDisk)->UseManualTime()->Unit(benchmark::kMillisecond);

// Full repaints of the chart window, each one timed, while the save writes (or with none).
void Frames(benchmark::State& state, bool saving)
{
    Shell& s = TheShell();
    std::vector<double> times;
    for (auto _ : state) {
        if (saving && !g_pNavDatabase->WriteRunning()) {
            theApp.PollBackgroundSave();
            s.MoveOneMark();
            theApp.StartBackgroundSave(); // its own cost is measured above
        }
        const auto start = Clock::now();
        s.view->repaint();
        const double t = Seconds(start);
        state.SetIterationTime(t);
        times.push_back(t);
    }
    g_pNavDatabase->WaitForWrite();
    theApp.PollBackgroundSave();
    std::sort(times.begin(), times.end());
    if (!times.empty()) {
        state.counters["p95_ms"] = times[std::min(times.size() - 1, times.size() * 95 / 100)] * 1000;
        state.counters["worst_ms"] = times.back() * 1000;
    }
    state.counters["frames"] = double(times.size());
}

void BM_FrameWhileItWrites(benchmark::State& state)
{
    Frames(state, true);
}
BENCHMARK(BM_FrameWhileItWrites)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(2.0);

void BM_FrameIdle(benchmark::State& state)
{
    Frames(state, false);
}
BENCHMARK(BM_FrameIdle)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(2.0);

} // namespace

int main(int argc, char** argv)
{
    // The shell stays to the end: no teardown to time or to order.
    return bench::RunBenchmarks(argc, argv, {.home = "helmora-bench-nav-save", .endAtOnce = true});
}
