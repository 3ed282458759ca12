/*
 * Edits one alarm's sound mode and, where its table row has a field, its limit.
 * RunAlarmSettingsDialog picks the class and hands over the boat, OnInitDialog fills the controls
 * from it, and radio clicks change only m_soundMode. OnOK then writes the mode and the limit back,
 * converting from the display unit to the internal one. Without a boat the dialog still opens, but
 * OK just closes it.
 */
#include "sheets/pages/AlarmSettingsDlg.h"

#include "model/core/UnitSettings.h"
#include "model/vessel/NavVesselBase.h"
#include "platform/core/Text.h"
#include "platform/widgets/CommandIds.h"

#include <QAbstractButton>
#include <QButtonGroup>
#include <QLineEdit>

#include <algorithm>
#include <cmath>
#include <memory>

namespace {

constexpr int kIdNoSound = 1255;
constexpr int kIdSoundOnce = 1256;
constexpr int kIdSoundContinuous = 1257;
// How much of the typed text counts.
constexpr std::size_t kMaxValueChars = 31;

using Unit = AlarmDialogRow::Unit;

// Indexed by AlarmIndex. The depth dialog takes 0.001 display units as its smallest
// limit, for the comparison and the value alike.
const AlarmDialogRow kRows[kAlarmCount] = {
    {189, ALARM_BOUNDARY, nullptr, Unit::None, 0, 0, 0.0},
    {190, ALARM_PREDICTOR, nullptr, Unit::None, 0, 0, 0.0},
    {187, ALARM_DEPTH, &CNavVesselBase::m_minDepth, Unit::Depth, 1260, 1301, 0.001},
    {185, ALARM_ARRIVAL, &CNavVesselBase::m_arrivalRadius, Unit::Distance, 1258,
     1302, 0.001},
    {186, ALARM_XTE, &CNavVesselBase::m_maxXte, Unit::Distance, 1259, 1303,
     0.0001},
};

// The index is loaded once, so the value tested is the value returned even if another thread
// changes the unit in between. Anything outside 0 to 2 counts as metric, which bounds the index
// used by UnitName.
int UnitIndex(const std::atomic<int>& unit)
{
    const int u = unit.load();
    return u >= 0 && u < 3 ? u : UNIT_METRIC;
}

// Without a units object values are shown in the internal units.
const char* UnitName(Unit unit)
{
    if (unit == Unit::Depth)
        return g_depthUnitNames[g_pUnits ? UnitIndex(g_pUnits->m_depthUnit) : UNIT_METRIC];
    return g_distanceUnitNames[g_pUnits ? UnitIndex(g_pUnits->m_distanceUnit) : UNIT_METRIC];
}

// Any unit other than Depth is treated as a distance. Callers convert only for rows with a field,
// and none of those has Unit::None.
double ToDisplay(Unit unit, double internal)
{
    if (!g_pUnits)
        return internal;
    return unit == Unit::Depth ? g_pUnits->DepthFromMeters(internal) : g_pUnits->DistanceFromKm(internal);
}

double ToInternal(Unit unit, double display)
{
    if (!g_pUnits)
        return display;
    return unit == Unit::Depth ? g_pUnits->DepthToMeters(display) : g_pUnits->DistanceToKm(display);
}

} // namespace

const AlarmDialogRow& AlarmDialogRowOf(AlarmIndex alarm)
{
    // An alarm outside the table gets the nearest row: a negative one the first, one that is too
    // large the last.
    return kRows[std::clamp(int(alarm), 0, kAlarmCount - 1)];
}

const AlarmDialogRow* AlarmDialogRowOfDialog(std::uint32_t dialogId)
{
    for (const AlarmDialogRow& row : kRows)
        if (row.dialogId == dialogId)
            return &row;
    return nullptr;
}

double AlarmLimitFromText(const AlarmDialogRow& row, const std::string& text)
{
    const std::string_view head = std::string_view(text).substr(0, kMaxValueChars);
    double value = pf::AtoF(head);
    // The finite test is needed because NaN compares false with both bounds and would pass through
    // unchanged. In the depth row "0" becomes 0.001 and "5000" becomes 1000.
    if (!std::isfinite(value) || value < row.lowest)
        value = row.lowest;
    if (value > kAlarmLimitMax)
        value = kAlarmLimitMax;
    return value;
}

// The row is held by reference and must outlive the dialog; those from AlarmDialogRowOf are
// static.
CAlarmSettingsDlg::CAlarmSettingsDlg(const AlarmDialogRow& row, QWidget* parent)
    : pf::Dialog(row.dialogId, parent), m_row(row)
{
}

