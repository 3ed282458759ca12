#pragma once
// The program around chart windows for the benchmarks that open them: the settings, the
// object manager, the chart manager (its chart directory in the home), the main frame
// (bench/BenchShell.h), and the opening of a 1280 x 1024 window.
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>

#include "app/CorvexApp.h"
#include "app/MainFrame.h"
#include "app/view/CorvexView.h"
#include "charts/core/ChartBase.h"
#include "charts/manager/ChartManager.h"
#include "model/core/AppSettings.h"
#include "model/core/UpdateHints.h"
#include "model/objects/NavObjectManager.h"
#include "platform/widgets/ChildFrame.h"
#include "platform/widgets/Document.h"

#include "bench/BenchShell.h"
#include "bench/BenchSupport.h"

namespace bench {

namespace fs = std::filesystem;

// The largest fixtures the chart-window benchmarks open, each in the mode its window takes:
// NZ61401 on the plotting grid, the two NOAA charts framed.
inline const char* const kCharts[] = {"linz/NZ61401.KAP", "noaa/11370_3.KAP", "noaa/14926_31.KAP"};
inline constexpr std::int32_t kModes[] = {CHART_MODE_GRID, CHART_MODE_FRAME, CHART_MODE_FRAME};

// The program around one chart window: settings, managers, the main frame, the templates.
struct Shell {
    Shell()
    {
        CreateAppSettings();
        const fs::path home = bench::Home();
        static int shells = 0;
        chartDir = (home / (".helmora-bench-charts-" + std::to_string(++shells))).string() + "/";
        fs::create_directories(chartDir);
        g_pSettings->SetValue(AppSetting::ChartDirectory, chartDir);
        SetHintBroadcastShutdown(false);
        CreateNavObjectManager();
        manager = std::make_unique<CChartManager>();
        frame = StartMainFrame(1600, 1300);
    }
    ~Shell()
    {
        EndMainFrame(frame);
        manager.reset();
        DeleteNavObjectManager();
        DeleteAppSettings();
    }
    std::string chartDir;
    std::unique_ptr<CChartManager> manager;
    std::unique_ptr<CMainFrame> frame;
};

// Opens a window on the chart (sized 1280 x 1024), the time to the end of its first paint.
inline CCorvexView* OpenWindow(CInstalledChart* record, std::int32_t mode, double* seconds)
{
    const auto start = Clock::now();
    auto* view = dynamic_cast<CCorvexView*>(theApp.OpenChartView(record, mode, nullptr, false));
    if (!view)
        return nullptr;
    pf::ChildFrame* frame = view->GetParentFrame();
    frame->resize(frame->width() + (1280 - view->width()), frame->height() + (1024 - view->height()));
    // The window is exposed (and so painted) once the events of its showing ran.
    Drain();
    view->repaint();
    if (seconds)
        *seconds = Seconds(start);
    return view;
}

} // namespace bench
