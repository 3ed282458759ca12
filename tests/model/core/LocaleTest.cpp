// Number text does not follow the user's locale: started under a decimal-comma locale
// (which Qt's application object makes the process locale), formatting and parsing give
// the texts of the C locale.
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <string>

#include <gtest/gtest.h>

#include "model/core/AppSettings.h"
#include "model/core/Geodesy.h"
#include "model/core/LatLon.h"
#include "model/core/UnitSettings.h"
#include "platform/core/Text.h"
#include "tests/model/support/SelfRun.h"
#include "tests/support/TestEnv.h"

namespace {

// Shared by the plain run and the child run, so both are held to the same literal texts. It covers
// both directions, with direct pf calls last.
void ExpectTheCLocaleTexts()
{
    LatLon p(47.54501666667, 122.0597833333);
    EXPECT_EQ(p.FormatLatitude(), "47 32.701 N");
    EXPECT_EQ(p.FormatLongitude(), "122 03.586 W");
    LatLon q;
    ASSERT_TRUE(q.ParseLatitude("12 30.5 N"));
    ASSERT_TRUE(q.ParseLongitude("12 30 15.5 E"));
    EXPECT_DOUBLE_EQ(q.latitude, 12 + 30.5 / 60);
    EXPECT_DOUBLE_EQ(q.longitude, -(12 + 30.0 / 60 + 15.5 / 3600));
    EXPECT_FALSE(q.ParseLatitude("12 30,5 N")) << "a decimal comma is no decimal point";

    CAppSettings settings((helmora::test::TestDir() / "helmora.ini").string());
    CUnitSettings units(settings);
    // Distances go in as kilometres: 1.852 km is one nautical mile, and 4.63 / 1.852 gives the
    // 2.500 below, where the bearing 44.6 is rounded to 045.
    EXPECT_EQ(units.FormatDistance(1.852), "1.000 nm");
    EXPECT_EQ(FormatRangeBearing(4.63, 44.6, &units, BearingReference{}), "2.500 nm - 045 T");
    EXPECT_EQ(pf::Format("%.1f", 1.5), "1.5");
    EXPECT_EQ(pf::ParseDouble("1.5"), 1.5);
}

} // namespace

TEST(Locale, TextsInTheCLocale)
{
    ExpectTheCLocaleTexts();
}

TEST(Locale, TextsUnderADecimalCommaLocale)
{
    // The locale is taken from the environment when a process starts, so this needs a fresh
    // process. The test name is given as a string here and below, and must follow any renaming of
    // the child test.
    auto r = helmora::test::RunTestInChild("LocaleChild.TextsAsInTheCLocale",
                                           {{"LC_ALL", "de_DE.UTF-8"}, {"HELMORA_LOCALE_CHILD", "1"}});
    EXPECT_TRUE(helmora::test::ChildPassed(r, "LocaleChild.TextsAsInTheCLocale"));
}

TEST(LocaleChild, TextsAsInTheCLocale)
{
    // An ordinary run of the whole suite also reaches this test, without the variable and without
    // the comma locale.
    if (!std::getenv("HELMORA_LOCALE_CHILD"))
        GTEST_SKIP() << "runs as the child of Locale.TextsUnderADecimalCommaLocale";
    char probe[16];
    std::snprintf(probe, sizeof probe, "%.1f", 1.5);
    // Proves that plain snprintf really writes a comma here; otherwise the checks below would pass
    // without testing anything.
    ASSERT_STREQ(probe, "1,5") << "the decimal-comma locale is not active (locales-all installed?)";
    ExpectTheCLocaleTexts();
}