bool CAlarmSettingsDlg::OnInitDialog()
{
    // A mode outside 1 to 3 shows no radio checked; the group lets go of all three only
    // while it is not exclusive.
    auto* first = ItemAs<QAbstractButton>(kIdNoSound);
    QButtonGroup* group = first ? first->group() : nullptr;
    const bool exclusive = group && group->exclusive();
    if (group)
        group->setExclusive(false);
    for (int id : {kIdNoSound, kIdSoundOnce, kIdSoundContinuous})
        CheckItem(id, false);
    if (m_vessel) {
        // The mode is kept even when no radio matches it, so OK without a click writes the same
        // number back.
        m_soundMode = m_vessel->m_alarmSound[std::size_t(m_row.alarm)].load();
        switch (m_soundMode) {
        case ALARM_SOUND_NONE: CheckItem(kIdNoSound, true); break;
        case ALARM_SOUND_ONCE: CheckItem(kIdSoundOnce, true); break;
        case ALARM_SOUND_CONTINUOUS: CheckItem(kIdSoundContinuous, true); break;
        default: break;
        }
    }
    // The group's own setting returns only after the radios are set, so the clearing above is not
    // blocked.
    if (group)
        group->setExclusive(exclusive);

    if (m_row.field) {
        SetItemText(m_row.labelId, UnitName(m_row.unit));
        if (m_vessel) {
            const double value = ToDisplay(m_row.unit, double((m_vessel->*m_row.field).load()));
            // Four decimals are enough to show the smallest cross-track limit, 0.0001. OK parses
            // this text again, so what it stores is the number as shown here.
            SetItemText(m_row.editId, pf::Format("%.4f", value));
        }
    }
    return true;
}

void CAlarmSettingsDlg::OnCommand(int id)
{
    switch (id) {
    case kIdNoSound: m_soundMode = ALARM_SOUND_NONE; break;
    case kIdSoundOnce: m_soundMode = ALARM_SOUND_ONCE; break;
    case kIdSoundContinuous: m_soundMode = ALARM_SOUND_CONTINUOUS; break;
    default: break;
    }
}

void CAlarmSettingsDlg::OnOK()
{
    if (m_vessel) {
        m_vessel->m_alarmSound[std::size_t(m_row.alarm)] = m_soundMode;
        if (m_row.field) {
            // The bounds are applied before the conversion, so the cap of 1000 is in the unit the
            // user sees, not in metres or kilometres.
            const double display = AlarmLimitFromText(m_row, GetItemText(m_row.editId));
            (m_vessel->*m_row.field) = float(ToInternal(m_row.unit, display));
        }
    }
    EndDialog(pf::kIdOk);
}

CArrivalAlarmSettingsDlg::CArrivalAlarmSettingsDlg(QWidget* parent)
    : CAlarmSettingsDlg(AlarmDialogRowOf(ALARM_ARRIVAL), parent)
{
}

CXteAlarmSettingsDlg::CXteAlarmSettingsDlg(QWidget* parent) : CAlarmSettingsDlg(AlarmDialogRowOf(ALARM_XTE), parent)
{
}

CDepthAlarmSettingsDlg::CDepthAlarmSettingsDlg(QWidget* parent)
    : CAlarmSettingsDlg(AlarmDialogRowOf(ALARM_DEPTH), parent)
{
}

CBoatBoundaryAlarmSettingsDlg::CBoatBoundaryAlarmSettingsDlg(QWidget* parent)
    : CAlarmSettingsDlg(AlarmDialogRowOf(ALARM_BOUNDARY), parent)
{
}

CPredictorBoundaryAlarmSettingsDlg::CPredictorBoundaryAlarmSettingsDlg(QWidget* parent)
    : CAlarmSettingsDlg(AlarmDialogRowOf(ALARM_PREDICTOR), parent)
{
}

void RunAlarmSettingsDialog(AlarmIndex alarm, CNavVesselBase* vessel, QWidget* parent)
{
    std::unique_ptr<CAlarmSettingsDlg> dialog;
    switch (alarm) {
    case ALARM_ARRIVAL: dialog = std::make_unique<CArrivalAlarmSettingsDlg>(parent); break;
    case ALARM_XTE: dialog = std::make_unique<CXteAlarmSettingsDlg>(parent); break;
    case ALARM_DEPTH: dialog = std::make_unique<CDepthAlarmSettingsDlg>(parent); break;
    case ALARM_BOUNDARY: dialog = std::make_unique<CBoatBoundaryAlarmSettingsDlg>(parent); break;
    case ALARM_PREDICTOR: dialog = std::make_unique<CPredictorBoundaryAlarmSettingsDlg>(parent); break;
    }
    // A value that matches no case leaves the pointer null, and no dialog opens.
    if (!dialog)
        return;
    // OnInitDialog reads the boat to fill the controls, so it must be set before the dialog runs.
    dialog->m_vessel = vessel;
    dialog->DoModal();
}
