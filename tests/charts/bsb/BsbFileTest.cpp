// The file layout of BSB/KAP and ".eap" charts: trailer, row index and every check on
// offsets read from the file, through whole synthetic files.
#include "charts/bsb/BsbFile.h"
#include "charts/bsb/BsbReader.h"
#include "charts/bsb/BsbRowDecoder.h"

#include "tests/charts/support/KapWriter.h"
#include "tests/support/FileFaults.h"
#include "tests/support/TestEnv.h"

#include <cerrno>

#include <gtest/gtest.h>

using namespace bsb;
using namespace helmora::test;
namespace fs = std::filesystem;

namespace {

std::uint32_t GetBE(const std::vector<std::uint8_t>& b, std::size_t at)
{
    // Most significant byte first. The casts come before the shifts because a plain byte is
    // promoted to int, where 0xFF << 24 does not fit. There is no bounds check: at + 3 must lie
    // inside the vector.
    return (std::uint32_t(b[at]) << 24) | (std::uint32_t(b[at + 1]) << 16) | (std::uint32_t(b[at + 2]) << 8) | b[at + 3];
}

// The counterpart of GetBE: overwrites four bytes in place, so the file keeps its length and all
// other offsets stay valid.
void PutBE(std::vector<std::uint8_t>& b, std::size_t at, std::uint32_t v)
{
    b[at] = std::uint8_t(v >> 24);
    b[at + 1] = std::uint8_t(v >> 16);
    b[at + 2] = std::uint8_t(v >> 8);
    b[at + 3] = std::uint8_t(v);
}

// 300 by 40 pixels, so the row index takes 160 bytes and the trailer after it 4 more. The tests
// below find table entries from that layout.
KapSpec SmallSpec() { return MercatorSpec(300, 40, 4, 9, 7); }

// Returns the path so that it can be passed straight to the reader. The extension in the name
// matters, as it tells whether the trailer is read as KAP or eap.
fs::path Write(const std::string& name, const std::vector<std::uint8_t>& bytes)
{
    fs::path p = TestDir() / name;
    WriteBytes(p, bytes);
    return p;
}

} // namespace

TEST(BsbFile, TrailerGivesTheTableOffsetInBothForms)
{
    struct Case {
        const char* name;
        std::uint8_t bytes[4];
        bool eap;
        std::uint32_t offset;
    };
    // A KAP trailer is one big-endian number. An eap trailer stores the low 16 bits first, each
    // half big-endian: A3 45 00 81 has the low half A345 and the high half 0081, giving
    // 0x0081A345. A low half treated as signed would spoil the high half.
    const Case cases[] = {
        {"KAP", {0x00, 0x00, 0x0D, 0x33}, false, 3379},
        {"eap", {0x0D, 0x33, 0x00, 0x00}, true, 3379},
        {"eap past 8 MB with the low half's top bit set", {0xA3, 0x45, 0x00, 0x81}, true, 0x0081A345},
        {"KAP with every bit", {0xFF, 0xFE, 0xFD, 0xFC}, false, 0xFFFEFDFC},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(TableOffsetFromTrailer(c.bytes, c.eap), c.offset);
    }
    // Case does not matter and neither does a dot, since the bare "eap" counts. The refused "ap"
    // is shorter than the ending looked for, so the length has to be considered too.
    for (const char* p : {"a/11361_2.eap", "11361_2.EAP", "x.EaP", "eap"})
        EXPECT_TRUE(IsEapPath(p)) << p;
    for (const char* p : {"11361_2.KAP", "x.eapx", "ap", "x.ea"})
        EXPECT_FALSE(IsEapPath(p)) << p;
}

TEST(BsbFile, KapAndEapTwinsReadAlike)
{
    KapSpec spec = SmallSpec();
    fs::path kap = TestDir() / "twin.KAP";
    WriteKap(kap, spec);
    spec.eap = true;
    fs::path eap = TestDir() / "twin.EAP";
    WriteKap(eap, spec);
    BsbReadResult a = ReadBsbChart(kap), b = ReadBsbChart(eap);
    ASSERT_TRUE(a.info && b.info);
    EXPECT_EQ(a.info->rowOffsets, b.info->rowOffsets);
    EXPECT_EQ(a.info->header.title, b.info->header.title);
    // Read as a KAP file, the eap trailer points nowhere sensible.
    fs::path misnamed = TestDir() / "twin_eap.KAP";
    // copy_file throws if the target exists, so the test directory must not already hold this
    // name.
    fs::copy_file(eap, misnamed);
    // The halves change places: an eap trailer for offset 3379 (0D 33 00 00) reads as 0x0D330000,
    // about 221 million.
    EXPECT_FALSE(ReadBsbChart(misnamed).info);
}

