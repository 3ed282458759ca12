// The chart view: the commands of the Edit and Window menus and the context menus.
//
// Object pointers are never held across a call that may delete objects (a box, a dialog,
// a route's removal of a mark): the selection is re-read, and identities are asked.
#include "app/view/CorvexView.h"
#include "app/view/CorvexViewCommandSupport.h"

#include "app/CorvexApp.h"
#include "app/MainFrame.h"
#include "app/ShellLinks.h"
#include "app/objects/ArrivalRadiusDlg.h"
#include "app/objects/DeleteConfirmDlg.h"
#include "app/objects/LocateDlg.h"
#include "app/objects/ObjectDialogLinks.h"
#include "charts/manager/ChartManager.h"
#include "model/core/MessageBox.h"
#include "model/core/UpdateHints.h"
#include "model/objects/NavCollectionBase.h"
#include "model/objects/NavMark.h"
#include "model/objects/NavMarkBase.h"
#include "model/objects/NavObjectManager.h"
#include "model/objects/NavRoute.h"
#include "model/vessel/NavVesselLink.h"
#include "model/vessel/ShipsLog.h"
#include "platform/widgets/Beep.h"
#include "platform/widgets/CommonDialogs.h"
#include "platform/widgets/Cursors.h"

#include <optional>
#include <string>

namespace {

// Command ids of this concern.
constexpr std::uint32_t ID_EDIT_PROPERTIES = 32834;
constexpr std::uint32_t ID_EDIT_DELETE = 32837;
constexpr std::uint32_t ID_EDIT_ACTIVATE = 32838;
constexpr std::uint32_t ID_EDIT_DEACTIVATE = 32847;
constexpr std::uint32_t ID_ACTION_INSERT_MARK = 32835;
constexpr std::uint32_t ID_ACTION_APPEND_MARK = 32836;
constexpr std::uint32_t ID_ACTION_SPLIT_ROUTE = 32854;
constexpr std::uint32_t ID_ACTION_REVERSE_ROUTE = 32858;
constexpr std::uint32_t ID_ACTION_REVERSE_RB = 32884;
// The two join ids run against their order here: 32956 joins to the start and 32955 to the end.
constexpr std::uint32_t ID_ACTION_JOIN_TO_START = 32956;
constexpr std::uint32_t ID_ACTION_JOIN_TO_END = 32955;
constexpr std::uint32_t ID_ACTION_SHOW_MARK_NAMES = 32874;
constexpr std::uint32_t ID_ACTION_HIDE_MARK_NAMES = 32875;
constexpr std::uint32_t ID_ACTION_LOCK = 32914;
constexpr std::uint32_t ID_ACTION_UNLOCK = 32915;
constexpr std::uint32_t ID_ACTION_SHOW_LEG_RB = 32881;
constexpr std::uint32_t ID_ACTION_HIDE_LEG_RB = 32882;
constexpr std::uint32_t ID_ACTION_COLOR = 32937;
constexpr std::uint32_t ID_ACTION_ARRIVAL_RADIUS = 32938;
constexpr std::uint32_t ID_ACTION_REMOVE_FROM_ROUTES = 32939;
constexpr std::uint32_t ID_ACTION_ACTIVATE_NEXT = 32891;
constexpr std::uint32_t ID_ACTION_ACTIVATE_PREVIOUS = 32893;
constexpr std::uint32_t ID_ACTION_MOVE_BOAT_HERE = 32896;
constexpr std::uint32_t ID_WINDOW_COPY = 32824;
constexpr std::uint32_t ID_WINDOW_CLOSE_ALL = 32888;

// Gives callers one pointer to test: null when there is no main frame as well as when the frame
// has no sheet.
IPropertySheetFrame* PropertySheet()
{
    return g_pMainFrame ? g_pMainFrame->PropertySheetFrame() : nullptr;
}

// The mark after (step 1) or before (step -1) the first entry of `mark`, or null.
CNavMarkBase* Neighbour(const CNavCollectionBase& collection, const CNavMarkBase* mark, int step)
{
    // A negative index means the mark is not in the collection, so it has no neighbour there.
    const int i = collection.IndexOf(mark);
    if (i < 0)
        return nullptr;
    // The index may run one past either end: with three marks, step 1 from index 2 asks for
    // MarkAt(3). The null result for an end mark therefore relies on MarkAt answering null outside
    // the range.
    CNavMarkBase* next = collection.MarkAt(i + step);
    // A mark entered twice in a row would be its own neighbour. Null is returned instead, so that
    // OnEditDelete cannot select or activate the mark it is about to delete.
    return next == mark ? nullptr : next;
}

} // namespace

