// A small program of the console for the end-to-end tests under Xvfb: a main window
// (pf::MdiFrame, dock options as the console sets them) with three panes docked on its
// right side, that obeys commands read from standard input, one a line:
//   where             prints every pane: "pane ID floating|docked visible X Y W H"
//                     (the content's screen rectangle)
//   float ID X Y      floats a pane at a screen point
//   dock ID           docks a pane on the right side again
//   quit
// Output lines: "ready", "ok COMMAND", "pane ...", "resized ID W H" when the user resized
// a floating pane.
#include "platform/widgets/ControlBar.h"
#include "platform/widgets/MdiFrame.h"

#include <cstdio>
#include <string>
#include <vector>

#include <unistd.h>

#include <QApplication>
#include <QPainter>
#include <QSocketNotifier>

namespace {

void Say(const std::string& line)
{
    std::fputs((line + "\n").c_str(), stdout);
    std::fflush(stdout);
}

class SpikeBar : public pf::ControlBar {
public:
    SpikeBar(const QString& label, pf::MdiFrame* frame) : pf::ControlBar(frame), m_label(label)
    {
        setWindowTitle(label);
        SetBarSize(QSize(110, 30));
    }

protected:
    void PaintBar(QPainter& p, const QRect&) override
    {
        p.fillRect(Surface()->rect(), QColor(192, 192, 192));
        p.fillRect(QRect(0, 0, BarSize().width(), BarSize().height()), QColor(200, 230, 255));
        QFont f("Liberation Sans");
        f.setPixelSize(std::max(8, BarSize().height() / 2));
        p.setFont(f);
        p.drawText(8, BarSize().height() - 8, m_label + " 6.2");
    }
    void OnUserResize(QSize s) override
    {
        Say("resized " + std::to_string(BarId()) + " " + std::to_string(s.width()) + " " + std::to_string(s.height()));
        UpdateContent();
    }

private:
    QString m_label;
};

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    pf::MdiFrame frame;
    frame.SetAppTitle("Pane Probe");
    frame.setDockOptions(QMainWindow::AnimatedDocks | QMainWindow::AllowNestedDocks);
    std::vector<pf::ControlBar*> panes;
    const char* labels[] = {"SOG:", "COG:", "VMG:"};
    for (int i = 0; i < 3; ++i) {
        auto* bar = new SpikeBar(labels[i], &frame);
        bar->SetBarId(59645 - i);
        bar->DockAt(Qt::RightDockWidgetArea, i ? panes.back() : nullptr);
        panes.push_back(bar);
    }
    frame.setGeometry(100, 100, 700, 500);
    frame.show();

    auto find = [&](unsigned id) -> pf::ControlBar* {
        for (pf::ControlBar* p : panes)
            if (p->BarId() == id)
                return p;
        return nullptr;
    };
    QSocketNotifier input(STDIN_FILENO, QSocketNotifier::Read);
    std::string pending;
    QObject::connect(&input, &QSocketNotifier::activated, [&] {
        char buffer[256];
        const ssize_t n = ::read(STDIN_FILENO, buffer, sizeof buffer);
        if (n <= 0) {
            input.setEnabled(false);
            app.quit();
            return;
        }
        pending.append(buffer, std::size_t(n));
        std::size_t nl;
        while ((nl = pending.find('\n')) != std::string::npos) {
            const std::string line = pending.substr(0, nl);
            pending.erase(0, nl + 1);
            unsigned id = 0;
            int x = 0, y = 0;
            if (line == "where") {
                for (pf::ControlBar* p : panes) {
                    const QPoint g = p->Surface()->mapToGlobal(QPoint(0, 0));
                    const QSize s = p->ShownSize();
                    Say("pane " + std::to_string(p->BarId()) + (p->IsFloating() ? " floating " : " docked ") +
                        std::to_string(int(p->isVisible())) + " " + std::to_string(g.x()) + " " +
                        std::to_string(g.y()) + " " + std::to_string(s.width()) + " " + std::to_string(s.height()) + " frame " +
                        std::to_string(p->width()) + " " + std::to_string(p->height()) + " max " +
                        std::to_string(p->maximumHeight()) + " min " + std::to_string(p->minimumHeight()));
                }
            } else if (std::sscanf(line.c_str(), "float %u %d %d", &id, &x, &y) == 3 && find(id)) {
                find(id)->FloatAt(QPoint(x, y));
            } else if (std::sscanf(line.c_str(), "dock %u", &id) == 1 && find(id)) {
                find(id)->DockAt(Qt::RightDockWidgetArea);
            } else if (line == "quit") {
                Say("ok quit");
                app.quit();
                return;
            }
            Say("ok " + line);
        }
    });
    Say("ready");
    return app.exec();
}
