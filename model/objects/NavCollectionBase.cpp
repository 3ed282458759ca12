/*
 * Keeps an ordered list of marks and, parallel to it, a list of legs, where leg i runs from mark i
 * - 1 to mark i and leg 0 is a placeholder. Changes to the list go through the model lock,
 * recompute the legs and then refresh the view data, which copies the marks' pixel points and
 * boxes. Drawing and hit tests work from those copies. A mark may appear more than once, as in a
 * round trip, so searches must allow for several entries. RemoveMark and MergeInto can delete the
 * collection itself.
 */
#include "model/objects/NavCollectionBase.h"

#include <algorithm>
#include <climits>
#include <functional>
#include <cmath>

#include "model/core/DrawHelpers.h"
#include "model/core/Geodesy.h"
#include "model/objects/NavChartView.h"
#include "model/objects/NavMarkBase.h"
#include "model/objects/NavObjectManager.h"
#include "model/core/UnitSettings.h"
#include "model/core/UpdateHints.h"
#include "platform/gui/Dc.h"

PF_IMPLEMENT_DYNCREATE(CNavCollectionBase, CNavObject)

void CNavCollectionViewData::Offset(std::int32_t dx, std::int32_t dy)
{
    CNavViewData::Offset(dx, dy);
    for (pf::Point& p : m_points)
        p = p + pf::Point{dx, dy};
}

bool LegSegmentHit(pf::Point a, pf::Point b, pf::Point point)
{
    constexpr std::int32_t kReach = 8;
    // Vertical and horizontal legs are tested as a plain strip of 8 pixels to each side, which
    // ends level with the leg's ends.
    if (a.x == b.x)
        return pf::Rect{a.x - kReach, std::min(a.y, b.y), a.x + kReach, std::max(a.y, b.y)}.PtInRect(point);
    if (a.y == b.y)
        return pf::Rect{std::min(a.x, b.x), a.y - kReach, std::max(a.x, b.x), a.y + kReach}.PtInRect(point);
    pf::Rect box{std::min(a.x, b.x), std::min(a.y, b.y), std::max(a.x, b.x), std::max(a.y, b.y)};
    // A steep or flat leg has a thin bounding box, which would cut off points within reach. A
    // width of 5 grows by 6 on each side to 17.
    if (box.Width() < 2 * kReach) {
        const std::int32_t grow = (2 * kReach - box.Width() + 1) / 2;
        box.left -= grow;
        box.right += grow;
    }
    if (box.Height() < 2 * kReach) {
        const std::int32_t grow = (2 * kReach - box.Height() + 1) / 2;
        box.top -= grow;
        box.bottom += grow;
    }
    if (!box.PtInRect(point))
        return false;
    const double dx = double(b.x) - a.x, dy = double(b.y) - a.y;
    // The cross product divided by the leg's length is the distance from its line; multiplying the
    // reach instead avoids a division. For (0,0) to (100,50) and the point (50,30) it is -500
    // against a limit of 894, a hit about 4.5 pixels away.
    const double cross = (double(point.x) - a.x) * dy - (double(point.y) - a.y) * dx;
    return std::abs(cross) <= kReach * std::hypot(dx, dy);
}

CNavCollectionBase::CNavCollectionBase() = default;

CNavCollectionBase::~CNavCollectionBase()
{
    ReleaseMarks();
}

// Each pass erases at least the front entry, so the loop ends even with null references. A derived
// destructor may call this before the base does; the second run finds the list empty.
void CNavCollectionBase::ReleaseMarks()
{
    // A mark that calls back into RemoveMark then only has its entry forgotten, and the collection
    // is not deleted twice.
    m_destroying = true;
    while (true) {
        CNavMarkBase* mark = nullptr;
        {
            auto lock = LockNavModel();
            if (m_marks.empty())
                break;
            mark = static_cast<CNavMarkBase*>(m_marks.front().m_pObject);
            // Every entry of the mark goes at once: the mark may delete itself when told,
            // and no entry may be left pointing at it.
            EraseEntries(mark);
        }
        // Called after the block's lock is released, with the entries already gone, because the
        // mark may delete itself here.
        if (mark)
            mark->RemoveOwnerRef(this);
    }
    m_pen.reset();
}

