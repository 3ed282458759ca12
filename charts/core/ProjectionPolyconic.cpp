/*
 * Converts positions to polyconic plane coordinates and back, in the length unit of the
 * ellipsoid's semi-major axis. The constructor fixes the meridian arc coefficients from the
 * eccentricity, and both directions depend on them through MeridianArc. Forward lays a parallel
 * out as a circular arc. The inverses find the latitude first, by iteration in SolveLatitude, and
 * then the longitude from x at that latitude. The equator is handled apart in both directions,
 * since the cotangent has no finite value there.
 */
#include "charts/core/ProjectionPolyconic.h"

#include <algorithm>
#include <cmath>

namespace projection {

namespace {

// Below this latitude (radians; about 6 micrometres on the ground) a point is taken as on
// the equator, where the general formulas divide zero by zero.
constexpr double kEquatorRad = 1e-12;

// Rounding can carry a sine just past 1, where asin would give NaN.
double ClampUnit(double v) { return std::clamp(v, -1.0, 1.0); }

} // namespace

// The series stops at the sixth power of the eccentricity. For a sphere (e2 = 0) it gives c0 = 1
// and the rest 0, so the arc is simply a phi.
ArcSeries Polyconic::ArcSeriesFor(double e2)
{
    const double e4 = e2 * e2;
    const double e6 = e2 * e4;
    ArcSeries s;
    s.c0 = 1.0 - e2 / 4.0 - 3.0 * e4 / 64.0 - 5.0 * e6 / 256.0;
    s.c2 = 3.0 * e2 / 8.0 + 3.0 * e4 / 32.0 + 45.0 * e6 / 1024.0;
    s.c4 = 15.0 * e4 / 256.0 + 45.0 * e6 / 1024.0;
    s.c6 = 35.0 * e6 / 3072.0;
    return s;
}

Polyconic::Polyconic(const Ellipsoid& ellipsoid, double centralMeridian)
    : m_ellipsoid(ellipsoid), m_centralMeridian(centralMeridian),
      m_arc(ArcSeriesFor(ellipsoid.eccentricitySq))
{
}

double Polyconic::MeridianArc(double phi) const
{
    return m_ellipsoid.semiMajor * (m_arc.c0 * phi - m_arc.c2 * std::sin(2.0 * phi) +
                                    m_arc.c4 * std::sin(4.0 * phi) - m_arc.c6 * std::sin(6.0 * phi));
}

double Polyconic::CFactor(double phi) const
{
    const double s = std::sin(phi);
    return std::sqrt(1.0 - m_ellipsoid.eccentricitySq * s * s) * std::tan(phi);
}

Projected Polyconic::Forward(GeoPoint position) const
{
    const double a = m_ellipsoid.semiMajor;
    const double phi = ClampLatitude(position.lat) * kDegToRad;
    const double dLambda = WrapLongitude(position.lon - m_centralMeridian);
    if (std::fabs(phi) < kEquatorRad)
        return {a * dLambda * kDegToRad, 0.0};
    const double s = std::sin(phi);
    const double n = a / std::sqrt(1.0 - m_ellipsoid.eccentricitySq * s * s);
    // The angle the point subtends at the centre of its parallel's arc: at latitude 30 a
    // difference of 10 degrees gives 5.
    const double e = dLambda * s * kDegToRad;
    // The radius of that arc, whose centre lies on the central meridian. South of the equator both
    // nCot and e change sign, so x keeps the sign of dLambda while the parallel curves the other
    // way.
    const double nCot = n / std::tan(phi);
    return {nCot * std::sin(e), MeridianArc(phi) + nCot * (1.0 - std::cos(e))};
}

// The callers keep |a| below kEquatorRad away from here, because c and s2 are divisors and vanish
// at latitude 0. On a sphere with x = 0 the start phi = a is already the answer: num is 0 and the
// first round ends the loop.
double Polyconic::SolveLatitude(double a, double b) const
{
    const double e2 = m_ellipsoid.eccentricitySq;
    const double semiMajor = m_ellipsoid.semiMajor;
    double phi = a;
    for (int round = 0; round < kMaxRounds; ++round) {
        const double s2 = std::sin(2.0 * phi);
        const double c = CFactor(phi);
        const double ma = MeridianArc(phi) / semiMajor;
        // The derivative of ma by phi, term by term; it must change together with the series in
        // MeridianArc.
        const double mn = m_arc.c0 - 2.0 * m_arc.c2 * std::cos(2.0 * phi) +
                          4.0 * m_arc.c4 * std::cos(4.0 * phi) - 6.0 * m_arc.c6 * std::cos(6.0 * phi);
        const double num = a * (c * ma + 1.0) - ma - 0.5 * (ma * ma + b) * c;
        const double den = e2 * s2 * (ma * ma + b - 2.0 * a * ma) / (4.0 * c) +
                           (a - ma) * (c * mn - 2.0 / s2) - mn;
        const double next = phi - num / den;
        if (!std::isfinite(next))
            break;
        const double change = std::fabs(next - phi);
        phi = next;
        if (change <= kToleranceRad)
            break;
    }
    return phi;
}

GeoPoint Polyconic::InverseEastPositive(double xEast, double y) const
{
    const double semiMajor = m_ellipsoid.semiMajor;
    const double a = y / semiMajor;
    if (!(std::fabs(a) >= kEquatorRad)) // also NaN
        return {std::isnan(a) ? a : 0.0,
                WrapLongitude(m_centralMeridian - xEast / semiMajor * kRadToDeg)};
    const double b = xEast * xEast / (semiMajor * semiMajor) + a * a;
    const double phi = SolveLatitude(a, b);
    const double sinPhi = std::sin(phi);
    double dLambda;
    // So near the equator asin(...) / sinPhi tends to 0 / 0; its limit is x / a.
    if (std::fabs(sinPhi) < kEquatorRad)
        dLambda = xEast / semiMajor;
    else
        dLambda = std::asin(ClampUnit(xEast * CFactor(phi) / semiMajor)) / sinPhi;
    return {ClampLatitude(phi * kRadToDeg), WrapLongitude(m_centralMeridian - dLambda * kRadToDeg)};
}

// Takes the steps of InverseEastPositive with the sign of x turned. The trip through degrees can
// change the last bits of sinLat, so sharing one body would change results.
GeoPoint Polyconic::Inverse(Projected point) const
{
    const double semiMajor = m_ellipsoid.semiMajor;
    const double a = point.y / semiMajor;
    if (!(std::fabs(a) >= kEquatorRad))
        return {std::isnan(a) ? a : 0.0,
                WrapLongitude(m_centralMeridian + point.x / semiMajor * kRadToDeg)};
    const double b = point.x * point.x / (semiMajor * semiMajor) + a * a;
    const double phi = SolveLatitude(a, b);
    const double latitude = phi * kRadToDeg; // unclamped: its sine is taken below
    const double sinLat = std::sin(latitude * kDegToRad);
    double dLambda;
    if (std::fabs(sinLat) < kEquatorRad)
        dLambda = point.x / semiMajor;
    else
        dLambda = std::asin(ClampUnit(point.x * CFactor(phi) / semiMajor)) / sinLat;
    return {ClampLatitude(latitude), WrapLongitude(m_centralMeridian + dLambda * kRadToDeg)};
}

} // namespace projection
