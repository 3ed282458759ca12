// The Maptech header file: its fields at their byte offsets, its tables and its refusals.
#include "charts/maptech/MaptechHeader.h"

#include "tests/charts/support/MaptechWriter.h"

#include <cmath>
#include <functional>
#include <limits>

#include <gtest/gtest.h>

using namespace maptech;
using helmora::test::MaptechHeaderBytes;
using helmora::test::MaptechHeaderSpec;

namespace {

// Builds the header bytes from the spec and parses them in memory. The path is not opened; it
// serves the texts of the refusals.
MaptechHeaderResult Parse(const MaptechHeaderSpec& spec, std::string_view path = "/media/CHARTHDR/TEST0001.HDR")
{
    const std::vector<std::uint8_t> bytes = MaptechHeaderBytes(spec);
    return ParseMaptechHeader(bytes, path);
}

} // namespace

TEST(MaptechHeader, FieldsAtTheirOffsets)
{
    // Neighbouring fields get different values, such as 640 and 480 or 48.5 and 48.4, so that two
    // exchanged offsets fail the test instead of passing unnoticed.
    MaptechHeaderSpec spec;
    // 80000 does not fit in 16 bits, so a scale read too narrowly would show.
    spec.scale = 80000;
    spec.title = "PUGET SOUND - NORTHERN PART   ";
    spec.number = "18441";
    spec.depthCode = 1;
    spec.projectionCode = 3;
    spec.tileWidth = 640;
    spec.tileHeight = 480;
    spec.lastColumn = 'D';
    spec.rowsText = "05";
    spec.scanDpi = 300;
    spec.colorCount = 12;
    spec.imageTop = 48.5;
    spec.imageBottom = 47.25;
    // Longitudes are stored positive to the west, which is why the left edge is the larger number.
    spec.imageLeft = 123.0;
    spec.imageRight = 122.0;
    spec.neatNorth = 48.4;
    spec.neatSouth = 47.3;
    spec.neatWest = 122.9;
    spec.neatEast = 122.1;
    spec.factorX = 1.5f;
    spec.factorY = -0.75f;
    spec.datumIndex = 2;
    MaptechHeaderResult r = Parse(spec);
    // The error text is evaluated only when the assertion fails, which is when there is no header;
    // the dereference does not run for an accepted header.
    ASSERT_TRUE(r.header) << r.error->text;
    const MaptechHeader& h = *r.header;
    EXPECT_EQ(h.scale, 80000u);
    EXPECT_EQ(h.title, "PUGET SOUND - NORTHERN PART");
    EXPECT_EQ(h.number, "18441");
    EXPECT_EQ(h.depthCode, 1);
    EXPECT_EQ(h.DepthUnits(), "FATHOMS");
    EXPECT_EQ(h.projectionCode, 3);
    EXPECT_EQ(h.Projection(), "UTM calibrated as Mercator");
    EXPECT_EQ(h.tileWidth, 640);
    EXPECT_EQ(h.tileHeight, 480);
    EXPECT_EQ(h.TileColumns(), 4);
    EXPECT_EQ(h.TileRows(), 5);
    EXPECT_EQ(h.scanDpi, 300);
    EXPECT_EQ(h.colorCount, 12);
    // Float minutes times 1/60: within the float's precision of the degrees written.
    EXPECT_NEAR(h.imageTop, 48.5, 1e-6);
    EXPECT_NEAR(h.imageBottom, 47.25, 1e-6);
    EXPECT_NEAR(h.imageLeft, 123.0, 1e-6);
    EXPECT_NEAR(h.imageRight, 122.0, 1e-6);
    // Near 7374 minutes (122.9 degrees) neighbouring floats lie about 0.0005 minute apart, which
    // is 8e-6 degree. The tolerance of 1e-5 allows for that rounding.
    EXPECT_NEAR(h.neatNorth, 48.4, 1e-5);
    EXPECT_NEAR(h.neatSouth, 47.3, 1e-5);
    EXPECT_NEAR(h.neatWest, 122.9, 1e-5);
    EXPECT_NEAR(h.neatEast, 122.1, 1e-5);
    // Both factors are sums of powers of two, so they survive the float field unchanged and can be
    // compared exactly.
    EXPECT_EQ(h.factorX, 1.5);
    EXPECT_EQ(h.factorY, -0.75);
    EXPECT_EQ(h.datumName, "NAD27");
    EXPECT_FALSE(h.IsPolyconic());
}

