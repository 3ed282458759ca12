// The alarm thread's work for one raised signal: the sound and the message of the alarm,
// within its repeat limit. A message box waits on this thread for the user (shown by the
// GUI thread); while it is open no other alarm is shown, and a signal raised meanwhile
// keeps one pending wake-up.
#include "model/vessel/NavVesselBase.h"

#include "model/core/ErrorReport.h"
#include "model/core/MessageBox.h"
#include "model/core/UnitSettings.h"
#include "platform/core/Text.h"

namespace {

// Number and unit name fall back together, so without unit settings the kilometres are shown
// unconverted under the metric name.
std::string DistanceText(double km)
{
    const CUnitSettings* units = g_pUnits;
    return pf::Format("%3.2lf %s", units ? units->DistanceFromKm(km) : km,
                      units ? units->DistanceUnitName() : g_distanceUnitNames[UNIT_METRIC]);
}

std::string DepthText(double m)
{
    const CUnitSettings* units = g_pUnits;
    return pf::Format("%3.2lf %s", units ? units->DepthFromMeters(m) : m,
                      units ? units->DepthUnitName() : g_depthUnitNames[UNIT_METRIC]);
}

} // namespace

// Handles one wake-up for the given alarm: check that there is something to report and that the
// repeat limit allows it, start the sound, show the box, then stop the sound and set the stamp.
// The box blocks until the user answers, so the repeat time runs from the answer and not from the
// moment the alarm appeared; stamping earlier could bring the next box up right after a long wait.
void CNavVesselBase::AlarmStep(int alarm)
{
    auto sound = [this](int index) {
        m_currentAlarm = index;
        PlayAlarmSound(m_alarmSound[std::size_t(index)]);
    };

    switch (alarm) {
    case ALARM_BOUNDARY:
    case ALARM_PREDICTOR: {
        // A boundary line crossing is reported at once; a circle at most once in 30 s
        // (the boat and its predictor share the limit).
        std::optional<AlarmObjectInfo> object = m_alarmObjects.TakeLine(alarm);
        // Lines are looked for first because they bypass the repeat limit. A circle is taken
        // before the limit is tested, and one that is refused is not put back here. With neither
        // present the wake-up ends silently.
        if (!object) {
            object = m_alarmObjects.TakeCircle(alarm);
            if (!object)
                return;
            if (!CAlarmStamps::Allows(m_alarmStamps.boundary, SteadyMs(), CAlarmStamps::kCircleRepeatMs))
                return;
        }
        sound(alarm);
        BringMainWindowToTopOnAlarm();
        const char* name = object->name.c_str();
        // Tested before the object's kind, so a predictor crossing gets the same text for a line
        // and for a circle; the kind matters only for the vessel itself.
        if (alarm == ALARM_PREDICTOR) {
            FormattedMessageBox("Predictor Crossed Boundary", MB_OK,
                                "The predictor line has crossed the boundary named %s", name);
        } else if (object->kind == AlarmObjectKind::Boundary) {
            FormattedMessageBox("Vessel Crossed Boundary", MB_OK | MB_ICONEXCLAMATION,
                                "The vessel has crossed the boundary named %s", name);
        } else if (object->kind == AlarmObjectKind::CircleOutside) {
            FormattedMessageBox("Inside Off Limits", MB_OK | MB_ICONEXCLAMATION,
                                "The boat has gone outside of the boundary circle named %s. This alarm will appear "
                                "every 30 seconds as long as the boat is outside of a \"Outside Off Limits\" "
                                "boundary circle.",
                                name);
        } else {
            FormattedMessageBox("Inside Off Limits", MB_OK | MB_ICONEXCLAMATION,
                                "The boat has gone inside of the boundary circle named %s. This alarm will appear "
                                "every 30 seconds as long as the boat is within a \"Inside Off Limits\" boundary "
                                "circle.",
                                name);
        }
        PlayAlarmSound(ALARM_SOUND_OFF);
        // Set after a line crossing too, so a circle alarm is also held back for the repeat time
        // after a line was reported.
        m_alarmStamps.boundary = SteadyMs();
        return;
    }
    case ALARM_DEPTH: {
        // Copied once, so the test and the message use the same depth even if RaiseDepthAlarm
        // stores a new one meanwhile. -1.0 marks that no depth is waiting; it is stored as that
        // exact value below, so comparing with == works.
        const double depth = m_alarmDepth;
        if (depth == -1.0 || !CAlarmStamps::Allows(m_alarmStamps.depth, SteadyMs(), CAlarmStamps::kDepthRepeatMs))
            return;
        sound(ALARM_DEPTH);
        BringMainWindowToTopOnAlarm();
        FormattedMessageBox("Water Depth Alarm", MB_OK,
                            "The water depth below the transducer is %s. The minimum acceptable depth is %s.\n\n"
                            "To disable this alarm or change the minimum acceptable depth, use the vessel's Alarm "
                            "property page (accessible by clicking on the vessel with the right mouse button).\n\n"
                            "This message will pop up every 60 seconds as long as the Depth is less than the the "
                            "current minimum value.",
                            DepthText(depth).c_str(), DepthText(m_minDepth.load()).c_str());
        m_alarmStamps.depth = SteadyMs();
        PlayAlarmSound(ALARM_SOUND_OFF);
        // Cleared only after the box is answered, which also discards a depth stored while it was
        // open. A wake-up left over from that time then ends at the -1.0 test, and the next alarm
        // needs a new RaiseDepthAlarm.
        m_alarmDepth = -1.0;
        return;
    }
    case ALARM_XTE: {
        // ArrivalWatch raises this signal on each pass that finds the error at or above the
        // maximum, so this limit is what keeps the box from returning at once.
        if (!CAlarmStamps::Allows(m_alarmStamps.xte, SteadyMs(), CAlarmStamps::kXteRepeatMs))
            return;
        sound(ALARM_XTE);
        BringMainWindowToTopOnAlarm();
        // The text quotes the maximum as it stands when the box is built, not the measured error,
        // which the signal does not carry.
        FormattedMessageBox("Cross-Track Error Exceeds Specified Maximum", MB_OK,
                            "Cross-Track Error (XTE) has exceeded %s.\n\nTo disable this alarm or change the maximum "
                            "acceptable error value, use the vessel's Alarm property page (accessible by clicking on "
                            "the vessel with the right mouse button).\n\nThis message will pop up every 60 seconds "
                            "as long as the Cross-Track Error exceeds the current maximum value.",
                            DistanceText(m_maxXte.load()).c_str());
        m_alarmStamps.xte = SteadyMs();
        PlayAlarmSound(ALARM_SOUND_OFF);
        return;
    }
    default:
        return; // arrival: the arrival watch sounds its own alarm
    }
}
