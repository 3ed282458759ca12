#include "planbook/PlanBookLinks.h"

#include "platform/widgets/Dialog.h"

namespace {

constexpr std::uint32_t kLocateDialog = 220;

PlanBookLinks& Links()
{
    static PlanBookLinks links;
    return links;
}

} // namespace

void SetPlanBookLinks(PlanBookLinks links)
{
    Links() = std::move(links);
}

const PlanBookLinks& GetPlanBookLinks()
{
    return Links();
}

void RunPlanBookLocate(QWidget* parent)
{
    if (const PlanBookLinks& links = Links(); links.runLocateDialog) {
        links.runLocateDialog(parent);
        return;
    }
    pf::Dialog dialog(kLocateDialog, parent);
    dialog.DoModal();
}
