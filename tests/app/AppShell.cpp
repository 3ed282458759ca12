/*
 * Starts and ends the application object over a real main frame for the test fixtures, and pumps
 * Qt's event queue in between. StartAppShell publishes the frame and makes it the application's
 * target before templates and hooks go in. EndAppShell closes the documents while those still
 * exist, then clears the globals and hooks that outlive a single test.
 */
#include "tests/app/AppShell.h"

#include "app/AppChartView.h"
#include "charts/manager/ChartManager.h"
#include "model/core/ErrorReport.h"
#include "model/objects/NavObjectManager.h"
#include "model/vessel/NavVesselBase.h"
#include "platform/widgets/Help.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEvent>

namespace helmora::test {

void PumpEvents(int ms)
{
    QElapsedTimer timer;
    timer.start();
    do {
        // Outside a running event loop processEvents leaves deleteLater objects waiting, so their
        // deletions are sent explicitly. The do loop gives one pass even for 0 ms.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    } while (timer.elapsed() < ms);
}

std::unique_ptr<CMainFrame> StartAppShell(int height, CCorvexApp::ViewFactory chartView)
{
    auto frame = std::make_unique<CMainFrame>();
    EXPECT_TRUE(frame->Create());
    if (testing::Test::HasFailure())
        return nullptr;
    frame->Router().SetIdleInterval(0);
    frame->resize(1000, height);
    frame->show();
    QApplication::setActiveWindow(frame.get());
    g_pMainFrame = frame.get();
    frame->SetApplicationTarget(&theApp);
    theApp.RegisterTemplates();
    theApp.SetChartViewFactory(std::move(chartView));
    theApp.InstallApplicationHooks();
    return frame;
}

void EndAppShell(std::unique_ptr<CMainFrame>& frame)
{
    theApp.m_openDocuments.CloseAll();
    // Deletions queued by the closing documents run here, while the templates and the frame are
    // still there.
    PumpEvents();
    theApp.m_pChartTemplate.reset();
    theApp.m_pPlanBookTemplate.reset();
    theApp.SetChartViewFactory(nullptr);
    theApp.SetPlanBookFactories(nullptr, nullptr);
    theApp.ResetViewHandOver();
    theApp.m_handOver.sourceView = nullptr;
    g_pActiveView = nullptr;
    g_pMainFrame = nullptr;
    frame.reset();
    PumpEvents();
    SetChartManagerHooks({});
    SetErrorReportHooks({});
    SetNavObjectManagerHooks({});
    SetVesselHooks({});
    pf::Help::SetMessageSink(nullptr);
    pf::Help::Close();
}

} // namespace helmora::test
