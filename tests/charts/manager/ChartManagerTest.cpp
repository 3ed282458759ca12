// The chart manager in process: the chart-directory check, storing the database (and
// failing to), the automatic installation over synthetic charts, installing and removing
// one chart, the nearest-scale choice, the factory's table and the Open Chart stand-in.
#include "charts/manager/ChartManager.h"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "charts/core/ChartBase.h"
#include "charts/manager/ChartFactory.h"
#include "charts/manager/InstalledChartEmpty.h"
#include "charts/manager/InstalledChartMaptech.h"
#include "charts/manager/InstalledChartNOAARaster.h"
#include "charts/maptech/MaptechMercatorRasterChartBase.h"
#include "model/core/ErrorReport.h"
#include "platform/core/File.h"
#include "tests/charts/manager/ChartManagerSupport.h"
#include "tests/charts/support/KapWriter.h"
#include "tests/charts/support/MaptechWriter.h"
#include "tests/support/ScriptedMessageBoxes.h"
#include "tests/support/TestEnv.h"

using namespace chartman_test;
using helmora::test::KapSpec;
using helmora::test::MercatorSpec;
using helmora::test::ScriptedMessageBoxes;
using helmora::test::TestDir;
using ::testing::ElementsAre;
using ::testing::HasSubstr;

namespace {

// Each test gets its own chart directory and settings. m_chartDir must stay declared before
// m_settings, which is constructed from it. Managers made in a test body are gone before the
// fixture is destroyed, so their final store still finds g_pSettings pointing at these settings.
class ChartManagerTest : public ::testing::Test {
protected:
    ChartManagerTest()
        : m_chartDir((TestDir() / "charts").string() + "/"), m_settings(TestDir() / "helmora.ini", m_chartDir)
    {
    }
    // Hooks set by the tests capture the test's local variables by reference; clearing them here
    // keeps the next test from calling into variables that no longer exist.
    ~ChartManagerTest() override { SetChartManagerHooks({}); }

    // Follows the directory the fixture began with, not the current setting; tests that change
    // ChartDirectory build their own path.
    fs::path Database() const { return fs::path(m_chartDir) / "chartman.dat"; }

    // A small north-up chart in eap form.
    static void WriteEap(const fs::path& path, std::uint32_t seed, const std::string& projection = "MERCATOR")
    {
        KapSpec spec = MercatorSpec(200, 40, 4, 5, seed);
        spec.eap = true;
        spec.projection = projection;
        // Makes the parent folder too, so a test can name a folder that does not exist yet.
        fs::create_directories(path.parent_path());
        helmora::test::WriteKap(path, spec);
    }

    const std::string m_chartDir;
    TestSettings m_settings;
};

// A record with a rectangular north-up outline and no chart file behind it, for tests that need
// only the list or the outline. Longitude counts positive to the west here: callers pass a west of
// 90 and an east of 89, and 89.5 lies between them.
std::unique_ptr<CInstalledChartNOAARaster> BoxRecord(const std::string& number, std::uint32_t scale, double north,
                                                     double south, double west, double east)
{
    auto r = std::make_unique<CInstalledChartNOAARaster>();
    r->m_number = number;
    r->m_name = CInstalledChartNOAARaster::DisplayName(number, "BOX");
    r->m_projection = "MERCATOR";
    r->m_scale = scale;
    r->m_cornerNW = {north, west};
    r->m_cornerNE = {north, east};
    r->m_cornerSE = {south, east};
    r->m_cornerSW = {south, west};
    // What a loaded record must hold to be taken.
    r->m_ifm = 4;
    // The mask again covers the bits below the shift: (1 << 3) - 1 is 7.
    r->m_colorShift = 3;
    r->m_runMask = 7;
    r->m_palette.Append({0, 0, 0, 0});
    r->m_palette.Append({255, 255, 255, 0});
    return r;
}

} // namespace

TEST_F(ChartManagerTest, NoDatabaseAndNoChartsGivesTheGridAndWritesTheFileOnlyAtTheEnd)
{
    // Declared outside the inner block, so that a box shown by the manager's destructor is counted
    // as well.
    ScriptedMessageBoxes boxes;
    ProgressLog progress;
    SetChartManagerHooks(ProgressHooks(progress, Database()));
    {
        CChartManager manager;
        EXPECT_EQ(g_pChartManager, &manager);
        EXPECT_THAT(Describe(manager.m_records), ElementsAre(kGrid));
        EXPECT_EQ(progress.created, 0) << "no progress window without charts";
        // Checked while the manager is still alive: together with the reading after the block, it
        // shows that the destructor writes the file.
        EXPECT_FALSE(fs::exists(Database()));
    }
    EXPECT_EQ(g_pChartManager, nullptr);
    EXPECT_EQ(boxes.Count(), 0u);
    // The size checked next adds up as 2 bytes of count, 2 of new-class tag, 2 of schema, 2 of
    // name length, 20 of class name, 64 for four corners of two doubles, and 1 + 22 for the name
    // with its length byte: 115. A change of the stored format shows up here first.
    EXPECT_THAT(DescribeDatabase(Database()), ElementsAre(kGrid));
    // The grid alone: count, the class description, the undefined corners, the name.
    EXPECT_EQ(fs::file_size(Database()), 115u);
    EXPECT_FALSE(fs::exists(Database().string() + ".tmp"));
}

