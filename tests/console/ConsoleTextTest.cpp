// The console's value texts as pure functions: one table of the rules, the time to go past
// int's range, the arrival from an injected clock in UTC, and the C locale under a
// decimal-comma locale.
#include "console/ConsoleText.h"

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <string>

#include <gtest/gtest.h>

#include "model/core/UnitSettings.h"
#include "tests/model/support/SelfRun.h"

namespace {

using console::Units;

// Each set uses one system in all three fields, so a row's result does not depend on which field
// the text under test reads.
const Units kMetric{UNIT_METRIC, UNIT_METRIC, UNIT_METRIC};
const Units kNautical{UNIT_NAUTICAL, UNIT_NAUTICAL, UNIT_NAUTICAL};
const Units kUs{UNIT_US, UNIT_US, UNIT_US};

// The text is already computed when a row is built, so every call in the table runs before the
// first comparison. A crash inside one of them is therefore not labelled with a row's name.
struct Case {
    const char* name;
    std::string got;
    const char* expected;
};

void ExpectRules()
{
    // 90061 seconds. Its row passes this over 3600 as km at 1 km/h, so the time to go is exactly
    // this long and reads days:hours:minutes, the last second dropped.
    const double oneDayHourMinuteSecond = 86400 + 3600 + 60 + 1; // seconds
    // Directions round before they wrap: 359.5 becomes 360, then 000. Variation is subtracted from
    // a true direction, so 5 - 10 gives 355 and 355 + 10 gives 005, while a heading already
    // magnetic is left alone. 2.25 is an exact binary tie and reads 2.2, not 2.3.
    const Case cases[] = {
        {"direction 359.6 folds to 000", console::DirectionText(359.6f, false, 0), "000 T"},
        {"direction 359.5 folds to 000", console::DirectionText(359.5f, false, 0), "000 T"},
        {"direction 359.4 stays", console::DirectionText(359.4f, false, 0), "359 T"},
        {"direction 45.2 true", console::DirectionText(45.2f, false, 0), "045 T"},
        {"magnetic, variation 10, true 5", console::DirectionText(5.0f, true, 10), "355 M"},
        {"magnetic, variation -10, true 355", console::DirectionText(355.0f, true, -10), "005 M"},
        {"heading true", console::HeadingText(359.7, false, 0), "000 T"},
        {"heading magnetic stays magnetic", console::HeadingText(355.0, true, 10), "355 M"},
        {"speed metric", console::SpeedText(11.4824, kMetric), "11.5 kph"},
        {"speed knots", console::SpeedText(11.4824, kNautical), "6.2 kts"},
        {"speed mph", console::SpeedText(16.09344, kUs), "10.0 mph"},
        {"distance nm", console::DistanceText(1.852, kNautical), "1.000 nm"},
        {"distance mi", console::DistanceText(1.609344, kUs), "1.000 mi"},
        {"depth fathoms", console::DepthText(18.288, kNautical), "10.0 fm"},
        {"depth feet", console::DepthText(3.048, kUs), "10.0 ft"},
        {"depth metres", console::DepthText(2.25, kMetric), "2.2 m"},
        {"cross-track within the line", console::CrossTrackText(0.005, true, kMetric), "0.00"},
        {"cross-track left in nm", console::CrossTrackText(-0.5, true, kNautical), "0.270 nm L"},
        {"cross-track right in km", console::CrossTrackText(1.0, true, kMetric), "1.000 km R"},
        {"cross-track without a current source", console::CrossTrackText(3.0, false, kMetric), "N/A"},
        {"TTG one day, hour, minute, second", console::TimeToGoText(oneDayHourMinuteSecond / 3600.0, 1.0),
         "01:01:01"},
        {"TTG at VMG 0.001", console::TimeToGoText(10, 0.001), "inf"},
        {"ETA at VMG 0.001", console::ArrivalText(10, 0.001, 0), "inf"},
        {"TTG at VMG 0", console::TimeToGoText(10, 0), "inf"},
        {"TTG at negative VMG", console::TimeToGoText(10, -3), "inf"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // EXPECT rather than ASSERT, so one wrong row does not hide the rows after it.
        EXPECT_EQ(c.got, c.expected);
    }
}

} // namespace

TEST(ConsoleText, RulesTable)
{
    ExpectRules();
}

TEST(ConsoleText, TimeToGoPastIntRange)
{
    // 10^6 km at 0.0011 km/h: about 3.3e12 seconds, far past int (the sanitizers would
    // report an overflow).
    std::int64_t s = 0;
    // ASSERT, because the expected text below is built from s.
    ASSERT_TRUE(console::SecondsToGo(1e6, 0.0011, s));
    EXPECT_EQ(s, std::int64_t(1e6 / 0.0011 * 3600.0));
    const std::string text = console::TimeToGoText(1e6, 0.0011);
    const long long days = s / 86400;
    char expected[64];
    // Each part is the whole count less what the larger unit covers: 90061 s would give 1 day, 25
    // - 24 = 1 hour and 1501 - 1500 = 1 minute.
    std::snprintf(expected, sizeof expected, "%02lld:%02lld:%02lld", days, (long long)(s / 3600 - 24 * days),
                  (long long)(s / 60 - 60 * (s / 3600)));
    EXPECT_EQ(text, expected);
    // Days take more than two digits.
    EXPECT_GT(text.find(':'), 2u);
}

TEST(ConsoleText, ArrivalFromAnInjectedClockInUtc)
{
    const char* old = std::getenv("TZ");
    // Copied before setenv, which may invalidate the pointer getenv returned; afterwards old only
    // tells whether TZ was set at all.
    const std::string saved = old ? old : "";
    setenv("TZ", "UTC", 1);
    tzset();
    // 2026-12-24 10:00:00 UTC; 25 km at 10 km/h: 2.5 hours later.
    const std::time_t now = 1798106400;
    EXPECT_EQ(console::ArrivalText(25, 10, now), "12:30");
    // Past midnight: 20 hours.
    EXPECT_EQ(console::ArrivalText(200, 10, now), "06:00");
    // About 3.3e15 seconds ahead, so no clock time is given.
    EXPECT_EQ(console::ArrivalText(1e9, 0.0011, now), "inf") << "an arrival past the calendar";
    // The checks above are EXPECTs, so a failure still reaches this restore and later tests keep
    // their time zone.
    if (old)
        setenv("TZ", saved.c_str(), 1);
    else
        unsetenv("TZ");
    tzset();
}

TEST(ConsoleText, CLocaleUnderADecimalCommaLocale)
{
    // The locale belongs to the whole process, so the switch is made in a child and the other
    // tests keep theirs.
    auto r = helmora::test::RunTestInChild("ConsoleTextChild.RulesUnderDecimalComma",
                                           {{"LC_ALL", "de_DE.UTF-8"}, {"HELMORA_CONSOLE_LOCALE_CHILD", "1"}});
    EXPECT_TRUE(helmora::test::ChildPassed(r, "ConsoleTextChild.RulesUnderDecimalComma"));
}

TEST(ConsoleTextChild, RulesUnderDecimalComma)
{
    if (!std::getenv("HELMORA_CONSOLE_LOCALE_CHILD"))
        GTEST_SKIP() << "runs as the child of ConsoleText.CLocaleUnderADecimalCommaLocale";
    std::setlocale(LC_ALL, "");
    char probe[16];
    std::snprintf(probe, sizeof probe, "%.1f", 6.2);
    // Without this stop, a machine lacking the locale would pass the rules below with a decimal
    // point and prove nothing.
    ASSERT_STREQ(probe, "6,2") << "the decimal-comma locale is not active";
    // The same 6.2 that snprintf has just written with a comma.
    EXPECT_EQ(console::SpeedText(11.4824, kNautical), "6.2 kts");
    ExpectRules();
}
