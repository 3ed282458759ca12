/*
 * Lists the recorded tracks, one row each, and lets the user select, inspect and delete them. Rows
 * hold track ids that RowTrack resolves on each use, so a row whose track has gone yields null.
 * FillTrackList rebuilds the whole list when the page is shown, a track comes or goes, or the boat
 * moves, while a change to one track's points replaces just its row. Both ways restore the
 * selection and scroll position and then run EnableControls.
 */
#include "planbook/PPPlanTracks.h"

#include "app/objects/DeleteConfirmDlg.h"
#include "model/core/MessageBox.h"
#include "model/core/UpdateHints.h"
#include "model/objects/NavObjectManager.h"
#include "model/objects/NavTrack.h"
#include "model/vessel/NavVesselBase.h"
#include "model/vessel/NavVesselLink.h"
#include "planbook/PlanBookPageTools.h"
#include "planbook/plan/TrackRow.h"
#include "platform/widgets/ListBox.h"

#include <algorithm>

namespace {

using planbook::HintedObject;
using planbook::IdOf;
using planbook::LiveById;

constexpr int kTitleIds[] = {1385, 1384, 1389, 1386};
constexpr int kTabStops[] = {77, 215, 250};

// The boat pointer is loaded once into a local, so the null test and the call use the same value.
CNavTrack* LiveTrackOfBoat()
{
    INavVesselLink* boat = g_pBoat.load();
    return boat ? boat->LiveTrack() : nullptr;
}

} // namespace

CPPPlanTracks::CPPPlanTracks() : CPlanBookPage(IDD_PLAN_TRACKS, planbook::PageControlFactory()) {}

pf::ListBox* CPPPlanTracks::TrackList() const
{
    return HasWindow() ? ItemAs<pf::ListBox>(kIdTrackList) : nullptr;
}

// Accepts any row number, including the -1 of a list without a selection, and returns null for it.
CNavTrack* CPPPlanTracks::RowTrack(int row) const
{
    pf::ListBox* list = TrackList();
    if (!list || row < 0 || row >= list->GetCount())
        return nullptr;
    return dynamic_cast<CNavTrack*>(LiveById(list->GetItemData(row)));
}

CNavTrack* CPPPlanTracks::SelectedTrack() const
{
    pf::ListBox* list = TrackList();
    return list ? RowTrack(list->GetCurSel()) : nullptr;
}

bool CPPPlanTracks::OnInitDialog()
{
    CPlanBookPage::OnInitDialog();
    if (pf::ListBox* list = TrackList()) {
        list->SetTabStops(std::vector<int>(std::begin(kTabStops), std::end(kTabStops)));
        connect(list, &pf::ListBox::selChange, this, [this] { OnTrackSelChange(); });
        connect(list, &pf::ListBox::dblClk, this, [this](int) { OnTrackProperties(); });
    }
    // Emptied first, so that a repeated initialisation doesn't leave old widgets in the list that
    // EnableControls walks.
    m_titles.clear();
    for (int id : kTitleIds)
        if (QWidget* w = Item(id))
            m_titles.push_back(w);
    return true;
}

void CPPPlanTracks::OnShowWindow(bool shown)
{
    CPlanBookPage::OnShowWindow(shown);
    // Hints are ignored while the page is hidden, so the list is rebuilt on each showing to catch
    // up.
    if (shown)
        FillTrackList();
}

void CPPPlanTracks::OnCommand(int id)
{
    switch (id) {
    case kIdDeleteTrack: OnDeleteTrack(); break;
    case kIdProperties: OnTrackProperties(); break;
    default: break;
    }
}

// Rebuilds the list and keeps the same track selected where it still exists, otherwise the nearest
// sensible row.
void CPPPlanTracks::FillTrackList()
{
    pf::ListBox* list = TrackList();
    if (!list || !g_pNavObjects)
        return;
    list->SetRedraw(false);
    const int selected = list->GetCurSel();
    // The selection is remembered by track id, as row numbers can shift in the rebuild. Zero
    // stands for no selection and is never matched below.
    const std::uint64_t remembered = selected >= 0 ? list->GetItemData(selected) : 0;
    int top = list->GetTopIndex();
    list->ResetContent();
    for (CNavObject* object : g_pNavObjects->ListObjects(NavList::Tracks)) {
        auto* track = dynamic_cast<CNavTrack*>(object);
        if (!track)
            continue;
        const int at = list->AddString(FormatTrackRow(*track));
        list->SetItemData(at, IdOf(track));
    }
    const std::uint64_t live = IdOf(LiveTrackOfBoat());
    int found = -1, liveRow = -1;
    // Both rows are looked up in the finished list, because rows added later could have moved an
    // earlier one.
    for (int i = 0; i < list->GetCount(); ++i) {
        const std::uint64_t id = list->GetItemData(i);
        if (remembered != 0 && id == remembered)
            found = i;
        if (live != 0 && id == live)
            liveRow = i;
    }
    int select = found;
    // When the remembered track is gone, the old row number is kept and the list scrolls to the
    // boat's live track, if there is one. That track is only brought into view, not selected.
    if (found < 0) {
        if (liveRow >= 0)
            top = liveRow;
        select = selected;
    }
    // Brings the row into range. If row 4 of five was selected and its track has gone, 4 is past
    // the end and becomes 3. With no earlier selection, -1 becomes 0; an empty list stays at -1.
    if (select >= list->GetCount())
        select = list->GetCount() - 1;
    if (select < 0 && list->GetCount() > 0)
        select = 0;
    list->SetCurSel(select);
    list->SetTopIndex(std::max(top, 0));
    list->SetRedraw(true);
    EnableControls();
}

