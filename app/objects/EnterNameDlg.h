#pragma once
// The name of a newly built object (dialog 237). The caller sets the kind ("Route") and
// the proposed name, runs it modally and on OK reads m_name. GUI thread.
#include "platform/widgets/Dialog.h"

#include <string>

class CEnterNameDlg : public pf::Dialog {
    Q_OBJECT
public:
    explicit CEnterNameDlg(QWidget* parent = nullptr);

    std::string m_kind;         // 1503
    std::string m_name;         // edit 1502
    bool m_dontPrompt = false;  // check box 1552

protected:
    bool OnInitDialog() override;
    // Takes the name; with the box checked, PromptForNameOfNewObject := "F", saved.
    void OnOK() override;
};
