// A small program for the end-to-end test of the progress dialog under Xvfb: a main window
// ("Progress Probe") that, on the command "work" read from standard input, opens a progress
// dialog over itself and keeps the GUI thread busy for about three seconds while stepping
// it (1000 items, the texts refreshed every 10). A zero-delay timer is started just before
// the work. Output lines: "ready", "dialog WINDOWID" (decimal X window id, once it is
// created), "working", "done" (after the last step), "timer fired".
#include "app/dialogs/ProgressDlg.h"

#include <chrono>
#include <cstdio>
#include <string>

#include <unistd.h>

#include <QApplication>
#include <QSocketNotifier>
#include <QTimer>
#include <QWidget>

namespace {

void Say(const std::string& line)
{
    std::fputs((line + "\n").c_str(), stdout);
    std::fflush(stdout);
}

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
        }
    });
    QTimer::singleShot(300, [] { Say("ready"); });
    return app.exec();
}
