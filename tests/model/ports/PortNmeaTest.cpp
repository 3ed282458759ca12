// The port table over the NMEA layer, on socat pseudo-terminals: real captures written to a
// device move a stand-in boat exactly as the same lines fed straight to the layer do (and
// to every position gpsd decoded from them), repeaters get the layer's copies byte for
// byte, a burst of thousands of fixes loses none and leaves the hint queue short, and the
// autopilot sentences of the boat's settings reach the autopilot port.
#include "model/ports/PortNmea.h"

#include "model/core/AppSettings.h"
#include "model/nmea/NmeaAutopilot.h"
#include "model/nmea/NmeaHintPoster.h"
#include "model/core/UpdateHints.h"
#include "platform/core/Text.h"
#include "tests/model/nmea/NmeaSnapshots.h"
#include "tests/model/ports/PortTestSupport.h"
#include "tests/platform/SerialPortSocat.h"
#include "tests/support/TestEnv.h"

#include <charconv>
#include <cmath>
#include <functional>
#include <fstream>
#include <sstream>

#include <gtest/gtest.h>

namespace fs = std::filesystem;
using namespace helmora::test;

namespace {

// What the boat took, in order: "fix LAT LON" or "ITEM VALUE".
class PortBoat final : public INmeaSink {
public:
    NmeaNavSnapshot snapshot;

    bool AcceptsDevicePosition() const override { return true; }
    bool AcceptsDeviceVariation() const override { return true; }
    void SetPositionFromFix(const LatLon& p) override
    {
        std::scoped_lock lock(m_mutex);
        m_fixes.push_back(p);
        m_taken.push_back(pf::Format("fix %.9f %.9f", p.latitude, p.longitude));
    }
    void SetItemValue(NavItem item, double value) override
    {
        std::scoped_lock lock(m_mutex);
        m_items[std::size_t(item)] = {value, NAV_DATA_DEVICE};
        m_taken.push_back(pf::Format("%s %.9f", NavItemName(item), value));
    }
    NmeaBoatReference BoatReference() const override
    {
        std::scoped_lock lock(m_mutex);
        return {true, m_items[std::size_t(NavItem::Variation)].value, m_items[std::size_t(NavItem::Heading)]};
    }
    NmeaDepthAlarm DepthAlarm() const override { return {}; }
    void RaiseDepthAlarm(double) override {}
    void WithDevicePrecedence(const std::function<void(std::vector<CDevicePrecedence>&)>& use) override
    {
        std::scoped_lock lock(m_mutex);
        use(m_devices);
    }
    NmeaNavSnapshot NavSnapshot() const override
    {
        std::scoped_lock lock(m_mutex);
        return snapshot;
    }
    void* HintObject() override { return this; }

