// An installation of many charts: the database stored at the pace of the installation's
// clock (a manual one here) and at its end, and what an installation leaves in the chart
// directory when a chart is refused after its copy, when copies were cut short, and when
// a copy that no record lists is installed again.
#include "charts/manager/ChartManager.h"

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "charts/manager/InstalledChartNOAARaster.h"
#include "model/core/MessageBox.h"
#include "platform/core/Text.h"
#include "tests/charts/manager/ChartManagerSupport.h"
#include "tests/charts/support/KapWriter.h"
#include "tests/support/ScriptedMessageBoxes.h"
#include "tests/support/TestEnv.h"

using namespace chartman_test;
using namespace std::chrono_literals;
using helmora::test::ScriptedMessageBoxes;
using helmora::test::TestDir;
using ::testing::ElementsAre;

namespace {

// Writes a small chart of 200 by 40, making its folder first, so callers can write into a
// directory that does not exist yet. Only the projection name is replaced in the Mercator spec, so
// a chart written as Lambert keeps every other setting of that spec.
void WriteChart(const fs::path& path, std::uint32_t seed, const std::string& projection = "MERCATOR")
{
    helmora::test::KapSpec spec = helmora::test::MercatorSpec(200, 40, 4, 5, seed);
    spec.projection = projection;
    fs::create_directories(path.parent_path());
    helmora::test::WriteKap(path, spec);
}

// A missing database counts as 0. Once it exists, the count includes the grid record, so four
// installed charts read as 5.
std::size_t RecordsOnDisk(const fs::path& database)
{
    return fs::exists(database) ? DescribeDatabase(database).size() : 0;
}

// Every file and link below `dir` (folders left out), by its path from `dir`, sorted.
std::vector<std::string> FilesBelow(const fs::path& dir)
{
    std::vector<std::string> files;
    // With the error code a missing folder gives an empty list instead of an exception. An error
    // on the way ends the walk with what was found so far.
    std::error_code ec;
    for (fs::recursive_directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec))
        if (!it->is_directory() || it->is_symlink())
            files.push_back(it->path().lexically_relative(dir).string());
    // Directory order is unspecified. The expected lists must be written in this byte order, where
    // capitals come before small letters: "F.KAP.copying" before "noaarast/D.KAP".
    std::sort(files.begin(), files.end());
    return files;
}

std::vector<std::string> BoxLines(const ScriptedMessageBoxes& boxes)
{
    std::vector<std::string> lines;
    for (const helmora::test::RecordedMessageBox& box : boxes.Boxes())
        lines.push_back(box.caption + ": " + box.text);
    return lines;
}

// Puts the manual clock in the manager's global hooks before a test body runs and restores the
// defaults afterwards. The destructor body runs before the members are destroyed, so the hooks no
// longer use m_clock when it goes. Tests create their managers themselves, after the hooks are
// set.
class ChartManagerInstallationTest : public ::testing::Test {
protected:
    ChartManagerInstallationTest()
        : m_chartDir((TestDir() / "charts").string() + "/"), m_settings(TestDir() / "helmora.ini", m_chartDir)
    {
        ChartManagerHooks hooks;
        hooks.clock = m_clock.Reading();
        SetChartManagerHooks(hooks);
    }
    ~ChartManagerInstallationTest() override { SetChartManagerHooks({}); }

    fs::path Database() const { return fs::path(m_chartDir) / "chartman.dat"; }
    fs::path Copies() const { return fs::path(m_chartDir) / "noaarast"; }
    // The trailing slash matters, because callers append file names to this string directly.
    std::string Cd() const { return (TestDir() / "cd").string() + "/"; }

    // Must stay declared before m_settings, whose constructor takes it: members are initialised in
    // the order of declaration.
    const std::string m_chartDir;
    TestSettings m_settings;
    ManualClock m_clock;
};

} // namespace

