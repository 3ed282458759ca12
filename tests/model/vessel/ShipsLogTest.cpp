// The ship's log: the exact bytes of its periodic lines and Captain's Log entries, the
// interval, what a failure to open or write does (and that logging stays off after it),
// the writer lock, and the log opened in the user's editor without a shell.
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <thread>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "model/core/AppSettings.h"
#include "model/core/MessageBox.h"
#include "model/vessel/ShipsLog.h"
#include "model/core/UnitSettings.h"
#include "tests/model/vessel/VesselTestSupport.h"
#include "tests/support/FileFaults.h"
#include "tests/support/ScriptedMessageBoxes.h"
#include "tests/support/TestEnv.h"

namespace {

using vesseltest::VesselFixture;

// Reads in binary so that CR LF comes back byte for byte. A file that can't be opened gives an
// empty string, so a log that was never written shows up as a failed comparison and not as an
// exception.
std::string ReadFile(const std::filesystem::path& p)
{
    std::ifstream in(p, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// 2025-12-21 15:01:09 in the test's fixed time zone (UTC).
constexpr std::time_t kNow = 1766329269;

class ShipsLog : public VesselFixture {
protected:
    // The zone is fixed before anything is logged, because the lines carry local clock time: under
    // UTC kNow prints as 15:01:09, elsewhere the expected texts would not match.
    void SetUp() override
    {
        ::setenv("TZ", "UTC", 1);
        ::tzset();
        VesselFixture::SetUp();
        logPath = (helmora::test::TestDir() / "navlog.txt").string();
        boat->SetLogPath(logPath);
    }
    void TearDown() override
    {
        // The units are built on g_pSettings and g_pUnits points at them, so both are dropped
        // while the base fixture is still standing.
        UseUnits(nullptr);
        VesselFixture::TearDown();
        ::unsetenv("TZ");
        ::tzset();
    }
    // The display units for the test ("MMM", "NNN", "UUU"), or none.
    void UseUnits(const char* code)
    {
        // The global is only a borrowed pointer to what units owns. Clearing it first means it
        // never points at a destroyed object, also when one test switches units several times.
        g_pUnits = nullptr;
        units.reset();
        if (!code)
            return;
        // CUnitSettings is given only the settings object, so the code has to be stored there
        // before it is constructed.
        g_pSettings->SetValue(AppSetting::StandardUnits, code);
        units = std::make_unique<CUnitSettings>(*g_pSettings);
        g_pUnits = units.get();
    }

    std::string logPath;
    std::unique_ptr<CUnitSettings> units;
    helmora::test::ScriptedMessageBoxes boxes;
};

TEST_F(ShipsLog, PeriodicLinesHaveTheirExactForm)
{
    struct Case {
        const char* name;
        const char* units;
        bool ground, water, trueBearings;
        double cog, sog, heading, stw;
        const char* line;
    };
    // Speeds are held in km/h and converted for the line: 9.26 / 1.852 gives 005.0 kts and
    // 16.09344 / 1.609344 gives 010.0 mph. Whole degrees are cut, not rounded, so 271.9 prints as
    // 271. The first row has both tracks current and shows that the ground track wins.
    const Case cases[] = {
        {"ground track in knots", "NNN", true, true, true, 45, 9.26, 10, 5,
         "12/21/2025  15:01:09 - 47 32.701 N 122 03.586 W - SOG:005.0 kts COG:045 T\r\n"},
        {"magnetic: the course less the variation", "MMM", true, false, false, 5, 12.34, 0, 0,
         "12/21/2025  15:01:09 - 47 32.701 N 122 03.586 W - SOG:012.3 kph COG:355 M\r\n"},
        {"water track only: speed through water and the heading as held", "UUU", false, true, false, 0, 0, 271.9, 16.09344,
         "12/21/2025  15:01:09 - 47 32.701 N 122 03.586 W - SOG:010.0 mph COG:271 M\r\n"},
        {"nothing known: empty texts", "NNN", false, false, true, 0, 0, 0, 0,
         "12/21/2025  15:01:09 - 47 32.701 N 122 03.586 W -  \r\n"},
    };
    // Shows only in the magnetic ground track row: 5 - 10 = -5, which wraps to 355 M. The water
    // track row is magnetic too, but its heading is printed without a correction.
    boat->SetVariation(10);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove(logPath);
        UseUnits(c.units);
        // The row before may have left m_trueBearings false by writing the field directly.
        // Headings are set with true bearings on, and the row's own reference is put in place
        // afterwards.
        boat->SetTrueBearings(true);
        for (int i = 0; i < kNavItemCount; ++i)
            boat->SetItemState(NavItem(i), NAV_DATA_UNSET);
        // The value is stored either way; the state alone decides whether the line may use it.
        SetItem(NavItem::Cog, c.cog, c.ground ? NAV_DATA_DEVICE : NAV_DATA_UNSET);
        SetItem(NavItem::Sog, c.sog, c.ground ? NAV_DATA_DEVICE : NAV_DATA_UNSET);
        SetItem(NavItem::Heading, c.heading, c.water ? NAV_DATA_SIMULATED : NAV_DATA_UNSET);
        SetItem(NavItem::Stw, c.stw, c.water ? NAV_DATA_SIMULATED : NAV_DATA_UNSET);
        boat->m_trueBearings = c.trueBearings; // the heading is held as it was set
        // Every row logs at the same kNow. Without this reset the second row would fall inside the
        // interval of the first and write nothing.
        boat->m_lastLogTime = 0;
        boat->WriteLogLine(kNow);
        EXPECT_EQ(ReadFile(logPath), c.line);
    }
    EXPECT_EQ(boxes.Count(), 0u);
}

// A course and speed held without a current source are not where the boat is going: the line
// takes the water track when that is current, else it leaves both texts empty.
TEST_F(ShipsLog, ACourseAndSpeedHeldWithoutACurrentSourceAreNotLogged)
{
    const double knots5 = 5 * 1.852;
    struct Case {
        const char* name;
        // Takes the current source away from the simulated course and speed, while their old
        // values, 234 degrees and 5 knots, are what must not reach the line.
        std::function<void()> lose;
        const char* tail;
    };
    const Case cases[] = {
        {"dead reckoning switched off: the boat stands, no course", [&] { boat->SetSimulation(false, true); },
         " -  \r\n"},
        {"the ground track handed back, a compass and log still sending",
         [&] {
             for (NavItem item : {NavItem::Set, NavItem::Drift}) // no current to derive it with
                 boat->SetItemState(item, NAV_DATA_NONE);
             SetItem(NavItem::Heading, 200, NAV_DATA_DEVICE);
             SetItem(NavItem::Stw, 4 * 1.852, NAV_DATA_DEVICE);
             // Comes last, when the compass and log are already current and no set or drift is
             // left. The line then falls back on the water track: 4 * 1.852 = 7.408 km/h prints as
             // 004.0 kts, with the heading 200 as its course.
             boat->HandBackToDerivation(NavItem::Cog, NavItem::Sog);
         },
         " - SOG:004.0 kts COG:200 T\r\n"},
    };
    UseUnits("NNN");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove(logPath);
        boat->SetSimulation(true, false);
        for (NavItem item : {NavItem::Heading, NavItem::Cog})
            SetItem(item, 234, NAV_DATA_SIMULATED);
        for (NavItem item : {NavItem::Stw, NavItem::Sog})
            SetItem(item, knots5, NAV_DATA_SIMULATED);
        c.lose();
        boat->m_lastLogTime = 0;
        boat->WriteLogLine(kNow);
        const std::string line = ReadFile(logPath);
        // Guards the subtraction below: with a shorter line the unsigned difference would wrap and
        // substr would throw.
        ASSERT_GT(line.size(), std::strlen(c.tail));
        EXPECT_EQ(line.substr(line.size() - std::strlen(c.tail)), c.tail) << line;
        // Leaves simulation off, so the next case switches it on from the same state.
        boat->SetSimulation(false, true);
    }
    EXPECT_EQ(boxes.Count(), 0u);
}

TEST_F(ShipsLog, TheFirstLineComesAtOnceThenOnePerInterval)
{
    // Traced with the default interval of 1800 s: kNow writes, +1 and +1799 do not, +1800 does.
    // With 60 s, +1859 is 59 s after the last line and stays silent, +1860 writes. The jump back
    // to kNow - 100 writes the fourth line.
    boat->SetLogging(true);
    EXPECT_TRUE(boat->m_logGate.IsOpen());
    boat->WriteLogLine(kNow);
    boat->WriteLogLine(kNow + 1);
    boat->WriteLogLine(kNow + 1799);
    boat->WriteLogLine(kNow + 1800);
    boat->m_logInterval = 60;
    boat->WriteLogLine(kNow + 1859);
    boat->WriteLogLine(kNow + 1860);
    // A clock set back writes at once.
    boat->WriteLogLine(kNow - 100);
    const std::string log = ReadFile(logPath);
    int lines = 0;
    // Steps two characters past each match, so every CR LF is counted once.
    for (std::size_t at = 0; (at = log.find("\r\n", at)) != std::string::npos; at += 2)
        ++lines;
    EXPECT_EQ(lines, 4);
    EXPECT_EQ(log.find('\n'), log.find("\r\n") + 1) << "every line ends in CR LF";
    EXPECT_NE(log.find("15:31:09 -"), std::string::npos);
    EXPECT_NE(log.find("15:32:09 -"), std::string::npos);
}

TEST_F(ShipsLog, AFailedOpenOrWriteTurnsLoggingOffAndKeepsItOff)
{
    struct Case {
        const char* name;
        std::string path;
        const char* caption;
        const char* text;
    };
    // The two rows fail at different stages: the missing directory at the open, the full device
    // only once bytes are written. Each stage has its own caption and text.
    const Case cases[] = {
        {"missing directory", helmora::test::MissingPath().string() + "/navlog.txt", "Error Opening File",
         "Cannot open file %s. Cannot write to log file. Logging will be turned off. Please select a different log "
         "file."},
        {"full device", helmora::test::kFullDevice, "Error Writing to File",
         "Error writing to the Boat Log file %s. Logging will be turned off. Please select a different log file."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        boxes.Clear();
        boat->SetLogPath(c.path);
        // The row before ended with logging turned off, so it is switched on again here.
        boat->SetLogging(true);
        boat->m_lastLogTime = 0;
        boat->WriteLogLine(kNow);
        EXPECT_FALSE(boat->Logging());
        EXPECT_FALSE(boat->m_logGate.IsOpen()) << "the log thread stands still until logging is on again";
        ASSERT_EQ(boxes.Count(), 1u);
        EXPECT_EQ(boxes.Last().caption, c.caption);
        std::string text = c.text;
        text.replace(text.find("%s"), 2, c.path);
        EXPECT_EQ(boxes.Last().text, text);
        EXPECT_EQ(boxes.Last().type, MB_OK);
    }
}

TEST_F(ShipsLog, AnotherWriterHoldingTheFileCountsAsAFailedOpen)
{
    { std::ofstream(logPath) << "old\r\n"; }
    const int fd = ::open(logPath.c_str(), O_WRONLY);
    ASSERT_GE(fd, 0);
    // A flock lock belongs to the open file description, so a second open in this same process
    // conflicts just as another program's would. The append must return at once and not wait for
    // the lock.
    ASSERT_EQ(::flock(fd, LOCK_EX), 0);
    EXPECT_EQ(AppendToShipsLog(logPath, "x\r\n"), ShipsLogWrite::OpenFailed);
    ::flock(fd, LOCK_UN);
    EXPECT_EQ(AppendToShipsLog(logPath, "x\r\n"), ShipsLogWrite::Ok);
    ::close(fd);
    // A single x shows that the refused attempt wrote nothing, and the old line before it that the
    // log is appended to, not truncated.
    EXPECT_EQ(ReadFile(logPath), "old\r\nx\r\n");
}

TEST_F(ShipsLog, ACaptainsEntryDropsCarriageReturnsAndEmptyLines)
{
    std::tm t{};
    // tm_year counts from 1900 and tm_mon from 0, so month 0 prints as 01.
    t.tm_year = 2025 - 1900;
    t.tm_mon = 0;
    t.tm_mday = 2;
    t.tm_hour = 3;
    t.tm_min = 4;
    t.tm_sec = 5;
    // The blank line between the two CR LF pairs vanishes, and the bare LF after "Wind NW 15"
    // comes out as CR LF. Each remaining line gets a tab; an empty text leaves just the heading.
    EXPECT_EQ(FormatCaptainsLogEntry(t, "Anchored off the point\r\n\r\nWind NW 15\nall well\r\n"),
              "01/02/2025  03:04:05 -\r\n\tAnchored off the point\r\n\tWind NW 15\r\n\tall well\r\n");
    EXPECT_EQ(FormatCaptainsLogEntry(t, ""), "01/02/2025  03:04:05 -\r\n");
}

TEST_F(ShipsLog, ACaptainsEntryThatCannotBeWrittenIsOfferedAgainWithItsText)
{
    std::vector<std::string> offered;
    int round = 0;
    // Plays the entry dialog: it receives the text to show and returns what the user entered, or
    // nullopt for Cancel. Round 1 meets the bad path, round 2 hands the same text back after the
    // path is changed. That write succeeds and ends the loop, so the last branch is not reached.
    SetVesselHooks({{}, [&](const std::string& text) -> std::optional<std::string> {
                        offered.push_back(text);
                        ++round;
                        if (round == 1)
                            return "Reefed the main\n";
                        if (round == 2) {
                            // Works only because the log path is looked up again for each attempt,
                            // not once before the dialog.
                            boat->SetLogPath(logPath); // the user made room meanwhile
                            return text;
                        }
                        return std::nullopt;
                    }});
    boat->SetLogPath(helmora::test::MissingPath().string() + "/navlog.txt");
    AppendCaptainsLogEntry();
    ASSERT_EQ(offered.size(), 2u);
    EXPECT_EQ(offered[0], "");
    EXPECT_EQ(offered[1], "Reefed the main\n") << "the text is kept";
    ASSERT_EQ(boxes.Count(), 1u);
    EXPECT_EQ(boxes.Last().caption, "Error Opening File");
    // rfind with position 0 can match only at the start, so this tests the prefix.
    EXPECT_EQ(boxes.Last().text.rfind("Cannot open file ", 0), 0u);
    EXPECT_NE(ReadFile(logPath).find("\tReefed the main\r\n"), std::string::npos);

    // A write failure has its own message; Cancel then ends.
    boxes.Clear();
    round = 0;
    offered.clear();
    boat->SetLogPath(helmora::test::kFullDevice);
    SetVesselHooks({{}, [&](const std::string&) -> std::optional<std::string> {
                        if (++round == 1)
                            return "text";
                        return std::nullopt;
                    }});
    AppendCaptainsLogEntry();
    // One box for two rounds: the failed write reports, the Cancel after it shows nothing.
    ASSERT_EQ(boxes.Count(), 1u);
    EXPECT_EQ(boxes.Last().caption, "Error Writing to Log File");
    EXPECT_EQ(boxes.Last().text, std::string("Error writing to the Boat Log file ") + helmora::test::kFullDevice + ".");
    EXPECT_FALSE(boat->Logging()) << "automatic logging is not touched";
}

TEST_F(ShipsLog, TheEditorGetsThePathAsOneArgumentWithoutAShell)
{
    const std::filesystem::path dir = helmora::test::TestDir();
    const std::filesystem::path out = dir / "editor-args.txt";
    const std::filesystem::path editor = dir / "editor.sh";
    {
        // The block closes the script before it is run; Linux refuses to execute a file that is
        // still open for writing.
        std::ofstream script(editor);
        // Prints each argument in brackets on its own line, which exposes any splitting. The
        // output is written under a temporary name and then renamed, so the waiting loop never
        // sees half a file.
        script << "#!/bin/sh\nfor a in \"$@\"; do printf '[%s]\\n' \"$a\"; done > \"$EDITOR_OUT.tmp\"\n"
               << "mv \"$EDITOR_OUT.tmp\" \"$EDITOR_OUT\"\n";
    }
    std::filesystem::permissions(editor, std::filesystem::perms::owner_all);
    // Holds a space, both kinds of quotes, a command substitution, a semicolon and backticks: a
    // shell would split or run parts of it.
    const std::string path = (dir / "my log's \"$(touch pwned)\"; `id`.txt").string();
    boat->SetLogPath(path);
    ::setenv("EDITOR_OUT", out.c_str(), 1);
    ::setenv("VISUAL", (editor.string() + "  --wait").c_str(), 1);
    // VISUAL is split at its blanks, and the two spaces before --wait yield no empty argument. The
    // path is added whole as the last one.
    OpenBoatLogInNotepad();
    // The editor may still be running when the call returns, so its output is awaited for up to
    // 500 * 10 ms = 5 s. If it never comes, ReadFile gives an empty text and the comparison fails.
    for (int i = 0; i < 500 && !std::filesystem::exists(out); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_EQ(ReadFile(out), "[--wait]\n[" + path + "]\n");
    EXPECT_FALSE(std::filesystem::exists(dir / "pwned"));
    EXPECT_EQ(boxes.Count(), 0u);

    ::setenv("VISUAL", "/nonexistent/editor", 1);
    // A program that can't be started is reported before the call returns, so no waiting is needed
    // here.
    OpenBoatLogInNotepad();
    ASSERT_EQ(boxes.Count(), 1u);
    EXPECT_EQ(boxes.Last().caption, "Error Starting Text Editor");
    EXPECT_EQ(boxes.Last().text, "Could not start the text editor /nonexistent/editor.");
    ::unsetenv("VISUAL");
    ::unsetenv("EDITOR_OUT");
}

} // namespace
