// Entering rows through the learnt entries decodes exactly what a decode from each row's
// first run gives: windows further east and back west (learning goes on where it stopped),
// every zoom, on a real chart and on rows with runs far longer than the entries' spacing,
// a row cut short and a row with only its number.
#include "charts/bsb/BsbReader.h"
#include "charts/bsb/BsbRowDecoder.h"
#include "charts/noaa/NOAARowEntries.h"
#include "tests/charts/support/KapWriter.h"
#include "tests/support/TestEnv.h"

#include <algorithm>
#include <random>
#include <vector>

#include <gtest/gtest.h>

using namespace helmora::test;

namespace {

bsb::RowCoding Coding(const bsb::BsbHeader& h)
{
    return {h.ColorShift(), h.RunMask(), h.BlackIndex(),
            h.IsPolyconic() ? bsb::Reduction::BlackWins : bsb::Reduction::Weighted,
            std::uint8_t(std::clamp(h.colorCount, 1, 256) - 1)};
}

TEST(NOAARowEntries, WindowsEastAndBackWestDecodeAsFromTheRowStart)
{
    HELMORA_REQUIRE_FIXTURES(fixtures);
    const auto path = fixtures / "charts" / "linz" / "NZ61401.KAP";
    bsb::BsbReadResult read = bsb::ReadBsbChart(path);
    ASSERT_TRUE(read.info);
    const bsb::BsbHeader& h = read.info->header;
    bsb::BsbFile file;
    ASSERT_EQ(bsb::BsbFile::Status::Ok, file.Open(path));
    file.SetRowIndex(read.info->rowOffsets);
    noaa::RowEntries entries;
    entries.Reset(h.rasterHeight, h.rasterWidth);
    std::vector<std::uint8_t> buffer;
    std::vector<std::uint32_t> starts, indexedStarts;
    struct Window {
        std::int32_t x0, width, zoom;
    };
    // Overlapping rows, so that later windows enter rows learnt part of the way.
    const Window windows[] = {{3000, 700, 1}, {600, 300, 1},  {9000, 1280, 1}, {513, 1000, 2},
                              {10000, 517, 1}, {0, 1280, 4},  {4100, 2600, 8}, {1023, 5000, 3},
                              {h.rasterWidth - 300, 300, 1}, {511, 64, 1}};
    for (const Window& w : windows) {
        SCOPED_TRACE(w.x0);
        const std::int32_t r0 = 2000, r1 = 2400;
        const std::int32_t x1 = std::min(w.x0 + w.width - 1, h.rasterWidth - 1);
        const std::int32_t cols = (x1 - w.x0) / w.zoom + 1, rows = (r1 - r0) / w.zoom + 1;
        std::vector<std::uint8_t> plain(std::size_t(cols) * rows, 0xAB), indexed(plain.size(), 0xCD);
        ASSERT_EQ(bsb::DecodeStatus::Ok, bsb::DecodeRows(file, Coding(h), w.x0, r0, x1, r1, w.zoom,
                                                         {plain.data(), cols, cols, rows}, buffer, starts));
        ASSERT_EQ(bsb::DecodeStatus::Ok,
                  noaa::DecodeRowsIndexed(file, Coding(h), w.x0, r0, x1, r1, w.zoom,
                                          {indexed.data(), cols, cols, rows}, indexedStarts, entries));
        ASSERT_EQ(plain, indexed);
    }
}

// Hand-made rows: runs of 3000 pixels (far past the spacing), a row cut inside a run's
// length bytes, a row of only its number.
TEST(NOAARowEntries, LongRunsAndDamagedRowsEnterSafely)
{
    const int ifm = 4;
    const bsb::RowCoding coding{7 - ifm, std::uint8_t((1 << (7 - ifm)) - 1), 0, bsb::Reduction::Weighted, 15};
    std::vector<std::uint8_t> indices;
    for (int k = 0; k < 12; ++k)
        indices.insert(indices.end(), k % 2 ? 3000 : 7, std::uint8_t(k % 9));
    const std::vector<std::uint8_t> longRuns = EncodeKapRow(indices, ifm, 1);
    std::vector<std::uint8_t> cut = longRuns;
    cut.resize(cut.size() / 2);
    cut.back() |= 0x80;  // a length that goes on past the end
    const std::vector<std::uint8_t> onlyNumber = {0x81, 0x05};
    const std::vector<std::vector<std::uint8_t>> rows = {longRuns, cut, onlyNumber};
    const std::int32_t width = std::int32_t(indices.size());
    for (std::int32_t x0 : {600, 3006, 3007, 9000, 512, 17000, 20000}) {
        noaa::RowEntries entries;
        entries.Reset(3, width);
        for (std::int32_t r = 0; r < 3; ++r) {
            SCOPED_TRACE(testing::Message() << "row " << r << " x0 " << x0);
            // Twice: learnt once, then entered from what was learnt.
            for (int again = 0; again < 2; ++again) {
                std::int32_t column = -1;
                const auto part = entries.EnterAt(r, rows[std::size_t(r)], coding, x0, column);
                ASSERT_GE(column, 0);
                ASSERT_LE(column, x0);
                std::vector<std::uint8_t> a(400, 1), b(400, 2);
                const bool okA = bsb::DecodeRow(rows[std::size_t(r)], coding, x0, x0 + 399, 1, a.data(), 400);
                const bool okB = bsb::DecodeRow(part, coding, x0 - column, x0 + 399 - column, 1, b.data(), 400);
                ASSERT_EQ(okA, okB);
                ASSERT_EQ(a, b);
            }
        }
    }
}

// Rows of mixed one-, two- and three-byte runs, whose short ones are learnt a word at a
// time: windows east and back west (and every zoom) enter where the decode gives what the
// same runs written one run at a time give from the row's start. Also where the header
// gives far fewer columns than the rows hold (a damaged chart): each row's entries then
// stay within its room, and no row's entries overwrite the next row's.
TEST(NOAARowEntries, RowsLearntAWordAtATimeDecodeAsRunByRun)
{
    for (int ifm : {1, 3, 4, 7}) {
        for (bool fewerColumns : {false, true}) {
            SCOPED_TRACE(fewerColumns ? "header with 200 columns" : "header as wide as the rows");
            const bsb::RowCoding coding{7 - ifm, std::uint8_t((1 << (7 - ifm)) - 1), 0, bsb::Reduction::Weighted, 255};
            std::vector<RawKapRow> rows;
            for (std::uint32_t seed = 0; seed < 8; ++seed)
                rows.push_back(RandomKapRow(ifm, 400, 100 + seed));
            std::int32_t width = 0;
            for (const RawKapRow& r : rows)
                width = std::max(width, std::int32_t(r.values.size()));
            noaa::RowEntries entries;
            entries.Reset(std::int32_t(rows.size()), fewerColumns ? 200 : width);
            std::mt19937 rng{std::uint32_t(ifm)};
            std::vector<std::int32_t> columns = {width / 2, 200, width - 50, 129, 1, width / 3, width + 5};
            for (int i = 0; i < 40; ++i)
                columns.push_back(std::int32_t(rng() % std::uint32_t(width)));
            for (std::int32_t x0 : columns) {
                for (int zoom : {1, 4}) {
                    for (std::size_t r = 0; r < rows.size(); ++r) {
                        SCOPED_TRACE(testing::Message() << "ifm " << ifm << " row " << r << " x0 " << x0 << " zoom " << zoom);
                        std::int32_t column = -1;
                        const auto part = entries.EnterAt(std::int32_t(r), rows[r].bytes, coding, x0, column);
                        ASSERT_GE(column, 0);
                        ASSERT_LE(column, x0);
                        const std::int32_t x1 = x0 + 64 * zoom - 1;
                        std::vector<std::uint8_t> a(64, 1), b(64, 2);
                        const bool okA = bsb::DecodeRow(rows[r].slow, coding, x0, x1, zoom, a.data(), 64);
                        const bool okB = bsb::DecodeRow(part, coding, x0 - column, x1 - column, zoom, b.data(), 64);
                        ASSERT_EQ(okA, okB);
                        ASSERT_EQ(a, b);
                    }
                }
            }
        }
    }
}

} // namespace
