/*
 * Works the rhumb line as a straight line on a Mercator chart: the longitude difference against
 * the stretched latitude difference gives the bearing, and the unstretched latitude difference
 * with the longitude scaled by q gives the distance.
 */
#include "model/nmea/NmeaRhumbLine.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace {

constexpr double kKmPerDegree = 111.12;
constexpr double kRadius = kKmPerDegree * 180.0 / std::numbers::pi;   // km
constexpr double kDegToRad = std::numbers::pi / 180.0;
// At a pole the tangent below falls to 0 or grows without bound; stopping just short keeps dPsi
// finite.
constexpr double kPoleLimitDeg = 89.999999;

} // namespace

RangeBearing ComputeRhumbRangeBearing(const LatLon& from, const LatLon& to)
{
    const double phi1 = std::clamp(from.latitude, -kPoleLimitDeg, kPoleLimitDeg) * kDegToRad;
    const double phi2 = std::clamp(to.latitude, -kPoleLimitDeg, kPoleLimitDeg) * kDegToRad;
    // East-positive difference of longitude, the shorter way round.
    double dLambda = (from.longitude - to.longitude) * kDegToRad;
    // Folds the difference into -180 to 180 degrees, so 358 degrees becomes -2 and the line
    // crosses the date line.
    dLambda = std::remainder(dLambda, 2 * std::numbers::pi);
    const double dPhi = phi2 - phi1;
    const double dPsi = std::log(std::tan(std::numbers::pi / 4 + phi2 / 2) / std::tan(std::numbers::pi / 4 + phi1 / 2));
    // Along a parallel the stretched latitude difference vanishes; its limit is cos(phi).
    const double q = std::fabs(dPsi) > 1e-12 ? dPhi / dPsi : std::cos(phi1);
    RangeBearing rb;
    rb.distanceKm = std::sqrt(dPhi * dPhi + q * q * dLambda * dLambda) * kRadius;
    double bearing = std::atan2(dLambda, dPsi) / kDegToRad;
    if (bearing < 0)
        bearing += 360;
    // A tiny negative bearing plus 360 can round to exactly 360, which must read as 0.
    if (bearing >= 360)
        bearing -= 360;
    rb.bearingDeg = bearing;
    return rb;
}
