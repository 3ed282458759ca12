#pragma once
// The count-down timer's Set... dialog (dialog 273): hours, minutes and seconds, each an
// edit with an up-down control beside it, all three 0 to start with.
#include "sheets/controls/DataExchange.h"

#include <cstdint>

class CTimeSpinDlg : public CDataDialog {
public:
    static constexpr std::uint32_t kDialogId = 273;
    static constexpr int IDC_HOURS = 1545, IDC_HOURS_SPIN = 1827;
    static constexpr int IDC_MINUTES = 1828, IDC_MINUTES_SPIN = 1829;
    static constexpr int IDC_SECONDS = 1830, IDC_SECONDS_SPIN = 1831;

    explicit CTimeSpinDlg(QWidget* parent = nullptr);

    int m_hours = 0;
    int m_minutes = 0;
    int m_seconds = 0;

    // The time the fields give, in seconds.
    std::int64_t TotalSeconds() const;

protected:
    bool OnInitDialog() override;
    void DoDataExchange(DataExchange& dx) override;
};
