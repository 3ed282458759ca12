#include "platform/core/ParallelBands.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <exception>
#include <mutex>
#include <thread>
#include <vector>

namespace pf {

namespace {

thread_local bool t_inBand = false;

class Pool {
public:
    static Pool& Instance()
    {
        static Pool pool;
        return pool;
    }

    int Workers() const { return m_workers.load(); }
    void SetWorkers(int n) { m_workers = std::clamp(n, 0, m_maxWorkers); }

    void Run(std::int64_t count, std::int64_t minPerBand, const std::function<void(std::int64_t, std::int64_t)>& fn)
    {
        if (count <= 0)
            return;
        minPerBand = std::max<std::int64_t>(minPerBand, 1);
        const std::int64_t most = (count + minPerBand - 1) / minPerBand;
        std::unique_lock<std::mutex> one(m_runMutex, std::defer_lock);
        const int workers = Workers();
        if (t_inBand || workers == 0 || most < 2 || !one.try_lock()) {
            RunSerial(count, fn);
            return;
        }
        // Several bands a thread: they are claimed as threads come free, so a thread slow to wake
        // or a band slow to decode holds up less.
        const std::int64_t bands = std::min<std::int64_t>(most, 4 * (std::int64_t(workers) + 1));
        StartThreads(workers);
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_fn = &fn;
            m_count = count;
            m_bands = bands;
            m_next = 0;
            m_done = 0;
            m_error = nullptr;
            ++m_generation;
        }
        m_wake.notify_all();
        RunBands();
        std::exception_ptr error;
        {
            std::unique_lock<std::mutex> lock(m_mutex);
            m_finished.wait(lock, [&] { return m_done == m_bands; });
            m_fn = nullptr;
            error = m_error;
            m_error = nullptr;
        }
        if (error)
            std::rethrow_exception(error);
    }

private:
    Pool() : m_maxWorkers(std::clamp(int(std::thread::hardware_concurrency()) - 1, 0, 7))
    {
        m_workers = m_maxWorkers;
    }

    ~Pool()
    {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_stop = true;
        }
        m_wake.notify_all();
        for (std::thread& t : m_threads)
            t.join();
    }

    static void RunSerial(std::int64_t count, const std::function<void(std::int64_t, std::int64_t)>& fn)
    {
        const bool was = t_inBand;
        t_inBand = true;
        try {
            fn(0, count);
        } catch (...) {
            t_inBand = was;
            throw;
        }
        t_inBand = was;
    }

    void StartThreads(int workers)
    {
        while (int(m_threads.size()) < workers)
            m_threads.emplace_back([this] { Loop(); });
    }

    // Claims bands until none is left (m_mutex not held).
    void RunBands()
    {
        const bool was = t_inBand;
        t_inBand = true;
        for (;;) {
            std::int64_t band, count, bands;
            const std::function<void(std::int64_t, std::int64_t)>* fn;
            {
                std::lock_guard<std::mutex> lock(m_mutex);
                if (!m_fn || m_next >= m_bands)
                    break;
                band = m_next++;
                count = m_count;
                bands = m_bands;
                fn = m_fn;
            }
            std::exception_ptr error;
            try {
                (*fn)(count * band / bands, count * (band + 1) / bands);
            } catch (...) {
                error = std::current_exception();
            }
            bool last;
            {
                std::lock_guard<std::mutex> lock(m_mutex);
                if (error && !m_error)
                    m_error = error;
                last = ++m_done == m_bands;
            }
            if (last)
                m_finished.notify_all();
        }
        t_inBand = was;
    }

    void Loop()
    {
        std::uint64_t seen = 0;
        for (;;) {
            {
                std::unique_lock<std::mutex> lock(m_mutex);
                m_wake.wait(lock, [&] { return m_stop || m_generation != seen; });
                if (m_stop)
                    return;
                seen = m_generation;
            }
            RunBands();
        }
    }

    const int m_maxWorkers;
    std::atomic<int> m_workers{0};
    std::mutex m_runMutex;  // one split at a time
    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::condition_variable m_finished;
    std::vector<std::thread> m_threads;
    const std::function<void(std::int64_t, std::int64_t)>* m_fn = nullptr;
    std::int64_t m_count = 0;
    std::int64_t m_bands = 0;
    std::int64_t m_next = 0;
    std::int64_t m_done = 0;
    std::uint64_t m_generation = 0;
    std::exception_ptr m_error;
    bool m_stop = false;
};

} // namespace

void ParallelBands(std::int64_t count, std::int64_t minPerBand,
                   const std::function<void(std::int64_t begin, std::int64_t end)>& fn)
{
    Pool::Instance().Run(count, minPerBand, fn);
}

int ParallelWorkers()
{
    return Pool::Instance().Workers();
}

void SetParallelWorkers(int workers)
{
    Pool::Instance().SetWorkers(workers);
}

} // namespace pf
