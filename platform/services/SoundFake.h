#pragma once
// A sound service for tests: records every request in order, plays nothing. A sound played
// once can be held "playing" until the test releases it (or Stop, or the caller's time-out
// ends it), so that tests see a thread waiting on a sound. Any thread; no Qt.
#include "platform/services/Sound.h"

#include <condition_variable>
#include <cstddef>
#include <mutex>
#include <string>
#include <vector>

namespace pf {

class FakeSoundService final : public SoundService {
public:
    struct Event {
        enum Kind { PlayOnce, PlayLoop, Stop } kind;
        std::string path;
        friend bool operator==(const Event&, const Event&) = default;
    };

    void Play(const std::string& path, SoundMode mode, std::chrono::milliseconds timeout) override;
    void Stop() override;

    // While held, a sound played once waits until Release, Stop or its time-out.
    void Hold(bool hold);
    void Release();

    std::vector<Event> Events() const;
    std::size_t PlayCount() const;
    // Whether a Play is waiting now.
    bool Waiting() const;
    // Waits (up to the time-out) until a Play waits; false after the time-out.
    bool WaitUntilWaiting(std::chrono::milliseconds timeout) const;
    void Clear();

private:
    mutable std::mutex m_mutex;
    mutable std::condition_variable m_changed;
    std::vector<Event> m_events;
    bool m_hold = false;
    int m_waiting = 0;
    unsigned m_generation = 0; // advanced by Release and Stop
};

} // namespace pf
