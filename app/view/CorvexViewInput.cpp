// The chart view: mouse, keys, selection, drags and context menus.
#include "app/view/CorvexView.h"

bool CCorvexView::RouteInputCommands(std::uint32_t, pf::CommandCall&)
{
    return false;
}
