#include "model/NmeaHintPoster.h"

#include "model/UpdateHints.h"

#include <chrono>

CNmeaHintPoster::CNmeaHintPoster()
    : CNmeaHintPoster(Hooks{})
{
}

CNmeaHintPoster::CNmeaHintPoster(Hooks hooks)
    : hooks_(std::move(hooks))
{
    if (!hooks_.post)
        hooks_.post = PostUpdateHint;
    if (!hooks_.pendingCount)
        hooks_.pendingCount = PendingHintCount;
    if (!hooks_.steadyMs)
        hooks_.steadyMs = [] {
            return std::int64_t(std::chrono::duration_cast<std::chrono::milliseconds>(
                                    std::chrono::steady_clock::now().time_since_epoch())
                                    .count());
        };
}

bool CNmeaHintPoster::Post(int hint, void* object)
{
    std::scoped_lock lock(mutex_);
    const std::int64_t now = hooks_.steadyMs();
    const int queued = hooks_.pendingCount();
    const auto key = std::make_pair(hint, object);
    if (auto it = waiting_.find(key); it != waiting_.end()) {
        const Waiting& w = it->second;
        bool drained = queued < w.queueLengthAfterPost;
        bool stale = now - w.postedMs >= kMaxWaitMs || now < w.postedMs;
        if (!drained && !stale)
            return false;
        waiting_.erase(it);
    }
    hooks_.post(hint, object);
    int after = hooks_.pendingCount();
    // Seen empty right after the post: the drain has taken it already.
    if (after > 0)
        waiting_[key] = {now, after};
    return true;
}