void CNavCollectionBase::EraseEntries(const CNavMarkBase* mark)
{
    auto lock = LockNavModel();
    // Runs backwards so that an erase does not shift entries still to be visited: in A, B, A the
    // places 2 and 0 go. The remaining legs keep their old values until RecomputeLegs runs.
    for (std::size_t i = m_marks.size(); i-- > 0;)
        if (m_marks[i].m_pObject == mark) {
            m_marks.erase(m_marks.begin() + std::ptrdiff_t(i));
            if (i < m_legs.size())
                m_legs.erase(m_legs.begin() + std::ptrdiff_t(i));
        }
}

void CNavCollectionBase::Refresh()
{
    RecomputeLegs();
    UpdateViewDataAll();
}

// The collection's own colour is its default here, so SetColor makes an own pen only in classes
// that override this.
pf::COLORREF CNavCollectionBase::DefaultColor() const
{
    return m_color;
}

void CNavCollectionBase::SetColor(pf::COLORREF color)
{
    // Stored before DefaultColor is asked, since that may return m_color itself.
    m_color = color & 0x00FFFFFFu;
    if (m_color == DefaultColor())
        m_pen.reset();
    else
        m_pen = pf::Pen::Solid(m_penWidth, m_color);
}

void CNavCollectionBase::FollowDefaultColor(pf::COLORREF defaultColor)
{
    if (m_color == defaultColor)
        m_pen.reset();
    else if (!m_pen)
        m_pen = pf::Pen::Solid(m_penWidth, m_color);
}

CNavMarkBase* CNavCollectionBase::MarkAt(int index) const
{
    // Null past either end lets callers ask for the neighbours of the first and last mark without
    // a test of their own.
    if (index < 0 || index >= int(m_marks.size()))
        return nullptr;
    return static_cast<CNavMarkBase*>(m_marks[std::size_t(index)].m_pObject);
}

int CNavCollectionBase::IndexOf(const CNavMarkBase* mark) const
{
    // Finds the first entry only; a mark held twice has a later one that this does not report.
    for (std::size_t i = 0; i < m_marks.size(); ++i)
        if (m_marks[i].m_pObject == mark)
            return int(i);
    return -1;
}

CNavCollectionViewData* CNavCollectionBase::CollectionViewData(int view) const
{
    return dynamic_cast<CNavCollectionViewData*>(ViewData(view));
}

void CNavCollectionBase::CreateViewData(int view)
{
    StoreViewData(view, std::make_unique<CNavCollectionViewData>());
}

void CNavCollectionBase::OffsetViewData(int view, std::int32_t dx, std::int32_t dy)
{
    CNavObject::OffsetViewData(view, dx, dy);
}

void CNavCollectionBase::ResolveReferences()
{
    CNavObject::ResolveReferences();
    if (!g_pNavObjects)
        return;
    for (CNavObjRef& ref : m_marks)
        g_pNavObjects->ResolveRef(ref);
    // Legs hold references of their own, which resolving the mark list does not touch.
    for (CRangeBearingInfo& leg : m_legs)
        g_pNavObjects->ResolveRef(leg.m_mark);
}

// --- legs ----------------------------------------------------------------------------

namespace {

void ComputeLeg(CRangeBearingInfo& leg, const CNavMarkBase* from, const CNavMarkBase* to)
{
    const LatLon a = from ? from->GetPosition() : LatLon();
    const LatLon b = to ? to->GetPosition() : LatLon();
    // A missing mark or undefined position gives -1 for both values, which the totals leave out
    // because they add only distances above zero.
    if (a.IsUndefined() || b.IsUndefined()) {
        leg.m_distance = -1.0;
        leg.m_bearing = -1.0;
        return;
    }
    ComputeRangeBearing(leg.m_distance, leg.m_bearing, a, b);
}

} // namespace

