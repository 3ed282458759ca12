// Installing Maptech charts from a medium (copied or in place) into records, the
// questions about charts installed or open already, failures half-way, and the removal
// of an installed chart's files.
#include "charts/maptech/MaptechMercatorRasterChartBase.h"
#include "charts/maptech/MaptechMercatorRasterGridChart.h"
#include "charts/maptech/MaptechPolyconicChart.h"

#include "charts/manager/InstalledChartList.h"
#include "charts/manager/InstalledChartMaptech.h"
#include "tests/charts/support/MaptechWriter.h"
#include "tests/support/ScriptedMessageBoxes.h"
#include "tests/support/TestEnv.h"

#include <gtest/gtest.h>

using namespace helmora::test;
namespace fs = std::filesystem;

namespace {

// 3 columns x 7 rows of 8 x 8 tiles.
MaptechHeaderSpec TinySpec()
{
    // The codes are chosen so that the record's texts can be checked: depth 2 gives METERS, datum
    // 1 gives WGS-84 and projection 3 takes the Mercator path. The image and neatline edges keep
    // the spec's defaults.
    MaptechHeaderSpec s;
    s.number = "BC12345";
    s.title = "TINY HARBOUR";
    s.tileWidth = 8;
    s.tileHeight = 8;
    s.lastColumn = 'C';
    s.rowsText = " 7";
    s.depthCode = 2;
    s.projectionCode = 3;
    s.datumIndex = 1;
    s.scale = 20000;
    return s;
}

// A medium mounted with lower-case names: <TestDir>/cdrom/charthdr/bc12345.hdr and
// <TestDir>/cdrom/bc12345/bc12345.a01 ...
MaptechChartFiles Medium(const MaptechHeaderSpec& spec = TinySpec(), const std::string& root = "cdrom")
{
    // For column C this is 3 * 8 = 24 pixels across. The 7 rows below are fixed and not read from
    // rowsText, so a spec with another row count would need this helper changed as well.
    const int w = (spec.lastColumn - 'A' + 1) * spec.tileWidth;
    const int h = 7 * spec.tileHeight;
    return WriteMaptechChart(TestDir() / root, "BC12345", spec, PatternMosaic(w, h, 5), DistinctPalette(),
                             {.lowerCaseNames = true});
}

// Counts directory entries without descending. A missing folder counts as 0, because the directory
// iterator would throw on it.
std::size_t FilesIn(const fs::path& dir)
{
    std::size_t n = 0;
    if (fs::is_directory(dir))
        for ([[maybe_unused]] const auto& e : fs::directory_iterator(dir))
            ++n;
    return n;
}

} // namespace

