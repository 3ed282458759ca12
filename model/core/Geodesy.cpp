#include "model/core/Geodesy.h"

#include <cmath>
#include <limits>

#include "model/core/UnitSettings.h"
#include "platform/core/Text.h"

namespace {

// The navigation sphere's angle constants: pi to eleven decimals, so that these results
// agree with every other place that converts with the same factors.
constexpr double kPi = 3.14159265359;
constexpr double kTwoPi = 6.28318530718;
constexpr double kRadPerDeg = 0.017453292519944444;
constexpr double kDegPerRad = 57.29577951307855;
constexpr double kKmPerDegree = 111.12;
constexpr double kDegreesPerKm = 0.008999280057595392;
constexpr float kHoursPerMs = 2.7777778e-7f;

std::atomic<const BearingReferenceProvider*> g_bearingProvider{nullptr};

} // namespace

void ComputeRangeBearing(double& distanceKm, double& bearingDeg, const LatLon& from, const LatLon& to)
{
    // Haversine distance and atan2 bearing: both stay exact at short range, where the
    // arcsine/arccosine forms lose most of their digits.
    double lat1 = from.latitude * kRadPerDeg;
    double lat2 = to.latitude * kRadPerDeg;
    // West positive: dL > 0 means `to` lies west of `from`.
    double dL = to.longitude * kRadPerDeg - from.longitude * kRadPerDeg;
    if (dL > kPi)
        dL -= kTwoPi;
    else if (dL < -kPi)
        dL += kTwoPi;

    double sinHalfLat = std::sin((lat2 - lat1) / 2);
    double sinHalfLon = std::sin(dL / 2);
    double h = sinHalfLat * sinHalfLat + std::cos(lat1) * std::cos(lat2) * sinHalfLon * sinHalfLon;
    if (h > 1)
        h = 1;
    if (h < 0)
        h = 0;
    double arc = 2 * std::atan2(std::sqrt(h), std::sqrt(1 - h));
    distanceKm = arc * kDegPerRad * kKmPerDegree;

    // The bearing's east component uses the east-positive difference, -dL.
    double east = std::sin(-dL) * std::cos(lat2);
    double north = std::cos(lat1) * std::sin(lat2) - std::sin(lat1) * std::cos(lat2) * std::cos(dL);
    double bearing = std::atan2(east, north) * kDegPerRad; // (-180, 180], finite for finite input
    if (!(bearing > 0))
        bearing += 360; // north is 360, never 0
    if (!std::isfinite(bearing))
        bearing = 360;
    bearingDeg = bearing;
}

RangeBearing ComputeRangeBearing(const LatLon& from, const LatLon& to)
{
    RangeBearing r;
    ComputeRangeBearing(r.distanceKm, r.bearingDeg, from, to);
    return r;
}

void ProjectDeadReckoning(const LatLon& from, float speedKmh, float courseDeg, std::uint32_t elapsedMs, LatLon& out)
{
    double distanceKm = double(elapsedMs) * double(kHoursPerMs) * double(speedKmh);
    double arcDeg = distanceKm * kDegreesPerKm;

    double course = courseDeg == 360.0f ? 0.0 : double(courseDeg);
    // The acute angle between the course and the east-west axis.
    double acute;
    if (course <= 90)
        acute = 90 - course;
    else if (course <= 180)
        acute = course - 90;
    else if (course <= 270)
        acute = 270 - course;
    else
        acute = course - 270;

    double dLat = arcDeg * std::sin(acute * kRadPerDeg);
    double dLon = arcDeg * std::cos(acute * kRadPerDeg) / std::cos(from.latitude * kRadPerDeg);

    double lat = from.latitude;
    double lon = from.longitude; // grows westward
    if (course < 90) {
        lat += dLat;
        lon -= dLon;
    } else if (course < 180) {
        lat -= dLat;
        lon -= dLon;
    } else if (course < 270) {
        lat -= dLat;
        lon += dLon;
    } else {
        lat += dLat;
        lon += dLon;
    }
    lat = ClampLatitude(lat);
    lon = WrapLongitude(lon);
    // At a pole (cos of the latitude near 0) or with absurd input the step has no
    // meaningful longitude; keep the old one rather than let inf or NaN out.
    if (!std::isfinite(lat))
        lat = from.latitude;
    if (!std::isfinite(lon))
        lon = from.longitude;
    out = LatLon(lat, lon);
}

