// The chart view's reaction to each update hint, against the rectangles it hands to the
// window system; and the boat-moved steps that repaint only what changed.
#include "tests/app/view/hints/HintsFixture.h"

#include "model/core/UpdateHints.h"
#include "model/objects/NavBoundaryCircle.h"
#include "model/objects/NavMark.h"
#include "model/objects/NavObjectManager.h"
#include "model/objects/NavRoute.h"
#include "model/objects/NavTrack.h"
#include "model/vessel/NavBoat.h"

#include <algorithm>
#include <functional>

namespace helmora::test {
namespace {

// The window, a route of two marks, a boundary circle and the boat are all in place and drawn
// before recording starts, so a test sees only the rectangles of the step it runs itself.
class ChartViewHintTable : public ChartViewHints {
public:
    void SetUp() override
    {
        ChartViewHints::SetUp();
        view = OpenWest();
        ASSERT_TRUE(view);
        // The view's slot in the per-view data that objects keep. Data() and the tests read pixels
        // and extents through it.
        index = view->ViewIndex();
        CChartBase& chart = *view->Chart();
        route = g_pNavObjects->CreateNavObject<CNavRoute>();
        a = g_pNavObjects->CreateNavObject<CNavMark>();
        a->InitNew(route->SelfRef(), chart.PointToLatLon({80, 60}), false);
        route->InsertMark(a);
        b = g_pNavObjects->CreateNavObject<CNavMark>();
        b->InitNew(route->SelfRef(), chart.PointToLatLon({200, 150}), false);
        route->InsertMark(b);
        circle = g_pNavObjects->CreateNavObject<CNavBoundaryCircle>();
        circle->InitNew(chart.PointToLatLon({150, 100}));
        m_boat->SetPositionQuiet(chart.PointToLatLon({120, 120}));
        // Brings the objects' data for this view up to date after they were placed. The boat was
        // placed quietly, and the tests compare with the extents stored there.
        g_pNavObjects->UpdateAllForView(index);
        (void)Shown(*view);  // the boat drawn once: its last drawn pixel known
        view->RecordInvalidations(true);
    }
    void TearDown() override
    {
        // Google Test runs TearDown even after a failed assertion in SetUp, so the view may still
        // be null here.
        if (view)
            view->RecordInvalidations(false);
        ChartViewHints::TearDown();
    }

    // Calls OnUpdate directly, with no sender, and returns only what that call invalidated: the
    // first TakeInvalidated discards rectangles left from earlier steps. Callers cast to
    // CNavObject* before the pointer becomes void*, because a void* may only be cast back to the
    // type it was made from.
    std::vector<pf::Rect> Hint(int hint, void* object)
    {
        view->TakeInvalidated();
        view->OnUpdate(nullptr, hint, object);
        return view->TakeInvalidated();
    }
    CNavViewData& Data(CNavObject* object) { return *object->ViewData(index); }
    // The current extent first, then the previous one. The order counts, since the tests compare
    // whole vectors.
    std::vector<pf::Rect> Extents(CNavObject* object)
    {
        return {Data(object).m_extent, Data(object).m_prevExtent};
    }

