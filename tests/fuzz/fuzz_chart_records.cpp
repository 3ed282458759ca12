// The chart database (chartman.dat) from outside: the record list read through the
// archive, then every record opened as the chart windows open it, its file names pointed
// at a real chart of its kind made at the start, so that the record's own fields
// (calibration, palette, corners, scales, view states) meet a file that opens.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <span>

#include "charts/core/ChartBase.h"
#include "charts/manager/InstalledChartList.h"
#include "charts/manager/InstalledChartMaptech.h"
#include "charts/manager/InstalledChartNOAARaster.h"
#include "platform/core/Archive.h"
#include "platform/core/ArchiveError.h"
#include "tests/charts/support/KapWriter.h"
#include "tests/charts/support/MaptechWriter.h"
#include "tests/fuzz/FuzzSupport.h"

namespace {

struct RealCharts {
    std::filesystem::path kap;
    std::filesystem::path header;
};

const RealCharts& Charts()
{
    static const RealCharts charts = [] {
        using namespace helmora::test;
        RealCharts c;
        c.kap = helmora::fuzz::WorkDir() / "REC.KAP";
        WriteKap(c.kap, MercatorSpec(300, 200, 4, 9, 1));
        MaptechHeaderSpec spec;
        spec.tileWidth = 64;
        spec.tileHeight = 48;
        spec.lastColumn = 'B';
        spec.rowsText = "02";
        c.header = MakeMaptechTestChart(helmora::fuzz::WorkDir() / "medium", "REC1234", spec, 1).files.headerPath;
        return c;
    }();
    return charts;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    using namespace helmora::fuzz;
    InitProcess();
    const RealCharts& charts = Charts();
    InstalledChartList list;
    try {
        pf::Archive in{std::span<const std::uint8_t>(data, size)};
        list.Serialize(in);
    } catch (const pf::ArchiveError&) {
        return 0; // the program's "corrupt chart database" path
    }
    // Stored again, as the chart manager does at the end.
    std::vector<std::uint8_t> stored;
    {
        pf::Archive out(&stored);
        list.Serialize(out);
        out.Close();
    }
    for (CInstalledChart* record : list) {
        if (auto* noaa = dynamic_cast<CInstalledChartNOAARaster*>(record))
            noaa->m_chartPath = charts.kap.string();
        if (auto* maptech = dynamic_cast<CInstalledChartMaptech*>(record))
            maptech->m_headerPath = charts.header.string();
        for (std::int32_t mode : {CHART_MODE_GRID, CHART_MODE_FRAME})
            if (std::unique_ptr<CChartBase> chart = OpenChart(*record, mode))
                ExerciseChart(*chart);
    }
    return 0;
}
