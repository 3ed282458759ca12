// NMEA input into a boat: which sentences give which items, in which units and references,
// what is never taken, the depth alarm, hints and repeater copies.
#include "model/core/AppSettings.h"
#include "model/nmea/NmeaInput.h"
#include "model/core/UpdateHints.h"
#include "tests/model/nmea/NmeaFakeBoat.h"
#include "tests/support/TestEnv.h"

#include <cmath>
#include <optional>
#include <vector>

#include <gtest/gtest.h>

using nmea_test::FakeBoat;
using nmea_test::Rig;
using nmea_test::Taken;
using nmea_test::WithChecksum;

namespace {

constexpr double kKn = 1.852;   // km/h per knot

// One expected entry of FakeBoat's record, for a fix or an item value; the flag decides how value
// is read. Longitudes count positive to the west: 12203.5870,W is expected as +122.0597833 and the
// same figure with E as its negative.
struct Expect {
    bool fix;
    NavItem item;
    double value;       // item value, or latitude of a fix
    double lonWest;     // longitude of a fix
};

// The item is only a filler, the same one FakeBoat records with a fix; ExpectTaken does not look
// at it for fixes.
Expect Fix(double lat, double lonWest)
{
    return {true, NavItem::Depth, lat, lonWest};
}

Expect Item(NavItem item, double value)
{
    return {false, item, value, 0};
}

// Compares entry by entry, so the order in which a sentence stores its values is part of what is
// tested.
void ExpectTaken(const std::vector<Taken>& taken, const std::vector<Expect>& expected)
{
    // Guards the indexing below. A failed ASSERT leaves only this function; the calling test goes
    // on with its next case.
    ASSERT_EQ(taken.size(), expected.size());
    for (std::size_t i = 0; i < taken.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(taken[i].fix, expected[i].fix);
        if (expected[i].fix) {
            EXPECT_NEAR(taken[i].position.latitude, expected[i].value, 1e-9);
            EXPECT_NEAR(taken[i].position.longitude, expected[i].lonWest, 1e-9);
        } else {
            // Compared by name rather than by number, so a failure prints readable item names.
            EXPECT_STREQ(NavItemName(taken[i].item), NavItemName(expected[i].item));
            EXPECT_NEAR(taken[i].value, expected[i].value, 1e-9);
        }
    }
}

} // namespace

