#pragma once
// A range/bearing line's page: its name, and the range and bearing of its leg in the
// display unit and the boat's bearing reference. GUI thread.
#include "sheets/pages/NavPropertyPage.h"

#include <cstdint>

class CCorvexEdit;

class CNORangeBearing : public CNavPropertyPage {
    Q_OBJECT
public:
    static constexpr std::uint32_t kResourceId = 233;
    static constexpr int kIdName = 1448;
    static constexpr int kIdRange = 1844;
    static constexpr int kIdBearing = 1845;

    CNORangeBearing() : CNavPropertyPage(kResourceId, "Range/Bearing") {}

    void UpdateFields(bool checkLiveness);

    CCorvexEdit* NameEdit() const;

protected:
    bool OnInitDialog() override;

private:
    void OnNameLost();
};
