// The installed-chart records: coverage (the box, and the border polygon against Shapely
// on the real charts' borders), frame-only rules, defaults and uninstalling.
#include "charts/manager/InstalledChart.h"
#include "charts/manager/InstalledChartEmpty.h"
#include "charts/manager/InstalledChartList.h"
#include "charts/manager/InstalledChartMaptech.h"
#include "charts/manager/InstalledChartNOAARaster.h"

#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/core/Text.h"
#include "tests/charts/manager/InstalledChartRecords.h"
#include "tests/support/ScriptedMessageBoxes.h"
#include "tests/support/Subprocess.h"
#include "tests/support/TestEnv.h"

namespace fs = std::filesystem;
using namespace chart_records_test;

// Runs one table through all four record types. The two raster types must agree with the expected
// answer while their skew is zero; the base record says no and the grid record says yes whatever
// the box is.
TEST(InstalledChartCoverage, BoxTestOfNorthUpCharts)
{
    // One undefined coordinate is enough to make the box test answer yes, even where the other
    // coordinate lies outside the box, as latitude 0 does for the bay.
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
    // Longitudes count positive to the west, so an ordinary box has west greater than east.
    const Box bay{38.0, 37.0, 123.0, 122.0};      // 123 W to 122 W
    // Here west (-170) is less than east (170), which marks a box across the 180th meridian. A
    // longitude is then inside when it is at most -170 or at least 170, so -175 and 175 both pass
    // and 0 does not.
    const Box dateLine{52.0, 50.0, -170.0, 170.0}; // 170 E to 170 W
    // Crossing Greenwich needs no special rule: west 1 is still greater than east -1, and 0 lies
    // between them.
    const Box greenwich{51.0, 50.0, 1.0, -1.0};    // 1 W to 1 E
    // All four edges belong to the box. NaN is not the undefined value: it has to fail the
    // comparisons and end up outside, whereas an undefined position counts as inside.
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
        // Takes the base class, so the same corners can be given to each record type in turn.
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
    // The corners below span the whole globe, so a box test would accept {10, 10}. The first
    // answer can only be no because a non-zero skew sends the question to the border, which is
    // still empty.
    skewed.m_skew = 12.5;
    skewed.m_cornerNW = {90, 180};
    skewed.m_cornerNE = {90, -180};
    skewed.m_cornerSW = {-90, 180};
    EXPECT_FALSE(skewed.ContainsPosition({10, 10}));
    // A square from 0 to 20 in both directions puts {10, 10} well away from its edges, so the
    // result does not hang on how border points are treated.
    skewed.m_plyPositions = {{0, 0}, {20, 0}, {20, 20}, {0, 20}};
    EXPECT_TRUE(skewed.ContainsPosition({10, 10}));
    EXPECT_FALSE(skewed.ContainsPosition({U, U}));
}

namespace {

// What the Python script printed for one polygon: its vertices in border order, and sample points
// with Shapely's verdict on each.
struct PolygonCases {
    std::vector<LatLon> vertices;
    struct Point {
        LatLon position;
        bool inside;
    };
    std::vector<Point> points;
};

// Each output line holds a kind, a latitude, a longitude and, for sample points, a verdict. Kind V
// adds a vertex; another kind adds a point, which is inside when the verdict is 1. A failed script
// is recorded with its error text but does not stop the parsing, so the caller must check that it
// got vertices and points.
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
        // Text that is no number becomes NaN instead of a plausible coordinate such as 0, which
        // could agree by chance.
        const LatLon p{pf::ParseDouble(lat).value_or(NAN), pf::ParseDouble(lon).value_or(NAN)};
        if (kind == "V")
            out.vertices.push_back(p);
        else
            out.points.push_back({p, inside == "1"});
    }
    return out;
}