    std::vector<std::string> Taken() const
    {
        std::scoped_lock lock(m_mutex);
        return m_taken;
    }
    std::vector<LatLon> Fixes() const
    {
        std::scoped_lock lock(m_mutex);
        return m_fixes;
    }
    std::size_t FixCount() const
    {
        std::scoped_lock lock(m_mutex);
        return m_fixes.size();
    }

private:
    mutable std::mutex m_mutex;
    std::vector<std::string> m_taken;
    std::vector<LatLon> m_fixes;
    std::array<NmeaValue, kNavItemCount> m_items{};
    std::vector<CDevicePrecedence> m_devices;
};

std::string Slurp(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

std::vector<std::string> CaptureLines(const fs::path& path)
{
    std::vector<std::string> lines;
    std::istringstream in(Slurp(path));
    std::string line;
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (!line.empty() && line[0] != '#')
            lines.push_back(line);
    }
    return lines;
}

// The positions of gpsd's TPV reports (longitude east-positive, as gpsd gives it): its
// fixes, or those it marks simulated (status 8, a receiver's demonstration mode).
std::vector<std::pair<double, double>> GpsdPositions(const fs::path& chk, bool simulated = false)
{
    std::vector<std::pair<double, double>> out;
    std::istringstream in(Slurp(chk));
    std::string line;
    auto number = [&](const std::string& key, double& v) {
        const std::size_t at = line.find("\"" + key + "\":");
        if (at == std::string::npos)
            return false;
        return pf::ScanDouble(std::string_view(line).substr(at + key.size() + 3), v) > 0;
    };
    while (std::getline(in, line)) {
        if (line.find("\"class\":\"TPV\"") == std::string::npos)
            continue;
        double lat = 0, lon = 0, status = 0;
        const bool isSimulated = number("status", status) && status == 8;
        if (isSimulated == simulated && number("lat", lat) && number("lon", lon))
            out.emplace_back(lat, lon);
    }
    return out;
}

bool ChecksumHolds(std::string_view sentence)
{
    if (sentence.size() < 6 || sentence[0] != '$' || !sentence.ends_with("\r\n"))
        return false;
    const std::size_t star = sentence.rfind('*');
    if (star == std::string_view::npos || star + 5 != sentence.size())
        return false;
    unsigned sum = 0;
    for (char c : sentence.substr(1, star - 1))
        sum ^= static_cast<unsigned char>(c);
    return pf::Format("%02X", sum) == sentence.substr(star + 1, 2);
}

// "$" + body + "*hh\r\n" with the right checksum.
std::string Sentence(const std::string& body)
{
    unsigned sum = 0;
    for (char c : body)
        sum ^= static_cast<unsigned char>(c);
    return "$" + body + pf::Format("*%02X\r\n", sum);
}

// The layer over a boat, as the boat will hold it.
struct Layer {
    PortBoat boat;
    CNmeaHintPoster poster;   // the program's: the hint queue itself
    CNmeaInput input{boat, poster};
    CNmeaPortInput portInput{input};
};

// The port table started with the layer on input ports (COM number, device), once all are
// open.
[[nodiscard]] bool StartInputs(CPortTable& table, Layer& layer,
                               std::initializer_list<std::pair<std::int32_t, fs::path>> ports)
{
    PortTableServices services;
    services.input = &layer.portInput;
    table.Start(std::move(services));
    PortTableConfig config;
    for (const auto& [com, device] : ports) {
        config.ports[std::size_t(com - 1)].roles = PORT_ROLE_INPUT;
        config.ports[std::size_t(com - 1)].devicePath = device.string();
    }
    table.Apply(config);
    return WaitFor([&] {
        for (const auto& port : ports)
            if (!WorkerOpen(table, port.first))
                return false;
        return true;
    });
}

} // namespace

