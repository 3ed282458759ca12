/*
 * Keeps one route selected in a drop-down list and shows the legs and totals that the plan
 * calculates for it. Commands, model hints and the check boxes change the route or the start
 * values, then lead to RefreshRouteSummary, which recalculates m_plan and writes the results to
 * the window. Rows carry object ids instead of pointers, so a handler looks its object up again
 * and copes with one that has gone. Deletions run under LockNavModel, and the hint that announces
 * them goes out after the lock is released. The plan holds speeds in km/h.
 */
#include "planbook/PPPlanRoutes.h"

#include "app/objects/DeleteConfirmDlg.h"
#include "model/core/MessageBox.h"
#include "model/core/NavClock.h"
#include "model/core/UnitSettings.h"
#include "model/core/UpdateHints.h"
#include "model/objects/NavMark.h"
#include "model/objects/NavObjectManager.h"
#include "model/objects/NavRoute.h"
#include "model/vessel/NavVesselBase.h"
#include "planbook/LegSpeedDialog.h"
#include "planbook/PlanBookPageTools.h"
#include "planbook/plan/PlanText.h"
#include "platform/core/Text.h"
#include "platform/widgets/ListBox.h"
#include "sheets/PageConventions.h"

#include <algorithm>

#include <QAbstractButton>
#include <QGroupBox>

namespace {

// Handed to the base class with the start controls. Besides plain texts the set holds the boat
// group (1323) and the result fields, such as 1350 (kIdFirstToLast) and 1352 (kIdEta).
constexpr int kStaticIds[] = {1323, 1330, 1328, 1329, 1350, 1349, 1357, 1354, 1358, 1363, 1364, 1395,
                              1341, 1335, 1336, 1340, 1344, 1346, 1337, 1338, 1351, 1353, 1352};
constexpr int kTabStops[] = {100, 130, 170, 205, 237};
// The buttons a selected route enables (New Route is always enabled).
constexpr int kRouteButtons[] = {CPPPlanRoutes::kIdDeleteRoute,        CPPPlanRoutes::kIdRouteProperties,
                                 CPPPlanRoutes::kIdApplySog,           CPPPlanRoutes::kIdSetLegSog,
                                 CPPPlanRoutes::kIdDeleteWaypoint,     CPPPlanRoutes::kIdNewWaypoint,
                                 CPPPlanRoutes::kIdWaypointProperties};

using planbook::HintedObject;
using planbook::IdOf;
using planbook::LiveById;

} // namespace

CPPPlanRoutes::CPPPlanRoutes()
    : CPlanStartPage(IDD_PLAN_ROUTES, {kIdSog, kIdLatitude, kIdLongitude, kIdStartTime, kIdStartDate, kIdUseActual,
                                       kIdUseCurrentTime, kIdBoatGroup, kStaticIds, kTimerId, kTimerMs})
{
    // The start values come first because the arrival copies m_startTime: until a route is
    // calculated, the arrival equals the start.
    StartFromBoatAndClock();
    m_plan.m_eta = m_plan.m_startTime;
}

// --- access ---------------------------------------------------------------------------

CNavRoute* CPPPlanRoutes::SelectedRoute() const
{
    // m_route may outlive its route, so the manager is asked whether the identity is live before
    // it is resolved. The result holds only for the moment: after a dialog or a broadcast, call
    // this again or check a CNavObjRef.
    if (m_route.IsEmpty() || !g_pNavObjects || !g_pNavObjects->IsLiveObject(m_route))
        return nullptr;
    return dynamic_cast<CNavRoute*>(m_route.Get());
}

CNavMark* CPPPlanRoutes::RowMark(int row) const
{
    return planbook::RowMarkOf(LegList(), row);
}

// Null while the page has no window, as with LegList, so callers test the pointer instead of
// asking HasWindow first.
pf::DropDownList* CPPPlanRoutes::RouteSelector() const
{
    return HasWindow() ? ItemAs<pf::DropDownList>(kIdRoutes) : nullptr;
}

pf::ListBox* CPPPlanRoutes::LegList() const
{
    return HasWindow() ? ItemAs<pf::ListBox>(kIdLegList) : nullptr;
}