    CCorvexView* view = nullptr;
    int index = -1;
    CNavRoute* route = nullptr;
    CNavMark* a = nullptr;
    CNavMark* b = nullptr;
    CNavBoundaryCircle* circle = nullptr;
};

// Takes the first list by value, so the append leaves the caller's list alone. The result keeps
// the order in which the rectangles are expected.
std::vector<pf::Rect> Join(std::vector<pf::Rect> first, const std::vector<pf::Rect>& second)
{
    first.insert(first.end(), second.begin(), second.end());
    return first;
}

// The rows run in order on the same objects, so what one row sets is there for the next: the boat
// linked to the mark for 1058 is unlinked by the setUp of 1060. Mind this when moving or removing
// a row.
TEST_F(ChartViewHintTable, EachHintInvalidatesWhatItsRowSays)
{
    const pf::Rect client = view->ClientRect();
    struct Row {
        const char* name;
        int hint;
        std::function<void*()> setUp;                   // the hint's object
        // Run after the hint because handling it may recompute the extents that the row compares
        // with.
        std::function<std::vector<pf::Rect>()> expect;  // read after the hint
        // What else must hold after the hint; left empty where the rectangles say it all.
        std::function<void()> check;
    };
    CNavMarkViewData* aData = a->MarkViewData(index);
    const pf::Point aPixel = aData->m_point;
    const Row rows[] = {
        {"1000 re-projects a mark moved under the view", HINT_REFRESH_ALL,
         [&] {
             // Shifts only the stored pixel, by 40 across and 30 down, and leaves the mark's
             // position alone. Projecting that position again is what brings back aPixel.
             aData->m_point = {aPixel.x + 40, aPixel.y + 30};
             return nullptr;
         },
         [&] { return std::vector<pf::Rect>{client}; }, [&] { EXPECT_EQ(aData->m_point, aPixel); }},
        {"1005 the whole client", HINT_ROUTE_REVERSED, [&] { return static_cast<CNavObject*>(route); },
         [&] { return std::vector<pf::Rect>{client}; }, {}},
        {"1014 the object's extents", HINT_OBJECT_RENAMED, [&] { return static_cast<CNavObject*>(a); },
         [&] { return Extents(a); }, {}},
        {"1050 a mark moved: its extents", HINT_OBJECT_MOVED, [&] { return static_cast<CNavObject*>(b); },
         [&] { return Extents(b); }, {}},
        {"1052 on a circle: its extent", HINT_OBJECT_APPEARANCE_CHANGED,
         [&] { return static_cast<CNavObject*>(circle); },
         [&] { return std::vector<pf::Rect>{Data(circle).m_extent}; }, {}},
        {"1052 on a mark: its box", HINT_OBJECT_APPEARANCE_CHANGED, [&] { return static_cast<CNavObject*>(a); },
         [&] { return std::vector<pf::Rect>{Data(a).m_box}; }, {}},
        {"1080 on a mark: its box", HINT_MARK_ICON_CHANGED, [&] { return static_cast<CNavObject*>(a); },
         [&] { return std::vector<pf::Rect>{Data(a).m_box}; }, {}},
        {"1054 keeps the extent", HINT_DRAG_STARTED, [&] { return static_cast<CNavObject*>(b); },
         [&] { return std::vector<pf::Rect>{}; }, [&] { EXPECT_EQ(view->m_dragStartExtent, Data(b).m_extent); }},
        {"1056 updates the owning route", HINT_MARK_DRAG_ENDED,
         [&] {
             // A planted one-pixel extent on the route, while the hint names only its mark. It has
             // to be replaced by way of the mark's owner.
             route->ViewData(index)->m_extent = {0, 0, 1, 1};
             return static_cast<CNavObject*>(a);
         },
         [&] { return std::vector<pf::Rect>{client}; },
         [&] { EXPECT_NE(route->ViewData(index)->m_extent, (pf::Rect{0, 0, 1, 1})); }},
        {"1058 the box, then the linked boat", HINT_OBJECT_ACTIVATED,
         [&] {
             a->m_linkedBoat = m_boat->SelfRef();
             return static_cast<CNavObject*>(a);
         },
         [&] { return Join({Data(a).m_box}, Extents(m_boat)); }, {}},
        {"1060 the box, then the route's boat", HINT_OBJECT_DEACTIVATED,
         [&] {
             // Drops the link set by the row before, so that the boat's extents can be expected
             // here through the route's m_boat alone.
             a->m_linkedBoat.Clear();
             route->m_boat = m_boat->SelfRef();
             return static_cast<CNavObject*>(route);
         },
         [&] { return Join({Data(route).m_box}, Extents(m_boat)); },
         [&] { route->m_boat.Clear(); }},
        {"1104 keeps the properties", HINT_PROPERTIES_SHOWN, [&] { return nullptr; },
         [&] { return std::vector<pf::Rect>{}; }, [&] { EXPECT_TRUE(view->m_keepProperties); }},
        {"1012 is not the view's", HINT_REFRESH_DESCRIPTION, [&] { return static_cast<CNavObject*>(a); },
         [&] { return std::vector<pf::Rect>{}; }, {}},
        {"an unknown code", 1999, [&] { return static_cast<CNavObject*>(a); },
         [&] { return std::vector<pf::Rect>{}; }, {}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        void* object = row.setUp();
        const std::vector<pf::Rect> got = Hint(row.hint, object);
        std::vector<pf::Rect> want = row.expect();
        // The stored extents are put through ClampRect first, as the recorded rectangles are
        // expected in clamped form.
        for (pf::Rect& r : want)
            r = pf::ClampRect(r);
        // Compares number, order and values. An empty list means that the hint repaints nothing.
        EXPECT_EQ(got, want);
        // Calling an empty std::function throws, so rows without a check are skipped.
        if (row.check)
            row.check();
    }
}

TEST_F(ChartViewHintTable, PredictorOffTurnsFollowPredictorIntoFollowBoatNeverIntoNone)
{
    // Each pair is the mode before the hint and the mode after it. Only the predictor mode
    // changes; a view that follows nothing does not start to follow the boat.
    const int cases[][2] = {{AUTOSCROLL_PREDICTOR, AUTOSCROLL_BOAT},
                            {AUTOSCROLL_BOAT, AUTOSCROLL_BOAT},
                            {AUTOSCROLL_NONE, AUTOSCROLL_NONE}};
    for (const auto& c : cases) {
        view->m_autoScroll = c[0];
        const std::vector<pf::Rect> rects = Hint(HINT_PREDICTOR_OFF, static_cast<CNavObject*>(m_boat));
        EXPECT_EQ(view->m_autoScroll, c[1]) << c[0];
        // Only the last rectangle is compared, so others may come before the whole client.
        EXPECT_EQ(rects.back(), view->ClientRect());
    }
}

TEST_F(ChartViewHintTable, TrackHintsGiveTheBoatWidenedToTheLastPointAndTheTrackRectangles)
{
    CChartBase& chart = *view->Chart();
    auto* track = g_pNavObjects->CreateNavObject<CNavTrack>();
    track->InitNew("T", m_boat->SelfRef());
    track->AppendPoint(chart.PointToLatLon({30, 20}));
    track->AppendPoint(chart.PointToLatLon({260, 180}));
    g_pNavObjects->UpdateAllForView(index);

    pf::Rect widened = Data(m_boat).m_extent;
    // The boat stands at pixel (120, 120) and the track's last point at (260, 180), so the
    // expected rectangle reaches from the boat's extent to that point.
    CCorvexView::ExtendRect(widened, 260, 180);
    // Were the point already inside the boat's extent, the next check would pass without any
    // widening.
    ASSERT_NE(widened, Data(m_boat).m_extent);
    EXPECT_EQ(Hint(HINT_TRACK_POINT_ADDED, static_cast<CNavObject*>(track)), std::vector<pf::Rect>{widened});

    auto* data = track->TrackViewData(index);
    // Planted numbers, so that this third rectangle can be told from the two extents before it.
    data->m_extentBeforeDrop = {5, 6, 70, 80};
    EXPECT_EQ(Hint(HINT_TRACK_POINTS_DROPPED, static_cast<CNavObject*>(track)),
              (std::vector<pf::Rect>{data->m_extent, data->m_prevExtent, data->m_extentBeforeDrop}));
}

// Each hint is sent with a null object, so the view has to judge by its own selection. The whole
// client is repainted whether the selection is kept or cleared.
TEST_F(ChartViewHintTable, ADeletionHintClearsADeletedSelectionAndKeepsALiveOne)
{
    const int deletions[] = {HINT_COLLECTION_DELETED, HINT_BOUNDARY_DELETED, HINT_TRACK_DELETED, HINT_MARK_DELETED,
                             HINT_OBJECT_REMOVED};
    for (int hint : deletions) {
        SCOPED_TRACE(hint);
        auto* gone = g_pNavObjects->CreateNavObject<CNavMark>();
        gone->InitNew(CNavObjRef(), view->Chart()->PointToLatLon({50, 50}), false);
        view->m_selection = a;
        EXPECT_EQ(Hint(hint, nullptr), std::vector<pf::Rect>{view->ClientRect()});
        EXPECT_EQ(view->m_selection.get(), a) << "not deleted: kept";
        view->m_selection = gone;
        // Deleted while still selected. Hint() then discards anything the deletion itself
        // invalidated.
        delete gone;
        EXPECT_EQ(Hint(hint, nullptr), std::vector<pf::Rect>{view->ClientRect()});
        EXPECT_EQ(view->m_selection.get(), nullptr);
    }
}

TEST_F(ChartViewHintTable, TheBoatMovedRepaintsOnlyWhatChanged)
{
    CChartBase& chart = *view->Chart();
    // Uses SetPosition, not SetPositionQuiet as in SetUp, so that the view hears of the move. The
    // first call depends on SetUp having drawn the boat at this same pixel, (120, 120).
    auto moved = [&](const pf::Point& to) {
        view->TakeInvalidated();
        m_boat->SetPosition(chart.PointToLatLon(to));
        return view->TakeInvalidated();
    };
    // The same pixel: nothing.
    EXPECT_TRUE(moved({120, 120}).empty());

    // Elsewhere: the boat's two extents.
    std::vector<pf::Rect> rects = moved({140, 110});
    EXPECT_EQ(rects, Extents(m_boat));

    // The boat-to-point tool: one rectangle over the boat's extents and the cursor.
    (void)Shown(*view);
    view->m_toolMode = 9;
    view->m_rubberEnd = {270, 30};
    rects = moved({150, 130});
    const pf::Rect& e = Data(m_boat).m_extent;
    const pf::Rect& p = Data(m_boat).m_prevExtent;
    // Right and bottom lie one past the last pixel: the cursor at (270, 30) counts as the
    // rectangle 270, 30, 271, 31, which is why 271 and 31 appear in the maxima.
    const pf::Rect want{std::min({e.left, p.left, 270}), std::min({e.top, p.top, 30}),
                        std::max({e.right, p.right, 271}), std::max({e.bottom, p.bottom, 31})};
    EXPECT_EQ(rects, std::vector<pf::Rect>{want});
    // With the tool left on, the next move would again be expected as one rectangle reaching to
    // the cursor.
    view->m_toolMode = kHandOverPointerTool;

    // The selected live track's extents first, then the boat's.
    (void)Shown(*view);
    m_boat->StartStopTrack(true, false, false, false, 0.0, 0, 0.0, false, 0);
    CNavTrack* track = m_boat->LiveTrack();
    ASSERT_TRUE(track);
    // The selection is what brings the track's extents into the expected list, ahead of the
    // boat's.
    view->m_selection = track;
    rects = moved({100, 90});
    EXPECT_EQ(rects, Join(Extents(track), Extents(m_boat)));
    view->m_selection = nullptr;
}

} // namespace
} // namespace helmora::test