TEST_F(ChartManagerInstallationTest, StoresOnceASecondHasPassedAndWhenItEnds)
{
    for (int i = 1; i <= 10; ++i)
        WriteChart(Cd() + pf::Format("C%02d.KAP", i), std::uint32_t(i));
    ScriptedMessageBoxes boxes;
    CChartManager manager;
    // Creating the manager writes no database, so a 0 in the readings below means that the
    // installation has not stored yet.
    ASSERT_FALSE(fs::exists(Database()));
    std::vector<std::size_t> onDisk;
    {
        // The braces matter: leaving them ends the installation, and with it comes the final store
        // that is checked after them.
        CChartManager::Installation installation(manager);
        for (int i = 1; i <= 10; ++i) {
            // The clock moves before each chart, so chart i is installed at i * 250 ms. Chart 4
            // falls on exactly 1000 ms, which already counts as a second, and the store includes
            // that chart. Charts 9 and 10, at 2250 and 2500 ms, fall short of the next second
            // after the store at 2000 ms.
            m_clock.now += 250ms;
            ASSERT_NE(manager.InstallNOAAChart(Cd(), m_chartDir, pf::Format("C%02d.KAP", i), true, false), nullptr);
            onDisk.push_back(RecordsOnDisk(Database()));
        }
        // Stored when a whole second has passed since the installation began (4 charts
        // and the grid), then a second after that store (8 charts); the last two wait.
        EXPECT_THAT(onDisk, ElementsAre(0u, 0u, 0u, 5u, 5u, 5u, 5u, 9u, 9u, 9u));
    }
    // The end stores the rest.
    EXPECT_EQ(RecordsOnDisk(Database()), 11u);
    EXPECT_EQ(DescribeDatabase(Database()), Describe(manager.m_records));
    EXPECT_EQ(boxes.Count(), 0u);

    // An installation that installs nothing does not write the database, however long it
    // takes; outside an installation a chart is stored at once.
    const auto written = fs::last_write_time(Database());
    {
        CChartManager::Installation installation(manager);
        // Far more than the second that would bring a store, so only the lack of a new record can
        // keep the file unwritten.
        m_clock.now += 5s;
        EXPECT_EQ(manager.InstallNOAAChart(Cd(), m_chartDir, "MISSING.KAP", true, false), nullptr);
    }
    EXPECT_EQ(fs::last_write_time(Database()), written);
    WriteChart(Cd() + "ONE.KAP", 11);
    ASSERT_NE(manager.InstallNOAAChart(Cd(), m_chartDir, "ONE.KAP", true, false), nullptr);
    // The ten charts, the new one and the grid, on disk without the clock having moved since the
    // installation ended.
    EXPECT_EQ(RecordsOnDisk(Database()), 12u);
}