// --- set-up ---------------------------------------------------------------------------

void CPPPlanRoutes::InitLists()
{
    if (pf::ListBox* list = LegList()) {
        list->SetTabStops(std::vector<int>(std::begin(kTabStops), std::end(kTabStops)));
        connect(list, &pf::ListBox::selChange, this, [this] { OnLegSelChange(); });
        // The double-clicked row number is ignored, since OnWaypointProperties reads the list's
        // current selection.
        connect(list, &pf::ListBox::dblClk, this, [this](int) { OnWaypointProperties(); });
    }
    if (pf::DropDownList* routes = RouteSelector())
        connect(routes, &pf::DropDownList::selChange, this, [this] { OnRouteSelChange(); });
}

void CPPPlanRoutes::OnShowWindow(bool shown)
{
    // Each showing turns m_bFollowSelection on again, whatever its value was when the page was
    // hidden.
    CPlanStartPage::OnShowWindow(shown);
    if (shown)
        m_bFollowSelection = true;
}

void CPPPlanRoutes::OnCommand(int id)
{
    switch (id) {
    case kIdDeleteRoute: OnDeleteRoute(); break;
    case kIdNewRoute: OnNewRoute(); break;
    case kIdRouteProperties: OnRouteProperties(); break;
    case kIdUseActual: OnUseActualInformation(); break;
    case kIdUseCurrentTime: OnUseCurrentDateTime(); break;
    case kIdApplySog: OnApplySogToAllLegs(); break;
    case kIdSetLegSog: OnSetLegSog(); break;
    case kIdNewWaypoint: OnNewWaypoint(); break;
    case kIdDeleteWaypoint: OnDeleteWaypoint(); break;
    case kIdWaypointProperties: OnWaypointProperties(); break;
    default: break;
    }
}

// --- lists ------------------------------------------------------------------------------

void CPPPlanRoutes::FillRouteList()
{
    // Rebuilds the selector and m_route only. The leg rows and totals stay as they are until the
    // caller runs RefreshRouteSummary.
    pf::DropDownList* selector = RouteSelector();
    if (!selector || !g_pNavObjects)
        return;
    selector->SetRedraw(false);
    // ResetContent below discards the selection, so it is kept here both as a row index and as an
    // identity. If the route has gone, only the index is left to choose by.
    std::optional<RouteSelection> previous;
    if (const int sel = selector->GetCurSel(); sel >= 0) {
        RouteSelection remembered;
        remembered.index = sel;
        if (CNavObject* route = LiveById(selector->GetItemData(sel)))
            remembered.route = CNavObjRef(route);
        previous = remembered;
    }
    selector->ResetContent();
    for (CNavObject* object : g_pNavObjects->ListObjects(NavList::Routes)) {
        auto* route = dynamic_cast<CNavRoute*>(object);
        if (!route)
            continue;
        const int at = selector->AddString(RouteListText(*route));
        selector->SetItemData(at, IdOf(route));
    }
    // The choices are read back from the filled selector rather than collected while adding, so
    // that choice i is the route in row i wherever AddString put it. A row without a live route
    // still gets an empty choice, which keeps the numbering aligned.
    std::vector<RouteChoice> choices;
    for (int i = 0; i < selector->GetCount(); ++i) {
        RouteChoice choice;
        auto* route = dynamic_cast<CNavRoute*>(LiveById(selector->GetItemData(i)));
        if (route) {
            choice.route = CNavObjRef(route);
            choice.active = route->IsActive();
        }
        choices.push_back(choice);
    }
    const std::optional<int> pick = ReselectRoute(choices, previous);
    // The selector and m_route must agree. Without a pick, m_route stays empty and the selector
    // goes to -1, the state in which EnableControls turns the route controls off.
    m_route.Clear();
    if (pick) {
        selector->SetCurSel(*pick);
        if (CNavObject* route = LiveById(selector->GetItemData(*pick)))
            m_route = CNavObjRef(route);
    } else {
        selector->SetCurSel(-1);
    }
    selector->SetRedraw(true);
}

