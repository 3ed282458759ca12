/*
 * Pins down how LatLon turns positions into text, numbers and archive bytes and back. Latitude
 * counts north as positive, but longitude counts west as positive, so "005 00.000 E" is -5. Typed
 * text goes through ParseLatitude or ParseLongitude, which store decimal degrees in one field
 * after clamping or wrapping, and FormatLatitude and FormatLongitude give it back as degrees and
 * thousandths of minutes. Serialize works in both directions, depending on whether the archive was
 * opened for writing or reading. LATLON_UNDEFINED in either field makes the whole position
 * undefined, and text, parser and archive all carry that state.
 */
#include "model/core/LatLon.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/core/Archive.h"
#include "platform/core/ArchiveError.h"
#include "platform/core/Text.h"

namespace {

// NaN makes every ordered comparison false, so a range check has to be written so that NaN fails
// it. Both values are fed to the formatter and to the archive reader.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

} // namespace

// One missing coordinate is enough to make the position undefined, while 0, 0 is a real place and
// must not be taken for an unset one.
TEST(LatLon, DefaultIsUndefinedAndEitherFieldMakesItSo)
{
    EXPECT_TRUE(LatLon().IsUndefined());
    EXPECT_TRUE(LatLon(10, LATLON_UNDEFINED).IsUndefined());
    EXPECT_TRUE(LatLon(LATLON_UNDEFINED, 10).IsUndefined());
    EXPECT_FALSE(LatLon(999.998, 10).IsUndefined()) << "the comparison is exact";
    EXPECT_FALSE(LatLon(0, 0).IsUndefined());
}

// Minutes are cut to thousandths, not rounded: 122.0597833333 has 3.586999998 minutes and shows as
// 03.586. Cutting also keeps 59.9999 from becoming 60.000, which would need a carry into the
// degrees. An undefined, non-finite or hugely out-of-range field turns both texts into
// "Undefined", even if the other field is good.
TEST(LatLon, FormsOfPositions)
{
    struct Case {
        const char* name;
        LatLon position;
        const char* latitude;
        const char* longitude;
    };
    const Case cases[] = {
        {"examples", {47.54501666667, 122.0597833333}, "47 32.701 N", "122 03.586 W"},
        {"east", {-33.5, -5.0}, "33 30.000 S", "005 00.000 E"},
        {"zero is north and west", {0.0, 0.0}, "00 00.000 N", "000 00.000 W"},
        {"negative zero too", {-0.0, -0.0}, "00 00.000 N", "000 00.000 W"},
        {"below half a thousandth", {12 + 0.0004 / 60, 5 + 0.00049 / 60}, "12 00.000 N", "005 00.000 W"},
        {"never 60 minutes", {12 + 59.9999 / 60, -(179 + 59.99999 / 60)}, "12 59.999 N", "179 59.999 E"},
        {"typed whole minutes show as typed", {12.25, 100.25}, "12 15.000 N", "100 15.000 W"},
        {"limits", {90.0, 180.0}, "90 00.000 N", "180 00.000 W"},
        {"limits south east", {-90.0, -180.0}, "90 00.000 S", "180 00.000 E"},
        {"longitude alone undefined", {47.5, LATLON_UNDEFINED}, "Undefined", "Undefined"},
        {"latitude alone undefined", {LATLON_UNDEFINED, 10}, "Undefined", "Undefined"},
        {"no number", {kNaN, kInf}, "Undefined", "Undefined"},
        {"far out of range", {1e300, -1e300}, "Undefined", "Undefined"},
        {"out of range but printable", {123.5, 999999.5}, "123 30.000 N", "999999 30.000 W"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.position.FormatLatitude(), c.latitude);
        EXPECT_EQ(c.position.FormatLongitude(), c.longitude);
        // The longest printable longitude in the table, "999999 30.000 W", is exactly 15
        // characters; anything wider has to become "Undefined" instead.
        EXPECT_LE(c.position.FormatLongitude().size(), 15u);
    }
}