TEST_F(ChartManagerTest, AutoInstallTakesEveryEapFileInNameOrderInPlaceAndStoresAfterEachChart)
{
    // The folder and the extensions in any case; other files and folders are not charts.
    const fs::path folder = fs::path(m_chartDir) / "NoaaRast";
    // The mixed case tests the ordering: compared byte by byte, BROKEN.eap would come before
    // b.EAP, but the expected order is A, b, BROKEN, c.
    WriteEap(folder / "b.EAP", 1);
    WriteEap(folder / "A.eap", 2);
    WriteEap(folder / "c.Eap", 3);
    // This file and the next hold valid chart data, so only their extensions can keep them out;
    // f.eap has the right extension but is a folder.
    WriteEap(folder / "d.KAP", 4);
    WriteEap(folder / "e.eap.bak", 5);
    fs::create_directories(folder / "f.eap");
    // The extension makes it a candidate, so it is counted and announced, but its 2000 letters are
    // no chart and installing it fails.
    helmora::test::WriteBytes(folder / "BROKEN.eap", std::vector<std::uint8_t>(2000, 'x'));

    ScriptedMessageBoxes boxes;
    ProgressLog progress;
    SetChartManagerHooks(ProgressHooks(progress, Database()));
    {
        // The whole installation happens in the constructor, because there is no database.
        CChartManager manager;
        EXPECT_THAT(Describe(manager.m_records), ElementsAre(kGrid, NoaaLine("A"), NoaaLine("b"), NoaaLine("c")));
        // The cast passes over the grid record, which has no chart file or QuickView.
        for (CInstalledChart* r : manager.m_records) {
            if (auto* noaa = dynamic_cast<CInstalledChartNOAARaster*>(r)) {
                EXPECT_EQ(noaa->m_inPlace, 1);
                // The record points at the original folder, with the folder's own spelling of its
                // name: nothing was copied.
                EXPECT_EQ(fs::path(noaa->m_chartPath).parent_path(), folder);
                // The QuickView under the chart file's name with BMP for its last three letters.
                const std::string file = fs::path(noaa->m_chartPath).filename().string();
                // For b.EAP the first two of five characters are kept, which gives b.BMP in the
                // thumbs folder that TestSettings made.
                EXPECT_EQ(noaa->m_quickViewPath, (TestDir() / "thumbs" / (file.substr(0, file.size() - 3) + "BMP")).string());
                EXPECT_TRUE(fs::is_regular_file(noaa->m_quickViewPath));
            }
        }
    }
    EXPECT_EQ(progress.created, 1);
    // Four candidates: A, b, BROKEN and c. The number is fixed before any file is tried, so the
    // one that fails is included.
    EXPECT_EQ(progress.chartCount, 4);
    EXPECT_EQ(progress.secondsPerChart, 60);
    EXPECT_TRUE(progress.destroyed);
    // The message comes even for the chart that fails. The record counts taken at each step then
    // run: grid and A make 2, b makes 3, BROKEN leaves 3, c makes 4.
    EXPECT_THAT(progress.messages,
                ElementsAre("Auto-Installing Chart: A.eap", "Auto-Installing Chart: b.EAP",
                            "Auto-Installing Chart: BROKEN.eap", "Auto-Installing Chart: c.Eap"));
    // A second passes between the clock's readings: the database on disk grows with every
    // chart installed; a failed one adds nothing.
    EXPECT_THAT(progress.recordsOnDiskAtStep, ElementsAre(2u, 3u, 3u, 4u));
    // One box for the broken file; the installation went on to c.Eap after it.
    ASSERT_EQ(boxes.Count(), 1u);
    EXPECT_EQ(boxes.Last().caption, "Error in Chart Data");
    EXPECT_THAT(DescribeDatabase(Database()), ElementsAre(kGrid, NoaaLine("A"), NoaaLine("b"), NoaaLine("c")));
}

TEST_F(ChartManagerTest, ADatabaseIsReadInFileOrderAndWrittenBackUnchanged)
{
    {
        // The grid is put between two charts on purpose: a manager that sorted its records or
        // moved the grid to the front would be found out.
        InstalledChartList list;
        list.Append(BoxRecord("FIRST", 20000, 30, 29, 90, 89));
        list.Append(std::make_unique<CInstalledChartEmpty>());
        list.Append(BoxRecord("LAST", 40000, 30, 29, 90, 89));
        pf::File file = pf::File::Open(Database(), pf::File::Mode::Write);
        pf::Archive ar(file, pf::Archive::Mode::Store);
        list.Serialize(ar);
        // The archive is closed before the file it writes to, so that nothing it still holds is
        // lost.
        ar.Close();
        file.Close();
    }
    // The whole file is kept, not just the names, so that the comparison at the end covers every
    // stored field.
    const std::vector<std::uint8_t> before = ReadAll(Database());
    // An eap file is not installed when there is a database.
    WriteEap(fs::path(m_chartDir) / "noaarast" / "NEW.eap", 1);
    {
        CChartManager manager;
        EXPECT_THAT(Describe(manager.m_records),
                    ElementsAre(NoaaLine("FIRST", "BOX"), kGrid, NoaaLine("LAST", "BOX")));
    }
    // The manager stored its list when the block ended; equal bytes mean that reading and writing
    // back changed nothing.
    EXPECT_EQ(ReadAll(Database()), before);
}

