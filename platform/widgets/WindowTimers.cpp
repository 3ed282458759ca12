#include "platform/widgets/WindowTimers.h"

#include <cerrno>

#include <QObject>
#include <QTimerEvent>

namespace pf {

// The QObject that receives Qt's timer events for one set of window timers.
class WindowTimers::Host : public QObject {
public:
    explicit Host(WindowTimers* owner) : m_owner(owner) {}

    WindowTimers* m_owner;  // null once the owner is gone
    int m_firing = 0;       // nesting depth of timerEvent

protected:
    void timerEvent(QTimerEvent* event) override
    {
        if (!m_owner) {
            killTimer(event->timerId());
            return;
        }
        ++m_firing;
        m_owner->Fire(event->timerId());
        --m_firing;
    }
};

WindowTimers::WindowTimers(std::function<void(std::uint32_t)> onTimer)
    : m_onTimer(std::move(onTimer)), m_host(new Host(this))
{
}

WindowTimers::~WindowTimers()
{
    KillAll();
    m_host->m_owner = nullptr;
    // The owner may be destroyed by its own timer handler: the host is then still inside
    // timerEvent and must outlive it.
    if (m_host->m_firing > 0)
        m_host->deleteLater();
    else
        delete m_host;
}

bool WindowTimers::Set(std::uint32_t id, int periodMs)
{
    if (periodMs <= 0) {
        m_lastErrno = EINVAL;
        return false;
    }
    Kill(id);
    errno = 0;
    const int qtId = m_host->startTimer(periodMs, Qt::PreciseTimer);
    if (qtId == 0) {
        m_lastErrno = errno;
        return false;
    }
    m_lastErrno = 0;
    m_running[id] = {qtId, periodMs};
    return true;
}

bool WindowTimers::Kill(std::uint32_t id)
{
    auto it = m_running.find(id);
    if (it == m_running.end())
        return false;
    m_host->killTimer(it->second.qtTimerId);
    m_running.erase(it);
    return true;
}

void WindowTimers::KillAll()
{
    for (const auto& [id, running] : m_running)
        m_host->killTimer(running.qtTimerId);
    m_running.clear();
}

bool WindowTimers::IsRunning(std::uint32_t id) const
{
    return m_running.count(id) != 0;
}

int WindowTimers::PeriodMs(std::uint32_t id) const
{
    auto it = m_running.find(id);
    return it == m_running.end() ? 0 : it->second.periodMs;
}

void WindowTimers::Fire(int qtTimerId)
{
    for (const auto& [id, running] : m_running) {
        if (running.qtTimerId == qtTimerId) {
            // The handler may kill or set timers, or destroy the window that owns these
            // timers: call a copy, and touch nothing of this object afterwards.
            const std::uint32_t fired = id;
            auto handler = m_onTimer;
            if (handler)
                handler(fired);
            return;
        }
    }
}

} // namespace pf
