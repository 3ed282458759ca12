/*
 * Converts a compass angle and length into east and north components and back, and folds angles
 * into their ranges. Both conversions go through the plane angle, counter-clockwise from east.
 */
#include "model/vessel/NavDataItem.h"

#include <algorithm>
#include <cmath>

namespace {

// The constants of the motion arithmetic (the boat's own, kept as they are).
constexpr double kDegToRad = 0.017453292519944444;
constexpr double kRadToDeg = 57.29577951307855;
constexpr double kPi = 3.14159265359;
constexpr double kTwoPi = 6.28318530718;

} // namespace

MotionVector CourseSpeedToVector(double compassDeg, double length)
{
    // Compass 0 becomes plane 90 and compass 270 becomes 450 - 270 = 180.
    const double plane = compassDeg <= 90.0 ? 90.0 - compassDeg : 450.0 - compassDeg;
    return {length * std::cos(plane * kDegToRad), length * std::sin(plane * kDegToRad)};
}

CourseSpeed VectorToCourseSpeed(MotionVector v)
{
    const double s = std::sqrt(v.east * v.east + v.north * v.north);
    // The negated test also catches a NaN length, which a plain "s <= limit" would let through.
    if (!(s > kMotionVectorZero))
        return {0.0, 0.0};
    // Rounding can put |u| a hair above 1, where acos gives NaN.
    const double u = std::clamp(v.east / s, -1.0, 1.0);
    double q;
    if (v.east > 0 && v.north > 0)
        q = std::acos(u);
    else if (v.east > 0)
        q = kTwoPi - std::acos(u);
    else if (v.north > 0)
        q = kPi - std::acos(-u);
    else
        q = std::acos(-u) + kPi;
    const double d = q * kRadToDeg;
    return {d <= 90.0 ? 90.0 - d : 450.0 - d, s};
}

double TurnWindDirection(double directionDeg)
{
    return directionDeg >= 180.0 ? directionDeg - 180.0 : directionDeg + 180.0;
}

double WrapDegrees(double angleDeg)
{
    if (!std::isfinite(angleDeg))
        return 0.0;
    double a = std::fmod(angleDeg, 360.0);
    if (a < 0)
        a += 360.0;
    // A tiny negative remainder such as -1e-20 plus 360 rounds to exactly 360, which the range
    // excludes.
    return a >= 360.0 ? 0.0 : a;
}

double WrapBearingDifference(double differenceDeg)
{
    if (!std::isfinite(differenceDeg))
        return 0.0;
    double d = std::fmod(differenceDeg, 360.0);
    // The remainder lies between -360 and 360, so one turn is enough: 270 gives -90, and -180
    // gives 180.
    if (d > 180.0)
        d -= 360.0;
    else if (d <= -180.0)
        d += 360.0;
    return d;
}
