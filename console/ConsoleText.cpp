/*
 * Turns navigation values in internal units into the short strings shown to the user. Speed,
 * distance and depth are converted by unit number, and the same number picks the unit name, so
 * figure and name agree. Directions are folded into one turn and shown in whole degrees. Time to
 * go and arrival both start from SecondsToGo and show its refusal as kInfinite.
 */
#include "console/ConsoleText.h"

#include <cmath>
#include <limits>

#include "model/core/UnitSettings.h"
#include "platform/core/Text.h"

namespace console {

namespace {

int Unit(int u)
{
    // An unknown unit number falls back to metric here, so the factor and the index into the name
    // tables come from the same checked value.
    return u == UNIT_NAUTICAL || u == UNIT_US ? u : UNIT_METRIC;
}

double SpeedFrom(double kmh, int unit)
{
    switch (Unit(unit)) {
    case UNIT_NAUTICAL:
        return kmh * KM_TO_NM;
    case UNIT_US:
        return kmh * KM_TO_MI;
    default:
        return kmh;
    }
}

double DepthFrom(double m, int unit)
{
    switch (Unit(unit)) {
    case UNIT_NAUTICAL:
        return m * M_TO_FATHOM;
    case UNIT_US:
        return m * M_TO_FT;
    default:
        return m;
    }
}

double FoldOnce(double v)
{
    // At most one turn is added or taken, so the input must lie within a turn of the range: 5 less
    // a variation of 12 is -7 and folds to 353.
    if (v >= 360.0)
        return v - 360.0;
    if (v < 0.0)
        return v + 360.0;
    return v;
}

} // namespace

Units Units::From(const CUnitSettings& s)
{
    return {s.m_speedUnit.load(), s.m_distanceUnit.load(), s.m_depthUnit.load()};
}

std::string SpeedText(double kmh, const Units& units)
{
    return pf::Format("%.1f %s", SpeedFrom(kmh, units.speed), g_speedUnitNames[Unit(units.speed)]);
}

std::string DistanceText(double km, const Units& units)
{
    // Distances and speeds share the factors (km and km/h).
    return pf::Format("%.3f %s", SpeedFrom(km, units.distance), g_distanceUnitNames[Unit(units.distance)]);
}

std::string DepthText(double metres, const Units& units)
{
    return pf::Format("%.1f %s", DepthFrom(metres, units.depth), g_depthUnitNames[Unit(units.depth)]);
}

std::string DirectionText(float trueDegrees, bool magnetic, double variationDegrees)
{
    double v = trueDegrees;
    if (magnetic)
        v = FoldOnce(v - variationDegrees);
    // Whole degrees: anything that would round to 360 reads 000.
    if (!(v < 359.5))
        v = 0.0;
    return pf::Format("%03.f %c", v, magnetic ? 'M' : 'T');
}

std::string HeadingText(double heading, bool magnetic, double variationDegrees)
{
    if (!magnetic) {
        double v = heading;
        if (!(v < 359.5))
            v = 0.0;
        return pf::Format("%03.f T", v);
    }
    // The variation added here is taken off again in DirectionText: 355 with a variation of 10
    // goes 365, 5, -5 and back to 355.
    return DirectionText(float(FoldOnce(heading + variationDegrees)), true, variationDegrees);
}

bool SecondsToGo(double rangeKm, double vmgKmh, std::int64_t& seconds)
{
    // The negated comparison also turns away a NaN velocity, for which a plain <= test would be
    // false.
    if (!(vmgKmh > 0.001) || !std::isfinite(rangeKm))
        return false;
    const double s = rangeKm / vmgKmh * 3600.0;
    // Past a few hundred million years the text would only be noise; hold it there.
    constexpr double kMax = 1e16;
    // The bounds come before the cast because converting a double that the integer cannot hold is
    // undefined. The cast drops the fraction toward zero.
    seconds = s >= kMax ? std::int64_t(kMax) : s <= -kMax ? -std::int64_t(kMax) : std::int64_t(s);
    return true;
}

std::string TimeToGoText(double rangeKm, double vmgKmh)
{
    std::int64_t s = 0;
    if (!SecondsToGo(rangeKm, vmgKmh, s))
        return kInfinite;
    // For 93784 s: 1 day, 26 - 24 = 2 hours, 1563 - 60 * 26 = 3 minutes, so the text is 01:02:03.
    const long long days = s / 86400;
    const long long hours = s / 3600 - 24 * days;
    const long long minutes = s / 60 - 60 * (s / 3600);
    return pf::Format("%02lld:%02lld:%02lld", days, hours, minutes);
}

std::string ArrivalText(double rangeKm, double vmgKmh, std::time_t now)
{
    std::int64_t s = 0;
    if (!SecondsToGo(rangeKm, vmgKmh, s))
        return kInfinite;
    // A time past what the calendar holds reads as no arrival.
    constexpr std::int64_t kMaxAhead = std::int64_t(1) << 40;
    if (s > kMaxAhead || s < -kMaxAhead)
        return kInfinite;
    const std::time_t at = now + std::time_t(s);
    std::tm local{};
    if (!localtime_r(&at, &local))
        return kInfinite;
    return pf::Format("%02d:%02d", local.tm_hour, local.tm_min);
}

std::string CrossTrackText(double xteKm, bool current, const Units& units)
{
    if (!current)
        return kNotAvailable;
    const char* unit = g_distanceUnitNames[Unit(units.distance)];
    // The band is tested in km before conversion, so it is equally wide in every unit.
    if (xteKm > 0.01)
        return pf::Format("%.3f %s R", SpeedFrom(xteKm, units.distance), unit);
    if (xteKm < -0.01)
        return pf::Format("%.3f %s L", SpeedFrom(-xteKm, units.distance), unit);
    return "0.00";
}

} // namespace console
