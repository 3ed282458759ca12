// The hooks through which the model and the chart manager reach the shell.
#include "tests/app/application/AppFixture.h"

#include "app/CorvexDoc.h"
#include "app/dialogs/ProgressDlg.h"
#include "app/objects/ObjectDialogLinks.h"
#include "model/core/ErrorReport.h"
#include "model/objects/NavObjectManager.h"
#include "model/vessel/NavVesselBase.h"
#include "platform/widgets/Beep.h"
#include "platform/widgets/ChildFrame.h"
#include "platform/widgets/Document.h"

#include <thread>

#include <QProgressBar>

namespace helmora::test {
namespace {

using AppHooksTest = AppTest;

// Each hook record is shared by several installers, so an installer has to take the current
// record, set its own members and put the record back. One that started from an empty record would
// wipe out the members set in the first block, and the checks at the end would find them gone.
TEST_F(AppHooksTest, EveryInstallerAddsToTheHooksInPlace)
{
    // Members others installed before, and one a later installer adds after.
    {
        // This record is read by swapping: the call returns the old hooks and leaves empty ones in
        // place. The changed record must therefore be put back, as it is two lines below.
        ChartManagerHooks charts = SetChartManagerHooks({});
        charts.runChartInstaller = [](CChartManager&) {};
        SetChartManagerHooks(std::move(charts));
        // These records have a getter, so reading them leaves the installed hooks as they are.
        ErrorReportHooks errors = CurrentErrorReportHooks();
        errors.stopEdgeScroll = [](CCorvexDoc&) {};
        SetErrorReportHooks(std::move(errors));
        NavObjectManagerHooks objects = CurrentNavObjectManagerHooks();
        objects.activeViewIsBusy = [] { return false; };
        SetNavObjectManagerHooks(std::move(objects));
        ObjectDialogLinks dialogs = GetObjectDialogLinks();
        dialogs.positionFormatMessage = [](bool) { return std::string("format"); };
        SetObjectDialogLinks(std::move(dialogs));
    }
    theApp.InstallApplicationHooks();
    {
        ChartManagerHooks charts = SetChartManagerHooks({});
        charts.shownRecords = [] { return std::vector<const CInstalledChart*>{}; };
        SetChartManagerHooks(std::move(charts));
    }

    ChartManagerHooks charts = SetChartManagerHooks({});
    // One member from before the application's installation and one from after it; both must be
    // there.
    EXPECT_TRUE(charts.runChartInstaller && charts.shownRecords);
    EXPECT_TRUE(charts.boatPosition && charts.openChartView && charts.setShowCommand && charts.centerView &&
                charts.selectDirectory && charts.createProgress);
    // Puts back what the swap above took out.
    SetChartManagerHooks(charts);
    const ErrorReportHooks errors = CurrentErrorReportHooks();
    EXPECT_TRUE(errors.stopEdgeScroll && errors.isOpenDocument && errors.closeDocument && errors.selectDirectory);
    const NavObjectManagerHooks objects = CurrentNavObjectManagerHooks();
    EXPECT_TRUE(objects.activeViewIsBusy && objects.saveState && objects.openSaveProgress && objects.waitCursor &&
                objects.nightColors);
    const VesselHooks vessel = CurrentVesselHooks();
    EXPECT_TRUE(vessel.warningBeep && vessel.logEntryDialog);
    const ObjectDialogLinks& dialogs = GetObjectDialogLinks();
    EXPECT_TRUE(dialogs.positionFormatMessage && dialogs.findOrOpenChartView);
    // Takes away the links this test set, after the last look at them.
    SetObjectDialogLinks({});
}

TEST_F(AppHooksTest, AWarningBeepFromAWorkerSoundsOnTheGuiThread)
{
    // Starts the counts at zero, so that those below belong to this test alone.
    pf::ResetBeepCounts();
    const VesselHooks vessel = CurrentVesselHooks();
    ASSERT_TRUE(vessel.warningBeep);
    std::thread worker([&] { vessel.warningBeep(); });
    // This thread waits here without handling events. A hook that blocked until the GUI thread had
    // beeped would never return, so the join also proves that the beep is only handed over.
    worker.join();
    EXPECT_EQ(pf::BeepCount(pf::BeepKind::Warning), 0) << "not on the worker";
    // Runs the GUI thread's waiting events, among them the beep the worker left.
    Pump();
    EXPECT_EQ(pf::BeepCount(pf::BeepKind::Warning), 1);
    // The total shows that no beep of another kind sounded beside the warning.
    EXPECT_EQ(pf::TotalBeepCount(), 1);
}

// Calls the hooks as the chart manager would and looks at the results in the application: the
// boat's position, the new document, the state of the child frame and the view's list of centres.
TEST_F(AppHooksTest, TheChartManagerOpensPlacesAndCentresWindowsThroughTheApplication)
{
    AppTestBoat boat({29.25, 87.5});
    ChartManagerHooks charts = SetChartManagerHooks({});
    // The swap emptied the installed hooks; the copy goes back before anything is called.
    SetChartManagerHooks(charts);
    EXPECT_EQ(charts.boatPosition().latitude, 29.25);

    IAppChartView* opened = charts.openChartView(GridRecord(), CHART_MODE_GRID, true);
    AppStandInView* view = ViewOf(opened);
    ASSERT_NE(view, nullptr);
    // The last argument of the opening call reaches the view through the hand-over record as 1.
    EXPECT_EQ(view->received.quickViewShown, 1);
    EXPECT_EQ(DocumentCount(), 1u);
    charts.setShowCommand(opened, true);
    Pump();
    EXPECT_TRUE(view->GetParentFrame()->isMaximized());
    charts.setShowCommand(opened, false);
    Pump();
    EXPECT_FALSE(view->GetParentFrame()->isMaximized());
    charts.centerView(opened, {30.0, 120.0});
    ASSERT_EQ(view->centres.size(), 1u);
    EXPECT_EQ(view->centres[0].longitude, 120.0);
}

TEST_F(AppHooksTest, TheErrorReportKnowsAndClosesTheApplicationsDocuments)
{
    AppStandInView* view = Open(GridRecord());
    ASSERT_NE(view, nullptr);
    auto* document = dynamic_cast<CCorvexDoc*>(view->GetDocument());
    ASSERT_NE(document, nullptr);
    const ErrorReportHooks errors = CurrentErrorReportHooks();
    EXPECT_TRUE(errors.isOpenDocument(document));
    // The hook has to answer for a null document too, and the answer is no.
    EXPECT_FALSE(errors.isOpenDocument(nullptr));
    errors.closeDocument(*document);
    EXPECT_FALSE(errors.isOpenDocument(document)) << "out of the list at once";
    Pump();
    EXPECT_EQ(DocumentCount(), 0u);
}

// Asks for a progress of 3 items at 60 seconds each and reads the figures from the dialog. The
// caller holds only the progress interface, so the dialog is found as a child of the main window,
// which also shows whose window it is.
TEST_F(AppHooksTest, TheInstallationProgressStandsOverTheMainWindow)
{
    ChartManagerHooks charts = SetChartManagerHooks({});
    SetChartManagerHooks(charts);
    std::unique_ptr<IChartInstallProgress> progress = charts.createProgress(3, 60);
    ASSERT_NE(progress, nullptr);
    auto* dialog = m_frame->findChild<CProgressDlg*>();
    ASSERT_NE(dialog, nullptr);
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_TRUE(dialog->windowFlags() & Qt::WindowStaysOnTopHint);
    EXPECT_EQ(dialog->m_rangeLow, 0);
    EXPECT_EQ(dialog->m_rangeHigh, 3);
    EXPECT_EQ(dialog->m_step, 1);
    EXPECT_EQ(dialog->m_refreshEvery, 1);
    EXPECT_EQ(dialog->m_secondsPerItem, 60.0);
    EXPECT_EQ(dialog->m_paintEverySeconds, 0.05) << "painted twenty times a second at most";
    EXPECT_EQ(dialog->GetItemText(CProgressDlg::kIdItemsLeft), "3");

    progress->SetMessage("Installing 11361_2.KAP");
    EXPECT_EQ(dialog->GetItemText(CProgressDlg::kIdMessage), "Installing 11361_2.KAP");
    // One step moves the position from 0 to 1 and the items left from 3 to 2.
    progress->Step();
    EXPECT_EQ(dialog->m_position, 1);
    EXPECT_EQ(dialog->GetItemText(CProgressDlg::kIdItemsLeft), "2") << "refreshed every step";
    // Dropping the progress object is what ends the dialog; after the events have run the main
    // window has no such child.
    progress.reset();
    Pump();
    EXPECT_EQ(m_frame->findChild<CProgressDlg*>(), nullptr);
}

TEST_F(AppHooksTest, TheObjectManagersSaveGoesThroughTheApplication)
{
    std::vector<std::string> trace;
    theApp.m_trace = [&](std::string_view step) { trace.emplace_back(step); };
    const NavObjectManagerHooks objects = CurrentNavObjectManagerHooks();
    objects.saveState();
    // The trace writes into a local vector, so it is taken off before the loading below can add
    // steps and before the vector goes.
    theApp.m_trace = nullptr;
    ASSERT_FALSE(trace.empty());
    // Only the first step is fixed here; what saving does after it is left open.
    EXPECT_EQ(trace.front(), "SaveState");
    EXPECT_FALSE(theApp.LoadState()) << "no chart window re-opened";

    NavSaveProgressSetup setup;
    setup.rangeMax = 5;
    setup.itemsLeft = 5;
    std::unique_ptr<INavSaveProgress> progress = objects.openSaveProgress(setup);
    auto* dialog = m_frame->findChild<CProgressDlg*>();
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->GetItemText(CProgressDlg::kIdMessage), "Saving Information to Database");
    EXPECT_EQ(dialog->m_rangeHigh, 5);
    // The save dialog refreshes every tenth step, unlike the chart installation with its refresh
    // at each one. The position still moves with the first step, as the last check shows.
    EXPECT_EQ(dialog->m_refreshEvery, 10);
    EXPECT_EQ(dialog->m_secondsPerItem, 0.25);
    progress->Step();
    EXPECT_EQ(dialog->m_position, 1);
}

} // namespace
} // namespace helmora::test
