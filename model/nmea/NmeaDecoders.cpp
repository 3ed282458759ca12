#include "model/nmea/NmeaDecoders.h"

#include "model/core/UnitSettings.h"

#include <array>
#include <cmath>

namespace {

constexpr double kKnotInKmh = NM_IN_KM;         // 1 knot = 1.852 km/h
constexpr double kMetrePerSecondInKmh = 3.6;
constexpr double kMphInKmh = MI_IN_KM;

// A unit letter beside a value: empty is taken (older devices leave it out), any other
// letter than the expected one is malformed, so that a value never goes in the wrong unit.
void ExpectLetter(NmeaFieldReader& r, std::size_t i, char expected)
{
    char c = r.Letter(i);
    if (c != '\0' && c != expected)
        r.MarkMalformed();
}

std::optional<double> Scaled(std::optional<double> v, double factor)
{
    if (v)
        *v *= factor;
    return v;
}

// Position in fields i..i+3; both halves or neither, or the sentence is malformed.
std::optional<LatLon> Position(NmeaFieldReader& r, const NmeaSentence& s, std::size_t i)
{
    std::optional<double> lat = r.Latitude(i);
    std::optional<double> lon = r.LongitudeWest(i + 2);
    if (lat && lon)
        return LatLon(*lat, *lon);
    if (lat || lon || !s.Field(i).empty() || !s.Field(i + 2).empty())
        r.MarkMalformed();
    return std::nullopt;
}

// 'A' valid, 'V' void; anything else malformed. An absent status (older sentences) is valid.
bool StatusValid(NmeaFieldReader& r, std::size_t i)
{
    char c = r.Letter(i);
    if (c == 'V')
        return false;
    if (c != 'A' && c != '\0')
        r.MarkMalformed();
    return true;
}

// The mode indicator of NMEA 2.3 and later: 'N' is "data not valid", 'S' a receiver in its
// simulation (demonstration) mode, whose positions and motion are invented.
bool ModeLetterValid(char mode)
{
    return mode != 'N' && mode != 'S';
}

bool ModeValid(NmeaFieldReader& r, std::size_t i)
{
    return ModeLetterValid(r.Letter(i));
}

// A magnetic variation or deviation: degrees and a side letter. More than 180 degrees to
// either side is no variation (the boat's own is kept within -180 to 180), and a device's
// absurd value would otherwise become the boat's variation in every later conversion.
std::optional<double> Variation(NmeaFieldReader& r, std::size_t i)
{
    std::optional<double> v = r.NonNegative(i);
    char side = r.Letter(i + 1);
    if (v && *v > 180) {
        r.MarkMalformed();
        return std::nullopt;
    }
    if (!v)
        return std::nullopt;
    if (side == 'E')
        return *v;
    if (side == 'W')
        return -*v;
    r.MarkMalformed();
    return std::nullopt;
}

// Position, speed and course of RMC and RMA (their fields differ only in between).
void PositionSpeedCourse(NmeaFieldReader& r, const NmeaSentence& s, NmeaReadings& out, bool valid,
                         std::size_t positionAt, std::size_t speedAt, std::size_t variationAt)
{
    std::optional<LatLon> fix = Position(r, s, positionAt);
    std::optional<double> sog = Scaled(r.NonNegative(speedAt), kKnotInKmh);
    std::optional<double> cog = r.Angle(speedAt + 1);
    std::optional<double> variation = Variation(r, variationAt);
    if (!valid) {
        out.voidFix = true;
        return;
    }
    out.fix = fix;
    out.sogKmh = sog;
    out.cogTrueDeg = cog;
    out.variationDeg = variation;
}

constexpr double kGgaQualitySimulated = 8;

void DecodeGga(NmeaFieldReader& r, const NmeaSentence& s, NmeaReadings& out)
{
    std::optional<LatLon> fix = Position(r, s, 2);
    std::optional<double> quality = r.NonNegative(6);
    // The range first: converting a number past int's range (a noisy field of twenty
    // digits) to int is undefined.
    if (quality && (*quality > 8 || *quality != std::floor(*quality)))
        r.MarkMalformed();
    // Quality 0 is no fix; 8 is the receiver's simulation mode (a demonstration track).
    if (!quality || *quality == 0 || *quality == kGgaQualitySimulated) {
        out.voidFix = true;
        return;
    }
    out.fix = fix;
}

void DecodeGll(NmeaFieldReader& r, const NmeaSentence& s, NmeaReadings& out)
{
    std::optional<LatLon> fix = Position(r, s, 1);
    bool valid = StatusValid(r, 6);
    valid = ModeValid(r, 7) && valid;
    if (!valid) {
        out.voidFix = true;
        return;
    }
    out.fix = fix;
}

void DecodeGns(NmeaFieldReader& r, const NmeaSentence& s, NmeaReadings& out)
{
    std::optional<LatLon> fix = Position(r, s, 2);
    // One mode letter per satellite system; valid when any system gives a real fix.
    std::string_view mode = s.Field(6);
    bool valid = false;
    for (char c : mode)
        valid = valid || ModeLetterValid(c);
    if (r.Letter(13) == 'V')
        valid = false;
    if (!valid) {
        out.voidFix = true;
        return;
    }
    out.fix = fix;
}

void DecodeRmc(NmeaFieldReader& r, const NmeaSentence& s, NmeaReadings& out)
{
    bool valid = StatusValid(r, 2) && r.Letter(2) == 'A';
    valid = ModeValid(r, 12) && valid;
    PositionSpeedCourse(r, s, out, valid, 3, 7, 10);
}

void DecodeRma(NmeaFieldReader& r, const NmeaSentence& s, NmeaReadings& out)
{
    bool valid = StatusValid(r, 1) && r.Letter(1) == 'A';
    valid = ModeValid(r, 12) && valid;
    PositionSpeedCourse(r, s, out, valid, 2, 8, 10);
}

void DecodeVtg(NmeaFieldReader& r, const NmeaSentence& s, NmeaReadings& out)
{
    std::optional<double> cogTrue, cogMagnetic, knots, kmh;
    bool valid = true;
    if (s.fields.size() == 5) {
        // The oldest form: four values without unit letters.
        cogTrue = r.Angle(1);
        cogMagnetic = r.Angle(2);
        knots = r.NonNegative(3);
        kmh = r.NonNegative(4);
    } else {
        if (s.fields.size() < 9)
            r.MarkMalformed();
        cogTrue = r.Angle(1);
        ExpectLetter(r, 2, 'T');
        cogMagnetic = r.Angle(3);
        ExpectLetter(r, 4, 'M');
        knots = r.NonNegative(5);
        ExpectLetter(r, 6, 'N');
        kmh = r.NonNegative(7);
        ExpectLetter(r, 8, 'K');
        valid = ModeValid(r, 9);
    }
    if (!valid)
        return;
    out.cogTrueDeg = cogTrue;
    out.cogMagneticDeg = cogMagnetic;
    out.sogKmh = knots ? Scaled(knots, kKnotInKmh) : kmh;
}

void DecodeHdg(NmeaFieldReader& r, const NmeaSentence&, NmeaReadings& out)
{
    std::optional<double> sensor = r.Angle(1);
    std::optional<double> deviation = Variation(r, 2);
    out.variationDeg = Variation(r, 4);
    if (sensor) {
        out.headingMagneticDeg = WrapDegrees360(*sensor + deviation.value_or(0.0));
    }
}

void DecodeHdt(NmeaFieldReader& r, const NmeaSentence&, NmeaReadings& out)
{
    out.headingTrueDeg = r.Angle(1);
    ExpectLetter(r, 2, 'T');
}

void DecodeHdm(NmeaFieldReader& r, const NmeaSentence&, NmeaReadings& out)
{
    out.headingMagneticDeg = r.Angle(1);
    ExpectLetter(r, 2, 'M');
}

void DecodeVhw(NmeaFieldReader& r, const NmeaSentence&, NmeaReadings& out)
{
    // The headings of VHW are left to the heading sentences: this is the log's sentence.
    r.Angle(1);
    ExpectLetter(r, 2, 'T');
    r.Angle(3);
    ExpectLetter(r, 4, 'M');
    std::optional<double> knots = r.NonNegative(5);
    ExpectLetter(r, 6, 'N');
    std::optional<double> kmh = r.NonNegative(7);
    ExpectLetter(r, 8, 'K');
    out.stwKmh = knots ? Scaled(knots, kKnotInKmh) : kmh;
}

void DecodeDbt(NmeaFieldReader& r, const NmeaSentence&, NmeaReadings& out)
{
    std::optional<double> feet = r.NonNegative(1);
    ExpectLetter(r, 2, 'f');
    std::optional<double> metres = r.NonNegative(3);
    ExpectLetter(r, 4, 'M');
    std::optional<double> fathoms = r.NonNegative(5);
    ExpectLetter(r, 6, 'F');
    if (metres)
        out.depthM = metres;
    else if (feet)
        out.depthM = *feet * FT_IN_M;
    else if (fathoms)
        out.depthM = *fathoms * FATHOM_IN_M;
}

void DecodeDpt(NmeaFieldReader& r, const NmeaSentence&, NmeaReadings& out)
{
    // Depth below the transducer; the offset to the waterline or keel is not applied,
    // since the boat's item is the depth below the transducer.
    out.depthM = r.NonNegative(1);
    r.Number(2);
    r.NonNegative(3);
}

std::optional<double> WindSpeed(NmeaFieldReader& r, std::size_t i)
{
    std::optional<double> v = r.NonNegative(i);
    switch (r.Letter(i + 1)) {
    case 'K': return v;
    case 'M': return Scaled(v, kMetrePerSecondInKmh);
    case 'N': return Scaled(v, kKnotInKmh);
    case 'S': return Scaled(v, kMphInKmh);
    default:
        if (v)
            r.MarkMalformed();
        return std::nullopt;
    }
}

void DecodeMwv(NmeaFieldReader& r, const NmeaSentence&, NmeaReadings& out)
{
    std::optional<double> angle = r.Angle(1);
    char reference = r.Letter(2);
    std::optional<double> speed = WindSpeed(r, 3);
    if (!StatusValid(r, 5))
        return;
    if (reference == 'R') {
        out.apparentWindAngleDeg = angle;
        out.apparentWindSpeedKmh = speed;
    } else if (reference == 'T') {
        out.trueWindAngleDeg = angle;
        out.trueWindSpeedKmh = speed;
    } else {
        r.MarkMalformed();
    }
}

void DecodeMwd(NmeaFieldReader& r, const NmeaSentence&, NmeaReadings& out)
{
    out.trueWindDirectionTrueDeg = r.Angle(1);
    ExpectLetter(r, 2, 'T');
    out.trueWindDirectionMagneticDeg = r.Angle(3);
    ExpectLetter(r, 4, 'M');
    std::optional<double> knots = r.NonNegative(5);
    ExpectLetter(r, 6, 'N');
    std::optional<double> metresPerSecond = r.NonNegative(7);
    ExpectLetter(r, 8, 'M');
    out.trueWindSpeedKmh = knots ? Scaled(knots, kKnotInKmh) : Scaled(metresPerSecond, kMetrePerSecondInKmh);
}

struct DecoderRow {
    std::string_view type;
    std::size_t minFields;   // data fields the sentence must have (the address not counted)
    void (*decode)(NmeaFieldReader&, const NmeaSentence&, NmeaReadings&);
};

constexpr std::array<DecoderRow, 14> kDecoders = {{
    {"DBT", 4, DecodeDbt},
    {"DPT", 1, DecodeDpt},
    {"GGA", 6, DecodeGga},
    {"GLL", 4, DecodeGll},
    {"GNS", 6, DecodeGns},
    {"HDG", 1, DecodeHdg},
    {"HDM", 1, DecodeHdm},
    {"HDT", 1, DecodeHdt},
    {"MWD", 8, DecodeMwd},
    {"MWV", 4, DecodeMwv},
    {"RMA", 9, DecodeRma},
    {"RMC", 9, DecodeRmc},
    {"VHW", 8, DecodeVhw},
    {"VTG", 4, DecodeVtg},
}};

} // namespace

