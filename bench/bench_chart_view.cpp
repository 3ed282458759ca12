// The chart window's costs in the program's own setting: a 1280 x 1024 chart view in the
// main frame (its stand-ins for the console and the property sheet), with 500 labelled
// marks, 20 routes of 25 of them, the boat with its predictor and a 2000-point live track,
// all in view. On the largest fixtures (a north-up chart in grid mode, a turned one framed
// and the polyconic one) at zoom 1 and 4: opening the window up to the end of its first
// paint, a scroll step east, west, south and north with its repaint (against a full
// repaint of the same view in the same loop), a full repaint, a drag
// move of a route mark by 5 pixels with the repaint of its old and new extents, and a
// centring outside the view. Times are measured by hand (manual time) around the work
// only. Offscreen unless QT_QPA_PLATFORM says otherwise; a missing chart skips its cases.
// Each run has a fresh temporary home, so that a second run, or one case alone, installs
// its charts anew.
#include "app/CorvexApp.h"
#include "app/MainFrame.h"
#include "app/view/CorvexView.h"
#include "charts/manager/ChartManager.h"
#include "charts/manager/InstalledChartNOAARaster.h"
#include "model/core/AppSettings.h"
#include "model/core/NavClock.h"
#include "model/core/UpdateHints.h"
#include "model/objects/NavMark.h"
#include "model/objects/NavObjectManager.h"
#include "model/objects/NavRoute.h"
#include "model/objects/NavTrack.h"
#include "model/vessel/NavBoat.h"
#include "model/vessel/NavVesselBase.h"
#include "platform/print/AppPrinter.h"
#include "platform/widgets/ChildFrame.h"
#include "platform/widgets/Document.h"

#include <algorithm>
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
#include <QPrinter>

#include "bench/BenchSupport.h"
#include "bench/ChartViewShell.h"
#include "bench/ScaleModel.h"

#include <benchmark/benchmark.h>

namespace fs = std::filesystem;