void CNavCollectionBase::RecomputeLegs()
{
    auto lock = LockNavModel();
    m_legs.resize(m_marks.size());
    double total = 0;
    for (std::size_t i = 0; i < m_marks.size(); ++i) {
        CRangeBearingInfo& leg = m_legs[i];
        leg.m_mark = m_marks[i];
        // No leg ends at the first mark; the placeholder keeps leg and mark indexes equal.
        if (i == 0) {
            leg.m_distance = -1.0;
            leg.m_bearing = -1.0;
            continue;
        }
        ComputeLeg(leg, MarkAt(int(i) - 1), MarkAt(int(i)));
        if (leg.m_distance > 0)
            total += leg.m_distance;
    }
    m_totalLength = total;
}

void CNavCollectionBase::UpdateLegsOfMark(const CNavMarkBase* member)
{
    // Every leg that ends or starts at the member (a round trip holds its first mark twice),
    // and the total summed again rather than corrected, so that no error accumulates over
    // the boat's once-a-second updates of an anchored line.
    auto lock = LockNavModel();
    if (m_legs.size() != m_marks.size())
        m_legs.resize(m_marks.size());
    bool changed = false;
    // Moving B in A, B, C recomputes legs 1 and 2; moving A touches only leg 1.
    for (std::size_t i = 1; i < m_marks.size(); ++i)
        if (m_marks[i].m_pObject == member || m_marks[i - 1].m_pObject == member) {
            ComputeLeg(m_legs[i], MarkAt(int(i) - 1), MarkAt(int(i)));
            changed = true;
        }
    if (!changed)
        return;
    double total = 0;
    for (std::size_t i = 1; i < m_legs.size(); ++i)
        if (m_legs[i].m_distance > 0)
            total += m_legs[i].m_distance;
    m_totalLength = total;
}

// --- inserting and removing ------------------------------------------------------------

void CNavCollectionBase::InsertMark(CNavMarkBase* mark, InsertPlace place, const CNavMarkBase* after)
{
    if (!mark)
        return;
    {
        auto lock = LockNavModel();
        // Appending is the fallback, also when the mark to insert after is null or not in the
        // list.
        int at = int(m_marks.size());
        if (place == InsertPlace::Start) {
            at = 0;
        } else if (place == InsertPlace::After && after) {
            if (const int i = IndexOf(after); i >= 0)
                at = i + 1;
        }
        InsertEntry(mark, at);
    }
    // The mark comes first, because the collection's update copies the point and box from the
    // mark's view record.
    mark->UpdateViewDataAll();
    UpdateViewDataAll();
}

void CNavCollectionBase::InsertMarkAt(CNavMarkBase* mark, int index)
{
    if (!mark)
        return;
    {
        auto lock = LockNavModel();
        InsertEntry(mark, index);
    }
    mark->UpdateViewDataAll();
    UpdateViewDataAll();
}

void CNavCollectionBase::InsertEntry(CNavMarkBase* mark, int index)
{
    // An index out of range is clamped, so a negative one inserts at the start and a large one at
    // the end.
    const std::size_t at = std::size_t(std::clamp(index, 0, int(m_marks.size())));
    const CNavObjRef ref(mark);
    CRangeBearingInfo leg;
    leg.m_mark = ref;
    m_marks.insert(m_marks.begin() + std::ptrdiff_t(at), ref);
    // Brings the legs to the mark count before the insert, so that the position is valid even if
    // the two lists were out of step.
    m_legs.resize(m_marks.size() - 1);
    m_legs.insert(m_legs.begin() + std::ptrdiff_t(at), leg);
    // RecomputeLegs takes the model lock that the callers already hold, so the lock has to be
    // re-entrant.
    RecomputeLegs();
}

// True means the collection has been deleted and the caller must not touch it again. Derived
// classes can add a stricter limit after a false result, as the boundary does.
bool CNavCollectionBase::RemoveMark(CNavMarkBase* mark, bool deleteWhenEmpty)
{
    EraseEntries(mark);
    if (m_destroying)
        return false; // a collection going away only forgets the entry
    if (!m_marks.empty() || !deleteWhenEmpty) {
        Refresh();
        return false;
    }
    delete this;
    // Sent after the deletion, so the hint carries no object.
    BroadcastUpdateHint(nullptr, HINT_COLLECTION_DELETED, nullptr);
    return true;
}