TEST(BsbFile, EapTablePastEightMegabytesOpens)
{
    KapSpec spec = SmallSpec();
    spec.eap = true;
    spec.padToBytes = 8u << 20;
    std::vector<std::uint8_t> bytes;
    std::uint32_t table = 0;
    // Pads until bit 15 of the table offset is set, the case where the low half of the eap trailer
    // looks negative as a 16-bit number. That bit is set for 32768 offsets in a row, so steps of
    // 9000 cannot jump over the range.
    for (;;) {
        bytes = KapBytes(spec);
        // Counted back from the end: 4 bytes of trailer, and before it one 4-byte entry for each
        // row.
        table = std::uint32_t(bytes.size() - 4 - 4 * std::size_t(spec.height));
        if (table & 0x8000u)
            break;
        spec.padToBytes += 9000;
    }
    // The loop only looks at bit 15, so this makes sure that the high half of the trailer is in
    // use as well.
    ASSERT_GT(table, 8u << 20);
    BsbReadResult r = ReadBsbChart(Write("big.eap", bytes));
    ASSERT_TRUE(r.info) << (r.error ? r.error->text : "");
    EXPECT_EQ(r.info->header.rasterWidth, 300);
}

TEST(BsbFile, CrLfAndLfHeadersGiveTheSameValues)
{
    KapSpec spec = SmallSpec();
    fs::path crlf = TestDir() / "crlf.KAP";
    WriteKap(crlf, spec);
    spec.crlf = false;
    fs::path lf = TestDir() / "lf.KAP";
    WriteKap(lf, spec);
    BsbReadResult a = ReadBsbChart(crlf), b = ReadBsbChart(lf);
    ASSERT_TRUE(a.info && b.info);
    // Both are compared with the literal too, since a carriage return left in both values would go
    // unnoticed when they are compared only with each other.
    EXPECT_EQ(a.info->header.version, "3.0");
    EXPECT_EQ(b.info->header.version, "3.0");
    EXPECT_EQ(a.info->header.title, b.info->header.title);
    EXPECT_EQ(a.info->header.palette, b.info->header.palette);
    EXPECT_EQ(a.info->header.refPositions, b.info->header.refPositions);
    EXPECT_EQ(a.info->header.title.find('\r'), std::string::npos);
}

