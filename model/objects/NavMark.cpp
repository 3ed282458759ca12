#include "model/objects/NavMark.h"

#include <vector>

#include "model/core/AppSettings.h"
#include "model/objects/NavCollectionBase.h"
#include "model/objects/NavObjectManager.h"
#include "model/objects/NavRoute.h"
#include "model/vessel/NavVesselLink.h"
#include "model/core/UpdateHints.h"
#include "platform/core/Text.h"

PF_IMPLEMENT_DYNCREATE(CNavMark, CNavMarkBase)

int CNavMark::DefaultSymbol()
{
    if (!g_pSettings)
        return 0;
    const int symbol = pf::AtoI(g_pSettings->Value(AppSetting::DefaultMarkIconIndex));
    return symbol < 0 || symbol > 18 ? 0 : symbol;
}

CNavMark::CNavMark()
{
    m_type = NAV_TYPE_MARK;
    m_lockState = LOCK_STATE_MOVABLE;
    m_symbol = DefaultSymbol();
}

CNavMark::~CNavMark()
{
    m_destroying = true;
    if (INavVesselLink* boat = g_pBoat.load(); boat && !m_linkedBoat.IsEmpty())
        UnlinkFromBoat(boat);
    // Each owner lets the mark go and may delete itself; its entry is taken first, so that
    // nothing here touches an owner after it answered.
    while (!m_owners.empty()) {
        CNavObject* owner = m_owners.front().m_pObject;
        m_owners.pop_front();
        if (owner)
            static_cast<CNavCollectionBase*>(owner)->RemoveMark(this, true);
    }
    UnregisterSelf();
}

void CNavMark::InitNew(const CNavObjRef& owner, const LatLon& position, bool keep)
{
    PlaceAt(position);
    m_keep = keep;
    if (keep)
        m_userNamed = true;
    CreateViewDataAll();
    bool renamed = false;
    if (!owner.IsEmpty() && owner.m_pObject) {
        AddOwnerRef(owner.m_pObject);
    } else if (m_name != "Mark") {
        Rename("Mark");
        renamed = true;
    }
    // The label is centred before the geometry is computed, so that the first geometry
    // already holds the label where it is drawn.
    CenterNameLabel();
    UpdateViewDataAll();
    if (renamed)
        BroadcastUpdateHint(nullptr, HINT_OBJECT_RENAMED, static_cast<CNavObject*>(this));
}

void CNavMark::Draw(int view, pf::Dc& dc, const pf::Rect& clip)
{
    const CNavMarkViewData* r = MarkViewData(view);
    if (!r || !pf::RectsMeet(r->m_box, clip))
        return;
    DrawLabels(*r, dc);
    DrawSymbol(*r, dc);
}

void CNavMark::UpdateViewData(int view)
{
    auto lock = LockNavModel(); // the owners are read under the lock the geometry takes
    std::vector<CNavCollectionBase*> owners;
    owners.reserve(m_owners.size());
    for (const CNavObjRef& ref : m_owners)
        owners.push_back(static_cast<CNavCollectionBase*>(ref.m_pObject));
    UpdateMemberViewData(view, owners);
}

void CNavMark::ResolveReferences()
{
    CNavMarkBase::ResolveReferences();
    if (g_pNavObjects)
        for (CNavObjRef& ref : m_owners)
            g_pNavObjects->ResolveRef(ref);
}

bool CNavMark::HitTest(int view, pf::Point point)
{
    const CNavMarkViewData* r = MarkViewData(view);
    return r && r->m_box.PtInRect(point);
}

bool CNavMark::IsOwnedBy(const CNavObject* owner) const
{
    for (const CNavObjRef& ref : m_owners)
        if (ref.m_pObject == owner)
            return true;
    return false;
}

void CNavMark::RemoveOwnerRef(CNavObject* owner)
{
    // The owner is compared by address only: it may be gone already (a route that deleted
    // itself tells its last marks afterwards), and is never dereferenced here.
    for (auto it = m_owners.begin(); it != m_owners.end();) {
        if (it->m_pObject != owner) {
            ++it;
            continue;
        }
        if (!m_keep && m_owners.size() == 1 && !m_destroying) {
            m_owners.erase(it); // so that the destructor does not call back into the owner
            delete this;
            return;
        }
        it = m_owners.erase(it);
    }
}

void CNavMark::AddOwnerRef(CNavObject* owner)
{
    if (!owner || IsOwnedBy(owner))
        return;
    m_owners.push_back(CNavObjRef(owner));
    if (!m_userNamed && m_owners.size() == 1) {
        const auto* collection = dynamic_cast<const CNavCollectionBase*>(owner);
        m_routePointNumber = collection ? collection->MarkCount() : 0;
        Rename(pf::Format("%.3d", m_routePointNumber));
    }
}

void CNavMark::ReplaceOwner(CNavObject* from, CNavObject* to)
{
    const bool ownedByTarget = IsOwnedBy(to);
    for (auto it = m_owners.begin(); it != m_owners.end();) {
        if (it->m_pObject != from) {
            ++it;
        } else if (ownedByTarget) {
            it = m_owners.erase(it); // each owner once
        } else {
            *it = CNavObjRef(to);
            ++it;
        }
    }
}

void CNavMark::Activate(INavVesselLink* boat)
{
    if (!boat)
        return;
    m_arrived = false;
    // A route the mark is not on stops being followed (which also lets its mark go); the
    // boat's other target goes.
    if (CNavRoute* route = boat->ActiveRoute(); route && !IsOwnedBy(route))
        route->Deactivate(boat);
    if (CNavMarkBase* current = boat->ActiveMark(); current && current != this)
        current->Deactivate(boat);
    const bool already = IsActiveFor(boat);

    // On the active route the leg starts at the mark before this one.
    const CNavMarkBase* legStart = nullptr;
    if (CNavRoute* route = boat->ActiveRoute()) {
        for (int i = 0; i < route->MarkCount(); ++i) {
            CNavMarkBase* m = route->MarkAt(i);
            if (m == this)
                break;
            legStart = m;
        }
        if (!route->Contains(this))
            legStart = nullptr;
    }
    boat->SetLegStart(legStart ? legStart->GetPosition() : boat->VesselPosition());
    if (already) {
        // Activated again: arrival is armed again, the leg follows; no change to announce.
        boat->UpdateNavigation();
        boat->ResumeArrivalWatch();
        return;
    }
    LinkToBoat(*boat);
    BroadcastUpdateHint(nullptr, HINT_OBJECT_ACTIVATED, static_cast<CNavObject*>(this));
    boat->ResumeArrivalWatch();
}

void CNavMark::Deactivate(INavVesselLink* boat)
{
    INavVesselLink* current = g_pBoat.load();
    if (!current)
        return;
    UnlinkFromBoat(boat ? boat : current);
}

void CNavMark::SetPositionQuiet(const LatLon& position)
{
    StorePosition(position);
    // The legs first, so that the geometry measures the new leg labels.
    for (const CNavObjRef& ref : m_owners)
        if (ref.m_pObject)
            static_cast<CNavCollectionBase*>(ref.m_pObject)->UpdateLegsOfMark(this);
    UpdateViewDataAll();
}
