#pragma once
// An object's General page: name, position, lock and label switches (names only for routes, boundaries and tracks).
// Its controls and their write-backs arrive with the page itself; until then the page
// shows its tab and keeps the object the sheet gives it.
#include "sheets/pages/NavPropertyPage.h"

#include <cstdint>

class CNavObject;

class CNOGeneral : public CNavPropertyPage {
public:
    static constexpr std::uint32_t kResourceId = 146;

    CNOGeneral() : CNavPropertyPage(kResourceId, "General") {}
    // With an object given that is not the page's, nothing.
    void UpdateFields(CNavObject* /*object*/, bool /*checkLiveness*/) {}
};
