// Output sentences: the forms pynmea2 cannot read checked against hand-made strings, the
// number forms, names, talkers, and what is sent without an active mark.
#include "model/core/AppSettings.h"
#include "model/nmea/NmeaAutopilot.h"
#include "model/nmea/NmeaOutput.h"
#include "model/nmea/NmeaSentence.h"
#include "model/nmea/NmeaTables.h"
#include "tests/model/nmea/NmeaSnapshots.h"
#include "tests/support/TestEnv.h"

#include <set>
#include <string>

#include <gtest/gtest.h>

using namespace nmea_test;

namespace {

// A sentence that is not built comes back as the text "(nothing)", so a test can compare one plain
// string for both outcomes and never reads an empty optional. The clock is fixed at kUtcMs, which
// makes times and checksums repeatable.
std::string Sentence(int bit, const NmeaAutopilotSettings& s, const NmeaNavSnapshot& b)
{
    return BuildAutopilotSentence(bit, s, b, kUtcMs).value_or("(nothing)");
}

// The sentence without its checksum and line end.
std::string Body(const std::string& sentence)
{
    // Text without an asterisk passes through whole, because find then returns npos; "(nothing)"
    // therefore stays recognisable.
    return sentence.substr(0, sentence.find('*'));
}

} // namespace

TEST(NmeaAutopilot, SentencesWithoutAParserMatchHandMadeStrings)
{
    const NmeaNavSnapshot boat = NorthboundBoat();
    const NmeaAutopilotSettings settings = MagneticSettings();
    // The magnetic bearing is the true one less 15.5 degrees of variation: 0.0 - 15.5 wraps round
    // to 344.5.
    EXPECT_EQ(Sentence(AP_BPI, settings, boat),
              "$ECBPI,140709.25,4745.0000,N,12215.0000,W,0.0,T,344.5,M,15.000,N,BUOY 7*0C\r\n");
    EXPECT_EQ(Sentence(AP_WDC, settings, boat), "$ECWDC,15.000,N,BUOY 7*38\r\n");
    EXPECT_EQ(Sentence(AP_WDR, settings, boat), "$ECWDR,15.000,N,BUOY 7*29\r\n");
    // The leg length appears in both units: 30.000 nautical miles times 1.852 gives 55.560 km.
    EXPECT_EQ(Sentence(AP_WNR, settings, boat), "$ECWNR,30.000,N,55.560,K,BUOY 7,START*1E\r\n");
    EXPECT_EQ(Sentence(AP_XTR, settings, boat), "$ECXTR,0.100,L,N*59\r\n");
}

TEST(NmeaAutopilot, EverySentenceOfTheMaskInBitOrderWithAValidChecksum)
{
    const std::vector<std::string> all = BuildAutopilotSentences(MagneticSettings(), NorthboundBoat(), kUtcMs);
    // This must stop the test on a mismatch: the loop uses the bit number as an index into the
    // list, which holds only while no sentence is left out.
    ASSERT_EQ(all.size(), std::size_t(kAutopilotSentenceCount)) << "an active mark and full data: every bit is built";
    for (int bit = 0; bit < kAutopilotSentenceCount; ++bit) {
        SCOPED_TRACE(g_autopilotSentenceNames[std::size_t(bit)]);
        const std::string& s = all[std::size_t(bit)];
        NmeaParseResult r = ParseNmeaSentence(s, true);
        ASSERT_EQ(r.reject, NmeaReject::None) << s;
        EXPECT_EQ(r.sentence.talker, "EC");
        EXPECT_EQ(r.sentence.type, AutopilotSentenceType(bit));
        EXPECT_LE(s.size(), kNmeaMaxOutputLength);
        EXPECT_EQ(s.substr(s.size() - 2), "\r\n");
    }
    NmeaAutopilotSettings some = MagneticSettings();
    // XTE is named before AAM here, yet AAM must come out first: the order follows the bit
    // numbers. Bit 31 needs the unsigned 1u, as the mask has 32 bits.
    some.sentences = (1u << AP_XTE) | (1u << AP_AAM) | (1u << 31);
    std::vector<std::string> two = BuildAutopilotSentences(some, NorthboundBoat(), kUtcMs);
    ASSERT_EQ(two.size(), 2u) << "bits beyond 27 select nothing";
    EXPECT_EQ(two[0].substr(0, 6), "$ECAAM");
    EXPECT_EQ(two[1].substr(0, 6), "$ECXTE");
}