// Accepted are degrees and minutes, or degrees, whole minutes and seconds, followed by a
// hemisphere in either case or spelled out. Out-of-range degrees are not refused but normalised:
// 95 N is clamped to 90, and 190 W wraps to 190 - 360 = -170. The two ends of the longitude range
// keep their sign, so 180 W stays 180 and 180 E stays -180.
TEST(LatLon, ParsingAcceptedForms)
{
    struct Case {
        const char* text;
        bool isLatitude;
        double expected;
    };
    const double m = 1.0 / 60;
    const Case cases[] = {
        {"12 30.5N", true, 12 + 30.5 * m},
        {"12 30.5 n", true, 12 + 30.5 * m},
        {"  12 30.5 N", true, 12 + 30.5 * m},
        {"12 30.5 North", true, 12 + 30.5 * m},
        {"12\t30.5\tS", true, -(12 + 30.5 * m)},
        {"+12 30.5 s", true, -(12 + 30.5 * m)},
        {"12 30 15.5 N", true, 12 + 30 * m + 15.5 / 3600},
        {"12 0 0 S", true, -12.0},
        {"0 0.0004 N", true, 0.0004 * m},
        {"12 30.5E", false, -(12 + 30.5 * m)},
        {"122 03.586E", false, -(122 + 3.586 * m)},
        {"122 03.586 w", false, 122 + 3.586 * m},
        {"005 00.000 e", false, -5.0},
        {"12 30 15.5 W", false, 12 + 30 * m + 15.5 / 3600},
        {"95 00.000 N", true, 90.0},
        {"95 00.000 S", true, -90.0},
        {"190 00.000 W", false, -170.0},
        {"180 00.000 E", false, -180.0},
        {"180 00.000 W", false, 180.0},
        {"370 00.000 E", false, -10.0},
        {"540 00.000 W", false, 180.0},
        {"Undefined", true, LATLON_UNDEFINED},
        {"Undefined", false, LATLON_UNDEFINED},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        // The two fields start with different values, so a parser that wrote to the wrong field,
        // or to both, would show.
        LatLon p(1.25, 2.5);
        if (c.isLatitude) {
            ASSERT_TRUE(p.ParseLatitude(c.text));
            EXPECT_NEAR(p.latitude, c.expected, 1e-12);
            EXPECT_EQ(p.longitude, 2.5);
        } else {
            ASSERT_TRUE(p.ParseLongitude(c.text));
            EXPECT_NEAR(p.longitude, c.expected, 1e-12);
            EXPECT_EQ(p.latitude, 1.25);
        }
    }
}

// Minutes and seconds must lie below 60, and the hemisphere must be present and belong to the
// field being parsed. A minus sign is refused even in "-0 30 W", where the number itself is not
// below zero, so the check has to look at the text. Exponents, hexadecimal, NaN and infinity are
// refused too, although the C number parsers accept them. The word "Undefined" must match exactly,
// without blanks around it.
TEST(LatLon, RefusedTextLeavesTheFieldUnchanged)
{
    struct Case {
        const char* text;
        bool isLatitude;
    };
    const Case cases[] = {
        {"undefined", true},        {" Undefined", true},        {"Undefined ", false},
        {"12 60.0 N", true},        {"12 -1 N", true},           {"12 30.5", true},
        {"12 30 60 N", true},       {"12 60 0 N", true},         {"12 30 -1 N", true},
        {"12 30.5 X", true},        {"12 30.5 E", true},         {"12 30.5 N", false},
        {"12 nan N", true},         {"12 inf N", true},          {"nan 0 N", true},
        {"12 1e999 N", true},       {"99999999999 0 N", true},   {"12 30,5 N", true},
        {"-12 30 N", true},         {"-12 30 S", true},          {"-0 30 W", false},
        {"12N", true},              {"", true},                  {"N", true},
        {"12.5 N", true},           {"12 0x1A N", true},         {"12 30.5e1 N", true},
        {"12\n", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        LatLon p(1.25, 2.5);
        if (c.isLatitude)
            EXPECT_FALSE(p.ParseLatitude(c.text));
        else
            EXPECT_FALSE(p.ParseLongitude(c.text));
        // Comparing the whole position shows that a refusal leaves no half-parsed value behind in
        // either field.
        EXPECT_EQ(p, LatLon(1.25, 2.5));
    }
}

// Each input goes through both functions. Latitude stops at the nearer pole, while longitude drops
// whole turns: 725 - 2 * 360 = 5, and 1000010 - 2777 * 360 = 290, which lies past 180 and becomes
// -70. An odd number of half turns stays on the side it came from, so -540 gives -180, not 180.
TEST(LatLon, NormalisationClampsLatitudeAndWrapsLongitude)
{
    struct Case {
        double in, latitude, longitude;
    };
    const Case cases[] = {
        {0, 0, 0},          {89.5, 89.5, 89.5},   {90, 90, 90},          {90.5, 90, 90.5},
        {-90.5, -90, -90.5}, {179.999, 90, 179.999}, {180, 90, 180},     {-180, -90, -180},
        {190, 90, -170},    {-190, -90, 170},     {360, 90, 0},          {725, 90, 5},
        {-540, -90, -180},  {1e6 + 10, 90, -70},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.in);
        EXPECT_EQ(ClampLatitude(c.in), c.latitude);
        EXPECT_NEAR(WrapLongitude(c.in), c.longitude, 1e-9);
        EXPECT_LE(std::fabs(WrapLongitude(c.in)), 180.0);
    }
}

