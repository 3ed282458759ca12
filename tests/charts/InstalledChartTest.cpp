// The installed-chart records: their stored bytes (golden bytes and an independent Python
// decoder), the checks when a database is loaded, coverage (box and border polygon, the
// latter against Shapely on the real charts' borders), frame-only rules and uninstalling.
#include "charts/InstalledChart.h"
#include "charts/InstalledChartEmpty.h"
#include "charts/InstalledChartList.h"
#include "charts/InstalledChartMaptech.h"
#include "charts/InstalledChartNOAARaster.h"

#include <bit>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

#include "platform/core/Archive.h"
#include "platform/core/ArchiveError.h"
#include "platform/core/Text.h"
#include "tests/support/ScriptedMessageBoxes.h"
#include "tests/support/Subprocess.h"
#include "tests/support/TestEnv.h"

namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;

namespace {

Bytes Store(const InstalledChartList& list)
{
    Bytes bytes;
    pf::Archive ar(&bytes);
    const_cast<InstalledChartList&>(list).Serialize(ar); // storing does not change the list
    ar.Close();
    return bytes;
}

void Load(InstalledChartList& list, const Bytes& bytes)
{
    pf::Archive ar{std::span<const std::uint8_t>(bytes)};
    list.Serialize(ar);
}

void Append(Bytes& out, std::initializer_list<int> values)
{
    for (int v : values)
        out.push_back(std::uint8_t(v));
}

void Append(Bytes& out, std::string_view text) { out.insert(out.end(), text.begin(), text.end()); }

std::unique_ptr<CInstalledChartNOAARaster> NoaaRecord(const std::string& number)
{
    auto r = std::make_unique<CInstalledChartNOAARaster>();
    r->m_number = number;
    r->m_title = "SOUTHWEST PASS";
    r->m_name = CInstalledChartNOAARaster::DisplayName(r->m_number, r->m_title);
    r->m_chartPath = "/charts/noaarast/" + number + ".KAP";
    r->m_quickViewPath = "/thumbs/" + number + ".BMP";
    r->m_inPlace = 1;
    r->m_sourceEdition = "SE 9";
    r->m_rasterEdition = "RE 3";
    r->m_editionDate = "06/01/2002";
    r->m_depthUnits = "FEET";
    r->m_projection = "MERCATOR";
    r->m_soundingDatum = "MEAN LOWER LOW WATER";
    r->m_geodeticDatum = "NAD83";
    r->m_pixelSizeY = 2.5;
    r->m_pixelSizeX = -3.25;
    r->m_rasterHeight = 2344;
    r->m_rasterWidth = 1493;
    r->m_calNW = {{28.9335583333, 89.461025}, {0, 0}};
    r->m_calNE = {{28.9335583333, 89.3507}, {1492, 0}};
    r->m_calSE = {{28.8739472222, 89.3507}, {1492, 2343}};
    r->m_calSW = {{28.8739472222, 89.461025}, {0, 2343}};
    r->m_cornerNW = r->m_calNW.position;
    r->m_cornerNE = r->m_calNE.position;
    r->m_cornerSE = r->m_calSE.position;
    r->m_cornerSW = r->m_calSW.position;
    r->m_projParam = 0.0;
    r->m_refPositions = {{28.93, 89.46}, {28.87, 89.35}, {28.9, 89.4}};
    r->m_refPixels = {{10, 20}, {1480, 2300}, {700, -5}};
    r->m_plyPositions = {{28.9335583333, 89.461025}, {28.9335583333, 89.4081916667}, {28.8739472222, 89.4081916667},
                         {28.8739472222, 89.461025}};
    r->m_version = "2.0";
    r->m_ost = 1;
    r->m_ifm = 4;
    r->m_palette = pf::Palette({{255, 255, 255, 0}, {0, 0, 0, 0}, {201, 236, 255, 7}, {173, 0, 49, 0}});
    r->m_blackIndex = 1;
    r->m_calibration = {1.5, -2.5, 0.125, 2548.0};
    r->m_skew = 0.0;
    r->m_scale = 40000;
    r->m_colorShift = 3;
    r->m_runMask = 7;
    return r;
}

std::unique_ptr<CInstalledChartMaptech> MaptechRecord()
{
    auto r = std::make_unique<CInstalledChartMaptech>();
    r->m_name = CInstalledChartMaptech::DisplayName("13205", "BLOCK ISLAND SOUND");
    r->m_cornerNW = {41.5, 72.0};
    r->m_cornerNE = {41.5, 71.0};
    r->m_cornerSE = {41.0, 71.0};
    r->m_cornerSW = {41.0, 72.0};
    r->m_headerPath = "/charts/maptech/13205/CHARTHDR/13205.HDR";
    r->m_inPlace = 0;
    r->m_projectionCode = 3;
    r->m_scale = 80000;
    r->m_quickViewPath = "/thumbs/13205.BMP";
    r->m_depthUnits = "FATHOMS";
    r->m_projection = "MERCATOR";
    r->m_datum = "North American 1983";
    return r;
}

// The stored size of a NOAA record's fields: 270 fixed bytes, four per colour, 24 per REF
// point, 16 per PLY point, and thirteen strings (here all shorter than 255 bytes).
std::size_t NoaaFieldBytes(const CInstalledChartNOAARaster& r)
{
    std::size_t n = 270 + 4 * std::size_t(r.ColorCount()) + 24 * std::size_t(r.RefCount()) +
                    16 * std::size_t(r.PlyCount());
    for (const std::string* s : {&r.m_name, &r.m_chartPath, &r.m_title, &r.m_number, &r.m_sourceEdition,
                                 &r.m_rasterEdition, &r.m_editionDate, &r.m_depthUnits, &r.m_projection,
                                 &r.m_soundingDatum, &r.m_geodeticDatum, &r.m_version, &r.m_quickViewPath})
        n += 1 + s->size();
    return n;
}

std::string Hex64(double v) { return pf::Format("%016llx", static_cast<unsigned long long>(std::bit_cast<std::uint64_t>(v))); }

} // namespace

