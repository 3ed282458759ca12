#pragma once
// The texts and input checks the PlanBook's pages and its printout share: columns of
// names, courses, distances, speeds, leg times, totals and arrival times in the user's
// units and local time zone, and the readers of the start time, start date and planned
// speed. Numbers are written and read in the C locale; names are UTF-8.
#include <cstdint>
#include <ctime>
#include <optional>
#include <string>
#include <string_view>

#include "model/core/Geodesy.h"

// What a row shows where a leg time or arrival time is infinite, and where a value cannot
// be computed (a leg from or to an undefined position).
inline constexpr const char* kInfiniteLegTime = " inf ";
inline constexpr const char* kNeverLegEta = "      never";
inline constexpr const char* kNotComputed = "---";
inline constexpr const char* kInfiniteTotal = "Infinite";
inline constexpr const char* kNeverEta = "Never";

// Planned speeds at or below this (km/h) never arrive.
inline constexpr double kPlanMinSpeedKmh = 1e-8;

// The refusals of the start time, start date and planned speed.
inline constexpr const char* kStartTimeRefusal = "The Time value must be in the form HH:MM[:SS] [A|P]";
inline constexpr const char* kStartDateRefusal = "The Date must be in the format MM/DD/YY[YY]";
inline constexpr const char* kSpeedRefusalCaption = "Invalid Speed";
// "Please enter a value between 0 and 1000.0 kph / 540.0 kts / 621.4 mph".
std::string SpeedRefusalText();

// The fastest plan, km/h.
inline constexpr double kPlanMaxSpeedKmh = 1000.0;

enum class ColumnFill { Padded, CutOnly };

// A name as a column: at most `width` characters (UTF-8 code points, never a character cut
// in two), padded with blanks to `width` (as "%-17.17s" pads) or only cut (as "%.250s").
// Control characters, a tab among them, show as blanks: a name must not add a column.
std::string PlanColumn(std::string_view text, int width, ColumnFill fill = ColumnFill::Padded);

// A row whose first column (up to the first tab) is replaced by the name as a column of
// that width; the rest of the row is kept.
std::string ReplaceNameColumn(std::string_view row, std::string_view name, int width);

// The course of a true bearing (degrees) in the reference: "036 T", or the bearing less
// the variation, brought into [0, 360) by one turn, "355 M". 359.5 and above show 000.
std::string FormatCourse(double bearingTrueDeg, const BearingReference& reference);

// "%.3lf %s" in the display distance unit ("4.091 nm"); "%.1lf %s" in the display speed
// unit ("5.4 kts"). They read g_pUnits (metric without one).
std::string FormatPlanDistance(double distanceKm);
std::string FormatPlanSpeed(double speedKmh);

// Seconds of a leg or a plan, rounded half away from zero (saturating at the int32 range).
std::int32_t RoundSeconds(double seconds);

// "%02dh %02dm" of whole seconds ("01h 00m").
std::string FormatLegTime(std::int32_t seconds);
// "%dd %dh %dm" ("0d 1h 5m"), or "Infinite" for none.
std::string FormatTotalTime(std::optional<std::int32_t> seconds);
// "%02d/%02d-%02d:%02d": month, day, hour and minute of the local time ("03/08-03:30"),
// or "---" where the local time cannot be had.
std::string FormatEtaTime(std::time_t t);
// The total's arrival time, or "Never" for none.
std::string FormatEta(std::optional<std::time_t> t);
// The start time "%02d:%02d:%02d" and date "%02d/%02d/%02d" (the year modulo 100) of the
// local time of t ("" where it cannot be had).
std::string FormatStartTime(std::time_t t);
std::string FormatStartDate(std::time_t t);

// A typed start time "HH:MM[:SS] [A|P]" (at most 20 characters are read; letters in
// either case; "7:05PM" too) on the local date of the stored start; none when refused
// (then kStartTimeRefusal is shown). The hours are the number their field starts with
// ("7x:30" is 07:30). Twelve-hour times: 12:30 A is 00:30, 12:30 P is 12:30, 7 P is 19;
// A leaves a later hour as it is (13:00 A is 13:00) and P after 12 is refused.
std::optional<std::time_t> ParseStartTime(std::string_view text, std::time_t storedStart);

// A typed start date "MM/DD[/YY[YY]]": without a year this year, a year below 100 in this
// century (both from the model clock); 1900 to 2100, the day within its month. The result
// keeps the stored start's local time of day. None when refused (then kStartDateRefusal).
std::optional<std::time_t> ParseStartDate(std::string_view text, std::time_t storedStart);

// A typed planned speed (at most 20 characters, the leading number, 0 without one) in the
// display speed unit, as km/h; none when it is below 0 or above the limit as the refusal
// text shows it in that unit (1000.0 kph, 540.0 kts, 621.4 mph).
std::optional<double> ReadPlannedSog(std::string_view text);