// Each row is fed to a Rig of its own, so no variation or heading is carried over from the row
// before. Speeds are expected in km/h, depths in metres and directions in degrees.
TEST(NmeaInput, EachSentenceGivesItsItemsInInternalUnits)
{
    // NMEA writes degrees and minutes in one figure: 4732.7010 is 47 degrees and 32.701 minutes,
    // or 47.5450167 degrees.
    const double lat = 47 + 32.701 / 60, lon = 122 + 3.587 / 60;
    struct Case {
        const char* name;
        std::string body;                 // without "$" and checksum
        bool trueBearings;                // the boat's reference
        std::optional<double> heading;    // a heading the boat already holds (true reference)
        std::vector<Expect> expected;
    };
    // Some rows worked through: HDG 229.8 less 2.0 of west deviation is 227.8 magnetic, and with
    // 1.3 of east variation 229.1 true. A relative wind of 57.5 on heading 231.1 blows from 288.6;
    // 170 on heading 200 makes 370, which wraps to 10. Speeds depend on the unit letter: 10 with M
    // is metres per second, so 36 km/h, and 11.2 with S is statute miles per hour. VHW carries
    // headings as well, but only its speed is expected.
    const std::vector<Case> cases = {
        {"GGA quality 1", "GPGGA,120000,4732.7010,N,12203.5870,W,1,08,1.0,10.0,M,,,,", true, {}, {Fix(lat, lon)}},
        {"GGA quality 2 (differential), south and east", "GPGGA,120000,4732.7010,S,12203.5870,E,2,08,1.0,10.0,M,,,,",
         true, {}, {Fix(-lat, -lon)}},
        {"GLL with status and mode", "ECGLL,4732.7010,N,12203.5870,W,120000,A,D", true, {}, {Fix(lat, lon)}},
        {"GLL of NMEA 1.5 without status", "LCGLL,4732.7010,N,12203.5870,W", true, {}, {Fix(lat, lon)}},
        {"GNS with one system fixed", "GNGNS,120000,4732.7010,N,12203.5870,W,NA,08,1.0,10.0,,,,S", true, {},
         {Fix(lat, lon)}},
        {"RMC: variation first, then fix, course and speed",
         "GPRMC,120000,A,4732.7010,N,12203.5870,W,5.2,77.3,160906,15.8,W", true, {},
         {Item(NavItem::Variation, -15.8), Fix(lat, lon), Item(NavItem::Cog, 77.3), Item(NavItem::Sog, 5.2 * kKn)}},
        {"RMC without variation", "GPRMC,120000,A,4732.7010,N,12203.5870,W,0.0,,160906,,,A", true, {},
         {Fix(lat, lon), Item(NavItem::Sog, 0)}},
        {"RMA (Loran)", "LCRMA,A,4732.7010,N,12203.5870,W,,,3.0,180.0,2.0,E", true, {},
         {Item(NavItem::Variation, 2.0), Fix(lat, lon), Item(NavItem::Cog, 180), Item(NavItem::Sog, 3 * kKn)}},
        {"VTG", "INVTG,77.5,T,93.3,M,5.2,N,9.7,K", true, {}, {Item(NavItem::Cog, 77.5), Item(NavItem::Sog, 5.2 * kKn)}},
        {"VTG with km/h only", "GPVTG,77.5,T,,M,,N,9.7,K,A", true, {}, {Item(NavItem::Cog, 77.5), Item(NavItem::Sog, 9.7)}},
        {"VTG of the oldest form", "GPVTG,054.7,034.4,005.5,010.2", true, {},
         {Item(NavItem::Cog, 54.7), Item(NavItem::Sog, 5.5 * kKn)}},
        {"HDT into a true boat", "HEHDT,123.4,T", true, {}, {Item(NavItem::Heading, 123.4)}},
        {"HDM into a true boat (variation 0)", "HCHDM,123.4,M", true, {}, {Item(NavItem::Heading, 123.4)}},
        {"HDG: deviation and variation", "SDHDG,229.8,2.0,W,1.3,E", true, {},
         {Item(NavItem::Variation, 1.3), Item(NavItem::Heading, 229.8 - 2.0 + 1.3)}},
        {"HDG into a magnetic boat", "SDHDG,229.8,2.0,W,1.3,E", false, {},
         {Item(NavItem::Variation, 1.3), Item(NavItem::Heading, 227.8)}},
        {"HDG with a variation only", "SDHDG,,,,10.0,E", false, {}, {Item(NavItem::Variation, 10)}},
        {"HDG wrapping below north", "HCHDG,1.0,3.0,W,,", true, {}, {Item(NavItem::Heading, 358)}},
        {"VHW gives the speed through water only", "SDVHW,231.3,T,229.9,M,6.6,N,12.3,K", true, {},
         {Item(NavItem::Stw, 6.6 * kKn)}},
        {"VHW with km/h only", "VWVHW,,T,,M,,N,12.3,K", true, {}, {Item(NavItem::Stw, 12.3)}},
        {"DBT in metres", "SDDBT,7.7,f,2.3,M,1.3,F", true, {}, {Item(NavItem::Depth, 2.3)}},
        {"DBT in feet only", "SDDBT,10.0,f,,M,,F", true, {}, {Item(NavItem::Depth, 3.048)}},
        {"DBT in fathoms only", "SDDBT,,f,,M,2.0,F", true, {}, {Item(NavItem::Depth, 3.6576)}},
        {"DPT without its offset", "SDDPT,5.3,0.4,", true, {}, {Item(NavItem::Depth, 5.3)}},
        {"DPT with a negative (keel) offset", "INDPT,2.2,-0.5", true, {}, {Item(NavItem::Depth, 2.2)}},
        {"MWV R with the true heading", "WIMWV,57.5,R,13.0,N,A", true, 231.1,
         {Item(NavItem::Aws, 13 * kKn), Item(NavItem::Awd, 288.6)}},
        {"MWV R, magnetic heading 200 + variation 0", "WIMWV,170,R,10,M,A", false, 200.0,
         {Item(NavItem::Aws, 36), Item(NavItem::Awd, 10)}},
        {"MWV R without a heading: the speed only", "WIMWV,57.5,R,20,K,A", true, {}, {Item(NavItem::Aws, 20)}},
        {"MWV T", "WIMWV,96.6,T,11.2,S,A", true, 231.1,
         {Item(NavItem::Tws, 11.2 * 1.609344), Item(NavItem::Twd, 327.7)}},
        {"MWD true direction", "WIMWD,328.2,T,326.8,M,11.2,N,5.8,M", true, {},
         {Item(NavItem::Tws, 11.2 * kKn), Item(NavItem::Twd, 328.2)}},
        {"MWD magnetic and m/s only", "WIMWD,,T,326.8,M,,N,5.0,M", true, {},
         {Item(NavItem::Tws, 18), Item(NavItem::Twd, 326.8)}},
        {"a type no decoder reads", "GPGSV,3,1,12,07,10,333,39", true, {}, {}},
        {"proprietary", "PGRME,15.0,M,22.5,M,27.0,M", true, {}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Rig rig;
        rig.boat.trueBearings = c.trueBearings;
        // Written straight into the item and not through SetItemValue, so it does not appear in
        // taken as if the sentence had brought it.
        if (c.heading)
            rig.boat.Item(NavItem::Heading) = {*c.heading, NAV_DATA_DEVICE};
        NmeaFeedResult r = rig.Feed(WithChecksum(c.body));
        ASSERT_EQ(r.reject, NmeaReject::None) << NmeaRejectName(r.reject);
        // The layer's own count has to agree with what reached the boat; a fix counts as one
        // value.
        EXPECT_EQ(r.valuesTaken, int(c.expected.size()));
        ExpectTaken(rig.boat.taken, c.expected);
    }
}

// The same sentence must come out differently for a true and a magnetic boat. 5.0 true less 10 is
// -5, stored as 355; 355 magnetic plus 10 is 365, stored as 5. HCHDG adds its own deviation first:
// 100 + 1.5 = 101.5 magnetic, or 111.5 true.
TEST(NmeaInput, HeadingsFollowTheBoatsReference)
{
    struct Case {
        const char* body;
        bool trueBearings;
        double expected;
    };
    // Variation 10 E already held: magnetic = true - 10.
    const Case cases[] = {
        {"HEHDT,5.0,T", false, 355}, {"HEHDT,123.0,T", true, 123},  {"HCHDM,355.0,M", true, 5},
        {"HCHDM,123.0,M", false, 123}, {"HCHDG,100.0,1.5,E,,", true, 111.5}, {"HCHDG,100.0,1.5,E,,", false, 101.5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.body);
        Rig rig;
        rig.boat.trueBearings = c.trueBearings;
        // Has to be in place before the line is fed, because the conversion reads it through
        // BoatReference.
        rig.boat.Item(NavItem::Variation) = {10.0, NAV_DATA_DEVICE};
        rig.Feed(WithChecksum(c.body));
        // One value only: the empty variation fields of the HCHDG rows must not store a variation
        // and so replace the 10 degrees already held.
        ASSERT_EQ(rig.boat.taken.size(), 1u);
        EXPECT_NEAR(rig.boat.taken[0].value, c.expected, 1e-9);
    }
    Rig rig;
    // West is negative, so the magnetic course of 10.0 becomes 10 - 4 = 6 true. The second value
    // taken is the speed.
    rig.boat.Item(NavItem::Variation) = {-4.0, NAV_DATA_DEVICE};
    rig.Feed(WithChecksum("GPVTG,,T,10.0,M,1.0,N,,K"));
    ASSERT_EQ(rig.boat.taken.size(), 2u);
    EXPECT_NEAR(rig.boat.taken[0].value, 6.0, 1e-9) << "a magnetic course is made true with the boat's variation";
}

TEST(NmeaInput, ConvertedDirectionsStayOnTheCompassWhateverTheBoatsVariation)
{
    // A variation far outside -180..180 (a damaged store) still gives a direction in
    // [0, 360) at once: the conversion neither stalls the port's thread nor leaves the compass.
    struct Case {
        double variation;
        double expected;
    };
    // Worked through: 123 - 370 = -247, which is 113; 123 + 725 = 848, which is 128; 3600 is ten
    // full turns and changes nothing. Near 1e20 neighbouring doubles lie 16384 apart, so the 123
    // is lost in the sum; the expectation is computed in the same way and loses it too.
    const Case cases[] = {{-370.0, 113.0}, {725.0, 128.0}, {-3600.0, 123.0}, {1e20, std::fmod(123.0 + 1e20, 360.0)}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.variation);
        Rig rig;
        rig.boat.Item(NavItem::Variation) = {c.variation, NAV_DATA_DEVICE};
        rig.Feed(WithChecksum("HCHDM,123.0,M"));
        ASSERT_EQ(rig.boat.taken.size(), 1u);
        // The half-open range is checked apart from the value: 0 is allowed, 360 is not.
        EXPECT_GE(rig.boat.taken[0].value, 0.0);
        EXPECT_LT(rig.boat.taken[0].value, 360.0);
        EXPECT_NEAR(rig.boat.taken[0].value, c.expected, 1e-9);
    }
}

