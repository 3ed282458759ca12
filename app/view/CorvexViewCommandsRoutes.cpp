// The chart view: the commands that edit a route, boundary or range/bearing line: marks
// inserted and appended, the join tools, Split, Reverse, and a mark taken out of its routes.
//
// Marks are moved by their place in a collection, never by identity: a mark may stand twice
// in one route (a round trip) and in several routes at once.
#include "app/view/CorvexView.h"
#include "app/view/CorvexViewCommandSupport.h"

#include "model/core/MessageBox.h"
#include "model/core/UpdateHints.h"
#include "model/objects/NavBoundary.h"
#include "model/objects/NavBoundaryMark.h"
#include "model/objects/NavCollectionBase.h"
#include "model/objects/NavMark.h"
#include "model/objects/NavMarkBase.h"
#include "model/objects/NavObjectManager.h"
#include "model/objects/NavRangeBearing.h"
#include "model/objects/NavRangeBearingMark.h"
#include "model/objects/NavRoute.h"
#include "platform/widgets/Beep.h"
#include "platform/widgets/Cursors.h"
#include "platform/widgets/MouseCapture.h"

#include <algorithm>
#include <string>
#include <vector>

namespace {

// Tools and their cursors that the commands start.
constexpr int kRouteTool = 3;
constexpr int kBoundaryTool = 7;
constexpr int kJoinToStartTool = 12;
constexpr int kJoinToEndTool = 13;
constexpr std::uint32_t kRouteCursor = 141;
constexpr std::uint32_t kBoundaryCursor = 188;
constexpr std::uint32_t kJoinCursor = 281;

constexpr const char* kSplitPrefix = "2nd Part of - ";

} // namespace

// --- marks in a collection ------------------------------------------------------------------

void CCorvexView::OnInsertMark()
{
    CNavObject* object = LiveSelection(m_selection);
    if (!object || !m_chart || !g_pNavObjects)
        return;
    const LatLon position = m_chart->PointToLatLon(m_lastRightClick);
    CNavMarkBase* made = nullptr;
    if (auto* route = dynamic_cast<CNavRoute*>(object)) {
        auto* mark = g_pNavObjects->CreateNavObject<CNavMark>();
        if (!mark)
            return;
        mark->InitNew(CNavObjRef(route), position, false);
        route->InsertMark(mark, CNavCollectionBase::InsertPlace::After, m_hitLegStart);
        made = mark;
    } else if (auto* boundary = dynamic_cast<CNavBoundary*>(object)) {
        auto* mark = g_pNavObjects->CreateNavObject<CNavBoundaryMark>();
        if (!mark)
            return;
        mark->InitNew(CNavObjRef(boundary), position);
        boundary->InsertMark(mark, CNavCollectionBase::InsertPlace::After, m_hitLegStart);
        made = mark;
    } else {
        return;
    }
    BroadcastUpdateHint(nullptr, HINT_OBJECT_CREATED, static_cast<CNavObject*>(made));
}

void CCorvexView::OnAppendMark()
{
    if (m_construction)
        return;
    auto* collection = dynamic_cast<CNavCollectionBase*>(LiveSelection(m_selection));
    const bool route = dynamic_cast<CNavRoute*>(collection) != nullptr;
    if (!collection || (!route && !dynamic_cast<CNavBoundary*>(collection)))
        return;
    m_skipNamePromptOnce = true;
    // The Route or Boundary tool's setup, taken directly: its command toggles, and would
    // give the Pointer tool when the tool is already the current one.
    InvalidateObject(collection);
    m_selection = nullptr;
    m_toolMode = route ? kRouteTool : kBoundaryTool;
    const QCursor cursor = pf::LoadCursor(route ? kRouteCursor : kBoundaryCursor);
    for (QCursor& c : m_cursors)
        c = cursor;
    m_construction = nullptr;
    m_rubberBand = false;
    pf::MouseCapture::ReleaseIfOwner(this);
    SetEdgeScroll(0);

    setCursor(m_cursors[0]);
    m_construction = collection;
    // From where the cursor is now: a line to an old point would show until the first move.
    const QPoint here = mapFromGlobal(QCursor::pos());
    m_rubberEnd = {here.x(), here.y()};
    m_rubberBand = true;
    pf::MouseCapture::SetCapture(this, [this] { SetEdgeScroll(0); });
}