// Recalculates the plan from the present start values and shows the result. Whatever changes a
// mark, a leg speed or a start value must end here, or the window keeps the old figures.
void CPPPlanRoutes::RefreshRouteSummary()
{
    if (!HasWindow())
        return;
    const CNavRoute* route = SelectedRoute();
    // The route may be null here. The four result fields are still written from what the plan
    // returns, while the leg list is given no rows.
    const PlanRefresh refresh =
        m_plan.RefreshRouteSummary(route, PlanVessel::Of(CurrentBoat()), Checked(kIdUseActual));
    SetItemText(kIdFirstToLast, refresh.summary.firstToLast);
    SetItemText(kIdBoatToLast, refresh.summary.boatToLast);
    SetItemText(kIdTotal, refresh.summary.total);
    SetItemText(kIdEta, refresh.summary.eta);
    FillLegList(route ? refresh.rows : std::vector<PlanLegRow>{});
}

// Brings the list to the given rows by changing only those whose text differs, so that frequent
// recalculations leave the selection and scroll position alone.
void CPPPlanRoutes::FillLegList(const std::vector<PlanLegRow>& rows)
{
    pf::ListBox* list = LegList();
    pf::DropDownList* selector = RouteSelector();
    if (!list || !selector)
        return;
    list->SetRedraw(false);
    if (selector->GetCurSel() < 0) {
        list->ResetContent();
        list->SetRedraw(true);
        return;
    }
    // With no selection (-1) this becomes 0, so a list that gets rows always ends up with one
    // selected.
    const int selected = std::max(list->GetCurSel(), 0);
    const int top = list->GetTopIndex();
    for (int i = 0; i < int(rows.size()); ++i) {
        // A changed row is deleted and inserted again at the same index. When i equals the count
        // there is nothing to delete, and the insertion appends.
        if (i >= list->GetCount() || list->GetText(i) != rows[i].text) {
            if (i < list->GetCount())
                list->DeleteString(i);
            list->InsertString(i, rows[i].text);
        }
        // Set even when the text is unchanged, because a different mark can produce the same text
        // and RowMark goes by this id.
        list->SetItemData(i, rows[i].mark.m_id);
    }
    // Rows left over from a longer route are dropped from the end, which leaves the indexes of the
    // rows just written untouched.
    while (list->GetCount() > int(rows.size()))
        list->DeleteString(list->GetCount() - 1);
    if (list->GetCount() > 0) {
        // If the list shrank, the selection moves to the last row: with row 4 selected and three
        // rows left, min(4, 2) selects row 2.
        list->SetCurSel(std::min(selected, list->GetCount() - 1));
        list->SetTopIndex(std::max(top, 0));
    }
    list->SetRedraw(true);
}

// Everything except New Route depends on a selected route, even the selector itself, so with no
// selection New Route is the way to get going again.
void CPPPlanRoutes::EnableControls()
{
    if (!HasWindow())
        return;
    pf::DropDownList* selector = RouteSelector();
    const bool e = selector && selector->GetCurSel() >= 0;
    EnableItem(kIdRoutes, e);
    EnableItem(kIdLegList, e);
    for (int id : kRouteButtons)
        EnableItem(id, e);
    EnableItem(kIdNewRoute, true);
    EnableStartControls(e);
}

// --- hints ------------------------------------------------------------------------------

void CPPPlanRoutes::RenameMarkRows(const CNavMarkBase& mark)
{
    pf::ListBox* list = LegList();
    if (!list)
        return;
    const std::uint64_t id = IdOf(&mark);
    const int selected = list->GetCurSel();
    const int top = list->GetTopIndex();
    list->SetRedraw(false);
    // The loop goes on after a match, so every row that carries this mark's id is renamed. Only
    // the name column is replaced and nothing is recalculated, as a name has no effect on the
    // plan.
    for (int i = 0; i < list->GetCount(); ++i) {
        if (list->GetItemData(i) != id)
            continue;
        const std::string text = ReplaceNameColumn(list->GetText(i), mark.m_name, CRoutePlan::kNameColumn);
        list->DeleteString(i);
        list->InsertString(i, text);
        // The inserted row is a new one, so it needs the id again; without it RowMark could not
        // find the mark.
        list->SetItemData(i, id);
    }
    if (selected >= 0)
        list->SetCurSel(selected);
    list->SetTopIndex(std::max(top, 0));
    list->SetRedraw(true);
}

