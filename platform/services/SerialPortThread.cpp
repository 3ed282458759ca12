#include "platform/services/SerialPortThread.h"

#include <array>
#include <cerrno>
#include <chrono>
#include <utility>

namespace pf {

namespace {

std::int64_t SteadyMs()
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// A device that is missing and one that went away are one outage to the user.
int ReportGroup(SerialFailureKind kind)
{
    return kind == SerialFailureKind::Vanished ? int(SerialFailureKind::NotFound) : int(kind);
}

// Read rounds before the thread looks at its output again, so a talkative device cannot
// hold up the sentences queued for it.
constexpr int kReadRoundsPerWake = 16;

} // namespace

SerialPortThread::SerialPortThread(Options options, Callbacks callbacks)
    : m_options(std::move(options)),
      m_callbacks(std::move(callbacks)),
      m_splitter(m_options.maxLineBytes),
      m_thread([this](std::stop_token stop) { Run(std::move(stop)); })
{
}

SerialPortThread::~SerialPortThread()
{
    Stop();
}

void SerialPortThread::RequestStop()
{
    m_thread.request_stop();
    m_waker.Wake();
}

void SerialPortThread::Stop()
{
    RequestStop();
    if (m_thread.joinable())
        m_thread.join();
}

bool SerialPortThread::Send(std::string bytes)
{
    if (bytes.empty())
        return true;
    {
        std::scoped_lock lock(m_queueMutex);
        if (!m_accepting) {
            m_chunksDropped.fetch_add(1, std::memory_order_relaxed);
            return false;
        }
        m_queuedBytes += bytes.size();
        m_queue.push_back({std::move(bytes), 0});
        TrimQueue();
    }
    m_waker.Wake();
    return true;
}

bool SerialPortThread::SendBatch(std::vector<std::string> chunks, std::uint32_t replaceTag)
{
    {
        std::scoped_lock lock(m_queueMutex);
        if (!m_accepting) {
            m_chunksDropped.fetch_add(chunks.size(), std::memory_order_relaxed);
            return false;
        }
        if (replaceTag != 0) {
            for (auto it = m_queue.begin(); it != m_queue.end();) {
                if (it->tag == replaceTag) {
                    m_queuedBytes -= it->bytes.size();
                    it = m_queue.erase(it);
                    m_chunksDropped.fetch_add(1, std::memory_order_relaxed);
                } else {
                    ++it;
                }
            }
        }
        for (std::string& c : chunks) {
            if (c.empty())
                continue;
            m_queuedBytes += c.size();
            m_queue.push_back({std::move(c), replaceTag});
        }
        TrimQueue();
    }
    m_waker.Wake();
    return true;
}

void SerialPortThread::TrimQueue()
{
    // Real-time data: when the device cannot keep up, the oldest sentences go.
    while (m_queuedBytes > m_options.maxQueuedBytes && m_queue.size() > 1) {
        m_queuedBytes -= m_queue.front().bytes.size();
        m_queue.pop_front();
        m_chunksDropped.fetch_add(1, std::memory_order_relaxed);
    }
}

SerialPortThread::Counters SerialPortThread::CurrentCounters() const
{
    Counters c;
    c.bytesIn = m_bytesIn.load(std::memory_order_relaxed);
    c.linesIn = m_linesIn.load(std::memory_order_relaxed);
    c.overlongLines = m_overlong.load(std::memory_order_relaxed);
    c.chunksOut = m_chunksOut.load(std::memory_order_relaxed);
    c.bytesOut = m_bytesOut.load(std::memory_order_relaxed);
    c.chunksDropped = m_chunksDropped.load(std::memory_order_relaxed);
    c.opens = m_opens.load(std::memory_order_relaxed);
    c.failures = m_failures.load(std::memory_order_relaxed);
    c.reports = m_reports.load(std::memory_order_relaxed);
    return c;
}

void SerialPortThread::SetState(State state)
{
    m_state.store(int(state), std::memory_order_release);
}

void SerialPortThread::Failed(const SerialFailure& failure)
{
    m_failures.fetch_add(1, std::memory_order_relaxed);
    if (m_openedAtMs >= 0 && SteadyMs() - m_openedAtMs >= m_options.stableOpenMs)
        m_reportedInOutage = false;
    m_openedAtMs = -1;
    if (m_reportedInOutage && ReportGroup(failure.kind) == ReportGroup(m_lastReportedKind))
        return;
    m_reportedInOutage = true;
    m_lastReportedKind = failure.kind;
    m_reports.fetch_add(1, std::memory_order_relaxed);
    if (m_callbacks.onFailure)
        m_callbacks.onFailure(failure);
}

void SerialPortThread::Run(std::stop_token stop)
{
    while (!stop.stop_requested()) {
        SerialFailure failure;
        SerialPort port = SerialPort::Open(m_options.devicePath, m_options.line, &failure);
        if (port.IsOpen()) {
            {
                std::scoped_lock lock(m_queueMutex);
                m_accepting = true;
            }
            m_opens.fetch_add(1, std::memory_order_relaxed);
            m_openedAtMs = SteadyMs();
            SetState(State::Open);
            if (m_callbacks.onOpened)
                m_callbacks.onOpened();

            const int error = Serve(port, stop);

            {
                std::scoped_lock lock(m_queueMutex);
                m_accepting = false;
                m_chunksDropped.fetch_add(m_queue.size() + (m_current.empty() ? 0 : 1),
                                          std::memory_order_relaxed);
                m_queue.clear();
                m_queuedBytes = 0;
            }
            m_current.clear();
            m_frontOffset = 0;
            m_splitter.Reset();
            port.Close();
            if (error < 0)
                break;
            failure.kind = SerialFailureKindOfErrno(error, true);
            failure.osErrno = error;
            failure.devicePath = m_options.devicePath;
        }
        Failed(failure);
        SetState(State::Waiting);
        // A wake left from before only shortens one wait; Stop's wake ends it.
        m_waker.Clear();
        if (stop.stop_requested())
            break;
        m_waker.WaitFor(m_options.retryMs);
    }
    SetState(State::Stopped);
}

int SerialPortThread::Serve(SerialPort& port, std::stop_token& stop)
{
    std::array<std::uint8_t, 4096> buffer;
    for (;;) {
        if (stop.stop_requested())
            return -1;
        bool wantWrite = !m_current.empty();
        if (!wantWrite) {
            std::scoped_lock lock(m_queueMutex);
            wantWrite = !m_queue.empty();
        }
        const SerialPort::WaitResult w = port.Wait(-1, wantWrite, m_waker);
        if (w.woken)
            m_waker.Clear();
        if (stop.stop_requested())
            return -1;

        if (w.readable || w.hangup) {
            for (int round = 0; round < kReadRoundsPerWake; ++round) {
                int error = 0;
                const std::ptrdiff_t n = port.Read(buffer, &error);
                if (n < 0)
                    return error;
                if (n == 0) {
                    // A hang-up that reads as "nothing waits" would otherwise spin here.
                    if (w.hangup && round == 0)
                        return EIO;
                    break;
                }
                m_bytesIn.fetch_add(std::uint64_t(n), std::memory_order_relaxed);
                if (m_options.deliverInput) {
                    m_splitter.Feed(std::span<const std::uint8_t>(buffer.data(), std::size_t(n)),
                                    [this](std::string_view line) {
                                        m_linesIn.fetch_add(1, std::memory_order_relaxed);
                                        if (m_callbacks.onLine)
                                            m_callbacks.onLine(line);
                                    });
                    m_overlong.store(m_splitter.OverlongCount(), std::memory_order_relaxed);
                }
                if (stop.stop_requested())
                    return -1;
            }
        }

        // Output: as much as the device takes now; the rest waits for POLLOUT.
        for (;;) {
            if (m_current.empty()) {
                std::scoped_lock lock(m_queueMutex);
                if (m_queue.empty())
                    break;
                m_current = std::move(m_queue.front().bytes);
                m_queue.pop_front();
                m_queuedBytes -= m_current.size();
                m_frontOffset = 0;
            }
            int error = 0;
            const auto* bytes = reinterpret_cast<const std::uint8_t*>(m_current.data());
            const std::ptrdiff_t n = port.Write(
                std::span<const std::uint8_t>(bytes + m_frontOffset, m_current.size() - m_frontOffset), &error);
            if (n < 0)
                return error ? error : EIO;
            if (n == 0)
                break;
            m_frontOffset += std::size_t(n);
            m_bytesOut.fetch_add(std::uint64_t(n), std::memory_order_relaxed);
            if (m_frontOffset == m_current.size()) {
                m_chunksOut.fetch_add(1, std::memory_order_relaxed);
                if (m_callbacks.onWritten)
                    m_callbacks.onWritten(m_current);
                m_current.clear();
                m_frontOffset = 0;
            }
        }
    }
}

} // namespace pf
