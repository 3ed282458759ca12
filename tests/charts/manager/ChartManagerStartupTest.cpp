// Start-up with every state of the chart database, each in a process of its own, since
// an unreadable database ends the program: the exit code, the message, the records the
// manager ends up with, and the file afterwards (unchanged where it could not be read).
//
// The child is this test program itself, running ChartManagerStartupChild.Run with the
// chart directory in its environment; it makes the manager as the program does, prints
// its records and deletes it (which stores the database).
#include "charts/manager/ChartManager.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "charts/manager/InstalledChartEmpty.h"
#include "charts/manager/InstalledChartNOAARaster.h"
#include "tests/charts/manager/ChartManagerSupport.h"
#include "tests/charts/support/KapWriter.h"
#include "tests/support/ScriptedMessageBoxes.h"
#include "tests/support/Subprocess.h"
#include "tests/support/TestEnv.h"

using namespace chartman_test;
using helmora::test::TestDir;
using ::testing::HasSubstr;

namespace {

constexpr const char* kChildDirVariable = "HELMORA_CHARTMAN_CHILD_DIR";
constexpr const char* kChildIniVariable = "HELMORA_CHARTMAN_CHILD_INI";

using Bytes = std::vector<std::uint8_t>;

// Stores a list filled by the caller into memory with the same Serialize that reads a database, so
// the cases can start from valid bytes and spoil a single place. The archive is closed before the
// bytes are returned, so that its output is complete.
Bytes StoredList(const std::function<void(InstalledChartList&)>& fill)
{
    InstalledChartList list;
    fill(list);
    Bytes bytes;
    pf::Archive ar(&bytes);
    list.Serialize(ar);
    ar.Close();
    return bytes;
}

// The title is "OLD", while a chart installed from the synthetic file is titled "SYNTHETIC TEST
// CHART": a record read from the database can thus be told from one installed afresh.
std::unique_ptr<CInstalledChartNOAARaster> Noaa(const std::string& number)
{
    auto r = std::make_unique<CInstalledChartNOAARaster>();
    r->m_number = number;
    r->m_name = CInstalledChartNOAARaster::DisplayName(number, "OLD");
    r->m_projection = "MERCATOR";
    r->m_ifm = 3;
    r->m_colorShift = 4;
    // The mask covers the bits below the shift: 15 is (1 << 4) - 1. The two must change together.
    r->m_runMask = 15;
    r->m_palette.Append({0, 0, 0, 0});
    return r;
}

Bytes GridOnly()
{
    return StoredList([](InstalledChartList& l) { l.Append(std::make_unique<CInstalledChartEmpty>()); });
}

// Each value becomes one byte, so a 16-bit field is written as two values, low byte first: 19 is
// 0x13, 0x00.
void Put(Bytes& b, std::initializer_list<int> values)
{
    for (int v : values)
        b.push_back(std::uint8_t(v));
}

void Put(Bytes& b, const std::string& text) { b.insert(b.end(), text.begin(), text.end()); }

} // namespace

// The variables are set only by the parent below; in an ordinary run of the whole program this
// test skips itself.
TEST(ChartManagerStartupChild, Run)
{
    const char* dir = std::getenv(kChildDirVariable);
    const char* ini = std::getenv(kChildIniVariable);
    if (!dir || !ini)
        GTEST_SKIP() << "runs only as the child of the start-up tests";
    helmora::test::ScriptedMessageBoxes boxes;
    // The parent cannot see this process's boxes, so they go to stderr, where it looks for "BOX ".
    boxes.EchoToStderr(true);
    // The directory is not created here: the parent has prepared the state that is to be tested.
    TestSettings settings(ini, dir, false);
    ChartManagerHooks hooks;
    // The PROGRESS line alone tells the parent that an installation began; returning null means
    // the manager has to install without a window.
    hooks.createProgress = [](int count, int) -> std::unique_ptr<IChartInstallProgress> {
        std::printf("PROGRESS %d\n", count);
        return nullptr;
    };
    SetChartManagerHooks(hooks);
    // With an unreadable database the process ends inside this call, so no RECORD line is printed;
    // the parent relies on that.
    CreateChartManager();
    ASSERT_NE(g_pChartManager, nullptr);
    for (const std::string& line : Describe(g_pChartManager->m_records))
        std::printf("RECORD %s\n", line.c_str());
    // Flushed before the manager is deleted, so that the records reach the parent even if the
    // final store ends the process.
    std::fflush(stdout);
    DeleteChartManager();
    EXPECT_EQ(g_pChartManager, nullptr);
    SetChartManagerHooks({});
}

