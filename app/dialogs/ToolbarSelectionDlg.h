#pragma once
// The data of the Toolbars command: which of the three toolbars show and the size of each.
// The caller sets the six members, runs it modally and reads them back after OK.
// GUI thread only.
#include "platform/widgets/Dialog.h"

#include <cstdint>

class CToolbarSelectionDlg : public pf::Dialog {
    Q_OBJECT
public:
    static constexpr std::uint32_t kResourceId = 174;

    explicit CToolbarSelectionDlg(QWidget* parent = nullptr);

    // Check boxes 1183, 1185, 1182.
    int m_showChart = 0;
    int m_showObject = 0;
    int m_showSystem = 0;
    // The radio pairs 1983/1986, 1989/1991, 1980/1981: 0 large, 1 small, -1 none checked.
    int m_chartSize = -1;
    int m_objectSize = -1;
    int m_systemSize = -1;

protected:
    bool OnInitDialog() override;
    void OnOK() override;

private:
    // To the controls (false) or from them (true).
    void Exchange(bool fromControls);
};