TEST(PortNmea, RealCapturesMoveTheBoatAsTheSameLinesFedStraight)
{
    HELMORA_REQUIRE_SOCAT();
    HELMORA_REQUIRE_FIXTURES(fixtures);
    for (const char* name : {"magellan315.log", "humminbird-M37.log", "garmin-geko201.log", "sounder.log",
                             "bundg_zeus_9.log"}) {
        SCOPED_TRACE(name);
        const std::vector<std::string> capture = CaptureLines(fixtures / "nmea" / name);
        ResetUpdateHintQueue();

        // Straight into the layer, as the oracle of what the port must deliver.
        Layer direct;
        std::string copies;
        // copiesBefore[i]: the bytes of the copies of the lines before line i.
        std::vector<std::size_t> copiesBefore{0};
        for (const std::string& line : capture) {
            copies += direct.input.Feed(line, 2).repeaterCopy;
            copiesBefore.push_back(copies.size());
        }

        SocatPair device(TestDir() / "device", TestDir() / "device-far");
        SocatPair repeater(TestDir() / "repeater", TestDir() / "repeater-far");
        Layer viaPort;
        ReportRecorder reports;
        CPortTable table;
        PortTableServices services;
        services.input = &viaPort.portInput;
        services.report = reports.Reporter();
        table.Start(std::move(services));
        table.Apply(ConfigWith({{2, PORT_ROLE_INPUT, device.A().string()},
                                {7, PORT_ROLE_REPEATER, repeater.A().string()}}));
        ASSERT_TRUE(WaitFor([&] { return WorkerOpen(table, 2) && WorkerOpen(table, 7); }));

        PtyEnd deviceFar(device.B()), repeaterFar(repeater.B());
        std::string repeated;
        // At the repeater's pace: the next lines go in once the copies of the last ones are
        // out. A repeater port drops the oldest copies when its device takes them more slowly
        // than the input comes (that is for another test), and on a loaded machine a reader
        // beside the writer would fall behind.
        constexpr std::size_t kChunk = 50;
        for (std::size_t at = 0; at < capture.size(); at += kChunk) {
            std::string chunk;
            const std::size_t end = std::min(capture.size(), at + kChunk);
            for (std::size_t i = at; i < end; ++i)
                chunk += capture[i] + "\r\n";
            ASSERT_TRUE(deviceFar.WriteAll(chunk));
            ASSERT_TRUE(WaitFor([&] { return viaPort.input.Counters().lines == end; }, 20000));
            repeated += repeaterFar.ReadBytes(copiesBefore[end] - copiesBefore[at], 20000);
        }
        table.Close();

        EXPECT_EQ(viaPort.boat.Taken(), direct.boat.Taken());
        EXPECT_EQ(repeated, copies);
        EXPECT_TRUE(reports.Reports().empty());
        EXPECT_EQ(DroppedHintCount(), 0u);

        // Every position gpsd decoded as a fix is among the fixes the boat took, and none
        // that it marked simulated.
        const fs::path chk = fixtures / "nmea" / (std::string(name) + ".chk");
        const auto fixes = viaPort.boat.Fixes();
        auto taken = [&](double lat, double lon) {
            return std::any_of(fixes.begin(), fixes.end(), [&](const LatLon& f) {
                return std::fabs(f.latitude - lat) < 1e-6 && std::fabs(f.longitude + lon) < 1e-6;
            });
        };
        for (const auto& [lat, lon] : GpsdPositions(chk))
            EXPECT_TRUE(taken(lat, lon)) << lat << " " << lon;
        for (const auto& [lat, lon] : GpsdPositions(chk, true))
            EXPECT_FALSE(taken(lat, lon)) << "simulated: " << lat << " " << lon;
    }
}

namespace {

// The satellite systems' talkers a multi-constellation receiver uses.
constexpr const char* kSatelliteTalkers[] = {"GP", "GN", "GL", "GA", "BD", "GB", "QZ"};

// A line with its talker replaced, its checksum (when it has one) corrected by the change, so
// that a sentence whose checksum held still holds and one that did not still does not.
// Proprietary sentences ($P...) and what is no sentence stay as they are.
std::string WithTalker(std::string line, const char* talker)
{
    if (line.size() < 6 || line[0] != '$' || line[1] == 'P')
        return line;
    unsigned delta = static_cast<unsigned char>(line[1]) ^ static_cast<unsigned char>(line[2]) ^
                     static_cast<unsigned char>(talker[0]) ^ static_cast<unsigned char>(talker[1]);
    line[1] = talker[0];
    line[2] = talker[1];
    const std::size_t star = line.rfind('*');
    unsigned sum = 0;
    if (star != std::string::npos && star + 3 <= line.size()) {
        const char* hex = line.data() + star + 1;
        const auto [end, error] = std::from_chars(hex, hex + 2, sum, 16);
        if (error == std::errc() && end == hex + 2)
            line.replace(star + 1, 2, pf::Format("%02X", sum ^ delta));
    }
    return line;
}

// Lines written to a pseudo-terminal that an input port reads, in chunks, each once the
// layer has counted the one before.
void WriteThroughThePort(PtyEnd& far, const CNmeaInput& input, const std::vector<std::string>& lines,
                         std::uint64_t countedBefore = 0)
{
    constexpr std::size_t kChunk = 50;
    for (std::size_t at = 0; at < lines.size(); at += kChunk) {
        std::string chunk;
        const std::size_t end = std::min(lines.size(), at + kChunk);
        for (std::size_t i = at; i < end; ++i)
            chunk += lines[i] + "\r\n";
        ASSERT_TRUE(far.WriteAll(chunk));
        ASSERT_TRUE(WaitFor([&] { return input.Counters().lines == countedBefore + end; }, 20000))
            << input.Counters().lines << " of " << countedBefore + end;
    }
}

} // namespace

