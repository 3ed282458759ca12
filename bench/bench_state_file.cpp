// Start-up's re-opening of the chart windows of the last run from NavState.dat: three
// windows of 1280 x 1024 on the largest fixtures (NZ61401 in grid mode, 11370_3 and
// 14926_31 framed), the time from LoadState to the end of the last window's first paint.
// Offscreen unless QT_QPA_PLATFORM says otherwise, in a fresh temporary home; without the
// fixtures nothing runs.
#include "app/CorvexApp.h"
#include "app/MainFrame.h"
#include "app/view/CorvexView.h"
#include "charts/manager/ChartManager.h"
#include "charts/manager/InstalledChartNOAARaster.h"
#include "model/core/AppSettings.h"
#include "model/core/UpdateHints.h"
#include "model/objects/NavObjectManager.h"
#include "platform/widgets/ChildFrame.h"
#include "platform/widgets/Document.h"

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <stdlib.h>

#include <QApplication>
#include <QCoreApplication>
#include <QEvent>

#include "bench/BenchSupport.h"
#include "bench/ChartViewShell.h"

#include <benchmark/benchmark.h>

namespace fs = std::filesystem;

namespace {

using bench::Clock;
using bench::Drain;
using bench::Fixture;
using bench::kCharts;
using bench::kModes;
using bench::Seconds;

std::vector<CCorvexView*> ChartViews()
{
    std::vector<CCorvexView*> views;
    for (pf::Document* d : theApp.m_openDocuments.Documents())
        if (auto* v = dynamic_cast<CCorvexView*>(d->FirstView()))
            views.push_back(v);
    return views;
}

void BM_LoadStateToLastFirstPaint(benchmark::State& state)
{
    for (const char* name : kCharts)
        if (!fs::exists(Fixture(name))) {
            state.SkipWithError("the shared fixtures are absent");
            return;
        }
    bench::Shell shell;
    shell.frame->resize(1700, 1400);
    const fs::path db = bench::Home() / ".helmora-bench-state-db";
    fs::create_directories(db);
    g_pSettings->SetValue(AppSetting::DatabaseDirectory, db.string() + "/");

    for (int i = 0; i < 3; ++i) {
        const fs::path file = Fixture(kCharts[i]);
        CInstalledChart* record = shell.manager->InstallNOAAChart(file.parent_path().string() + "/", shell.chartDir,
                                                                  file.filename().string(), true, false);
        auto* view = record ? dynamic_cast<CCorvexView*>(theApp.OpenChartView(record, kModes[i], nullptr, false))
                            : nullptr;
        if (!view) {
            state.SkipWithError("a chart did not open");
            return;
        }
        pf::ChildFrame* child = view->GetParentFrame();
        child->resize(child->width() + (1280 - view->width()), child->height() + (1024 - view->height()));
        Drain();
    }
    theApp.SaveState();
    theApp.m_openDocuments.CloseAll();
    Drain();

    for (auto _ : state) {
        const auto start = Clock::now();
        const bool opened = theApp.LoadState();
        Drain();
        const std::vector<CCorvexView*> views = ChartViews();
        if (!opened || views.size() != 3) {
            state.SkipWithError("the windows did not come back");
            break;
        }
        views.back()->repaint();
        state.SetIterationTime(Seconds(start));
        theApp.m_openDocuments.CloseAll();
        Drain();
    }
}

} // namespace

BENCHMARK(BM_LoadStateToLastFirstPaint)->UseManualTime()->Iterations(5)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv)
{
    return bench::RunBenchmarks(argc, argv, {.home = "helmora-bench-state-file"});
}
