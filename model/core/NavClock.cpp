/*
 * Supplies calendar and steady time through replaceable sources, and turns calendar times into
 * whole seconds, OLE dates and text. Both sources share one lock, which covers only copying or
 * replacing them. Local conversions go through NavSeconds first, because the C time functions take
 * whole seconds.
 */
#include "model/core/NavClock.h"

#include <cstdio>
#include <mutex>

namespace {

std::mutex g_clockLock; // guards g_source and g_steadySource
std::function<NavTime()> g_source;
std::function<NavTicks()> g_steadySource;

// 1899-12-30 is 25569 days before 1970-01-01.
constexpr double kOleUnixEpochDays = 25569.0;

// For example, 43200 seconds (noon on 1970-01-01) gives 25569.5.
double OleFromSeconds(double seconds) { return kOleUnixEpochDays + seconds / 86400.0; }

} // namespace

NavTime NavNow()
{
    // Calling a copy outside the lock lets a source call SetNavClock itself without deadlock, and
    // keeps a slow one from blocking other threads.
    std::function<NavTime()> source;
    {
        std::scoped_lock lock(g_clockLock);
        source = g_source;
    }
    return source ? source() : std::chrono::system_clock::now();
}

void SetNavClock(std::function<NavTime()> source)
{
    std::scoped_lock lock(g_clockLock);
    g_source = std::move(source);
}

NavTicks NavSteadyNow()
{
    std::function<NavTicks()> source;
    {
        std::scoped_lock lock(g_clockLock);
        source = g_steadySource;
    }
    return source ? source() : std::chrono::steady_clock::now();
}

void SetNavSteadyClock(std::function<NavTicks()> source)
{
    std::scoped_lock lock(g_clockLock);
    g_steadySource = std::move(source);
}

std::time_t NavSeconds(NavTime t)
{
    // Floor matters before 1970: -0.5 s becomes -1, where a plain cast would give 0.
    return std::chrono::floor<std::chrono::seconds>(t.time_since_epoch()).count();
}

double OleDateUtc(NavTime t)
{
    const double seconds = std::chrono::duration<double>(t.time_since_epoch()).count();
    return OleFromSeconds(seconds);
}

double OleDateLocal(NavTime t)
{
    const std::time_t whole = NavSeconds(t);
    std::tm local{};
    localtime_r(&whole, &local);
    // The local wall-clock time as if it were UTC: the offset (daylight saving included)
    // of that moment, added to the instant.
    const double offset = double(local.tm_gmtoff);
    // The fraction of a second is kept here; only the offset lookup uses whole seconds.
    const double seconds = std::chrono::duration<double>(t.time_since_epoch()).count();
    return OleFromSeconds(seconds + offset);
}

std::string FormatNavTime(NavTime t, bool utc)
{
    const std::time_t seconds1970 = NavSeconds(t);
    std::tm local{};
    if (utc)
        gmtime_r(&seconds1970, &local);
    else
        localtime_r(&seconds1970, &local);
    char text[32];
    // tm_mon counts from 0 and tm_year from 1900, so December 2025 (11, 125) prints as 12 and 25.
    std::snprintf(text, sizeof text, "%02d/%02d/%02d %02d:%02d:%02d", local.tm_mon + 1, local.tm_mday,
                  local.tm_year % 100, local.tm_hour, local.tm_min, local.tm_sec);
    return text;
}
