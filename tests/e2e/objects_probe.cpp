// The main frame with the object dialogs over a small navigation database, for the
// end-to-end tests under Xvfb: marks, an annotation and two routes that share a mark, the
// program's own message boxes, and a stand-in for the application's search for a chart
// window that prints "search LAT LON" (the position Go To asked for). It prints "ready"
// once shown and "visible NAME 0|1" per object on "visibility"; "quit" ends it. Every line
// a command gives ends with "ok COMMAND".
#include "app/MainFrame.h"
#include "app/MessageBoxBackend.h"
#include "app/objects/ObjectDialogLinks.h"
#include "model/core/AppSettings.h"
#include "model/objects/NavDataMarkAnnotation.h"
#include "model/objects/NavMark.h"
#include "model/objects/NavObjectManager.h"
#include "model/objects/NavRoute.h"
#include "platform/core/Text.h"
#include "tests/e2e/ProbeTalk.h"

#include <string>

#include <QApplication>
#include <QTimer>

namespace {

using helmora::e2e::Say;

CNavMark* RouteMark(CNavRoute* route, const std::string& name, const LatLon& position)
{
    auto* mark = g_pNavObjects->CreateNavObject<CNavMark>();
    mark->InitNew(route->SelfRef(), position, false);
    route->InsertMark(mark);
    mark->m_name = name;
    return mark;
}

void MakeDatabase()
{
    g_pNavObjects = new CNavObjectManager(false);
    for (const char* name : {"Bell 3", "anchorage", "Wreck"}) {
        auto* mark = g_pNavObjects->CreateNavObject<CNavMark>();
        mark->m_name = name;
        mark->SetPositionQuiet(LatLon{47.6, 122.4});
    }
    auto* note = g_pNavObjects->CreateNavObject<CNavDataMarkAnnotation>();
    note->m_name = "Fuel dock";
    auto* harbour = g_pNavObjects->CreateNavObject<CNavRoute>();
    harbour->m_name = "Harbour";
    RouteMark(harbour, "Harbour 1", LatLon{47.60, 122.40});
    CNavMark* shared = RouteMark(harbour, "Shared", LatLon{47.62, 122.42});
    auto* bay = g_pNavObjects->CreateNavObject<CNavRoute>();
    bay->m_name = "Bay";
    shared->AddOwnerRef(bay);
    bay->InsertMark(shared);
    RouteMark(bay, "Bay 2", LatLon{47.64, 122.44});
}

} // namespace

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    CreateAppSettings();
    auto boxes = pf::InstallQtMessageBoxes();
    MakeDatabase();
    ObjectDialogLinks links = GetObjectDialogLinks();
    links.findOrOpenChartView = [](IAppChartView*, const LatLon& p, bool) -> IAppChartView* {
        Say(pf::Format("search %.6f %.6f", p.latitude, p.longitude));
        return nullptr;
    };
    SetObjectDialogLinks(std::move(links));

    CMainFrame frame;
    if (!frame.Create() || !frame.Console()->CreatePanes(frame))
        return 1;
    frame.Console()->SetDefaultLayout(frame);
    frame.resize(900, 600);
    frame.move(0, 0);
    frame.show();
    g_pMainFrame = &frame;
    boxes->SetMainWindow(&frame);

    helmora::e2e::ProbeLines input([&](const std::string& line) {
        if (line == "visibility") {
            for (CNavObject* object : g_pNavObjects->Objects())
                Say("visible " + object->m_name + " " + (object->m_visible ? "1" : "0"));
        } else if (line == "quit") {
            QApplication::quit();
        }
        Say("ok " + line);
    });
    QTimer::singleShot(300, [] { Say("ready"); });
    const int rc = app.exec();
    g_pMainFrame = nullptr;
    DeleteNavObjectManager();
    DeleteAppSettings();
    return rc;
}
