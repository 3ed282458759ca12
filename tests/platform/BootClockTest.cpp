// The boot clock against the kernel's own uptime (/proc/uptime counts the time the machine
// was suspended, as CLOCK_BOOTTIME does; the steady clock of the standard library does not).
#include "platform/core/BootClock.h"

#include <chrono>
#include <fstream>

#include <gtest/gtest.h>

namespace {

double Uptime()
{
    std::ifstream in("/proc/uptime");
    double seconds = -1;
    in >> seconds;
    return seconds;
}

TEST(BootClock, ReadsTheKernelsUptimeWhichCountsSuspendedTime)
{
    const double before = Uptime();
    if (before < 0)
        GTEST_SKIP() << "no /proc/uptime";
    const double now = std::chrono::duration<double>(pf::BootClock::now().time_since_epoch()).count();
    const double after = Uptime();
    // /proc/uptime is given in hundredths.
    EXPECT_GE(now, before - 0.02);
    EXPECT_LE(now, after + 0.02);
    // It never runs behind the monotonic clock (the two part only by the time slept).
    const auto monotonic = std::chrono::steady_clock::now().time_since_epoch();
    EXPECT_GE(pf::BootClock::now().time_since_epoch(), monotonic - std::chrono::milliseconds(1));
    static_assert(pf::BootClock::is_steady);
}

} // namespace
