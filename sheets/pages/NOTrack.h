#pragma once
// The boat's Track page: recording the live track and its rules.
// Its controls and their write-backs arrive with the page itself; until then the page
// shows its tab and keeps the object the sheet gives it.
#include "sheets/pages/NavPropertyPage.h"

#include <cstdint>

class CNavObject;

class CNOTrack : public CNavPropertyPage {
public:
    static constexpr std::uint32_t kResourceId = 178;

    CNOTrack() : CNavPropertyPage(kResourceId, "Track") {}
    void UpdateFields() {}
};
