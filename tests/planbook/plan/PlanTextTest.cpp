// The plan's shared texts and input checks: courses, name columns, times and arrival times
// (against GNU date under two zones, across a change of daylight-saving time), the start
// time, start date and planned speed readers, and the same texts under a decimal-comma
// locale.
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "model/core/AppSettings.h"
#include "model/core/NavClock.h"
#include "model/core/UnitSettings.h"
#include "planbook/plan/PlanText.h"
#include "platform/core/Text.h"
#include "tests/model/support/SelfRun.h"
#include "tests/planbook/plan/PlanTestSupport.h"
#include "tests/support/TestEnv.h"

namespace {

using plantest::DateOf;
using plantest::DateSeconds;
using plantest::ScopedTimeZone;

// Settings and display units of their own, as g_pUnits, for one test.
class ScopedUnits {
public:
    // The code is stored in the settings before the CUnitSettings is built on them, so the units
    // object sees it whether it reads the setting at once or later.
    explicit ScopedUnits(const char* code)
        : m_settings((helmora::test::TestDir() / "units.ini").string())
    {
        m_settings.SetValue(AppSetting::StandardUnits, code);
        m_units = std::make_unique<CUnitSettings>(m_settings);
        m_previous = g_pUnits;
        g_pUnits = m_units.get();
    }
    // The destructor body runs before the members are destroyed, so g_pUnits is back on the
    // previous object before m_units goes and is not left pointing at a deleted one.
    ~ScopedUnits() { g_pUnits = m_previous; }

private:
    // Declared before m_units because members are destroyed in reverse order: the units object
    // goes while the settings it was built on still exist.
    CAppSettings m_settings;
    std::unique_ptr<CUnitSettings> m_units;
    // What g_pUnits held at construction. Nested scopes must therefore end in reverse order, as
    // local variables do.
    CUnitSettings* m_previous = nullptr;
};

// The model clock stands at a fixed time for one test.
class ScopedClock {
public:
    explicit ScopedClock(std::time_t t)
    {
        // The time is captured by value, because the function is called after the constructor's
        // parameter is gone.
        SetNavClock([t] { return std::chrono::system_clock::from_time_t(t); });
    }
    // Passes an empty function instead of the clock set before, so these scopes do not nest: the
    // end of an inner one also drops the outer one's time.
    ~ScopedClock() { SetNavClock({}); }
};

} // namespace

// Rounding to whole degrees can itself reach 360, so the wrap has to hold after rounding as well
// as after the variation is applied. With 10 east, 9.6 becomes -0.4, wraps to 359.6, rounds to 360
// and must show as 000.
TEST(PlanText, CourseShowsNorthFrom359Point5AndWrapsMagneticOnce)
{
    struct Case {
        double bearing;
        // The flag is true for a true course and false for a magnetic one. The variation is
        // positive to the east and is subtracted: 355 with -10 gives 365, which wraps to 005.
        BearingReference reference;
        const char* text;
    };
    const Case cases[] = {
        {359.4, {true, 0}, "359 T"},
        {359.5, {true, 0}, "000 T"}, // "%03.f" alone would print 360
        {359.6, {true, 0}, "000 T"},
        {360.0, {true, 0}, "000 T"}, // due north as the legs give it
        {36.24, {true, 0}, "036 T"},
        {180.0, {true, 0}, "180 T"},
        // Variation 10 west: magnetic = true + 10, across north.
        {349.4, {false, -10}, "359 M"},
        {349.6, {false, -10}, "000 M"},
        {350.0, {false, -10}, "000 M"},
        {355.0, {false, -10}, "005 M"},
        // Variation 10 east: magnetic = true - 10, across north.
        {5.0, {false, 10}, "355 M"},
        {9.6, {false, 10}, "000 M"},
        {10.0, {false, 10}, "000 M"},
        {10.4, {false, 10}, "000 M"},
        {11.0, {false, 10}, "001 M"},
        {360.0, {false, 10}, "350 M"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.bearing << " variation " << c.reference.variationDeg);
        EXPECT_EQ(FormatCourse(c.bearing, c.reference), c.text);
    }
}

