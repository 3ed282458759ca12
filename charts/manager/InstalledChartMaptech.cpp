/*
 * Stores and loads a Maptech chart's record, answers which positions it covers and whether it
 * needs the frame view, and removes it with its QuickView.
 */
#include "charts/manager/InstalledChartMaptech.h"

#include "charts/manager/InstalledChartList.h"
#include "platform/core/Archive.h"

PF_IMPLEMENT_SERIAL(CInstalledChartMaptech, CInstalledChart, 2)

CInstalledChartMaptech::CInstalledChartMaptech() = default;
CInstalledChartMaptech::~CInstalledChartMaptech() = default;

void CInstalledChartMaptech::Serialize(pf::Archive& ar)
{
    CInstalledChart::Serialize(ar);
    // One sequence serves storing and loading, so the order here is the file format.
    ar.Transfer(m_headerPath);
    ar.Transfer(m_inPlace);
    ar.Transfer(m_projectionCode);
    ar.Transfer(m_scale);
    ar.Transfer(m_quickViewPath);
    ar.Transfer(m_depthUnits);
    ar.Transfer(m_projection);
    ar.Transfer(m_datum);
}

bool CInstalledChartMaptech::ContainsPosition(const LatLon& position) const { return BoxContains(position); }

bool CInstalledChartMaptech::NeedsFrameView() const
{
    // Any other code, unknown ones included, needs the frame view at every scale.
    const bool mercator = m_projectionCode == 0 || m_projectionCode == 1 || m_projectionCode == 3;
    return m_scale >= kFrameOnlyScale || !mercator;
}

void CInstalledChartMaptech::Uninstall(InstalledChartList& list)
{
    // Must come first, while this record still exists.
    RemoveQuickView(list);
    list.Remove(this); // deletes this record: nothing may follow
}

std::string CInstalledChartMaptech::DisplayName(std::string_view number, std::string_view title)
{
    std::string name(number);
    name += " - ";
    name += title;
    name += " (Maptech)";
    return name;
}
