#include "charts/core/ProjectionMercator.h"

#include <algorithm>
#include <cmath>

namespace projection {

namespace {

double ClampToPoleLimit(double latDeg)
{
    // std::clamp keeps NaN, which the callers let through to the saturating conversions.
    return std::clamp(latDeg, -kMercatorPoleLimitDeg, kMercatorPoleLimitDeg);
}

} // namespace

MercatorSeries Mercator::InverseSeries(double e2)
{
    const double e4 = e2 * e2;
    const double e6 = e2 * e4;
    const double e8 = e4 * e4;
    const double s6 = 81.0 / 1120.0 * e8 + 7.0 / 120.0 * e6;
    const double s8 = 4279.0 / 161280.0 * e8;
    MercatorSeries s;
    s.a = e2 / 2.0 + 5.0 / 24.0 * e4 + e6 / 12.0 + 13.0 / 360.0 * e8 - s6;
    s.b = 2.0 * (7.0 / 48.0 * e4 + 29.0 / 240.0 * e6 + 811.0 / 11520.0 * e8 - 2.0 * s8);
    s.c = 4.0 * s6;
    s.d = 8.0 * s8;
    return s;
}

Mercator::Mercator(const Ellipsoid& ellipsoid)
    : m_ellipsoid(ellipsoid), m_series(InverseSeries(ellipsoid.eccentricitySq))
{
}

Projected Mercator::Forward(GeoPoint position) const
{
    const double a = m_ellipsoid.semiMajor;
    const double e = m_ellipsoid.eccentricity;
    // y is odd in phi; it is computed for |phi| and given the sign, with (1 + s) / (1 - s)
    // written as ((1 + s) / cos phi)^2: near the pole 1 - s is lost to rounding (below the
    // double's epsilon within 1e-6 degrees of it), cos phi is not.
    const double lat = ClampToPoleLimit(position.lat);
    const double phi = std::fabs(lat) * kDegToRad;
    const double s = std::sin(phi);
    const double isometric = 2.0 * std::log((1.0 + s) / std::cos(phi));
    const double y = a / 2.0 * (isometric + e * std::log((1.0 - e * s) / (1.0 + e * s)));
    return {a * position.lon * kDegToRad, std::signbit(lat) ? -y : y};
}

GeoPoint Mercator::Inverse(Projected point) const
{
    const double a = m_ellipsoid.semiMajor;
    const double chi = kHalfPi - 2.0 * std::atan(std::exp(-point.y / a));
    const double c2 = std::cos(2.0 * chi);
    const MercatorSeries& k = m_series;
    const double phi = chi + std::sin(2.0 * chi) * (k.a + c2 * (k.b + c2 * (k.c + c2 * k.d)));
    const double lambda = point.x / a;
    return {ClampLatitude(phi * kRadToDeg), WrapLongitude(lambda * kRadToDeg)};
}

double NormalisedMercatorY(double latDeg)
{
    return std::log(std::tan(ClampToPoleLimit(latDeg) * kHalfDegToRad + kQuarterPi));
}

double LatitudeOfNormalisedY(double u)
{
    return ClampLatitude(2.0 * std::atan(std::exp(u)) * kRadToDeg - 90.0);
}

} // namespace projection
