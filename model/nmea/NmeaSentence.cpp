/*
 * Turns a raw line into a checked sentence, then reads its fields as numbers, letters and
 * positions. Parsing works from the outside in: trim, start character, length, bytes, checksum,
 * fields, address; the first failure ends it with its reason. NmeaFieldReader works on the parsed
 * sentence through a reference, so the sentence must outlive it. Its malformed flag is never
 * cleared here, so a decoder can read several fields and ask once at the end.
 */
#include "model/nmea/NmeaSentence.h"

#include "platform/core/Text.h"

#include <cmath>

namespace {

bool IsUpperAlnum(char c)
{
    return (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
}

int HexDigit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    return -1;
}

// "GPGGA" passes by its length of five. An address starting with 'P' needs only one more
// character, and "P" alone fails.
bool ValidAddress(std::string_view address)
{
    if (address.empty() || address.size() > 10)
        return false;
    for (char c : address)
        if (!IsUpperAlnum(c))
            return false;
    // Proprietary sentences carry a manufacturer code and their own type after 'P'.
    return address.front() == 'P' ? address.size() >= 2 : address.size() == 5;
}

} // namespace

const char* NmeaRejectName(NmeaReject reason)
{
    switch (reason) {
    case NmeaReject::None: return "taken";
    case NmeaReject::Empty: return "empty";
    case NmeaReject::NoStart: return "no start";
    case NmeaReject::TooLong: return "too long";
    case NmeaReject::BadCharacter: return "bad character";
    case NmeaReject::BadAddress: return "bad address";
    case NmeaReject::NoChecksum: return "no checksum";
    case NmeaReject::BadChecksum: return "bad checksum";
    case NmeaReject::BadField: return "bad field";
    }
    // Reached only by a value outside the enumeration, such as one cast from an integer.
    return "?";
}

// The view points into the stored field, so it must not be kept after the sentence changes or goes
// away.
std::string_view NmeaSentence::Field(std::size_t i) const
{
    return i < fields.size() ? std::string_view(fields[i]) : std::string_view();
}

// The caller passes the text between the start character and '*', both left out. "AB" gives 0x41 ^
// 0x42 = 0x03.
std::uint8_t NmeaChecksum(std::string_view body)
{
    std::uint8_t sum = 0;
    for (char c : body)
        sum ^= static_cast<std::uint8_t>(c);
    return sum;
}

NmeaParseResult ParseNmeaSentence(std::string_view line, bool testChecksum)
{
    NmeaParseResult result;
    while (!line.empty() && (line.back() == '\r' || line.back() == '\n' || line.back() == ' ' || line.back() == '\t'))
        line.remove_suffix(1);
    if (line.find_first_not_of(" \t\r\n") == std::string_view::npos) {
        result.reject = NmeaReject::Empty;
        return result;
    }
    std::size_t start = line.find_first_of("$!");
    if (start == std::string_view::npos) {
        result.reject = NmeaReject::NoStart;
        return result;
    }
    std::string_view text = line.substr(start);
    // Measured from the start character, so line noise dropped before it does not count towards
    // the limit.
    if (text.size() > kNmeaMaxSentenceLength) {
        result.reject = NmeaReject::TooLong;
        return result;
    }

    std::size_t star = std::string_view::npos;
    // Runs over the checksum digits too, and starts at 1 because the start character itself would
    // be refused. After it the text is printable ASCII with at most one '*', which the split below
    // relies on.
    for (std::size_t i = 1; i < text.size(); ++i) {
        char c = text[i];
        if (static_cast<unsigned char>(c) < 0x20 || static_cast<unsigned char>(c) > 0x7E || c == '$' || c == '!') {
            result.reject = NmeaReject::BadCharacter;
            return result;
        }
        if (c == '*') {
            if (star != std::string_view::npos) {
                result.reject = NmeaReject::BadCharacter;
                return result;
            }
            star = i;
        }
    }

    NmeaSentence& s = result.sentence;
    // The second argument is a length: in "$GPGLL*hh" the star is at 6, and 5 characters from
    // index 1 give "GPGLL".
    std::string_view body = text.substr(1, star == std::string_view::npos ? std::string_view::npos : star - 1);
    if (star != std::string_view::npos) {
        std::string_view hex = text.substr(star + 1);
        int hi = hex.size() == 2 ? HexDigit(hex[0]) : -1;
        int lo = hex.size() == 2 ? HexDigit(hex[1]) : -1;
        // Both flags stay false unless there are exactly two hexadecimal digits, so the single
        // test of checksumMatches below refuses a malformed checksum as well as a wrong one.
        if (hi >= 0 && lo >= 0) {
            s.hasChecksum = true;
            s.checksumMatches = std::uint8_t(hi * 16 + lo) == NmeaChecksum(body);
        }
        if (testChecksum && !s.checksumMatches) {
            result.reject = NmeaReject::BadChecksum;
            return result;
        }
    } else if (testChecksum) {
        result.reject = NmeaReject::NoChecksum;
        return result;
    }

    std::size_t from = 0;
    // Empty fields are kept, so that later fields hold their numbers: "GPGGA,,5" gives "GPGGA", ""
    // and "5". At least one field is stored even for an empty body, so front() below has an
    // element.
    for (;;) {
        std::size_t comma = body.find(',', from);
        s.fields.emplace_back(body.substr(from, comma == std::string_view::npos ? std::string_view::npos : comma - from));
        if (comma == std::string_view::npos)
            break;
        from = comma + 1;
    }
    const std::string& address = s.fields.front();
    // The address refers into s.fields, so it must not be read once the sentence has been reset.
    if (!ValidAddress(address)) {
        result.reject = NmeaReject::BadAddress;
        result.sentence = {};
        return result;
    }
    s.start = text.front();
    if (address.front() == 'P') {
        s.talker = "P";
        s.type = address.substr(1);
    } else {
        s.talker = address.substr(0, 2);
        s.type = address.substr(2);
    }
    // A malformed checksum taken without testing is not part of what a repeater copies on.
    s.text = std::string(s.hasChecksum || star == std::string_view::npos ? text : text.substr(0, star));
    return result;
}

