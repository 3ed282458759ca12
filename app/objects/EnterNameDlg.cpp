/*
 * Offers the proposed name fully selected, so that typing replaces it, and takes the edit's text
 * and the box on OK.
 */
#include "app/objects/EnterNameDlg.h"

#include "model/core/AppSettings.h"

#include <QLineEdit>

namespace {

constexpr int kKindId = 1503;
constexpr int kNameId = 1502;
constexpr int kDontPromptId = 1552;

} // namespace

CEnterNameDlg::CEnterNameDlg(QWidget* parent) : pf::Dialog(237, parent) {}

bool CEnterNameDlg::OnInitDialog()
{
    SetItemText(kKindId, m_kind);
    SetItemText(kNameId, m_name);
    CheckItem(kDontPromptId, m_dontPrompt);
    if (auto* edit = ItemAs<QLineEdit>(kNameId)) {
        edit->selectAll();
        edit->setFocus();
    }
    return false;
}

void CEnterNameDlg::OnOK()
{
    // Taken as it stands: an empty text is accepted too.
    m_name = GetItemText(kNameId);
    m_dontPrompt = IsChecked(kDontPromptId);
    EndDialog(1);
    // Reached only through OK, so a cancelled dialog leaves the setting alone even with the box
    // checked.
    if (m_dontPrompt && g_pSettings) {
        g_pSettings->SetValue(AppSetting::PromptForNameOfNewObject, "F");
        g_pSettings->Save();
    }
}
