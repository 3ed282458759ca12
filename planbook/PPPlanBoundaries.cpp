/*
 * Shows one list row per boundary and keeps the list in step with the model through update hints.
 * A row stores its boundary's id, not a pointer, and the id is looked up again at each use, so a
 * row may outlast its boundary for a while. The hints the page handles lead to a full refill,
 * which carries the selection over by id. Printing reads the rows back from the list, so it gives
 * the same text in the same order.
 */
#include "planbook/PPPlanBoundaries.h"

#include "app/objects/DeleteConfirmDlg.h"
#include "model/core/MessageBox.h"
#include "model/core/UpdateHints.h"
#include "model/objects/NavBoundary.h"
#include "model/objects/NavBoundaryMark.h"
#include "model/objects/NavObjectManager.h"
#include "planbook/PlanBookPageTools.h"
#include "planbook/plan/TrackRow.h"
#include "platform/widgets/ListBox.h"

#include <algorithm>

namespace {

using planbook::HintedObject;
using planbook::IdOf;
using planbook::LiveById;

constexpr int kTitleIds[] = {1390, 1391};

} // namespace

CPPPlanBoundaries::CPPPlanBoundaries() : CPlanBookPage(IDD_PLAN_BOUNDARIES, planbook::PageControlFactory()) {}

pf::ListBox* CPPPlanBoundaries::BoundaryList() const
{
    return HasWindow() ? ItemAs<pf::ListBox>(kIdBoundaryList) : nullptr;
}

// Gives null for a row outside the list, which covers the -1 of an empty selection, and for an id
// that leads to no boundary. Callers must test the result.
CNavBoundary* CPPPlanBoundaries::RowBoundary(int row) const
{
    pf::ListBox* list = BoundaryList();
    if (!list || row < 0 || row >= list->GetCount())
        return nullptr;
    return dynamic_cast<CNavBoundary*>(LiveById(list->GetItemData(row)));
}

CNavBoundary* CPPPlanBoundaries::SelectedBoundary() const
{
    pf::ListBox* list = BoundaryList();
    return list ? RowBoundary(list->GetCurSel()) : nullptr;
}

bool CPPPlanBoundaries::OnInitDialog()
{
    CPlanBookPage::OnInitDialog();
    if (pf::ListBox* list = BoundaryList()) {
        list->SetTabStops({250});
        connect(list, &pf::ListBox::selChange, this, [this] { OnBoundarySelChange(); });
        connect(list, &pf::ListBox::dblClk, this, [this](int) { OnBoundaryProperties(); });
    }
    // Cleared first so that a repeated initialisation leaves no pointers to earlier widgets.
    // Missing titles are skipped, which lets the refill use the entries without a null test.
    m_titles.clear();
    for (int id : kTitleIds)
        if (QWidget* w = Item(id))
            m_titles.push_back(w);
    return true;
}

void CPPPlanBoundaries::OnShowWindow(bool shown)
{
    CPlanBookPage::OnShowWindow(shown);
    // Hints are ignored while the page is hidden, so showing it rebuilds the list to catch up on
    // what was missed.
    if (shown)
        OnNavUpdate(HINT_REFRESH_ALL, nullptr);
}

void CPPPlanBoundaries::OnCommand(int id)
{
    switch (id) {
    case kIdDeleteBoundary: OnDeleteBoundary(); break;
    case kIdProperties: OnBoundaryProperties(); break;
    default: break;
    }
}

void CPPPlanBoundaries::OnNavUpdate(int hint, void* object)
{
    if (!HasWindow() || !m_bShown)
        return;
    CNavObject* hinted = HintedObject(object);
    const bool boundary = dynamic_cast<CNavBoundary*>(hinted) != nullptr;
    const bool boundaryMark = dynamic_cast<CNavBoundaryMark*>(hinted) != nullptr;
    switch (hint) {
    case HINT_REFRESH_ALL:
    case HINT_BOUNDARY_RENAMED:
    case HINT_BOUNDARY_DELETED:
        FillBoundaryList();
        break;
    case HINT_OBJECT_CREATED:
        // A boundary mark counts as well as a boundary, because the rows show lengths, which
        // depend on the marks.
        if (boundary || boundaryMark)
            FillBoundaryList();
        break;
    case HINT_OBJECT_MOVED:
        if (boundaryMark)
            FillBoundaryList();
        break;
    default:
        break;
    }
}

