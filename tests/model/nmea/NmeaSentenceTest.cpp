// The sentence parser and its field readers.
#include "model/nmea/NmeaSentence.h"
#include "tests/model/nmea/NmeaFakeBoat.h"

#include <cmath>
#include <string>

#include <gtest/gtest.h>

using nmea_test::WithChecksum;

namespace {

// The checksum digits in lower case.
std::string LowerChecksum(std::string s)
{
    // The loop starts at the star, so the address keeps its capitals, which the parser demands.
    // Without a star find() gives npos, which is no smaller than the size, and the text comes back
    // unchanged.
    for (std::size_t i = s.find('*'); i < s.size(); ++i)
        if (s[i] >= 'A' && s[i] <= 'F')
            s[i] = char(s[i] - 'A' + 'a');
    return s;
}

} // namespace

// Each row is parsed with checksum testing on and compared part by part. The rows differ in what
// shapes or surrounds the sentence: a line ending, a trailing comma, a one-letter talker, a '!'
// start, bytes ahead of the start.
TEST(NmeaSentence, SplitsAddressAndFieldsOfRealSentences)
{
    struct Case {
        const char* line;
        char start;
        const char* talker;
        const char* type;
        std::size_t fields;      // the address included
        std::size_t probe;       // one field to look at
        const char* probeText;
    };
    // A comma begins another field even with nothing after it: "SDDPT,5.3,0.4," gives the address,
    // two numbers and an empty field 3, four in all. PGRME splits into talker "P" and type "GRME",
    // where the other addresses give two letters and three.
    const Case cases[] = {
        {"$GPGGA,094736,5251.0094,N,00518.8172,E,1,12,0.60,-4,M,46.8,M,,*4B\r\n", '$', "GP", "GGA", 15, 6, "1"},
        {"$SDDPT,5.3,0.4,*79", '$', "SD", "DPT", 4, 3, ""},
        {"$INVTG,77.5,T,93.3,M,5.2,N,9.7,K*5B", '$', "IN", "VTG", 9, 7, "9.7"},
        {"$PGRME,15.0,M,22.5,M,27.0,M*1A", '$', "P", "GRME", 7, 1, "15.0"},
        {"!AIVDM,1,1,,B,15M67FC000G?ufbE`FepT@3n00Sa,0*5C", '!', "AI", "VDM", 7, 5, "15M67FC000G?ufbE`FepT@3n00Sa"},
        {"noise\x01\xff$ECGLL,5119.881,N,00125.169,E,164326,A,D*52", '$', "EC", "GLL", 8, 7, "D"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        NmeaParseResult r = ParseNmeaSentence(c.line, true);
        ASSERT_EQ(r.reject, NmeaReject::None) << NmeaRejectName(r.reject);
        EXPECT_EQ(r.sentence.start, c.start);
        EXPECT_EQ(r.sentence.talker, c.talker);
        EXPECT_EQ(r.sentence.type, c.type);
        EXPECT_EQ(r.sentence.fields.size(), c.fields);
        EXPECT_EQ(r.sentence.Field(c.probe), c.probeText);
        EXPECT_TRUE(r.sentence.hasChecksum);
        EXPECT_TRUE(r.sentence.checksumMatches);
        // The kept text begins at the start character, so in the last row "noise" and the two
        // bytes after it are gone. The first row ends in CR LF, and its newline must be gone as
        // well.
        EXPECT_EQ(r.sentence.text.front(), c.start);
        EXPECT_NE(r.sentence.text.back(), '\n');
    }
}

// Both columns come from the same line parsed twice. Faults of form are refused either way, while
// a missing, wrong or malformed checksum is refused in the first column alone.
TEST(NmeaSentence, MalformedLinesAreRefusedOrTakenAsTheChecksumSettingSays)
{
    const std::string good = WithChecksum("GPHDT,123.4,T");
    const std::string body = "GPHDT,123.4,T";
    struct Case {
        const char* name;
        std::string line;
        NmeaReject testing;      // with checksum testing
        NmeaReject notTesting;   // with NoNMEAChecksumTesting = "T"
    };
    // The rows also fix the order of the checks: a bare "$" fails for its checksum before its
    // address is looked at, and the long line, whose checksum is wrong too, fails for its length.
    // The body sums to 31, so "*00" is well formed but wrong. HEHDT,5.0,T sums to 2A, which has a
    // letter for LowerChecksum to change. The noise row passes its length because the zero byte in
    // it would otherwise end the text.
    const Case cases[] = {
        {"good", good, NmeaReject::None, NmeaReject::None},
        {"lower-case hex", LowerChecksum(WithChecksum("HEHDT,5.0,T")), NmeaReject::None, NmeaReject::None},
        {"empty", "", NmeaReject::Empty, NmeaReject::Empty},
        {"blanks", " \t\r\n", NmeaReject::Empty, NmeaReject::Empty},
        {"no start", "GPHDT,123.4,T*2A", NmeaReject::NoStart, NmeaReject::NoStart},
        {"binary noise", std::string("\x13\x88\xfe\x00\x7f", 5), NmeaReject::NoStart, NmeaReject::NoStart},
        {"no checksum", "$" + body, NmeaReject::NoChecksum, NmeaReject::None},
        {"wrong checksum", "$" + body + "*00", NmeaReject::BadChecksum, NmeaReject::None},
        {"one hex digit", "$" + body + "*2", NmeaReject::BadChecksum, NmeaReject::None},
        {"not hex", "$" + body + "*ZZ", NmeaReject::BadChecksum, NmeaReject::None},
        {"nothing after star", "$" + body + "*", NmeaReject::BadChecksum, NmeaReject::None},
        {"two sentences run together", good + good, NmeaReject::BadCharacter, NmeaReject::BadCharacter},
        {"control byte inside", "$GPHDT,12\x02" "3.4,T*2A", NmeaReject::BadCharacter, NmeaReject::BadCharacter},
        {"byte beyond ASCII", "$GPHDT,12\xc3\xa9,T*2A", NmeaReject::BadCharacter, NmeaReject::BadCharacter},
        {"two stars", "$GPHDT,1*2,T*2A", NmeaReject::BadCharacter, NmeaReject::BadCharacter},
        {"10 kB line", "$GPHDT," + std::string(10240, '1') + "*00", NmeaReject::TooLong, NmeaReject::TooLong},
        {"short address", WithChecksum("GPHD,1"), NmeaReject::BadAddress, NmeaReject::BadAddress},
        {"lower-case address", WithChecksum("gphdt,1,T"), NmeaReject::BadAddress, NmeaReject::BadAddress},
        {"empty address", WithChecksum(",1,T"), NmeaReject::BadAddress, NmeaReject::BadAddress},
        {"only a start", "$", NmeaReject::NoChecksum, NmeaReject::BadAddress},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ParseNmeaSentence(c.line, true).reject, c.testing) << NmeaRejectName(ParseNmeaSentence(c.line, true).reject);
        EXPECT_EQ(ParseNmeaSentence(c.line, false).reject, c.notTesting)
            << NmeaRejectName(ParseNmeaSentence(c.line, false).reject);
    }
}