TEST(BsbFile, CorruptFilesAreRefusedWithTheChartDataError)
{
    const KapSpec spec = SmallSpec();
    const std::vector<std::uint8_t> good = KapBytes(spec);
    const std::size_t tableAt = good.size() - 4 - 4 * std::size_t(spec.height);
    // The cases below patch entries relative to tableAt. If the writer's layout changed, they
    // would damage other bytes and could be refused for the wrong reason, so the layout is checked
    // first.
    ASSERT_EQ(GetBE(good, good.size() - 4), tableAt);
    struct Case {
        const char* name;
        std::vector<std::uint8_t> bytes;
    };
    // Each case starts from a fresh copy of the good file, so it holds exactly one fault.
    auto mutate = [&](auto f) {
        std::vector<std::uint8_t> b = good;
        f(b);
        return b;
    };
    KapSpec tallSpec = spec;
    tallSpec.height = spec.height + 5;  // RA= claims rows the file has no index for
    tallSpec.rows.resize(std::size_t(spec.height));
    // The next three files have a sound layout. They are refused for what the header says: too few
    // REF points, no distance between them in x, or a border that leaves the raster.
    KapSpec oneRef = spec;
    oneRef.refs.resize(1);
    KapSpec sameColumn = spec;
    for (KapRef& r : sameColumn.refs)
        r.x = 17;
    KapSpec plyOutside = spec;
    // Moves one border corner a whole degree east, far beyond the width of the chart.
    plyOutside.ply[1].lonEast += 1.0;
    const Case cases[] = {
        {"trailer beyond the end", mutate([&](auto& b) { PutBE(b, b.size() - 4, std::uint32_t(b.size() + 100)); })},
        {"trailer pointing at itself", mutate([&](auto& b) { PutBE(b, b.size() - 4, std::uint32_t(b.size() - 2)); })},
        {"table offset inside the header", mutate([&](auto& b) { PutBE(b, b.size() - 4, 10); })},
        {"header length past the file", mutate([&](auto& b) { PutBE(b, tableAt, 0xFFFFFF00u); })},
        {"header length 0", mutate([&](auto& b) { PutBE(b, tableAt, 0); })},
        {"descending row offsets", mutate([&](auto& b) {
             // Entry k lies at tableAt + 4 * k, so this swaps entries 3 and 4. Entry 3 is kept
             // first because the next line overwrites it.
             const std::uint32_t r3 = GetBE(b, tableAt + 12);
             PutBE(b, tableAt + 12, GetBE(b, tableAt + 16));
             PutBE(b, tableAt + 16, r3);
         })},
        {"a row offset past the table", mutate([&](auto& b) { PutBE(b, tableAt + 20, std::uint32_t(tableAt + 100)); })},
        {"an index shorter than the raster", KapBytes(tallSpec)},
        {"four bytes", {0, 0, 0, 0}},
        {"empty", {}},
        {"a single REF point", KapBytes(oneRef)},
        {"REF points in one pixel column", KapBytes(sameColumn)},
        {"border corners off the raster", KapBytes(plyOutside)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The same name is used for every case because the expected error is built from the file's
        // name without its extension.
        BsbReadResult r = ReadBsbChart(Write("CORRUPT.KAP", c.bytes));
        EXPECT_FALSE(r.info);
        ASSERT_TRUE(r.error);
        EXPECT_EQ(*r.error, ChartDataError("CORRUPT"));
    }
}

TEST(BsbFile, FilesThatCannotBeOpenedSayWhy)
{
    BsbReadResult missing = ReadBsbChart(MissingPath());
    EXPECT_EQ(missing.status, BsbFile::Status::OpenFailed);
    EXPECT_EQ(missing.errnoValue, ENOENT);
    // A file that could not be opened carries an errno value and no chart data error, which is
    // kept for files whose contents are bad.
    EXPECT_FALSE(missing.error);
    // On POSIX systems a read-only open of a directory can succeed, so EISDIR is checked here
    // apart from the plain missing file.
    BsbReadResult dir = ReadBsbChart(TestDir());
    EXPECT_EQ(dir.status, BsbFile::Status::OpenFailed);
    EXPECT_EQ(dir.errnoValue, EISDIR);
    // Here a regular file stands where the path needs a directory, which gives ENOTDIR rather than
    // ENOENT.
    BsbReadResult notDir = ReadBsbChart(FileWhereDirectoryExpected() / "x.KAP");
    EXPECT_EQ(notDir.errnoValue, ENOTDIR);
    // A missing file or a wrong path offers Retry; a directory in place of a chart does not.
    EXPECT_TRUE(OpenErrorOffersRetry(missing.errnoValue));
    EXPECT_TRUE(OpenErrorOffersRetry(notDir.errnoValue));
    EXPECT_TRUE(OpenErrorOffersRetry(EIO));
    EXPECT_FALSE(OpenErrorOffersRetry(dir.errnoValue));
    EXPECT_FALSE(OpenErrorOffersRetry(EACCES));
}

TEST(BsbFile, AnIndexOneRowShortServesAsTheEndOfTheRowBefore)
{
    const KapSpec spec = SmallSpec();
    std::vector<std::uint8_t> bytes = KapBytes(spec);
    // Drop the last entry: the trailer (the table's offset) then reads as entry H - 1.
    bytes.erase(bytes.end() - 8, bytes.end() - 4);
    // Of 40 entries 39 are left, and the trailer takes the place of entry 39. Its value, the start
    // of the table, is still right because only bytes after that point were removed. Row 38 thus
    // seems to run up to the table and takes in the bytes of row 39, yet it must decode to its own
    // pixels.
    BsbReadResult r = ReadBsbChart(Write("short.KAP", bytes));
    ASSERT_TRUE(r.info) << (r.error ? r.error->text : "");
    BsbFile file;
    ASSERT_EQ(file.Open(TestDir() / "short.KAP"), BsbFile::Status::Ok);
    // Uses the offsets the reader accepted, so the rows are decoded with the same index, trailer
    // entry included.
    ASSERT_EQ(file.SetRowIndex(r.info->rowOffsets), BsbFile::Status::Ok);
    std::vector<std::uint8_t> pixels(std::size_t(spec.width) * std::size_t(spec.height - 1));
    std::vector<std::uint8_t> buffer;
    std::vector<std::uint32_t> starts;
    RowCoding coding{3, 7, 0, Reduction::Weighted};
    // The right and bottom bounds are inclusive: columns 0 to 299 and rows 0 to 38. The last row
    // is left out, as its start was the entry removed.
    ASSERT_EQ(DecodeRows(file, coding, 0, 0, spec.width - 1, spec.height - 2, 1,
                         {pixels.data(), spec.width, spec.width, spec.height - 1}, buffer, starts),
              DecodeStatus::Ok);
    for (int row = 0; row < spec.height - 1; ++row)
        ASSERT_EQ(std::vector<std::uint8_t>(pixels.begin() + row * spec.width, pixels.begin() + (row + 1) * spec.width),
                  spec.rows[std::size_t(row)])
            << row;
}

TEST(BsbFile, ADamagedRowIsReportedAndItsNeighboursStillDecode)
{
    const KapSpec spec = SmallSpec();
    std::vector<std::uint8_t> bytes = KapBytes(spec);
    const std::size_t tableAt = bytes.size() - 4 - 4 * std::size_t(spec.height);
    // Row 5 becomes one run whose length never ends: its bytes run out inside it.
    for (std::size_t i = GetBE(bytes, tableAt + 20) + 1; i < GetBE(bytes, tableAt + 24); ++i)
        bytes[i] = 0xFF;
    // The first byte of the row was left alone, and the index was not touched, so the file still
    // opens and the damage only shows when the row is decoded.
    fs::path p = Write("damaged.KAP", bytes);
    BsbReadResult r = ReadBsbChart(p);
    ASSERT_TRUE(r.info);
    BsbFile file;
    ASSERT_EQ(file.Open(p), BsbFile::Status::Ok);
    // The row index has to be loaded before DecodeRows, which finds the bytes of each row through
    // it.
    ASSERT_EQ(file.ReadRowIndex(spec.height), BsbFile::Status::Ok);
    std::vector<std::uint8_t> pixels(std::size_t(spec.width) * 10);
    std::vector<std::uint8_t> buffer;
    std::vector<std::uint32_t> starts;
    RowCoding coding{3, 7, 0, Reduction::Weighted};
    // Rows 0 to 9 are asked for in one call with the damaged row 5 among them. The status reports
    // the damage for the whole call, but the decoder must carry on past it.
    EXPECT_EQ(DecodeRows(file, coding, 0, 0, spec.width - 1, 9, 1, {pixels.data(), spec.width, spec.width, 10}, buffer,
                         starts),
              DecodeStatus::DamagedRow);
    // Row 6 comes right after the damage. It is found through its own index entry, not by where
    // row 5 stopped.
    EXPECT_EQ(std::vector<std::uint8_t>(pixels.begin() + 6 * spec.width, pixels.begin() + 7 * spec.width),
              spec.rows[6]);
}

namespace {

// Hands out one buffer shared by all callers, which never shrinks. A larger request may move it,
// so a pointer from an earlier call holds only until then, and its contents only until the next
// use.
std::uint8_t* GrowingBuffer(std::size_t size)
{
    static std::vector<std::uint8_t> buffer;
    if (buffer.size() < size)
        buffer.resize(size);
    return buffer.data();
}

} // namespace

TEST(BsbFile, MappedAndReadFilesGiveTheSameRowsAndACutFileFailsAsARead)
{
    const KapSpec spec = MercatorSpec(700, 300, 4, 9, 7);
    const std::vector<std::uint8_t> bytes = KapBytes(spec);
    RowCoding coding{3, 7, 0, Reduction::Weighted};
    // Decodes all rows but the last into pixels. The loop below calls it on the whole file and
    // again after the cut, so both calls ask for the same rows.
    auto decodeAll = [&](BsbFile& file, std::vector<std::uint8_t>& pixels) {
        std::vector<std::uint32_t> starts;
        // Refilled on each call, so a row the decoder did not write shows up as 0xEE and not as
        // the right pixels of an earlier call.
        pixels.assign(std::size_t(spec.width) * std::size_t(spec.height - 1), 0xEE);
        return DecodeRows(file, coding, 0, 0, spec.width - 1, spec.height - 2, 1,
                          {pixels.data(), spec.width, spec.width, spec.height - 1}, GrowingBuffer, starts);
    };
    for (bool map : {true, false}) {
        SCOPED_TRACE(map ? "mapped" : "pread");
        const fs::path p = Write(map ? "mapped.KAP" : "read.KAP", bytes);
        BsbFile::MapFiles(map);
        BsbFile file;
        const BsbFile::Status opened = file.Open(p);
        // The switch is shared by all files and matters when a file is opened. It is put back
        // before the first assertion, because a failed ASSERT leaves the test at once and would
        // pass pread mode on to later tests.
        BsbFile::MapFiles(true);
        ASSERT_EQ(opened, BsbFile::Status::Ok);
        EXPECT_EQ(file.IsMapped(), map);
        ASSERT_EQ(file.ReadRowIndex(spec.height), BsbFile::Status::Ok);
        std::string header;
        ASSERT_EQ(file.ReadHeaderBytes(header), BsbFile::Status::Ok);
        EXPECT_EQ(header.substr(0, 4), std::string(bytes.begin(), bytes.begin() + 4));
        std::vector<std::uint8_t> pixels;
        ASSERT_EQ(decodeAll(file, pixels), DecodeStatus::Ok);
        for (int row = 0; row < spec.height - 1; ++row)
            ASSERT_EQ(std::vector<std::uint8_t>(pixels.begin() + row * spec.width,
                                                pixels.begin() + (row + 1) * spec.width),
                      spec.rows[std::size_t(row)])
                << row;

        // Cut in the middle of the rows under the open file (its pages past the end would
        // fault if read from the map): the rows fail as a read, EIO, and the file is read
        // with pread on.
        ASSERT_GT(file.RowOffsets()[std::size_t(spec.height / 2)], file.RowOffsets()[10]);
        // With 300 rows this cuts at the start of row 150. The index at the end of the file is
        // lost, but the offsets were already read into memory, so the rows before the cut can
        // still be found.
        fs::resize_file(p, file.RowOffsets()[std::size_t(spec.height / 2)]);
        // The lost bytes must count as a failed read and not as a damaged row: the chart's data
        // was good, the file under it changed.
        EXPECT_EQ(decodeAll(file, pixels), DecodeStatus::ReadFailed);
        EXPECT_EQ(file.Errno(), EIO);
        EXPECT_FALSE(file.IsMapped());
        // The rows still in the file read as before.
        std::vector<std::uint32_t> starts;
        // Rows 0 to 9 end where row 10 starts, which the assertion above places before the cut.
        std::vector<std::uint8_t> top(std::size_t(spec.width) * 10);
        EXPECT_EQ(DecodeRows(file, coding, 0, 0, spec.width - 1, 9, 1, {top.data(), spec.width, spec.width, 10},
                             GrowingBuffer, starts),
                  DecodeStatus::Ok);
        EXPECT_EQ(std::vector<std::uint8_t>(top.begin() + 9 * spec.width, top.end()), spec.rows[9]);
    }
}

TEST(BsbFile, AFileCutWhileItsMappedRowsAreReadGivesAReadErrorNotABusError)
{
    // The length is checked before the rows are handed out; a cut after that (while a
    // decode reads them) must not end the program: the pages past the new end read as
    // zeros, and the check after the decode fails the read.
    const KapSpec spec = MercatorSpec(3000, 400, 4, 9, 7);
    const fs::path p = Write("cut.KAP", KapBytes(spec));
    BsbFile file;
    ASSERT_EQ(file.Open(p), BsbFile::Status::Ok);
    // The test needs pages that can vanish under a pointer already handed out, which only a mapped
    // file has.
    if (!file.IsMapped())
        GTEST_SKIP() << "the test directory's file system is read with pread";
    ASSERT_EQ(file.ReadRowIndex(spec.height), BsbFile::Status::Ok);
    const std::uint8_t* bytes = nullptr;
    std::vector<std::uint32_t> starts;
    // bytes points at the first row, and starts.back() is the length of all the rows together, the
    // limit for the loop below. The cut comes after this call, so the length check inside it has
    // already passed.
    ASSERT_EQ(file.ReadRows(0, spec.height - 2, GrowingBuffer, &bytes, starts), BsbFile::Status::Ok);
    // Passes while the file is whole, so the failure after the cut can only come from the cut.
    EXPECT_EQ(file.CheckMappedRead(), BsbFile::Status::Ok);
    // Only the first page still has file contents behind it. Reading a mapped page wholly past the
    // end of its file normally raises SIGBUS.
    fs::resize_file(p, 100);
    // Every byte of the rows, the last pages now past the file's end.
    unsigned sum = 0;
    for (std::uint32_t i = 0; i < starts.back(); ++i)
        sum += bytes[i];
    // True for every unsigned value. What counts is that the loop above ran to its end without a
    // signal.
    EXPECT_GE(sum, 0u);
    // The zeros read past the cut look like ordinary data, so a caller has to make this check
    // after using mapped rows and before relying on them. When it fails, the file also stops being
    // mapped.
    EXPECT_EQ(file.CheckMappedRead(), BsbFile::Status::ReadFailed);
    EXPECT_EQ(file.Errno(), EIO);
    EXPECT_FALSE(file.IsMapped());
}
