#pragma once
// An object's General page: name, position, lock and label switches of a positioned
// object (and Permanent of a mark); only the name for routes, boundaries and tracks.
// Edits write back when they lose the focus, boxes at their click; the refresh never
// touches the field being typed in. GUI thread.
#include "sheets/pages/NavPropertyPage.h"

#include <cstdint>

class CCorvexEdit;
class CNavObject;

class CNOGeneral : public CNavPropertyPage {
    Q_OBJECT
public:
    static constexpr std::uint32_t kResourceId = 146;
    static constexpr int kIdName = 1113;
    static constexpr int kIdLatitude = 1114;
    static constexpr int kIdLongitude = 1115;
    static constexpr int kIdLatitudeLabel = 1253;
    static constexpr int kIdLongitudeLabel = 1254;
    static constexpr int kIdLock = 1151;
    static constexpr int kIdDisplayName = 1289;
    static constexpr int kIdDisplayDescription = 1849;
    static constexpr int kIdPermanent = 1152;

    CNOGeneral() : CNavPropertyPage(kResourceId, "General") {}

    // With an object given that is not the page's, nothing; with `checkLiveness` an
    // object the manager no longer knows is dropped.
    void UpdateFields(CNavObject* object, bool checkLiveness);

    CCorvexEdit* Edit(int id) const;

protected:
    bool OnInitDialog() override;
    void OnCommand(int id) override;

private:
    void OnPositionLost(bool latitude);
    void OnNameLost();
    void OnLock();
    void OnLabelBit(int bit, int hint, int boxId);
};