TEST(NmeaSentence, LongSentencesBeyondTheStandardsLimitAreTaken)
{
    std::string body = "GPGSV,3,1,12";
    // The body starts at 12 characters and grows by 13 a round, so it stops after 15 rounds at 12
    // + 15 * 13 = 207, far past the 82 the standard allows.
    while (body.size() < 200)
        body += ",07,10,333,39";
    NmeaParseResult r = ParseNmeaSentence(WithChecksum(body), true);
    EXPECT_EQ(r.reject, NmeaReject::None);
    EXPECT_GT(r.sentence.text.size(), 82u);
}

TEST(NmeaSentence, UntestedMalformedChecksumIsNotPartOfTheRepeatedText)
{
    // With testing off the sentence is taken, but the star and the lone character after it are cut
    // from the text, and it counts as having no checksum.
    NmeaParseResult r = ParseNmeaSentence("$GPHDT,123.4,T*Z", false);
    ASSERT_EQ(r.reject, NmeaReject::None);
    EXPECT_EQ(r.sentence.text, "$GPHDT,123.4,T");
    EXPECT_FALSE(r.sentence.hasChecksum);
    // Two hex digits are a checksum in form, so they stay in the text although the body sums to
    // 31; hasChecksum and checksumMatches tell the two states apart.
    r = ParseNmeaSentence("$GPHDT,123.4,T*00", false);
    EXPECT_EQ(r.sentence.text, "$GPHDT,123.4,T*00") << "a well-formed wrong checksum travels on as received";
    EXPECT_TRUE(r.sentence.hasChecksum);
    EXPECT_FALSE(r.sentence.checksumMatches);
}

TEST(NmeaFieldReader, NumbersAreDecimalTextOnly)
{
    struct Case {
        const char* field;
        bool present;
        double value;
        bool malformed;
    };
    // A minus, leading zeros and a point at either end are allowed as long as there is a digit. A
    // plus, blanks, exponents, hex and the words for non-finite values, which strtod would take,
    // are malformed. An empty field is absent, which is not the same as malformed.
    const Case cases[] = {
        {"", false, 0, false},
        {"12.5", true, 12.5, false},
        {"-4", true, -4, false},
        {"01.", true, 1, false},
        {".5", true, 0.5, false},
        {"007", true, 7, false},
        {"nan", false, 0, true},
        {"inf", false, 0, true},
        {"-inf", false, 0, true},
        {"1e3", false, 0, true},
        {"0x10", false, 0, true},
        {"+5", false, 0, true},
        {" 5", false, 0, true},
        {"1.2.3", false, 0, true},
        {"-", false, 0, true},
        {".", false, 0, true},
        {"--1", false, 0, true},
        {"12,5", false, 0, false},   // a comma ends the field: "12"
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.field);
        NmeaParseResult r = ParseNmeaSentence(std::string("$GPXXX,") + c.field, false);
        ASSERT_EQ(r.reject, NmeaReject::None);
        // A new reader per row, so that a malformed field in one row cannot show in the next.
        NmeaFieldReader reader(r.sentence);
        std::optional<double> v = reader.Number(1);
        // Here the sentence has "12" in field 1 and "5" in field 2, so the row's columns do not
        // apply. Comparing the optional with 12.0 also fails if it is empty.
        if (std::string(c.field) == "12,5") {
            EXPECT_EQ(v, 12.0);
            continue;
        }
        EXPECT_EQ(v.has_value(), c.present);
        if (c.present) {
            EXPECT_DOUBLE_EQ(*v, c.value);
        }
        EXPECT_EQ(reader.Malformed(), c.malformed);
    }
}

