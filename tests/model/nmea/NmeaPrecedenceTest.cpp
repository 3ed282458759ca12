// Device precedence: which device each kind of data comes from, with an injected clock.
#include "model/nmea/DevicePrecedence.h"
#include "platform/core/Text.h"
#include "tests/model/nmea/NmeaFakeBoat.h"

#include <string>
#include <vector>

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
        {1, "GP", 7, true, "another talker on the same port is the same receiver"},
        {2, "GN", 3, false, "the same talker on another port is another source"},
        {9, "GL", 7, true, "the first port keeps delivering"},
        {18, "GP", 3, false, "9 s of silence"},
        {19, "GP", 3, true, "10 s of silence: the next port takes over"},
        {20, "GN", 7, false, "and keeps it"},
        {21, "GA", 3, true, "whatever its talker"},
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

// Receivers as they talk with an empty list: one that tracks several satellite systems
// changes its talker from one sentence to the next (or after a while) on its port, and every
// one of its sentences is taken; a second receiver on another port waits for the first to be
// silent for the time-out, and then keeps the data whatever talker it uses.
TEST(NmeaPrecedence, EmptyListTakesEveryTalkerOfOnePortAndKeepsPortsApart)
{
    struct Step {
        std::int64_t at;
        const char* talker;
        const char* type; // RMC: fix, course and speed; GGA and GLL: a fix; VTG: course and speed
        std::int32_t port;
        bool taken;
    };
    struct Stream {
        const char* name;
        std::vector<Step> steps;
    };
    const Stream streams[] = {
        {"GP, then GN from the same receiver",
         {{0, "GP", "RMC", 1, true}, {1, "GP", "RMC", 1, true}, {2, "GN", "RMC", 1, true}, {3, "GN", "RMC", 1, true},
          {4, "GN", "RMC", 1, true}}},
        {"GP and GN interleaved by sentence type",
         {{0, "GN", "GGA", 1, true}, {0, "GP", "RMC", 1, true}, {0, "GN", "VTG", 1, true}, {0, "GP", "GLL", 1, true},
          {1, "GP", "GGA", 1, true}, {1, "GN", "RMC", 1, true}, {1, "GP", "VTG", 1, true}, {1, "GN", "GLL", 1, true}}},
        {"every satellite system's talker in turn",
         {{0, "GP", "GGA", 1, true}, {0, "GN", "GGA", 1, true}, {1, "GL", "RMC", 1, true}, {1, "GA", "GLL", 1, true},
          {2, "BD", "RMC", 1, true}, {2, "GB", "GGA", 1, true}, {3, "QZ", "RMC", 1, true}, {3, "GN", "VTG", 1, true}}},
        {"two receivers on two ports",
         {{0, "GP", "RMC", 1, true}, {0, "GN", "RMC", 2, false}, {4, "GP", "RMC", 1, true}, {5, "GN", "RMC", 2, false},
          {13, "GL", "RMC", 2, false}, {14, "GN", "RMC", 2, true}, {15, "GP", "RMC", 1, false},
          {16, "GL", "RMC", 2, true}, {17, "GN", "VTG", 1, false}, {18, "GA", "GGA", 2, true}}},
    };
    for (const Stream& stream : streams) {
        SCOPED_TRACE(stream.name);
        Rig rig;
        const std::int64_t t0 = rig.now;
        int index = 0;
        LatLon lastFix;
        double lastSog = -1;
        for (const Step& s : stream.steps) {
            ++index;
            SCOPED_TRACE(std::to_string(s.at) + " " + s.talker + s.type + " on port " + std::to_string(s.port));
            rig.now = t0 + s.at;
            // Each sentence a little further north and faster, so that the last one taken shows.
            const std::string lat = pf::Format("4730.%03d", index);
            const std::string knots = pf::Format("%d.0", index);
            const std::string type = s.type;
            std::string body = std::string(s.talker) + type + ",";
            std::size_t values = 0;
            if (type == "RMC") {
                body += "120000,A," + lat + ",N,12215.000,W," + knots + ",90.0,010124,,";
                values = 3;
            } else if (type == "GGA") {
                body += "120000," + lat + ",N,12215.000,W,1,08,1.0,10.0,M,,M,,";
                values = 1;
            } else if (type == "GLL") {
                body += lat + ",N,12215.000,W,120000,A";
                values = 1;
            } else {
                body += "90.0,T,,M," + knots + ",N,,K";
                values = 2;
            }
            const std::size_t before = rig.boat.taken.size();
            rig.Feed(WithChecksum(body), s.port);
            ASSERT_EQ(rig.boat.taken.size() - before, s.taken ? values : 0u);
            if (s.taken && type != "VTG")
                lastFix = LatLon(47 + (30 + index / 1000.0) / 60, 122 + 15 / 60.0);
            if (s.taken && (type == "RMC" || type == "VTG"))
                lastSog = index * 1.852;
        }
        EXPECT_NEAR(rig.boat.position.latitude, lastFix.latitude, 1e-12) << "the boat is at the last fix taken";
        EXPECT_NEAR(rig.boat.Item(NavItem::Sog).value, lastSog, 1e-9);
    }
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