TEST(NmeaAutopilot, WithoutAnActiveMarkStatusVOrNothing)
{
    NmeaNavSnapshot boat = NorthboundBoat();
    boat.hasActiveMark = false;
    const NmeaAutopilotSettings settings = MagneticSettings();
    // Bits in neither set must build nothing without a mark, so a new sentence that is still sent
    // then has to be entered in one of the two.
    const std::set<int> statusV = {AP_APA, AP_APB, AP_RMB, AP_XTE};
    const std::set<int> boatOnly = {AP_GLL, AP_HDG, AP_HDM, AP_HDT, AP_RMA, AP_RMC, AP_VHW, AP_VTG, AP_ZDA};
    for (int bit = 0; bit < kAutopilotSentenceCount; ++bit) {
        SCOPED_TRACE(g_autopilotSentenceNames[std::size_t(bit)]);
        std::optional<std::string> s = BuildAutopilotSentence(bit, settings, boat, kUtcMs);
        if (statusV.count(bit)) {
            // The optional is dereferenced just below, so the test has to end here if it is empty.
            ASSERT_TRUE(s);
            NmeaParseResult r = ParseNmeaSentence(*s, true);
            ASSERT_EQ(r.reject, NmeaReject::None);
            EXPECT_EQ(r.sentence.Field(1), "V");
            // No steering value may stand beside a V. Empty fields and further V flags are
            // accepted, as in "$ECXTE,V,V,,,".
            for (std::size_t i = 2; i < r.sentence.fields.size(); ++i)
                EXPECT_TRUE(r.sentence.Field(i).empty() || r.sentence.Field(i) == "V") << *s;
        } else if (boatOnly.count(bit)) {
            EXPECT_TRUE(s) << "the boat's own data needs no mark";
        } else {
            EXPECT_FALSE(s) << *s;
        }
    }
    EXPECT_EQ(Sentence(AP_XTE, settings, boat), "$ECXTE,V,V,,,*63\r\n");

    // No position and no data either: the status sentences say so, the rest stay silent.
    NmeaNavSnapshot empty;
    // Time and date come from the clock argument and not from the snapshot, so GLL and RMC still
    // carry them for a boat that knows nothing.
    EXPECT_EQ(Sentence(AP_GLL, settings, empty), "$ECGLL,,,,,140709.25,V*35\r\n");
    EXPECT_EQ(Body(Sentence(AP_RMC, settings, empty)), "$ECRMC,140709.25,V,,,,,,,050324,,");
    EXPECT_EQ(Body(Sentence(AP_RMA, settings, empty)), "$ECRMA,V,,,,,,,,,,");
    for (int bit : {AP_HDG, AP_HDM, AP_HDT, AP_VHW, AP_VTG, AP_AAM, AP_WPL})
        EXPECT_FALSE(BuildAutopilotSentence(bit, settings, empty, kUtcMs)) << AutopilotSentenceType(bit);

    // An active mark whose leg is unknown (not on the active route): steering sentences
    // say V, the mark itself is still described.
    NmeaNavSnapshot offRoute = NorthboundBoat();
    // Just the state is changed here, while hasActiveMark stays set: the builder has to look at
    // the state of each value and not at the mark alone.
    offRoute.xteKm.state = NAV_DATA_UNSET;
    offRoute.legBearingDeg.state = NAV_DATA_UNSET;
    offRoute.legStart = LatLon();
    EXPECT_EQ(Body(Sentence(AP_APB, settings, offRoute)), "$ECAPB,V,V,,,,,,,,,,,,");
    // XTR has no status field in which to say V, so it is left out where APB is sent with empty
    // fields.
    EXPECT_EQ(Sentence(AP_XTR, settings, offRoute), "(nothing)");
    EXPECT_EQ(Sentence(AP_BWW, settings, offRoute), "(nothing)");
    // WDC needs the distance to the mark and its name, neither of which depends on the leg.
    EXPECT_EQ(Sentence(AP_WDC, settings, offRoute), "$ECWDC,15.000,N,BUOY 7*38\r\n");
}

