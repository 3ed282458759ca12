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
#include <filesystem>
#include <memory>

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
    const std::filesystem::path home = std::filesystem::temp_directory_path() / "helmora-bench-options";
    std::filesystem::create_directories(home);
    qputenv("HOME", home.string().c_str());
    qputenv("XDG_CONFIG_HOME", (home / ".config").string().c_str());
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    CreateAppSettings();
    auto units = std::make_unique<CUnitSettings>(*g_pSettings);
    g_pUnits = units.get();
    g_pNavObjects = new CNavObjectManager(false);
    InstallConsoleManagerLink();
    InstallOptionsSheetLink();
    auto frame = std::make_unique<CMainFrame>();
    g_frame = frame.get();
    frame->Create();
    frame->Console()->CreatePanes(*frame);
    frame->Console()->SetDefaultLayout(*frame);
    frame->resize(1000, 760);
    frame->show();
    QApplication::processEvents();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    frame.reset();
    delete g_pNavObjects;
    g_pNavObjects = nullptr;
    g_pUnits = nullptr;
    units.reset();
    DeleteAppSettings();
    std::filesystem::remove_all(home);
    return 0;
}
