/*
 * Holds what positioned objects share: a locked position, label and symbol geometry for each view,
 * and the link to a boat that steers to the mark. A move stores the position, recomputes the view
 * records, broadcasts the hint and then updates a linked boat. Drawing and hit testing read the
 * records and compute no geometry themselves. In a record, m_box covers the symbol and labels,
 * while m_extent may also take in the linked boat and the neighbouring marks.
 */
#include "model/objects/NavMarkBase.h"

#include <vector>

#include "model/objects/NavChartView.h"
#include "model/objects/NavCollectionBase.h"
#include "model/objects/NavObjectManager.h"
#include "model/vessel/NavVesselLink.h"
#include "model/core/UpdateHints.h"
#include "platform/gui/Dc.h"
#include "platform/gui/TextLayout.h"

PF_IMPLEMENT_DYNCREATE(CNavMarkBase, CNavObject)

namespace {

// Descriptions are drawn as typed: an ampersand is no mnemonic prefix.
constexpr std::uint32_t kDescriptionFormat = pf::TextFormat::kLeft | pf::TextFormat::kNoPrefix;

} // namespace

void CNavMarkViewData::Offset(std::int32_t dx, std::int32_t dy)
{
    CNavViewData::Offset(dx, dy);
    const pf::Point d{dx, dy};
    // The stored points and rectangles shift together, so a scrolled view needs no new projection
    // or text measuring.
    m_point = m_point + d;
    m_namePoint = m_namePoint + d;
    m_descPoint = m_descPoint + d;
    m_nameRect.OffsetRect(dx, dy);
    m_descRect.OffsetRect(dx, dy);
}

void CNavMarkViewData::ClearLabelRuns()
{
    m_runs.runs.reset();
}

CNavMarkViewData::LabelRuns& CNavMarkViewData::Runs() const
{
    // Created at the first request, so a mark that has not been drawn in a view holds no label
    // runs for it.
    if (!m_runs.runs)
        m_runs.runs = std::make_unique<LabelRuns>();
    return *m_runs.runs;
}

CNavMarkBase::CNavMarkBase()
{
    // Without a boat the radius keeps its initial value.
    if (INavVesselLink* boat = g_pBoat.load())
        m_arrivalRadius = boat->DefaultArrivalRadiusKm();
}

CNavMarkBase::~CNavMarkBase() = default;

void CNavMarkBase::Draw(int view, pf::Dc& dc, const pf::Rect&)
{
    // The clip is ignored here; derived classes test it before they draw.
    if (const CNavMarkViewData* r = MarkViewData(view))
        DrawLabels(*r, dc);
}

void CNavMarkBase::CreateViewData(int view)
{
    StoreViewData(view, std::make_unique<CNavMarkViewData>());
}

void CNavMarkBase::OffsetViewData(int view, std::int32_t dx, std::int32_t dy)
{
    CNavObject::OffsetViewData(view, dx, dy);
}

void CNavMarkBase::ResolveReferences()
{
    CNavObject::ResolveReferences();
    if (g_pNavObjects)
        g_pNavObjects->ResolveRef(m_linkedBoat);
}

bool CNavMarkBase::HitTest(int, pf::Point)
{
    return false;
}

void CNavMarkBase::RemoveOwnerRef(CNavObject*) {}
void CNavMarkBase::AddOwnerRef(CNavObject*) {}
void CNavMarkBase::ReplaceOwner(CNavObject*, CNavObject*) {}
void CNavMarkBase::Activate(INavVesselLink*) {}
void CNavMarkBase::Deactivate(INavVesselLink*) {}

void CNavMarkBase::SetPositionQuiet(const LatLon& position)
{
    StorePosition(position);
    UpdateViewDataAll();
}

void CNavMarkBase::SetPosition(const LatLon& position)
{
    // This call is virtual: CNavMark also updates its owners' legs in it, so they are current
    // before the hint goes out.
    SetPositionQuiet(position);
    BroadcastUpdateHint(nullptr, HINT_OBJECT_MOVED, static_cast<CNavObject*>(this));
    if (!m_linkedBoat.IsEmpty())
        UpdateLinkedBoat();
}

LatLon CNavMarkBase::GetPosition() const
{
    std::scoped_lock lock(m_positionLock);
    return m_position;
}

LatLon CNavMarkBase::GetPrevPosition() const
{
    std::scoped_lock lock(m_positionLock);
    return m_prevPosition;
}

void CNavMarkBase::StorePosition(const LatLon& position)
{
    std::scoped_lock lock(m_positionLock);
    // Only one step back is kept: after moves from A to B to C, the previous position is B.
    m_prevPosition = m_position;
    m_position = position;
}

void CNavMarkBase::PlaceAt(const LatLon& position)
{
    std::scoped_lock lock(m_positionLock);
    // The previous position is left alone, since first placement is not a move.
    m_position = position;
}

