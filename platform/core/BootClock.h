#pragma once
// A steady clock that goes on while the machine is suspended (Linux's CLOCK_BOOTTIME): the
// time a laptop spends asleep passes on it, and setting the wall clock never moves it.
// std::chrono::steady_clock stops during a suspend. Any thread.
#include <chrono>

namespace pf {

struct BootClock {
    using duration = std::chrono::nanoseconds;
    using rep = duration::rep;
    using period = duration::period;
    using time_point = std::chrono::time_point<BootClock>;
    static constexpr bool is_steady = true;

    static time_point now() noexcept;
};

} // namespace pf
