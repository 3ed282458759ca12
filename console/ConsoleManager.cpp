/*
 * Builds the console's readout panes, lays them out, and turns change hints from the model into
 * the texts they show. Hints enter at OnUpdate and go through Dispatch, which picks the affected
 * panes and calls itself again for hints that follow from the first. Texts reach the panes through
 * lookups that yield null for an absent pane, so a partly built console still works. AllPanes
 * fixes one order of the panes that visibility indexes and the stored records both depend on.
 * Serialize saves and restores the border style, the dock layout and each pane's own record.
 */
#include "console/ConsoleManager.h"

#include "app/MainFrame.h"
#include "console/ClockDockPane.h"
#include "console/ConsoleText.h"
#include "console/LatLonDockPane.h"
#include "console/PaneClocks.h"
#include "console/TextDockPane.h"
#include "console/TimerDockPane.h"
#include "model/core/ErrorReport.h"
#include "model/core/Geodesy.h"
#include "model/core/UnitSettings.h"
#include "model/objects/NavMarkBase.h"
#include "model/objects/NavObjectManager.h"
#include "model/objects/NavRoute.h"
#include "model/vessel/NavVesselBase.h"
#include "platform/core/Archive.h"
#include "platform/widgets/DockState.h"
#include "platform/widgets/ToolBar.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <limits>
#include <new>

#include <QGuiApplication>
#include <QMainWindow>
#include <QScreen>

namespace {

constexpr int kOutOfMemory = 14;
constexpr std::uint32_t kPaneTimerId = 1;
constexpr int kPaneTimerMs = 1000;

// Falls back to default-built units while no unit settings exist.
console::Units CurrentUnits()
{
    return g_pUnits ? console::Units::From(*g_pUnits) : console::Units{};
}

bool Magnetic(const CNavVesselBase& boat)
{
    return !boat.TrueBearings();
}

// A pane shows only a value that has a current source (simulated, computed, from a device):
// a value held from a device that fell silent, from dead reckoning switched off or from a
// pair handed back to derivation reads "N/A", as one never set does.
std::string DirectionItem(const NmeaValue& v, const CNavVesselBase& boat)
{
    return !v.Current() ? std::string(console::kNotAvailable)
                        : console::DirectionText(float(v.value), Magnetic(boat), boat.Variation());
}

std::time_t Now()
{
    return std::chrono::system_clock::to_time_t(console::WallNow());
}

// One boat item, its pane and its rule.
enum class Rule { Speed, Direction, Heading, Depth };
// Dispatch walks the whole table and refreshes each row whose hint matches, so one hint can fill
// several panes: motion data fills six.
struct ItemRow {
    int hint;
    int pane;
    NavItem item;
    Rule rule;
};
// In the order the panes are written.
constexpr ItemRow kItemRows[] = {
    {HINT_BOAT_MOTION_DATA, kPaneSow, NavItem::Stw, Rule::Speed},
    {HINT_BOAT_MOTION_DATA, kPaneSog, NavItem::Sog, Rule::Speed},
    {HINT_BOAT_MOTION_DATA, kPaneHdg, NavItem::Heading, Rule::Heading},
    {HINT_BOAT_MOTION_DATA, kPaneCog, NavItem::Cog, Rule::Direction},
    {HINT_BOAT_MOTION_DATA, kPaneSet, NavItem::Set, Rule::Direction},
    {HINT_BOAT_MOTION_DATA, kPaneDft, NavItem::Drift, Rule::Speed},
    {HINT_BOAT_TRUE_WIND_SPEED, kPaneTws, NavItem::Tws, Rule::Speed},
    {HINT_BOAT_APPARENT_WIND_SPEED, kPaneAws, NavItem::Aws, Rule::Speed},
    {HINT_BOAT_TRUE_WIND_DIRECTION, kPaneTwd, NavItem::Twd, Rule::Direction},
    {HINT_BOAT_APPARENT_WIND_DIRECTION, kPaneAwd, NavItem::Awd, Rule::Direction},
    {HINT_BOAT_DEPTH, kPaneDpt, NavItem::Depth, Rule::Depth},
};

std::string ItemText(const ItemRow& row, const CNavVesselBase& boat, const console::Units& units)
{
    // One snapshot serves both the test and the text, so the value shown is the one that was found
    // current.
    const NmeaValue v = boat.ItemSnapshot(row.item);
    if (!v.Current())
        return console::kNotAvailable;
    switch (row.rule) {
    case Rule::Speed:
        return console::SpeedText(v.value, units);
    case Rule::Direction:
        return console::DirectionText(float(v.value), Magnetic(boat), boat.Variation());
    case Rule::Heading:
        return console::HeadingText(v.value, Magnetic(boat), boat.Variation());
    case Rule::Depth:
        return console::DepthText(v.value, units);
    }
    return console::kNotAvailable;
}

// Turns a failed allocation into a fatal error report and a null result, which lets CreatePanes
// stop and return false. Other exceptions pass through.
template <class Pane>
Pane* NewPane(CMainFrame& frame)
{
    try {
        return new Pane(&frame);
    } catch (const std::bad_alloc&) {
        ReportError(kOutOfMemory, ERROR_KIND_FATAL, {});
        return nullptr;
    }
}

// A position pane's two value texts.
void ShowPosition(CLatLonDockPane& pane, const LatLon& position)
{
    pane.SetLatitudeText(position.FormatLatitude());
    pane.SetLongitudeText(position.FormatLongitude());
}

// Gives each pane of a group its new font through `set` and lays it out again, leaving
// the frame's layout to be recalculated once after every group.
template <class Panes, class Set>
void Restyle(const Panes& panes, Set set)
{
    // Elements are only tested and dereferenced, so arrays of QPointer and of plain pointers both
    // work, and empty slots are skipped.
    for (const auto& pane : panes)
        if (pane) {
            set(*pane);
            pane->Relayout(false);
        }
}

} // namespace

