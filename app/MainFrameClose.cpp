// Closing the main frame and the program's teardown. The close saves the state file under
// a progress dialog while every chart window still exists, lets every document close,
// then stores the placements (DestroyWindow). After the message loop, main runs
// PostNcDestroy: the model goes in an order that can neither hang on a worker thread
// waiting for a box nor let a worker read something already freed.
#include "app/MainFrame.h"

#include "app/AppChartView.h"
#include "app/CorvexApp.h"
#include "app/dialogs/ProgressDlg.h"
#include "model/core/AppSettings.h"
#include "model/core/MessageBox.h"
#include "model/core/UnitSettings.h"
#include "model/core/UpdateHints.h"
#include "model/navdb/NavDatabase.h"
#include "model/objects/NavObjectManager.h"
#include "platform/core/Text.h"
#include "platform/widgets/Cursors.h"
#include "platform/widgets/Document.h"
#include "platform/widgets/View.h"

#include <memory>

#include <QCloseEvent>
#include <QWidget>

namespace {

constexpr const char* kSavingMessage = "Saving Information to Database";
constexpr double kSavingSecondsPerItem = 0.25;
constexpr int kSavingRefreshEvery = 10;

// "show,left,top,right,bottom": signed decimal, 0 written as 0.
std::string PlacementText(int first, const pf::Rect& r)
{
    return pf::Format("%d,%d,%d,%d,%d", first, r.left, r.top, r.right, r.bottom);
}

// A top-level window's rectangle when it is neither maximised nor minimised, in screen
// coordinates without the window manager's frame; right and bottom exclusive.
pf::Rect NormalRect(const QWidget& window)
{
    const QRect g = window.isMaximized() || window.isMinimized() || window.isFullScreen()
                        ? window.normalGeometry()
                        : window.geometry();
    const QRect r = g.isValid() ? g : window.geometry();
    return {r.left(), r.top(), r.left() + r.width(), r.top() + r.height()};
}

} // namespace

void CMainFrame::OnClose(QCloseEvent* event)
{
    if (m_windowDestroyed) {
        event->accept();
        return;
    }
    // The windows close after the save: what is being drawn in them ends first, as their
    // closing ends it.
    for (pf::Document* document : theApp.m_openDocuments.Documents())
        if (auto* view = dynamic_cast<IAppChartView*>(document->FirstView()))
            view->EndToolAsEscape();
    {
        pf::WaitCursor wait;
        // Over the main window while it is shown; the dialog stays hidden otherwise and
        // the save goes on without it.
        auto progress = std::make_unique<CProgressDlg>();
        progress->CreateModeless(this);
        const int count = g_pNavObjects ? int(g_pNavObjects->ObjectCount()) : 0;
        progress->SetStep(1);
        progress->SetRange(0, count);
        progress->m_position = 0;
        progress->m_secondsPerItem = kSavingSecondsPerItem;
        progress->m_refreshEvery = kSavingRefreshEvery;
        progress->m_stepsToRefresh = 1;
        progress->SetItemText(CProgressDlg::kIdItemsLeft, pf::Format("%d", count));
        progress->SetItemText(CProgressDlg::kIdMessage, kSavingMessage);
        if (g_pNavObjects)
            g_pNavObjects->m_pProgressDlg = progress.get();
        theApp.SaveState();
        if (g_pNavObjects)
            g_pNavObjects->m_pProgressDlg = nullptr;
    }
    pf::MdiFrame::OnClose(event);
    if (event->isAccepted())
        DestroyWindow();
}

bool CMainFrame::DestroyWindow()
{
    if (m_windowDestroyed)
        return false;
    m_windowDestroyed = true;
    m_timers.Kill(kMainTimerId);
    if (g_pSettings) {
        const pf::MainPlacement main = GetMainPlacement();
        g_pSettings->SetValue(AppSetting::WindowPosition, PlacementText(main.showCmd, main.normal));
        if (m_pPropSheetFrame) {
            SheetToLowerLeftOnce();  // never shown: where the final main window puts it
            const QWidget* sheet = m_pPropSheetFrame->Window();
            g_pSettings->SetValue(AppSetting::PropertySheetPosition,
                                  PlacementText(m_pPropSheetFrame->IsShown() ? 5 : 0,
                                                sheet ? NormalRect(*sheet) : pf::Rect{}));
        }
        g_pSettings->Save();
    }
    // The sheet's pages name objects that the teardown deletes next.
    SetPropertySheetHintReceiver(nullptr);
    m_pPropSheetFrame.reset();
    return true;
}

void CMainFrame::PostNcDestroy()
{
    // From here no broadcast reaches a window, and no worker waits on a box: a worker
    // asking for one, or waiting for its answer, gets the Escape answer at once.
    SetHintBroadcastShutdown(true);
    SetMessageBoxShutdown(true);
    if (g_pUnits)
        g_pUnits->WriteCode();
    if (g_pSettings)
        g_pSettings->Save();
    // The boat goes first: g_pBoat is cleared and its threads are stopped and joined.
    DeleteNavObjectManager();
    CloseNavDatabase();
    // The workers read the units without a lock: they go once the threads are joined.
    delete g_pUnits;
    g_pUnits = nullptr;
}
