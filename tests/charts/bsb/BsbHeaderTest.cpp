// The text rules of BSB headers and the values read out of them.
#include "charts/bsb/BsbHeader.h"
#include "charts/bsb/BsbText.h"

#include <chrono>

#include <gtest/gtest.h>

using namespace bsb;

namespace {

// A small well-formed header; tests replace lines of it.
std::string Header(const std::string& extra = {}, const std::string& ifm = "IFM/4",
                   const std::string& knp = "KNP/SC=40000,GD=NAD83,PR=MERCATOR,PP=29.133,PI=2.000,SK=0.0\n"
                                            "    TA=90.0,UN=FEET,SD=MLLW,DX=4.00,DY=4.00\n")
{
    // A knp or extra text must bring its own line ends, while ifm gets one here. The opening
    // comment line holds a REF/1 too: a reader that searched for the tag anywhere, rather than at
    // a line start, would take latitude 1 from it where the tests expect 30.0.
    return "!comment REF/1,1,1,1,1\nVER/3.0\nBSB/NA=TEST,NU=1,RA=100,50,DU=254\n" + knp
        + "CED/SE=73,RE=01,ED=02/01/2006\nOST/1\n" + ifm + "\nRGB/1,0,0,0\nRGB/2,255,255,255\n"
        + "REF/1,10,10,30.0,-89.0\nREF/2,90,40,29.9,-88.9\nPLY/1,30.0,-89.0\nPLY/2,29.9,-88.9\n" + extra;
}

} // namespace

TEST(BsbText, HeaderBytesBecomeTextLikeATextModeRead)
{
    struct Case {
        const char* name;
        std::string bytes;
        std::string text;
    };
    // The two cases with a 0 byte give their length, because a string built from the bare literal
    // ends at the first 0. The last case would then hold just the expected text and pass without
    // testing the cut.
    const Case cases[] = {
        {"CR LF becomes LF", "VER/3.0\r\nOST/1\r\n", "VER/3.0\nOST/1\n"},
        {"a lone CR stays", "A\rB\n", "A\rB\n"},
        {"ends at Ctrl-Z", std::string("VER/3.0\r\n\x1A\0\x04rows", 15), "VER/3.0\n"},
        {"ends at a 0 byte", std::string("VER/3.0\n\0OST/1\n", 15), "VER/3.0\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(HeaderTextFromBytes(c.bytes), c.text);
    }
}

TEST(BsbText, FieldsFollowTheContinuationRules)
{
    // Several records are decoys: a commented BSB/ line ahead of the real one, an XSC key whose
    // tail reads SC, and KNQ/ right after KNP/, so that a search running past the end of its
    // record is noticed.
    const std::string text =
        "!BSB/NA=COMMENT\n"
        "BSB/NA=MISSISSIPPI RIVER,NU=7,RA=11422,5221\n"
        "    DU=254\n"
        "KNP/SC=40000,GD=NAD83,PR=MERCATOR,SP=,SK=302.6908333\n"
        "    TA=392.6908333,UN=FEET\n"
        "KNQ/SK=1.0,XSC=5\n"
        "CRR/LONG TITLE\n"
        "    GOES ON,AB=1\n"
        "VER/3.07\n";
    struct Case {
        const char* name;
        std::string value;
        std::string expected;
    };
    // Both functions join continuation lines but end a value differently. HeaderFieldN counts
    // comma-separated values from 1 and does not stop at a new key, so the second RA value, 5221,
    // takes in the next line without its break and blanks. HeaderField stops where a continuation
    // line opens a key, so SK stays 302.6908333 although no comma precedes TA=.
    const Case cases[] = {
        {"title, not the comment", HeaderField(text, "BSB/", "NA"), "MISSISSIPPI RIVER"},
        {"width", HeaderFieldN(text, "BSB/", "RA", 1), "11422"},
        {"height runs into the continuation line", HeaderFieldN(text, "BSB/", "RA", 2), "5221DU=254"},
        {"a value ends before a continuation line that opens a key", HeaderField(text, "KNP/", "SK"), "302.6908333"},
        {"a key on a continuation line", HeaderField(text, "KNP/", "UN"), "FEET"},
        {"an empty value", HeaderField(text, "KNP/", "SP"), ""},
        {"a key of the next record is not this record's", HeaderField(text, "KNP/", "XSC"), ""},
        {"a key only at a field start", HeaderField(text, "KNQ/", "SC"), ""},
        {"a key after a comma on a continuation line", HeaderField(text, "CRR/", "AB"), "1"},
        {"rest of the line", HeaderField(text, "VER/", ""), "3.07"},
        {"missing tag", HeaderField(text, "CED/", "SE"), ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.value, c.expected);
    }
    // TITLE is not followed by an equals sign, so the second line opens no key and belongs to the
    // value, joined without a blank.
    EXPECT_EQ(HeaderField("BSB/NA=LONG\n    TITLE,NU=1\n", "BSB/", "NA"), "LONGTITLE");
}

TEST(BsbText, LongLinesOfBlanksAreReadInOnePass)
{
    // A damaged header whose record holds a long stretch of "a a a ..." or of blanks: each
    // blank there may open a continuation line's key, which must not cost a look back over
    // the whole line (that took minutes for a few hundred kilobytes).
    std::string words;
    while (words.size() < 400000)
        words += "a ";
    const std::string blanks(400000, ' ');
    // The blanks stand where different rules hold: ahead of NU and PR they indent a continuation
    // line, whose first key counts, but between KNP/ and SC they are on the tag's own line, where
    // SC is not found.
    const std::string text = "BSB/NA=X," + words + "ZZ=1,RA=7,5\n" + blanks + "NU=12\n    DU=254\nKNP/" + blanks
        + "SC=40000\n" + blanks + "PR=MERCATOR\n";
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(HeaderFieldN(text, "BSB/", "RA", 2), "5NU=12DU=254");
    EXPECT_EQ(HeaderField(text, "BSB/", "ZZ"), "") << "a blank on the tag's own line opens no key";
    EXPECT_EQ(HeaderField(text, "BSB/", "NU"), "12");
    EXPECT_EQ(HeaderField(text, "BSB/", "DU"), "254");
    EXPECT_EQ(HeaderField(text, "KNP/", "PR"), "MERCATOR");
    // An absent key is the costly case, as no match can end the search before the record does.
    EXPECT_EQ(HeaderField(text, "BSB/", "XX"), "");
    EXPECT_EQ(HeaderField(text, "KNP/", "SC"), "") << "the key follows the tag's line, not a field start";
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(3));
}

