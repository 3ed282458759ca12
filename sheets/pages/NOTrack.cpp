/*
 * Edits the rules by which a boat's track gets and drops its points. The track, not the page,
 * holds the values: UpdateFields copies them out under the model lock, and a changed rule goes
 * back through WriteTrack, which looks up the live track anew. Switching recording on or off is
 * the exception: OnEnable calls StartStopTrack, passing all the field values when it starts. A
 * number field writes only if the user modified it; its handler limits the value, may ask through
 * Confirm, writes, and refreshes so that the field shows what was stored.
 */
#include "sheets/pages/NOTrack.h"

#include "model/core/MessageBox.h"
#include "model/core/UnitSettings.h"
#include "model/objects/NavObjectManager.h"
#include "model/objects/NavTrack.h"
#include "model/vessel/NavVesselBase.h"
#include "platform/core/Text.h"
#include "sheets/controls/CorvexEdit.h"

#include <QWidget>

#include <algorithm>
#include <string>

namespace {

constexpr int kIdEnable = 1105;
constexpr int kIdByCourse = 1149;
constexpr int kIdDegrees = 1107;
constexpr int kIdDegreesLabel = 1215;
constexpr int kIdByTime = 1145;
constexpr int kIdSeconds = 1142;
constexpr int kIdSecondsLabel = 1216;
constexpr int kIdByDistance = 1106;
constexpr int kIdDistance = 1144;
constexpr int kIdDistanceLabel = 1218;
constexpr int kIdDropOld = 1147;
constexpr int kIdMinutes = 1148;
constexpr int kIdMinutesLabel = 1219;

// Ties a rule's check box to the edit and label that it enables. UpdateEnables and OnCommand walk
// this table, so a rule left out would be neither enabled nor handled.
struct RuleRow {
    int box, edit, label;
};
constexpr RuleRow kRules[] = {
    {kIdByCourse, kIdDegrees, kIdDegreesLabel},
    {kIdByTime, kIdSeconds, kIdSecondsLabel},
    {kIdByDistance, kIdDistance, kIdDistanceLabel},
    {kIdDropOld, kIdMinutes, kIdMinutesLabel},
};

// Indexed by the distance unit number; UpdateFields uses the first for a number outside 0 to 2.
const char* const kDistanceNames[3] = {"Kilometers", "Nautical Miles", "Miles"};

const char* const kFewDegrees =
    "Setting the course change degrees to less than 15 can lead to the creation of an extreme number of track marks "
    "which can impact overall system performance.\n\nAre you sure you want to do this?";
const char* const kFewSeconds =
    "Setting the time interval to less than 5 minutes can lead to the creation of an extreme number of track marks "
    "which can impact overall system performance.\n\nAre you sure you want to do this?";
const char* const kShortDistance =
    "Setting the distance to less than .5 can lead to the creation of an extreme number of track marks which can "
    "impact overall system performance.\n\nAre you sure you want to do this?";

// Without unit settings, kilometres pass through unchanged, as in DistanceToKm.
double DistanceFromKm(double km)
{
    return g_pUnits ? g_pUnits->DistanceFromKm(km) : km;
}

double DistanceToKm(double v)
{
    return g_pUnits ? g_pUnits->DistanceToKm(v) : v;
}

} // namespace

CNOTrack::CNOTrack() : CNavPropertyPage(kResourceId, "Track") {}

CCorvexEdit* CNOTrack::Edit(int id) const
{
    return ItemAs<CCorvexEdit>(id);
}

CNavVesselBase* CNOTrack::Boat()
{
    return dynamic_cast<CNavVesselBase*>(LiveObject());
}

bool CNOTrack::OnInitDialog()
{
    const std::pair<int, void (CNOTrack::*)()> handlers[] = {
        {kIdDegrees, &CNOTrack::OnDegreesLost},
        {kIdSeconds, &CNOTrack::OnSecondsLost},
        {kIdDistance, &CNOTrack::OnDistanceLost},
        {kIdMinutes, &CNOTrack::OnMinutesLost},
    };
    for (const auto& [id, handler] : handlers) {
        if (CCorvexEdit* edit = Edit(id)) {
            edit->SetEditedObjectSource([this] { return ObjectRef(); });
            // The member pointer is copied into the lambda, since the handlers array is gone by
            // the time the focus is lost.
            edit->SetFocusLostHandler([this, handler = handler] { (this->*handler)(); });
        }
    }
    if (Boat())
        UpdateFields();
    return true;
}