// --- construction -------------------------------------------------------------------------

CConsoleManager::CConsoleManager()
{
    // The pane class holds the style through a static setter, so it is given the manager's
    // starting value before panes are made.
    CConsolePane::SetBorderStyle(m_borderStyle);
}

CConsoleManager::~CConsoleManager()
{
    // Updates go off first, so a hint that arrives during teardown returns at the top of Dispatch
    // instead of reaching panes being deleted.
    m_updatesEnabled = false;
    DeletePanes();
    // Null when the frame was destroyed before the manager; the toolbars then need no removal from
    // it.
    QMainWindow* frame = m_frame.data();
    for (QPointer<pf::ToolBar>& bar : m_toolbars) {
        if (!bar)
            continue;
        if (frame)
            frame->removeToolBar(bar.data());
        delete bar.data();
        bar = nullptr;
    }
}

void CConsoleManager::DeletePanes()
{
    // Each QPointer to a pane is null once the pane is gone.
    for (CConsolePane* pane : AllPanes())
        delete pane;
}

void CConsoleManager::SetBorderStyle(int style)
{
    // A value outside the range of styles becomes BORDER_SUNKEN. Serialize relies on this, since
    // it passes on the number it read without a test of its own.
    m_borderStyle = (style >= BORDER_RAISED && style <= BORDER_NONE) ? style : BORDER_SUNKEN;
    CConsolePane::SetBorderStyle(m_borderStyle);
    for (CConsolePane* pane : AllPanes())
        pane->update();
}

// --- the panes ----------------------------------------------------------------------------

