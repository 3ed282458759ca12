// The chart view: the view's part of the state file and the QuickView window it hosts.
#include "app/view/CorvexView.h"

bool CCorvexView::RouteStateCommands(std::uint32_t, pf::CommandCall&)
{
    return false;
}

void CCorvexView::Serialize(pf::Archive&)
{
}

void CCorvexView::SyncQuickViewToView()
{
}
