// A BSB/KAP file from outside: the reader (header, row index), the install with its
// QuickView, and the grid and frame charts made of the record, rendered in a small
// window at several zooms, scrolled and converted.
#include <cstddef>
#include <cstdint>
#include <filesystem>

#include "charts/bsb/BsbReader.h"
#include "charts/core/ChartBase.h"
#include "charts/manager/InstalledChartNOAARaster.h"
#include "charts/manager/ThumbNail.h"
#include "charts/noaa/NOAAChartFactory.h"
#include "tests/fuzz/FuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    using namespace helmora::fuzz;
    InitProcess();
    const std::filesystem::path dir = WorkDir() / "bsb";
    std::filesystem::create_directories(dir);
    WriteFile(dir / "FUZZ.KAP", {data, size});

    bsb::ReadBsbChart(dir / "FUZZ.KAP");
    std::unique_ptr<CInstalledChartNOAARaster> record = InstallNOAAChartFile(dir, WorkDir(), "FUZZ.KAP", true, nullptr);
    if (!record)
        return 0;
    CThumbNail().CreateQuickView("FUZZ.BMP", *record);
    for (std::int32_t mode : {CHART_MODE_GRID, CHART_MODE_FRAME})
        if (std::unique_ptr<CChartBase> chart = OpenChart(*record, mode))
            ExerciseChart(*chart);
    return 0;
}
