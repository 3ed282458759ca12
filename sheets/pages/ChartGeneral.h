#pragma once
// A chart's General page: its name, number, chart scale and the view's current scale.
// Its controls and their write-backs arrive with the page itself; until then the page
// shows its tab and keeps the object the sheet gives it.
#include "sheets/pages/NavPropertyPage.h"

#include <cstdint>

class CNavObject;

class CChartGeneral : public CNavPropertyPage {
public:
    static constexpr std::uint32_t kResourceId = 160;

    CChartGeneral() : CNavPropertyPage(kResourceId, "General") {}
    void UpdateFromChart() {}
};
