#pragma once
// What the boat's alarms keep between the navigation update that raises them and the alarm
// thread that reports them: the objects that were crossed, the depth that raised the depth
// alarm, and the times of the last messages that the repeat limits count from.
#include <array>
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>

#include "model/vessel/AlarmSignals.h"

// The sound files by alarm index, looked for in LoadSaveDirectory.
extern const std::array<const char*, kAlarmCount> g_alarmWavNames;

// A crossed boundary or boundary circle, as the alarm thread reports it: its identity and a
// copy of its name, taken under the model lock when the crossing was found, so that the
// report never reads an object the user may have deleted meanwhile.
enum class AlarmObjectKind { Boundary, CircleInside, CircleOutside };
struct AlarmObjectInfo {
    std::uint32_t id = 0;
    std::string name;
    AlarmObjectKind kind = AlarmObjectKind::Boundary;
    friend bool operator==(const AlarmObjectInfo&, const AlarmObjectInfo&) = default;
};

// The crossings not yet reported, for the boundary alarm (the boat) and the predictor alarm
// (its predictor line). A boundary line crossing and a circle are kept apart: a circle that
// alarms on every update must not replace a line crossing that waits to be reported. The
// latest of each kind wins. Any thread.
class CPendingAlarmObjects {
public:
    void Set(int alarm, const AlarmObjectInfo& object);
    // The pending line crossing (else the pending circle) of the alarm, left in place.
    std::optional<AlarmObjectInfo> Peek(int alarm) const;
    std::optional<AlarmObjectInfo> TakeLine(int alarm);
    std::optional<AlarmObjectInfo> TakeCircle(int alarm);
    void Clear();

private:
    struct Slots {
        std::optional<AlarmObjectInfo> line;
        std::optional<AlarmObjectInfo> circle;
    };
    Slots* SlotsOf(int alarm);
    const Slots* SlotsOf(int alarm) const;

    mutable std::mutex m_mutex;
    Slots m_boundary, m_predictor;
};

// The repeat limits of the alarm thread's messages, in milliseconds of a steady clock. Each
// stamp starts as "never", so an alarm right after the start is shown at once. Written and
// read by the alarm thread only.
struct CAlarmStamps {
    static constexpr std::int64_t kCircleRepeatMs = 30000; // boundary circles (boat and predictor)
    static constexpr std::int64_t kDepthRepeatMs = 60000;
    static constexpr std::int64_t kXteRepeatMs = 60000;

    // Whether a message with that limit may show at nowMs.
    static bool Allows(const std::optional<std::int64_t>& stamp, std::int64_t nowMs, std::int64_t limitMs)
    {
        return !stamp || nowMs - *stamp >= limitMs;
    }

    std::optional<std::int64_t> boundary; // shared by the boundary and the predictor alarm
    std::optional<std::int64_t> depth;
    std::optional<std::int64_t> xte;
};