void CNOTrack::UpdateFields()
{
    CNavVesselBase* boat = Boat();
    if (!boat || !HasWindow())
        return;
    const int unit = g_pUnits ? g_pUnits->m_distanceUnit.load() : UNIT_METRIC;
    SetItemText(kIdDistanceLabel, kDistanceNames[unit >= 0 && unit < 3 ? unit : 0]);

    // Starts with the values shown for a boat without a live track. They are gathered here first
    // so that the lock is released before any control is touched.
    struct Shown {
        bool live = false, byCourse = false, byTime = false, byDistance = false, dropOld = false;
        std::string degrees = "15.0", seconds = "300", distance, minutes = "60";
    } shown;
    shown.distance = pf::Format("%.3f", DistanceFromKm(1.0));
    {
        auto lock = LockNavModel();
        CNavTrack* track = boat->LiveTrack();
        // The track is read only after the manager confirms that it owns it, within the same lock.
        if (track && g_pNavObjects && g_pNavObjects->OwnsObject(track)) {
            shown.live = true;
            shown.byCourse = track->m_byCourse;
            shown.byTime = track->m_byTime;
            shown.byDistance = track->m_byDistance;
            shown.dropOld = track->m_dropOld;
            shown.degrees = pf::Format("%.3f", track->m_courseChange);
            shown.seconds = pf::Format("%d", track->m_interval);
            shown.distance = pf::Format("%.3f", DistanceFromKm(track->m_distance));
            shown.minutes = pf::Format("%d", track->m_ageMinutes);
        }
    }
    CheckItem(kIdEnable, shown.live);
    CheckItem(kIdByCourse, shown.byCourse);
    CheckItem(kIdByTime, shown.byTime);
    CheckItem(kIdByDistance, shown.byDistance);
    CheckItem(kIdDropOld, shown.dropOld);
    const std::pair<int, const std::string*> texts[] = {
        {kIdDegrees, &shown.degrees}, {kIdSeconds, &shown.seconds},
        {kIdDistance, &shown.distance}, {kIdMinutes, &shown.minutes}};
    for (const auto& [id, text] : texts)
        if (CCorvexEdit* edit = Edit(id))
            edit->SetTextIfNotFocused(*text);
    UpdateEnables();
}

void CNOTrack::UpdateEnables()
{
    if (!HasWindow())
        return;
    const bool enabled = IsChecked(kIdEnable);
    for (const RuleRow& rule : kRules) {
        if (QWidget* box = Item(rule.box))
            box->setEnabled(enabled);
        // A rule's edit needs both boxes, so clearing Enable greys all the rows while their own
        // ticks stay.
        const bool on = enabled && IsChecked(rule.box);
        for (int id : {rule.edit, rule.label})
            if (QWidget* w = Item(id))
                w->setEnabled(on);
    }
}

bool CNOTrack::WriteTrack(const std::function<void(CNavTrack&)>& write)
{
    CNavVesselBase* boat = Boat();
    if (!boat)
        return false;
    bool written = false;
    {
        // The recording step reads the rules under the same lock.
        auto lock = LockNavModel();
        CNavTrack* track = boat->LiveTrack();
        if (track && g_pNavObjects && g_pNavObjects->OwnsObject(track)) {
            write(*track);
            written = true;
        }
    }
    // Done after the lock's scope has ended, because UpdateFields takes the lock itself.
    if (!written)
        UpdateFields();
    return written;
}

void CNOTrack::OnCommand(int id)
{
    if (!Boat())
        return;
    if (id == kIdEnable) {
        OnEnable();
        return;
    }
    for (const RuleRow& rule : kRules)
        if (id == rule.box)
            OnRule(id);
}

void CNOTrack::OnEnable()
{
    CNavVesselBase* boat = Boat();
    UpdateEnables();
    if (!IsChecked(kIdEnable)) {
        boat->StartStopTrack(false);
    } else {
        // Reads the fields as they stand, so a new track begins with the rules on the page; the
        // distance is turned into kilometres first.
        boat->StartStopTrack(true, IsChecked(kIdByCourse), IsChecked(kIdByTime), IsChecked(kIdByDistance),
                             pf::AtoF(GetItemText(kIdDegrees)), pf::AtoI(GetItemText(kIdSeconds)),
                             DistanceToKm(pf::AtoF(GetItemText(kIdDistance))), IsChecked(kIdDropOld),
                             pf::AtoI(GetItemText(kIdMinutes)));
    }
    // Shows the boat's real state: if no live track came of the start, the Enable box is cleared
    // again.
    UpdateFields();
}

