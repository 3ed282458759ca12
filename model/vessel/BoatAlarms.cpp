/*
 * Holds the latest unreported crossings, with a line slot and a circle slot for each of two
 * alarms. Set overwrites a slot, Peek copies one out and the Take methods empty it, all under one
 * mutex. Alarms without slots are ignored by Set and give nothing elsewhere.
 */
#include "model/vessel/BoatAlarms.h"

const std::array<const char*, kAlarmCount> g_alarmWavNames = {"BBOUND.WAV", "PBOUND.WAV", "WDEPTH.WAV",
                                                              "WPARRIVE.WAV", "XTE.WAV"};

// Takes no lock itself: callers hold m_mutex for as long as they use the returned pointer.
CPendingAlarmObjects::Slots* CPendingAlarmObjects::SlotsOf(int alarm)
{
    return alarm == ALARM_BOUNDARY ? &m_boundary : alarm == ALARM_PREDICTOR ? &m_predictor : nullptr;
}

const CPendingAlarmObjects::Slots* CPendingAlarmObjects::SlotsOf(int alarm) const
{
    return alarm == ALARM_BOUNDARY ? &m_boundary : alarm == ALARM_PREDICTOR ? &m_predictor : nullptr;
}

void CPendingAlarmObjects::Set(int alarm, const AlarmObjectInfo& object)
{
    std::scoped_lock lock(m_mutex);
    // Both circle kinds share one slot, so a CircleOutside replaces a waiting CircleInside.
    if (Slots* s = SlotsOf(alarm))
        (object.kind == AlarmObjectKind::Boundary ? s->line : s->circle) = object;
}

std::optional<AlarmObjectInfo> CPendingAlarmObjects::Peek(int alarm) const
{
    std::scoped_lock lock(m_mutex);
    const Slots* s = SlotsOf(alarm);
    if (!s)
        return std::nullopt;
    return s->line ? s->line : s->circle;
}

std::optional<AlarmObjectInfo> CPendingAlarmObjects::TakeLine(int alarm)
{
    std::scoped_lock lock(m_mutex);
    Slots* s = SlotsOf(alarm);
    if (!s)
        return std::nullopt;
    std::optional<AlarmObjectInfo> taken;
    // Swapping with an empty optional reads and empties the slot in one locked step, so a crossing
    // set afterwards waits for the next take.
    taken.swap(s->line);
    return taken;
}

std::optional<AlarmObjectInfo> CPendingAlarmObjects::TakeCircle(int alarm)
{
    std::scoped_lock lock(m_mutex);
    Slots* s = SlotsOf(alarm);
    if (!s)
        return std::nullopt;
    std::optional<AlarmObjectInfo> taken;
    taken.swap(s->circle);
    return taken;
}

void CPendingAlarmObjects::Clear()
{
    std::scoped_lock lock(m_mutex);
    m_boundary = {};
    m_predictor = {};
}
