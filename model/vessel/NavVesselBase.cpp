/*
 * Holds the boat's shared state and the ways in and out of it: positions and fixes, data items,
 * the references to mark, route, track and anchored lines, and the hints that announce changes. A
 * position or item set through the public setters is stored first, then runs the recomputations
 * that depend on it, and ends in a hint. Values sit behind the data lock, held only for short
 * copies, while the references change under the model lock. Destruction ends the ports and threads
 * before it lets any reference go.
 */
#include "model/vessel/NavVesselBase.h"

#include <algorithm>
#include <new>

#include "model/core/AppSettings.h"
#include "model/core/ErrorReport.h"
#include "model/objects/NavCollectionBase.h"
#include "model/objects/NavObjectManager.h"
#include "model/objects/NavRoute.h"
#include "model/objects/NavTrack.h"
#include "model/vessel/NavVesselSink.h"
#include "model/core/UpdateHints.h"
#include "model/vessel/VesselPorts.h"
#include "model/vessel/VesselThreads.h"
#include "platform/core/Paths.h"
#include "platform/core/Text.h"
#include "platform/services/Sound.h"

PF_IMPLEMENT_DYNCREATE(CNavVesselBase, CNavMarkBase)

namespace {

std::mutex g_hooksMutex;
VesselHooks g_hooks;

std::string SettingValue(AppSetting id)
{
    return g_pSettings ? g_pSettings->Value(id) : CAppSettings::DefaultValue(id);
}

} // namespace

void SetVesselHooks(VesselHooks hooks)
{
    std::scoped_lock lock(g_hooksMutex);
    g_hooks = std::move(hooks);
}

VesselHooks CurrentVesselHooks()
{
    // The hooks are copied out, so a caller runs one with this lock released, and a replacement
    // made meanwhile leaves that copy intact.
    std::scoped_lock lock(g_hooksMutex);
    return g_hooks;
}

void CNavVesselViewData::Offset(std::int32_t dx, std::int32_t dy)
{
    CNavMarkViewData::Offset(dx, dy);
    const pf::Point d{dx, dy};
    m_predictorStart = m_predictorStart + d;
    m_predictorEnd = m_predictorEnd + d;
    m_activeLineStart = m_activeLineStart + d;
    m_activeLineEnd = m_activeLineEnd + d;
}

CNavVesselBase* CurrentBoat()
{
    return dynamic_cast<CNavVesselBase*>(g_pBoat.load());
}

// --- construction and destruction ----------------------------------------------------

CNavVesselBase::CNavVesselBase()
    : m_steadyNow([] {
          // Only differences of this count mean anything: the steady clock has no calendar origin
          // and does not jump when the system time is set.
          return std::chrono::duration_cast<std::chrono::milliseconds>(
                     std::chrono::steady_clock::now().time_since_epoch())
              .count();
      }),
      m_ownerThread(std::this_thread::get_id())
{
    m_type = NAV_TYPE_BOAT;
    m_lockState = LOCK_STATE_NOT_LOCKABLE;
    m_labelFlags = 0; // the boat shows no labels
    constexpr bool kAlarmOn[kAlarmCount] = {true, false, false, true, false};
    constexpr int kAlarmSound[kAlarmCount] = {ALARM_SOUND_CONTINUOUS, ALARM_SOUND_CONTINUOUS, ALARM_SOUND_CONTINUOUS,
                                              ALARM_SOUND_NONE, ALARM_SOUND_ONCE};
    for (int i = 0; i < kAlarmCount; ++i) {
        m_alarmOn[std::size_t(i)] = kAlarmOn[i];
        m_alarmSound[std::size_t(i)] = kAlarmSound[i];
    }
    m_logPath = pf::JoinPath(SettingValue(AppSetting::LoadSaveDirectory), "navlog.txt");
    m_autopilotWrongBearing = SettingValue(AppSetting::AutopilotSendWrongBearingOriginToDest) == "T";
    // A single 'T' in the first 32 characters is enough to open the autopilot gate; later
    // characters are ignored.
    const std::string autopilotPorts = SettingValue(AppSetting::AutopilotCommPorts).substr(0, 32);
    if (autopilotPorts.find('T') != std::string::npos) {
        m_autopilotLastSend = 0;
        m_autopilotGate.Open();
        m_autopilot = true;
    }
    try {
        m_nmeaSink = std::make_unique<CBoatNmeaSink>(*this);
        m_threads = std::make_unique<CVesselThreads>(*this);
    } catch (const std::bad_alloc&) {
        ReportError(SYSERR_NOT_ENOUGH_MEMORY, ERROR_KIND_FATAL, "");
    }
}

