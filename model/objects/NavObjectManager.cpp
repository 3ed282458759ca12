/*
 * Owns the navigation objects through identity records and finds them by identity, by address or
 * by typed list. Creating or adopting an object enters it in these containers and then makes its
 * screen records; its destructor comes back through Unregister, which takes it out of all of them
 * together. Views are registered by index, and updating, scrolling, drawing and hit tests walk the
 * objects under the model lock. Default colours, pens and fonts for drawing are kept here too, and
 * the creation function connects queued hint requests to objects that the manager still holds.
 */
#include "model/objects/NavObjectManager.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <new>

#include "model/core/AppSettings.h"
#include "model/core/ErrorReport.h"
#include "model/objects/NavBoundary.h"
#include "model/objects/NavBoundaryCircle.h"
#include "model/objects/NavBoundaryMark.h"
#include "model/objects/NavChartView.h"
#include "model/objects/NavDataMarkBase.h"
#include "model/objects/NavMOB.h"
#include "model/objects/NavMark.h"
#include "model/objects/NavRangeBearing.h"
#include "model/objects/NavRangeBearingMark.h"
#include "model/objects/NavRoute.h"
#include "model/objects/NavTrack.h"
#include "model/vessel/NavVesselLink.h"
#include "model/core/UpdateHints.h"
#include "platform/core/Text.h"
#include "platform/gui/Dc.h"

std::atomic<INavVesselLink*> g_pBoat{nullptr};
CNavObjectManager* g_pNavObjects = nullptr;

namespace {

NavObjectManagerHooks g_hooks;

// Without settings, or with an empty text, the built-in colour is used. Otherwise the decimal text
// is cut to its low 24 bits: "16711935" gives 0xFF00FF.
pf::COLORREF ReadColor(AppSetting id, pf::COLORREF builtIn)
{
    if (!g_pSettings)
        return builtIn;
    const std::string text = g_pSettings->Value(id);
    if (text.empty())
        return builtIn;
    return pf::COLORREF(std::uint32_t(pf::AtoI(text))) & 0x00FFFFFFu;
}

void WriteColor(AppSetting id, pf::COLORREF color)
{
    if (g_pSettings)
        g_pSettings->SetValue(id, pf::Format("%u", unsigned(color)));
}

// An object of the positioned objects' lists (TypedListOf puts nothing else there).
CNavMarkBase* AsMark(CNavObject* object)
{
    return static_cast<CNavMarkBase*>(object);
}

// The order of UpdateAllForView: positioned objects first, the collections that use
// their pixels after them.
constexpr NavList kUpdateOrder[] = {NavList::Marks,          NavList::Vessels,         NavList::BoundaryMarks,
                                    NavList::BoundaryCircles, NavList::RangeBearingMarks, NavList::Annotations,
                                    NavList::Routes,         NavList::Tracks,          NavList::Boundaries,
                                    NavList::RangeBearingLines};

// The order of the positioned objects' hit tests.
constexpr NavList kPositionedHitOrder[] = {NavList::Vessels,       NavList::Marks,           NavList::RangeBearingMarks,
                                           NavList::BoundaryMarks, NavList::BoundaryCircles, NavList::Annotations};

} // namespace

void SetNavObjectManagerHooks(NavObjectManagerHooks hooks)
{
    g_hooks = std::move(hooks);
}

NavObjectManagerHooks CurrentNavObjectManagerHooks()
{
    return g_hooks;
}

// Without a manager the lock returned owns no mutex, so callers need no test of their own. The
// mutex is recursive: DrawAll can call ClearLabelRuns, which locks it again.
std::unique_lock<std::recursive_mutex> LockNavModel()
{
    if (!g_pNavObjects)
        return {};
    return g_pNavObjects->LockModel();
}

// Callers get a reference, so a static empty font stands in while there is no manager.
// NavLabelFont does the same.
const pf::Font& NavNameFont()
{
    static const pf::Font kNone;
    return g_pNavObjects ? g_pNavObjects->m_hNameFont : kNone;
}

