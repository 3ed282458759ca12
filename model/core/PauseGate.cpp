/*
 * Holds a flag under a mutex and wakes waiting threads when it turns true; a separate helper
 * provides a sleep that a stop request cuts short.
 */
#include "model/core/PauseGate.h"

void PauseGate::Open()
{
    {
        std::scoped_lock lock(m_mutex);
        m_open = true;
    }
    m_changed.notify_all();
}

void PauseGate::Shut()
{
    std::scoped_lock lock(m_mutex);
    m_open = false;
}

bool PauseGate::IsOpen() const
{
    std::scoped_lock lock(m_mutex);
    return m_open;
}

bool PauseGate::WaitOpen(std::stop_token stop)
{
    std::unique_lock lock(m_mutex);
    // The flag decides the result: an open gate returns true even if a stop was already requested.
    return m_changed.wait(lock, stop, [this] { return m_open; });
}

bool SleepUnlessStopped(std::stop_token stop, std::chrono::milliseconds duration)
{
    std::mutex mutex;
    std::condition_variable_any cv;
    std::unique_lock lock(mutex);
    // Nothing notifies this local variable, and the false predicate sends spurious wake-ups back
    // to waiting, so only the time or a stop ends it.
    return !cv.wait_for(lock, stop, duration, [] { return false; }) && !stop.stop_requested();
}
