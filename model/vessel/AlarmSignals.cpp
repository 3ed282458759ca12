/*
 * Keeps one flag per alarm under a mutex and lets a thread sleep until one is set. Raise sets a
 * flag and wakes the waiters; Take and Wait both clear the flag they return, so a set flag goes to
 * a single taker.
 */
#include "model/vessel/AlarmSignals.h"

void CAlarmSignals::Raise(int index)
{
    if (index < 0 || index >= kAlarmCount)
        return;
    {
        std::scoped_lock lock(m_mutex);
        m_set[std::size_t(index)] = true;
    }
    m_raised.notify_all();
}

bool CAlarmSignals::IsRaised(int index) const
{
    if (index < 0 || index >= kAlarmCount)
        return false;
    std::scoped_lock lock(m_mutex);
    return m_set[std::size_t(index)];
}

// The caller must hold m_mutex. With 2 and 4 set, this returns 2 and leaves 4 for the next call.
std::optional<int> CAlarmSignals::TakeLocked()
{
    for (int i = 0; i < kAlarmCount; ++i)
        if (m_set[std::size_t(i)]) {
            m_set[std::size_t(i)] = false;
            return i;
        }
    return std::nullopt;
}

std::optional<int> CAlarmSignals::Take()
{
    std::scoped_lock lock(m_mutex);
    return TakeLocked();
}

std::optional<int> CAlarmSignals::Wait(std::stop_token stop)
{
    std::unique_lock lock(m_mutex);
    auto any = [this] {
        for (bool s : m_set)
            if (s)
                return true;
        return false;
    };
    // The wait returns the predicate's result, so a flag that is already set is still taken after
    // a stop request.
    if (!m_raised.wait(lock, stop, any))
        return std::nullopt;
    return TakeLocked();
}

void CAlarmSignals::Clear()
{
    std::scoped_lock lock(m_mutex);
    m_set.fill(false);
}