const pf::Font& NavLabelFont()
{
    static const pf::Font kNone;
    return g_pNavObjects ? g_pNavObjects->m_hLabelFont : kNone;
}

int AutosaveIntervalSeconds(const std::string& minutesText)
{
    double minutes = pf::AtoF(minutesText);
    // Written as a negation so that NaN falls back to 10 minutes along with zero and negative
    // values: "2.5" gives 150 seconds, "0" gives 600. The limit below keeps the conversion to int
    // within range.
    if (!(minutes > 0))
        minutes = 10;
    const double seconds = minutes * 60;
    return seconds >= double(INT_MAX) ? INT_MAX : int(seconds);
}

CNavObjectManager::CNavObjectManager(bool withResources)
    : m_steadyNow([] { return std::chrono::steady_clock::now(); })
{
    g_pNavObjects = this;
    m_lastSave = m_steadyNow();
    if (g_pSettings)
        m_autosaveInterval = AutosaveIntervalSeconds(g_pSettings->Value(AppSetting::AutoSaveTimeIntervalMinutes));
    m_routeColor = ReadColor(AppSetting::DefaultColorInactiveRoute, 0x000000);
    m_activeRouteColor = ReadColor(AppSetting::DefaultColorActiveRoute, 0x30FF00);
    m_rangeBearingColor = ReadColor(AppSetting::DefaultColorRB, 0xFF00FF);
    m_boundaryColor = ReadColor(AppSetting::DefaultColorBoundary, 0x4040FF);
    m_trackColor = ReadColor(AppSetting::DefaultColorTrack, 0x0000FF);
    RebuildPens();
    // Colours and pens are ready at this point; a manager made without resources keeps default
    // fonts and loads no symbols.
    if (!withResources)
        return;

    pf::LogFont name;
    name.height = 12;
    name.weight = pf::LogFont::kHeavyWeight;
    name.charSet = pf::LogFont::kAnsiCharset;
    name.quality = pf::LogFont::kDraftQuality;
    name.pitchAndFamily = pf::LogFont::kVariablePitch | pf::LogFont::kFamilySwiss;
    name.faceName = "Arial";
    m_hNameFont = pf::Font::Create(name);
    pf::LogFont label;
    label.height = 14;
    label.weight = pf::LogFont::kBoldWeight;
    label.charSet = pf::LogFont::kAnsiCharset;
    m_hLabelFont = pf::Font::Create(label);
    if (!LoadSymbolBitmaps())
        ReportError(LastSystemError(), ERROR_KIND_FATAL, "Out of resources.");
}

CNavObjectManager::~CNavObjectManager()
{
    SetHintBroadcastShutdown(true);
    // Cleared before the deletions, so code that loads g_pBoat meanwhile finds null and not a boat
    // being destroyed.
    g_pBoat = nullptr;

    // The boat first: its destructor ends its worker threads, which read the other objects.
    while (!m_lists[int(NavList::Vessels)].empty()) {
        // The boat's destructor unregisters it, which frees this list node. The identity is
        // therefore copied out first and compared with the new head after the deletion.
        const std::uint32_t id = m_lists[int(NavList::Vessels)].front().m_id;
        delete m_lists[int(NavList::Vessels)].front().m_pObject;
        if (!m_lists[int(NavList::Vessels)].empty() && m_lists[int(NavList::Vessels)].front().m_id == id)
            m_lists[int(NavList::Vessels)].pop_front(); // a class that did not unregister
    }
    // Then every other object from the oldest. Each destructor unregisters its object (and
    // those its deletion takes along), so the head changes after every deletion.
    while (!m_objects.empty()) {
        // Unregister deletes the record along with the object, so after the deletion below only
        // the pointer's value is compared with the head, and the record is read again only if it
        // is still there.
        CNavOID* record = m_objects.front();
        if (CNavObject* object = record->m_pObject)
            delete object;
        if (!m_objects.empty() && m_objects.front() == record) {
            // The object did not unregister: forget its record without touching it.
            m_objects.pop_front();
            auto it = m_index.find(record->m_id);
            if (it != m_index.end()) {
                if (it->second.list != NavList::None)
                    MutableList(it->second.list).erase(it->second.ref);
                m_index.erase(it);
            }
            // The record's destructor deletes an object it still points to, so the pointer is
            // dropped first.
            record->m_pObject = nullptr;
            delete record;
        }
    }
    for (auto& list : m_lists)
        list.clear();
    m_index.clear();
    m_byAddress.clear();
    m_views.clear();
    // Another manager may have set the global since; only this one's own entry is cleared.
    if (g_pNavObjects == this)
        g_pNavObjects = nullptr;
}