// Looks the id up in the table and calls the matching handler on this view; the result is whatever
// the map's Route returns. A new command needs its id and a row here, or this table will not reach
// its handler.
bool CCorvexView::RouteViewCommands(std::uint32_t id, pf::CommandCall& call)
{
    // Built once, on the first call, and shared by all views. That works because the rows hold
    // member pointers only, and the view is supplied at each call.
    static const pf::CommandMap<CCorvexView> map{
        pf::Command(ID_EDIT_PROPERTIES, &CCorvexView::OnEditProperties),
        pf::Command(ID_EDIT_BOAT_PROPERTIES, &CCorvexView::OnEditBoatProperties),
        pf::Command(ID_EDIT_DELETE, &CCorvexView::OnEditDelete),
        pf::Command(ID_EDIT_ACTIVATE, &CCorvexView::OnEditActivate),
        pf::Command(ID_EDIT_DEACTIVATE, &CCorvexView::OnEditDeactivate),
        pf::Command(ID_ACTION_ACTIVATE_NEXT, &CCorvexView::OnActivateNextInRoute),
        pf::Command(ID_ACTION_ACTIVATE_PREVIOUS, &CCorvexView::OnActivatePreviousInRoute),
        pf::Command(ID_ACTION_INSERT_MARK, &CCorvexView::OnInsertMark),
        pf::Command(ID_ACTION_APPEND_MARK, &CCorvexView::OnAppendMark),
        pf::Command(ID_ACTION_SPLIT_ROUTE, &CCorvexView::OnSplitRoute),
        pf::Command(ID_ACTION_REVERSE_ROUTE, &CCorvexView::OnReverseRoute),
        pf::Command(ID_ACTION_REVERSE_RB, &CCorvexView::OnReverseRangeBearing),
        pf::Command(ID_ACTION_JOIN_TO_START, &CCorvexView::OnJoinToStart),
        pf::Command(ID_ACTION_JOIN_TO_END, &CCorvexView::OnJoinToEnd),
        pf::Command(ID_ACTION_SHOW_MARK_NAMES, &CCorvexView::OnShowMarkNames),
        pf::Command(ID_ACTION_HIDE_MARK_NAMES, &CCorvexView::OnHideMarkNames),
        pf::Command(ID_ACTION_SHOW_LEG_RB, &CCorvexView::OnShowLegLabels),
        pf::Command(ID_ACTION_HIDE_LEG_RB, &CCorvexView::OnHideLegLabels),
        pf::Command(ID_ACTION_LOCK, &CCorvexView::OnLock),
        pf::Command(ID_ACTION_UNLOCK, &CCorvexView::OnUnlock),
        pf::Command(ID_ACTION_COLOR, &CCorvexView::OnColor),
        pf::Command(ID_ACTION_ARRIVAL_RADIUS, &CCorvexView::OnArrivalRadius),
        pf::Command(ID_ACTION_REMOVE_FROM_ROUTES, &CCorvexView::OnRemoveFromRoutes),
        pf::Command(ID_ACTION_MOVE_BOAT_HERE, &CCorvexView::OnMoveBoatHere),
        pf::Command(ID_WINDOW_COPY, &CCorvexView::OnWindowCopy),
        pf::Command(ID_WINDOW_CLOSE_ALL, &CCorvexView::OnWindowCloseAll),
        pf::Command(ID_TOOLS_LOCATE, &CCorvexView::OnToolsLocate),
        pf::Command(ID_TOOLS_TOOLBARS, &CCorvexView::OnToolsToolbars),
        pf::Command(ID_WINDOW_PLANBOOK, &CCorvexView::OnWindowPlanBook),
        pf::Command(ID_HELP_TIPS, &CCorvexView::OnHelpTips),
        pf::Command(ID_CHART_INSTALL, &CCorvexView::OnChartInstall),
        pf::Command(ID_EDIT_NEW_LOG_ENTRY, &CCorvexView::OnNewLogEntry),
        pf::Command(ID_EDIT_VIEW_SHIPS_LOG, &CCorvexView::OnViewShipsLog),
    };
    return map.Route(*this, id, call);
}