// Drops one entry only, so a mark listed twice keeps its other place. The mark is not told, and
// the collection stays even when it becomes empty.
void CNavCollectionBase::RemoveMarkAt(int index)
{
    {
        auto lock = LockNavModel();
        if (index < 0 || index >= int(m_marks.size()))
            return;
        m_marks.erase(m_marks.begin() + index);
        if (index < int(m_legs.size()))
            m_legs.erase(m_legs.begin() + index);
    }
    Refresh();
}

void CNavCollectionBase::Reverse()
{
    {
        auto lock = LockNavModel();
        std::reverse(m_marks.begin(), m_marks.end());
        // Bearings turn round and each distance moves to another index. Doing this under the same
        // lock keeps readers from seeing the new order with the old legs.
        RecomputeLegs();
    }
    UpdateViewDataAll();
}

void CNavCollectionBase::MergeInto(CNavCollectionBase* other)
{
    if (!other || other == this)
        return;
    std::vector<CNavObjRef> moved;
    {
        auto lock = LockNavModel();
        // Emptying this list first means the destructor at the end finds no marks to release, so
        // the moved ones survive under their new owner.
        moved.swap(m_marks);
        m_legs.clear();
        for (const CNavObjRef& ref : moved) {
            other->m_marks.push_back(ref);
            other->m_legs.resize(other->m_marks.size());
        }
    }
    // Marks must point at the new owner before this collection is deleted, or their references
    // would dangle.
    for (const CNavObjRef& ref : moved)
        if (auto* mark = static_cast<CNavMarkBase*>(ref.m_pObject))
            mark->ReplaceOwner(this, other);
    other->RecomputeLegs();
    other->UpdateViewDataAll();
    other->AfterMerge();
    // The caller's pointer is invalid after a merge. With a null target or the collection itself
    // as target, nothing happens and it stays valid.
    delete this;
}

void CNavCollectionBase::AfterMerge() {}

// --- geometry, drawing, hit test -------------------------------------------------------

pf::Size CNavCollectionBase::LabelTemplateSize()
{
    // Measured once per font and thread: every leg of every drawing asks for it.
    struct Measured {
        pf::Font font;
        pf::Size size;
    };
    thread_local Measured measured;
    const pf::Font& font = NavLabelFont();
    if (!(measured.font == font) || font.IsNull())
        measured = {font, font.TextExtent(kLabelTemplate)};
    return measured.size;
}

// The reference returned points into the cache, which another call may resize or rewrite, so it
// may be used only while the model lock is held. LegLabel and LegLabelWidth return copies for that
// reason.
const CNavCollectionBase::LabelText& CNavCollectionBase::CachedLabel(int leg) const
{
    static const LabelText kNone;
    if (leg < 1 || leg >= int(m_legs.size()))
        return kNone;
    if (m_labelCache.size() != m_legs.size())
        m_labelCache.resize(m_legs.size());
    const CRangeBearingInfo& info = m_legs[std::size_t(leg)];
    const int unit = g_pUnits ? g_pUnits->m_distanceUnit.load(std::memory_order_relaxed) : UNIT_METRIC;
    const BearingReference reference = CurrentBearingReference();
    LabelText& c = m_labelCache[std::size_t(leg)];
    // Entries are matched by the values behind the text, not just by index. After an insert or a
    // reversal, a leg that lands on another leg's entry is therefore formatted again.
    if (c.distance != info.m_distance || c.bearing != info.m_bearing || c.unit != unit ||
        c.reference.trueBearings != reference.trueBearings || c.reference.variationDeg != reference.variationDeg) {
        c.distance = info.m_distance;
        c.bearing = info.m_bearing;
        c.unit = unit;
        c.reference = reference;
        c.text = FormatRangeBearing(info.m_distance, info.m_bearing, g_pUnits, reference);
        c.width = NavLabelFont().TextExtent(c.text).cx;
    }
    return c;
}

std::string CNavCollectionBase::LegLabel(int leg) const
{
    auto lock = LockNavModel();
    return CachedLabel(leg).text;
}

std::int32_t CNavCollectionBase::LegLabelWidth(int leg) const
{
    auto lock = LockNavModel();
    return CachedLabel(leg).width;
}

pf::Rect CNavCollectionBase::LegLabelRect(int leg, pf::Point a, pf::Point b) const
{
    return LabelRectOfWidth(LegLabelWidth(leg), a, b);
}

