#include "app/CorvexApp.h"
#include "app/MainFrame.h"
#include "app/MessageBoxBackend.h"
#include "app/view/CorvexView.h"
#include "console/ConsoleManager.h"
#include "planbook/MDIChildWndPlanBook.h"
#include "planbook/PlanBookView.h"
#include "sheets/MiniPropSheetFrame.h"
#include "sheets/options/OptionsSheet.h"

#include <QApplication>

namespace {

// The chart windows' view.
void InstallChartView()
{
    theApp.SetChartViewFactory([] { return new CCorvexView; });
}

// The links of the console, the property sheets, the Options sheet and the PlanBook, each added to the
// current ones.
void InstallShellLinks()
{
    InstallConsoleManagerLink();
    InstallMiniPropSheetFrameLink();
    InstallOptionsSheetLink();
    theApp.SetPlanBookFactories([] { return new CMDIChildWndPlanBook; }, [] { return new CPlanBookView; });
}

} // namespace

int main(int argc, char* argv[])
{
    Q_INIT_RESOURCE(helmora);
    Q_INIT_RESOURCE(symbols);
    QApplication app(argc, argv);
    // The run ends with the main window, whatever else is still open.
    QApplication::setQuitOnLastWindowClosed(false);
    theApp.m_messageBoxes = pf::InstallQtMessageBoxes();
    InstallChartView();
    InstallShellLinks();

    if (!theApp.InitInstance(CommandLineOf(QApplication::arguments())))
        return 1;
    QuitWhenMainWindowCloses(theApp.m_pMainWnd);
    const int code = QApplication::exec();
    // The services go while the application and its windows can still tell of a failure.
    theApp.ExitInstance();
    return code;
}