// --- properties -----------------------------------------------------------------------------

void CCorvexView::OnEditProperties()
{
    if (IPropertySheetFrame* sheet = PropertySheet()) {
        // With nothing live selected the sheet gets a null object together with the chart. The
        // last argument is true for an explicit request; the refreshes after an activation or a
        // deletion pass false.
        sheet->ShowProperties(LiveSelection(m_selection), m_chart.get(), true);
        sheet->FocusFirstPage();
    }
}

void CCorvexView::OnEditBoatProperties()
{
    // The pointer is loaded once, so the test and the later uses see the same value.
    INavVesselLink* boat = g_pBoat.load();
    IPropertySheetFrame* sheet = PropertySheet();
    if (!boat || !sheet)
        return;
    // While this is set, OnActivateView leaves the sheet and the focus alone. Otherwise an
    // activation during the two sheet calls would replace the boat's properties with those of the
    // chart and pull the focus back to the view. It must be cleared again afterwards, or later
    // activations would no longer refresh the sheet.
    m_boatPropertiesShown = true;
    m_selection = &boat->VesselObject();
    sheet->ShowProperties(&boat->VesselObject(), nullptr, true);
    sheet->FocusFirstPage();
    m_boatPropertiesShown = false;
}

// --- delete ---------------------------------------------------------------------------------

void CCorvexView::OnEditDelete()
{
    // Deletes the selection after a confirmation. The boat is refused with a beep, as is an empty
    // or stale selection. What follows keeps a strict order: confirm, check that the object still
    // lives, drop the view's pointers, move the selection, delete, then tell the windows and
    // refresh the property sheet.
    CNavObject* object = LiveSelection(m_selection);
    if (!object || object->m_type == NAV_TYPE_BOAT) {
        pf::MessageBeep(pf::BeepKind::Warning);
        return;
    }
    // The identity is taken while the object is known to be live. After the box the raw pointer
    // may dangle, and only this reference can be asked about safely.
    const CNavObjRef ref(object);
    int answer;
    {
        MessageBoxScope box(*this);
        answer = ConfirmNavObjectDeletion(object);
    }
    // Any answer but Yes ends here with nothing changed. The liveness check covers an object that
    // went away while the box was open.
    if (answer != IDYES || !g_pNavObjects || !g_pNavObjects->IsLiveObject(ref))
        return;

    // These members can point at the object about to go, and later mouse handling would follow
    // them. They are cleared without comparing, so a drag or construction in progress on another
    // object ends too.
    m_resizeCircle = nullptr;
    m_dragObject = nullptr;
    m_labelObject = nullptr;
    m_construction = nullptr;
    m_rubberBand = false;

    if (auto* positioned = dynamic_cast<CNavMarkBase*>(object)) {
        // The successor is chosen, and the selection moved to it, before anything is
        // deleted: no freed pointer is compared afterwards.
        CNavMarkBase* successor = nullptr;
        auto* mark = dynamic_cast<CNavMark*>(positioned);
        INavVesselLink* boat = g_pBoat.load();
        CNavRoute* activeRoute = boat ? boat->ActiveRoute() : nullptr;
        // Applies only when the doomed mark is the one being steered to. In a route A, B, C with B
        // active, deleting B activates and selects C. Deleting C while it is active finds no
        // neighbour, so the route is deactivated and the selection becomes empty.
        if (mark && activeRoute && mark->IsActiveFor(boat) && activeRoute->Contains(mark)) {
            successor = Neighbour(*activeRoute, mark, 1);
            if (successor)
                successor->Activate(boat);
            else
                activeRoute->Deactivate(boat);  // the last mark: nothing left to steer to
        } else if (mark && mark->OwnerCount() > 0) {
            // For a mark that is not the active one, only its first owner is asked, even if it
            // belongs to several. A mark without owners leaves the successor null, which clears
            // the selection.
            if (auto* owner = dynamic_cast<CNavCollectionBase*>(mark->m_owners.front().m_pObject))
                successor = Neighbour(*owner, mark, 1);
        }
        m_selection = successor;
        // Must come before the deletion, since it still needs the object.
        InvalidateObject(positioned);
        DeleteUnderLock(positioned);
        BroadcastUpdateHint(nullptr, HINT_MARK_DELETED, nullptr);
    } else {
        // Starts as the hint for a general collection; boundaries and tracks replace it. The type
        // is read here because the object is gone by the time the hint is sent.
        int hint = HINT_COLLECTION_DELETED;
        if (object->m_type == NAV_TYPE_BOUNDARY)
            hint = HINT_BOUNDARY_DELETED;
        else if (object->m_type == NAV_TYPE_TRACK)
            hint = HINT_TRACK_DELETED;
        InvalidateObject(object);
        m_selection = nullptr;
        // The extent is copied by value, as the view data is deleted with the object. It stays an
        // empty rectangle when the object has no record for this view.
        pf::Rect extent{0, 0, 0, 0};
        if (CNavViewData* data = object->ViewData(m_viewIndex))
            extent = data->m_extent;
        // The rectangle is invalidated and painted only after the deletion, so the repaint no
        // longer finds the object.
        DeleteUnderLock(object);
        InvalidateObjectRect(&extent);
        UpdateWindowNow();
        BroadcastUpdateHint(HintSender(), hint, nullptr);
    }

    // The leg of the last hit test may have gone with the object.
    SetHitLeg(nullptr, nullptr);
    // Set before the sheet is touched, as in OnActivateView.
    m_skipPaletteQuery = true;
    if (IPropertySheetFrame* sheet = PropertySheet())
        sheet->ShowProperties(LiveSelection(m_selection), m_chart.get(), false);
    // Makes the next activation of this view skip its own sheet refresh and focus change, as both
    // are done here. OnActivateView clears the flag again.
    m_keepProperties = true;
    setFocus(Qt::OtherFocusReason);
}

