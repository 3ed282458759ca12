// A small program for the chart installation's end-to-end test under Xvfb: a window
// titled "Install Probe" standing in for the main frame, with a chart manager over the
// settings of the fresh HOME (its chart directory under the XDG data directory) and the
// program's own installer and uninstall dialogs and message boxes.
//
//   install_probe
//
// Commands read from standard input, one a line:
//   install     runs the Chart Installer (as the Install Chart... command does)
//   uninstall   runs the Uninstall Chart dialog
//   records     prints "record NAME" for each installed chart (the grid too)
//   quit
// Each command ends with "ok COMMAND" once its dialog has closed; "ready" once the window
// shows. The chart database is written when the program ends.
#include <cstdio>
#include <memory>
#include <string>

#include <unistd.h>

#include <QApplication>
#include <QSocketNotifier>
#include <QTimer>
#include <QWidget>

#include "app/MessageBoxBackend.h"
#include "charts/manager/ChartManager.h"
#include "charts/manager/InstalledChart.h"
#include "charts/ui/ChartInstallerDlg.h"
#include "charts/ui/UninstallChartDlg.h"
#include "model/core/AppSettings.h"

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
    CAppSettings settings;
    g_pSettings = &settings;

    QWidget window;
    window.setWindowTitle("Install Probe");
    window.resize(400, 300);
    window.show();
    auto boxes = pf::InstallQtMessageBoxes(&window);

    ChartManagerHooks hooks;
    hooks.runChartInstaller = &RunChartInstallerDialog;
    hooks.runUninstallDialog = &RunUninstallChartDialog;
    SetChartManagerHooks(std::move(hooks));
    CChartManager* manager = CreateChartManager();

    std::string pending;
    QSocketNotifier input(STDIN_FILENO, QSocketNotifier::Read);
    QObject::connect(&input, &QSocketNotifier::activated, [&] {
        char buffer[256];
        const ssize_t n = ::read(STDIN_FILENO, buffer, sizeof buffer);
        if (n <= 0) {
            QApplication::quit();
            return;
        }
        pending.append(buffer, std::size_t(n));
        std::size_t end;
        while ((end = pending.find('\n')) != std::string::npos) {
            const std::string command = pending.substr(0, end);
            pending.erase(0, end + 1);
            // The dialogs run their own loops: start them from the event loop, not from
            // inside this notifier.
            QTimer::singleShot(0, [command, manager] {
                if (command == "install")
                    manager->RunChartInstaller();
                else if (command == "uninstall")
                    manager->RunUninstallDialog();
                else if (command == "records")
                    for (const CInstalledChart* r : manager->m_records)
                        Say("record " + r->m_name);
                else if (command == "quit")
                    QApplication::quit();
                Say("ok " + command);
            });
        }
    });
    QTimer::singleShot(0, [] { Say("ready"); });
    const int code = QApplication::exec();
    DeleteChartManager();
    g_pSettings = nullptr;
    return code;
}
