#pragma once
// The boat's Log page: the automatic ship's log on and off, its interval and file, the
// Captain's Log entry and the log opened in the user's editor. GUI thread; the log thread
// reads the path (under the boat's lock), the interval and the switch (atomic).
#include "sheets/pages/NavPropertyPage.h"

#include <cstdint>

class CCorvexEdit;
class CNavVesselBase;

class CNOLog : public CNavPropertyPage {
    Q_OBJECT
public:
    static constexpr std::uint32_t kResourceId = 150;

    CNOLog();
    // The interval in minutes, the path and the switch; the interval's controls enabled
    // only while logging.
    void UpdateFields();
    CCorvexEdit* Edit(int id) const;

protected:
    bool OnInitDialog() override;
    void OnCommand(int id) override;

private:
    CNavVesselBase* Boat();
    void OnLogging();
    void OnMinutesLost();
    void OnBrowse();
};
