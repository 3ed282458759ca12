// The chart database's bytes: golden bytes of the record list, an independent Python
// decoder of every record type, and the checks when a database is loaded.
#include "charts/manager/InstalledChartEmpty.h"
#include "charts/manager/InstalledChartList.h"
#include "charts/manager/InstalledChartMaptech.h"
#include "charts/manager/InstalledChartNOAARaster.h"

#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

#include "platform/core/ArchiveError.h"
#include "tests/charts/manager/InstalledChartRecords.h"
#include "tests/support/Subprocess.h"
#include "tests/support/TestEnv.h"

namespace fs = std::filesystem;
using namespace chart_records_test;

// Builds the expected bytes by hand: 2 for the count, 6 for the class tag, schema and name length,
// 20 for the class name, 64 for the corners, then 1 + 22 for the record's name, which makes 115.
// The same bytes are then loaded, so Store and Load are each held to the literal layout and not
// merely to each other.
TEST(InstalledChartBytes, GridRecordAloneIsExactly115Bytes)
{
    InstalledChartList list;
    list.Append(std::make_unique<CInstalledChartEmpty>());
    Bytes expected;
    Append(expected, {0x01, 0x00, 0xFF, 0xFF, 0x02, 0x00, 0x14, 0x00});
    Append(expected, "CInstalledChartEmpty");
    // Four corners of latitude and longitude make eight doubles. A new grid record leaves them all
    // undefined, so the same eight-byte pattern repeats, and the load below must turn it back into
    // a position that IsUndefined recognises.
    for (int i = 0; i < 8; ++i)
        Append(expected, {0xa2, 0x45, 0xb6, 0xf3, 0xfd, 0x3f, 0x8f, 0x40});
    // Strings carry their length first: 0x16 is 22, the number of characters in the grid's name.
    Append(expected, {0x16});
    Append(expected, "<Grid> - Plotting Grid");
    ASSERT_EQ(expected.size(), 115u);
    EXPECT_EQ(Store(list), expected);

    InstalledChartList loaded;
    Load(loaded, expected);
    ASSERT_EQ(loaded.Count(), 1u);
    EXPECT_TRUE(loaded.At(0)->IsKindOf<CInstalledChartEmpty>());
    EXPECT_EQ(loaded.At(0)->m_name, kPlottingGridName);
    EXPECT_EQ(loaded.At(0)->m_scale, 2500u); // from the constructor, never stored
    EXPECT_TRUE(loaded.At(0)->m_cornerSW.IsUndefined());
}

// Classes and objects share one running index in the archive, so a later reference is right only
// if both sides count the same way. The test walks the stored bytes with a cursor, matching the
// tags literally and stepping over record bodies by their computed size.
TEST(InstalledChartBytes, GridAndTwoNoaaRecordsAreNumberedClassThenObject)
{
    InstalledChartList list;
    list.Append(std::make_unique<CInstalledChartEmpty>());
    // Append hands back a pointer to the record the list now holds. Both pointers are needed later
    // to compute the size of each record's fields, so the list has to outlive them.
    const auto* first = static_cast<CInstalledChartNOAARaster*>(list.Append(NoaaRecord("11361_2")));
    const auto* second = static_cast<CInstalledChartNOAARaster*>(list.Append(NoaaRecord("11361_3")));
    const Bytes bytes = Store(list);

    // 03 00; the grid class (index 1) and record (2); the NOAA class (3) and its first
    // record (4); then 03 80, a reference to class 3, and the second record (5).
    std::size_t at = 0;
    // Compares the bytes at the cursor and then moves it past them. A failed ASSERT_LE leaves only
    // this lambda, not the test, and the cursor stays where it was, so the later steps and the
    // final size check fail too.
    auto expect = [&](const Bytes& want, const char* what) {
        SCOPED_TRACE(what);
        ASSERT_LE(at + want.size(), bytes.size());
        EXPECT_EQ(Bytes(bytes.begin() + std::ptrdiff_t(at), bytes.begin() + std::ptrdiff_t(at + want.size())), want);
        at += want.size();
    };
    Bytes head{0x03, 0x00, 0xFF, 0xFF, 0x02, 0x00, 0x14, 0x00};
    Append(head, "CInstalledChartEmpty");
    expect(head, "count and grid class");
    at += 64 + 23; // the grid record's corners and name
    // FF FF announces a class not seen before in this archive; schema 2 and the name length 0x19,
    // or 25, follow as little-endian 16-bit values.
    Bytes noaaClass{0xFF, 0xFF, 0x02, 0x00, 0x19, 0x00};
    Append(noaaClass, "CInstalledChartNOAARaster");
    expect(noaaClass, "NOAA class");
    at += NoaaFieldBytes(*first);
    // The 16-bit value is 0x8003: the high bit marks a class reference and the rest is index 3.
    // The class name is therefore not repeated for the second record.
    expect({0x03, 0x80}, "class reference for the second NOAA record");
    at += NoaaFieldBytes(*second);
    // Ending exactly at the size shows that nothing follows the last record and that the skipped
    // lengths were right.
    EXPECT_EQ(at, bytes.size());

    InstalledChartList loaded;
    Load(loaded, bytes);
    ASSERT_EQ(loaded.Count(), 3u);
    EXPECT_EQ(loaded.At(2)->m_name, "11361_3 - SOUTHWEST PASS (NOAA Raster)");
}