TEST(InstalledChartBytes, GridRecordAloneIsExactly115Bytes)
{
    InstalledChartList list;
    list.Append(std::make_unique<CInstalledChartEmpty>());
    Bytes expected;
    Append(expected, {0x01, 0x00, 0xFF, 0xFF, 0x02, 0x00, 0x14, 0x00});
    Append(expected, "CInstalledChartEmpty");
    for (int i = 0; i < 8; ++i)
        Append(expected, {0xa2, 0x45, 0xb6, 0xf3, 0xfd, 0x3f, 0x8f, 0x40});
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

TEST(InstalledChartBytes, GridAndTwoNoaaRecordsAreNumberedClassThenObject)
{
    InstalledChartList list;
    list.Append(std::make_unique<CInstalledChartEmpty>());
    const auto* first = static_cast<CInstalledChartNOAARaster*>(list.Append(NoaaRecord("11361_2")));
    const auto* second = static_cast<CInstalledChartNOAARaster*>(list.Append(NoaaRecord("11361_3")));
    const Bytes bytes = Store(list);

    // 03 00; the grid class (index 1) and record (2); the NOAA class (3) and its first
    // record (4); then 03 80, a reference to class 3, and the second record (5).
    std::size_t at = 0;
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
    Bytes noaaClass{0xFF, 0xFF, 0x02, 0x00, 0x19, 0x00};
    Append(noaaClass, "CInstalledChartNOAARaster");
    expect(noaaClass, "NOAA class");
    at += NoaaFieldBytes(*first);
    expect({0x03, 0x80}, "class reference for the second NOAA record");
    at += NoaaFieldBytes(*second);
    EXPECT_EQ(at, bytes.size());

    InstalledChartList loaded;
    Load(loaded, bytes);
    ASSERT_EQ(loaded.Count(), 3u);
    EXPECT_EQ(loaded.At(2)->m_name, "11361_3 - SOUTHWEST PASS (NOAA Raster)");
}

TEST(InstalledChartBytes, IndependentDecoderReadsEveryRecordTypeFieldByField)
{
    InstalledChartList list;
    auto base = std::make_unique<CInstalledChart>();
    base->m_name = "a base record";
    base->m_cornerNW = {10.5, -20.25};
    list.Append(std::move(base));
    list.Append(std::make_unique<CInstalledChartEmpty>());
    auto* noaa = static_cast<CInstalledChartNOAARaster*>(list.Append(NoaaRecord("12205_7")));
    noaa->m_skew = 26.3247222;
    noaa->m_projParam = -122.0;
    noaa->m_title = std::string(300, 'T'); // a three-byte length prefix
    auto* maptech = static_cast<CInstalledChartMaptech*>(list.Append(MaptechRecord()));
    const fs::path path = helmora::test::TestDir() / "chartman.dat";
    {
        const Bytes bytes = Store(list);
        std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                     std::streamsize(bytes.size()));
    }
    const auto script = helmora::test::SourceDir() / "tests/charts/tools/chart_records_decode.py";
    auto result = helmora::test::RunProcess({helmora::test::Python(), script.string(), path.string()});
    ASSERT_EQ(result.exitCode, 0) << result.err;
    const QJsonObject root = QJsonDocument::fromJson(QByteArray::fromStdString(result.out)).object();
    ASSERT_EQ(root["count"].toInt(), 4);
    const QJsonArray records = root["records"].toArray();
    ASSERT_EQ(records.size(), 4);
    auto fields = [&](int i) { return records[i].toObject()["fields"].toObject(); };
    auto str = [](const QJsonValue& v) { return v.toString().toStdString(); };
    auto latlon = [&](const QJsonValue& v) {
        const QJsonArray a = v.toArray();
        return std::pair<std::string, std::string>(str(a[0]), str(a[1]));
    };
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
    EXPECT_EQ(n["palette"].toArray(), (QJsonArray{QJsonArray{255, 255, 255, 0}, QJsonArray{0, 0, 0, 0},
                                                  QJsonArray{201, 236, 255, 7}, QJsonArray{173, 0, 49, 0}}));
    EXPECT_EQ(n["blackIndex"].toInt(), 1);
    EXPECT_EQ(str(n["quickViewPath"]), noaa->m_quickViewPath);
    ASSERT_EQ(n["ply"].toArray().size(), 4);
    EXPECT_EQ(latlon(n["ply"].toArray()[1]), hex(noaa->m_plyPositions[1]));
    ASSERT_EQ(n["refPositions"].toArray().size(), 3);
    EXPECT_EQ(latlon(n["refPositions"].toArray()[2]), hex(noaa->m_refPositions[2]));
    EXPECT_EQ(n["refPixels"].toArray()[2].toArray(), (QJsonArray{700, -5}));

    const QJsonObject m = fields(3);
    EXPECT_EQ(str(records[3].toObject()["class"]), "CInstalledChartMaptech");
    EXPECT_EQ(str(m["name"]), "13205 - BLOCK ISLAND SOUND (Maptech)");
    EXPECT_EQ(latlon(m["cornerNE"]), hex(maptech->m_cornerNE));
    EXPECT_EQ(str(m["headerPath"]), maptech->m_headerPath);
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
    static constexpr std::size_t kFields = 2 + 6 + 25;
    static constexpr std::size_t kRefCount = kFields + 64 + 2 + 64 + 1 + 4 + 9 + 24 + 8 + 32;
    static constexpr std::size_t kPlyCount = kRefCount + 4;
    static constexpr std::size_t kColorCount = kRefCount + 8;
    static constexpr std::size_t kIfm = kRefCount + 16;
    static constexpr std::size_t kColorShift = kRefCount + 20 + 1 + 4;
    static constexpr std::size_t kRunMask = kColorShift + 4;
    static constexpr std::size_t kPaletteCount = kRunMask + 1 + 40 + 2;
};