// The shape is checked before the conversion, so what pf::ParseDouble might accept beyond plain
// decimals does not matter. "-" and "." fail for want of a digit, "1.2.3" at its second point, and
// "+5" at its sign.
std::optional<double> NmeaFieldReader::Number(std::size_t i)
{
    std::string_view f = s_.Field(i);
    if (f.empty())
        return std::nullopt;
    std::size_t k = 0;
    if (f[0] == '-')
        k = 1;
    int digits = 0;
    int points = 0;
    for (; k < f.size(); ++k) {
        if (f[k] >= '0' && f[k] <= '9')
            ++digits;
        else if (f[k] == '.' && ++points == 1)
            continue;
        else
            digits = -1000;
    }
    std::optional<double> v;
    if (digits > 0)
        v = pf::ParseDouble(f);
    if (!v)
        malformed_ = true;
    return v;
}

std::optional<double> NmeaFieldReader::NonNegative(std::size_t i)
{
    std::optional<double> v = Number(i);
    if (v && *v < 0) {
        malformed_ = true;
        return std::nullopt;
    }
    return v;
}

std::optional<double> NmeaFieldReader::Angle(std::size_t i)
{
    std::optional<double> v = Number(i);
    if (v && (*v < 0 || *v > 360)) {
        malformed_ = true;
        return std::nullopt;
    }
    // Done after the range check, so 360 is accepted and yet callers get one value for north.
    if (v && *v == 360)
        v = 0.0;
    return v;
}

// Only the length is checked: "5" comes back as '5', and the caller compares the result with the
// letters it knows.
char NmeaFieldReader::Letter(std::size_t i)
{
    std::string_view f = s_.Field(i);
    if (f.size() > 1) {
        malformed_ = true;
        return '\0';
    }
    return f.empty() ? '\0' : f[0];
}

// "4807.038" splits into degrees "48" and minutes "07.038", giving 48 + 7.038 / 60 = 48.1173.
std::optional<double> NmeaFieldReader::DegreesMinutes(std::size_t i, double maxDegrees)
{
    std::string_view f = s_.Field(i);
    if (f.empty())
        return std::nullopt;
    // Whole degrees are the digits before the last two of the integer part; the rest are
    // minutes. Split in the text, so that no binary rounding moves a degree boundary.
    std::size_t point = f.find('.');
    std::string_view whole = f.substr(0, point);
    // Two digits are minutes alone, so "30.5" is half a degree and a bit; five are three of
    // degrees and two of minutes.
    bool ok = whole.size() >= 2 && whole.size() <= 5;
    for (char c : whole)
        ok = ok && c >= '0' && c <= '9';
    std::optional<double> minutes;
    if (ok) {
        std::string minutesText(whole.substr(whole.size() - 2));
        if (point != std::string_view::npos)
            minutesText += f.substr(point);
        std::string_view mt = minutesText;
        // With a fraction, index 2 is the decimal point, so the check starts at 3 and a second
        // point or an exponent is refused.
        bool digitsOnly = mt.size() == 2 || mt.find_first_not_of("0123456789", 3) == std::string_view::npos;
        if (digitsOnly)
            minutes = pf::ParseDouble(mt);
    }
    // Minutes of 60 or more are refused, not carried: "4860.0" does not become 49 degrees.
    if (!minutes || *minutes >= 60) {
        malformed_ = true;
        return std::nullopt;
    }
    double degrees = 0;
    for (char c : whole.substr(0, whole.size() - 2))
        degrees = degrees * 10 + (c - '0');
    double value = degrees + *minutes / 60.0;
    // Compared with the minutes included: with a limit of 90, "9000.0" passes and "9000.1" does
    // not.
    if (value > maxDegrees) {
        malformed_ = true;
        return std::nullopt;
    }
    return value;
}

// The letter is read even when the number is missing, so an overlong hemisphere field still marks
// the sentence malformed. A number without 'N' or 'S' is malformed too, since its sign would be
// unknown; lower case is not taken.
std::optional<double> NmeaFieldReader::Latitude(std::size_t i)
{
    std::optional<double> v = DegreesMinutes(i, 90);
    char hemisphere = Letter(i + 1);
    if (!v)
        return std::nullopt;
    if (hemisphere == 'N')
        return *v;
    if (hemisphere == 'S')
        return -*v;
    malformed_ = true;
    return std::nullopt;
}

// Same steps as Latitude, with the sign turned for the program's west-positive longitudes:
// "01130.0" with 'E' gives -11.5.
std::optional<double> NmeaFieldReader::LongitudeWest(std::size_t i)
{
    std::optional<double> v = DegreesMinutes(i, 180);
    char hemisphere = Letter(i + 1);
    if (!v)
        return std::nullopt;
    if (hemisphere == 'W')
        return *v;
    if (hemisphere == 'E')
        return -*v;
    malformed_ = true;
    return std::nullopt;
}