void CNavObjectManager::RebuildPens()
{
    // Pens take their colour when made, so the colour members must be set before this call.
    // Boundary lines and circles share a colour but not a width.
    m_hRoutePen = pf::Pen::Solid(2, m_routeColor);
    m_hActiveRoutePen = pf::Pen::Solid(2, m_activeRouteColor);
    m_hRangeBearingPen = pf::Pen::Solid(2, m_rangeBearingColor);
    m_hBoundaryPen = pf::Pen::Solid(2, m_boundaryColor);
    m_hCirclePen = pf::Pen::Solid(3, m_boundaryColor);
    m_hTrackPen = pf::Pen::Solid(1, m_trackColor);
}

bool CNavObjectManager::LoadSymbolBitmaps(const std::string& symbolPath, const std::string& maskPath)
{
    return m_symbols.LoadFiles(symbolPath, maskPath);
}

// --- objects -----------------------------------------------------------------------

CNavObject* CNavObjectManager::CreateNavObject(const pf::RuntimeClass& cls)
{
    // Refused before an identity is drawn, so a wrong class does not advance the saved counter.
    if (!cls.IsDerivedFrom(CNavObject::ClassObject()) || !cls.CanCreate())
        return nullptr;
    std::unique_ptr<pf::Object> made;
    CNavOID* record = nullptr;
    try {
        made = cls.CreateObject();
        record = new CNavOID;
    } catch (const std::bad_alloc&) {
        ReportError(SYSERR_NOT_ENOUGH_MEMORY, ERROR_KIND_FATAL, "");
    }
    CNavObject* object = dynamic_cast<CNavObject*>(made.get());
    if (!object) {
        delete record;
        return nullptr;
    }
    made.release();
    record->AssignNewId();
    record->m_pObject = object;
    // Must come before AddToTypedList, which takes the identity from the object for the list entry
    // and the index lookup.
    object->m_selfRef.Set(record->m_id, object);
    {
        auto lock = LockModel();
        m_objects.push_back(record);
        // The index keeps list iterators, which stay valid while other elements come and go, so
        // Unregister erases without searching. The list stays None until AddToTypedList fills in
        // the typed list's iterator.
        m_index[record->m_id] = IndexEntry{std::prev(m_objects.end()), NavList::None, {}};
        m_byAddress[object] = record->m_id;
    }
    AddToTypedList(object);
    object->CreateViewDataAll();
    return object;
}

bool CNavObjectManager::AdoptLoadedObject(CNavObject* object, std::uint32_t id)
{
    // Null, identity 0, an identity in use or an object already held is refused, and the object
    // then stays with the caller. On success the new record owns it and will delete it.
    if (!object || id == 0 || IsIdInUse(id) || m_byAddress.count(object))
        return false;
    auto* record = new CNavOID;
    record->m_id = id;
    record->m_pObject = object;
    object->m_selfRef.Set(id, object);
    {
        auto lock = LockModel();
        m_objects.push_back(record);
        m_index[id] = IndexEntry{std::prev(m_objects.end()), NavList::None, {}};
        m_byAddress[object] = id;
    }
    AddToTypedList(object);
    object->CreateViewDataAll();
    return true;
}

