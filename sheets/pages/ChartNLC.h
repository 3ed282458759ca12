#pragma once
// A chart's Boundaries page: the four neat-line corners, or "N/A" for a skewed NOAA chart.
#include "sheets/pages/ChartPage.h"

#include <cstdint>

class CChartNLC : public CChartPage {
public:
    static constexpr std::uint32_t kResourceId = 162;

    CChartNLC() : CChartPage(kResourceId, "Boundaries") {}
    void UpdateFromChart() override;
};