bool CConsoleManager::CreatePanes(CMainFrame& frame)
{
    m_frame = &frame;
    // Bars nest and never form tabs.
    frame.setDockOptions(QMainWindow::AnimatedDocks | QMainWindow::AllowNestedDocks);
    // Panes from an earlier call go first, so calling this again does not leave two sets on the
    // frame.
    DeletePanes();

    int next = 0;
    frame.CreateToolBars(next);
    // The panes take the ids below the toolbars'.
    auto nextId = [&next] { return kFirstPaneBarId + 2 - std::uint32_t(next++); };
    // Keeps the first pane id from rising above kFirstPaneBarId: a counter of 2 gives
    // kFirstPaneBarId itself, 3 gives one less, and later panes count down from there.
    next = std::max(next, 2);

    // Makes a pane into its slot, creates its window with the next id and docks it on the
    // right; false when it could not be made.
    auto add = [&]<class Pane>(QPointer<Pane>& slot, const auto& create) {
        Pane* pane = NewPane<Pane>(frame);
        if (!pane)
            return false;
        // The slot is filled before the window is created, so the manager already tracks the pane
        // while `create` runs.
        slot = pane;
        const std::uint32_t id = nextId();
        create(*pane, id);
        frame.AddDockBar(pane, id, Qt::RightDockWidgetArea);
        return true;
    };
    // Ids are handed out in creation order: text panes, position panes, clock, timer. A pane that
    // cannot be made ends the build, and those already made stay in their slots.
    for (std::size_t i = 0; i < kTextPaneCount; ++i) {
        const TextPaneRow& row = kTextPaneRows[i];
        if (!add(m_text[i], [&](CTextDockPane& pane, std::uint32_t id) {
                pane.CreatePane(row.label, row.width, row.title, &frame, kPaneWindowStyle, id);
            }))
            return false;
    }
    for (std::size_t i = 0; i < kLatLonPaneCount; ++i) {
        const LatLonPaneRow& row = kLatLonPaneRows[i];
        if (!add(m_latLon[i], [&](CLatLonDockPane& pane, std::uint32_t id) {
                pane.CreatePane(row.name, kLatLonValueWidth, row.title, &frame, kPaneWindowStyle, id);
            }))
            return false;
    }
    // The clock and the timer tick on their window timer.
    auto timed = [&](auto& pane, std::uint32_t id) {
        pane.CreatePane(&frame, kPaneWindowStyle, id);
        // The id must stay 1, the only one CClockDockPane::OnTimer acts on; 1000 ms gives one
        // update a second.
        pane.Timers().Set(kPaneTimerId, kPaneTimerMs);
    };
    return add(m_clock, timed) && add(m_timer, timed);
}

// The order of the text pane indexes decides the layout: kPaneSog to kPaneFix are docked and shown
// between the boat and cursor positions, while kPaneSet and above float hidden. Renumbering the
// panes therefore changes the default layout.
void CConsoleManager::SetDefaultLayout(CMainFrame& frame)
{
    m_frame = &frame;
    std::vector<CConsolePane*> docked;
    if (LatLonPane(kPaneBoat))
        docked.push_back(LatLonPane(kPaneBoat));
    for (int i = kPaneSog; i <= kPaneFix; ++i)
        if (TextPane(i))
            docked.push_back(TextPane(i));
    if (LatLonPane(kPaneCursor))
        docked.push_back(LatLonPane(kPaneCursor));
    // Each pane is docked relative to the one before it, so the order of `docked` is the order of
    // the column. The first has no predecessor and passes null.
    const CConsolePane* above = nullptr;
    for (CConsolePane* pane : docked) {
        pane->DockAt(Qt::RightDockWidgetArea, above);
        pane->m_visible = true;
        pane->ShowNow(true);
        above = pane;
    }

    std::vector<CConsolePane*> floated;
    for (int i = kPaneSet; i < kTextPaneCount; ++i)
        if (TextPane(i))
            floated.push_back(TextPane(i));
    if (LatLonPane(kPaneActiveWpt))
        floated.push_back(LatLonPane(kPaneActiveWpt));
    if (m_clock)
        floated.push_back(m_clock.data());
    if (m_timer)
        floated.push_back(m_timer.data());
    // Floating panes start at the frame's top-left corner in screen coordinates and cascade by 10
    // pixels, so the third lies at (20, 20) from it. They are hidden, but have their places ready
    // for when they are shown.
    const QPoint origin = frame.mapToGlobal(QPoint(0, 0));
    int k = 0;
    for (CConsolePane* pane : floated) {
        pane->FloatAt(origin + QPoint(k * 10, k * 10));
        pane->ShowNow(false);
        pane->m_visible = false;
        ++k;
    }
    SetFixIndicator(kFixNoGps);
}

// Null both for an index outside the table and for a slot whose pane is gone, so callers need one
// test. The sign is checked before the cast, which would turn -1 into a huge index.
CTextDockPane* CConsoleManager::TextPane(int index) const
{
    return index >= 0 && index < kTextPaneCount ? m_text[std::size_t(index)].data() : nullptr;
}

CLatLonDockPane* CConsoleManager::LatLonPane(int index) const
{
    return index >= 0 && index < kLatLonPaneCount ? m_latLon[std::size_t(index)].data() : nullptr;
}

