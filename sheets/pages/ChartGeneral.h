#pragma once
// A chart's General page: its name, number, chart scale and the view's current scale.
#include "sheets/pages/ChartPage.h"

#include <cstdint>

class CChartGeneral : public CChartPage {
public:
    static constexpr std::uint32_t kResourceId = 160;

    CChartGeneral() : CChartPage(kResourceId, "General") {}
    void UpdateFromChart() override;
};
