#pragma once
// The modal dialogs that set an alarm's sound and, for three of them, its limit: the
// arrival radius (the boat's default for new marks; marks that exist keep their own), the
// largest cross-track error and the smallest depth. One dialog over a five-row table; the
// five classes only choose their row. The opener sets m_vessel and runs it modally; the
// boat's fields change on OK only. The alarm and arrival threads read the fields (atomic)
// on their next pass. GUI thread.
#include "model/vessel/AlarmSignals.h"
#include "platform/widgets/Dialog.h"

#include <atomic>
#include <cstdint>
#include <string>

class CNavVesselBase;

// The limits of the value dialogs, in the display unit.
inline constexpr double kAlarmLimitMax = 1000.0;

struct AlarmDialogRow {
    enum class Unit { None, Distance, Depth };
    std::uint32_t dialogId;
    AlarmIndex alarm;
    std::atomic<float> CNavVesselBase::*field;  // internal unit (km, m); null: sound only
    Unit unit;
    int editId, labelId;  // 0 for the sound-only dialogs
    double lowest;        // display units
};

// The row of an alarm, or of a dialog id (null when none has it).
const AlarmDialogRow& AlarmDialogRowOf(AlarmIndex alarm);
const AlarmDialogRow* AlarmDialogRowOfDialog(std::uint32_t dialogId);

// What OK makes of the typed text, in the display unit: its first 31 characters read as
// a leading number (0 when there is none, also for "nan" and "inf"), then brought into
// [row.lowest, kAlarmLimitMax].
double AlarmLimitFromText(const AlarmDialogRow& row, const std::string& text);

class CAlarmSettingsDlg : public pf::Dialog {
    Q_OBJECT
public:
    CAlarmSettingsDlg(const AlarmDialogRow& row, QWidget* parent);

    const AlarmDialogRow& Row() const { return m_row; }

    CNavVesselBase* m_vessel = nullptr;  // not owned
    int m_soundMode = 0;                 // AlarmSoundMode

protected:
    bool OnInitDialog() override;
    void OnOK() override;
    // The three sound radios.
    void OnCommand(int id) override;

private:
    const AlarmDialogRow& m_row;
};

class CArrivalAlarmSettingsDlg : public CAlarmSettingsDlg {
    Q_OBJECT
public:
    explicit CArrivalAlarmSettingsDlg(QWidget* parent = nullptr);
};

class CXteAlarmSettingsDlg : public CAlarmSettingsDlg {
    Q_OBJECT
public:
    explicit CXteAlarmSettingsDlg(QWidget* parent = nullptr);
};

class CDepthAlarmSettingsDlg : public CAlarmSettingsDlg {
    Q_OBJECT
public:
    explicit CDepthAlarmSettingsDlg(QWidget* parent = nullptr);
};

class CBoatBoundaryAlarmSettingsDlg : public CAlarmSettingsDlg {
    Q_OBJECT
public:
    explicit CBoatBoundaryAlarmSettingsDlg(QWidget* parent = nullptr);
};

class CPredictorBoundaryAlarmSettingsDlg : public CAlarmSettingsDlg {
    Q_OBJECT
public:
    explicit CPredictorBoundaryAlarmSettingsDlg(QWidget* parent = nullptr);
};

// Runs the dialog of the alarm modally for the boat (the answer is of no use to openers).
void RunAlarmSettingsDialog(AlarmIndex alarm, CNavVesselBase* vessel, QWidget* parent = nullptr);