// A round trip through Store and Load cannot show a mistake that both make alike, such as two
// fields swapped. Here a separate script decodes the file and its JSON is compared with the values
// set on the records.
TEST(InstalledChartBytes, IndependentDecoderReadsEveryRecordTypeFieldByField)
{
    InstalledChartList list;
    auto base = std::make_unique<CInstalledChart>();
    base->m_name = "a base record";
    // Just one corner of the base record is given a position; the others keep what the constructor
    // gave them.
    base->m_cornerNW = {10.5, -20.25};
    list.Append(std::move(base));
    list.Append(std::make_unique<CInstalledChartEmpty>());
    auto* noaa = static_cast<CInstalledChartNOAARaster*>(list.Append(NoaaRecord("12205_7")));
    // These values are set through the returned pointer after the record joined the list; they
    // reach the file because Store runs later.
    noaa->m_skew = 26.3247222;
    noaa->m_projParam = -122.0;
    noaa->m_title = std::string(300, 'T'); // a three-byte length prefix
    auto* maptech = static_cast<CInstalledChartMaptech*>(list.Append(MaptechRecord()));
    const fs::path path = helmora::test::TestDir() / "chartman.dat";
    {
        const Bytes bytes = Store(list);
        // The stream is a temporary, so it is flushed and closed at the end of this statement,
        // before the script opens the file.
        std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                     std::streamsize(bytes.size()));
    }
    const auto script = helmora::test::SourceDir() / "tests/charts/tools/chart_records_decode.py";
    auto result = helmora::test::RunProcess({helmora::test::Python(), script.string(), path.string()});
    ASSERT_EQ(result.exitCode, 0) << result.err;
    const QJsonObject root = QJsonDocument::fromJson(QByteArray::fromStdString(result.out)).object();
    // Fatal checks on the counts come first, because the comparisons below index into the array.
    ASSERT_EQ(root["count"].toInt(), 4);
    const QJsonArray records = root["records"].toArray();
    ASSERT_EQ(records.size(), 4);
    auto fields = [&](int i) { return records[i].toObject()["fields"].toObject(); };
    auto str = [](const QJsonValue& v) { return v.toString().toStdString(); };
    auto latlon = [&](const QJsonValue& v) {
        const QJsonArray a = v.toArray();
        return std::pair<std::string, std::string>(str(a[0]), str(a[1]));
    };
    // Doubles are compared as the hex text of their 64 bits, latitude first, so a match is exact
    // and does not depend on how JSON prints or rounds decimals.
    auto hex = [](const LatLon& p) { return std::pair<std::string, std::string>(Hex64(p.latitude), Hex64(p.longitude)); };

    EXPECT_EQ(str(records[0].toObject()["class"]), "CInstalledChart");
    EXPECT_EQ(str(fields(0)["name"]), "a base record");
    EXPECT_EQ(latlon(fields(0)["cornerNW"]), hex(LatLon(10.5, -20.25)));
    EXPECT_EQ(str(records[1].toObject()["class"]), "CInstalledChartEmpty");
    EXPECT_EQ(str(fields(1)["name"]), kPlottingGridName);

    const QJsonObject n = fields(2);
    EXPECT_EQ(str(records[2].toObject()["class"]), "CInstalledChartNOAARaster");
    EXPECT_EQ(str(n["name"]), noaa->m_name);
    EXPECT_EQ(latlon(n["cornerSE"]), hex(noaa->m_cornerSE));
    EXPECT_EQ(latlon(n["cornerSW"]), hex(noaa->m_cornerSW));
    EXPECT_EQ(latlon(n["calSE"].toObject()["position"]), hex(noaa->m_calSE.position));
    EXPECT_EQ(latlon(n["calSW"].toObject()["position"]), hex(noaa->m_calSW.position));
    // The south-east calibration pixel is the last one of the raster: width 1493 and height 2344
    // give 1492 and 2343, counting from 0.
    EXPECT_EQ(n["calSE"].toObject()["pixel"].toArray(), (QJsonArray{1492, 2343}));
    EXPECT_EQ(n["calNE"].toObject()["pixel"].toArray(), (QJsonArray{1492, 0}));
    EXPECT_EQ(str(n["chartPath"]), noaa->m_chartPath);
    EXPECT_EQ(n["inPlace"].toInt(), 1);
    EXPECT_EQ(str(n["title"]), noaa->m_title);
    EXPECT_EQ(str(n["number"]), "12205_7");
    EXPECT_EQ(str(n["sourceEdition"]), "SE 9");
    EXPECT_EQ(str(n["rasterEdition"]), "RE 3");
    EXPECT_EQ(str(n["editionDate"]), "06/01/2002");
    EXPECT_EQ(str(n["depthUnits"]), "FEET");
    EXPECT_EQ(str(n["projection"]), "MERCATOR");
    EXPECT_EQ(str(n["soundingDatum"]), "MEAN LOWER LOW WATER");
    EXPECT_EQ(str(n["geodeticDatum"]), "NAD83");
    EXPECT_EQ(str(n["pixelSizeX"]), Hex64(-3.25));
    EXPECT_EQ(str(n["pixelSizeY"]), Hex64(2.5));
    EXPECT_EQ(str(n["skew"]), Hex64(26.3247222));
    EXPECT_EQ(n["rasterHeight"].toInt(), 2344);
    EXPECT_EQ(n["rasterWidth"].toInt(), 1493);
    EXPECT_EQ(n["ost"].toInt(), 1);
    EXPECT_EQ(n["ifm"].toInt(), 4);
    EXPECT_EQ(str(n["version"]), "2.0");
    EXPECT_EQ(n["scale"].toInt(), 40000);
    EXPECT_EQ(n["colorShift"].toInt(), 3);
    EXPECT_EQ(n["runMask"].toInt(), 7);
    EXPECT_EQ(n["calibration"].toArray(),
              (QJsonArray{QString::fromStdString(Hex64(1.5)), QString::fromStdString(Hex64(-2.5)),
                          QString::fromStdString(Hex64(0.125)), QString::fromStdString(Hex64(2548.0))}));
    EXPECT_EQ(str(n["projParam"]), Hex64(-122.0));
    EXPECT_EQ(n["paletteVersion"].toInt(), 0x300);
    // The third colour has 7 as its fourth component, which shows that this byte is carried
    // through as well as the three colour values.
    EXPECT_EQ(n["palette"].toArray(), (QJsonArray{QJsonArray{255, 255, 255, 0}, QJsonArray{0, 0, 0, 0},
                                                  QJsonArray{201, 236, 255, 7}, QJsonArray{173, 0, 49, 0}}));
    EXPECT_EQ(n["blackIndex"].toInt(), 1);
    EXPECT_EQ(str(n["quickViewPath"]), noaa->m_quickViewPath);
    ASSERT_EQ(n["ply"].toArray().size(), 4);
    EXPECT_EQ(latlon(n["ply"].toArray()[1]), hex(noaa->m_plyPositions[1]));
    ASSERT_EQ(n["refPositions"].toArray().size(), 3);
    EXPECT_EQ(latlon(n["refPositions"].toArray()[2]), hex(noaa->m_refPositions[2]));
    // The negative coordinate shows that pixels are stored as signed numbers.
    EXPECT_EQ(n["refPixels"].toArray()[2].toArray(), (QJsonArray{700, -5}));

    const QJsonObject m = fields(3);
    EXPECT_EQ(str(records[3].toObject()["class"]), "CInstalledChartMaptech");
    EXPECT_EQ(str(m["name"]), "13205 - BLOCK ISLAND SOUND (Maptech)");
    EXPECT_EQ(latlon(m["cornerNE"]), hex(maptech->m_cornerNE));
    EXPECT_EQ(str(m["headerPath"]), maptech->m_headerPath);
    // The NOAA record above has 1 here and this one 0, so both states of the flag pass through the
    // decoder.
    EXPECT_EQ(m["inPlace"].toInt(), 0);
    EXPECT_EQ(m["projectionCode"].toInt(), 3);
    EXPECT_EQ(m["scale"].toInt(), 80000);
    EXPECT_EQ(str(m["quickViewPath"]), maptech->m_quickViewPath);
    EXPECT_EQ(str(m["depthUnits"]), "FATHOMS");
    EXPECT_EQ(str(m["projection"]), "MERCATOR");
    EXPECT_EQ(str(m["datum"]), "North American 1983");
}

