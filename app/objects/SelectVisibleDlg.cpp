/*
 * Lets the user tick which objects of one kind are shown. The title selects a row of a fixed
 * table, which names the object lists to read and what counts as active. OnInitDialog fills the
 * checked list and m_objects in step, so a row number serves as an index into both. The buttons
 * only rewrite the checks through SetChecks; the model stays untouched until OnOK carries each
 * check to ApplyVisibility. After the fill, references go through Live before their objects are
 * used.
 */
#include "app/objects/SelectVisibleDlg.h"

#include "model/core/UpdateHints.h"
#include "model/objects/NavBoundary.h"
#include "model/objects/NavMark.h"
#include "model/objects/NavObjectManager.h"
#include "model/objects/NavRoute.h"
#include "model/objects/NavTrack.h"
#include "model/vessel/NavVesselLink.h"
#include "platform/widgets/PaintNow.h"
#include "sheets/controls/CheckedListBox.h"

#include <array>
#include <initializer_list>

namespace {

constexpr int kTitleId = 1841;
constexpr int kListId = 1837;
constexpr int kAllId = 1838;
constexpr int kNoneId = 1839;
constexpr int kActiveOnlyId = 1840;

enum class ActiveRule { ActiveMark, ActiveRoute, Never, LiveTrack };

struct TitleRow {
    const char* title;
    std::array<NavList, 2> lists;  // NavList::None ends the list
    ActiveRule active;
};

// The title is the lookup key as well as the text shown, so a change here must be made in the
// callers' strings too.
constexpr std::array<TitleRow, 4> kTitles{{
    {"Marks and Annotations", {NavList::Marks, NavList::Annotations}, ActiveRule::ActiveMark},
    {"Routes", {NavList::Routes, NavList::None}, ActiveRule::ActiveRoute},
    {"Boundaries", {NavList::Boundaries, NavList::BoundaryCircles}, ActiveRule::Never},
    {"Tracks", {NavList::Tracks, NavList::None}, ActiveRule::LiveTrack},
}};

const TitleRow* RowOf(const std::string& title)
{
    for (const TitleRow& row : kTitles)
        if (title == row.title)
            return &row;
    return nullptr;
}

// Asks the manager before calling Get, so an object deleted since the list was filled comes back
// as null, as does every object when there is no manager.
CNavObject* Live(const CNavObjRef& ref)
{
    return g_pNavObjects && g_pNavObjects->IsLiveObject(ref) ? ref.Get() : nullptr;
}

// Sets the visibility; an object that becomes visible is recomputed in every view.
void SetShown(CNavObject& object, bool visible)
{
    // Read before the write, so only a change from hidden to visible pays for the recomputation.
    const bool was = object.m_visible;
    object.m_visible = visible;
    if (visible && !was)
        object.UpdateViewDataAll();  // takes the model lock
}

// Owners that are deleted or hidden do not count, nor does the one being hidden. A mark that is
// not a CNavMark has no owner list here and gives false, so it is hidden with its route.
bool AnotherOwnerVisible(const CNavMarkBase& mark, const CNavObject& except)
{
    const auto* owned = dynamic_cast<const CNavMark*>(&mark);
    if (!owned)
        return false;
    for (const CNavObjRef& ref : owned->m_owners) {
        const CNavObject* owner = Live(ref);
        if (owner && owner != &except && owner->m_visible)
            return true;
    }
    return false;
}

} // namespace

void ApplyVisibility(CNavObject& object, bool visible)
{
    SetShown(object, visible);
    auto* collection = dynamic_cast<CNavCollectionBase*>(&object);
    if (!collection)
        return;
    const bool boundary = dynamic_cast<CNavBoundary*>(&object) != nullptr;
    const bool route = dynamic_cast<CNavRoute*>(&object) != nullptr;
    // Other collections change only themselves; their marks keep their visibility.
    if (!boundary && !route)
        return;
    for (int i = 0; i < collection->MarkCount(); ++i) {
        CNavMarkBase* mark = collection->MarkAt(i);
        if (!mark)
            continue;
        // Example: routes A and B share a mark and both are visible. Hiding A leaves the mark
        // shown because B is visible; hiding B afterwards finds A hidden and hides the mark.
        if (boundary || visible)
            SetShown(*mark, visible);
        else
            SetShown(*mark, AnotherOwnerVisible(*mark, object));
    }
}

CSelectVisibleDlg::CSelectVisibleDlg(std::string title, QWidget* parent)
    : pf::Dialog(276, parent, CCheckedListBox::ForList(kListId)), m_title(std::move(title))
{
    m_list = ItemAs<CCheckedListBox>(kListId);
}

