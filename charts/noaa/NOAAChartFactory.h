#pragma once
// Installing a NOAA BSB/KAP file and making the chart object of a NOAA record as the
// program does: the Mercator install first, replaced by the polyconic install when the
// header is polyconic; the chart class chosen by the chart factory's table (ChartClassFor:
// the Mercator frame or grid chart by the frame mode, framed whenever the record needs a
// frame view, the polyconic chart for a polyconic record).
//
// GUI thread only.
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>

#include "charts/core/ChartBase.h"
#include "charts/manager/ChartFactory.h"

class CInstalledChartNOAARaster;
class InstalledChartList;

// The record of `fileName` in `sourceDir` (used in place or copied into
// chartDir/noaarast/), or null after the failure was shown. A record of the same file
// name in `list` is replaced as the installs do it; the caller adds the new one.
std::unique_ptr<CInstalledChartNOAARaster> InstallNOAAChartFile(const std::filesystem::path& sourceDir,
                                                                const std::filesystem::path& chartDir,
                                                                const std::string& fileName, bool inPlace,
                                                                InstalledChartList* list);

// A new, unopened chart of a NOAA class (NOAAMercatorFrame, NOAAMercatorGrid,
// NOAAPolyconic); null for any other. Throws std::bad_alloc.
std::unique_ptr<CChartBase> NewNOAAChart(ChartClass cls);

// The chart object for the record, opened, with its effective frame mode set; null when
// the factory's table has no NOAA class for it (no message) or the chart could not be
// opened (it has said why).
std::unique_ptr<CChartBase> CreateNOAAChartObject(CInstalledChartNOAARaster* record, std::int32_t frameMode);
