#pragma once
// The PlanBook's child frame: fixed size, its client area exactly the sheet. The layer's
// fixed-size frame has no maximise button, no sizing border and no Size or Maximize in
// its system menu; this frame fits itself to the sheet again after every resize that
// reaches it (a restore included). GUI thread only.
#include "platform/widgets/ChildFrame.h"

class CPlanBookView;

class CMDIChildWndPlanBook : public pf::ChildFrame {
    Q_OBJECT
public:
    CMDIChildWndPlanBook();
    ~CMDIChildWndPlanBook() override;

    // The frame's client area becomes the sheet's outer size, the sheet at (0, 0) of the
    // view.
    void FitToSheet();

    CPlanBookView* m_pView = nullptr;  // not owned; set by the view's initial update

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    bool m_fitting = false;
};
