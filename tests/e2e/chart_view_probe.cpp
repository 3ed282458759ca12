// The main frame (with the shell's stand-ins) holding one chart window on the NOAA chart
// file given, for the end-to-end tests under Xvfb. The chart is installed in place into a
// chart directory under HOME and opened in grid mode (framed when the chart needs it). It
// prints "ready" once the window shows and obeys commands read from standard input, one a
// line:
//   scroll east|west|north|south N   scrolls the view by N pixels
//   center LAT LON                   centres the view on the position (degrees, east negative)
//   boat LAT LON                     moves the boat there (made at the first command), as a fix
//                                    does: every chart window hears it
//   boatpixel                        prints "boatpixel X Y": the boat's symbol pixel on the screen
//   where                            prints "where X Y W H OX OY ZOOM NWX NWY SEX SEY RW RH MODE":
//                                    the client rectangle on the screen, the origin pixel, the
//                                    zoom, the chart's NW and SE corner pixels, the raster's
//                                    size and the frame mode
//   command ID                       runs a command along the view's route
//   objects                          prints one line per object, in creation order:
//                                    "object ID CLASS LAT LON MARKS NAME" (LAT LON "- -" for
//                                    an object without a position; MARKS the identities of
//                                    a collection's marks joined by ",", else "-")
//   save                             writes the navigation database (navobj.mdb in the load
//                                    and save directory under HOME) and prints "saved PATH"
//   views                            prints one line per chart window, in opening order:
//                                    "view NAME TOOL CONSTRUCTION RUBBER CAPTURE DRAG" (the
//                                    chart record's name up to its first blank, the tool, the
//                                    construction's identity or "-", 1/0 for a rubber band,
//                                    the mouse capture and a drag of any kind)
//   activate NAME                    brings forward the first window whose chart is NAME
//   setting NAME VALUE               sets a setting of helmora.ini by its name
//   quit
// Every command's answer ends with "ok COMMAND"; the commands act on the current chart window.
// Chart files given after the first are installed in place too (the first one's window is
// opened). "chart_view_probe --write-synthetic DIR" writes two synthetic north-up charts side
// by side, DIR/WEST.KAP and DIR/EAST.KAP, and ends.
//
//   chart_view_probe CHART.KAP --quickview
// makes the chart's QuickView first and opens the window with its QuickView shown, as the
// program does; then "quickview" prints "quickview WX WY WW WH RX RY RW RH" (the QuickView
// window's and the red rectangle's screen rectangles), "where" prints "where OX OY ZOOM CW CH
// IW IH PW PH" (origin pixel, zoom, client size, chart image size, picture size) and every
// re-origin by the QuickView prints "origin OX OY".
#include "app/CorvexApp.h"
#include "app/HintViews.h"
#include "app/MessageBoxBackend.h"
#include "app/MainFrame.h"
#include "app/view/CorvexView.h"
#include "charts/core/ChartBase.h"
#include "charts/manager/ChartManager.h"
#include "charts/manager/InstalledChartNOAARaster.h"
#include "charts/manager/ThumbNail.h"
#include "charts/ui/ThumbNailWindow.h"
#include "model/core/AppSettings.h"
#include "model/core/UpdateHints.h"
#include "model/navdb/NavDatabase.h"
#include "model/objects/NavCollectionBase.h"
#include "model/objects/NavMarkBase.h"
#include "model/objects/NavObjectManager.h"
#include "model/vessel/NavBoat.h"
#include "model/vessel/NavVesselBase.h"
#include "platform/widgets/ChildFrame.h"
#include "platform/widgets/Document.h"
#include "platform/widgets/MouseCapture.h"
#include "tests/charts/support/KapWriter.h"

#include <cstdio>
#include <filesystem>
#include <iomanip>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include <unistd.h>

#include <QApplication>
#include <QSocketNotifier>
#include <QTimer>

// Q_INIT_RESOURCE declares a function of the global namespace.
static void InitResources()
{
    Q_INIT_RESOURCE(symbols);
}

