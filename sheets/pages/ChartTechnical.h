#pragma once
// A chart's Technical page: sounding and geodetic datums, depth units and projection.
#include "sheets/pages/ChartPage.h"

#include <cstdint>

class CChartTechnical : public CChartPage {
public:
    static constexpr std::uint32_t kResourceId = 163;

    CChartTechnical() : CChartPage(kResourceId, "Technical") {}
    void UpdateFromChart() override;
};