// Updates just as much of the page as each hint calls for. Hints that arrive while the page is
// hidden are dropped.
void CPPPlanRoutes::OnNavUpdate(int hint, void* object)
{
    if (!HasWindow() || !m_bShown)
        return;
    CNavObject* hinted = HintedObject(object);
    CNavRoute* route = SelectedRoute();
    auto* hintedRoute = dynamic_cast<CNavRoute*>(hinted);
    auto* hintedMark = dynamic_cast<CNavMarkBase*>(hinted);
    CNavVesselBase* boat = CurrentBoat();
    const bool isBoat = boat && object && object == boat->HintObject();
    // For a hint about the boat the mark pointer is cleared, which also makes markOfRoute false,
    // so the cases below don't take the boat for a waypoint.
    if (isBoat)
        hintedMark = nullptr;
    const bool markOfRoute = route && hintedMark && route->Contains(hintedMark);

    switch (hint) {
    case HINT_REFRESH_ALL:
        // The order matters: the selector settles m_route, then the start values are taken, and
        // only then can the summary be calculated from both.
        FillRouteList();
        if (Checked(kIdUseActual)) {
            TakeBoatValues();
            ShowStartValues();
        }
        if (Checked(kIdUseCurrentTime)) {
            m_plan.m_startTime = NavNowSeconds();
            ShowStartTime();
        }
        RefreshRouteSummary();
        EnableControls();
        break;
    case HINT_ROUTE_REVERSED:
        if (route && hintedRoute == route)
            RefreshRouteSummary();
        break;
    case HINT_BOAT_MOTION_DATA:
        // A hint that leaves the speed equal to the planned one costs no recalculation. A change
        // of the boat's position is handled under HINT_OBJECT_MOVED.
        if (route && boat && Checked(kIdUseActual) && boat->ItemValue(NavItem::Sog) != m_plan.m_plannedSog) {
            TakeBoatValues();
            ShowStartValues();
            // On an active route the leg being sailed takes the boat's speed as its own leg speed.
            // The active mark is looked up among this route's marks, so nothing is written when it
            // isn't one of them.
            if (route->IsActive()) {
                const CNavMarkBase* active = PlanVessel::Of(boat).activeMark;
                for (int i = 0; active && i < route->MarkCount(); ++i) {
                    if (route->MarkAt(i) != active)
                        continue;
                    if (auto* mark = dynamic_cast<CNavMark*>(route->MarkAt(i)))
                        mark->m_legSpeed = m_plan.m_plannedSog;
                    break;
                }
            }
            RefreshRouteSummary();
        }
        break;
    case HINT_OBJECT_RENAMED:
        if (isBoat) {
            SetItemText(kIdBoatGroup, boat->m_name);
        } else if (hintedMark && route && !m_bDeletingWaypoint) {
            // Rename hints that arrive while OnDeleteWaypoint is deleting a mark are skipped
            // through m_bDeletingWaypoint.
            RenameMarkRows(*hintedMark);
        }
        break;
    case HINT_OBJECT_CREATED:
        if (hintedRoute) {
            pf::DropDownList* selector = RouteSelector();
            // An empty selector means this is the first route, so the start values, summary and
            // controls are all brought up to date. Otherwise the new route only joins the list.
            if (selector && selector->GetCount() == 0) {
                OnNavUpdate(HINT_REFRESH_ALL, nullptr);
            } else {
                FillRouteList();
                EnableControls();
            }
        } else if (markOfRoute) {
            RefreshRouteSummary();
        }
        break;
    case HINT_OBJECT_MOVED:
        if (isBoat) {
            if (Checked(kIdUseActual)) {
                TakeBoatValues();
                ShowStartValues();
                RefreshRouteSummary();
            }
        } else if (markOfRoute) {
            RefreshRouteSummary();
        }
        break;
    case HINT_OBJECT_ACTIVATED:
        if (route && route->IsActive()) {
            // The mark just made active takes over the planned speed before the recalculation, so
            // the new leg is already timed with it.
            if (Checked(kIdUseActual) && !isBoat)
                if (auto* mark = dynamic_cast<CNavMark*>(hinted))
                    mark->m_legSpeed = m_plan.m_plannedSog;
            RefreshRouteSummary();
        }
        // The choices given to ReselectRoute include whether a route is active, so the selector is
        // rebuilt when that changes.
        if (hintedRoute)
            FillRouteList();
        break;
    case HINT_OBJECT_DEACTIVATED:
        if (route && hintedRoute == route) {
            // A route can be deactivated as part of its own destruction. It must not be calculated
            // then; the deletion hint that follows updates the page.
            if (!route->m_destroying)
                RefreshRouteSummary();
        } else if (markOfRoute) {
            if (!hintedMark->m_destroying)
                RefreshRouteSummary();
        } else if (hintedRoute) {
            FillRouteList();
        }
        break;
    case HINT_BEARING_REFERENCE_CHANGED:
        RefreshRouteSummary();
        break;
    case HINT_ROUTE_RENAMED:
        FillRouteList();
        break;
    case HINT_COLLECTION_DELETED:
        // The selected route was looked up on entry. If it survives, only the list has changed; if
        // it is null, the legs, totals and controls must change too.
        if (route) {
            FillRouteList();
        } else {
            FillRouteList();
            RefreshRouteSummary();
            EnableControls();
        }
        break;
    case HINT_MARK_DELETED:
        // The hint names no mark, so the loss is found by counting against the last plan. With
        // five leg times, four marks left means recalculating, while five means the deleted mark
        // wasn't in this route.
        if (route && route->MarkCount() != int(m_plan.m_legTimes.size()))
            RefreshRouteSummary();
        break;
    default:
        break;
    }
}

