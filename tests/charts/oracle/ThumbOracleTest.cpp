// QuickView thumbnails read by Pillow and ImageMagick: every file we write is an 8-bit
// palette BMP of the expected size whose colours are the chart's and whose pixels are the
// chart's raster reduced by the thumbnail rule (thumb_check.py).
#include "charts/ThumbNail.h"

#include <filesystem>
#include <fstream>
#include <memory>
#include <vector>

#include <gtest/gtest.h>

#include "charts/InstalledChartNOAARaster.h"
#include "model/AppSettings.h"
#include "platform/core/Text.h"
#include "tests/charts/ThumbNailTestChart.h"
#include "tests/support/Subprocess.h"
#include "tests/support/TestEnv.h"

namespace fs = std::filesystem;
using helmora::test::QuickViewTestChart;

TEST(ThumbOracle, PillowAndImageMagickReadEveryThumbnailAsTheReducedRaster)
{
    struct Case {
        std::int32_t width, height, colors;
        std::int32_t reduction; // what the rule gives, for the record of the case
    };
    const Case cases[] = {
        {1200, 900, 4, 8},    // 151 columns: one byte of padding a row
        {777, 1601, 16, 8},   // 98 columns: two bytes
        {150, 77, 3, 1},      // full size, 151 x 78
        {2000, 3000, 7, 16},  // 126 columns: two bytes
        {640, 480, 1, 4},     // one colour, 161 columns
        {4096, 4096, 12, 32}, // 129 columns, 129 rows
    };
    const fs::path directory = CAppSettings::DefaultValue(AppSetting::ThumbNailDirectory);
    fs::create_directories(directory);
    for (const Case& c : cases) {
        SCOPED_TRACE(pf::Format("%d x %d, %d colours", c.width, c.height, c.colors));
        CThumbNail::SetChartMaker([&c](std::string_view) {
            return std::make_unique<QuickViewTestChart>(c.width, c.height, c.colors);
        });
        CInstalledChartNOAARaster record;
        record.m_projection = "MERCATOR";
        CThumbNail maker;
        const std::string name = pf::Format("T%dx%d.BMP", c.width, c.height);
        ASSERT_TRUE(maker.CreateQuickView(name, record));
        CThumbNail::SetChartMaker({});
        ASSERT_EQ(maker.Reduction(), c.reduction);

        // The full raster, as a decoder of the chart file would give it.
        const fs::path raster = helmora::test::TestDir() / "raster.raw";
        {
            std::vector<char> bytes(std::size_t(c.width) * std::size_t(c.height));
            for (std::int32_t y = 0; y < c.height; ++y)
                for (std::int32_t x = 0; x < c.width; ++x)
                    bytes[std::size_t(y) * std::size_t(c.width) + std::size_t(x)] =
                        char(QuickViewTestChart::Pattern(x, y, c.colors));
            std::ofstream(raster, std::ios::binary).write(bytes.data(), std::streamsize(bytes.size()));
        }
        std::string palette;
        const pf::Palette day = QuickViewTestChart::PaletteOf(c.colors);
        for (const pf::PaletteEntry& e : day.Entries())
            palette += pf::Format("%s%02x%02x%02x", palette.empty() ? "" : ",", e.red, e.green, e.blue);

        const std::int32_t columns = c.width / c.reduction + 1;
        const std::int32_t rows = c.height / c.reduction + 1;
        const auto r = helmora::test::RunProcess(
            {helmora::test::Python(),
             (helmora::test::SourceDir() / "tests/charts/oracle/thumb_check.py").string(), record.m_quickViewPath,
             raster.string(), std::to_string(c.width), std::to_string(c.height), std::to_string(c.reduction),
             std::to_string(columns), std::to_string(rows), palette});
        EXPECT_EQ(r.exitCode, 0) << r.err;
        EXPECT_EQ(r.out, "ok\n");
    }
}