// Every capture with its talkers changed as a multi-constellation receiver changes them: all
// of them at once halfway through, or from one line to the next. With an empty list one port
// is one source, so the boat takes through the port exactly what it takes from the capture as
// it was recorded.
TEST(PortNmea, ARealReceiverThatChangesItsTalkerLosesNothing)
{
    HELMORA_REQUIRE_SOCAT();
    HELMORA_REQUIRE_FIXTURES(fixtures);
    struct Change {
        const char* name;
        std::function<const char*(std::size_t line, std::size_t lines)> talker; // null: as recorded
    };
    const Change changes[] = {
        {"GN from halfway on",
         [](std::size_t i, std::size_t n) { return i < n / 2 ? nullptr : "GN"; }},
        {"a satellite system's talker per line",
         [](std::size_t i, std::size_t) { return kSatelliteTalkers[i % std::size(kSatelliteTalkers)]; }},
    };
    for (const char* name : {"magellan315.log", "humminbird-M37.log", "garmin-geko201.log", "sounder.log",
                             "bundg_zeus_9.log"}) {
        const std::vector<std::string> capture = CaptureLines(fixtures / "nmea" / name);
        Layer direct;
        for (const std::string& line : capture)
            direct.input.Feed(line, 3);
        ASSERT_GT(direct.input.Counters().sentences, 0u) << name;
        for (const Change& change : changes) {
            SCOPED_TRACE(std::string(name) + ", " + change.name);
            ResetUpdateHintQueue();
            std::vector<std::string> changed;
            std::size_t rewritten = 0;
            for (std::size_t i = 0; i < capture.size(); ++i) {
                const char* talker = change.talker(i, capture.size());
                changed.push_back(talker ? WithTalker(capture[i], talker) : capture[i]);
                rewritten += changed.back() != capture[i];
            }
            ASSERT_GT(rewritten, capture.size() / 3);

            SocatPair device(TestDir() / "device", TestDir() / "device-far");
            Layer viaPort;
            CPortTable table;
            ASSERT_TRUE(StartInputs(table, viaPort, {{3, device.A()}}));
            PtyEnd far(device.B());
            WriteThroughThePort(far, viaPort.input, changed);
            table.Close();

            EXPECT_EQ(viaPort.boat.Taken(), direct.boat.Taken());
            EXPECT_EQ(viaPort.input.Counters().precedenceRefusals, 0u);
            EXPECT_EQ(viaPort.input.Counters().sentences, direct.input.Counters().sentences)
                << "the checksums hold where they held";
        }
    }
    ResetUpdateHintQueue();
}

