#pragma once
// A mark's Icon page: the symbol it shows.
// Its controls and their write-backs arrive with the page itself; until then the page
// shows its tab and keeps the object the sheet gives it.
#include "sheets/pages/NavPropertyPage.h"

#include <cstdint>

class CNavObject;

class CNOIcon : public CNavPropertyPage {
public:
    static constexpr std::uint32_t kResourceId = 183;

    CNOIcon() : CNavPropertyPage(kResourceId, "Icon") {}
    void UpdateFields(bool /*checkLiveness*/) {}
};
