#pragma once
// The console's value texts: speeds, distances, depths, directions, heading, time to go and
// arrival, cross-track error, from internal units (km, km/h, metres, degrees true) in the
// user's units. Pure functions, in the C locale, shared by the console and the pages that
// show the same values (D.R., Range/Bearing).
#include <cstdint>
#include <ctime>
#include <string>

class CUnitSettings;

namespace console {

inline constexpr const char* kNotAvailable = "N/A";
inline constexpr const char* kNoValue = "---";
inline constexpr const char* kNoPosition = "--- --.--";
inline constexpr const char* kNoActiveWpt = "No Active Wpt";
inline constexpr const char* kInfinite = "inf";

// The user's choice of units, by UnitSystem (model/core/UnitSettings.h).
struct Units {
    int speed = 0;
    int distance = 0;
    int depth = 0;
    static Units From(const CUnitSettings& settings);
};

// "%.1f kts", "%.3f nm", "%.1f ft" and their metric and US forms.
std::string SpeedText(double kmh, const Units& units);
std::string DistanceText(double km, const Units& units);
std::string DepthText(double metres, const Units& units);

// A true direction shown in the boat's bearing reference: "045 T", or with magnetic
// bearings the direction less the variation (degrees east positive), folded into
// [0, 360), with M. Whole degrees; 359.5 and above read 000.
std::string DirectionText(float trueDegrees, bool magnetic, double variationDegrees);
// The boat's heading, held in its current bearing reference: as it is with T, or turned to
// true (plus the variation) and shown by the direction rule with M.
std::string HeadingText(double heading, bool magnetic, double variationDegrees);

// Whole seconds to go over a range at a velocity made good; none when the velocity is
// 0.001 km/h or less (or no number). 64 bits: a tiny velocity over a long range does not
// overflow.
bool SecondsToGo(double rangeKm, double vmgKmh, std::int64_t& seconds);
// "DD:HH:MM" (days, hours of the day, minutes of the hour; the days may take more digits),
// or "inf".
std::string TimeToGoText(double rangeKm, double vmgKmh);
// "HH:MM", local time of `now` plus the time to go, or "inf".
std::string ArrivalText(double rangeKm, double vmgKmh, std::time_t now);

// Cross-track error (km, positive right of the course line): "0.270 nm L", "1.000 km R",
// "0.00" within 0.01 km of the line, "N/A" when it has no current source.
std::string CrossTrackText(double xteKm, bool current, const Units& units);

} // namespace console
