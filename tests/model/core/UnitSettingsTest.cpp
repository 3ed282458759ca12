/*
 * Checks the unit conversions and the three-letter code in which the settings store the units for
 * speed, distance and depth. Apart from the check of the constants, each test puts codes into a
 * CAppSettings on one ini path and builds a CUnitSettings from it, which reads the letters at that
 * moment, so a new code needs a new object. The units object also writes to the settings: when it
 * finds a code of the wrong length, on WriteCode and in its destructor. The settings must
 * therefore outlive it.
 */
#include "model/core/UnitSettings.h"

#include <cmath>
#include <string>

#include <gtest/gtest.h>

#include "model/core/AppSettings.h"
#include "tests/support/TestEnv.h"

namespace {

// The settings objects of a test share this path, so a second one that calls Load sees what the
// first has saved.
std::string IniPath()
{
    return (helmora::test::TestDir() / "config" / "helmora.ini").string();
}

} // namespace

TEST(Units, ConstantsAreTheReciprocalsOfTheExactFactors)
{
    EXPECT_EQ(KM_TO_NM, 0.5399568034557235);
    EXPECT_EQ(KM_TO_MI, 0.621371192237334);
    EXPECT_EQ(M_TO_FATHOM, 0.5468066491688539);
    EXPECT_EQ(M_TO_FT, 3.280839895013123);
    // Each is within one unit in the last place of the exact quotient.
    struct Case {
        double constant;
        long double exact;
    };
    // Numerators and denominators are scaled to whole numbers, so the long double division is the
    // one rounding step: 1.8288 m to a fathom becomes 10000 / 18288.
    const Case cases[] = {{KM_TO_NM, 1000.0L / 1852}, {KM_TO_MI, 1000000.0L / 1609344},
                          {M_TO_FATHOM, 10000.0L / 18288}, {M_TO_FT, 10000.0L / 3048}};
    // The step from the constant to the next double above it is one unit in the last place, and
    // the error may not exceed it.
    for (const Case& c : cases)
        EXPECT_LE(std::fabs((long double)c.constant - c.exact),
                  (long double)(std::nextafter(c.constant, 10.0) - c.constant));
}

TEST(Units, ConversionsFollowEachField)
{
    CAppSettings settings(IniPath());
    struct Case {
        const char* code;
        double toKmh, toKm, toM, fromKmh, fromKm, fromM;  // of the value 10
    };
    // For NNN, 10 times 1.852 gives 18.52 and 10 times 1.8288 gives 18.288. The mixed code NUM
    // catches a conversion that reads another quantity's field: speed gives 18.52, distance
    // 16.09344 and depth stays 10.
    const Case cases[] = {
        {"MMM", 10, 10, 10, 10, 10, 10},
        {"NNN", 18.52, 18.52, 18.288, 10 * KM_TO_NM, 10 * KM_TO_NM, 10 * M_TO_FATHOM},
        {"UUU", 16.09344, 16.09344, 3.048, 10 * KM_TO_MI, 10 * KM_TO_MI, 10 * M_TO_FT},
        {"NUM", 18.52, 16.09344, 10, 10 * KM_TO_NM, 10 * KM_TO_MI, 10},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        settings.SetValue(AppSetting::StandardUnits, c.code);
        CUnitSettings u(settings);
        EXPECT_DOUBLE_EQ(u.SpeedToKmh(10), c.toKmh);
        EXPECT_DOUBLE_EQ(u.DistanceToKm(10), c.toKm);
        EXPECT_DOUBLE_EQ(u.DepthToMeters(10), c.toM);
        EXPECT_DOUBLE_EQ(u.SpeedFromKmh(10), c.fromKmh);
        EXPECT_DOUBLE_EQ(u.DistanceFromKm(10), c.fromKm);
        EXPECT_DOUBLE_EQ(u.DepthFromMeters(10), c.fromM);
        EXPECT_DOUBLE_EQ(u.DistanceFromKm(u.DistanceToKm(7.25)), 7.25);
    }
    CUnitSettings u(settings);
    u.m_distanceUnit = 7; // any other value converts nothing
    EXPECT_EQ(u.DistanceToKm(3.5), 3.5);
    EXPECT_EQ(u.DistanceFromKm(3.5), 3.5);
    EXPECT_STREQ(u.DistanceUnitName(), "km");
    // A known unit goes back in before the destructor turns the fields into letters.
    u.m_distanceUnit = UNIT_METRIC;
}