pf::Rect CNavCollectionBase::LabelRectOfWidth(std::int32_t textWidth, pf::Point a, pf::Point b)
{
    const pf::Size size = LabelTemplateSize();
    // Placed by the template's size; a longer text (a leg of 1000 units or more) widens
    // the box to the right, where the text runs on, so that it is repainted whole.
    const std::int32_t width = std::max(size.cx, textWidth);
    // With a template of 80 by 16 and ends (0,0) and (200,100), the box starts at (60,42) and ends
    // at x 140; a text 100 wide moves only the right edge, to 160.
    const pf::Point mid{(a.x + b.x) / 2, (a.y + b.y) / 2};
    const std::int32_t left = mid.x - size.cx / 2;
    const std::int32_t top = mid.y - size.cy / 2;
    return {left, top, left + width, top + size.cy};
}

void CNavCollectionBase::TakeInNeighbours(const CNavMarkBase* member, int view, pf::Rect& extent,
                                          std::vector<CNavMarkBase*>& neighbours) const
{
    const CNavMarkViewData* self = member->MarkViewData(view);
    if (!self)
        return;
    // A mark can be a neighbour at several places or on both sides, and is listed once.
    auto note = [&neighbours](CNavMarkBase* n) {
        if (std::find(neighbours.begin(), neighbours.end(), n) == neighbours.end())
            neighbours.push_back(n);
    };
    // For the entry at k, the leg to the next mark has index k + 1 and the leg from the previous
    // mark index k, which selects the label to measure.
    const auto visit = [&](int k) {
        if (CNavMarkBase* next = MarkAt(k + 1)) {
            if (const CNavMarkViewData* nr = next->MarkViewData(view)) {
                TakeIn(extent, nr->m_box);
                if (m_showLegLabels)
                    TakeIn(extent, LegLabelRect(k + 1, self->m_point, nr->m_point));
            }
            note(next);
        }
        if (CNavMarkBase* prev = MarkAt(k - 1)) {
            if (const CNavMarkViewData* pr = prev->MarkViewData(view)) {
                TakeIn(extent, pr->m_box);
                if (m_showLegLabels)
                    TakeIn(extent, LegLabelRect(k, pr->m_point, self->m_point));
            }
            note(prev);
        }
    };
    // Every entry of the member, first to last.
    if (const std::uint64_t pass = g_pNavObjects ? g_pNavObjects->UpdatePass() : 0) {
        // During an update pass the places come from a sorted table built once, instead of a scan
        // of the whole list for each member.
        const auto [first, last] = PlacesOf(member, pass);
        for (auto it = first; it != last; ++it)
            visit(it->second);
        return;
    }
    // Outside a pass there is no key to tell whether the table is still current, so the list
    // itself is scanned.
    const int n = MarkCount();
    for (int k = 0; k < n; ++k)
        if (MarkAt(k) == member)
            visit(k);
}

std::pair<CNavCollectionBase::Places::const_iterator, CNavCollectionBase::Places::const_iterator>
CNavCollectionBase::PlacesOf(const CNavMarkBase* member, std::uint64_t pass) const
{
    // std::less orders unrelated pointers consistently, which the plain operator does not promise.
    // The index breaks ties, so a mark's places come out first to last.
    const auto before = [](const Places::value_type& a, const Places::value_type& b) {
        return std::less<const CNavMarkBase*>()(a.first, b.first) || (a.first == b.first && a.second < b.second);
    };
    // The table is rebuilt only when the pass number changes, so the mark list must not change
    // within a pass.
    if (m_placesPass != pass) {
        m_places.clear();
        m_places.reserve(m_marks.size());
        for (int k = 0, n = MarkCount(); k < n; ++k)
            m_places.emplace_back(MarkAt(k), k);
        std::sort(m_places.begin(), m_places.end(), before);
        m_placesPass = pass;
    }
    // The extreme indexes bracket all entries of the member: A, B, A may sort to (A,0), (A,2),
    // (B,1), and a search for A yields the first two. An absent member gives an empty range.
    const auto first = std::lower_bound(m_places.cbegin(), m_places.cend(), Places::value_type{member, INT_MIN}, before);
    return {first, std::upper_bound(first, m_places.cend(), Places::value_type{member, INT_MAX}, before)};
}

