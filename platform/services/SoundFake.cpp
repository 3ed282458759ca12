#include "platform/services/SoundFake.h"

namespace pf {

void FakeSoundService::Play(const std::string& path, SoundMode mode, std::chrono::milliseconds timeout)
{
    std::unique_lock lock(m_mutex);
    m_events.push_back({mode == SoundMode::Once ? Event::PlayOnce : Event::PlayLoop, path});
    m_changed.notify_all();
    if (mode != SoundMode::Once || !m_hold)
        return;
    const unsigned generation = m_generation;
    ++m_waiting;
    m_changed.notify_all();
    m_changed.wait_for(lock, timeout, [&] { return m_generation != generation; });
    --m_waiting;
    m_changed.notify_all();
}

void FakeSoundService::Stop()
{
    {
        std::scoped_lock lock(m_mutex);
        m_events.push_back({Event::Stop, {}});
        ++m_generation;
    }
    m_changed.notify_all();
}

void FakeSoundService::Hold(bool hold)
{
    std::scoped_lock lock(m_mutex);
    m_hold = hold;
}

void FakeSoundService::Release()
{
    {
        std::scoped_lock lock(m_mutex);
        ++m_generation;
    }
    m_changed.notify_all();
}

std::vector<FakeSoundService::Event> FakeSoundService::Events() const
{
    std::scoped_lock lock(m_mutex);
    return m_events;
}

std::size_t FakeSoundService::PlayCount() const
{
    std::scoped_lock lock(m_mutex);
    std::size_t n = 0;
    for (const Event& e : m_events)
        n += e.kind != Event::Stop;
    return n;
}

bool FakeSoundService::Waiting() const
{
    std::scoped_lock lock(m_mutex);
    return m_waiting > 0;
}

bool FakeSoundService::WaitUntilWaiting(std::chrono::milliseconds timeout) const
{
    std::unique_lock lock(m_mutex);
    return m_changed.wait_for(lock, timeout, [&] { return m_waiting > 0; });
}

void FakeSoundService::Clear()
{
    std::scoped_lock lock(m_mutex);
    m_events.clear();
}

} // namespace pf