TEST(MaptechInstall, CopiesTheChartUnderTheChartDirectory)
{
    const MaptechChartFiles medium = Medium();
    const fs::path charts = TestDir() / "charts";
    InstalledChartList list;
    ScriptedMessageBoxes boxes;
    CMaptechMercatorRasterChartBase installer;
    // Install hands the new record to the caller, or null after a failure. Here both folders end
    // in a slash, while the other tests pass them without one; both spellings must work.
    std::unique_ptr<CInstalledChartMaptech> record =
        installer.Install(medium.headerPath.parent_path().string() + "/", charts.string() + "/", "bc12345.hdr", false,
                          {&list, {}});
    ASSERT_TRUE(record);
    EXPECT_EQ(boxes.Count(), 0u);
    EXPECT_EQ(record->m_headerPath, (charts / "maptech" / "charthdr" / "bc12345.hdr").string());
    // The display name is put together from the header's number and title.
    EXPECT_EQ(record->m_name, "BC12345 - TINY HARBOUR (Maptech)");
    EXPECT_EQ(record->m_inPlace, 0);
    EXPECT_EQ(record->m_projectionCode, 3);
    EXPECT_EQ(record->m_scale, 20000u);
    EXPECT_EQ(record->m_datum, "WGS-84");
    EXPECT_EQ(record->m_depthUnits, "METERS");
    EXPECT_EQ(record->m_projection, "UTM calibrated as Mercator");
    // The record's corners are the neatline's, in the record's order NW, NE, SE, SW.
    const MaptechHeaderSpec spec = TinySpec();
    // The corners keep the header's sign, so western longitudes are positive here too and can be
    // compared with the spec directly.
    EXPECT_NEAR(record->m_cornerNW.latitude, spec.neatNorth, 1e-5);
    EXPECT_NEAR(record->m_cornerNW.longitude, spec.neatWest, 1e-5);
    EXPECT_NEAR(record->m_cornerNE.longitude, spec.neatEast, 1e-5);
    EXPECT_NEAR(record->m_cornerSE.latitude, spec.neatSouth, 1e-5);
    EXPECT_NEAR(record->m_cornerSE.longitude, spec.neatEast, 1e-5);
    EXPECT_NEAR(record->m_cornerSW.longitude, spec.neatWest, 1e-5);
    // The header and all 21 tiles, found on the medium in lower case, copied under their names.
    EXPECT_EQ(ReadFileBytes(record->m_headerPath), ReadFileBytes(medium.headerPath));
    const fs::path tiles = charts / "maptech" / "bc12345";
    EXPECT_EQ(FilesIn(tiles), 21u);
    // The copy takes its stem from the name passed to Install and its extension from the tile's
    // grid position, hence a capital A01 although the medium has a01.
    EXPECT_EQ(ReadFileBytes(tiles / "bc12345.A01"), ReadFileBytes(medium.tiles[0]));
    EXPECT_EQ(ReadFileBytes(tiles / "bc12345.C07"), ReadFileBytes(medium.tiles[20]));
    // The record opens.
    CMaptechMercatorRasterGridChart chart;
    // The record is declared before the chart and so outlives it; the chart works on that same
    // record and does not receive a copy to own.
    EXPECT_TRUE(chart.Open(record.get()));
    // 23 and 55 are the last column and row of the 24 x 56 image, so the rectangle spans the whole
    // tile grid.
    EXPECT_TRUE(chart.CreateImage({0, 0, 23, 55}));
    EXPECT_EQ(boxes.Count(), 0u);

    // Removal: every tile, the tile folder, the header.
    chart.RemoveChartFiles();
    EXPECT_EQ(boxes.Count(), 0u);
    EXPECT_FALSE(fs::exists(tiles));
    EXPECT_FALSE(fs::exists(record->m_headerPath));
    // The medium is untouched.
    EXPECT_EQ(FilesIn(medium.tileDirectory), 21u);
}

TEST(MaptechInstall, InPlaceAndFromTheInstalledFolder)
{
    const MaptechChartFiles medium = Medium();
    const fs::path charts = TestDir() / "charts";
    ScriptedMessageBoxes boxes;
    CMaptechMercatorRasterChartBase installer;
    // The empty context has neither a list of installed charts nor a way to ask for open ones, so
    // no question can come up.
    auto inPlace = installer.Install(medium.headerPath.parent_path(), charts, "bc12345.hdr", true, {});
    ASSERT_TRUE(inPlace);
    EXPECT_EQ(inPlace->m_headerPath, medium.headerPath.string());
    EXPECT_EQ(inPlace->m_inPlace, 1);
    // Using a chart in place must not even create the chart directory.
    EXPECT_FALSE(fs::exists(charts));
    // An in-place chart opens from the medium's lower-case names, and its files are never removed.
    CMaptechMercatorRasterGridChart chart;
    ASSERT_TRUE(chart.Open(inPlace.get()));
    EXPECT_TRUE(chart.CreateImage({0, 0, 23, 55}));
    // The record's in-place mark turns the removal into a no-op, which protects the user's medium.
    chart.RemoveChartFiles();
    EXPECT_EQ(FilesIn(medium.tileDirectory), 21u);
    EXPECT_TRUE(fs::exists(medium.headerPath));

    // A header already in the installed header folder (reached through a link) is not copied.
    const MaptechChartFiles installed = Medium(TinySpec(), "charts/maptech");
    ASSERT_EQ(installed.headerPath.parent_path(), charts / "maptech" / "charthdr");
    // The link's path shares no text with the installed folder, so only resolving it shows that
    // both are the same place. Without that, the files would be copied onto themselves.
    fs::create_directory_symlink(charts / "maptech" / "charthdr", TestDir() / "link");
    auto there = installer.Install(TestDir() / "link", charts, "bc12345.hdr", false, {});
    ASSERT_TRUE(there);
    // The record names the real folder and not the link, so it stays valid if the link goes away.
    EXPECT_EQ(there->m_headerPath, (charts / "maptech" / "charthdr" / "bc12345.hdr").string());
    EXPECT_EQ(FilesIn(charts / "maptech" / "charthdr"), 1u);
    EXPECT_EQ(FilesIn(charts / "maptech" / "bc12345"), 21u);
    EXPECT_EQ(boxes.Count(), 0u);
}

