#pragma once
// The projection library of the chart engine: the constants every projection shares
// (named once, here), positions and projected coordinates, the ellipsoid, and the one
// interface each projection implements with its forward and inverse side by side.
//
// Units. Positions are degrees, latitude north-positive, longitude WEST-positive (east
// longitudes negative). Projected coordinates are "chart units": centimetres of paper at
// the chart's native scale, so an ellipsoid's semi-axes are its semi-axes in centimetres
// divided by the scale denominator. Projected x grows towards the west, y towards the north.
//
// Threads: every projection object is immutable once built, and Forward/Inverse are pure
// reads; worker threads convert positions through them while the user-interface thread
// draws.
#include <cstdint>

#include "model/core/LatLon.h"

namespace projection {

// The chart engine's own values of these constants, used exactly (some are rounded:
// kQuarterPi and kHalfPi stop at 13 digits, kDegToRad is slightly above pi/180).
inline constexpr double kDegToRad = 0.017453292519944444;
inline constexpr double kRadToDeg = 57.29577951307855;
inline constexpr double kQuarterPi = 0.7853981633975;
inline constexpr double kHalfPi = 1.570796326795;
inline constexpr double kHalfDegToRad = 0.008726646259972222;  // for pi/4 + phi/2

inline constexpr double kWgs84SemiMajorCm = 6.378137e8;
inline constexpr double kWgs84SemiMinorCm = 635675230.0;
inline constexpr double kWgs84Flattening = 0.0033528106647474805;  // 1/298.257223563
inline constexpr double kWgs84Eccentricity = 0.08181919084262157;

// Maptech polyconic charts: the Clarke 1866 equatorial radius with the WGS-84 eccentricity.
inline constexpr double kMaptechSemiMajorCm = 637820640.0;

// The plotting grid: a sphere, at its own native scale.
inline constexpr double kGridSphereRadiusCm = 6.37e8;
inline constexpr std::uint32_t kGridNativeScale = 2500;
inline constexpr double kGridDegPerImagePixel = 5.3955713907877e-06;
inline constexpr double kGridKmPerDegree = 111.1774733520461;

// A position in degrees (longitude west-positive).
struct GeoPoint {
    double lat = 0.0;
    double lon = 0.0;
};

// Projected coordinates in chart units (x west-positive, y north-positive).
struct Projected {
    double x = 0.0;
    double y = 0.0;
};

// An ellipsoid (or a sphere: eccentricity 0) in chart units.
struct Ellipsoid {
    double semiMajor = 0.0;
    double semiMinor = 0.0;
    double flattening = 0.0;
    double eccentricity = 0.0;
    double eccentricitySq = 0.0;

    // WGS-84 at the native scale 1:scale. A scale of 0 (which no opened chart has) is
    // taken as 1, so that the semi-axes are never infinite.
    static Ellipsoid Wgs84AtScale(std::uint32_t scale);
};

class Projection {
public:
    virtual ~Projection() = default;
    // Position to projected coordinates. Finite for every finite position.
    virtual Projected Forward(GeoPoint position) const = 0;
    // Projected coordinates to a position: latitude clamped to [-90, 90], longitude
    // wrapped into [-180, 180].
    virtual GeoPoint Inverse(Projected point) const = 0;
};

// The longitude wrap used wherever a longitude is moved: values strictly between -180
// and 180 stay; others are reduced by whole turns (180 stays 180, 540 gives 180,
// -190 gives 170). NaN stays NaN. The positions' own rule (model/core/LatLon.h).
inline double WrapLongitude(double lonDeg) { return ::WrapLongitude(lonDeg); }

// Latitudes above 90 become 90, below -90 become -90. NaN stays NaN.
inline double ClampLatitude(double latDeg) { return ::ClampLatitude(latDeg); }

// The date-line helper. The same meridian has three projected x within reach of a view:
// x, x - 2H and x + 2H, with H the projected x of the 180-degree meridian (half the
// projected world width). Gives the one nearest referenceX (the projected x of the view's
// centre), so that a position is drawn the short way from what the view shows, whichever
// side of the date line or of Greenwich the chart lies. Non-finite input is returned as is.
double NearestWorldCopy(double x, double halfWorldWidth, double referenceX);

// Double to int32 by truncation towards zero, saturating at the int32 range; NaN gives 0.
// (Rounding half away from zero is pf::RoundHalfAway, with the same saturation.)
std::int32_t TruncToInt32(double value);

} // namespace projection