// These sentences are well formed, so they are not rejected and are still passed on to the
// repeater, but nothing of them reaches the boat. That separates them from the lines in
// MalformedLinesStoreNothingAndAreCounted, which are refused and not repeated.
TEST(NmeaInput, VoidFixesAndInvalidDataAreNeverTaken)
{
    // Several signs each suffice to make the data void: status V or an empty status, mode N, GGA
    // quality 0 or none, GNS with no system fixed or with V at its end. A status of A does not
    // outweigh a mode of N.
    const char* bodies[] = {
        "GPRMC,214350,V,4023.8600,N,00339.1630,W,10.8,0.0,140605,2.5,W,S",
        "GPRMC,214350,A,4023.8600,N,00339.1630,W,10.8,0.0,140605,2.5,W,N",
        "GPRMC,214350,,4023.8600,N,00339.1630,W,10.8,0.0,140605,2.5,W",
        "GPGGA,214350,4023.8600,N,00339.1630,W,0,00,,,M,,M,,",
        "GPGGA,214350,4023.8600,N,00339.1630,W,,00,,,M,,M,,",
        "GPGLL,4023.8600,N,00339.1630,W,214350,V,S",
        "GPGLL,4023.8600,N,00339.1630,W,214350,A,N",
        "GNGNS,214350,4023.8600,N,00339.1630,W,NN,00,,,,,,",
        "GNGNS,214350,4023.8600,N,00339.1630,W,AA,08,1.0,10.0,,,,V",
        "LCRMA,V,4023.8600,N,00339.1630,W,,,3.0,180.0,2.0,E",
        "GPVTG,77.5,T,93.3,M,5.2,N,9.7,K,N",
        "WIMWV,57.5,R,13.0,N,V",
        // A receiver in its simulation mode (a Garmin's demonstration track): GGA quality 8
        // and the mode letter S, whatever the status says.
        "GPGGA,214350,4023.8600,N,00339.1630,W,8,09,2.0,695.7,M,51.6,M,,",
        "GPRMC,214350,A,4023.8600,N,00339.1630,W,10.8,0.0,140605,2.5,W,S",
        "GPGLL,4023.8600,N,00339.1630,W,214350,A,S",
        "GNGNS,214350,4023.8600,N,00339.1630,W,SS,08,1.0,10.0,,,",
        "GPVTG,77.5,T,93.3,M,5.2,N,9.7,K,S",
    };
    for (const char* body : bodies) {
        SCOPED_TRACE(body);
        Rig rig;
        NmeaFeedResult r = rig.Feed(WithChecksum(body));
        EXPECT_EQ(r.reject, NmeaReject::None) << "well formed, only void";
        EXPECT_TRUE(rig.boat.taken.empty());
        EXPECT_EQ(rig.boat.fixCount, 0);
        EXPECT_FALSE(r.repeaterCopy.empty());
    }
}

