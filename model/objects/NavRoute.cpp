/*
 * Keeps an ordered list of marks that the boat can follow, linked from both sides: the boat holds
 * its active route, and the route holds m_boat, which IsActive tests. Changes to the list go
 * through the base class and then RenumberPoints, so that automatic names match the places.
 * Activate releases the boat's earlier route before taking over; Deactivate undoes both links and
 * brings back the inactive colour.
 */
#include "model/objects/NavRoute.h"

#include <algorithm>

#include "model/objects/NavMark.h"
#include "model/objects/NavObjectManager.h"
#include "model/vessel/NavVesselLink.h"
#include "model/core/UpdateHints.h"
#include "platform/core/Text.h"

PF_IMPLEMENT_DYNCREATE(CNavRoute, CNavCollectionBase)

namespace {

pf::COLORREF ManagerRouteColor()
{
    return g_pNavObjects ? g_pNavObjects->m_routeColor : 0x000000;
}

pf::COLORREF ManagerActiveRouteColor()
{
    return g_pNavObjects ? g_pNavObjects->m_activeRouteColor : 0x30FF00;
}

} // namespace

CNavRoute::CNavRoute() : m_activeColor(ManagerActiveRouteColor()), m_inactiveColor(ManagerRouteColor())
{
    m_type = NAV_TYPE_ROUTE;
    m_lockState = LOCK_STATE_MOVABLE;
    m_color = m_inactiveColor;
    m_penWidth = 2;
}

CNavRoute::~CNavRoute()
{
    m_destroying = true;
    // Either link alone is enough to need releasing. It happens while the marks still exist,
    // because Deactivate also deactivates the boat's active mark.
    if (INavVesselLink* boat = g_pBoat.load(); boat && (IsActive() || boat->ActiveRoute() == this))
        Deactivate(boat);
    UnregisterSelf();
    ReleaseMarks();
}

pf::COLORREF CNavRoute::DefaultColor() const
{
    return IsActive() ? ManagerActiveRouteColor() : ManagerRouteColor();
}

void CNavRoute::SetColor(pf::COLORREF color)
{
    CNavCollectionBase::SetColor(color);
    // Remembered for the current state only, so the other colour comes back when the route is next
    // activated or deactivated.
    if (IsActive())
        m_activeColor = m_color;
    else
        m_inactiveColor = m_color;
}

void CNavRoute::ResolveReferences()
{
    CNavCollectionBase::ResolveReferences();
    if (g_pNavObjects)
        g_pNavObjects->ResolveRef(m_boat);
}

void CNavRoute::InsertMark(CNavMarkBase* mark, InsertPlace place, const CNavMarkBase* after)
{
    CNavCollectionBase::InsertMark(mark, place, after);
    RenumberPoints();
}

void CNavRoute::InsertMarkAt(CNavMarkBase* mark, int index)
{
    CNavCollectionBase::InsertMarkAt(mark, index);
    RenumberPoints();
}

bool CNavRoute::RemoveMark(CNavMarkBase* mark, bool deleteWhenEmpty)
{
    if (m_destroying)
        return CNavCollectionBase::RemoveMark(mark, deleteWhenEmpty);
    // True means the route has been deleted, so nothing of it may be touched afterwards.
    if (CNavCollectionBase::RemoveMark(mark, deleteWhenEmpty))
        return true;
    if (MarkCount() <= 1) {
        delete this;
        BroadcastUpdateHint(nullptr, HINT_COLLECTION_DELETED, nullptr);
        return true;
    }
    RenumberPoints();
    return false;
}

void CNavRoute::RemoveMarkAt(int index)
{
    CNavCollectionBase::RemoveMarkAt(index);
    RenumberPoints();
}

void CNavRoute::Reverse()
{
    CNavCollectionBase::Reverse();
    RenumberPoints();
}

void CNavRoute::AfterMerge()
{
    RenumberPoints();
}

void CNavRoute::RenumberPoints()
{
    for (int k = 1; k <= MarkCount(); ++k) {
        auto* mark = dynamic_cast<CNavMark*>(MarkAt(k - 1));
        // Skipped marks still use up their number: if the second of three is user-named, the
        // others become 001 and 003. A mark with a second owner keeps its name, as it could have a
        // different place in each.
        if (!mark || mark->m_userNamed || mark->OwnerCount() != 1)
            continue;
        mark->m_routePointNumber = k;
        const std::string name = pf::Format("%.3d", k);
        if (mark->m_name == name)
            continue;
        mark->Rename(name);
        mark->UpdateViewDataAll();
        BroadcastUpdateHint(nullptr, HINT_OBJECT_RENAMED, static_cast<CNavObject*>(mark));
    }
}

void CNavRoute::Activate(INavVesselLink* boat, int index)
{
    if (!boat)
        return;
    // Must come before SetActiveRoute(this), since Deactivate sets the boat's active route to
    // null. Activating the route already followed passes through here too.
    if (CNavRoute* previous = boat->ActiveRoute())
        previous->Deactivate(boat);
    boat->SetActiveRoute(this);
    m_boat = CNavObjRef(&boat->VesselObject());
    // With 5 marks, index 9 selects mark 4 and -1 selects mark 0; an empty route becomes active
    // without a target mark.
    if (const int n = MarkCount(); n > 0)
        if (CNavMarkBase* mark = MarkAt(std::clamp(index, 0, n - 1)))
            mark->Activate(boat);
    m_penWidth = 2;
    m_color = m_activeColor;
    FollowDefaultColor(ManagerActiveRouteColor());
    if (m_pen)
        m_pen = pf::Pen::Solid(m_penWidth, m_color);
    BroadcastUpdateHint(nullptr, HINT_OBJECT_ACTIVATED, static_cast<CNavObject*>(this));
}

void CNavRoute::Deactivate(INavVesselLink* boat)
{
    INavVesselLink* current = g_pBoat.load();
    if (!current)
        return;
    if (!boat)
        boat = current;
    const bool followed = boat->ActiveRoute() == this;
    // A late request for a route the boat no longer follows changes nothing: it must not
    // take the boat's new target away.
    if (!followed && !IsActive())
        return;
    // When only m_boat was still set, the boat may be following something else, so its mark and
    // route are left as they are.
    if (followed) {
        if (CNavMarkBase* mark = boat->ActiveMark())
            mark->Deactivate(boat);
        boat->SetActiveRoute(nullptr);
    }
    m_boat.Clear();
    m_penWidth = 2;
    m_color = m_inactiveColor;
    FollowDefaultColor(ManagerRouteColor());
    if (m_pen)
        m_pen = pf::Pen::Solid(m_penWidth, m_color);
    BroadcastUpdateHint(nullptr, HINT_OBJECT_DEACTIVATED, static_cast<CNavObject*>(this));
}
