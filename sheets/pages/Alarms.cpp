/*
 * Mirrors the boat's alarm switches in check boxes and opens the settings dialog of the alarm
 * whose button is clicked. One table ties box, button and alarm together for both filling and
 * clicks. The boat and the window may arrive in either order; whichever comes second fills the
 * page.
 */
#include "sheets/pages/Alarms.h"

#include "model/vessel/NavVesselBase.h"
#include "sheets/pages/AlarmSettingsDlg.h"

#include <QWidget>

namespace {

struct AlarmRow {
    int check, button;
    AlarmIndex alarm;
};

constexpr AlarmRow kRows[] = {
    {1240, 1241, ALARM_ARRIVAL}, {1242, 1243, ALARM_BOUNDARY}, {1244, 1245, ALARM_PREDICTOR},
    {1246, 1247, ALARM_DEPTH},   {1248, 1249, ALARM_XTE},
};

} // namespace

CAlarms::CAlarms() : pf::PropertyPage(kResourceId) {}

void CAlarms::SetVessel(CNavVesselBase* vessel)
{
    m_vessel = vessel;
    if (m_vessel && HasWindow())
        UpdateFields();
}

bool CAlarms::OnInitDialog()
{
    if (m_vessel)
        UpdateFields();
    return true;
}

void CAlarms::UpdateFields()
{
    if (!m_vessel || !HasWindow())
        return;
    for (const AlarmRow& row : kRows) {
        const bool on = m_vessel->m_alarmOn[std::size_t(row.alarm)].load();
        CheckItem(row.check, on);
        if (QWidget* button = Item(row.button))
            button->setEnabled(on);
    }
}

void CAlarms::OnCommand(int id)
{
    if (!m_vessel)
        return;
    for (const AlarmRow& row : kRows) {
        if (id == row.check) {
            // Stored before UpdateFields, which sets the box from the boat again and would
            // otherwise undo the click.
            m_vessel->m_alarmOn[std::size_t(row.alarm)] = IsChecked(row.check);
            UpdateFields();
            return;
        }
        if (id == row.button) {
            RunAlarmSettingsDialog(row.alarm, m_vessel);
            return;
        }
    }
}
