#pragma once
// The records of the state file NavState.dat that follow its console block: the window
// count, each chart window's header (its frame placement, chart name and frame mode) and
// the chart view's own values after its chart's view state. Every integer is a signed
// 32-bit little-endian value. The readers refuse a malformed record with an ArchiveError
// before they allocate anything for it. No window code: the fuzz target reads through
// these too.
#include "platform/core/Types.h"
#include "platform/widgets/WindowPlacement.h"

#include <cstdint>
#include <string>

namespace pf {
class Archive;
}

// The longest name length a record may give (the length counts the name's zero byte).
inline constexpr std::int32_t kMaxSavedChartNameLength = 65536;

struct SavedWindowHeader {
    pf::WindowPlacement placement;
    std::string name;  // the installed chart's name, its bytes as stored
    std::int32_t frameMode = 0;
};

// The window count; one below 0 reads as 0 (no window).
std::int32_t ReadSavedWindowCount(pf::Archive& ar);
// The placement length (44, else corrupt), the placement, the name length L (0 to
// kMaxSavedChartNameLength, else corrupt) and L bytes of which the name is the part before
// the first zero byte (empty for L = 0, a name no installed chart has), the frame mode.
SavedWindowHeader ReadSavedWindowHeader(pf::Archive& ar);
void WriteSavedWindowHeader(pf::Archive& ar, const SavedWindowHeader& header);

// The chart view's 18 values, in their stored order but for the client rectangle, which
// is stored left, right, top, bottom.
struct SavedViewValues {
    std::int32_t effectiveScale = 0;
    std::int32_t boatPropertiesShown = 0;
    std::int32_t boatOnChart = 0;
    std::int32_t requestedZoom = 0;
    std::int32_t panSector = 0;
    std::int32_t active = 0;
    pf::Point center;
    pf::Rect client;
    pf::Rect quickView;  // the QuickView window's rectangle in the view (empty without one)
    std::int32_t quickViewShown = 0;
    std::int32_t quickViewAnchor = 0;
};

void WriteSavedViewValues(pf::Archive& ar, const SavedViewValues& values);
// Reads the 18 values. The centre's x is the low 16 bits of value 7 as a signed number
// (its high 16 bits a y that value 8 then replaces), as files have always been read.
SavedViewValues ReadSavedViewValues(pf::Archive& ar);
