// The boat's motion arithmetic: the vector conventions, the third motion vector from two
// known ones, the wind that was not measured. Expected values come from an independent
// vector sum (atan2 on east and north components), not from the boat's own formulas.
#include <cmath>
#include <numbers>
#include <optional>

#include <gtest/gtest.h>

#include "model/vessel/NavDataItem.h"
#include "tests/model/vessel/VesselTestSupport.h"

namespace {

using vesseltest::VesselFixture;

// Multiply by this to go from degrees to radians, divide by it to come back.
constexpr double kDeg = std::numbers::pi / 180;

struct Vec {
    double e, n;
};
// A compass angle runs clockwise from north, so east takes the sine and north the cosine: Of(90,
// 3) is 3 east and, but for rounding, 0 north.
Vec Of(double compassDeg, double length)
{
    return {length * std::sin(compassDeg * kDeg), length * std::cos(compassDeg * kDeg)};
}
// A sign of -1 subtracts b, which is how a vector is taken back out of a sum.
Vec Sum(Vec a, Vec b, double sign = 1)
{
    return {a.e + sign * b.e, a.n + sign * b.n};
}
double Angle(Vec v)
{
    // East goes first into atan2, so the angle counts clockwise from north. West comes out as -90
    // and is shifted to 270, which keeps the result at 0 or above.
    double a = std::atan2(v.e, v.n) / kDeg;
    return a < 0 ? a + 360 : a;
}
double Length(Vec v)
{
    return std::hypot(v.e, v.n);
}
// Angles are compared through this difference, in (-180, 180], so that 359.9999 against 0 is an
// error of 0.0001 and not of nearly a full circle.
double AngleDiff(double a, double b)
{
    // fmod keeps the sign of a - b, so both sides need folding: 1 against 359 gives -358, then 2.
    double d = std::fmod(a - b, 360.0);
    if (d > 180)
        d -= 360;
    if (d <= -180)
        d += 360;
    return d;
}

TEST(VesselVectors, CompassAnglesTurnIntoComponentsAndBack)
{
    struct Case {
        double angle, length;
    };
    // The four axes, one angle inside each quadrant, and one angle close to north on either side,
    // where a wrap would show.
    for (const Case c : {Case{0, 1}, Case{45, 2}, Case{90, 3}, Case{135, 1}, Case{180, 5}, Case{225, 1},
                         Case{270, 0.5}, Case{315, 7}, Case{359.5, 1}, Case{0.25, 12}}) {
        SCOPED_TRACE(c.angle);
        const MotionVector v = CourseSpeedToVector(c.angle, c.length);
        const Vec ref = Of(c.angle, c.length);
        EXPECT_NEAR(v.east, ref.e, 1e-9);
        EXPECT_NEAR(v.north, ref.n, 1e-9);
        const CourseSpeed back = VectorToCourseSpeed(v);
        EXPECT_NEAR(AngleDiff(back.angleDeg, c.angle), 0, 1e-6);
        EXPECT_NEAR(back.length, c.length, 1e-9);
    }
    // Below 0.0009 a vector has no direction.
    const CourseSpeed tiny = VectorToCourseSpeed({0.0005, 0.0006});
    // The length here is about 0.00078, so both results are expected as exact zeros, not as small
    // values near them.
    EXPECT_EQ(tiny.angleDeg, 0);
    EXPECT_EQ(tiny.length, 0);
    // A component that dwarfs the other stays a real angle (no NaN out of acos).
    const CourseSpeed flat = VectorToCourseSpeed({1e6, 1e-12});
    EXPECT_TRUE(std::isfinite(flat.angleDeg));
    EXPECT_NEAR(flat.angleDeg, 90, 1e-6);
    // The half turn wraps at the top: 190 + 180 = 370 gives 10, and 180 gives 0 rather than 360.
    EXPECT_EQ(TurnWindDirection(10), 190);
    EXPECT_EQ(TurnWindDirection(190), 10);
    EXPECT_EQ(TurnWindDirection(180), 0);
}

class VesselMotion : public VesselFixture {};

// One row per combination of known pairs; each is run with true bearings and with magnetic
// bearings of variation 10 (heading held magnetic then).
TEST_F(VesselMotion, TheThirdVectorIsDerivedFromTwoKnownOnes)
{
    // Names the pair that the row expects to be written: Current is Set and Drift, Water is
    // Heading and Stw, Ground is Cog and Sog.
    enum Derived { None, Current, Water, Ground };
    struct Case {
        const char* name;
        // One state serves both items of a pair. A currentState of -1 is no state but a marker for
        // a mixed pair: Set then gets 4 and Drift 2.
        std::int32_t groundState, waterState, currentState;
        Derived derived;
    };
    // In the fourth row the current already has state 1, which does not count as known, so it is
    // still derived and overwritten.
    const Case cases[] = {
        {"ground and water from devices", 4, 4, 0, Current},
        {"ground and current from devices", 4, 0, 4, Water},
        {"water and current simulated", 0, 2, 2, Ground},
        {"ground from devices, water simulated", 4, 2, 1, Current},
        {"all three known: nothing", 4, 4, 4, None},
        {"ground only: nothing", 4, 0, 0, None},
        {"computed pairs do not count", 3, 3, 0, None},
        {"a pair of one device and one simulated value does not count", 4, 0, -1, None},
    };
    // These three vectors do not add up on purpose of the checks below: ground less water gives a
    // current of about 123 degrees at 6.9, not 200 at 2.5. A derivation therefore changes the
    // values visibly.
    const double cog = 75, sog = 12, heading = 40, stw = 9, set = 200, drift = 2.5;
    for (bool trueBearings : {true, false}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.name) + (trueBearings ? ", true" : ", magnetic"));
            // The same boat serves every row, so reference and variation are set anew each time,
            // before the heading is written.
            boat->SetTrueBearings(true);
            boat->SetVariation(trueBearings ? 0 : 10);
            boat->SetTrueBearings(trueBearings);
            const double variation = trueBearings ? 0 : 10;
            // Clears the states left by the row before, which could otherwise count as known.
            for (int i = 0; i < kNavItemCount; ++i)
                boat->SetItemState(NavItem(i), NAV_DATA_UNSET);
            // Values first, states after, so that no derivation runs half way.
            SetItem(NavItem::Cog, cog, 0);
            SetItem(NavItem::Sog, sog, 0);
            SetItem(NavItem::Heading, heading, 0);
            SetItem(NavItem::Stw, stw, 0);
            SetItem(NavItem::Set, set, 0);
            SetItem(NavItem::Drift, drift, 0);
            boat->SetItemState(NavItem::Cog, c.groundState);
            boat->SetItemState(NavItem::Sog, c.groundState);
            boat->SetItemState(NavItem::Heading, c.waterState);
            boat->SetItemState(NavItem::Stw, c.waterState);
            boat->SetItemState(NavItem::Set, c.currentState < 0 ? 4 : c.currentState);
            boat->SetItemState(NavItem::Drift, c.currentState < 0 ? 2 : c.currentState);
            // All values and states are in place by now, so this call sees the complete row.
            boat->UpdateDerivedMotion();