NavList CNavObjectManager::TypedListOf(const CNavObject& object)
{
    // The first match decides, and IsKindOf also accepts derived classes, so the order of the
    // tests matters for an object that would pass more than one.
    if (object.IsKindOf<CNavDataMarkBase>())
        return NavList::Annotations;
    if (object.IsKindOf<CNavMark>() || object.IsKindOf<CNavMOB>())
        return NavList::Marks;
    // The boat is recognised by its interface, so its concrete class need not be known here.
    if (dynamic_cast<const INavVesselLink*>(&object))
        return NavList::Vessels;
    if (object.IsKindOf<CNavBoundaryMark>())
        return NavList::BoundaryMarks;
    if (object.IsKindOf<CNavBoundaryCircle>())
        return NavList::BoundaryCircles;
    if (object.IsKindOf<CNavRangeBearingMark>())
        return NavList::RangeBearingMarks;
    if (object.IsKindOf<CNavRoute>())
        return NavList::Routes;
    if (object.IsKindOf<CNavTrack>())
        return NavList::Tracks;
    if (object.IsKindOf<CNavBoundary>())
        return NavList::Boundaries;
    if (object.IsKindOf<CNavRangeBearing>())
        return NavList::RangeBearingLines;
    // Such an object is still owned, found by identity and moved by OffsetAllForView, but
    // UpdateAllForView, DrawAll and the hit tests walk the typed lists and pass it by.
    return NavList::None;
}

void CNavObjectManager::AddToTypedList(CNavObject* object)
{
    if (!object)
        return;
    const NavList list = TypedListOf(*object);
    if (list == NavList::None)
        return;
    auto lock = LockModel();
    auto& refs = MutableList(list);
    refs.push_back(CNavObjRef(object->m_selfRef.m_id, object));
    auto it = m_index.find(object->m_selfRef.m_id);
    if (it != m_index.end()) {
        // An object added again leaves its old entry, so it stands in one list once, now at the
        // end.
        if (it->second.list != NavList::None)
            MutableList(it->second.list).erase(it->second.ref);
        it->second.list = list;
        it->second.ref = std::prev(refs.end());
    }
}

void CNavObjectManager::Unregister(CNavObject* object)
{
    // Identity 0 means the object is already out, which makes a second call harmless.
    if (!object || object->m_selfRef.m_id == 0)
        return;
    {
        auto lock = LockModel();
        auto it = m_index.find(object->m_selfRef.m_id);
        // The record must point to this very object; an identity that belongs to another one
        // leaves that one registered.
        if (it != m_index.end() && (*it->second.record)->m_pObject == object) {
            IndexEntry entry = it->second;
            CNavOID* record = *entry.record;
            record->m_pObject = nullptr; // the record must not delete the object again
            m_objects.erase(entry.record);
            delete record;
            if (entry.list != NavList::None)
                MutableList(entry.list).erase(entry.ref);
            m_index.erase(it);
            m_byAddress.erase(object);
        }
        object->m_selfRef.Clear();
    }
    // Queued requests are later checked by address alone in OwnsObject. A request left behind
    // could match a new object allocated at the same address, so the entries go now.
    PurgePendingHints(object);
}

bool CNavObjectManager::ResolveRef(CNavObjRef& ref) const
{
    // An empty reference counts as resolved. An unknown identity gives false and a null pointer,
    // but the reference keeps its identity.
    if (ref.m_id == 0)
        return true;
    ref.m_pObject = FindObject(ref.m_id);
    return ref.m_pObject != nullptr;
}

bool CNavObjectManager::IsLiveObject(const CNavObjRef& ref) const
{
    return IsLiveObject(ref.m_id, ref.m_pObject);
}

bool CNavObjectManager::IsLiveObject(std::uint32_t id, const CNavObject* object) const
{
    if (id == 0 || !object)
        return false;
    // The pointer is compared, not followed, so it may belong to an object already deleted. An
    // identity now held by a different object fails as well.
    return FindObject(id) == object;
}

// Looks the address up without touching the object. The key is the address of the CNavObject part,
// so callers cast a derived pointer to CNavObject before it becomes a void pointer.
bool CNavObjectManager::OwnsObject(const void* object) const
{
    return object && m_byAddress.count(object) != 0;
}

