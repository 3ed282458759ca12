// The Open Chart dialog as the application installs it: the chart manager runs it, then
// opens, maximises and centres what it gives back. The dialog is driven by the modal
// driver; the chart windows are the application's stand-in views.
#include "tests/app/application/AppFixture.h"

#include "app/objects/ObjectDialogLinks.h"
#include "charts/ui/OpenChartDlg.h"
#include "model/core/AppSettings.h"
#include "platform/widgets/ChildFrame.h"
#include "tests/support/GuiModalDriver.h"

#include <QAbstractButton>

namespace helmora::test {
namespace {

using OpenChartDialogTest = AppTest;

// Reports a widget of the wrong class as a failure. It uses EXPECT because the fatal ASSERT macros
// cannot stand in a function that returns a value.
COpenChartDlg* Dlg(QWidget* w)
{
    auto* dlg = qobject_cast<COpenChartDlg*>(w);
    EXPECT_NE(dlg, nullptr);
    return dlg;
}

TEST_F(OpenChartDialogTest, OpenMaximizedGivesAMaximisedChildFrame)
{
    AppTestBoat boat(kInsideBase);
    InstallChart("A1", 20000, 0.0);
    // Starts as the opposite of what is expected, so a dialog step that never ran fails the check.
    // It is still true from the first dialog when the second one has to make it false.
    bool preset = false;
    ModalDriver driver;
    // The script is laid down before the dialog is run, since the call below returns only when the
    // dialog has closed. The box is read first and ticked afterwards, so that the preset is seen
    // as the dialog chose it.
    driver.Expect("130")
        .Do([&](QWidget* w) { preset = Dlg(w)->IsChecked(COpenChartDlg::kIdMaximized); })
        .Check(COpenChartDlg::kIdMaximized, true)
        .Press(1);
    AppStandInView* view = ViewOf(g_pChartManager->OpenChartDialog(kInsideBase));
    Pump();
    driver.Verify();
    EXPECT_TRUE(preset) << "no document open";
    ASSERT_NE(view, nullptr);
    ASSERT_NE(view->GetParentFrame(), nullptr);
    EXPECT_TRUE(view->GetParentFrame()->isMaximized());
    ASSERT_FALSE(view->centres.empty());
    EXPECT_EQ(view->centres.back(), kInsideBase) << "centred on the position given";

    // With a window open normal, the preset is off; a second window then opens normal.
    view->GetParentFrame()->showNormal();
    Pump();
    // Asks the preset function itself as well, before the dialog shows the same answer in its
    // check box.
    EXPECT_FALSE(OpenMaximizedPreset(theApp.m_openDocuments, theApp.m_pPlanBookTemplate.get()));
    driver.Expect("130")
        .Do([&](QWidget* w) { preset = Dlg(w)->IsChecked(COpenChartDlg::kIdMaximized); })
        .Press(1);
    AppStandInView* second = ViewOf(g_pChartManager->OpenChartDialog(kInsideBase));
    Pump();
    // Verified a second time, because the one driver serves both dialogs in turn.
    driver.Verify();
    EXPECT_FALSE(preset);
    ASSERT_NE(second, nullptr);
    EXPECT_FALSE(second->GetParentFrame()->isMaximized());
    second->GetParentFrame()->showMaximized();
    Pump();
    // The second window is maximised now, and that turns the preset on again.
    EXPECT_TRUE(OpenMaximizedPreset(theApp.m_openDocuments, theApp.m_pPlanBookTemplate.get()));
}

TEST_F(OpenChartDialogTest, TheGridChosenWithAllChartsListedIsCentredOnTheBoat)
{
    // The boat lies away from the position given to the dialog, so the centre tells which of the
    // two was used.
    const LatLon boatAt = Shifted(kInsideBase, 0.5);
    AppTestBoat boat(boatAt);
    InstallChart("A1", 20000, 0.0);
    // Makes the dialog list all charts, which brings the grid to the top as the first entry.
    g_pSettings->SetValue(AppSetting::OpenChartListAllCharts, "T");
    ModalDriver driver;
    driver.Expect("130")
        .Do([&](QWidget* w) {
            // "<Grid> - Plotting Grid" sorts before "A1 - ...".
            EXPECT_EQ(Dlg(w)->SelectedRecord(), GridRecord());
        })
        .Press(1);
    AppStandInView* view = ViewOf(g_pChartManager->OpenChartDialog(kInsideBase));
    Pump();
    driver.Verify();
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->Chart()->Record(), GridRecord());
    // Exactly one centring: the view must not go to the given position first and to the boat
    // afterwards.
    ASSERT_EQ(view->centres.size(), 1u);
    EXPECT_EQ(view->centres[0], boatAt);
}

TEST_F(OpenChartDialogTest, CancelOpensNothing)
{
    AppTestBoat boat(kInsideBase);
    // The count is compared with the one before the dialog, not with zero, so the test does not
    // depend on what the fixture has open.
    const std::size_t before = DocumentCount();
    ModalDriver driver;
    driver.Expect("130").Press(2);
    EXPECT_EQ(g_pChartManager->OpenChartDialog(kInsideBase), nullptr);
    Pump();
    driver.Verify();
    EXPECT_EQ(DocumentCount(), before);
}

TEST_F(OpenChartDialogTest, TheApplicationInstallsTheWholeFormatMessage)
{
    // Compares the text the position edit shows with the full message, for both values of the
    // flag, so that a link giving only a part of it, or ignoring the flag, is noticed.
    EXPECT_EQ(PositionEditFormatText(true), PositionFormatMessage(true));
    EXPECT_EQ(PositionEditFormatText(false), PositionFormatMessage(false));
}

} // namespace
} // namespace helmora::test