Bytes PlainNoaaDatabase()
{
    auto r = std::make_unique<CInstalledChartNOAARaster>();
    r->m_name = "N";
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

void Put32(Bytes& b, std::size_t at, std::int32_t v)
{
    for (int i = 0; i < 4; ++i)
        b[at + std::size_t(i)] = std::uint8_t(std::uint32_t(v) >> (8 * i));
}

std::int32_t Get32(const Bytes& b, std::size_t at)
{
    std::uint32_t v = 0;
    for (int i = 0; i < 4; ++i)
        v |= std::uint32_t(b[at + std::size_t(i)]) << (8 * i);
    return std::int32_t(v);
}

} // namespace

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
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Bytes bad = good;
        if (c.byte)
            bad[c.at] = std::uint8_t(c.value);
        else
            Put32(bad, c.at, c.value);
        InstalledChartList list;
        list.Append(std::make_unique<CInstalledChartEmpty>());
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
    twice[0] = 2;
    Append(twice, {0x02, 0x00}); // a second reference to the record of index 2
    Bytes null = grid;
    null[0] = 2;
    Append(null, {0x00, 0x00});
    Bytes foreign{0x01, 0x00, 0xFF, 0xFF, 0x02, 0x00, 0x0B, 0x00};
    Append(foreign, "CChartBase2");
    Bytes oldSchema = grid;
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
    try {
        InstalledChartList list;
        Load(list, oldSchema);
    } catch (const pf::ArchiveError& e) {
        EXPECT_EQ(e.cause(), pf::ArchiveError::Cause::BadSchema); // the "out of date" message
    }
    InstalledChartList empty;
    Load(empty, Bytes{0x00, 0x00});
    EXPECT_TRUE(empty.IsEmpty());
}

