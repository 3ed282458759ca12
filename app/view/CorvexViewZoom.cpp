// The chart view: zoom levels and chart switching.
#include "app/view/CorvexView.h"

bool CCorvexView::RouteZoomCommands(std::uint32_t, pf::CommandCall&)
{
    return false;
}

void CCorvexView::CheckDragAtChartEdge(const LatLon&)
{
}

void CCorvexView::RebuildZoomMenu()
{
}
