// The chart view: becoming, or no longer being, the current chart window.
#include "app/view/CorvexView.h"

#include "app/MainFrame.h"
#include "app/ShellLinks.h"

#include <utility>

void CCorvexView::OnActivateView(bool activate, pf::View*, pf::View*)
{
    m_active = activate;
    if (!activate) {
        // A chart switch of this view, or one of its boxes, keeps the tool.
        if (m_switchingChart || m_inMessageBox)
            m_switchingChart = false;
        else
            OnToolPointer();
        return;
    }
    m_rbTextLength = -1;
    g_pActiveView = this;
    RebuildZoomMenu();
    if (!m_boatPropertiesShown && !m_keepProperties) {
        m_skipPaletteQuery = true;
        if (IPropertySheetFrame* sheet = g_pMainFrame ? g_pMainFrame->PropertySheetFrame() : nullptr)
            sheet->ShowProperties(m_selection.IsLive() ? m_selection.get() : nullptr, m_chart.get(), false);
        setFocus(Qt::OtherFocusReason);
    }
    m_keepProperties = false;
    if (std::exchange(m_focusAtOpen, false) && !hasFocus())
        setFocus(Qt::OtherFocusReason);
    // Another window under the pointer: its position there.
    FollowCursorInPanes();
}