TEST(NmeaInput, DevicePositionsAndVariationOnlyWhileAccepted)
{
    // Carries all four kinds of data at once, so one line shows that the two switches hold back
    // the fix and the variation without touching course and speed.
    const std::string rmc = WithChecksum("GPRMC,120000,A,4732.7010,N,12203.5870,W,5.0,90.0,010124,9.0,E");
    Rig rig;
    rig.boat.acceptPosition = false;
    rig.boat.acceptVariation = false;
    rig.Feed(rmc);
    ASSERT_EQ(rig.boat.taken.size(), 2u) << "course and speed still come in";
    EXPECT_EQ(rig.boat.taken[0].item, NavItem::Cog);
    EXPECT_EQ(rig.boat.fixCount, 0);
    // The fix withheld is counted, so a refused position can be told from one that never came.
    EXPECT_EQ(rig.input.Counters().positionsRefused, 1u);
    EXPECT_EQ(rig.hints.Count(HINT_OBJECT_MOVED), 0);
    EXPECT_EQ(rig.hints.Count(HINT_BEARING_REFERENCE_CHANGED), 0);

    // The same line again, now with both switches on. The variation goes from 0 to 9.0, which is a
    // change and therefore posts the reference hint once.
    rig.boat.acceptPosition = true;
    rig.boat.acceptVariation = true;
    rig.Feed(rmc);
    EXPECT_EQ(rig.boat.fixCount, 1);
    EXPECT_DOUBLE_EQ(rig.boat.Item(NavItem::Variation).value, 9.0);
    EXPECT_EQ(rig.hints.Count(HINT_OBJECT_MOVED), 1);
    EXPECT_EQ(rig.hints.Count(HINT_BEARING_REFERENCE_CHANGED), 1);
    // Empties only what waits, not the history that Count reads. Without this the third feed could
    // post nothing anyway, being held back as a duplicate, and the check below would prove nothing
    // about the unchanged variation.
    rig.hints.queued.clear();
    rig.Feed(rmc);
    EXPECT_EQ(rig.hints.Count(HINT_BEARING_REFERENCE_CHANGED), 1) << "an unchanged variation changes no display";
}

