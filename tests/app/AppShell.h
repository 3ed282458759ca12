#pragma once
// The application object over a shown main frame, as the shell's tests start and end it.
#include "app/CorvexApp.h"
#include "app/MainFrame.h"

#include <memory>

namespace helmora::test {

// The events posted so far delivered (deferred deletions too), for at least `ms`.
void PumpEvents(int ms = 0);

// A main frame made, shown at 1000 x `height` and active, the application's target; the
// templates registered with `chartView` for the chart windows and the application's hooks
// installed. Null when the frame could not be made (the test has failed).
std::unique_ptr<CMainFrame> StartAppShell(int height, CCorvexApp::ViewFactory chartView);

// Every document closed and the frame gone; the templates, factories, hand-over, the
// globals and every hook the start installed taken back.
void EndAppShell(std::unique_ptr<CMainFrame>& frame);

} // namespace helmora::test
