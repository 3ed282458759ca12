// The chart view: update hints, the boat leaving its chart, Center On Boat and activation.
#include "app/view/CorvexView.h"

bool CCorvexView::RouteHintCommands(std::uint32_t, pf::CommandCall&)
{
    return false;
}
