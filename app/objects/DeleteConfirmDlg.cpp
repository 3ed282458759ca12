/*
 * Decides whether deleting an object needs a question, asks it, and returns the answer to the
 * caller, who does the deleting. DeletionQuestionFor makes the decision from the object's type and
 * the confirmation setting without showing anything; ConfirmNavObjectDeletion acts on it with a
 * message box, the dialog or an immediate yes. The dialog hands back the state of its check box,
 * which turns later questions off through the setting.
 */
#include "app/objects/DeleteConfirmDlg.h"

#include "model/core/AppSettings.h"
#include "model/core/MessageBox.h"
#include "model/objects/NavBoundary.h"
#include "model/objects/NavBoundaryCircle.h"
#include "model/objects/NavBoundaryMark.h"
#include "model/objects/NavDataMarkAnnotation.h"
#include "model/objects/NavMOB.h"
#include "model/objects/NavMark.h"
#include "model/objects/NavRoute.h"
#include "model/objects/NavTrack.h"
#include "model/vessel/NavVesselLink.h"
#include "platform/core/Text.h"

namespace {

constexpr int kTextId = 1520;
constexpr int kDontPromptId = 1519;

bool IsLiveTrack(const CNavTrack& track)
{
    // The boat changes its live track on the GUI thread; one read of the pointer.
    const INavVesselLink* boat = g_pBoat.load();
    // Either sign is enough: the track's own flag, or being the track the boat names as live.
    return track.m_live || (boat && boat->LiveTrack() == &track);
}

} // namespace

// The base class is tested first, then the types under it. What matches no listed type gets the
// last word of its branch, so a new mark or collection type would be called a range/bearing line
// until it has a test here.
std::string DeletionKindWord(const CNavObject& object)
{
    if (dynamic_cast<const CNavMarkBase*>(&object)) {
        if (dynamic_cast<const CNavMark*>(&object))
            return "mark";
        if (dynamic_cast<const CNavMOB*>(&object))
            return "man overboard";
        if (dynamic_cast<const CNavDataMarkAnnotation*>(&object))
            return "annotation";
        if (dynamic_cast<const CNavBoundaryMark*>(&object))
            return "boundary mark";
        if (dynamic_cast<const CNavBoundaryCircle*>(&object))
            return "boundary circle";
        return "range/bearing line";
    }
    if (dynamic_cast<const CNavCollectionBase*>(&object)) {
        if (dynamic_cast<const CNavRoute*>(&object))
            return "route";
        if (dynamic_cast<const CNavBoundary*>(&object))
            return "boundary";
        return "range/bearing line";
    }
    // Anything that is neither a mark nor a collection ends here, without a test for the track
    // type.
    return "track";
}

DeletionQuestion DeletionQuestionFor(const CNavObject& object, bool confirm)
{
    DeletionQuestion q;
    const std::string kind = DeletionKindWord(object);
    if (const auto* positioned = dynamic_cast<const CNavMarkBase*>(&object)) {
        const bool mob = dynamic_cast<const CNavMOB*>(&object) != nullptr;
        // A man-overboard mark passes this test even with confirmation off, so it is asked about
        // either way.
        if (!mob && !confirm) {
            q.action = DeletionQuestion::Action::Yes;
            return q;
        }
        // FormatLatitude and FormatLongitude both read "Undefined" when either field is.
        const LatLon p = positioned->GetPosition();
        q.text = pf::Format("Are you sure you want to delete the %s named %s at %s %s", kind.c_str(),
                            object.m_name.c_str(), p.FormatLatitude().c_str(), p.FormatLongitude().c_str());
        q.hideDontPrompt = mob;
        return q;
    }
    if (dynamic_cast<const CNavCollectionBase*>(&object)) {
        if (!confirm) {
            q.action = DeletionQuestion::Action::Yes;
            return q;
        }
        // A route named Harbour gives "Are you sure you want to delete the route named Harbour";
        // unlike a mark, a collection has no position in its text.
        q.text = pf::Format("Are you sure you want to delete the %s named %s", kind.c_str(), object.m_name.c_str());
        return q;
    }
    // This must come before the test of confirm: with confirmation off, the live track would
    // otherwise be answered with Yes and deleted while recording.
    if (const auto* track = dynamic_cast<const CNavTrack*>(&object); track && IsLiveTrack(*track)) {
        q.action = DeletionQuestion::Action::Refuse;
        return q;
    }
    if (!confirm) {
        q.action = DeletionQuestion::Action::Yes;
        return q;
    }
    q.text = pf::Format("Are you sure you want to delete the track named %s", object.m_name.c_str());
    return q;
}

int ConfirmNavObjectDeletion(CNavObject* object)
{
    if (!object)
        return IDNO;
    // Only the exact value "F" turns the question off; any other value, or no settings object,
    // means asking.
    const bool confirm = !(g_pSettings && g_pSettings->Value(AppSetting::DeletionConfirmation) == "F");
    const DeletionQuestion q = DeletionQuestionFor(*object, confirm);
    switch (q.action) {
    case DeletionQuestion::Action::Yes:
        return IDYES;
    case DeletionQuestion::Action::Refuse:
        FormattedMessageBox("Cannot Delete Active Track", MB_OK, "%s",
                            "The active track cannot be deleted. A track can be deactivated by turning off "
                            "tracking in the Vessel's Track Property Page.");
        return IDNO;
    case DeletionQuestion::Action::Ask:
        break;
    }
    CDeleteConfirmDlg dlg;
    dlg.m_text = q.text;
    dlg.m_hideDontPrompt = q.hideDontPrompt;
    const int result = dlg.DoModal();
    // The box counts with No as well as with Yes. After Escape the member still has its initial
    // false, so nothing is stored.
    if (dlg.m_dontPrompt && g_pSettings) {
        g_pSettings->SetValue(AppSetting::DeletionConfirmation, "F");
        g_pSettings->Save();
    }
    return result;
}

CDeleteConfirmDlg::CDeleteConfirmDlg(QWidget* parent) : pf::Dialog(240, parent) {}

bool CDeleteConfirmDlg::OnInitDialog()
{
    SetItemText(kTextId, m_text);
    CheckItem(kDontPromptId, m_dontPrompt);
    if (m_hideDontPrompt) {
        if (QWidget* box = Item(kDontPromptId))
            box->hide();
    }
    return true;
}

void CDeleteConfirmDlg::OnCommand(int id)
{
    // Other ids, such as a click on the check box, are ignored; the box is read once, when a
    // button closes the dialog.
    if (id != IDYES && id != IDNO)
        return;
    // A hidden box never counts, so the man-overboard question cannot change the setting.
    m_dontPrompt = !m_hideDontPrompt && IsChecked(kDontPromptId);
    EndDialog(id);
}