CClockDockPane* CConsoleManager::ClockPane() const
{
    return m_clock.data();
}

CTimerDockPane* CConsoleManager::TimerPane() const
{
    return m_timer.data();
}

// The order is a contract: Serialize writes and reads the pane records in it, and the visibility
// functions index into it. An absent pane is left out, not held as null, so the positions after it
// move down by one.
std::vector<CConsolePane*> CConsoleManager::AllPanes() const
{
    std::vector<CConsolePane*> panes;
    for (const QPointer<CTextDockPane>& pane : m_text)
        if (pane)
            panes.push_back(pane.data());
    for (const QPointer<CLatLonDockPane>& pane : m_latLon)
        if (pane)
            panes.push_back(pane.data());
    if (m_clock)
        panes.push_back(m_clock.data());
    if (m_timer)
        panes.push_back(m_timer.data());
    return panes;
}

std::vector<QDockWidget*> CConsoleManager::Panes() const
{
    std::vector<QDockWidget*> panes;
    for (CConsolePane* pane : AllPanes())
        panes.push_back(pane);
    return panes;
}

// Only records the wish; the pane is neither shown nor hidden here. An index past the end is
// ignored, and StoredPaneVisibility reads it as false.
void CConsoleManager::StorePaneVisibility(std::size_t index, bool visible)
{
    const std::vector<CConsolePane*> panes = AllPanes();
    if (index < panes.size())
        panes[index]->m_visible = visible;
}

bool CConsoleManager::StoredPaneVisibility(std::size_t index) const
{
    const std::vector<CConsolePane*> panes = AllPanes();
    return index < panes.size() && panes[index]->m_visible;
}

bool CConsoleManager::AllTextPanes() const
{
    for (const QPointer<CTextDockPane>& pane : m_text)
        if (!pane)
            return false;
    return true;
}

// A text for an absent pane is dropped, which lets callers loop over pane numbers without testing
// each one.
void CConsoleManager::SetText(int pane, const std::string& text)
{
    if (CTextDockPane* p = TextPane(pane))
        p->SetValueText(text);
}

// --- indicator, name, cursor ----------------------------------------------------------------

void CConsoleManager::SetFixIndicator(int state)
{
    // Besides holding the indicator back until the text panes are complete, this test is what
    // allows the fix pane to be used below without a null check.
    if (!AllTextPanes())
        return;
    // An unknown state keeps these defaults and reads "ERROR" on red. The colours have red in the
    // lowest byte: 0x0000FF is red, 0x00FF00 green and 0x00FFFF yellow.
    const char* text = "ERROR";
    pf::COLORREF color = 0x0000FF;
    switch (state) {
    case kFixGpsOk:
        text = "GPS OK";
        color = 0x00FF00;
        break;
    case kFixNoGps:
        text = "No GPS";
        color = 0x0000FF;
        break;
    case kFixDeadReckoning:
        text = "D.R.";
        color = 0x00FFFF;
        break;
    default:
        break;
    }
    CTextDockPane* pane = TextPane(kPaneFix);
    pane->SetBackgroundColor(color);
    pane->update();
    pane->SetValueText(text);
}

void CConsoleManager::SetBoatName(const std::string& name)
{
    if (CLatLonDockPane* pane = LatLonPane(kPaneBoat)) {
        pane->SetName(name);
        pane->update();
    }
}

void CConsoleManager::SetCursorPosition(const LatLon& position)
{
    CLatLonDockPane* pane = LatLonPane(kPaneCursor);
    // Positions for a hidden pane are dropped, not stored, which spares the formatting on every
    // cursor move.
    if (!pane || !pane->isVisible())
        return;
    if (position.IsUndefined()) {
        pane->SetLatitudeText(console::kNoPosition);
        pane->SetLongitudeText(console::kNoPosition);
        return;
    }
    ShowPosition(*pane, position);
}