            const Vec groundV = Of(cog, sog);
            // The sum is done in true bearings. The heading is the one angle held magnetic, so it
            // alone gets the variation: 40 becomes 50 in the magnetic pass.
            const Vec waterV = Of(heading + variation, stw);
            const Vec currentV = Of(set, drift);
            // Both items of a derived pair must be marked as computed, and the angle is compared
            // across north.
            auto expectPair = [&](NavItem angleItem, double angle, NavItem lengthItem, double length) {
                EXPECT_EQ(boat->ItemState(angleItem), NAV_DATA_COMPUTED);
                EXPECT_EQ(boat->ItemState(lengthItem), NAV_DATA_COMPUTED);
                EXPECT_NEAR(AngleDiff(boat->ItemValue(angleItem), angle), 0, 1e-4);
                EXPECT_NEAR(boat->ItemValue(lengthItem), length, 1e-5);
            };
            switch (c.derived) {
            case Current: {
                // Ground is water plus current, so the current is ground less water.
                const Vec v = Sum(groundV, waterV, -1);
                expectPair(NavItem::Set, Angle(v), NavItem::Drift, Length(v));
                break;
            }
            case Water: {
                // Taking off the variation can go below zero, so 360 is added before fmod: 5 - 10
                // + 360 = 355.
                const Vec v = Sum(groundV, currentV, -1);
                // Held in the boat's reference: magnetic = true - variation.
                expectPair(NavItem::Heading, std::fmod(Angle(v) - variation + 360, 360), NavItem::Stw, Length(v));
                break;
            }
            case Ground: {
                // With true bearings this gives a course of about 47.3 degrees at 6.7, well away
                // from the 75 at 12 held before.
                const Vec v = Sum(waterV, currentV);
                expectPair(NavItem::Cog, Angle(v), NavItem::Sog, Length(v));
                break;
            }
            case None:
                // Every state as the row set it.
                EXPECT_EQ(boat->ItemState(NavItem::Cog), c.groundState);
                EXPECT_EQ(boat->ItemState(NavItem::Heading), c.waterState);
                EXPECT_EQ(boat->ItemState(NavItem::Drift), c.currentState < 0 ? 2 : c.currentState);
                // The values are checked besides the states, since a derivation could change a
                // number and leave its state alone.
                EXPECT_FLOAT_EQ(boat->ItemValue(NavItem::Heading), heading);
                EXPECT_FLOAT_EQ(boat->ItemValue(NavItem::Cog), cog);
                EXPECT_FLOAT_EQ(boat->ItemValue(NavItem::Set), set);
                EXPECT_FLOAT_EQ(boat->ItemValue(NavItem::Drift), drift);
                break;
            }
        }
    }
}

