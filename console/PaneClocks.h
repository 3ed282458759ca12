#pragma once
// The clocks the console's time panes read: the wall clock for the local time the clock
// pane shows, and a steady clock that counts a suspended machine's sleep for the time a
// count-down loses (calendar time passes while a laptop sleeps; setting the wall clock back
// never adds time to a count-down). Tests put in clocks of their own. GUI thread.
#include <chrono>
#include <functional>

#include "platform/core/BootClock.h"

namespace console {

struct PaneClocks {
    std::function<std::chrono::system_clock::time_point()> wall;  // empty: the system's
    std::function<pf::BootClock::time_point()> steady;            // empty: the system's
};

void SetPaneClocks(PaneClocks clocks);
std::chrono::system_clock::time_point WallNow();
pf::BootClock::time_point SteadyNow();

} // namespace console
