// QuickView thumbnails read by Pillow and ImageMagick: every file we write is an 8-bit
// palette BMP of the expected size whose colours are the chart's and whose pixels are the
// chart's raster reduced by the thumbnail rule (thumb_check.py). The raster comes from the
// test's own pattern, for Maptech charts from netpbm's decoding of the chart's tiles, for
// NOAA charts from GDAL's decode reduced by the rendering's own rule (noaa_view_reference.py).
#include "charts/manager/ThumbNail.h"

#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <vector>

#include <gtest/gtest.h>

#include "charts/manager/InstalledChartNOAARaster.h"
#include "charts/maptech/MaptechMercatorRasterFrameChart.h"
#include "model/core/AppSettings.h"
#include "platform/core/Text.h"
#include "platform/core/FileSystem.h"
#include "tests/charts/noaa/NOAAChartFixtures.h"
#include "tests/charts/manager/ThumbNailTestChart.h"
#include "tests/charts/support/MaptechWriter.h"
#include "tests/support/Subprocess.h"
#include "tests/support/TestEnv.h"

namespace fs = std::filesystem;
using helmora::test::QuickViewTestChart;

namespace {

struct Expected {
    std::int32_t width = 0, height = 0; // of the raster
    std::int32_t reduction = 1;
    std::int32_t columns = 0, rows = 0;  // rendered
    std::int32_t maxX = 0, maxY = 0;     // the last raster column and row shown
};

std::string PaletteArgument(const pf::Palette& palette)
{
    std::string colours;
    for (const pf::PaletteEntry& c : palette.Entries())
        colours += pf::Format("%s%02x%02x%02x", colours.empty() ? "" : ",", c.red, c.green, c.blue);
    return colours;
}

// Runs thumb_check.py on a thumbnail against the raster it shows, reduced by sampling.
void CheckWithPillowAndImageMagick(const std::string& bmp, const std::vector<std::uint8_t>& raster,
                                   const pf::Palette& palette, const Expected& e)
{
    const fs::path rasterPath = helmora::test::TestDir() / "raster.raw";
    std::ofstream(rasterPath, std::ios::binary)
        .write(reinterpret_cast<const char*>(raster.data()), std::streamsize(raster.size()));
    const auto r = helmora::test::RunProcess(
        {helmora::test::Python(), (helmora::test::SourceDir() / "tests/charts/oracle/thumb_check.py").string(), bmp,
         std::to_string(e.columns), std::to_string(e.rows), PaletteArgument(palette), "--raster", rasterPath.string(),
         std::to_string(e.width), std::to_string(e.height), std::to_string(e.reduction), std::to_string(e.maxX),
         std::to_string(e.maxY)});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.out, "ok\n");
}

} // namespace

TEST(ThumbOracle, PillowAndImageMagickReadEveryThumbnailAsTheReducedRaster)
{
    struct Case {
        std::int32_t width, height, colors;
        std::int32_t reduction; // what the rule gives
    };
    const Case cases[] = {
        {1200, 900, 4, 8},    // 151 columns: one byte of padding a row
        {777, 1601, 16, 8},   // 98 columns: two bytes
        {150, 77, 3, 1},      // full size, 151 x 78
        {2000, 3000, 7, 16},  // 126 columns: two bytes
        {640, 480, 1, 4},     // one colour, 161 columns
        {4096, 4096, 12, 32}, // 129 columns, 129 rows
    };
    fs::create_directories(CAppSettings::DefaultValue(AppSetting::ThumbNailDirectory));
    for (const Case& c : cases) {
        SCOPED_TRACE(pf::Format("%d x %d, %d colours", c.width, c.height, c.colors));
        CThumbNail::SetChartMaker([&c](std::string_view) {
            return std::make_unique<QuickViewTestChart>(c.width, c.height, c.colors);
        });
        CInstalledChartNOAARaster record;
        record.m_projection = "MERCATOR";
        CThumbNail maker;
        ASSERT_TRUE(maker.CreateQuickView(pf::Format("T%dx%d.BMP", c.width, c.height), record));
        CThumbNail::SetChartMaker({});
        ASSERT_EQ(maker.Reduction(), c.reduction);

        std::vector<std::uint8_t> raster(std::size_t(c.width) * std::size_t(c.height));
        for (std::int32_t y = 0; y < c.height; ++y)
            for (std::int32_t x = 0; x < c.width; ++x)
                raster[std::size_t(y) * std::size_t(c.width) + std::size_t(x)] =
                    QuickViewTestChart::Pattern(x, y, c.colors);
        CheckWithPillowAndImageMagick(record.m_quickViewPath, raster, QuickViewTestChart::PaletteOf(c.colors),
                                      {c.width, c.height, c.reduction, c.width / c.reduction + 1,
                                       c.height / c.reduction + 1, c.width - 1, c.height - 1});
    }
}

