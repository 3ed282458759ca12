#include "model/objects/NavRangeBearingMark.h"

#include "model/objects/NavCollectionBase.h"
#include "model/objects/NavObjectManager.h"
#include "model/core/UpdateHints.h"

PF_IMPLEMENT_DYNCREATE(CNavRangeBearingMark, CNavMarkBase)

namespace {

CNavCollectionBase* CollectionOf(const CNavObjRef& ref)
{
    return static_cast<CNavCollectionBase*>(ref.m_pObject);
}

} // namespace

CNavRangeBearingMark::CNavRangeBearingMark()
{
    m_type = NAV_TYPE_RANGE_BEARING_MARK;
    m_lockState = LOCK_STATE_MOVABLE;
    m_symbol = kSecondEndSymbol;
    m_labelFlags = 0;
}

CNavRangeBearingMark::~CNavRangeBearingMark()
{
    m_destroying = true;
    if (CNavCollectionBase* line = CollectionOf(m_line)) {
        m_line.Clear();
        line->RemoveMark(this, true); // deletes the line and its other end
    }
    UnregisterSelf();
}

void CNavRangeBearingMark::InitNew(const LatLon& position)
{
    PlaceAt(position);
    CreateViewDataAll();
    const bool rename = m_name != "Range/Bearing Mark";
    if (rename)
        Rename("Range/Bearing Mark");
    UpdateViewDataAll();
    if (rename)
        BroadcastUpdateHint(nullptr, HINT_OBJECT_RENAMED, static_cast<CNavObject*>(this));
}

void CNavRangeBearingMark::Draw(int view, pf::Dc& dc, const pf::Rect& clip)
{
    DrawLabelsAndSymbol(view, dc, clip);
}

void CNavRangeBearingMark::UpdateViewData(int view)
{
    auto lock = LockNavModel(); // the owner is read under the lock the geometry takes
    CNavCollectionBase* const owner = CollectionOf(m_line);
    UpdateMemberViewData(view, {&owner, 1});
}

void CNavRangeBearingMark::ResolveReferences()
{
    CNavMarkBase::ResolveReferences();
    if (g_pNavObjects)
        g_pNavObjects->ResolveRef(m_line);
}

bool CNavRangeBearingMark::HitTest(int view, pf::Point point)
{
    return SymbolBoxHit(view, point);
}

void CNavRangeBearingMark::RemoveOwnerRef(CNavObject* owner)
{
    {
        // The line's other end may be the boat, whose geometry workers read under the lock.
        auto lock = LockNavModel();
        if (m_destroying || owner != m_line.m_pObject)
            return;
        m_line.Clear();
    }
    delete this;
}

void CNavRangeBearingMark::AddOwnerRef(CNavObject* owner)
{
    auto* line = dynamic_cast<CNavCollectionBase*>(owner);
    if (!line)
        return;
    auto lock = LockNavModel(); // the owner and the symbols are read by the geometry under it
    m_line = CNavObjRef(owner);
    // The first range/bearing mark of the line shows symbol 20, every later one 21 (the
    // strip has no further end symbols).
    int ends = 0;
    bool listed = false;
    for (int i = 0; i < line->MarkCount(); ++i)
        if (auto* end = dynamic_cast<CNavRangeBearingMark*>(line->MarkAt(i))) {
            end->m_symbol = ends == 0 ? kFirstEndSymbol : kSecondEndSymbol;
            listed = listed || end == this;
            ++ends;
        }
    if (!listed)
        m_symbol = ends == 0 ? kFirstEndSymbol : kSecondEndSymbol;
}

void CNavRangeBearingMark::ReplaceOwner(CNavObject* from, CNavObject* to)
{
    auto lock = LockNavModel();
    if (m_line.m_pObject == from)
        m_line = CNavObjRef(to);
}

void CNavRangeBearingMark::SetPositionQuiet(const LatLon& position)
{
    StorePosition(position);
    if (CNavCollectionBase* line = CollectionOf(m_line))
        line->UpdateLegsOfMark(this);
    UpdateViewDataAll();
}
