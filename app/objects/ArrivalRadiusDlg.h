#pragma once
// The arrival circle radius of one mark (dialog 275), edited in the display unit of
// distances. GUI thread.
#include "platform/widgets/Dialog.h"

#include <optional>
#include <string_view>

class CNavMarkBase;

// The radius in km that the edit's text gives (its first 20 characters read as a number,
// C locale; no number reads 0): none unless above 0; a value above 99999.9 becomes 1.
std::optional<double> ArrivalRadiusFromText(std::string_view text);

class CArrivalRadiusDlg : public pf::Dialog {
    Q_OBJECT
public:
    explicit CArrivalRadiusDlg(QWidget* parent = nullptr);

    CNavMarkBase* m_pMark = nullptr;  // set by the caller

protected:
    bool OnInitDialog() override;
    // Stores the radius, or warns and keeps the dialog open.
    void OnOK() override;
};
