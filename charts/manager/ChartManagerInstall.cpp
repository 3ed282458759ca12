// Installing and removing charts: the NOAA install shared by the automatic installation
// and the Chart Installer, and the removal of a chart's files and record.
#include "charts/manager/ChartManager.h"

#include <memory>

#include "charts/core/ChartBase.h"
#include "charts/manager/InstalledChartEmpty.h"
#include "charts/manager/InstalledChartMaptech.h"
#include "charts/manager/InstalledChartNOAARaster.h"
#include "charts/noaa/NOAAChartFactory.h"
#include "charts/manager/ThumbNail.h"
#include "charts/maptech/MaptechMercatorRasterChartBase.h"
#include "charts/maptech/MaptechPolyconicChart.h"
#include "model/core/MessageBox.h"

CInstalledChartNOAARaster* CChartManager::InstallNOAAChart(const std::string& sourceDir, const std::string& chartDir,
                                                           const std::string& fileName, bool inPlace,
                                                           bool makeQuickView)
{
    // The Mercator install, or the polyconic one for a polyconic header.
    std::unique_ptr<CInstalledChartNOAARaster> record =
        InstallNOAAChartFile(sourceDir, chartDir, fileName, inPlace, &m_records);
    if (!record)
        return nullptr;
    if (makeQuickView) {
        // A QuickView that cannot be made leaves the record without one.
        CThumbNail thumbnail;
        thumbnail.CreateQuickView(CThumbNail::QuickViewFileName(fileName), *record);
    }
    auto* added = static_cast<CInstalledChartNOAARaster*>(m_records.Append(std::move(record)));
    StoreInstalled();
    return added;
}

CInstalledChartMaptech* CChartManager::InstallMaptechChart(const std::string& sourceDir, const std::string& chartDir,
                                                           const std::string& fileName, bool inPlace,
                                                           bool makeQuickView)
{
    MaptechInstallContext context;
    context.installed = &m_records;
    context.shownRecords = [this] { return ShownRecords(); };
    std::unique_ptr<CInstalledChartMaptech> record;
    {
        CMaptechMercatorRasterChartBase installer;
        record = installer.Install(sourceDir, chartDir, fileName, inPlace, context);
    }
    if (record && (record->m_projectionCode == 2 || record->m_projectionCode == 4)) {
        record.reset();
        CMaptechPolyconicChart installer;
        record = installer.Install(sourceDir, chartDir, fileName, inPlace, context);
    }
    if (!record)
        return nullptr;
    if (makeQuickView) {
        CThumbNail thumbnail;
        thumbnail.CreateQuickView(CThumbNail::QuickViewFileName(fileName), *record);
    }
    auto* added = static_cast<CInstalledChartMaptech*>(m_records.Append(std::move(record)));
    StoreInstalled();
    return added;
}

void CChartManager::RemoveChart(CInstalledChart* record)
{
    if (!record || !m_records.Contains(record) || record->IsKindOf<CInstalledChartEmpty>())
        return;
    // Any non-zero value means in place: the user's own files are never deleted.
    if (record->m_inPlace == 0) {
        // The chart class that deletes the files is the one that reads them (framed where
        // the record must be).
        if (std::unique_ptr<CChartBase> chart = CreateChartObject(record, CHART_MODE_GRID))
            chart->RemoveChartFiles();
        else
            FormattedMessageBox("Error Removing Chart", MB_OK,
                                "An error occured while removing the chart.  The chart files will need to be "
                                "manually deleted.");
    }
    record->Uninstall(m_records);
}
