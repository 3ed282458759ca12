// The PlanBook over a large navigation database (200 routes of 50 marks, 2000 marks, 50
// tracks, 100 boundaries), offscreen, in the program's main frame: opening it from the
// command to the first paint of the Routes page; the Routes page's refresh after the
// vessel moved on an active route of 250 legs with Use Actual Information; the Marks page's
// refill of 2000 waypoints with Display Route Marks checked; and the preview of the Marks
// page's 2000 rows at 600 dpi on Letter, from the command until every page is rendered.
#include "app/CorvexApp.h"
#include "app/MainFrame.h"
#include "model/core/AppSettings.h"
#include "model/core/UnitSettings.h"
#include "model/core/UpdateHints.h"
#include "model/objects/NavBoundary.h"
#include "model/objects/NavBoundaryMark.h"
#include "model/objects/NavMark.h"
#include "model/objects/NavObjectManager.h"
#include "model/objects/NavRoute.h"
#include "model/objects/NavTrack.h"
#include "model/vessel/NavBoat.h"
#include "planbook/MDIChildWndPlanBook.h"
#include "planbook/PPPlanMarks.h"
#include "planbook/PPPlanRoutes.h"
#include "planbook/PlanBookView.h"
#include "platform/print/AppPrinter.h"
#include "platform/widgets/Document.h"
#include "platform/widgets/ListBox.h"

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include <QApplication>
#include <QPageSize>
#include <QPrintPreviewWidget>
#include <QPrinter>
#include <QTimer>

#include "bench/BenchSupport.h"
#include "bench/ChartViewShell.h"
#include "bench/PlanBookSupport.h"

#include <benchmark/benchmark.h>

