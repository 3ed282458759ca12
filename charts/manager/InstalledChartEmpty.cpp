/*
 * Stands for the plotting grid, a record that accepts every position and ignores Uninstall, so it
 * stays in the list.
 */
#include "charts/manager/InstalledChartEmpty.h"

#include "charts/core/Projection.h"

PF_IMPLEMENT_SERIAL(CInstalledChartEmpty, CInstalledChart, 2)

CInstalledChartEmpty::CInstalledChartEmpty()
{
    m_name = kPlottingGridName;
    // The archive does not carry the scale, so this constructor has to supply it.
    m_scale = projection::kGridNativeScale;
}

CInstalledChartEmpty::~CInstalledChartEmpty() = default;

bool CInstalledChartEmpty::ContainsPosition(const LatLon&) const { return true; }

bool CInstalledChartEmpty::NeedsFrameView() const { return false; }

void CInstalledChartEmpty::Uninstall(InstalledChartList&) {}
