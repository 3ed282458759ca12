#pragma once
// An object's Description page: its free text in one multi-line edit. The refresh
// replaces the text only while the user is not typing in it; leaving the field stores the
// whole text. GUI thread.
#include "sheets/pages/NavPropertyPage.h"

#include <cstdint>

class CMultiLineEdit;

class CNODescription : public CNavPropertyPage {
    Q_OBJECT
public:
    static constexpr std::uint32_t kResourceId = 159;
    static constexpr int kIdText = 1116;

    CNODescription() : CNavPropertyPage(kResourceId, "Description") {}

    void UpdateFields(bool checkLiveness);

    CMultiLineEdit* TextEdit() const;

protected:
    bool OnInitDialog() override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void OnTextLost();

    CNavObjRef m_typedFor;  // the object shown when the field took the focus

};