void CNOTrack::OnRule(int id)
{
    const bool on = IsChecked(id);
    const bool written = WriteTrack([id, on](CNavTrack& track) {
        switch (id) {
        case kIdByCourse: track.m_byCourse = on; break;
        case kIdByTime: track.m_byTime = on; break;
        case kIdByDistance: track.m_byDistance = on; break;
        case kIdDropOld: track.m_dropOld = on; break;
        default: break;
        }
    });
    // When nothing was written, WriteTrack has already refreshed the page, enables included.
    if (written)
        UpdateEnables();
}

bool CNOTrack::Confirm(CCorvexEdit& edit, const char* text)
{
    int answer;
    {
        // The guard lasts only while the box is open and ends before the focus is given back
        // below.
        CCorvexEdit::BoxGuard guard;
        answer = FormattedMessageBox("Are You Sure?", MB_YESNO | MB_ICONQUESTION, "%s", text);
    }
    if (answer == IDYES)
        return true;
    // The refresh comes before setFocus, since SetTextIfNotFocused would leave a focused field
    // with the rejected text.
    edit.setModified(false);
    UpdateFields();
    edit.setFocus(Qt::OtherFocusReason);
    return false;
}

void CNOTrack::OnDegreesLost()
{
    CCorvexEdit* edit = Edit(kIdDegrees);
    if (!Boat() || !edit || !edit->isModified())
        return;
    double degrees = pf::AtoF(edit->text().toStdString());
    // Written as a negated test so that NaN is also caught. A typed 0 becomes 0.001, which is
    // below 15 and so leads to the question; 400 is cut to 359.9 without one.
    if (!(degrees >= 0.001))
        degrees = 0.001;
    if (degrees < 15.0 && !Confirm(*edit, kFewDegrees))
        return;
    if (degrees >= 360.0)
        degrees = 359.9;
    edit->setModified(false);
    WriteTrack([degrees](CNavTrack& track) { track.m_courseChange = degrees; });
    UpdateFields();
}

void CNOTrack::OnSecondsLost()
{
    CCorvexEdit* edit = Edit(kIdSeconds);
    if (!Boat() || !edit || !edit->isModified())
        return;
    int seconds = pf::AtoI(edit->text().toStdString());
    if (seconds <= 0)
        seconds = 1;
    // 120 brings the question, 300 does not.
    if (seconds < 300 && !Confirm(*edit, kFewSeconds))
        return;
    // A day is the longest interval: 100000 becomes 86400.
    seconds = std::min(seconds, 86400);
    edit->setModified(false);
    WriteTrack([seconds](CNavTrack& track) { track.m_interval = seconds; });
    UpdateFields();
}

void CNOTrack::OnDistanceLost()
{
    CCorvexEdit* edit = Edit(kIdDistance);
    if (!Boat() || !edit || !edit->isModified())
        return;
    // Converted first, so that the limits below, 0.001 to 1000 and the 0.5 that brings the
    // question, are all in kilometres whatever unit is shown.
    double km = DistanceToKm(pf::AtoF(edit->text().toStdString()));
    if (!(km >= 0.001))
        km = 0.001;
    if (km < 0.5 && !Confirm(*edit, kShortDistance))
        return;
    km = std::min(km, 1000.0);
    edit->setModified(false);
    WriteTrack([km](CNavTrack& track) { track.m_distance = km; });
    UpdateFields();
}

void CNOTrack::OnMinutesLost()
{
    CCorvexEdit* edit = Edit(kIdMinutes);
    if (!Boat() || !edit || !edit->isModified())
        return;
    // At least one minute, with no question and no upper limit: 0 becomes 1.
    const int minutes = std::max(pf::AtoI(edit->text().toStdString()), 1);
    edit->setModified(false);
    WriteTrack([minutes](CNavTrack& track) { track.m_ageMinutes = minutes; });
    UpdateFields();
}
