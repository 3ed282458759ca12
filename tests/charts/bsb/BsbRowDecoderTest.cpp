// The run-length row decoder at full size and in both reduction modes.
#include "charts/bsb/BsbRowDecoder.h"

#include "tests/charts/support/KapWriter.h"

#include <algorithm>
#include <string>
#include <vector>

#include <gtest/gtest.h>

using namespace bsb;

namespace {

constexpr std::uint8_t B = 0;  // black: the chart's black index
constexpr std::uint8_t W = 1;
constexpr std::uint8_t R = 2;
constexpr std::uint8_t G = 3;

struct Run {
    std::uint8_t index;
    int length;
};

std::vector<std::uint8_t> Encode(std::initializer_list<Run> runs, int ifm = 4)
{
    std::vector<std::uint8_t> pixels;
    for (const Run& r : runs)
        pixels.insert(pixels.end(), std::size_t(r.length), r.index);
    return helmora::test::EncodeKapRow(pixels, ifm, 1);
}

std::vector<std::uint8_t> Decode(const std::vector<std::uint8_t>& bytes, Reduction mode, int x0, int x1, int zoom,
                                 int outCount, int ifm = 4)
{
    RowCoding coding{7 - ifm, std::uint8_t((1 << (7 - ifm)) - 1), B, mode};
    std::vector<std::uint8_t> out(std::size_t(outCount), 0xEE);
    EXPECT_TRUE(DecodeRow(bytes, coding, x0, x1, zoom, out.data(), outCount));
    return out;
}

std::string Names(const std::vector<std::uint8_t>& v)
{
    std::string s;
    for (std::uint8_t i : v)
        s += i == B ? 'B' : i == W ? 'W' : i == R ? 'R' : i == G ? 'G' : '?';
    return s;
}

} // namespace

