#include "planbook/plan/PlanText.h"

#include <cctype>
#include <cmath>

#include "model/core/NavClock.h"
#include "model/core/UnitSettings.h"
#include "platform/core/Text.h"

namespace {

// The length in bytes of the UTF-8 character at the start of `s` (never 0 for a text that
// is not empty). A byte that starts no well-formed character counts as one.
std::size_t CharLength(std::string_view s)
{
    const auto lead = static_cast<unsigned char>(s[0]);
    std::size_t n = 1;
    if (lead >= 0xC2 && lead <= 0xDF)
        n = 2;
    else if (lead >= 0xE0 && lead <= 0xEF)
        n = 3;
    else if (lead >= 0xF0 && lead <= 0xF4)
        n = 4;
    if (n > s.size())
        return 1;
    for (std::size_t i = 1; i < n; ++i)
        if ((static_cast<unsigned char>(s[i]) & 0xC0) != 0x80)
            return 1;
    return n;
}

// C0 controls, DEL and the C1 controls (U+0080 to U+009F).
bool IsControl(std::string_view ch)
{
    const auto lead = static_cast<unsigned char>(ch[0]);
    if (ch.size() == 1)
        return lead < 0x20 || lead == 0x7F;
    return ch.size() == 2 && lead == 0xC2 && static_cast<unsigned char>(ch[1]) < 0xA0;
}

// The first `count` characters of the text.
std::string_view CharPrefix(std::string_view text, int count)
{
    std::size_t end = 0;
    for (int i = 0; i < count && end < text.size(); ++i)
        end += CharLength(text.substr(end));
    return text.substr(0, end);
}

bool LocalTime(std::time_t t, std::tm& out)
{
    return localtime_r(&t, &out) != nullptr;
}

// The calendar time of a local broken-down time, daylight saving from the zone's rules.
std::optional<std::time_t> MakeLocal(std::tm tm)
{
    tm.tm_isdst = -1;
    const std::time_t t = std::mktime(&tm);
    if (t == static_cast<std::time_t>(-1))
        return std::nullopt;
    return t;
}

// The tokens of strtok: each call skips the delimiters before a token and takes it up to
// the next delimiter, which it consumes.
class Tokens {
public:
    explicit Tokens(std::string_view text) : m_rest(text) {}
    std::optional<std::string_view> Next(std::string_view delimiters)
    {
        const std::size_t start = m_rest.find_first_not_of(delimiters);
        if (start == std::string_view::npos) {
            m_rest = {};
            return std::nullopt;
        }
        m_rest.remove_prefix(start);
        const std::size_t end = m_rest.find_first_of(delimiters);
        const std::string_view token = m_rest.substr(0, end);
        m_rest = end == std::string_view::npos ? std::string_view{} : m_rest.substr(end + 1);
        return token;
    }

private:
    std::string_view m_rest;
};

bool IsDigit(char c)
{
    return c >= '0' && c <= '9';
}

// The number at the start of a token, which must start with a digit; the rest of the token
// is left in `token`.
std::optional<std::int32_t> TakeNumber(std::string_view& token)
{
    if (token.empty() || !IsDigit(token.front()))
        return std::nullopt;
    std::int32_t value = 0;
    const std::size_t n = pf::ScanInt(token, value);
    if (n == 0)
        return std::nullopt;
    token.remove_prefix(n);
    return value;
}

// 'A' or 'P' for a text that starts with that letter in either case, else 0.
char Meridiem(std::string_view text)
{
    if (text.empty())
        return 0;
    const char c = static_cast<char>(std::toupper(static_cast<unsigned char>(text.front())));
    return c == 'A' || c == 'P' ? c : 0;
}

std::string_view TrimBlanks(std::string_view s)
{
    const std::size_t a = s.find_first_not_of(' ');
    if (a == std::string_view::npos)
        return {};
    return s.substr(a, s.find_last_not_of(' ') - a + 1);
}

bool IsLeapYear(int year)
{
    return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

int DaysInMonth(int month, int year)
{
    static constexpr int kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return month == 2 && IsLeapYear(year) ? 29 : kDays[month - 1];
}

// One field of "%Nd": blanks skipped, then 1 to `width` digits (no sign: no date has one).
std::optional<int> ScanDateField(std::string_view& text, std::size_t width)
{
    std::size_t i = 0;
    while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i])))
        ++i;
    int value = 0;
    std::size_t digits = 0;
    while (i < text.size() && digits < width && IsDigit(text[i])) {
        value = value * 10 + (text[i] - '0');
        ++i;
        ++digits;
    }
    if (digits == 0)
        return std::nullopt;
    text.remove_prefix(i);
    return value;
}

