/*
 * Moves the text between m_text and the edit control: into it on initialisation, and back only on
 * OK, so a cancelled dialog leaves m_text as the caller set it.
 */
#include "app/dialogs/LogEntryDlg.h"

#include "platform/widgets/CommandIds.h"

#include <QPlainTextEdit>

CLogEntryDlg::CLogEntryDlg(QWidget* parent) : pf::Dialog(kResourceId, parent)
{
    // Enter breaks the line; Tab still moves between the controls.
    if (auto* edit = ItemAs<QPlainTextEdit>(kIdText))
        edit->setTabChangesFocus(true);
}

bool CLogEntryDlg::OnInitDialog()
{
    SetItemText(kIdText, m_text);
    if (QWidget* edit = Item(kIdText))
        edit->setFocus();
    return false;
}

void CLogEntryDlg::OnOK()
{
    // Fetched before EndDialog, while the dialog is still running.
    m_text = GetItemText(kIdText);
    EndDialog(pf::kIdOk);
}

std::optional<std::string> RunLogEntryDialog(const std::string& text)
{
    CLogEntryDlg dialog;
    dialog.m_text = text;
    if (dialog.DoModal() != pf::kIdOk)
        return std::nullopt;
    return dialog.m_text;
}
