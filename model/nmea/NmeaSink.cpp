/*
 * Looks up an item's name and update hint in one constant table indexed by the item's number, so
 * the rows must keep the order of NavItem.
 */
#include "model/nmea/NmeaSink.h"

#include "model/core/UpdateHints.h"

#include <array>

namespace {

struct ItemRow {
    const char* name;
    int hint;
};

// A surplus row does not compile, but a missing one would leave a null name and a zero hint at the
// end.
constexpr std::array<ItemRow, kNavItemCount> kItems = {{
    {"depth", HINT_BOAT_DEPTH},
    {"heading", HINT_BOAT_MOTION_DATA},
    {"variation", HINT_BEARING_REFERENCE_CHANGED},
    {"cog", HINT_BOAT_MOTION_DATA},
    {"stw", HINT_BOAT_MOTION_DATA},
    {"sog", HINT_BOAT_MOTION_DATA},
    {"aws", HINT_BOAT_APPARENT_WIND_SPEED},
    {"awd", HINT_BOAT_APPARENT_WIND_DIRECTION},
    {"tws", HINT_BOAT_TRUE_WIND_SPEED},
    {"twd", HINT_BOAT_TRUE_WIND_DIRECTION},
    {"drift", HINT_BOAT_MOTION_DATA},
    {"set", HINT_BOAT_MOTION_DATA},
}};

} // namespace

const char* NavItemName(NavItem item)
{
    // A negative item turns into a huge index, so one comparison covers both ends.
    auto i = std::size_t(item);
    return i < kItems.size() ? kItems[i].name : "?";
}

int NavItemHint(NavItem item)
{
    auto i = std::size_t(item);
    return i < kItems.size() ? kItems[i].hint : 0;
}