TEST_F(ChartManagerTest, AChartDirectoryThatCannotBeListedIsAskedForAgain)
{
    // answer is the button pressed if the question comes, and chooserPicks says whether the
    // directory chooser then returns a folder or is cancelled. In the silent case the answer goes
    // unused.
    struct Case {
        const char* name;
        std::string setting;
        int answer;
        bool chooserPicks;
        bool expectBox;
        std::string expectDirectory; // empty: the fallback
    };
    // Without a trailing slash, so that the case that picks it also shows the slash being added.
    const std::string picked = (TestDir() / "picked").string();
    fs::create_directories(picked);
    const std::string existingNoSlash = (TestDir() / "existing").string();
    fs::create_directories(existingNoSlash);
    helmora::test::WriteBytes(TestDir() / "a-file", {1, 2, 3});
    const Case cases[] = {
        {"a directory without its slash gets it, silently", existingNoSlash, IDYES, true, false, existingNoSlash + "/"},
        {"missing, No: the fallback", (TestDir() / "missing").string() + "/", IDNO, true, true, ""},
        {"a file, Yes and a choice: the choice with its slash", (TestDir() / "a-file").string(), IDYES, true, true,
         picked + "/"},
        {"empty, Yes and a cancelled chooser: the fallback", "", IDYES, false, true, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Set before the manager is made, since its constructor does the checking.
        m_settings.Get().SetValue(AppSetting::ChartDirectory, c.setting);
        ScriptedMessageBoxes boxes;
        boxes.Script({c.answer});
        ChartManagerHooks hooks;
        std::vector<std::string> chooserStarts;
        // Notes each call, so the test can tell whether the chooser was opened at all.
        hooks.selectDirectory = [&](const std::string& start) -> std::optional<std::string> {
            chooserStarts.push_back(start);
            if (c.chooserPicks)
                return picked;
            return std::nullopt;
        };
        SetChartManagerHooks(hooks);
        const std::string fallback = FallbackDirectory();
        const std::string expected = c.expectDirectory.empty() ? fallback : c.expectDirectory;
        {
            CChartManager manager;
            EXPECT_EQ(manager.ChartDirectory(), expected);
            // The corrected directory must go back into the settings as well, or the next start
            // would ask again.
            EXPECT_EQ(m_settings.Get().Value(AppSetting::ChartDirectory), expected);
            if (c.expectBox) {
                ASSERT_GE(boxes.Count(), 1u);
                // The first box is the question about the directory; the assertion before it keeps
                // front() off an empty list.
                const auto box = boxes.Boxes().front();
                EXPECT_EQ(box.caption, "Registry Error");
                // The type also carries the icon and other flags; the mask leaves only the set of
                // buttons.
                EXPECT_EQ(box.type & MB_TYPEMASK, MB_YESNO);
                EXPECT_THAT(box.text, HasSubstr("'ChartDirectory' is currently set to: " + c.setting));
                EXPECT_THAT(box.text, HasSubstr("use the directory " + fallback));
                EXPECT_THAT(box.text, HasSubstr(m_settings.Get().IniPath()));
                // Yes opens the chooser exactly once, No goes straight to the fallback.
                EXPECT_EQ(chooserStarts.size(), c.answer == IDYES ? 1u : 0u);
            } else {
                EXPECT_EQ(boxes.Count(), 0u);
            }
        }
        // The manager has been destroyed by now, and its final store went to the directory it
        // settled on.
        EXPECT_TRUE(fs::exists(fs::path(expected) / "chartman.dat"));
        // Two cases end in the same fallback directory; a database left there by the first would
        // be read by the second.
        fs::remove(fs::path(expected) / "chartman.dat");
    }
}

TEST_F(ChartManagerTest, TheDefaultChartDirectoryIsMadeOnTheFirstRun)
{
    const std::string defaultDir = CAppSettings::DefaultValue(AppSetting::ChartDirectory);
    // The test means something only if the directory is missing at this point.
    ASSERT_FALSE(fs::exists(defaultDir));
    m_settings.Get().SetValue(AppSetting::ChartDirectory, defaultDir);
    ScriptedMessageBoxes boxes;
    {
        CChartManager manager;
        EXPECT_EQ(manager.ChartDirectory(), defaultDir);
    }
    // A missing directory normally brings up a question, as the test before shows; the default one
    // is created without asking.
    EXPECT_EQ(boxes.Count(), 0u);
    EXPECT_TRUE(fs::is_regular_file(fs::path(defaultDir) / "chartman.dat"));
}

// A store that fails names its cause and what was not saved, once while the stores keep
// failing (a store that works ends that), and again at the end of the run; the old file
// stays byte for byte, and a first store that fails leaves no file.
TEST_F(ChartManagerTest, AFailedStoreSaysWhyAndWhatWasNotSavedAndKeepsTheOldDatabase)
{
    { CChartManager first; }
    // The manager made and destroyed just above has stored the grid, so there is an old database
    // to protect.
    std::vector<std::uint8_t> before = ReadAll(Database());
    ASSERT_FALSE(before.empty());
    // The nth call of the given operation fails with the given errno. The four cases follow the
    // steps of a store: open the temporary file, write, sync, rename.
    struct Case {
        const char* name;
        pf::FileOperation operation;
        int nth;
        int error;
        std::string reason;
    };
    const Case cases[] = {
        {"the temporary file cannot be made", pf::FileOperation::Open, 1, EACCES, std::strerror(EACCES)},
        {"the disk is full", pf::FileOperation::Write, 1, ENOSPC, "the disk is full"},
        {"the data does not reach the disk", pf::FileOperation::Sync, 1, EIO, "an input/output error of the disk"},
        {"the rename fails", pf::FileOperation::Rename, 1, EIO, "an input/output error of the disk"},
    };
    const std::string kept = "It still holds the list of installed charts saved before: the charts installed or "
                             "removed since then are not in it.";
    const std::string again = " Helmora tries again after each chart it installs and when it closes.";
    // Held by pointer so that the test can choose the moment of the final store, which happens in
    // the destructor.
    auto manager = std::make_unique<CChartManager>();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Makes the list in memory differ from the file; otherwise a store that wrongly replaced
        // the file could pass as unchanged. The records add up from case to case.
        manager->m_records.Append(BoxRecord(c.name, 20000, 30, 29, 90, 89));
        ScriptedMessageBoxes boxes;
        for (int attempt = 0; attempt < 2; ++attempt) {
            // A new fault for each attempt, gone at the end of the loop body, so that the store
            // after the loop can succeed.
            pf::ScopedFileFault fault(c.operation, c.nth, c.error);
            EXPECT_FALSE(manager->LoadSave(false));
            // Proves that the store got as far as the faulty operation and did not fail for some
            // other reason.
            EXPECT_TRUE(fault.Fired());
        }
        // Two failures, one box: the second attempt must keep quiet.
        ASSERT_EQ(boxes.Count(), 1u) << "told once while the stores fail";
        EXPECT_EQ(boxes.Last().caption, "Save Failure");
        EXPECT_EQ(boxes.Last().type & MB_ICONMASK, MB_ICONWARNING);
        EXPECT_EQ(boxes.Last().text,
                  "Helmora could not write the file " + Database().string() + " (" + c.reason + "). " + kept + again);
        EXPECT_EQ(ReadAll(Database()), before);
        // The next store succeeds, with every record.
        EXPECT_TRUE(manager->LoadSave(false));
        // A successful store says nothing, but it resets the telling, which is why the next case
        // gets a box of its own.
        EXPECT_EQ(boxes.Count(), 1u);
        EXPECT_EQ(DescribeDatabase(Database()).size(), manager->m_records.Count());
        // The file now holds this case's record as well, so the next case must compare with the
        // new bytes.
        before = ReadAll(Database());
    }
    // The store of the end of the run tells again, though a failure was just told.
    {
        ScriptedMessageBoxes boxes;
        {
            // This failure is told and uses up the single box allowed between successful stores;
            // the final store has to tell again in spite of that.
            pf::ScopedFileFault fault(pf::FileOperation::Write, 1, ENOSPC);
            EXPECT_FALSE(manager->LoadSave(false));
        }
        pf::ScopedFileFault fault(pf::FileOperation::Write, 1, ENOSPC);
        // Destroys the manager, and so stores, while the second fault is in force.
        manager.reset();
        EXPECT_TRUE(fault.Fired());
        ASSERT_EQ(boxes.Count(), 2u);
        // The text ends without the sentence about trying again, because no later store will come.
        EXPECT_EQ(boxes.Last().text,
                  "Helmora could not write the file " + Database().string() + " (the disk is full). " + kept);
    }
    // With no database yet, nothing is left behind.
    fs::remove(Database());
    CChartManager fresh; // the grid alone, not written before the end of the run
    // Belongs to this block of checks only; being declared after fresh, it is gone before fresh
    // makes its final store.
    ScriptedMessageBoxes boxes;
    {
        pf::ScopedFileFault fault(pf::FileOperation::Write, 1, ENOSPC);
        EXPECT_FALSE(fresh.LoadSave(false));
    }
    ASSERT_EQ(boxes.Count(), 1u);
    // The wording differs from the cases above because there is no earlier list to fall back on.
    EXPECT_EQ(boxes.Last().text, "Helmora could not write the file " + Database().string() +
                                     " (the disk is full). The list of installed charts of this run was not saved, "
                                     "and no file was left behind." +
                                     again);
    EXPECT_FALSE(fs::exists(Database()));
    EXPECT_FALSE(fs::exists(Database().string() + ".tmp"));
}

