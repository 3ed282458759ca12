// The main frame with the program's console, started as the program starts it: the panes,
// the default layout, the boat's name, updates on, a full refresh and the fix state "No GPS".
// Prints "ready" once shown; one second later the boat gets a fix (6.2 kts, 123 degrees
// true, 47 30.000 N 122 15.000 W), the console hears its hints, the indicator turns to
// "GPS OK", and the probe prints "fixed".
#include "app/MainFrame.h"
#include "console/ConsoleManager.h"
#include "model/core/AppSettings.h"
#include "model/core/UnitSettings.h"
#include "model/core/UpdateHints.h"
#include "model/objects/NavObjectManager.h"
#include "model/vessel/NavBoat.h"
#include "model/vessel/NavVesselBase.h"
#include "platform/widgets/DockState.h"
#include "tests/e2e/ProbeTalk.h"

#include <string>

#include <QApplication>
#include <QTimer>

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
    g_pUnits->m_speedUnit = UNIT_NAUTICAL;
    g_pUnits->m_distanceUnit = UNIT_NAUTICAL;
    CreateNavObjectManager();
    CNavVesselBase* boat = CreateOrFindBoat();
    if (!boat)
        return 1;
    InstallConsoleManagerLink();
    auto* frame = new CMainFrame;
    if (!frame->Create())
        return 1;
    IConsoleManager* console = frame->Console();
    frame->setGeometry(0, 40, 900, 700);
    frame->show();
    if (!console->CreatePanes(*frame))
        return 1;
    console->SetDefaultLayout(*frame);
    console->SetDefaultLayoutRecord(pf::SaveDockState(*frame));
    console->SetBoatName(boat->m_name);
    console->SetUpdatesEnabled(true);
    console->OnUpdate(HINT_REFRESH_ALL, nullptr);
    frame->SetFixState(kFixNoGps);
    QTimer::singleShot(500, [] { Say("ready"); });
    QTimer::singleShot(1500, [frame, boat, console] {
        boat->SetItemState(NavItem::Sog, NAV_DATA_DEVICE);
        boat->SetItemValue(NavItem::Sog, 6.2 * 1.852);
        boat->SetItemState(NavItem::Cog, NAV_DATA_DEVICE);
        boat->SetItemValue(NavItem::Cog, 123.0);
        boat->SetPositionQuiet(LatLon(47.5, 122.25));
        ProcessPendingHints();
        console->OnUpdate(HINT_OBJECT_MOVED, boat);
        console->OnUpdate(HINT_BOAT_MOTION_DATA, boat);
        frame->SetFixState(kFixGpsOk);
        QTimer::singleShot(300, [] { Say("fixed"); });
    });
    const int rc = app.exec();
    frame->PostNcDestroy();
    delete frame;
    DeleteAppSettings();
    return rc;
}
