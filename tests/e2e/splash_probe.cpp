// A small program for the end-to-end test of the start-up splash and the tips dialog under
// Xvfb. On "startup" it does what start-up does with them: the splash without an owner
// (a count-down of 8 ticks), then, over the main window ("Splash Probe"), the tips dialog
// run modally while the splash is still up. On "about" it shows the About splash over the
// main window; on "countdown" the start-up splash alone. Output lines: "ready", "splash WINDOWID", "tips BUTTONX BUTTONY" (the screen
// centre of Next Tip), "next tip", "tips closed", "splash closed", "grab SOMEONE|none".
#include "app/dialogs/SplashWnd.h"
#include "app/dialogs/TipsDlg.h"
#include "model/core/AppSettings.h"
#include "platform/widgets/ResourceTables.h"
#include "tests/e2e/ProbeTalk.h"

#include <memory>
#include <string>

#include <QAbstractButton>
#include <QApplication>
#include <QTimer>
#include <QWidget>

namespace {

using helmora::e2e::Say;

CSplashWnd* ShowSplash(QWidget* owner, int countdown, const char* text)
{
    auto* splash = new CSplashWnd;
    QObject::connect(splash, &QObject::destroyed, [] { Say("splash closed"); });
    splash->Show(owner, countdown, text);
    Say("splash " + std::to_string(static_cast<unsigned long long>(splash->winId())));
    return splash;
}

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    g_pSettings = CreateAppSettings();
    QWidget frame;
    frame.setWindowTitle(QStringLiteral("Splash Probe"));
    frame.setGeometry(60, 60, 900, 700);
    frame.show();

    helmora::e2e::ProbeLines input([&](const std::string& line) {
        if (line == "quit") {
            app.quit();
        } else if (line == "countdown") {
            ShowSplash(nullptr, 8, nullptr);
        } else if (line == "about") {
            ShowSplash(&frame, -1, "Helmora Version 2.0");
        } else if (line == "grab") {
            Say(std::string("grab ") + (QWidget::mouseGrabber() ? "someone" : "none"));
        } else if (line == "startup") {
            ShowSplash(nullptr, 8, nullptr);
            CTipsDlg tips(&frame);
            auto* next = tips.ItemAs<QAbstractButton>(CTipsDlg::kIdNextTip);
            QObject::connect(next, &QAbstractButton::clicked, [] { Say("next tip"); });
            QTimer::singleShot(500, &tips, [next] {
                const QPoint centre = next->mapToGlobal(next->rect().center());
                Say("tips " + std::to_string(centre.x()) + " " + std::to_string(centre.y()));
            });
            tips.DoModal();
            Say("tips closed");
        }
    });
    QTimer::singleShot(300, [] { Say("ready"); });
    const int code = app.exec();
    DeleteAppSettings();
    return code;
}