TEST_F(ChartManagerTest, InstallingOneChartAddsItsRecordAndStoresOrLeavesEverythingAsItWas)
{
    const fs::path cd = TestDir() / "cd";
    WriteEap(cd / "1234.eap", 1);
    WriteEap(cd / "SHOWN.eap", 2);
    CChartManager manager;
    // Written in another case than SHOWN.eap in the source folder: the refusal below shows that
    // file names are compared without regard to case.
    const std::string shownName = "shown.EAP";
    // A chart window shows a polyconic chart of that file name: the check goes by the
    // record's class, not by the chart class that shows it.
    CInstalledChartNOAARaster shownRecord;
    shownRecord.m_projection = "POLYCONIC";
    shownRecord.m_chartPath = m_chartDir + "noaarast/" + shownName;
    CInstalledChartMaptech shownMaptech;
    // Bears the name of the chart to be installed, but in a Maptech record, so it must not block
    // the NOAA installation.
    shownMaptech.m_headerPath = m_chartDir + "1234.eap";
    ChartManagerHooks hooks;
    // Hands out pointers to records on the stack that are not in the manager's list, as if chart
    // windows were showing them.
    hooks.shownRecords = [&] { return std::vector<const CInstalledChart*>{&shownRecord, &shownMaptech}; };
    SetChartManagerHooks(hooks);
    EXPECT_TRUE(manager.IsRecordShown(&shownRecord));
    // Record 0 is the grid, which the hook does not name.
    EXPECT_FALSE(manager.IsRecordShown(manager.m_records.At(0)));

    {
        SCOPED_TRACE("copied into the chart directory; a shown Maptech record of that name does not count");
        ScriptedMessageBoxes boxes;
        // The first false asks for a copy instead of use in place; the new record then has
        // m_inPlace 0 and a path under noaarast in the chart directory.
        CInstalledChartNOAARaster* rec = manager.InstallNOAAChart(cd.string() + "/", m_chartDir, "1234.eap", false, false);
        ASSERT_NE(rec, nullptr);
        EXPECT_EQ(boxes.Count(), 0u);
        EXPECT_EQ(rec->m_inPlace, 0);
        EXPECT_EQ(rec->m_chartPath, m_chartDir + "noaarast/1234.eap");
        EXPECT_TRUE(fs::is_regular_file(rec->m_chartPath));
        // The manager is still alive, so this shows that the installation itself stored the
        // database.
        EXPECT_THAT(DescribeDatabase(Database()), ElementsAre(kGrid, NoaaLine("1234")));
    }
    // The state after the one success, against which both failures below are measured.
    const std::vector<std::uint8_t> stored = ReadAll(Database());
    {
        SCOPED_TRACE("already open");
        ScriptedMessageBoxes boxes;
        // Refused although the source file exists and is valid: an open chart's file must not be
        // replaced underneath it.
        EXPECT_EQ(manager.InstallNOAAChart(cd.string() + "/", m_chartDir, "SHOWN.eap", false, false), nullptr);
        ASSERT_EQ(boxes.Count(), 1u);
        EXPECT_EQ(boxes.Last().caption, "Already Open");
        EXPECT_EQ(boxes.Last().text, "SHOWN.eap is already open for viewing. A new version cannot be installed until "
                                     "the current version is closed.");
    }
    {
        SCOPED_TRACE("a copy that fails leaves no record and no file");
        ScriptedMessageBoxes boxes;
        // No such file was ever written to the source folder, so the copying fails.
        EXPECT_EQ(manager.InstallNOAAChart(cd.string() + "/", m_chartDir, "MISSING.eap", false, false), nullptr);
        ASSERT_EQ(boxes.Count(), 1u);
        EXPECT_EQ(boxes.Last().caption, "Installation Unsuccessful");
        EXPECT_FALSE(fs::exists(m_chartDir + "noaarast/MISSING.eap"));
    }
    // The grid and 1234; neither failure left a record behind.
    EXPECT_EQ(manager.m_records.Count(), 2u);
    EXPECT_EQ(ReadAll(Database()), stored) << "nothing installed, nothing stored";
}

