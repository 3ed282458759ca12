/*
 * Keeps one process-wide set of replaceable dialog links and runs Locate through its link when
 * that is filled, otherwise through a modal CLocateDlg created on the spot.
 */
#include "planbook/PlanBookLinks.h"

#include "app/objects/LocateDlg.h"

namespace {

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
    CLocateDlg dialog(parent);  // no chart view: the dialog finds or opens one
    dialog.DoModal();
}
