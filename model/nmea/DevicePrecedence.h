#pragma once
// The input devices in the user's order of precedence, and the engine that decides, for
// each kind of data, which device's sentence is taken.
//
// A kind of data is taken from the first device of the list whose talker matches (an empty
// talker matches any) on the port the sentence came from. A device earlier in the list that
// has delivered this kind within its time-out keeps it; once it has been silent for its
// time-out, the next matching device takes over. Precedence is judged per kind: a GPS first
// in the list that sends positions does not stop an echo sounder further down from
// delivering depth.
//
// An empty list takes each kind from any talker on any port, first come first served: the
// first port to deliver a kind keeps it until it has been silent for kEmptyListTimeoutS.
// Every talker on one port counts as that port's source: a receiver that tracks several
// satellite systems changes its talker (GP, GN, GL, GA, BD, ...) from one sentence to the
// next, and none of its fixes may be refused for that.
#include <array>
#include <cstdint>
#include <mutex>
#include <span>
#include <string>
#include <string_view>
#include <vector>

// The kinds of data that are taken from one device at a time.
enum class NmeaDataKind : int {
    Position = 0,     // fixes
    GroundTrack,      // course and speed over ground
    Heading,
    WaterSpeed,       // speed through water
    Depth,
    ApparentWind,
    TrueWind,
    Variation,
};
inline constexpr int kNmeaDataKindCount = 8;
const char* NmeaDataKindName(NmeaDataKind kind);

// One input device of the list. Times are calendar seconds (time_t).
class CDevicePrecedence {
public:
    char m_talker[3] = {0, 0, 0};     // two talker letters and a zero; first byte 0: any talker
    std::int32_t m_port = 1;          // COM port 1-32
    std::int32_t m_timeout = 10;      // seconds
    std::int64_t m_lastHeard = 0;     // when data of this device was last taken
    // When data of each kind was last taken from this device: the time-out runs per kind.
    std::array<std::int64_t, kNmeaDataKindCount> m_lastHeardByKind{};

    CDevicePrecedence() = default;
    // A device whose stamps say it has been silent for its whole time-out at `now`, as a
    // device the user has just added starts out. An empty talker means any talker.
    CDevicePrecedence(std::string_view talker, std::int32_t port, std::int32_t timeoutS, std::int64_t now);

    bool AnyTalker() const { return m_talker[0] == '\0'; }
    // Whether a sentence of `talker` on `port` comes from this device (talker letters
    // compared without regard to case).
    bool Matches(std::string_view talker, std::int32_t port) const;
};

inline constexpr std::int32_t kEmptyListTimeoutS = 10;

// The engine. Holds only the first-come sources of the empty list; the list itself is the
// caller's (the boat's), passed in on every decision under the caller's lock, and stamped
// here when data is taken. Any thread; Take serialises itself.
class CNmeaPrecedence {
public:
    // Whether data of `kind` from `talker` on `port` is taken at calendar second `now`;
    // when it is, the deciding device (or the empty list's source) is stamped.
    bool Take(std::span<CDevicePrecedence> devices, NmeaDataKind kind, std::string_view talker, std::int32_t port,
              std::int64_t now);

    // Forgets the empty list's sources (after the user changed the list).
    void Reset();

private:
    struct Source {
        bool held = false;
        std::int32_t port = 0;
        std::int64_t lastHeard = 0;
    };
    std::mutex mutex_;
    std::array<Source, kNmeaDataKindCount> firstCome_{};
};