// --- activation -----------------------------------------------------------------------------

void CCorvexView::OnEditActivate()
{
    // A route is tried first, then a single mark. With no live selection both casts yield null and
    // the command only beeps, so the type is never read through a null pointer. The boat is
    // excluded by its type, as it cannot be its own target.
    CNavObject* object = LiveSelection(m_selection);
    INavVesselLink* boat = g_pBoat.load();
    if (auto* route = dynamic_cast<CNavRoute*>(object); route && boat)
        route->Activate(boat, 0);
    else if (auto* positioned = dynamic_cast<CNavMarkBase*>(object); positioned && boat && object->m_type != NAV_TYPE_BOAT)
        positioned->Activate(boat);
    else
        pf::MessageBeep(pf::BeepKind::Information);
}

// Mirrors OnEditActivate, with the same order of tests and the same beep when there is no boat or
// nothing suitable is selected.
void CCorvexView::OnEditDeactivate()
{
    CNavObject* object = LiveSelection(m_selection);
    INavVesselLink* boat = g_pBoat.load();
    if (auto* route = dynamic_cast<CNavRoute*>(object); route && boat)
        route->Deactivate(boat);
    else if (auto* positioned = dynamic_cast<CNavMarkBase*>(object); positioned && boat && object->m_type != NAV_TYPE_BOAT)
        positioned->Deactivate(boat);
    else
        pf::MessageBeep(pf::BeepKind::Information);
}

// Steps from the selected mark, not from the one now active, and leaves the selection where it is.
// Without an active route or a selected mark it does nothing.
void CCorvexView::OnActivateNextInRoute()
{
    INavVesselLink* boat = g_pBoat.load();
    CNavRoute* route = boat ? boat->ActiveRoute() : nullptr;
    auto* mark = dynamic_cast<CNavMarkBase*>(LiveSelection(m_selection));
    if (!route || !mark)
        return;
    // Stops one short of the end, since the last mark has no next: with four marks only indexes 0
    // to 2 are tried. For a mark entered more than once, the first entry counts.
    for (int i = 0; i + 1 < route->MarkCount(); ++i)
        if (route->MarkAt(i) == mark) {
            if (CNavMarkBase* next = route->MarkAt(i + 1))
                next->Activate(boat);
            return;
        }
}

// The counterpart of OnActivateNextInRoute, also starting from the selected mark.
void CCorvexView::OnActivatePreviousInRoute()
{
    INavVesselLink* boat = g_pBoat.load();
    CNavRoute* route = boat ? boat->ActiveRoute() : nullptr;
    auto* mark = dynamic_cast<CNavMarkBase*>(LiveSelection(m_selection));
    if (!route || !mark)
        return;
    // Searches from the end and leaves out index 0, which has no previous mark. For a repeated
    // mark the last entry counts: in A, B, C, B with B selected, index 3 matches and C is
    // activated.
    for (int i = route->MarkCount() - 1; i > 0; --i)
        if (route->MarkAt(i) == mark) {
            if (CNavMarkBase* previous = route->MarkAt(i - 1))
                previous->Activate(boat);
            return;
        }
}