void CNavMarkBase::CenterNameLabel()
{
    // Only the horizontal offset changes. A name 61 pixels wide gives 61 / 2 = 30, so the text
    // starts 30 pixels left of the point.
    m_nameOffset.x = -(NavNameFont().TextExtent(m_name).cx / 2);
}

// The caller must have set m_point and the starting m_box, because the label rectangles are added
// to that box. With the point at (100, 50), a name offset of (-30, 12) and a text of 60 by 14, the
// name rectangle is {70, 62, 130, 76}. A label that is switched off keeps its old rectangle, so
// readers must check the flag first.
void CNavMarkBase::UpdateLabelGeometry(CNavMarkViewData& r) const
{
    if (m_labelFlags == 0)
        return;
    const pf::Font& font = NavNameFont();
    if (m_labelFlags & kShowName) {
        r.m_namePoint = r.m_point + m_nameOffset;
        const pf::Size size = font.TextExtent(m_name);
        r.m_nameRect = {r.m_namePoint.x, r.m_namePoint.y, r.m_namePoint.x + size.cx, r.m_namePoint.y + size.cy};
        TakeIn(r.m_box, r.m_nameRect);
    }
    if (m_labelFlags & kShowDescription) {
        r.m_descPoint = r.m_point + m_descOffset;
        const pf::Rect corner{r.m_descPoint.x, r.m_descPoint.y, r.m_descPoint.x, r.m_descPoint.y};
        // An empty description still gets a one-pixel rectangle at its corner, although DrawLabels
        // draws nothing for it.
        if (m_description.empty())
            r.m_descRect = {corner.left, corner.top, corner.left + 1, corner.top + 1};
        else
            r.m_descRect = pf::CalcTextRect(font, m_description, corner, kDescriptionFormat);
        TakeIn(r.m_box, r.m_descRect);
    }
}

bool CNavMarkBase::LabelHitTest(int view, pf::Point point, int& part) const
{
    const CNavMarkViewData* r = MarkViewData(view);
    if (!r)
        return false;
    // The name is tested first and wins where the labels overlap. On a miss, part is left
    // unchanged.
    if ((m_labelFlags & kShowName) && r->m_nameRect.PtInRect(point)) {
        part = 1;
        return true;
    }
    if ((m_labelFlags & kShowDescription) && r->m_descRect.PtInRect(point)) {
        part = 2;
        return true;
    }
    return false;
}

void CNavMarkBase::UpdateLinkedBoat()
{
    if (INavVesselLink* boat = LinkedBoat()) {
        // Navigation is recomputed before the boat's geometry, so that the geometry is built on
        // the new values.
        boat->UpdateNavigation();
        boat->VesselObject().UpdateViewDataAll();
    }
}

CNavMarkViewData* CNavMarkBase::MarkViewData(int view) const
{
    CNavViewData* record = ViewData(view);
    return record ? record->AsMarkViewData() : nullptr;
}

INavVesselLink* CNavMarkBase::LinkedBoat() const
{
    // The cast gives null when the reference holds no object or one that is not a vessel link.
    return m_linkedBoat.IsEmpty() ? nullptr : dynamic_cast<INavVesselLink*>(m_linkedBoat.m_pObject);
}

bool CNavMarkBase::IsActiveFor(const INavVesselLink* boat) const
{
    return boat && boat->ActiveMark() == this;
}

CNavMarkViewData* CNavMarkBase::ComputeSymbolGeometry(int view)
{
    CNavMarkViewData* r = MarkViewData(view);
    if (!r || !r->m_view)
        return nullptr;
    // The old extent is saved before it is overwritten, so both the area left and the area entered
    // remain known.
    r->m_prevExtent = r->m_extent;
    r->m_point = r->m_view->LatLonToViewPixel(GetPosition());
    const pf::Point p = r->m_point;
    r->m_box = {p.x - kSymbolHalf, p.y - kSymbolHalf, p.x + kSymbolHalf, p.y + kSymbolHalf};
    UpdateLabelGeometry(*r);
    // The extent starts as the bare box at each update; callers widen it afterwards, so earlier
    // additions do not pile up.
    r->m_extent = r->m_box;
    return r;
}

void CNavMarkBase::TakeInLinkedBoat(int view, CNavMarkViewData& r) const
{
    // Only the extent grows. The box stays the mark's own, so hit tests against it do not react to
    // the boat.
    if (INavVesselLink* boat = LinkedBoat())
        if (const CNavViewData* b = boat->VesselObject().ViewData(view))
            TakeIn(r.m_extent, b->m_box);
}

