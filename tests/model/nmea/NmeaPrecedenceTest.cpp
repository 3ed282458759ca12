// Device precedence: which device each kind of data comes from, with an injected clock.
#include "model/nmea/DevicePrecedence.h"
#include "tests/model/nmea/NmeaFakeBoat.h"

#include <gtest/gtest.h>

using nmea_test::Rig;
using nmea_test::WithChecksum;

namespace {

constexpr std::int64_t T0 = 1'700'000'000;

std::string Gll(const char* talker, const char* lat)
{
    return WithChecksum(std::string(talker) + "GLL," + lat + ",N,12203.5870,W,120000,A");
}

} // namespace

TEST(NmeaPrecedence, SwitchesToTheNextDeviceAfterTheFirstOnesTimeOutAndBack)
{
    Rig rig;
    rig.now = T0;
    rig.boat.devices = {CDevicePrecedence("GP", 1, 10, T0), CDevicePrecedence("LC", 2, 10, T0)};
    struct Step {
        std::int64_t at;
        const char* talker;
        std::int32_t port;
        bool taken;
        const char* why;
    };
    const Step steps[] = {
        {0, "LC", 2, true, "the GPS has not been heard: both start timed out"},
        {1, "GP", 1, true, "the first device always takes precedence"},
        {2, "LC", 2, false, "the GPS delivers"},
        {5, "GP", 1, true, ""},
        {14, "LC", 2, false, "GPS silent for 9 s, its time-out is 10"},
        {15, "LC", 2, true, "GPS silent for 10 s"},
        {16, "LC", 2, true, "the Loran keeps it while the GPS is silent"},
        {17, "GP", 1, true, "the GPS is back and takes over at once"},
        {18, "LC", 2, false, ""},
        {19, "LC", 1, false, "LC on the GPS's port is no device of the list"},
        {20, "GP", 2, false, "nor is GP on the Loran's port"},
        {21, "II", 1, false, "an unlisted talker"},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(std::to_string(s.at) + " " + s.talker + " " + s.why);
        rig.now = T0 + s.at;
        std::size_t before = rig.boat.taken.size();
        NmeaFeedResult r = rig.Feed(Gll(s.talker, "4732.7010"), s.port);
        EXPECT_EQ(r.reject, NmeaReject::None);
        EXPECT_EQ(rig.boat.taken.size() - before, s.taken ? 1u : 0u);
        EXPECT_FALSE(r.repeaterCopy.empty()) << "repeaters get every sentence that passed the checks";
    }
    EXPECT_EQ(rig.boat.devices[0].m_lastHeard, T0 + 17) << "stamped when its data was taken";
    EXPECT_EQ(rig.boat.devices[1].m_lastHeard, T0 + 16);
    EXPECT_EQ(rig.boat.devices[1].m_lastHeardByKind[std::size_t(NmeaDataKind::Position)], T0 + 16);
    EXPECT_EQ(rig.input.Counters().precedenceRefusals, 6u);
}

TEST(NmeaPrecedence, EachKindHasItsOwnTimeOut)
{
    // A GPS first in the list sends positions but no depth; the sounder further down still
    // delivers depth, but not its own positions while the GPS delivers.
    Rig rig;
    rig.boat.devices = {CDevicePrecedence("GP", 1, 10, rig.now), CDevicePrecedence("", 2, 10, rig.now)};
    rig.Feed(Gll("GP", "4732.7010"), 1);
    rig.Feed(WithChecksum("SDDBT,7.7,f,2.3,M,1.3,F"), 2);
    rig.Feed(Gll("EC", "4700.0000"), 2);
    ASSERT_EQ(rig.boat.taken.size(), 2u);
    EXPECT_TRUE(rig.boat.taken[0].fix);
    EXPECT_EQ(rig.boat.taken[1].item, NavItem::Depth);
    EXPECT_NEAR(rig.boat.position.latitude, 47 + 32.701 / 60, 1e-12) << "the sounder's own fix was left to the GPS";
}