CNavObject* CNavObjectManager::FindObject(std::uint32_t id) const
{
    auto it = m_index.find(id);
    return it == m_index.end() ? nullptr : (*it->second.record)->m_pObject;
}

std::vector<CNavObject*> CNavObjectManager::Objects() const
{
    // The result is a copy, so a caller can create or delete objects while walking it, but its
    // pointers own nothing.
    auto lock = LockModel();
    std::vector<CNavObject*> all;
    all.reserve(m_objects.size());
    for (const CNavOID* record : m_objects)
        all.push_back(record->m_pObject);
    return all;
}

const std::list<CNavObjRef>& CNavObjectManager::List(NavList list) const
{
    static const std::list<CNavObjRef> kNone;
    return list == NavList::None ? kNone : m_lists[int(list)];
}

std::vector<CNavObject*> CNavObjectManager::ListObjects(NavList list) const
{
    auto lock = LockModel();
    std::vector<CNavObject*> objects;
    for (const CNavObjRef& ref : List(list))
        objects.push_back(ref.m_pObject);
    return objects;
}

// --- views ---------------------------------------------------------------------------

int CNavObjectManager::RegisterView(INavChartView* view)
{
    auto lock = LockModel();
    // A freed slot is used first: with slots A, null, C the new view gets index 1, and with none
    // free it gets 3. Other views keep their index, by which objects store their records.
    auto free = std::find(m_views.begin(), m_views.end(), nullptr);
    int index;
    if (free != m_views.end()) {
        index = int(free - m_views.begin());
        *free = view;
    } else {
        index = int(m_views.size());
        m_views.push_back(view);
    }
    m_drawnZoom.resize(m_views.size());
    // Zoom 0 stands for nothing drawn yet, so the first DrawAll of a view has no old labels to
    // clear, even in a slot used before.
    m_drawnZoom[std::size_t(index)] = 0;
    for (CNavOID* record : m_objects)
        if (record->m_pObject)
            record->m_pObject->CreateViewData(index);
    return index;
}

void CNavObjectManager::UnregisterView(int index)
{
    auto lock = LockModel();
    if (index < 0 || index >= int(m_views.size()))
        return;
    // The slot is emptied, not erased, because erasing it would shift later views away from their
    // records.
    m_views[std::size_t(index)] = nullptr;
    for (CNavOID* record : m_objects)
        if (CNavObject* object = record->m_pObject; object && std::size_t(index) < object->m_viewData.size())
            object->m_viewData[std::size_t(index)].reset();
}

INavChartView* CNavObjectManager::View(int index) const
{
    if (index < 0 || index >= int(m_views.size()))
        return nullptr;
    return m_views[std::size_t(index)];
}

void CNavObjectManager::UpdateAllForView(int index)
{
    auto lock = LockModel();
    if (!View(index))
        return;
    // While this is set, a mark need not make its owners recompute. The collections come later in
    // kUpdateOrder, so they are computed once, from marks already in place.
    m_updatingAll = true;
    ++m_updatePass;
    for (NavList list : kUpdateOrder)
        for (const CNavObjRef& ref : m_lists[int(list)])
            if (CNavObject* object = ref.m_pObject; object && object->m_visible && object->ViewData(index))
                object->UpdateViewData(index);
    m_updatingAll = false;
}

void CNavObjectManager::ClearLabelRuns(int index)
{
    auto lock = LockModel();
    for (CNavOID* record : m_objects)
        if (CNavObject* object = record->m_pObject)
            if (CNavViewData* data = object->ViewData(index))
                data->ClearLabelRuns();
}

void CNavObjectManager::OffsetAllForView(int index, std::int32_t dx, std::int32_t dy)
{
    // Every object with a record is moved, hidden ones included, since UpdateAllForView skips
    // those and would not correct their pixels after a scroll.
    auto lock = LockModel();
    for (CNavOID* record : m_objects)
        if (CNavObject* object = record->m_pObject; object && object->ViewData(index))
            object->OffsetViewData(index, dx, dy);
}