namespace {

using bench::Clock;
using bench::Drain;
using bench::Fixture;
using bench::kCharts;
using bench::kModes;
using bench::OpenWindow;
using bench::Seconds;
using bench::Shell;

// The objects, all in view: 500 labelled marks, 20 routes of 25 of them, the boat with its
// predictor and a 2000-point live track.
void Populate(CCorvexView& view)
{
    CChartBase& chart = *view.Chart();
    std::vector<CNavMark*> marks;
    // Made as the navigation database's load makes objects: no settings are written for
    // each (the identities' sequence), which would time the disk more than the window.
    for (int i = 0; i < 500; ++i) {
        auto* mark = bench::AdoptNew<CNavMark>();
        mark->InitNew(CNavObjRef(), chart.PointToLatLon({40 + (i * 37) % 1200, 40 + (i * 53) % 940}), true);
        mark->m_name = "Mark " + std::to_string(i);
        marks.push_back(mark);
    }
    for (int r = 0; r < 20; ++r) {
        auto* route = bench::AdoptNew<CNavRoute>();
        for (int k = 0; k < 25; ++k) {
            CNavMark* mark = marks[std::size_t(r * 25 + k)];
            route->InsertMark(mark);
            mark->AddOwnerRef(route);
        }
    }
    auto* boat = dynamic_cast<CNavBoat*>(CreateOrFindBoat());
    boat->SetPositionQuiet(chart.PointToLatLon({640, 512}));
    boat->SetItemState(NavItem::Sog, NAV_DATA_SIMULATED);
    boat->SetItemValue(NavItem::Sog, 6.0);
    boat->SetItemState(NavItem::Cog, NAV_DATA_SIMULATED);
    boat->SetItemValue(NavItem::Cog, 45.0);
    boat->SetPredictorTime(600000);
    boat->StartStopTrack(true);
    if (CNavTrack* track = boat->LiveTrack()) {
        std::vector<TrackPoint> points;
        for (int i = 0; i < 2000; ++i) {
            TrackPoint p;
            p.position = chart.PointToLatLon({100 + (i % 1000), 100 + (i / 1000) * 400 + (i % 37)});
            p.stamp = NavNow();
            points.push_back(p);
        }
        track->RestorePoints(std::move(points), 0.0);
    }
    g_pNavObjects->UpdateAllForView(view.ViewIndex());
}

struct Case {
    std::unique_ptr<Shell> shell;
    CCorvexView* view = nullptr;
};

Case Open(benchmark::State& state, double* openSeconds = nullptr)
{
    Case c;
    const fs::path p = Fixture(kCharts[state.range(0)]);
    if (!fs::exists(p)) {
        state.SkipWithError(("no fixture " + p.string()).c_str());
        return c;
    }
    c.shell = std::make_unique<Shell>();
    CInstalledChart* record = c.shell->manager->InstallNOAAChart(p.parent_path().string() + "/", c.shell->chartDir,
                                                                 p.filename().string(), true, false);
    if (!record) {
        state.SkipWithError("cannot install the chart");
        return c;
    }
    c.view = OpenWindow(record, kModes[state.range(0)], nullptr);
    if (!c.view) {
        state.SkipWithError("cannot open the window");
        return c;
    }
    const auto zoom = std::int32_t(state.range(1));
    if (zoom != 1) {
        CChartBase& chart = *c.view->Chart();
        const LatLon centre = chart.PointToLatLon(c.view->m_center);
        {
            ViewModelScope scope;
            chart.SetScaleZoom(chart.Scale() * std::uint32_t(zoom), zoom);
            chart.CenterOn(centre, c.view->ClientRect());
            g_pNavObjects->UpdateAllForView(c.view->ViewIndex());
        }
        chart.RebuildImage(c.view->ClientRect());
    }
    Populate(*c.view);
    Drain();
    c.view->repaint();
    if (openSeconds) {
        // The opening measured on a second window of the same chart, objects and all.
        c.view = OpenWindow(record, kModes[state.range(0)], openSeconds);
    }
    state.SetLabel(p.filename().string() + " zoom " + std::to_string(zoom) + " view " +
                   std::to_string(c.view->width()) + "x" + std::to_string(c.view->height()) +
                   (c.view->isVisible() ? "" : " hidden"));
    return c;
}

void BM_OpenToFirstPaint(benchmark::State& state)
{
    for (auto _ : state) {
        state.PauseTiming();
        double seconds = 0;
        Case c = Open(state, &seconds);
        if (!c.view)
            return;
        state.SetIterationTime(seconds);
        c.shell.reset();
        state.ResumeTiming();
    }
}

// A keyboard step east, west, south and north in turn (the window moves its last frame and
// draws the strip it exposes), each followed, untimed by the benchmark, by a full repaint
// of the same view: their mean times and the step's share of the full repaint are counters.
void BM_ScrollStepWithRepaint(benchmark::State& state)
{
    Case c = Open(state);
    if (!c.view)
        return;
    int i = 0;
    double steps = 0, fulls = 0;
    for (auto _ : state) {
        const auto start = Clock::now();
        switch (i++ % 4) {
        case 0: c.view->ScrollEastBy(c.view->m_scrollStep.cx, true); break;
        case 1: c.view->ScrollWestBy(c.view->m_scrollStep.cx, true); break;
        case 2: c.view->ScrollSouthBy(c.view->m_scrollStep.cy, true); break;
        default: c.view->ScrollNorthBy(c.view->m_scrollStep.cy, true); break;
        }
        const double step = Seconds(start);
        state.SetIterationTime(step);
        state.PauseTiming();
        const auto full = Clock::now();
        c.view->repaint();
        fulls += Seconds(full);
        steps += step;
        state.ResumeTiming();
    }
    if (i > 0) {
        state.counters["step_ms"] = steps * 1000.0 / i;
        state.counters["full_repaint_ms"] = fulls * 1000.0 / i;
        state.counters["step_per_full"] = fulls > 0 ? steps / fulls : 0.0;
    }
}

void BM_FullRepaint(benchmark::State& state)
{
    Case c = Open(state);
    if (!c.view)
        return;
    for (auto _ : state) {
        const auto start = Clock::now();
        c.view->repaint();
        state.SetIterationTime(Seconds(start));
    }
}

void BM_DragRouteMarkBy5(benchmark::State& state)
{
    Case c = Open(state);
    if (!c.view)
        return;
    std::vector<CNavObject*> marks = g_pNavObjects->ListObjects(NavList::Marks);
    auto* mark = marks.empty() ? nullptr : dynamic_cast<CNavMark*>(marks[10]);
    if (!mark) {
        state.SkipWithError("no mark");
        return;
    }
    int step = 5;
    for (auto _ : state) {
        const auto start = Clock::now();
        const pf::Point p = mark->MarkViewData(c.view->ViewIndex())->m_point;
        mark->SetPositionQuiet(c.view->Chart()->PointToLatLon({p.x + step, p.y}));
        c.view->InvalidateObject(mark);
        state.SetIterationTime(Seconds(start));
        step = -step;
    }
}

void BM_CentreOutsideTheView(benchmark::State& state)
{
    Case c = Open(state);
    if (!c.view)
        return;
    const LatLon a = c.view->Chart()->PointToLatLon({640, 512});
    const LatLon b = c.view->Chart()->PointToLatLon({640 + 1500, 512 + 1200});
    bool there = false;
    for (auto _ : state) {
        const auto start = Clock::now();
        c.view->CenterOnLatLon(there ? a : b);
        state.SetIterationTime(Seconds(start));
        there = !there;
    }
}

// One zoom step from the keys (re-render at the new zoom, the objects projected again, the
// menus rebuilt) up to the end of the repaint: out from the zoom given to twice it, and
// back in, each timed.
void BM_ZoomStepFromTheKey(benchmark::State& state)
{
    Case c = Open(state);
    if (!c.view)
        return;
    bool out = true;
    for (auto _ : state) {
        const auto start = Clock::now();
        c.view->OnZoomKey(out ? Qt::Key_Minus : Qt::Key_Plus, false);
        c.view->repaint();
        state.SetIterationTime(Seconds(start));
        out = !out;
    }
}

// A dragged mark crossing the chart's edge: the next window opens (the grid's, outside
// every other chart), renders and paints its first picture.
void BM_HandOverAtTheEdge(benchmark::State& state)
{
    Case c = Open(state);
    if (!c.view)
        return;
    g_pSettings->SetValue(AppSetting::AutoSelectNextChart, "T");
    std::vector<CNavObject*> marks = g_pNavObjects->ListObjects(NavList::Marks);
    auto* mark = marks.empty() ? nullptr : dynamic_cast<CNavMark*>(marks[10]);
    CInstalledChart* record = c.view->Chart()->Record();
    const LatLon outside{record->m_cornerSE.latitude - 0.05, record->m_cornerSE.longitude - 0.05};
    for (auto _ : state) {
        c.view->m_dragObject = mark;
        c.view->m_dragOnChart = true;
        const auto start = Clock::now();
        const bool switched = c.view->CheckDragAtChartEdge(outside);
        CCorvexView* target = nullptr;
        for (pf::Document* d : theApp.m_openDocuments.Documents())
            if (auto* v = dynamic_cast<CCorvexView*>(d->FirstView()); v && v != c.view)
                target = v;
        if (target) {
            Drain();
            target->repaint();
        }
        state.SetIterationTime(Seconds(start));
        if (!switched || !target) {
            state.SkipWithError("no window took the drag over");
            return;
        }
        target->m_dragObject = nullptr;
        target->GetDocument()->OnCloseDocument();
        Drain();
        c.view->m_switchingChart = false;
    }
}

// One Pan tick during a 2-second press (200 ticks of 10 ms): an edge-scroll step of
// m_scrollStep with its strip rendered, the objects offset and the repaint; east, then
// west every 50 ticks, so that the press stays on the chart. The slowest tick is a counter.
void BM_PanTick(benchmark::State& state)
{
    Case c = Open(state);
    if (!c.view)
        return;
    pf::CommandCall call = pf::CommandCall::Run();
    c.view->OnCmdMsg(32796, call);  // the Pan tool
    const pf::Point east{c.view->ClientRect().right - 20, c.view->m_center.y};
    c.view->OnMouseMove(0, east);
    c.view->OnLButtonDown(CCorvexView::MK_LBUTTON, east);
    std::vector<double> ticks;
    int tick = 0;
    for (auto _ : state) {
        if (tick++ % 50 == 0)
            c.view->SetEdgeScroll((tick / 50) % 2 ? EDGE_WEST : EDGE_EAST);
        const auto start = Clock::now();
        c.view->OnTimer(EDGE_SCROLL_TIMER_ID);
        const double seconds = Seconds(start);
        ticks.push_back(seconds);
        state.SetIterationTime(seconds);
    }
    c.view->OnLButtonUp(0, east);
    if (!ticks.empty()) {
        std::sort(ticks.begin(), ticks.end());
        state.counters["median_ms"] = ticks[ticks.size() / 2] * 1000.0;
        state.counters["slowest_ms"] = ticks.back() * 1000.0;
    }
}

// One move of a route's rubber band inside the view: its old and new rectangles, the
// range/bearing text and their repaint.
void BM_RubberBandMove(benchmark::State& state)
{
    Case c = Open(state);
    if (!c.view)
        return;
    pf::CommandCall call = pf::CommandCall::Run();
    c.view->OnCmdMsg(32783, call);  // the Route tool
    c.view->OnLButtonDown(CCorvexView::MK_LBUTTON, {300, 300});
    c.view->OnLButtonUp(0, {300, 300});
    int i = 0;
    for (auto _ : state) {
        const pf::Point p{400 + (i * 37) % 500, 350 + (i * 53) % 400};
        ++i;
        const auto start = Clock::now();
        c.view->OnMouseMove(0, p);
        state.SetIterationTime(Seconds(start));
    }
    c.view->OnToolPointer();
}

void ZoomCases(benchmark::internal::Benchmark* b)
{
    for (int chart : {0, 2})
        for (int zoom : {1, 2, 4, 8})
            b->Args({chart, zoom});
}

// Printing the view of NZ61401.KAP with its objects to PDF in the test mode, from the
// command to the closed file, at the resolution given.
void BM_PrintToPdf(benchmark::State& state)
{
    Case c = Open(state);
    if (!c.view)
        return;
    const fs::path pdf = bench::Home() / ".helmora-bench-print.pdf";
    setenv(pf::kPrintToPdfVariable, pdf.c_str(), 1);
    pf::AppPrinter().setResolution(int(state.range(2)));
    for (auto _ : state) {
        fs::remove(pdf);
        const auto start = Clock::now();
        pf::CommandCall call = pf::CommandCall::Run();
        c.view->OnCmdMsg(57607, call);
        state.SetIterationTime(Seconds(start));
    }
    state.counters["pdf_bytes"] = double(fs::exists(pdf) ? fs::file_size(pdf) : 0);
    fs::remove(pdf);
    unsetenv(pf::kPrintToPdfVariable);
    pf::ReleaseAppPrinter();
}

// The title font's search alone for an A4 page at 1200 dpi (the printable area).
void BM_PrintTitleFontSearch(benchmark::State& state)
{
    const std::string name = "NZ61401 - Wellington Harbour (LINZ Raster)";
    for (auto _ : state) {
        const auto start = Clock::now();
        int height = 0;
        benchmark::DoNotOptimize(CCorvexView::FindPrintTitleFont(name, 9258, 13367, &height));
        state.SetIterationTime(Seconds(start));
        state.counters["height"] = height;
    }
}

void Charts(benchmark::internal::Benchmark* b)
{
    for (int chart = 0; chart < 3; ++chart)
        for (int zoom : {1, 4})
            b->Args({chart, zoom});
}

} // namespace