TEST(NmeaPrecedence, OneSentenceIsJudgedKindByKind)
{
    // RMC carries a fix, ground track and variation; a compass first in the list keeps the
    // variation while the GPS below it gives the rest.
    Rig rig;
    rig.boat.devices = {CDevicePrecedence("HC", 1, 10, rig.now), CDevicePrecedence("GP", 1, 10, rig.now)};
    rig.Feed(WithChecksum("HCHDG,100.0,,,2.0,E"), 1);
    rig.boat.taken.clear();
    rig.Feed(WithChecksum("GPRMC,120000,A,4732.7010,N,12203.5870,W,5.0,90.0,010124,9.0,E"), 1);
    ASSERT_EQ(rig.boat.taken.size(), 3u);
    EXPECT_TRUE(rig.boat.taken[0].fix);
    EXPECT_EQ(rig.boat.taken[1].item, NavItem::Cog);
    EXPECT_EQ(rig.boat.taken[2].item, NavItem::Sog);
    EXPECT_DOUBLE_EQ(rig.boat.Item(NavItem::Variation).value, 2.0);
}

TEST(NmeaPrecedence, EmptyListTakesAnySourceFirstComeFirstServed)
{
    Rig rig;
    ASSERT_TRUE(rig.boat.devices.empty());
    const std::int64_t t = rig.now;
    struct Step {
        std::int64_t at;
        const char* talker;
        std::int32_t port;
        bool taken;
        const char* why;
    };
    const Step steps[] = {
        {0, "GN", 7, true, "first come"},
        {1, "GP", 7, false, "another talker on the same port is another source"},
        {2, "GN", 3, false, "the same talker on another port too"},
        {9, "GN", 7, true, "the first source keeps delivering"},
        {18, "GP", 7, false, "9 s of silence"},
        {19, "GP", 7, true, "10 s of silence: the next source takes over"},
        {20, "GN", 7, false, "and keeps it"},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(std::to_string(s.at) + " " + s.talker + " " + s.why);
        rig.now = t + s.at;
        std::size_t before = rig.boat.taken.size();
        rig.Feed(Gll(s.talker, "4732.7010"), s.port);
        EXPECT_EQ(rig.boat.taken.size() - before, s.taken ? 1u : 0u);
    }
    // Other kinds are free for the taking by anyone.
    rig.Feed(WithChecksum("SDDBT,7.7,f,2.3,M,1.3,F"), 5);
    EXPECT_EQ(rig.boat.taken.back().item, NavItem::Depth);

    rig.input.ResetPrecedence();
    std::size_t before = rig.boat.taken.size();
    rig.Feed(Gll("GN", "4732.7010"), 7);
    EXPECT_EQ(rig.boat.taken.size() - before, 1u) << "after a reset the first come is served again";
}

TEST(NmeaPrecedence, EngineRules)
{
    CNmeaPrecedence engine;
    std::vector<CDevicePrecedence> devices = {CDevicePrecedence("gp", 4, 30, T0), CDevicePrecedence("", 4, 5, T0)};
    EXPECT_TRUE(devices[1].AnyTalker());
    EXPECT_EQ(devices[0].m_lastHeard, T0 - 30) << "a new device starts as timed out";

    EXPECT_TRUE(engine.Take(devices, NmeaDataKind::Heading, "GP", 4, T0)) << "talkers compare without regard to case";
    EXPECT_FALSE(engine.Take(devices, NmeaDataKind::Heading, "HC", 4, T0 + 29));
    EXPECT_TRUE(engine.Take(devices, NmeaDataKind::Heading, "HC", 4, T0 + 30)) << "any talker on port 4";
    EXPECT_TRUE(engine.Take(devices, NmeaDataKind::Depth, "SD", 4, T0 + 30));
    EXPECT_FALSE(engine.Take(devices, NmeaDataKind::Depth, "SD", 5, T0 + 30));

    // A clock set back an hour: stamps in the future count as silent, so that no device
    // holds its data until the clock catches up.
    EXPECT_TRUE(engine.Take(devices, NmeaDataKind::Heading, "HC", 4, T0 - 3600));
}
