// The port table on socat pseudo-terminal pairs mapped to COM numbers: a real capture
// written to a device reaches the input and the IN log, repeater ports get the copies byte
// for byte (never back to the port they came from), the autopilot sends on its interval by
// an injected clock, only changed ports restart, and what goes wrong is said once.
#include "model/ports/PortTable.h"

#include "model/core/AppSettings.h"
#include "model/ports/PortDevices.h"
#include "tests/model/ports/PortTestSupport.h"
#include "tests/platform/SerialPortSocat.h"
#include "tests/support/ScriptedMessageBoxes.h"
#include "tests/support/TestEnv.h"

#include <cerrno>
#include <fstream>
#include <sstream>

#include <termios.h>

#include <gtest/gtest.h>

namespace fs = std::filesystem;
using namespace helmora::test;

namespace {

// Reads in binary so that "\r\n" can be compared byte for byte. A file that can't be opened gives
// an empty string instead of an error, so a missing log shows up as a mismatch in the comparison
// that follows.
std::string Slurp(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// The sentences of a capture: every line but comments and empty ones, without line ends.
std::vector<std::string> CaptureLines(const fs::path& path)
{
    std::vector<std::string> lines;
    std::istringstream in(Slurp(path));
    std::string line;
    while (std::getline(in, line)) {
        // getline takes off only the "\n", so a capture with "\r\n" ends would keep its "\r". It
        // goes before the empty check, which also drops a line that held nothing but "\r".
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (!line.empty() && line[0] != '#')
            lines.push_back(line);
    }
    return lines;
}

// The end goes after every line, the last one too, so the result can be compared with a whole log
// file. The default is the "\r\n" the logs are written with; pass "\n" to play a capture as it is
// stored.
std::string Joined(const std::vector<std::string>& lines, const char* end = "\r\n")
{
    std::string out;
    for (const std::string& l : lines)
        out += l + end;
    return out;
}

// A table started with the stand-ins; closed by its destructor (or the test).
struct TableFixture {
    // The table is given the addresses of the members above it. It is declared last so that it is
    // destroyed first, while the sink, the autopilot, the clock and the reports still exist; keep
    // it last when adding members.
    RecordingLineSink sink;
    SwitchedAutopilot autopilot;
    ManualClock clock;
    ReportRecorder reports;
    CPortTable table;

    explicit TableFixture(bool withAutopilot = false)
    {
        PortTableServices services;
        services.input = &sink;
        services.autopilot = withAutopilot ? &autopilot : nullptr;
        services.report = reports.Reporter();
        services.clock = &clock;
        // A short retry keeps the tests on missing devices quick: a wait of 300 ms leaves room for
        // about six tries.
        services.retryMs = 50;
        table.Start(std::move(services));
    }
};

} // namespace

TEST(PortSettings, PortSetsDeviceMapAndLineTexts)
{
    struct SetCase {
        const char* text;
        std::uint32_t bits;
    };
    // The character at index i stands for COM i+1 and sets bit i, so "TFT" gives bits 0 and 2,
    // which are COM1 and COM3. A text shorter than 32 characters leaves the remaining ports off.
    const SetCase sets[] = {
        {"", 0u},
        {"TFT", 0b101u},
        {"tTx", 0b010u},                                      // only "T" chooses
        {"FFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFT", 0u},            // a 33rd character is no port
        {"TTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTT", 0xFFFFFFFFu},
    };
    for (const SetCase& c : sets) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(PortSetBits(c.text), c.bits);
    }

    // COM numbers start at 1 and the ttyS devices at 0, so COM n falls on ttyS n-1. Numbers
    // outside 1 to 32 get an empty path, not the nearest device.
    EXPECT_EQ(CPortDeviceSettings::DefaultDevicePath(1), "/dev/ttyS0");
    EXPECT_EQ(CPortDeviceSettings::DefaultDevicePath(32), "/dev/ttyS31");
    EXPECT_EQ(CPortDeviceSettings::DefaultDevicePath(0), "");
    EXPECT_EQ(CPortDeviceSettings::DefaultDevicePath(33), "");

    CPortDeviceSettings devices;
    EXPECT_EQ(devices.DevicePath(7), "/dev/ttyS6");
    // Filled beforehand so that the check below proves Line empties the text when the settings are
    // good, and does not merely leave it alone.
    std::string problem = "x";
    EXPECT_EQ(devices.Line(7, &problem), (pf::SerialLineSettings{4800, 8, 'N', 1}));
    EXPECT_EQ(problem, "");

    struct LineCase {
        const char* speed;
        const char* frame;
        pf::SerialLineSettings line;
        const char* problemNames;   // empty: no problem
    };
    // Speed and frame fall back separately: "48000" becomes 4800 while its 8N1 stays, and "8X1"
    // becomes 8N1 while its 19200 stays. The problem quotes the rejected text, so an empty speed
    // shows up as a pair of quotes with nothing between.
    const LineCase lines[] = {
        {"38400", "8N1", {38400, 8, 'N', 1}, ""},
        {"9600", "7E2", {9600, 7, 'E', 2}, ""},
        {"48000", "8N1", {4800, 8, 'N', 1}, "\"48000\""},
        {"", "8O1", {4800, 8, 'O', 1}, "\"\""},
        {"19200", "8X1", {19200, 8, 'N', 1}, "\"8X1\""},
    };
    for (const LineCase& c : lines) {
        SCOPED_TRACE(std::string(c.speed) + " " + c.frame);
        devices.SetSpeed(3, c.speed);
        devices.SetFrame(3, c.frame);
        EXPECT_EQ(devices.Line(3, &problem), c.line);
        if (*c.problemNames) {
            EXPECT_NE(problem.find(c.problemNames), std::string::npos) << problem;
        } else {
            EXPECT_EQ(problem, "");
        }
    }
}

