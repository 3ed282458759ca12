#pragma once
// A NOAA chart's Edition page: the paper chart's edition and correction date and the raster's edition.
// Its controls and their write-backs arrive with the page itself; until then the page
// shows its tab and keeps the object the sheet gives it.
#include "sheets/pages/NavPropertyPage.h"

#include <cstdint>

class CNavObject;

class CChartEdition : public CNavPropertyPage {
public:
    static constexpr std::uint32_t kResourceId = 161;

    CChartEdition() : CNavPropertyPage(kResourceId, "Edition") {}
    void UpdateFromChart() {}
};
