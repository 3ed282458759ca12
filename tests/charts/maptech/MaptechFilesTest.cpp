// Where a Maptech chart's files lie and which files its install and removal touch.
#include "charts/maptech/MaptechFiles.h"

#include "tests/charts/support/MaptechWriter.h"
#include "tests/support/TestEnv.h"

#include <gtest/gtest.h>

using namespace maptech;
using namespace helmora::test;
namespace fs = std::filesystem;

// The root is what remains after dropping the header's file name and its folder, and the tile
// folder is named from the header's stem, so moving or renaming a header alone separates it from
// its tiles.
TEST(MaptechFiles, PathsFromTheHeader)
{
    const MaptechPaths p = PathsOfHeader("/media/cdrom/CHARTHDR/18441.HDR");
    EXPECT_EQ(p.root, fs::path("/media/cdrom"));
    EXPECT_EQ(p.name, "18441");
    EXPECT_EQ(p.tileDirectory, fs::path("/media/cdrom/18441"));
    EXPECT_EQ(p.tilePrefix, "/media/cdrom/18441/18441.");
    EXPECT_EQ(TilePath(p, 1, 1), fs::path("/media/cdrom/18441/18441.A01"));
    // The arguments are column, then row, both counted from 1. Column 3 becomes the letter C and
    // row 12 the digits 12; row 1 above is padded to 01.
    EXPECT_EQ(TilePath(p, 3, 12), fs::path("/media/cdrom/18441/18441.C12"));
    // The installed layout names its header folder in lower case; the tiles sit beside it.
    EXPECT_EQ(PathsOfHeader("/home/u/charts/maptech/charthdr/BC12345.HDR").tilePrefix,
              "/home/u/charts/maptech/BC12345/BC12345.");
}

TEST(MaptechFiles, InstallPlans)
{
    struct Case {
        const char* name;
        fs::path source;
        bool inPlace;
        fs::path headerPath;
        bool copies;
    };
    const fs::path charts = "/home/u/charts/";
    const Case cases[] = {
        {"used in place", "/media/cd/CHARTHDR/", true, "/media/cd/CHARTHDR/18441.HDR", false},
        {"copied", "/media/cd/CHARTHDR/", false, "/home/u/charts/maptech/charthdr/18441.HDR", true},
        {"from the installed header folder", "/home/u/charts/maptech/charthdr/", false,
         "/home/u/charts/maptech/charthdr/18441.HDR", false},
        {"from the installed header folder, spelt otherwise", "/home/u/charts/./maptech//charthdr", false,
         "/home/u/charts/maptech/charthdr/18441.HDR", false},
        // Names that differ in case are other folders here.
        {"from a folder named like it in capitals", "/home/u/charts/MAPTECH/CHARTHDR", false,
         "/home/u/charts/maptech/charthdr/18441.HDR", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Here 3 and 7 are the tile columns and rows. Nothing is copied when the chart is used in
        // place or when the source, once normalized, is the installed header folder itself.
        const InstallPlan plan = PlanInstall(c.source, charts, "18441.HDR", c.inPlace, 3, 7);
        EXPECT_EQ(plan.headerPath, c.headerPath);
        EXPECT_EQ(plan.copies, c.copies);
    }
    // With the extension in lower case the two names part: the source is looked for as 18441.HDR,
    // while the target keeps the spelling that was passed in.
    const InstallPlan plan = PlanInstall("/media/cd/CHARTHDR/", charts, "18441.hdr", false, 3, 7);
    EXPECT_EQ(plan.headerDirectory, fs::path("/home/u/charts/maptech/charthdr"));
    EXPECT_EQ(plan.tileDirectory, fs::path("/home/u/charts/maptech/18441"));
    EXPECT_EQ(plan.header.source, fs::path("/media/cd/CHARTHDR/18441.HDR"));
    EXPECT_EQ(plan.header.target, fs::path("/home/u/charts/maptech/charthdr/18441.hdr"));
    // 'C' and 7 rows: 21 tiles, A01 to A07, then B, then C.
    ASSERT_EQ(plan.tiles.size(), 21u);
    EXPECT_EQ(plan.tiles[0].source, fs::path("/media/cd/18441/18441.A01"));
    EXPECT_EQ(plan.tiles[0].target, fs::path("/home/u/charts/maptech/18441/18441.A01"));
    // Tiles run down a column before the next one starts, so the index is (column - 1) * 7 + (row
    // - 1): A07 is 6, B01 is 7 and C07 is 20.
    EXPECT_EQ(plan.tiles[6].target.filename(), "18441.A07");
    EXPECT_EQ(plan.tiles[7].target.filename(), "18441.B01");
    EXPECT_EQ(plan.tiles[20].target.filename(), "18441.C07");

    // Removal has only the installed header path and the grid size to work from. It must arrive at
    // the same targets as the install did, or tiles would be left behind.
    const RemovalPlan removal = PlanRemoval(plan.headerPath, 3, 7);
    ASSERT_EQ(removal.tiles.size(), 21u);
    EXPECT_EQ(removal.tiles.front(), plan.tiles.front().target);
    EXPECT_EQ(removal.tiles.back(), plan.tiles.back().target);
    EXPECT_EQ(removal.tileDirectory, plan.tileDirectory);
    EXPECT_EQ(removal.header, plan.headerPath);
}

TEST(MaptechFiles, MediumNamesInAnyCase)
{
    // The smallest chart, one column by one row of 8 x 8 pixels, so its mosaic is the 64 bytes
    // passed below.
    MaptechHeaderSpec spec;
    spec.lastColumn = 'A';
    spec.rowsText = "01";
    spec.tileWidth = 8;
    spec.tileHeight = 8;
    const fs::path medium = TestDir() / "cdrom";
    const MaptechChartFiles files = WriteMaptechChart(medium, "BC12345", spec, std::vector<std::uint8_t>(64, 3),
                                                      DistinctPalette(), {.lowerCaseNames = true});
    EXPECT_EQ(files.headerPath, medium / "charthdr" / "bc12345.hdr");
    // Named in capitals as the header and the install name them: found all the same.
    EXPECT_EQ(FindOnMedium(medium / "CHARTHDR" / "BC12345.HDR"), files.headerPath);
    const MaptechPaths named = PathsOfHeader(medium / "CHARTHDR" / "BC12345.HDR");
    EXPECT_EQ(FindTile(named, 1, 1), files.tiles[0]);
    // Row 2 lies outside this one-tile chart, so no file matches in any case and the result is
    // empty.
    EXPECT_FALSE(FindTile(named, 1, 2));
    EXPECT_FALSE(FindOnMedium(medium / "CHARTHDR" / "BC99999.HDR"));

    EXPECT_TRUE(SameHeaderName("/x/charthdr/bc12345.hdr", "BC12345.HDR"));
    // The whole name, never its tail: "1BC12345.HDR" is another chart.
    EXPECT_FALSE(SameHeaderName("/x/charthdr/1BC12345.HDR", "BC12345.HDR"));
}
