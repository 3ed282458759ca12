// A probe of the floating property frame for the end-to-end tests under Xvfb: a main
// window "Property Probe" with a button "Select B" (a chart view's click on another mark),
// the frame over it showing mark "A" on its General page. Commands from standard input, one
// a line:
//   where    prints the screen rectangles of the page's name and latitude fields, of the
//            button and of the main window
//   names    prints the names of the two marks
//   position prints mark A's latitude and longitude in degrees
//   title    prints the frame's window text
//   route    shows the route in the frame (a rebuild)
//   hide     hides the frame (as its close box does)
//   force    shows mark B in the hidden frame, forced (as Boat Properties shows the boat)
//   none     shows nothing selected (as a closing chart view does)
//   chart P  installs the NOAA chart file P in place, opens it and shows it in the frame
//            ("ok chart" or "error chart")
//   texts    prints the chart pages' fields, "text ID VALUE" each
//   quit
// Output lines: "ready", "ok COMMAND", "geometry NAME X Y W H", "names A B", "title T",
// "position LAT LON".
#include "charts/core/ChartBase.h"
#include "charts/manager/InstalledChartNOAARaster.h"
#include "charts/noaa/NOAAChartFactory.h"
#include "model/objects/NavMark.h"
#include "model/objects/NavObjectManager.h"
#include "model/objects/NavRoute.h"
#include "sheets/MiniPropSheetFrame.h"
#include "platform/core/Text.h"
#include "sheets/controls/CorvexEdit.h"
#include "sheets/pages/NOGeneral.h"
#include "tests/e2e/ProbeTalk.h"

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <QApplication>
#include <QPushButton>

namespace {

using helmora::e2e::Say;

void Geometry(const std::string& name, QWidget* w)
{
    const QPoint g = w->mapToGlobal(QPoint(0, 0));
    Say("geometry " + name + " " + std::to_string(g.x()) + " " + std::to_string(g.y()) + " " +
        std::to_string(w->width()) + " " + std::to_string(w->height()));
}

} // namespace

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    g_pNavObjects = new CNavObjectManager(false);
    auto* a = g_pNavObjects->CreateNavObject<CNavMark>();
    a->InitNew(CNavObjRef(), LatLon(47.5, 122.25), true);
    a->m_name = "A";
    a->SetLockState(LOCK_STATE_MOVABLE);
    auto* b = g_pNavObjects->CreateNavObject<CNavMark>();
    b->m_name = "B";
    auto* route = g_pNavObjects->CreateNavObject<CNavRoute>();
    route->m_name = "Route";

    QWidget window;
    window.setWindowTitle(QStringLiteral("Property Probe"));
    window.setGeometry(100, 100, 400, 300);
    auto* select = new QPushButton(QStringLiteral("Select B"), &window);
    select->setGeometry(20, 20, 120, 30);
    select->setFocusPolicy(Qt::NoFocus);  // a chart view's click takes no field's focus either
    window.show();

    int result = 0;
    // Declared before the frame: the frame lets the chart go before the chart goes.
    std::unique_ptr<CInstalledChartNOAARaster> chartRecord;
    std::unique_ptr<CChartBase> chart;
    {
        CMiniPropSheetFrame frame(&window, pf::Rect{600, 100, 900, 300});
        SetPropertySheetHintReceiver(&frame);
        frame.ShowProperties(a, nullptr, true);
        CNOGeneral& page = frame.Sheet()->GeneralPage();
        CCorvexEdit* name = page.Edit(CNOGeneral::kIdName);
        CCorvexEdit* latitude = page.Edit(CNOGeneral::kIdLatitude);
        QObject::connect(select, &QPushButton::clicked, [&] { frame.ShowProperties(b, nullptr, false); });

        helmora::e2e::ProbeLines input([&](const std::string& line) {
            if (line == "where") {
                Geometry("name", name);
                Geometry("latitude", latitude);
                Geometry("select", select);
                Geometry("main", &window);
            } else if (line == "names") {
                Say("names " + a->m_name + " " + b->m_name);
            } else if (line == "position") {
                const LatLon p = a->GetPosition();
                Say(pf::Format("position %.6f %.6f", p.latitude, p.longitude));
            } else if (line == "title") {
                Say("title " + frame.windowTitle().toStdString());
            } else if (line == "route") {
                frame.ShowProperties(route, nullptr, false);
            } else if (line == "hide") {
                frame.SetShown(false);
            } else if (line == "force") {
                frame.ShowProperties(b, nullptr, true);
            } else if (line == "none") {
                frame.ShowProperties(nullptr, nullptr, false);
            } else if (line.rfind("chart ", 0) == 0) {
                const std::filesystem::path file(line.substr(6));
                frame.ShowProperties(nullptr, nullptr, false);
                chart.reset();
                chartRecord = InstallNOAAChartFile(file.parent_path(), file.parent_path(),
                                                   file.filename().string(), true, nullptr);
                if (chartRecord)
                    chart = CreateNOAAChartObject(chartRecord.get(), CHART_MODE_GRID);
                if (!chart) {
                    Say("error chart");
                    return;
                }
                frame.ShowProperties(nullptr, chart.get(), true);
            } else if (line == "texts") {
                const std::pair<SheetPage, std::vector<int>> fields[] = {
                    {SheetPage::ChartGeneral, {1117, 1118, 1962, 1963}},
                    {SheetPage::ChartEdition, {1121, 1122, 1123}},
                    {SheetPage::ChartNLC, {1124, 1125, 1126, 1127, 1128, 1129, 1130, 1131}},
                    {SheetPage::ChartTechnical, {1553, 1554, 1119, 1120}},
                };
                for (const auto& [which, ids] : fields)
                    for (int id : ids)
                        Say("text " + std::to_string(id) + " " + frame.Sheet()->Page(which).GetItemText(id));
            } else if (line == "quit") {
                Say("ok quit");
                app.quit();
                return;
            }
            Say("ok " + line);
        });
        Say("ready");
        result = app.exec();
        frame.ShowProperties(nullptr, nullptr, false);
        SetPropertySheetHintReceiver(nullptr);
    }
    delete g_pNavObjects;
    g_pNavObjects = nullptr;
    return result;
}