// Two receivers on two ports, each changing its talker: the first to deliver keeps every kind
// of data it sends while it goes on sending; the other is refused, whatever talker it uses.
TEST(PortNmea, TwoReceiversOnTwoPortsFirstComeFirstServed)
{
    HELMORA_REQUIRE_SOCAT();
    ResetUpdateHintQueue();
    SocatPair first(TestDir() / "first", TestDir() / "first-far");
    SocatPair second(TestDir() / "second", TestDir() / "second-far");
    Layer layer;
    CPortTable table;
    ASSERT_TRUE(StartInputs(table, layer, {{1, first.A()}, {2, second.A()}}));
    PtyEnd firstFar(first.B()), secondFar(second.B());

    // The first receiver on 47 30 N, the second a mile north; each a fix, course and speed per
    // line, its talker changing from line to line.
    auto rmc = [](int i, const char* lat) {
        const char* talker = kSatelliteTalkers[std::size_t(i) % std::size(kSatelliteTalkers)];
        return Sentence(pf::Format("%sRMC,1200%02d,A,%s,N,12215.000,W,6.0,90.0,010124,,", talker, i, lat));
    };
    ASSERT_TRUE(firstFar.WriteAll(rmc(0, "4730.000")));
    ASSERT_TRUE(WaitFor([&] { return layer.boat.FixCount() == 1; }));
    constexpr int kLines = 20;
    for (int i = 1; i <= kLines; ++i) {
        ASSERT_TRUE(secondFar.WriteAll(rmc(i, "4731.000")));
        ASSERT_TRUE(firstFar.WriteAll(rmc(i, "4730.000")));
    }
    ASSERT_TRUE(WaitFor([&] { return layer.input.Counters().lines == 2 * kLines + 1; }));
    table.Close();

    const auto fixes = layer.boat.Fixes();
    EXPECT_EQ(fixes.size(), std::size_t(kLines + 1));
    for (const LatLon& f : fixes)
        EXPECT_DOUBLE_EQ(f.latitude, 47.5) << "a fix of the second receiver was taken";
    // Fix and ground track of each of its lines refused.
    EXPECT_EQ(layer.input.Counters().precedenceRefusals, std::uint64_t(2 * kLines));
    ResetUpdateHintQueue();
}

TEST(PortNmea, BurstOfThousandsOfFixesTakesEveryOneAndTheHintQueueStaysShort)
{
    HELMORA_REQUIRE_SOCAT();
    ResetUpdateHintQueue();
    SocatPair device(TestDir() / "device", TestDir() / "device-far");
    Layer layer;
    CPortTable table;
    ASSERT_TRUE(StartInputs(table, layer, {{1, device.A()}}));

    // A fix a second along a line of latitude, with heading and speed between them, written
    // at once (no user-interface thread drains the queue meanwhile).
    constexpr int kFixes = 4000;
    std::string burst;
    std::vector<LatLon> expected;
    for (int i = 0; i < kFixes; ++i) {
        const int s = i % 60, m = (i / 60) % 60, h = i / 3600;
        const double minutes = 10.0 + i * 0.001;
        const std::string body = pf::Format("GPGGA,%02d%02d%02d.00,4730.0000,N,122%07.4f,W,1,08,0.9,10.0,M,,,,",
                                            h, m, s, minutes);
        burst += Sentence(body);
        expected.emplace_back(47.5, 122.0 + minutes / 60.0);
        if (i % 10 == 0)
            burst += Sentence("HEHDT,123.4,T") + Sentence("GPVTG,90.0,T,,M,5.0,N,9.3,K");
    }
    PtyEnd far(device.B());
    ASSERT_TRUE(far.WriteAll(burst));
    ASSERT_TRUE(WaitFor([&] { return layer.boat.FixCount() >= std::size_t(kFixes); }, 60000))
        << layer.boat.FixCount();
    table.Close();

    const auto fixes = layer.boat.Fixes();
    ASSERT_EQ(fixes.size(), expected.size());
    for (std::size_t i = 0; i < fixes.size(); ++i) {
        ASSERT_NEAR(fixes[i].latitude, expected[i].latitude, 1e-9) << i;
        ASSERT_NEAR(fixes[i].longitude, expected[i].longitude, 1e-9) << i;
    }
    const NmeaInputCounters counters = layer.input.Counters();
    EXPECT_EQ(counters.sentences, counters.lines);   // none refused
    EXPECT_EQ(counters.lines, std::uint64_t(kFixes + 2 * (kFixes / 10)));
    // One waiting copy per kind of hint (the fix's, the motion data's), however many values
    // came.
    EXPECT_GE(PendingHintCount(), 2);
    EXPECT_LE(PendingHintCount(), 4);
    EXPECT_EQ(DroppedHintCount(), 0u);
    ResetUpdateHintQueue();
}