// --- drawing and hit tests -----------------------------------------------------------

void CNavObjectManager::DrawList(NavList list, int view, pf::Dc& dc, const pf::Rect& clip, const CNavObject* skip)
{
    const auto& refs = m_lists[int(list)];
    // Walked backwards, so the first entry is drawn last and lies on top. The hit tests walk
    // forwards and so meet the topmost object first.
    for (auto it = refs.rbegin(); it != refs.rend(); ++it)
        if (CNavObject* object = it->m_pObject; object && object != skip && object->m_visible && object->ViewData(view))
            object->Draw(view, dc, clip);
}

void CNavObjectManager::DrawAll(int view, pf::Dc& dc, const pf::Rect& clip)
{
    auto lock = LockModel();
    if (INavChartView* v = View(view)) {
        // The labels laid out at another zoom are let go: what is drawn at this one is
        // laid out again (or found among the labels other views keep).
        const std::int32_t zoom = v->ChartZoom();
        if (m_drawnZoom[std::size_t(view)] != zoom) {
            if (m_drawnZoom[std::size_t(view)] != 0)
                ClearLabelRuns(view);
            m_drawnZoom[std::size_t(view)] = zoom;
        }
    }
    pf::Dc::SavedState saved(dc);
    const pf::Font oldFont = dc.Select(m_hLabelFont);
    dc.SetBkMode(pf::BkMode::Opaque);
    dc.SetTextColor(0xFF0000);
    // The hook is optional; without it the day background, white, is used.
    const bool night = g_hooks.nightColors && g_hooks.nightColors();
    const pf::COLORREF oldBk = dc.SetBkColor(night ? 0x808080 : 0xFFFFFF);
    dc.SetTextAlign(pf::TextAlign::kLeft | pf::TextAlign::kTop);

    INavVesselLink* boat = g_pBoat.load();
    CNavRoute* active = boat ? boat->ActiveRoute() : nullptr;
    // The boat hands out a bare pointer. If the manager does not hold that address, drawing goes
    // on as if no route were active.
    if (active && !OwnsObject(static_cast<CNavObject*>(active)))
        active = nullptr;
    {
        // Later groups cover earlier ones: lines and tracks lie at the bottom, labels and symbols
        // above them, and the boat on top.
        pf::ScopedSelect<pf::Pen> pen(dc, m_hRangeBearingPen);
        DrawList(NavList::RangeBearingLines, view, dc, clip);
    }
    {
        pf::ScopedSelect<pf::Pen> pen(dc, m_hBoundaryPen);
        DrawList(NavList::Boundaries, view, dc, clip);
    }
    {
        pf::ScopedSelect<pf::Pen> pen(dc, m_hRoutePen);
        // The active route is left out here and drawn next with its own pen, above the other
        // routes. The tests DrawList makes for visibility and a record are repeated there.
        DrawList(NavList::Routes, view, dc, clip, active);
    }
    if (active && active->m_visible && active->ViewData(view)) {
        pf::ScopedSelect<pf::Pen> pen(dc, m_hActiveRoutePen);
        active->Draw(view, dc, clip);
    }
    {
        pf::ScopedSelect<pf::Pen> pen(dc, m_hTrackPen);
        DrawList(NavList::Tracks, view, dc, clip);
    }

    dc.Select(m_hNameFont);
    dc.SetTextColor(0x000000);
    dc.SetTextAlign(pf::TextAlign::kLeft | pf::TextAlign::kTop);
    DrawList(NavList::Annotations, view, dc, clip);
    DrawList(NavList::BoundaryMarks, view, dc, clip);
    {
        pf::ScopedSelect<pf::Pen> pen(dc, m_hCirclePen);
        // With a null brush the circles are not filled, so what was drawn earlier shows through
        // them.
        pf::ScopedSelect<pf::Brush> brush(dc, m_hNullBrush);
        DrawList(NavList::BoundaryCircles, view, dc, clip);
    }
    DrawList(NavList::RangeBearingMarks, view, dc, clip);
    DrawList(NavList::Marks, view, dc, clip);

    // The boat is drawn with the font the device context had on entry, not the name font.
    dc.Select(oldFont);
    DrawList(NavList::Vessels, view, dc, clip);
    dc.SetBkColor(oldBk);
}

