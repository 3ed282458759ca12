/*
 * Starts the Qt application, registers the plan book factories and the property sheet and console
 * links, then shows the main window and runs the event loop until it ends.
 */
#include "app/CorvexApp.h"
#include "console/ConsoleManager.h"
#include "planbook/MDIChildWndPlanBook.h"
#include "planbook/PlanBookView.h"
#include "sheets/MiniPropSheetFrame.h"

#include <QApplication>
#include <QIcon>
#include <QMainWindow>

int main(int argc, char* argv[])
{
    // Registers the compiled-in resources explicitly, since a linker can drop them from a static
    // library; the icon path below depends on them.
    Q_INIT_RESOURCE(helmora);
    QApplication app(argc, argv);
    theApp.SetPlanBookFactories([] { return new CMDIChildWndPlanBook; }, [] { return new CPlanBookView; });
    InstallMiniPropSheetFrameLink();
    InstallConsoleManagerLink();
    app.setWindowIcon(QIcon(QStringLiteral(":/res/icons/100.png")));
    QMainWindow frame;
    frame.setWindowTitle(QStringLiteral("Helmora"));
    frame.resize(1024, 768);
    frame.show();
    const int code = app.exec();
    // The hand-over record is static: its cursors must go while the application lives.
    theApp.ResetViewHandOver();
    return code;
}
