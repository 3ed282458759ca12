/*
 * Lists marks with figures worked out from one common start: a position, a planned speed and a
 * time, which can follow the boat and the clock or stay as they are. Update hints drive the page
 * and, by their kind, refill the list, replace a single row or drop dead rows. Rows hold mark ids
 * that are resolved at each use. RowText reads the start values when a row is built, so a change
 * to them must come before the refill and shows in the rows only after it.
 */
#include "planbook/PPPlanMarks.h"

#include "app/objects/DeleteConfirmDlg.h"
#include "model/core/MessageBox.h"
#include "model/core/NavClock.h"
#include "model/core/UpdateHints.h"
#include "model/objects/NavMark.h"
#include "model/objects/NavObjectManager.h"
#include "model/vessel/NavVesselBase.h"
#include "planbook/PlanBookPageTools.h"
#include "planbook/plan/MarkRow.h"
#include "planbook/plan/RoutePlan.h"
#include "platform/widgets/ListBox.h"

#include <algorithm>

namespace {

using planbook::HintedObject;
using planbook::IdOf;
using planbook::LiveById;

constexpr int kStaticIds[] = {1370, 1378, 1379, 1380, 1381, 1419, 1372, 1373, 1374, 1415, 1416, 1413};
constexpr int kTabStops[] = {100, 130, 195, 237};

} // namespace

CPPPlanMarks::CPPPlanMarks()
    : CPlanStartPage(IDD_PLAN_MARKS, {kIdSog, kIdLatitude, kIdLongitude, kIdStartTime, kIdStartDate, kIdUseActual,
                                      kIdUseCurrentTime, kIdBoatGroup, kStaticIds, kTimerId, kTimerMs})
{
    StartFromBoatAndClock();
}

// --- access ---------------------------------------------------------------------------

pf::ListBox* CPPPlanMarks::MarkList() const
{
    return HasWindow() ? ItemAs<pf::ListBox>(kIdMarkList) : nullptr;
}

CNavMark* CPPPlanMarks::RowMark(int row) const
{
    return planbook::RowMarkOf(MarkList(), row);
}

CNavMark* CPPPlanMarks::SelectedMark() const
{
    pf::ListBox* list = MarkList();
    return list ? RowMark(list->GetCurSel()) : nullptr;
}

// --- set-up ---------------------------------------------------------------------------

void CPPPlanMarks::InitLists()
{
    if (pf::ListBox* list = MarkList()) {
        list->SetTabStops(std::vector<int>(std::begin(kTabStops), std::end(kTabStops)));
        connect(list, &pf::ListBox::selChange, this, [this] { OnMarkSelChange(); });
        connect(list, &pf::ListBox::dblClk, this, [this](int) { OnMarkProperties(); });
    }
    // The box starts cleared, so the first fill leaves out marks that do not have m_keep set.
    CheckItem(kIdDisplayRouteMarks, false);
}

void CPPPlanMarks::OnShowWindow(bool shown)
{
    CPlanStartPage::OnShowWindow(shown);
    if (shown)
        ShowSelection(SelectedMark(), false);
}

void CPPPlanMarks::OnCommand(int id)
{
    switch (id) {
    case kIdDisplayRouteMarks: OnDisplayRouteMarks(); break;
    case kIdUseActual: OnUseActualInformation(); break;
    case kIdUseCurrentTime: OnUseCurrentDateTime(); break;
    case kIdDeleteMark: OnDeleteMark(); break;
    case kIdProperties: OnMarkProperties(); break;
    default: break;
    }
}

// --- the start values -------------------------------------------------------------------

void CPPPlanMarks::TakeActualValues()
{
    // While the box is cleared the start values stay untouched, so callers can call this on any
    // refresh without testing the box first.
    if (!Checked(kIdUseActual))
        return;
    TakeBoatValues();
    ShowStartValues();
}

// --- the list ---------------------------------------------------------------------------

std::string CPPPlanMarks::RowText(const CNavMark& mark) const
{
    MarkPlanStart start;
    start.position = m_startPosition;
    start.plannedSogKmh = m_plannedSog;
    start.startTime = m_startTime;
    // The bearing reference is read from the current boat for each row, which is why a refill is
    // enough when that reference changes.
    start.reference = PlanVessel::Of(CurrentBoat()).reference;
    return FormatMarkRow(mark, start);
}

