/*
 * Measures the sheet's outer size and gives the frame's client area and the view that same size.
 */
#include "planbook/MDIChildWndPlanBook.h"

#include "planbook/PSPlanBook.h"
#include "planbook/PlanBookView.h"

#include <QResizeEvent>

CMDIChildWndPlanBook::CMDIChildWndPlanBook() : pf::ChildFrame(pf::ChildFrame::Sizing::Fixed) {}

CMDIChildWndPlanBook::~CMDIChildWndPlanBook() = default;

void CMDIChildWndPlanBook::FitToSheet()
{
    // Fitting can resize the frame and so come back here through resizeEvent; m_fitting ends that
    // recursion at the first nested call.
    if (!m_pView || !m_pView->m_pSheet || m_fitting)
        return;
    m_fitting = true;
    CPSPlanBook& sheet = *m_pView->m_pSheet;
    const QSize size = sheet.frameGeometry().size();
    FitToClientSize(size);
    sheet.move(0, 0);
    if (m_pView->size() != size)
        m_pView->resize(size);
    m_fitting = false;
}

void CMDIChildWndPlanBook::resizeEvent(QResizeEvent* event)
{
    pf::ChildFrame::resizeEvent(event);
    if (m_pView)
        FitToSheet();
}