void CNavVesselBase::BecomeBearingReference()
{
    SetBearingReferenceProvider(this);
    m_bearingReference = true;
}

CNavVesselBase::~CNavVesselBase()
{
    StopPorts();
    StopThreads();
    m_destroying = true;
    INavVesselLink* self = this;
    // The exchange clears g_pBoat only if it still names this boat; another boat installed there
    // stays.
    g_pBoat.compare_exchange_strong(self, nullptr);
    if (m_bearingReference)
        SetBearingReferenceProvider(nullptr);

    // What still names the boat forgets it (the object manager's teardown deletes the boat
    // before the other objects, while no deactivation runs).
    {
        auto lock = LockNavModel();
        // The mark is changed only while its link names this boat, so a mark linked elsewhere
        // keeps its link and symbol mode.
        if (auto* mark = dynamic_cast<CNavMarkBase*>(LiveObject(m_activeMark)); mark && mark->m_linkedBoat.m_pObject == this) {
            mark->m_linkedBoat.Clear();
            mark->m_symbolRop = pf::Rop::SrcAnd;
        }
        if (auto* route = dynamic_cast<CNavRoute*>(LiveObject(m_activeRoute)); route && route->m_boat.m_pObject == this)
            route->m_boat.Clear();
        m_activeMark.Clear();
        m_activeRoute.Clear();
        m_liveTrack.Clear();
    }
    // Each anchored line is taken off the list before it is deleted: its destructor lets
    // the boat go through RemoveOwnerRef, which must not find it again.
    for (;;) {
        CNavObject* line = nullptr;
        {
            // The lock is taken anew for each line and released before the delete, so the list is
            // read afresh after whatever the line's destructor changed.
            auto lock = LockNavModel();
            if (m_anchoredLines.empty())
                break;
            line = LiveObject(m_anchoredLines.front());
            m_anchoredLines.pop_front();
        }
        // A line whose own destructor is already running is left to it; deleting it here would
        // destroy it twice.
        if (auto* collection = dynamic_cast<CNavCollectionBase*>(line); collection && !collection->m_destroying)
            delete collection;
    }
    UnregisterSelf();
}

CNavObject* CNavVesselBase::LiveObject(const CNavObjRef& ref)
{
    // A reference loaded by identity has a null pointer until it is resolved, and counts as no
    // object here.
    if (ref.IsEmpty() || !ref.m_pObject)
        return nullptr;
    if (g_pNavObjects && !g_pNavObjects->IsLiveObject(ref))
        return nullptr;
    return ref.m_pObject;
}

// --- slots ---------------------------------------------------------------------------

void CNavVesselBase::Draw(int, pf::Dc&, const pf::Rect&) {}
void CNavVesselBase::UpdateViewData(int) {}
void CNavVesselBase::RecomputeHeadingShape() {}

void CNavVesselBase::CreateViewData(int view)
{
    try {
        StoreViewData(view, std::make_unique<CNavVesselViewData>());
    } catch (const std::bad_alloc&) {
        ReportError(SYSERR_NOT_ENOUGH_MEMORY, ERROR_KIND_FATAL, "");
    }
}

void CNavVesselBase::OffsetViewData(int view, std::int32_t dx, std::int32_t dy)
{
    if (CNavViewData* r = ViewData(view))
        r->Offset(dx, dy);
}

bool CNavVesselBase::HitTest(int, pf::Point)
{
    return false;
}