TEST(PortNmea, AutopilotSentencesOfTheBoatReachTheAutopilotPort)
{
    HELMORA_REQUIRE_SOCAT();
    SocatPair pilot(TestDir() / "pilot", TestDir() / "pilot-far");
    CAppSettings settings((TestDir() / "helmora.ini").string());
    settings.SetValue(AppSetting::AutopilotTalkerID, "II");
    settings.SetValue(AppSetting::AutopilotBearingType, "T");
    PortBoat boat;
    boat.snapshot = nmea_test::NorthboundBoat();
    std::atomic<bool> on{false};
    const std::uint32_t mask = (1u << 2) | (1u << 15) | (1u << 25);   // APB, RMB, XTE
    CNmeaPortAutopilot autopilot(boat,
                                 {[&] { return on.load(); }, [] { return 1000; }, [&] { return mask; },
                                  [] { return false; }},
                                 settings);
    ManualClock clock;
    CPortTable table;
    PortTableServices services;
    services.autopilot = &autopilot;
    services.clock = &clock;
    table.Start(std::move(services));
    table.Apply(ConfigWith({{3, PORT_ROLE_AUTOPILOT, pilot.A().string()}}));
    ASSERT_TRUE(WaitFor([&] { return WorkerOpen(table, 3); }));
    PtyEnd far(pilot.B());

    clock.Settle();
    on = true;
    clock.Advance(250);
    ASSERT_EQ(table.AutopilotSendings(), 1u);
    NmeaAutopilotSettings expectedSettings;
    expectedSettings.sentences = mask;
    expectedSettings.talker = "II";
    expectedSettings.trueBearings = true;
    const std::vector<std::string> sentences =
        BuildAutopilotSentences(expectedSettings, boat.snapshot, clock.UtcMs());
    ASSERT_EQ(sentences.size(), 3u);
    std::string expected;
    for (const std::string& s : sentences) {
        EXPECT_TRUE(ChecksumHolds(s)) << s;
        EXPECT_TRUE(s.starts_with("$II")) << s;
        expected += s;
    }
    EXPECT_EQ(far.ReadBytes(expected.size()), expected);
    table.Close();
}

TEST(PortNmea, ChecksumSettingReachesTheLayerThroughTheNotification)
{
    HELMORA_REQUIRE_SOCAT();
    SocatPair device(TestDir() / "device", TestDir() / "device-far");
    CAppSettings settings((TestDir() / "helmora.ini").string());
    CAppSettings* saved = std::exchange(g_pSettings, &settings);
    g_portDevices.SetDevicePath(1, device.A().string());
    settings.SetValue(AppSetting::InputCommPorts, "T");
    Layer layer;
    PortTableServices services;
    services.input = &layer.portInput;
    services.report = [](const PortReport&) {};
    g_portTable.Start(std::move(services));
    NotifyPortSettingsChanged();
    ASSERT_TRUE(WaitFor([&] { return WorkerOpen(g_portTable, 1); }));
    PtyEnd far(device.B());

    const std::string wrongChecksum = "$GPGLL,3908.8199,N,00023.0832,W,120824.758,A*00\r\n";
    ASSERT_TRUE(far.WriteAll(wrongChecksum));
    ASSERT_TRUE(WaitFor([&] { return layer.input.Counters().lines == 1; }));
    EXPECT_EQ(layer.boat.FixCount(), 0u);

    settings.SetValue(AppSetting::NoNMEAChecksumTesting, "T");
    NotifyPortSettingsChanged();
    EXPECT_FALSE(layer.input.ChecksumTesting());
    ASSERT_TRUE(far.WriteAll(wrongChecksum));
    ASSERT_TRUE(WaitFor([&] { return layer.boat.FixCount() == 1; }));

    ClosePortTable();
    g_pSettings = saved;
    g_portDevices.SetDefaults();
}
