// A single PCX tile: its header, the checks that refuse tiles of another kind, the
// run-length lines and the planes-to-indices step, against netpbm.
#include "charts/maptech/PcxTile.h"

#include "tests/charts/support/MaptechWriter.h"
#include "tests/support/Subprocess.h"

#include <functional>

#include <gtest/gtest.h>

using namespace maptech;
using namespace helmora::test;

namespace {

// Decodes a whole tile with our reader into palette indices.
std::vector<std::uint8_t> DecodeWhole(const std::vector<std::uint8_t>& pcx)
{
    // Helper for the comparisons below. It returns a value, so it can't use ASSERT macros: a
    // refused header is recorded as a failure and an empty result goes back, which then also fails
    // the caller's comparison.
    std::optional<PcxHeader> h = ReadPcxHeader(pcx);
    EXPECT_TRUE(h);
    if (!h)
        return {};
    const std::int32_t w = h->Width();
    std::vector<std::uint8_t> line(h->LineBytes());
    // Rounded up to whole groups of eight pixels, as one plane byte covers eight: a width of 13
    // gives 16, 100 gives 104. Only the first w entries of each line are copied out.
    std::vector<std::uint8_t> indices((std::size_t(w) + 7) / 8 * 8);
    std::vector<std::uint8_t> out;
    // One reader serves the whole tile, because a run that is unfinished at a line's end must
    // carry on in the next ReadLine.
    PcxLineReader reader(std::span<const std::uint8_t>(pcx).subspan(kPcxHeaderSize));
    for (std::int32_t y = 0; y < h->Height(); ++y) {
        EXPECT_TRUE(reader.ReadLine(line.data(), line.size())) << "line " << y;
        // bytesPerLine is the distance from one plane to the next within the line. It can exceed
        // what w pixels need, so it must come from the header and not be worked out from the
        // width.
        ExpandPlanes(line.data(), h->bytesPerLine, w, indices.data());
        out.insert(out.end(), indices.begin(), indices.begin() + w);
    }
    return out;
}

// Builds a binary PPM in memory from palette indices and pipes it through netpbm's ppmtopcx with
// the given extra arguments. Each index must lie within the palette, as nothing here checks it. A
// failed run is reported with the tool's error text, but whatever it wrote is still returned.
std::vector<std::uint8_t> PpmToPcx(const std::vector<std::uint8_t>& indices, int w, int h,
                                   const std::vector<std::string>& args)
{
    const MaptechPalette pal = DistinctPalette();
    // The maximum value of 255 makes each colour sample one byte, which the loop below relies on.
    std::string ppm = "P6\n" + std::to_string(w) + " " + std::to_string(h) + "\n255\n";
    for (std::uint8_t i : indices) {
        ppm += char(pal[i].red);
        ppm += char(pal[i].green);
        ppm += char(pal[i].blue);
    }
    std::vector<std::string> argv{"ppmtopcx"};
    argv.insert(argv.end(), args.begin(), args.end());
    ProcessOptions options;
    options.input = ppm;
    ProcessResult r = RunProcess(argv, options);
    EXPECT_EQ(r.exitCode, 0) << r.err;
    return {r.out.begin(), r.out.end()};
}

} // namespace

TEST(PcxTile, HeaderOfAPpmtopcxTile)
{
    const MaptechPalette pal = DistinctPalette();
    const std::vector<std::uint8_t> pcx = PcxTileBytes(PatternMosaic(640, 480, 1), 640, 480, pal);
    std::optional<PcxHeader> h = ReadPcxHeader(pcx);
    ASSERT_TRUE(h);
    EXPECT_EQ(h->Width(), 640);
    EXPECT_EQ(h->Height(), 480);
    EXPECT_EQ(h->planes, 4);
    EXPECT_EQ(h->bitsPerPixel, 1);
    // 640 pixels at one bit each take 80 bytes, and four such planes make the 320 bytes of a full
    // line.
    EXPECT_EQ(h->bytesPerLine, 80);
    EXPECT_EQ(h->LineBytes(), 320u);
    for (int i = 0; i < 16; ++i) {
        const PcxRgb& c = h->palette[std::size_t(i)];
        // The header and the chart use different colour types, so the entry is rebuilt field by
        // field. The extra parentheses keep the commas inside the braces from splitting the
        // macro's arguments.
        EXPECT_EQ((MaptechRgb{c.red, c.green, c.blue}), pal[std::size_t(i)]) << i;
    }
    EXPECT_EQ(std::vector<std::uint8_t>(h->raw.begin(), h->raw.end()),
              std::vector<std::uint8_t>(pcx.begin(), pcx.begin() + 128));
    EXPECT_FALSE(FirstTileFault(*h, 640, 480));
    // One byte short of the 128-byte header yields no header at all.
    EXPECT_FALSE(ReadPcxHeader(std::span(pcx.data(), 127)));
}

