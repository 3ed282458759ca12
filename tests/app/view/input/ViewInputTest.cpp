// The chart view's mouse and keys on the plotting grid: selection, object, label and rim
// drags, the locked-object question, keyboard scrolling and nudging, Tab, context menus
// and the capture of a construction.
#include "tests/app/view/input/ViewInputSupport.h"

#include "model/core/Geodesy.h"
#include "model/objects/NavBoundary.h"
#include "model/objects/NavBoundaryCircle.h"
#include "model/objects/NavBoundaryMark.h"
#include "model/objects/NavDataMarkAnnotation.h"
#include "model/objects/NavMOB.h"
#include "model/objects/NavRangeBearing.h"
#include "model/objects/NavRangeBearingMark.h"
#include "model/objects/NavRoute.h"
#include "model/vessel/NavBoat.h"
#include "model/vessel/NavVesselBase.h"
#include "platform/widgets/Beep.h"
#include "platform/widgets/MouseCapture.h"
#include "tests/support/GuiModalDriver.h"

#include <algorithm>
#include <set>

#include <QAction>
#include <QDialog>
#include <QMenu>
#include <QTimer>

namespace helmora::test {
namespace {

// A modal window opened by a timer (as a box from the boat's timer would be), closed again.
void OpenModalByTimer()
{
    // Fires only once events are processed, so the dialog opens from inside the pump below, not
    // from this call.
    QTimer::singleShot(0, [] {
        auto* dialog = new QDialog;
        dialog->setModal(true);
        dialog->show();
        // The dialog is also the timer's context: were it destroyed sooner, the deletion would be
        // dropped with it.
        QTimer::singleShot(20, dialog, [dialog] { dialog->deleteLater(); });
    });
    // Has to outlast the dialog's 20 ms, or the test would go on with a modal window still open.
    ChartViewTest::Pump(60);
}

class ViewInput : public GridViewTest {
public:
    // The point is converted with the chart's present origin and zoom, so the boat leaves this
    // pixel when the view scrolls.
    CNavVesselBase* Boat(QPoint at)
    {
        CNavVesselBase* boat = CreateOrFindBoat();
        boat->SetPositionQuiet(view->Chart()->PointToLatLon({at.x(), at.y()}));
        return boat;
    }
};

// --- pure tables --------------------------------------------------------------------------------

TEST(ViewInputTables, PanSectorsAtTheirBounds)
{
    // Sectors are 45 degrees wide and centred on their direction, so sector 1 lies on both sides
    // of 0. The bounds are not all alike: 22.5 already belongs to sector 2 and 292.5 to sector 8,
    // but 337.5 is still in 8 and only 337.6 wraps round to 1.
    struct Case {
        double angle;
        int sector;
    };
    // Degrees from up, clockwise.
    const Case cases[] = {{0.0, 1},   {22.4, 1},   {22.5, 2},   {67.4, 2},   {67.5, 3},  {112.5, 4},
                          {157.5, 5}, {202.5, 6},  {247.5, 7},  {292.5, 8},  {337.5, 8}, {337.6, 1}};
    for (const Case& k : cases) {
        SCOPED_TRACE(k.angle);
        EXPECT_EQ(CCorvexView::PanSectorOfAngle(k.angle), k.sector);
    }
    // Points about the centre: up, right, down, left and the diagonals.
    const pf::Point c{300, 200};
    // Client y grows downwards, so {300, 100} is 100 pixels straight above the centre: angle 0,
    // sector 1. {400, 100} is as far right as it is up: 45 degrees, sector 2.
    EXPECT_EQ(CCorvexView::PanSectorOf(c, {300, 100}), 1);
    EXPECT_EQ(CCorvexView::PanSectorOf(c, {400, 100}), 2);
    EXPECT_EQ(CCorvexView::PanSectorOf(c, {400, 200}), 3);
    EXPECT_EQ(CCorvexView::PanSectorOf(c, {400, 300}), 4);
    EXPECT_EQ(CCorvexView::PanSectorOf(c, {300, 300}), 5);
    EXPECT_EQ(CCorvexView::PanSectorOf(c, {200, 300}), 6);
    EXPECT_EQ(CCorvexView::PanSectorOf(c, {200, 200}), 7);
    EXPECT_EQ(CCorvexView::PanSectorOf(c, {200, 100}), 8);
    // The centre itself has no direction. Its sector 0 is also the first entry of both tables
    // below, with no flags and no cursor.
    EXPECT_EQ(CCorvexView::PanSectorOf(c, c), 0);
    // A diagonal sector carries the bits of both its sides, with 1 for up, 2 for down, 4 for right
    // and 8 for left: sector 2 is 1 + 4 = 5, sector 6 is 2 + 8 = 10.
    const int flags[] = {0, 1, 5, 4, 6, 2, 10, 8, 9};
    // The cursor ids do not follow the sector order: sector 3 has 250 and sector 4 has 248. They
    // have to be looked up, not counted from the first.
    const std::uint32_t cursors[] = {0, 243, 244, 250, 248, 249, 247, 246, 245};
    for (int s = 0; s <= 8; ++s) {
        EXPECT_EQ(CCorvexView::PanSectorFlags(s), flags[s]) << s;
        EXPECT_EQ(CCorvexView::PanSectorCursor(s), cursors[s]) << s;
    }
}

TEST(ViewInputTables, EdgeFlagsOnAndPastEachEdge)
{
    // The right and bottom bounds still count as inside: {600, 400} gives 0, and 601 or 401 is the
    // first coordinate past the edge.
    const pf::Rect client{0, 0, 600, 400};
    struct Case {
        pf::Point p;
        int flags;
    };
    // A point past two edges gets both bits, so {601, 401} is 4 + 2 = 6. These are the same bits
    // the pan sectors use.
    const Case cases[] = {{{0, 0}, 0},        {{600, 400}, 0},   {{-1, 200}, 8},   {{601, 200}, 4},
                          {{300, -1}, 1},     {{300, 401}, 2},   {{-1, -1}, 9},    {{601, 401}, 6},
                          {{601, -1}, 5},     {{-1, 401}, 10}};
    for (const Case& k : cases) {
        SCOPED_TRACE(testing::Message() << k.p.x << "," << k.p.y);
        EXPECT_EQ(CCorvexView::EdgeFlagsOf(client, k.p), k.flags);
    }
}

// --- drags --------------------------------------------------------------------------------------

TEST_F(ViewInput, LockedMarkAsksOnceAndYesUnlocksWithoutDragging)
{
    CNavMark* mark = MarkAt(*view, {200, 150});
    mark->SetLockState(LOCK_STATE_LOCKED);
    const LatLon before = mark->GetPosition();
    // Made after the mark is set up, so the hints of its creation and locking are not counted.
    HintSpy spy(*m_frame);
    m_boxes.Script({IDYES});
    Press(*view, {200, 150});
    // The press takes the capture even on a locked mark; the end of the test checks that it was
    // let go again.
    EXPECT_EQ(pf::MouseCapture::GetCapture(), view);
    DragTo(*view, {230, 170});
    DragTo(*view, {260, 190});
    Release(*view, {260, 190});
    // Two moves and a release follow the press, and they must not bring the question up again.
    ASSERT_EQ(m_boxes.Count(), 1u);
    EXPECT_EQ(m_boxes.Last().caption, "Object Locked");
    EXPECT_EQ(m_boxes.Last().type, unsigned(MB_YESNO | MB_DEFBUTTON2));
    EXPECT_EQ(mark->GetLockState(), LOCK_STATE_MOVABLE);
    // Yes changes the lock state only. The pointer has gone 60 pixels right and 40 down by now,
    // but this gesture leaves the mark where it was.
    EXPECT_EQ(mark->GetPosition(), before);
    ASSERT_EQ(spy.Count(HINT_REFRESH_ALL), 1);
    EXPECT_EQ(spy.Count(HINT_OBJECT_MOVED), 0);
    EXPECT_EQ(view->m_dragObject, nullptr);
    EXPECT_NE(pf::MouseCapture::GetCapture(), view);
    EXPECT_FALSE(view->IsTimerRunning(EDGE_SCROLL_TIMER_ID));
}

TEST_F(ViewInput, BoxDuringAHeldDragLeavesNoDragState)
{
    CNavMark* mark = MarkAt(*view, {200, 150});
    Press(*view, {200, 150});
    ASSERT_EQ(view->m_dragObject, mark);
    // Past the edge: edge scrolling runs.
    DragTo(*view, {650, 150});
    // The pointer is 50 pixels past the right edge of the 600 pixel client.
    EXPECT_TRUE(view->IsTimerRunning(EDGE_SCROLL_TIMER_ID));
    // A box from anywhere (a timer's) takes the capture.
    OpenModalByTimer();
    // No release was ever sent, so the loss of the capture alone has to end the drag. A target or
    // timer left behind would let later moves or ticks go on with it.
    EXPECT_EQ(view->m_dragObject, nullptr);
    EXPECT_EQ(view->m_labelObject, nullptr);
    EXPECT_EQ(view->m_resizeCircle, nullptr);
    EXPECT_NE(pf::MouseCapture::GetCapture(), view);
    EXPECT_FALSE(view->IsTimerRunning(EDGE_SCROLL_TIMER_ID));
    EXPECT_EQ(view->EdgeScroll(), 0);
}

TEST_F(ViewInput, DraggedMarkEndsUnderTheReleaseWithItsHints)
{
    CNavMark* mark = MarkAt(*view, {200, 150});
    // The lists of codes below are compared whole, so the spy starts only after the mark exists.
    HintSpy spy(*m_frame);
    const QPoint grab{203, 148};  // off the symbol's centre: the offset is kept
    Press(*view, grab);
    ASSERT_EQ(spy.Codes(), std::vector<int>{HINT_DRAG_STARTED});
    // The drag's hints name this view as their sender, while those of a rim drag go out with a
    // null sender.
    EXPECT_EQ(spy.heard[0].sender, view->HintSender());
    EXPECT_EQ(spy.heard[0].object, static_cast<CNavObject*>(mark));
    // Five moves of 12 by 7 pixels add up to the 60 by 35 at which the release comes.
    for (int i = 1; i <= 5; ++i)
        DragTo(*view, grab + QPoint(12 * i, 7 * i));
    // The other views hear nothing until the release.
    EXPECT_EQ(spy.Codes(), std::vector<int>{HINT_DRAG_STARTED});
    const QPoint end = grab + QPoint(60, 35);
    Release(*view, end);
    // The order counts as well as the set: the move is announced before the end of the drag.
    EXPECT_EQ(spy.Codes(), (std::vector<int>{HINT_DRAG_STARTED, HINT_OBJECT_MOVED, HINT_MARK_DRAG_ENDED}));
    for (const HintSpy::Heard& h : spy.heard)
        EXPECT_EQ(h.sender, view->HintSender());
    // The grab at (203, 148) lies 3 right of and 2 above the mark at (200, 150). The release at
    // (263, 183), less that offset, puts the mark at (260, 185).
    const LatLon expected = view->Chart()->PointToLatLon({end.x() - 3, end.y() + 2});
    EXPECT_NEAR(mark->GetPosition().latitude, expected.latitude, 1e-9);
    EXPECT_NEAR(mark->GetPosition().longitude, expected.longitude, 1e-9);
    EXPECT_EQ(PixelOf(*view, *mark), QPoint(260, 185));
    EXPECT_EQ(view->m_dragObject, nullptr);
    EXPECT_NE(pf::MouseCapture::GetCapture(), view);
}

TEST_F(ViewInput, LabelDragStoresTheOffsetAndNeverTouchesTheSheet)
{
    // Part 1 is the name and part 2 the description. The first mark stays on the chart, so the
    // second is placed 200 pixels to its right, at x 350, clear of it.
    for (int part : {1, 2}) {
        SCOPED_TRACE(part);
        CNavMark* mark = MarkAt(*view, {150 + 200 * (part - 1), 200});
        mark->m_description = "Description of the mark";
        mark->m_labelFlags = CNavMarkBase::kShowName | CNavMarkBase::kShowDescription;
        // The label rectangles come from the view data, which has to be renewed after the flags
        // and the text change.
        mark->UpdateViewDataAll();
        const CNavMarkViewData* data = mark->MarkViewData(view->ViewIndex());
        ASSERT_TRUE(data);
        const pf::Rect label = part == 1 ? data->m_nameRect : data->m_descRect;
        // Two pixels inside the corner, so the press falls on the label and not beside it.
        const QPoint grab{label.left + 2, label.top + 2};
        const pf::Point before = part == 1 ? mark->m_nameOffset : mark->m_descOffset;
        HintSpy spy(*m_frame);
        const int calls = ShowPropertiesCalls(*m_frame);
        Press(*view, grab);
        ASSERT_EQ(view->m_labelObject, mark);
        EXPECT_EQ(view->m_labelPart, part);
        DragTo(*view, grab + QPoint(20, 10));
        DragTo(*view, grab + QPoint(31, -14));
        Release(*view, grab + QPoint(31, -14));
        const pf::Point after = part == 1 ? mark->m_nameOffset : mark->m_descOffset;
        // The offset is measured from the grab and not added up move by move: after moves to (20,
        // 10) and (31, -14) it has changed by (31, -14), not by (51, -4).
        EXPECT_EQ(after.x - before.x, 31);
        EXPECT_EQ(after.y - before.y, -14);
        EXPECT_EQ(ShowPropertiesCalls(*m_frame), calls);
        // One hint for each of the two moves; the release then announces the object as moved.
        EXPECT_EQ(spy.Count(HINT_LABEL_MOVED), 2);
        EXPECT_EQ(spy.heard.front().sender, nullptr);
        EXPECT_EQ(spy.Codes().back(), HINT_OBJECT_MOVED);
        EXPECT_EQ(view->m_labelObject, nullptr);
    }
    // A selection click shows the properties once.
    MarkAt(*view, {300, 330});
    // Counted afresh, so the one call expected below comes from this click and not from the label
    // drags.
    const int calls = ShowPropertiesCalls(*m_frame);
    Click(*view, {300, 330});
    EXPECT_EQ(ShowPropertiesCalls(*m_frame), calls + 1);
}

TEST_F(ViewInput, RimDragSetsTheRadiusToTheRelease)
{
    auto* circle = g_pNavObjects->CreateNavObject<CNavBoundaryCircle>();
    circle->InitNew(view->Chart()->PointToLatLon({300, 200}));
    // The radius is a distance in kilometres, not pixels. It is taken between two chart points 100
    // pixels apart, so the rim runs through about (400, 200).
    circle->m_radius = ComputeRangeBearing(circle->GetPosition(), view->Chart()->PointToLatLon({400, 200})).distanceKm;
    circle->UpdateViewDataAll();
    auto* data = dynamic_cast<CNavCircleViewData*>(circle->MarkViewData(view->ViewIndex()));
    ASSERT_TRUE(data);
    const int radiusPx = (data->m_ellipseBox.right - data->m_ellipseBox.left) / 2;
    // The rim must lie well away from the centre, or the press could not tell one from the other.
    ASSERT_GT(radiusPx, 10);
    const QPoint rim{data->m_ellipseBox.right, 200};
    HintSpy spy(*m_frame);
    Press(*view, rim);
    ASSERT_EQ(view->m_resizeCircle, circle);
    EXPECT_EQ(view->cursor().shape(), Qt::SizeAllCursor);
    // The release point differs from the last move on purpose: the radius must come from (380,
    // 250), about 94 pixels from the centre, and not from (360, 240).
    DragTo(*view, {360, 240});
    Release(*view, {380, 250});
    const double expected = ComputeRangeBearing(circle->GetPosition(), view->Chart()->PointToLatLon({380, 250})).distanceKm;
    EXPECT_NEAR(circle->m_radius, expected, 1e-9);
    // One for the move and one for the release, which sets the radius once more.
    EXPECT_EQ(spy.Count(HINT_CIRCLE_RADIUS_CHANGED), 2);
    for (const HintSpy::Heard& h : spy.heard)
        EXPECT_EQ(h.sender, nullptr);
    EXPECT_EQ(view->m_resizeCircle, nullptr);
    // Selected, its rim under the cursor shows the four arrows.
    view->m_selection = circle;
    // Read again, because the drag has changed the ellipse's box and the old right edge is no
    // longer the rim.
    const auto* after = dynamic_cast<CNavCircleViewData*>(circle->MarkViewData(view->ViewIndex()));
    // OnSetCursor is given no point, so the pointer itself has to be moved there first.
    QCursor::setPos(view->mapToGlobal(QPoint(after->m_ellipseBox.right, 200)));
    view->OnSetCursor();
    EXPECT_EQ(view->cursor().shape(), Qt::SizeAllCursor);
    // The centre of the same selected circle must not show the arrows, so it is the rim that
    // brings them and not the selection.
    QCursor::setPos(view->mapToGlobal(QPoint(300, 200)));
    view->OnSetCursor();
    EXPECT_NE(view->cursor().shape(), Qt::SizeAllCursor);
}

// --- keys -----------------------------------------------------------------------------------------

TEST_F(ViewInput, ArrowKeysScrollAndShiftNudges)
{
    const pf::Point origin = view->Chart()->OriginPixel();
    // With Ctrl an arrow scrolls by 5 pixels instead of a whole scroll step.
    Key(*view, Qt::Key_Right, Qt::ControlModifier);
    EXPECT_EQ(view->Chart()->OriginPixel().x - origin.x, 5);
    // A single key event with a repeat count of 3 has to scroll three steps, not one.
    Key(*view, Qt::Key_Down, Qt::NoModifier, 3);
    EXPECT_EQ(view->Chart()->OriginPixel().y - origin.y, 3 * view->m_scrollStep.cy);
    // Switched on so that the next arrow key has something to end: scrolling by hand turns the
    // following of the boat off.
    view->SetAutoScrollMode(AUTOSCROLL_BOAT);
    Key(*view, Qt::Key_Left);
    // Measured from the first origin: 5 to the right from the Ctrl key, then one step back to the
    // left.
    EXPECT_EQ(view->Chart()->OriginPixel().x - origin.x, 5 - view->m_scrollStep.cx);
    EXPECT_EQ(view->AutoScrollMode(), AUTOSCROLL_NONE);

    // Shift moves the mark by the step and scrolls only once it has left the window.
    const int step = view->m_scrollStep.cx;
    // One step from the right edge less 10 pixels: the first nudge ends at x 590, still inside.
    // The second would pass 600, so the chart scrolls by that step and the mark shows at 590
    // again.
    CNavMark* mark = MarkAt(*view, {600 - step - 10, 200});
    view->m_selection = mark;
    const pf::Point before = view->Chart()->OriginPixel();
    Key(*view, Qt::Key_Right, Qt::ShiftModifier);
    EXPECT_EQ(PixelOf(*view, *mark), QPoint(590, 200));
    EXPECT_EQ(view->Chart()->OriginPixel(), before);
    Key(*view, Qt::Key_Right, Qt::ShiftModifier);
    EXPECT_EQ(view->Chart()->OriginPixel().x - before.x, step);
    EXPECT_EQ(PixelOf(*view, *mark), QPoint(590, 200));
}

TEST_F(ViewInput, ShiftArrowOnTheLockedBoatAsksAndUnlocks)
{
    CNavVesselBase* boat = Boat({300, 200});
    boat->SetLockState(LOCK_STATE_LOCKED);
    boat->UpdateViewDataAll();
    view->m_selection = boat;
    HintSpy spy(*m_frame);
    m_boxes.Script({IDYES});
    Key(*view, Qt::Key_Right, Qt::ShiftModifier);
    ASSERT_EQ(m_boxes.Count(), 1u);
    EXPECT_EQ(m_boxes.Last().caption, "Object Locked");
    EXPECT_EQ(spy.Count(HINT_VESSEL_UNLOCKED), 1);
    EXPECT_EQ(boat->GetLockState(), LOCK_STATE_MOVABLE);
    // Yes to the question does both things here: the boat is unlocked and the same key press still
    // moves it one step. A mouse drag on a locked mark only unlocks.
    EXPECT_EQ(PixelOf(*view, *boat), QPoint(300 + view->m_scrollStep.cx, 200));
}

TEST_F(ViewInput, TabWalksTheVisibleObjectsAndShiftTabTheList)
{
    CNavMark* a = MarkAt(*view, {100, 100});
    // At the same pixel as the first mark, so only its visible flag can be why Tab passes it over.
    CNavMark* hidden = MarkAt(*view, {100, 100});
    hidden->m_visible = false;
    CNavMark* b = MarkAt(*view, {200, 100});
    // Far outside the 600 by 400 client; Tab must not reach it, but Shift+Tab does.
    CNavMark* far = MarkAt(*view, {3000, 3000});
    std::vector<CNavObject*> order;
    for (int i = 0; i < 4; ++i) {
        Key(*view, Qt::Key_Tab);
        order.push_back(view->m_selection.get());
    }
    // Nothing is selected at first, so the walk starts at the first mark, and after the last
    // visible one it wraps round.
    EXPECT_EQ(order, (std::vector<CNavObject*>{a, b, a, b}));
    EXPECT_EQ(view->m_toolMode, CCorvexView::TOOL_POINTER);

    // Shift+Tab: the next in the list, visible or not, centred.
    view->m_selection = b;
    Key(*view, Qt::Key_Backtab, Qt::ShiftModifier);
    // The next object after b in the order of creation. The view scrolls to bring it to the middle
    // of the client, (300, 200).
    EXPECT_EQ(view->m_selection.get(), far);
    EXPECT_EQ(PixelOf(*view, *far), QPoint(300, 200));
    Key(*view, Qt::Key_Backtab, Qt::ShiftModifier);
    // Past the end of the list the walk starts again at its first object.
    EXPECT_EQ(view->m_selection.get(), a);
    (void)hidden;
}

TEST_F(ViewInput, DelBeepsWithoutADeletableSelection)
{
    // With nothing selected the key has no object to work on. The beep counts were reset in SetUp
    // and add up from here.
    Key(*view, Qt::Key_Delete);
    EXPECT_EQ(pf::BeepCount(pf::BeepKind::Information), 1);
    // A selected boat cannot be deleted either, so the count goes from 1 to 2.
    view->m_selection = Boat({300, 200});
    Key(*view, Qt::Key_Delete);
    EXPECT_EQ(pf::BeepCount(pf::BeepKind::Information), 2);
}

TEST_F(ViewInput, DelRunsTheDeleteCommandAndTheZoomKeysZoom)
{
    std::vector<std::uint32_t> ran;
    // Records what the router reports, which shows that the key goes through the command and does
    // not delete by itself.
    QObject::connect(&m_frame->Router(), &pf::CommandRouter::commandExecuted,
                     [&](std::uint32_t id, bool) { ran.push_back(id); });
    // Deleted without the confirmation dialog.
    g_pSettings->SetValue(AppSetting::DeletionConfirmation, "F");
    CNavMark* mark = MarkAt(*view, {200, 200});
    // Read while the mark still exists; after the deletion its pointer may be handed over but not
    // followed.
    const std::uint32_t identity = mark->Id();
    view->m_selection = mark;
    Key(*view, Qt::Key_Delete);
    EXPECT_EQ(ran, std::vector<std::uint32_t>{32837});
    EXPECT_FALSE(g_pNavObjects->IsLiveObject(identity, mark));
    // Full size: zoom in beeps; zoom out halves the scale.
    ASSERT_EQ(view->Chart()->Zoom(), 1);
    Key(*view, Qt::Key_Plus);
    EXPECT_EQ(pf::BeepCount(pf::BeepKind::Information), 1);
    Key(*view, Qt::Key_Minus);
    EXPECT_EQ(view->Chart()->Zoom(), 2);
    // The equals key zooms in just as plus does, from 2 back to 1.
    Key(*view, Qt::Key_Equal);
    EXPECT_EQ(view->Chart()->Zoom(), 1);
}

// --- context menus --------------------------------------------------------------------------------

struct MenuCase {
    const char* name;
    // An id in neither set is not checked, so a case names only the items that tell its state from
    // the others.
    std::set<std::uint32_t> present;
    std::set<std::uint32_t> absent;
};

class ViewInputMenus : public ViewInput {
public:
    // The command ids of the menu shown by a right click at the point.
    std::set<std::uint32_t> MenuAt(QPoint at)
    {
        std::set<std::uint32_t> ids;
        ModalDriver driver;
        // Set up before the press, because the menu opens during it and has to be read and closed
        // by the driver.
        driver.Expect("").Do([&](QWidget* window) {
            auto* menu = qobject_cast<QMenu*>(window);
            ASSERT_TRUE(menu);
            // A std::function and not a plain lambda, since it has to call itself for the
            // submenus.
            std::function<void(QMenu*)> walk = [&](QMenu* m) {
                for (QAction* action : m->actions()) {
                    // An entry that opens a submenu is not recorded itself, only the commands
                    // beneath it.
                    if (action->menu())
                        walk(action->menu());
                    else if (!action->isSeparator())
                        ids.insert(action->data().toUInt());
                }
            };
            walk(menu);
        }).Close();
        SendMouse(*view, QEvent::MouseButtonPress, at, Qt::RightButton, Qt::RightButton);
        SendMouse(*view, QEvent::MouseButtonRelease, at, Qt::RightButton, Qt::NoButton);
        driver.Verify();
        return ids;
    }
    void Expect(const MenuCase& c, const std::set<std::uint32_t>& ids)
    {
        SCOPED_TRACE(c.name);
        for (std::uint32_t id : c.present)
            EXPECT_TRUE(ids.count(id)) << id;
        for (std::uint32_t id : c.absent)
            EXPECT_FALSE(ids.count(id)) << id;
    }
};

TEST_F(ViewInputMenus, EachClassAndStateShowsItsItems)
{
    // Positions in this test are spread over the client so that each right click finds one object;
    // keep them apart when adding more.
    CNavVesselBase* boat = Boat({500, 350});
    auto* route = g_pNavObjects->CreateNavObject<CNavRoute>();
    CNavMark* marks[3];
    // The marks stand at x 100, 200 and 300 on y 100, so clicks at 150 and 250 fall on a leg and
    // open the menu of the route.
    for (int i = 0; i < 3; ++i) {
        marks[i] = g_pNavObjects->CreateNavObject<CNavMark>();
        marks[i]->InitNew(CNavObjRef(route), view->Chart()->PointToLatLon({100 + 100 * i, 100}), false);
        route->InsertMark(marks[i]);
    }
    CNavMark* lone = MarkAt(*view, {100, 300});
    Pump();

    // Nothing active.
    Expect({"mark in a route, inactive", {32838, 32939}, {32847, 32893, 32891}}, MenuAt({200, 100}));
    Expect({"lone mark", {32838}, {32939, 32847}}, MenuAt({100, 300}));
    Expect({"inactive route, leg labels shown", {32838, 32882}, {32847, 32881}}, MenuAt({150, 100}));
    // The menu offers the opposite of the present state: 32882 while the labels show, 32881 once
    // they are hidden.
    route->m_showLegLabels = false;
    Expect({"leg labels hidden", {32881}, {32882}}, MenuAt({150, 100}));

    // The route active at its first mark, then at its last.
    route->Activate(boat, 0);
    Pump();
    Expect({"active first mark", {32847, 32891}, {32838, 32893}}, MenuAt({100, 100}));
    Expect({"active route", {32847}, {32838}}, MenuAt({250, 100}));
    route->Activate(boat, 2);
    Pump();
    Expect({"active last mark", {32847, 32893}, {32838, 32891}}, MenuAt({300, 100}));

    // A lone mark active without a route.
    lone->Activate(boat);
    Pump();
    Expect({"active lone mark", {32847}, {32838, 32893, 32891}}, MenuAt({100, 300}));

    // Man overboard, active or not.
    auto* mob = g_pNavObjects->CreateNavObject<CNavMOB>();
    mob->InitNew(view->Chart()->PointToLatLon({450, 250}));
    Pump();
    Expect({"inactive MOB", {32838}, {32847}}, MenuAt({450, 250}));
    mob->Activate(boat);
    Pump();
    Expect({"active MOB", {32847}, {32838}}, MenuAt({450, 250}));

    // Range/bearing lines: anchored on the boat or not.
    auto* free = g_pNavObjects->CreateNavObject<CNavRangeBearing>();
    // Marks at x 100 and 250 on y 200; the click at 175 falls midway between them, on the line
    // itself.
    for (int i = 0; i < 2; ++i) {
        auto* m = g_pNavObjects->CreateNavObject<CNavRangeBearingMark>();
        m->InitNew(view->Chart()->PointToLatLon({100 + 150 * i, 200}));
        free->InsertMark(m);
        // The link is made from both sides: the line lists the mark, and the mark knows its owner.
        // The route's marks got their owner through InitNew instead.
        m->AddOwnerRef(free);
    }
    auto* anchored = g_pNavObjects->CreateNavObject<CNavRangeBearing>();
    // The boat itself is one end of this line. From (500, 350) to the other end at (500, 200) the
    // middle is (500, 275), where the line is clicked below.
    anchored->InsertMark(boat);
    boat->AddOwnerRef(anchored);
    auto* end = g_pNavObjects->CreateNavObject<CNavRangeBearingMark>();
    end->InitNew(view->Chart()->PointToLatLon({500, 200}));
    anchored->InsertMark(end);
    end->AddOwnerRef(anchored);
    Pump();
    Expect({"free line", {32884}, {}}, MenuAt({175, 200}));
    Expect({"free line's mark", {32884}, {}}, MenuAt({100, 200}));
    Expect({"line on the boat", {}, {32884}}, MenuAt({500, 275}));
    Expect({"mark of the line on the boat", {}, {32884}}, MenuAt({500, 200}));

    // A boundary, an annotation and a small circle.
    auto* boundary = g_pNavObjects->CreateNavObject<CNavBoundary>();
    // Set here, so the 32882 expected below does not rest on the default.
    boundary->m_showLegLabels = true;
    // The marks stand at x 380 and 560 on y 30, which puts the middle of the leg at 470.
    for (int i = 0; i < 2; ++i) {
        auto* m = g_pNavObjects->CreateNavObject<CNavBoundaryMark>();
        m->InitNew(CNavObjRef(boundary), view->Chart()->PointToLatLon({380 + 180 * i, 30}));
        boundary->InsertMark(m);
    }
    auto* note = g_pNavObjects->CreateNavObject<CNavDataMarkAnnotation>();
    note->Rename("Annotation");
    note->InitNew(view->Chart()->PointToLatLon({40, 50}));
    auto* circle = g_pNavObjects->CreateNavObject<CNavBoundaryCircle>();
    circle->InitNew(view->Chart()->PointToLatLon({560, 300}));
    // A radius of about 20 pixels keeps the circle clear of the boat and the lines near it.
    circle->m_radius = ComputeRangeBearing(circle->GetPosition(), view->Chart()->PointToLatLon({580, 300})).distanceKm;
    circle->UpdateViewDataAll();
    Pump();
    Expect({"boundary, leg labels shown", {32914, 32882}, {32881, 32838}}, MenuAt({470, 30}));
    Expect({"boundary mark", {32834, 32837}, {32937, 32914}}, MenuAt({560, 30}));
    Expect({"annotation", {32834, 32937, 32837}, {32914, 32838}}, MenuAt({40, 50}));
    Expect({"circle", {32834, 32937, 32837}, {32914, 32838}}, MenuAt({560, 300}));

    // The boat and the chart.
    Expect({"boat", {32878, 32798}, {32834, 32837, 32896}}, MenuAt({500, 350}));
    // A spot with no object near it, so the menu is the chart's own.
    Expect({"grid menu", {32834, 32896, 32808, 32809, 32810, 32824}, {32964, 32798}}, MenuAt({40, 380}));
}

TEST_F(ViewInputMenus, ChartMenuChecksAutoScrollAndGreysThePredictor)
{
    view->SetAutoScrollMode(AUTOSCROLL_BOAT);
    // Each starts at the opposite of what is expected, so an item missing from the menu fails the
    // test instead of passing unseen.
    bool checked = false, noneChecked = true, predictorEnabled = true;
    ModalDriver driver;
    driver.Expect("").Do([&](QWidget* window) {
        for (QAction* a : window->findChildren<QAction*>()) {
            if (a->data().toUInt() == 32809)
                checked = a->isChecked();
            if (a->data().toUInt() == 32808)
                noneChecked = a->isChecked();
            if (a->data().toUInt() == 32810)
                predictorEnabled = a->isEnabled();
        }
        // An action need not be a child of the window that shows it, so the submenus' own lists
        // are searched too.
        for (QMenu* sub : window->findChildren<QMenu*>())
            for (QAction* a : sub->actions()) {
                if (a->data().toUInt() == 32809)
                    checked = a->isChecked();
                if (a->data().toUInt() == 32808)
                    noneChecked = a->isChecked();
                if (a->data().toUInt() == 32810)
                    predictorEnabled = a->isEnabled();
            }
    }).Close();
    // The press alone opens the menu; no release is needed.
    SendMouse(*view, QEvent::MouseButtonPress, {300, 200}, Qt::RightButton, Qt::RightButton);
    driver.Verify();
    EXPECT_TRUE(checked);
    EXPECT_FALSE(noneChecked);
    EXPECT_FALSE(predictorEnabled);
}

TEST_F(ViewInputMenus, SelectionFreedWhileTheMenuRunsIsNotTouched)
{
    CNavMark* mark = MarkAt(*view, {200, 150});
    ModalDriver driver;
    // The mark goes while the press is still being handled, so whatever runs after the menu closes
    // must find the selection empty instead of using the old pointer.
    driver.Expect("").Do([&](QWidget*) { delete mark; }).Close();
    SendMouse(*view, QEvent::MouseButtonPress, {200, 150}, Qt::RightButton, Qt::RightButton);
    driver.Verify();
    EXPECT_EQ(view->m_selection.get(), nullptr);
    Shown(*view);
}

// --- the capture of a construction ------------------------------------------------------------------

TEST_F(ViewInput, BoxDuringARubberBandKeepsTheConstructionAndTheNextMoveTakesTheCapture)
{
    RunCommand(*view, 32783);
    ASSERT_EQ(view->m_toolMode, CCorvexView::TOOL_ROUTE);
    // The first click sets the first mark and starts the rubber band from it.
    Click(*view, {100, 100});
    ASSERT_TRUE(view->m_construction);
    ASSERT_TRUE(view->m_rubberBand);
    EXPECT_EQ(pf::MouseCapture::GetCapture(), view);
    // The box takes the capture as it does in a held drag, but here the construction must live on,
    // since it goes from click to click and waits for no release.
    OpenModalByTimer();
    EXPECT_NE(pf::MouseCapture::GetCapture(), view);
    EXPECT_TRUE(view->m_construction);
    EXPECT_TRUE(view->m_rubberBand);
    // A move without a button is enough to take the capture back, and the band's free end follows
    // it at once.
    Hover(*view, {150, 120});
    EXPECT_EQ(pf::MouseCapture::GetCapture(), view);
    EXPECT_EQ(view->m_rubberEnd, (pf::Point{150, 120}));
}

TEST_F(ViewInput, PanPressScrollsTowardsItsSector)
{
    RunCommand(*view, 32796);
    ASSERT_EQ(view->m_toolMode, CCorvexView::TOOL_PAN);
    // 250 pixels right of the centre (300, 200) and level with it: 90 degrees, sector 3.
    Hover(*view, {550, 200});
    EXPECT_EQ(view->m_panSector, 3);
    const pf::Point origin = view->Chart()->OriginPixel();
    Press(*view, {550, 200});
    EXPECT_EQ(view->EdgeScroll(), EDGE_EAST);
    // Runs on real time, so the number of steps is not fixed. The checks below ask only for some
    // movement, in whole steps and along x alone.
    Pump(60);
    Release(*view, {550, 200});
    EXPECT_EQ(view->EdgeScroll(), 0);
    const pf::Point moved = view->Chart()->OriginPixel();
    EXPECT_GT(moved.x, origin.x);
    EXPECT_EQ((moved.x - origin.x) % view->m_scrollStep.cx, 0);
    EXPECT_EQ(moved.y, origin.y);
}

} // namespace
} // namespace helmora::test
