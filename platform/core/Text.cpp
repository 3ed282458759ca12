#include "platform/core/Text.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <limits>

#include <locale.h>

namespace pf {
namespace {

// The C numeric locale for this thread for the lifetime of the guard.
class CLocaleScope {
public:
    CLocaleScope()
    {
        static locale_t cLocale = newlocale(LC_ALL_MASK, "C", locale_t(0));
        previous_ = uselocale(cLocale);
    }
    ~CLocaleScope() { uselocale(previous_); }
    CLocaleScope(const CLocaleScope&) = delete;
    CLocaleScope& operator=(const CLocaleScope&) = delete;

private:
    locale_t previous_;
};

bool IsBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}

std::string_view TrimLeft(std::string_view s)
{
    while (!s.empty() && IsBlank(s.front()))
        s.remove_prefix(1);
    return s;
}

std::string_view Trim(std::string_view s)
{
    s = TrimLeft(s);
    while (!s.empty() && IsBlank(s.back()))
        s.remove_suffix(1);
    return s;
}

// Parses a decimal prefix of s (sign, digits, point, exponent). Returns the characters
// used, 0 when s does not start with a decimal number.
std::size_t ParseDoublePrefix(std::string_view s, double& out)
{
    std::size_t i = 0;
    bool negative = false;
    if (i < s.size() && (s[i] == '+' || s[i] == '-'))
        negative = s[i++] == '-';
    // from_chars would take "inf", "nan" and, after a sign, nothing: only digits or a point may follow.
    if (i >= s.size())
        return 0;
    bool digitFirst = s[i] >= '0' && s[i] <= '9';
    bool pointDigit = s[i] == '.' && i + 1 < s.size() && s[i + 1] >= '0' && s[i + 1] <= '9';
    if (!digitFirst && !pointDigit)
        return 0;
    double v = 0;
    auto [ptr, ec] = std::from_chars(s.data() + i, s.data() + s.size(), v, std::chars_format::general);
    if (ec == std::errc::result_out_of_range) {
        out = std::numeric_limits<double>::quiet_NaN(); // the caller refuses it
        return std::size_t(ptr - s.data());
    }
    if (ec != std::errc())
        return 0;
    out = negative ? -v : v;
    return std::size_t(ptr - s.data());
}

} // namespace

std::string VFormat(const char* fmt, std::va_list args)
{
    CLocaleScope c;
    std::va_list copy;
    va_copy(copy, args);
    char small[256];
    int n = std::vsnprintf(small, sizeof small, fmt, copy);
    va_end(copy);
    if (n < 0)
        return {};
    if (std::size_t(n) < sizeof small)
        return std::string(small, std::size_t(n));
    std::string out(std::size_t(n) + 1, '\0');
    std::vsnprintf(out.data(), out.size(), fmt, args);
    out.resize(std::size_t(n));
    return out;
}

std::string Format(const char* fmt, ...)
{
    std::va_list args;
    va_start(args, fmt);
    std::string out = VFormat(fmt, args);
    va_end(args);
    return out;
}

std::optional<double> ParseDouble(std::string_view text)
{
    std::string_view s = Trim(text);
    double v = 0;
    std::size_t used = ParseDoublePrefix(s, v);
    if (used == 0 || used != s.size() || !std::isfinite(v))
        return std::nullopt;
    return v;
}

std::optional<std::int64_t> ParseInt(std::string_view text)
{
    std::string_view s = Trim(text);
    if (!s.empty() && s.front() == '+')
        s.remove_prefix(1);
    std::int64_t v = 0;
    auto [ptr, ec] = std::from_chars(s.data(), s.data() + s.size(), v, 10);
    if (ec != std::errc() || ptr != s.data() + s.size() || s.empty())
        return std::nullopt;
    return v;
}

double AtoF(std::string_view text)
{
    double v = 0;
    if (ParseDoublePrefix(TrimLeft(text), v) == 0 || !std::isfinite(v))
        return 0;
    return v;
}

std::int32_t AtoI(std::string_view text)
{
    std::string_view s = TrimLeft(text);
    bool negative = false;
    if (!s.empty() && (s.front() == '+' || s.front() == '-')) {
        negative = s.front() == '-';
        s.remove_prefix(1);
    }
    std::int64_t v = 0;
    for (char c : s) {
        if (c < '0' || c > '9')
            break;
        v = v * 10 + (c - '0');
        if (v > std::int64_t(std::numeric_limits<std::int32_t>::max()) + 1)
            break;
    }
    if (negative)
        v = -v;
    if (v > std::numeric_limits<std::int32_t>::max())
        return std::numeric_limits<std::int32_t>::max();
    if (v < std::numeric_limits<std::int32_t>::min())
        return std::numeric_limits<std::int32_t>::min();
    return std::int32_t(v);
}

std::size_t ScanDouble(std::string_view text, double& value)
{
    return ParseDoublePrefix(text, value);
}

std::size_t ScanInt(std::string_view text, std::int32_t& value)
{
    std::size_t i = 0;
    if (i < text.size() && (text[i] == '+' || text[i] == '-'))
        ++i;
    std::size_t digits = i;
    while (digits < text.size() && text[digits] >= '0' && text[digits] <= '9')
        ++digits;
    if (digits == i)
        return 0;
    // from_chars takes a '-' but not a '+'.
    std::size_t from = text[0] == '+' ? 1 : 0;
    std::int32_t v = 0;
    auto [ptr, ec] = std::from_chars(text.data() + from, text.data() + digits, v, 10);
    if (ec != std::errc() || ptr != text.data() + digits)
        return 0;
    value = v;
    return digits;
}

std::int32_t RoundHalfAway(double value)
{
    if (std::isnan(value))
        return 0;
    double r = std::round(value); // std::round rounds half away from zero
    if (r >= double(std::numeric_limits<std::int32_t>::max()))
        return std::numeric_limits<std::int32_t>::max();
    if (r <= double(std::numeric_limits<std::int32_t>::min()))
        return std::numeric_limits<std::int32_t>::min();
    return std::int32_t(r);
}

} // namespace pf