// --- labels and locking ---------------------------------------------------------------------

namespace {

// Every mark of the collection changed by `change`, then the geometry of the marks and of
// the collection (each update takes the model lock), then one refresh for every window.
template <class Change>
void ChangeCollectionLabels(CNavCollectionBase* collection, Change change)
{
    // Null when nothing live is selected or the selection is not a collection, such as a single
    // mark; the label commands then do nothing.
    if (!collection)
        return;
    pf::WaitCursor wait;
    change(*collection);
    for (int i = 0; i < collection->MarkCount(); ++i)
        if (CNavMarkBase* mark = collection->MarkAt(i))
            mark->UpdateViewDataAll();
    collection->UpdateViewDataAll();
    BroadcastUpdateHint(nullptr, 0, nullptr);
}

// Sets or clears just the name bit and keeps the other label flags. The lock ends with this
// function, before ChangeCollectionLabels starts the geometry updates that take it themselves.
void SetMarkNamesShown(CNavCollectionBase& collection, bool shown)
{
    auto lock = LockNavModel();
    for (int i = 0; i < collection.MarkCount(); ++i)
        if (CNavMarkBase* mark = collection.MarkAt(i)) {
            if (shown)
                mark->m_labelFlags |= CNavMarkBase::kShowName;
            else
                mark->m_labelFlags &= ~CNavMarkBase::kShowName;
        }
}

// Gives the collection and its marks the same state. The state is set on the mark itself, so a
// mark that also belongs to another collection changes there as well.
void SetCollectionLock(CNavCollectionBase* collection, int state)
{
    if (!collection)
        return;
    collection->SetLockState(state);
    for (int i = 0; i < collection->MarkCount(); ++i)
        if (CNavMarkBase* mark = collection->MarkAt(i))
            mark->SetLockState(state);
}

} // namespace

void CCorvexView::OnShowMarkNames()
{
    ChangeCollectionLabels(dynamic_cast<CNavCollectionBase*>(LiveSelection(m_selection)),
                           [](CNavCollectionBase& c) { SetMarkNamesShown(c, true); });
}

void CCorvexView::OnHideMarkNames()
{
    ChangeCollectionLabels(dynamic_cast<CNavCollectionBase*>(LiveSelection(m_selection)),
                           [](CNavCollectionBase& c) { SetMarkNamesShown(c, false); });
}

// The flag belongs to the collection, so no mark is altered, but ChangeCollectionLabels still
// updates the geometry of both.
void CCorvexView::OnShowLegLabels()
{
    ChangeCollectionLabels(dynamic_cast<CNavCollectionBase*>(LiveSelection(m_selection)),
                           [](CNavCollectionBase& c) { c.m_showLegLabels = true; });
}

void CCorvexView::OnHideLegLabels()
{
    ChangeCollectionLabels(dynamic_cast<CNavCollectionBase*>(LiveSelection(m_selection)),
                           [](CNavCollectionBase& c) { c.m_showLegLabels = false; });
}

void CCorvexView::OnLock()
{
    SetCollectionLock(dynamic_cast<CNavCollectionBase*>(LiveSelection(m_selection)), LOCK_STATE_LOCKED);
}

void CCorvexView::OnUnlock()
{
    SetCollectionLock(dynamic_cast<CNavCollectionBase*>(LiveSelection(m_selection)), LOCK_STATE_MOVABLE);
}

// --- colour, arrival circle, the boat -----------------------------------------------------

void CCorvexView::OnColor()
{
    CNavObject* object = LiveSelection(m_selection);
    if (!object)
        return;
    // Taken before the colour dialog for the same reason as in OnEditDelete: the object may be
    // deleted while the dialog is open.
    const CNavObjRef ref(object);
    std::optional<pf::COLORREF> chosen;
    {
        MessageBoxScope box(*this);
        chosen = pf::ChooseColor(this, object->m_color, g_customColors);
    }
    // The order of the tests matters. The optional is checked before it is read, and the object's
    // liveness before its colour. Cancelling, or picking the present colour, ends without an
    // update.
    if (!chosen || !g_pNavObjects || !g_pNavObjects->IsLiveObject(ref) || *chosen == object->m_color)
        return;
    object->SetColor(*chosen);
    BroadcastUpdateHint(nullptr, HINT_OBJECT_APPEARANCE_CHANGED, object);
}

