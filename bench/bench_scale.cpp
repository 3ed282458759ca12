// The program with a sailor's whole library of marks (bench/ScaleModel.h): n marks spread
// over NZ61401.KAP's area, half of them in routes of ten, for n = 2000, 5000 and 20000,
// so that what grows faster than the library shows against the smaller ones. Loading the
// navigation database into an empty manager; opening a 1280 x 1024 chart window on the
// chart (grid mode) up to its first paint; a zoom step from the keys with its repaint; a
// click of the Pointer tool where nothing is (every hit test walks every object); and
// the PlanBook opened from its command up to the first paint of its Routes page, and its
// Marks page filled with every mark (Display Route Marks checked). The zoom step also with
// 20000 marks in routes of 10, 100 and 1000 marks. And the library spread over the window
// itself, every mark in view: the window's first repaint (every label laid out) and a
// full repaint after it. Arguments: the marks, the marks a route.
// Offscreen, in a fresh temporary home; without the fixture chart the window's cases skip.
#include "app/CorvexApp.h"
#include "app/MainFrame.h"
#include "app/view/CorvexView.h"
#include "charts/manager/InstalledChart.h"
#include "charts/manager/InstalledChartNOAARaster.h"
#include "model/core/AppSettings.h"
#include "model/navdb/NavDatabase.h"
#include "model/objects/NavObjectManager.h"
#include "planbook/MDIChildWndPlanBook.h"
#include "planbook/PPPlanMarks.h"
#include "planbook/PPPlanRoutes.h"
#include "planbook/PlanBookView.h"
#include "platform/widgets/Document.h"
#include "platform/widgets/ListBox.h"

#include <filesystem>
#include <map>
#include <memory>
#include <string>

#include <stdlib.h>

#include <QApplication>

#include "bench/BenchSupport.h"
#include "bench/ChartViewShell.h"
#include "bench/PlanBookSupport.h"
#include "bench/ScaleModel.h"

#include <benchmark/benchmark.h>

namespace fs = std::filesystem;

