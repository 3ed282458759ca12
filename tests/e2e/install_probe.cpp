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
#include <memory>
#include <string>

#include <QApplication>
#include <QTimer>
#include <QWidget>

#include "app/MessageBoxBackend.h"
#include "charts/manager/ChartManager.h"
#include "charts/manager/InstalledChart.h"
#include "charts/ui/ChartInstallerDlg.h"
#include "charts/ui/UninstallChartDlg.h"
#include "model/core/AppSettings.h"
#include "tests/e2e/ProbeTalk.h"

using helmora::e2e::Say;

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

    helmora::e2e::ProbeLines input([manager](const std::string& command) {
        // The dialogs run their own loops: start them from the event loop, not from
        // inside the reader.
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
    });
    QTimer::singleShot(0, [] { Say("ready"); });
    const int code = QApplication::exec();
    DeleteChartManager();
    g_pSettings = nullptr;
    return code;
}