// --- the selections ---------------------------------------------------------------------

void CPPPlanRoutes::OnRouteSelChange()
{
    pf::DropDownList* selector = RouteSelector();
    if (!selector)
        return;
    const int sel = selector->GetCurSel();
    m_route.Clear();
    if (CNavObject* route = sel >= 0 ? LiveById(selector->GetItemData(sel)) : nullptr)
        m_route = CNavObjRef(route);
    RefreshRouteSummary();
    // The refresh keeps the old row number, which means nothing in another route, so the first leg
    // is selected afterwards.
    if (pf::ListBox* list = LegList(); list && list->GetCount() > 0)
        list->SetCurSel(0);
    ShowSelection(SelectedRoute(), false);
    TakeFocus(selector);
}

void CPPPlanRoutes::OnLegSelChange()
{
    pf::ListBox* list = LegList();
    if (!list)
        return;
    ShowSelection(RowMark(list->GetCurSel()), false);
    TakeFocus(list);
}

void CPPPlanRoutes::OnRouteProperties()
{
    ShowSelection(SelectedRoute(), true);
}

void CPPPlanRoutes::OnWaypointProperties()
{
    if (pf::ListBox* list = LegList())
        if (CNavMark* mark = RowMark(list->GetCurSel()))
            ShowSelection(mark, true);
}

// Selects a route by its id and recalculates. A route without a row changes nothing, so the caller
// must have it listed first.
void CPPPlanRoutes::SelectRoute(const CNavRoute* route)
{
    pf::DropDownList* selector = RouteSelector();
    if (!selector || !route)
        return;
    const std::uint64_t id = IdOf(route);
    for (int i = 0; i < selector->GetCount(); ++i) {
        if (selector->GetItemData(i) != id)
            continue;
        selector->SetCurSel(i);
        m_route = CNavObjRef(route);
        RefreshRouteSummary();
        return;
    }
}

// --- the check boxes and edits ---------------------------------------------------------

void CPPPlanRoutes::OnUseActualInformation()
{
    // Clearing the box takes no new values: the speed and position last taken from the boat remain
    // the plan's start.
    if (Checked(kIdUseActual)) {
        TakeBoatValues();
        ShowStartValues();
    }
    RefreshRouteSummary();
    EnableControls();
}

