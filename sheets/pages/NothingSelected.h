#pragma once
// The page shown when nothing is selected: one centred line, no data, no handlers.
#include "sheets/pages/NavPropertyPage.h"

#include <cstdint>

class CNavObject;

class CNothingSelected : public CNavPropertyPage {
public:
    static constexpr std::uint32_t kResourceId = 179;

    CNothingSelected() : CNavPropertyPage(kResourceId, "No Selection") {}
};