void CNavVesselBase::ResolveReferences()
{
    CNavMarkBase::ResolveReferences();
    if (!g_pNavObjects)
        return;
    auto lock = LockNavModel();
    g_pNavObjects->ResolveRef(m_liveTrack);
    g_pNavObjects->ResolveRef(m_activeRoute);
    g_pNavObjects->ResolveRef(m_activeMark);
    for (CNavObjRef& line : m_anchoredLines)
        g_pNavObjects->ResolveRef(line);
    // A range/bearing line loaded with the boat among its members is anchored on it (the
    // members are compared by identity: the line may resolve its own references later).
    for (const CNavObjRef& ref : g_pNavObjects->List(NavList::RangeBearingLines)) {
        auto* line = dynamic_cast<CNavCollectionBase*>(ref.m_pObject);
        if (!line)
            continue;
        bool member = false;
        for (const CNavObjRef& m : line->m_marks)
            member = member || m.m_id == Id();
        // A line can be in the boat's saved list and also be found here through its members; this
        // check keeps it from being listed twice.
        bool known = false;
        for (const CNavObjRef& a : m_anchoredLines)
            known = known || a.m_id == line->Id();
        if (member && !known)
            m_anchoredLines.emplace_back(static_cast<CNavObject*>(line));
    }
    // The gates follow what the boat has after loading.
    m_trackGate.Set(m_liveTrack.m_pObject != nullptr);
    m_arrivalGate.Set(m_activeMark.m_pObject != nullptr);
}

void CNavVesselBase::AddOwnerRef(CNavObject* line)
{
    if (!dynamic_cast<CNavCollectionBase*>(line))
        return;
    auto lock = LockNavModel();
    for (const CNavObjRef& ref : m_anchoredLines)
        if (ref.m_pObject == line)
            return;
    try {
        m_anchoredLines.emplace_back(line);
    } catch (const std::bad_alloc&) {
        ReportError(SYSERR_NOT_ENOUGH_MEMORY, ERROR_KIND_FATAL, "");
    }
}

void CNavVesselBase::RemoveOwnerRef(CNavObject* line)
{
    // The entry is erased under the lock and the line deleted after the lock is released. Erasing
    // first ends the recursion: when the line's destructor calls back here, found stays false and
    // nothing more is deleted.
    bool found = false;
    {
        auto lock = LockNavModel();
        for (auto it = m_anchoredLines.begin(); it != m_anchoredLines.end(); ++it)
            if (it->m_pObject == line) {
                m_anchoredLines.erase(it);
                found = true;
                break;
            }
    }
    if (auto* collection = dynamic_cast<CNavCollectionBase*>(line); found && collection && !collection->m_destroying)
        delete collection;
}

void CNavVesselBase::SetPositionQuiet(const LatLon& position)
{
    StorePosition(position);
    UpdateNavigation();
    UpdateViewDataAll();
}

void CNavVesselBase::SetPosition(const LatLon& position)
{
    SetPositionQuiet(position);
    SendHint(HINT_OBJECT_MOVED);
}

void CNavVesselBase::SetPositionFromFix(const LatLon& position)
{
    TakeFix(position);
    // The hint is queued even on the owner thread, unlike in SendHint, so its receivers do not run
    // inside this call.
    PostUpdateHint(HINT_OBJECT_MOVED, HintObject());
}

void CNavVesselBase::TakeFix(const LatLon& position)
{
    SetPositionQuiet(position);
    const std::uint32_t tickMs = TickMs(); // the clock is read with no lock held
    {
        std::scoped_lock lock(m_dataLock);
        m_lastFix = {position, tickMs, true};
    }
    ++m_fixCount;
}

std::uint32_t CNavVesselBase::ReckoningStartTick() const
{
    // Clock and position are read before the data lock is taken, because that lock is a leaf and
    // nothing else may be taken under it.
    const std::uint32_t now = TickMs();
    const LatLon here = GetPosition();
    std::scoped_lock lock(m_dataLock);
    // The unsigned difference survives the 32-bit wrap: a fix at 4294967000 and now at 704 give
    // 1000 ms. After 40000 ms of silence reckoning starts at the fix's tick and covers the gap;
    // after 46000 ms, or once the boat has moved, it starts now.
    if (m_lastFix.known && m_lastFix.position == here && now - m_lastFix.tickMs <= kFixCarryMs)
        return m_lastFix.tickMs;
    return now;
}

// --- what the objects need -----------------------------------------------------------

CNavMarkBase* CNavVesselBase::ActiveMark() const
{
    // No lock is taken here: a worker has to hold the model lock around the call and its use of
    // the pointer, or the mark may be deleted meanwhile.
    return static_cast<CNavMarkBase*>(m_activeMark.m_pObject);
}