void CConsoleManager::SetCursorRangeBearing(const LatLon& position)
{
    CTextDockPane* rbc = TextPane(kPaneRbc);
    CTextDockPane* bbc = TextPane(kPaneBbc);
    // One visible pane is enough to go on; both texts are then written.
    if (!(rbc && rbc->isVisible()) && !(bbc && bbc->isVisible()))
        return;
    CNavVesselBase* boat = CurrentBoat();
    const LatLon from = boat ? boat->GetPosition() : LatLon{};
    // Range and bearing need both ends, so without a boat, its position or the cursor's position
    // both panes show the no-value text. The boat test also guards the dereferences of `boat`
    // below.
    if (!boat || position.IsUndefined() || from.IsUndefined()) {
        SetText(kPaneRbc, console::kNoValue);
        SetText(kPaneBbc, console::kNoValue);
        return;
    }
    const RangeBearing rb = ComputeRangeBearing(from, position);
    SetText(kPaneRbc, console::DistanceText(rb.distanceKm, CurrentUnits()));
    SetText(kPaneBbc, console::DirectionText(float(rb.bearingDeg), Magnetic(*boat), boat->Variation()));
}

// --- hints ----------------------------------------------------------------------------------

void CConsoleManager::OnUpdate(int hint, void* object)
{
    Dispatch(hint, object);
}

// The hint carries an untyped pointer, and it is cast only after the object manager confirms that
// it owns the address. A null pointer, an absent manager or an unowned address gives null, which
// the dynamic_casts in the handlers pass on as null.
CNavObject* CConsoleManager::CheckedObject(void* object) const
{
    if (!object || !g_pNavObjects || !g_pNavObjects->OwnsObject(object))
        return nullptr;
    return static_cast<CNavObject*>(object);
}

// The nested calls run one way: refresh and bearing-reference hints lead to motion and move hints,
// these lead to activation, and activation ends in ShowActivated or, with no object, in
// deactivation. A new case that sent a hint back up this chain would recurse without end.
void CConsoleManager::Dispatch(int hint, void* object)
{
    if (!m_updatesEnabled)
        return;
    const console::Units units = CurrentUnits();
    CNavVesselBase* boat = CurrentBoat();
    CNavObject* checked = CheckedObject(object);
    switch (hint) {
    case HINT_REFRESH_ALL:
        if (boat) {
            Dispatch(HINT_OBJECT_MOVED, boat);
            for (int h : {HINT_BOAT_MOTION_DATA, HINT_BOAT_TRUE_WIND_SPEED, HINT_BOAT_APPARENT_WIND_SPEED,
                          HINT_BOAT_TRUE_WIND_DIRECTION, HINT_BOAT_APPARENT_WIND_DIRECTION, HINT_BOAT_DEPTH})
                Dispatch(h, boat);
        }
        // Clearing must come before the reactivation below; the other way round, "N/A" would
        // overwrite the mark's figures. Without an active mark the cleared texts remain.
        Dispatch(HINT_OBJECT_DEACTIVATED, nullptr);
        // The waypoint panes show the active mark again, whether or not an object came.
        if (boat && boat->ActiveMark())
            Dispatch(HINT_OBJECT_ACTIVATED, boat->ActiveMark());
        return;
    case HINT_BOAT_MOTION_DATA:
    case HINT_BOAT_TRUE_WIND_SPEED:
    case HINT_BOAT_APPARENT_WIND_SPEED:
    case HINT_BOAT_TRUE_WIND_DIRECTION:
    case HINT_BOAT_APPARENT_WIND_DIRECTION:
    case HINT_BOAT_DEPTH: {
        // The values come from the vessel the hint carries, not from CurrentBoat(). An object of
        // another kind changes nothing.
        auto* vessel = dynamic_cast<CNavVesselBase*>(checked);
        if (!vessel)
            return;
        for (const ItemRow& row : kItemRows)
            if (row.hint == hint)
                SetText(row.pane, ItemText(row, *vessel, units));
        // Speed and course feed the figures for the active mark, so motion data refreshes those
        // panes too.
        if (hint == HINT_BOAT_MOTION_DATA && vessel->ActiveMark())
            Dispatch(HINT_OBJECT_ACTIVATED, vessel->ActiveMark());
        return;
    }
    case HINT_OBJECT_RENAMED:
        RenameActive(checked);
        return;
    case HINT_OBJECT_MOVED:
        OnMoved(checked);
        return;
    case HINT_OBJECT_ACTIVATED:
        // Tests the raw pointer, not `checked`: null means that nothing is active any more, while
        // an address that fails the ownership check leaves the panes as they are.
        if (!object) {
            Dispatch(HINT_OBJECT_DEACTIVATED, nullptr);
            return;
        }
        if (auto* mark = dynamic_cast<CNavMarkBase*>(checked))
            ShowActivated(*mark, units);
        return;
    case HINT_OBJECT_DEACTIVATED:
        ShowDeactivated();
        return;
    case HINT_BEARING_REFERENCE_CHANGED:
        if (!boat)
            return;
        // Sends again the hints whose panes depend on the choice between true and magnetic. Depth
        // has no direction and is left out.
        for (int h : {HINT_OBJECT_MOVED, HINT_BOAT_MOTION_DATA, HINT_BOAT_TRUE_WIND_SPEED,
                      HINT_BOAT_APPARENT_WIND_SPEED, HINT_BOAT_TRUE_WIND_DIRECTION,
                      HINT_BOAT_APPARENT_WIND_DIRECTION})
            Dispatch(h, boat);
        return;
    case HINT_BOAT_RENAMED:
        if (checked)
            SetBoatName(checked->m_name);
        return;
    default:
        return;
    }
}

