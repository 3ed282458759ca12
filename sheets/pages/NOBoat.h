#pragma once
// The boat's D.R. page: dead reckoning, its step and the simulated motion.
// Its controls and their write-backs arrive with the page itself; until then the page
// shows its tab and keeps the object the sheet gives it.
#include "sheets/pages/NavPropertyPage.h"

#include <cstdint>

class CNavObject;

class CNOBoat : public CNavPropertyPage {
public:
    static constexpr std::uint32_t kResourceId = 152;

    CNOBoat() : CNavPropertyPage(kResourceId, "D.R.") {}
    void UpdateFields() {}
    void UpdateEnables() {}
};
