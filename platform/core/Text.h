#pragma once
// Number text in the C locale, whatever the process locale: every user-visible number
// and every number read from a file or a device goes through here.
#include <cstdarg>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace pf {

// printf-style formatting with '.' as the decimal point. The compiler checks the format.
std::string Format(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
std::string VFormat(const char* fmt, std::va_list args) __attribute__((format(printf, 1, 0)));

// The whole text (blanks around it allowed) as a decimal number; nothing for anything
// else, "nan", "inf", hexadecimal and out-of-range values included.
std::optional<double> ParseDouble(std::string_view text);
std::optional<std::int64_t> ParseInt(std::string_view text);

// The leading decimal number of the text, as the C library's atof and atoi read it
// (leading blanks skipped, the rest ignored), but never "nan", "inf" or hexadecimal:
// 0 when the text does not start with a number. AtoI saturates at the int32 range.
double AtoF(std::string_view text);
std::int32_t AtoI(std::string_view text);

// Rounds half away from zero (2.5 -> 3, -2.5 -> -3), saturating at the int32 range;
// NaN gives 0.
std::int32_t RoundHalfAway(double value);

} // namespace pf
