// A small program for the end-to-end test of the progress dialog under Xvfb: a main window
// ("Progress Probe") that, on the command "work" read from standard input, opens a progress
// dialog over itself and keeps the GUI thread busy for about three seconds while stepping
// it (1000 items, the texts refreshed every 10). A zero-delay timer is started just before
// the work. Output lines: "ready", "dialog WINDOWID" (decimal X window id, once it is
// created), "working", "done" (after the last step), "timer fired".
#include "app/dialogs/ProgressDlg.h"
#include "tests/e2e/ProbeTalk.h"

#include <chrono>
#include <string>

#include <QApplication>
#include <QTimer>
#include <QWidget>

namespace {

using helmora::e2e::Say;

void BusyFor(std::chrono::microseconds span)
{
    const auto end = std::chrono::steady_clock::now() + span;
    while (std::chrono::steady_clock::now() < end) {
    }
}

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QWidget frame;
    frame.setWindowTitle(QStringLiteral("Progress Probe"));
    frame.setGeometry(100, 100, 700, 500);
    frame.show();

    QTimer zero;
    zero.setSingleShot(true);
    QObject::connect(&zero, &QTimer::timeout, [] { Say("timer fired"); });

    helmora::e2e::ProbeLines input([&](const std::string& line) {
        if (line == "quit") {
            app.quit();
        } else if (line == "work") {
            constexpr int kItems = 1000;
            CProgressDlg progress;
            progress.CreateModeless(&frame);
            Say("dialog " + std::to_string(static_cast<unsigned long long>(progress.winId())));
            progress.m_secondsPerItem = 0.003;
            progress.m_refreshEvery = 10;
            progress.SetRange(0, kItems);
            progress.SetStep(1);
            progress.SetItemText(CProgressDlg::kIdItemsLeft, std::to_string(kItems));
            progress.SetItemText(CProgressDlg::kIdMessage, "Saving Information to Database");
            zero.start(0);
            Say("working");
            for (int i = 0; i < kItems; ++i) {
                BusyFor(std::chrono::microseconds(3000));
                progress.StepIt();
            }
            Say("done");
        }
    });
    QTimer::singleShot(300, [] { Say("ready"); });
    return app.exec();
}
