#pragma once
// Installing a NOAA BSB/KAP file and making the chart object of a NOAA record, as the
// chart manager, its automatic installation and the installer dialog do it: a Mercator
// install first, replaced by the polyconic install for a polyconic header; the Mercator
// frame or grid chart by the frame mode (the frame chart whenever the record needs a
// frame view), the polyconic chart for a polyconic record.
//
// GUI thread only.
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>

#include "charts/ChartBase.h"

class CInstalledChartNOAARaster;
class InstalledChartList;

// The record of `fileName` in `sourceDir` (used in place or copied into
// chartDir/noaarast/), or null after the failure was shown. The caller adds it to the list.
std::unique_ptr<CInstalledChartNOAARaster> InstallNOAAChart(const std::filesystem::path& sourceDir,
                                                            const std::filesystem::path& chartDir,
                                                            const std::string& fileName, bool inPlace,
                                                            InstalledChartList* list);

// The chart object for the record, opened, with its frame mode set (CHART_MODE_FRAME
// for every chart that is shown framed); null when the record's projection is neither
// MERCATOR nor POLYCONIC (no message) or the chart could not be opened (its own message).
std::unique_ptr<CChartBase> CreateNOAAChartObject(CInstalledChartNOAARaster* record, std::int32_t frameMode);
