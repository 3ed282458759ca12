// The application's commands: Man Overboard, PlanBook, About, Tips, and their table.
#include "tests/app/application/AppFixture.h"

#include "app/ShellStandIns.h"
#include "app/dialogs/SplashWnd.h"
#include "model/core/UpdateHints.h"
#include "model/objects/NavMOB.h"
#include "model/objects/NavObjectManager.h"
#include "platform/widgets/ChildFrame.h"
#include "platform/widgets/CommandIds.h"
#include "platform/widgets/Document.h"
#include "tests/support/GuiModalDriver.h"

#include <QApplication>

namespace helmora::test {
namespace {

using AppCommandsTest = AppTest;

// Sends each id straight to the application with a probe call and reads the route from the main
// frame separately. The two checks together fix that the application answers the id itself and
// that it is asked last, after every other command target.
TEST_F(AppCommandsTest, TheApplicationServesItsCommandTable)
{
    for (const std::uint32_t id :
         {ID_CHART_OPEN, ID_CHART_INSTALL, ID_CHART_UNINSTALL, ID_EDIT_MAN_OVERBOARD, ID_WINDOW_PLANBOOK,
          ID_HELP_QUICKSTART, ID_HELP_TIPS, pf::kCmdAppAbout, pf::kCmdFilePrintSetup}) {
        SCOPED_TRACE(id);
        // Each id gets a probe of its own, so nothing an earlier answer left in the call can reach
        // the next one.
        pf::CommandCall probe = pf::CommandCall::Probe();
        EXPECT_TRUE(theApp.OnCmdMsg(id, probe));
        const auto route = m_frame->Route();
        EXPECT_EQ(route.back(), static_cast<pf::CommandTarget*>(&theApp)) << "the last stop of the route";
    }
    pf::CommandCall probe = pf::CommandCall::Probe();
    // The counter-case: a handler that accepted every id would pass the loop above, but not this.
    EXPECT_FALSE(theApp.OnCmdMsg(32793, probe)) << "the Pointer tool is the view's";
}

TEST_F(AppCommandsTest, ManOverboardNeedsABoatWithAPosition)
{
    // Lives through all four rows, so a row that makes a mark has to delete it; the next row
    // counts the marks in this manager and expects exactly one.
    CNavObjectManager objects(false);
    StandInConsole* console = dynamic_cast<StandInConsole*>(m_frame->Console());
    ASSERT_NE(console, nullptr);
    console->SetUpdatesEnabled(true);
    InstallDialogSpy();
    const LatLon atBoat = kInsideBase;
    struct Case {
        const char* name;
        bool boat;
        LatLon position;
        bool chartWindow;  // a window on a chart that contains the boat, active
    };
    // The second row has a latitude and no longitude: half a position must count as none. The
    // first row has no boat, and its default position has to read as undefined too, because the
    // checks below branch on the position and not on the boat.
    const Case cases[] = {
        {"no boat", false, {}, false},
        {"the boat's position undefined", true, {29.5, LATLON_UNDEFINED}, false},
        {"no chart window: the Open Chart dialog at the mark", true, atBoat, false},
        {"the active chart window is centred on the mark", true, atBoat, true},
    };
    // Installed for every row but opened only in the last, so the third row shows that an
    // installed chart without a window does not keep the dialog from being asked.
    CInstalledChart* chart = InstallChart("MOB", 40000, 0.0);
    ASSERT_NE(chart, nullptr);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Optional, so that a row can do without a boat and the others can end theirs before the
        // mark is deleted.
        std::optional<AppTestBoat> boat;
        if (c.boat)
            boat.emplace(c.position);
        AppStandInView* view = c.chartWindow ? Open(chart) : nullptr;
        if (view)
            g_pActiveView = view;
        // Cleared after the boat and the window are made, so that what is counted below comes from
        // the command alone.
        m_boxes.Clear();
        dialogCalls.clear();
        dialogAnswer.reset();
        console->updates.clear();

        ASSERT_TRUE(m_frame->Router().Execute(ID_EDIT_MAN_OVERBOARD));
        Pump();

        const std::vector<CNavObject*> marks = objects.ListObjects(NavList::Marks);
        if (c.position.IsUndefined()) {
            ASSERT_EQ(m_boxes.Count(), 1u);
            EXPECT_EQ(m_boxes.Last().caption, "Man Overboard");
            EXPECT_EQ(m_boxes.Last().text,
                      "Warning:  Man Overboard failed because the boat has not been initialized.");
            EXPECT_EQ(m_boxes.Last().type, MB_OK);
            EXPECT_TRUE(marks.empty());
            EXPECT_TRUE(dialogCalls.empty());
            // Skips the cleaning up at the end of the loop: these rows made no mark and opened no
            // window, and the boat goes with its optional.
            continue;
        }
        EXPECT_EQ(m_boxes.Count(), 0u);
        ASSERT_EQ(marks.size(), 1u);
        auto* mob = dynamic_cast<CNavMOB*>(marks[0]);
        ASSERT_NE(mob, nullptr);
        EXPECT_EQ(mob->GetPosition().latitude, atBoat.latitude);
        EXPECT_EQ(mob->GetPosition().longitude, atBoat.longitude);
        EXPECT_EQ(mob->GetLockState(), LOCK_STATE_LOCKED);
        EXPECT_EQ(boat->ActiveMark(), static_cast<CNavMarkBase*>(mob));
        // Other hints may arrive as well; only creations are counted, and there must be one, for
        // this mark.
        int created = 0;
        for (const auto& [hint, object] : console->updates)
            if (hint == HINT_OBJECT_CREATED) {
                ++created;
                // The update carries a void pointer, so the mark is first cast to the base class.
                // With several bases the addresses of base and derived object can differ.
                EXPECT_EQ(object, static_cast<void*>(static_cast<CNavObject*>(mob)));
            }
        EXPECT_EQ(created, 1);
        // A mark is shown in one of two ways: an active window on a fitting chart is centred and
        // no dialog opens, or the dialog is asked once with the mark's position.
        if (view) {
            EXPECT_TRUE(dialogCalls.empty());
            ASSERT_FALSE(view->centres.empty());
            EXPECT_EQ(view->centres.back().latitude, atBoat.latitude);
        } else {
            ASSERT_EQ(dialogCalls.size(), 1u);
            EXPECT_EQ(dialogCalls[0].position.latitude, atBoat.latitude);
            EXPECT_EQ(dialogCalls[0].position.longitude, atBoat.longitude);
        }
        // The next row starts without marks and windows.
        boat.reset();
        // Deleted only after the boat, which had this mark as its active one.
        delete mob;
        theApp.m_openDocuments.CloseAll();
        Pump();
    }
}

// Walks through the choice of window with one mark, changing first the active view and then the
// mark's position. The grid is opened first, so the second step also shows that it is passed over
// for a chart that contains the mark, although it stands earlier in the list.
TEST_F(AppCommandsTest, ShowingAMarkPrefersAContainingWindowThenTheGrid)
{
    CNavObjectManager objects(false);
    InstallDialogSpy();
    AppStandInView* grid = Open(GridRecord());
    AppStandInView* other = Open(InstallChart("EAST", 40000, 1.0));
    AppStandInView* base = Open(InstallChart("BASE", 40000, 0.0));
    ASSERT_TRUE(grid && other && base);
    g_pActiveView = other;  // in grid mode: it is centred wherever the mark is
    auto* mark = objects.CreateNavObject<CNavMOB>();
    mark->InitNew(kInsideBase);

    theApp.ShowObjectInView(mark);
    ASSERT_EQ(other->centres.size(), 1u);
    EXPECT_EQ(base->centres.size(), 0u);

    g_pActiveView = nullptr;  // no active chart view: the first window that contains it
    theApp.ShowObjectInView(mark);
    ASSERT_EQ(base->centres.size(), 1u);
    EXPECT_EQ(base->raised, 1);
    EXPECT_EQ(grid->centres.size(), 0u);

    // The two charts were installed at offsets 0.0 and 1.0, so an offset of 5.0 leaves both
    // behind.
    mark->SetPosition(Shifted(kInsideBase, 5.0));  // only the grid has it
    theApp.ShowObjectInView(mark);
    ASSERT_EQ(grid->centres.size(), 1u);
    EXPECT_EQ(grid->raised, 1);
    EXPECT_TRUE(dialogCalls.empty());
    delete mark;
}

TEST_F(AppCommandsTest, PlanBookOpensOnceAndComesBackRestored)
{
    ASSERT_TRUE(m_frame->Router().Execute(ID_WINDOW_PLANBOOK));
    Pump();
    ASSERT_EQ(DocumentCount(), 1u);
    pf::Document* planBook = theApp.m_openDocuments.front();
    EXPECT_EQ(planBook->GetTemplate(), theApp.m_pPlanBookTemplate.get());
    pf::ChildFrame* frame = planBook->FirstView()->GetParentFrame();
    EXPECT_EQ(frame->GetSizing(), pf::ChildFrame::Sizing::Fixed) << "the stand-in frame until the PlanBook's";

    Open(GridRecord());  // a chart window comes on top
    frame->showMinimized();
    Pump();
    ASSERT_TRUE(frame->isMinimized());

    ASSERT_TRUE(m_frame->Router().Execute(ID_WINDOW_PLANBOOK));
    Pump();
    // One PlanBook and one chart window make two; a count of three would mean that the command had
    // made a second PlanBook instead of finding the first.
    EXPECT_EQ(DocumentCount(), 2u) << "still one PlanBook";
    EXPECT_FALSE(frame->isMinimized());
    EXPECT_EQ(m_frame->ActiveChild(), frame);
}

TEST_F(AppCommandsTest, AboutShowsTheVersionWithoutATimer)
{
    ASSERT_TRUE(m_frame->Router().Execute(pf::kCmdAppAbout));
    Pump();
    CSplashWnd* splash = nullptr;
    // The command hands back no window, so the splash is looked for among the visible top-level
    // widgets.
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* s = qobject_cast<CSplashWnd*>(w); s && s->isVisible())
            splash = s;
    ASSERT_NE(splash, nullptr);
    EXPECT_EQ(splash->m_text, "Version 2.0.45");
    // With no countdown and no timer nothing closes this window by itself, so the test closes it
    // below.
    EXPECT_EQ(splash->m_countdown, -1);
    EXPECT_EQ(splash->m_timer, nullptr);
    splash->close();
    Pump();
}

TEST_F(AppCommandsTest, TipsRunModally)
{
    ModalDriver driver;
    // Scripted before the command runs, because a modal dialog does not return until it is closed.
    driver.Expect("170").Close();
    ASSERT_TRUE(m_frame->Router().Execute(ID_HELP_TIPS));
    EXPECT_TRUE(driver.Verify());
}

} // namespace
} // namespace helmora::test