void CPPPlanMarks::FillMarkList()
{
    pf::ListBox* list = MarkList();
    if (!list || !g_pNavObjects)
        return;
    list->SetRedraw(false);
    const bool showWaypoints = Checked(kIdDisplayRouteMarks);
    // Selection, id and scroll position are read before ResetContent discards them; an id of 0
    // means nothing was selected.
    const int selected = list->GetCurSel();
    const std::uint64_t remembered = selected >= 0 ? list->GetItemData(selected) : 0;
    int top = list->GetTopIndex();
    list->ResetContent();
    for (CNavObject* object : g_pNavObjects->ListObjects(NavList::Marks)) {
        auto* mark = dynamic_cast<CNavMark*>(object);
        // Marks with m_keep set are listed regardless; the others appear only while the route
        // marks box is checked.
        if (!mark || !(mark->m_keep || showWaypoints))
            continue;
        const int at = list->AddString(RowText(*mark));
        list->SetItemData(at, IdOf(mark));
    }
    const CNavVesselBase* boat = CurrentBoat();
    const std::uint64_t active = boat ? IdOf(boat->ActiveMark()) : 0;
    // One pass looks for both the remembered mark and the boat's active mark, so it does not end
    // at the first hit.
    int found = -1, activeRow = -1;
    for (int i = 0; i < list->GetCount(); ++i) {
        const std::uint64_t id = list->GetItemData(i);
        if (remembered != 0 && id == remembered)
            found = i;
        if (active != 0 && id == active)
            activeRow = i;
    }
    int select = found;
    // When the selected mark is no longer listed, or none was selected, the list scrolls to the
    // active mark if it has a row. The selection itself falls back to the old index, not to the
    // active mark.
    if (found < 0) {
        if (activeRow >= 0)
            top = activeRow;
        select = selected;
    }
    // Clamps the old index: with row 7 selected and five rows left, row 4 is taken. An empty list
    // gives -1, and an earlier -1 stays, so no row is selected unasked.
    if (select >= list->GetCount())
        select = list->GetCount() - 1;
    list->SetCurSel(select);
    list->SetTopIndex(std::max(top, 0));
    list->SetRedraw(true);
    EnableControls();
}

void CPPPlanMarks::EnableControls()
{
    if (!HasWindow())
        return;
    pf::ListBox* list = MarkList();
    // The buttons and the start controls depend on a selected row, so callers run this after the
    // selection has changed.
    const bool e = list && list->GetCurSel() >= 0;
    EnableItem(kIdProperties, e);
    EnableItem(kIdDeleteMark, e);
    EnableStartControls(e);
    // These two stay enabled without a selection, since they are the means of getting one.
    EnableItem(kIdMarkList, true);
    EnableItem(kIdDisplayRouteMarks, true);
}

void CPPPlanMarks::ReplaceMarkRow(const CNavMark& mark)
{
    pf::ListBox* list = MarkList();
    if (!list)
        return;
    // A mark without a row, such as a route mark while the box is cleared, matches nothing and
    // leaves the list as it is.
    const std::uint64_t id = IdOf(&mark);
    for (int i = 0; i < list->GetCount(); ++i) {
        if (list->GetItemData(i) != id)
            continue;
        // In place, as the list had it: a sorted list may be out of order until its refill.
        const int selected = list->GetCurSel();
        // Deleting and inserting can disturb selection and scrolling, so both are saved first and
        // put back afterwards.
        const int top = list->GetTopIndex();
        list->SetRedraw(false);
        list->DeleteString(i);
        list->InsertString(i, RowText(mark));
        // The inserted row is a new one and needs its id again; without it RowMark could not find
        // the mark.
        list->SetItemData(i, id);
        list->SetCurSel(selected);
        list->SetTopIndex(std::max(top, 0));
        list->SetRedraw(true);
        return;
    }
}

void CPPPlanMarks::DropDeletedRows()
{
    pf::ListBox* list = MarkList();
    if (!list)
        return;
    const int selected = list->GetCurSel();
    bool dropped = false;
    // Runs from the end so that a deletion moves only rows already checked: dropping row 2 of five
    // shifts rows 3 and 4, which have been visited.
    for (int i = list->GetCount() - 1; i >= 0; --i) {
        if (dynamic_cast<CNavMark*>(LiveById(list->GetItemData(i))))
            continue;
        list->DeleteString(i);
        dropped = true;
    }
    // Restores the index, not the mark: with the last row 4 selected and dropped, row 3 is taken.
    // A list left empty gives -1.
    if (dropped && selected >= 0)
        list->SetCurSel(std::min(selected, list->GetCount() - 1));
    ShowSelection(SelectedMark(), false);
    EnableControls();
}

// --- hints ------------------------------------------------------------------------------

