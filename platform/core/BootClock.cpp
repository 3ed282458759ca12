#include "platform/core/BootClock.h"

#include <time.h>

namespace pf {

BootClock::time_point BootClock::now() noexcept
{
    timespec ts{};
    // CLOCK_BOOTTIME exists on every kernel this program runs on (2.6.39 and later); should
    // the call fail, the monotonic clock is the next best (it only stops during a suspend).
    if (clock_gettime(CLOCK_BOOTTIME, &ts) != 0)
        clock_gettime(CLOCK_MONOTONIC, &ts);
    return time_point(std::chrono::seconds(ts.tv_sec) + std::chrono::nanoseconds(ts.tv_nsec));
}

} // namespace pf