TEST(ThumbOracle, MaptechThumbnailsAreNetpbmsDecodingOfTheTilesReduced)
{
    struct Case {
        const char* name;
        std::int16_t projectionCode;
        std::int16_t tileWidth, tileHeight;
        char lastColumn;
        const char* rows;
        std::int32_t reduction;
        std::int32_t thumbnailRows; // tile rows x ceil(tile lines / reduction), plus one
    };
    const Case cases[] = {
        {"Mercator, 4 x 5 tiles of 640 x 480", 1, 640, 480, 'D', "05", 16, 5 * 30 + 1},
        {"Mercator, 3 x 2 tiles of 640 x 480", 0, 640, 480, 'C', "02", 8, 2 * 60 + 1},
        {"polyconic, 3 x 2 tiles of 64 x 48", 2, 64, 48, 'C', "02", 1, 2 * 48 + 1},
    };
    fs::create_directories(CAppSettings::DefaultValue(AppSetting::ThumbNailDirectory));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        helmora::test::MaptechHeaderSpec spec;
        spec.projectionCode = c.projectionCode;
        spec.tileWidth = c.tileWidth;
        spec.tileHeight = c.tileHeight;
        spec.lastColumn = c.lastColumn;
        spec.rowsText = c.rows;
        if (c.projectionCode == 2) { // the reference point at the image's north-west corner
            spec.imageTop = 0.0;
            spec.imageBottom = 48.0;
            spec.imageRight = 122.60;
            spec.imageLeft = 122.62;
            spec.neatNorth = 48.0 - 0.0005;
            spec.neatSouth = 48.0 - 0.003;
            spec.neatWest = 122.60 - 0.0005;
            spec.neatEast = 122.60 - 0.003;
        }
        const auto t = helmora::test::MakeMaptechTestChart(helmora::test::TestDir() / "cd", "THUMB", spec, 41);
        if (c.projectionCode != 2) {
            // The Mercator chart opens at its neatline: the maker must move it to the corner.
            CMaptechMercatorRasterFrameChart probe;
            ASSERT_TRUE(probe.Open(t.record.get()));
            EXPECT_GT(probe.OriginPixel().x, 0);
            EXPECT_GT(probe.OriginPixel().y, 0);
        }
        CThumbNail maker;
        ASSERT_TRUE(maker.CreateQuickView("THUMB.BMP", *t.record));
        ASSERT_EQ(maker.Reduction(), c.reduction);

        CThumbNail view;
        ASSERT_TRUE(view.LoadQuickView(t.record->m_quickViewPath, true));
        EXPECT_EQ(view.ImageRect().bottom, c.thumbnailRows);

        pf::Palette palette;
        for (const helmora::test::MaptechRgb& rgb : helmora::test::DistinctPalette())
            palette.Append({rgb.red, rgb.green, rgb.blue, 0});
        // Both charts show all of the raster but its last row and column (as a frame does).
        CheckWithPillowAndImageMagick(t.record->m_quickViewPath, t.oracle, palette,
                                      {t.width, t.height, c.reduction, t.width / c.reduction + 1, c.thumbnailRows,
                                       t.width - 2, t.height - 2});
    }
}

