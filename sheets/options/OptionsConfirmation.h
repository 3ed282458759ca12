#pragma once
// The Misc. page: six yes/no preferences, the default arrival distance of new waypoints and
// the default symbols of new marks and event marks.
#include "platform/widgets/PropertySheet.h"

#include <cstdint>

class CIconComboBox;

class CPPOptionsConfirmation : public pf::PropertyPage {
    Q_OBJECT
public:
    static constexpr std::uint32_t kResourceId = 197;
    static constexpr int kIdDeletion = 1290, kIdPromptName = 1320, kIdStartDr = 1322, kIdAutoChart = 1324;
    static constexpr int kIdOnTop = 1326, kIdAutopilotTurn = 1327;
    static constexpr int kIdArrivalDistance = 1556, kIdMarkIcon = 1960, kIdEventMarkIcon = 1961;

    CPPOptionsConfirmation();

    CIconComboBox* MarkIcons() const;
    CIconComboBox* EventMarkIcons() const;

    // Enables Cancel; modified unless every box and both symbols equal their settings.
    void OnCheckChanged();

protected:
    bool OnInitDialog() override;
    void OnCommand(int id) override;
};
