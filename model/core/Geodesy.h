#pragma once
// Range and bearing on the navigation sphere (one degree of arc = 111.12 km), dead
// reckoning, segment crossing and the range/bearing label. Pure functions, callable from
// any thread.
#include <atomic>
#include <cstdint>
#include <string>

#include "model/core/LatLon.h"

class CUnitSettings;

// Great-circle distance (km) and initial bearing (degrees true, in (0, 360]: due north is
// 360, due south 180) from `from` to `to`. Neither position may be undefined. Where the
// bearing has no meaning (coincident points, a pole, antipodes) it is still a finite value
// in [0, 360].
void ComputeRangeBearing(double& distanceKm, double& bearingDeg, const LatLon& from, const LatLon& to);

struct RangeBearing {
    double distanceKm = 0;
    double bearingDeg = 0;
};
RangeBearing ComputeRangeBearing(const LatLon& from, const LatLon& to);

// The position reached from `from` after `elapsedMs` at `speedKmh` on `courseDeg` (true),
// by one plane-sailing step: latitude clamped to [-90, 90], longitude wrapped.
void ProjectDeadReckoning(const LatLon& from, float speedKmh, float courseDeg, std::uint32_t elapsedMs, LatLon& out);
LatLon ProjectDeadReckoning(const LatLon& from, float speedKmh, float courseDeg, std::uint32_t elapsedMs);

// Whether segment a1-a2 crosses segment b1-b2 on the plane x = longitude, y = latitude,
// end points included. Parallel segments (within 1e-8 in slope) never cross, even when
// they overlap.
bool SegmentsIntersect(const LatLon& a1, const LatLon& a2, const LatLon& b1, const LatLon& b2);

// How bearings are shown: true, or magnetic = true - variation (degrees, east positive).
struct BearingReference {
    bool trueBearings = true;
    double variationDeg = 0;
};

// The boat installs one of these so that labels follow its true/magnetic choice. Called
// from any thread; the implementation guards its own fields.
class BearingReferenceProvider {
public:
    virtual ~BearingReferenceProvider() = default;
    virtual BearingReference CurrentBearingReference() const = 0;
};

// Installs the provider (nullptr: true bearings, variation 0). The provider must stay
// alive until it is replaced.
void SetBearingReferenceProvider(const BearingReferenceProvider* provider);
BearingReference CurrentBearingReference();

// The label of a leg or a range/bearing line: "2.500 nm - 045 T" or "... M" (magnetic),
// the distance in the display unit to the thousandth, the bearing to the whole degree.
// The first form reads g_pUnits (metric when there is none) and the installed provider.
std::string FormatRangeBearing(double distanceKm, double trueBearingDeg);
std::string FormatRangeBearing(double distanceKm, double trueBearingDeg, const CUnitSettings* units,
                               const BearingReference& reference);
