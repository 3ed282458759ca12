#pragma once
// Posts the hints of NMEA input without letting a fast device fill the hint queue: a hint
// (code and object) that this poster queued and that may still wait in the queue is not
// queued again. Receivers read the boat's values when the hint is broadcast, so one queued
// hint shows every value stored before its broadcast.
//
// The hint queue does not say which hints it holds, so "may still wait" is judged from
// outside: a queued hint counts as waiting until the queue has been seen shorter than it was
// just after the post (the timer's drain empties it), or until kMaxWaitMs have passed (the
// main timer drains at least that often). Either way the worst case is one extra copy of a
// hint, never a lost one beyond kMaxWaitMs.
//
// Any thread.
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <utility>

class CNmeaHintPoster {
public:
    static constexpr std::int64_t kMaxWaitMs = 500;

    struct Hooks {
        std::function<void(int hint, void* object)> post;   // default PostUpdateHint
        std::function<int()> pendingCount;                  // default PendingHintCount
        std::function<std::int64_t()> steadyMs;             // default the steady clock
    };

    CNmeaHintPoster();
    explicit CNmeaHintPoster(Hooks hooks);

    // Queues the hint unless an earlier copy may still wait; true when it was queued.
    bool Post(int hint, void* object);

private:
    struct Waiting {
        std::int64_t postedMs = 0;
        int queueLengthAfterPost = 0;
    };

    Hooks hooks_;
    std::mutex mutex_;
    std::map<std::pair<int, void*>, Waiting> waiting_;
};