// The comparison is strict: with a minimum of 20, a depth of 19.99 raises the alarm and 20.0 does
// not. With the alarm switched off, even 1.0 stays silent.
TEST(NmeaInput, DepthAlarmWhenShallowerThanTheMinimum)
{
    struct Case {
        bool on;
        double minDepth;
        const char* body;
        bool raised;
    };
    const Case cases[] = {
        {true, 20, "SDDBT,,f,19.99,M,,F", true},
        {true, 20, "SDDBT,,f,20.0,M,,F", false},
        {true, 3, "SDDPT,2.9,0.0", true},
        {false, 20, "SDDBT,,f,1.0,M,,F", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.body);
        Rig rig;
        rig.boat.depthAlarm = {c.on, c.minDepth};
        rig.Feed(WithChecksum(c.body));
        // The depth is stored in each case, whether or not an alarm goes with it.
        ASSERT_EQ(rig.boat.taken.size(), 1u);
        EXPECT_EQ(rig.boat.depthAlarms.size(), c.raised ? 1u : 0u);
        if (c.raised) {
            // The alarm must carry the very depth that was stored, not the minimum it was compared
            // with.
            EXPECT_DOUBLE_EQ(rig.boat.depthAlarms[0], rig.boat.taken[0].value);
        }
    }
}

