#pragma once
// The five alarm signals of the boat: the navigation update, the depth input and the arrival
// watch raise them, the alarm thread waits for any of them. A signal is set or not (a raise
// while it is set changes nothing), so a burst of crossings wakes the alarm thread once; the
// lowest index is taken first. Any thread.
#include <array>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <stop_token>

// The alarms, by index.
enum AlarmIndex : int {
    ALARM_BOUNDARY = 0,
    ALARM_PREDICTOR = 1,
    ALARM_DEPTH = 2,
    ALARM_ARRIVAL = 3,
    ALARM_XTE = 4,
};
inline constexpr int kAlarmCount = 5;

// How an alarm sounds (0 counts as no sound).
enum AlarmSoundMode : int {
    ALARM_SOUND_OFF = 0,
    ALARM_SOUND_NONE = 1,
    ALARM_SOUND_ONCE = 2,
    ALARM_SOUND_CONTINUOUS = 3,
};

class CAlarmSignals {
public:
    void Raise(int index);
    bool IsRaised(int index) const;
    // Takes the lowest raised signal; nothing when none is raised.
    std::optional<int> Take();
    // Waits for a signal and takes it; nothing when a stop is requested first.
    std::optional<int> Wait(std::stop_token stop);
    void Clear();

private:
    std::optional<int> TakeLocked();

    mutable std::mutex m_mutex;
    std::condition_variable_any m_raised;
    std::array<bool, kAlarmCount> m_set{};
};