TEST_F(VesselMotion, ADerivedHeadingIsStoredInTheMagneticReferenceWrapped)
{
    // Ground 5 degrees true at 6, no current: the water track is 5 true, 355 magnetic.
    boat->SetVariation(10);
    boat->SetTrueBearings(false);
    // Course, speed, set and drift are given and the water pair is left out, so the water track is
    // what gets derived.
    SetItem(NavItem::Cog, 5, 4);
    SetItem(NavItem::Sog, 6, 4);
    SetItem(NavItem::Set, 0, 4);
    SetItem(NavItem::Drift, 0, 4);
    boat->UpdateDerivedMotion();
    EXPECT_NEAR(boat->ItemValue(NavItem::Heading), 355, 1e-4);
    EXPECT_EQ(boat->ItemState(NavItem::Heading), NAV_DATA_COMPUTED);
    // The way back wraps too: 355 + 10 = 365, read as 5 degrees true.
    EXPECT_NEAR(boat->TrueHeadingDeg(), 5, 1e-4);
    EXPECT_DOUBLE_EQ(boat->MagneticToTrue(355), 5);
    // An input below zero is also brought into range: -20 + 10 = -10 becomes 350.
    EXPECT_DOUBLE_EQ(boat->MagneticToTrue(-20), 350);
}

TEST_F(VesselMotion, EqualGroundAndWaterGiveNoCurrentAndAStillWaterTrackTakesTheCourse)
{
    SetItem(NavItem::Cog, 30, 4);
    SetItem(NavItem::Sog, 5, 4);
    SetItem(NavItem::Heading, 30, 4);
    SetItem(NavItem::Stw, 5, 4);
    boat->UpdateDerivedMotion();
    // The difference has no length and so no direction. Set must be a plain 0, as
    // VectorToCourseSpeed gives for a vector that is too short, not an angle made of rounding
    // errors.
    EXPECT_EQ(boat->ItemValue(NavItem::Set), 0);
    EXPECT_EQ(boat->ItemValue(NavItem::Drift), 0);
    EXPECT_EQ(boat->ItemState(NavItem::Drift), NAV_DATA_COMPUTED);

    // Ground equal to the current: the boat is carried, its water track has no length and
    // its heading is taken as the course.
    for (int i = 0; i < kNavItemCount; ++i)
        boat->SetItemState(NavItem(i), NAV_DATA_UNSET);
    SetItem(NavItem::Cog, 123, 4);
    SetItem(NavItem::Sog, 2, 4);
    SetItem(NavItem::Set, 123, 4);
    SetItem(NavItem::Drift, 2, 4);
    boat->UpdateDerivedMotion();
    EXPECT_EQ(boat->ItemValue(NavItem::Stw), 0);
    // Unlike the set above, a heading without a water track does not fall to 0. The first half
    // left 30 here, so 123 cannot be a leftover.
    EXPECT_FLOAT_EQ(boat->ItemValue(NavItem::Heading), 123);
}

