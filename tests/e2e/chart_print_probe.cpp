// The main frame (with the shell's stand-ins) holding one chart window on the NOAA chart
// file given, for the printing tests under Xvfb: the chart view probe's window, with the
// keys of the main frame (Ctrl+P prints, the menus run Print Preview). It prints "ready"
// once the window shows and obeys commands read from standard input, one a line:
//   where    prints "where X Y W H": the client rectangle on the screen
//   pdf      makes the application's printer a PDF printer (A4), writing to $HOME/preview.pdf
//   quit
// Every command's answer ends with "ok COMMAND".
#include "app/CorvexApp.h"
#include "app/MainFrame.h"
#include "app/view/CorvexView.h"
#include "charts/core/ChartBase.h"
#include "charts/manager/ChartManager.h"
#include "charts/manager/InstalledChartNOAARaster.h"
#include "model/core/AppSettings.h"
#include "model/core/UpdateHints.h"
#include "model/objects/NavObjectManager.h"
#include "platform/print/AppPrinter.h"
#include "platform/widgets/ChildFrame.h"
#include "tests/e2e/ProbeTalk.h"

#include <cstdio>
#include <filesystem>
#include <sstream>
#include <string>

#include <QApplication>
#include <QPrinter>
#include <QTimer>

// Q_INIT_RESOURCE declares a function of the global namespace.
static void InitResources()
{
    Q_INIT_RESOURCE(symbols);
}

namespace {

using helmora::e2e::Say;

void Where(CCorvexView& view)
{
    const QPoint at = view.mapToGlobal(QPoint(0, 0));
    std::ostringstream out;
    out << "where " << at.x() << " " << at.y() << " " << view.width() << " " << view.height();
    Say(out.str());
}

} // namespace

int main(int argc, char* argv[])
{
    if (argc < 2) {
        std::fputs("usage: chart_print_probe CHART.KAP\n", stderr);
        return 2;
    }
    QApplication app(argc, argv);
    InitResources();
    CreateAppSettings();
    const std::filesystem::path home = qEnvironmentVariable("HOME").toStdString();
    const std::string chartDir = (home / "charts").string() + "/";
    std::filesystem::create_directories(chartDir);
    g_pSettings->SetValue(AppSetting::ChartDirectory, chartDir);
    SetHintBroadcastShutdown(false);
    CreateNavObjectManager();
    auto manager = std::make_unique<CChartManager>();

    auto frame = std::make_unique<CMainFrame>();
    if (!frame->Create() || !frame->Console()->CreatePanes(*frame))
        return 1;
    frame->Console()->SetDefaultLayout(*frame);
    frame->resize(1000, 760);
    frame->move(0, 0);
    frame->show();
    g_pMainFrame = frame.get();
    frame->SetApplicationTarget(&theApp);
    theApp.RegisterTemplates();
    theApp.SetChartViewFactory([] { return new CCorvexView; });
    theApp.InstallApplicationHooks();
    InstallChartViewHooks();

    const std::filesystem::path file = std::filesystem::absolute(argv[1]);
    CInstalledChart* record = manager->InstallNOAAChart(file.parent_path().string() + "/", chartDir,
                                                        file.filename().string(), true, false);
    auto* view = record ? dynamic_cast<CCorvexView*>(theApp.OpenChartView(record, CHART_MODE_GRID, nullptr, false))
                        : nullptr;
    if (!view)
        return 1;
    view->GetParentFrame()->showMaximized();

    helmora::e2e::ProbeLines input([&](const std::string& line) {
        std::istringstream words(line);
        std::string command;
        words >> command;
        if (command == "pdf") {
            pf::AppPrinter().setOutputFormat(QPrinter::PdfFormat);
            pf::AppPrinter().setOutputFileName(QString::fromStdString((home / "preview.pdf").string()));
        } else if (command == "where") {
            Where(*view);
        } else if (command == "quit") {
            QApplication::quit();
        }
        Say("ok " + line);
    });
    QTimer::singleShot(500, [] { Say("ready"); });
    const int rc = app.exec();
    theApp.m_openDocuments.CloseAll();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    theApp.m_pChartTemplate.reset();
    theApp.m_pPlanBookTemplate.reset();
    theApp.ResetViewHandOver();
    pf::ReleaseAppPrinter();
    g_pMainFrame = nullptr;
    frame.reset();
    manager.reset();
    DeleteNavObjectManager();
    DeleteAppSettings();
    return rc;
}
