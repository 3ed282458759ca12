#pragma once
// The PlanBook for the benchmarks that open it: opened from its command in the main
// frame, and the time from that command to the first paint of its Routes page.
#include "app/CorvexApp.h"
#include "app/MainFrame.h"
#include "planbook/PlanBookView.h"
#include "planbook/PSPlanBook.h"
#include "platform/widgets/Document.h"

#include "bench/BenchSupport.h"

#include <benchmark/benchmark.h>

namespace bench {

// The PlanBook's view after its command (the templates and factories installed), or null.
inline CPlanBookView* OpenPlanBook(CMainFrame& frame)
{
    frame.Router().Execute(ID_WINDOW_PLANBOOK);
    Drain();
    for (pf::Document* document : theApp.m_openDocuments.Documents())
        if (auto* view = dynamic_cast<CPlanBookView*>(document->FirstView()))
            return view;
    return nullptr;
}

// Each iteration: the command to the first paint of the Routes page; then every window
// closes.
inline void TimeOpeningThePlanBook(benchmark::State& state, CMainFrame& frame)
{
    for (auto _ : state) {
        const auto start = Clock::now();
        CPlanBookView* view = OpenPlanBook(frame);
        if (!view) {
            state.SkipWithError("no PlanBook");
            return;
        }
        view->m_pSheet->m_pRoutesPage->Window()->repaint();
        state.SetIterationTime(Seconds(start));
        theApp.m_openDocuments.CloseAll();
        Drain();
    }
}

} // namespace bench