TEST(MaptechInstall, ChartsInstalledOrOpenAlready)
{
    const MaptechChartFiles medium = Medium();
    const fs::path charts = TestDir() / "charts";
    InstalledChartList list;
    auto old = std::make_unique<CInstalledChartMaptech>();
    // The installed name is in capitals and the one being installed in lower case; they must still
    // count as the same chart.
    old->m_headerPath = (charts / "maptech" / "charthdr" / "BC12345.HDR").string();
    old->m_name = "old";
    // The list takes ownership, and this pointer is kept to look the record up. After the
    // reinstall below it serves only as an address to search for and must not be dereferenced.
    CInstalledChartMaptech* oldRecord = static_cast<CInstalledChartMaptech*>(list.Append(std::move(old)));
    // A record whose header name only ends the same way is another chart.
    auto other = std::make_unique<CInstalledChartMaptech>();
    other->m_headerPath = "/x/charthdr/ABC12345.HDR";
    list.Append(std::move(other));

    CMaptechMercatorRasterChartBase mercator;
    CMaptechPolyconicChart polyconic;
    {
        SCOPED_TRACE("open in a window: refused by the Mercator install");
        ScriptedMessageBoxes boxes;
        // The second member supplies the records now open in windows. It is a function, so the
        // install asks at the moment it needs the answer.
        MaptechInstallContext ctx{&list, [&] { return std::vector<const CInstalledChart*>{oldRecord}; }};
        EXPECT_FALSE(mercator.Install(medium.headerPath.parent_path(), charts, "bc12345.hdr", false, ctx));
        ASSERT_EQ(boxes.Count(), 1u);
        EXPECT_EQ(boxes.Last().caption, "Already Open");
        // The type also carries the button bits, so the mask leaves just the icon to compare.
        EXPECT_EQ(boxes.Last().type & MB_ICONMASK, MB_ICONWARNING);
        EXPECT_EQ(boxes.Last().text, "bc12345.hdr is already open for viewing. A new version cannot be installed "
                                     "until the current version is closed.");
        EXPECT_EQ(list.Count(), 2u);
    }
    {
        SCOPED_TRACE("installed already, No: the old record stays");
        ScriptedMessageBoxes boxes;
        // The scripted answer stands in for the user's click, so it must be set before the install
        // asks.
        boxes.Script({IDNO});
        EXPECT_FALSE(polyconic.Install(medium.headerPath.parent_path(), charts, "bc12345.hdr", false,
                                       {&list, [&] { return std::vector<const CInstalledChart*>{oldRecord}; }}));
        ASSERT_EQ(boxes.Count(), 1u);  // the polyconic install asks nothing about windows
        EXPECT_EQ(boxes.Last().caption, "Chart Already Installed");
        EXPECT_EQ(boxes.Last().text,
                  "You have already installed Maptech Raster Chart bc12345.hdr.\n\nWould you like to reinstall this chart?");
        EXPECT_TRUE(list.Contains(oldRecord));
        // Declining ends the install before any folder is created.
        EXPECT_FALSE(fs::exists(charts));
    }
    {
        SCOPED_TRACE("installed already, Yes, but the new header cannot be read: the old record stays");
        ScriptedMessageBoxes boxes;
        boxes.Script({IDYES});
        EXPECT_FALSE(mercator.Install(TestDir() / "nothing" / "charthdr", charts, "bc12345.hdr", false, {&list, {}}));
        // The question comes first and the failure to read the header second. The old record may
        // be dropped only after the new header has been read, or a failed reinstall would lose a
        // working chart.
        ASSERT_EQ(boxes.Count(), 2u);
        EXPECT_EQ(boxes.Boxes()[0].caption, "Chart Already Installed");
        EXPECT_TRUE(list.Contains(oldRecord));
        EXPECT_EQ(list.Count(), 2u);
    }
    {
        SCOPED_TRACE("installed already, Yes: the old record goes, the new one is made");
        ScriptedMessageBoxes boxes;
        boxes.Script({IDYES});
        auto record = mercator.Install(medium.headerPath.parent_path(), charts, "bc12345.hdr", false, {&list, {}});
        ASSERT_TRUE(record);
        EXPECT_EQ(boxes.Count(), 1u);
        EXPECT_FALSE(list.Contains(oldRecord));
        // What remains is the record with the similar name. The new record is not in the list:
        // Install returns it, and adding it is left to the caller.
        EXPECT_EQ(list.Count(), 1u);
    }
}