CNavObject* CNavObjectManager::ObjectAt(int view, pf::Point point)
{
    auto lock = LockModel();
    // A leg remembered from an earlier test is dropped first, so it does not outlast a search that
    // finds none.
    if (INavChartView* v = View(view))
        v->SetHitLeg(nullptr, nullptr);
    // Positioned objects are asked before tracks and legs; otherwise a mark lying on a route's leg
    // could not be picked.
    for (NavList list : kPositionedHitOrder)
        for (const CNavObjRef& ref : m_lists[int(list)]) {
            CNavMarkBase* mark = AsMark(ref.m_pObject);
            if (mark && mark->m_visible && mark->ViewData(view) && mark->HitTest(view, point))
                return mark;
        }
    for (const CNavObjRef& ref : m_lists[int(NavList::Tracks)]) {
        auto* track = static_cast<CNavTrack*>(ref.m_pObject);
        if (track && track->m_visible && track->ViewData(view) && track->HitTest(view, point))
            return track;
    }
    INavVesselLink* boat = g_pBoat.load();
    CNavRoute* active = boat ? boat->ActiveRoute() : nullptr;
    // Asked before the other collections because it is drawn above the other routes; the loop
    // below then skips it.
    if (active && OwnsObject(static_cast<CNavObject*>(active)) && active->LegHitTest(view, point))
        return active;
    for (NavList list : {NavList::Routes, NavList::Boundaries, NavList::RangeBearingLines})
        for (const CNavObjRef& ref : m_lists[int(list)]) {
            auto* collection = static_cast<CNavCollectionBase*>(ref.m_pObject);
            if (collection && collection != active && collection->LegHitTest(view, point))
                return collection;
        }
    return nullptr;
}

CNavMarkBase* CNavObjectManager::DragTargetAt(int view, pf::Point point, int& part)
{
    auto lock = LockModel();
    // Only labels are tested, in the same order as ObjectAt. Read part only when a mark is
    // returned: 1 is its name, 2 its description.
    for (NavList list : kPositionedHitOrder)
        for (const CNavObjRef& ref : m_lists[int(list)]) {
            CNavMarkBase* mark = AsMark(ref.m_pObject);
            if (mark && mark->m_visible && mark->LabelHitTest(view, point, part))
                return mark;
        }
    return nullptr;
}

CNavBoundaryCircle* CNavObjectManager::CircleRimAt(int view, pf::Point point)
{
    auto lock = LockModel();
    // Tests the rim alone; ObjectAt asks a circle through its general HitTest instead.
    for (const CNavObjRef& ref : m_lists[int(NavList::BoundaryCircles)]) {
        auto* circle = static_cast<CNavBoundaryCircle*>(ref.m_pObject);
        if (circle && circle->m_visible && circle->RimHitTest(view, point))
            return circle;
    }
    return nullptr;
}

// --- colours -------------------------------------------------------------------------

void CNavObjectManager::SetRouteColor(pf::COLORREF color)
{
    if (color == m_routeColor)
        return;
    // Stored before RebuildPens, which reads this member. The other colour setters keep the same
    // order.
    m_routeColor = color;
    WriteColor(AppSetting::DefaultColorInactiveRoute, color);
    RebuildPens();
    // Active routes are passed over, as they follow the colour set by SetActiveRouteColor.
    // ListObjects returns a copy, so the model lock is not held during the calls.
    for (CNavObject* object : ListObjects(NavList::Routes))
        if (auto* route = static_cast<CNavRoute*>(object); !route->IsActive())
            route->FollowDefaultColor(color);
}

void CNavObjectManager::SetActiveRouteColor(pf::COLORREF color)
{
    if (color == m_activeRouteColor)
        return;
    m_activeRouteColor = color;
    WriteColor(AppSetting::DefaultColorActiveRoute, color);
    RebuildPens();
    for (CNavObject* object : ListObjects(NavList::Routes))
        if (auto* route = static_cast<CNavRoute*>(object); route->IsActive())
            route->FollowDefaultColor(color);
}

