// The main frame (with the shell's stand-ins) holding one chart window on the NOAA chart
// file given, for the end-to-end tests under Xvfb. The chart is installed in place into a
// chart directory under HOME and opened in grid mode (framed when the chart needs it). It
// prints "ready" once the window shows and obeys commands read from standard input, one a
// line:
//   scroll east|west|north|south N   scrolls the view by N pixels
//   center LAT LON                   centres the view on the position (degrees, east negative)
//   where                            prints "where X Y W H OX OY ZOOM NWX NWY SEX SEY RW RH MODE":
//                                    the client rectangle on the screen, the origin pixel, the
//                                    zoom, the chart's NW and SE corner pixels, the raster's
//                                    size and the frame mode
//   quit
// Every command's answer ends with "ok COMMAND".
//
//   chart_view_probe CHART.KAP --quickview
// makes the chart's QuickView first and opens the window with its QuickView shown, as the
// program does; then "quickview" prints "quickview WX WY WW WH RX RY RW RH" (the QuickView
// window's and the red rectangle's screen rectangles), "where" prints "where OX OY ZOOM CW CH
// IW IH PW PH" (origin pixel, zoom, client size, chart image size, picture size) and every
// re-origin by the QuickView prints "origin OX OY".
#include "app/CorvexApp.h"
#include "app/MainFrame.h"
#include "app/view/CorvexView.h"
#include "charts/core/ChartBase.h"
#include "charts/manager/ChartManager.h"
#include "charts/manager/InstalledChartNOAARaster.h"
#include "charts/manager/ThumbNail.h"
#include "charts/ui/ThumbNailWindow.h"
#include "model/core/AppSettings.h"
#include "model/core/UpdateHints.h"
#include "model/objects/NavObjectManager.h"
#include "platform/widgets/ChildFrame.h"

#include <cstdio>
#include <filesystem>
#include <iostream>
#include <sstream>
#include <string>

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
    if (argc < 2) {
        std::fputs("usage: chart_view_probe CHART.KAP\n", stderr);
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
    const bool quickView = argc > 2 && std::string(argv[2]) == "--quickview";
    theApp.SetChartViewFactory([] { return new ProbeChartView; });
    theApp.InstallApplicationHooks();
    InstallChartViewHooks();

    const std::filesystem::path file = std::filesystem::absolute(argv[1]);
    CInstalledChart* record = manager->InstallNOAAChart(file.parent_path().string() + "/", chartDir,
                                                        file.filename().string(), true, false);
    if (record && quickView) {
        const std::filesystem::path thumbs = home / "thumbs";
        std::filesystem::create_directories(thumbs);
        g_pSettings->SetValue(AppSetting::ThumbNailDirectory, thumbs.string() + "/");
        if (!CThumbNail().CreateQuickView(CThumbNail::QuickViewFileName(file.filename().string()), *record))
            return 2;
    }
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
        if (command == "scroll") {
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
    g_pMainFrame = nullptr;
    frame.reset();
    manager.reset();
    DeleteNavObjectManager();
    DeleteAppSettings();
    return rc;
}