void CCorvexView::OnJoinToStart()
{
    const QCursor cursor = pf::LoadCursor(kJoinCursor);
    for (QCursor& c : m_cursors)
        c = cursor;
    m_toolMode = kJoinToStartTool;
    setCursor(m_cursors[0]);
    pf::MouseCapture::SetCapture(this, [this] { SetEdgeScroll(0); });
}

void CCorvexView::OnJoinToEnd()
{
    const QCursor cursor = pf::LoadCursor(kJoinCursor);
    for (QCursor& c : m_cursors)
        c = cursor;
    m_toolMode = kJoinToEndTool;
    setCursor(m_cursors[0]);
    pf::MouseCapture::SetCapture(this, [this] { SetEdgeScroll(0); });
}

// --- split ----------------------------------------------------------------------------------

void CCorvexView::OnSplitRoute()
{
    auto* route = dynamic_cast<CNavRoute*>(LiveSelection(m_selection));
    if (!route || !g_pNavObjects)
        return;
    const int n = route->MarkCount();
    if (n <= 2) {
        MessageBoxScope box(*this);
        FormattedMessageBox("Not Enough Waypoints to Split Route", MB_OK, "%s",
                            "Cannot split a route which contains only two waypoints.");
        return;
    }
    // The clicked leg by the route's entries: its start followed by its end (a mark listed
    // twice names two places), else the start's first entry.
    int k = 0;
    for (int i = 0; i + 1 < n && m_hitLegStart; ++i)
        if (route->MarkAt(i) == m_hitLegStart && (!m_hitLegEnd || route->MarkAt(i + 1) == m_hitLegEnd)) {
            k = i + 1;
            break;
        }
    if (k == 0 && m_hitLegStart && route->IndexOf(m_hitLegStart) >= 0 && route->IndexOf(m_hitLegStart) < n - 1)
        k = route->IndexOf(m_hitLegStart) + 1;
    if (k == 0) {
        // Reached without a leg: moving every mark would leave an empty route.
        pf::MessageBeep(pf::BeepKind::Warning);
        return;
    }
    const CNavObjRef routeRef(route);
    const std::string newName = kSplitPrefix + route->m_name;
    auto* second = g_pNavObjects->CreateNavObject<CNavRoute>();
    if (!second)
        return;
    {
        auto lock = LockNavModel();
        second->m_name = newName;
    }

    if (k == 1) {
        DeleteUnderLock(second);
        BroadcastUpdateHint(nullptr, HINT_COLLECTION_DELETED, nullptr);
        int answer;
        {
            MessageBoxScope box(*this);
            answer = FormattedMessageBox(
                "Two or More Marks Required", MB_OKCANCEL, "%s",
                "The first part of the split route has only one waypoint in it. A route must have at least two "
                "waypoints. Choose <OK> to continue and the first portion of the route will be deleted. Choose "
                "<Cancel> to cancel the splitting of this route.");
        }
        if (answer != IDOK || !g_pNavObjects->IsLiveObject(routeRef))
            return;
        pf::WaitCursor wait;
        // The first entry goes, not the mark: a mark object's destructor would take it out
        // of every route. The mark goes only when nothing else holds it and it is not kept.
        CNavMarkBase* first = route->MarkAt(0);
        route->RemoveMarkAt(0);
        if (first && !route->Contains(first))
            first->RemoveOwnerRef(route);
        SetHitLeg(nullptr, nullptr);
        route->Rename(kSplitPrefix + route->m_name);
        route->UpdateViewDataAll();
        BroadcastUpdateHint(nullptr, 0, nullptr);
        return;
    }
    if (k == n - 1) {
        int answer;
        {
            MessageBoxScope box(*this);
            answer = FormattedMessageBox(
                "Two or More Marks Required", MB_OKCANCEL, "%s",
                "A route must have at least two waypoints and splitting this route here will cause the second "
                "portion to have only one waypoint left. Choose <OK> to continue and the second portion of the "
                "route will be deleted. Choose <Cancel> to cancel the splitting of this route.");
        }
        if (answer != IDOK || !g_pNavObjects->IsLiveObject(routeRef)) {
            DeleteUnderLock(second);
            BroadcastUpdateHint(nullptr, HINT_COLLECTION_DELETED, nullptr);
            return;
        }
    }

    pf::WaitCursor wait;
    InvalidateObject(route);
    // The entries after k, taken from the end back, go to the new route in their order;
    // by position, so that a mark listed twice keeps its place in the first part.
    std::vector<CNavMarkBase*> moved;
    for (int i = route->MarkCount() - 1; i >= k; --i) {
        moved.push_back(route->MarkAt(i));
        route->RemoveMarkAt(i);
    }
    std::reverse(moved.begin(), moved.end());
    for (CNavMarkBase* mark : moved) {
        if (!mark)
            continue;
        second->InsertMark(mark);
        mark->AddOwnerRef(second);
    }
    // A mark drops the first route only when no entry of it is left there (never another
    // route's ownership).
    for (CNavMarkBase* mark : moved)
        if (mark && !route->Contains(mark))
            mark->RemoveOwnerRef(route);
    route->RenumberPoints();
    second->RenumberPoints();
    for (CNavMarkBase* mark : moved)
        if (mark)
            mark->UpdateViewDataAll();

    SetHitLeg(nullptr, nullptr);
    if (second->MarkCount() < 2) {
        DeleteUnderLock(second);
        BroadcastUpdateHint(nullptr, HINT_COLLECTION_DELETED, nullptr);
    }
    if (route->MarkCount() < 2) {
        if (m_selection.get() == route)
            m_selection = nullptr;
        DeleteUnderLock(route);
        BroadcastUpdateHint(nullptr, HINT_COLLECTION_DELETED, nullptr);
    }
    BroadcastUpdateHint(nullptr, 0, nullptr);
}

