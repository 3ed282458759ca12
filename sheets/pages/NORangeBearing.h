#pragma once
// A range/bearing line's page: its name, range and bearing.
// Its controls and their write-backs arrive with the page itself; until then the page
// shows its tab and keeps the object the sheet gives it.
#include "sheets/pages/NavPropertyPage.h"

#include <cstdint>

class CNavObject;

class CNORangeBearing : public CNavPropertyPage {
public:
    static constexpr std::uint32_t kResourceId = 233;

    CNORangeBearing() : CNavPropertyPage(kResourceId, "Range/Bearing") {}
    void UpdateFields(bool /*checkLiveness*/) {}
};
