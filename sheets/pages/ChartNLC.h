#pragma once
// A chart's Boundaries page: the latitude and longitude of its four corners.
// Its controls and their write-backs arrive with the page itself; until then the page
// shows its tab and keeps the object the sheet gives it.
#include "sheets/pages/NavPropertyPage.h"

#include <cstdint>

class CNavObject;

class CChartNLC : public CNavPropertyPage {
public:
    static constexpr std::uint32_t kResourceId = 162;

    CChartNLC() : CNavPropertyPage(kResourceId, "Boundaries") {}
    void UpdateFromChart() {}
};