bool CSelectVisibleDlg::OnInitDialog()
{
    SetItemText(kTitleId, m_title);
    m_objects.clear();
    if (m_list)
        m_list->ResetContent();
    const TitleRow* row = RowOf(m_title);
    if (!row || !m_list || !g_pNavObjects)
        return true;

    m_list->setUpdatesEnabled(false);
    for (NavList list : row->lists) {
        if (list == NavList::None)
            break;
        for (const CNavObjRef& ref : g_pNavObjects->List(list)) {
            const CNavObject* object = ref.Get();
            if (!object)
                continue;
            // These two calls must stay paired, after the null check: a skipped object may leave
            // no row and no entry, or later checks would reach the wrong object.
            m_list->AddItem(object->m_name, object->m_visible);
            m_objects.push_back(ref);
        }
    }
    m_list->setUpdatesEnabled(true);

    const INavVesselLink* boat = g_pBoat.load();
    bool activeOnly = false;
    switch (row->active) {
    case ActiveRule::ActiveMark: activeOnly = boat && boat->ActiveMark(); break;
    case ActiveRule::ActiveRoute: activeOnly = boat && boat->ActiveRoute(); break;
    case ActiveRule::LiveTrack: activeOnly = boat && boat->LiveTrack(); break;
    case ActiveRule::Never: break;
    }
    // Decided once, at opening: with no boat, nothing active, or boundaries listed, the button is
    // taken away.
    if (QWidget* button = Item(kActiveOnlyId); button && !activeOnly) {
        button->setEnabled(false);
        button->hide();
    }
    const bool rows = !m_objects.empty();
    for (int id : {kAllId, kNoneId})
        if (QWidget* button = Item(id))
            button->setEnabled(rows);
    return true;
}

bool CSelectVisibleDlg::IsActiveObject(const CNavObject* object) const
{
    const INavVesselLink* boat = g_pBoat.load();
    const TitleRow* row = RowOf(m_title);
    // The null test on the object matters: a deleted row arrives as null and would otherwise equal
    // a null active mark, route or track.
    if (!boat || !row || !object)
        return false;
    switch (row->active) {
    case ActiveRule::ActiveMark: return object == boat->ActiveMark();
    case ActiveRule::ActiveRoute: return object == boat->ActiveRoute();
    case ActiveRule::LiveTrack: return object == boat->LiveTrack();
    case ActiveRule::Never: return false;
    }
    return false;
}

void CSelectVisibleDlg::OnCommand(int id)
{
    if (!m_list)
        return;
    // Starts with every check off, which is already the answer for None.
    std::vector<bool> checks(m_objects.size());
    switch (id) {
    case kAllId: checks.assign(m_objects.size(), true); break;
    case kNoneId: break;
    case kActiveOnlyId: {
        const TitleRow* row = RowOf(m_title);
        if (!row || row->active == ActiveRule::Never)
            return;
        for (std::size_t i = 0; i < m_objects.size(); ++i)
            checks[i] = IsActiveObject(Live(m_objects[i]));
        break;
    }
    default: return;
    }
    SetChecks(checks);
}

void CSelectVisibleDlg::SetChecks(const std::vector<bool>& checks)
{
    // Scroll position, current row and texts must be read before ResetContent empties the list.
    const int top = m_list->TopIndex();
    const int current = m_list->currentRow();
    const std::vector<std::string> texts = m_list->Texts();
    m_list->setUpdatesEnabled(false);
    m_list->ResetContent();
    for (std::size_t i = 0; i < texts.size(); ++i)
        m_list->AddItem(texts[i], i < checks.size() && checks[i]);
    if (current >= 0 && current < m_list->count())
        m_list->setCurrentRow(current);
    if (top > 0 && top < m_list->count())
        m_list->scrollToItem(m_list->item(top), QAbstractItemView::PositionAtTop);
    m_list->setUpdatesEnabled(true);
    m_list->viewport()->update();
    pf::PaintNow(m_list->viewport());
}

void CSelectVisibleDlg::OnOK()
{
    // Unchanged rows are applied too, so a route left checked shows all its marks again.
    for (std::size_t i = 0; i < m_objects.size(); ++i) {
        if (CNavObject* object = Live(m_objects[i]))
            ApplyVisibility(*object, m_list && m_list->GetCheck(int(i)) != 0);
    }
    EndDialog(1);
    // After the model lock is released (each recomputation took and let go of it).
    BroadcastUpdateHint(nullptr, 0, nullptr);
}
