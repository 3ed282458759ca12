#pragma once
// Boats for the autopilot-output tests, chosen so that every field can be worked out by
// hand: legs along a meridian or the equator, where great circle and rhumb line agree and
// one degree of arc is 111.12 km = 60 nm.
#include "model/nmea/NmeaAutopilot.h"

#include <cstdint>

namespace nmea_test {

// 2024-03-05 14:07:09.25 UTC.
inline constexpr std::int64_t kUtcMs = 1709647629250;

// Steering north to "BUOY 7", 15 nm ahead, on the leg from "START" 30 nm south of it; the
// boat a tenth of a mile right of the track; true bearings aboard, variation 15.5 E.
inline NmeaNavSnapshot NorthboundBoat()
{
    NmeaNavSnapshot b;
    b.position = LatLon(47.5, 122.25);                 // 47 30.0000 N, 122 15.0000 W
    b.trueBearings = true;
    b.variationDeg = 15.5;
    b.heading = {10.0, NAV_DATA_DEVICE};
    b.cog = {5.0, NAV_DATA_DEVICE};
    b.sog = {6 * 1.852, NAV_DATA_DEVICE};              // 6 kn
    b.stw = {5.5 * 1.852, NAV_DATA_DEVICE};            // 5.5 kn
    b.hasActiveMark = true;
    b.markName = "BUOY 7";
    b.markPosition = LatLon(47.75, 122.25);
    b.markArrivalRadiusKm = 0.3704;                    // 0.2 nm
    b.rangeKm = {27.78, NAV_DATA_DEVICE};              // 15 nm
    b.bearingDeg = {360.0, NAV_DATA_DEVICE};
    b.xteKm = {-0.1852, NAV_DATA_DEVICE};              // 0.1 nm, right of the track
    b.vmgKmh = {5 * 1.852, NAV_DATA_DEVICE};           // 5 kn
    b.legBearingDeg = {360.0, NAV_DATA_DEVICE};
    b.bearingDifferenceDeg = {0.0, NAV_DATA_DEVICE};
    b.legStart = LatLon(47.25, 122.25);
    b.legStartName = "START";
    return b;
}

inline NmeaAutopilotSettings MagneticSettings()
{
    NmeaAutopilotSettings s;
    s.sentences = 0x0FFFFFFF;
    s.talker = "EC";
    s.trueBearings = false;
    return s;
}

// East along the equator to "E1" (1 E), 30 nm ahead, the boat a quarter mile left of the
// track and past the mark's perpendicular, moving away at 2 kn; the leg came north from
// "S1" (1 S, 1 E). Magnetic bearings aboard, heading 200 M, variation 3 W.
inline NmeaNavSnapshot EastboundBoat()
{
    NmeaNavSnapshot b;
    b.position = LatLon(0.0, -0.5);                    // 00 00.0000 N, 000 30.0000 E
    b.trueBearings = false;
    b.variationDeg = -3.0;
    b.heading = {200.0, NAV_DATA_DEVICE};
    b.cog = {271.0, NAV_DATA_COMPUTED};
    b.sog = {0.0, NAV_DATA_DEVICE};
    b.hasActiveMark = true;
    b.markName = "E1";
    b.markPosition = LatLon(0.0, -1.0);
    b.markArrivalRadiusKm = 0.1;
    b.rangeKm = {55.56, NAV_DATA_DEVICE};              // 30 nm
    b.bearingDeg = {90.0, NAV_DATA_DEVICE};
    b.xteKm = {0.463, NAV_DATA_DEVICE};                // 0.25 nm, left of the track
    b.vmgKmh = {-2 * 1.852, NAV_DATA_DEVICE};
    b.legBearingDeg = {0.0, NAV_DATA_DEVICE};
    b.bearingDifferenceDeg = {95.0, NAV_DATA_DEVICE};
    b.legStart = LatLon(-1.0, -1.0);
    b.legStartName = "S1";
    return b;
}

inline NmeaAutopilotSettings TrueSettingsBearingFromBoat()
{
    NmeaAutopilotSettings s;
    s.sentences = 0x0FFFFFFF;
    s.talker = "II";
    s.trueBearings = true;
    s.bearingFromBoat = true;
    return s;
}

} // namespace nmea_test
