// The navigation database on real small disks (a tmpfs in a mount namespace of the child's
// own): a disk that fills up during a save, a first start on a full disk, a disk mounted
// read-only. Each child checks what it sees itself: the disk goes with it.
#include "model/navdb/NavDatabase.h"

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "model/objects/NavObjectManager.h"
#include "tests/model/navdb/NavDatabaseTestSupport.h"
#include "tests/model/support/SelfRun.h"
#include "tests/support/FileFaults.h"
#include "tests/support/ScriptedMessageBoxes.h"
#include "tests/support/Subprocess.h"
#include "tests/support/TestEnv.h"

namespace fs = std::filesystem;
using helmora::test::ScriptedMessageBoxes;
using namespace navdbtest;

namespace {

// Carries the folder of the small disk to the child process. Its presence also tells a test that
// it is running as such a child.
constexpr const char* kDiskEnv = "HELMORA_NAVDB_DISK";

// Runs a child test on a small disk at a folder of the test's; skips without namespaces.
#define RUN_ON_DISK(child, kilobytes, full)                                                                          \
    do {                                                                                                            \
        const fs::path disk = helmora::test::TestDir() / "disk";                                                    \
        fs::create_directories(disk);                                                                               \
        const auto r = helmora::test::RunOnSmallDisk(                                                               \
            disk, kilobytes, full,                                                                                  \
            {fs::read_symlink("/proc/self/exe").string(), "--gtest_filter=NavDatabaseDiskChild." child},             \
            {{kDiskEnv, disk.string()}});                                                                           \
        if (!r)                                                                                                     \
            GTEST_SKIP() << "no mount namespace or tmpfs for a small disk here";                                    \
        EXPECT_TRUE(helmora::test::ChildPassed(*r, "NavDatabaseDiskChild." child));                                  \
    } while (0)

// The bodies that run on the small disk, each started by name from a NavDatabaseDisks test. In an
// ordinary run of the whole program they skip themselves.
class NavDatabaseDiskChild : public navtest::NavFixture {
protected:
    void SetUp() override
    {
        const char* d = std::getenv(kDiskEnv);
        // The skip leaves SetUp before the base fixture is set up and while disk is still empty.
        if (!d)
            GTEST_SKIP() << "runs as the child of a NavDatabaseDisks test, on its disk";
        NavFixture::SetUp();
        disk = d;
        path = (disk / "navobj.mdb").string();
    }
    void TearDown() override
    {
        // GoogleTest calls TearDown after a skipped SetUp too; an empty disk means that the base
        // fixture was never set up and has nothing to take down.
        if (!disk.empty())
            NavFixture::TearDown();
    }
    void Restart() { view = RestartManager(chart); }
    // Writes a file until the disk has no block left.
    void FillDisk()
    {
        std::ofstream out(disk / ".filler", std::ios::binary | std::ios::app);
        const std::string block(4096, 'x');
        // Each block is flushed at once, so a full disk shows as a failed write here and does not
        // stay hidden in the stream's buffer. The loop ends at the first failure.
        while (out.write(block.data(), block.size()) && out.flush()) {
        }
    }
    fs::path disk;
    std::string path;
};

// The closing lines shared by the expected failure messages, compared word for word.
const std::string kRetry = "\nPress <Retry> to try again or <Cancel> to go on without saving.";

} // namespace

TEST(NavDatabaseDisks, ADiskThatFillsDuringASaveIsToldAndTheFileKeepsTheSaveBefore)
{
    // The disk has 2048 kilobytes and starts with room, so the first save of the child can
    // succeed.
    RUN_ON_DISK("FillsUp", 2048, false);
}

TEST_F(NavDatabaseDiskChild, FillsUp)
{
    auto db = std::make_unique<CNavDatabase>(path);
    ASSERT_EQ(db->Load(*g_pNavObjects), NavDbLoad::Created);
    EveryKind k = BuildEveryKind(chart);
    StopVoyage(k);
    ASSERT_TRUE(db->Save(*g_pNavObjects)) << db->LastSaveError();
    // Taken right after the good save and before the new marks, this is the state that the file
    // must still give back later.
    const std::string saved = DumpModel(*g_pNavObjects);
    FillDisk();
    // The descriptions alone come to 200,000 characters, so this save needs space that the disk no
    // longer has.
    for (int i = 0; i < 200; ++i) {
        auto* mark = navtest::Make<CNavMark>("more " + std::to_string(i));
        mark->m_keep = true;
        mark->m_description = std::string(1000, 'd');
    }
    ScriptedMessageBoxes boxes;
    EXPECT_FALSE(db->Save(*g_pNavObjects));
    // One failed save shows exactly one box.
    ASSERT_EQ(boxes.Count(), 1u);
    EXPECT_EQ(boxes.Last().caption, "Save Failure");
    const std::string text = boxes.Last().text;
    // Searching backwards from position 0 can match only at the start, so this tests for a prefix.
    // The text goes on with the time of the last save, which differs from run to run; hence the
    // message is checked in two pieces around it.
    EXPECT_EQ(text.rfind("Helmora could not save the routes, marks and other navigation objects to " + path +
                             " (the disk is full). The changes made since the last save at ",
                         0),
              0u)
        << text;
    EXPECT_NE(text.find(" were not saved. The file still holds what was saved before." + kRetry), std::string::npos)
        << text;
    // The first database object is closed before the manager is replaced and a second one opens
    // the file.
    db.reset();
    // Still full: the file opens with the save before.
    Restart();
    db = std::make_unique<CNavDatabase>(path);
    ASSERT_EQ(db->Load(*g_pNavObjects), NavDbLoad::Loaded) << db->RefusalReason();
    // Equal dumps mean that nothing of the failed save reached the file and nothing of the earlier
    // one was lost.
    EXPECT_EQ(DumpModel(*g_pNavObjects), saved);
    // With room again the next save goes through.
    fs::remove(disk / ".filler");
    // A further change gives the save something new to write once the filler is gone.
    navtest::Make<CNavMark>("after")->m_keep = true;
    EXPECT_TRUE(db->Save(*g_pNavObjects)) << db->LastSaveError();
}

