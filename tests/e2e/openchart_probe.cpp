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

#include <unistd.h>

#include <QApplication>
#include <QSocketNotifier>
#include <QTimer>
#include <QWidget>

#include "charts/manager/ChartManager.h"
#include "charts/manager/InstalledChart.h"
#include "charts/ui/OpenChartDlg.h"
#include "model/core/AppSettings.h"

namespace fs = std::filesystem;

namespace {

void Say(const std::string& line)
{
    std::fputs((line + "\n").c_str(), stdout);
    std::fflush(stdout);
}

} // namespace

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
    QSocketNotifier input(STDIN_FILENO, QSocketNotifier::Read);
    QObject::connect(&input, &QSocketNotifier::activated, [&] {
        char line[256];
        if (!std::fgets(line, sizeof line, stdin) || std::string(line).rfind("quit", 0) == 0)
            QCoreApplication::quit();
    });
    const int code = app.exec();
    window.reset();
    SetChartManagerHooks({});
    return code;
}