// Each line has two expected outcomes, since switching checksum testing off lets some lines get as
// far as the field checks, or be accepted altogether. The line cut off in transit shows the first:
// it is refused for its missing checksum when testing and for its bad field when not.
TEST(NmeaInput, MalformedLinesStoreNothingAndAreCounted)
{
    struct Case {
        const char* name;
        std::string line;
        NmeaReject testing;
        NmeaReject notTesting;
    };
    // A valid body, so in the rows that use it only the checksum can be at fault.
    const std::string gga = "GPGGA,120000,4732.7010,N,12203.5870,W,1,08,1.0,10.0,M,,,,";
    // The noise row gives its length of 5 explicitly, because the zero byte inside it would
    // otherwise end the string early.
    const std::vector<Case> cases = {
        {"truncated after the latitude", WithChecksum("GPGGA,120000,4732.7010,N"), NmeaReject::BadField,
         NmeaReject::BadField},
        {"truncated in transit, checksum lost", "$GPGGA,120000,4732.7010,N,122", NmeaReject::NoChecksum,
         NmeaReject::BadField},
        {"wrong checksum", "$" + gga + "*00", NmeaReject::BadChecksum, NmeaReject::None},
        {"no checksum", "$" + gga, NmeaReject::NoChecksum, NmeaReject::None},
        {"nan speed", WithChecksum("GPRMC,120000,A,4732.7010,N,12203.5870,W,nan,90.0,010124,9.0,E"),
         NmeaReject::BadField, NmeaReject::BadField},
        {"inf depth", WithChecksum("SDDBT,,f,inf,M,,F"), NmeaReject::BadField, NmeaReject::BadField},
        {"exponent heading", WithChecksum("HEHDT,1e2,T"), NmeaReject::BadField, NmeaReject::BadField},
        {"heading beyond 360", WithChecksum("HEHDT,361.0,T"), NmeaReject::BadField, NmeaReject::BadField},
        {"negative speed", WithChecksum("GPVTG,77.5,T,,M,-5.2,N,,K"), NmeaReject::BadField, NmeaReject::BadField},
        {"depth in the wrong unit slot", WithChecksum("SDDBT,,f,7.7,f,,F"), NmeaReject::BadField,
         NmeaReject::BadField},
        {"60 minutes", WithChecksum("GPGLL,4760.0000,N,12203.5870,W,120000,A"), NmeaReject::BadField,
         NmeaReject::BadField},
        {"half a position", WithChecksum("GPGLL,4732.7010,N,,,120000,A"), NmeaReject::BadField, NmeaReject::BadField},
        {"hemisphere missing", WithChecksum("GPGLL,4732.7010,,12203.5870,W,120000,A"), NmeaReject::BadField,
         NmeaReject::BadField},
        {"GGA quality 9", WithChecksum("GPGGA,120000,4732.7010,N,12203.5870,W,9,08,1.0,10.0,M,,,,"),
         NmeaReject::BadField, NmeaReject::BadField},
        {"GGA quality of 1e20",
         WithChecksum("GPGGA,120000,4732.7010,N,12203.5870,W," + std::string(21, '9') + ",08,,,,,,,"),
         NmeaReject::BadField, NmeaReject::BadField},
        {"wind speed without unit", WithChecksum("WIMWV,57.5,R,13.0,,A"), NmeaReject::BadField, NmeaReject::BadField},
        {"wind reference X", WithChecksum("WIMWV,57.5,X,13.0,N,A"), NmeaReject::BadField, NmeaReject::BadField},
        {"variation beyond 180", WithChecksum("GPRMC,120000,A,4732.7010,N,12203.5870,W,5.0,90.0,010124,181.0,E"),
         NmeaReject::BadField, NmeaReject::BadField},
        {"deviation beyond 180", WithChecksum("HCHDG,100.0,400.0,E,,"), NmeaReject::BadField, NmeaReject::BadField},
        {"variation of 1e26", WithChecksum("HCHDG,,,," + std::string(27, '9') + ".0,W"), NmeaReject::BadField,
         NmeaReject::BadField},
        {"deviation of 1e26", WithChecksum("HCHDG,100.0," + std::string(27, '9') + ".0,E,,"), NmeaReject::BadField,
         NmeaReject::BadField},
        {"binary noise", std::string("\x89\x00\xfe$\x01", 5), NmeaReject::BadCharacter, NmeaReject::BadCharacter},
        {"10 kB line", "$GPGGA," + std::string(10000, '9'), NmeaReject::TooLong, NmeaReject::TooLong},
    };
    for (bool testing : {true, false}) {
        // One Rig for the whole pass, unlike in the other tables, because the counters are to add
        // up over all the lines.
        Rig rig;
        rig.input.SetChecksumTesting(testing);
        std::array<std::uint64_t, kNmeaRejectCount> expectedCounts{};
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.name) + (testing ? " (testing)" : " (not testing)"));
            NmeaReject expected = testing ? c.testing : c.notTesting;
            // The record grows from case to case, so each line is judged by the difference and not
            // by the total.
            std::size_t before = rig.boat.taken.size();
            NmeaFeedResult r = rig.Feed(c.line);
            EXPECT_EQ(r.reject, expected) << NmeaRejectName(r.reject);
            // Accepted lines are tallied too, at the index of NmeaReject::None, which is 0.
            ++expectedCounts[std::size_t(expected)];
            if (expected == NmeaReject::None) {
                // A line let through without a good checksum stores its fix and nothing else.
                ASSERT_EQ(rig.boat.taken.size(), before + 1);
                EXPECT_NEAR(rig.boat.taken.back().position.latitude, 47 + 32.701 / 60, 1e-12);
                // The copy is the line as it came, a wrong checksum included, with the line end
                // added.
                EXPECT_EQ(r.repeaterCopy, c.line + "\r\n");
            } else {
                EXPECT_EQ(rig.boat.taken.size(), before) << "nothing of a refused line is stored";
                EXPECT_TRUE(r.repeaterCopy.empty());
            }
        }
        NmeaInputCounters counts = rig.input.Counters();
        // Refused lines count as lines as well.
        EXPECT_EQ(counts.lines, cases.size());
        // Starts at 1 because index 0 stands for no rejection; that tally is compared with the
        // sentence counter below. It comes to 0 in the testing pass and 2 in the other.
        for (int i = 1; i < kNmeaRejectCount; ++i)
            EXPECT_EQ(counts.rejected[std::size_t(i)], expectedCounts[std::size_t(i)]) << NmeaRejectName(NmeaReject(i));
        EXPECT_EQ(counts.sentences, expectedCounts[0]);
    }
}

