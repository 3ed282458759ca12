#pragma once
// An object's Description page: its free text.
// Its controls and their write-backs arrive with the page itself; until then the page
// shows its tab and keeps the object the sheet gives it.
#include "sheets/pages/NavPropertyPage.h"

#include <cstdint>

class CNavObject;

class CNODescription : public CNavPropertyPage {
public:
    static constexpr std::uint32_t kResourceId = 159;

    CNODescription() : CNavPropertyPage(kResourceId, "Description") {}
    void UpdateFields(bool /*checkLiveness*/) {}
};