TEST_F(VesselMotion, TheWindNotMeasuredIsDerivedAndAMeasuredOneIsKept)
{
    struct Case {
        const char* name;
        bool trueMeasured, apparentMeasured;
        // Course and speed have separate states because one of them alone is not enough to derive
        // a wind.
        std::int32_t cogState, sogState;
    };
    const Case cases[] = {
        {"true wind measured: apparent derived", true, false, 4, 4},
        {"apparent wind measured: true derived", false, true, 2, 2},
        {"both measured: both kept", true, true, 4, 4},
        {"no ground track state: nothing", true, false, 0, 0},
        // Dead reckoning switched off: the course held, the speed 0 "from a device" or a GPS
        // that sends its speed only.
        {"a course held without a source: nothing", false, true, 1, 4},
        {"a speed held without a source: nothing", true, false, 4, 1},
    };
    // The two winds do not fit each other over this ground track, so a derived wind differs
    // clearly from the one held before.
    const double cog = 60, sog = 10, tws = 20, twd = 350, aws = 15, awd = 30;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (int i = 0; i < kNavItemCount; ++i)
            boat->SetItemState(NavItem(i), NAV_DATA_UNSET);
        // Values go in with state 0 and get their states afterwards, so the wind is derived from
        // the full row.
        SetItem(NavItem::Cog, cog, 0);
        SetItem(NavItem::Sog, sog, 0);
        SetItem(NavItem::Tws, tws, 0);
        SetItem(NavItem::Twd, twd, 0);
        SetItem(NavItem::Aws, aws, 0);
        SetItem(NavItem::Awd, awd, 0);
        boat->SetItemState(NavItem::Cog, c.cogState);
        boat->SetItemState(NavItem::Sog, c.sogState);
        // A wind that is not measured keeps its value but gets NAV_DATA_NONE, so a held number
        // must not pass for a measurement.
        for (NavItem item : {NavItem::Tws, NavItem::Twd})
            boat->SetItemState(item, c.trueMeasured ? NAV_DATA_DEVICE : NAV_DATA_NONE);
        for (NavItem item : {NavItem::Aws, NavItem::Awd})
            boat->SetItemState(item, c.apparentMeasured ? NAV_DATA_DEVICE : NAV_DATA_NONE);
        boat->UpdateDerivedWind();

        const Vec ground = Of(cog, sog);
        // The states are ordered, and both course and speed must reach NAV_DATA_SIMULATED. A row
        // with 4 and 1 lands here, while one with 2 and 2 goes on to a derivation.
        if (c.cogState < NAV_DATA_SIMULATED || c.sogState < NAV_DATA_SIMULATED ||
            (c.trueMeasured && c.apparentMeasured)) {
            EXPECT_FLOAT_EQ(boat->ItemValue(NavItem::Aws), aws);
            EXPECT_FLOAT_EQ(boat->ItemValue(NavItem::Awd), awd);
            EXPECT_FLOAT_EQ(boat->ItemValue(NavItem::Tws), tws);
            EXPECT_FLOAT_EQ(boat->ItemValue(NavItem::Twd), twd);
            // An untouched wind may be from a device or without a source depending on the row, so
            // the check is that it was not computed.
            EXPECT_NE(boat->ItemState(NavItem::Aws), NAV_DATA_COMPUTED);
            EXPECT_NE(boat->ItemState(NavItem::Tws), NAV_DATA_COMPUTED);
        } else if (c.trueMeasured) {
            // Where the true wind blows to, less the boat's own motion; reported as where the
            // apparent wind comes from.
            const Vec apparent = Sum(Of(twd + 180, tws), ground, -1);
            // Wind toward 170 at 20, less ground 60 at 10, leaves about 25.2 toward 192, reported
            // as coming from about 12.
            EXPECT_NEAR(boat->ItemValue(NavItem::Aws), Length(apparent), 1e-5);
            EXPECT_NEAR(AngleDiff(boat->ItemValue(NavItem::Awd), Angle(apparent) + 180), 0, 1e-4);
            EXPECT_EQ(boat->ItemState(NavItem::Awd), NAV_DATA_COMPUTED);
        } else {
            // The reverse sum: the apparent wind blows toward 210 at 15, and adding the ground
            // track gives about 8.1 toward 172, so the true wind comes from about 352.
            const Vec trueWind = Sum(Of(awd + 180, aws), ground);
            EXPECT_NEAR(boat->ItemValue(NavItem::Tws), Length(trueWind), 1e-5);
            EXPECT_NEAR(AngleDiff(boat->ItemValue(NavItem::Twd), Angle(trueWind) + 180), 0, 1e-4);
            EXPECT_EQ(boat->ItemState(NavItem::Tws), NAV_DATA_COMPUTED);
        }
    }
}

TEST_F(VesselMotion, AnApparentWindOfNoLengthComesFromWhereTheTrueWindComesFrom)
{
    // Running before a 10 km/h wind from 270 at 10 km/h: no apparent wind.
    SetItem(NavItem::Cog, 90, 4);
    SetItem(NavItem::Sog, 10, 4);
    SetItem(NavItem::Tws, 10, 4);
    SetItem(NavItem::Twd, 270, 4);
    boat->UpdateDerivedWind();
    EXPECT_NEAR(boat->ItemValue(NavItem::Aws), 0, 1e-6);
    // The wind blows toward 90 at the boat's own speed and course, so the difference has no
    // direction to report. Awd then takes the value of Twd.
    EXPECT_FLOAT_EQ(boat->ItemValue(NavItem::Awd), 270);
}

} // namespace
