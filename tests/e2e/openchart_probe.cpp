// A small program for the Open Chart dialog's end-to-end test under Xvfb: a chart manager
// on a chart directory whose noaarast/ folder holds .eap charts (the first start installs
// them, with their QuickViews), then the Open Chart dialog as the program runs it. The
// chart window is a stand-in until the chart view is part of the program: a top-level
// window titled with the chosen record's name.
//
//   openchart_probe CHART_DIRECTORY
//
// Prints "ready" before the dialog runs, "opened NAME FRAMEMODE QUICKVIEW" for the chart
// chosen, "dialog ended" after it; then waits for "quit" on standard input.
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>

#include <QApplication>
#include <QTimer>
#include <QWidget>

#include "charts/manager/ChartManager.h"
#include "charts/manager/InstalledChart.h"
#include "charts/ui/OpenChartDlg.h"
#include "model/core/AppSettings.h"
#include "tests/e2e/ProbeTalk.h"

namespace fs = std::filesystem;

using helmora::e2e::Say;

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    if (argc < 2) {
        std::fputs("usage: openchart_probe CHART_DIRECTORY\n", stderr);
        return 2;
    }
    const char* home = std::getenv("HOME");
    const fs::path base = home ? fs::path(home) : fs::temp_directory_path();
    CAppSettings settings((base / "openchart_probe.ini").string());
    std::string chartDir = argv[1];
    if (chartDir.empty() || chartDir.back() != '/')
        chartDir += '/';
    settings.SetValue(AppSetting::ChartDirectory, chartDir);
    fs::create_directories(base / "thumbs");
    settings.SetValue(AppSetting::ThumbNailDirectory, (base / "thumbs").string() + "/");
    g_pSettings = &settings;

    std::unique_ptr<QWidget> window;
    ChartManagerHooks hooks;
    hooks.openChartView = [&window](CInstalledChart* record, std::int32_t frameMode, bool quickView) -> IAppChartView* {
        Say("opened " + record->m_name + " " + std::to_string(frameMode) + " " + std::to_string(int(quickView)));
        window = std::make_unique<QWidget>();
        window->setWindowTitle(QString::fromStdString(record->m_name));
        window->resize(640, 480);
        window->show();
        return nullptr;  // the stand-in is no chart view: nothing to maximise or centre
    };
    SetChartManagerHooks(std::move(hooks));
    InstallOpenChartDialog([] { return true; });

    CChartManager manager;
    QTimer::singleShot(0, [] {
        Say("ready");
        if (!g_pChartManager->OpenChartDialog(LatLon{}))
            Say("dialog ended");
    });
    helmora::e2e::ProbeLines input([](const std::string& line) {
        if (line.rfind("quit", 0) == 0)
            QCoreApplication::quit();
    });
    const int code = app.exec();
    window.reset();
    SetChartManagerHooks({});
    return code;
}
