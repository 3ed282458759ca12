/*
 * Shows the mark's leg speed, stored in km/h, in the display unit and turns the edited text back
 * into a number when the user confirms.
 */
#include "planbook/LegSpeedDialog.h"

#include "model/core/UnitSettings.h"
#include "model/objects/NavMark.h"
#include "platform/core/Text.h"
#include "platform/widgets/CommandIds.h"

#include <cmath>

#include <QLineEdit>

CLegSpeedDialog::CLegSpeedDialog(CNavMark* mark, QWidget* parent) : pf::Dialog(IDD_LEG_SPEED, parent), m_pMark(mark)
{
}

double CLegSpeedDialog::SpeedFromText(std::string_view text)
{
    const double value = pf::AtoF(text.substr(0, kMaxSpeedChars));
    // Not >= 0 (NaN included) gives 0; an overflowing exponent gives no speed either.
    if (!(value >= 0.0) || !std::isfinite(value))
        return 0.0;
    return value;
}

bool CLegSpeedDialog::OnInitDialog()
{
    pf::Dialog::OnInitDialog();
    const double legSpeedKmh = m_pMark ? m_pMark->m_legSpeed : 0.0;
    // Without unit settings the km/h figure is shown unconverted under the metric unit name, so
    // number and unit still agree.
    const double speed = g_pUnits ? g_pUnits->SpeedFromKmh(legSpeedKmh) : legSpeedKmh;
    const char* unit = g_pUnits ? g_pUnits->SpeedUnitName() : g_speedUnitNames[UNIT_METRIC];
    m_currentText = pf::Format("%.1lf %s", speed, unit) + ".";
    m_unitText = std::string(unit) + ".";
    SetItemText(kIdSpeed, pf::Format("%.1lf", speed));
    SetItemText(kIdCurrent, m_currentText);
    SetItemText(kIdUnit, m_unitText);
    if (QWidget* edit = Item(kIdSpeed))
        edit->setFocus(Qt::OtherFocusReason);
    return false;
}

void CLegSpeedDialog::OnOK()
{
    // Stored before the dialog ends, so the caller finds it ready. Text without a usable number,
    // such as "-3" or "abc", still closes the dialog, with 0.
    m_speed = SpeedFromText(GetItemText(kIdSpeed));
    EndDialog(pf::kIdOk);
}