TEST(BsbText, NumberedRecordsMatchWholeNumbersAtLineStarts)
{
    // RGB/10 stands first so that matching by prefix would return it for RGB/1, RGB/1 occurs
    // twice, and RGB/4 follows a gap. The expected run is therefore 2,2,2 and 3,3,3.
    const std::string text = "RGB/10,1,1,1\n!RGB/2,9,9,9\nRGB/1,2,2,2\nRGB/2,3,3,3\nRGB/1,4,4,4\nRGB/4,5,5,5\n";
    std::vector<std::size_t> at = NumberedRecords(text, "RGB/");
    ASSERT_EQ(at.size(), 2u) << "RGB/3 is missing, so the run from 1 stops at 2";
    EXPECT_EQ(SplitLineAt(text, at[0])[1], "2") << "the first RGB/1, not RGB/10";
    EXPECT_EQ(SplitLineAt(text, at[1])[1], "3") << "not the commented one";
    EXPECT_EQ(FindRecord(text, "RGB/1"), at[0]);
}

TEST(BsbHeader, ReadsEveryValueWithLongitudesWestPositive)
{
    BsbHeaderResult r = ParseBsbHeader(Header(), "11361_2", "11361_2.KAP");
    ASSERT_TRUE(r.header) << r.error->text;
    const BsbHeader& h = *r.header;
    EXPECT_EQ(h.title, "TEST");
    EXPECT_EQ(h.rasterWidth, 100);
    EXPECT_EQ(h.rasterHeight, 50);
    EXPECT_EQ(h.scale, 40000u);
    EXPECT_EQ(h.geodeticDatum, "NAD83");
    EXPECT_EQ(h.sourceEdition, "73");
    EXPECT_EQ(h.rasterEdition, "01");
    EXPECT_EQ(h.editionDate, "02/01/2006");
    EXPECT_EQ(h.depthUnits, "FEET");
    EXPECT_EQ(h.soundingDatum, "MLLW");
    EXPECT_DOUBLE_EQ(h.pixelSizeX, 4.0);
    EXPECT_EQ(h.version, "3.0");
    EXPECT_EQ(h.ost, 1);
    EXPECT_EQ(h.ifm, 4);
    // Shift and mask follow from IFM 4: 7 - 4 = 3 bits are left for the run length, and (1 << 3) -
    // 1 = 7 covers them.
    EXPECT_EQ(h.ColorShift(), 3);
    EXPECT_EQ(h.RunMask(), 7);
    EXPECT_EQ(h.colorCount, 2);
    EXPECT_EQ(h.palette[1], (PaletteEntry{255, 255, 255}));
    ASSERT_EQ(h.refPixels.size(), 2u);
    EXPECT_EQ(h.refPixels[1], (Pixel{90, 40}));
    EXPECT_EQ(h.refPositions[0], (Position{30.0, 89.0}));
    EXPECT_EQ(h.plyPositions[1], (Position{29.9, 88.9}));
    EXPECT_TRUE(r.warnings.empty());
}

