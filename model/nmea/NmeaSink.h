#pragma once
// What the NMEA layer needs of the boat: where input goes, and what autopilot output reads.
// The boat implements it; tests and the probe implement it with a stand-in.
//
// Units are the program's internal ones: km, km/h, metres, degrees true (heading in the
// boat's own bearing reference), longitude WEST-positive, variation east-positive.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "model/nmea/DevicePrecedence.h"
#include "model/core/LatLon.h"

// The boat's data items, in the order the boat holds them.
enum class NavItem : int {
    Depth = 0,     // m, below the transducer
    Heading,       // degrees, true or magnetic as the boat's bearings are
    Variation,     // degrees, east positive
    Cog,           // course over ground, degrees true
    Stw,           // speed through water, km/h
    Sog,           // speed over ground, km/h
    Aws,           // apparent wind speed, km/h
    Awd,           // apparent wind direction, degrees true, where the wind comes from
    Tws,           // true wind speed, km/h
    Twd,           // true wind direction, degrees true, where the wind comes from
    Drift,         // current drift, km/h
    Set,           // current set, degrees true, where the current flows to
};
inline constexpr int kNavItemCount = 12;
// "depth", "heading", "variation", "cog", "stw", "sog", "aws", "awd", "tws", "twd", "drift", "set".
const char* NavItemName(NavItem item);
// The update hint sent when the item changes.
int NavItemHint(NavItem item);

// The source of an item's value.
enum NavDataState : std::int32_t {
    NAV_DATA_UNSET = 0,      // never set, or a device's value that expired: shown as "N/A"
    NAV_DATA_NONE = 1,       // no current source (dead reckoning switched off, a pair handed back
                             // to derivation): the value held stays for dead reckoning to start
                             // from, but reads "N/A" like state 0
    NAV_DATA_SIMULATED = 2,
    NAV_DATA_COMPUTED = 3,
    NAV_DATA_DEVICE = 4,
};

// Whether a value of that state has a current source (simulated, computed, from a device):
// the one rule for what is shown, drawn, logged, predicted and derived from. A value held
// without one (states 0 and 1) counts as none.
constexpr bool HasCurrentSource(std::int32_t state)
{
    return state >= NAV_DATA_SIMULATED && state <= NAV_DATA_DEVICE;
}

// A value with its state.
struct NmeaValue {
    double value = 0;
    std::int32_t state = NAV_DATA_UNSET;
    bool Current() const { return HasCurrentSource(state); }
};

// What input conversions need of the boat at the moment a sentence arrives.
struct NmeaBoatReference {
    bool trueBearings = true;     // the boat holds its heading true (else magnetic)
    double variationDeg = 0;      // east positive
    NmeaValue heading;            // in the boat's reference
};

// The depth alarm as the boat has it set.
struct NmeaDepthAlarm {
    bool on = false;
    double minDepthM = 20;
};

// A consistent copy of what autopilot output reads, taken under the boat's locks.
struct NmeaNavSnapshot {
    LatLon position;              // undefined when the boat has none
    bool trueBearings = true;     // the reference the heading is held in
    double variationDeg = 0;      // east positive
    NmeaValue heading;
    NmeaValue cog, sog, stw;

    bool hasActiveMark = false;
    std::string markName;
    LatLon markPosition;
    double markArrivalRadiusKm = 0;
    NmeaValue rangeKm, bearingDeg, xteKm, vmgKmh;   // toward the active mark; bearing true
    NmeaValue legBearingDeg, bearingDifferenceDeg;  // of the active leg

    // The start of the active leg: the route mark before the active one, or where the boat
    // was when the mark was activated (no name then).
    LatLon legStart;
    std::string legStartName;
};

// Called on the port's input thread (and, for NavSnapshot, the autopilot output thread);
// the boat guards its own data.
class INmeaSink {
public:
    virtual ~INmeaSink() = default;

    // m_acceptDevicePosition: fixes are dropped while it is off.
    virtual bool AcceptsDevicePosition() const = 0;
    // m_acceptDeviceVariation.
    virtual bool AcceptsDeviceVariation() const = 0;

    // Stores a fix and counts it for the fix indicator. The layer posts HINT_OBJECT_MOVED.
    virtual void SetPositionFromFix(const LatLon& position) = 0;
    // Stores the value with state NAV_DATA_DEVICE, raises the item's received-counter and
    // runs the boat's recomputations (derived motion and wind, navigation values). The layer
    // posts the item's hint.
    virtual void SetItemValue(NavItem item, double value) = 0;

    virtual NmeaBoatReference BoatReference() const = 0;

    virtual NmeaDepthAlarm DepthAlarm() const = 0;
    // Records the depth that raised the alarm (m_alarmDepth) and wakes the alarm thread.
    virtual void RaiseDepthAlarm(double depthM) = 0;

    // Runs `use` on the boat's device precedence list under the boat's lock; the engine
    // stamps the devices it takes data from.
    virtual void WithDevicePrecedence(const std::function<void(std::vector<CDevicePrecedence>&)>& use) = 0;

    virtual NmeaNavSnapshot NavSnapshot() const = 0;

    // The object the layer's hints name: the boat.
    virtual void* HintObject() = 0;
};