double WrapDegrees360(double deg)
{
    // fmod is exact; one addition brings a negative remainder round, and a tiny negative
    // one that rounds up to 360 is north.
    double r = std::fmod(deg, 360.0);
    if (r < 0)
        r += 360.0;
    return r >= 360.0 ? 0.0 : r;
}

bool NmeaReadings::Empty() const
{
    return !fix && !cogTrueDeg && !cogMagneticDeg && !sogKmh && !headingTrueDeg && !headingMagneticDeg && !stwKmh &&
           !depthM && !variationDeg && !apparentWindAngleDeg && !apparentWindSpeedKmh && !trueWindAngleDeg &&
           !trueWindDirectionTrueDeg && !trueWindDirectionMagneticDeg && !trueWindSpeedKmh;
}

NmeaDecode DecodeNmeaSentence(const NmeaSentence& sentence, NmeaReadings& readings)
{
    readings = {};
    if (sentence.IsProprietary())
        return NmeaDecode::NotRead;
    for (const DecoderRow& row : kDecoders) {
        if (row.type != sentence.type)
            continue;
        if (sentence.fields.size() < row.minFields + 1)
            return NmeaDecode::Malformed;
        NmeaFieldReader reader(sentence);
        row.decode(reader, sentence, readings);
        if (reader.Malformed()) {
            readings = {};
            return NmeaDecode::Malformed;
        }
        return NmeaDecode::Read;
    }
    return NmeaDecode::NotRead;
}

std::string_view NmeaDecodedTypes()
{
    return "DBT DPT GGA GLL GNS HDG HDM HDT MWD MWV RMA RMC VHW VTG";
}
