// The main frame's three toolbars: made into the console's bars, their sizes, and the
// Toolbars command.
#include "app/MainFrame.h"

#include "model/core/AppSettings.h"
#include "platform/widgets/ToolBar.h"

namespace {

struct ToolbarRow {
    const char* title;
    std::uint32_t bitmap;  // the small strip; the table names the large one
    AppSetting sizeSetting;
};

// System, Object Manipulation, Chart Manipulation: the console's slot order.
constexpr std::array<ToolbarRow, kConsoleToolbarCount> kToolbars{{
    {"System", 100, AppSetting::MainToolbarSize},
    {"Object Manipulation", 234, AppSetting::NavObjToolbarSize},
    {"Chart Manipulation", 235, AppSetting::ChartToolbarSize},
}};

// Small buttons after a size change are a pixel wider than the toolbar's own default.
constexpr QSize kResizedSmallButton{24, 22};

bool IsLarge(AppSetting id)
{
    return g_pSettings && g_pSettings->IsOn(id);
}

} // namespace

bool CMainFrame::CreateToolBars(int& next)
{
    if (!m_pConsole)
        return false;
    ConsoleToolbarSlots& bars = m_pConsole->Toolbars();
    for (QPointer<pf::ToolBar>& bar : bars) {
        delete bar.data();
        bar = nullptr;
    }
    for (std::size_t i = 0; i < kToolbars.size(); ++i) {
        const ToolbarRow& row = kToolbars[i];
        std::uint32_t barId = kSystemToolbarId;
        if (i > 0)
            barId = kFirstFreeControlBarId - std::uint32_t(next++);
        pf::ToolBar* bar =
            CreateToolBar(QString::fromLatin1(row.title), row.bitmap, barId, IsLarge(row.sizeSetting));
        if (!bar)
            return false;  // the rest stay uncreated, without a message
        bars[i] = bar;
    }
    return true;
}

void CMainFrame::ApplyToolbarSizes()
{
    if (!m_pConsole)
        return;
    ConsoleToolbarSlots& bars = m_pConsole->Toolbars();
    for (std::size_t i = 0; i < kToolbars.size(); ++i)
        if (pf::ToolBar* bar = bars[i].data())
            bar->SetLarge(IsLarge(kToolbars[i].sizeSetting), kResizedSmallButton);
}

void CMainFrame::DoToolbarsDialog()
{
    if (!m_pConsole)
        return;
    ConsoleToolbarSlots& bars = m_pConsole->Toolbars();
    ToolbarSelection selection;
    for (std::size_t i = 0; i < kToolbars.size(); ++i) {
        selection.visible[i] = bars[i] && !bars[i]->isHidden();
        selection.small[i] = !IsLarge(kToolbars[i].sizeSetting);
    }
    if (!RunToolbarSelectionDialog(selection))
        return;
    if (g_pSettings) {
        for (std::size_t i = 0; i < kToolbars.size(); ++i)
            g_pSettings->SetValue(kToolbars[i].sizeSetting, selection.small[i] ? "S" : "L");
        g_pSettings->Save();
    }
    ApplyToolbarSizes();
    // A floating toolbar is its own window: showing or hiding the bar shows or hides it.
    for (std::size_t i = 0; i < kToolbars.size(); ++i)
        if (pf::ToolBar* bar = bars[i].data())
            bar->setVisible(selection.visible[i]);
}
