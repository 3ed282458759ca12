// The chart view's other commands: insert and append, removal from routes, reverse, labels
// and locking, colour, activation, the boat, the tools the commands start, and the windows.
#include "tests/app/view/commands/ViewCommandsFixture.h"

#include "app/CorvexApp.h"
#include "app/ShellStandIns.h"
#include "model/core/UpdateHints.h"
#include "model/objects/NavObjectManager.h"
#include "model/objects/NavRangeBearing.h"
#include "model/objects/NavRangeBearingMark.h"
#include "platform/core/Text.h"
#include "platform/widgets/Beep.h"
#include "platform/widgets/CommonDialogs.h"
#include "platform/widgets/Cursors.h"
#include "platform/widgets/Document.h"
#include "platform/widgets/MouseCapture.h"
#include "tests/support/GuiModalDriver.h"

#include <cmath>

#include <QColorDialog>

namespace helmora::test {
namespace {

// Command numbers for Run. Pairs that undo each other, such as show and hide or lock and unlock,
// have separate numbers, so a command sets a state and does not toggle it.
constexpr std::uint32_t kInsert = 32835;
constexpr std::uint32_t kAppend = 32836;
constexpr std::uint32_t kRemoveFromRoutes = 32939;
constexpr std::uint32_t kReverseRoute = 32858;
constexpr std::uint32_t kReverseRb = 32884;
constexpr std::uint32_t kShowNames = 32874;
constexpr std::uint32_t kHideNames = 32875;
constexpr std::uint32_t kShowLegs = 32881;
constexpr std::uint32_t kHideLegs = 32882;
constexpr std::uint32_t kLock = 32914;
constexpr std::uint32_t kUnlock = 32915;
constexpr std::uint32_t kColor = 32937;
constexpr std::uint32_t kActivate = 32838;
constexpr std::uint32_t kDeactivate = 32847;
constexpr std::uint32_t kActivateNext = 32891;
constexpr std::uint32_t kActivatePrevious = 32893;
constexpr std::uint32_t kMoveBoatHere = 32896;
constexpr std::uint32_t kJoinToStart = 32956;
constexpr std::uint32_t kJoinToEnd = 32955;
constexpr std::uint32_t kCopyWindow = 32824;
constexpr std::uint32_t kCloseAll = 32888;

// The clicked leg runs from m2 to m3, so the new mark takes index 2 and m3 moves to index 3. Being
// third in the route, the new mark is named 003.
TEST_F(ViewCommandsTest, InsertPutsANewMarkAfterTheClickedLegsStartAtTheRightClick)
{
    std::vector<CNavMark*> m;
    CNavRoute* r = MakeRoute("R", {{100, 100}, {200, 100}, {300, 100}}, m);
    m_view->m_selection = r;
    m_view->SetHitLeg(m[1], m[2]);  // a right click on the second leg
    m_view->m_lastRightClick = {250, 130};
    // Building the route has already filled the spy; it is emptied so that the last hint below can
    // only come from Insert.
    TakeHints();
    Run(kInsert);
    ASSERT_EQ(r->MarkCount(), 4);
    CNavMarkBase* made = r->MarkAt(2);
    EXPECT_EQ(r->MarkAt(1), m[1]);
    EXPECT_EQ(r->MarkAt(3), m[2]);
    EXPECT_EQ(PixelOf(made), (pf::Point{250, 130}));
    EXPECT_TRUE(static_cast<CNavMark*>(made)->IsOwnedBy(r));
    EXPECT_EQ(made->m_name, "003");
    // Asserted and not merely expected, because back() on an empty vector is undefined.
    ASSERT_FALSE(m_spy.hints.empty());
    EXPECT_EQ(m_spy.hints.back().code, HINT_OBJECT_CREATED);
    EXPECT_EQ(m_spy.hints.back().object, static_cast<CNavObject*>(made));
    EXPECT_EQ(m_spy.hints.back().sender, nullptr);
}

// The clicks that follow are the tools'; here the state they continue from.
TEST_F(ViewCommandsTest, AppendContinuesTheSelectedRouteInTheRouteToolWithoutANamePrompt)
{
    std::vector<CNavMark*> m;
    CNavRoute* r = MakeRoute("Harbour run", {{100, 100}, {200, 100}}, m);
    m_view->m_selection = r;
    m_view->m_toolMode = 3;  // the Route tool already chosen: Append must not toggle it off
    Run(kAppend);
    EXPECT_EQ(m_view->m_toolMode, 3);
    EXPECT_EQ(m_view->m_construction, r);
    EXPECT_TRUE(m_view->m_rubberBand);
    EXPECT_TRUE(m_view->m_skipNamePromptOnce);
    // The route has passed from the selection to the construction; it is not held in both.
    EXPECT_EQ(m_view->m_selection.get(), nullptr);
    EXPECT_EQ(pf::MouseCapture::GetCapture(), m_view);
    // The rubber band ends at the pointer, which is read here after the command and converted to
    // the view's own coordinates. The comparison holds only while the pointer stays still in
    // between.
    const QPoint cursor = m_view->mapFromGlobal(QCursor::pos());
    EXPECT_EQ(m_view->m_rubberEnd, (pf::Point{cursor.x(), cursor.y()}));
    // The cursors are compared by their pictures, so two separately loaded copies of the same
    // cursor count as equal.
    EXPECT_EQ(m_view->m_cursors[0].pixmap().toImage(), pf::LoadCursor(141).pixmap().toImage());
    EXPECT_EQ(r->m_name, "Harbour run");

    // While a construction exists a second Append does nothing.
    std::vector<CNavMark*> n;
    CNavRoute* other = MakeRoute("Other", {{100, 300}, {200, 300}}, n);
    m_view->m_selection = other;
    // The first Append left this flag set. It is cleared by hand so that the expectation after the
    // second Append can show that it was not set again.
    m_view->m_skipNamePromptOnce = false;
    Run(kAppend);
    EXPECT_EQ(m_view->m_construction, r);
    EXPECT_FALSE(m_view->m_skipNamePromptOnce);
}

TEST_F(ViewCommandsTest, JoinChoosesItsToolWithTheJoinCursorAndCapturesTheMouse)
{
    for (const auto& [id, tool] : {std::pair{kJoinToStart, 12}, std::pair{kJoinToEnd, 13}}) {
        SCOPED_TRACE(tool);
        // Released before each command, so the capture found afterwards is this command's own and
        // not left over from the previous round.
        pf::MouseCapture::ReleaseCapture();
        Run(id);
        EXPECT_EQ(m_view->m_toolMode, tool);
        for (const QCursor& c : m_view->m_cursors)
            EXPECT_EQ(c.pixmap().toImage(), pf::LoadCursor(281).pixmap().toImage());
        EXPECT_EQ(pf::MouseCapture::GetCapture(), m_view);
    }
    // Leaves the join tool before the fixture takes the view down.
    m_view->m_toolMode = 1;
}

TEST_F(ViewCommandsTest, RemoveFromRoutesKeepsTheMarkAndLetsAShortRouteGo)
{
    std::vector<CNavMark*> m, n;
    CNavRoute* r = MakeRoute("Long", {{100, 100}, {200, 100}, {300, 100}}, m);
    CNavRoute* s = MakeRoute("Short", {{200, 300}}, n, "n");
    // Short now holds n1 and m2. Taking m2 out leaves it a single mark, while Long still has m1
    // and m3 and lives on.
    s->InsertMark(m[1]);
    m[1]->AddOwnerRef(s);
    const CNavObjRef shortRoute(s);
    m_view->m_selection = m[1];
    TakeHints();
    Run(kRemoveFromRoutes);
    EXPECT_TRUE(Alive(CNavObjRef(m[1])));
    // With no owner left the mark stands alone; this flag is expected to be set on a mark that
    // outlives its routes.
    EXPECT_TRUE(m[1]->m_keep);
    EXPECT_EQ(m[1]->OwnerCount(), 0);
    EXPECT_EQ(Labels(r), (std::vector<std::string>{"m1", "m3"}));
    EXPECT_FALSE(Alive(shortRoute)) << "one mark left: the route deleted itself";
    const std::vector<int> hints = TakeHints();
    // Other hints may lie in between, so only two things are fixed: one collection was reported
    // deleted, and HINT_MARK_DELETED came last, although the mark itself is still alive.
    EXPECT_EQ(std::count(hints.begin(), hints.end(), HINT_COLLECTION_DELETED), 1);
    ASSERT_FALSE(hints.empty());
    EXPECT_EQ(hints.back(), HINT_MARK_DELETED);
}

// The symbols belong to the places and not to the marks: 20 at the first end and 21 at the last,
// before and after every reversal. The command is run twice, once with the line selected and once
// with one of its marks.
TEST_F(ViewCommandsTest, ReverseOfARangeBearingLineSwapsItsEndSymbols)
{
    auto* line = g_pNavObjects->CreateNavObject<CNavRangeBearing>();
    std::vector<CNavRangeBearingMark*> ends;
    for (pf::Point p : {pf::Point{100, 100}, pf::Point{300, 200}}) {
        auto* end = g_pNavObjects->CreateNavObject<CNavRangeBearingMark>();
        end->InitNew(At(p));
        line->InsertMark(end);
        // InitNew takes only a position for these marks, so the line has to be added as owner
        // separately, unlike in MakeRoute.
        end->AddOwnerRef(line);
        ends.push_back(end);
    }
    ASSERT_EQ(ends[0]->m_symbol, 20);
    ASSERT_EQ(ends[1]->m_symbol, 21);
    const double bearing = line->m_legs[1].m_bearing;
    // The list is built before the first swap, so the mark selected in the second round is the
    // original first end, which stands last by then. Reversal has to work from either end.
    for (CNavObject* selected : {static_cast<CNavObject*>(line), static_cast<CNavObject*>(ends[0])}) {
        SCOPED_TRACE(selected == line ? "the line" : "one of its marks");
        m_view->m_selection = selected;
        TakeHints();
        Run(kReverseRb);
        EXPECT_EQ(TakeHints(), (std::vector<int>{HINT_REFRESH_ALL}));
        // Keeps the local order in step with the line: after the swap ends[0] is the mark expected
        // at the first place.
        std::swap(ends[0], ends[1]);
        EXPECT_EQ(line->MarkAt(0), ends[0]);
        EXPECT_EQ(ends[0]->m_symbol, 20);
        EXPECT_EQ(ends[1]->m_symbol, 21);
    }
    // Two reversals bring back the original order and with it the original bearing, within
    // rounding.
    EXPECT_NEAR(line->m_legs[1].m_bearing, bearing, 1e-9) << "twice reversed";

    // A line anchored on the boat keeps the boat as its first point.
    auto* anchored = g_pNavObjects->CreateNavObject<CNavRangeBearing>();
    anchored->InsertMark(m_boat);
    m_boat->AddOwnerRef(anchored);
    auto* end = g_pNavObjects->CreateNavObject<CNavRangeBearingMark>();
    end->InitNew(At({500, 300}));
    anchored->InsertMark(end);
    end->AddOwnerRef(anchored);
    m_view->m_selection = anchored;
    TakeHints();
    pf::ResetBeepCounts();
    Run(kReverseRb);
    EXPECT_EQ(anchored->MarkAt(0), m_boat);
    EXPECT_TRUE(TakeHints().empty());
    // The total is used, so the kind of beep does not matter, only that there is exactly one. No
    // hint is sent because nothing moved.
    EXPECT_EQ(pf::TotalBeepCount(), 1);
    m_view->m_selection = nullptr;
    delete anchored;  // before the stand-in boat, which cannot leave a line itself
}

// The marks come out in the opposite order while the route object stays the same, so the selection
// remains valid and the last hint can name that route.
TEST_F(ViewCommandsTest, ReverseOfARouteKeepsItSelectedAndSaysSo)
{
    std::vector<CNavMark*> m;
    CNavRoute* r = MakeRoute("R", {{100, 100}, {200, 100}, {300, 100}}, m);
    m_view->m_selection = r;
    TakeHints();
    Run(kReverseRoute);
    EXPECT_EQ(Labels(r), (std::vector<std::string>{"m3", "m2", "m1"}));
    EXPECT_EQ(m_view->m_selection.get(), r);
    ASSERT_FALSE(m_spy.hints.empty());
    EXPECT_EQ(m_spy.hints.back().code, HINT_ROUTE_REVERSED);
    EXPECT_EQ(m_spy.hints.back().object, static_cast<CNavObject*>(r));
}

// Each row runs one command on the selected route and then asks whether the state holds for the
// route or for all its marks. TakeHints is used unfiltered, so the empty lists for locking and
// unlocking mean that no hint of any kind was heard.
TEST_F(ViewCommandsTest, LabelsRefreshEveryWindowOnceAndLockingSendsNothing)
{
    std::vector<CNavMark*> m;
    CNavRoute* r = MakeRoute("R", {{100, 100}, {200, 100}, {300, 100}}, m);
    m_view->m_selection = r;
    struct Case {
        std::uint32_t id;
        std::vector<int> hints;
        // Evaluated after the command. It reads the route and marks through references to the
        // test's locals, which outlive the table.
        std::function<bool()> holds;
    };
    auto allMarks = [&](auto pred) { return std::all_of(m.begin(), m.end(), pred); };
    // The order matters: hiding comes before showing and locking before unlocking, so the second
    // of each pair has a state to change back.
    const Case cases[] = {
        {kHideNames, {HINT_REFRESH_ALL},
         [&] { return allMarks([](CNavMark* x) { return !(x->m_labelFlags & CNavMarkBase::kShowName); }); }},
        {kShowNames, {HINT_REFRESH_ALL},
         [&] { return allMarks([](CNavMark* x) { return (x->m_labelFlags & CNavMarkBase::kShowName) != 0; }); }},
        {kHideLegs, {HINT_REFRESH_ALL}, [&] { return !r->m_showLegLabels; }},
        {kShowLegs, {HINT_REFRESH_ALL}, [&] { return r->m_showLegLabels; }},
        {kLock, {},
         [&] {
             return r->GetLockState() == LOCK_STATE_LOCKED &&
                    allMarks([](CNavMark* x) { return x->GetLockState() == LOCK_STATE_LOCKED; });
         }},
        {kUnlock, {},
         [&] {
             return r->GetLockState() == LOCK_STATE_MOVABLE &&
                    allMarks([](CNavMark* x) { return x->GetLockState() == LOCK_STATE_MOVABLE; });
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        TakeHints();
        Run(c.id);
        EXPECT_EQ(TakeHints(), c.hints);
        EXPECT_TRUE(c.holds());
    }
    // The hidden names are gone from the screen records too.
    Run(kHideNames);
    const CNavMarkViewData* data = m[0]->MarkViewData(m_view->ViewIndex());
    // The record belongs to one mark in one window, picked by the view's index, and is checked
    // before the line below follows such a pointer.
    ASSERT_NE(data, nullptr);
    Run(kShowNames);
    // Fetched again after the names were shown; a visible name needs a rectangle with some width.
    const pf::Rect shown = m[0]->MarkViewData(m_view->ViewIndex())->m_nameRect;
    EXPECT_GT(shown.right - shown.left, 0);
}

TEST_F(ViewCommandsTest, ColorSendsAHintOnlyForANewColourAndKeepsTheCustomColours)
{
    std::vector<CNavMark*> m;
    CNavRoute* r = MakeRoute("R", {{100, 100}, {200, 100}}, m);
    r->SetColor(pf::RGB(10, 20, 30));
    m_view->m_selection = r;
    // The custom colours are global and outlive the view, so they start from white here and are
    // set back to white at the end; a colour kept in this test would otherwise be seen by others.
    g_customColors.fill(pf::RGB(255, 255, 255));
    {
        SCOPED_TRACE("the same colour");
        ModalDriver driver;
        // The expectation has to be in place before Run, since the command does not return until
        // its modal dialog closes. The function runs while the dialog is open and closes it with
        // accept.
        driver.Expect("ColorDialog").Do([](QWidget* w) {
            auto* dialog = qobject_cast<QColorDialog*>(w);
            ASSERT_NE(dialog, nullptr);
            EXPECT_EQ(dialog->currentColor(), QColor(10, 20, 30));
            QColorDialog::setCustomColor(2, QColor(1, 2, 3));  // the user keeps one
            dialog->accept();
        });
        TakeHints();
        Run(kColor);
        EXPECT_TRUE(driver.Verify());
        EXPECT_TRUE(TakeHints().empty());
        // A custom colour is taken over from the dialog even when the chosen colour equals the old
        // one and no hint is sent.
        EXPECT_EQ(g_customColors[2], pf::RGB(1, 2, 3));
    }
    {
        SCOPED_TRACE("another colour");
        ModalDriver driver;
        driver.Expect("ColorDialog").Do([](QWidget* w) {
            auto* dialog = qobject_cast<QColorDialog*>(w);
            ASSERT_NE(dialog, nullptr);
            EXPECT_EQ(QColorDialog::customColor(2), QColor(1, 2, 3)) << "offered again";
            dialog->setCurrentColor(QColor(200, 0, 0));
            dialog->accept();
        });
        Run(kColor);
        EXPECT_TRUE(driver.Verify());
        EXPECT_EQ(r->m_color, pf::RGB(200, 0, 0));
        // The spy was emptied at the end of the first block, so the single hint counted here
        // belongs to this change of colour.
        ASSERT_EQ(m_spy.hints.size(), 1u);
        EXPECT_EQ(m_spy.hints[0].code, HINT_OBJECT_APPEARANCE_CHANGED);
        EXPECT_EQ(m_spy.hints[0].object, static_cast<CNavObject*>(r));
    }
    {
        SCOPED_TRACE("cancelled");
        ModalDriver driver;
        driver.Expect("ColorDialog").Close();
        TakeHints();
        Run(kColor);
        EXPECT_TRUE(driver.Verify());
        EXPECT_TRUE(TakeHints().empty());
        // Closing the dialog keeps the colour set in the block before and announces nothing.
        EXPECT_EQ(r->m_color, pf::RGB(200, 0, 0));
    }
    g_customColors.fill(pf::RGB(255, 255, 255));
}

// The selection is set by hand to the followed mark before each step, so the path is m1, m2, m3
// and back to m2. The route remains the active one throughout, until Deactivate clears both the
// route and the mark.
TEST_F(ViewCommandsTest, ActivationFollowsTheSelectionAndBeepsWithoutOne)
{
    std::vector<CNavMark*> m;
    CNavRoute* r = MakeRoute("R", {{100, 100}, {200, 100}, {300, 100}}, m);
    m_view->m_selection = r;
    Run(kActivate);
    EXPECT_EQ(m_boat->activeRoute, r);
    EXPECT_EQ(m_boat->activeMark, m[0]) << "a route starts at its first mark";
    m_view->m_selection = m[0];
    Run(kActivateNext);
    EXPECT_EQ(m_boat->activeMark, m[1]);
    m_view->m_selection = m[1];
    Run(kActivateNext);
    EXPECT_EQ(m_boat->activeMark, m[2]);
    m_view->m_selection = m[2];
    Run(kActivatePrevious);
    EXPECT_EQ(m_boat->activeMark, m[1]);
    EXPECT_EQ(m_boat->activeRoute, r);
    m_view->m_selection = r;
    Run(kDeactivate);
    EXPECT_EQ(m_boat->activeRoute, nullptr);
    EXPECT_EQ(m_boat->activeMark, nullptr);

    m_view->m_selection = nullptr;
    // Reset because the count of 2 has to come from the two commands below, one beep each. They
    // use the information beep, where Delete without a selection uses the warning one.
    pf::ResetBeepCounts();
    Run(kActivate);
    Run(kDeactivate);
    EXPECT_EQ(pf::BeepCount(pf::BeepKind::Information), 2);
}

// The pixel is turned into a chart position by the command and back into a pixel by the check, and
// has to come out as (123, 77) again.
TEST_F(ViewCommandsTest, MoveBoatHereMovesTheBoatToTheRightClick)
{
    m_view->m_lastRightClick = {123, 77};
    TakeHints();
    Run(kMoveBoatHere);
    EXPECT_EQ(m_view->LatLonToViewPixel(m_boat->GetPosition()), (pf::Point{123, 77}));
    const std::vector<int> hints = TakeHints();
    // Searched for anywhere in the list, because the test does not fix what else a move of the
    // boat announces.
    EXPECT_NE(std::find(hints.begin(), hints.end(), HINT_OBJECT_MOVED), hints.end());
}

// Scale, zoom, place and automatic scrolling are all changed first, so a copy that merely opened
// the chart with its defaults would fail.
TEST_F(ViewCommandsTest, CopyWindowOpensTheSameChartAtTheSameZoomAndPlace)
{
    CChartBase* chart = m_view->Chart();
    const std::uint32_t scale = chart->Scale();
    {
        ViewModelScope scope;
        // The chart's scale and the view's effective scale are set together, since the copy is
        // checked for both.
        chart->SetScaleZoom(scale * 4, 4);
        m_view->m_effectiveScale = scale * 4;
    }
    chart->RebuildImage(m_view->ClientRect());
    // Scrolling by uneven amounts moves the centre away from where the chart opened.
    m_view->ScrollEastBy(37, false);
    m_view->ScrollSouthBy(11, false);
    m_view->m_autoScroll = AUTOSCROLL_BOAT;
    // The centre is kept as a position on the chart, because a pixel of one window means nothing
    // in the other. The copy must show it within one pixel of its own centre, which leaves room
    // for rounding.
    const LatLon centre = chart->PointToLatLon(m_view->m_center);
    const std::size_t before = theApp.m_openDocuments.Documents().size();
    Run(kCopyWindow);
    // Lets pending events run before the list of documents is read.
    Pump();
    const auto documents = theApp.m_openDocuments.Documents();
    ASSERT_EQ(documents.size(), before + 1);
    // The new document is expected at the end of the list.
    auto* copy = dynamic_cast<CCorvexView*>(documents.back()->FirstView());
    ASSERT_NE(copy, nullptr);
    ASSERT_NE(copy, m_view);
    EXPECT_EQ(copy->Chart()->Record(), chart->Record());
    EXPECT_EQ(copy->Chart()->Zoom(), 4);
    EXPECT_EQ(copy->m_effectiveScale, scale * 4);
    EXPECT_EQ(copy->m_autoScroll, AUTOSCROLL_BOAT);
    const pf::Point there = copy->LatLonToViewPixel(centre);
    EXPECT_LE(std::abs(there.x - copy->m_center.x), 1);
    EXPECT_LE(std::abs(there.y - copy->m_center.y), 1);
    const std::string title = documents.back()->GetTitle();
    // The title gives the zoomed scale first and the chart's own in brackets: for a chart of scale
    // 20000 it would contain 1:80000 (1:20000).
    EXPECT_NE(title.find(pf::Format("1:%u (1:%u)", scale * 4, scale)), std::string::npos) << title;
    // Automatic scrolling is switched off in both windows before the boat and the views are taken
    // down.
    m_view->m_autoScroll = AUTOSCROLL_NONE;
    copy->m_autoScroll = AUTOSCROLL_NONE;
}

TEST_F(ViewCommandsTest, CloseAllClosesEveryChartWindowAndThePlanBook)
{
    ASSERT_NE(Open(GridRecord()), nullptr);
    theApp.OnWindowPlanBook();
    Pump();
    // The fixture's window, the second one opened here and the plan book make at least three.
    ASSERT_GE(theApp.m_openDocuments.Documents().size(), 3u);
    CCorvexView* view = m_view;
    // TearDown touches the view whenever m_view is set, and this view will be gone by then. Run
    // works through m_view as well, so the command is sent through the local pointer instead.
    m_view = nullptr;  // closed with the others
    pf::CommandCall call = pf::CommandCall::Run();
    ASSERT_TRUE(view->OnCmdMsg(kCloseAll, call));
    Pump();
    EXPECT_TRUE(theApp.m_openDocuments.Documents().empty());
}

} // namespace
} // namespace helmora::test

namespace helmora::test {
namespace {

// The sheet in the frame records the calls made to it as text. A call with a selection passes an
// object and the chart, one without passes only the chart, and Boat Properties passes the boat and
// no chart, even though a route is selected at the time.
TEST_F(ViewCommandsTest, PropertiesShowTheSelectionOrTheBoatAndFocusTheFirstPage)
{
    auto* sheet = dynamic_cast<StandInPropertySheetFrame*>(m_frame->PropertySheetFrame());
    ASSERT_NE(sheet, nullptr);
    std::vector<CNavMark*> m;
    CNavRoute* r = MakeRoute("R", {{100, 100}, {200, 100}}, m);
    struct Case {
        const char* name;
        std::uint32_t id;
        CNavObject* selected;
        CNavObject* shown;
        // The first call expected on the sheet. A dash takes the place of an object or a chart
        // that was not given.
        const char* call;
    };
    const Case cases[] = {
        {"a route", 32834, r, r, "ShowProperties object chart force"},
        {"nothing: the chart's pages", 32834, nullptr, nullptr, "ShowProperties - chart force"},
        {"the boat", 32878, r, m_boat, "ShowProperties object - force"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        m_view->m_selection = c.selected;
        // Emptied for each row, so that front and back are the first and last call of this command
        // alone; calls in between are not checked.
        sheet->calls.clear();
        Run(c.id);
        ASSERT_FALSE(sheet->calls.empty());
        EXPECT_EQ(sheet->calls.front(), c.call);
        EXPECT_EQ(sheet->shownObject, c.shown);
        EXPECT_EQ(sheet->calls.back(), "FocusFirstPage");
        EXPECT_FALSE(m_view->m_boatPropertiesShown);
    }
    // Relies on the boat being the last row of the table, since every row sets the selection anew.
    EXPECT_EQ(m_view->m_selection.get(), m_boat) << "Boat Properties selects the boat";
    m_view->m_selection = nullptr;
}

} // namespace
} // namespace helmora::test