int SpeedUnit()
{
    const int unit = g_pUnits ? g_pUnits->m_speedUnit.load(std::memory_order_relaxed) : UNIT_METRIC;
    return unit == UNIT_NAUTICAL || unit == UNIT_US ? unit : UNIT_METRIC;
}

} // namespace

std::string SpeedRefusalText()
{
    return pf::Format("Please enter a value between 0 and %.1lf kph / %.1lf kts / %.1lf mph", kPlanMaxSpeedKmh,
                      kPlanMaxSpeedKmh * KM_TO_NM, kPlanMaxSpeedKmh * KM_TO_MI);
}

std::string PlanColumn(std::string_view text, int width, ColumnFill fill)
{
    std::string out;
    out.reserve(text.size() < std::size_t(width) ? std::size_t(width) : text.size());
    int count = 0;
    std::size_t at = 0;
    while (at < text.size() && count < width) {
        const std::string_view ch = text.substr(at, CharLength(text.substr(at)));
        if (IsControl(ch))
            out += ' ';
        else
            out.append(ch);
        at += ch.size();
        ++count;
    }
    if (fill == ColumnFill::Padded && count < width)
        out.append(std::size_t(width - count), ' ');
    return out;
}

std::string ReplaceNameColumn(std::string_view row, std::string_view name, int width)
{
    const std::size_t tab = row.find('\t');
    std::string out = PlanColumn(name, width);
    if (tab != std::string_view::npos)
        out.append(row.substr(tab));
    return out;
}

std::string FormatCourse(double bearingTrueDeg, const BearingReference& reference)
{
    double bearing = bearingTrueDeg;
    if (!reference.trueBearings) {
        bearing -= reference.variationDeg;
        if (bearing >= 360)
            bearing -= 360;
        else if (bearing < 0)
            bearing += 360;
    }
    if (!std::isfinite(bearing))
        return kNotComputed;
    // "%03.f" rounds 359.5 up to 360: that and everything above it is north.
    if (bearing >= 359.5)
        bearing = 0;
    return pf::Format("%03.f %c", bearing, reference.trueBearings ? 'T' : 'M');
}

std::string FormatPlanDistance(double distanceKm)
{
    if (g_pUnits)
        return g_pUnits->FormatDistance(distanceKm);
    return pf::Format("%.3lf %s", distanceKm, g_distanceUnitNames[UNIT_METRIC]);
}

std::string FormatPlanSpeed(double speedKmh)
{
    const double v = g_pUnits ? g_pUnits->SpeedFromKmh(speedKmh) : speedKmh;
    return pf::Format("%.1lf %s", v, g_speedUnitNames[SpeedUnit()]);
}

std::int32_t RoundSeconds(double seconds)
{
    return pf::RoundHalfAway(seconds);
}

std::string FormatLegTime(std::int32_t s)
{
    return pf::Format("%02dh %02dm", s / 3600, s / 60 - 60 * (s / 3600));
}

std::string FormatTotalTime(std::optional<std::int32_t> seconds)
{
    if (!seconds)
        return kInfiniteTotal;
    const std::int32_t s = *seconds;
    const std::int32_t days = s / 86400;
    return pf::Format("%dd %dh %dm", days, s / 3600 - 24 * days, s / 60 - 60 * (s / 3600));
}

std::string FormatEtaTime(std::time_t t)
{
    std::tm tm{};
    if (!LocalTime(t, tm))
        return kNotComputed;
    return pf::Format("%02d/%02d-%02d:%02d", tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min);
}

std::string FormatEta(std::optional<std::time_t> t)
{
    return t ? FormatEtaTime(*t) : std::string(kNeverEta);
}

std::string FormatStartTime(std::time_t t)
{
    std::tm tm{};
    if (!LocalTime(t, tm))
        return {};
    return pf::Format("%02d:%02d:%02d", tm.tm_hour, tm.tm_min, tm.tm_sec);
}

std::string FormatStartDate(std::time_t t)
{
    std::tm tm{};
    if (!LocalTime(t, tm))
        return {};
    int year = (tm.tm_year + 1900) % 100;
    if (year < 0)
        year += 100;
    return pf::Format("%02d/%02d/%02d", tm.tm_mon + 1, tm.tm_mday, year);
}

