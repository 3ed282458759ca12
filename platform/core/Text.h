#pragma once
// Number text in the C locale, whatever the process locale: every user-visible number
// and every number read from a file or a device goes through here.
#include <cstdarg>
#include <cstddef>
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

// Scanners for hand-written parsers of mixed text: the decimal number at the very start
// of the text (no blanks skipped), as a C scanf reads one, but never "nan", "inf" or
// hexadecimal, and an exponent only when digits follow its letter ("30.5E" gives 30.5 and
// leaves "E"). They return the characters taken, 0 when the text does not start with a
// number; a value out of range gives NaN (ScanDouble) or 0 characters (ScanInt).
std::size_t ScanDouble(std::string_view text, double& value);
std::size_t ScanInt(std::string_view text, std::int32_t& value);

// Rounds half away from zero (2.5 -> 3, -2.5 -> -3), saturating at the int32 range;
// NaN gives 0.
std::int32_t RoundHalfAway(double value);

} // namespace pf