TEST(ThumbOracle, NOAAThumbnailsAreGdalsDecodeReducedByTheChartsOwnRule)
{
    struct Case {
        std::string name;
        fs::path dir;
        std::string file;
    };
    std::vector<Case> cases;
    const fs::path synthetic = helmora::test::TestDir() / "synthetic";
    fs::create_directories(synthetic);
    helmora::test::PlaneChart mercator;
    mercator.width = 2300;
    mercator.height = 1700;
    helmora::test::PlaneChart turned = mercator;
    turned.skewDeg = 17.5;
    helmora::test::PlaneChart polyconic = helmora::test::PolyconicPlane(-122.0, 47.9, -122.6);
    polyconic.width = 1300;
    polyconic.height = 2100;
    for (const auto& [name, plane] : {std::pair{"SYN_MERC.KAP", mercator}, std::pair{"SYN_TURNED.KAP", turned},
                                      std::pair{"SYN_POLY.KAP", polyconic}}) {
        helmora::test::WriteKap(synthetic / name, helmora::test::PlaneSpec(plane));
        cases.push_back({name, synthetic, name});
    }
    if (const auto fixtures = helmora::test::FixturesDir()) {
        for (const char* file : {"11361_2.KAP", "12205_7.KAP", "14926_31.KAP"})
            cases.push_back({file, *fixtures / "charts/noaa", file});
    }

    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::unique_ptr<CInstalledChartNOAARaster> record =
            InstallNOAAChartFile(c.dir, c.dir, c.file, true, nullptr);
        ASSERT_NE(record, nullptr);
        CThumbNail maker;
        ASSERT_TRUE(maker.CreateQuickView(CThumbNail::QuickViewFileName(c.file), *record));
        const std::int32_t w = record->m_rasterWidth, h = record->m_rasterHeight;
        const std::int32_t z = maker.Reduction();
        EXPECT_EQ(z, CThumbNail::ChooseReduction({0, 0, w, h}).reduction);
        const std::int32_t columns = w / z + 1, rows = h / z + 1;

        const fs::path raw = helmora::test::TestDir() / "gdal.raw";
        const auto g = helmora::test::RunProcess({"gdal_translate", "-q", "-of", "ENVI", (c.dir / c.file).string(),
                                                  raw.string()},
                                                 {.timeout = std::chrono::milliseconds(240000)});
        ASSERT_EQ(g.exitCode, 0) << g.err;
        // The frame chart from its corner at the reduction: every raster column and row
        // but the last, the polyconic chart letting black win where the Mercator charts weigh.
        const bool blackWins = pf::EqualsNoCase(record->m_projection, "POLYCONIC");
        const fs::path view = helmora::test::TestDir() / "view.raw";
        const auto ref = helmora::test::RunProcess(
            {helmora::test::Python(), (helmora::test::SourceDir() / "tests/charts/tools/noaa_view_reference.py").string(),
             raw.string(), std::to_string(w), std::to_string(h), "0", "0", std::to_string(columns), std::to_string(rows),
             std::to_string(z), std::to_string(w - 2), std::to_string(h - 2), blackWins ? "black-wins" : "weighted",
             std::to_string(record->m_blackIndex), view.string()});
        ASSERT_EQ(ref.exitCode, 0) << ref.err;

        const auto r = helmora::test::RunProcess(
            {helmora::test::Python(), (helmora::test::SourceDir() / "tests/charts/oracle/thumb_check.py").string(),
             record->m_quickViewPath, std::to_string(columns), std::to_string(rows),
             PaletteArgument(record->m_palette), "--view", view.string()});
        EXPECT_EQ(r.exitCode, 0) << r.err;
        EXPECT_EQ(r.out, "ok\n");
        fs::remove(raw);
    }
}
