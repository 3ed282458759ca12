// The hint queue under several posting threads and one draining thread (plain
// std::thread, no event loop), run under ThreadSanitizer.
#include "model/core/UpdateHints.h"
#include "tests/model/thread/HintStateGuard.h"

#include <atomic>
#include <cstdint>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

namespace {

constexpr int kPosters = 4;
constexpr std::uintptr_t kPerPoster = 20000;
constexpr int kTagBase = 5000; // hint = kTagBase + poster index

// Runs on the draining thread only.
class OrderChecker : public IUpdateHintReceiver {
public:
    void OnUpdateHint(const IUpdateHintReceiver*, int hint, void* object) override
    {
        const int poster = hint - kTagBase;
        if (poster < 0 || poster >= kPosters) {
            ++foreign;
            return;
        }
        const auto seq = reinterpret_cast<std::uintptr_t>(object);
        if (seq <= last[poster])
            ++outOfOrder;
        last[poster] = seq;
        ++received[poster];
    }
    std::uintptr_t last[kPosters] = {};
    std::uint64_t received[kPosters] = {};
    std::uint64_t outOfOrder = 0;
    std::uint64_t foreign = 0;
};

TEST(UpdateHintQueueThreads, EveryPosterArrivesInOrderAndNothingIsLostUncounted)
{
    // Broadcasts on: were they shut, every drained hint would vanish uncounted.
    const HintStateGuard fresh;
    OrderChecker checker;
    HintReceivers receivers;
    receivers.console = &checker;
    SetHintReceivers(std::move(receivers));

    std::atomic<int> postersDone{0};
    std::thread drainer([&] {
        int spare = 0;
        for (;;) {
            const bool last = postersDone.load() == kPosters;
            ProcessPendingHints();
            PurgePendingHints(&spare); // nobody posts it: a purge among posts changes nothing
            if (last)
                break;
        }
        ProcessPendingHints();
    });
    std::vector<std::thread> posters;
    for (int p = 0; p < kPosters; ++p)
        posters.emplace_back([&, p] {
            for (std::uintptr_t seq = 1; seq <= kPerPoster; ++seq) {
                PostUpdateHint(kTagBase + p, reinterpret_cast<void*>(seq));
                (void)PendingHintCount(); // readers from any thread
            }
            ++postersDone;
        });
    for (auto& t : posters)
        t.join();
    drainer.join();

    std::uint64_t received = 0;
    for (int p = 0; p < kPosters; ++p)
        received += checker.received[p];
    EXPECT_EQ(received + DroppedHintCount(), std::uint64_t(kPosters) * kPerPoster);
    EXPECT_EQ(checker.outOfOrder, 0u);
    EXPECT_EQ(checker.foreign, 0u);
    EXPECT_EQ(PendingHintCount(), 0);
}

TEST(UpdateHintQueueThreads, PostersNeverWaitForRoom)
{
    // Nobody drains: every poster finishes although the queue is full.
    const HintStateGuard fresh;
    std::vector<std::thread> posters;
    for (int p = 0; p < kPosters; ++p)
        posters.emplace_back([p] {
            for (int i = 0; i < 1000; ++i)
                PostUpdateHint(kTagBase + p, nullptr);
        });
    for (auto& t : posters)
        t.join();
    EXPECT_EQ(PendingHintCount(), 127);
    EXPECT_EQ(DroppedHintCount(), std::uint64_t(kPosters) * 1000 - 127);
}

} // namespace