// Acts only when the object is the current boat's active mark, so renaming another mark leaves the
// pane alone. Null is accepted and ignored.
void CConsoleManager::RenameActive(CNavObject* object)
{
    auto* mark = dynamic_cast<CNavMarkBase*>(object);
    CNavVesselBase* boat = CurrentBoat();
    if (!mark || !boat || boat->ActiveMark() != mark)
        return;
    if (CLatLonDockPane* pane = LatLonPane(kPaneActiveWpt))
        pane->SetName(mark->m_name);
}

// A moved vessel updates the boat position and, through the activation hint, the figures for its
// active mark. A moved mark matters only if it is the current boat's active mark or stands
// directly before it in the active route.
void CConsoleManager::OnMoved(CNavObject* object)
{
    if (auto* vessel = dynamic_cast<CNavVesselBase*>(object)) {
        if (CLatLonDockPane* pane = LatLonPane(kPaneBoat))
            ShowPosition(*pane, vessel->GetPosition());
        if (CNavMarkBase* active = vessel->ActiveMark())
            Dispatch(HINT_OBJECT_ACTIVATED, active);
        return;
    }
    auto* mark = dynamic_cast<CNavMarkBase*>(object);
    CNavVesselBase* boat = CurrentBoat();
    if (!mark || !boat)
        return;
    CNavMarkBase* active = boat->ActiveMark();
    if (!active)
        return;
    if (mark == active) {
        Dispatch(HINT_OBJECT_ACTIVATED, active);
        return;
    }
    // The leg to the active mark starts at the mark before it.
    const CNavRoute* route = boat->ActiveRoute();
    if (!route)
        return;
    // Starts at 1 because mark 0 has no predecessor. With marks A, B, C and C active, moving B
    // matches at i = 2, while moving A matches nothing. The pair is compared at each index, so a
    // mark that occurs twice in the route is found behind either predecessor.
    for (int i = 1; i < route->MarkCount(); ++i)
        if (route->MarkAt(i) == active && route->MarkAt(i - 1) == mark) {
            Dispatch(HINT_OBJECT_ACTIVATED, active);
            return;
        }
}

void CConsoleManager::ShowActivated(CNavMarkBase& mark, const console::Units& units)
{
    RenameActive(&mark);
    const LatLon position = mark.GetPosition();
    if (CLatLonDockPane* pane = LatLonPane(kPaneActiveWpt))
        ShowPosition(*pane, position);
    // The figures belong to a boat and its active mark. If the mark has no linked vessel or is not
    // active for it, only the name and position steps above apply.
    auto* vessel = dynamic_cast<CNavVesselBase*>(mark.LinkedBoat());
    if (!vessel || !mark.IsActiveFor(vessel))
        return;
    // Taken once, so the figures below come from the same set of values.
    const CNavVesselBase::Navigation nav = vessel->NavigationValues();
    if (!position.IsUndefined()) {
        SetText(kPaneRng, !nav.range.Current() ? std::string(console::kNotAvailable)
                                               : console::DistanceText(nav.range.value, units));
        SetText(kPaneBrg, DirectionItem(nav.bearing, *vessel));
    }
    // The speed made good is the speed over ground along the bearing: both must be current.
    if (vessel->ItemSnapshot(NavItem::Sog).Current() && vessel->ItemSnapshot(NavItem::Cog).Current()) {
        SetText(kPaneVmg, console::SpeedText(nav.vmg.value, units));
        SetText(kPaneTtg, console::TimeToGoText(nav.range.value, nav.vmg.value));
        // Uses the same range and speed as the time to go, plus Now(), which reads the same
        // WallNow() as the clock pane.
        SetText(kPaneEta, console::ArrivalText(nav.range.value, nav.vmg.value, Now()));
    } else {
        for (int pane : {kPaneVmg, kPaneTtg, kPaneEta})
            SetText(pane, console::kNotAvailable);
    }
    // The currency flag is handed over with the value, so the text function chooses the wording
    // for a value that is not current.
    SetText(kPaneXte, console::CrossTrackText(nav.xte.value, nav.xte.Current(), units));
}

