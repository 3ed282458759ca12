// A Maptech chart from outside: the input is the 256-byte header file, then the bytes
// of a PCX tile that every tile of the chart gets (at most 12 tiles are written; the
// others are missing files). The install reads the header; the grid and frame charts
// (or the polyconic one) read the palette and the tiles as they render.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <span>

#include "charts/core/ChartBase.h"
#include "charts/manager/InstalledChartMaptech.h"
#include "charts/manager/ThumbNail.h"
#include "charts/maptech/MaptechFiles.h"
#include "charts/maptech/MaptechHeader.h"
#include "charts/maptech/MaptechMercatorRasterChartBase.h"
#include "charts/maptech/MaptechPolyconicChart.h"
#include "tests/fuzz/FuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    using namespace helmora::fuzz;
    namespace fs = std::filesystem;
    InitProcess();
    const fs::path root = WorkDir() / "maptech";
    std::error_code ec;
    fs::remove_all(root, ec);
    fs::create_directories(root / "CHARTHDR");
    const std::span<const std::uint8_t> bytes(data, size);
    const std::span<const std::uint8_t> header = bytes.first(std::min(size, std::size_t(maptech::kHeaderSize)));
    const std::span<const std::uint8_t> tile = bytes.subspan(header.size());
    const fs::path headerPath = root / "CHARTHDR" / "FZ12345.HDR";
    WriteFile(headerPath, header);

    const maptech::MaptechHeaderResult parsed = maptech::ParseMaptechHeader(header, headerPath.string());
    if (!parsed.header)
        return 0;
    const maptech::MaptechPaths paths = maptech::PathsOfHeader(headerPath);
    fs::create_directories(paths.tileDirectory);
    int written = 0;
    for (std::int32_t column = 1; column <= parsed.header->TileColumns() && written < 12; ++column)
        for (std::int32_t row = 1; row <= parsed.header->TileRows() && written < 12; ++row, ++written)
            WriteFile(maptech::TilePath(paths, column, row), tile);

    std::unique_ptr<CInstalledChartMaptech> record;
    if (parsed.header->IsPolyconic())
        record = CMaptechPolyconicChart().Install(root / "CHARTHDR", WorkDir(), "FZ12345.HDR", true, {});
    else
        record = CMaptechMercatorRasterChartBase().Install(root / "CHARTHDR", WorkDir(), "FZ12345.HDR", true, {});
    if (!record)
        return 0;
    CThumbNail().CreateQuickView("FZ12345.BMP", *record);
    for (std::int32_t mode : {CHART_MODE_GRID, CHART_MODE_FRAME})
        if (std::unique_ptr<CChartBase> chart = OpenChart(*record, mode))
            ExerciseChart(*chart);
    return 0;
}