// --- route editing ----------------------------------------------------------------------

void CPPPlanRoutes::OnNewRoute()
{
    if (!g_pNavObjects)
        return;
    auto* route = g_pNavObjects->CreateNavObject<CNavRoute>();
    if (!route)
        return;
    route->m_name = "Route Created: " + FormatNavTime(NavNow());
    const CNavVesselBase* boat = CurrentBoat();
    const LatLon position = boat ? boat->GetPosition() : LatLon();
    // Both marks start at the boat's position, or at a default LatLon without a boat. Two is also
    // the smallest number OnDeleteWaypoint leaves in a route.
    for (int i = 0; i < 2; ++i) {
        auto* mark = g_pNavObjects->CreateNavObject<CNavMark>();
        if (!mark)
            break;
        mark->InitNew(CNavObjRef(route), position, false);
        route->InsertMark(mark);
    }
    // The identity is taken before the broadcast, since handlers of the hint may delete the route.
    // The raw pointer is used again only after the check.
    const CNavObjRef made(route);
    BroadcastUpdateHint(nullptr, HINT_OBJECT_CREATED, route);
    if (!g_pNavObjects->IsLiveObject(made))
        return;
    pf::DropDownList* selector = RouteSelector();
    bool listed = false;
    // When the page is shown, its own hint handler may have listed the route already. When it is
    // hidden, OnNavUpdate returns early and the list must be filled here.
    for (int i = 0; selector && i < selector->GetCount(); ++i)
        listed = listed || selector->GetItemData(i) == made.m_id;
    if (!listed) {
        FillRouteList();
        EnableControls();
    }
    SelectRoute(route);
    EnableControls();
}

void CPPPlanRoutes::OnDeleteRoute()
{
    CNavRoute* route = SelectedRoute();
    if (!route || ConfirmNavObjectDeletion(route) != IDYES)
        return;
    // The route is looked up again because it can go while the confirmation is open.
    if ((route = SelectedRoute()) == nullptr)
        return;
    {
        // The inner block ends the lock before the broadcast, so handlers don't run with it held.
        auto lock = LockNavModel();
        delete route;
    }
    BroadcastUpdateHint(nullptr, HINT_COLLECTION_DELETED, nullptr);
    if (pf::ListBox* list = LegList(); list && list->GetCount() > 0)
        list->SetCurSel(0);
}

void CPPPlanRoutes::OnApplySogToAllLegs()
{
    // Takes over the speed in the edit field first, so the legs get what is shown there.
    ReadSog();
    pf::ListBox* list = LegList();
    // Row i belongs to leg time i. A row whose mark has gone gives null and is passed over.
    for (int i = 0; list && i < int(m_plan.m_legTimes.size()); ++i)
        if (CNavMark* mark = RowMark(i))
            mark->m_legSpeed = m_plan.m_plannedSog;
    RefreshRouteSummary();
}

void CPPPlanRoutes::OnSetLegSog()
{
    pf::ListBox* list = LegList();
    CNavMark* mark = list ? RowMark(list->GetCurSel()) : nullptr;
    if (!mark)
        return;
    // The mark can be deleted while the dialog is open, so its identity is checked before the
    // pointer is used again.
    const CNavObjRef ref(mark);
    CLegSpeedDialog dialog(mark, Window());
    if (dialog.DoModal() != IDOK || !g_pNavObjects->IsLiveObject(ref))
        return;
    // Leg speeds are stored in km/h, while the dialog works in the user's unit: with knots, 10 is
    // stored as 18.52. Without unit settings the number is taken as it is.
    mark->m_legSpeed = g_pUnits ? g_pUnits->SpeedToKmh(dialog.m_speed) : dialog.m_speed;
    RefreshRouteSummary();
}

