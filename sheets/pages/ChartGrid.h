#pragma once
// The plotting grid's page: no fields.
// Its controls and their write-backs arrive with the page itself; until then the page
// shows its tab and keeps the object the sheet gives it.
#include "sheets/pages/NavPropertyPage.h"

#include <cstdint>

class CNavObject;

class CChartGrid : public CNavPropertyPage {
public:
    static constexpr std::uint32_t kResourceId = 173;

    CChartGrid() : CNavPropertyPage(kResourceId, "General") {}
};
