// Opening the Options sheet: from the Options command to the first paint of Ports:
// Configure with its three lists of 32 ports, then closed (offscreen, over a main frame with
// its console in the default layout).
#include "app/MainFrame.h"
#include "console/ConsoleManager.h"
#include "model/core/AppSettings.h"
#include "model/core/UnitSettings.h"
#include "model/objects/NavObjectManager.h"
#include "sheets/options/OptionsDevices.h"
#include "sheets/options/OptionsSheet.h"

#include <cstdlib>
#include <memory>

#include "bench/BenchSupport.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QTimer>

namespace {

CMainFrame* g_frame = nullptr;

// Closes the sheet once its first page has a window, after painting it.
void CloseWhenPainted()
{
    if (g_pOptionsSheet && g_pOptionsSheet->devicesPage && g_pOptionsSheet->devicesPage->HasWindow() &&
        g_pOptionsSheet->isVisible()) {
        g_pOptionsSheet->devicesPage->Window()->repaint();
        g_pOptionsSheet->EndDialog(2);
        return;
    }
    QTimer::singleShot(0, CloseWhenPainted);
}

void BM_OpenOptionsSheet(benchmark::State& state)
{
    for (auto _ : state) {
        QTimer::singleShot(0, CloseWhenPainted);
        g_frame->Router().Execute(ID_TOOLS_OPTIONS);
    }
}
BENCHMARK(BM_OpenOptionsSheet)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    std::unique_ptr<CUnitSettings> units;
    std::unique_ptr<CMainFrame> frame;
    const auto before = [&] {
        CreateAppSettings();
        units = std::make_unique<CUnitSettings>(*g_pSettings);
        g_pUnits = units.get();
        g_pNavObjects = new CNavObjectManager(false);
        InstallConsoleManagerLink();
        InstallOptionsSheetLink();
        frame = std::make_unique<CMainFrame>();
        g_frame = frame.get();
        frame->Create();
        frame->Console()->CreatePanes(*frame);
        frame->Console()->SetDefaultLayout(*frame);
        frame->resize(1000, 760);
        frame->show();
        QApplication::processEvents();
    };
    const auto after = [&] {
        g_frame = nullptr;
        frame.reset();
        delete g_pNavObjects;
        g_pNavObjects = nullptr;
        g_pUnits = nullptr;
        units.reset();
        DeleteAppSettings();
    };
    return bench::RunBenchmarks(argc, argv, {.home = "helmora-bench-options-sheet", .before = before, .after = after});
}
