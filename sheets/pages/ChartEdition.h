#pragma once
// A NOAA chart's Edition page: the paper chart's edition and correction date, the raster image's edition.
#include "sheets/pages/ChartPage.h"

#include <cstdint>

class CChartEdition : public CChartPage {
public:
    static constexpr std::uint32_t kResourceId = 161;

    CChartEdition() : CChartPage(kResourceId, "Edition") {}
    void UpdateFromChart() override;
};