TEST(PortSettings, DeviceMapPersistsInTheSettingsFileBesideTheTable)
{
    const std::string ini = (TestDir() / "helmora.ini").string();
    {
        // Two objects write to one file in turn: the settings, then the device map, then the
        // settings again. Neither reloads in between, so each save has to keep the keys it does
        // not own, or the checks below lose one side's values.
        CAppSettings settings(ini);
        settings.SetValue(AppSetting::InputCommPorts, "FFT");
        ASSERT_TRUE(settings.Save());
        CPortDeviceSettings devices;
        devices.SetDevicePath(3, "/dev/ttyUSB0");
        devices.SetSpeed(3, "38400");
        devices.SetFrame(3, "7E1");
        ASSERT_TRUE(devices.Save(ini));
        // The table's own save keeps our keys, as ours keeps its values.
        settings.SetValue(AppSetting::RunCount, "4");
        ASSERT_TRUE(settings.Save());
    }
    // New objects read the file back, so the values compared come from the disk and not from the
    // memory of the objects that saved them.
    CPortDeviceSettings devices;
    ASSERT_TRUE(devices.Load(ini));
    EXPECT_EQ(devices.DevicePath(3), "/dev/ttyUSB0");
    EXPECT_EQ(devices.Line(3), (pf::SerialLineSettings{38400, 7, 'E', 1}));
    EXPECT_EQ(devices.DevicePath(4), "/dev/ttyS3");
    CAppSettings settings(ini);
    ASSERT_TRUE(settings.Load());
    EXPECT_EQ(settings.Value(AppSetting::InputCommPorts), "FFT");
    EXPECT_EQ(settings.Value(AppSetting::RunCount), "4");
    // Looks at the raw text because a load and a save that agreed on other names would still pass
    // the checks above. The group and key names are fixed here so that existing settings files
    // stay readable.
    const std::string text = Slurp(ini);
    EXPECT_NE(text.find("[SerialPorts]"), std::string::npos);
    EXPECT_NE(text.find("COM3Device=/dev/ttyUSB0"), std::string::npos);

    // A file without the group leaves the defaults; a missing file too.
    CPortDeviceSettings fresh;
    EXPECT_TRUE(fresh.Load((TestDir() / "absent.ini").string()));
    EXPECT_EQ(fresh.DevicePath(3), "/dev/ttyS2");
}

TEST(PortSettings, ConfigurationComesFromTheTableAndTheDeviceMap)
{
    CAppSettings settings((TestDir() / "helmora.ini").string());
    // Read the three texts by column: the first gives COM1 input, the second COM2 repeater, the
    // third COM3 both, and the fourth COM4 autopilot, since the two shorter texts have no fourth
    // character. In the result, COM n is at index n-1.
    settings.SetValue(AppSetting::InputCommPorts, "TFT");
    settings.SetValue(AppSetting::RepeaterCommPorts, "FTT");
    settings.SetValue(AppSetting::AutopilotCommPorts, "FFFT");
    settings.SetValue(AppSetting::LogAllNMEAInput, "T");
    settings.SetValue(AppSetting::LogAllNMEAOutput, "t");   // read as "T = on": off
    settings.SetValue(AppSetting::LoadSaveDirectory, "/data/helmora/");
    CPortDeviceSettings devices;
    devices.SetDevicePath(1, "/dev/ttyUSB0");
    devices.SetSpeed(4, "fast");

    const PortTableConfig config = ReadPortTableConfig(settings, devices);
    EXPECT_EQ(config.ports[0].roles, PORT_ROLE_INPUT);
    EXPECT_EQ(config.ports[0].devicePath, "/dev/ttyUSB0");
    EXPECT_EQ(config.ports[1].roles, PORT_ROLE_REPEATER);
    EXPECT_EQ(config.ports[1].devicePath, "/dev/ttyS1");
    EXPECT_EQ(config.ports[2].roles, PORT_ROLE_INPUT | PORT_ROLE_REPEATER);
    EXPECT_EQ(config.ports[3].roles, PORT_ROLE_AUTOPILOT);
    // A bad speed does not stop the reading: the port keeps its role with 4800 baud, and the
    // complaint is kept in lineProblems at the same index for the table to report later.
    EXPECT_EQ(config.ports[3].line.baud, 4800);
    EXPECT_NE(config.lineProblems[3].find("\"fast\""), std::string::npos);
    for (std::size_t i = 4; i < config.ports.size(); ++i)
        EXPECT_EQ(config.ports[i].roles, PORT_ROLE_NONE);
    EXPECT_TRUE(config.log.input);
    EXPECT_FALSE(config.log.output);
    EXPECT_EQ(config.log.directory, "/data/helmora/");
}

