// Becoming the current chart window, and no longer being it; and Center On Boat.
#include "tests/app/view/hints/HintsFixture.h"

#include "app/MainFrame.h"
#include "app/ShellStandIns.h"
#include "model/objects/NavMark.h"
#include "model/objects/NavObjectManager.h"
#include "platform/core/Text.h"
#include "platform/widgets/ChildFrame.h"
#include "platform/widgets/CommandTarget.h"

#include <QMessageBox>
#include <QTimer>

#include <cstdlib>

namespace helmora::test {
namespace {

StandInPropertySheetFrame& Sheet()
{
    // The reference form of dynamic_cast throws std::bad_cast when the main frame carries another
    // kind of property sheet frame, so a wrong setup stops here and not in a later expectation.
    return dynamic_cast<StandInPropertySheetFrame&>(*g_pMainFrame->PropertySheetFrame());
}

int ShowCalls()
{
    // rfind with start position 0 can match only at index 0, so this is a prefix test: an entry
    // with arguments after the name counts, one with the name in its middle does not.
    int n = 0;
    for (const std::string& call : Sheet().calls)
        if (call.rfind("ShowProperties", 0) == 0)
            ++n;
    return n;
}

// Either flag alone must suppress the sheet, so the rows set them one at a time against a row with
// neither.
struct ActivationCase {
    const char* name;
    bool keepProperties;
    bool boatPropertiesShown;
    bool shown;  // ShowProperties called and the focus given
};

TEST_F(ChartViewHints, ActivationSetsTheActiveViewAndShowsTheSelectionUnlessKept)
{
    CCorvexView* first = OpenWest();
    CCorvexView* second = OpenWest();
    ASSERT_TRUE(first && second);
    auto* mark = g_pNavObjects->CreateNavObject<CNavMark>();
    mark->InitNew(CNavObjRef(), MiddleOf(*m_west), false);
    const ActivationCase cases[] = {
        {"plain", false, false, true},
        {"properties kept", true, false, false},
        {"the boat's properties shown", false, true, false},
    };
    // The view opened last is current, so the first row activates the other one. Roles swap at the
    // end of each row: the rows activate first, second, first.
    CCorvexView* next = first;
    for (const ActivationCase& c : cases) {
        SCOPED_TRACE(c.name);
        CCorvexView* other = next == first ? second : first;
        ASSERT_EQ(CurrentView(), other);
        next->m_keepProperties = c.keepProperties;
        next->m_boatPropertiesShown = c.boatPropertiesShown;
        next->m_selection = mark;
        // Any value but -1 would do here; it only makes the reset by the activation visible.
        next->m_rbTextLength = 5;
        next->m_skipPaletteQuery = false;
        // The focus starts on the other view, so next having it afterwards is the work of the
        // activation.
        other->setFocus();
        // Emptied as the last step before the activation, so that ShowCalls counts nothing from
        // the setup.
        Sheet().calls.clear();
        next->GetParentFrame()->ActivateFrame();
        Pump();
        EXPECT_TRUE(next->m_active);
        EXPECT_FALSE(other->m_active);
        EXPECT_EQ(g_pActiveView, static_cast<pf::View*>(next));
        EXPECT_EQ(next->m_rbTextLength, -1);
        EXPECT_EQ(ShowCalls(), c.shown ? 1 : 0);
        if (c.shown) {
            EXPECT_EQ(Sheet().shownObject, mark);
            EXPECT_TRUE(next->m_skipPaletteQuery);
            EXPECT_TRUE(next->hasFocus());
        }
        EXPECT_FALSE(next->m_keepProperties) << "cleared by every activation";
        // Put back by hand: this view is the one being deactivated in the next row and must not
        // bring the flag or the selection along.
        next->m_boatPropertiesShown = false;
        next->m_selection = nullptr;
        next = other;
    }
}

// Two ways for a view to be deactivated with its tool intact: the one-shot m_switchingChart flag,
// and a MessageBoxScope alive on the view. Mode 5 stands for a tool in use, as opposed to the
// pointer tool.
TEST_F(ChartViewHints, DeactivationKeepsTheToolOnlyForAChartSwitchOrABox)
{
    CCorvexView* first = OpenWest();
    CCorvexView* second = OpenWest();
    ASSERT_TRUE(first && second);
    ASSERT_TRUE(second->m_active);
    // A chart switch of this view: the flag is used up by its deactivation, the tool kept.
    second->m_switchingChart = true;
    second->m_toolMode = 5;
    first->GetParentFrame()->ActivateFrame();
    Pump();
    EXPECT_FALSE(second->m_active);
    EXPECT_FALSE(second->m_switchingChart);
    EXPECT_EQ(second->m_toolMode, 5);
    first->m_toolMode = kHandOverPointerTool;

    // A box of the view keeps it as well.
    second->GetParentFrame()->ActivateFrame();
    Pump();
    ASSERT_TRUE(second->m_active);
    {
        // The scope lasts until the closing brace, so the activation of the other frame and its
        // queued events both run inside it. m_switchingChart was used up above, which leaves the
        // scope as the reason the tool is kept.
        CCorvexView::MessageBoxScope scope(*second);
        first->GetParentFrame()->ActivateFrame();
        Pump();
    }
    EXPECT_FALSE(second->m_active);
    EXPECT_EQ(second->m_toolMode, 5);
    second->m_toolMode = kHandOverPointerTool;
}

TEST_F(ChartViewHints, AMessageBoxOverTheViewDeliversNoDeactivation)
{
    CCorvexView* view = OpenWest();
    ASSERT_TRUE(view && view->m_active);
    bool activeInBox = false;
    pf::View* activeViewInBox = nullptr;
    QMessageBox box(QMessageBox::Information, "Box", "A box over the view", QMessageBox::Ok, g_pMainFrame);
    // exec blocks in its own event loop, so the state during the box can only be sampled from a
    // timer. The same callback accepts the box, without which exec would not return; with the box
    // as context object it cannot fire after the box is gone.
    QTimer::singleShot(100, &box, [&] {
        activeInBox = view->m_active;
        activeViewInBox = g_pActiveView;
        box.accept();
    });
    box.exec();
    // Events still queued from the closing box run before the last check, so a late deactivation
    // would show.
    Pump();
    EXPECT_TRUE(activeInBox);
    EXPECT_EQ(activeViewInBox, static_cast<pf::View*>(view));
    EXPECT_TRUE(view->m_active);
}

TEST_F(ChartViewHints, TheBusyHookSeesTheActiveChartViewsToolAndDrags)
{
    CCorvexView* view = OpenWest();
    ASSERT_TRUE(view);
    // Fetched once and called after each change, so the hook has to read the view's state at the
    // time of the call.
    const auto busy = CurrentNavObjectManagerHooks().activeViewIsBusy;
    ASSERT_TRUE(busy);
    view->m_toolMode = kHandOverPointerTool;
    EXPECT_FALSE(busy());
    view->m_toolMode = 4;
    EXPECT_TRUE(busy());
    // Back to the pointer tool first, so that the drag alone accounts for the next busy answer.
    view->m_toolMode = kHandOverPointerTool;
    view->m_dragObject = m_boat;
    EXPECT_TRUE(busy());
    view->m_dragObject = nullptr;
    // With no active view the hook answers not busy.
    g_pActiveView = nullptr;
    EXPECT_FALSE(busy());
}

// --- Center On Boat -------------------------------------------------------------------------

void CenterOnBoat(CCorvexView& view)
{
    pf::CommandCall call = pf::CommandCall::Run();
    // A failed ASSERT_TRUE returns from this helper only; the calling test records the failure and
    // goes on.
    ASSERT_TRUE(view.OnCmdMsg(32798, call)) << "the view serves Center On Boat";
}

TEST_F(ChartViewHints, CenterOnBoatOnAFramedChartWithoutTheBoatSwitchesOrAsksThenTheDialog)
{
    for (const char* autoSelect : {"T", "F"}) {
        SCOPED_TRACE(autoSelect);
        SetAutoSelect(autoSelect);
        m_boat->SetPositionQuiet(MiddleOf(*m_west));
        CCorvexView* west = OpenWest(CHART_MODE_FRAME);
        ASSERT_TRUE(west);
        // The window opened with the boat on its chart, and the boat then jumps to the east one,
        // so the command itself has to find it outside.
        m_boat->SetPositionQuiet(MiddleOf(*m_east));  // quietly: the view has not reacted
        west->m_autoScroll = AUTOSCROLL_BOAT;
        m_boxes.Clear();
        m_dialogCalls.clear();
        // Scripted for both settings; with "T" no box comes up to take the answer, which the count
        // of zero confirms.
        m_boxes.Script({IDOK});
        CenterOnBoat(*west);
        Pump();
        EXPECT_EQ(west->m_autoScroll, AUTOSCROLL_NONE);
        CCorvexView* current = CurrentView();
        ASSERT_TRUE(current);
        EXPECT_EQ(current->Chart()->Record(), m_east);
        // Made a std::string because comparing two const char pointers would compare addresses,
        // not text.
        if (std::string(autoSelect) == "T") {
            EXPECT_EQ(m_boxes.Count(), 0u);
            EXPECT_TRUE(m_dialogCalls.empty());
        } else {
            ASSERT_EQ(m_boxes.Count(), 1u);
            EXPECT_EQ(m_boxes.Last().caption, "Boat is Outside of Framed Chart");
            // The switch leaves the west window open, so its title can still be read to build the
            // expected text.
            EXPECT_EQ(m_boxes.Last().text,
                      pf::Format("Your boat is outside the boundaries of this framed chart (%s) and framed charts do "
                                 "not support off-chart navigation. Please choose a new chart appropriate for your "
                                 "boat's location or a non-framed chart for off-chart (plotting grid) navigation.",
                                 west->Chart()->Title().c_str()));
            ASSERT_EQ(m_dialogCalls.size(), 1u);
            EXPECT_NEAR(m_dialogCalls[0].longitude, MiddleOf(*m_east).longitude, 1e-9);
        }
        g_pMainFrame->CloseAllDocuments();
        Pump();
    }
}

TEST_F(ChartViewHints, CenterOnBoatCentresUnlessTheBoatIsAtTheCentreAlready)
{
    CCorvexView* west = OpenWest();
    ASSERT_TRUE(west);
    CChartBase& chart = *west->Chart();
    struct Row {
        const char* name;
        pf::Point offset;  // the boat from the centre, view pixels
        bool moves;
    };
    const Row rows[] = {{"at the centre", {0, 0}, false}, {"elsewhere", {70, -45}, true}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // With a centre of (400, 300), for instance, the second row puts the boat at (470, 255).
        const pf::Point at{west->m_center.x + row.offset.x, west->m_center.y + row.offset.y};
        m_boat->SetPositionQuiet(chart.PointToLatLon(at));
        // Pixel to position and back must give the same pixel, or the first row would not really
        // start at the centre.
        ASSERT_EQ(m_boat->MarkViewData(west->ViewIndex())->m_point, at);
        west->m_autoScroll = AUTOSCROLL_PREDICTOR;
        const pf::Point origin = chart.OriginPixel();
        CenterOnBoat(*west);
        EXPECT_EQ(west->m_autoScroll, AUTOSCROLL_NONE);
        EXPECT_EQ(chart.OriginPixel() != origin, row.moves);
        // Read again after the command, because a scrolled chart gives the boat a new pixel. One
        // pixel either way is allowed.
        const pf::Point p = m_boat->MarkViewData(west->ViewIndex())->m_point;
        EXPECT_LE(std::abs(p.x - west->m_center.x), 1);
        EXPECT_LE(std::abs(p.y - west->m_center.y), 1);
    }
    EXPECT_EQ(m_boxes.Count(), 0u);
    EXPECT_TRUE(m_dialogCalls.empty());
}

} // namespace
} // namespace helmora::test