void CNavObjectManager::SetTrackColor(pf::COLORREF color)
{
    if (color == m_trackColor)
        return;
    m_trackColor = color;
    WriteColor(AppSetting::DefaultColorTrack, color);
    RebuildPens();
    for (CNavObject* object : ListObjects(NavList::Tracks))
        static_cast<CNavTrack*>(object)->FollowDefaultColor(color);
}

void CNavObjectManager::SetBoundaryColor(pf::COLORREF color)
{
    if (color == m_boundaryColor)
        return;
    m_boundaryColor = color;
    WriteColor(AppSetting::DefaultColorBoundary, color);
    RebuildPens();
    for (CNavObject* object : ListObjects(NavList::Boundaries))
        static_cast<CNavBoundary*>(object)->FollowDefaultColor(color);
    // Circles have no default colour of their own and follow the boundaries' colour.
    for (CNavObject* object : ListObjects(NavList::BoundaryCircles))
        static_cast<CNavBoundaryCircle*>(object)->FollowDefaultColor(color);
}

void CNavObjectManager::SetRangeBearingColor(pf::COLORREF color)
{
    if (color == m_rangeBearingColor)
        return;
    m_rangeBearingColor = color;
    WriteColor(AppSetting::DefaultColorRB, color);
    RebuildPens();
    for (CNavObject* object : ListObjects(NavList::RangeBearingLines))
        static_cast<CNavRangeBearing*>(object)->FollowDefaultColor(color);
}

// --- start and end -------------------------------------------------------------------

CNavObjectManager* CreateNavObjectManager()
{
    CNavObjectManager* manager = nullptr;
    try {
        manager = new CNavObjectManager(true);
    } catch (const std::bad_alloc&) {
        ReportError(SYSERR_NOT_ENOUGH_MEMORY, ERROR_KIND_FATAL, "");
    }
    HintRequestActions actions;
    // The queued requests carry the object as a CNavObject pointer; entries of an object
    // that went were purged, so a pointer the manager owns is live.
    actions.activateMark = [](void* object) {
        // Checked before the casts, because dynamic_cast reads the object and would fail on a
        // deleted one.
        if (!g_pNavObjects || !g_pNavObjects->OwnsObject(object))
            return;
        // The boat is loaded when the request runs, not when the action is set up; with no boat
        // the request is dropped.
        INavVesselLink* boat = g_pBoat.load();
        if (auto* mark = dynamic_cast<CNavMarkBase*>(static_cast<CNavObject*>(object)); mark && boat)
            mark->Activate(boat);
    };
    actions.deactivateMark = [](void* object) {
        if (!g_pNavObjects || !g_pNavObjects->OwnsObject(object))
            return;
        INavVesselLink* boat = g_pBoat.load();
        if (auto* mark = dynamic_cast<CNavMarkBase*>(static_cast<CNavObject*>(object)); mark && boat)
            mark->Deactivate(boat);
    };
    actions.deactivateRoute = [](void* object) {
        if (!g_pNavObjects || !g_pNavObjects->OwnsObject(object))
            return;
        INavVesselLink* boat = g_pBoat.load();
        if (auto* route = dynamic_cast<CNavRoute*>(static_cast<CNavObject*>(object)); route && boat)
            route->Deactivate(boat);
    };
    SetHintRequestActions(std::move(actions));
    SetDirectBroadcastObserver([](int hint, void*) {
        if (g_pNavObjects && HintChangesNavObjects(hint))
            g_pNavObjects->NoteUserChange();
    });
    return manager;
}

void DeleteNavObjectManager()
{
    // Observer and actions are removed first, so broadcasts and requests during the deletion do
    // not reach a manager that is being destroyed.
    SetDirectBroadcastObserver({});
    SetHintRequestActions({});
    delete g_pNavObjects;
    g_pNavObjects = nullptr;
}