TEST(PortReports, EachNamesThePortTheDeviceAndWhatToDo)
{
    struct Case {
        PortReport report;
        std::vector<std::string> mentions;
    };
    // The fields in order are problem, COM number, path, errno, detail text, owner, group, mode
    // and line. The LineRefused case has to spell out empty names and the mode -1, meaning not
    // known, to get as far as the line.
    const Case cases[] = {
        {{PortProblem::NotFound, 2, "/dev/ttyUSB0", ENOENT, ""}, {"COM2", "/dev/ttyUSB0", "does not exist"}},
        {{PortProblem::PermissionDenied, 1, "/dev/ttyS0", EACCES, "", "root", "dialout", 0660},
         {"COM1", "/dev/ttyS0", "permission", "\"dialout\"", "adduser $USER dialout"}},
        {{PortProblem::PermissionDenied, 1, "/dev/ttyACM0", EACCES, "", "root", "uucp", 0660},
         {"/dev/ttyACM0", "\"uucp\"", "adduser $USER uucp"}},
        {{PortProblem::LineRefused, 4, "/dev/ttyUSB2", EINVAL, "", "", "", -1, {921600, 7, 'E', 2}},
         {"COM4", "/dev/ttyUSB2", "did not take the speed or the frame", "921600 baud", "7E2",
          "Tools, Options..., Ports: Configure"}},
        {{PortProblem::Busy, 5, "/dev/ttyUSB1", EBUSY, ""}, {"COM5", "/dev/ttyUSB1", "in use"}},
        {{PortProblem::NotATerminal, 6, "/home/x/file", ENOTTY, ""}, {"COM6", "/home/x/file", "not a serial port"}},
        {{PortProblem::Vanished, 7, "/dev/ttyUSB0", EIO, ""}, {"COM7", "/dev/ttyUSB0", "unplugged"}},
        {{PortProblem::OpenFailed, 8, "/dev/ttyS7", EIO, ""}, {"COM8", "/dev/ttyS7", "keep trying"}},
        {{PortProblem::BadLineSettings, 9, "/dev/ttyS8", 0, "the speed \"x\" is bad"}, {"COM9", "\"x\""}},
        {{PortProblem::LogFailed, 3, "/nowhere/COM3-IN.LOG", ENOENT, ""}, {"COM3", "/nowhere/COM3-IN.LOG"}},
    };
    for (const Case& c : cases) {
        const std::string text = PortReportText(c.report);
        SCOPED_TRACE(text);
        for (const std::string& m : c.mentions)
            EXPECT_NE(text.find(m), std::string::npos) << m;
    }

    // The second half checks the step before the text: what the serial layer says about a failure
    // must arrive in the report, since the advice in the box depends on owner, group, mode and
    // line.
    pf::SerialFailure f;
    f.kind = pf::SerialFailureKind::PermissionDenied;
    f.devicePath = "/dev/ttyS0";
    f.deviceOwner = "root";
    f.deviceGroup = "dialout";
    f.deviceMode = 0660;
    f.osErrno = EACCES;
    PortReport r = PortReportOf(4, f);
    EXPECT_EQ(r.problem, PortProblem::PermissionDenied);
    EXPECT_EQ(r.com, 4);
    EXPECT_EQ(r.deviceOwner, "root");
    EXPECT_EQ(r.deviceGroup, "dialout");
    EXPECT_EQ(r.deviceMode, 0660);
    // Starts from an empty failure so that nothing of the permission case is carried into the
    // refused line.
    f = {};
    f.kind = pf::SerialFailureKind::LineRefused;
    f.line = {38400, 8, 'O', 1};
    r = PortReportOf(4, f);
    EXPECT_EQ(r.problem, PortProblem::LineRefused);
    EXPECT_EQ(r.line, f.line);
}

