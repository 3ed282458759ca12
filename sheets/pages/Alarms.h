#pragma once
// The boat's Alarms page: the five alarm switches, each with a "---" button that opens the
// dialog setting that alarm's sound and limit. A switch is stored at its click (the boat's
// threads read it on their next pass, so no hint goes out); a button is enabled only while
// its alarm is on. GUI thread.
#include "platform/widgets/PropertySheet.h"

#include <cstdint>

class CNavVesselBase;

class CAlarms : public pf::PropertyPage {
    Q_OBJECT
public:
    static constexpr std::uint32_t kResourceId = 184;

    CAlarms();

    // The boat the page shows (not owned), null until the sheet selects it.
    void SetVessel(CNavVesselBase* vessel);
    CNavVesselBase* Vessel() const { return m_vessel; }

    // The boxes from the switches, the buttons' enables from the boxes.
    void UpdateFields();

protected:
    bool OnInitDialog() override;
    void OnCommand(int id) override;

private:
    CNavVesselBase* m_vessel = nullptr;
};
