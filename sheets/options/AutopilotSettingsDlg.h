#pragma once
// What autopilot output sends: the interval, true or magnetic bearings, the bearing from
// the boat in place of the leg's, the sentences (a check-list in bit order) and the talker
// identifier, which must be two letters or digits: it goes into every sentence a steering
// device obeys. OK stores into the boat and the settings at once.
#include "platform/widgets/Dialog.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

class CCheckedListBox;
class CNavVesselBase;

// The talker OK takes: a chosen row's first two characters, else the typed text in upper
// case, empty giving "EC"; nothing when that is not exactly two letters or digits.
std::optional<std::string> AutopilotTalkerFromText(std::string_view typed, bool rowChosen);
// The interval typed, whole seconds (its first 20 characters), in ms within 1000-600000.
int AutopilotIntervalFromText(std::string_view text);

class CAutopilotSettingsDlg : public pf::Dialog {
    Q_OBJECT
public:
    static constexpr std::uint32_t kResourceId = 252;
    static constexpr int kIdWrongBearing = 1832, kIdTalker = 1557, kIdInterval = 1550;
    static constexpr int kIdMagnetic = 1558, kIdTrue = 1559, kIdSentences = 1536;

    explicit CAutopilotSettingsDlg(CNavVesselBase* vessel, QWidget* parent = nullptr);

    CCheckedListBox* Sentences() const;

protected:
    bool OnInitDialog() override;
    void OnOK() override;

private:
    CNavVesselBase* m_vessel;
};
