#pragma once
// A boundary circle's page: name, centre, radius in the display unit, lock, label
// switches and the side of the circle that is off limits. GUI thread.
#include "sheets/pages/NavPropertyPage.h"

#include <cstdint>

class CCorvexEdit;
class CNavBoundaryCircle;
class CNavObject;

class CNOBoundaryCircle : public CNavPropertyPage {
    Q_OBJECT
public:
    static constexpr std::uint32_t kResourceId = 278;
    static constexpr int kIdName = 1548;
    static constexpr int kIdLatitude = 1114;
    static constexpr int kIdLongitude = 1115;
    static constexpr int kIdRadius = 1846;
    static constexpr int kIdRadiusUnit = 1847;
    static constexpr int kIdLock = 1151;
    static constexpr int kIdDisplayName = 1851;
    static constexpr int kIdDisplayDescription = 1850;
    static constexpr int kIdOutside = 1987;
    static constexpr int kIdInside = 1985;
    static constexpr double kMaxRadiusKm = 10000.0;

    CNOBoundaryCircle() : CNavPropertyPage(kResourceId, "Boundary Circle") {}
    // The hint selects the part: 1000 everything, 1050 the position, 1116 the radius;
    // the object is not looked at.
    void UpdateFields(int hint, CNavObject* object);

    CCorvexEdit* Edit(int id) const;

protected:
    bool OnInitDialog() override;
    void OnCommand(int id) override;

private:
    CNavBoundaryCircle* Circle();
    void ShowPosition(CNavBoundaryCircle& circle);
    void ShowRadius(CNavBoundaryCircle& circle);
    void OnPositionLost(bool latitude);
    void OnNameLost();
    void OnRadiusLost();
    void OnLabelBit(int bit, int hint, int boxId);
    void OnSide(bool outside);
};