void CConsoleManager::ShowDeactivated()
{
    if (CLatLonDockPane* pane = LatLonPane(kPaneActiveWpt)) {
        if (pane->HasWindow())
            pane->SetName(console::kNoActiveWpt);
        pane->SetLatitudeText(console::kNotAvailable);
        pane->SetLongitudeText(console::kNotAvailable);
    }
    // These are the six figures ShowActivated fills. One added there must be added here too, or it
    // would stay on screen after deactivation.
    for (int pane : {kPaneRng, kPaneBrg, kPaneVmg, kPaneTtg, kPaneEta, kPaneXte})
        SetText(pane, console::kNotAvailable);
}

// --- fonts ----------------------------------------------------------------------------------

void CConsoleManager::RecalcFrame()
{
    if (m_frame)
        m_frame->updateGeometry();
}

// Titles are the labels of the text panes and the names of the position panes; the clock and the
// timer are not touched.
void CConsoleManager::SetAllTitleFonts(const pf::LogFont& font, pf::COLORREF color)
{
    Restyle(m_text, [&](CTextDockPane& pane) { pane.m_labelItem.SetFont(font, color); });
    Restyle(m_latLon, [&](CLatLonDockPane& pane) { pane.m_nameItem.SetFont(font, color); });
    RecalcFrame();
}

// Only the position panes take part, with their latitude and longitude labels. The text panes'
// labels follow SetAllTitleFonts instead.
void CConsoleManager::SetAllLabelFonts(const pf::LogFont& font, pf::COLORREF color)
{
    Restyle(m_latLon, [&](CLatLonDockPane& pane) {
        pane.m_latLabelItem.SetFont(font, color);
        pane.m_lonLabelItem.SetFont(font, color);
    });
    RecalcFrame();
}

void CConsoleManager::SetAllValueFonts(const pf::LogFont& font, pf::COLORREF color)
{
    Restyle(m_text, [&](CTextDockPane& pane) { pane.m_valueItem.SetFont(font, color); });
    Restyle(m_latLon, [&](CLatLonDockPane& pane) {
        pane.m_latValueItem.SetFont(font, color);
        pane.m_lonValueItem.SetFont(font, color);
    });
    // The clock and the timer share the base class that owns m_timeItem, so one array serves both.
    // A null entry is skipped by Restyle.
    const std::array<CSingleItemPane*, 2> timePanes{m_clock.data(), m_timer.data()};
    Restyle(timePanes, [&](CSingleItemPane& pane) { pane.m_timeItem.SetFont(font, color); });
    RecalcFrame();
}

// --- the console block ----------------------------------------------------------------------