namespace {

void Say(const std::string& line)
{
    std::fputs((line + "\n").c_str(), stdout);
    std::fflush(stdout);
}

void Where(CCorvexView& view)
{
    const CChartBase& chart = *view.Chart();
    const QPoint at = view.mapToGlobal(QPoint(0, 0));
    const auto* record = dynamic_cast<const CInstalledChartNOAARaster*>(chart.Record());
    std::ostringstream out;
    out << "where " << at.x() << " " << at.y() << " " << view.width() << " " << view.height() << " "
        << chart.OriginPixel().x << " " << chart.OriginPixel().y << " " << chart.Zoom() << " "
        << chart.Corner(CORNER_NW).pixel.x << " " << chart.Corner(CORNER_NW).pixel.y << " "
        << chart.Corner(CORNER_SE).pixel.x << " " << chart.Corner(CORNER_SE).pixel.y << " "
        << (record ? record->m_rasterWidth : 0) << " " << (record ? record->m_rasterHeight : 0) << " "
        << chart.FrameMode();
    Say(out.str());
}

void Objects()
{
    for (CNavObject* object : g_pNavObjects->Objects()) {
        std::ostringstream out;
        out << std::setprecision(12) << "object " << object->Id() << " " << object->GetRuntimeClass().Name() << " ";
        if (auto* positioned = dynamic_cast<CNavMarkBase*>(object)) {
            const LatLon p = positioned->GetPosition();
            out << p.latitude << " " << p.longitude << " ";
        } else {
            out << "- - ";
        }
        std::string ids;
        if (auto* collection = dynamic_cast<CNavCollectionBase*>(object))
            for (int i = 0; i < collection->MarkCount(); ++i)
                if (CNavMarkBase* mark = collection->MarkAt(i))
                    ids += (ids.empty() ? "" : ",") + std::to_string(mark->Id());
        out << (ids.empty() ? "-" : ids) << " " << object->m_name;
        Say(out.str());
    }
}

std::string ChartNameOf(const CCorvexView& view)
{
    const CInstalledChart* record = view.Chart() ? view.Chart()->Record() : nullptr;
    const std::string name = record ? record->m_name : "-";
    return name.substr(0, name.find(' '));
}

std::vector<CCorvexView*> ChartViews()
{
    std::vector<CCorvexView*> views;
    for (pf::Document* d : theApp.m_openDocuments.Documents())
        if (auto* v = dynamic_cast<CCorvexView*>(d->FirstView()))
            views.push_back(v);
    return views;
}

void Views()
{
    for (CCorvexView* v : ChartViews()) {
        std::ostringstream out;
        out << "view " << ChartNameOf(*v) << " " << v->m_toolMode << " "
            << (v->m_construction ? std::to_string(v->m_construction->Id()) : std::string("-")) << " "
            << int(v->m_rubberBand) << " " << int(pf::MouseCapture::GetCapture() == v) << " "
            << int(v->m_dragObject || v->m_labelObject || v->m_resizeCircle);
        Say(out.str());
    }
}

// WEST.KAP and EAST.KAP: 600 x 500 pixels at 1:20000, EAST's west edge on WEST's east edge.
int WriteSyntheticCharts(const std::filesystem::path& dir)
{
    using namespace helmora::test;
    std::filesystem::create_directories(dir);
    const SideBySideSpecs specs = SideBySideCharts();
    WriteKap(dir / "WEST.KAP", specs.west);
    WriteKap(dir / "EAST.KAP", specs.east);
    return 0;
}

CCorvexView* CurrentChartView()
{
    pf::ChildFrame* child = g_pMainFrame ? g_pMainFrame->ActiveChild() : nullptr;
    return child ? dynamic_cast<CCorvexView*>(child->GetActiveView()) : nullptr;
}

std::string Numbers(std::initializer_list<int> values)
{
    std::string out;
    for (int v : values)
        out += " " + std::to_string(v);
    return out;
}

// The chart view, telling of each re-origin that its QuickView asks for.
class ProbeChartView : public CCorvexView {
public:
    bool SetOriginLatLon(const LatLon& position) override
    {
        const bool moved = CCorvexView::SetOriginLatLon(position);
        const pf::Point o = Chart()->OriginPixel();
        Say("origin" + Numbers({o.x, o.y}));
        return moved;
    }
};

void QuickViewWhere(CCorvexView& view)
{
    const CThumbNailWindow* window = view.QuickViewWindow();
    if (!window)
        return;
    const CChartBase& c = *view.Chart();
    const pf::Point o = c.OriginPixel();
    const pf::Size image = c.GetImageSize();
    const pf::Rect& picture = window->ThumbNail().ImageRect();
    Say("where" + Numbers({o.x, o.y, c.Zoom(), view.width(), view.height(), image.cx, image.cy, picture.Width(),
                           picture.Height()}));
}

void QuickViewRects(CCorvexView& view)
{
    const CThumbNailWindow* window = view.QuickViewWindow();
    if (!window)
        return;
    const QPoint w = window->mapToGlobal(QPoint(0, 0));
    const pf::Rect& r = window->ViewRect();
    const QPoint red = window->mapToGlobal(CThumbNailWindow::ClientOrigin() + QPoint(r.left, r.top));
    Say("quickview" + Numbers({w.x(), w.y(), window->width(), window->height(), red.x(), red.y(), r.Width(),
                               r.Height()}));
}

} // namespace

