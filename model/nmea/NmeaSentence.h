#pragma once
// One NMEA 0183 sentence as it arrives from a device: framing, address, fields and checksum,
// checked once here so that the decoders behind it can trust their input's shape. Pure code,
// any thread.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// Why a line was not taken as a sentence.
enum class NmeaReject : int {
    None = 0,
    Empty,         // nothing but blanks
    NoStart,       // no '$' or '!'
    TooLong,       // longer than kNmeaMaxSentenceLength
    BadCharacter,  // a control or non-ASCII byte, or a second start or checksum delimiter
    BadAddress,    // not a five-character upper-case address (or "P" and a proprietary one)
    NoChecksum,    // checksums are tested and the sentence has none
    BadChecksum,   // checksums are tested and it is malformed or does not match
    BadField,      // a decoder refused the fields: too few, or a malformed number or letter
};
inline constexpr int kNmeaRejectCount = 9;
const char* NmeaRejectName(NmeaReject reason);

// Devices send longer sentences than the standard's 82 characters (GSV with many
// satellites, proprietary data), so input takes any length up to this; a longer line is
// noise or two sentences run together.
inline constexpr std::size_t kNmeaMaxSentenceLength = 1024;

struct NmeaSentence {
    char start = '$';                 // '$' or '!' (encapsulated data)
    std::string talker;               // "GP"; "P" for a proprietary sentence
    std::string type;                 // "GGA"; for a proprietary sentence the rest of its address
    // fields[0] is the address ("GPGGA"), so that fields[i] is data field i as the
    // standard numbers them.
    std::vector<std::string> fields;
    std::string text;                 // the sentence from its start character to the end of its
                                      // checksum, without line end: what a repeater copies
    bool hasChecksum = false;         // a well-formed "*hh" was present
    bool checksumMatches = false;

    bool IsProprietary() const { return talker == "P"; }
    // Field i, or an empty text past the last field.
    std::string_view Field(std::size_t i) const;
};

struct NmeaParseResult {
    NmeaReject reject = NmeaReject::None;
    NmeaSentence sentence;            // valid only when reject is None
};

// Parses one line (its line end and trailing blanks ignored; bytes before the first '$' or
// '!' are line noise and dropped). With testChecksum, a sentence without a checksum or with a
// wrong one is refused; without it, both are taken.
NmeaParseResult ParseNmeaSentence(std::string_view line, bool testChecksum);

// The exclusive-or of the bytes, as two upper-case hexadecimal digits go after '*'.
std::uint8_t NmeaChecksum(std::string_view body);

// A field read as a number, an angle or a position. Each reader gives nothing for an empty
// field; a field that is present but malformed also gives nothing and sets `malformed`, so
// that a decoder can refuse the whole sentence.
class NmeaFieldReader {
public:
    explicit NmeaFieldReader(const NmeaSentence& sentence) : s_(sentence) {}

    // A decimal number: an optional '-', digits with at most one '.', at least one digit.
    // Never "nan", "inf", an exponent or hexadecimal.
    std::optional<double> Number(std::size_t i);
    // A number that may not be negative.
    std::optional<double> NonNegative(std::size_t i);
    // An angle in degrees, 0 to 360 (360 read as 0).
    std::optional<double> Angle(std::size_t i);
    // The single letter of field i ('\0' when empty); more than one character is malformed.
    char Letter(std::size_t i);
    // "ddmm.mmmm" with 'N'/'S' in field i + 1: degrees, north positive.
    std::optional<double> Latitude(std::size_t i);
    // "dddmm.mmmm" with 'E'/'W' in field i + 1: degrees, WEST positive.
    std::optional<double> LongitudeWest(std::size_t i);

    bool Malformed() const { return malformed_; }
    void MarkMalformed() { malformed_ = true; }

private:
    std::optional<double> DegreesMinutes(std::size_t i, double maxDegrees);

    const NmeaSentence& s_;
    bool malformed_ = false;
};
