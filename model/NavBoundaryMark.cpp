#include "model/NavBoundaryMark.h"

#include <vector>

#include "model/NavCollectionBase.h"
#include "model/NavObjectManager.h"
#include "model/UpdateHints.h"

PF_IMPLEMENT_DYNCREATE(CNavBoundaryMark, CNavMarkBase)

namespace {

CNavCollectionBase* CollectionOf(const CNavObjRef& ref)
{
    return static_cast<CNavCollectionBase*>(ref.m_pObject);
}

} // namespace

CNavBoundaryMark::CNavBoundaryMark()
{
    m_type = NAV_TYPE_BOUNDARY_MARK;
    m_lockState = LOCK_STATE_MOVABLE;
    m_symbol = 18;
    m_labelFlags = 0;
}

CNavBoundaryMark::~CNavBoundaryMark()
{
    m_destroying = true;
    if (CNavCollectionBase* boundary = CollectionOf(m_boundary)) {
        m_boundary.Clear();
        boundary->RemoveMark(this, true); // may delete the boundary
    }
    UnregisterSelf();
}

void CNavBoundaryMark::InitNew(const CNavObjRef& boundary, const LatLon& position)
{
    m_boundary = boundary;
    PlaceAt(position);
    CreateViewDataAll();
    const bool rename = m_name != "Boundary Mark";
    if (rename)
        Rename("Boundary Mark");
    UpdateViewDataAll();
    if (rename)
        BroadcastUpdateHint(nullptr, HINT_OBJECT_RENAMED, static_cast<CNavObject*>(this));
}

void CNavBoundaryMark::Draw(int view, pf::Dc& dc, const pf::Rect& clip)
{
    const CNavMarkViewData* r = MarkViewData(view);
    if (!r || !pf::RectsMeet(r->m_extent, clip))
        return;
    DrawLabels(*r, dc);
    DrawSymbol(*r, dc);
}

void CNavBoundaryMark::UpdateViewData(int view)
{
    auto lock = LockNavModel();
    CNavMarkViewData* r = ComputeSymbolGeometry(view);
    if (!r)
        return;
    TakeInLinkedBoat(view, *r);
    CNavCollectionBase* boundary = CollectionOf(m_boundary);
    if (!boundary)
        return;
    std::vector<CNavMarkBase*> neighbours;
    boundary->TakeInNeighbours(this, view, r->m_extent, neighbours);
    if (!m_updateNeighbours)
        return;
    for (CNavMarkBase* n : neighbours) {
        if (n == this)
            continue;
        n->m_updateNeighbours = false;
        n->UpdateViewData(view);
        n->m_updateNeighbours = true;
    }
    if (!(g_pNavObjects && g_pNavObjects->UpdatingAllForView()))
        boundary->UpdateViewData(view);
}

void CNavBoundaryMark::ResolveReferences()
{
    CNavMarkBase::ResolveReferences();
    if (g_pNavObjects)
        g_pNavObjects->ResolveRef(m_boundary);
}

bool CNavBoundaryMark::HitTest(int view, pf::Point point)
{
    return SymbolBoxHit(view, point);
}

void CNavBoundaryMark::RemoveOwnerRef(CNavObject* owner)
{
    if (m_destroying || owner != m_boundary.m_pObject)
        return;
    m_boundary.Clear(); // its boundary is letting it go: no call back into it
    delete this;
}

void CNavBoundaryMark::AddOwnerRef(CNavObject*) {}

void CNavBoundaryMark::ReplaceOwner(CNavObject* from, CNavObject* to)
{
    if (m_boundary.m_pObject == from)
        m_boundary = CNavObjRef(to);
}

void CNavBoundaryMark::SetPositionQuiet(const LatLon& position)
{
    StorePosition(position);
    if (CNavCollectionBase* boundary = CollectionOf(m_boundary))
        boundary->UpdateLegsOfMark(this);
    UpdateViewDataAll();
}

void CNavBoundaryMark::SetPosition(const LatLon& position)
{
    SetPositionQuiet(position);
    BroadcastUpdateHint(nullptr, HINT_OBJECT_MOVED, static_cast<CNavObject*>(this));
    if (!m_linkedBoat.IsEmpty())
        UpdateLinkedBoat();
}