TEST_F(ChartManagerInstallationTest, WhatAnInstallationLeavesInTheChartDirectory)
{
    const std::string lambert = "Incorrect Chart Projection: Helmora does not support LAMBERT CONFORMAL CONIC charts "
                                "at this time.\nChart 14988_2.KAP was not installed.";
    struct Case {
        const char* name;
        std::function<void(CChartManager&)> setUp;
        std::function<void(CChartManager&)> install;
        std::vector<std::string> boxes;   // "caption: text" of each box, or the caption alone
        std::vector<std::string> files;   // what the chart directory holds afterwards
        std::vector<std::string> records; // the records the installation added, by number
    };
    // Builds the install step of the cases that copy a chart from the source folder. The false
    // after the file name asks for the copy into noaarast/. The installation ends when the step
    // returns, so the checks see the directory after its end. The file name is captured as a
    // pointer, so pass string literals.
    auto installCopy = [this](const char* file) {
        return [this, file](CChartManager& manager) {
            CChartManager::Installation installation(manager);
            manager.InstallNOAAChart(Cd(), m_chartDir, file, false, false);
        };
    };
    // Filled only by the case that installs a first version, and captured there by reference, so
    // it has to be declared before the table. Empty means that there is no earlier copy to
    // compare.
    std::vector<std::uint8_t> installedBefore;
    const Case cases[] = {
        {"a chart refused for its projection after its copy leaves no copy",
         [this](CChartManager&) { WriteChart(Cd() + "14988_2.KAP", 1, "LAMBERT CONFORMAL CONIC"); },
         installCopy("14988_2.KAP"), {lambert}, {}, {}},
        {"a chart refused for its header after its copy leaves no copy",
         [this](CChartManager&) { helmora::test::WriteBytes(Cd() + "BROKEN.KAP", std::vector<std::uint8_t>(2000, 'x')); },
         installCopy("BROKEN.KAP"), {"Error in Chart Data"}, {}, {}},
        {"a new version refused keeps the file and the record installed before",
         [&, this](CChartManager& manager) {
             // The same name is written twice, first as a Mercator chart that installs, then with
             // another seed and the Lambert projection. The two files differ, so a copy
             // overwritten by the refused version would show in the bytes.
             WriteChart(Cd() + "14988_2.KAP", 2);
             // A failed ASSERT here returns from this lambda only; the case still goes on to its
             // install step.
             ASSERT_NE(manager.InstallNOAAChart(Cd(), m_chartDir, "14988_2.KAP", false, false), nullptr);
             installedBefore = ReadAll(Copies() / "14988_2.KAP");
             WriteChart(Cd() + "14988_2.KAP", 3, "LAMBERT CONFORMAL CONIC");
         },
         installCopy("14988_2.KAP"), {"Already Installed", lambert}, {"noaarast/14988_2.KAP"}, {"14988_2"}},
        {"the next installation removes what copies cut short left, and nothing else",
         [this](CChartManager&) {
             // The suffix counts in either letter case and in the Maptech folders as well as in
             // noaarast/. The files are planted when the manager already exists, so it is the
             // installation, not the manager's start, that has to remove them.
             for (const char* litter : {"noaarast/A.KAP.copying", "noaarast/B.eap.COPYING", "maptech/charthdr/C.HDR.copying",
                                        "maptech/c/C.T01.copying"}) {
                 fs::create_directories((fs::path(m_chartDir) / litter).parent_path());
                 helmora::test::WriteBytes(fs::path(m_chartDir) / litter, {1, 2, 3});
             }
             WriteChart(Copies() / "D.KAP", 4);
             // A link of that name is not a copy of ours, nor is a file elsewhere.
             fs::create_symlink(Copies() / "D.KAP", Copies() / "E.copying");
             helmora::test::WriteBytes(fs::path(m_chartDir) / "F.KAP.copying", {1});
         },
         [](CChartManager& manager) { CChartManager::Installation installation(manager); }, {},
         {"F.KAP.copying", "noaarast/D.KAP", "noaarast/E.copying"}, {}},
        {"a copy that no record lists installs from the chart folder without a question",
         [this](CChartManager&) { WriteChart(Copies() / "G.KAP", 5); },
         [this](CChartManager& manager) {
             CChartManager::Installation installation(manager);
             // The source folder is the very folder copies go to, so the file must survive being
             // its own source.
             manager.InstallNOAAChart(Copies().string() + "/", m_chartDir, "G.KAP", false, false);
         },
         {}, {"noaarast/G.KAP"}, {"G"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Removing the chart directory also removes the database of the previous case, so each
        // manager starts without its records.
        fs::remove_all(m_chartDir);
        fs::remove_all(Cd());
        fs::create_directories(m_chartDir);
        fs::create_directories(Cd());
        installedBefore.clear();
        ScriptedMessageBoxes boxes;
        // Yes to the question about an installed chart lets the new version go on to its refusal;
        // each other box gets OK.
        boxes.SetResponder([](const helmora::test::RecordedMessageBox& box) {
            return box.caption == "Already Installed" ? IDYES : IDOK;
        });
        // Created before setUp on purpose: a manager installs charts it finds in noaarast/ when it
        // starts, and would take those that setUp puts there.
        CChartManager manager;
        c.setUp(manager);
        // Drops the boxes that setUp caused, so only those of the install step are compared.
        boxes.Clear();
        c.install(manager);

        std::vector<std::string> shown = BoxLines(boxes);
        // Where the expected entry is a caption alone, the shown line is cut to its caption:
        // "Error in Chart Data: ..." becomes "Error in Chart Data". A differing number of boxes
        // still fails the comparison below.
        for (std::size_t i = 0; i < shown.size() && i < c.boxes.size(); ++i)
            if (c.boxes[i].find(": ") == std::string::npos)
                shown[i] = shown[i].substr(0, shown[i].find(": "));
        EXPECT_EQ(shown, c.boxes);
        std::vector<std::string> files = FilesBelow(m_chartDir);
        // The database may or may not have been written, depending on the case, so it is left out
        // of the comparison.
        std::erase(files, "chartman.dat");
        EXPECT_EQ(files, c.files);
        std::vector<std::string> numbers;
        // Counts each NOAA raster record the manager holds, including one installed by setUp, and
        // checks that its chart file is still there.
        for (CInstalledChart* r : manager.m_records)
            if (auto* noaa = dynamic_cast<CInstalledChartNOAARaster*>(r)) {
                numbers.push_back(noaa->m_number);
                EXPECT_TRUE(fs::is_regular_file(noaa->m_chartPath)) << noaa->m_chartPath;
            }
        EXPECT_EQ(numbers, c.records);
        if (!installedBefore.empty()) {
            EXPECT_EQ(ReadAll(Copies() / "14988_2.KAP"), installedBefore) << "the copy installed before is untouched";
        }
    }
}

namespace {

// The progress window of the automatic installation as a hook the test steps with.
class SteppedProgress : public IChartInstallProgress {
public:
    explicit SteppedProgress(std::function<void()> step) : m_step(std::move(step)) {}
    void SetMessage(const std::string&) override {}
    void Step() override { m_step(); }

private:
    std::function<void()> m_step;
};

} // namespace

// Nothing is really killed: the first start runs to its end, while the progress hook copies the
// database as it stood after the fifth chart. That copy and the marker are then put back to stage
// the next start.
TEST_F(ChartManagerInstallationTest, AFirstStartKilledMidwayGoesOnAtTheNextStartWithoutAsking)
{
    const std::vector<std::string> numbers = {"A", "B", "C", "D", "E", "F"};
    for (std::size_t i = 0; i < numbers.size(); ++i) {
        helmora::test::KapSpec spec = helmora::test::MercatorSpec(200, 40, 4, 5, std::uint32_t(i + 1));
        spec.eap = true;
        fs::create_directories(Copies());
        helmora::test::WriteKap(Copies() / (numbers[i] + ".eap"), spec);
    }
    const fs::path marker = fs::path(m_chartDir) / kAutoInstallMarkerName;
    const fs::path snapshot = TestDir() / "killed.dat";
    int steps = 0;
    bool markerAtTheKill = false;
    // Stays -1 unless a progress window is created, which tells "no installation" from an
    // installation of 0 charts.
    int charts = -1;
    // Setting hooks replaces the whole set, so the fixture's clock has to be given again. The flag
    // is captured by value because the parameter is gone by the time the manager calls the hook.
    auto hooks = [&](bool killAfterFive) {
        ChartManagerHooks h;
        h.clock = m_clock.Reading();
        h.createProgress = [&, killAfterFive](int count, int) -> std::unique_ptr<IChartInstallProgress> {
            charts = count;
            return std::make_unique<SteppedProgress>([&, killAfterFive] {
                // The step follows its chart, so charts 1 to 5 are installed at 0, 0.4, 0.8, 1.2
                // and 1.6 s. Chart 4 is the first past a second and brings the store; chart 5
                // comes only 0.4 s later and is not on disk when the fifth step takes the copy.
                m_clock.now += 400ms;
                // What a kill after the fifth chart leaves: the database of the last
                // store, and the marker.
                if (killAfterFive && ++steps == 5) {
                    fs::copy_file(Database(), snapshot);
                    markerAtTheKill = fs::exists(marker);
                }
            });
        };
        return h;
    };
    SetChartManagerHooks(hooks(true));
    {
        // The constructor runs the whole automatic installation: six charts and the grid make 7
        // records.
        CChartManager manager;
        EXPECT_EQ(manager.m_records.Count(), 7u);
    }
    EXPECT_FALSE(fs::exists(marker)) << "gone once the installation stored its last chart";
    ASSERT_TRUE(fs::exists(snapshot));
    EXPECT_TRUE(markerAtTheKill);
    // Stored at 1.2 s, after the fourth chart; the fifth was lost with the kill.
    EXPECT_THAT(DescribeDatabase(snapshot), ElementsAre(kGrid, NoaaLine("A"), NoaaLine("B"), NoaaLine("C"), NoaaLine("D")));

    // The finished first start left a complete database here, hence the overwriting. With the
    // marker written again, the directory is as the kill would have left it.
    fs::copy_file(snapshot, Database(), fs::copy_options::overwrite_existing);
    helmora::test::WriteBytes(marker, {});
    SetChartManagerHooks(hooks(false));
    ScriptedMessageBoxes boxes;
    {
        CChartManager manager;
        // E was installed but not stored before the kill, and F was never reached, so both are due
        // again.
        EXPECT_EQ(charts, 2) << "only the charts the database did not keep";
        EXPECT_EQ(Describe(manager.m_records), (std::vector<std::string>{kGrid, NoaaLine("A"), NoaaLine("B"), NoaaLine("C"),
                                                                          NoaaLine("D"), NoaaLine("E"), NoaaLine("F")}));
    }
    EXPECT_EQ(boxes.Count(), 0u) << boxes.Last().caption;
    EXPECT_FALSE(fs::exists(marker));
    EXPECT_EQ(DescribeDatabase(Database()).size(), 7u);

    // A later start, the installation complete: nothing is installed again.
    charts = -1;
    {
        // The hooks are still set, so an installation at this start would have changed the count
        // from -1.
        CChartManager manager;
        EXPECT_EQ(manager.m_records.Count(), 7u);
    }
    EXPECT_EQ(charts, -1) << "no installation, no progress window";
}