TEST(MaptechHeader, TextFieldsRowsAndColumns)
{
    struct Case {
        const char* name;
        std::function<void(MaptechHeaderSpec&)> set;
        std::function<void(const MaptechHeader&)> check;
    };
    // Eighty bytes fill the title field, which leaves no room for a terminating NUL; the reader
    // has to stop at the field's width.
    const std::string eighty(80, 'T');
    const std::string blanksAtEnd = std::string(70, 'X') + std::string(10, ' ');
    const Case cases[] = {
        {"80-byte title without a NUL keeps all 80", [&](auto& s) { s.title = eighty; },
         [&](const MaptechHeader& h) { EXPECT_EQ(h.title, eighty); }},
        {"80-byte title loses only its trailing blanks", [&](auto& s) { s.title = blanksAtEnd; },
         [](const MaptechHeader& h) { EXPECT_EQ(h.title, std::string(70, 'X')); }},
        {"title ends at the first NUL", [](auto& s) { s.title = std::string("abc\0def", 7); },
         [](const MaptechHeader& h) { EXPECT_EQ(h.title, "abc"); }},
        {"Windows-1252 title comes out as UTF-8", [](auto& s) { s.title = "BAH\xCD" "A \x96 PIER"; },
         [](const MaptechHeader& h) { EXPECT_EQ(h.title, "BAH\xC3\x8D" "A \xE2\x80\x93 PIER"); }},
        {"8-byte number without a NUL", [](auto& s) { s.number = "12345678"; },
         [](const MaptechHeader& h) { EXPECT_EQ(h.number, "12345678"); }},
        {"rows with a leading blank", [](auto& s) { s.rowsText = " 7"; },
         [](const MaptechHeader& h) {
             // The blank is replaced by a zero, so the row text has two digits whether the file
             // pads with a blank or not.
             EXPECT_EQ(h.tileRowsText, "07");
             EXPECT_EQ(h.TileRows(), 7);
         }},
        {"rows 99", [](auto& s) { s.rowsText = "99"; }, [](const MaptechHeader& h) { EXPECT_EQ(h.TileRows(), 99); }},
        {"column C gives three columns", [](auto& s) { s.lastColumn = 'C'; },
         [](const MaptechHeader& h) { EXPECT_EQ(h.TileColumns(), 3); }},
        {"column letter in lower case read as its capital", [](auto& s) { s.lastColumn = 'c'; },
         [](const MaptechHeader& h) {
             EXPECT_EQ(h.lastColumn, 'C');
             EXPECT_EQ(h.TileColumns(), 3);
         }},
        {"column Z", [](auto& s) { s.lastColumn = 'Z'; }, [](const MaptechHeader& h) { EXPECT_EQ(h.TileColumns(), 26); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh spec for each case keeps one case's change from reaching the next.
        MaptechHeaderSpec spec;
        c.set(spec);
        MaptechHeaderResult r = Parse(spec);
        ASSERT_TRUE(r.header) << r.error->text;
        c.check(*r.header);
    }
}

TEST(MaptechHeader, DatumTable)
{
    struct Case {
        std::int16_t index;
        const char* name;
    };
    // The index selects a name directly, and an entry may be empty, as 14 is. 194 still has a
    // name, while 195, 300 and the negative index get the fallback text.
    const Case cases[] = {
        {0, "None"},
        {1, "WGS-84"},
        {8, "NAD 83"},
        {14, ""},
        {23, "AIN EI ABD 1970"},
        {78, "Jhonston Island 1961"},
        {95, "Mahrwan"},
        {119, "Observatorrio 1966"},
        {127, "Ordnance Survey of Great Britain 1936 - Mean Value"},
        {194, "British Surveys in 1923 and 1959"},
        {195, "Error - Unknown"},
        {300, "Error - Unknown"},
        {-1, "Error - Unknown"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.index);
        MaptechHeaderSpec spec;
        spec.datumIndex = c.index;
        MaptechHeaderResult r = Parse(spec);
        // A datum index outside the table does not refuse the chart; only the name changes.
        ASSERT_TRUE(r.header);
        EXPECT_EQ(r.header->datumName, c.name);
    }
    EXPECT_EQ(DatumName(60), DatumName(59));  // the producer's repeats stay
}

TEST(MaptechHeader, CodeTexts)
{
    EXPECT_EQ(DepthUnitText(0), "FEET");
    EXPECT_EQ(DepthUnitText(2), "METERS");
    EXPECT_EQ(DepthUnitText(3), "Unknown");
    EXPECT_EQ(DepthUnitText(-1), "Unknown");
    EXPECT_EQ(ProjectionText(0), "Polyconic calib as Mercator");
    EXPECT_EQ(ProjectionText(1), "MERCATOR");
    EXPECT_EQ(ProjectionText(2), "POLYCONIC");
    EXPECT_EQ(ProjectionText(4), "UTM calibrated as Polyconic");
    EXPECT_EQ(ProjectionText(5), "Unknown");
    // What counts is the projection the chart was calibrated as, not the one it was drawn in: code
    // 0 is a polyconic chart calibrated as Mercator and so belongs here.
    for (std::int32_t code : {0, 1, 3})
        EXPECT_TRUE(IsMercatorCode(code) && !IsPolyconicCode(code)) << code;
    for (std::int32_t code : {2, 4})
        EXPECT_TRUE(IsPolyconicCode(code) && !IsMercatorCode(code)) << code;
}

TEST(MaptechHeader, ProjectionCodesZeroToFourOnly)
{
    // The range starts one below the first valid code and ends two above the last, so both limits
    // are crossed. The field is signed, so -1 can be stored.
    for (std::int16_t code = -1; code <= 6; ++code) {
        SCOPED_TRACE(code);
        MaptechHeaderSpec spec;
        spec.projectionCode = code;
        MaptechHeaderResult r = Parse(spec);
        if (code >= 0 && code <= 4) {
            EXPECT_TRUE(r.header);
        } else {
            ASSERT_TRUE(r.error);
            EXPECT_EQ(r.error->caption, "Chart Corrupt");
            EXPECT_EQ(r.error->text,
                      "Incorrect chart projection.  Chart file may be corrupt!\nChart not installed.");
        }
    }
}

TEST(MaptechHeader, RefusesWhatCannotBeDrawn)
{
    // Comparisons with NaN are false, so a plain test such as "less than or equal to zero" would
    // let it through; the NaN cases cover that.
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const std::string path = "/media/CHARTHDR/TEST0001.HDR";
    // Refusals come in two kinds: values that make the projection impossible give this message,
    // while a bad tile size or tile grid gives the reading error, which names the file.
    const MaptechMessage corrupt = ProjectionCorruptMessage();
    const MaptechMessage reading{"Error Reading File",
                                 "An error occured in while reading the file " + path + ".\nChart not installed."};
    struct Case {
        const char* name;
        std::function<void(MaptechHeaderSpec&)> set;
        MaptechMessage expected;
    };
    // The scan resolution and the factors are checked for polyconic charts, so these cases first
    // change the projection code.
    auto polyconic = [](MaptechHeaderSpec& s) { s.projectionCode = 2; };
    // The limits are tested one step outside: 641 and 481 against tiles of at most 640 x 480, and
    // @ and [, the characters just before A and just after Z. In the 1e-10 cases the neatline lies
    // 0.01 degree out, or 1e8 image widths; from 22 pixels of width on, that passes 2^31. A row
    // count may have a leading blank but not a trailing one.
    const Case cases[] = {
        {"scale 0", [](auto& s) { s.scale = 0; }, corrupt},
        {"NaN neatline", [&](auto& s) { s.neatNorth = nan; }, corrupt},
        {"Mercator image of no height", [](auto& s) { s.imageBottom = s.imageTop; }, corrupt},
        {"Mercator image of no width", [](auto& s) { s.imageRight = s.imageLeft; }, corrupt},
        {"Mercator NaN image edge", [&](auto& s) { s.imageLeft = nan; }, corrupt},
        // Edges a hair apart put the neatline past the 32-bit pixel grid.
        {"Mercator image edges 1e-10 degrees apart in longitude",
         [](auto& s) { s.imageLeft = 1e-10; s.imageRight = 0.0; s.neatWest = 0.01; s.neatEast = -0.01; }, corrupt},
        {"Mercator image edges 1e-10 degrees apart in latitude",
         [](auto& s) { s.imageTop = 1e-10; s.imageBottom = 0.0; s.neatNorth = 0.01; s.neatSouth = -0.01; }, corrupt},
        {"polyconic scan resolution 0", [&](auto& s) { polyconic(s); s.scanDpi = 0; }, corrupt},
        {"polyconic negative scan resolution", [&](auto& s) { polyconic(s); s.scanDpi = -300; }, corrupt},
        {"polyconic factor x 0", [&](auto& s) { polyconic(s); s.factorX = 0.0f; }, corrupt},
        {"polyconic factor y 0", [&](auto& s) { s.projectionCode = 4; s.factorY = 0.0f; }, corrupt},
        {"polyconic NaN factor", [&](auto& s) { polyconic(s); s.factorX = nan; }, corrupt},
        {"tile width 0", [](auto& s) { s.tileWidth = 0; }, reading},
        {"tile width 641", [](auto& s) { s.tileWidth = 641; }, reading},
        {"tile height -480", [](auto& s) { s.tileHeight = -480; }, reading},
        {"tile height 481", [](auto& s) { s.tileHeight = 481; }, reading},
        {"column @", [](auto& s) { s.lastColumn = '@'; }, reading},
        {"column [", [](auto& s) { s.lastColumn = '['; }, reading},
        {"rows ab", [](auto& s) { s.rowsText = "ab"; }, reading},
        {"rows 00", [](auto& s) { s.rowsText = "00"; }, reading},
        {"rows 1 and a blank", [](auto& s) { s.rowsText = "1 "; }, reading},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MaptechHeaderSpec spec;
        c.set(spec);
        MaptechHeaderResult r = Parse(spec, path);
        // A refusal leaves the header empty and sets the error, so a caller can test either one.
        EXPECT_FALSE(r.header);
        ASSERT_TRUE(r.error);
        EXPECT_EQ(*r.error, c.expected);
    }
    // A polyconic chart needs no image top or Mercator extent.
    MaptechHeaderSpec spec;
    spec.projectionCode = 2;
    // The same equal edges are refused above for a Mercator chart, where the image height would be
    // a divisor.
    spec.imageTop = spec.imageBottom;
    EXPECT_TRUE(Parse(spec).header);
}

TEST(MaptechHeader, ShortFileIsRefused)
{
    std::vector<std::uint8_t> bytes = MaptechHeaderBytes({});
    // The header takes 256 bytes, so 255 is the longest file that is still too short, and 0 stands
    // for an empty one.
    for (std::size_t size : {std::size_t(0), std::size_t(200), std::size_t(255)}) {
        SCOPED_TRACE(size);
        MaptechHeaderResult r = ParseMaptechHeader(std::span(bytes.data(), size), "/m/CHARTHDR/X.HDR");
        EXPECT_FALSE(r.header);
        ASSERT_TRUE(r.error);
        EXPECT_EQ(r.error->caption, "Error Reading File");
        EXPECT_EQ(r.error->text, "An error occured in while reading the file /m/CHARTHDR/X.HDR.\nChart not installed.");
    }
    // Bytes past the 256th are not read.
    bytes.resize(300, 0xAB);
    EXPECT_TRUE(ParseMaptechHeader(bytes, "x").header);
}

TEST(MaptechHeader, CornersClampedAndWrapped)
{
    // Corners keep the stored sign, positive to the west, and are brought into range by whole
    // turns: 190 - 360 = -170, and 540 - 360 = 180. Latitudes are clamped instead, because
    // wrapping them would move the point to the other side of the pole.
    MaptechHeaderSpec spec;
    spec.imageTop = 91.0;      // clamped to 90
    spec.imageBottom = 60.0;
    spec.imageLeft = -170.0;   // 170 E
    spec.imageRight = 190.0;   // wraps to -170
    spec.neatNorth = 65.0;
    spec.neatSouth = -95.0;    // clamped to -90
    spec.neatWest = 540.0;     // a whole turn and a half: 180
    spec.neatEast = 10.5;
    MaptechHeaderResult r = Parse(spec);
    ASSERT_TRUE(r.header);
    // The stored edges stay as written.
    EXPECT_NEAR(r.header->imageRight, 190.0, 1e-5);
    const CornerPositions image = ImageCorners(*r.header);
    // A clamped latitude is the constant 90 itself, so it is compared exactly; values that passed
    // through float minutes need a tolerance.
    EXPECT_EQ(image.nw.latitude, 90.0);
    EXPECT_NEAR(image.nw.longitude, -170.0, 1e-5);
    EXPECT_NEAR(image.ne.longitude, -170.0, 1e-5);
    EXPECT_NEAR(image.sw.latitude, 60.0, 1e-5);
    EXPECT_NEAR(image.se.longitude, -170.0, 1e-5);
    const CornerPositions neat = NeatlineCorners(*r.header);
    EXPECT_NEAR(neat.nw.latitude, 65.0, 1e-5);
    // Half a turn stays at +180 and does not flip to -180.
    EXPECT_NEAR(neat.nw.longitude, 180.0, 1e-5);
    EXPECT_NEAR(neat.ne.longitude, 10.5, 1e-5);
    EXPECT_EQ(neat.sw.latitude, -90.0);
    EXPECT_NEAR(neat.se.longitude, 10.5, 1e-5);
}

TEST(MaptechHeader, OpenFailureTexts)
{
    // The extra parentheses keep the macro from splitting the braced message at its comma. Unlike
    // the parser's refusals, these texts do not end with a line about the installation.
    EXPECT_EQ(MissingFileMessage("/a/B.HDR"), (MaptechMessage{"Error Opening File", "Could not find the file /a/B.HDR."}));
    EXPECT_EQ(BadPathMessage("/a/B.HDR"), (MaptechMessage{"Error Opening File", "The path /a/B.HDR is incorrect."}));
    EXPECT_EQ(OpenIoErrorMessage("/a/B.HDR"),
              (MaptechMessage{"Error Opening File", "An I/O error occured while opening the file /a/B.HDR."}));
}