void CConsoleManager::Serialize(pf::Archive& ar)
{
    if (ar.IsStoring()) {
        ar.WriteInt32(m_borderStyle);
        ar.WriteInt32(m_consoleShown ? 1 : 0);
        // Without a frame there is no live layout to save, so the default layout is written and
        // the block keeps its form.
        const std::vector<std::uint8_t> record = m_frame ? pf::SaveDockState(*m_frame) : m_defaultLayout;
        ar.WriteUInt32(std::uint32_t(record.size()));
        ar.WriteBytes(record);
        for (CConsolePane* pane : AllPanes())
            pane->Serialize(ar);
        return;
    }
    const std::int32_t border = ar.ReadInt32();
    const bool shown = ar.ReadInt32() != 0;
    // Remembers where the length field starts, for the error reports. The record itself begins
    // four bytes later, hence `at + 4` below.
    const std::uint64_t at = ar.Offset();
    const std::uint32_t n = ar.ReadUInt32();
    // The length is checked against what is left before the block is read, so a damaged count
    // cannot ask for more than the archive holds.
    if (n > ar.RemainingBytes())
        throw pf::ArchiveError(pf::ArchiveError::Cause::EndOfFile, at, "dock-state record past the end");
    const std::vector<std::uint8_t> record = ar.ReadBlock(n);
    // The version is the first four bytes, lowest first: 2, 1, 0, 0 would give 258. A record too
    // short to hold one skips this test and is left for RestoreDockState to judge.
    if (record.size() >= 4) {
        const std::uint32_t version = std::uint32_t(record[0]) | std::uint32_t(record[1]) << 8 |
                                      std::uint32_t(record[2]) << 16 | std::uint32_t(record[3]) << 24;
        if (version != pf::kDockStateVersion)
            throw pf::ArchiveError(pf::ArchiveError::Cause::BadSchema, at + 4, "dock-state record of another version");
    }
    // Applied only after the checks above, so an exception from them leaves the border style and
    // the shown flag as they were.
    SetBorderStyle(border);
    m_consoleShown = shown;
    if (m_frame) {
        const pf::DockStateResult result = pf::RestoreDockState(*m_frame, record);
        // If the stored layout is not accepted, the default one is put back, provided one was
        // captured.
        if (result != pf::DockStateResult::Ok && !m_defaultLayout.empty())
            pf::RestoreDockState(*m_frame, m_defaultLayout);
        // Follows either restore, since a stored position may lie on a screen that is no longer
        // attached.
        MoveOntoScreens();
    }
    // Each pane takes the next record in turn, so the panes must stand in the same order as when
    // they were written.
    for (CConsolePane* pane : AllPanes())
        pane->Serialize(ar);
}

// Brings back floating panes that touch no screen at all. One that is partly visible stays where
// it is, and so do docked panes.
void CConsoleManager::MoveOntoScreens()
{
    const QList<QScreen*> screens = QGuiApplication::screens();
    if (screens.isEmpty())
        return;
    for (CConsolePane* pane : AllPanes()) {
        if (!pane->IsFloating())
            continue;
        // Includes the window frame, which matches move(): it places the frame's corner too.
        const QRect r = pane->frameGeometry();
        bool onScreen = false;
        for (QScreen* screen : screens)
            onScreen = onScreen || screen->availableGeometry().intersects(r);
        if (onScreen)
            continue;
        // The nearest screen by the distance of the centres.
        QScreen* nearest = screens.front();
        qint64 best = std::numeric_limits<qint64>::max();
        for (QScreen* screen : screens) {
            const QPoint d = screen->availableGeometry().center() - r.center();
            // Squared in 64 bits, because an offset of 50000 pixels squares to 2,500,000,000, more
            // than a 32-bit int holds. Comparing squares needs no root.
            const qint64 dist = qint64(d.x()) * d.x() + qint64(d.y()) * d.y();
            if (dist < best) {
                best = dist;
                nearest = screen;
            }
        }
        const QRect area = nearest->availableGeometry();
        // QRect::right() is left + width - 1, hence the + 1. On an area from 0 to 1919, a pane 300
        // wide found at 2500 moves to 1620 and ends at 1919. The inner max covers a pane wider
        // than the area: std::clamp needs its upper bound not below the lower, and such a pane
        // starts at the left edge.
        const int x = std::clamp(r.left(), area.left(), std::max(area.left(), area.right() - r.width() + 1));
        const int y = std::clamp(r.top(), area.top(), std::max(area.top(), area.bottom() - r.height() + 1));
        pane->move(x, y);
    }
}

// --- the program's link ---------------------------------------------------------------------

void InstallConsoleManagerLink()
{
    // Reads the whole set of links, replaces one entry and writes the set back, so the other links
    // keep their values. The hook builds a new manager on each call and gives ownership to the
    // caller.
    ShellLinks links = GetShellLinks();
    links.makeConsoleManager = [] { return std::make_unique<CConsoleManager>(); };
    SetShellLinks(std::move(links));
}