void CNavVesselBase::SetActiveMark(CNavMarkBase* mark)
{
    // With the expected index at 3, activating the route's mark at place 3 keeps it, and
    // activating a mark from elsewhere makes it -1; clearing the active mark leaves it as it is.
    auto lock = LockNavModel();
    if (mark)
        m_activeMark = CNavObjRef(static_cast<CNavObject*>(mark));
    else
        m_activeMark.Clear();
    // The place the route advance asked for is kept while the mark it names becomes
    // active (a deactivation of the mark before comes first); any other target drops it.
    if (auto* route = static_cast<CNavRoute*>(m_activeRoute.m_pObject);
        mark && (!route || route->MarkAt(m_expectedRouteIndex) != mark))
        m_expectedRouteIndex = -1;
}

CNavRoute* CNavVesselBase::ActiveRoute() const
{
    return static_cast<CNavRoute*>(m_activeRoute.m_pObject);
}

void CNavVesselBase::SetActiveRoute(CNavRoute* route)
{
    auto lock = LockNavModel();
    if (route)
        m_activeRoute = CNavObjRef(static_cast<CNavObject*>(route));
    else
        m_activeRoute.Clear();
    m_expectedRouteIndex = -1;
}

void CNavVesselBase::SetLegStart(const LatLon& position)
{
    std::scoped_lock lock(m_dataLock);
    m_legStart = position;
}

double CNavVesselBase::TrueHeadingDeg() const
{
    // The heading is kept in the reference that m_trueBearings selects, so the variation is added
    // only to a magnetic one.
    const double heading = ItemValue(NavItem::Heading);
    return m_trueBearings ? WrapDegrees(heading) : MagneticToTrue(heading);
}

void CNavVesselBase::PauseArrivalWatch()
{
    m_arrivalGate.Shut();
    // The watch does everything that acts on its mark under the model lock: once the lock
    // is ours, no pass is in that part, and the next one finds the gate shut.
    auto lock = LockNavModel();
}

void CNavVesselBase::ResumeArrivalWatch()
{
    m_arrivalGate.Open();
}

CNavTrack* CNavVesselBase::LiveTrack() const
{
    return static_cast<CNavTrack*>(m_liveTrack.m_pObject);
}

void CNavVesselBase::ForgetLiveTrack(CNavTrack* track)
{
    m_trackGate.Shut();
    // A recording step runs under the model lock: it has ended once the lock is ours.
    auto lock = LockNavModel();
    if (m_liveTrack.m_pObject == track)
        m_liveTrack.Clear();
}

BearingReference CNavVesselBase::CurrentBearingReference() const
{
    return {m_trueBearings.load(), ItemValue(NavItem::Variation)};
}

// --- items ---------------------------------------------------------------------------

CNavVesselBase::Items CNavVesselBase::SnapshotItems() const
{
    Items items;
    // One hold of the lock covers the whole array, so a computation works on values of the same
    // moment. The states are atomics set outside this lock and may change during the copy.
    std::scoped_lock lock(m_dataLock);
    for (std::size_t i = 0; i < items.size(); ++i)
        items[i] = {m_items[i].m_value, m_items[i].m_state.load()};
    return items;
}

bool CNavVesselBase::StoreItem(NavItem item, double value)
{
    NavDataItem& it = Item(item);
    std::scoped_lock lock(m_dataLock);
    // Storing 7 over 5 leaves 5 as the previous value and returns true; storing 7 again makes the
    // previous value 7 as well and returns false. A NaN compares unequal to itself and so counts
    // as a change.
    const bool changed = it.m_value != value;
    it.m_prevValue = it.m_value;
    it.m_value = value;
    return changed;
}

void CNavVesselBase::StoreDerived(NavDerivedValue& derived, double value, std::int32_t state)
{
    {
        // The value goes in before the state, so a reader that finds the new state under the data
        // lock also gets the new value. For a moment the new value can still appear with the old
        // state.
        std::scoped_lock lock(m_dataLock);
        derived.m_value = value;
    }
    derived.m_state = state;
}

double CNavVesselBase::ItemValue(NavItem item) const
{
    std::scoped_lock lock(m_dataLock);
    return Item(item).m_value;
}

double CNavVesselBase::ItemPrevValue(NavItem item) const
{
    std::scoped_lock lock(m_dataLock);
    return Item(item).m_prevValue;
}

std::int32_t CNavVesselBase::ItemState(NavItem item) const
{
    return Item(item).m_state.load();
}

std::uint32_t CNavVesselBase::ItemReceivedCount(NavItem item) const
{
    return Item(item).m_received.load();
}

std::pair<double, double> CNavVesselBase::ItemValues(NavItem item) const
{
    std::scoped_lock lock(m_dataLock);
    return {Item(item).m_value, Item(item).m_prevValue};
}

