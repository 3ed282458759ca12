/*
 * Lets the user edit the autopilot output options, held partly in the vessel object and partly in
 * the application settings. Opening the dialog fills the controls from both; either may be null,
 * and fallback values are then shown. OK checks the talker before storing anything, then writes
 * the vessel members and the settings, and saves the settings before passing on to the base class.
 * The two free functions turn typed text into a talker and an interval without touching the
 * dialog.
 */
#include "sheets/options/AutopilotSettingsDlg.h"

#include "model/core/AppSettings.h"
#include "model/core/MessageBox.h"
#include "model/nmea/NmeaTables.h"
#include "model/vessel/NavVesselBase.h"
#include "platform/core/Text.h"
#include "sheets/controls/CheckedListBox.h"

#include <QComboBox>
#include <QLabel>

#include <cctype>
#include <cstdint>

namespace {

constexpr const char* kCaption = "Configure Autopilot Settings";
constexpr const char* kBadTalker = "The talker identification must be exactly two letters or digits.";
constexpr std::int64_t kShortestIntervalMs = 1000;
constexpr std::int64_t kLongestIntervalMs = 600000;

} // namespace

// A chosen row such as "GP - GPS" is cut to "GP". Typed text is not cut, so "gp" becomes "GP"
// while "gps" is refused for its length.
std::optional<std::string> AutopilotTalkerFromText(std::string_view typed, bool rowChosen)
{
    std::string talker(typed.substr(0, rowChosen ? 2 : typed.size()));
    if (!rowChosen) {
        for (char& c : talker)
            c = char(std::toupper(static_cast<unsigned char>(c)));
        if (talker.empty())
            talker = std::string(kDefaultAutopilotTalker);
    }
    if (talker.size() != 2)
        return std::nullopt;
    // isupper and isdigit take their answer from the C locale, so the separate test against 127
    // keeps the result ASCII.
    for (char c : talker)
        if (!(std::isupper(static_cast<unsigned char>(c)) || std::isdigit(static_cast<unsigned char>(c))) ||
            static_cast<unsigned char>(c) > 127)
            return std::nullopt;
    return talker;
}

int AutopilotIntervalFromText(std::string_view text)
{
    // Widened before the multiplication so that a large number cannot overflow int. "2" gives
    // 2000, "0" gives 1000 and "900" is held to 600000.
    const std::int64_t ms = std::int64_t(pf::AtoI(text.substr(0, 20))) * 1000;
    if (ms <= 0)
        return int(kShortestIntervalMs);
    if (ms > kLongestIntervalMs)
        return int(kLongestIntervalMs);
    return int(ms);
}

CAutopilotSettingsDlg::CAutopilotSettingsDlg(CNavVesselBase* vessel, QWidget* parent)
    : pf::Dialog(kResourceId, parent, CCheckedListBox::ForList(kIdSentences)), m_vessel(vessel)
{
}

CCheckedListBox* CAutopilotSettingsDlg::Sentences() const
{
    return ItemAs<CCheckedListBox>(kIdSentences);
}

bool CAutopilotSettingsDlg::OnInitDialog()
{
    pf::Dialog::OnInitDialog();
    if (auto* label = ItemAs<QLabel>(1555))
        label->setWordWrap(true);
    const int intervalMs = m_vessel ? m_vessel->m_autopilotInterval.load() : int(kShortestIntervalMs);
    // Shown in whole seconds: 1500 ms appears as 1, and OK then stores 1000 ms.
    SetItemText(kIdInterval, pf::Format("%d", intervalMs / 1000));
    const bool trueBearings = g_pSettings && g_pSettings->Value(AppSetting::AutopilotBearingType) == "T";
    CheckItem(trueBearings ? kIdTrue : kIdMagnetic, true);
    CheckItem(kIdWrongBearing, m_vessel && m_vessel->m_autopilotWrongBearing.load());
    if (CCheckedListBox* list = Sentences()) {
        const std::uint32_t mask =
            ParseAutopilotSentenceMask(g_pSettings ? g_pSettings->Value(AppSetting::AutopilotStringsToSend) : "");
        list->ResetContent();
        // Rows are added in bit order with none left out, since OnOK reads row n as bit n.
        for (int bit = 0; bit < kAutopilotSentenceCount; ++bit)
            list->AddItem(g_autopilotSentenceNames[std::size_t(bit)], (mask >> bit) & 1u);
    }
    if (auto* combo = ItemAs<QComboBox>(kIdTalker)) {
        combo->setEditable(true);
        combo->setInsertPolicy(QComboBox::NoInsert);
        combo->clear();
        for (const char* row : g_outputTalkers)
            AddString(kIdTalker, row);
        const std::string setting = g_pSettings ? g_pSettings->Value(AppSetting::AutopilotTalkerID) : std::string();
        int found = -1;
        // A setting shorter than two characters matches no row; otherwise the first row that
        // starts with its first two characters wins.
        for (int i = 0; setting.size() >= 2 && i < combo->count() && found < 0; ++i)
            if (combo->itemText(i).startsWith(QString::fromStdString(setting.substr(0, 2))))
                found = i;
        if (found >= 0)
            combo->setCurrentIndex(found);
        else {
            // The index is cleared first because changing it can also replace the edit text.
            combo->setCurrentIndex(-1);
            combo->setEditText(QString::fromStdString(setting));
        }
    }
    return true;
}

void CAutopilotSettingsDlg::OnOK()
{
    // The talker first: nothing is stored while it is refused.
    auto* combo = ItemAs<QComboBox>(kIdTalker);
    const QString text = combo ? combo->currentText() : QString();
    // A row's text (chosen, or completed while typing) gives its first two characters.
    const bool rowChosen = combo && combo->findText(text, Qt::MatchExactly) >= 0;
    const std::optional<std::string> talker = AutopilotTalkerFromText(text.toStdString(), rowChosen);
    if (!talker) {
        FormattedMessageBox(kCaption, MB_OK | MB_ICONEXCLAMATION, "%s", kBadTalker);
        if (combo)
            combo->setFocus();
        // Leaves before the base OnOK, so the dialog stays open with the typed text.
        return;
    }
    std::uint32_t mask = 0;
    // Rows 0 and 2 checked give 1 + 4 = 5; without a list the mask stays 0.
    if (const CCheckedListBox* list = Sentences())
        for (int bit = 0; bit < kAutopilotSentenceCount; ++bit)
            if (list->GetCheck(bit))
                mask |= 1u << bit;
    if (m_vessel)
        m_vessel->m_autopilotSentences = mask;
    const bool wrongBearing = IsChecked(kIdWrongBearing);
    if (g_pSettings) {
        g_pSettings->SetValue(AppSetting::AutopilotStringsToSend, FormatAutopilotSentenceMask(mask));
        g_pSettings->SetValue(AppSetting::AutopilotTalkerID, *talker);
        g_pSettings->SetValue(AppSetting::AutopilotBearingType, IsChecked(kIdTrue) ? "T" : "M");
    }
    if (m_vessel)
        m_vessel->m_autopilotWrongBearing = wrongBearing;
    if (g_pSettings) {
        g_pSettings->SetValue(AppSetting::AutopilotSendWrongBearingOriginToDest, wrongBearing ? "T" : "F");
        // Saved once, after all four values are set.
        g_pSettings->Save();
    }
    if (m_vessel)
        m_vessel->m_autopilotInterval = AutopilotIntervalFromText(GetItemText(kIdInterval));
    pf::Dialog::OnOK();
}
