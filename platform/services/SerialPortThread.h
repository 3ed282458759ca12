#pragma once
// One serial port served by one thread: it opens the device (and keeps trying, without a
// busy loop, while the device is missing or goes away), hands every received line to a
// callback, and writes what other threads queue for it. Every wait is a poll that Stop
// ends, so the thread can always be joined.
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <span>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "platform/services/SerialPort.h"

namespace pf {

// Cuts received bytes into lines: a line ends at '\r' or '\n' (so "\r\n", "\n" and a lone
// "\r" all end one), empty lines are skipped, and a line longer than the limit is dropped
// whole (counted) up to its end, so that noise without line ends cannot grow a buffer.
class SerialLineSplitter {
public:
    explicit SerialLineSplitter(std::size_t maxLineBytes) : m_max(maxLineBytes) {}

    // Calls onLine for every line completed by the bytes, without its line end.
    template <typename OnLine>
    void Feed(std::span<const std::uint8_t> bytes, OnLine&& onLine)
    {
        for (std::uint8_t b : bytes) {
            if (b == '\r' || b == '\n') {
                if (m_overlong) {
                    m_overlong = false;
                } else if (!m_line.empty()) {
                    onLine(std::string_view(m_line));
                    m_line.clear();
                }
                continue;
            }
            if (m_overlong)
                continue;
            if (m_line.size() >= m_max) {
                m_line.clear();
                m_overlong = true;
                ++m_overlongCount;
                continue;
            }
            m_line.push_back(char(b));
        }
    }

    // Forgets a partial line (the port was closed).
    void Reset()
    {
        m_line.clear();
        m_overlong = false;
    }

    std::uint64_t OverlongCount() const { return m_overlongCount; }

private:
    std::size_t m_max;
    std::string m_line;
    bool m_overlong = false;
    std::uint64_t m_overlongCount = 0;
};

class SerialPortThread {
public:
    enum class State : int {
        Opening = 0,   // trying to open (also the first attempt)
        Open = 1,
        Waiting = 2,   // the last open failed or the port went away; retrying later
        Stopped = 3,
    };

    struct Options {
        std::string devicePath;
        SerialLineSettings line;
        // Lines are handed to onLine; otherwise input is read and dropped (an output-only
        // port must still be read, or a device that talks back fills its buffer).
        bool deliverInput = true;
        int retryMs = 1000;                        // between attempts to open
        // A failure is reported when it starts an outage; an outage ends once the port
        // has stayed open this long (a flapping connector does not give a box a second).
        int stableOpenMs = 10000;
        std::size_t maxLineBytes = 4096;
        // Output waiting; beyond it the oldest goes (about 17 s of sentences at 4800 baud).
        std::size_t maxQueuedBytes = 8 * 1024;
    };

    // Every callback runs on the port's own thread.
    struct Callbacks {
        std::function<void(std::string_view line)> onLine;
        // A failure to report: the first of an outage, or one of another kind than the
        // failure reported before it in the same outage (a missing device and a vanished
        // one are the same kind here).
        std::function<void(const SerialFailure& failure)> onFailure;
        std::function<void()> onOpened;
        // One queued chunk, after its last byte went to the device.
        std::function<void(std::string_view chunk)> onWritten;
    };

    struct Counters {
        std::uint64_t bytesIn = 0;
        std::uint64_t linesIn = 0;
        std::uint64_t overlongLines = 0;
        std::uint64_t chunksOut = 0;
        std::uint64_t bytesOut = 0;
        std::uint64_t chunksDropped = 0;     // queued while closed, or pushed out of a full queue
        std::uint64_t opens = 0;
        std::uint64_t failures = 0;          // failed attempts and losses, reported or not
        std::uint64_t reports = 0;           // onFailure calls
    };

    // Starts the thread at once.
    SerialPortThread(Options options, Callbacks callbacks);
    // Stops and joins.
    ~SerialPortThread();
    SerialPortThread(const SerialPortThread&) = delete;
    SerialPortThread& operator=(const SerialPortThread&) = delete;

    // Asks the thread to end and wakes it; returns at once. Any thread.
    void RequestStop();
    // RequestStop, then waits for the thread. Any thread but the port's own.
    void Stop();

    // Queues bytes to write (one sentence, say); any thread. While the port is not open
    // the bytes are dropped: output to a missing device would only be stale when it comes
    // back. Returns whether they were queued.
    bool Send(std::string bytes);
    // Queues chunks that replace every chunk of the same tag (not 0) still waiting, so that
    // a device slower than its producer gets the newest batch, never a backlog of old ones.
    bool SendBatch(std::vector<std::string> chunks, std::uint32_t replaceTag);

    State CurrentState() const { return State(m_state.load(std::memory_order_acquire)); }
    Counters CurrentCounters() const;
    const Options& GetOptions() const { return m_options; }

private:
    void Run(std::stop_token stop);
    // Serves the open port until stop or failure; returns the failure (errno, 0 = hung up)
    // or -1 when stopped.
    int Serve(SerialPort& port, std::stop_token& stop);
    void Failed(const SerialFailure& failure);
    void SetState(State state);
    void TrimQueue();   // m_queueMutex held

    const Options m_options;
    const Callbacks m_callbacks;
    PollWaker m_waker;
    std::atomic<int> m_state{int(State::Opening)};

    // Output queue, shared with senders.
    mutable std::mutex m_queueMutex;
    struct Chunk {
        std::string bytes;
        std::uint32_t tag = 0;
    };
    std::deque<Chunk> m_queue;
    std::size_t m_queuedBytes = 0;
    bool m_accepting = false;          // true while open

    // The port thread's own.
    SerialLineSplitter m_splitter;
    std::string m_current;             // the chunk being written, taken off the queue
    std::size_t m_frontOffset = 0;     // bytes of it already written
    bool m_reportedInOutage = false;
    SerialFailureKind m_lastReportedKind = SerialFailureKind::Other;
    std::int64_t m_openedAtMs = -1;

    std::atomic<std::uint64_t> m_bytesIn{0}, m_linesIn{0}, m_chunksOut{0}, m_bytesOut{0}, m_chunksDropped{0},
        m_opens{0}, m_failures{0}, m_reports{0}, m_overlong{0};

    std::jthread m_thread;   // last: started once everything above exists
};

} // namespace pf