TEST(InstalledChartBytes, EveryRecordTypeLoadsBackAsStored)
{
    InstalledChartList list;
    list.Append(std::make_unique<CInstalledChartEmpty>());
    list.Append(NoaaRecord("11361_2"));
    list.Append(MaptechRecord());
    const Bytes bytes = Store(list);
    InstalledChartList loaded;
    Load(loaded, bytes);
    ASSERT_EQ(loaded.Count(), 3u);
    // Storing the loaded list again must give identical bytes, which covers the stored fields of
    // all three records at once. A field that was left out of the file altogether would still pass
    // this, hence the direct comparisons with fresh records below.
    EXPECT_EQ(Store(loaded), bytes);
    const auto& n = static_cast<const CInstalledChartNOAARaster&>(*loaded.At(1));
    EXPECT_EQ(n.m_palette, NoaaRecord("x")->m_palette);
    EXPECT_EQ(n.m_refPixels, NoaaRecord("x")->m_refPixels);
    EXPECT_EQ(n.m_quickViewPath, "/thumbs/11361_2.BMP");
    EXPECT_EQ(n.m_calSE.pixel, (pf::Point{1492, 2343}));
}

namespace {

// Offsets of a NOAA record's fields inside a one-record database whose strings are all
// one byte long (empty, but a one-character name).
struct NoaaOffsets {
    // Two bytes of record count, six of new-class tag, schema and name length, and the 25
    // characters of the class name: the fields start at offset 33.
    static constexpr std::size_t kFields = 2 + 6 + 25;
    // Adds up the fields in stored order: 64 for the corners, 2 for the one-character name, and so
    // on to offset 241. A string that is not empty would shift everything after it, so these
    // offsets hold only for the database built below.
    static constexpr std::size_t kRefCount = kFields + 64 + 2 + 64 + 1 + 4 + 9 + 24 + 8 + 32;
    // The last two terms of the sum above, 8 and 32, separate the raster height from the REF
    // count; the width follows 4 bytes after the height.
    static constexpr std::size_t kRasterHeight = kRefCount - 40;
    static constexpr std::size_t kRasterWidth = kRefCount - 36;
    static constexpr std::size_t kPlyCount = kRefCount + 4;
    static constexpr std::size_t kColorCount = kRefCount + 8;
    static constexpr std::size_t kIfm = kRefCount + 16;
    // Past the 4-byte IFM at +16 come a one-byte empty string and another 4-byte field, giving
    // offset 266.
    static constexpr std::size_t kColorShift = kRefCount + 20 + 1 + 4;
    static constexpr std::size_t kRunMask = kColorShift + 4;
    static constexpr std::size_t kPaletteCount = kRunMask + 1 + 40 + 2;
};

// The smallest NOAA database that still loads. The REF, PLY and colour counts are 1, 3 and 2, all
// different, so an offset that lands on the wrong count is noticed. Adding a non-empty string here
// means changing NoaaOffsets.
Bytes PlainNoaaDatabase()
{
    auto r = std::make_unique<CInstalledChartNOAARaster>();
    r->m_name = "N";
    // These three must agree: with 4 bits of colour the shift is 7 - 4 = 3, and the run mask is
    // the low 3 bits, (1 << 3) - 1 = 7.
    r->m_ifm = 4;
    r->m_colorShift = 3;
    r->m_runMask = 7;
    r->m_palette = pf::Palette({{1, 2, 3, 0}, {0, 0, 0, 0}});
    r->m_refPositions = {{1, 2}};
    r->m_refPixels = {{3, 4}};
    r->m_plyPositions = {{1, 1}, {2, 2}, {1, 2}};
    InstalledChartList list;
    list.Append(std::move(r));
    return Store(list);
}

// Writes little-endian, as the archive does. Going through unsigned makes negative values well
// defined: -1 becomes FF FF FF FF.
void Put32(Bytes& b, std::size_t at, std::int32_t v)
{
    for (int i = 0; i < 4; ++i)
        b[at + std::size_t(i)] = std::uint8_t(std::uint32_t(v) >> (8 * i));
}

std::int32_t Get32(const Bytes& b, std::size_t at)
{
    std::uint32_t v = 0;
    // Each byte is widened to unsigned before the shift, since a byte of 0x80 or more moved up by
    // 24 would not fit a signed int.
    for (int i = 0; i < 4; ++i)
        v |= std::uint32_t(b[at + std::size_t(i)]) << (8 * i);
    return std::int32_t(v);
}

} // namespace