TEST(BsbHeader, TableOfHeaderVariants)
{
    struct Case {
        const char* name;
        std::string text;
        bool accepted;
        std::string caption;  // of the error, or of the one warning
        int colors;
    };
    // Header() already supplies RGB/1 and RGB/2, so both loops go on from 3 to make unbroken runs
    // of 12 and 32.
    std::string rgb12;
    for (int i = 3; i <= 12; ++i)
        rgb12 += "RGB/" + std::to_string(i) + ",1,2,3\n";
    std::string rgb32;
    for (int i = 3; i <= 32; ++i)
        rgb32 += "RGB/" + std::to_string(i) + ",1,2,3\n";
    // The text is taken by value, so base stays whole for the next row. Where the pattern is
    // absent, find returns npos and std::string::replace throws, so a mistyped row fails rather
    // than testing an unchanged header.
    auto replace = [](std::string s, const std::string& from, const std::string& to) {
        s.replace(s.find(from), from.size(), to);
        return s;
    };
    const std::string base = Header();
    // Row 2 is used again by its index after the loop, so new rows belong behind it. In the row
    // without REF, the leftover record becomes REF/3 and the comment line still holds a REF/1;
    // neither may start a run.
    const Case cases[] = {
        {"IFM/5 keeps 16 colours after a warning", Header(rgb32, "IFM/5"), true, " File Error", 16},
        {"RGB/1 to RGB/12 with IFM/4 gives 12", Header(rgb12), true, "", 12},
        {"no CED/ record: empty editions", replace(base, "CED/SE=73,RE=01,ED=02/01/2006\n", ""), true, "", 2},
        {"polyconic in any case", replace(base, "PR=MERCATOR", "PR=polyconic"), true, "", 2},
        {"mixed-case Mercator", replace(base, "PR=MERCATOR", "PR=Mercator"), true, "", 2},
        {"transverse Mercator", replace(base, "PR=MERCATOR", "PR=TRANSVERSE MERCATOR"), false,
         "Incorrect Chart Projection", 0},
        {"IFM 0", Header({}, "IFM/0"), false, "Error in Chart Data", 0},
        {"IFM 8", Header({}, "IFM/8"), false, "Error in Chart Data", 0},
        {"no IFM", replace(base, "IFM/4\n", ""), false, "Error in Chart Data", 0},
        {"scale 0", replace(base, "SC=40000", "SC=0"), false, "Error in Chart Data", 0},
        {"no RA", replace(base, "RA=100,50,", ""), false, "Error in Chart Data", 0},
        {"no RGB/1", replace(base, "RGB/1,0,0,0\n", ""), false, "Error Reading File", 0},
        {"a short RGB record", replace(base, "RGB/2,255,255,255", "RGB/2,255,255"), false, "Error Reading File", 0},
        {"no REF", replace(replace(base, "REF/1,10,10,30.0,-89.0\n", ""), "REF/2", "REF/3"), false,
         "Error Reading File", 0},
        {"a short REF record", replace(base, "REF/2,90,40,29.9,-88.9", "REF/2,90,40,29.9"), false,
         "Error Reading File", 0},
        {"no PLY", replace(replace(base, "PLY/1,30.0,-89.0\n", ""), "PLY/2,29.9,-88.9\n", ""), false,
         "Error Reading File", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        BsbHeaderResult r = ParseBsbHeader(c.text, "CHART", "CHART.KAP");
        EXPECT_EQ(bool(r.header), c.accepted);
        if (c.accepted) {
            ASSERT_TRUE(r.header);
            EXPECT_EQ(r.header->colorCount, c.colors);
            EXPECT_EQ(int(r.header->palette.size()), c.colors);
            ASSERT_EQ(r.warnings.size(), c.caption.empty() ? 0u : 1u);
            if (!c.caption.empty()) {
                EXPECT_EQ(r.warnings[0], (BsbMessage{" File Error", "Error in file. Too many colors. Will only use the first 16"}));
            }
        } else {
            ASSERT_TRUE(r.error);
            EXPECT_EQ(r.error->caption, c.caption);
        }
    }
    BsbHeaderResult noCed = ParseBsbHeader(cases[2].text, "CHART", "CHART.KAP");
    ASSERT_TRUE(noCed.header);
    EXPECT_EQ(noCed.header->sourceEdition, "");
    EXPECT_EQ(noCed.header->editionDate, "");
}

TEST(BsbHeader, MessagesReadAsTheUserSeesThem)
{
    // Header() returns the same text each time, so an offset found in one copy fits the other; 11
    // is the length of PR=MERCATOR. This message names the file, the third argument, while the two
    // further down name the chart without its extension.
    BsbHeaderResult r = ParseBsbHeader(
        Header().replace(Header().find("PR=MERCATOR"), 11, "PR=TRANSVERSE MERCATOR"), "12345_1", "12345_1.KAP");
    ASSERT_TRUE(r.error);
    EXPECT_EQ(r.error->text, "Helmora does not support TRANSVERSE MERCATOR charts at this time.\nChart 12345_1.KAP was not installed.");
    EXPECT_EQ(ChartDataError("12345_1").text,
              "An error exists in the header information for the chart: 12345_1.\nPlease call the chart's "
              "manufacturer to see if there is an updated version.\n\nInstallation of this chart has failed.");
    // RGB/2 is still there, but the numbering has to begin at 1, so no colour record is found.
    BsbHeaderResult noRgb = ParseBsbHeader(Header().replace(Header().find("RGB/1"), 5, "RGX/1"), "12345_1", "12345_1.KAP");
    ASSERT_TRUE(noRgb.error);
    EXPECT_EQ(noRgb.error->text,
              "An error occured while reading the color records for the chart: 12345_1.\nChart not installed.");
}

TEST(BsbHeader, LongitudesAreNegatedAndWrapped)
{
    struct Case {
        double eastPositive;
        double westPositive;
    };
    // Whole circles are taken off after the change of sign: -540 becomes 540, and less 360 that is
    // 180; 370 becomes -370, and plus 360 that is -10. Both 180 and -180 are in range and stay
    // distinct.
    const Case cases[] = {{170.0, -170.0}, {-179.5, 179.5}, {180.0, -180.0}, {-180.0, 180.0}, {-540.0, 180.0},
                          {370.0, -10.0}, {0.0, 0.0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.eastPositive);
        std::string text = Header();
        // The pattern is the whole record, 22 characters, since the comment line also holds a
        // REF/1. The latitude of 95.0 is there for the clamp to 90 checked below.
        text.replace(text.find("REF/1,10,10,30.0,-89.0"), 22, "REF/1,10,10,95.0," + std::to_string(c.eastPositive));
        BsbHeaderResult r = ParseBsbHeader(text, "C", "C.KAP");
        ASSERT_TRUE(r.header);
        EXPECT_NEAR(r.header->refPositions[0].lon, c.westPositive, 1e-9);
        EXPECT_DOUBLE_EQ(r.header->refPositions[0].lat, 90.0) << "latitudes are clamped";
    }
}