TEST(NmeaAutopilot, BearingTypeAndOriginOption)
{
    NmeaNavSnapshot boat = NorthboundBoat();
    // The leg bears 0.0 and the mark now bears 10.0 from the boat, so each expected string shows
    // which of the two bearings was used.
    boat.bearingDeg = {10.0, NAV_DATA_DEVICE};          // the boat is off to the side
    NmeaAutopilotSettings s = MagneticSettings();
    EXPECT_EQ(Body(Sentence(AP_APA, s, boat)), "$ECAPA,A,A,0.100,L,N,V,V,344.5,M,BUOY 7");
    s.trueBearings = true;
    // The origin option governs the bearing before the mark's name. The two after it are 10.0 with
    // the option off and on.
    EXPECT_EQ(Body(Sentence(AP_APB, s, boat)), "$ECAPB,A,A,0.100,L,N,V,V,0.0,T,BUOY 7,10.0,T,10.0,T");
    s.bearingFromBoat = true;
    EXPECT_EQ(Body(Sentence(AP_APB, s, boat)), "$ECAPB,A,A,0.100,L,N,V,V,10.0,T,BUOY 7,10.0,T,10.0,T");
    // BOD gives both references whatever trueBearings says: 10.0 true less 15.5 is -5.5, written
    // as 354.5.
    EXPECT_EQ(Body(Sentence(AP_BOD, s, boat)), "$ECBOD,10.0,T,354.5,M,BUOY 7,START");
    EXPECT_EQ(Body(Sentence(AP_BWW, s, boat)), "$ECBWW,0.0,T,344.5,M,BUOY 7,START") << "no option here";
}

TEST(NmeaAutopilot, TalkerIsExactlyTwoLettersOrDigits)
{
    struct Case {
        const char* setting;
        const char* used;
    };
    // Lower case is raised, but anything else that does not fit falls back to EC as a whole and is
    // not trimmed or cut. The case "\xc3\xa9" is one accented letter in UTF-8: two bytes long, so
    // a check of the length alone would let it through.
    const Case cases[] = {
        {"EC", "EC"}, {"II", "II"}, {"gp", "GP"}, {"1A", "1A"}, {"X ", "EC"}, {"X", "EC"},  {"", "EC"},
        {"GPS", "EC"}, {"G$", "EC"}, {"G,", "EC"}, {"\xc3\xa9", "EC"}, {" G", "EC"}, {"G\r", "EC"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.setting);
        EXPECT_EQ(AutopilotTalkerForSentences(c.setting), c.used);
        NmeaAutopilotSettings s = MagneticSettings();
        s.talker = c.setting;
        // The raw setting goes into the builder, so the fallback must also work there; the talker
        // is the two characters after the dollar sign.
        EXPECT_EQ(Sentence(AP_XTE, s, NorthboundBoat()).substr(1, 2), c.used);
    }
}

