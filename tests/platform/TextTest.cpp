#include "platform/core/Text.h"

#include <clocale>
#include <cmath>

#include <gtest/gtest.h>

TEST(Text, FormatUsesPointWhateverTheProcessLocale)
{
    const char* previous = std::setlocale(LC_NUMERIC, nullptr);
    std::string saved = previous ? previous : "C";
    if (!std::setlocale(LC_NUMERIC, "de_DE.UTF-8"))
        GTEST_SKIP() << "de_DE.UTF-8 locale not installed (locales-all)";
    char probe[16];
    std::snprintf(probe, sizeof probe, "%.1f", 1.5);
    ASSERT_STREQ(probe, "1,5") << "the decimal-comma locale is not active";
    EXPECT_EQ(pf::Format("%.3f|%05.1f|%d", 12.25, 3.0, 7), "12.250|003.0|7");
    EXPECT_EQ(pf::ParseDouble("1.5"), 1.5);
    EXPECT_EQ(pf::AtoF("2.75abc"), 2.75);
    std::setlocale(LC_NUMERIC, saved.c_str());
}

TEST(Text, FormatGrowsPastItsSmallBuffer)
{
    std::string long_(1000, 'x');
    EXPECT_EQ(pf::Format("%s%d", long_.c_str(), 42), long_ + "42");
}

TEST(Text, ParsersRefuseWhatIsNotADecimalNumber)
{
    struct Case {
        const char* text;
        std::optional<double> parsed;  // ParseDouble
        double atof;                   // AtoF
    };
    const Case cases[] = {
        {"12.5", 12.5, 12.5},       {"  -3 ", -3.0, -3.0},     {"+4.25", 4.25, 4.25},
        {".5", 0.5, 0.5},           {"1e3", 1000.0, 1000.0},   {"12.5E", std::nullopt, 12.5},
        {"nan", std::nullopt, 0},   {"inf", std::nullopt, 0},  {"-inf", std::nullopt, 0},
        {"0x10", std::nullopt, 0},  {"", std::nullopt, 0},     {"-", std::nullopt, 0},
        {"abc", std::nullopt, 0},   {"1e999", std::nullopt, 0}, {"11422,5221", std::nullopt, 11422},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(pf::ParseDouble(c.text), c.parsed);
        EXPECT_EQ(pf::AtoF(c.text), c.atof);
    }
}

TEST(Text, IntegersAndRounding)
{
    EXPECT_EQ(pf::ParseInt(" 42 "), 42);
    EXPECT_EQ(pf::ParseInt("4.2"), std::nullopt);
    EXPECT_EQ(pf::AtoI("5221\r\n"), 5221);
    EXPECT_EQ(pf::AtoI("-17x"), -17);
    EXPECT_EQ(pf::AtoI("x"), 0);
    EXPECT_EQ(pf::AtoI("99999999999"), 2147483647);
    EXPECT_EQ(pf::RoundHalfAway(2.5), 3);
    EXPECT_EQ(pf::RoundHalfAway(-2.5), -3);
    EXPECT_EQ(pf::RoundHalfAway(2.4999), 2);
    EXPECT_EQ(pf::RoundHalfAway(std::nan("")), 0);
    EXPECT_EQ(pf::RoundHalfAway(1e300), 2147483647);
}

// The scanners behind the hand-written parsers: what a scanf conversion would take, but an
// exponent letter without digits stays in the text (glibc's scanf would swallow the "E"
// of "30.5E" and fail), and nothing that is not decimal.
TEST(Text, ScannersTakeTheLeadingNumberOnly)
{
    struct Case {
        const char* text;
        std::size_t doubleUsed;
        double value;       // when doubleUsed > 0
        std::size_t intUsed;
        std::int32_t intValue;
    };
    const Case cases[] = {
        {"30.5E", 4, 30.5, 2, 30},      {"30.5e+", 4, 30.5, 2, 30},   {"3.05e1N", 6, 30.5, 1, 3},
        {"-12 30", 3, -12, 3, -12},     {"+7x", 2, 7, 2, 7},          {".5", 2, 0.5, 0, 0},
        {" 5", 0, 0, 0, 0},             {"nan", 0, 0, 0, 0},          {"inf", 0, 0, 0, 0},
        {"0x1A", 1, 0, 1, 0},           {"-", 0, 0, 0, 0},            {"", 0, 0, 0, 0},
        {"99999999999", 11, 99999999999.0, 0, 0},                     {"-2147483648", 11, -2147483648.0, 11, INT32_MIN},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        double v = -1;
        EXPECT_EQ(pf::ScanDouble(c.text, v), c.doubleUsed);
        if (c.doubleUsed > 0) {
            EXPECT_EQ(v, c.value);
        }
        std::int32_t i = -1;
        EXPECT_EQ(pf::ScanInt(c.text, i), c.intUsed);
        if (c.intUsed > 0) {
            EXPECT_EQ(i, c.intValue);
        }
    }
    double huge = 0;
    EXPECT_EQ(pf::ScanDouble("1e999 N", huge), 5u);
    EXPECT_TRUE(std::isnan(huge)) << "an out-of-range number is taken but gives no value";
}