// Who may open a device decides what the permission box advises: joining the device's group
// only where that group may read and write it and is not root; otherwise the box names the
// owner, the group and the mode, and joining a group is not offered.
TEST(PortReports, ThePermissionBoxAdvisesJoiningTheGroupOnlyWhereThatOpensTheDevice)
{
    struct Case {
        const char* owner;
        const char* group;
        int mode;
        const char* joins;   // the group the box offers to join; null: none
        std::vector<std::string> mentions;
    };
    // The middle octal digit decides: 6 lets the group read and write, while 4 in 0640 is reading
    // only and 2 in 0620 writing only, and neither is enough to open the port. With 0660 and the
    // group root the digit would do, but the box still offers no joining. The mode -1 has nothing
    // to show, so the box gives a command to look with.
    const Case cases[] = {
        {"root", "dialout", 0660, "dialout", {}},
        {"root", "dialout", 0666, "dialout", {}},
        {"root", "uucp", 0660, "uucp", {}},
        {"root", "root", 0600, nullptr, {"\"root\"", "0600", "rw-------", "chgrp dialout /dev/ttyUSB0"}},
        {"root", "root", 0660, nullptr, {"\"root\"", "0660", "rw-rw----"}},
        {"root", "dialout", 0600, nullptr, {"\"dialout\"", "0600"}},
        {"root", "dialout", 0640, nullptr, {"0640", "rw-r-----"}},
        {"gpsd", "gpsd", 0600, nullptr, {"\"gpsd\"", "0600"}},
        {"1234", "4321", 0620, nullptr, {"\"1234\"", "\"4321\"", "0620"}},
        {"", "", -1, nullptr, {"ls -l /dev/ttyUSB0"}},
    };
    for (const Case& c : cases) {
        PortReport report{PortProblem::PermissionDenied, 3, "/dev/ttyUSB0", EACCES, ""};
        report.deviceOwner = c.owner;
        report.deviceGroup = c.group;
        report.deviceMode = c.mode;
        const std::string text = PortReportText(report);
        SCOPED_TRACE(text);
        // rfind with position 0 can match only at the start, so this asks whether the text begins
        // with the sentence; the advice follows after the line break.
        EXPECT_EQ(text.rfind("COM3: permission to open the device /dev/ttyUSB0 was denied.\n", 0), 0u);
        if (c.joins) {
            EXPECT_NE(text.find(std::string("sudo adduser $USER ") + c.joins), std::string::npos);
        } else {
            // Looks for the bare command name, so advice to join some other group would fail here
            // too.
            EXPECT_EQ(text.find("adduser"), std::string::npos);
        }
        for (const std::string& m : c.mentions)
            EXPECT_NE(text.find(m), std::string::npos) << m;
    }
}

TEST(NmeaLogFile, NamesAndAppendsInOrder)
{
    // The directory may come with or without its closing slash, as users type both; the path has
    // exactly one either way.
    EXPECT_EQ(CNmeaLog::PathFor("/d/", 1, CNmeaLog::Direction::Input), "/d/COM1-IN.LOG");
    EXPECT_EQ(CNmeaLog::PathFor("/d", 32, CNmeaLog::Direction::Output), "/d/COM32-OUT.LOG");

    const std::string path = (TestDir() / "COM1-IN.LOG").string();
    {
        // The unnamed stream is closed at the end of this statement, so "earlier" is on the disk
        // before the log opens the file. It must survive, which shows that the log appends and
        // does not truncate.
        std::ofstream(path, std::ios::binary) << "earlier\r\n";
        CNmeaLog log;
        log.SetPath(path);
        // AppendLine adds the "\r\n" itself, while AppendRaw writes the bytes as given. Passing a
        // line with its end to AppendLine would double it.
        EXPECT_TRUE(log.AppendLine("$GPGGA,1*00"));
        EXPECT_TRUE(log.AppendRaw("$ECAPB,2*00\r\n"));
    }
    EXPECT_EQ(Slurp(path), "earlier\r\n$GPGGA,1*00\r\n$ECAPB,2*00\r\n");

    // A log that cannot be written says so once, then stays quiet until it gets a path again.
    int failures = 0;
    CNmeaLog bad([&](const std::string& p, int e) {
        ++failures;
        EXPECT_EQ(p, (TestDir() / "missing" / "COM1-IN.LOG").string());
        EXPECT_EQ(e, ENOENT);
    });
    bad.SetPath((TestDir() / "missing" / "COM1-IN.LOG").string());
    // Each append returns false, but only the first calls the handler. A port receiving several
    // sentences a second would otherwise raise a report for each.
    for (int i = 0; i < 5; ++i)
        EXPECT_FALSE(bad.AppendLine("$GPGGA"));
    EXPECT_EQ(failures, 1);
    EXPECT_TRUE(bad.Failed());
    fs::create_directory(TestDir() / "missing");
    // The path is the same as before; setting it is what clears the failed state. The directory
    // has to exist by then, because the log does not create it.
    bad.SetPath((TestDir() / "missing" / "COM1-IN.LOG").string());
    EXPECT_TRUE(bad.AppendLine("$GPGGA"));
    EXPECT_EQ(failures, 1);
}

TEST(PortTable, RealCaptureReachesTheInputAndTheInLog)
{
    HELMORA_REQUIRE_SOCAT();
    HELMORA_REQUIRE_FIXTURES(fixtures);
    const std::vector<std::string> capture = CaptureLines(fixtures / "nmea" / "humminbird-M37.log");
    // Keeps the test from passing on nothing: with an empty capture the waits and comparisons
    // below would all hold at once.
    ASSERT_GT(capture.size(), 50u);

    SocatPair pair(TestDir() / "gps", TestDir() / "gps-far");
    TableFixture t;
    PortTableConfig config = ConfigWith({{3, PORT_ROLE_INPUT, pair.A().string()}});
    config.log = {true, true, (TestDir() / "logs").string()};
    // Made before the table gets the configuration, since a log in a missing directory fails and
    // would put a report into the list that has to stay empty.
    fs::create_directory(TestDir() / "logs");
    t.table.Apply(config);
    ASSERT_TRUE(WaitFor([&] { return WorkerOpen(t.table, 3); }));

    PtyEnd far(pair.B());
    ASSERT_TRUE(far.WriteAll(Joined(capture, "\n")));   // as the capture has them: LF only
    ASSERT_TRUE(WaitFor([&] { return t.sink.Count() >= capture.size(); }));
    EXPECT_EQ(t.sink.LinesOf(3), capture);
    // The total equals the lines of COM3, so no line was credited to another port and none arrived
    // twice.
    EXPECT_EQ(t.sink.Count(), capture.size());
    t.table.Close();   // the log is complete once the worker ended

    // The capture went in with "\n" only, yet the log has "\r\n" after each sentence: the log
    // holds the lines as the worker cut them, with its own line ends, not the raw bytes.
    EXPECT_EQ(Slurp(TestDir() / "logs" / "COM3-IN.LOG"), Joined(capture));
    EXPECT_FALSE(fs::exists(TestDir() / "logs" / "COM3-OUT.LOG"));   // nothing went out
    EXPECT_TRUE(t.reports.Reports().empty());
}

