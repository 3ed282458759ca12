#pragma once
// "Please wait while creating QuickView...": a small modeless window shown over another
// while a QuickView is rendered on the GUI thread. It is shown and painted as it is made
// (no click or timer runs meanwhile) and goes when the object does:
//
//   {
//       CCreatingQuickViewDlg wait(dialog);
//       thumbNail.CreateQuickView(name, record);
//   }
//
// GUI thread only.
#include "platform/widgets/Dialog.h"

#include <cstdint>

class CCreatingQuickViewDlg : public pf::Dialog {
    Q_OBJECT
public:
    static constexpr std::uint32_t kResourceId = 287;

    // Centred over `over` (or over the screen without it), shown and painted at once.
    explicit CCreatingQuickViewDlg(QWidget* over);
    ~CCreatingQuickViewDlg() override;
    CCreatingQuickViewDlg(const CCreatingQuickViewDlg&) = delete;
    CCreatingQuickViewDlg& operator=(const CCreatingQuickViewDlg&) = delete;
};
