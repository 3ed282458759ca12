#pragma once
// The Mercator projection: ellipsoidal (every Mercator chart, WGS-84) with the inverse by
// the series in the conformal latitude, and the normalised spherical form the plotting
// grid uses. See Projection.h for units and threads.
#include "charts/core/Projection.h"

namespace projection {

// Coefficients of the inverse series phi = chi + sin 2chi (A + cos 2chi (B + cos 2chi (C +
// cos 2chi D))).
struct MercatorSeries {
    double a = 0.0;
    double b = 0.0;
    double c = 0.0;
    double d = 0.0;
};

// The Mercator projection stops this far short of the poles, where y is infinite.
inline constexpr double kMercatorPoleLimitDeg = 90.0 - 1e-9;

class Mercator final : public Projection {
public:
    explicit Mercator(const Ellipsoid& ellipsoid);

    // x = a lambda, y = a/2 ln(((1 + sin phi)/(1 - sin phi)) ((1 - e sin phi)/(1 + e sin phi))^e).
    // The latitude is first clamped to within kMercatorPoleLimitDeg of the equator (also
    // for out-of-range latitudes such as the undefined 999.999), so y is always finite;
    // the longitude is used as given (no wrap: a caller may pass 190 on purpose).
    Projected Forward(GeoPoint position) const override;
    // The series inverse; latitude clamped, longitude wrapped.
    GeoPoint Inverse(Projected point) const override;

    const Ellipsoid& GetEllipsoid() const { return m_ellipsoid; }
    const MercatorSeries& Series() const { return m_series; }

    static MercatorSeries InverseSeries(double eccentricitySq);

private:
    Ellipsoid m_ellipsoid;
    MercatorSeries m_series;
};

// The plotting grid's normalised Mercator y, u(phi) = ln(tan(pi/4 + phi/2)), with the
// latitude clamped to within kMercatorPoleLimitDeg of the equator so that u is finite
// at and beyond the poles.
double NormalisedMercatorY(double latDeg);
// Its inverse, phi = 2 atan(exp(u)) - 90 degrees, clamped to [-90, 90].
double LatitudeOfNormalisedY(double u);

} // namespace projection