TEST(PortTable, RepeatersGetTheCopiesByteForByteButNeverTheirOwnInput)
{
    HELMORA_REQUIRE_SOCAT();
    SocatPair gps(TestDir() / "gps", TestDir() / "gps-far");
    SocatPair repeater(TestDir() / "rep", TestDir() / "rep-far");
    SocatPair plotter(TestDir() / "plot", TestDir() / "plot-far");   // talks and listens
    TableFixture t;
    // The copy is the sentence with its line end; a line that is no sentence is not copied.
    t.sink.repeat = [](std::int32_t, std::string_view line) {
        return line.starts_with("$") ? std::string(line) + "\r\n" : std::string();
    };
    PortTableConfig config = ConfigWith({{1, PORT_ROLE_INPUT, gps.A().string()},
                                         {2, PORT_ROLE_REPEATER, repeater.A().string()},
                                         {4, PORT_ROLE_INPUT | PORT_ROLE_REPEATER, plotter.A().string()}});
    config.log = {false, true, TestDir().string()};
    t.table.Apply(config);
    for (int com : {1, 2, 4})
        ASSERT_TRUE(WaitFor([&] { return WorkerOpen(t.table, com); })) << com;

    PtyEnd gpsFar(gps.B()), repeaterFar(repeater.B()), plotterFar(plotter.B());
    const std::string fromGps = "$GPGGA,120824.76,3908.8199,N,00023.0832,W,1,06,2.1,00176,M,,,,*39\r\n"
                                "noise without a dollar\r\n"
                                "$GPRMC,120824.76,A,3908.8199,N,00023.0832,W,00.0,000.0,130305,01.,W*62\r\n";
    const std::string copies = "$GPGGA,120824.76,3908.8199,N,00023.0832,W,1,06,2.1,00176,M,,,,*39\r\n"
                               "$GPRMC,120824.76,A,3908.8199,N,00023.0832,W,00.0,000.0,130305,01.,W*62\r\n";
    ASSERT_TRUE(gpsFar.WriteAll(fromGps));
    // The expected text has two of the three lines sent; had the noise been copied, the bytes
    // would differ from the second sentence on.
    EXPECT_EQ(repeaterFar.ReadBytes(copies.size()), copies);
    EXPECT_EQ(plotterFar.ReadBytes(copies.size()), copies);

    const std::string fromPlotter = "$ECRMB,A,0.66,L,003,004,4917.24,N,12309.57,W,001.3,052.5,000.5,V*0B\r\n";
    ASSERT_TRUE(plotterFar.WriteAll(fromPlotter));
    EXPECT_EQ(repeaterFar.ReadBytes(fromPlotter.size()), fromPlotter);
    // COM4 is both input and repeater, so it is the one port here that could hear itself. An echo
    // would make two such devices, or one that repeats what it hears, send the same sentence round
    // without end.
    EXPECT_EQ(plotterFar.ReadUntilQuiet(300), "");   // not echoed back to where it came from

    t.table.Close();
    // COM2 took the copies from both talkers, in the order they were sent. COM4's log lacks the
    // plotter's own sentence, because a log of output has only what went out on that port.
    EXPECT_EQ(Slurp(TestDir() / "COM2-OUT.LOG"), copies + fromPlotter);
    EXPECT_EQ(Slurp(TestDir() / "COM4-OUT.LOG"), copies);
}