// Blanks before the sentence and the line end it came with are dropped, and the copy is closed
// with CR LF. The first two sentences give the boat nothing, yet are passed on.
TEST(NmeaInput, RepeaterCopiesAreTheSentencesAsReceived)
{
    Rig rig;
    const std::string gsv = "$GPGSV,3,3,12,01,08,146,,20,04,211,,08,02,294,,28,02,328,*70";
    EXPECT_EQ(rig.Feed("  " + gsv + "\r\n").repeaterCopy, gsv + "\r\n");
    EXPECT_EQ(rig.Feed("$PGRMZ,2282,f,3*21\n").repeaterCopy, "$PGRMZ,2282,f,3*21\r\n");
    EXPECT_EQ(rig.Feed("$GPBOD,,T,,M,,*").repeaterCopy, "") << "a broken checksum is not repeated";
    rig.input.SetChecksumTesting(false);
    // With testing off the sentence is repeated, but the bare asterisk without digits is left out
    // of the copy.
    EXPECT_EQ(rig.Feed("$GPBOD,,T,,M,,*").repeaterCopy, "$GPBOD,,T,,M,,\r\n");
}

// The hint recorder refuses a pair of hint and object that still waits in the queue, as a queue
// that nobody drains would. Two hundred lines must therefore store two hundred fixes but post each
// hint once.
TEST(NmeaInput, HintsOfAFastDeviceAreCoalescedUntilTheQueueIsDrained)
{
    Rig rig;
    const std::string rmc = WithChecksum("GPRMC,120000,A,4732.7010,N,12203.5870,W,5.0,90.0,010124,9.0,E");
    for (int i = 0; i < 200; ++i)
        rig.Feed(rmc);
    EXPECT_EQ(rig.boat.fixCount, 200) << "every fix is stored";
    EXPECT_EQ(rig.hints.Count(HINT_OBJECT_MOVED), 1);
    EXPECT_EQ(rig.hints.Count(HINT_BOAT_MOTION_DATA), 1);
    // The hint names the boat as its object, which is also half of the key by which duplicates are
    // recognised.
    EXPECT_EQ(rig.hints.posted.front().second, &rig.boat);

    // Only the waiting set is emptied; posted keeps its history, so the counts below rise from 1
    // to 2 instead of starting again.
    rig.hints.queued.clear();  // the timer drained the queue
    rig.Feed(rmc);
    EXPECT_EQ(rig.hints.Count(HINT_OBJECT_MOVED), 2);
    EXPECT_EQ(rig.hints.Count(HINT_BOAT_MOTION_DATA), 2);
}

