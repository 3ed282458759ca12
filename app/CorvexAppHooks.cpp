// The hooks through which the model, the chart manager and the help reach the shell.
#include "app/CorvexApp.h"

#include "app/CorvexDoc.h"
#include "app/MainFrame.h"
#include "app/dialogs/LogEntryDlg.h"
#include "app/dialogs/ProgressDlg.h"
#include "app/dialogs/SelectDirectory.h"
#include "app/objects/ObjectDialogLinks.h"
#include "app/view/CorvexView.h"
#include "charts/core/ChartBase.h"
#include "charts/manager/ChartManager.h"
#include "charts/ui/ChartInstallerDlg.h"
#include "charts/ui/OpenChartDlg.h"
#include "charts/ui/UninstallChartDlg.h"
#include "model/core/ErrorReport.h"
#include "model/core/MessageBox.h"
#include "model/objects/NavObjectManager.h"
#include "model/vessel/NavVesselBase.h"
#include "platform/core/Text.h"
#include "platform/widgets/Beep.h"
#include "platform/widgets/ChildFrame.h"
#include "platform/widgets/DocTemplate.h"
#include "platform/widgets/Help.h"
#include "platform/widgets/View.h"

#include <algorithm>
#include <vector>

#include <QApplication>
#include <QCursor>
#include <QMetaObject>
#include <QPointer>
#include <QThread>

namespace {

// A progress dialog over the main window for the chart manager's automatic installation
// and the object manager's save. The dialog goes with the object (or with the main window,
// should that go first).
class ShellProgress : public IChartInstallProgress, public INavSaveProgress {
public:
    explicit ShellProgress(bool onTop)
    {
        auto* dialog = new CProgressDlg;
        if (onTop)
            dialog->setWindowFlag(Qt::WindowStaysOnTopHint, true);
        m_dialog = dialog;
        if (!dialog->CreateModeless(g_pMainFrame)) {
            delete dialog;
            return;
        }
        if (!g_pMainFrame)
            dialog->hide();  // no window to stand over: the work goes on without it
    }
    ~ShellProgress() override { delete m_dialog.data(); }

    CProgressDlg* Dialog() const { return m_dialog.data(); }
    void SetMessage(const std::string& text) override
    {
        if (m_dialog)
            m_dialog->SetItemText(CProgressDlg::kIdMessage, text);
    }
    void Step() override
    {
        if (m_dialog)
            m_dialog->StepIt();
    }

private:
    QPointer<CProgressDlg> m_dialog;
};

std::unique_ptr<ShellProgress> MakeProgress(bool onTop, int rangeMin, int rangeMax, int step, int position,
                                            int itemsLeft, double secondsPerItem, int refreshEvery,
                                            const std::string& message)
{
    auto progress = std::make_unique<ShellProgress>(onTop);
    if (CProgressDlg* dialog = progress->Dialog()) {
        dialog->SetRange(rangeMin, rangeMax);
        dialog->SetStep(step);
        dialog->m_position = position;
        dialog->m_secondsPerItem = secondsPerItem;
        dialog->m_refreshEvery = refreshEvery;
        dialog->m_stepsToRefresh = 1;
        dialog->SetItemText(CProgressDlg::kIdItemsLeft, pf::Format("%d", itemsLeft));
        if (!message.empty())
            dialog->SetItemText(CProgressDlg::kIdMessage, message);
    }
    return progress;
}

std::optional<std::string> ChooseDirectory(const std::string& start)
{
    std::string directory = start;
    if (!SelectDirectory(directory, g_pMainFrame))
        return std::nullopt;
    return directory;
}

void WarningBeepOnGuiThread()
{
    QCoreApplication* app = QCoreApplication::instance();
    if (!app || QThread::currentThread() == app->thread()) {
        pf::MessageBeep(pf::BeepKind::Warning);
        return;
    }
    QMetaObject::invokeMethod(app, [] { pf::MessageBeep(pf::BeepKind::Warning); }, Qt::QueuedConnection);
}

} // namespace