// Damages one field at a time in a good file. Values wrong in themselves, such as negative counts
// or an IFM outside 1 to 7, must give Generic; counts that ask for more than the file holds must
// give EndOfFile.
TEST(InstalledChartLoading, EveryCountAndLengthIsCheckedAgainstTheFile)
{
    const Bytes good = PlainNoaaDatabase();
    // The offsets are right when they read back what was stored.
    ASSERT_EQ(Get32(good, NoaaOffsets::kRefCount), 1);
    ASSERT_EQ(Get32(good, NoaaOffsets::kPlyCount), 3);
    ASSERT_EQ(Get32(good, NoaaOffsets::kColorCount), 2);
    ASSERT_EQ(Get32(good, NoaaOffsets::kIfm), 4);
    ASSERT_EQ(Get32(good, NoaaOffsets::kColorShift), 3);
    ASSERT_EQ(good[NoaaOffsets::kRunMask], 7);
    ASSERT_EQ(good[NoaaOffsets::kPaletteCount], 2);

    struct Case {
        const char* name;
        std::size_t at;
        std::int32_t value;
        // Chooses a one-byte write; a four-byte one would overwrite the fields that follow the run
        // mask or the palette count and blur which check fired.
        bool byte;
        pf::ArchiveError::Cause cause;
    };
    using C = pf::ArchiveError::Cause;
    const Case cases[] = {
        {"negative REF count", NoaaOffsets::kRefCount, -1, false, C::Generic},
        {"huge REF count", NoaaOffsets::kRefCount, 0x7FFFFFFF, false, C::EndOfFile},
        {"REF count one too many", NoaaOffsets::kRefCount, 2, false, C::EndOfFile},
        {"negative PLY count", NoaaOffsets::kPlyCount, -5, false, C::Generic},
        {"huge PLY count", NoaaOffsets::kPlyCount, 100000000, false, C::EndOfFile},
        {"no colours", NoaaOffsets::kColorCount, 0, false, C::Generic},
        {"257 colours", NoaaOffsets::kColorCount, 257, false, C::Generic},
        {"colour count above the palette block's", NoaaOffsets::kColorCount, 3, false, C::EndOfFile},
        {"IFM 0", NoaaOffsets::kIfm, 0, false, C::Generic},
        {"IFM 8", NoaaOffsets::kIfm, 8, false, C::Generic},
        {"shift disagrees with IFM", NoaaOffsets::kColorShift, 2, false, C::Generic},
        {"run mask disagrees with IFM", NoaaOffsets::kRunMask, 0xFF, true, C::Generic},
        {"palette block count differs", NoaaOffsets::kPaletteCount, 5, true, C::Generic},
        {"negative raster height", NoaaOffsets::kRasterHeight, -1, false, C::Generic},
        {"raster width of the most negative int", NoaaOffsets::kRasterWidth, INT32_MIN, false, C::Generic},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Bytes bad = good;
        if (c.byte)
            bad[c.at] = std::uint8_t(c.value);
        else
            Put32(bad, c.at, c.value);
        InstalledChartList list;
        // The list starts with one record, so the count afterwards shows that a failed load adds
        // nothing to a list already in use.
        list.Append(std::make_unique<CInstalledChartEmpty>());
        // A try block takes the place of EXPECT_THROW because the cause inside the exception has
        // to be examined too.
        try {
            Load(list, bad);
            ADD_FAILURE() << "loaded";
        } catch (const pf::ArchiveError& e) {
            EXPECT_EQ(e.cause(), c.cause) << e.what();
        }
        EXPECT_EQ(list.Count(), 1u); // nothing of the bad file was added
    }
    // Every truncation of a sound file is an error, never a crash or an allocation of what
    // the missing bytes promised.
    for (std::size_t n = 0; n < good.size(); ++n) {
        SCOPED_TRACE(n);
        InstalledChartList list;
        EXPECT_THROW(Load(list, Bytes(good.begin(), good.begin() + std::ptrdiff_t(n))), pf::ArchiveError);
        EXPECT_TRUE(list.IsEmpty());
    }
}