void CNavMarkBase::UpdateMemberViewData(int view, std::span<CNavCollectionBase* const> owners)
{
    // CNavMark::UpdateViewData already holds this lock, and the neighbours' updates below take it
    // again, so it must be one that the same thread can re-enter.
    auto lock = LockNavModel();
    CNavMarkViewData* r = ComputeSymbolGeometry(view);
    if (!r)
        return;
    TakeInLinkedBoat(view, *r);
    // The legs of every owner move with the mark: their neighbours' boxes and the labels
    // between are repainted with it.
    std::vector<CNavMarkBase*> neighbours;
    for (CNavCollectionBase* owner : owners)
        if (owner)
            owner->TakeInNeighbours(this, view, r->m_extent, neighbours);
    if (!m_updateNeighbours)
        return; // updated as a neighbour: the mark that moved updates the owners
    for (CNavMarkBase* n : neighbours) {
        if (n == this)
            continue;
        // The flag stops the recursion. When B moves in a route A-B-C, A and C recompute their own
        // geometry and return at the check above; otherwise A would update B again, without end.
        // The flag must be set back after the call, or the neighbour's own later moves would not
        // reach its owners.
        n->m_updateNeighbours = false;
        n->UpdateViewData(view);
        n->m_updateNeighbours = true;
    }
    if (g_pNavObjects && g_pNavObjects->UpdatingAllForView())
        return; // every owner follows in the same pass
    for (CNavCollectionBase* owner : owners)
        if (owner)
            owner->UpdateViewData(view);
}

bool CNavMarkBase::SymbolBoxHit(int view, pf::Point point) const
{
    const CNavMarkViewData* r = MarkViewData(view);
    if (!r)
        return false;
    const pf::Point p = r->m_point;
    // Only the symbol square counts here, not the labels, which LabelHitTest covers.
    return pf::Rect{p.x - kSymbolHalf, p.y - kSymbolHalf, p.x + kSymbolHalf, p.y + kSymbolHalf}.PtInRect(point);
}

void CNavMarkBase::DrawLabels(const CNavMarkViewData& r, pf::Dc& dc) const
{
    if (m_labelFlags & kShowName)
        dc.TextOut(r.m_namePoint.x, r.m_namePoint.y, m_name, r.Runs().name);
    if ((m_labelFlags & kShowDescription) && !m_description.empty()) {
        // DrawText works on a copy, so the stored rectangle stays as the geometry computed it.
        pf::Rect rect = r.m_descRect;
        dc.DrawText(m_description, rect, kDescriptionFormat, r.Runs().description);
    }
}

void CNavMarkBase::DrawSymbol(const CNavMarkViewData& r, pf::Dc& dc) const
{
    if (g_pNavObjects)
        g_pNavObjects->Symbols().Draw(dc, r.m_point.x - kSymbolHalf, r.m_point.y - kSymbolHalf, m_symbol,
                                      m_symbolRop.load());
}

void CNavMarkBase::DrawLabelsAndSymbol(int view, pf::Dc& dc, const pf::Rect& clip) const
{
    const CNavMarkViewData* r = MarkViewData(view);
    // The test uses the wider extent, so the mark is also redrawn when only the area towards its
    // linked boat is touched.
    if (!r || !pf::RectsMeet(r->m_extent, clip))
        return;
    DrawLabels(*r, dc);
    DrawSymbol(*r, dc);
}

void CNavMarkBase::LinkToBoat(INavVesselLink& boat)
{
    // The target is set before UpdateNavigation, which would otherwise work with the old one. Both
    // Activate methods set the leg start before they call this.
    boat.SetActiveMark(this);
    m_linkedBoat = CNavObjRef(&boat.VesselObject());
    m_symbolRop = pf::Rop::SrcInvert;
    boat.UpdateNavigation();
    boat.VesselObject().UpdateViewDataAll();
}

// Returns true only when the mark really was this boat's target. A null boat never matches, so it
// can only clear a leftover link.
bool CNavMarkBase::UnlinkFromBoat(INavVesselLink* boat)
{
    if (!IsActiveFor(boat)) {
        // Not (or no longer) the boat's target: the request came late. Nothing changes,
        // so the arrival watch keeps the state the boat's real target gave it.
        if (!m_linkedBoat.IsEmpty() && (!boat || &boat->VesselObject() == m_linkedBoat.m_pObject)) {
            // Only a link to the given boat is dropped; one to another boat stays, along with the
            // inverted symbol.
            m_linkedBoat.Clear();
            m_symbolRop = pf::Rop::SrcAnd;
        }
        return false;
    }
    // The watch is paused while the target is still set; the Activate methods resume it for the
    // next one.
    boat->PauseArrivalWatch();
    boat->SetActiveMark(nullptr);
    m_linkedBoat.Clear();
    m_symbolRop = pf::Rop::SrcAnd;
    BroadcastUpdateHint(nullptr, HINT_OBJECT_DEACTIVATED, static_cast<CNavObject*>(this));
    PurgePendingHints(static_cast<CNavObject*>(this));
    return true;
}