TEST(PlanText, NamesAreCutByCharactersNeverInsideOneAndControlsShowAsBlanks)
{
    struct Case {
        const char* name;
        std::string text;
        // Counted in characters, not bytes; a byte that belongs to no complete UTF-8 character
        // counts as one.
        int width;
        ColumnFill fill;
        std::string column;
    };
    // A two-byte control such as C2 85 becomes a single blank, so the DEL and C1 row is five
    // characters wide. In the row cut short at its end, a, b and the lone E2 fill the width of 3
    // and 9B is dropped. The literal with FF is split in two because the hex escape would
    // otherwise take in the b and c after it.
    const Case cases[] = {
        // 20 characters, 24 bytes: cut to 17 characters.
        {"twenty", "Ärø Øresund Åkirkeby", 17, ColumnFill::Padded, "Ärø Øresund Åkirk"},
        {"padded by characters", "Åse", 17, ColumnFill::Padded, "Åse" + std::string(14, ' ')},
        {"tab and newline", "A\tB\nC", 17, ColumnFill::Padded, "A B C" + std::string(12, ' ')},
        {"DEL and a C1 control", "x\x7Fy\xC2\x85z", 5, ColumnFill::Padded, "x y z"},
        {"four-byte characters", "⛵🚢🚢🚢", 2, ColumnFill::Padded, "⛵🚢"},
        {"a stray byte counts as one", "a\xFF" "bc", 3, ColumnFill::Padded, "a\xFF" "b"},
        {"a character cut short at the end", "ab\xE2\x9B", 3, ColumnFill::Padded, "ab\xE2"},
        {"cut only", "Harbour", 250, ColumnFill::CutOnly, "Harbour"},
        {"empty", "", 5, ColumnFill::Padded, "     "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(PlanColumn(c.text, c.width, c.fill), c.column);
    }

    std::string long_;
    for (int i = 0; i < 300; ++i)
        long_ += "é";
    // 300 characters of two bytes make 600 bytes. A cut counted in bytes would stop at 250, after
    // 125 characters; counted in characters it stops at byte 500.
    const std::string cut = PlanColumn(long_, 250, ColumnFill::CutOnly);
    EXPECT_EQ(cut.size(), 500u) << "250 characters of two bytes";
    EXPECT_EQ(cut, long_.substr(0, 500));

    // The name column is the 17 characters before the tab. The shorter name is padded with 15
    // blanks to the same width, and the text from the tab on stays as it was.
    EXPECT_EQ(ReplaceNameColumn("Waypoint 12      \t036 T\t 4.091 nm", "WP", 17),
              "WP               \t036 T\t 4.091 nm")
        << "nothing of the old name stays";
}

TEST(PlanText, TimesAndTotalsSaturateInsteadOfOverflowing)
{
    // Seconds are rounded first and the minutes then cut: 3599.5 becomes 3600 and shows a full
    // hour, while 3599.49 becomes 3599 and shows 59 minutes with its 59 seconds dropped.
    EXPECT_EQ(FormatLegTime(RoundSeconds(3599.5)), "01h 00m");
    EXPECT_EQ(FormatLegTime(RoundSeconds(3599.49)), "00h 59m");
    EXPECT_EQ(FormatLegTime(RoundSeconds(360000)), "100h 00m");
    EXPECT_EQ(FormatTotalTime(RoundSeconds(0.4)), "0d 0h 0m");
    EXPECT_EQ(FormatTotalTime(RoundSeconds(86400 + 3600 + 60 + 29.5)), "1d 1h 1m");
    EXPECT_EQ(FormatTotalTime(RoundSeconds(2 * 86400 - 0.5)), "2d 0h 0m");
    EXPECT_EQ(FormatTotalTime(std::nullopt), "Infinite");
    // A plan of years at a crawl: held at the int32 range (68 years), never negative.
    EXPECT_EQ(RoundSeconds(1e15), std::numeric_limits<std::int32_t>::max());
    // 2147483647 seconds are 24855 days (2147472000) and 11647 seconds, that is 3 hours, 14
    // minutes and 7 seconds, the last not shown.
    EXPECT_EQ(FormatTotalTime(RoundSeconds(1e15)), "24855d 3h 14m");
    EXPECT_EQ(FormatEta(std::nullopt), "Never");
}

TEST(PlanText, ArrivalTimesAreLocalTimesAsDateShowsThem)
{
    // Evening before the change to daylight-saving time in New York (8 March 2026, 02:00
    // EST), then hours past it.
    const std::time_t start = DateSeconds("2026-03-07 20:15:30", "America/New_York");
    for (const char* zoneName : {"UTC", "America/New_York"}) {
        SCOPED_TRACE(zoneName);
        ScopedTimeZone zone(zoneName);
        // In New York, start + 6 h would be 02:15:30 by winter time, an hour the clocks skip, so
        // it shows as 03:15. Another 59 seconds cross into the next minute. Zero and the negative
        // time check the epoch and a date before it.
        for (std::time_t t : {start, start + 3 * 3600, start + 6 * 3600, start + 6 * 3600 + 59, start + 30 * 3600,
                              std::time_t(0), std::time_t(-86400 * 365)}) {
            SCOPED_TRACE(t);
            EXPECT_EQ(FormatEtaTime(t), DateOf(t, zoneName));
            EXPECT_EQ(FormatEta(t), DateOf(t, zoneName));
            EXPECT_EQ(FormatStartTime(t), DateOf(t, zoneName, "%H:%M:%S"));
            EXPECT_EQ(FormatStartDate(t), DateOf(t, zoneName, "%m/%d/%y"));
        }
    }
}

TEST(PlanText, StartTimeReadsTwelveAndTwentyFourHourTimesOnTheStoredDate)
{
    ScopedTimeZone zone("UTC");
    // The stored time of day has odd minutes and seconds, so a result that kept any of them would
    // show: a text without seconds must give 00, not 10.
    const std::time_t stored = DateSeconds("2026-06-15 08:09:10", "UTC");
    const std::string sixteenBlanks(16, ' ');
    struct Case {
        std::string text;
        const char* time; // nullptr: refused
    };
    // P adds 12 to hours below 12 and leaves 12 alone; A turns 12 into 0 and leaves other hours.
    // Only the first 20 characters are read: 7:30 with 16 blanks puts the P at character 21, with
    // 15 at character 20. The eleven-digit hour exceeds 32 bits and must be refused, not wrapped
    // into a valid hour.
    const Case cases[] = {
        {"7:5 P", "19:05:00"},
        {"7:05 p", "19:05:00"},
        {"7:05PM", "19:05:00"},
        {"7:05pm", "19:05:00"},
        {"7:05 AM", "07:05:00"},
        {"12:30 P", "12:30:00"},
        {"12:30 A", "00:30:00"},
        {"12:30 a", "00:30:00"},
        {"12:30", "12:30:00"},
        {"0:00", "00:00:00"},
        {"23:59:59", "23:59:59"},
        {"07:30:15", "07:30:15"},
        {"7:30:15 p", "19:30:15"},
        {"7:30:15PM", "19:30:15"},
        {"  7:30", "07:30:00"},
        {"7:30" + sixteenBlanks + "P", "07:30:00"}, // the P is character 21: not read
        {"7:30" + sixteenBlanks.substr(1) + "P", "19:30:00"},
        {"25:00", nullptr},
        {"24:00", nullptr},
        {"13:00 P", nullptr},
        {"13:00 A", "13:00:00"},  // A changes no hour past 12
        {"23:59:59 a", "23:59:59"},
        {"24:00 A", nullptr},
        {"7:60", nullptr},
        {"7:30:60", nullptr},
        {"ab:cd", nullptr},
        {"7:cd", nullptr},
        {"7x:30", "07:30:00"},  // the number the hours start with
        {"7 x:30", "07:30:00"},
        {"x7:30", nullptr},
        {"7:30 X", nullptr},
        {"7:30:15 X", nullptr},
        {"7:30X", nullptr},
        {"7", nullptr},
        {"7:", nullptr},
        {"", nullptr},
        {"-1:30", nullptr},
        {"99999999999:00", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("\"" + c.text + "\"");
        const auto t = ParseStartTime(c.text, stored);
        if (!c.time) {
            EXPECT_FALSE(t.has_value());
            continue;
        }
        // Must be fatal, since the lines below dereference the result.
        ASSERT_TRUE(t.has_value());
        EXPECT_EQ(FormatStartTime(*t), c.time);
        EXPECT_EQ(FormatStartDate(*t), "06/15/26") << "the stored start's date";
    }
    EXPECT_STREQ(kStartTimeRefusal, "The Time value must be in the form HH:MM[:SS] [A|P]");
}

TEST(PlanText, StartDateIsCheckedAgainstTheMonthAndKeepsTheTimeOfDay)
{
    ScopedTimeZone zone("UTC");
    // Fixes the year a date without one is given, whatever day the test runs.
    ScopedClock clock(DateSeconds("2026-06-15 12:00:00", "UTC"));
    const std::time_t stored = DateSeconds("2026-06-15 08:09:10", "UTC");
    struct Case {
        const char* text;
        const char* date; // "%Y-%m-%d", nullptr: refused
    };
    // Two-digit years fall in the 2000s, so 99 is 2099, and full years run from 1900 to 2100. Both
    // century years are tried on 29 February: 2000 is a leap year, 1900 is not. Blanks may stand
    // before a number but do not replace the slashes.
    const Case cases[] = {
        {"1/5", "2026-01-05"}, // this year, from the model clock
        {"1/5/99", "2099-01-05"},
        {"01/05/2031", "2031-01-05"},
        {"2/29/24", "2024-02-29"},
        {"2/29/2000", "2000-02-29"},
        {"12/31/2100", "2100-12-31"},
        {"1/1/1900", "1900-01-01"},
        {" 3/ 4/26", "2026-03-04"},
        {"13/01/99", nullptr},
        {"0/5/26", nullptr},
        {"2/29/25", nullptr},
        {"2/29/1900", nullptr},
        {"2/31/26", nullptr},
        {"4/31/26", nullptr},
        {"1/0/26", nullptr},
        {"1/5/1899", nullptr},
        {"1/1/2101", nullptr},
        {"-1/5/26", nullptr},
        {"1 5 26", nullptr},
        {"1", nullptr},
        {"", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const auto t = ParseStartDate(c.text, stored);
        if (!c.date) {
            EXPECT_FALSE(t.has_value());
            continue;
        }
        ASSERT_TRUE(t.has_value());
        EXPECT_EQ(DateOf(*t, "UTC", "%Y-%m-%d %H:%M:%S"), std::string(c.date) + " 08:09:10");
    }
    EXPECT_STREQ(kStartDateRefusal, "The Date must be in the format MM/DD/YY[YY]");
}

TEST(PlanText, ATypedDateKeepsItsTimeOfDayAcrossTheChangeToSummerTime)
{
    ScopedTimeZone zone("America/New_York");
    ScopedClock clock(DateSeconds("2026-03-01 12:00", "America/New_York"));
    const std::time_t stored = DateSeconds("2026-03-07 10:00", "America/New_York");
    const auto t = ParseStartDate("3/8/26", stored);
    ASSERT_TRUE(t.has_value());
    // The wall-clock time is kept, not the elapsed time: adding 86400 seconds to the stored start
    // would give 11:00.
    EXPECT_EQ(*t, DateSeconds("2026-03-08 10:00", "America/New_York"));
    EXPECT_EQ(*t - stored, 23 * 3600) << "the night of the change is an hour short";
    // And a typed time on that date falls after the change.
    const auto morning = ParseStartTime("3:30 A", *t);
    ASSERT_TRUE(morning.has_value());
    // Counting three and a half hours from midnight would give 04:30, because the clocks skip from
    // 02:00 to 03:00 that night.
    EXPECT_EQ(*morning, DateSeconds("2026-03-08 03:30", "America/New_York"));
}

TEST(PlanText, PlannedSpeedIsLimitedAsTheRefusalShowsTheLimitInEachUnit)
{
    struct Case {
        const char* units;
        const char* text;
        std::optional<double> kmh; // none: refused
    };
    // The limit is 1000 km/h as shown with one decimal in the current unit. That is 539.96 knots,
    // shown as 540.0, so 540.0 is accepted although it equals 1000.08 km/h, and the speed is
    // returned unclamped.
    const Case cases[] = {
        {"MMM", "1000", 1000.0},
        {"MMM", "1000.0", 1000.0},
        {"MMM", "12.5 km/h", 12.5},
        {"MMM", "0", 0.0},
        {"MMM", "1000.1", std::nullopt},
        {"MMM", "1001", std::nullopt},
        {"MMM", "-1", std::nullopt},
        {"MMM", "abc", 0.0}, // no number reads as 0, as atof reads it
        {"MMM", "inf", 0.0},
        {"MMM", "nan", 0.0},
        {"MMM", "1e999", 0.0},
        {"MMM", "                    1000", 0.0}, // the number is past character 20
        {"NNN", "540.0", 540.0 * NM_IN_KM},
        {"NNN", "540", 540.0 * NM_IN_KM},
        {"NNN", "540.1", std::nullopt},
        {"NNN", "5", 5 * NM_IN_KM},
        {"UUU", "621.4", 621.4 * MI_IN_KM},
        {"UUU", "621.5", std::nullopt},
        {"UUU", "-0.1", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.units) + " \"" + c.text + "\"");
        ScopedUnits units(c.units);
        const auto v = ReadPlannedSog(c.text);
        // Fatal, so that both optionals are known to hold a value when they are dereferenced
        // below.
        ASSERT_EQ(v.has_value(), c.kmh.has_value());
        if (v) {
            EXPECT_NEAR(*v, *c.kmh, 1e-9);
        }
    }
    EXPECT_EQ(SpeedRefusalText(), "Please enter a value between 0 and 1000.0 kph / 540.0 kts / 621.4 mph");
    EXPECT_STREQ(kSpeedRefusalCaption, "Invalid Speed");
}

TEST(PlanText, SpeedsAndDistancesInEachUnit)
{
    struct Case {
        const char* units;
        const char* speed;
        const char* distance;
    };
    // 18.52 km is exactly 10 nautical miles. Speeds show one decimal and distances three, so
    // 11.5078 miles appears as 11.5 and as 11.508.
    const Case cases[] = {
        {"MMM", "18.5 kph", "18.520 km"},
        {"NNN", "10.0 kts", "10.000 nm"},
        {"UUU", "11.5 mph", "11.508 mi"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.units);
        ScopedUnits units(c.units);
        EXPECT_EQ(FormatPlanSpeed(18.52), c.speed);
        EXPECT_EQ(FormatPlanDistance(18.52), c.distance);
    }
}

namespace {

// Texts of every kind the plan writes and reads, one a line.
std::string TextsOfEveryKind()
{
    ScopedTimeZone zone("UTC");
    ScopedUnits units("NNN");
    const std::time_t stored = 1'781'510'950; // 2026-06-15 08:09:10 UTC
    std::string out;
    auto line = [&out](const std::string& s) { out += s + "\n"; };
    line(FormatCourse(359.6, {false, 10.5}));
    line(FormatPlanDistance(7.5773));
    line(FormatPlanSpeed(7.5773));
    line(FormatTotalTime(RoundSeconds(93784.5)));
    line(FormatEtaTime(stored));
    line(SpeedRefusalText());
    // A refused speed would print as -1.000, which no accepted speed can give.
    line(pf::Format("%.3f", ReadPlannedSog("12.5").value_or(-1)));
    // A reader that follows the locale would take this comma as the decimal point in the child
    // only, and the two texts would differ.
    line(pf::Format("%.3f", ReadPlannedSog("12,5").value_or(-1)));
    line(FormatStartTime(ParseStartTime("7:5 P", stored).value_or(0)));
    return out;
}

} // namespace

TEST(PlanText, TextsUnderADecimalCommaLocaleAreThoseOfTheCLocale)
{
    const std::string expected = TextsOfEveryKind();
    // Checks one text against a known value, 7.5773 km / 1.852 = 4.091 nm, so that two equally
    // wrong outputs cannot pass as a match.
    EXPECT_NE(expected.find("4.091 nm"), std::string::npos) << expected;
    // The locale is set through the environment of a separate process, which leaves this one's
    // locale alone for the expected text and the other tests.
    auto r = helmora::test::RunTestInChild("PlanTextChild.TextsOfEveryKind",
                                           {{"LC_ALL", "de_DE.UTF-8"}, {"HELMORA_PLAN_LOCALE_CHILD", "1"}});
    ASSERT_TRUE(helmora::test::ChildPassed(r, "PlanTextChild.TextsOfEveryKind"));
    // The markers cut the texts out of the test framework's own output. The first includes its
    // newline, so the slice starts at the first text and ends with the last one's newline, just as
    // the expected string does.
    const std::string begin = "<<texts\n", end = "texts>>";
    const std::size_t a = r.out.find(begin), b = r.out.find(end);
    ASSERT_TRUE(a != std::string::npos && b != std::string::npos) << r.out;
    EXPECT_EQ(r.out.substr(a + begin.size(), b - a - begin.size()), expected);
}

TEST(PlanTextChild, TextsOfEveryKind)
{
    // In an ordinary run there is no parent to compare the output, and the probe below would fail
    // in a locale with a decimal point.
    if (!std::getenv("HELMORA_PLAN_LOCALE_CHILD"))
        GTEST_SKIP() << "runs as the child of PlanText.TextsUnderADecimalCommaLocaleAreThoseOfTheCLocale";
    char probe[16];
    std::snprintf(probe, sizeof probe, "%.1f", 1.5);
    // Without this check a missing locale would leave the decimal point in place, and the parent's
    // comparison would pass without testing anything.
    ASSERT_STREQ(probe, "1,5") << "the decimal-comma locale is not active (locales-all installed?)";
    std::printf("<<texts\n%stexts>>\n", TextsOfEveryKind().c_str());
}
