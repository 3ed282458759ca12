#pragma once
// The pause gate of one of the boat's worker threads: an on/off state. The worker passes it
// at the top of each loop and stands still while it is shut; the user-interface thread shuts
// it while the worker's function is off (dead reckoning while the simulation is off, the
// ship's log while logging is off, ...) and opens it again.
//
// Opening and shutting are states, not counts: shutting a shut gate or opening an open one
// changes nothing, so no unpaired call can leave a worker stopped for good. Any thread.
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <stop_token>

class PauseGate {
public:
    explicit PauseGate(bool open = false) : m_open(open) {}
    PauseGate(const PauseGate&) = delete;
    PauseGate& operator=(const PauseGate&) = delete;

    void Open();
    void Shut();
    void Set(bool open) { open ? Open() : Shut(); }
    bool IsOpen() const;

    // The worker's pass: returns true once the gate is open, false when a stop is requested
    // first (the worker then ends).
    bool WaitOpen(std::stop_token stop);

private:
    mutable std::mutex m_mutex;
    std::condition_variable_any m_changed;
    bool m_open;
};

// Sleeps for the time or until a stop is requested; false when stopped. Any thread.
bool SleepUnlessStopped(std::stop_token stop, std::chrono::milliseconds duration);