std::optional<std::time_t> ParseStartTime(std::string_view text, std::time_t storedStart)
{
    Tokens tokens(CharPrefix(text, 20));
    auto hoursToken = tokens.Next(":");
    auto minutesToken = tokens.Next(": ");
    if (!hoursToken || !minutesToken)
        return std::nullopt;

    // The hours are the number the token starts with; what follows it is not read ("7x" is 7).
    std::string_view hoursText = TrimBlanks(*hoursToken);
    const auto hours = TakeNumber(hoursText);
    if (!hours)
        return std::nullopt;

    // The minutes, and the seconds, may carry the A or P themselves ("7:05PM").
    std::string_view minutesText = *minutesToken;
    const auto minutes = TakeNumber(minutesText);
    if (!minutes)
        return std::nullopt;
    std::int32_t seconds = 0;
    char meridiem = 0;
    if (!minutesText.empty()) {
        meridiem = Meridiem(minutesText);
        if (!meridiem)
            return std::nullopt;
    } else if (auto third = tokens.Next(" ")) {
        std::string_view thirdText = *third;
        if (auto s = TakeNumber(thirdText)) {
            seconds = *s;
            if (!thirdText.empty())
                meridiem = Meridiem(thirdText);
            else if (auto fourth = tokens.Next(" "))
                meridiem = Meridiem(*fourth);
            else
                meridiem = '-';
            if (!meridiem)
                return std::nullopt;
        } else {
            meridiem = Meridiem(thirdText);
            if (!meridiem)
                return std::nullopt;
        }
    }

    // A leaves an hour past 12 as it is ("13:00 A" is 13:00); P after 12 is no time.
    std::int32_t h = *hours;
    if (meridiem == 'A' && h == 12)
        h = 0;
    else if (meridiem == 'P' && h > 12)
        return std::nullopt;
    else if (meridiem == 'P' && h < 12)
        h += 12;
    if (h < 0 || h > 23 || *minutes < 0 || *minutes >= 60 || seconds < 0 || seconds >= 60)
        return std::nullopt;

    std::tm tm{};
    if (!LocalTime(storedStart, tm))
        return std::nullopt;
    tm.tm_hour = h;
    tm.tm_min = *minutes;
    tm.tm_sec = seconds;
    return MakeLocal(tm);
}

std::optional<std::time_t> ParseStartDate(std::string_view text, std::time_t storedStart)
{
    // "%2d/%2d/%4d": each '/' must follow its field at once, as in a scanf pattern.
    int fields[3] = {0, 0, 0};
    int read = 0;
    static constexpr std::size_t kWidths[3] = {2, 2, 4};
    std::string_view rest = text;
    for (int i = 0; i < 3; ++i) {
        if (i > 0) {
            if (rest.empty() || rest.front() != '/')
                break;
            rest.remove_prefix(1);
        }
        const auto v = ScanDateField(rest, kWidths[i]);
        if (!v)
            break;
        fields[i] = *v;
        ++read;
    }
    if (read < 2)
        return std::nullopt;

    const int month = fields[0], day = fields[1];
    int year = fields[2];
    if (read == 2 || year < 100) {
        std::tm now{};
        if (!LocalTime(NavNowSeconds(), now))
            return std::nullopt;
        const int thisYear = now.tm_year + 1900;
        year = read == 2 ? thisYear : thisYear - thisYear % 100 + year;
    }
    if (year < 1900 || year > 2100 || month < 1 || month > 12 || day < 1 || day > DaysInMonth(month, year))
        return std::nullopt;

    std::tm tm{};
    if (!LocalTime(storedStart, tm))
        return std::nullopt;
    tm.tm_year = year - 1900;
    tm.tm_mon = month - 1;
    tm.tm_mday = day;
    return MakeLocal(tm);
}

std::optional<double> ReadPlannedSog(std::string_view text)
{
    const double v = pf::AtoF(CharPrefix(text, 20));
    static constexpr double kPerKmh[3] = {1.0, KM_TO_NM, KM_TO_MI};
    // The limit as the refusal shows it, to the tenth: its own figures pass.
    const double limit = std::round(kPlanMaxSpeedKmh * kPerKmh[SpeedUnit()] * 10) / 10;
    if (!(v >= 0 && v <= limit))
        return std::nullopt;
    return g_pUnits ? g_pUnits->SpeedToKmh(v) : v;
}
