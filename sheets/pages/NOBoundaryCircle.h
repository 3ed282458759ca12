#pragma once
// A boundary circle's page: name, centre, radius, lock, labels and the alarm side.
// Its controls and their write-backs arrive with the page itself; until then the page
// shows its tab and keeps the object the sheet gives it.
#include "sheets/pages/NavPropertyPage.h"

#include <cstdint>

class CNavObject;

class CNOBoundaryCircle : public CNavPropertyPage {
public:
    static constexpr std::uint32_t kResourceId = 278;

    CNOBoundaryCircle() : CNavPropertyPage(kResourceId, "Boundary Circle") {}
    // The hint selects the part: 1000 everything, 1050 the position, 1116 the radius.
    void UpdateFields(int /*hint*/, CNavObject* /*object*/) {}
};
