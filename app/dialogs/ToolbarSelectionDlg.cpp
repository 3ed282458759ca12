/*
 * One table row per toolbar ties its control ids to the members for its visibility and size, and a
 * single loop over the table moves the values both ways. They go into the controls when the dialog
 * opens and back into the members on OK, before the dialog ends.
 */
#include "app/dialogs/ToolbarSelectionDlg.h"

#include "platform/widgets/CommandIds.h"

#include <QAbstractButton>
#include <QButtonGroup>

namespace {

struct ToolbarRow {
    int check, large, small;
    int CToolbarSelectionDlg::*show;
    int CToolbarSelectionDlg::*size;
};

constexpr ToolbarRow kRows[] = {
    {1183, 1983, 1986, &CToolbarSelectionDlg::m_showChart, &CToolbarSelectionDlg::m_chartSize},
    {1185, 1989, 1991, &CToolbarSelectionDlg::m_showObject, &CToolbarSelectionDlg::m_objectSize},
    {1182, 1980, 1981, &CToolbarSelectionDlg::m_showSystem, &CToolbarSelectionDlg::m_systemSize},
};

} // namespace

CToolbarSelectionDlg::CToolbarSelectionDlg(QWidget* parent) : pf::Dialog(kResourceId, parent) {}

bool CToolbarSelectionDlg::OnInitDialog()
{
    Exchange(false);
    return true;
}

void CToolbarSelectionDlg::OnOK()
{
    Exchange(true);
    EndDialog(pf::kIdOk);
}

void CToolbarSelectionDlg::Exchange(bool fromControls)
{
    for (const ToolbarRow& row : kRows) {
        if (fromControls) {
            this->*row.show = IsChecked(row.check) ? 1 : 0;
            // Large is tested first. With neither button checked the size reads -1, so a pair that
            // opened unset and was not touched returns unset.
            this->*row.size = IsChecked(row.large) ? 0 : IsChecked(row.small) ? 1 : -1;
            continue;
        }
        CheckItem(row.check, this->*row.show != 0);
        const int size = this->*row.size;
        // An exclusive group keeps one button checked; -1 unchecks both.
        auto* large = ItemAs<QAbstractButton>(row.large);
        QButtonGroup* group = large ? large->group() : nullptr;
        const bool exclusive = group && group->exclusive();
        if (group)
            group->setExclusive(false);
        // A size other than 0 or 1 matches neither test, which clears both buttons.
        CheckItem(row.large, size == 0);
        CheckItem(row.small, size == 1);
        // Put back only after both buttons are set, so that the user's clicks follow the group's
        // own rule again.
        if (group)
            group->setExclusive(exclusive);
    }
}