void CNavCollectionBase::UpdateViewData(int view)
{
    auto lock = LockNavModel();
    CNavCollectionViewData* r = CollectionViewData(view);
    if (!r)
        return;
    // Keeps the area covered before this update alongside the new one.
    r->m_prevExtent = r->m_extent;
    const int n = MarkCount();
    if (n == 0) {
        r->m_box.SetRectEmpty();
        r->m_extent.SetRectEmpty();
        r->m_points.clear();
        return;
    }
    r->m_points.resize(std::size_t(n));
    if (m_showLegLabels)
        r->m_labelSize = LabelTemplateSize();
    pf::Rect box;
    for (int k = 0; k < n; ++k) {
        // A mark without a view record still takes a slot, so that point k continues to belong to
        // mark k.
        const CNavMarkViewData* mr = MarkAt(k) ? MarkAt(k)->MarkViewData(view) : nullptr;
        r->m_points[std::size_t(k)] = mr ? mr->m_point : pf::Point{};
        const pf::Rect markBox = mr ? mr->m_box : pf::Rect{};
        // The first mark's box starts the union, and there is no leg before it whose label could
        // be added.
        if (k == 0) {
            box = markBox;
            continue;
        }
        TakeIn(box, markBox);
        if (m_showLegLabels)
            TakeIn(box, LegLabelRect(k, r->m_points[std::size_t(k) - 1], r->m_points[std::size_t(k)]));
    }
    r->m_box = box;
    r->m_extent = box;
}

void CNavCollectionBase::Draw(int view, pf::Dc& dc, const pf::Rect& clip)
{
    const CNavCollectionViewData* r = CollectionViewData(view);
    // The points date from the last UpdateViewData while the mark count is current; both must be
    // enough for one leg.
    if (!r || r->m_points.size() < 2 || MarkCount() < 2 || !pf::RectsMeet(r->m_box, clip))
        return;
    {
        // This block ends before the labels, so the own pen is deselected once the lines are
        // drawn.
        std::optional<pf::ScopedSelect<pf::Pen>> ownPen;
        if (m_pen)
            ownPen.emplace(dc, *m_pen);
        for (std::size_t k = 1; k < r->m_points.size(); ++k)
            DrawClippedLine(dc, clip, r->m_points[k - 1].x, r->m_points[k - 1].y, r->m_points[k].x,
                            r->m_points[k].y);
    }
    if (!m_showLegLabels)
        return;
    // One text run per point index is kept in the view record and handed to TextOut for that leg
    // on each drawing; slot 0 stays unused.
    if (r->m_legRuns.size() != r->m_points.size())
        r->m_legRuns.resize(r->m_points.size());
    auto lock = LockNavModel(); // the labels' texts are kept under it
    for (std::size_t k = 1; k < r->m_points.size(); ++k) {
        const LabelText& text = CachedLabel(int(k));
        const pf::Rect label = LabelRectOfWidth(text.width, r->m_points[k - 1], r->m_points[k]);
        if (pf::RectsMeet(label, clip))
            dc.TextOut(label.left, label.top, text.text, r->m_legRuns[k]);
    }
}

bool CNavCollectionBase::LegHitTest(int view, pf::Point point)
{
    if (!m_visible)
        return false;
    const CNavCollectionViewData* r = CollectionViewData(view);
    if (!r)
        return false;
    // Marks may have been added or removed since the points were computed, so only indexes present
    // in both lists are tested.
    const std::size_t n = std::min(r->m_points.size(), m_marks.size());
    for (std::size_t k = 1; k < n; ++k)
        if (LegSegmentHit(r->m_points[k - 1], r->m_points[k], point)) {
            // The first leg within reach wins, even if a later one is nearer. Its two marks go to
            // the view when there is one; the hit counts either way.
            if (INavChartView* v = g_pNavObjects ? g_pNavObjects->View(view) : nullptr)
                v->SetHitLeg(MarkAt(int(k) - 1), MarkAt(int(k)));
            return true;
        }
    return false;
}