void CNavVesselBase::RestoreItem(NavItem item, double value, double prevValue, std::int32_t state)
{
    {
        std::scoped_lock lock(m_dataLock);
        Item(item).m_value = value;
        Item(item).m_prevValue = prevValue;
    }
    Item(item).m_state = state;
}

std::vector<std::uint32_t> CNavVesselBase::AnchoredLineIds() const
{
    auto lock = LockNavModel();
    std::vector<std::uint32_t> ids;
    for (const CNavObjRef& ref : m_anchoredLines)
        ids.push_back(ref.m_id);
    return ids;
}

void CNavVesselBase::RestoreAnchoredLines(const std::vector<std::uint32_t>& ids)
{
    auto lock = LockNavModel();
    m_anchoredLines.clear();
    // Only identities are entered, with null pointers; until ResolveReferences fills them in,
    // LiveObject reports them as absent.
    for (std::uint32_t id : ids)
        m_anchoredLines.emplace_back(id, nullptr);
}

NmeaValue CNavVesselBase::ItemSnapshot(NavItem item) const
{
    std::scoped_lock lock(m_dataLock);
    return {Item(item).m_value, Item(item).m_state.load()};
}

void CNavVesselBase::SetItemState(NavItem item, std::int32_t state)
{
    Item(item).m_state = state;
}

void CNavVesselBase::SetItemValue(NavItem item, double value)
{
    // An equal value returns before StoreItem, which would otherwise overwrite the previous value
    // with the current one.
    if (ItemValue(item) == value)
        return;
    // The item is stored before the recomputations that read it, and the hint goes last so that
    // its receivers find the derived values already updated.
    StoreItem(item, value);
    AfterItemChange(item);
    SendHint(NavItemHint(item));
}

void CNavVesselBase::AfterItemChange(NavItem item)
{
    // A new speed over ground runs the derived motion first, then the navigation and the screen
    // records; a new speed through water runs only the derived motion, and a wind item none of
    // these steps.
    if (IsMotionItem(item))
        UpdateDerivedMotion();
    if (item == NavItem::Cog || item == NavItem::Sog) {
        UpdateNavigation();
        UpdateViewDataAll();
    }
    if (item == NavItem::Heading || item == NavItem::Cog)
        RecomputeHeadingShape();
}

double CNavVesselBase::MagneticToTrue(double angleDeg) const
{
    // With a variation of 15, an angle of 350 sums to 365 and wraps to 5; with -15, an angle of 5
    // gives 350.
    return WrapDegrees(angleDeg + ItemValue(NavItem::Variation));
}

CNavVesselBase::Navigation CNavVesselBase::NavigationValues() const
{
    std::scoped_lock lock(m_dataLock);
    auto value = [](const NavDerivedValue& d) { return NmeaValue{d.m_value, d.m_state.load()}; };
    return {value(m_rangeToActive), value(m_bearingToActive), value(m_legBearing),
            value(m_bearingDifference), value(m_xte), value(m_vmg), m_legStart};
}

LatLon CNavVesselBase::LegStart() const
{
    std::scoped_lock lock(m_dataLock);
    return m_legStart;
}

LatLon CNavVesselBase::PredictorEnd() const
{
    std::scoped_lock lock(m_dataLock);
    return m_predictorEnd;
}

LatLon CNavVesselBase::PrevPredictorEnd() const
{
    std::scoped_lock lock(m_dataLock);
    return m_prevPredictorEnd;
}

INmeaSink& CNavVesselBase::NmeaSink()
{
    return *m_nmeaSink;
}

void CNavVesselBase::SetSteadyClock(std::function<std::int64_t()> nowMs)
{
    // An empty function is ignored, because calling one in SteadyMs would throw. The member has no
    // lock, so the clock must be replaced before other threads read it.
    if (nowMs)
        m_steadyNow = std::move(nowMs);
}

std::int64_t CNavVesselBase::SteadyMs() const
{
    return m_steadyNow();
}

void CNavVesselBase::SendHint(int hint, void* object)
{
    if (!object)
        object = HintObject();
    // Workers queue the hint instead of broadcasting it, which keeps the broadcast on the thread
    // that built the boat.
    if (OnOwnerThread())
        BroadcastUpdateHint(nullptr, hint, object);
    else
        PostUpdateHint(hint, object);
}