namespace {

using bench::Clock;
using bench::Seconds;

using bench::Drain;

// Lays the marks out in a zigzag: latitude grows by 0.01 degree a mark while longitude runs
// through seven steps and falls back, so mark 6 sits at lon + 0.078 and mark 7 at lon again. Leg
// speeds cycle from 5 to 15 (mark 10 gets 15, mark 11 gets 5), which keeps neighbouring legs from
// sharing one leg time. A route of n marks has n - 1 legs.
CNavRoute* MakeRoute(int marks, double lat, double lon)
{
    auto* route = g_pNavObjects->CreateNavObject<CNavRoute>();
    route->Rename("Route " + std::to_string(g_pNavObjects->ListObjects(NavList::Routes).size()));
    for (int i = 0; i < marks; ++i) {
        auto* mark = g_pNavObjects->CreateNavObject<CNavMark>();
        mark->InitNew(CNavObjRef(static_cast<CNavObject*>(route)), LatLon(lat + 0.01 * i, lon + 0.013 * (i % 7)), false);
        mark->m_legSpeed = 5 + i % 11;
        route->InsertMark(mark);
    }
    return route;
}

// The program around the PlanBook: settings, the object manager with its database, the
// boat, the main frame and the templates.
struct Shell {
    // The order matters: the unit system is written to the settings before the unit settings are
    // created, and the object manager exists before the boat and the other objects are made. The
    // frame starts last, over a database that is already full.
    Shell()
    {
        CreateAppSettings();
        g_pSettings->SetValue(AppSetting::StandardUnits, "NNN");
        CreateUnitSettings();
        SetHintBroadcastShutdown(false);
        CreateNavObjectManager();
        boat = dynamic_cast<CNavBoat*>(CreateOrFindBoat());
        boat->SetPositionQuiet(LatLon(40.005, 70.004));
        // 200 routes of 50 marks add 10,000 route marks. The routes start 0.001 degree of latitude
        // apart, so no two share a first position.
        for (int r = 0; r < 200; ++r)
            MakeRoute(50, 40 + 0.001 * r, 70);
        // These marks get an empty parent reference, unlike the route marks above, which refer to
        // their route.
        for (int m = 0; m < 2000; ++m) {
            auto* mark = g_pNavObjects->CreateNavObject<CNavMark>();
            mark->InitNew(CNavObjRef(), LatLon(41 + 0.0005 * m, 71), true);
            mark->Rename("Mark " + std::to_string(m));
        }
        for (int t = 0; t < 50; ++t) {
            auto* track = g_pNavObjects->CreateNavObject<CNavTrack>();
            track->InitNew("Track " + std::to_string(t), CNavObjRef(static_cast<CNavObject*>(boat)));
            for (int p = 0; p < 100; ++p)
                track->AppendPoint(LatLon(40 + 0.001 * p, 70 + 0.001 * t));
        }
        for (int b = 0; b < 100; ++b) {
            auto* boundary = g_pNavObjects->CreateNavObject<CNavBoundary>();
            boundary->Rename("Boundary " + std::to_string(b));
            for (int p = 0; p < 4; ++p) {
                auto* mark = g_pNavObjects->CreateNavObject<CNavBoundaryMark>();
                mark->InitNew(CNavObjRef(static_cast<CNavObject*>(boundary)), LatLon(40 + 0.01 * p, 70 + 0.01 * b));
                boundary->InsertMark(mark);
            }
        }
        // 251 marks make the 250 legs. The route is renamed because its benchmark finds it in the
        // page's selector by this text.
        longRoute = MakeRoute(251, 39, 69);
        longRoute->Rename("A long route");
        frame = bench::StartMainFrame(1600, 1300);
        theApp.SetPlanBookFactories([] { return new CMDIChildWndPlanBook; }, [] { return new CPlanBookView; });
        Drain();
    }
    // Takes things down in reverse: the frame goes first, while the objects and settings its
    // windows were built on still exist, then the factories, the navigation objects and the
    // settings.
    ~Shell()
    {
        bench::EndMainFrame(frame);
        theApp.SetPlanBookFactories(nullptr, nullptr);
        DeleteNavObjectManager();
        DeleteAppSettings();
    }
    CPlanBookView* OpenPlanBook() { return bench::OpenPlanBook(*frame); }
    CNavBoat* boat = nullptr;
    // Doubles as a flag: it is non-null while the full database is in place and null once
    // UseTwoThousandWaypoints has replaced the routes and marks.
    CNavRoute* longRoute = nullptr;
    std::unique_ptr<CMainFrame> frame;
};

std::unique_ptr<Shell> g_shell;

// Builds the shell on first use, inside a benchmark but ahead of its timed part, so the setup is
// not measured. The benchmarks that follow share the same database and frame.
Shell& TheShell()
{
    if (!g_shell)
        g_shell = std::make_unique<Shell>();
    return *g_shell;
}

// The marks of the Marks page's benchmarks: 40 routes of 50 waypoints and nothing else.
void UseTwoThousandWaypoints(Shell& shell)
{
    // A null route means an earlier benchmark has already made the switch, so a second call leaves
    // the 2000 waypoints alone.
    if (shell.longRoute == nullptr)
        return;
    {
        auto lock = LockNavModel();
        for (CNavObject* route : g_pNavObjects->ListObjects(NavList::Routes))
            delete route;
        // Listed afresh after the routes are deleted, so this loop works on what is left then and
        // not on a list taken before.
        for (CNavObject* mark : g_pNavObjects->ListObjects(NavList::Marks))
            delete mark;
    }
    // Cleared because the loop above deleted the route. The new set is 40 x 50 = 2000 waypoints,
    // made after the block has released the model lock.
    shell.longRoute = nullptr;
    for (int r = 0; r < 40; ++r)
        MakeRoute(50, 40 + 0.001 * r, 70);
}

void BM_OpenPlanBookToFirstPaint(benchmark::State& state)
{
    bench::TimeOpeningThePlanBook(state, *TheShell().frame);
}

void BM_VesselMovedOnAnActive250LegRoute(benchmark::State& state)
{
    Shell& shell = TheShell();
    CPlanBookView* view = shell.OpenPlanBook();
    auto* routes = dynamic_cast<CPPPlanRoutes*>(view->m_pSheet->m_pRoutesPage.get());
    shell.longRoute->Activate(shell.boat, 1);
    BroadcastUpdateHint(nullptr, HINT_REFRESH_ALL, nullptr);
    pf::DropDownList* selector = routes->RouteSelector();
    for (int i = 0; i < selector->GetCount(); ++i)
        if (selector->GetText(i).find("A long route") != std::string::npos)
            selector->SetCurSel(i);
    // Called directly, after the row is set, to make the page take up the long route before timing
    // begins.
    routes->OnRouteSelChange();
    bool east = false;
    for (auto _ : state) {
        // The boat alternates between two longitudes 0.001 degree apart, so each refresh sees a
        // changed position. The move is made before the clock starts, and the hint goes straight
        // to this page, so other listeners are not timed.
        shell.boat->SetPositionQuiet(LatLon(39.005, east ? 69.004 : 69.005));
        east = !east;
        const auto start = Clock::now();
        routes->OnNavUpdate(HINT_OBJECT_MOVED, shell.boat->HintObject());
        state.SetIterationTime(Seconds(start));
    }
    state.counters["rows"] = double(routes->LegList()->GetCount());
    // The route is deactivated while it still exists; the Marks page benchmarks delete it later.
    shell.longRoute->Deactivate(shell.boat);
    BroadcastUpdateHint(nullptr, HINT_REFRESH_ALL, nullptr);
    theApp.m_openDocuments.CloseAll();
    Drain();
}

CPPPlanMarks* ShowMarks(CPlanBookView* view)
{
    view->m_pSheet->SetActivePage(1);
    Drain();
    auto* marks = dynamic_cast<CPPPlanMarks*>(view->m_pSheet->m_pMarksPage.get());
    marks->CheckItem(CPPPlanMarks::kIdDisplayRouteMarks, true);
    return marks;
}

void BM_FillMarkListOf2000Waypoints(benchmark::State& state)
{
    Shell& shell = TheShell();
    UseTwoThousandWaypoints(shell);
    CPlanBookView* view = shell.OpenPlanBook();
    CPPPlanMarks* marks = ShowMarks(view);
    // An untimed first fill, so that each timed one replaces a full list, as a refill does.
    marks->FillMarkList();
    const int rows = marks->MarkList()->GetCount();
    for (auto _ : state) {
        const auto start = Clock::now();
        marks->FillMarkList();
        state.SetIterationTime(Seconds(start));
    }
    state.counters["rows"] = double(rows);
    theApp.m_openDocuments.CloseAll();
    Drain();
}

void BM_PreviewOfTheMarksPageAt600Dpi(benchmark::State& state)
{
    Shell& shell = TheShell();
    UseTwoThousandWaypoints(shell);
    CPlanBookView* view = shell.OpenPlanBook();
    CPPPlanMarks* marks = ShowMarks(view);
    marks->FillMarkList();
    QPrinter& printer = pf::AppPrinter();
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setResolution(600);
    printer.setPageSize(QPageSize(QPageSize::Letter));
    int pages = 0;
    for (auto _ : state) {
        const auto start = Clock::now();
        double seconds = 0;
        // The preview runs as a modal dialog, so the code after OnFilePrintPreview waits until it
        // closes. This timer fires inside the dialog's event loop every millisecond, and returns
        // to try again until the preview widget reports pages.
        QTimer poll;
        QObject::connect(&poll, &QTimer::timeout, [&] {
            QWidget* dialog = QApplication::activeModalWidget();
            auto* widget = dialog ? dialog->findChild<QPrintPreviewWidget*>() : nullptr;
            if (!widget || widget->pageCount() == 0)
                return;
            // The time is taken before the dialog is closed, so closing is not counted.
            seconds = Seconds(start);
            pages = widget->pageCount();
            poll.stop();
            dialog->close();
        });
        poll.start(1);
        view->OnFilePrintPreview();
        state.SetIterationTime(seconds);
    }
    state.counters["rows"] = double(marks->MarkList()->GetCount());
    state.counters["pages"] = double(pages);
    theApp.m_openDocuments.CloseAll();
    Drain();
}

} // namespace

// Benchmarks run in the order they are registered, and this order is needed: the first two use the
// full database and the long route, which the last two replace. The fixed iteration counts also
// spare the library its trial runs, which would repeat each function's setup.
BENCHMARK(BM_OpenPlanBookToFirstPaint)->UseManualTime()->Iterations(5)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_VesselMovedOnAnActive250LegRoute)->UseManualTime()->Iterations(50)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FillMarkListOf2000Waypoints)->UseManualTime()->Iterations(20)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PreviewOfTheMarksPageAt600Dpi)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv)
{
    return bench::RunBenchmarks(argc, argv, {.home = "helmora-bench-planbook", .after = [] {
                                                 // Ends the shell here and not at static destruction,
                                                 // which would come after main has returned. The
                                                 // shared printer is released once the frame is gone.
                                                 g_shell.reset();
                                                 pf::ReleaseAppPrinter();
                                             }});
}
