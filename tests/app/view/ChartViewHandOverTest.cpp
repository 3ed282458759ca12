// The hand-over of tool state between chart views, and what a closing view tells the shell.
#include "tests/app/ChartViewFixture.h"

#include "app/ShellStandIns.h"
#include "app/ViewHandOver.h"
#include "model/objects/NavMark.h"
#include "model/objects/NavObjectManager.h"
#include "model/objects/NavRoute.h"
#include "platform/widgets/Document.h"
#include "platform/widgets/MouseCapture.h"

#include <algorithm>

namespace helmora::test {
namespace {

// Fills one view with tool state by hand, saves it into a record, checks the record, then restores
// it into a second view. Saving and restoring are checked apart, so a failure shows which half
// lost a value.
TEST_F(ChartViewTest, ToolStateGoesThroughTheRecordAndBack)
{
    CCorvexView* from = Open(GridRecord());
    ASSERT_TRUE(from);
    SetClientSize(*from, 300, 200);
    auto* route = g_pNavObjects->CreateNavObject<CNavRoute>();
    auto* mark = g_pNavObjects->CreateNavObject<CNavMark>();
    // The mark needs a position on the chart, so a point inside the 300 x 200 client is converted
    // to latitude and longitude. It gets its route here, before the route takes it in.
    mark->InitNew(route->SelfRef(), from->Chart()->PointToLatLon({40, 50}), false);
    route->InsertMark(mark);
    from->m_autoScroll = AUTOSCROLL_PREDICTOR;
    from->m_selection = mark;
    from->m_construction = route;
    from->m_labelObject = mark;
    from->m_labelPart = 2;
    from->m_toolMode = 5;
    from->m_dragOffset = {3, -4};
    from->m_rubberBand = true;
    from->m_rubberEnd = {120, 80};
    from->m_cursors[0] = QCursor(Qt::CrossCursor);
    from->m_cursors[1] = QCursor(Qt::ArrowCursor);
    from->m_cursors[2] = QCursor(Qt::SizeAllCursor);
    // The save notes whether the view holds the mouse capture, so it must be taken before
    // SaveToolState.
    pf::MouseCapture::SetCapture(from);

    ViewHandOver record;
    from->SaveToolState(record);
    EXPECT_EQ(record.sourceView, from);
    EXPECT_EQ(record.chart, from->Chart());
    EXPECT_EQ(record.effectiveScale, from->m_effectiveScale);
    // The record keeps the centre as a position and not as a pixel, which would mean nothing in a
    // view of another size or origin. Both sides come from the same conversion of the same point,
    // so they are compared exactly.
    const LatLon centre = from->Chart()->PointToLatLon(from->m_center);
    EXPECT_EQ(record.center.latitude, centre.latitude);
    EXPECT_EQ(record.center.longitude, centre.longitude);
    EXPECT_EQ(record.autoScroll, AUTOSCROLL_PREDICTOR);
    EXPECT_EQ(record.selection, mark);
    EXPECT_EQ(record.construction, route);
    EXPECT_EQ(record.labelObject, mark);
    EXPECT_EQ(record.labelPart, 2);
    EXPECT_EQ(record.toolMode, 5);
    EXPECT_EQ(record.dragOffset, (pf::Point{3, -4}));
    EXPECT_TRUE(record.rubberBand);
    EXPECT_EQ(record.rubberEnd, (pf::Point{120, 80}));
    ASSERT_TRUE(record.cursors[0].has_value());
    EXPECT_EQ(record.cursors[0]->shape(), Qt::CrossCursor);
    EXPECT_FALSE(record.cursors[1].has_value()) << "the arrow is saved as empty";
    EXPECT_EQ(record.cursors[2]->shape(), Qt::SizeAllCursor);
    EXPECT_TRUE(record.captured);
    // Released here so that the capture found on the second view later can only come from its
    // restore.
    pf::MouseCapture::ReleaseCapture();
    record.chart = nullptr;  // never adopted here

    // As a chart switch does: the deactivation that the new window brings keeps the tool
    // (and the construction) of this one.
    from->m_switchingChart = true;
    CCorvexView* to = Open(GridRecord());
    ASSERT_TRUE(to);
    to->RestoreToolState(record);
    EXPECT_EQ(to->m_autoScroll, AUTOSCROLL_PREDICTOR);
    EXPECT_EQ(to->m_selection.get(), mark);
    // The selection carries the object's id beside the pointer. Both must arrive, because whether
    // the object still lives is asked by that id.
    EXPECT_EQ(to->m_selection.Identity(), mark->Id());
    EXPECT_EQ(to->m_construction, route);
    EXPECT_EQ(to->m_labelObject, mark);
    EXPECT_EQ(to->m_toolMode, 5);
    EXPECT_EQ(to->m_cursors[0].shape(), Qt::CrossCursor);
    EXPECT_EQ(to->m_cursors[1].shape(), Qt::ArrowCursor) << "an empty cursor comes back as the arrow";
    EXPECT_EQ(pf::MouseCapture::GetCapture(), to) << "the capture is taken back";
    pf::MouseCapture::ReleaseCapture();
    // Both views now refer to the same route and mark. Clearing them leaves no half-built
    // construction or selection behind for the closing of the views.
    for (CCorvexView* v : {from, to}) {
        v->m_construction = nullptr;
        v->m_rubberBand = false;
        v->m_labelObject = nullptr;
        v->m_selection = nullptr;
    }
}

TEST_F(ChartViewTest, TheSelectionKnowsWhenItsObjectIsGone)
{
    CCorvexView* view = Open(GridRecord());
    ASSERT_TRUE(view);
    auto* mark = g_pNavObjects->CreateNavObject<CNavMark>();
    mark->InitNew(CNavObjRef(), view->Chart()->PointToLatLon({40, 50}), false);
    view->m_selection = mark;
    EXPECT_TRUE(view->m_selection.IsLive());
    // The mark is deleted behind the view's back, so the selection's pointer dangles from here on
    // and must not be followed.
    delete mark;
    EXPECT_FALSE(view->m_selection.IsLive()) << "asked by identity, without touching the freed object";
    view->m_selection = nullptr;
}

TEST_F(ChartViewTest, AClosingViewStopsEdgeScrollingClearsTheSheetAndUnregisters)
{
    CCorvexView* view = Open(GridRecord());
    ASSERT_TRUE(view);
    // The index is read while the view exists; after the close the test asks by index and no
    // longer uses the view pointer.
    const int index = view->ViewIndex();
    ASSERT_EQ(g_pNavObjects->View(index), view);
    view->SetEdgeScroll(EDGE_EAST);
    EXPECT_TRUE(view->IsTimerRunning(EDGE_SCROLL_TIMER_ID));
    auto* sheet = dynamic_cast<StandInPropertySheetFrame*>(m_frame->PropertySheetFrame());
    ASSERT_TRUE(sheet);
    // Drops the calls made so far, so that those found below come from the close.
    sheet->calls.clear();
    g_pActiveView = view;
    view->GetDocument()->OnCloseDocument();
    Pump();
    EXPECT_EQ(g_pActiveView, nullptr);
    EXPECT_EQ(g_pNavObjects->View(index), nullptr);
    const auto shown = std::find(sheet->calls.begin(), sheet->calls.end(), "ShowProperties - - -");
    ASSERT_NE(shown, sheet->calls.end());
    // The search starts at the emptied sheet, not at the beginning, so the order counts: the
    // properties are cleared first and the first page gets the focus afterwards.
    EXPECT_NE(std::find(shown, sheet->calls.end(), "FocusFirstPage"), sheet->calls.end());
}

TEST_F(ChartViewTest, EdgeScrollingRunsTimer17AndStopsWhenTheFocusGoes)
{
    CCorvexView* view = Open(GridRecord());
    ASSERT_TRUE(view);
    SetClientSize(*view, 300, 240);
    // Edge scrolling ends when the focus goes, so the view must have it before the scrolling
    // starts.
    view->setFocus();
    Pump();
    const pf::Point origin = view->Chart()->OriginPixel();
    // Set so that the first edge step has a following mode to end.
    view->m_autoScroll = AUTOSCROLL_BOAT;
    view->SetEdgeScroll(EDGE_SOUTH | EDGE_WEST);
    EXPECT_EQ(view->EdgeScroll(), EDGE_SOUTH | EDGE_WEST);
    EXPECT_TRUE(view->IsTimerRunning(EDGE_SCROLL_TIMER_ID));
    Pump(60);
    const pf::Point moved = view->Chart()->OriginPixel();
    const int zoom = view->Chart()->Zoom();
    EXPECT_GT(moved.y - origin.y, 0);
    EXPECT_LT(moved.x - origin.x, 0);
    // The height step for 240 is 50, as 240 / 6 = 40 is below the minimum. The origin counts image
    // pixels, so at zoom 2 each step would move it by 100. How many steps fit into the wait is not
    // fixed, hence the remainder test.
    EXPECT_EQ((moved.y - origin.y) % (50 * zoom), 0) << "whole steps of the height step";
    EXPECT_EQ(view->m_autoScroll, AUTOSCROLL_NONE) << "an edge step ends AutoScroll";
    // Losing the focus stops it.
    m_frame->setFocus();
    view->clearFocus();
    Pump();
    EXPECT_EQ(view->EdgeScroll(), 0);
    EXPECT_FALSE(view->IsTimerRunning(EDGE_SCROLL_TIMER_ID));
}

} // namespace
} // namespace helmora::test