TEST(BsbRowDecoder, ReductionTableForBothModes)
{
    struct Case {
        const char* name;
        int zoom;
        std::vector<std::uint8_t> bytes;
        int width;
        std::string weighted;   // the Mercator charts' rule
        std::string blackWins;  // the polyconic chart's rule
    };
    const Case cases[] = {
        {"black run weighs four times", 2, Encode({{B, 1}, {W, 3}}), 4, "BW", "BW"},
        {"the completing run adds its plain count", 2, Encode({{W, 1}, {B, 1}}), 2, "W", "B"},
        {"one black among four", 4, Encode({{B, 1}, {W, 3}}), 4, "B", "B"},
        {"a tie keeps the first", 4, Encode({{W, 2}, {R, 2}}), 4, "W", "W"},
        {"an exactly fitting run is written at the next run and at the row end", 2, Encode({{W, 2}, {B, 2}}), 4, "WB",
         "WB"},
        {"the heavier of two partial runs", 4, Encode({{W, 1}, {R, 2}, {B, 1}}), 4, "R", "B"},
        {"a later run must be strictly heavier", 8, Encode({{W, 3}, {R, 3}, {G, 2}}), 8, "W", "W"},
        {"a black remainder starts the next pixel", 2, Encode({{W, 1}, {B, 2}, {W, 1}}), 4, "WB", "BB"},
        {"a long run fills whole pixels", 4, Encode({{R, 1}, {W, 13}, {G, 2}}), 16, "WWWW", "WWWW"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const int count = c.width / c.zoom;
        EXPECT_EQ(Names(Decode(c.bytes, Reduction::Weighted, 0, c.width - 1, c.zoom, count)), c.weighted);
        EXPECT_EQ(Names(Decode(c.bytes, Reduction::BlackWins, 0, c.width - 1, c.zoom, count)), c.blackWins);
    }
}

TEST(BsbRowDecoder, ColumnsAreCutAtBothEnds)
{
    const std::vector<std::uint8_t> row = Encode({{W, 5}, {R, 5}, {B, 5}});
    struct Case {
        const char* name;
        int x0, x1, zoom, count;
        std::string expected;
    };
    const Case cases[] = {
        {"zoom 1 inside runs", 3, 11, 1, 9, "WWRRRRRBB"},
        {"zoom 1 limited by the output", 0, 14, 1, 6, "WWWWWR"},
        {"zoom 2 from an odd column", 1, 8, 2, 4, "WWRR"},
        {"a partly covered last pixel still gets its colour", 0, 10, 4, 3, "WRB"},
        {"the last run alone", 10, 14, 1, 5, "BBBBB"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Names(Decode(row, Reduction::Weighted, c.x0, c.x1, c.zoom, c.count)), c.expected);
    }
    // A row shorter than the request: what it lacks is index 0, never stale bytes.
    const std::vector<std::uint8_t> shortRow = Encode({{W, 3}});
    EXPECT_EQ(Names(Decode(shortRow, Reduction::Weighted, 0, 5, 1, 6)), "WWWBBB");
    EXPECT_EQ(Names(Decode(shortRow, Reduction::Weighted, 0, 7, 2, 4)), "WWBB");
}

TEST(BsbRowDecoder, RunBytesOfEveryLengthAndDepth)
{
    // 0x19 with IFM 4 is 2 pixels of colour 3 (index 2); 0x9A 0x05 is 262 pixels of index 2.
    const std::vector<std::uint8_t> raw = {0x01, 0x19, 0x9A, 0x05, 0x00};
    std::vector<std::uint8_t> out = Decode(raw, Reduction::Weighted, 0, 263, 1, 264);
    EXPECT_EQ(std::count(out.begin(), out.end(), std::uint8_t(2)), 264);
    // A colour value of 0 is no producer's; it gives index 0, not 255.
    const std::vector<std::uint8_t> zero = {0x01, 0x02, 0x00};
    EXPECT_EQ(Names(Decode(zero, Reduction::Weighted, 0, 2, 1, 3)), "BBB");
    for (int ifm = 1; ifm <= 7; ++ifm) {
        SCOPED_TRACE(ifm);
        const std::uint8_t top = std::uint8_t((1 << ifm) - 2);  // the largest colour index of this depth
        std::vector<std::uint8_t> pixels;
        for (int n : {1, 2, 127, 128, 129, 300, 20000})
            pixels.insert(pixels.end(), std::size_t(n), pixels.empty() || pixels.back() != top ? top : 0);
        std::vector<std::uint8_t> bytes = helmora::test::EncodeKapRow(pixels, ifm, 300);
        std::vector<std::uint8_t> decoded = Decode(bytes, Reduction::Weighted, 0, int(pixels.size()) - 1, 1,
                                                   int(pixels.size()), ifm);
        EXPECT_EQ(decoded, pixels);
    }
}

TEST(BsbRowDecoder, DamagedRowsStayInsideTheirBytes)
{
    RowCoding coding;
    std::vector<std::uint8_t> out(40, 0xEE);
    struct Case {
        const char* name;
        std::vector<std::uint8_t> bytes;
    };
    const Case cases[] = {
        {"no bytes", {}},
        {"only a row number that goes on", {0x81}},
        {"no end mark", {0x01, 0x19}},
        {"a run length that goes on past the end", {0x01, 0x9F, 0xFF, 0xFF}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_FALSE(DecodeRow(c.bytes, coding, 0, 39, 1, out.data(), 40));
        EXPECT_FALSE(DecodeRow(c.bytes, coding, 0, 39, 4, out.data(), 10));
    }
}

// A row that ends before the first column shown: nothing after its end mark is read as
// runs (here bytes that would make long runs and write far before the output), and the
// output is the background.
TEST(BsbRowDecoder, ARowEndingLeftOfTheOutputReadsNothingAfterItsEnd)
{
    RowCoding coding;
    std::vector<std::uint8_t> row = Encode({{R, 5}, {G, 3}});
    ASSERT_EQ(row.back(), 0);
    for (int i = 0; i < 64; ++i)
        row.push_back(std::uint8_t(i % 2 ? 0x7F : 0x01));  // long runs, then short ones
    for (int zoom : {1, 2, 4}) {
        SCOPED_TRACE(zoom);
        for (int x0 : {8, 9, 50, 400}) {
            std::vector<std::uint8_t> out(std::size_t(40 + 16), 0xEE);
            EXPECT_TRUE(DecodeRow(row, coding, x0, x0 + 39 * zoom, zoom, out.data() + 8, 40));
            EXPECT_EQ(std::vector<std::uint8_t>(out.begin(), out.begin() + 8), std::vector<std::uint8_t>(8, 0xEE));
            EXPECT_EQ(std::vector<std::uint8_t>(out.begin() + 8, out.begin() + 48), std::vector<std::uint8_t>(40, 0));
            EXPECT_EQ(std::vector<std::uint8_t>(out.begin() + 48, out.end()), std::vector<std::uint8_t>(8, 0xEE));
        }
    }
}

// Runs left of the first column shown are counted a word at a time where they are one-
// and two-byte runs: a decode from around every run's start gives what the same runs
// written so that no word of them can be counted whole give, at every zoom and in both
// reductions, and at full size the pixels themselves; a colour past the palette among
// the counted runs still marks the row as damaged.
TEST(BsbRowDecoder, RunsCountedAWordAtATimeDecodeAsRunByRun)
{
    using helmora::test::RandomKapRow;
    constexpr int kCount = 40;
    for (int ifm = 1; ifm <= 7; ++ifm) {
        for (std::uint32_t seed = 0; seed < 4; ++seed) {
            const helmora::test::RawKapRow row = RandomKapRow(ifm, 200, seed * 10 + std::uint32_t(ifm));
            const auto width = std::int32_t(row.values.size());
            // A full palette, and one that leaves the highest colour value out (damage).
            for (int lastIndex : {255, std::max(0, (1 << ifm) - 3)}) {
                const RowCoding coding{7 - ifm, std::uint8_t((1 << (7 - ifm)) - 1), 0,
                                       seed % 2 ? Reduction::BlackWins : Reduction::Weighted,
                                       std::uint8_t(lastIndex)};
                std::vector<std::int32_t> columns = {0, 1, width - 1, width, width + 9};
                for (std::int32_t s : row.starts)
                    columns.insert(columns.end(), {s - 1, s, s + 1});
                for (std::int32_t x0 : columns) {
                    if (x0 < 0)
                        continue;
                    for (int zoom : {1, 2, 3, 8}) {
                        SCOPED_TRACE(testing::Message() << "ifm " << ifm << " seed " << seed << " palette "
                                                        << lastIndex << " x0 " << x0 << " zoom " << zoom);
                        const std::int32_t x1 = x0 + kCount * zoom - 1;
                        std::vector<std::uint8_t> fast(kCount, 0xEE), slow(kCount, 0xDD);
                        const bool fastOk = DecodeRow(row.bytes, coding, x0, x1, zoom, fast.data(), kCount);
                        const bool slowOk = DecodeRow(row.slow, coding, x0, x1, zoom, slow.data(), kCount);
                        ASSERT_EQ(fastOk, slowOk);
                        ASSERT_EQ(fast, slow);
                        if (zoom != 1)
                            continue;
                        std::vector<std::uint8_t> pixels(kCount, 0);
                        for (std::int32_t k = 0; k < kCount && x0 + k < width; ++k)
                            pixels[std::size_t(k)] =
                                std::uint8_t(std::min(row.values[std::size_t(x0 + k)] - 1, lastIndex));
                        ASSERT_EQ(fast, pixels);
                        // Every run that begins at or before the last column shown is read.
                        const std::int32_t lastRead = std::min(x1, width - 1);
                        const bool damaged = std::any_of(row.values.begin(), row.values.begin() + lastRead + 1,
                                                         [&](std::uint8_t v) { return v - 1 > lastIndex; });
                        ASSERT_EQ(fastOk, !damaged);
                    }
                }
            }
        }
    }
}
