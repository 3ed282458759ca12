#pragma once
// The clock of the navigation objects: creation times, track point stamps and the time
// part of new identities all read it, so that tests can drive them with a fake clock.
// Also the OLE dates the objects keep (days since 30 December 1899, the fraction the time
// of day).
#include <chrono>
#include <ctime>
#include <functional>
#include <string>

using NavTime = std::chrono::system_clock::time_point;

// Now, from the installed source (the system clock by default). Any thread.
NavTime NavNow();

// Replaces the source (nothing: the system clock). Tests install a fake one before any
// thread reads the clock and remove it afterwards.
void SetNavClock(std::function<NavTime()> source);

// The monotonic clock, for paces and time-outs measured in wall time that must not jump
// with the calendar clock; from the installed source (the steady clock by default). Any
// thread.
using NavTicks = std::chrono::steady_clock::time_point;
NavTicks NavSteadyNow();
// Replaces its source (nothing: the steady clock), as SetNavClock does.
void SetNavSteadyClock(std::function<NavTicks()> source);

// Calendar seconds of a time (truncated toward the past).
std::time_t NavSeconds(NavTime t);
inline std::time_t NavNowSeconds() { return NavSeconds(NavNow()); }

// The local date and time of a clock reading (UTC with `utc`) in the one fixed form new
// objects are named with, whatever the user's locale: "12/21/25 15:01:09" (month, day,
// year modulo 100).
std::string FormatNavTime(NavTime t, bool utc = false);

// OLE dates of a time: in local time (what the program shows) and in UTC (what ages are
// compared in, so that a change of daylight-saving time moves no limit).
double OleDateLocal(NavTime t);
double OleDateUtc(NavTime t);

// Days of one second in an OLE date.
inline constexpr double kOleDaysPerSecond = 1.0 / 86400.0;
