// The chart view: printing the chart window and its preview.
#include "app/view/CorvexView.h"

bool CCorvexView::RoutePrintCommands(std::uint32_t, pf::CommandCall&)
{
    return false;
}
