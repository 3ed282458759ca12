// The view-state records of the state file from outside: each chart class, opened on a
// real chart made at the start, reads its view state from the bytes as a chart window
// does while the state file is read, then renders, scrolls and converts.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <span>
#include <vector>

#include "charts/core/ChartBase.h"
#include "charts/manager/InstalledChartEmpty.h"
#include "charts/manager/InstalledChartMaptech.h"
#include "charts/manager/InstalledChartNOAARaster.h"
#include "charts/noaa/NOAAChartFactory.h"
#include "platform/core/Archive.h"
#include "platform/core/ArchiveError.h"
#include "tests/charts/noaa/NOAAChartFixtures.h"
#include "tests/charts/support/KapWriter.h"
#include "tests/charts/support/MaptechWriter.h"
#include "tests/fuzz/FuzzSupport.h"

namespace {

// The records of a Mercator and a polyconic NOAA chart and of a Mercator and a polyconic
// Maptech chart, installed once.
struct Records {
    std::vector<std::unique_ptr<CInstalledChart>> all;
};

const Records& TheRecords()
{
    static const Records records = [] {
        using namespace helmora::test;
        namespace fs = std::filesystem;
        Records r;
        const fs::path dir = helmora::fuzz::WorkDir() / "states";
        fs::create_directories(dir);
        WriteKap(dir / "MERC.KAP", PlaneSpec(PlaneChart{}));
        WriteKap(dir / "POLY.KAP", PlaneSpec(PolyconicPlane(-87.532, 42.12, -87.6)));
        for (const char* name : {"MERC.KAP", "POLY.KAP"})
            if (auto rec = InstallNOAAChartFile(dir, helmora::fuzz::WorkDir(), name, true, nullptr))
                r.all.push_back(std::move(rec));
        MaptechHeaderSpec spec;
        spec.tileWidth = 64;
        spec.tileHeight = 48;
        spec.lastColumn = 'B';
        spec.rowsText = "02";
        if (auto rec = MakeMaptechTestChart(dir / "m1", "MERC1234", spec, 1).record)
            r.all.push_back(std::move(rec));
        spec.projectionCode = 2;
        if (auto rec = MakeMaptechTestChart(dir / "m2", "POLY1234", spec, 2).record)
            r.all.push_back(std::move(rec));
        r.all.push_back(std::make_unique<CInstalledChartEmpty>());
        return r;
    }();
    return records;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    using namespace helmora::fuzz;
    InitProcess();
    std::vector<std::unique_ptr<CChartBase>> charts;
    for (const auto& record : TheRecords().all)
        for (std::int32_t mode : {CHART_MODE_GRID, CHART_MODE_FRAME})
            if (auto chart = OpenChart(*record, mode))
                charts.push_back(std::move(chart));
    for (auto& chart : charts) {
        try {
            pf::Archive in{std::span<const std::uint8_t>(data, size)};
            chart->Serialize(in);
        } catch (const pf::ArchiveError&) {
            continue; // refused as the state file's reader refuses it
        }
        ExerciseChart(*chart);
    }
    return 0;
}
