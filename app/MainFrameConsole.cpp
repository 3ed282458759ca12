// Toggle Console Display and the menu of the dock and toolbar areas.
#include "app/MainFrame.h"

#include "platform/widgets/CommandRouter.h"
#include "platform/widgets/Menus.h"

#include <QAction>
#include <QDockWidget>
#include <QMenu>

namespace {

// The GPS/DR indicator among the console's panes.
constexpr std::size_t kIndicatorPane = 8;
constexpr const char* kConsoleMenuName = "console";

} // namespace

void CMainFrame::OnToggleConsole()
{
    if (!m_pConsole)
        return;
    const bool show = !m_pConsole->ConsoleShown();
    m_pConsole->SetConsoleShown(show);
    const std::vector<QDockWidget*> panes = m_pConsole->Panes();
    // The visibility lives in the pane (and goes into the state file with it), so that a
    // console hidden at the last exit comes back by the same command.
    for (std::size_t i = 0; i < panes.size(); ++i) {
        if (!show) {
            m_pConsole->StorePaneVisibility(i, !panes[i]->isHidden());
            panes[i]->hide();
        } else if (m_pConsole->StoredPaneVisibility(i)) {
            panes[i]->show();
        }
    }
    if (!show)
        return;
    m_pConsole->OnUpdate(HINT_REFRESH_ALL, nullptr);
    if (panes.size() > kIndicatorPane && !panes[kIndicatorPane]->isHidden())
        m_pConsole->SetFixIndicator(m_fixState);
}

void CMainFrame::ReplaceConsole(std::unique_ptr<IConsoleManager> console)
{
    SetConsoleHintReceiver(nullptr);
    m_pConsole.reset();
    m_pConsole = std::move(console);
    SetConsoleHintReceiver(m_pConsole.get());
}

void CMainFrame::OnUpdateToggleConsole(pf::CommandUI& ui)
{
    ui.Enable(true);
}

QMenu* CMainFrame::createPopupMenu()
{
    QMenu* menu = pf::MdiFrame::createPopupMenu();
    if (menu)
        menu->setObjectName(QLatin1String(kConsoleMenuName));
    return menu;
}

void CMainFrame::InitConsoleMenu(QMenu* popup)
{
    if (popup->objectName() != QLatin1String(kConsoleMenuName))
        return;
    const bool shown = m_pConsole && m_pConsole->ConsoleShown();
    for (QAction* action : popup->actions())
        if (pf::MenuCommandId(action) == ID_WINDOW_TOGGLE_CONSOLE)
            action->setText(shown ? QStringLiteral("&Hide Console") : QStringLiteral("&Show Console"));
    // Options opened from this menu open on the Console page.
    m_optionsOnConsolePage = true;
}
