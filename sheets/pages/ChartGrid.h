#pragma once
// The plotting grid's page: one centred text saying that no chart is selected; no fields
// and no handlers.
#include "sheets/pages/NavPropertyPage.h"

#include <cstdint>

class CChartGrid : public CNavPropertyPage {
public:
    static constexpr std::uint32_t kResourceId = 173;

    CChartGrid() : CNavPropertyPage(kResourceId, "General") {}
};