TEST(MaptechInstall, FailuresHalfWay)
{
    const fs::path charts = TestDir() / "charts";
    {
        SCOPED_TRACE("a tile missing on the medium");
        const MaptechChartFiles medium = Medium();
        // Index 9 is 7 tiles of column A plus 2 of column B, so the missing one is the third of B.
        fs::remove(medium.tiles[9]);  // B03
        ScriptedMessageBoxes boxes;
        CMaptechMercatorRasterChartBase installer;
        EXPECT_FALSE(installer.Install(medium.headerPath.parent_path(), charts, "bc12345.hdr", false, {}));
        ASSERT_EQ(boxes.Count(), 1u);
        EXPECT_EQ(boxes.Last().caption, "Installation Unsuccessful");
        const fs::path target = charts / "maptech" / "bc12345" / "bc12345.B03";
        // No file was found in any case, so the message shows the source under the name that was
        // asked for, not under the medium's lower-case spelling.
        EXPECT_EQ(boxes.Last().text, "Error copying file " + (medium.tileDirectory.parent_path() / "bc12345" /
                                                               "bc12345.B03").string() +
                                         " to " + target.string() + ".\nChart bc12345.hdr was not installed.");
        // What was copied before stays.
        EXPECT_EQ(FilesIn(charts / "maptech" / "bc12345"), 9u);
    }
    {
        SCOPED_TRACE("the chart directory cannot be made");
        // A second root gives this case a complete medium, apart from the one that lost a tile
        // above.
        const MaptechChartFiles medium = Medium(TinySpec(), "cdrom2");
        // An ordinary file stands where the chart directory should be, so no folder can be created
        // below it.
        WriteFileBytes(TestDir() / "blocked", {1});
        ScriptedMessageBoxes boxes;
        CMaptechMercatorRasterChartBase installer;
        EXPECT_FALSE(installer.Install(medium.headerPath.parent_path(), TestDir() / "blocked", "bc12345.hdr", false, {}));
        // The number of boxes before the final one is left open; what matters is that the last one
        // reports the failed install.
        ASSERT_GE(boxes.Count(), 1u);
        EXPECT_EQ(boxes.Last().caption, "Installation Unsuccessful");
        EXPECT_EQ(boxes.Last().text, "Could not create the path " + (TestDir() / "blocked" / "maptech" / "charthdr").string() +
                                         ".\nChart bc12345.hdr was not installed.");
    }
    {
        SCOPED_TRACE("a header that cannot be read");
        ScriptedMessageBoxes boxes;
        CMaptechMercatorRasterChartBase installer;
        EXPECT_FALSE(installer.Install(TestDir() / "nothing" / "charthdr", charts, "bc12345.hdr", false, {}));
        ASSERT_EQ(boxes.Count(), 1u);
        EXPECT_EQ(boxes.Last().caption, "File Not Found");  // no Retry while installing
    }
    {
        SCOPED_TRACE("a directory in place of the header");
        // The path exists but is a directory, so a bare existence check would accept it. It has to
        // be reported like a missing file.
        fs::create_directories(TestDir() / "dirmedium" / "charthdr" / "bc12345.hdr");
        ScriptedMessageBoxes boxes;
        CMaptechMercatorRasterChartBase installer;
        EXPECT_FALSE(installer.Install(TestDir() / "dirmedium" / "charthdr", charts, "bc12345.hdr", false, {}));
        ASSERT_EQ(boxes.Count(), 1u);
        EXPECT_EQ(boxes.Last().caption, "File Not Found");
        EXPECT_EQ(boxes.Last().text, "The file " + (TestDir() / "dirmedium" / "charthdr" / "bc12345.hdr").string() +
                                         " was not found.\nMake sure that the path is correct.\n");
    }
}

