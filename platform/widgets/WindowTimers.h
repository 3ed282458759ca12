#pragma once
// Window timers by id, as a window's owner sets and kills them: each running id calls the
// window's timer handler with that id every period, also while a modal dialog or message
// box runs its own loop, but never while the handler of that id is still running (Qt does
// not fire a timer again before its event returns: a loop run inside the handler stops
// it). Setting a running id restarts it with the new period; killing an id that does not
// run is harmless. GUI thread only.
#include <cstdint>
#include <functional>
#include <map>

class QObject;

namespace pf {

class WindowTimers {
public:
    explicit WindowTimers(std::function<void(std::uint32_t id)> onTimer);
    ~WindowTimers();
    WindowTimers(const WindowTimers&) = delete;
    WindowTimers& operator=(const WindowTimers&) = delete;

    // Starts (or restarts) timer `id`; false when the period is not positive or the system
    // gives no timer.
    bool Set(std::uint32_t id, int periodMs);
    // The errno the last Set that failed left (EINVAL for a period that is not positive, 0
    // where the failed call set none); 0 after a Set that worked.
    int LastErrno() const { return m_lastErrno; }
    // Stops timer `id`; false when it was not running.
    bool Kill(std::uint32_t id);
    void KillAll();
    bool IsRunning(std::uint32_t id) const;
    int PeriodMs(std::uint32_t id) const;  // 0 when not running

private:
    class Host;
    friend class Host;
    void Fire(int qtTimerId);

    std::function<void(std::uint32_t)> m_onTimer;
    Host* m_host;  // owned; deleted later when the owner dies inside its own tick
    struct Running {
        int qtTimerId;
        int periodMs;
    };
    std::map<std::uint32_t, Running> m_running;
    int m_lastErrno = 0;
};

} // namespace pf