TEST_F(ChartManagerTest, RemovingAChartUsedInPlaceKeepsItsFilesAndDropsItsRecordAndThumbnail)
{
    const fs::path cd = TestDir() / "cd";
    WriteEap(cd / "KEEP.eap", 1);
    CChartManager manager;
    // The first true installs the chart in place, so the record points into the source folder.
    CInstalledChartNOAARaster* rec = manager.InstallNOAAChart(cd.string() + "/", m_chartDir, "KEEP.eap", true, false);
    ASSERT_NE(rec, nullptr);
    // The record is given a thumbnail made by the test, so its deletion can be seen without
    // depending on how one is produced.
    const fs::path thumb = TestDir() / "KEEP.BMP";
    helmora::test::WriteBytes(thumb, {'B', 'M'});
    rec->m_quickViewPath = thumb.string();
    rec->m_inPlace = 2; // any value but 0 is in place
    ScriptedMessageBoxes boxes;
    // The list owns its records, so rec must not be used after this call.
    manager.RemoveChart(rec);
    EXPECT_EQ(boxes.Count(), 0u);
    EXPECT_TRUE(fs::exists(cd / "KEEP.eap"));
    EXPECT_FALSE(fs::exists(thumb));
    EXPECT_THAT(Describe(manager.m_records), ElementsAre(kGrid));
    // The grid record is never removed, and a record the list does not hold is left alone.
    manager.RemoveChart(manager.m_records.At(0));
    // A record on the stack: treating it as one of the list's own would mean destroying an object
    // the list never owned.
    CInstalledChartNOAARaster stranger;
    manager.RemoveChart(&stranger);
    EXPECT_THAT(Describe(manager.m_records), ElementsAre(kGrid));
}

