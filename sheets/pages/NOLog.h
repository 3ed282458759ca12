#pragma once
// The boat's Log page: automatic logging, its interval and file.
// Its controls and their write-backs arrive with the page itself; until then the page
// shows its tab and keeps the object the sheet gives it.
#include "sheets/pages/NavPropertyPage.h"

#include <cstdint>

class CNavObject;

class CNOLog : public CNavPropertyPage {
public:
    static constexpr std::uint32_t kResourceId = 150;

    CNOLog() : CNavPropertyPage(kResourceId, "Log") {}
    void UpdateFields() {}
};
