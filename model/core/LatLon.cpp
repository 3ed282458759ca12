#include "model/core/LatLon.h"

#include <cmath>
#include <cstdint>

#include "platform/core/Archive.h"
#include "platform/core/Text.h"

namespace {

constexpr double kDegreesPerMinute = 0.016666666666666666;
constexpr double kDegreesPerSecond = 0.0002777777777777778;
constexpr double kTurnsPerDegree = 0.002777777777777778;

// Values whose whole degrees need more than six digits are no coordinate; they print as
// undefined rather than overflow the text's width.
constexpr double kLargestPrintable = 1e6;

// One field as degrees, minutes to the thousandth and hemisphere letter. The thousandths
// are truncated, with a margin far above the rounding error that parsing and storing a
// typed value leave (about 1e-8 thousandths), so "12 15.000 N" reads back as typed and
// 59.9999 minutes never shows as 60.
std::string FormatField(double value, int degreeDigits, char positive, char negative)
{
    if (value == LATLON_UNDEFINED || !std::isfinite(value) || std::fabs(value) >= kLargestPrintable)
        return "Undefined";
    char hemisphere = value >= 0 ? positive : negative; // -0.0 counts as positive
    double magnitude = std::fabs(value);
    double degrees = std::trunc(magnitude);
    double minutes = (magnitude - degrees) * 60.0;
    auto thousandths = std::int32_t(std::floor(minutes * 1000.0 + 1e-6));
    if (thousandths > 59999)
        thousandths = 59999;
    if (thousandths < 0)
        thousandths = 0;
    return pf::Format("%0*d %02d.%03d %c", degreeDigits, int(degrees), int(thousandths / 1000), int(thousandths % 1000), hemisphere);
}

// A cursor over the text with the few scanf conversions the position forms use:
// blanks are skipped before every field, as "%d %lf %c" does.
class Scanner {
public:
    explicit Scanner(std::string_view text) : text_(text) {}

    // A whole number that a blank must end: "12.5 N" is no degrees-and-minutes text
    // (a scanf would read it as 12 degrees 0.5 minutes).
    bool Int(std::int32_t& out, bool allowNegative)
    {
        SkipBlanks();
        if (!allowNegative && !text_.empty() && text_.front() == '-')
            return false;
        std::size_t used = pf::ScanInt(text_, out);
        text_.remove_prefix(used);
        return used > 0 && !text_.empty() && IsBlank(text_.front());
    }

    bool Double(double& out)
    {
        SkipBlanks();
        std::size_t used = pf::ScanDouble(text_, out);
        text_.remove_prefix(used);
        return used > 0 && std::isfinite(out);
    }

    bool Char(char& out)
    {
        SkipBlanks();
        if (text_.empty())
            return false;
        out = text_.front();
        text_.remove_prefix(1);
        return true;
    }

private:
    static bool IsBlank(char c)
    {
        return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
    }

    void SkipBlanks()
    {
        while (!text_.empty() && IsBlank(text_.front()))
            text_.remove_prefix(1);
    }

    std::string_view text_;
};

// Degrees and minutes ("12 30.5 N"), then degrees, whole minutes and seconds
// ("12 30 15.5 N"). Returns the unsigned magnitude and the letter. The degrees carry no
// minus sign: the hemisphere letter alone gives the sign ("-12 30 S" is refused rather
// than read as north). Blanks before the letter are optional ("12 30.5N").
bool ScanPosition(std::string_view text, double& magnitude, char& letter, const char letters[4])
{
    auto letterOk = [&](char c) { return c == letters[0] || c == letters[1] || c == letters[2] || c == letters[3]; };
    {
        Scanner s(text);
        std::int32_t degrees = 0;
        double minutes = 0;
        char c = 0;
        if (s.Int(degrees, false) && s.Double(minutes) && s.Char(c) && minutes >= 0 && minutes < 60 && letterOk(c)) {
            magnitude = degrees + minutes * kDegreesPerMinute;
            letter = c;
            return true;
        }
    }
    {
        Scanner s(text);
        std::int32_t degrees = 0;
        std::int32_t minutes = 0;
        double seconds = 0;
        char c = 0;
        if (s.Int(degrees, false) && s.Int(minutes, true) && s.Double(seconds) && s.Char(c) && minutes >= 0 &&
            minutes < 60 && seconds >= 0 && seconds < 60 && letterOk(c)) {
            magnitude = degrees + minutes * kDegreesPerMinute + seconds * kDegreesPerSecond;
            letter = c;
            return true;
        }
    }
    return false;
}

} // namespace

double ClampLatitude(double latitudeDeg)
{
    if (latitudeDeg > 90)
        return 90;
    if (latitudeDeg < -90)
        return -90;
    return latitudeDeg;
}

double WrapLongitude(double longitudeWestDeg)
{
    if (longitudeWestDeg > -180 && longitudeWestDeg < 180)
        return longitudeWestDeg;
    double turns = longitudeWestDeg * kTurnsPerDegree;
    double f = (turns - std::trunc(turns)) * 360.0;
    if (f < -180)
        return f + 360;
    if (f > 180)
        return f - 360;
    return f;
}

std::string LatLon::FormatLatitude() const
{
    if (IsUndefined())
        return "Undefined";
    return FormatField(latitude, 2, 'N', 'S');
}

std::string LatLon::FormatLongitude() const
{
    if (IsUndefined())
        return "Undefined";
    return FormatField(longitude, 3, 'W', 'E');
}

bool LatLon::ParseLatitude(std::string_view text)
{
    static constexpr char kLetters[4] = {'N', 'S', 'n', 's'};
    double magnitude = 0;
    char letter = 0;
    if (ScanPosition(text, magnitude, letter, kLetters)) {
        latitude = ClampLatitude(letter == 'S' || letter == 's' ? -magnitude : magnitude);
        return true;
    }
    if (text == "Undefined") {
        latitude = LATLON_UNDEFINED;
        return true;
    }
    return false;
}

bool LatLon::ParseLongitude(std::string_view text)
{
    static constexpr char kLetters[4] = {'E', 'W', 'e', 'w'};
    double magnitude = 0;
    char letter = 0;
    if (ScanPosition(text, magnitude, letter, kLetters)) {
        longitude = WrapLongitude(letter == 'E' || letter == 'e' ? -magnitude : magnitude);
        return true;
    }
    if (text == "Undefined") {
        longitude = LATLON_UNDEFINED;
        return true;
    }
    return false;
}

void LatLon::Serialize(pf::Archive& ar)
{
    if (ar.IsStoring()) {
        ar.WriteDouble(latitude);
        ar.WriteDouble(longitude);
        return;
    }
    double lat = ar.ReadDouble();
    double lon = ar.ReadDouble();
    latitude = std::isfinite(lat) ? lat : LATLON_UNDEFINED;
    longitude = std::isfinite(lon) ? lon : LATLON_UNDEFINED;
}

std::string PositionFormatMessage(bool latitude)
{
    std::string text = "Incorrect format for ";
    text += latitude ? "latitude" : "longitude";
    text += ". Format: DDD MM.MMM DIR or DDD MM SS.SS DIR. D is Degrees, M is Minutes, S is Seconds, DIR is "
            "Direction (N, S, E, W, as appropriate).\n\nPress OK to enter a new value or Cancel to use the old "
            "value and continue.";
    return text;
}