TEST(PortTable, AutopilotSendsOnItsIntervalByTheInjectedClock)
{
    HELMORA_REQUIRE_SOCAT();
    SocatPair pilot(TestDir() / "pilot", TestDir() / "pilot-far");
    TableFixture t(true);
    t.table.Apply(ConfigWith({{5, PORT_ROLE_AUTOPILOT, pilot.A().string()}}));
    ASSERT_TRUE(WaitFor([&] { return WorkerOpen(t.table, 5); }));
    PtyEnd far(pilot.B());
    // The number in both sentences counts the sendings from 0, so the nth text read from the far
    // end also proves that none was skipped or sent twice.
    auto sending = [](int n) {
        return "$ECXTE,A,A," + std::to_string(n) + ",L,N*00\r\n$ECAPB," + std::to_string(n) + "*00\r\n";
    };

    // Off: nothing, however long.
    t.clock.Settle();
    t.clock.Advance(5000);
    EXPECT_EQ(t.table.AutopilotSendings(), 0u);

    // On: the first sending at once (seen within the thread's look at the switch), then one
    // every interval, timed from the one before.
    t.autopilot.on = true;
    t.clock.Advance(250);
    EXPECT_EQ(t.table.AutopilotSendings(), 1u);
    EXPECT_EQ(far.ReadBytes(sending(0).size()), sending(0));
    // Stops one millisecond short of the 1000 ms interval, and the next step completes it.
    // Together they pin the interval exactly, which a single step of 1000 would not.
    t.clock.Advance(999);
    EXPECT_EQ(t.table.AutopilotSendings(), 1u);
    t.clock.Advance(1);
    EXPECT_EQ(t.table.AutopilotSendings(), 2u);
    EXPECT_EQ(far.ReadBytes(sending(1).size()), sending(1));
    // The new interval applies to the wait already running: 1000 ms after the second sending
    // nothing goes out, and the third comes at 2000.
    t.autopilot.intervalMs = 2000;
    t.clock.Advance(1000);
    EXPECT_EQ(t.table.AutopilotSendings(), 2u);
    t.clock.Advance(1000);
    EXPECT_EQ(t.table.AutopilotSendings(), 3u);
    EXPECT_EQ(far.ReadBytes(sending(2).size()), sending(2));

    // Off again, then on: at once again.
    t.autopilot.on = false;
    // Ten seconds off leave no debt: switching on again gives one sending, from 3 to 4, and not
    // one for each interval missed. The quiet read at the end checks the same on the wire.
    t.clock.Advance(10000);
    EXPECT_EQ(t.table.AutopilotSendings(), 3u);
    t.autopilot.on = true;
    t.clock.Advance(250);
    EXPECT_EQ(t.table.AutopilotSendings(), 4u);
    EXPECT_EQ(far.ReadBytes(sending(3).size()), sending(3));
    EXPECT_EQ(far.ReadUntilQuiet(200), "");
}

TEST(PortTable, OnlyPortsWhoseSettingsChangedAreReopened)
{
    HELMORA_REQUIRE_SOCAT();
    SocatPair one(TestDir() / "one", TestDir() / "one-far");
    SocatPair two(TestDir() / "two", TestDir() / "two-far");
    SocatPair three(TestDir() / "three", TestDir() / "three-far");
    TableFixture t;
    PortTableConfig config =
        ConfigWith({{1, PORT_ROLE_INPUT, one.A().string()}, {2, PORT_ROLE_REPEATER, two.A().string()}});
    t.table.Apply(config);
    ASSERT_TRUE(WaitFor([&] { return WorkerOpen(t.table, 1) && WorkerOpen(t.table, 2); }));
    // The addresses serve as identities: a port that Apply leaves alone keeps its worker object.
    // After each step they are fetched again before use, because a worker that was replaced may be
    // gone.
    SerialPortWorker* first = t.table.Worker(1);
    SerialPortWorker* second = t.table.Worker(2);
    // The index operator counts from 0 and Worker from COM1, so index 0 and COM1 are the same
    // worker. An unused port gives null.
    EXPECT_EQ(t.table[0], first);
    EXPECT_EQ(t.table[31], nullptr);

    struct Step {
        const char* name;
        std::function<void(PortTableConfig&)> change;
        bool firstKept, secondKept;
    };
    // The steps build on one another, as config is never reset: when the speed of COM1 changes,
    // COM2 still has the input role from the step before and so must be kept. A new step is judged
    // against the one above it, not against the start.
    const Step steps[] = {
        {"logging only", [](PortTableConfig& c) { c.log = {true, true, TestDir().string()}; }, true, true},
        {"roles of COM2", [](PortTableConfig& c) { c.ports[1].roles |= PORT_ROLE_INPUT; }, true, false},
        {"speed of COM1", [](PortTableConfig& c) { c.ports[0].line.baud = 9600; }, false, true},
        {"device of COM1", [&](PortTableConfig& c) { c.ports[0].devicePath = three.A().string(); }, false, true},
        {"nothing", [](PortTableConfig&) {}, true, true},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.name);
        s.change(config);
        t.table.Apply(config);
        EXPECT_EQ(t.table.Worker(1) == first, s.firstKept);
        EXPECT_EQ(t.table.Worker(2) == second, s.secondKept);
        first = t.table.Worker(1);
        second = t.table.Worker(2);
        ASSERT_TRUE(WaitFor([&] { return WorkerOpen(t.table, 1) && WorkerOpen(t.table, 2); }));
        EXPECT_EQ(first->Config(), config.ports[0]);
        // Holds in every step, for two reasons: a kept worker has not opened its device again, and
        // a replaced one starts counting anew. A 2 would mean a kept port was reopened behind its
        // unchanged address.
        EXPECT_EQ(first->Counters().opens, 1u);
    }
    // The reopened COM1 reads from its new device and its log settings were taken.
    PtyEnd far(three.B());
    ASSERT_TRUE(far.WriteAll("$GPGLL,1*00\r\n"));
    ASSERT_TRUE(WaitFor([&] { return t.sink.Count() == 1; }));
    EXPECT_EQ(t.sink.Lines()[0], (std::pair<std::int32_t, std::string>{1, "$GPGLL,1*00"}));

    // Taking the last role away removes the worker, even though the device path is still set.
    config.ports[1].roles = PORT_ROLE_NONE;
    t.table.Apply(config);
    EXPECT_EQ(t.table.Worker(2), nullptr);
    EXPECT_NE(t.table.Worker(1), nullptr);
    t.table.Close();
    EXPECT_EQ(t.table.Worker(1), nullptr);
    // The log directory was set in the first step, and COM1 was replaced twice after that; the new
    // worker must have taken over the log settings.
    EXPECT_EQ(Slurp(TestDir() / "COM1-IN.LOG"), "$GPGLL,1*00\r\n");
}