void CCorvexApp::InstallApplicationHooks()
{
    // The chart manager's set is read by replacing it, then installed again with ours.
    ChartManagerHooks charts = SetChartManagerHooks({});
    charts.boatPosition = [] { return AppBoatPosition(); };
    charts.openChartView = [this](CInstalledChart* record, std::int32_t frameMode, bool showQuickView) {
        return OpenChartView(record, frameMode, nullptr, showQuickView);
    };
    charts.setShowCommand = [](IAppChartView* view, bool maximized) {
        pf::ChildFrame* frame = view && view->AsView() ? view->AsView()->GetParentFrame() : nullptr;
        if (!frame)
            return;
        if (maximized)
            frame->showMaximized();
        else
            frame->showNormal();
    };
    charts.centerView = [](IAppChartView* view, const LatLon& position) {
        if (view)
            view->CenterOnLatLon(position);
    };
    charts.selectDirectory = &ChooseDirectory;
    charts.createProgress = [](int chartCount, int secondsPerChart) -> std::unique_ptr<IChartInstallProgress> {
        std::unique_ptr<ShellProgress> progress =
            MakeProgress(true, 0, chartCount, 1, 0, chartCount, double(secondsPerChart), 1, {});
        // A library of charts steps a thousand times in a few seconds: painting the window
        // at every chart cost more than installing the charts.
        if (CProgressDlg* dialog = progress->Dialog())
            dialog->m_paintEverySeconds = 0.05;
        return progress;
    };
    charts.runChartInstaller = &RunChartInstallerDialog;
    charts.runUninstallDialog = &RunUninstallChartDialog;
    SetChartManagerHooks(std::move(charts));
    InstallOpenChartDialog([this] { return OpenMaximizedPreset(m_openDocuments, m_pPlanBookTemplate.get()); });

    ErrorReportHooks errors = CurrentErrorReportHooks();
    errors.isOpenDocument = [this](const CCorvexDoc* document) {
        const auto* d = static_cast<const pf::Document*>(document);
        if (!d)
            return false;
        if (m_openDocuments.Contains(d))
            return true;
        // A chart window still being made (its chart's first image failed to read): its
        // box is shown, and the window closes once it is made. The pointer may name a
        // document long gone: it is looked for before it is looked at.
        if (!m_pChartTemplate)
            return false;
        const std::vector<pf::Document*> made = m_pChartTemplate->Documents();
        return std::find(made.begin(), made.end(), d) != made.end() && !d->IsClosing();
    };
    errors.closeDocument = [](CCorvexDoc& document) { document.OnCloseDocument(); };
    errors.selectDirectory = &ChooseDirectory;
    SetErrorReportHooks(std::move(errors));

    NavObjectManagerHooks objects = CurrentNavObjectManagerHooks();
    objects.saveState = [this] { SaveState(); };
    objects.startChangesSave = [this] { return StartBackgroundSave(); };
    objects.pollChangesSave = [this] { return PollBackgroundSave(); };
    objects.openSaveProgress = [](const NavSaveProgressSetup& setup) -> std::unique_ptr<INavSaveProgress> {
        return MakeProgress(false, setup.rangeMin, setup.rangeMax, setup.step, setup.position, setup.itemsLeft,
                            setup.secondsPerItem, setup.estimateEverySteps, setup.message);
    };
    objects.waitCursor = [](bool on) {
        if (!qobject_cast<QApplication*>(QCoreApplication::instance()))
            return;
        if (on)
            QApplication::setOverrideCursor(QCursor(Qt::WaitCursor));
        else
            QApplication::restoreOverrideCursor();
    };
    objects.nightColors = [] { return g_bNightColors != 0; };
    SetNavObjectManagerHooks(std::move(objects));

    VesselHooks vessel = CurrentVesselHooks();
    vessel.warningBeep = &WarningBeepOnGuiThread;
    vessel.logEntryDialog = &RunLogEntryDialog;
    SetVesselHooks(std::move(vessel));

    // The chart views' own: the records they show, edge scrolling stopped by a closing report.
    InstallChartViewHooks();
    InstallChartViewBusyHook();

    ObjectDialogLinks dialogs = GetObjectDialogLinks();
    dialogs.findOrOpenChartView = [this](IAppChartView* reference, const LatLon& position, bool refuseGrid) {
        return FindOrOpenChartView(reference, position, refuseGrid);
    };
    dialogs.positionFormatMessage = &PositionFormatMessage;
    SetObjectDialogLinks(std::move(dialogs));

    pf::Help::SetMessageSink([](const std::string& caption, const std::string& text) {
        ShowMessageBox(MessageBoxRequest{caption, text, MB_OK});
    });
}
