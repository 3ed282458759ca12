#pragma once
// The program's main frame as the chart-window benchmarks run it (they link helmora_app):
// made, sized and shown, the templates registered with the chart view, the application's
// and the chart views' hooks installed; and its end, the windows closed first.
#include "app/CorvexApp.h"
#include "app/MainFrame.h"
#include "app/view/CorvexView.h"

#include <memory>

#include "bench/BenchSupport.h"

namespace bench {

inline std::unique_ptr<CMainFrame> StartMainFrame(int width, int height)
{
    auto frame = std::make_unique<CMainFrame>();
    frame->Create();
    frame->resize(width, height);
    frame->show();
    g_pMainFrame = frame.get();
    frame->SetApplicationTarget(&theApp);
    theApp.RegisterTemplates();
    theApp.SetChartViewFactory([] { return new CCorvexView; });
    theApp.InstallApplicationHooks();
    InstallChartViewHooks();
    return frame;
}

inline void EndMainFrame(std::unique_ptr<CMainFrame>& frame)
{
    theApp.m_openDocuments.CloseAll();
    Drain();
    theApp.m_pChartTemplate.reset();
    theApp.m_pPlanBookTemplate.reset();
    theApp.ResetViewHandOver();
    g_pMainFrame = nullptr;
    frame.reset();
    Drain();
}

} // namespace bench