int main(int argc, char* argv[])
{
    if (argc == 3 && std::string(argv[1]) == "--write-synthetic")
        return WriteSyntheticCharts(argv[2]);
    if (argc < 2) {
        std::fputs("usage: chart_view_probe CHART.KAP [MORE.KAP ...]\n", stderr);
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
    LoadNavDatabase();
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
    const bool quickView = argc > 2 && std::string(argv[2]) == "--quickview";
    // Only the QuickView script reads the re-origins.
    theApp.SetChartViewFactory(
        [quickView]() -> CCorvexView* { return quickView ? new ProbeChartView : new CCorvexView; });
    theApp.InstallApplicationHooks();
    InstallChartViewHooks();
    auto boxes = pf::InstallQtMessageBoxes(frame.get());
    pf::InstallDocumentViewsProvider(&theApp.m_openDocuments);

    // Every chart with its QuickView, as installation makes them: a window opened by a
    // chart switch shows one.
    const std::filesystem::path thumbs = home / "thumbs";
    std::filesystem::create_directories(thumbs);
    g_pSettings->SetValue(AppSetting::ThumbNailDirectory, thumbs.string() + "/");
    CInstalledChart* record = nullptr;
    CInstalledChart* first = nullptr;
    for (int i = argc - 1; i >= 1; --i) {
        if (std::string(argv[i]) == "--quickview")
            continue;
        const std::filesystem::path file = std::filesystem::absolute(argv[i]);
        record = manager->InstallNOAAChart(file.parent_path().string() + "/", chartDir, file.filename().string(),
                                           true, false);
        if (!record)
            return 1;
        if (!CThumbNail().CreateQuickView(CThumbNail::QuickViewFileName(file.filename().string()), *record))
            return 2;
        if (i == 1)
            first = record;
    }
    record = first;
    auto* view =
        record ? dynamic_cast<CCorvexView*>(theApp.OpenChartView(record, CHART_MODE_GRID, nullptr, quickView))
               : nullptr;
    if (!view)
        return 1;
    view->GetParentFrame()->showMaximized();

    QSocketNotifier input(STDIN_FILENO, QSocketNotifier::Read);
    QObject::connect(&input, &QSocketNotifier::activated, [&] {
        std::string line;
        if (!std::getline(std::cin, line)) {
            input.setEnabled(false);
            QApplication::quit();
            return;
        }
        std::istringstream words(line);
        std::string command;
        words >> command;
        if (CCorvexView* current = CurrentChartView())
            view = current;
        if (command == "boat") {
            LatLon position;
            words >> position.latitude >> position.longitude;
            if (CNavVesselBase* boat = CreateOrFindBoat())
                boat->SetPosition(position);
            if (CCorvexView* current = CurrentChartView())
                view = current;
        } else if (command == "boatpixel") {
            INavVesselLink* boat = g_pBoat.load();
            const CNavMarkViewData* data = boat ? boat->VesselObject().MarkViewData(view->ViewIndex()) : nullptr;
            const QPoint at = view->mapToGlobal(QPoint(0, 0));
            if (data)
                Say("boatpixel " + std::to_string(at.x() + data->m_point.x) + " " +
                    std::to_string(at.y() + data->m_point.y));
        } else if (command == "scroll") {
            std::string direction;
            int n = 0;
            words >> direction >> n;
            if (direction == "east")
                view->ScrollEastBy(n, true);
            else if (direction == "west")
                view->ScrollWestBy(n, true);
            else if (direction == "north")
                view->ScrollNorthBy(n, true);
            else if (direction == "south")
                view->ScrollSouthBy(n, true);
        } else if (command == "center") {
            LatLon position;
            words >> position.latitude >> position.longitude;
            view->CenterOnLatLon(position);
        } else if (command == "where") {
            if (quickView)
                QuickViewWhere(*view);
            else
                Where(*view);
        } else if (command == "quickview") {
            QuickViewRects(*view);
        } else if (command == "command") {
            std::uint32_t id = 0;
            words >> id;
            frame->Router().ExecuteAlong(id, frame->RouteFrom(view));
        } else if (command == "objects") {
            Objects();
        } else if (command == "save") {
            Say(SaveNavDatabase() ? "saved " + NavDatabasePath() : "save failed");
        } else if (command == "views") {
            Views();
        } else if (command == "activate") {
            std::string name;
            words >> name;
            for (CCorvexView* v : ChartViews())
                if (ChartNameOf(*v) == name) {
                    v->GetParentFrame()->ActivateFrame();
                    break;
                }
        } else if (command == "setting") {
            std::string name, value;
            words >> name >> value;
            for (int i = 0; i < kAppSettingCount; ++i)
                if (CAppSettings::Name(AppSetting(i)) == name)
                    g_pSettings->SetValue(AppSetting(i), value);
        } else if (command == "quit") {
            QApplication::quit();
        }
        Say("ok " + line);
    });
    QTimer::singleShot(500, [] { Say("ready"); });
    const int rc = app.exec();
    pf::InstallDocumentViewsProvider(nullptr);
    theApp.m_openDocuments.CloseAll();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    theApp.m_pChartTemplate.reset();
    theApp.m_pPlanBookTemplate.reset();
    theApp.ResetViewHandOver();
    g_pMainFrame = nullptr;
    frame.reset();
    manager.reset();
    DeleteNavObjectManager();
    CloseNavDatabase();
    DeleteAppSettings();
    return rc;
}
