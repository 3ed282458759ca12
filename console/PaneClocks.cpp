/*
 * Holds one replaceable pair of clocks for the time readings; at each reading, a function left
 * empty gives way to the real clock.
 */
#include "console/PaneClocks.h"

namespace console {

namespace {
PaneClocks g_clocks;
}

void SetPaneClocks(PaneClocks clocks)
{
    g_clocks = std::move(clocks);
}

std::chrono::system_clock::time_point WallNow()
{
    return g_clocks.wall ? g_clocks.wall() : std::chrono::system_clock::now();
}

pf::BootClock::time_point SteadyNow()
{
    return g_clocks.steady ? g_clocks.steady() : pf::BootClock::now();
}

} // namespace console
