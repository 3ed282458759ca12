// The band splitter: every item done exactly once whatever the split, on several threads,
// nested and concurrent calls run whole, a band's exception reaches the caller.
#include "platform/core/ParallelBands.h"

#include <atomic>
#include <stdexcept>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

namespace {

struct WorkersScope {
    explicit WorkersScope(int n) : was(pf::ParallelWorkers()) { pf::SetParallelWorkers(n); }
    ~WorkersScope() { pf::SetParallelWorkers(was); }
    int was;
};

// Counts how often each item was done.
std::vector<int> Cover(std::int64_t count, std::int64_t minPerBand)
{
    std::vector<std::atomic<int>> hits(std::size_t(std::max<std::int64_t>(count, 0)));
    pf::ParallelBands(count, minPerBand, [&](std::int64_t begin, std::int64_t end) {
        EXPECT_LE(0, begin);
        EXPECT_LT(begin, end);
        EXPECT_LE(end, count);
        for (std::int64_t i = begin; i < end; ++i)
            ++hits[std::size_t(i)];
    });
    std::vector<int> out;
    for (auto& h : hits)
        out.push_back(h.load());
    return out;
}

TEST(ParallelBands, EveryItemOnceWhateverTheSplit)
{
    struct Case {
        std::int64_t count, minPerBand;
        int workers;
    };
    const Case cases[] = {{0, 1, 7}, {1, 1, 7}, {7, 1, 7}, {8, 1, 7}, {1000, 3, 7}, {1000, 600, 7},
                          {1001, 1000, 7}, {100000, 7, 7}, {1000, 1, 0}, {1000, 1, 1}, {5, 0, 3}};
    for (const Case& c : cases) {
        WorkersScope workers(c.workers);
        const std::vector<int> hits = Cover(c.count, c.minPerBand);
        for (std::size_t i = 0; i < hits.size(); ++i)
            ASSERT_EQ(1, hits[i]) << "count " << c.count << " min " << c.minPerBand << " item " << i;
    }
}

TEST(ParallelBands, BandsRespectTheirLeastSizeAndUseTheThreads)
{
    WorkersScope workers(7);
    std::atomic<int> bands{0}, small{0};
    std::vector<std::thread::id> ids(8);
    std::atomic<int> next{0};
    pf::ParallelBands(800, 100, [&](std::int64_t begin, std::int64_t end) {
        ++bands;
        if (end - begin < 100)
            ++small;
        ids[std::size_t(next++)] = std::this_thread::get_id();
        // Long enough that the other threads take bands too.
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    });
    EXPECT_EQ(pf::ParallelWorkers() + 1 >= 8 ? 8 : pf::ParallelWorkers() + 1, bands.load());
    EXPECT_EQ(0, small.load());
    if (pf::ParallelWorkers() > 0) {
        int others = 0;
        for (int i = 0; i < bands; ++i)
            others += ids[std::size_t(i)] != std::this_thread::get_id();
        EXPECT_GT(others, 0);
    }
}

TEST(ParallelBands, NestedAndConcurrentSplitsRunWhole)
{
    WorkersScope workers(7);
    std::atomic<std::int64_t> inner{0};
    pf::ParallelBands(64, 1, [&](std::int64_t begin, std::int64_t end) {
        for (std::int64_t i = begin; i < end; ++i)
            pf::ParallelBands(10, 1, [&](std::int64_t b, std::int64_t e) { inner += e - b; });
    });
    EXPECT_EQ(640, inner.load());

    std::atomic<std::int64_t> total{0};
    std::vector<std::thread> callers;
    for (int t = 0; t < 4; ++t)
        callers.emplace_back([&] {
            for (int k = 0; k < 50; ++k)
                pf::ParallelBands(1000, 10, [&](std::int64_t b, std::int64_t e) { total += e - b; });
        });
    for (std::thread& t : callers)
        t.join();
    EXPECT_EQ(4 * 50 * 1000, total.load());
}

TEST(ParallelBands, ABandsExceptionReachesTheCallerAfterEveryBand)
{
    WorkersScope workers(7);
    std::atomic<std::int64_t> done{0};
    EXPECT_THROW(pf::ParallelBands(800, 100,
                                   [&](std::int64_t begin, std::int64_t end) {
                                       if (begin == 0)
                                           throw std::runtime_error("band");
                                       done += end - begin;
                                   }),
                 std::runtime_error);
    const int bands = std::min(8, pf::ParallelWorkers() + 1);
    EXPECT_EQ(800 - 800 / bands, done.load());
    // The pool still works.
    EXPECT_EQ(std::vector<int>(300, 1), Cover(300, 1));
}

} // namespace
