#include "console/TimeSpinDlg.h"

#include "platform/widgets/UpDown.h"

CTimeSpinDlg::CTimeSpinDlg(QWidget* parent) : CDataDialog(kDialogId, parent) {}

std::int64_t CTimeSpinDlg::TotalSeconds() const
{
    return std::int64_t(m_seconds) + std::int64_t(m_hours) * 3600 + std::int64_t(m_minutes) * 60;
}

bool CTimeSpinDlg::OnInitDialog()
{
    const bool result = CDataDialog::OnInitDialog();
    struct Range {
        int id, lo, hi;
    };
    for (const Range& r : {Range{IDC_HOURS_SPIN, 0, 23}, Range{IDC_MINUTES_SPIN, 0, 59}, Range{IDC_SECONDS_SPIN, 0, 59}})
        if (auto* spin = ItemAs<pf::UpDown>(r.id))
            spin->SetRange(r.lo, r.hi);
    return result;
}

void CTimeSpinDlg::DoDataExchange(DataExchange& dx)
{
    CDataDialog::DoDataExchange(dx);
    // Hours have no range: past the spin's 23 is a count-down of more than a day; a total
    // below 0 is a count-down with no time left (the pane shows 00:00:00 and stops).
    dx.Int(IDC_HOURS, m_hours);
    dx.IntRange(IDC_MINUTES, m_minutes, 0, 59);
    dx.IntRange(IDC_SECONDS, m_seconds, 0, 59);
}
