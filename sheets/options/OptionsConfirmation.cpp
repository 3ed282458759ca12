/*
 * Shows yes/no settings as check boxes and two symbol settings as icon lists, and works out
 * whether the page differs from the stored settings. OnInitDialog and OnCheckChanged read the
 * settings through the same two helpers, so a freshly opened page compares as unchanged even when
 * a setting is empty or out of range. Clicks arrive through OnCommand, while the icon lists call
 * OnCheckChanged directly through their owner pointer. Nothing here writes a setting.
 */
#include "sheets/options/OptionsConfirmation.h"

#include "model/core/AppSettings.h"
#include "model/core/MessageBox.h"
#include "model/vessel/NavVesselBase.h"
#include "platform/core/Text.h"
#include "sheets/SymbolNames.h"
#include "sheets/options/IconComboBox.h"
#include "sheets/options/OptionsSheet.h"
#include "sheets/pages/AlarmSettingsDlg.h"

#include <algorithm>

namespace {

// A box, its setting and how the setting reads: checked when it is not "F", or only
// when it is "T".
struct MiscBox {
    int id;
    AppSetting setting;
    // Decides how an empty or unknown value reads: true makes it checked, false makes it
    // unchecked.
    bool checkedUnlessF;
};
constexpr MiscBox kBoxes[] = {
    {CPPOptionsConfirmation::kIdDeletion, AppSetting::DeletionConfirmation, true},
    {CPPOptionsConfirmation::kIdPromptName, AppSetting::PromptForNameOfNewObject, true},
    {CPPOptionsConfirmation::kIdStartDr, AppSetting::StartDRIfNoGPS, true},
    {CPPOptionsConfirmation::kIdAutoChart, AppSetting::AutoSelectNextChart, true},
    {CPPOptionsConfirmation::kIdOnTop, AppSetting::PlaceHelmoraOnTopWhenAlarmTriggered, false},
    {CPPOptionsConfirmation::kIdAutopilotTurn, AppSetting::AutopilotTurnWithoutPrompting, false},
};

bool SettingChecks(const MiscBox& box)
{
    // No settings object counts as an empty value, so such a box shows its own default.
    const std::string value = g_pSettings ? g_pSettings->Value(box.setting) : std::string();
    return box.checkedUnlessF ? value != "F" : value == "T";
}

// The setting's symbol number within 0-17.
int IconSetting(AppSetting setting)
{
    const int value = g_pSettings ? pf::AtoI(g_pSettings->Value(setting)) : 0;
    // The clamp keeps the result a valid row of the icon lists: 25 becomes 17 and -3 becomes 0.
    return std::clamp(value, 0, kMarkSymbolCount - 1);
}

constexpr const char* kAutopilotTurnCaption = "Are You Really Sure You Want To Do This?";
constexpr const char* kAutopilotTurnText =
    "Checking this box means that your autopilot (if present) can turn WITHOUT ANY PROMPTING OR DIRECTION "
    "FROM YOU. This could be very unsafe if you are not paying constant attention to your vessel's heading "
    "and surroundings.\n\nAre you sure you want to relinquish some of the control of your vessel to the "
    "computer?";
constexpr const char* kArrivalOffCaption = "Waypoint Arrival Alarm Not Set";
constexpr const char* kArrivalOffText =
    "Waypoint arrival alarms are not currently turned on. In order to turn on these alarms, you will need to go "
    "to the boat's Alarm property page and check the \"Waypoint Arrival\" box.";

pf::ControlFactory IconFactory()
{
    // The two icon ids must yield a CIconComboBox, since MarkIcons and EventMarkIcons look the
    // controls up as that type.
    return [](const pf::res::DialogControl& control, QWidget* parent) -> QWidget* {
        if (control.id == CPPOptionsConfirmation::kIdMarkIcon || control.id == CPPOptionsConfirmation::kIdEventMarkIcon)
            return new CIconComboBox(parent);
        return nullptr;
    };
}

} // namespace

CPPOptionsConfirmation::CPPOptionsConfirmation() : pf::PropertyPage(kResourceId, IconFactory()) {}

CIconComboBox* CPPOptionsConfirmation::MarkIcons() const
{
    return ItemAs<CIconComboBox>(kIdMarkIcon);
}

CIconComboBox* CPPOptionsConfirmation::EventMarkIcons() const
{
    return ItemAs<CIconComboBox>(kIdEventMarkIcon);
}

bool CPPOptionsConfirmation::OnInitDialog()
{
    for (const MiscBox& box : kBoxes)
        CheckItem(box.id, SettingChecks(box));
    const std::pair<CIconComboBox*, AppSetting> combos[] = {{MarkIcons(), AppSetting::DefaultMarkIconIndex},
                                                           {EventMarkIcons(), AppSetting::DefaultEventMarkIconIndex}};
    for (auto [combo, setting] : combos) {
        if (!combo)
            continue;
        // Data 0, 16, 32 and so on puts symbol i in row i. The setting's symbol number can
        // therefore serve as the row, here and in OnCheckChanged.
        for (int i = 0; i < kMarkSymbolCount; ++i)
            combo->AddItem(std::uint32_t(16 * i));
        combo->setCurrentIndex(IconSetting(setting));
        // Set last: filling the list and choosing the row change the current index, and each
        // change would otherwise call OnCheckChanged while the page is still being set up.
        combo->m_pOwnerPage = this;
    }
    return true;
}

void CPPOptionsConfirmation::OnCheckChanged()
{
    // Comes before the window test, so Cancel is enabled even when the page has no window to
    // compare.
    if (g_pOptionsSheet)
        g_pOptionsSheet->EnableCancel(true);
    if (!HasWindow())
        return;
    // Compares everything afresh on each call, so undoing a change by hand clears the modified
    // mark. A missing icon list counts as equal.
    bool same = true;
    for (const MiscBox& box : kBoxes)
        same = same && IsChecked(box.id) == SettingChecks(box);
    if (CIconComboBox* combo = MarkIcons())
        same = same && combo->currentIndex() == IconSetting(AppSetting::DefaultMarkIconIndex);
    if (CIconComboBox* combo = EventMarkIcons())
        same = same && combo->currentIndex() == IconSetting(AppSetting::DefaultEventMarkIconIndex);
    SetModified(!same);
}

void CPPOptionsConfirmation::OnCommand(int id)
{
    switch (id) {
    case kIdAutopilotTurn:
        // Only checking the box asks; unchecking goes straight to OnCheckChanged. Any answer but
        // Yes puts the box back to unchecked, the state before the click, so there is nothing new
        // to report.
        if (IsChecked(kIdAutopilotTurn) &&
            FormattedMessageBox(kAutopilotTurnCaption, MB_YESNO | MB_ICONWARNING, "%s", kAutopilotTurnText) != IDYES) {
            CheckItem(kIdAutopilotTurn, false);
            break;
        }
        OnCheckChanged();
        break;
    case kIdArrivalDistance: {
        CNavVesselBase* boat = OptionsBoat();
        // The notice only informs: the dialog opens after it, and also when there is no boat.
        if (boat && !boat->m_alarmOn[ALARM_ARRIVAL])
            FormattedMessageBox(kArrivalOffCaption, MB_OK, "%s", kArrivalOffText);
        RunAlarmSettingsDialog(ALARM_ARRIVAL, boat, Window());
        break;
    }
    default:
        // The other boxes share one path: an id found in the table triggers the comparison, any
        // other id is ignored.
        for (const MiscBox& box : kBoxes)
            if (box.id == id)
                OnCheckChanged();
        break;
    }
}