void CPPPlanTracks::EnableControls()
{
    pf::ListBox* list = TrackList();
    const bool e = list && list->GetCurSel() >= 0;
    for (QWidget* w : m_titles)
        w->setEnabled(e);
    for (int id : {kIdDeleteTrack, kIdProperties})
        if (QWidget* w = Item(id))
            w->setEnabled(e);
}

// Rewrites the row of one track in place, which spares a full rebuild for each new track point. A
// track that has no row yet is added.
void CPPPlanTracks::ReplaceTrackRow(const CNavTrack& track)
{
    pf::ListBox* list = TrackList();
    if (!list)
        return;
    const std::uint64_t id = IdOf(&track);
    const int selected = list->GetCurSel();
    const int top = list->GetTopIndex();
    list->SetRedraw(false);
    int row = -1;
    for (int i = 0; i < list->GetCount() && row < 0; ++i)
        if (list->GetItemData(i) == id)
            row = i;
    if (row >= 0) {
        list->DeleteString(row);
        list->InsertString(row, FormatTrackRow(track));
    } else {
        row = list->AddString(FormatTrackRow(track));
    }
    // Needed in both cases, since an inserted row and an added one start without the id that
    // RowTrack resolves.
    list->SetItemData(row, id);
    // Replacing the selected row can lose the selection, so it is set again. If there was none,
    // the first row is selected.
    if (selected >= 0)
        list->SetCurSel(selected);
    else if (list->GetCount() > 0)
        list->SetCurSel(0);
    list->SetTopIndex(std::max(top, 0));
    list->SetRedraw(true);
    EnableControls();
}

// Hints are handled only while the page is shown. A moved boat rebuilds the list, while moves of
// other objects are ignored.
void CPPPlanTracks::OnNavUpdate(int hint, void* object)
{
    if (!HasWindow() || !m_bShown)
        return;
    CNavObject* hinted = HintedObject(object);
    CNavVesselBase* boat = CurrentBoat();
    const bool isBoat = boat && object && object == boat->HintObject();
    auto* track = dynamic_cast<CNavTrack*>(hinted);
    switch (hint) {
    case HINT_OBJECT_CREATED:
        if (track) {
            FillTrackList();
            ShowSelection(SelectedTrack(), false);
        }
        break;
    case HINT_OBJECT_MOVED:
        if (isBoat)
            FillTrackList();
        break;
    case HINT_TRACK_DELETED:
        FillTrackList();
        break;
    case HINT_TRACK_POINT_ADDED:
    case HINT_TRACK_POINTS_DROPPED:
        // A queued hint whose track has gone names no live object and changes nothing.
        if (track) {
            ReplaceTrackRow(*track);
            ShowSelection(SelectedTrack(), false);
        }
        break;
    default:
        break;
    }
}

void CPPPlanTracks::OnDeleteTrack()
{
    pf::ListBox* list = TrackList();
    CNavTrack* track = SelectedTrack();
    if (!list || !track)
        return;
    // The track being recorded can't be deleted. Either sign is enough: the track's own flag, or
    // the boat naming it as its live track.
    if (track->m_live || track == LiveTrackOfBoat()) {
        FormattedMessageBox(kActiveTrackCaption, MB_OK, "%s", kActiveTrackText);
        return;
    }
    // The identity serves twice: to check that the track survived the confirmation, and to find
    // its row once the pointer is no longer valid.
    const CNavObjRef ref(track);
    if (ConfirmNavObjectDeletion(track) != IDYES || !g_pNavObjects->IsLiveObject(ref))
        return;
    {
        auto lock = LockNavModel();
        delete track;
    }
    if (HasWindow()) {
        // The row is removed here directly, because a hidden page ignores the hint sent below. The
        // search stops at the first match, as the indexes shift after the deletion.
        for (int i = 0; i < list->GetCount(); ++i)
            if (list->GetItemData(i) == ref.m_id) {
                list->DeleteString(i);
                break;
            }
    }
    BroadcastUpdateHint(nullptr, HINT_TRACK_DELETED, nullptr);
    if (HasWindow())
        ShowSelection(SelectedTrack(), false);
}

void CPPPlanTracks::OnTrackProperties()
{
    if (CNavTrack* track = SelectedTrack())
        ShowSelection(track, true);
}

void CPPPlanTracks::OnTrackSelChange()
{
    ShowSelection(SelectedTrack(), false);
    TakeFocus(TrackList());
}

// --- printing ---------------------------------------------------------------------------

std::optional<PrintContent> CPPPlanTracks::MakePrintContent() const
{
    PrintContent content;
    content.kind = PrintPageKind::Tracks;
    if (pf::ListBox* list = TrackList())
        for (int i = 0; i < list->GetCount(); ++i) {
            // Prints the row text as shown and adds the track's full name. If the track has gone,
            // the row is still printed, with that name left empty.
            PrintRow row{list->GetText(i), {}};
            if (const CNavTrack* track = RowTrack(i))
                row.object.fullName = track->m_name;
            content.rows.push_back(std::move(row));
        }
    return content;
}

// Any row is enough to print, as the whole list is printed and not just the selected track.
bool CPPPlanTracks::PrintEnabled() const
{
    const pf::ListBox* list = TrackList();
    return list && list->GetCount() > 0;
}