TEST(InstalledChartCoverage, BoxTestOfNorthUpCharts)
{
    const double U = LATLON_UNDEFINED;
    struct Box {
        double north, south, west, east;
    };
    struct Case {
        const char* name;
        Box box;
        LatLon position;
        bool inside;
    };
    const Box bay{38.0, 37.0, 123.0, 122.0};      // 123 W to 122 W
    const Box dateLine{52.0, 50.0, -170.0, 170.0}; // 170 E to 170 W
    const Box greenwich{51.0, 50.0, 1.0, -1.0};    // 1 W to 1 E
    const Case cases[] = {
        {"inside", bay, {37.5, 122.5}, true},
        {"north edge", bay, {38.0, 122.5}, true},
        {"south edge", bay, {37.0, 122.5}, true},
        {"west edge", bay, {37.5, 123.0}, true},
        {"east edge", bay, {37.5, 122.0}, true},
        {"north of it", bay, {38.0000001, 122.5}, false},
        {"east of it", bay, {37.5, 121.9999}, false},
        {"west of it", bay, {37.5, 123.0001}, false},
        {"undefined latitude", bay, {U, 0.0}, true},
        {"undefined longitude", bay, {0.0, U}, true},
        {"undefined position", bay, {U, U}, true},
        {"across 180: 175 E", dateLine, {51.0, -175.0}, true},
        {"across 180: 175 W", dateLine, {51.0, 175.0}, true},
        {"across 180: 180", dateLine, {51.0, 180.0}, true},
        {"across 180: its edges", dateLine, {51.0, 170.0}, true},
        {"across 180: Greenwich", dateLine, {51.0, 0.0}, false},
        {"across 180: 160 W", dateLine, {51.0, 160.0}, false},
        {"across 180: wrong latitude", dateLine, {53.0, 175.0}, false},
        {"across Greenwich: 0", greenwich, {50.5, 0.0}, true},
        {"across Greenwich: 0.5 E", greenwich, {50.5, -0.5}, true},
        {"across Greenwich: 2 W", greenwich, {50.5, 2.0}, false},
        {"NaN", bay, {NAN, NAN}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto setCorners = [&](CInstalledChart& r) {
            r.m_cornerNW = {c.box.north, c.box.west};
            r.m_cornerNE = {c.box.north, c.box.east};
            r.m_cornerSE = {c.box.south, c.box.east};
            r.m_cornerSW = {c.box.south, c.box.west};
        };
        CInstalledChartMaptech maptech;
        setCorners(maptech);
        EXPECT_EQ(maptech.ContainsPosition(c.position), c.inside);
        CInstalledChartNOAARaster noaa;
        setCorners(noaa);
        EXPECT_EQ(noaa.ContainsPosition(c.position), c.inside);
        CInstalledChart base;
        setCorners(base);
        EXPECT_FALSE(base.ContainsPosition(c.position));
        EXPECT_TRUE(CInstalledChartEmpty().ContainsPosition(c.position));
    }
    // A skewed chart asks its border instead: an undefined position lies outside it, and
    // a chart without border points covers nothing.
    CInstalledChartNOAARaster skewed;
    skewed.m_skew = 12.5;
    skewed.m_cornerNW = {90, 180};
    skewed.m_cornerNE = {90, -180};
    skewed.m_cornerSW = {-90, 180};
    EXPECT_FALSE(skewed.ContainsPosition({10, 10}));
    skewed.m_plyPositions = {{0, 0}, {20, 0}, {20, 20}, {0, 20}};
    EXPECT_TRUE(skewed.ContainsPosition({10, 10}));
    EXPECT_FALSE(skewed.ContainsPosition({U, U}));
}

namespace {

struct PolygonCases {
    std::vector<LatLon> vertices;
    struct Point {
        LatLon position;
        bool inside;
    };
    std::vector<Point> points;
};

PolygonCases RunPolygonCases(const std::vector<std::string>& args)
{
    PolygonCases out;
    const auto script = helmora::test::SourceDir() / "tests/charts/tools/polygon_cases.py";
    std::vector<std::string> argv{helmora::test::Python(), script.string()};
    argv.insert(argv.end(), args.begin(), args.end());
    auto result = helmora::test::RunProcess(argv);
    EXPECT_EQ(result.exitCode, 0) << result.err;
    std::istringstream lines(result.out);
    for (std::string line; std::getline(lines, line);) {
        std::istringstream words(line);
        std::string kind, lat, lon, inside;
        words >> kind >> lat >> lon >> inside;
        const LatLon p{pf::ParseDouble(lat).value_or(NAN), pf::ParseDouble(lon).value_or(NAN)};
        if (kind == "V")
            out.vertices.push_back(p);
        else
            out.points.push_back({p, inside == "1"});
    }
    return out;
}

void ExpectAgreement(const PolygonCases& cases)
{
    ASSERT_GE(cases.vertices.size(), 3u);
    ASSERT_FALSE(cases.points.empty());
    int inside = 0;
    for (const auto& p : cases.points) {
        SCOPED_TRACE(pf::Format("%.10f %.10f", p.position.latitude, p.position.longitude));
        ASSERT_EQ(CInstalledChartNOAARaster::PolygonContains(cases.vertices, p.position), p.inside);
        inside += p.inside;
    }
    // The sample reaches both sides of the border.
    EXPECT_GT(inside, 0);
    EXPECT_LT(inside, int(cases.points.size()));
}

} // namespace

TEST(InstalledChartCoverage, BorderPolygonAgreesWithShapelyOnSyntheticShapes)
{
    struct Case {
        const char* name;
        const char* polygon; // "lat lon;..." west-positive
    };
    const Case cases[] = {
        {"triangle", "0 0;10 5;2 9"},
        {"staircase with horizontal edges", "0 0;0 10;4 10;4 6;8 6;8 2;12 2;12 0"},
        {"concave comb", "0 0;10 0;10 1;2 1;2 2;10 2;10 3;2 3;2 4;10 4;10 5;0 5"},
        {"rotated rectangle", "35.84 76.38;35.86 76.39;35.92 76.24;35.90 76.23"},
        {"east of Greenwich (negative longitudes)", "50 -1;52 -3;49 -4;48 -0.5"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ExpectAgreement(RunPolygonCases({"list", c.polygon, "400", "7"}));
    }
}

TEST(InstalledChartCoverage, BorderPolygonAgreesWithShapelyOnTheRealSkewedCharts)
{
    HELMORA_REQUIRE_FIXTURES(fixtures);
    // The skewed NOAA panels (12205_8 has edges along parallels) and the skewed polyconic chart.
    for (const char* chart : {"12205_7", "12205_8", "12205_11", "12205_12", "11370_3", "14926_31"}) {
        SCOPED_TRACE(chart);
        const fs::path kap = fixtures / "charts/noaa" / (std::string(chart) + ".KAP");
        ExpectAgreement(RunPolygonCases({"kap", kap.string(), "1000", "11"}));
    }
}

TEST(InstalledChartRules, FrameOnlyChartsAndDisplayNames)
{
    struct NoaaCase {
        std::uint32_t scale;
        double skew;
        const char* projection;
        bool frameOnly;
    };
    const NoaaCase noaa[] = {
        {40000, 0.0, "MERCATOR", false}, {499999, 0.0, "mercator", false}, {500000, 0.0, "MERCATOR", true},
        {40000, 0.001, "MERCATOR", true}, {40000, -26.3, "MERCATOR", true}, {40000, 0.0, "POLYCONIC", true},
        {40000, 0.0, "TRANSVERSE MERCATOR", true}, {40000, 0.0, "", true},
    };
    for (const NoaaCase& c : noaa) {
        SCOPED_TRACE(pf::Format("%u %g %s", c.scale, c.skew, c.projection));
        CInstalledChartNOAARaster r;
        r.m_scale = c.scale;
        r.m_skew = c.skew;
        r.m_projection = c.projection;
        EXPECT_EQ(r.NeedsFrameView(), c.frameOnly);
    }
    struct MaptechCase {
        std::uint32_t scale;
        std::int32_t code;
        bool frameOnly;
    };
    const MaptechCase maptech[] = {{80000, 0, false}, {80000, 1, false}, {80000, 3, false}, {80000, 2, true},
                                   {80000, 4, true},  {80000, 5, true},  {80000, -1, true}, {500000, 0, true},
                                   {499999, 1, false}};
    for (const MaptechCase& c : maptech) {
        SCOPED_TRACE(pf::Format("%u %d", c.scale, c.code));
        CInstalledChartMaptech r;
        r.m_scale = c.scale;
        r.m_projectionCode = c.code;
        EXPECT_EQ(r.NeedsFrameView(), c.frameOnly);
    }
    EXPECT_FALSE(CInstalledChartEmpty().NeedsFrameView());
    EXPECT_FALSE(CInstalledChart().NeedsFrameView());
    EXPECT_EQ(CInstalledChartNOAARaster::DisplayName("11361_2", "SOUTHWEST PASS"),
              "11361_2 - SOUTHWEST PASS (NOAA Raster)");

    // Constructor defaults.
    CInstalledChartNOAARaster n;
    EXPECT_TRUE(n.m_cornerNW.IsUndefined() && n.m_cornerSW.IsUndefined());
    EXPECT_TRUE(n.m_calSE.position.IsUndefined());
    EXPECT_EQ(n.m_scale, 0u);
    EXPECT_EQ(n.m_inPlace, 0);
    EXPECT_TRUE(n.m_name.empty() && n.m_quickViewPath.empty());
    EXPECT_EQ(n.m_blackIndex, 0);
    CInstalledChartEmpty grid;
    EXPECT_EQ(grid.m_name, "<Grid> - Plotting Grid");
    EXPECT_EQ(grid.m_scale, 2500u);
}

namespace {

void WriteFile(const fs::path& path, std::string_view text)
{
    std::ofstream(path, std::ios::binary) << text;
}

} // namespace

TEST(InstalledChartUninstall, RemovesThisVeryRecordAndItsOwnThumbnailOnly)
{
    helmora::test::ScriptedMessageBoxes boxes;
    const fs::path dir = helmora::test::TestDir();
    InstalledChartList list;
    list.Append(std::make_unique<CInstalledChartEmpty>());
    // Two records with the same chart path (a re-install under another name, or names
    // that differ only in case): uninstalling the second must not take the first.
    auto* keep = list.Append(NoaaRecord("A"));
    auto* gone = static_cast<CInstalledChartNOAARaster*>(list.Append(NoaaRecord("A")));
    static_cast<CInstalledChartNOAARaster*>(keep)->m_quickViewPath = (dir / "A.BMP").string();
    gone->m_quickViewPath = (dir / "B.BMP").string();
    WriteFile(dir / "A.BMP", "a");
    WriteFile(dir / "B.BMP", "b");
    gone->Uninstall(list);
    ASSERT_EQ(list.Count(), 2u);
    EXPECT_EQ(list.At(1), keep);
    EXPECT_FALSE(fs::exists(dir / "B.BMP"));
    EXPECT_TRUE(fs::exists(dir / "A.BMP"));
    EXPECT_EQ(boxes.Count(), 0u);

    // A thumbnail another record still uses stays (ABC.KAP and ABC.HDR share ABC.BMP).
    auto* maptech = list.Append(MaptechRecord());
    maptech->m_quickViewPath = (dir / "A.BMP").string();
    maptech->Uninstall(list);
    EXPECT_EQ(list.Count(), 2u);
    EXPECT_TRUE(fs::exists(dir / "A.BMP"));

    // The last user of a thumbnail deletes it; an empty path deletes nothing and says nothing.
    keep->Uninstall(list);
    EXPECT_FALSE(fs::exists(dir / "A.BMP"));
    auto* noThumb = list.Append(NoaaRecord("C"));
    noThumb->m_quickViewPath.clear();
    noThumb->Uninstall(list);
    EXPECT_EQ(list.Count(), 1u);
    EXPECT_EQ(boxes.Count(), 0u);

    // The grid record can never be removed.
    list.At(0)->Uninstall(list);
    EXPECT_EQ(list.Count(), 1u);
}

TEST(InstalledChartUninstall, AThumbnailThatCannotBeDeletedIsReportedAndTheRecordStillGoes)
{
    helmora::test::ScriptedMessageBoxes boxes;
    // Tests run as root, so a directory in the thumbnail's place is what makes the
    // deletion fail.
    const fs::path stuck = helmora::test::TestDir() / "STUCK.BMP";
    fs::create_directory(stuck);
    InstalledChartList list;
    auto* record = list.Append(NoaaRecord("S"));
    record->m_quickViewPath = stuck.string();
    record->Uninstall(list);
    EXPECT_TRUE(list.IsEmpty());
    EXPECT_TRUE(fs::is_directory(stuck));
    ASSERT_EQ(boxes.Count(), 1u);
    EXPECT_EQ(boxes.Last().caption, "Unistalling");
    EXPECT_EQ(boxes.Last().text, "An error occured while removing the Quick View file " + stuck.string() +
                                     ".\nThe Quick View file may need to be removed manually.");
    EXPECT_EQ(boxes.Last().type, MB_OK);
}