// An ASSERT in here leaves this function only, so the callers' loops go on with the next shape or
// chart. The first point that disagrees ends the comparison, and the trace gives its coordinates
// to ten decimals.
void ExpectAgreement(const PolygonCases& cases)
{
    ASSERT_GE(cases.vertices.size(), 3u);
    ASSERT_FALSE(cases.points.empty());
    int inside = 0;
    for (const auto& p : cases.points) {
        SCOPED_TRACE(pf::Format("%.10f %.10f", p.position.latitude, p.position.longitude));
        ASSERT_EQ(CInstalledChartNOAARaster::PolygonContains(cases.vertices, p.position), p.inside);
        // The verdict adds 1 or 0, so the sum is the number of points inside.
        inside += p.inside;
    }
    // The sample reaches both sides of the border.
    EXPECT_GT(inside, 0);
    // Together with the check above this rules out a one-sided sample, which a function that gives
    // a constant answer would pass.
    EXPECT_LT(inside, int(cases.points.size()));
}

} // namespace

TEST(InstalledChartCoverage, BorderPolygonAgreesWithShapelyOnSyntheticShapes)
{
    struct Case {
        const char* name;
        const char* polygon; // "lat lon;..." west-positive
    };
    // The shapes aim at the hard spots of a point-in-polygon test. The staircase has edges along a
    // parallel, such as 0 0 to 0 10. The comb has gaps between its teeth: at latitude 5, longitude
    // 0.5 is inside, 1.5 is outside and 2.5 is inside again. The last shape has only negative
    // longitudes.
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

// The border is the one the script prints for the KAP file, so a disagreement here points at
// PolygonContains and not at the program's own chart reading.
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

// A NOAA chart escapes the frame view only when three conditions hold together: a scale below
// 500000, a skew of exactly zero and the projection MERCATOR in any case. Each row that expects
// true breaks one of them.
TEST(InstalledChartRules, FrameOnlyChartsAndDisplayNames)
{
    struct NoaaCase {
        std::uint32_t scale;
        double skew;
        const char* projection;
        bool frameOnly;
    };
    // The projection is compared as a whole: TRANSVERSE MERCATOR contains the word but still needs
    // the frame, and so does an empty projection. A skew of 0.001 is already too much.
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
    // Codes 0, 1 and 3 are free of the frame below scale 500000. The scale limit applies to them
    // too, as code 0 at 500000 shows.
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
    // The base record has no frame rule of its own and the grid does not need one, whatever their
    // default fields hold.
    EXPECT_FALSE(CInstalledChartEmpty().NeedsFrameView());
    EXPECT_FALSE(CInstalledChart().NeedsFrameView());
    EXPECT_EQ(CInstalledChartNOAARaster::DisplayName("11361_2", "SOUTHWEST PASS"),
              "11361_2 - SOUTHWEST PASS (NOAA Raster)");

    // Constructor defaults.
    CInstalledChartNOAARaster n;
    // Fresh corners must be undefined and not zero, because {0, 0} is a real position.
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

// The stream is a temporary, so the file is closed and complete when the statement ends. Binary
// mode keeps the bytes as given.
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
    // The grid record takes index 0, which puts keep at index 1 and gone at index 2.
    list.Append(std::make_unique<CInstalledChartEmpty>());
    // Two records with the same chart path (a re-install under another name, or names
    // that differ only in case): uninstalling the second must not take the first.
    auto* keep = list.Append(NoaaRecord("A"));
    auto* gone = static_cast<CInstalledChartNOAARaster*>(list.Append(NoaaRecord("A")));
    static_cast<CInstalledChartNOAARaster*>(keep)->m_quickViewPath = (dir / "A.BMP").string();
    gone->m_quickViewPath = (dir / "B.BMP").string();
    WriteFile(dir / "A.BMP", "a");
    WriteFile(dir / "B.BMP", "b");
    // The list owns the record and lets it go here, so gone must not be used after this call.
    // Comparing At(1) with keep by address proves which of the two look-alikes has left.
    gone->Uninstall(list);
    ASSERT_EQ(list.Count(), 2u);
    EXPECT_EQ(list.At(1), keep);
    EXPECT_FALSE(fs::exists(dir / "B.BMP"));
    EXPECT_TRUE(fs::exists(dir / "A.BMP"));
    EXPECT_EQ(boxes.Count(), 0u);

    // A thumbnail another record still uses stays (ABC.KAP and ABC.HDR share ABC.BMP).
    auto* maptech = list.Append(MaptechRecord());
    // The Maptech record now shares A.BMP with keep, so its removal must leave the file alone.
    maptech->m_quickViewPath = (dir / "A.BMP").string();
    maptech->Uninstall(list);
    EXPECT_EQ(list.Count(), 2u);
    EXPECT_TRUE(fs::exists(dir / "A.BMP"));

    // The last user of a thumbnail deletes it; an empty path deletes nothing and says nothing.
    keep->Uninstall(list);
    EXPECT_FALSE(fs::exists(dir / "A.BMP"));
    auto* noThumb = list.Append(NoaaRecord("C"));
    // Other fields stay set, so the empty path alone decides that there is nothing to delete.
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
    // The directory is empty, and std::filesystem::remove would delete an empty directory. The
    // test therefore also holds Uninstall to a deletion that refuses directories.
    fs::create_directory(stuck);
    InstalledChartList list;
    auto* record = list.Append(NoaaRecord("S"));
    record->m_quickViewPath = stuck.string();
    record->Uninstall(list);
    // The record leaves the list even though its thumbnail could not be deleted; the user is told
    // about the file instead.
    EXPECT_TRUE(list.IsEmpty());
    EXPECT_TRUE(fs::is_directory(stuck));
    ASSERT_EQ(boxes.Count(), 1u);
    // Caption and text are compared letter by letter, so a change of wording has to be made here
    // as well.
    EXPECT_EQ(boxes.Last().caption, "Unistalling");
    EXPECT_EQ(boxes.Last().text, "An error occured while removing the Quick View file " + stuck.string() +
                                     ".\nThe Quick View file may need to be removed manually.");
    EXPECT_EQ(boxes.Last().type, MB_OK);
}

TEST(InstalledChartList, FindsTheFirstNOAARecordOfAFileNameInAnyCase)
{
    InstalledChartList list;
    list.Append(std::make_unique<CInstalledChartEmpty>());
    auto maptech = std::make_unique<CInstalledChartMaptech>();
    // This name would match a search for X.KAP, and the record stands before the NOAA ones. A
    // lookup that ignored the record type would return it first.
    maptech->m_headerPath = "/charts/maptech/charthdr/X.KAP";
    list.Append(std::move(maptech));
    CInstalledChart* first = list.Append(NoaaRecord("X"));
    // Same file name in another directory and another case, so that only list order can decide
    // between this record and the first.
    auto other = NoaaRecord("x");
    other->m_chartPath = "/cd/x.kap";
    CInstalledChart* second = list.Append(std::move(other));
    // Its file name ends in 1234.KAP, which catches a lookup that compares only the end of the
    // path.
    list.Append(NoaaRecord("X1234"));

    struct Case {
        const char* name;
        const char* fileName;
        const CInstalledChart* found;
    };
    const Case cases[] = {
        {"the first in list order, by its name in any case", "x.KAP", first},
        {"the name itself, not its end", "1234.KAP", nullptr},
        {"a Maptech record does not count", "X.HDR", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(list.FindNOAAFileName(c.fileName), c.found);
    }
    // From here on first must not be used; the lookup has to move on to the next match.
    list.Remove(first);
    EXPECT_EQ(list.FindNOAAFileName("X.KAP"), second) << "the next once the first is gone";
    // The path is changed directly in the record, without telling the list. An index of names
    // built when records are added would still find the old one.
    static_cast<CInstalledChartNOAARaster*>(second)->m_chartPath = "/cd/renamed.kap";
    EXPECT_EQ(list.FindNOAAFileName("X.KAP"), nullptr) << "by the path it has now";

    // Loaded records are found as appended ones are.
    std::vector<std::uint8_t> bytes;
    {
        // An archive made from a pointer to the vector stores; the one made from the vector
        // itself, further down, loads.
        pf::Archive out(&bytes);
        list.Serialize(out);
        out.Close();
    }
    InstalledChartList loaded;
    pf::Archive in(bytes);
    loaded.Serialize(in);
    ASSERT_NE(loaded.FindNOAAFileName("x1234.kap"), nullptr);
    EXPECT_EQ(loaded.FindNOAAFileName("x1234.kap")->m_number, "X1234");
    loaded.Clear();
    // Clearing must also empty whatever the lookup uses, or it could hand out a record that is
    // gone.
    EXPECT_EQ(loaded.FindNOAAFileName("x1234.kap"), nullptr);
}