void CPPPlanRoutes::OnNewWaypoint()
{
    CNavRoute* route = SelectedRoute();
    pf::ListBox* list = LegList();
    if (!route || !list || !g_pNavObjects)
        return;
    const int row = list->GetCurSel();
    CNavMark* at = RowMark(row);
    if (!at)
        return;
    const LatLon position = at->GetPosition();
    // The new mark's entry index: right after the selected row, or in front of it.
    int index = row + 1;
    // Only the last row needs the question. In a list of five rows, row 1 gives index 2 at once,
    // while row 4 gives 5 for Yes and 4 for No.
    if (row == list->GetCount() - 1) {
        const int answer = FormattedMessageBox(
            "Waypoint Insertion Location", MB_YESNOCANCEL, "%s",
            "Do you want to insert a waypoint at the end of the route?\n\nPress <Yes> to insert at the end "
            "of the route, or press <No> to insert in front of the last waypoint.");
        if (answer == IDCANCEL)
            return;
        if (answer == IDNO)
            index = row;
    }
    const CNavObjRef routeRef(route);
    auto* mark = g_pNavObjects->CreateNavObject<CNavMark>();
    if (!mark || !g_pNavObjects->IsLiveObject(routeRef))
        return;
    mark->InitNew(routeRef, position, false);
    route->InsertMarkAt(mark, index);
    // The page isn't refreshed here: its handler sees a mark of the selected route and
    // recalculates, which adds the row.
    BroadcastUpdateHint(nullptr, HINT_OBJECT_CREATED, mark);
}

void CPPPlanRoutes::OnDeleteWaypoint()
{
    CNavRoute* route = SelectedRoute();
    pf::ListBox* list = LegList();
    CNavMark* mark = list ? RowMark(list->GetCurSel()) : nullptr;
    if (!route || !mark)
        return;
    const CNavObjRef markRef(mark);
    const CNavObjRef routeRef(route);
    if (ConfirmNavObjectDeletion(mark) != IDYES)
        return;
    // Either object may have gone during the confirmation, so both must still be live before
    // anything is deleted.
    if (!g_pNavObjects->IsLiveObject(routeRef) || !g_pNavObjects->IsLiveObject(markRef))
        return;
    if (route->MarkCount() <= 2) {
        // The route cannot lose a mark: it goes, and the confirmed mark with it where it
        // outlives the route (a permanent mark, or one another route holds).
        {
            auto lock = LockNavModel();
            delete route;
        }
        BroadcastUpdateHint(nullptr, HINT_COLLECTION_DELETED, nullptr);
        if (g_pNavObjects->IsLiveObject(markRef)) {
            m_bDeletingWaypoint = true;
            {
                auto lock = LockNavModel();
                delete mark;
            }
            m_bDeletingWaypoint = false;
            BroadcastUpdateHint(nullptr, HINT_MARK_DELETED, nullptr);
        }
    } else {
        m_bDeletingWaypoint = true;
        {
            auto lock = LockNavModel();
            delete mark;
        }
        m_bDeletingWaypoint = false;
        // The mark no longer exists, so the hint carries null, and OnNavUpdate notices the loss by
        // the route's mark count.
        BroadcastUpdateHint(nullptr, HINT_MARK_DELETED, nullptr);
    }
    if (list && HasWindow()) {
        // The selected row may now stand for a neighbouring mark, so the selection shown elsewhere
        // is brought into line with it.
        ShowSelection(RowMark(list->GetCurSel()), false);
        TakeFocus(list);
    }
}

// --- printing ---------------------------------------------------------------------------

std::optional<PrintContent> CPPPlanRoutes::MakePrintContent() const
{
    PrintContent content;
    content.kind = PrintPageKind::Routes;
    if (const CNavRoute* route = SelectedRoute())
        content.routeName = route->m_name;
    // The start values and totals come from the last calculation and the rows from the list
    // itself, so the print agrees with the window.
    content.grid.startPosition = m_plan.m_startPosition;
    content.grid.startTime = m_plan.m_startTime;
    content.grid.summary = m_plan.SummaryTexts();
    content.grid.plannedSogKmh = m_plan.m_plannedSog;
    content.rows = planbook::PrintRowsOf(LegList());
    return content;
}

bool CPPPlanRoutes::PrintEnabled() const
{
    return SelectedRoute() != nullptr;
}