TEST(Units, CodeIsReadLetterByLetter)
{
    CAppSettings settings(IniPath());
    struct Case {
        const char* code;
        int speed, distance, depth;
        const char* stored;  // StandardUnits afterwards
    };
    // Position decides the field: MNU gives speed 0, distance 1, depth 2. An unknown letter, lower
    // case included, gives 0 for its own field and leaves the stored code as it was. A code that
    // is not three letters long is replaced by MMM.
    const Case cases[] = {
        {"NNN", 1, 1, 1, "NNN"}, {"MNU", 0, 1, 2, "MNU"}, {"UUN", 2, 2, 1, "UUN"},
        {"nnn", 0, 0, 0, "nnn"}, {"XNY", 0, 1, 0, "XNY"}, {"NU", 0, 0, 0, "MMM"},
        {"", 0, 0, 0, "MMM"},    {"NNNN", 0, 0, 0, "MMM"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        settings.SetValue(AppSetting::StandardUnits, c.code);
        CUnitSettings u(settings);
        EXPECT_EQ(u.m_speedUnit, c.speed);
        EXPECT_EQ(u.m_distanceUnit, c.distance);
        EXPECT_EQ(u.m_depthUnit, c.depth);
        // This is read while u is alive, because its destructor writes the code again from the
        // fields.
        EXPECT_EQ(settings.Value(AppSetting::StandardUnits), c.stored);
        // A replaced code was saved at once.
        CAppSettings onDisk(IniPath());
        onDisk.Load();
        // No row puts MMM in, so a stored MMM means that the code was replaced.
        if (std::string(c.stored) == "MMM") {
            EXPECT_EQ(onDisk.Value(AppSetting::StandardUnits), "MMM");
        }
    }
}

TEST(Units, CodeIsWrittenBackAndSaved)
{
    CAppSettings settings(IniPath());
    {
        CUnitSettings u(settings);
        EXPECT_EQ(u.m_distanceUnit, UNIT_NAUTICAL) << "the default is NNN";
        u.m_speedUnit = UNIT_US;
        u.m_distanceUnit = UNIT_METRIC;
        u.m_depthUnit = UNIT_NAUTICAL;
        u.WriteCode();
        EXPECT_EQ(settings.Value(AppSetting::StandardUnits), "UMN");
        // Changed after WriteCode, so only the destructor can turn UMN into UMU.
        u.m_depthUnit = UNIT_US;
    } // the destructor writes again
    EXPECT_EQ(settings.Value(AppSetting::StandardUnits), "UMU");
    CAppSettings onDisk(IniPath());
    onDisk.Load();
    EXPECT_EQ(onDisk.Value(AppSetting::StandardUnits), "UMU");
}

TEST(Units, DistanceTextAndNames)
{
    CAppSettings settings(IniPath());
    struct Case {
        const char* code;
        double km;
        int decimals, width;
        const char* text;
        const char* speed;
        const char* depth;
    };
    // The width pads the number and not the unit: 1.50 at width 6 gets two leading blanks. A width
    // that is too small cuts nothing, as 2.50 at width 3 shows.
    const Case cases[] = {
        {"NNN", 1.852, 3, 0, "1.000 nm", "kts", "fm"},
        {"MMM", 0.0004, 3, 0, "0.000 km", "kph", "m"},
        {"UUU", 1.609344 * 2.5, 2, 3, "2.50 mi", "mph", "ft"},
        {"MMM", 1.5, 2, 6, "  1.50 km", "kph", "m"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        settings.SetValue(AppSetting::StandardUnits, c.code);
        CUnitSettings u(settings);
        EXPECT_EQ(u.FormatDistance(c.km, c.decimals, c.width), c.text);
        EXPECT_STREQ(u.SpeedUnitName(), c.speed);
        EXPECT_STREQ(u.DepthUnitName(), c.depth);
    }
    CUnitSettings u(settings);
    // The settings still hold MMM from the last row; the omitted arguments give three decimals and
    // no padding.
    EXPECT_EQ(u.FormatDistance(1.0), "1.000 km");
    EXPECT_STREQ(g_speedUnitNames[1], "kts");
    EXPECT_STREQ(g_distanceUnitNames[2], "mi");
    EXPECT_STREQ(g_depthUnitNames[0], "m");
}