TEST(ChartManagerStartup, EveryStateOfTheDatabase)
{
    const fs::path dir = TestDir() / "charts";
    const fs::path database = dir / "chartman.dat";
    const std::string dbPath = database.string();

    Bytes oldSchema = GridOnly();
    ASSERT_EQ(oldSchema[4], 2); // count (2 bytes), new-class tag (2), then the schema
    // Lowers the schema's low byte from 2 to 1 and leaves everything else valid, so only the
    // schema can be the reason for the refusal.
    oldSchema[4] = 1;
    Bytes truncated = StoredList([](InstalledChartList& l) {
        l.Append(std::make_unique<CInstalledChartEmpty>());
        l.Append(Noaa("12345"));
    });
    // The count still says two, but the last nine bytes, which belong to the second record, are
    // gone. The grid before it is whole, so the reading fails part way through the list.
    truncated.resize(truncated.size() - 9);
    // Two records, the second a reference to the first (class index 1, object index 2).
    Bytes backReference = GridOnly();
    backReference[0] = 2;
    Put(backReference, {0x02, 0x00});
    Bytes unknownClass;
    // A count of 1, the new-class tag 0xFFFF, schema 2 and a name length of 0x13, the 19 letters
    // of the name put next.
    Put(unknownClass, {0x01, 0x00, 0xFF, 0xFF, 0x02, 0x00, 0x13, 0x00});
    Put(unknownClass, std::string("CInstalledChartXYZW"));
    Bytes chartClassNotARecord;
    // The same layout with a length of 0x0D for the 13 letters of a class the program has but
    // which is not a record.
    Put(chartClassNotARecord, {0x01, 0x00, 0xFF, 0xFF, 0x02, 0x00, 0x0D, 0x00});
    Put(chartClassNotARecord, std::string("CChartManager"));

    enum class Then { Unchanged, Records };
    struct Case {
        const char* name;
        std::function<void()> setUp;
        int exitCode;
        std::string box; // "caption: text" of the one box, or empty for none
        std::vector<std::string> records; // the manager's, and the file's afterwards (Then::Records)
        bool progress;
        Then then;
    };
    const std::string corrupt = "Corrupt Chartman.Dat File: The file " + dbPath +
                                " is corrupt. You will need to delete this file or restore from a backup before "
                                "Helmora can run.";
    // The bytes are captured by value because the argument is often a temporary, gone long before
    // the case's setUp runs.
    auto writeDb = [&](const Bytes& b) { return [&, b] { helmora::test::WriteBytes(database, b); }; };
    // Puts one installable chart in place. Cases that expect no installation use it too, since
    // without a chart file they would pass whatever the manager did.
    auto eap = [&] {
        helmora::test::KapSpec spec = helmora::test::MercatorSpec(200, 40, 4, 5, 7);
        spec.eap = true;
        fs::create_directories(dir / "noaarast");
        helmora::test::WriteKap(dir / "noaarast" / "NEW.eap", spec);
    };
    const Case cases[] = {
        {"no database, no charts: the grid, written at the end", [] {}, 0, "", {kGrid}, false, Then::Records},
        {"no database: the charts of noaarast are installed", eap, 0, "", {kGrid, NoaaLine("NEW")}, true, Then::Records},
        {"one byte: as no database",
         [&] {
             // One byte is too short even for the two-byte count, and the chart must be installed
             // just as if the file were missing.
             eap();
             helmora::test::WriteBytes(database, {0x00});
         },
         0, "", {kGrid, NoaaLine("NEW")}, true, Then::Records},
        {"count 0: the grid alone, nothing installed",
         [&] {
             // Two zero bytes are a complete count of 0, hence a database: the chart file stays
             // uninstalled and only the grid appears.
             eap();
             helmora::test::WriteBytes(database, {0x00, 0x00});
         },
         0, "", {kGrid}, false, Then::Records},
        {"records are read as they are", writeDb(StoredList([](InstalledChartList& l) { l.Append(Noaa("7")); })), 0,
         "", {NoaaLine("7", "OLD")}, false, Then::Records},
        {"zero bytes: corrupt", writeDb({}), 1, corrupt, {}, false, Then::Unchanged},
        {"a schema of 1: out of date", writeDb(oldSchema), 1,
         "Old Chartman.dat File: The file used to store your chart information is out of date. You will need to "
         "delete the file " + dbPath + " before Helmora can run.",
         {}, false, Then::Unchanged},
        {"a record cut short: corrupt", writeDb(truncated), 1, corrupt, {}, false, Then::Unchanged},
        {"a reference to a record already read: corrupt", writeDb(backReference), 1, corrupt, {}, false,
         Then::Unchanged},
        {"an unknown class: corrupt", writeDb(unknownClass), 1, corrupt, {}, false, Then::Unchanged},
        {"a class that is no record: corrupt", writeDb(chartClassNotARecord), 1, corrupt, {}, false,
         Then::Unchanged},
        {"a directory where the database should be: the program ends, nothing is written",
         [&] {
             eap();
             fs::create_directories(database);
         },
         1, "Fatal Error: ", {}, false, Then::Unchanged},
    };
    // On Linux this link names the running program, which is started again as the child.
    const fs::path self = fs::read_symlink("/proc/self/exe");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts from an empty chart directory, or the database stored by one case would
        // decide the next.
        fs::remove_all(dir);
        fs::create_directories(dir);
        c.setUp();
        // Taken before the child runs; the bytes matter only to the Unchanged cases.
        const bool wasDirectory = fs::is_directory(database);
        const Bytes before = fs::is_regular_file(database) ? ReadAll(database) : Bytes{};
        helmora::test::ProcessOptions options;
        options.env[kChildDirVariable] = dir.string() + "/";
        // The settings file lies outside the chart directory, so clearing that directory does not
        // touch it.
        options.env[kChildIniVariable] = (TestDir() / "helmora.ini").string();
        const helmora::test::ProcessResult r =
            helmora::test::RunProcess({self.string(), "--gtest_filter=ChartManagerStartupChild.Run"}, options);
        EXPECT_EQ(r.exitCode, c.exitCode) << r.out << r.err;

        // The boxes shown, one line each.
        std::vector<std::string> boxes;
        // Skips the four characters of "BOX " and takes the rest of the line: with the mark at 10
        // and the newline at 30, 16 characters from 14.
        for (std::size_t at = r.err.find("BOX "); at != std::string::npos; at = r.err.find("BOX ", at + 4))
            boxes.push_back(r.err.substr(at + 4, r.err.find('\n', at) - at - 4));
        if (c.box.empty()) {
            EXPECT_TRUE(boxes.empty()) << r.err;
        } else {
            ASSERT_EQ(boxes.size(), 1u) << r.err;
            EXPECT_THAT(boxes[0], HasSubstr(c.box));
            // The fatal case gives only the caption, as its text is not fixed here; the path must
            // still be named.
            if (c.box.rfind("Fatal Error", 0) == 0) {
                EXPECT_THAT(boxes[0], HasSubstr(dbPath));
            }
        }
        EXPECT_EQ(r.out.find("PROGRESS") != std::string::npos, c.progress) << r.out;
        // Holds for every case: neither a refused database nor a finished store may leave the
        // temporary file behind.
        EXPECT_FALSE(fs::exists(dbPath + ".tmp"));

        if (c.then == Then::Unchanged) {
            EXPECT_EQ(r.out.find("RECORD"), std::string::npos) << r.out;
            if (wasDirectory) {
                EXPECT_TRUE(fs::is_directory(database));
            } else {
                ASSERT_TRUE(fs::is_regular_file(database));
                EXPECT_EQ(ReadAll(database), before) << "the file must stay as it was";
            }
            continue;
        }
        std::vector<std::string> printed;
        // Same parsing as for the boxes, with the seven characters of "RECORD ".
        for (std::size_t at = r.out.find("RECORD "); at != std::string::npos; at = r.out.find("RECORD ", at + 7))
            printed.push_back(r.out.substr(at + 7, r.out.find('\n', at) - at - 7));
        // One list is compared twice: with what the manager held in memory and with what its
        // deletion stored.
        EXPECT_EQ(printed, c.records);
        EXPECT_EQ(DescribeDatabase(database), c.records);
    }
}
