// A boat update reaching the console: the object-moved hint and then the motion hint for the
// boat, as a GPS fix brings them, with all 25 panes shown, an active mark, and texts of
// unchanged length (the speed and the position alternate between two values).
#include <cstdlib>
#include <filesystem>
#include <memory>

#include <QApplication>

#include "bench/BenchSupport.h"

#include <benchmark/benchmark.h>

#include "app/MainFrame.h"
#include "console/ConsoleManager.h"
#include "console/TextDockPane.h"
#include "model/core/AppSettings.h"
#include "model/core/UpdateHints.h"
#include "model/objects/NavMark.h"
#include "model/objects/NavObjectManager.h"
#include "model/vessel/NavBoat.h"
#include "model/vessel/NavVesselBase.h"

namespace {

// The library may call this function several times while it settles the iteration count, so each
// call builds its own settings, objects and window and clears the globals again at the end.
void BM_ConsoleBoatUpdate(benchmark::State& state)
{
    const std::filesystem::path dir = bench::Home() / "console-update";
    std::filesystem::create_directories(dir);
    CAppSettings settings((dir / "helmora.ini").string());
    g_pSettings = &settings;
    CreateNavObjectManager();
    CNavVesselBase* boat = CreateOrFindBoat();
    InstallConsoleManagerLink();
    {
        // The frame lives in an inner block so that it and its panes are gone before the object
        // manager and the settings they were built on.
        CMainFrame frame;
        frame.Create();
        auto& console = dynamic_cast<CConsoleManager&>(*frame.Console());
        console.CreatePanes(frame);
        console.SetDefaultLayout(frame);
        frame.resize(1000, 700);
        frame.show();
        for (CConsolePane* pane : console.AllPanes()) {
            pane->m_visible = true;
            pane->ShowNow(true);
        }
        QApplication::processEvents();
        auto* mark = g_pNavObjects->CreateNavObject<CNavMark>();
        mark->InitNew(CNavObjRef(), LatLon(47.6, 122.0), true);
        mark->Activate(boat);
        boat->SetItemState(NavItem::Sog, NAV_DATA_DEVICE);
        boat->SetItemState(NavItem::Cog, NAV_DATA_DEVICE);
        // Hints left over from the set-up are dealt with here, ahead of the loop, to keep them out
        // of the measured time.
        ProcessPendingHints();
        console.SetUpdatesEnabled(true);
        console.OnUpdate(HINT_REFRESH_ALL, boat);
        QApplication::processEvents();
        // Starts at minus the panes' totals and gets the later totals added, which leaves the
        // difference: 8 before and 108 after give 100, or 2.0 per pair over 50 pairs.
        int invalidations = 0;
        for (CConsolePane* pane : console.AllPanes())
            if (auto* text = dynamic_cast<CTextDockPane*>(pane))
                invalidations -= text->ValueInvalidations();
        bool odd = false;
        std::int64_t pairs = 0;
        for (auto _ : state) {
            // Flipped first, so the first pair brings 47.5, 10.0 and 10.0, the second 47.501, 10.2
            // and 12.0; no pair repeats the values of the one before.
            odd = !odd;
            boat->SetPositionQuiet(LatLon(odd ? 47.5 : 47.501, 122.0));
            boat->SetItemValue(NavItem::Sog, odd ? 10.0 : 10.2);
            boat->SetItemValue(NavItem::Cog, odd ? 10.0 : 12.0);
            // The console is called directly, so the time covers its handling of both hints and
            // the three setters above, with no event loop run in between.
            console.OnUpdate(HINT_OBJECT_MOVED, boat);
            console.OnUpdate(HINT_BOAT_MOTION_DATA, boat);
            ++pairs;
        }
        for (CConsolePane* pane : console.AllPanes())
            if (auto* text = dynamic_cast<CTextDockPane*>(pane))
                invalidations += text->ValueInvalidations();
        state.counters["value_repaints_per_pair"] = pairs ? double(invalidations) / double(pairs) : 0;
        ProcessPendingHints();
        console.SetUpdatesEnabled(false);
    }
    DeleteNavObjectManager();
    g_pBoat = nullptr;
    SetShellLinks({});
    // The settings object is local to this call, so the global pointer must not outlive it.
    g_pSettings = nullptr;
}
BENCHMARK(BM_ConsoleBoatUpdate)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv)
{
    return bench::RunBenchmarks(argc, argv, {.home = "helmora-bench-console-update"});
}
