// The program's main frame with the shell's stand-ins (console, property-sheet frame), for
// the end-to-end tests under Xvfb. It prints "ready" once shown, "popup NAME" when a menu
// of the frame opens, "command ID" for every command run, and obeys commands read from
// standard input, one a line:
//   where        prints "bar ID X Y W H" per toolbar (screen coordinates, the bar's own
//                rectangle) and "colour R G B", the colour the bars are drawn on
//   large        large buttons on the three toolbars (their settings "L", then the sizes)
//   night        the Toggle Night Colors command
//   quit
// Every line a command gives ends with "ok COMMAND".
#include "app/MainFrame.h"
#include "model/core/AppSettings.h"
#include "platform/widgets/CommandRouter.h"
#include "platform/widgets/ToolBar.h"
#include "tests/e2e/ProbeTalk.h"

#include <string>

#include <QApplication>
#include <QMenu>
#include <QTimer>

namespace {

using helmora::e2e::Say;

class ProbeFrame : public CMainFrame {
public:
    void OnInitMenuPopup(QMenu* popup) override
    {
        CMainFrame::OnInitMenuPopup(popup);
        Say("popup " + popup->objectName().toStdString());
    }
};

void Where(ProbeFrame& frame)
{
    for (const QPointer<pf::ToolBar>& bar : frame.Console()->Toolbars()) {
        if (!bar)
            continue;
        const QPoint at = bar->mapToGlobal(QPoint(0, 0));
        Say("bar " + bar->objectName().toStdString() + " " + std::to_string(at.x()) + " " + std::to_string(at.y()) +
            " " + std::to_string(bar->width()) + " " + std::to_string(bar->height()));
    }
    const QColor c = frame.Console()->Toolbars()[0]->palette().color(QPalette::Button);
    Say("colour " + std::to_string(c.red()) + " " + std::to_string(c.green()) + " " + std::to_string(c.blue()));
}

} // namespace

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    CreateAppSettings();
    ProbeFrame frame;
    if (!frame.Create() || !frame.Console()->CreatePanes(frame))
        return 1;
    frame.Console()->SetDefaultLayout(frame);
    QObject::connect(&frame.Router(), &pf::CommandRouter::commandExecuted,
                     [](std::uint32_t id, bool) { Say("command " + std::to_string(id)); });
    frame.resize(900, 600);
    frame.move(0, 0);
    frame.show();
    g_pMainFrame = &frame;

    helmora::e2e::ProbeLines input([&](const std::string& line) {
        if (line == "where") {
            Where(frame);
        } else if (line == "large") {
            for (AppSetting s : {AppSetting::MainToolbarSize, AppSetting::NavObjToolbarSize, AppSetting::ChartToolbarSize})
                g_pSettings->SetValue(s, "L");
            frame.ApplyToolbarSizes();
        } else if (line == "night") {
            frame.Router().Execute(ID_WINDOW_NIGHT_COLORS);
        } else if (line == "quit") {
            QApplication::quit();
        }
        Say("ok " + line);
    });
    QTimer::singleShot(300, [] { Say("ready"); });
    const int rc = app.exec();
    g_pMainFrame = nullptr;
    DeleteAppSettings();
    return rc;
}
