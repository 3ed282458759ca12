/*
 * Makes a mark the boat's steering target, starting from the boat's present position. Activate
 * clears the old mark and route first, then sets the leg start, then links; Deactivate and the
 * destructor both release the boat through UnlinkFromBoat. Geometry and hit testing come from the
 * base's symbol helpers.
 */
#include "model/objects/NavMOB.h"

#include "model/objects/NavObjectManager.h"
#include "model/objects/NavRoute.h"
#include "model/vessel/NavVesselLink.h"
#include "model/core/UpdateHints.h"

PF_IMPLEMENT_DYNCREATE(CNavMOB, CNavMarkBase)

CNavMOB::CNavMOB()
{
    m_type = NAV_TYPE_MOB;
    m_lockState = LOCK_STATE_MOVABLE;
    m_symbol = 19;
}

CNavMOB::~CNavMOB()
{
    m_destroying = true;
    if (INavVesselLink* boat = g_pBoat.load(); boat && !m_linkedBoat.IsEmpty())
        UnlinkFromBoat(boat);
    UnregisterSelf();
}

void CNavMOB::InitNew(const LatLon& position)
{
    PlaceAt(position);
    CreateViewDataAll();
    if (m_name != kInitialName)
        Rename(kInitialName);
    // Centring measures the current name, so it has to follow the renaming and precede the
    // geometry.
    CenterNameLabel();
    UpdateViewDataAll();
}

void CNavMOB::Draw(int view, pf::Dc& dc, const pf::Rect& clip)
{
    DrawLabelsAndSymbol(view, dc, clip);
}

void CNavMOB::UpdateViewData(int view)
{
    auto lock = LockNavModel();
    // A null record means that the view has no geometry to extend.
    if (CNavMarkViewData* r = ComputeSymbolGeometry(view))
        TakeInLinkedBoat(view, *r);
}

bool CNavMOB::HitTest(int view, pf::Point point)
{
    return SymbolBoxHit(view, point);
}

void CNavMOB::Activate(INavVesselLink* boat)
{
    if (!boat)
        return;
    m_arrived = false;
    if (CNavMarkBase* current = boat->ActiveMark(); current && current != this)
        current->Deactivate(boat);
    if (CNavRoute* route = boat->ActiveRoute())
        route->Deactivate(boat);
    // When the mark is already the target, the leg restarts at the boat and no activation hint is
    // sent.
    const bool already = IsActiveFor(boat);
    boat->SetLegStart(boat->VesselPosition());
    if (already) {
        boat->UpdateNavigation();
        boat->ResumeArrivalWatch();
        return;
    }
    LinkToBoat(*boat);
    boat->ResumeArrivalWatch();
    BroadcastUpdateHint(nullptr, HINT_OBJECT_ACTIVATED, static_cast<CNavObject*>(this));
}

void CNavMOB::Deactivate(INavVesselLink* boat)
{
    INavVesselLink* current = g_pBoat.load();
    if (!current)
        return;
    // A null argument stands for the current global boat.
    UnlinkFromBoat(boat ? boat : current);
}