TEST(PortTable, ProblemsAreReportedOnceAndInputGoesOn)
{
    HELMORA_REQUIRE_SOCAT();
    SocatPair gps(TestDir() / "gps", TestDir() / "gps-far");
    TableFixture t;
    PortTableConfig config = ConfigWith({{1, PORT_ROLE_INPUT, gps.A().string()},
                                         {2, PORT_ROLE_INPUT, (TestDir() / "ttyUSB7").string()}});
    // Set by hand because this configuration does not come from ReadPortTableConfig. Index 0 is
    // COM1, which still opens: a line problem is a notice, not an obstacle.
    config.lineProblems[0] = "the speed \"fast\" is not a speed a serial port can take; 4800 baud is used";
    config.log = {true, false, (TestDir() / "no-such-dir").string()};
    t.table.Apply(config);
    ASSERT_TRUE(WaitFor([&] { return WorkerOpen(t.table, 1); }));

    PtyEnd far(gps.B());
    std::string lines;
    // Every one of the 50 lines meets the missing log directory, so one LogFailed below means once
    // for the outage and not once per line.
    for (int i = 0; i < 50; ++i)
        lines += "$GPGLL," + std::to_string(i) + "*00\r\n";
    ASSERT_TRUE(far.WriteAll(lines));
    ASSERT_TRUE(WaitFor([&] { return t.sink.Count() == 50; }));
    std::this_thread::sleep_for(std::chrono::milliseconds(300));   // COM2 retried meanwhile

    EXPECT_EQ(t.reports.CountOf(PortProblem::BadLineSettings), 1u);
    EXPECT_EQ(t.reports.CountOf(PortProblem::LogFailed), 1u);
    EXPECT_EQ(t.reports.CountOf(PortProblem::NotFound), 1u);
    // Proves that COM2 really kept trying, without which the single NotFound would say little.
    // Three is well under the six or so tries that fit into the wait, to allow for a slow machine.
    EXPECT_GE(t.table.Worker(2)->Counters().failures, 3u);
    for (const PortReport& r : t.reports.Reports()) {
        SCOPED_TRACE(PortReportText(r));
        if (r.problem == PortProblem::NotFound) {
            EXPECT_EQ(r.com, 2);
            EXPECT_EQ(r.path, (TestDir() / "ttyUSB7").string());
        }
        if (r.problem == PortProblem::LogFailed) {
            EXPECT_EQ(r.path, (TestDir() / "no-such-dir" / "COM1-IN.LOG").string());
        }
    }

    // Changing the log settings gives the log another chance.
    fs::create_directory(TestDir() / "no-such-dir");
    // Only the output switch changes, yet the input log recovers too, since new log settings make
    // the ports set their log paths again.
    config.log.output = true;
    t.table.Apply(config);
    ASSERT_TRUE(far.WriteAll("$GPGLL,50*00\r\n"));
    ASSERT_TRUE(WaitFor([&] { return t.sink.Count() == 51; }));
    t.table.Close();
    // Just the line received after the change is there: the 50 that could not be written are not
    // kept and written later.
    EXPECT_EQ(Slurp(TestDir() / "no-such-dir" / "COM1-IN.LOG"), "$GPGLL,50*00\r\n");
}

TEST(PortTable, ProgramTableFollowsTheSettings)
{
    HELMORA_REQUIRE_SOCAT();
    SocatPair gps(TestDir() / "gps", TestDir() / "gps-far");
    const std::string ini = (TestDir() / "helmora.ini").string();
    {
        CPortDeviceSettings devices;
        devices.SetDevicePath(2, gps.A().string());
        ASSERT_TRUE(devices.Save(ini));
    }
    CAppSettings settings(ini);
    // The program's table reads its settings through this global pointer, which now points to a
    // local object. The old value has to be put back before the test returns.
    CAppSettings* saved = std::exchange(g_pSettings, &settings);
    RecordingLineSink sink;
    ReportRecorder reports;

    NotifyPortSettingsChanged();   // before the table is started: nothing
    EXPECT_EQ(g_portTable.Worker(2), nullptr);

    // The second character is COM2, the port whose device was saved to the file above.
    settings.SetValue(AppSetting::InputCommPorts, "FT");
    PortTableServices services;
    services.input = &sink;
    services.report = reports.Reporter();
    InitPortTable(std::move(services));   // reads the COM map from the file
    ASSERT_NE(g_portTable.Worker(2), nullptr);
    EXPECT_EQ(g_portTable.Worker(2)->Config().devicePath, gps.A().string());
    ASSERT_TRUE(WaitFor([&] { return WorkerOpen(g_portTable, 2); }));
    PtyEnd far(gps.B());
    ASSERT_TRUE(far.WriteAll("$GPGLL,1*00\r\n"));
    ASSERT_TRUE(WaitFor([&] { return sink.Count() == 1; }));

    settings.SetValue(AppSetting::InputCommPorts, "FF");
    NotifyPortSettingsChanged();
    EXPECT_EQ(g_portTable.Worker(2), nullptr);
    settings.SetValue(AppSetting::InputCommPorts, "FT");
    NotifyPortSettingsChanged();
    EXPECT_NE(g_portTable.Worker(2), nullptr);

    // Closes the table while the sink and the recorder it was given still exist; they are locals
    // of this test. The second call shows that closing twice does no harm.
    ClosePortTable();
    ClosePortTable();
    EXPECT_EQ(g_portTable.Worker(2), nullptr);
    EXPECT_FALSE(g_portTable.Started());
    // "TT" would give COM1 a worker if the closed table still followed the settings, so the null
    // below is not just left over from before.
    settings.SetValue(AppSetting::InputCommPorts, "TT");
    NotifyPortSettingsChanged();   // after the close: nothing
    EXPECT_EQ(g_portTable.Worker(1), nullptr);
    g_pSettings = saved;
    // The device map is global as well and still has COM2 on this test's pseudo-terminal; the
    // defaults keep that out of later tests in the same process.
    g_portDevices.SetDefaults();
    EXPECT_TRUE(reports.Reports().empty());
}