void CPPPlanBoundaries::FillBoundaryList()
{
    pf::ListBox* list = BoundaryList();
    if (!list || !g_pNavObjects)
        return;
    list->SetRedraw(false);
    const int selected = list->GetCurSel();
    // The selected id and the top row are read before ResetContent wipes them. An id of 0 stands
    // for nothing to restore.
    const std::uint64_t remembered = selected >= 0 ? list->GetItemData(selected) : 0;
    const int top = list->GetTopIndex();
    list->ResetContent();
    for (CNavObject* object : g_pNavObjects->ListObjects(NavList::Boundaries)) {
        auto* boundary = dynamic_cast<CNavBoundary*>(object);
        if (!boundary)
            continue;
        // The list decides where the row goes, so the id is attached at the returned index and not
        // at a running count.
        const int at = list->AddString(FormatBoundaryRow(*boundary));
        list->SetItemData(at, IdOf(boundary));
    }
    int select = -1;
    for (int i = 0; i < list->GetCount() && select < 0; ++i)
        if (remembered != 0 && list->GetItemData(i) == remembered)
            select = i;
    // If the remembered boundary is gone, its old index is kept within the list: with row 4 of
    // five selected and four rows left, min(4, 3) selects row 3. With no earlier selection the
    // first row is taken.
    if (select < 0)
        select = selected >= 0 ? std::min(selected, list->GetCount() - 1) : 0;
    // The fallback above can give 0 for an empty list, so the selection is set to none here.
    if (list->GetCount() == 0)
        select = -1;
    list->SetCurSel(select);
    list->SetTopIndex(std::max(top, 0));
    list->SetRedraw(true);
    // An empty list greys the titles, the list and both buttons, as there is nothing to act on.
    const bool e = list->GetCount() > 0;
    for (QWidget* w : m_titles)
        w->setEnabled(e);
    for (int id : {kIdBoundaryList, kIdDeleteBoundary, kIdProperties})
        if (QWidget* w = Item(id))
            w->setEnabled(e);
    ShowSelection(SelectedBoundary(), false);
    // A boundary mark dragged in a chart window must not pull the PlanBook to the front:
    // the focus comes to the page when the PlanBook is next current.
    TakeFocus(Window());
}

void CPPPlanBoundaries::OnDeleteBoundary()
{
    pf::ListBox* list = BoundaryList();
    CNavBoundary* boundary = SelectedBoundary();
    if (!list || !boundary)
        return;
    // The boundary may go while the question is open, so its identity is taken beforehand and
    // checked before the pointer is used again.
    const CNavObjRef ref(boundary);
    if (ConfirmNavObjectDeletion(boundary) != IDYES || !g_pNavObjects->IsLiveObject(ref))
        return;
    {
        // The lock covers just the delete; the inner block releases it before the list is changed
        // and the hint goes out.
        auto lock = LockNavModel();
        delete boundary;
    }
    if (HasWindow()) {
        // The id kept in ref still finds the row although the object is gone. The loop ends at the
        // first match, so the shift of the later rows does not matter.
        for (int i = 0; i < list->GetCount(); ++i)
            if (list->GetItemData(i) == ref.m_id) {
                list->DeleteString(i);
                break;
            }
    }
    BroadcastUpdateHint(nullptr, HINT_BOUNDARY_DELETED, nullptr);
}

void CPPPlanBoundaries::OnBoundaryProperties()
{
    if (CNavBoundary* boundary = SelectedBoundary())
        ShowSelection(boundary, true);
}

void CPPPlanBoundaries::OnBoundarySelChange()
{
    ShowSelection(SelectedBoundary(), false);
    TakeFocus(BoundaryList());
}

// --- printing ---------------------------------------------------------------------------

std::optional<PrintContent> CPPPlanBoundaries::MakePrintContent() const
{
    PrintContent content;
    content.kind = PrintPageKind::Boundaries;
    if (pf::ListBox* list = BoundaryList())
        for (int i = 0; i < list->GetCount(); ++i) {
            PrintRow row{list->GetText(i), {}};
            // A row whose boundary can no longer be found is still printed with its text, but
            // without a full name.
            if (const CNavBoundary* boundary = RowBoundary(i))
                row.object.fullName = boundary->m_name;
            content.rows.push_back(std::move(row));
        }
    return content;
}

bool CPPPlanBoundaries::PrintEnabled() const
{
    const pf::ListBox* list = BoundaryList();
    return list && list->GetCount() > 0;
}