LatLon ProjectDeadReckoning(const LatLon& from, float speedKmh, float courseDeg, std::uint32_t elapsedMs)
{
    LatLon out;
    ProjectDeadReckoning(from, speedKmh, courseDeg, elapsedMs, out);
    return out;
}

bool SegmentsIntersect(const LatLon& a1, const LatLon& a2, const LatLon& b1, const LatLon& b2)
{
    constexpr double kEpsilon = 1e-8;
    constexpr double kVertical = std::numeric_limits<double>::max();

    double dxA = a2.longitude - a1.longitude;
    double dxB = b2.longitude - b1.longitude;
    bool aVertical = std::fabs(dxA) < kEpsilon;
    bool bVertical = std::fabs(dxB) < kEpsilon;
    double m1 = aVertical ? kVertical : (a2.latitude - a1.latitude) / dxA;
    double m2 = bVertical ? kVertical : (b2.latitude - b1.latitude) / dxB;
    if (std::fabs(m1 - m2) < kEpsilon)
        return false; // parallel, collinear or both vertical

    double x;
    double y;
    if (aVertical) {
        x = a1.longitude;
        y = (a1.longitude - b1.longitude) * m2 + b1.latitude;
    } else if (bVertical) {
        x = b1.longitude;
        y = (b1.longitude - a1.longitude) * m1 + a1.latitude;
    } else {
        x = (m1 * a1.longitude - m2 * b1.longitude - a1.latitude + b1.latitude) / (m1 - m2);
        if (m2 == 0)
            y = b1.latitude;
        else if (m1 == 0)
            y = a1.latitude;
        else
            y = (x - a1.longitude) * m1 + a1.latitude;
    }

    auto between = [](double v, double e1, double e2) { return e1 <= e2 ? (v >= e1 && v <= e2) : (v >= e2 && v <= e1); };
    return between(y, a1.latitude, a2.latitude) && between(x, a1.longitude, a2.longitude) &&
           between(y, b1.latitude, b2.latitude) && between(x, b1.longitude, b2.longitude);
}

void SetBearingReferenceProvider(const BearingReferenceProvider* provider)
{
    g_bearingProvider.store(provider, std::memory_order_release);
}

BearingReference CurrentBearingReference()
{
    const BearingReferenceProvider* provider = g_bearingProvider.load(std::memory_order_acquire);
    return provider ? provider->CurrentBearingReference() : BearingReference{};
}

std::string FormatRangeBearing(double distanceKm, double trueBearingDeg)
{
    return FormatRangeBearing(distanceKm, trueBearingDeg, g_pUnits, CurrentBearingReference());
}

std::string FormatRangeBearing(double distanceKm, double trueBearingDeg, const CUnitSettings* units,
                               const BearingReference& reference)
{
    double bearing = trueBearingDeg;
    if (!reference.trueBearings) {
        bearing = trueBearingDeg - reference.variationDeg;
        if (bearing >= 360)
            bearing -= 360;
        else if (bearing < 0)
            bearing += 360;
    }
    std::int32_t shownBearing = pf::RoundHalfAway(bearing);
    if (shownBearing == 360)
        shownBearing = 0;

    int unit = units ? units->m_distanceUnit.load(std::memory_order_relaxed) : UNIT_METRIC;
    double v = distanceKm;
    if (unit == UNIT_NAUTICAL)
        v *= KM_TO_NM;
    else if (unit == UNIT_US)
        v *= KM_TO_MI;
    const char* unitName = g_distanceUnitNames[unit >= 0 && unit <= 2 ? unit : 0];

    // The sign once, then whole units and thousandths of the magnitude ("-0.540 nm", never
    // "0.-540 nm"); a distance that is no number shows as 0.
    if (!std::isfinite(v))
        v = 0;
    const char* sign = v < 0 ? "-" : "";
    double magnitude = std::fabs(v);
    double whole = std::trunc(magnitude);
    std::int32_t thousandths = pf::RoundHalfAway((magnitude - whole) * 1000);
    if (thousandths >= 1000) {
        thousandths = 0;
        whole += 1;
    }
    return pf::Format("%s%.0f.%03d %s - %03d %c", sign, whole, int(thousandths), unitName, int(shownBearing),
                      reference.trueBearings ? 'T' : 'M');
}
