#pragma once
// The clocks the console's time panes read: the wall clock for the local time the clock
// pane shows, and a steady clock for the time a count-down loses (setting the wall clock
// back never adds time to a count-down). Tests put in clocks of their own. GUI thread.
#include <chrono>
#include <functional>

namespace console {

struct PaneClocks {
    std::function<std::chrono::system_clock::time_point()> wall;     // empty: the system's
    std::function<std::chrono::steady_clock::time_point()> steady;   // empty: the system's
};

void SetPaneClocks(PaneClocks clocks);
std::chrono::system_clock::time_point WallNow();
std::chrono::steady_clock::time_point SteadyNow();

} // namespace console
