/*
 * Turns numbers, names and times into NMEA field text and joins fields into a finished sentence
 * with its checksum. The functions keep no state between calls. Position magnitudes and hemisphere
 * letters come from separate functions, so a caller must pass the same signed value to both.
 * BuildNmeaSentence inserts field text as given; names need SanitiseNmeaName first, or a comma in
 * one would shift the fields after it.
 */
#include "model/nmea/NmeaOutput.h"

#include "model/nmea/NmeaSentence.h"
#include "platform/core/Text.h"

#include <cmath>
#include <ctime>

namespace {

// Degrees and minutes to the ten-thousandth, rounded once in whole units so that 59.99995
// minutes carry into the next degree instead of printing "60.0000".
std::string DegreesMinutes(double deg, int degreeDigits)
{
    // A unit is 1/10000 minute, 600000 to the degree: 12.5 becomes 7500000, so 12 degrees and rest
    // 300000, printed "1230.0000". The sign is dropped here.
    const auto units = std::int64_t(std::llround(std::fabs(deg) * 60.0 * 10000.0));
    const std::int64_t wholeDegrees = units / 600000;
    const std::int64_t rest = units % 600000;
    return pf::Format("%0*lld%02lld.%04lld", degreeDigits, static_cast<long long>(wholeDegrees),
                      static_cast<long long>(rest / 10000), static_cast<long long>(rest % 10000));
}

} // namespace

std::string BuildNmeaSentence(std::string_view talker, std::string_view type, std::vector<NmeaOutField> fields)
{
    auto length = [&] {
        std::size_t n = 1 + talker.size() + type.size() + 3 + 2; // "$", address, "*hh", "\r\n"
        for (const NmeaOutField& f : fields)
            n += 1 + f.text.size();
        return n;
    };
    // Each pass removes one byte, so n falls in step with the real length without being recounted.
    for (std::size_t n = length(); n > kNmeaMaxOutputLength; --n) {
        // The longest name loses its last byte; on a tie, the first does. Names of 12 and 9 bytes
        // that are 4 over end as 8 and 9.
        NmeaOutField* longest = nullptr;
        for (NmeaOutField& f : fields)
            if (f.isName && !f.text.empty() && (!longest || f.text.size() > longest->text.size()))
                longest = &f;
        // With no name left to shorten the sentence goes out over the limit, as other fields are
        // never cut.
        if (!longest)
            break;
        longest->text.pop_back();
    }
    std::string body;
    body.append(talker).append(type);
    for (const NmeaOutField& f : fields)
        body.append(",").append(f.text);
    // The checksum covers the address and fields, without "$" and "*".
    return "$" + body + pf::Format("*%02X\r\n", unsigned(NmeaChecksum(body)));
}

std::string SanitiseNmeaName(std::string_view name)
{
    std::string out;
    for (std::size_t i = 0; i < name.size();) {
        const auto c = static_cast<unsigned char>(name[i]);
        if (c >= 0x80) {
            // One replacement for the whole UTF-8 sequence (or for a stray byte).
            std::size_t len = c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : c >= 0xC0 ? 2 : 1;
            std::size_t k = 1;
            // Stops at the first byte that is not a continuation, so a cut-off sequence does not
            // swallow the ordinary character after it.
            while (k < len && i + k < name.size() && (static_cast<unsigned char>(name[i + k]) & 0xC0) == 0x80)
                ++k;
            out += '_';
            i += k;
            continue;
        }
        bool reserved = c < 0x20 || c > 0x7E || c == '$' || c == '*' || c == ',' || c == '!' || c == '\\' ||
                        c == '^' || c == '~';
        out += reserved ? '_' : char(c);
        ++i;
    }
    std::size_t first = out.find_first_not_of(' ');
    // A name of nothing but spaces becomes empty.
    if (first == std::string::npos)
        return {};
    std::size_t last = out.find_last_not_of(' ');
    return out.substr(first, last - first + 1);
}

std::string NmeaLatitude(double latitudeDeg)
{
    return DegreesMinutes(latitudeDeg, 2);
}

std::string NmeaLatitudeHemisphere(double latitudeDeg)
{
    return latitudeDeg < 0 ? "S" : "N";
}

std::string NmeaLongitude(double longitudeWestDeg)
{
    return DegreesMinutes(longitudeWestDeg, 3);
}

std::string NmeaLongitudeHemisphere(double longitudeWestDeg)
{
    // Longitude is positive to the west here, so zero yields "W".
    return longitudeWestDeg < 0 ? "E" : "W";
}

std::string NmeaAngle(double deg)
{
    // Rounding comes before the wrap: 359.96 becomes 3600 tenths, then 0, and prints "0.0" instead
    // of "360.0".
    auto tenths = std::int64_t(std::llround(deg * 10.0)) % 3600;
    if (tenths < 0)
        tenths += 3600;
    return pf::Format("%lld.%lld", static_cast<long long>(tenths / 10), static_cast<long long>(tenths % 10));
}

std::string NmeaDecimal(double value, int places)
{
    // The sign is checked on the rounded text: -0.0004 at three places loses it, -0.0006 prints
    // "-0.001".
    std::string s = pf::Format("%.*f", places, value);
    // "-0.000" says nothing a receiver should act on.
    if (s.front() == '-' && s.find_first_not_of("-0.") == std::string::npos)
        s.erase(0, 1);
    return s;
}

std::string NmeaUtcTime(std::int64_t utcMs)
{
    // Rounds down before 1970 too: -1 ms gives second -1 and ms 999, where plain division would
    // leave ms negative.
    const std::time_t seconds = std::time_t(utcMs >= 0 ? utcMs / 1000 : (utcMs - 999) / 1000);
    const auto ms = int(utcMs - std::int64_t(seconds) * 1000);
    std::tm tm{};
    gmtime_r(&seconds, &tm);
    // Hundredths are truncated, so 999 ms prints "99" and cannot overflow to "100".
    return pf::Format("%02d%02d%02d.%02d", tm.tm_hour, tm.tm_min, tm.tm_sec, ms / 10);
}

std::string NmeaUtcDate(std::int64_t utcMs)
{
    // Rounded down exactly as in NmeaUtcTime, so date and time agree around midnight.
    const std::time_t seconds = std::time_t(utcMs >= 0 ? utcMs / 1000 : (utcMs - 999) / 1000);
    std::tm tm{};
    gmtime_r(&seconds, &tm);
    return pf::Format("%02d%02d%02d", tm.tm_mday, tm.tm_mon + 1, tm.tm_year % 100);
}
