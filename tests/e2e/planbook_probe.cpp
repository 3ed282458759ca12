// The main frame with one chart window (a plain view titled as the plotting grid) and the
// application's templates, the PlanBook's real frame and view, for the end-to-end test
// under Xvfb. It prints "ready" once shown and "command ID" for every command run; on
// standard input "quit" ends it.
#include "app/CorvexApp.h"
#include "app/HintViews.h"
#include "app/MainFrame.h"
#include "model/core/AppSettings.h"
#include "planbook/MDIChildWndPlanBook.h"
#include "planbook/PlanBookView.h"
#include "platform/widgets/CommandRouter.h"
#include "platform/widgets/Document.h"
#include "platform/widgets/View.h"
#include "tests/e2e/ProbeTalk.h"

#include <string>

#include <QApplication>
#include <QTimer>

namespace {

using helmora::e2e::Say;

class GridView : public pf::View {
public:
    ~GridView() override
    {
        if (g_pActiveView == this)
            g_pActiveView = nullptr;
    }
    void OnInitialUpdate() override
    {
        if (pf::Document* document = GetDocument())
            document->SetTitle("<Grid> - 1:2500 (1:2500)  Plotting Grid");
    }
    void OnActivateView(bool activate, pf::View*, pf::View*) override
    {
        if (activate)
            g_pActiveView = this;
    }
};

} // namespace

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    CreateAppSettings();
    CMainFrame frame;
    if (!frame.Create() || !frame.Console()->CreatePanes(frame))
        return 1;
    frame.Console()->SetDefaultLayout(frame);
    QObject::connect(&frame.Router(), &pf::CommandRouter::commandExecuted,
                     [](std::uint32_t id, bool) { Say("command " + std::to_string(id)); });
    frame.resize(900, 600);
    frame.move(0, 0);
    frame.show();
    g_pMainFrame = &frame;
    frame.SetApplicationTarget(&theApp);
    theApp.RegisterTemplates();
    theApp.SetChartViewFactory([] { return new GridView; });
    theApp.SetPlanBookFactories([] { return new CMDIChildWndPlanBook; }, [] { return new CPlanBookView; });
    pf::InstallDocumentViewsProvider(&theApp.m_openDocuments);
    theApp.m_pChartTemplate->OpenDocument(frame);

    helmora::e2e::ProbeLines input([](const std::string& line) {
        if (line == "quit")
            QApplication::quit();
        else
            Say("ok " + line);
    });
    QTimer::singleShot(300, [] { Say("ready"); });
    const int rc = app.exec();
    theApp.m_openDocuments.CloseAll();
    pf::InstallDocumentViewsProvider(nullptr);
    theApp.m_pChartTemplate.reset();
    theApp.m_pPlanBookTemplate.reset();
    g_pMainFrame = nullptr;
    DeleteAppSettings();
    return rc;
}
