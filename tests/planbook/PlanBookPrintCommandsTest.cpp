// Print and Print Preview in the program's main frame follow the PlanBook's shown page on
// the router's one action per command, which the menu, the toolbar button and Ctrl+P share.
#include "model/objects/NavObjectManager.h"
#include "planbook/PlanBookView.h"
#include "platform/widgets/CommandIds.h"
#include "platform/widgets/CommandRouter.h"
#include "tests/planbook/PlanBookFixture.h"

#include <memory>

#include <QAction>
#include <QKeySequence>

namespace helmora::test {
namespace {

TEST_F(PlanBookTest, PrintFollowsTheShownPageOnTheRoutersActions)
{
    auto manager = std::make_unique<CNavObjectManager>(false);
    CPlanBookView* view = OpenPlanBook();
    ASSERT_NE(view, nullptr);
    QAction* print = m_frame->Router().Action(pf::kCmdFilePrint);
    QAction* preview = m_frame->Router().Action(pf::kCmdFilePrintPreview);
    ASSERT_NE(print, nullptr);
    ASSERT_NE(preview, nullptr);
    EXPECT_TRUE(print->shortcuts().contains(QKeySequence(QStringLiteral("Ctrl+P"))));
    struct Case {
        int page;
        bool enabled;
    };
    // No route, marks always, no track, no boundary.
    for (const Case& c : {Case{0, false}, Case{1, true}, Case{2, false}, Case{3, false}, Case{1, true}}) {
        SCOPED_TRACE(c.page);
        view->m_pSheet->SetActivePage(c.page);
        Pump();
        m_frame->Router().UpdateAll();
        EXPECT_EQ(print->isEnabled(), c.enabled);
        EXPECT_EQ(preview->isEnabled(), c.enabled);
    }
    theApp.m_openDocuments.CloseAll();
    Pump();
    manager.reset();
}

} // namespace
} // namespace helmora::test
