#pragma once
// The American polyconic projection on an ellipsoid: forward in closed form, inverse by
// Newton's iteration. Two inverse forms exist because the NOAA polyconic chart hands in
// an east-positive x and takes the sine of the latitude in radians, while the Maptech
// polyconic chart hands in the west-positive x and takes the sine of the latitude after
// its round trip through degrees. See Projection.h for units and threads.
#include "charts/core/Projection.h"

namespace projection {

// Meridian arc M(phi) = a (c0 phi - c2 sin 2phi + c4 sin 4phi - c6 sin 6phi).
struct ArcSeries {
    double c0 = 0.0;
    double c2 = 0.0;
    double c4 = 0.0;
    double c6 = 0.0;
};

class Polyconic final : public Projection {
public:
    // centralMeridian in west-positive degrees.
    Polyconic(const Ellipsoid& ellipsoid, double centralMeridian);

    // GeoToPolyconic. The longitude difference from the central meridian is wrapped into
    // [-180, 180] (a chart near the date line has positions on both sides of it); the
    // latitude is clamped to [-90, 90] first. On the equator x = a dlambda, y = 0.
    Projected Forward(GeoPoint position) const override;
    // Inverse of a west-positive x (the Maptech form).
    GeoPoint Inverse(Projected point) const override;
    // Inverse of an east-positive x (the NOAA form).
    GeoPoint InverseEastPositive(double xEast, double y) const;

    double MeridianArc(double phiRad) const;
    const ArcSeries& Series() const { return m_arc; }
    const Ellipsoid& GetEllipsoid() const { return m_ellipsoid; }
    double CentralMeridian() const { return m_centralMeridian; }

    static ArcSeries ArcSeriesFor(double eccentricitySq);

    static constexpr int kMaxRounds = 10;
    static constexpr double kToleranceRad = 1e-6;

private:
    // Newton's iteration for the latitude (radians) from A = y/a and B = x^2/a^2 + A^2;
    // gives the last finite estimate should a step leave the finite numbers.
    double SolveLatitude(double a, double b) const;
    // sqrt(1 - e^2 sin^2 phi) tan phi
    double CFactor(double phi) const;

    Ellipsoid m_ellipsoid;
    double m_centralMeridian;
    ArcSeries m_arc;
};

} // namespace projection
