/*
 * Ties the lifetime of a vertex to that of its boundary from both sides. Deletion may start at the
 * mark, whose destructor calls the boundary's RemoveMark, or at the boundary, which calls
 * RemoveOwnerRef. Whichever side starts, m_boundary is cleared before the other step, so the two
 * never call each other in a circle. A move stores the position, then updates the boundary's legs,
 * then the view data.
 */
#include "model/objects/NavBoundaryMark.h"

#include "model/objects/NavCollectionBase.h"
#include "model/objects/NavObjectManager.h"
#include "model/core/UpdateHints.h"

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
        // Cleared first, since RemoveMark may delete the boundary and leave this reference
        // dangling.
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
    // Sent last, when the name and the geometry are both in place.
    if (rename)
        BroadcastUpdateHint(nullptr, HINT_OBJECT_RENAMED, static_cast<CNavObject*>(this));
}

void CNavBoundaryMark::Draw(int view, pf::Dc& dc, const pf::Rect& clip)
{
    DrawLabelsAndSymbol(view, dc, clip);
}

void CNavBoundaryMark::UpdateViewData(int view)
{
    auto lock = LockNavModel(); // the owner is read under the lock the geometry takes
    CNavCollectionBase* const owner = CollectionOf(m_boundary);
    UpdateMemberViewData(view, {&owner, 1});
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
    // A mark already in its destructor must not be deleted a second time, and a call from an
    // object other than its boundary is ignored.
    if (m_destroying || owner != m_boundary.m_pObject)
        return;
    m_boundary.Clear(); // its boundary is letting it go: no call back into it
    delete this;
}

void CNavBoundaryMark::AddOwnerRef(CNavObject*) {}

// Changes only the back reference; MergeInto has already moved the entry to the other collection's
// list.
void CNavBoundaryMark::ReplaceOwner(CNavObject* from, CNavObject* to)
{
    if (m_boundary.m_pObject == from)
        m_boundary = CNavObjRef(to);
}

void CNavBoundaryMark::SetPositionQuiet(const LatLon& position)
{
    StorePosition(position);
    // The legs read the stored position, and their label widths depend on the new distance and
    // bearing, so this stands between the two other steps.
    if (CNavCollectionBase* boundary = CollectionOf(m_boundary))
        boundary->UpdateLegsOfMark(this);
    UpdateViewDataAll();
}
