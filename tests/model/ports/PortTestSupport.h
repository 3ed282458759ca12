#pragma once
// Stand-ins for the port table's tests: a sink that records the lines it is given, an
// autopilot source switched by the test, a clock the test moves by hand, a reporter that
// keeps the reports. Header-only: the model and thread test programs share it.
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <mutex>
#include <stop_token>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "model/ports/PortTable.h"

namespace helmora::test {

class RecordingLineSink : public IPortLineSink {
public:
    // What the repeaters get for a line (default: nothing).
    std::function<std::string(std::int32_t com, std::string_view line)> repeat;

    std::string OnPortLine(std::int32_t com, std::string_view line) override
    {
        {
            std::scoped_lock lock(m_mutex);
            m_lines.emplace_back(com, std::string(line));
        }
        m_count.fetch_add(1);
        return repeat ? repeat(com, line) : std::string();
    }

    std::vector<std::pair<std::int32_t, std::string>> Lines() const
    {
        std::scoped_lock lock(m_mutex);
        return m_lines;
    }
    std::vector<std::string> LinesOf(std::int32_t com) const
    {
        std::vector<std::string> out;
        std::scoped_lock lock(m_mutex);
        for (const auto& [c, l] : m_lines)
            if (c == com)
                out.push_back(l);
        return out;
    }
    std::size_t Count() const { return m_count.load(); }

private:
    mutable std::mutex m_mutex;
    std::vector<std::pair<std::int32_t, std::string>> m_lines;
    std::atomic<std::size_t> m_count{0};
};

class SwitchedAutopilot : public IPortAutopilot {
public:
    std::atomic<bool> on{false};
    std::atomic<std::int32_t> intervalMs{1000};
    std::atomic<int> built{0};

    bool AutopilotOn() override { return on.load(); }
    std::int32_t AutopilotIntervalMs() override { return intervalMs.load(); }
    // Two sentences numbered by the sending, so that a test can tell sendings apart.
    std::vector<std::string> AutopilotSentences(std::int64_t) override
    {
        const int n = built.fetch_add(1);
        return {"$ECXTE,A,A," + std::to_string(n) + ",L,N*00\r\n", "$ECAPB," + std::to_string(n) + "*00\r\n"};
    }
};

// Time that moves only when the test says. The autopilot thread waits in WaitUntil;
// Advance moves the time and returns once that thread is waiting again for a later time
// (so the test sees everything the thread did up to the new time).
class ManualClock : public IPortClock {
public:
    std::int64_t SteadyMs() override
    {
        std::scoped_lock lock(m_mutex);
        return m_now;
    }
    std::int64_t UtcMs() override { return 1700000000000 + SteadyMs(); }
    void WaitUntil(std::int64_t deadlineMs, std::stop_token stop) override
    {
        std::unique_lock lock(m_mutex);
        ++m_waiters;
        m_deadline = deadlineMs;
        m_changed.notify_all();
        m_changed.wait(lock, stop, [&] { return m_now >= deadlineMs; });
        --m_waiters;
        m_changed.notify_all();
    }
    // Waits until the thread is waiting for a time after now.
    void Settle()
    {
        std::unique_lock lock(m_mutex);
        m_changed.wait(lock, [&] { return m_waiters > 0 && m_deadline > m_now; });
    }
    void Advance(std::int64_t ms)
    {
        {
            std::scoped_lock lock(m_mutex);
            m_now += ms;
            m_changed.notify_all();
        }
        Settle();
    }

private:
    std::mutex m_mutex;
    std::condition_variable_any m_changed;
    std::int64_t m_now = 0;
    std::int64_t m_deadline = 0;
    int m_waiters = 0;
};

class ReportRecorder {
public:
    PortReporter Reporter()
    {
        return [this](const PortReport& r) {
            std::scoped_lock lock(m_mutex);
            m_reports.push_back(r);
        };
    }
    std::vector<PortReport> Reports() const
    {
        std::scoped_lock lock(m_mutex);
        return m_reports;
    }
    std::size_t CountOf(PortProblem problem) const
    {
        std::scoped_lock lock(m_mutex);
        std::size_t n = 0;
        for (const PortReport& r : m_reports)
            n += r.problem == problem;
        return n;
    }

private:
    mutable std::mutex m_mutex;
    std::vector<PortReport> m_reports;
};

// A configuration with the given ports (com, roles, device), 4800 8N1, logging off.
inline PortTableConfig ConfigWith(std::initializer_list<std::tuple<std::int32_t, std::uint32_t, std::string>> ports)
{
    PortTableConfig config;
    for (const auto& [com, roles, device] : ports) {
        PortConfig& p = config.ports[std::size_t(com - 1)];
        p.roles = roles;
        p.devicePath = device;
    }
    return config;
}

inline bool WorkerOpen(const CPortTable& table, std::int32_t com)
{
    const SerialPortWorker* w = table.Worker(com);
    return w && w->State() == int(pf::SerialPortThread::State::Open);
}

} // namespace helmora::test
