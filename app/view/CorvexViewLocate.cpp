// The chart view as the Locate dialog sees it.
#include "app/view/CorvexView.h"

void CCorvexView::SetSelection(CNavObject* object)
{
    m_selection = object;
}

void CCorvexView::InvalidateNow(const pf::Rect& rect)
{
    InvalidateObjectRect(&rect);
    UpdateWindowNow();
}