void CPPPlanMarks::OnNavUpdate(int hint, void* object)
{
    if (!HasWindow() || !m_bShown)
        return;
    CNavVesselBase* boat = CurrentBoat();
    // The boat is recognised by comparing with its hint object, and only other objects are looked
    // up as marks. At most one of isBoat and mark is therefore set in the cases below.
    const bool isBoat = boat && object && object == boat->HintObject();
    auto* mark = isBoat ? nullptr : dynamic_cast<CNavMark*>(HintedObject(object));

    switch (hint) {
    case HINT_REFRESH_ALL:
        // The time must be renewed before the refill at the end of this case, because the rows are
        // computed from m_startTime.
        if (Checked(kIdUseCurrentTime)) {
            m_startTime = NavNowSeconds();
            ShowStartTime();
        }
        TakeActualValues();
        FillMarkList();
        break;
    case HINT_BOAT_MOTION_DATA:
        // Motion data may come often, so the list is rebuilt only when the boat's speed differs
        // from the one the rows were planned with.
        if (boat && Checked(kIdUseActual) && boat->ItemValue(NavItem::Sog) != m_plannedSog) {
            TakeActualValues();
            FillMarkList();
        }
        break;
    case HINT_OBJECT_RENAMED:
        if (isBoat)
            SetItemText(kIdBoatGroup, boat->m_name);
        else if (mark)
            ReplaceMarkRow(*mark);
        break;
    case HINT_OBJECT_CREATED:
        if (mark)
            FillMarkList();
        break;
    case HINT_OBJECT_MOVED:
        if (isBoat) {
            // The boat's movement matters only while the start follows the boat; otherwise the
            // planned start stays where it is.
            if (Checked(kIdUseActual)) {
                TakeActualValues();
                FillMarkList();
            }
        } else if (mark) {
            ReplaceMarkRow(*mark);
        }
        break;
    case HINT_BEARING_REFERENCE_CHANGED:
    case HINT_COLLECTION_DELETED:
        FillMarkList();
        break;
    case HINT_MARK_DELETED:
        // The remaining rows do not depend on the deleted mark, so they are kept without being
        // computed again.
        DropDeletedRows();
        break;
    default:
        break;
    }
}

// --- the handlers -----------------------------------------------------------------------

void CPPPlanMarks::OnDisplayRouteMarks()
{
    // The refill reads the box itself, so nothing needs to be passed on. The selection may have
    // moved to another mark and is shown anew.
    FillMarkList();
    ShowSelection(SelectedMark(), false);
    TakeFocus(Window());
}

void CPPPlanMarks::OnUseActualInformation()
{
    // The rows follow at the next refresh.
    TakeActualValues();
    EnableControls();
}

void CPPPlanMarks::OnDeleteMark()
{
    CNavMark* mark = SelectedMark();
    if (!mark)
        return;
    // The mark may be deleted while the question is open. The reference taken here tells
    // afterwards whether the pointer may still be used.
    const CNavObjRef ref(mark);
    if (ConfirmNavObjectDeletion(mark) != IDYES || !g_pNavObjects->IsLiveObject(ref))
        return;
    {
        // Held for the delete alone and released before the broadcast, so the hint's receivers do
        // not run under this lock.
        auto lock = LockNavModel();
        delete mark;
    }
    // Comes back to this page as a hint whose handling removes the row, so the row is not deleted
    // here.
    BroadcastUpdateHint(nullptr, HINT_MARK_DELETED, nullptr);
    // Checked again because the question and the broadcast both ran other code before the controls
    // are used.
    if (!HasWindow())
        return;
    ShowSelection(SelectedMark(), false);
    TakeFocus(MarkList());
}

void CPPPlanMarks::OnMarkProperties()
{
    if (CNavMark* mark = SelectedMark())
        ShowSelection(mark, true);
}

void CPPPlanMarks::OnMarkSelChange()
{
    EnableControls();
    ShowSelection(SelectedMark(), false);
    TakeFocus(MarkList());
}

// --- printing ---------------------------------------------------------------------------

std::optional<PrintContent> CPPPlanMarks::MakePrintContent() const
{
    PrintContent content;
    content.kind = PrintPageKind::Marks;
    // The start values travel with the rows, so the printout can state what the figures were
    // computed from.
    content.grid.startPosition = m_startPosition;
    content.grid.startTime = m_startTime;
    content.grid.plannedSogKmh = m_plannedSog;
    content.rows = planbook::PrintRowsOf(MarkList());
    return content;
}

bool CPPPlanMarks::PrintEnabled() const
{
    // Stays true for an empty list, since the content carries the start values even without rows.
    return true;
}