TEST(PcxTile, DecodesAsPcxtoppmDoes)
{
    // Narrow and odd widths; plane lines padded beyond the width; runs across line ends.
    const MaptechPalette pal = DistinctPalette();
    struct Case {
        int width;
        int height;
        std::uint32_t seed;
    };
    // 100 pixels take 12.5 bytes, so a plane line has 13 with four spare bits that must not appear
    // as pixels. The widths 640 and 64 fill their bytes exactly.
    for (const Case& c : {Case{640, 480, 7}, Case{100, 30, 8}, Case{13, 5, 9}, Case{64, 48, 10}}) {
        SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height));
        const std::vector<std::uint8_t> pcx = PcxTileBytes(PatternMosaic(c.width, c.height, c.seed), c.width, c.height, pal);
        const std::vector<std::uint8_t> oracle = PcxToppmIndices(pcx, pal);
        EXPECT_EQ(DecodeWhole(pcx), oracle);
        const std::vector<std::uint8_t> padded = PadPlaneLines(pcx, 3);
        // The altered tile goes through the oracle first, so a mistake in the helper that rewrote
        // it shows up here and isn't blamed on the reader.
        EXPECT_EQ(PcxToppmIndices(padded, pal), oracle);
        EXPECT_EQ(DecodeWhole(padded), oracle);
        int crossings = 0;
        const std::vector<std::uint8_t> carried = ReencodeRunsAcrossLines(pcx, &crossings);
        EXPECT_EQ(PcxToppmIndices(carried, pal), oracle);
        EXPECT_EQ(DecodeWhole(carried), oracle);
    }
    // A tile of one colour is one long stream of equal bytes: every line end lies inside a run.
    const std::vector<std::uint8_t> solid(640 * 480, 15);
    int crossings = 0;
    const std::vector<std::uint8_t> carried = ReencodeRunsAcrossLines(PcxTileBytes(solid, 640, 480, pal), &crossings);
    // 480 lines have 479 ends between them, so this bound proves that most of them were crossed.
    // It stays below 479 because a line end can also fall between two runs: with full runs of 63
    // bytes, both meet after 63 lines of 320.
    EXPECT_GT(crossings, 400);
    EXPECT_EQ(DecodeWhole(carried), solid);
    EXPECT_EQ(PcxToppmIndices(carried, pal), solid);
}

TEST(PcxTile, RunsCarryAcrossLineEnds)
{
    // Lines of 4 bytes: a run of 6 fills the first line and the first two bytes of the next.
    const std::vector<std::uint8_t> data = {0xC6, 0x07, 0x01, 0x02, 0xC3, 0x09, 0xC0, 0x05, 0x04};
    // A byte with its top two bits set holds a count in the low six, and the next byte is the
    // value: 0xC6 0x07 is six sevens. Smaller bytes such as 0x01 stand for themselves.
    PcxLineReader reader(data);
    std::uint8_t line[4];
    ASSERT_TRUE(reader.ReadLine(line, 4));
    EXPECT_EQ(std::vector<std::uint8_t>(line, line + 4), (std::vector<std::uint8_t>{7, 7, 7, 7}));
    ASSERT_TRUE(reader.ReadLine(line, 4));
    // The reader has to remember both the value 7 and the two repeats left over from the previous
    // call.
    EXPECT_EQ(std::vector<std::uint8_t>(line, line + 4), (std::vector<std::uint8_t>{7, 7, 1, 2}));
    // A run of 3, then an empty run (count 0), then a byte.
    ASSERT_TRUE(reader.ReadLine(line, 4));
    // The 0x05 after 0xC0 is consumed as the value of the empty run. Were it taken for a literal,
    // the line would end in 5 and not 4.
    EXPECT_EQ(std::vector<std::uint8_t>(line, line + 4), (std::vector<std::uint8_t>{9, 9, 9, 4}));
    // The data end: false, and the rest of the line is 0.
    EXPECT_FALSE(reader.ReadLine(line, 4));
    // The buffer still held 9, 9, 9, 4 from the call before, so these zeros show that a failed
    // read overwrites old contents.
    EXPECT_EQ(std::vector<std::uint8_t>(line, line + 4), (std::vector<std::uint8_t>{0, 0, 0, 0}));

    // A run past byte 320 fills the line only up to byte 319; the next line starts with the rest.
    std::vector<std::uint8_t> stream;
    // 0xFF carries the largest count that six bits can hold, 63.
    for (int i = 0; i < 5; ++i)
        stream.insert(stream.end(), {0xFF, 0x2A});  // 5 x 63 = 315 bytes of 0x2A
    stream.insert(stream.end(), {0xC9, 0x2B});      // 9 more: 5 in this line, 4 in the next
    // With the four bytes carried over, 316 literals fill the second line to exactly 320, so the
    // stream ends on a line end.
    stream.insert(stream.end(), 316, 0x01);
    std::vector<std::uint8_t> l320(320);
    PcxLineReader long_(stream);
    ASSERT_TRUE(long_.ReadLine(l320.data(), 320));
    EXPECT_EQ(l320[314], 0x2A);
    EXPECT_EQ(l320[315], 0x2B);
    EXPECT_EQ(l320[319], 0x2B);
    ASSERT_TRUE(long_.ReadLine(l320.data(), 320));
    EXPECT_EQ(l320[3], 0x2B);
    EXPECT_EQ(l320[4], 0x01);
    EXPECT_EQ(l320[319], 0x01);

    // Skipping walks the same runs.
    PcxLineReader skipper(stream);
    // The skipped line stops inside the run of 0x2B, so SkipLine must leave the same four repeats
    // pending as ReadLine does.
    ASSERT_TRUE(skipper.SkipLine(320));
    ASSERT_TRUE(skipper.ReadLine(l320.data(), 320));
    EXPECT_EQ(l320[3], 0x2B);
    EXPECT_EQ(l320[4], 0x01);
    // One skipped and one read line used up all 640 bytes, and skipping reports the end of data
    // just as reading does.
    EXPECT_FALSE(skipper.SkipLine(320));

    // A run byte as the very last byte has no value to repeat.
    const std::vector<std::uint8_t> dangling = {0x05, 0xC4};
    PcxLineReader cut(dangling);
    EXPECT_FALSE(cut.ReadLine(line, 4));
    // The literal decoded before the cut is kept although the call fails.
    EXPECT_EQ(line[0], 5);
    EXPECT_EQ(line[1], 0);
}

