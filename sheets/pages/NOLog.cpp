/*
 * Shows a boat's logging settings and writes the user's changes straight into the boat. The
 * handlers look the boat up again through Boat(), which gives null once the object is gone or is
 * not a boat, so the page keeps no pointer between events. The boat holds the interval in seconds
 * while the page shows minutes: 90 is stored as 5400. UpdateFields carries the boat's values to
 * the controls, and the handlers carry them back.
 */
#include "sheets/pages/NOLog.h"

#include "model/core/MessageBox.h"
#include "model/vessel/NavVesselBase.h"
#include "model/vessel/ShipsLog.h"
#include "platform/core/Text.h"
#include "platform/widgets/CommonDialogs.h"
#include "sheets/controls/CorvexEdit.h"

#include <QWidget>

#include <algorithm>
#include <string>

namespace {

constexpr int kIdLogging = 1214;
constexpr int kIdEveryLabel = 1517;
constexpr int kIdMinutes = 1136;
constexpr int kIdMinutesLabel = 1516;
constexpr int kIdCaptainsLog = 1513;
constexpr int kIdViewLog = 1515;
constexpr int kIdPath = 1003;
constexpr int kIdBrowse = 1015;

constexpr int kMaxMinutes = 1440;

// Limits the interval to between one minute and one day: 0 gives 1 and 2000 gives 1440.
int MinutesOf(const std::string& text)
{
    return std::clamp(pf::AtoI(text), 1, kMaxMinutes);
}

} // namespace

CNOLog::CNOLog() : CNavPropertyPage(kResourceId, "Log") {}

CCorvexEdit* CNOLog::Edit(int id) const
{
    return ItemAs<CCorvexEdit>(id);
}

CNavVesselBase* CNOLog::Boat()
{
    return dynamic_cast<CNavVesselBase*>(LiveObject());
}

bool CNOLog::OnInitDialog()
{
    if (CCorvexEdit* minutes = Edit(kIdMinutes)) {
        minutes->SetEditedObjectSource([this] { return ObjectRef(); });
        minutes->SetFocusLostHandler([this] { OnMinutesLost(); });
    }
    if (Boat())
        UpdateFields();
    return true;
}

void CNOLog::UpdateFields()
{
    CNavVesselBase* boat = Boat();
    if (!boat || !HasWindow())
        return;
    const bool logging = boat->Logging();
    // Integer division drops odd seconds, and a field being typed in keeps its text.
    if (CCorvexEdit* minutes = Edit(kIdMinutes))
        minutes->SetTextIfNotFocused(pf::Format("%d", boat->m_logInterval.load() / 60));
    SetItemText(kIdPath, boat->LogPath());
    CheckItem(kIdLogging, logging);
    for (int id : {kIdEveryLabel, kIdMinutes, kIdMinutesLabel})
        if (QWidget* w = Item(id))
            w->setEnabled(logging);
}

void CNOLog::OnCommand(int id)
{
    // OnLogging and OnBrowse use Boat() without testing it, so this check has to come first.
    if (!Boat())
        return;
    switch (id) {
    case kIdLogging: OnLogging(); break;
    case kIdBrowse: OnBrowse(); break;
    case kIdCaptainsLog: AppendCaptainsLogEntry(); break;
    case kIdViewLog: OpenBoatLogInNotepad(); break;
    default: break;
    }
}

void CNOLog::OnLogging()
{
    CNavVesselBase* boat = Boat();
    if (IsChecked(kIdLogging)) {
        // Path and interval go in before the switch, so logging starts with the values on the
        // page.
        boat->SetLogPath(GetItemText(kIdPath));
        boat->m_logInterval = MinutesOf(GetItemText(kIdMinutes)) * 60;
        boat->SetLogging(true);
    } else {
        boat->SetLogging(false);
    }
    UpdateFields();
}

void CNOLog::OnMinutesLost()
{
    CCorvexEdit* edit = Edit(kIdMinutes);
    CNavVesselBase* boat = Boat();
    if (!boat || !edit || !edit->isModified())
        return;
    // The limited number goes back into the field, so that it shows what is stored.
    const int minutes = MinutesOf(edit->text().toStdString());
    edit->setText(QString::fromStdString(pf::Format("%d", minutes)));
    edit->setModified(false);
    boat->m_logInterval = minutes * 60;
}

void CNOLog::OnBrowse()
{
    // A copy from before the dialog, used afterwards to leave out the question when the same file
    // is chosen.
    const std::string current = Boat()->LogPath();
    pf::OpenFileOptions options;
    options.filter = "Log Files(*.txt) |*.txt||";
    options.initialPath = current;
    options.mustExist = false;
    options.pathMustExist = true;
    options.defaultSuffix = "log";
    const std::optional<std::string> chosen = pf::GetOpenFileName(Window(), options);
    // The boat may have gone while the dialog was open.
    CNavVesselBase* boat = Boat();
    if (!chosen || !boat || *chosen == current)
        return;
    if (FormattedMessageBox("Change Log Files?", MB_YESNO,
                            "You are currently logging to %s. Are you sure you want to change vessel logging to %s?",
                            current.c_str(), chosen->c_str()) != IDYES)
        return;
    boat->SetLogPath(*chosen);
    if (HasWindow())
        SetItemText(kIdPath, boat->LogPath());
}
