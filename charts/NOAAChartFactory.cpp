#include "charts/NOAAChartFactory.h"

#include "charts/InstalledChartNOAARaster.h"
#include "charts/NOAAMercatorRasterFrameChart.h"
#include "charts/NOAAMercatorRasterGridChart.h"
#include "charts/NOAAPolyconicRasterChart.h"
#include "platform/core/FileSystem.h"

std::unique_ptr<CInstalledChartNOAARaster> InstallNOAAChart(const std::filesystem::path& sourceDir,
                                                            const std::filesystem::path& chartDir,
                                                            const std::string& fileName, bool inPlace,
                                                            InstalledChartList* list)
{
    std::unique_ptr<CInstalledChartNOAARaster> rec;
    {
        CNOAAMercatorRasterChartBase installer;
        rec = installer.Install(sourceDir, chartDir, fileName, inPlace, list);
    }
    if (!rec || !pf::EqualsNoCase(rec->m_projection, "POLYCONIC"))
        return rec;
    rec.reset();
    CNOAAPolyconicRasterChart installer;
    return installer.Install(sourceDir, chartDir, fileName, inPlace, list);
}

std::unique_ptr<CChartBase> CreateNOAAChartObject(CInstalledChartNOAARaster* record, std::int32_t frameMode)
{
    if (!record)
        return nullptr;
    std::unique_ptr<CChartBase> chart;
    std::int32_t mode = frameMode;
    if (pf::EqualsNoCase(record->m_projection, "POLYCONIC")) {
        chart = std::make_unique<CNOAAPolyconicRasterChart>();
        mode = CHART_MODE_FRAME;
    } else if (pf::EqualsNoCase(record->m_projection, "MERCATOR")) {
        if (record->NeedsFrameView())
            mode = CHART_MODE_FRAME;
        if (mode == CHART_MODE_FRAME)
            chart = std::make_unique<CNOAAMercatorRasterFrameChart>();
        else
            chart = std::make_unique<CNOAAMercatorRasterGridChart>();
    } else {
        return nullptr;
    }
    if (!chart->Open(record))
        return nullptr;
    chart->SetFrameMode(mode);
    return chart;
}