BENCHMARK(BM_OpenToFirstPaint)->Apply(Charts)->UseManualTime()->Iterations(10)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ScrollStepWithRepaint)->Apply(Charts)->UseManualTime()->Repetitions(10)->ReportAggregatesOnly(true)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FullRepaint)->Apply(Charts)->UseManualTime()->Repetitions(10)->ReportAggregatesOnly(true)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DragRouteMarkBy5)->Apply(Charts)->UseManualTime()->Repetitions(10)->ReportAggregatesOnly(true)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PrintToPdf)->Args({0, 1, 300})->Args({0, 1, 600})->Args({0, 1, 1200})->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PrintTitleFontSearch)->UseManualTime()->Iterations(5)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CentreOutsideTheView)->Apply(Charts)->UseManualTime()->Repetitions(10)->ReportAggregatesOnly(true)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ZoomStepFromTheKey)->Apply(ZoomCases)->UseManualTime()->Repetitions(10)->ReportAggregatesOnly(true)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_HandOverAtTheEdge)->Args({1, 1})->Args({2, 1})->UseManualTime()->Iterations(10)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PanTick)->Apply(Charts)->UseManualTime()->Iterations(200)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RubberBandMove)->Apply(Charts)->UseManualTime()->Repetitions(10)->ReportAggregatesOnly(true)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv)
{
    return bench::RunBenchmarks(argc, argv, {.home = "helmora-bench-chart-view"});
}