// Every position typed to the thousandth of a minute reads back as the same text, in both
// hemispheres: all minutes for a few degrees, and every degree at a stride of minutes.
TEST(LatLon, TypedPositionsRoundTripExactly)
{
    // Degrees listed in fullDegrees are tried at every thousandth of a minute, the others at a
    // stride.
    struct Field {
        bool isLatitude;
        int maxDegrees;
        char hemispheres[2];
        std::vector<int> fullDegrees;
    };
    const Field fields[] = {
        {true, 90, {'N', 'S'}, {0, 1, 12, 47, 89}},
        {false, 180, {'W', 'E'}, {0, 5, 122, 179}},
    };
    long checked = 0;
    long failures = 0;
    for (const Field& f : fields) {
        for (int degrees = 0; degrees <= f.maxDegrees; ++degrees) {
            bool full = std::find(f.fullDegrees.begin(), f.fullDegrees.end(), degrees) != f.fullDegrees.end();
            // The last degree is the limit itself, so only its zero minutes are valid; 90 00.001
            // would be clamped and could not read back.
            int last = degrees == f.maxDegrees ? 0 : 59999;
            // 37 shares no factor with 60000, so the stride does not keep landing on the same
            // round thousandths.
            int stride = full ? 1 : 37;
            for (int thousandths = 0; thousandths <= last; thousandths += stride) {
                for (char h : f.hemispheres) {
                    // The text is built from integers, so the expected digits carry no
                    // floating-point error. The parsed degrees do: a value may land a hair below
                    // its thousandth in binary, and a formatter that simply cut the digits would
                    // then show one thousandth less.
                    std::string text = pf::Format(f.isLatitude ? "%02d %02d.%03d %c" : "%03d %02d.%03d %c", degrees,
                                                  thousandths / 1000, thousandths % 1000, h);
                    LatLon p(0, 0);
                    bool ok = f.isLatitude ? p.ParseLatitude(text) : p.ParseLongitude(text);
                    std::string back = f.isLatitude ? p.FormatLatitude() : p.FormatLongitude();
                    // "000 00.000 E" is 0, shown west; "90/180 00.000 S/E" keep their sign.
                    bool zero = degrees == 0 && thousandths == 0;
                    std::string expected = zero ? std::string(f.isLatitude ? "00 00.000 N" : "000 00.000 W") : text;
                    ++checked;
                    if (!ok || back != expected) {
                        // Only the first ten mismatches are printed, since one formatting error
                        // could otherwise flood the log; all of them are still counted.
                        if (++failures <= 10)
                            ADD_FAILURE() << "'" << text << "' reads back as '" << back << "'";
                    }
                }
            }
        }
    }
    EXPECT_EQ(failures, 0) << "of " << checked;
    // Guards against loops that quietly shrink. The nine full degrees alone give 9 * 60000 * 2 =
    // 1080000 texts.
    EXPECT_GT(checked, 1000000);
}

// The byte layout is fixed: latitude first, then longitude, with no header or padding, 16 bytes in
// all. Files already written depend on it, so a failure here means a format change.
TEST(LatLon, ArchiveFormIsTwoLittleEndianDoubles)
{
    using Bytes = std::vector<std::uint8_t>;
    struct Case {
        const char* name;
        LatLon position;
        Bytes bytes;
    };
    const Case cases[] = {
        {"a position", {47.5, -122.25},
         {0x00, 0x00, 0x00, 0x00, 0x00, 0xc0, 0x47, 0x40, 0x00, 0x00, 0x00, 0x00, 0x00, 0x90, 0x5e, 0xc0}},
        {"undefined", {},
         {0xa2, 0x45, 0xb6, 0xf3, 0xfd, 0x3f, 0x8f, 0x40, 0xa2, 0x45, 0xb6, 0xf3, 0xfd, 0x3f, 0x8f, 0x40}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Bytes out;
        {
            // The writer is closed and gone before its bytes are compared, so nothing can still be
            // held back in it.
            pf::Archive ar(&out);
            LatLon p = c.position;
            p.Serialize(ar);
            ar.Close();
        }
        EXPECT_EQ(out, c.bytes);
        pf::Archive in{std::span<const std::uint8_t>(out)};
        // Starts from values that differ from both cases, so equality afterwards proves that both
        // fields were read.
        LatLon back(1, 2);
        back.Serialize(in);
        EXPECT_EQ(back, c.position);
        EXPECT_EQ(in.RemainingBytes(), 0u);
    }
}

// Non-finite numbers in an archive are not an error; they are read as undefined. An archive that
// ends too early is one, and throws.
TEST(LatLon, DamagedArchiveForms)
{
    using Bytes = std::vector<std::uint8_t>;
    Bytes bytes;
    {
        pf::Archive ar(&bytes);
        ar.WriteDouble(kNaN);
        ar.WriteDouble(-kInf);
        ar.WriteDouble(12.5);
        ar.Close();
    }
    pf::Archive in{std::span<const std::uint8_t>(bytes)};
    LatLon p(1, 2);
    p.Serialize(in);
    EXPECT_TRUE(p.IsUndefined());
    // Both fields are checked, because IsUndefined would already be true with only one of them
    // replaced.
    EXPECT_EQ(p.latitude, LATLON_UNDEFINED);
    EXPECT_EQ(p.longitude, LATLON_UNDEFINED);

    // Eight bytes remain: the archive ends inside the longitude.
    LatLon kept(1, 2);
    // The latitude 12.5 can still be read here and only the longitude is missing. The position may
    // therefore be assigned only after both reads have succeeded, or it would be left half
    // changed.
    try {
        kept.Serialize(in);
        ADD_FAILURE() << "a short archive must throw";
    } catch (const pf::ArchiveError& e) {
        EXPECT_EQ(e.cause(), pf::ArchiveError::Cause::EndOfFile);
    }
    EXPECT_EQ(kept, LatLon(1, 2));
}