TEST(MaptechInstall, RemovalKeepsWhatIsNotTheCharts)
{
    const MaptechChartFiles medium = Medium();
    const fs::path charts = TestDir() / "charts";
    CMaptechMercatorRasterChartBase installer;
    auto record = installer.Install(medium.headerPath.parent_path(), charts, "bc12345.hdr", false, {});
    ASSERT_TRUE(record);
    const fs::path tiles = charts / "maptech" / "bc12345";
    // A file the install did not write keeps the tile folder from being empty, so removing the
    // folder must fail without taking the file along.
    WriteFileBytes(tiles / "notes.txt", {'h', 'i'});
    CMaptechMercatorRasterGridChart chart;
    ASSERT_TRUE(chart.Open(record.get()));
    // Created after the install, so the count covers the removal alone.
    ScriptedMessageBoxes boxes;
    chart.RemoveChartFiles();
    ASSERT_EQ(boxes.Count(), 1u);
    EXPECT_EQ(boxes.Last().caption, "Finished Uninstalling");
    EXPECT_EQ(boxes.Last().text, "An error occured while removing the Maptech raster chart BC12345.\nYou may need to "
                                 "delete the chart files manually.");
    // The tiles and the header are gone; the folder stays with the file that was not the chart's.
    EXPECT_EQ(FilesIn(tiles), 1u);
    // Removal deletes the chart's own files by name and never the folder's whole contents.
    EXPECT_TRUE(fs::exists(tiles / "notes.txt"));
    EXPECT_FALSE(fs::exists(record->m_headerPath));
}

TEST(MaptechInstall, PolyconicRecordHasTheNeatlineCorners)
{
    MaptechHeaderSpec spec = TinySpec();
    spec.projectionCode = 2;
    // Only some image edges are replaced. The left edge is 0.02 degree larger than the right
    // because longitudes grow to the west.
    spec.imageBottom = 48.0;
    spec.imageRight = 122.60;
    spec.imageLeft = 122.62;
    const MaptechChartFiles medium = Medium(spec);
    ScriptedMessageBoxes boxes;
    CMaptechPolyconicChart installer;
    // Installed in place, so the record points at the medium and the chart below opens from there.
    auto record = installer.Install(medium.headerPath.parent_path(), TestDir() / "charts", "bc12345.hdr", true, {});
    ASSERT_TRUE(record);
    EXPECT_EQ(record->m_projectionCode, 2);
    EXPECT_EQ(record->m_projection, "POLYCONIC");
    EXPECT_NEAR(record->m_cornerNW.latitude, spec.neatNorth, 1e-5);
    EXPECT_NEAR(record->m_cornerSE.longitude, spec.neatEast, 1e-5);
    EXPECT_NEAR(record->m_cornerSW.latitude, spec.neatSouth, 1e-5);
    // A polyconic record must ask for the frame view.
    EXPECT_TRUE(record->NeedsFrameView());
    CMaptechPolyconicChart chart;
    EXPECT_TRUE(chart.Open(record.get()));
    EXPECT_EQ(boxes.Count(), 0u);
}
