// The chart windows of the state file from outside: the window count, each window's
// header (placement, chart name, frame mode), the named chart's view state and the view's
// 18 values, read as start-up reads them after the console block; every chart that reads
// its view state is then rendered, scrolled and converted.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <span>
#include <vector>

#include "app/StateFile.h"
#include "charts/core/ChartBase.h"
#include "charts/manager/InstalledChartEmpty.h"
#include "charts/manager/InstalledChartNOAARaster.h"
#include "platform/core/Archive.h"
#include "platform/core/ArchiveError.h"
#include "tests/charts/noaa/NOAAChartFixtures.h"
#include "tests/charts/support/KapWriter.h"
#include "tests/fuzz/FuzzSupport.h"

namespace {

// The installed charts a saved window may name: a NOAA Mercator chart and the grid.
const std::vector<std::unique_ptr<CInstalledChart>>& TheRecords()
{
    static const std::vector<std::unique_ptr<CInstalledChart>> records = [] {
        using namespace helmora::test;
        std::vector<std::unique_ptr<CInstalledChart>> r;
        const std::filesystem::path dir = helmora::fuzz::WorkDir() / "statefile";
        std::filesystem::create_directories(dir);
        WriteKap(dir / "MERC.KAP", PlaneSpec(PlaneChart{}));
        if (auto rec = InstallNOAAChartFile(dir, helmora::fuzz::WorkDir(), "MERC.KAP", true, nullptr))
            r.push_back(std::move(rec));
        r.push_back(std::make_unique<CInstalledChartEmpty>());
        return r;
    }();
    return records;
}

CInstalledChart* Find(const std::string& name)
{
    for (const auto& record : TheRecords())
        if (record->m_name == name)
            return record.get();
    return nullptr;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    using namespace helmora::fuzz;
    InitProcess();
    std::vector<std::unique_ptr<CChartBase>> charts;
    try {
        pf::Archive in{std::span<const std::uint8_t>(data, size)};
        const std::int32_t n = ReadSavedWindowCount(in);
        for (std::int32_t i = 0; i < n; ++i) {
            const SavedWindowHeader header = ReadSavedWindowHeader(in);
            CInstalledChart* record = Find(header.name);
            std::unique_ptr<CChartBase> chart = record ? OpenChart(*record, header.frameMode) : nullptr;
            if (!chart)
                break;  // the "Saved State Error" case: reading stops
            chart->Serialize(in);
            const SavedViewValues values = ReadSavedViewValues(in);
            (void)values;
            charts.push_back(std::move(chart));
        }
    } catch (const pf::ArchiveError&) {
        // refused as start-up refuses it ("Corrupt NavState.Dat File")
    }
    for (auto& chart : charts)
        ExerciseChart(*chart);
    return 0;
}
