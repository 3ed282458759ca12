// The chart view: the commands of the Edit and Window menus and the context menus.
#include "app/view/CorvexView.h"

bool CCorvexView::RouteViewCommands(std::uint32_t, pf::CommandCall&)
{
    return false;
}
