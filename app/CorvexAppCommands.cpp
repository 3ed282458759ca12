// The application's commands: they arrive when no view, document or frame handled them.
#include "app/CorvexApp.h"

#include "app/MainFrame.h"
#include "app/dialogs/SplashWnd.h"
#include "app/dialogs/TipsDlg.h"
#include "charts/manager/ChartManager.h"
#include "model/core/MessageBox.h"
#include "model/core/UpdateHints.h"
#include "model/objects/NavMOB.h"
#include "model/objects/NavObjectManager.h"
#include "model/vessel/NavVesselLink.h"
#include "platform/core/Text.h"
#include "platform/print/AppPrinter.h"
#include "platform/widgets/CommandIds.h"
#include "platform/widgets/Help.h"

// The map is built on the first call and kept for later ones. The base class is asked only when no
// entry of the map handles the id.
bool CCorvexApp::OnCmdMsg(std::uint32_t id, pf::CommandCall& call)
{
    static const pf::CommandMap<CCorvexApp> map{
        pf::Command(ID_CHART_OPEN, &CCorvexApp::OnChartOpen),
        pf::Command(ID_CHART_INSTALL, &CCorvexApp::OnChartInstall),
        pf::Command(ID_CHART_UNINSTALL, &CCorvexApp::OnChartUninstall),
        pf::Command(ID_EDIT_MAN_OVERBOARD, &CCorvexApp::OnManOverboard),
        pf::Command(ID_WINDOW_PLANBOOK, &CCorvexApp::OnWindowPlanBook),
        pf::Command(ID_HELP_QUICKSTART, &CCorvexApp::OnHelpQuickStart),
        pf::Command(ID_HELP_TIPS, &CCorvexApp::OnHelpTips),
        pf::Command(pf::kCmdAppAbout, &CCorvexApp::OnAppAbout),
        pf::Command(pf::kCmdFilePrintSetup, &CCorvexApp::OnFilePrintSetup),
    };
    return map.Route(*this, id, call) || pf::CommandTarget::OnCmdMsg(id, call);
}

// Also called by InitInstance when LoadState re-opened no chart window. Without a boat the dialog
// gets an undefined position.
void CCorvexApp::OnChartOpen()
{
    if (g_pChartManager)
        g_pChartManager->OpenChartDialog(AppBoatPosition());
}

void CCorvexApp::OnChartInstall()
{
    if (g_pChartManager)
        g_pChartManager->RunChartInstaller();
}

void CCorvexApp::OnChartUninstall()
{
    if (g_pChartManager)
        g_pChartManager->RunUninstallDialog();
}

// Makes a mark at the boat's position, activates it for the boat, locks it and shows it on a
// chart. The chart step and the broadcast come after the model lock has been released.
void CCorvexApp::OnManOverboard()
{
    INavVesselLink* boat = g_pBoat.load();
    // The order matters: the boat is tested for null before its position is asked for. A boat
    // without a defined position counts as not initialized too.
    if (!boat || boat->VesselPosition().IsUndefined() || !g_pNavObjects) {
        FormattedMessageBox("Man Overboard", MB_OK, "%s",
                            "Warning:  Man Overboard failed because the boat has not been initialized.");
        return;
    }
    // Declared outside the locked block because the mark is still needed once the lock is gone.
    CNavMOB* mob = nullptr;
    {
        // The boat's threads read the object lists and the active mark.
        auto lock = LockNavModel();
        // When no object could be made, the return releases the lock and nothing is shown or
        // broadcast.
        mob = g_pNavObjects->CreateNavObject<CNavMOB>();
        if (!mob)
            return;
        mob->InitNew(boat->VesselPosition());
        // Position, activation and lock state are set under the one lock, so a thread that takes
        // it never finds the mark half set up.
        mob->Activate(boat);
        mob->SetLockState(LOCK_STATE_LOCKED);
    }
    // Outside the lock: this may open the Open Chart dialog.
    ShowObjectInView(mob);
    BroadcastUpdateHint(nullptr, HINT_OBJECT_CREATED, static_cast<CNavObject*>(mob));
}

// InitInstance calls this as well, when the run count it has just stored is 1.
void CCorvexApp::OnHelpQuickStart()
{
    pf::Help::ShowQuickStart();
}

// Shows the tips whatever StartupTipsEnabled says; only the start-up display in InitInstance looks
// at that setting.
void CCorvexApp::OnHelpTips()
{
    CTipsDlg dialog(g_pMainFrame);
    dialog.DoModal();
}

void CCorvexApp::OnAppAbout()
{
    // It deletes itself when it closes: a click, a key or the loss of activation.
    auto* splash = new CSplashWnd;
    // With the constants 2, 0 and 45 this gives "Version 2.0.45".
    const std::string text = pf::Format("Version %d.%d.%d", kVersionMajor, kVersionMinor, kVersionBuild);
    splash->Show(g_pMainFrame, -1, text.c_str());
}

void CCorvexApp::OnFilePrintSetup()
{
    pf::PrintSetup(g_pMainFrame);
}