namespace {

using bench::Clock;
using bench::Drain;
using bench::Seconds;

const char* const kChart = "linz/NZ61401.KAP";

// The model over the chart's area (or a box of a degree without the chart).
bench::ScaleModel ModelOf(const benchmark::State& state, const CInstalledChart* record)
{
    bench::ScaleModel m;
    m.marks = int(state.range(0));
    m.marksPerRoute = int(state.range(1));
    if (record) {
        m.north = record->m_cornerNW;
        m.latitudeSpan = record->m_cornerNW.latitude - record->m_cornerSE.latitude;
        m.longitudeSpan = record->m_cornerNW.longitude - record->m_cornerSE.longitude;
    } else {
        m.north = LatLon(-41.0, -174.0);
    }
    return m;
}

// The shell with the chart installed and the library in the manager.
struct Library {
    // inView: the model over the area a window on the chart shows, not the whole chart.
    explicit Library(benchmark::State& state, bool inView = false)
    {
        shell = std::make_unique<bench::Shell>();
        theApp.SetPlanBookFactories([] { return new CMDIChildWndPlanBook; }, [] { return new CPlanBookView; });
        const fs::path p = bench::Fixture(kChart);
        if (fs::exists(p))
            record = shell->manager->InstallNOAAChart(p.parent_path().string() + "/", shell->chartDir,
                                                      p.filename().string(), true, false);
        bench::ScaleModel model = ModelOf(state, record);
        if (inView && record) {
            window = Open(state);
            if (!window)
                return;
            CChartBase& chart = *window->Chart();
            const LatLon nw = chart.PointToLatLon({10, 10});
            const LatLon se = chart.PointToLatLon({1270, 1014});
            model.north = nw;
            model.latitudeSpan = nw.latitude - se.latitude;
            model.longitudeSpan = nw.longitude - se.longitude;
        }
        routes = bench::BuildScaleModel(model);
        if (window)
            g_pNavObjects->UpdateAllForView(window->ViewIndex());
        state.counters["objects"] = double(g_pNavObjects->ObjectCount());
    }
    ~Library() { theApp.SetPlanBookFactories(nullptr, nullptr); }
    CCorvexView* Open(benchmark::State& state, double* seconds = nullptr)
    {
        if (!record) {
            state.SkipWithError("no fixture chart");
            return nullptr;
        }
        CCorvexView* view = bench::OpenWindow(record, CHART_MODE_GRID, seconds);
        if (!view)
            state.SkipWithError("cannot open the window");
        return view;
    }
    std::unique_ptr<bench::Shell> shell;
    CInstalledChart* record = nullptr;
    CCorvexView* window = nullptr; // with inView
    int routes = 0;
};

void BM_LoadNavDatabase(benchmark::State& state)
{
    const fs::path path = bench::Home() /
                          ("library-" + std::to_string(state.range(0)) + "-" + std::to_string(state.range(1)) + ".mdb");
    CreateAppSettings();
    CreateNavObjectManager();
    bench::BuildScaleModel(ModelOf(state, nullptr));
    fs::remove(path);
    if (!bench::SaveScaleModel(path.string())) {
        state.SkipWithError("cannot write the database");
        return;
    }
    for (auto _ : state) {
        DeleteNavObjectManager();
        CreateNavObjectManager();
        CNavDatabase database(path.string());
        const auto start = Clock::now();
        const NavDbLoad loaded = database.Load(*g_pNavObjects);
        state.SetIterationTime(Seconds(start));
        if (loaded != NavDbLoad::Loaded) {
            state.SkipWithError("the database was not loaded");
            break;
        }
        state.counters["objects"] = double(g_pNavObjects->ObjectCount());
    }
    DeleteNavObjectManager();
    DeleteAppSettings();
}

void BM_OpenWindowToFirstPaint(benchmark::State& state)
{
    Library library(state);
    for (auto _ : state) {
        double seconds = 0;
        CCorvexView* view = library.Open(state, &seconds);
        if (!view)
            break;
        state.SetIterationTime(seconds);
        view->GetDocument()->OnCloseDocument();
        Drain();
    }
}

void BM_ZoomStepFromTheKey(benchmark::State& state)
{
    Library library(state);
    CCorvexView* view = library.Open(state);
    if (!view)
        return;
    bool out = true;
    for (auto _ : state) {
        const auto start = Clock::now();
        view->OnZoomKey(out ? Qt::Key_Minus : Qt::Key_Plus, false);
        view->repaint();
        state.SetIterationTime(Seconds(start));
        out = !out;
    }
}

void BM_ClickOnNothing(benchmark::State& state)
{
    Library library(state);
    CCorvexView* view = library.Open(state);
    if (!view)
        return;
    // A point between the marks' rows and columns, away from every label.
    const pf::Point point{3, 3};
    for (auto _ : state) {
        const auto start = Clock::now();
        view->OnLButtonDown(CCorvexView::MK_LBUTTON, point);
        view->OnLButtonUp(0, point);
        state.SetIterationTime(Seconds(start));
    }
}

void BM_OpenPlanBookToFirstPaint(benchmark::State& state)
{
    Library library(state);
    state.counters["routes"] = library.routes;
    bench::TimeOpeningThePlanBook(state, *library.shell->frame);
}

void BM_FillPlanBookMarkList(benchmark::State& state)
{
    Library library(state);
    CPlanBookView* planBook = bench::OpenPlanBook(*library.shell->frame);
    if (!planBook) {
        state.SkipWithError("no PlanBook");
        return;
    }
    planBook->m_pSheet->SetActivePage(1);
    Drain();
    auto* marks = dynamic_cast<CPPPlanMarks*>(planBook->m_pSheet->m_pMarksPage.get());
    marks->CheckItem(CPPPlanMarks::kIdDisplayRouteMarks, true);
    for (auto _ : state) {
        const auto start = Clock::now();
        marks->FillMarkList();
        state.SetIterationTime(Seconds(start));
    }
    state.counters["rows"] = double(marks->MarkList()->GetCount());
    theApp.m_openDocuments.CloseAll();
    Drain();
}

void BM_FirstRepaintAllInView(benchmark::State& state)
{
    for (auto _ : state) {
        state.PauseTiming();
        Library library(state, true);
        if (!library.window)
            return;
        state.ResumeTiming();
        const auto start = Clock::now();
        library.window->repaint();
        state.SetIterationTime(Seconds(start));
        state.PauseTiming();
        library.shell.reset();
        state.ResumeTiming();
    }
}

void BM_FullRepaintAllInView(benchmark::State& state)
{
    Library library(state, true);
    if (!library.window)
        return;
    library.window->repaint();
    for (auto _ : state) {
        const auto start = Clock::now();
        library.window->repaint();
        state.SetIterationTime(Seconds(start));
    }
}

// The number of marks and the length of the routes.
void Sizes(benchmark::internal::Benchmark* b)
{
    for (int marks : {2000, 5000, 20000})
        b->Args({marks, 10});
}

// 20000 marks, half of them in routes of 10, 100 and 1000 marks.
void RouteLengths(benchmark::internal::Benchmark* b)
{
    for (int length : {10, 100, 1000})
        b->Args({20000, length});
}

} // namespace

BENCHMARK(BM_LoadNavDatabase)->Apply(Sizes)->UseManualTime()->Iterations(5)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OpenWindowToFirstPaint)->Apply(Sizes)->UseManualTime()->Iterations(5)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ZoomStepFromTheKey)->Apply(Sizes)->UseManualTime()->Iterations(20)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ZoomStepFromTheKey)->Apply(RouteLengths)->UseManualTime()->Iterations(20)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ClickOnNothing)->Apply(Sizes)->UseManualTime()->Iterations(50)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OpenPlanBookToFirstPaint)->Apply(Sizes)->UseManualTime()->Iterations(5)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FillPlanBookMarkList)->Apply(Sizes)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FirstRepaintAllInView)->Apply(Sizes)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FullRepaintAllInView)->Apply(Sizes)->UseManualTime()->Iterations(10)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv)
{
    return bench::RunBenchmarks(argc, argv, {.home = "helmora-bench-scale"});
}
