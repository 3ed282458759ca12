// The main frame over the running model, started and ended as the program does: the
// settings, the units, the object manager and the boat with its threads; the one-second
// timer from the end of start-up; after the message loop the final teardown and the
// frame's deletion. Prints "settings PATH" (the settings file) and "ready" once shown, and
// "ended" when the teardown has returned.
#include "app/MainFrame.h"
#include "app/MessageBoxBackend.h"
#include "model/core/AppSettings.h"
#include "model/core/UnitSettings.h"
#include "model/objects/NavObjectManager.h"
#include "model/vessel/NavBoat.h"
#include "model/vessel/NavVesselBase.h"
#include "tests/e2e/ProbeTalk.h"

#include <cstdlib>
#include <string>

#include <QApplication>
#include <QTimer>

// Q_INIT_RESOURCE declares a function of the global namespace.
static void InitSymbolResources()
{
    Q_INIT_RESOURCE(symbols);
}

using helmora::e2e::Say;

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    InitSymbolResources();
    CreateAppSettings();
    CreateUnitSettings();
    CreateNavObjectManager();
    CNavVesselBase* boat = CreateOrFindBoat();
    if (!boat)
        return 1;
    auto* frame = new CMainFrame;
    if (!frame->Create() || !frame->Console()->CreatePanes(*frame))
        return 1;
    frame->Console()->SetDefaultLayout(*frame);
    InstallQtMessageBoxes(frame);
    frame->setGeometry(0, 40, 800, 500);
    frame->show();
    g_pMainFrame = frame;
    frame->StartMainTimer();
    // The ship's log writes into the session's home.
    boat->SetLogPath(std::string(std::getenv("HOME")) + "/ShipsLog.txt");
    boat->SetLogging(true);
    boat->StartThreads();
    Say("settings " + g_pSettings->IniPath());
    QTimer::singleShot(300, [] { Say("ready"); });
    const int rc = app.exec();
    Say("loop ended");
    frame->PostNcDestroy();
    delete frame;
    DeleteAppSettings();
    Say("ended");
    return rc;
}
