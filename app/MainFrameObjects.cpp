// The main frame's commands of the object dialogs: Locate with no chart view, and the
// View menu's four Select dialogs.
#include "app/MainFrame.h"

#include "app/objects/LocateDlg.h"
#include "app/objects/ObjectDialogLinks.h"
#include "app/objects/SelectVisibleDlg.h"
#include "platform/widgets/CommandTarget.h"

namespace {

// The Select dialog's title for each View command, in command order.
constexpr const char* kSelectTitles[] = {"Routes", "Marks and Annotations", "Boundaries", "Tracks"};

} // namespace

bool CMainFrame::OnObjectCommand(std::uint32_t id, pf::CommandCall& call)
{
    static const pf::CommandMap<CMainFrame> map{
        pf::Command(ID_TOOLS_LOCATE, &CMainFrame::OnLocate),
        pf::CommandRange(ID_VIEW_ROUTES, ID_VIEW_TRACKS, &CMainFrame::OnSelectVisible),
    };
    return map.Route(*this, id, call);
}

void CMainFrame::OnLocate()
{
    CLocateDlg dlg(this);
    dlg.DoModal();
}

void CMainFrame::OnSelectVisible(std::uint32_t id)
{
    if (id < ID_VIEW_ROUTES || id > ID_VIEW_TRACKS)
        return;
    CSelectVisibleDlg dlg(kSelectTitles[id - ID_VIEW_ROUTES], this);
    dlg.DoModal();
}
