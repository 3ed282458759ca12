#pragma once
// A chart's Technical page: sounding and geodetic datum, depth units and projection.
// Its controls and their write-backs arrive with the page itself; until then the page
// shows its tab and keeps the object the sheet gives it.
#include "sheets/pages/NavPropertyPage.h"

#include <cstdint>

class CNavObject;

class CChartTechnical : public CNavPropertyPage {
public:
    static constexpr std::uint32_t kResourceId = 163;

    CChartTechnical() : CNavPropertyPage(kResourceId, "Technical") {}
    void UpdateFromChart() {}
};
