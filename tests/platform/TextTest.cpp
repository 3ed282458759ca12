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
