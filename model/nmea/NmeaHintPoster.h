#pragma once
// Posts the hints of NMEA input without letting a fast device fill the hint queue: a hint
// (code and object) that still waits in the queue is not queued again. Receivers read the
// boat's values when the hint is broadcast, so one queued hint shows every value stored
// before its broadcast. The post function is a seam for tests. Any thread.
#include <functional>

class CNmeaHintPoster {
public:
    // Queues the hint unless it is still pending; true when it was queued.
    using PostFunction = std::function<bool(int hint, void* object)>;

    CNmeaHintPoster();                       // PostUpdateHintUnlessPending
    explicit CNmeaHintPoster(PostFunction post);

    bool Post(int hint, void* object) { return post_(hint, object); }

private:
    PostFunction post_;
};
