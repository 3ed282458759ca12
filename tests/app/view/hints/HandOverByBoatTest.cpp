// The boat leaving its chart, or Center On Boat, while the user is building a route or
// dragging a mark: the next chart's window takes the construction or the drag over, and the
// window that handed it over holds none of it afterwards; the capture the new window takes
// ends every drag when it is lost.
#include "tests/app/view/hints/HintsFixture.h"
#include "tests/app/view/input/ViewInputSupport.h"

#include "model/core/UpdateHints.h"
#include "model/objects/NavMark.h"
#include "model/objects/NavObjectManager.h"
#include "model/objects/NavRoute.h"
#include "platform/widgets/MouseCapture.h"

#include <QCursor>
#include <QTimer>

namespace helmora::test {
namespace {

constexpr std::uint32_t ID_NEW_ROUTE = 32783;
constexpr std::uint32_t ID_TOOLS_CENTER_ON_BOAT = 32798;

class HandOverByBoat : public ChartViewToolHints {
public:
    // A window on WEST (EAST) centred on its chart's middle, current.
    CCorvexView* OpenCentred(CInstalledChart* record, std::int32_t mode = CHART_MODE_GRID)
    {
        CCorvexView* view = record == m_west ? OpenWest(mode) : OpenEast(mode);
        if (view)
            view->CenterOnLatLon(MiddleOf(*record));
        return view;
    }
    // The boat moved by a fix, as the port threads move it: the hint goes through the queue.
    void SailTo(const LatLon& p)
    {
        m_boat->SetPositionFromFix(p);
        ProcessPendingHints();
    }
    // The cursor over the middle of the main frame's windows, so that a window opened by the
    // switch finds it inside (its edge scrolling starts from where the cursor is).
    static void CursorOver(const CCorvexView& view)
    {
        QCursor::setPos(view.mapToGlobal(QPoint(view.width() / 2, view.height() / 2)));
    }
    // A mark pressed with the Pointer tool in a window on WEST, then the boat sailed into
    // EAST: the two windows (east null when none came), the mark and where it was pressed.
    struct PressedAndSailed {
        CCorvexView* west = nullptr;
        CCorvexView* east = nullptr;
        CNavMark* mark = nullptr;
        QPoint start;
    };
    PressedAndSailed PressAMarkAndSail()
    {
        PressedAndSailed r;
        m_boat->SetPositionQuiet(MiddleOf(*m_west));
        r.west = OpenCentred(m_west);
        if (!r.west)
            return r;
        r.west->setFocus();
        CursorOver(*r.west);
        r.start = At(*r.west, -40, 20);
        r.mark = MarkAt(*r.west, r.start);
        Press(*r.west, r.start);
        EXPECT_EQ(r.west->m_dragObject, r.mark);
        DragTo(*r.west, r.start + QPoint(10, 5));
        SailTo(MiddleOf(*m_east));
        r.east = CurrentView() != r.west ? CurrentView() : nullptr;
        return r;
    }
    // What the invariants say of the open chart windows: at most one holds a construction,
    // a drag or a rubber band, and each names a live object or none.
    static void ExpectOneHolder(const std::vector<CCorvexView*>& views)
    {
        int holders = 0;
        for (CCorvexView* v : views) {
            const bool holds = v->m_construction || v->m_dragObject || v->m_labelObject || v->m_rubberBand;
            holders += holds;
            EXPECT_TRUE(!v->m_construction || v->m_construction.IsLive());
            EXPECT_TRUE(!v->m_dragObject || v->m_dragObject.IsLive());
            EXPECT_TRUE(!v->m_rubberBand || v->m_construction);
        }
        EXPECT_LE(holders, 1);
    }
};

struct RouteCase {
    const char* name;
    bool finishInEast;  // else Esc in EAST gives the one-mark route up
};

TEST_F(HandOverByBoat, ARouteUnderConstructionGoesToTheNextChartAndTheFirstWindowLetsItGo)
{
    const RouteCase cases[] = {{"Esc in the new window", false}, {"finished in the new window", true}};
    for (const RouteCase& c : cases) {
        SCOPED_TRACE(c.name);
        m_boat->SetPositionQuiet(MiddleOf(*m_west));
        CCorvexView* west = OpenCentred(m_west);
        ASSERT_TRUE(west && west->m_active);
        west->setFocus();
        CursorOver(*west);
        RunCommand(*west, ID_NEW_ROUTE);
        Click(*west, At(*west, -40, 20));
        if (c.finishInEast)
            Click(*west, At(*west, 20, -20));
        CNavCollectionBase* route = west->m_construction;
        ASSERT_TRUE(route);
        ASSERT_EQ(route->MarkCount(), c.finishInEast ? 2 : 1);

        SailTo(MiddleOf(*m_east));
        CCorvexView* east = CurrentView();
        ASSERT_TRUE(east && east != west);
        EXPECT_EQ(east->Chart()->Record(), m_east);
        EXPECT_EQ(east->m_construction, route);
        EXPECT_TRUE(east->m_rubberBand);
        EXPECT_EQ(east->m_toolMode, CCorvexView::TOOL_ROUTE);
        EXPECT_EQ(pf::MouseCapture::GetCapture(), east);
        EXPECT_EQ(west->m_construction, nullptr) << "the first window still builds the route";
        EXPECT_FALSE(west->m_rubberBand);
        EXPECT_EQ(west->m_toolMode, CCorvexView::TOOL_POINTER);
        ExpectOneHolder({west, east});
        east->setFocus();

        if (!c.finishInEast) {
            Key(*east, Qt::Key_Escape);
            EXPECT_TRUE(g_pNavObjects->ListObjects(NavList::Routes).empty()) << "one mark: given up";
            // The first window repaints over the freed route without touching it.
            Shown(*west);
        } else {
            Hover(*east, At(*east, 20, 20));
            Click(*east, At(*east, 20, 20));
            DoubleClick(*east, At(*east, -20, 40));
            EXPECT_EQ(east->m_construction, nullptr);
            ASSERT_EQ(g_pNavObjects->ListObjects(NavList::Routes).size(), 1u);
            EXPECT_EQ(route->MarkCount(), 4);
            // A click in the first window adds nothing to the finished route.
            west->setFocus();
            Click(*west, At(*west, 40, 40));
            EXPECT_EQ(route->MarkCount(), 4);
            Shown(*west);
        }
        ExpectOneHolder({west, east});
        pf::MouseCapture::ReleaseCapture();
        g_pMainFrame->CloseAllDocuments();
        Pump();
        for (CNavObject* object : g_pNavObjects->ListObjects(NavList::Routes))
            delete object;
    }
}

TEST_F(HandOverByBoat, ADraggedMarkGoesToTheNextChartAndOnlyThatWindowMovesIt)
{
    const auto [west, east, mark, start] = PressAMarkAndSail();
    ASSERT_TRUE(west && east);
    EXPECT_EQ(east->m_dragObject, mark);
    EXPECT_EQ(west->m_dragObject, nullptr) << "the first window still drags the mark";
    ExpectOneHolder({west, east});
    // The rest of the held-button drag still arrives at the first window (it took the
    // press): it moves nothing there.
    const LatLon before = mark->GetPosition();
    DragTo(*west, start + QPoint(40, 30));
    EXPECT_EQ(west->m_dragObject, nullptr);
    EXPECT_EQ(mark->GetPosition(), before);
    Release(*west, start + QPoint(40, 30));
    pf::MouseCapture::ReleaseCapture();
    east->m_dragObject = nullptr;
}

// Center On Boat on a framed chart the boat has left, with AutoSelectNextChart on: the same
// hand-over.
TEST_F(HandOverByBoat, CenterOnBoatOnAFramedChartHandsARouteOverToTheBoatsChart)
{
    m_boat->SetPositionQuiet(MiddleOf(*m_west));
    CCorvexView* west = OpenCentred(m_west, CHART_MODE_FRAME);
    ASSERT_TRUE(west);
    west->setFocus();
    CursorOver(*west);
    RunCommand(*west, ID_NEW_ROUTE);
    Click(*west, At(*west, -40, 20));
    CNavCollectionBase* route = west->m_construction;
    ASSERT_TRUE(route);
    m_boat->SetPositionQuiet(MiddleOf(*m_east));  // not heard yet by the view
    RunCommand(*west, ID_TOOLS_CENTER_ON_BOAT);
    CCorvexView* east = CurrentView();
    ASSERT_TRUE(east && east != west);
    EXPECT_EQ(east->m_construction, route);
    EXPECT_EQ(west->m_construction, nullptr);
    EXPECT_EQ(west->m_toolMode, CCorvexView::TOOL_POINTER);
    east->setFocus();
    Key(*east, Qt::Key_Escape);
    Shown(*west);
    ExpectOneHolder({west, east});
}

// The handed-over drag holds the capture its new window took; a box takes it away: the drag
// ends there, and the next drag on empty chart moves nothing.
TEST_F(HandOverByBoat, ABoxOverAHandedOverDragEndsItAndTheNextDragMovesNothing)
{
    const auto [west, east, mark, start] = PressAMarkAndSail();
    ASSERT_TRUE(west && east);
    ASSERT_EQ(east->m_dragObject, mark);
    ASSERT_EQ(pf::MouseCapture::GetCapture(), east);
    Release(*west, start);
    HintSpy spy(*m_frame);

    AnswerAProgramBox(*m_frame);
    EXPECT_NE(pf::MouseCapture::GetCapture(), east);
    EXPECT_EQ(east->m_dragObject, nullptr) << "the lost capture left the drag";
    EXPECT_EQ(spy.Count(HINT_MARK_DRAG_ENDED), 1) << "ended as a release ends it";

    const LatLon before = mark->GetPosition();
    east->setFocus();
    const QPoint empty = At(*east, 40, 40);
    Press(*east, empty);
    DragTo(*east, empty + QPoint(30, 20));
    Release(*east, empty + QPoint(30, 20));
    EXPECT_EQ(mark->GetPosition(), before);
}

// Locate from the PlanBook finds a window with no reference view: nothing is handed to it,
// so it keeps its AutoScroll and the route it is building.
TEST_F(HandOverByBoat, AWindowFoundWithoutAReferenceKeepsItsOwnState)
{
    m_boat->SetPositionQuiet(MiddleOf(*m_west));
    CCorvexView* east = OpenCentred(m_east);
    ASSERT_TRUE(east);
    east->setFocus();
    CursorOver(*east);
    east->m_autoScroll = AUTOSCROLL_BOAT;
    RunCommand(*east, ID_NEW_ROUTE);
    Click(*east, At(*east, -40, 20));
    CNavCollectionBase* route = east->m_construction;
    ASSERT_TRUE(route);
    const QPoint there = At(*east, 20, 20);
    IAppChartView* found = theApp.FindOrOpenChartView(nullptr, east->Chart()->PointToLatLon({there.x(), there.y()}), false);
    EXPECT_EQ(found, static_cast<IAppChartView*>(east));
    EXPECT_EQ(east->m_autoScroll, AUTOSCROLL_BOAT);
    EXPECT_EQ(east->m_construction, route);
    EXPECT_TRUE(east->m_rubberBand);
    EXPECT_EQ(east->m_toolMode, CCorvexView::TOOL_ROUTE);
    Key(*east, Qt::Key_Escape);
}

} // namespace
} // namespace helmora::test