TEST(NavDatabaseDisks, AFirstStartOnAFullDiskLeavesNoFileAndSaysNothingWasSaved)
{
    // This disk is full before the child starts, so not even the first save can succeed.
    RUN_ON_DISK("StartsFull", 512, true);
}

TEST_F(NavDatabaseDiskChild, StartsFull)
{
    ScriptedMessageBoxes boxes;
    auto db = std::make_unique<CNavDatabase>(path);
    // Loading with no file present succeeds without a message and creates nothing on disk, so the
    // lack of space first shows at the save.
    EXPECT_EQ(db->Load(*g_pNavObjects), NavDbLoad::Created);
    EXPECT_EQ(boxes.Count(), 0u);
    EXPECT_FALSE(fs::exists(path));
    navtest::Make<CNavMark>("a")->m_keep = true;
    EXPECT_FALSE(db->Save(*g_pNavObjects));
    ASSERT_EQ(boxes.Count(), 1u);
    // No save has succeeded, so the message names no time of a last save and does not say that the
    // file still holds anything.
    EXPECT_EQ(boxes.Last().text, "Helmora could not save the routes, marks and other navigation objects to " + path +
                                     " (the disk is full). None of the changes made to them in this run were "
                                     "saved." +
                                     kRetry);
    db.reset();
    // Looked at after the database is closed, so that a file removed only on closing counts as
    // gone. The second name is that of SQLite's rollback journal.
    EXPECT_FALSE(fs::exists(path)) << "no empty file left behind";
    EXPECT_FALSE(fs::exists(path + "-journal"));
}

TEST(NavDatabaseDisks, AReadOnlyDiskLoadsAndItsSaveSaysNothingOfThisRunWasSaved)
{
    RUN_ON_DISK("IsMadeReadOnly", 2048, false);
}

TEST_F(NavDatabaseDiskChild, IsMadeReadOnly)
{
    {
        // The scope closes the database before the remount: Linux refuses to make a file system
        // read-only while a file on it is open for writing.
        CNavDatabase db(path);
        ASSERT_EQ(db.Load(*g_pNavObjects), NavDbLoad::Created);
        BuildEveryKind(chart);
        ASSERT_TRUE(db.Save(*g_pNavObjects)) << db.LastSaveError();
    }
    // The whole file is kept as bytes, for the comparison after the refused save.
    const std::string bytes = ReadBytes(path);
    const auto remount = helmora::test::RunProcess({"mount", "-o", "remount,ro", disk.string()});
    ASSERT_EQ(remount.exitCode, 0) << remount.err;
    Restart();
    ScriptedMessageBoxes boxes;
    CNavDatabase db(path);
    // Opening and reading need no write access, so the load succeeds and shows no box; only the
    // save is told as a failure.
    ASSERT_EQ(db.Load(*g_pNavObjects), NavDbLoad::Loaded) << db.RefusalReason();
    EXPECT_EQ(boxes.Count(), 0u) << "what the file holds is shown";
    navtest::Make<CNavMark>("new work")->m_keep = true;
    EXPECT_FALSE(db.Save(*g_pNavObjects));
    ASSERT_EQ(boxes.Count(), 1u);
    EXPECT_EQ(boxes.Last().caption, "Save Failure");
    // The good save belonged to the run before. This run has saved nothing, so the text speaks of
    // all its changes and names no time, yet it says that the file keeps its earlier content.
    EXPECT_EQ(boxes.Last().text, "Helmora could not save the routes, marks and other navigation objects to " + path +
                                     " (the disk that holds it is mounted read-only). None of the changes made to "
                                     "them in this run were saved. The file still holds what was saved before." +
                                     kRetry);
    EXPECT_EQ(ReadBytes(path), bytes);
}