// --- reverse --------------------------------------------------------------------------------

void CCorvexView::OnReverseRoute()
{
    auto* route = dynamic_cast<CNavRoute*>(LiveSelection(m_selection));
    if (!route)
        return;
    InvalidateObject(route);
    route->Reverse();
    BroadcastUpdateHint(nullptr, HINT_ROUTE_REVERSED, static_cast<CNavObject*>(route));
}

void CCorvexView::OnReverseRangeBearing()
{
    CNavObject* object = LiveSelection(m_selection);
    auto* line = dynamic_cast<CNavRangeBearing*>(object);
    if (auto* end = dynamic_cast<CNavRangeBearingMark*>(object))
        line = dynamic_cast<CNavRangeBearing*>(end->m_line.m_pObject);
    if (!line || line->MarkCount() < 2)
        return;
    for (int i = 0; i < line->MarkCount(); ++i)
        if (!dynamic_cast<CNavRangeBearingMark*>(line->MarkAt(i))) {
            // Anchored on the boat: its first point stays the boat.
            pf::MessageBeep(pf::BeepKind::Warning);
            return;
        }
    InvalidateObject(line);
    {
        auto lock = LockNavModel();
        std::rotate(line->m_marks.begin(), line->m_marks.begin() + 1, line->m_marks.end());
        line->MarkAt(0)->m_symbol = CNavRangeBearingMark::kFirstEndSymbol;
        line->MarkAt(line->MarkCount() - 1)->m_symbol = CNavRangeBearingMark::kSecondEndSymbol;
        line->RecomputeLegs();
    }
    for (int i = 0; i < line->MarkCount(); ++i)
        line->MarkAt(i)->UpdateViewDataAll();
    line->UpdateViewDataAll();
    BroadcastUpdateHint(nullptr, HINT_REFRESH_ALL, nullptr);
}

// --- routes of a mark --------------------------------------------------------------------

void CCorvexView::OnRemoveFromRoutes()
{
    auto* mark = dynamic_cast<CNavMark*>(LiveSelection(m_selection));
    if (!mark)
        return;
    mark->m_keep = true;
    // Each pass takes the first owner out; RemoveOwnerRef compares addresses only, so it is
    // safe after the route deleted itself, and the loop ends when no owner is left.
    while (!mark->m_owners.empty()) {
        CNavObject* owner = mark->m_owners.front().m_pObject;
        if (auto* collection = dynamic_cast<CNavCollectionBase*>(owner))
            collection->RemoveMark(mark, true);
        if (owner)
            mark->RemoveOwnerRef(owner);
        else
            mark->m_owners.pop_front();
    }
    mark->UpdateViewDataAll();
    InvalidateObjectRect(nullptr);
    UpdateWindowNow();
    // Other windows and the PlanBook drop the mark from the routes they show.
    BroadcastUpdateHint(nullptr, HINT_MARK_DELETED, nullptr);
}
