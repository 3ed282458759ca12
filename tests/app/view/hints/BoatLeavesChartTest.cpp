// The boat sailing off the chart of the current window: another chart's window, or the
// user asked, once.
#include "tests/app/view/hints/HintsFixture.h"

#include "app/MainFrame.h"
#include "charts/manager/InstalledChart.h"
#include "charts/manager/InstalledChartEmpty.h"
#include "model/core/UpdateHints.h"
#include "platform/core/Text.h"
#include "platform/widgets/ChildFrame.h"
#include "platform/widgets/Document.h"

#include <QApplication>
#include <QWidget>

namespace helmora::test {
namespace {

// Moves the boat from the chart of the current window to another place and checks which window is
// current afterwards, which boxes came up and which position the Open Chart dialog received. A
// move is either immediate, through SetPosition, or a fix that waits until ProcessPendingHints or
// the main timer's pass drains it. The auto-select setting decides between switching silently and
// asking. Each scenario starts with a quiet placement on the west chart before the window opens,
// because m_boatOnChart must be true for the boat to leave at all.
std::string LeftChartText(const CNavBoat& boat, const CInstalledChart& record)
{
    return pf::Format("The %s has left the boundaries of the current chart (%s). Would you like to open another chart "
                      "which has data for the new location?",
                      boat.m_name.c_str(), record.m_name.c_str());
}

// Gives null for no view and for a view without a chart, so the result of CurrentView can be
// passed in unchecked. Records are compared by address.
const CInstalledChart* RecordOf(const CCorvexView* view)
{
    return view && view->Chart() ? view->Chart()->Record() : nullptr;
}

// The two flags vary one at a time against the first row, which has neither.
struct SwitchCase {
    const char* name;
    bool eastOpenAlready;
    bool otherTopLevelActive;
};

TEST_F(ChartViewHints, WithAutoSelectTheBoatLeavingOpensOrBringsForwardTheCoveringChartWithoutABox)
{
    const SwitchCase cases[] = {
        {"east not open", false, false},
        {"east open behind", true, false},
        {"another top-level window active", false, true},
    };
    for (const SwitchCase& c : cases) {
        SCOPED_TRACE(c.name);
        // The row before left the boat over the east chart.
        m_boat->SetPositionQuiet(MiddleOf(*m_west));
        // Opened before the west window so that it ends up behind it.
        CCorvexView* eastBefore = c.eastOpenAlready ? OpenEast() : nullptr;
        CCorvexView* west = OpenWest();
        ASSERT_TRUE(west);
        ASSERT_EQ(CurrentView(), west);
        ASSERT_TRUE(west->m_active);
        ASSERT_TRUE(west->m_boatOnChart);
        west->m_autoScroll = AUTOSCROLL_BOAT;
        // Counted with the row's windows already open: 1 grows to 2 when the east chart has to be
        // opened, and 2 stays 2 when its window is only brought forward.
        const std::size_t documents = theApp.m_openDocuments.size();

        // Declared outside the if so that the window lives through the move and the checks of the
        // row that shows it.
        QWidget other;
        if (c.otherTopLevelActive) {
            other.resize(200, 100);
            other.show();
            other.activateWindow();
            // activateWindow is only a request that the window system may ignore, so Qt is also
            // told directly.
            QApplication::setActiveWindow(&other);
            Pump();
        }
        m_boat->SetPosition(MiddleOf(*m_east));
        Pump();

        EXPECT_EQ(m_boxes.Count(), 0u);
        EXPECT_TRUE(m_dialogCalls.empty());
        CCorvexView* current = CurrentView();
        ASSERT_NE(current, west);
        EXPECT_EQ(RecordOf(current), m_east);
        EXPECT_EQ(theApp.m_openDocuments.size(), documents + (c.eastOpenAlready ? 0 : 1));
        if (c.eastOpenAlready) {
            EXPECT_EQ(current, eastBefore);
        }
        EXPECT_EQ(g_pActiveView, static_cast<pf::View*>(current));
        EXPECT_FALSE(west->m_boatOnChart);
        EXPECT_FALSE(west->m_switchingChart) << "cleared by the deactivation it caused";
        EXPECT_EQ(current->m_autoScroll, AUTOSCROLL_BOAT) << "handed over";
        EXPECT_TRUE(current->m_boatOnChart);

        other.hide();
        g_pMainFrame->CloseAllDocuments();
        Pump();
    }
}

TEST_F(ChartViewHints, WithoutAutoSelectTheUserIsAskedOnceYesRunsTheOpenChartDialogNoRefreshes)
{
    SetAutoSelect("F");
    CCorvexView* west = OpenWest();
    ASSERT_TRUE(west && west->m_active);
    west->m_autoScroll = AUTOSCROLL_BOAT;
    // Gives the view a scroll in progress, so that the responder has something to find stopped.
    west->SetEdgeScroll(EDGE_NORTH);

    // Yes: the box with the tool and scrolling stopped; a fix drained while it is open
    // asks nothing more; then the dialog, whose window takes this view's AutoScroll.
    const LatLon inEast = MiddleOf(*m_east);
    bool stoppedInBox = false;
    bool inMessageBox = false;
    int asked = 0;
    int askedInside = 0;
    // Runs in the user's place while the question is open. A second question raised by the fix
    // inside would enter this responder again and take asked past 1 before askedInside is copied.
    m_boxes.SetResponder([&](const RecordedMessageBox&) {
        ++asked;
        stoppedInBox = west->EdgeScroll() == 0 && !west->m_dragObject && !west->m_labelObject;
        inMessageBox = west->InMessageBox();
        // A slightly different place, 0.001 degrees further west, so that the fix is a real move.
        m_boat->SetPositionFromFix(LatLon{inEast.latitude, inEast.longitude - 0.001});
        ProcessPendingHints();
        askedInside = asked;
        return IDYES;
    });
    m_boat->SetPosition(inEast);
    Pump();
    // The responder refers to locals of this test and its counters are read next, so it is taken
    // off before anything else can raise a box.
    m_boxes.SetResponder({});

    ASSERT_EQ(m_boxes.Count(), 1u);
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(askedInside, 1) << "the fix drained inside the box asked nothing";
    EXPECT_EQ(m_boxes.Last().caption, "Vessel Has Left Chart Boundaries");
    EXPECT_EQ(m_boxes.Last().text, LeftChartText(*m_boat, *m_west));
    // The low four bits hold the button set and the bits above them the icon and default button.
    // MB_YESNO with a question icon is 0x24, for instance, and masks to 4.
    EXPECT_EQ(m_boxes.Last().type & 0xF, unsigned(MB_YESNO));
    EXPECT_TRUE(stoppedInBox);
    EXPECT_TRUE(inMessageBox);
    EXPECT_FALSE(west->InMessageBox());
    ASSERT_EQ(m_dialogCalls.size(), 1u);
    // Both positions used above share this latitude, so the check holds whichever of them the
    // dialog was given.
    EXPECT_NEAR(m_dialogCalls[0].latitude, m_boat->GetPosition().latitude, 0.01);
    CCorvexView* opened = CurrentView();
    ASSERT_NE(opened, west);
    EXPECT_EQ(RecordOf(opened), m_east);
    EXPECT_EQ(opened->m_autoScroll, AUTOSCROLL_BOAT);
    EXPECT_EQ(theApp.m_openDocuments.size(), 2u);
    g_pMainFrame->CloseAllDocuments();
    Pump();

    // No: this view refreshes, nothing opens.
    m_boxes.Clear();
    m_dialogCalls.clear();
    m_boat->SetPositionQuiet(MiddleOf(*m_west));
    west = OpenWest();
    ASSERT_TRUE(west && west->m_boatOnChart);
    // Switched on only after the window is open, so that its opening is not part of the recording.
    west->RecordInvalidations(true);
    m_boxes.Script({IDNO});
    m_boat->SetPosition(inEast);
    Pump();
    EXPECT_EQ(m_boxes.Count(), 1u);
    EXPECT_TRUE(m_dialogCalls.empty());
    EXPECT_EQ(theApp.m_openDocuments.size(), 1u);
    EXPECT_EQ(CurrentView(), west);
    const std::vector<pf::Rect> rects = west->TakeInvalidated();
    // Smaller rectangles, such as those around a moved boat, may be in the list too; one that
    // equals the whole client is what proves the refresh.
    EXPECT_NE(std::find(rects.begin(), rects.end(), west->ClientRect()), rects.end()) << "the whole client";
    // Still off the chart: the next fix asks nothing.
    m_boat->SetPosition(LatLon{inEast.latitude + 0.001, inEast.longitude});
    // The count runs on from the Clear above, so 1 means the question of the first move is still
    // the only one.
    EXPECT_EQ(m_boxes.Count(), 1u);
}

// The same question raised by the main timer's pass (the fix drained from the queue) does
// not stop it: the box comes up after the pass, the boat is drawn on meanwhile, and the answer
// when it comes does what it does when asked at once (Yes: the dialog at the boat's place by
// then; No: a refresh).
TEST_F(ChartViewHints, TheQuestionAskedByTheTimersPassIsPostedAndItsAnswerActedOnWhenItComes)
{
    SetAutoSelect("F");
    const LatLon inEast = MiddleOf(*m_east);
    for (const int answer : {IDYES, IDNO}) {
        SCOPED_TRACE(answer == IDYES ? "yes" : "no");
        m_boxes.Clear();
        m_dialogCalls.clear();
        m_boat->SetPositionQuiet(MiddleOf(*m_west));
        CCorvexView* west = OpenWest();
        ASSERT_TRUE(west && west->m_active && west->m_boatOnChart);
        west->RecordInvalidations(true);
        // Each pass starts from the same tick, whatever ran before.
        g_mainTimerTick = 0;
        m_boat->SetPositionFromFix(inEast);
        // Called directly in place of a real timer event, so the moment right after the pass can
        // be examined: the boat already counts as off the chart, while the box is only posted.
        g_pMainFrame->OnTimer(kMainTimerId);
        EXPECT_EQ(m_boxes.Count(), 0u) << "not inside the pass";
        EXPECT_FALSE(west->m_boatOnChart);
        // Opens the posted box without an answer. It stays among the open boxes, which lets the
        // test run another pass underneath it.
        ScriptedMessageBoxes::DeliverPosted();
        ASSERT_EQ(m_boxes.OpenBoxes().size(), 1u);
        EXPECT_EQ(m_boxes.Last().text, LeftChartText(*m_boat, *m_west));
        EXPECT_EQ(m_boxes.Last().type & 0xF, unsigned(MB_YESNO));

        // Another fix, another pass, while the question is open: nothing more is asked.
        const LatLon further{inEast.latitude + 0.001, inEast.longitude};
        m_boat->SetPositionFromFix(further);
        g_pMainFrame->OnTimer(kMainTimerId);
        ScriptedMessageBoxes::DeliverPosted();
        EXPECT_EQ(m_boxes.Count(), 1u);
        EXPECT_TRUE(m_dialogCalls.empty());
        // Discards what the moves have invalidated so far, so that a whole-client rectangle found
        // below comes from the answer.
        west->TakeInvalidated();

        ASSERT_TRUE(m_boxes.AnswerOpen("Vessel Has Left Chart Boundaries", answer));
        Pump();
        if (answer == IDYES) {
            ASSERT_EQ(m_dialogCalls.size(), 1u);
            // Compared exactly: the dialog must get the position of the second fix, 0.001 degrees
            // north of the one that raised the question.
            EXPECT_EQ(m_dialogCalls[0], further);
        } else {
            EXPECT_TRUE(m_dialogCalls.empty());
            const std::vector<pf::Rect> rects = west->TakeInvalidated();
            EXPECT_NE(std::find(rects.begin(), rects.end(), west->ClientRect()), rects.end()) << "the whole client";
        }
        g_pMainFrame->CloseAllDocuments();
        Pump();
    }
    // The tick is a global that outlives this test.
    g_mainTimerTick = 0;
}

TEST_F(ChartViewHints, OnlyTheCurrentOfTwoWindowsReacts)
{
    SetAutoSelect("F");
    CCorvexView* first = OpenWest();
    CCorvexView* second = OpenWest();
    ASSERT_TRUE(first && second);
    ASSERT_EQ(CurrentView(), second);
    EXPECT_FALSE(first->m_active);
    EXPECT_TRUE(second->m_active);
    // Two answers are ready although one box is expected, so that a second question would be
    // answered and counted.
    m_boxes.Script({IDNO, IDNO});
    m_boat->SetPosition(MiddleOf(*m_east));
    Pump();
    EXPECT_EQ(m_boxes.Count(), 1u);
    // Both windows note that the boat is gone; being active decides only who asks.
    EXPECT_TRUE(first->m_boatOnChart == false && second->m_boatOnChart == false);
}

struct GridCase {
    const char* name;
    std::int32_t mode;
    bool gridOpens;
};

// The auto-select setting is left as the fixture has it, and no box may come up in either mode.
// What differs is whether a second window opens for a place without a chart.
TEST_F(ChartViewHints, AGridModeChartKeepsOffThePlottingGridAFramedOneSwitchesToIt)
{
    const GridCase cases[] = {
        {"grid mode", CHART_MODE_GRID, false},
        {"framed", CHART_MODE_FRAME, true},
    };
    for (const GridCase& c : cases) {
        SCOPED_TRACE(c.name);
        m_boat->SetPositionQuiet(MiddleOf(*m_west));
        CCorvexView* west = OpenWest(c.mode);
        ASSERT_TRUE(west);
        m_boat->SetPosition(LatLon{20.0, 60.0});  // open water no chart covers
        Pump();
        EXPECT_EQ(m_boxes.Count(), 0u);
        EXPECT_EQ(theApp.m_openDocuments.size(), c.gridOpens ? 2u : 1u);
        CCorvexView* current = CurrentView();
        ASSERT_TRUE(current);
        if (c.gridOpens) {
            // The plotting grid is recognised by the type of its chart record.
            EXPECT_TRUE(RecordOf(current) && RecordOf(current)->IsKindOf<CInstalledChartEmpty>());
        } else {
            EXPECT_EQ(current, west);
            EXPECT_FALSE(west->m_switchingChart) << "no deactivation came: not left set";
        }
        g_pMainFrame->CloseAllDocuments();
        Pump();
    }
}

TEST_F(ChartViewHints, TheBoatDraggedOffItsChartDoesNotSwitch)
{
    CCorvexView* west = OpenWest();
    ASSERT_TRUE(west);
    // The drag is set up by hand, without mouse events. The view still notes that the boat has
    // left, but neither opens nor activates another window.
    west->m_dragObject = m_boat;
    m_boat->SetPosition(MiddleOf(*m_east));
    Pump();
    EXPECT_EQ(theApp.m_openDocuments.size(), 1u);
    EXPECT_EQ(CurrentView(), west);
    EXPECT_FALSE(west->m_boatOnChart);
    // No mouse release will end this drag, so the pointer is cleared before the windows are taken
    // down.
    west->m_dragObject = nullptr;
}

} // namespace
} // namespace helmora::test
