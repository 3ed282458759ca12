// A small program of the console for the end-to-end tests under Xvfb: a main window
// (pf::MdiFrame, dock options as the console sets them) with the first three text panes
// (SOG, COG, VMG) docked on its right side and the boat's position pane, the clock and the
// count-down timer docked on its left (the clock and the timer on their one-second window
// timers), that obeys commands read from standard input, one a line:
//   where             prints every pane: "pane ID floating|docked VISIBLE X Y W H FITS"
//                     (the content's screen rectangle, the fonts fitted so far)
//   timer             prints "timer RUNNING REMAINING TEXT" of the count-down timer
//   float ID X Y      floats a pane at a screen point
//   dock ID           docks a pane on the right side again
//   value ID TEXT     sets a pane's value text
//   quit
// Output lines: "ready", "ok COMMAND", "pane ...".
#include "console/ClockDockPane.h"
#include "console/LatLonDockPane.h"
#include "console/TextDockPane.h"
#include "console/TimerDockPane.h"
#include "platform/widgets/MdiFrame.h"
#include "tests/e2e/ProbeTalk.h"

#include <cstdio>
#include <string>
#include <vector>

#include <QApplication>
#include <QPainter>

using helmora::e2e::Say;

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    pf::MdiFrame frame;
    frame.SetAppTitle("Pane Probe");
    frame.setDockOptions(QMainWindow::AnimatedDocks | QMainWindow::AllowNestedDocks);
    frame.Router().SetIdleInterval(0);
    std::vector<CTextDockPane*> panes;
    for (int i = 0; i < 3; ++i) {
        auto* pane = new CTextDockPane(&frame);
        const TextPaneRow& row = kTextPaneRows[std::size_t(i)];
        if (!pane->CreatePane(row.label, row.width, row.title, &frame, 0x50000000, 0xE8FDu - unsigned(i)))
            return 1;
        pane->m_visible = true;
        pane->DockAt(Qt::RightDockWidgetArea, i ? panes.back() : nullptr);
        panes.push_back(pane);
    }
    auto* boat = new CLatLonDockPane(&frame);
    auto* clock = new CClockDockPane(&frame);
    auto* timer = new CTimerDockPane(&frame);
    if (!boat->CreatePane(kLatLonPaneRows[0].name, kLatLonValueWidth, kLatLonPaneRows[0].title, &frame, 0x50000000,
                          0xE8E8u) ||
        !clock->CreatePane(&frame, 0x50000000, 0xE8E0u) || !timer->CreatePane(&frame, 0x50000000, 0xE8E1u))
        return 1;
    std::vector<CConsolePane*> others{boat, clock, timer};
    const pf::ControlBar* above = nullptr;
    for (CConsolePane* p : others) {
        p->m_visible = true;
        p->DockAt(Qt::LeftDockWidgetArea, above);
        above = p;
    }
    clock->Timers().Set(1, 1000);
    timer->Timers().Set(1, 1000);
    frame.setGeometry(100, 100, 700, 500);
    frame.show();
    // A pane takes values only while it is shown.
    QApplication::processEvents();
    panes[0]->SetValueText("12.3 kts");
    panes[1]->SetValueText("045 T");
    panes[2]->SetValueText("5.9 kts");
    boat->SetLatitudeText("47 32.701 N");
    boat->SetLongitudeText("122 03.586 W");
    clock->UpdateTime();

    auto find = [&](unsigned id) -> CTextDockPane* {
        for (CTextDockPane* p : panes)
            if (p->BarId() == id)
                return p;
        return nullptr;
    };
    helmora::e2e::ProbeLines input([&](const std::string& line) {
        unsigned id = 0;
        int x = 0, y = 0;
        if (line == "where") {
            std::vector<std::pair<CConsolePane*, int>> all;
            for (CTextDockPane* p : panes)
                all.emplace_back(p, p->Fits());
            all.emplace_back(boat, boat->Fits());
            all.emplace_back(clock, clock->Fits());
            all.emplace_back(timer, timer->Fits());
            for (const auto& [p, fits] : all) {
                const QPoint g = p->Surface()->mapToGlobal(QPoint(0, 0));
                const QSize s = p->ShownSize();
                Say("pane " + std::to_string(p->BarId()) + (p->IsFloating() ? " floating " : " docked ") +
                    std::to_string(int(p->isVisible())) + " " + std::to_string(g.x()) + " " +
                    std::to_string(g.y()) + " " + std::to_string(s.width()) + " " + std::to_string(s.height()) + " " +
                    std::to_string(fits));
            }
        } else if (line == "timer") {
            Say("timer " + std::to_string(int(timer->m_running)) + " " + std::to_string(timer->m_remaining) + " " +
                timer->m_timeItem.Text());
        } else if (std::sscanf(line.c_str(), "float %u %d %d", &id, &x, &y) == 3 && find(id)) {
            find(id)->FloatAt(QPoint(x, y));
        } else if (std::sscanf(line.c_str(), "dock %u", &id) == 1 && find(id)) {
            find(id)->DockAt(Qt::RightDockWidgetArea);
        } else if (std::sscanf(line.c_str(), "value %u", &id) == 1 && find(id) && line.size() > 12) {
            find(id)->SetValueText(line.substr(line.find(' ', 6) + 1));
        } else if (line == "quit") {
            Say("ok quit");
            app.quit();
            return;
        }
        Say("ok " + line);
    });
    Say("ready");
    return app.exec();
}
