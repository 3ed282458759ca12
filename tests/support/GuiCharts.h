#pragma once
// Charts for view tests: installed-chart records with a coverage and a native scale of the
// test's choosing, and small synthetic KAP charts (through the BSB reader's test writer)
// where the real chart code should run.
//
// The records answer ContainsPosition and carry m_name and m_scale as installed charts do;
// they have no chart files, so a view test that needs a chart object for one gives the
// chart manager's factory a stand-in chart (the factory's seam belongs to the chart
// manager and lands with the chart view).
#include "charts/manager/InstalledChartNOAARaster.h"
#include "tests/charts/support/KapWriter.h"

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>

namespace helmora::test {

// A north-up Mercator NOAA record covering the box (latitudes north positive, longitudes
// west positive, as LatLon).
std::unique_ptr<CInstalledChartNOAARaster> MakeChartRecord(const std::string& name, std::uint32_t scale,
                                                           double north, double south, double west,
                                                           double east);

// A synthetic north-up Mercator KAP chart of width x height pixels over the box, two
// colours in vertical stripes, with its four corners as REF points and its border as PLY.
void WriteSyntheticKap(const std::filesystem::path& path, int width, int height, std::uint32_t scale,
                       double north, double south, double west, double east);

} // namespace helmora::test