// The same rule as above, on the program's own queue instead of the recorder.
TEST(NmeaInput, CoalescedPostsKeepTheRealQueueFarFromFull)
{
    // The queue is shared by the whole process, so hints left by an earlier test would spoil the
    // counts.
    ResetUpdateHintQueue();
    FakeBoat boat;
    // The real queue: only the drain lets a hint through again.
    CNmeaHintPoster poster;
    CNmeaInput input(boat, poster);
    // Chosen so that together they cover position, variation, motion, depth, wind and heading, and
    // so bring up different hints.
    const char* bodies[] = {"GPRMC,120000,A,4732.7010,N,12203.5870,W,5.0,90.0,010124,9.0,E", "SDDBT,,f,5.0,M,,F",
                            "WIMWV,57.5,R,13.0,N,A", "WIMWD,328.2,T,326.8,M,11.2,N,5.8,M", "HEHDT,1.0,T"};
    // Each of the five sentences is fed 200 times, yet no more than one hint of each kind may be
    // waiting afterwards.
    for (int i = 0; i < 1000; ++i)
        input.Feed(WithChecksum(bodies[i % 5]), 1);
    EXPECT_EQ(PendingHintCount(), 8) << "one of each: 1068, 1050, 1006, 1066, 1063, 1065, 1062, 1064";
    ProcessPendingHints();
    // The second body, a depth, which on its own announces a single hint.
    input.Feed(WithChecksum(bodies[1]), 1);
    EXPECT_EQ(PendingHintCount(), 1) << "after the drain the next value is announced again";
    EXPECT_EQ(DroppedHintCount(), 0u);
    // The hints still waiting refer to the local boat, which ends with this test, so they must not
    // stay in the queue.
    ResetUpdateHintQueue();
}

// One line without a checksum is fed under both settings, so the verdict on it shows whether the
// switch reached the input and not only the getter.
TEST(NmeaInput, ChecksumTestingFollowsTheSetting)
{
    CAppSettings settings((helmora::test::TestDir() / "helmora.ini").string());
    Rig rig;
    // The settings are applied again after each change below, before the input is asked about
    // them.
    rig.input.ApplySettings(settings);
    EXPECT_TRUE(rig.input.ChecksumTesting()) << "NoNMEAChecksumTesting defaults to F";
    EXPECT_EQ(rig.Feed("$HEHDT,5.0,T").reject, NmeaReject::NoChecksum);
    settings.SetValue(AppSetting::NoNMEAChecksumTesting, "T");
    rig.input.ApplySettings(settings);
    EXPECT_FALSE(rig.input.ChecksumTesting());
    EXPECT_EQ(rig.Feed("$HEHDT,5.0,T").reject, NmeaReject::None);
    // The comparison is exact to the letter case: a lower-case t counts as not set, and testing
    // comes back on.
    settings.SetValue(AppSetting::NoNMEAChecksumTesting, "t");
    rig.input.ApplySettings(settings);
    EXPECT_TRUE(rig.input.ChecksumTesting()) << "only \"T\" turns testing off";
}
