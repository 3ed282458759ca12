/*
 * Holds arithmetic the projections share: the WGS-84 ellipsoid at a chart's scale, the choice
 * among world copies and a saturating conversion to int32.
 */
#include "charts/core/Projection.h"

#include <cmath>
#include <initializer_list>
#include <limits>

namespace projection {

Ellipsoid Ellipsoid::Wgs84AtScale(std::uint32_t scale)
{
    const double s = scale == 0 ? 1.0 : double(scale);
    Ellipsoid e;
    e.semiMajor = kWgs84SemiMajorCm / s;
    e.semiMinor = kWgs84SemiMinorCm / s;
    e.flattening = kWgs84Flattening;
    e.eccentricity = kWgs84Eccentricity;
    e.eccentricitySq = kWgs84Eccentricity * kWgs84Eccentricity;
    return e;
}

double NearestWorldCopy(double x, double halfWorldWidth, double referenceX)
{
    if (!std::isfinite(x) || !std::isfinite(halfWorldWidth) || !std::isfinite(referenceX))
        return x;
    const double world = 2.0 * halfWorldWidth;
    double best = x;
    // With half-width 100, x -90 and reference 95, the candidates are -290 and 110; 110 wins,
    // being 15 away instead of 185. A tie keeps x.
    for (double candidate : {x - world, x + world}) {
        if (std::fabs(candidate - referenceX) < std::fabs(best - referenceX))
            best = candidate;
    }
    return best;
}

std::int32_t TruncToInt32(double value)
{
    if (std::isnan(value))
        return 0;
    // Casting an out-of-range double is undefined behaviour, so both limits, infinities included,
    // are caught before the cast.
    if (value >= double(std::numeric_limits<std::int32_t>::max()))
        return std::numeric_limits<std::int32_t>::max();
    if (value <= double(std::numeric_limits<std::int32_t>::min()))
        return std::numeric_limits<std::int32_t>::min();
    return std::int32_t(value);
}

} // namespace projection
