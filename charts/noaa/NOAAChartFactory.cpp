/*
 * Installs NOAA charts and builds chart objects from their records. The install work is a callback
 * run by InstallReplacing, so the question about an older record comes before any copy is made,
 * and the older record goes only after the callback has returned a new one. Creation picks a
 * class, opens the chart and only then sets its frame mode.
 */
#include "charts/noaa/NOAAChartFactory.h"

#include "charts/manager/InstalledChartList.h"
#include "charts/manager/InstalledChartNOAARaster.h"
#include "charts/noaa/NOAAChartFile.h"
#include "charts/noaa/NOAAMercatorRasterFrameChart.h"
#include "charts/noaa/NOAAMercatorRasterGridChart.h"
#include "charts/noaa/NOAAPolyconicRasterChart.h"
#include "platform/core/FileSystem.h"

std::unique_ptr<CInstalledChartNOAARaster> InstallNOAAChartFile(const std::filesystem::path& sourceDir,
                                                                const std::filesystem::path& chartDir,
                                                                const std::string& fileName, bool inPlace,
                                                                InstalledChartList* list)
{
    // Tested first, so a refused name leads to no question and no copy.
    if (CNOAAMercatorRasterChartBase::RefusedAsOpen(fileName))
        return nullptr;
    // Complete means calibrated too: a polyconic chart's header is read again by its own
    // class, which fits its calibration.
    return noaa::InstallReplacing(list, fileName, [&]() -> std::unique_ptr<CInstalledChartNOAARaster> {
        // One copy for both readers; it is kept only when the chart is installed.
        noaa::PlacedChartFile file;
        if (!file.Place(sourceDir, chartDir, fileName, inPlace))
            return nullptr;
        std::unique_ptr<CInstalledChartNOAARaster> rec;
        {
            CNOAAMercatorRasterChartBase installer;
            rec = installer.ReadRecord(file, fileName, inPlace);
        }
        if (rec && pf::EqualsNoCase(rec->m_projection, "POLYCONIC")) {
            // The Mercator result is dropped for good: if the polyconic read fails, the install
            // fails.
            rec.reset();
            CNOAAPolyconicRasterChart installer;
            rec = installer.ReadRecord(file, fileName, inPlace);
        }
        // The || stops at a null record, so Keep() puts a copy in place only for a chart that was
        // read.
        if (!rec || !file.Keep())
            return nullptr;
        return rec;
    });
}

std::unique_ptr<CChartBase> NewNOAAChart(ChartClass cls)
{
    switch (cls) {
    case ChartClass::NOAAMercatorFrame: return std::make_unique<CNOAAMercatorRasterFrameChart>();
    case ChartClass::NOAAMercatorGrid: return std::make_unique<CNOAAMercatorRasterGridChart>();
    case ChartClass::NOAAPolyconic: return std::make_unique<CNOAAPolyconicRasterChart>();
    default: return nullptr;
    }
}

std::unique_ptr<CChartBase> CreateNOAAChartObject(CInstalledChartNOAARaster* record, std::int32_t frameMode)
{
    if (!record)
        return nullptr;
    // The unique_ptr owns the chart until it is returned, so a chart that fails to open is
    // destroyed here.
    std::unique_ptr<CChartBase> chart = NewNOAAChart(ChartClassFor(*record, frameMode));
    if (!chart || !chart->Open(record))
        return nullptr;
    chart->SetFrameMode(EffectiveFrameMode(*record, frameMode));
    return chart;
}