namespace {

// Stands in for tcsetattr and fails the way it does, with -1 and errno set, so the worker takes
// its normal path for a line the device does not accept.
int RefuseEveryLine(int, int, const struct termios*)
{
    errno = EINVAL;
    return -1;
}

// Undoes the seam whatever the test's end.
struct LineRefusal {
    LineRefusal() { pf::SetSerialSetAttrCallForTest(&RefuseEveryLine); }
    ~LineRefusal() { End(); }
    // May run twice, once when the test wants the device to accept the line and again from the
    // destructor. Setting null again changes nothing.
    void End() { pf::SetSerialSetAttrCallForTest(nullptr); }
};

} // namespace

// With the program's own reporter, a port's box about its device stays one box, and goes by
// itself once the port opens: the device that did not exist is plugged in, the device that
// refused the chosen line takes it.
TEST(PortTable, APortsBoxAboutItsDeviceClosesOnceThePortOpens)
{
    HELMORA_REQUIRE_SOCAT();
    SocatPair gps(TestDir() / "gps", TestDir() / "gps-far");
    const fs::path plugged = TestDir() / "ttyUSB-later";
    // Declared before the table, so it outlives it and can still record a box that a worker raises
    // while the table closes.
    ScriptedMessageBoxes boxes;
    RecordingLineSink sink;
    CPortTable table;
    PortTableServices services;
    services.input = &sink;
    services.retryMs = 50;
    // services.report is left unset here, unlike in the other table tests, and that is what brings
    // in the program's own reporter and its boxes.
    table.Start(std::move(services));

    table.Apply(ConfigWith({{2, PORT_ROLE_INPUT, plugged.string()}}));
    ASSERT_TRUE(boxes.WaitForBoxes(1));
    RecordedMessageBox box = boxes.Last();
    EXPECT_EQ(box.caption, "Serial Port");
    EXPECT_TRUE(box.posted);
    EXPECT_NE(box.text.find("does not exist"), std::string::npos) << box.text;
    // gps.A() is resolved first so that the new name leads straight to the terminal device.
    // Nothing tells the table about it: the next retry, at most about 50 ms later, finds the path
    // and opens it.
    fs::create_symlink(fs::canonical(gps.A()), plugged);
    ASSERT_TRUE(PumpUntil([&] { return boxes.OpenBoxes().empty(); })) << "the box stays after the port opened";
    EXPECT_TRUE(WorkerOpen(table, 2));
    EXPECT_TRUE(boxes.Last().takenDown);

    // Has to be in force before the next Apply: the changed line makes the table open COM2 anew,
    // and that first open must already be refused.
    LineRefusal refusal;
    PortTableConfig config = ConfigWith({{2, PORT_ROLE_INPUT, plugged.string()}});
    config.ports[1].line = {38400, 7, 'E', 2};
    table.Apply(config);
    ASSERT_TRUE(boxes.WaitForBoxes(2));
    box = boxes.Last();
    EXPECT_TRUE(box.open);
    for (const char* part : {"COM2", "did not take the speed or the frame", "38400 baud", "7E2",
                             "Tools, Options..., Ports: Configure"})
        EXPECT_NE(box.text.find(part), std::string::npos) << part << " in " << box.text;
    EXPECT_FALSE(WorkerOpen(table, 2));
    // No second Apply follows, so the port can only recover through its own retries, and the box
    // has to go with it.
    refusal.End();
    ASSERT_TRUE(PumpUntil([&] { return boxes.OpenBoxes().empty(); }));
    EXPECT_TRUE(WorkerOpen(table, 2));
    table.Close();
    // The worker retried every 50 ms during both outages, so a count of 2 shows that the repeated
    // failures raised no further boxes.
    EXPECT_EQ(boxes.Count(), 2u) << "each outage said once";
}