TEST_F(ChartManagerTest, NearestScaleChart)
{
    CChartManager manager;
    // A and B cover the same area at different scales, C lies elsewhere, and E lies north of A and
    // B. C would match a view scale of 20000 exactly, so it shows that the position is tested and
    // not the scale alone.
    manager.m_records.Append(BoxRecord("A10000", 10000, 30, 29, 90, 89));
    manager.m_records.Append(BoxRecord("B30000", 30000, 30, 29, 90, 89));
    manager.m_records.Append(BoxRecord("C20000", 20000, 10, 9, 10, 9));
    manager.m_records.Append(BoxRecord("E4294967295", 0xFFFFFFFFu, 31, 30.5, 90, 89));
    // The three positions are contained in A and B, in the grid alone, and in E; the grid contains
    // them all.
    const LatLon inAB{29.5, 89.5}, gridOnly{-40, 20}, inE{30.7, 89.5};
    struct Case {
        const char* name;
        std::uint32_t viewScale;
        LatLon position;
        const char* expected; // record number, "grid" or nullptr
    };
    // The distance is the difference of scales. At 20000 both A and B are 10000 away and the
    // earlier wins; at 25000 they are 15000 and 5000 away, so B wins. The last cases fit a grid
    // that counts as scale 0xFFFFFFFF: at 0 its distance is the greatest possible and nothing is
    // found, while at 0xFFFFFFF0 the grid and E are both 15 away and the grid, first in the list,
    // wins. At 9000 with no position, A is nearest by 1000.
    const Case cases[] = {
        {"equal distances: the earlier record", 20000, inAB, "A10000"},
        {"the nearer scale", 25000, inAB, "B30000"},
        {"a view scale of 0: the largest scale", 0, inAB, "A10000"},
        {"only the grid contains it", 20000, gridOnly, "grid"},
        {"a view scale of 0 and only the grid: nothing", 0, gridOnly, nullptr},
        {"at view scale 0 a record of scale 0xFFFFFFFF is as far as the grid", 0, inE, nullptr},
        {"otherwise it is a record like any other", 0xFFFFFFF0u, inE, "grid"},
        {"an undefined position lies on every north-up chart", 9000, LatLon{}, "A10000"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const CInstalledChart* found = manager.FindNearestScaleChart(c.viewScale, c.position);
        if (!c.expected) {
            EXPECT_EQ(found, nullptr);
        } else if (std::string(c.expected) == "grid") {
            ASSERT_NE(found, nullptr);
            EXPECT_TRUE(found->IsKindOf<CInstalledChartEmpty>());
        } else {
            ASSERT_NE(found, nullptr);
            // The cast to a reference throws if the record is of another class, so a wrong kind of
            // record cannot pass unnoticed.
            EXPECT_EQ(dynamic_cast<const CInstalledChartNOAARaster&>(*found).m_number, c.expected);
        }
    }
    // The cast picks the overload that takes a chart instead of a view scale; without a chart
    // there is nothing to compare, and the answer is null.
    EXPECT_EQ(manager.FindNearestScaleChart(static_cast<const CChartBase*>(nullptr), inAB), nullptr);
}

TEST(ChartFactoryTable, RecordClassProjectionAndModeChooseTheChartClass)
{
    auto noaa = [](const char* projection) {
        auto r = std::make_unique<CInstalledChartNOAARaster>();
        r->m_projection = projection;
        return std::unique_ptr<CInstalledChart>(std::move(r));
    };
    // The default of 40000 is well below the limit of 500000, so in the cases without a scale of
    // their own the mode decides between frame and grid.
    auto maptech = [](std::int32_t code, std::uint32_t scale = 40000) {
        auto r = std::make_unique<CInstalledChartMaptech>();
        r->m_projectionCode = code;
        r->m_scale = scale;
        return std::unique_ptr<CInstalledChart>(std::move(r));
    };
    // Sets the two values that can forbid grid mode. The limit is inclusive: 500000 is framed in
    // any mode, 499999 may still be a grid.
    auto skewed = [](const char* projection, double skew, std::uint32_t scale) {
        auto r = std::make_unique<CInstalledChartNOAARaster>();
        r->m_projection = projection;
        r->m_skew = skew;
        r->m_scale = scale;
        return std::unique_ptr<CInstalledChart>(std::move(r));
    };
    struct Case {
        const char* name;
        std::unique_ptr<CInstalledChart> record;
        std::int32_t mode;
        ChartClass expected;
    };
    // The projection name must match as a whole but in any case, so "mercator" is taken and
    // "MERCATORX" is not. Of the Maptech codes 0, 1 and 3 give Mercator, 2 and 4 polyconic, and 5
    // and -1 no chart. Polyconic charts and the grid record get the same class in both modes. The
    // array is not const-copied from elsewhere: its records are held by unique_ptr and live as
    // long as the table.
    Case cases[] = {
        {"NOAA Mercator framed", noaa("MERCATOR"), CHART_MODE_FRAME, ChartClass::NOAAMercatorFrame},
        {"NOAA Mercator in grid mode", noaa("MERCATOR"), CHART_MODE_GRID, ChartClass::NOAAMercatorGrid},
        {"NOAA mercator in lower case", noaa("mercator"), CHART_MODE_FRAME, ChartClass::NOAAMercatorFrame},
        {"NOAA Mercator, another mode counts as grid", noaa("Mercator"), 7, ChartClass::NOAAMercatorGrid},
        {"NOAA Mercator skewed: framed in any mode", skewed("MERCATOR", -0.5, 40000), CHART_MODE_GRID,
         ChartClass::NOAAMercatorFrame},
        {"NOAA Mercator at 1:500000: framed in any mode", skewed("MERCATOR", 0, 500000), CHART_MODE_GRID,
         ChartClass::NOAAMercatorFrame},
        {"NOAA Mercator at 1:499999 may be shown in grid mode", skewed("MERCATOR", 0, 499999), CHART_MODE_GRID,
         ChartClass::NOAAMercatorGrid},
        {"NOAA polyconic framed", noaa("POLYCONIC"), CHART_MODE_FRAME, ChartClass::NOAAPolyconic},
        {"NOAA polyconic in any mode and case", noaa("polyconic"), CHART_MODE_GRID, ChartClass::NOAAPolyconic},
        {"NOAA Lambert: none", noaa("LAMBERT CONFORMAL CONIC"), CHART_MODE_FRAME, ChartClass::None},
        {"NOAA with no projection: none", noaa(""), CHART_MODE_GRID, ChartClass::None},
        {"NOAA MERCATORX is not Mercator", noaa("MERCATORX"), CHART_MODE_GRID, ChartClass::None},
        {"Maptech 0 framed", maptech(0), CHART_MODE_FRAME, ChartClass::MaptechMercatorFrame},
        {"Maptech 1 grid", maptech(1), CHART_MODE_GRID, ChartClass::MaptechMercatorGrid},
        {"Maptech 3 framed", maptech(3), CHART_MODE_FRAME, ChartClass::MaptechMercatorFrame},
        {"Maptech 1 at 1:500000: framed in any mode", maptech(1, 500000), CHART_MODE_GRID,
         ChartClass::MaptechMercatorFrame},
        {"Maptech 2", maptech(2), CHART_MODE_GRID, ChartClass::MaptechPolyconic},
        {"Maptech 4", maptech(4), CHART_MODE_FRAME, ChartClass::MaptechPolyconic},
        {"Maptech 5: none", maptech(5), CHART_MODE_FRAME, ChartClass::None},
        {"Maptech -1: none", maptech(-1), CHART_MODE_GRID, ChartClass::None},
        {"the grid record, grid mode", std::make_unique<CInstalledChartEmpty>(), CHART_MODE_GRID, ChartClass::EmptyMercator},
        {"the grid record, framed", std::make_unique<CInstalledChartEmpty>(), CHART_MODE_FRAME, ChartClass::EmptyMercator},
        {"the base record: none", std::make_unique<CInstalledChart>(), CHART_MODE_GRID, ChartClass::None},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // On failure the name of the class actually chosen is printed, since the enumerator alone
        // would say little.
        EXPECT_EQ(ChartClassFor(*c.record, c.mode), c.expected) << ChartClassName(ChartClassFor(*c.record, c.mode));
    }
    EXPECT_EQ(ChartClassName(ChartClass::NOAAPolyconic), "CNOAAPolyconicRasterChart");
}

TEST_F(ChartManagerTest, TheFactoryGivesNothingSilentlyForARecordNoChartClassKnows)
{
    CChartManager manager;
    ScriptedMessageBoxes boxes;
    // These records are never added to the list; the factory works from the record passed in,
    // wherever it lives.
    CInstalledChartNOAARaster lambert;
    lambert.m_projection = "LAMBERT CONFORMAL CONIC";
    CInstalledChartMaptech maptech;
    maptech.m_projectionCode = 9;
    CInstalledChart base;
    EXPECT_EQ(manager.CreateChartObject(&lambert, CHART_MODE_FRAME), nullptr);
    EXPECT_EQ(manager.CreateChartObject(&maptech, CHART_MODE_GRID), nullptr);
    EXPECT_EQ(manager.CreateChartObject(&base, CHART_MODE_GRID), nullptr);
    // A null record is answered in the same way as an unknown one: null, and no box.
    EXPECT_EQ(manager.CreateChartObject(nullptr, CHART_MODE_GRID), nullptr);
    EXPECT_EQ(boxes.Count(), 0u);
}

TEST_F(ChartManagerTest, OpenChartStandInOpensTheGridAndCentresIt)
{
    CChartManager manager;
    manager.m_records.Append(BoxRecord("A", 20000, 30, 29, 90, 89));
    IAppChartView* const fakeView = reinterpret_cast<IAppChartView*>(&manager); // never dereferenced
    // The starting values are the opposite of what the first call should bring, so a hook that is
    // never called, or called without its arguments, fails the checks.
    struct Opened {
        CInstalledChart* record = nullptr;
        std::int32_t mode = -1;
        bool quickView = true;
        int showCommands = 0;
        bool maximized = true;
        std::vector<LatLon> centres;
    } opened;
    const LatLon boat{12.5, 45.25};
    ChartManagerHooks hooks;
    // Returns a recognisable pointer, so that the result of OpenChartDialog can be traced back to
    // the view opened here.
    hooks.openChartView = [&](CInstalledChart* r, std::int32_t mode, bool qv) {
        opened.record = r;
        opened.mode = mode;
        opened.quickView = qv;
        return fakeView;
    };
    hooks.setShowCommand = [&](IAppChartView*, bool maximized) {
        ++opened.showCommands;
        opened.maximized = maximized;
    };
    hooks.centerView = [&](IAppChartView*, const LatLon& p) { opened.centres.push_back(p); };
    // Needed only when the position asked for is undefined.
    hooks.boatPosition = [&] { return boat; };
    SetChartManagerHooks(hooks);

    EXPECT_EQ(manager.OpenChartDialog({30.0, 120.0}), fakeView);
    EXPECT_TRUE(opened.record && opened.record->IsKindOf<CInstalledChartEmpty>());
    EXPECT_EQ(opened.mode, CHART_MODE_GRID);
    EXPECT_FALSE(opened.quickView);
    EXPECT_EQ(opened.showCommands, 1);
    EXPECT_FALSE(opened.maximized);
    // Asserted, because the element is read next; the position asked for must arrive once and
    // unchanged.
    ASSERT_EQ(opened.centres.size(), 1u);
    EXPECT_EQ(opened.centres[0].latitude, 30.0);
    EXPECT_EQ(opened.centres[0].longitude, 120.0);

    // An undefined position: the grid centres on the boat, any other chart not at all.
    opened.centres.clear();
    EXPECT_EQ(manager.OpenChartDialog(LatLon{}), fakeView);
    // The boat's position takes the place of the undefined one, still with a single call.
    ASSERT_EQ(opened.centres.size(), 1u);
    EXPECT_EQ(opened.centres[0].latitude, boat.latitude);
    hooks.openChartDialog = [&](const LatLon&) {
        // The choice names record 1, the box chart, framed, with both flags true and an undefined
        // position: each differs from what the grid gave above.
        return std::optional<OpenChartChoice>(OpenChartChoice{manager.m_records.At(1), CHART_MODE_FRAME, true, true, LatLon{}});
    };
    // The hooks are handed over again after every change to this local copy.
    SetChartManagerHooks(hooks);
    opened.centres.clear();
    EXPECT_EQ(manager.OpenChartDialog({1, 1}), fakeView);
    EXPECT_EQ(opened.record, manager.m_records.At(1));
    EXPECT_EQ(opened.mode, CHART_MODE_FRAME);
    EXPECT_TRUE(opened.quickView);
    EXPECT_TRUE(opened.maximized);
    // The defined position {1, 1} passed in is not used: the choice carries its own, which is
    // undefined, and a chart other than the grid is then left uncentred.
    EXPECT_TRUE(opened.centres.empty());

    // Cancelled, or no window opened: nothing.
    hooks.openChartDialog = [](const LatLon&) { return std::optional<OpenChartChoice>(); };
    SetChartManagerHooks(hooks);
    EXPECT_EQ(manager.OpenChartDialog({1, 1}), nullptr);
    hooks.openChartDialog = nullptr;
    hooks.openChartView = [](CInstalledChart*, std::int32_t, bool) { return static_cast<IAppChartView*>(nullptr); };
    SetChartManagerHooks(hooks);
    opened.showCommands = 0;
    EXPECT_EQ(manager.OpenChartDialog({1, 1}), nullptr);
    // Without a window there is nothing to show or maximize, so the hook must not be called with a
    // null view.
    EXPECT_EQ(opened.showCommands, 0);
}

TEST_F(ChartManagerTest, TheFactoryOpensTheChartOfTheRecordInTheModeGiven)
{
    CChartManager manager;
    ScriptedMessageBoxes boxes;
    helmora::test::MaptechHeaderSpec mercator;
    mercator.projectionCode = 3;
    helmora::test::MaptechHeaderSpec polyconic;
    polyconic.projectionCode = 4;
    // The returned object holds the record and the paths of its files, so it must live as long as
    // the charts made from it; these records never enter the manager's list.
    helmora::test::MaptechTestChart mercatorChart =
        helmora::test::MakeMaptechTestChart(TestDir() / "m", "MERC0001", mercator, 1);
    helmora::test::MaptechTestChart polyconicChart =
        helmora::test::MakeMaptechTestChart(TestDir() / "p", "POLY0001", polyconic, 2);
    ASSERT_TRUE(mercatorChart.record && polyconicChart.record);
    // Confirms that the codes survived the writing and reading of the header, since the cases
    // below are chosen by them.
    ASSERT_EQ(mercatorChart.record->m_projectionCode, 3);
    ASSERT_EQ(polyconicChart.record->m_projectionCode, 4);
    CInstalledChart* grid = manager.m_records.At(0);
    WriteEap(TestDir() / "cd" / "NORTHUP.eap", 9);
    // Installed in place, which gives a real Mercator record with a readable file behind it.
    CInstalledChart* noaa =
        manager.InstallNOAAChart((TestDir() / "cd").string() + "/", m_chartDir, "NORTHUP.eap", true, false);
    ASSERT_NE(noaa, nullptr);
    struct Case {
        const char* name;
        CInstalledChart* record;
        std::int32_t mode;
        ChartClass expected;
    };
    const Case cases[] = {
        {"the grid", grid, CHART_MODE_GRID, ChartClass::EmptyMercator},
        {"the grid, framed", grid, CHART_MODE_FRAME, ChartClass::EmptyMercator},
        {"NOAA Mercator framed", noaa, CHART_MODE_FRAME, ChartClass::NOAAMercatorFrame},
        {"NOAA Mercator in grid mode", noaa, CHART_MODE_GRID, ChartClass::NOAAMercatorGrid},
        {"Maptech Mercator framed", mercatorChart.record.get(), CHART_MODE_FRAME, ChartClass::MaptechMercatorFrame},
        {"Maptech Mercator in grid mode", mercatorChart.record.get(), CHART_MODE_GRID, ChartClass::MaptechMercatorGrid},
        {"Maptech polyconic, framed", polyconicChart.record.get(), CHART_MODE_FRAME, ChartClass::MaptechPolyconic},
        {"Maptech polyconic asked for in grid mode: framed", polyconicChart.record.get(), CHART_MODE_GRID,
         ChartClass::MaptechPolyconic},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Made afresh for each case and destroyed at the end of the loop body, before the files
        // are removed below.
        std::unique_ptr<CChartBase> chart = manager.CreateChartObject(c.record, c.mode);
        ASSERT_TRUE(chart);
        EXPECT_EQ(chart->GetRuntimeClass().Name(), ChartClassName(c.expected));
        // The chart refers to the very record it was made from, not to a copy.
        EXPECT_EQ(chart->Record(), c.record);
        // A polyconic chart has no grid mode: asked for CHART_MODE_GRID it still reports
        // CHART_MODE_FRAME, so the expected mode is not always the one passed in.
        const bool framed = c.mode == CHART_MODE_FRAME || c.expected == ChartClass::MaptechPolyconic;
        EXPECT_EQ(chart->FrameMode(), framed ? CHART_MODE_FRAME : CHART_MODE_GRID);
    }
    // Checked before the file is removed, so that the box expected afterwards cannot come from one
    // of the cases.
    EXPECT_EQ(boxes.Count(), 0u);

    // A chart whose files are gone: the chart says so (Retry refused), the factory gives nothing.
    fs::remove(mercatorChart.files.headerPath);
    boxes.Script({IDCANCEL});
    EXPECT_EQ(manager.CreateChartObject(mercatorChart.record.get(), CHART_MODE_FRAME), nullptr);
    EXPECT_GE(boxes.Count(), 1u);
}

TEST_F(ChartManagerTest, RemovingAChartThatWasCopiedDeletesItsFilesThroughItsChartClass)
{
    ScriptedMessageBoxes boxes;
    helmora::test::MaptechHeaderSpec spec;
    spec.number = "BC12345";
    spec.projectionCode = 1;
    // The mosaic has to fill all the tiles. Columns are letters, so a last column of 'C' would
    // make 'C' - 'A' + 1 = 3 tiles across; there are two rows.
    const helmora::test::MaptechChartFiles medium = helmora::test::WriteMaptechChart(
        TestDir() / "cdrom", "BC12345", spec,
        helmora::test::PatternMosaic((spec.lastColumn - 'A' + 1) * spec.tileWidth, 2 * spec.tileHeight, 3),
        helmora::test::DistinctPalette());
    CChartManager manager;
    // The chart class itself does the installing here and returns a record that is not yet in any
    // list.
    CMaptechMercatorRasterChartBase installer;
    std::unique_ptr<CInstalledChartMaptech> installed = installer.Install(
        medium.headerPath.parent_path(), m_chartDir, medium.headerPath.filename().string(), false, {&manager.m_records, {}});
    ASSERT_TRUE(installed);
    // The removal below deletes files only because this is 0; a record used in place would keep
    // them.
    ASSERT_EQ(installed->m_inPlace, 0);
    // Copied out now, because the record is moved into the list and later destroyed by the
    // removal.
    const fs::path header = installed->m_headerPath;
    ASSERT_TRUE(fs::exists(header));
    // Append takes over ownership and returns the plain pointer by which RemoveChart finds the
    // record.
    CInstalledChart* record = manager.m_records.Append(std::move(installed));
    manager.RemoveChart(record);
    EXPECT_EQ(boxes.Count(), 0u);
    EXPECT_FALSE(fs::exists(header));
    EXPECT_TRUE(fs::exists(medium.headerPath)) << "the medium is never touched";
    EXPECT_THAT(Describe(manager.m_records), ElementsAre(kGrid));

    // A copied chart whose files can no longer be opened loses its record all the same.
    CInstalledChartMaptech lost;
    // Names a header that was never written, with a valid projection code, so a chart class is
    // found but its files cannot be opened.
    lost.m_headerPath = m_chartDir + "maptech/charthdr/lost.hdr";
    lost.m_projectionCode = 1;
    // The list needs a heap object it can own, so it is given a copy of the local record.
    CInstalledChart* lostRecord = manager.m_records.Append(std::make_unique<CInstalledChartMaptech>(lost));
    boxes.Clear();
    // Answers every box as the Escape key would for its set of buttons, because opening the chart
    // may ask something before the removal reports its error.
    boxes.SetResponder([](const helmora::test::RecordedMessageBox& b) { return EscapeAnswer(b.type); });
    manager.RemoveChart(lostRecord);
    ASSERT_GE(boxes.Count(), 1u);
    // The removal's own message comes last, after anything said about the files, and the record
    // goes in spite of it.
    EXPECT_EQ(boxes.Last().caption, "Error Removing Chart");
    EXPECT_THAT(Describe(manager.m_records), ElementsAre(kGrid));
}

TEST_F(ChartManagerTest, ACopiedNOAAChartIsRemovedWithItsFileAndQuickView)
{
    const fs::path cd = TestDir() / "cd";
    WriteEap(cd / "COPY.eap", 1);
    ScriptedMessageBoxes boxes;
    CChartManager manager;
    // Copied this time, the opposite of the test of a chart used in place: now the chart file must
    // go along with the record.
    CInstalledChartNOAARaster* rec = manager.InstallNOAAChart(cd.string() + "/", m_chartDir, "COPY.eap", false, true);
    ASSERT_NE(rec, nullptr);
    // Both paths are copied before the removal, after which the record can no longer be read.
    const fs::path copy = rec->m_chartPath;
    const fs::path quickView = rec->m_quickViewPath;
    EXPECT_EQ(quickView, TestDir() / "thumbs" / "COPY.BMP");
    // Asserted first, since the checks for missing files below would prove nothing if the files
    // had never been there.
    ASSERT_TRUE(fs::is_regular_file(copy));
    ASSERT_TRUE(fs::is_regular_file(quickView));
    manager.RemoveChart(rec);
    EXPECT_EQ(boxes.Count(), 0u);
    EXPECT_FALSE(fs::exists(copy));
    EXPECT_FALSE(fs::exists(quickView));
    EXPECT_TRUE(fs::exists(cd / "COPY.eap")) << "the source is never touched";
    EXPECT_THAT(Describe(manager.m_records), ElementsAre(kGrid));
}