TEST(NmeaFieldReader, PositionsAndAngles)
{
    struct Case {
        const char* fields;      // four fields: lat, N/S, lon, E/W
        bool ok;
        double lat, lonWest;
    };
    // Latitude is ddmm.mmmm and longitude dddmm.mmmm, so 3354.0000 is 33 + 54 / 60 = 33.9,
    // negative for S. Longitude counts west as positive: 15112.5000 E is -(151 + 12.5 / 60). The
    // limits of 90 and 180 degrees are themselves valid, and the fraction of the minutes may be
    // missing.
    const Case cases[] = {
        {"4426.1130,N,07140.5596,W", true, 44 + 26.113 / 60, 71 + 40.5596 / 60},
        {"5119.881,N,00125.169,E", true, 51 + 19.881 / 60, -(1 + 25.169 / 60)},
        {"3354.0000,S,15112.5000,E", true, -33.9, -151.208333333333},
        {"0000.0000,N,18000.0000,W", true, 0, 180},
        {"9000.0000,N,00000.000,E", true, 90, 0},
        {"4426,N,07140,W", true, 44 + 26.0 / 60, 71 + 40.0 / 60},
        {"4460.0000,N,07140.5596,W", false, 0, 0},      // 60 minutes
        {"9100.0000,N,07140.5596,W", false, 0, 0},      // beyond the pole
        {"4426.1130,N,18100.0000,W", false, 0, 0},
        {"4426.1130,,07140.5596,W", false, 0, 0},       // no hemisphere
        {"4426.1130,X,07140.5596,W", false, 0, 0},
        {"4426.1130,N,07140.5596,N", false, 0, 0},
        {"-4426.1130,N,07140.5596,W", false, 0, 0},
        {"44a6.1130,N,07140.5596,W", false, 0, 0},
        {"4426.11e3,N,07140.5596,W", false, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fields);
        NmeaParseResult r = ParseNmeaSentence(std::string("$GPXXX,") + c.fields, false);
        ASSERT_EQ(r.reject, NmeaReject::None);
        NmeaFieldReader reader(r.sentence);
        // Latitude(1) takes its hemisphere from field 2, and LongitudeWest(3) takes its own from
        // field 4.
        std::optional<double> lat = reader.Latitude(1);
        std::optional<double> lon = reader.LongitudeWest(3);
        if (c.ok) {
            ASSERT_TRUE(lat && lon);
            EXPECT_NEAR(*lat, c.lat, 1e-12);
            // The literal -151.208333333333 is about 3e-13 off the exact quotient, inside the
            // tolerance.
            EXPECT_NEAR(*lon, c.lonWest, 1e-12);
            EXPECT_FALSE(reader.Malformed());
        } else {
            // The longitude is read last and is good in several of these rows, the one with
            // 9100.0000 among them, so the flag raised by the latitude has to outlast a later good
            // read.
            EXPECT_TRUE(reader.Malformed() || !lat || !lon);
            EXPECT_TRUE(reader.Malformed()) << "a present but wrong field is malformed";
        }
    }

    NmeaParseResult r = ParseNmeaSentence("$GPXXX,360,360.1,-1,AB,,A", false);
    NmeaFieldReader reader(r.sentence);
    EXPECT_EQ(reader.Angle(1), 0.0) << "360 is north";
    EXPECT_FALSE(reader.Malformed());
    EXPECT_EQ(reader.Angle(2), std::nullopt);
    EXPECT_TRUE(reader.Malformed());
    // The first reader's flag is already up, so the next two failures need readers of their own to
    // show that they raise it.
    NmeaFieldReader second(r.sentence);
    EXPECT_EQ(second.NonNegative(3), std::nullopt);
    EXPECT_TRUE(second.Malformed());
    NmeaFieldReader third(r.sentence);
    EXPECT_EQ(third.Letter(4), '\0');
    EXPECT_TRUE(third.Malformed());
    NmeaFieldReader fourth(r.sentence);
    // An empty field and an index past the end both give '\0' without raising the flag, whereas
    // "AB" above gave '\0' and raised it. The letter alone does not tell absent from malformed.
    EXPECT_EQ(fourth.Letter(5), '\0');
    EXPECT_EQ(fourth.Letter(6), 'A');
    EXPECT_EQ(fourth.Letter(99), '\0');
    EXPECT_FALSE(fourth.Malformed());
}