// The charts fit their calibration to the REF points and frame the raster by the PLY
// points; installing puts every one on the globe, and a damaged one far off it (a flipped
// exponent bit) made a chart that took tens of seconds to draw.
TEST(InstalledChartLoading, ReferenceAndBorderPositionsOffTheGlobeAreRefused)
{
    const Bytes good = PlainNoaaDatabase();
    // The REF position is the record's last 16 bytes, the three PLY positions the 48 before.
    struct Case {
        const char* name;
        // Distance from the end of the file to the first byte of the double. Latitude precedes
        // longitude, so REF has 16 and 8, the first PLY point 64 and 56, and the last one 32 and
        // 24.
        std::size_t fromEnd;
        double value;
        bool loads;
    };
    // The limits themselves are valid: -180 and 90 load while -180.000001 and 91 do not.
    // Not-a-number compares false with everything, so a check has to ask whether a value is inside
    // the range, not whether it is outside.
    const Case cases[] = {
        {"REF longitude of a flipped exponent", 8, 1.6e21, false},
        {"REF longitude just past 180", 8, -180.000001, false},
        {"REF latitude not a number", 16, std::nan(""), false},
        {"PLY latitude 91", 64, 91.0, false},
        {"last PLY longitude infinite", 24, -HUGE_VAL, false},
        {"REF on the date line", 8, -180.0, true},
        {"PLY at the pole", 64, 90.0, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Bytes bad = good;
        // Copied bytewise since the position in the buffer need not be aligned for a double. The
        // host's byte order goes in unchanged, so this relies on a little-endian machine.
        std::memcpy(bad.data() + bad.size() - c.fromEnd, &c.value, 8);
        InstalledChartList list;
        if (c.loads) {
            EXPECT_NO_THROW(Load(list, bad));
            EXPECT_EQ(list.Count(), 1u);
            continue;
        }
        try {
            Load(list, bad);
            ADD_FAILURE() << "loaded";
        } catch (const pf::ArchiveError& e) {
            EXPECT_EQ(e.cause(), pf::ArchiveError::Cause::Generic) << e.what();
        }
        EXPECT_TRUE(list.IsEmpty());
    }
}

// Each case is a small edit of a valid one-grid file, in which the grid class has index 1 and the
// record index 2. The list must hold distinct, non-null records of known classes at the current
// schema.
TEST(InstalledChartLoading, ListTakesOnlyNewRecordsOfTheRecordClasses)
{
    InstalledChartList gridOnly;
    gridOnly.Append(std::make_unique<CInstalledChartEmpty>());
    const Bytes grid = Store(gridOnly);
    struct Case {
        const char* name;
        Bytes bytes;
    };
    Bytes twice = grid;
    // The count is raised to 2 so that the loader goes on to read the tag appended next. Without
    // the high bit, that tag refers to an object and not to a class.
    twice[0] = 2;
    Append(twice, {0x02, 0x00}); // a second reference to the record of index 2
    Bytes null = grid;
    null[0] = 2;
    // A tag of zero stands for a null pointer in the archive.
    Append(null, {0x00, 0x00});
    // A well-formed new-class tag with schema 2 and name length 0x0B, or 11, so it is the class
    // name that sets this case apart.
    Bytes foreign{0x01, 0x00, 0xFF, 0xFF, 0x02, 0x00, 0x0B, 0x00};
    Append(foreign, "CChartBase2");
    Bytes oldSchema = grid;
    // Offset 4 is the low byte of the schema, after two bytes of count and the two of the FF FF
    // tag.
    oldSchema[4] = 1;
    const Case cases[] = {
        {"the same record twice", twice},
        {"a null record", null},
        {"a class that is no record", foreign},
        {"an older schema", oldSchema},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        InstalledChartList list;
        EXPECT_THROW(Load(list, c.bytes), pf::ArchiveError);
        EXPECT_TRUE(list.IsEmpty());
    }
    // The loop above already requires this load to throw, so here only the cause is examined.
    try {
        InstalledChartList list;
        Load(list, oldSchema);
    } catch (const pf::ArchiveError& e) {
        EXPECT_EQ(e.cause(), pf::ArchiveError::Cause::BadSchema); // the "out of date" message
    }
    InstalledChartList empty;
    // A count of zero with nothing after it is a valid empty database, unlike a file of no bytes
    // at all, which the truncation test expects to fail.
    Load(empty, Bytes{0x00, 0x00});
    EXPECT_TRUE(empty.IsEmpty());
}
