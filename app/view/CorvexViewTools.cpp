// The chart view: the tools: what a click creates.
#include "app/view/CorvexView.h"

bool CCorvexView::RouteToolCommands(std::uint32_t, pf::CommandCall&)
{
    return false;
}

void CCorvexView::OnToolPointer()
{
}