void CCorvexView::OnArrivalRadius()
{
    auto* mark = dynamic_cast<CNavMarkBase*>(LiveSelection(m_selection));
    if (!mark)
        return;
    // Declared before the dialog, so it is still in force while the dialog is destroyed.
    MessageBoxScope box(*this);
    CArrivalRadiusDlg dialog(this);
    dialog.m_pMark = mark;
    dialog.DoModal();
}

void CCorvexView::OnMoveBoatHere()
{
    INavVesselLink* boat = g_pBoat.load();
    if (!boat || !m_chart)
        return;
    // Uses the remembered right-click point, because the pointer may have moved on to the menu
    // item by now. The chart turns that point into a position, hence the test for a chart above.
    boat->VesselObject().SetPosition(m_chart->PointToLatLon(m_lastRightClick));
}

// --- windows --------------------------------------------------------------------------------

void CCorvexView::OnWindowCopy()
{
    if (!m_chart || !m_chart->Record())
        return;
    pf::WaitCursor wait;
    const std::int32_t zoom = m_chart->Zoom();
    // Kept as a geographic position, since a pixel position in this window would not mean the same
    // place in a copy with another size or origin.
    const LatLon centre = m_chart->PointToLatLon(m_center);
    IAppChartView* opened = theApp.OpenChartView(m_chart->Record(), m_chart->FrameMode(), nullptr, true);
    // Opening can yield no view, or one of another class; in both cases there is nothing to set
    // up.
    auto* copy = opened ? dynamic_cast<CCorvexView*>(opened->AsView()) : nullptr;
    if (!copy || !copy->m_chart)
        return;
    {
        // Scale, zoom and scroll mode are set before the origin, so that SetOriginLatLon already
        // works at the new zoom. The braces end the scope before that call.
        ViewModelScope scope;
        copy->m_chart->SetScaleZoom(m_effectiveScale, zoom);
        copy->m_autoScroll = m_autoScroll;
        copy->m_effectiveScale = m_effectiveScale;
    }
    if (!copy->SetOriginLatLon(centre)) {
        // The origin stayed where it was: the new zoom still needs its records and image.
        {
            // Object records first, then the chart image, then the repaint that draws both. The
            // records are skipped for a copy without a valid view index, and the scope ends before
            // the image is rebuilt.
            ViewModelScope scope;
            if (g_pNavObjects && copy->m_viewIndex >= 0)
                g_pNavObjects->UpdateAllForView(copy->m_viewIndex);
        }
        copy->m_chart->RebuildImage(copy->m_client);
        copy->InvalidateObjectRect(nullptr);
        copy->UpdateWindowNow();
    }
    // The QuickView's red rectangle: the copy's client area at its zoom, on its origin.
    copy->SyncQuickViewToView();
    copy->UpdateTitle();
}

void CCorvexView::OnWindowCloseAll()
{
    theApp.m_openDocuments.CloseAll();
}

void CCorvexView::OnToolsLocate()
{
    // The scope spans the whole modal run, and the dialog must know its view before DoModal
    // starts.
    MessageBoxScope box(*this);
    CLocateDlg dialog(this);
    dialog.m_pView = this;
    dialog.DoModal();
}

void CCorvexView::OnToolsToolbars()
{
    // The toolbars dialog opens only when the frame has its property sheet; otherwise the command
    // does nothing.
    if (g_pMainFrame && g_pMainFrame->PropertySheetFrame())
        g_pMainFrame->DoToolbarsDialog();
}

void CCorvexView::OnWindowPlanBook()
{
    theApp.OnWindowPlanBook();
}

void CCorvexView::OnHelpTips()
{
    // The application shows the tips, but the box scope belongs to this view, so it is opened here
    // around the call.
    MessageBoxScope box(*this);
    theApp.OnHelpTips();
}

void CCorvexView::OnChartInstall()
{
    // Without a chart manager the command does nothing.
    if (g_pChartManager)
        g_pChartManager->RunChartInstaller();
}

void CCorvexView::OnNewLogEntry()
{
    AppendCaptainsLogEntry();
}

void CCorvexView::OnViewShipsLog()
{
    OpenBoatLogInNotepad();
}