TEST(NmeaOutput, MarkNamesAreMadeSafeForAField)
{
    struct Case {
        const char* name;
        const char* field;
    };
    // Outer blanks are dropped, and each reserved or control character becomes one underscore. A
    // valid UTF-8 character of two or three bytes also becomes a single underscore, while the
    // invalid bytes ff and fe give one each. The trailing CR and LF are replaced, not trimmed as
    // blanks.
    const Case cases[] = {
        {"BUOY 7", "BUOY 7"},
        {"  Red, no. 4  ", "Red_ no. 4"},
        {"A*B$C!D\\E^F~G", "A_B_C_D_E_F_G"},
        {"tab\there\r\n", "tab_here__"},
        {"\xc3\x8ele d'Yeu", "_le d'Yeu"},
        {"\xe2\x9a\x93 Anchor", "_ Anchor"},
        {"\xff\xfe", "__"},
        {"   ", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(SanitiseNmeaName(c.name), c.field);
    }
    NmeaNavSnapshot boat = NorthboundBoat();
    boat.markName = "Buoy, *red*";
    std::string s = Sentence(AP_WDC, MagneticSettings(), boat);
    // Left as it is, the comma would split the name into two fields and the asterisk would start
    // the checksum too early.
    EXPECT_EQ(Body(s), "$ECWDC,15.000,N,Buoy_ _red_");
    EXPECT_EQ(ParseNmeaSentence(s, true).reject, NmeaReject::None);
}

TEST(NmeaOutput, LongNamesAreShortenedToTheStandardsLength)
{
    NmeaNavSnapshot boat = NorthboundBoat();
    boat.markName = std::string(70, 'M');
    boat.legStartName = std::string(40, 'S');
    for (int bit : {AP_RMB, AP_WNC, AP_BWC, AP_WDC, AP_APB}) {
        SCOPED_TRACE(AutopilotSentenceType(bit));
        std::string s = Sentence(bit, MagneticSettings(), boat);
        // The size must equal the limit, not just stay below it: names lose no more characters
        // than they have to.
        EXPECT_EQ(s.size(), kNmeaMaxOutputLength);
        NmeaParseResult r = ParseNmeaSentence(s, true);
        ASSERT_EQ(r.reject, NmeaReject::None);
    }
    // The longer name gives way first.
    std::string rmb = Sentence(AP_RMB, MagneticSettings(), boat);
    NmeaParseResult r = ParseNmeaSentence(rmb, true);
    // Fields 4 and 5 are the two names, 40 and 70 characters long at first. Equal lengths show
    // that the longer was cut back to the other before both gave way.
    EXPECT_EQ(r.sentence.Field(4).size(), r.sentence.Field(5).size());
    EXPECT_EQ(BuildNmeaSentence("EC", "XTE", {"A", "A", "0.1", "L", "N"}), "$ECXTE,A,A,0.1,L,N*4E\r\n");
}

TEST(NmeaOutput, NumberForms)
{
    // Degrees and minutes run together: 0.5 degrees is 30 minutes, hence 47 followed by 30.0000.
    // The sign is dropped and has to be sent as the hemisphere.
    EXPECT_EQ(NmeaLatitude(47.5), "4730.0000");
    EXPECT_EQ(NmeaLatitude(-33.9), "3354.0000");
    EXPECT_EQ(NmeaLatitudeHemisphere(-33.9), "S");
    EXPECT_EQ(NmeaLatitude(44 + 26.11305 / 60), "4426.1131");
    // The minutes are 59.999999994 and round to 60.0000; without the carry the result would be the
    // invalid "1260.0000".
    EXPECT_EQ(NmeaLatitude(12.9999999999), "1300.0000") << "59.99999 minutes carry into the degree";
    EXPECT_EQ(NmeaLongitude(122.0597833333), "12203.5870");
    // Longitudes count positive to the west here, so a positive value gives W and a negative one
    // E. Degrees take three digits, as in "00125.1690".
    EXPECT_EQ(NmeaLongitudeHemisphere(122.0), "W");
    EXPECT_EQ(NmeaLongitude(-1.419483333), "00125.1690");
    EXPECT_EQ(NmeaLongitudeHemisphere(-1.4), "E");
    EXPECT_EQ(NmeaLongitude(180), "18000.0000");
    EXPECT_EQ(NmeaAngle(0), "0.0");
    EXPECT_EQ(NmeaAngle(360), "0.0");
    // The wrap has to follow the rounding: 359.96 is below 360 but rounds to 360.0, which must be
    // written as 0.0.
    EXPECT_EQ(NmeaAngle(359.96), "0.0");
    EXPECT_EQ(NmeaAngle(359.94), "359.9");
    EXPECT_EQ(NmeaAngle(-5.5), "354.5");
    // Two full turns come off, leaving 5.25, and the half is rounded up; rounding to even would
    // print 5.2.
    EXPECT_EQ(NmeaAngle(725.25), "5.3");
    // A small negative value that rounds to zero must lose its sign, or "-0.000" would go out.
    EXPECT_EQ(NmeaDecimal(-0.0001, 3), "0.000");
    EXPECT_EQ(NmeaDecimal(-2.5, 2), "-2.50");
    EXPECT_EQ(NmeaUtcTime(kUtcMs), "140709.25");
    EXPECT_EQ(NmeaUtcDate(kUtcMs), "050324");
    EXPECT_EQ(NmeaUtcTime(0), "000000.00");
}

TEST(NmeaTables, TalkersSentencesAndMask)
{
    EXPECT_STREQ(g_inputTalkers[2], "GP - GPS");
    EXPECT_STREQ(g_outputTalkers[9], "TR - TRANSIT");
    EXPECT_STREQ(g_autopilotSentenceNames[1], "APA - Autopilot Sentence \"A\"");
    EXPECT_STREQ(g_autopilotSentenceNames[2], "APB - Autopilot Sentence \"B\"");
    EXPECT_STREQ(g_autopilotSentenceNames[27], "ZDA - Time and Date");
    for (int bit = 0; bit < kAutopilotSentenceCount; ++bit)
        EXPECT_EQ(g_autopilotSentenceNames[std::size_t(bit)][3], ' ');
    EXPECT_EQ(AutopilotSentenceType(AP_WNR), "WNR");
    // 28 is one past the last bit and gives an empty type instead of a read beyond the table.
    EXPECT_EQ(AutopilotSentenceType(28), "");

    struct Case {
        const char* text;
        std::uint32_t mask;
    };
    // The text is hexadecimal with or without the prefix, and it counts as a whole: "0x1g" gives
    // 0, not 1. A value over 32 bits gives 0 instead of being cut down, and "-1" does not wrap to
    // all bits set. Bits beyond 27 survive parsing, as "ffffffff" shows.
    const Case cases[] = {{"0x1f", 0x1f},       {"0X1F", 0x1f}, {"1f", 0x1f},   {" 0xfffffff ", 0xfffffff},
                          {"", 0},              {"0x", 0},      {"zz", 0},      {"0x1g", 0},
                          {"0x100000000", 0},   {"-1", 0},      {"ffffffff", 0xffffffffu}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(ParseAutopilotSentenceMask(c.text), c.mask);
    }
    EXPECT_EQ(FormatAutopilotSentenceMask(0x2000003), "0x2000003");
    EXPECT_EQ(ParseAutopilotSentenceMask(FormatAutopilotSentenceMask(0xabcdef)), 0xabcdefu);
}

TEST(NmeaAutopilot, SettingsAsTheUserLeftThemAndTheOutputInterval)
{
    CAppSettings settings((helmora::test::TestDir() / "helmora.ini").string());
    // Talker and bearing type are read from the settings; the sentence mask and the origin option
    // are passed in by the caller.
    NmeaAutopilotSettings s = AutopilotSettingsFrom(settings, 0x5, true);
    EXPECT_EQ(s.talker, "EC");
    EXPECT_FALSE(s.trueBearings) << "AutopilotBearingType defaults to M";
    EXPECT_EQ(s.sentences, 0x5u);
    EXPECT_TRUE(s.bearingFromBoat);
    settings.SetValue(AppSetting::AutopilotTalkerID, "X ");
    settings.SetValue(AppSetting::AutopilotBearingType, "T");
    // The struct is a copy of the settings, so it has to be fetched again after they change.
    s = AutopilotSettingsFrom(settings, 0, false);
    EXPECT_EQ(s.talker, "EC") << "a talker of one letter and a blank never goes out";
    EXPECT_TRUE(s.trueBearings);

    EXPECT_FALSE(AutopilotOutputDue(1000, 1999, 1000));
    EXPECT_TRUE(AutopilotOutputDue(1000, 2000, 1000));
    // Unsigned subtraction gives the elapsed time across the wrap: 0x300 - 0xFFFFFF00 is 0x400, or
    // 1024 ms, which is due. In the next case it is 0x200, or 512 ms, which is not.
    EXPECT_TRUE(AutopilotOutputDue(0xFFFFFF00u, 0x00000300u, 1000)) << "across the tick counter's wrap";
    EXPECT_FALSE(AutopilotOutputDue(0xFFFFFF00u, 0x00000100u, 1000));
}
