// A small program for the QuickView window's end-to-end test under Xvfb: a stand-in chart
// view (a top-level widget titled "QuickView Probe" that shows a real chart) holding the
// QuickView window over that chart's thumbnail, made at start as the program makes one.
//
//   quickview_probe CHART.KAP
//
// Commands read from standard input, one a line:
//   quickview   prints "quickview WX WY WW WH RX RY RW RH": the window's and the red
//               rectangle's screen rectangles
//   where       prints "where OX OY ZOOM CW CH IW IH PW PH": the chart's origin pixel and
//               zoom, the view's client size, the chart's image size and the picture's size
//   quit
// Each command ends with "ok COMMAND"; every re-origin prints "origin OX OY". "ready" once
// the window shows. A chart that cannot be installed or thumbnailed ends with exit code 2.
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>

#include <QApplication>
#include <QImage>
#include <QPaintEvent>
#include <QPainter>
#include <QWidget>

#include "charts/core/ChartBase.h"
#include "charts/manager/InstalledChartNOAARaster.h"
#include "charts/manager/ThumbNail.h"
#include "charts/noaa/NOAAChartFactory.h"
#include "charts/ui/QuickViewHost.h"
#include "charts/ui/ThumbNailWindow.h"
#include "model/core/AppSettings.h"
#include "platform/gui/Dc.h"
#include "tests/e2e/ProbeTalk.h"

namespace fs = std::filesystem;

namespace {

using helmora::e2e::Say;

std::string Numbers(std::initializer_list<int> values)
{
    std::string out;
    for (int v : values)
        out += " " + std::to_string(v);
    return out;
}

class ProbeView : public QWidget, public IQuickViewHost {
public:
    explicit ProbeView(std::unique_ptr<CChartBase> chart) : m_chart(std::move(chart))
    {
        setWindowTitle("QuickView Probe");
        setAttribute(Qt::WA_OpaquePaintEvent);
    }

    CThumbNailWindow* quickView = nullptr;

    const CChartBase& QuickViewChart() const override { return *m_chart; }
    pf::Rect QuickViewClientRect() const override { return Client(); }
    bool SetOriginLatLon(const LatLon& position) override
    {
        m_chart->CenterOn(position, Client());
        if (!m_chart->UpdateImage(Client(), true))
            return false;
        repaint();
        if (quickView)
            quickView->SyncViewRectOrigin();
        const pf::Point o = m_chart->OriginPixel();
        Say("origin" + Numbers({o.x, o.y}));
        return true;
    }
    void QuickViewHidden() override { Say("hidden"); }

    CChartBase& Chart() { return *m_chart; }
    pf::Rect Client() const { return {0, 0, width(), height()}; }

protected:
    void resizeEvent(QResizeEvent*) override
    {
        m_chart->UpdateImage(Client(), false);
        if (quickView) {
            quickView->ApplyAnchor();
            quickView->SetViewRectSize(Client());
        }
    }
    void paintEvent(QPaintEvent* event) override
    {
        if (m_buffer.size() != size())
            m_buffer = QImage(size(), QImage::Format_RGB32);
        m_buffer.fill(Qt::white);
        {
            pf::Dc dc(m_buffer);
            m_chart->Draw(dc, Client());
        }
        QPainter painter(this);
        painter.drawImage(event->rect().topLeft(), m_buffer, event->rect());
    }

private:
    std::unique_ptr<CChartBase> m_chart;
    QImage m_buffer;
};

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "usage: quickview_probe CHART.KAP\n");
        return 2;
    }
    const fs::path kap = fs::absolute(argv[1]);
    const fs::path charts = fs::path(CAppSettings::DefaultValue(AppSetting::ChartDirectory));
    fs::create_directories(charts);
    fs::create_directories(CAppSettings::DefaultValue(AppSetting::ThumbNailDirectory));
    std::unique_ptr<CInstalledChartNOAARaster> record =
        InstallNOAAChartFile(kap.parent_path(), charts, kap.filename().string(), true, nullptr);
    if (!record) {
        std::fprintf(stderr, "quickview_probe: %s does not install\n", kap.c_str());
        return 2;
    }
    CThumbNail maker;
    if (!maker.CreateQuickView(CThumbNail::QuickViewFileName(kap.filename().string()), *record)) {
        std::fprintf(stderr, "quickview_probe: no QuickView for %s\n", kap.c_str());
        return 2;
    }
    std::unique_ptr<CChartBase> chart =
        CreateNOAAChartObject(record.get(), record->NeedsFrameView() ? CHART_MODE_FRAME : CHART_MODE_GRID);
    if (!chart)
        return 2;

    ProbeView view(std::move(chart));
    view.resize(640, 480);
    view.move(40, 40);
    auto* window = new CThumbNailWindow;
    if (!window->LoadQuickView(record->m_quickViewPath, true) || !window->Create(&view, &view, CThumbNailWindow::kChildId))
        return 2;
    view.quickView = window;
    view.Chart().UpdateImage(view.Client(), false);
    window->SyncViewRectOrigin();
    window->SetViewRectSize(view.Client());
    window->show();
    view.show();

    helmora::e2e::ProbeLines input([&](const std::string& line) {
        if (line == "quickview") {
            const QPoint w = window->mapToGlobal(QPoint(0, 0));
            const pf::Rect& r = window->ViewRect();
            const QPoint red = window->mapToGlobal(CThumbNailWindow::ClientOrigin() + QPoint(r.left, r.top));
            Say("quickview" + Numbers({w.x(), w.y(), window->width(), window->height(), red.x(), red.y(),
                                       r.Width(), r.Height()}));
        } else if (line == "where") {
            const CChartBase& c = view.Chart();
            const pf::Point o = c.OriginPixel();
            const pf::Size image = c.GetImageSize();
            const pf::Rect& picture = window->ThumbNail().ImageRect();
            Say("where" + Numbers({o.x, o.y, c.Zoom(), view.width(), view.height(), image.cx, image.cy,
                                   picture.Width(), picture.Height()}));
        } else if (line == "quit") {
            app.quit();
        }
        Say("ok " + line);
    });
    Say("ready");
    return app.exec();
}