TEST(PcxTile, PlanesToIndices)
{
    struct Case {
        const char* name;
        std::uint8_t planes[4];
        std::uint8_t expected[8];
    };
    const Case cases[] = {
        {"plane 0 is weight 1, leftmost pixel is the top bit", {0x80, 0, 0, 0}, {1, 0, 0, 0, 0, 0, 0, 0}},
        {"plane 3 is weight 8", {0, 0, 0, 0x01}, {0, 0, 0, 0, 0, 0, 0, 8}},
        {"all planes set give 15", {0xFF, 0xFF, 0xFF, 0xFF}, {15, 15, 15, 15, 15, 15, 15, 15}},
        {"mixed", {0xAA, 0xCC, 0xF0, 0x0F}, {7, 6, 5, 4, 11, 10, 9, 8}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::uint8_t out[8];
        // One byte per plane and eight pixels. In the mixed case the first pixel has its bit in
        // planes 0, 1 and 2, giving 1 + 2 + 4 = 7, and the fifth in planes 0, 1 and 3, giving 1 +
        // 2 + 8 = 11.
        ExpandPlanes(c.planes, 1, 8, out);
        EXPECT_EQ(std::vector<std::uint8_t>(out, out + 8), std::vector<std::uint8_t>(c.expected, c.expected + 8));
    }
}

TEST(PcxTile, TilesOfAnotherKindAreRefusedByName)
{
    const std::vector<std::uint8_t> two(640 * 480, 1);
    std::vector<std::uint8_t> twoColours = two;
    // A single pixel of another index makes the image exactly two colours.
    twoColours[0] = 3;
    std::vector<std::uint8_t> tile = PcxTileBytes(PatternMosaic(640, 480, 3), 640, 480, DistinctPalette());
    struct Case {
        const char* name;
        // Tiles are built only when the loop calls this, so a failure while making one is reported
        // under its case name. The lambdas refer to the locals above, which outlive the loop.
        std::function<std::vector<std::uint8_t>()> make;
        std::int32_t width, height;  // the chart's tile size
        const char* fault;           // nullptr: fits
    };
    const Case cases[] = {
        {"ppmtopcx without a fixed palette: a two-colour tile has one plane",
         [&] { return PpmToPcx(twoColours, 640, 480, {}); }, 640, 480, "1 bit planes; a chart tile has 4"},
        {"eight bits per pixel", [&] { return PpmToPcx(twoColours, 640, 480, {"-8bit"}); }, 640, 480,
         "8 bits per pixel in each plane; a chart tile has 1"},
        {"another size than the chart's tiles", [&] { return tile; }, 320, 480,
         "640 x 480 pixels; the chart's tiles have 320 x 480"},
        {"too few bytes per plane line",
         [&] {
             // Works on a copy, since the other cases need the shared tile unaltered.
             std::vector<std::uint8_t> t = tile;
             // Bytes 66 and 67 hold the bytes per plane line, low byte first. Here 80 becomes 79;
             // in the next case 0x01 and 0x04 make 0x0401, which is 1025.
             t[66] = 79;
             return t;
         },
         640, 480, "79 bytes per plane line; 640 pixels need 80"},
        {"far more bytes per plane line than any tile has",
         [&] {
             std::vector<std::uint8_t> t = tile;
             t[66] = 0x01;
             t[67] = 0x04;  // 1025
             return t;
         },
         640, 480, "1025 bytes per plane line; a chart tile has at most 1024"},
        {"more bytes per plane line than needed (100 pixels in 14 bytes) fits",
         [&] { return PadPlaneLines(PcxTileBytes(PatternMosaic(100, 30, 1), 100, 30, DistinctPalette()), 1); }, 100,
         30, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<std::uint8_t> bytes = c.make();
        std::optional<PcxHeader> h = ReadPcxHeader(bytes);
        // Reading the header succeeds even for tiles of another kind; refusing them is left to
        // TileFault.
        ASSERT_TRUE(h);
        std::optional<std::string> fault = TileFault(*h, c.width, c.height);
        if (c.fault) {
            ASSERT_TRUE(fault);
            EXPECT_EQ(*fault, c.fault);
        } else {
            // The message is evaluated only when the expectation fails, so an empty fault is never
            // dereferenced.
            EXPECT_FALSE(fault) << *fault;
            // Holds for the one fitting case: 100 pixels need 13 bytes and the padding adds one.
            // Another fitting case would have to meet this number too.
            EXPECT_EQ(h->bytesPerLine, 14);
        }
    }
}

TEST(PcxTile, FirstTileSetsTheSize)
{
    const MaptechPalette pal = DistinctPalette();
    struct Case {
        const char* name;
        int width, height;
        std::int32_t headerWidth, headerHeight;
        const char* fault;
    };
    // In the two oversize cases the chart header agrees with the tile, so only the size limit can
    // refuse them. The last case is within the limit and fails only by differing from the header.
    const Case cases[] = {
        {"640 x 480 as the header says", 640, 480, 640, 480, nullptr},
        {"small tiles as the header says", 64, 48, 64, 48, nullptr},
        {"wider than 640", 648, 480, 648, 480, "648 x 480 pixels; a chart tile has 1 x 1 to 640 x 480"},
        {"taller than 480", 64, 481, 64, 481, "64 x 481 pixels; a chart tile has 1 x 1 to 640 x 480"},
        {"another size than the header's", 640, 480, 600, 480, "640 x 480 pixels; the chart header gives 600 x 480"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::optional<PcxHeader> h = ReadPcxHeader(PcxTileBytes(PatternMosaic(c.width, c.height, 2), c.width, c.height, pal));
        ASSERT_TRUE(h);
        std::optional<std::string> fault = FirstTileFault(*h, c.headerWidth, c.headerHeight);
        if (c.fault) {
            ASSERT_TRUE(fault);
            EXPECT_EQ(*fault, c.fault);
        } else {
            EXPECT_FALSE(fault) << *fault;
        }
    }
}

TEST(PcxTile, ChartPaletteFromTheFirstTile)
{
    std::optional<PcxHeader> h = ReadPcxHeader(PcxTileBytes(PatternMosaic(64, 48, 4), 64, 48, DistinctPalette()));
    ASSERT_TRUE(h);
    struct Case {
        std::int32_t count;
        std::size_t entries;
        bool warned;
    };
    // Counts from 1 to 16 take that many entries. Above 16 or below zero, all 16 are used with a
    // warning.
    for (const Case& c : {Case{16, 16, false}, Case{12, 12, false}, Case{1, 1, false}, Case{20, 16, true},
                          Case{-3, 16, true}}) {
        SCOPED_TRACE(c.count);
        ChartPaletteResult r = ChartPalette(*h, c.count, "/m/X/X.A01");
        EXPECT_FALSE(r.error);
        ASSERT_EQ(r.entries.size(), c.entries);
        // Comparing the last entry shows that a shorter palette is cut from the front of the
        // tile's: a count of 12 must end with entry 11.
        EXPECT_EQ(r.entries.back(), h->palette[c.entries - 1]);
        EXPECT_EQ(r.warning.has_value(), c.warned);
        if (r.warning) {
            EXPECT_EQ(*r.warning, (MaptechMessage{"Maptech File Format Error",
                                                  "Error in Maptech file. Too many colors. Will only use the first 16"}));
        }
    }
    // Zero is treated unlike a negative count: it gives an error naming the chart's path, and no
    // entries.
    ChartPaletteResult none = ChartPalette(*h, 0, "/m/X/X.A01");
    EXPECT_TRUE(none.entries.empty());
    ASSERT_TRUE(none.error);
    EXPECT_EQ(*none.error, (MaptechMessage{"Error Reading File", "An error ocurred while attempting to read /m/X/X.A01."}));
}
