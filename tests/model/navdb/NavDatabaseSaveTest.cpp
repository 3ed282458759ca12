// The navigation database's saves after the first: only what changed is written and the
// file still loads as the model; a write on the database's own thread; a first start
// that cannot make the file leaves none; a file in use is told as such.
#include "model/navdb/NavDatabase.h"

#include <atomic>
#include <filesystem>
#include <functional>
#include <string>

#include <gtest/gtest.h>

#include "model/core/AppSettings.h"
#include "model/navdb/NavDatabaseRecords.h"
#include "model/objects/NavObjectManager.h"
#include "tests/model/navdb/NavDatabaseTestSupport.h"
#include "tests/support/ScriptedMessageBoxes.h"
#include "tests/support/TestEnv.h"

#include <sqlite3.h>

namespace fs = std::filesystem;
using helmora::test::ScriptedMessageBoxes;
using helmora::test::TestDir;
using namespace navdbtest;

namespace {

class NavDatabaseSaveTest : public navtest::NavFixture {
protected:
    void SetUp() override
    {
        NavFixture::SetUp();
        path = (TestDir() / "navobj.mdb").string();
    }
    void TearDown() override
    {
        db.reset();
        UninstallFaultVfs();
        NavFixture::TearDown();
    }
    // A fresh program that loads the file (into a new manager) on a connection it keeps.
    NavDbLoad Reload()
    {
        db.reset();
        view = RestartManager(chart);
        db = std::make_unique<CNavDatabase>(path);
        return db->Load(*g_pNavObjects);
    }
    NavDbWrite WriteNow() { return db->Write(navdb::SnapshotModel(*g_pNavObjects)); }

    std::string path;
    std::unique_ptr<CNavDatabase> db;
};

CNavObject* Named(const std::string& name)
{
    for (CNavObject* o : g_pNavObjects->Objects())
        if (o->m_name == name)
            return o;
    return nullptr;
}

// Each change starts from the file the last one left, loaded by a fresh program whose
// first write takes everything (it knows nothing of the file); the write after the change
// takes only the objects it names, and a fresh program then loads exactly the model.
TEST_F(NavDatabaseSaveTest, AfterTheFirstSaveOnlyTheObjectsThatChangedAreWritten)
{
    db = std::make_unique<CNavDatabase>(path);
    ASSERT_EQ(db->Load(*g_pNavObjects), NavDbLoad::Created);
    EveryKind k = BuildEveryKind(chart);
    StopVoyage(k);
    for (int i = 0; i < 50; ++i)
        navtest::Make<CNavMark>("lone " + std::to_string(i))->m_keep = true;
    ASSERT_TRUE(WriteNow().ok);

    struct Case {
        const char* name;
        std::function<void()> change;
        int written;
        int removed;
    };
    const Case cases[] = {
        {"nothing changed", [] {}, 0, 0},
        {"a mark renamed", [] { Named("lone 7")->Rename("lone seven"); }, 1, 0},
        {"a mark moved", [] { dynamic_cast<CNavMarkBase*>(Named("lone 8"))->SetPositionQuiet(LatLon(1.5, 2.5)); }, 1,
         0},
        {"a mark made", [] { navtest::Make<CNavMark>("new one")->m_keep = true; }, 1, 0},
        {"a mark deleted", [] { delete Named("lone 9"); }, 0, 1},
        {"two changed, one made, one deleted",
         [] {
             Named("lone 10")->m_description = "changed";
             Named("lone 11")->m_visible = false;
             navtest::Make<CNavMark>("newer")->m_keep = true;
             delete Named("lone 12");
         },
         3, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_EQ(Reload(), NavDbLoad::Loaded) << db->RefusalReason();
        const NavDbWrite first = WriteNow();
        ASSERT_TRUE(first.ok);
        EXPECT_TRUE(first.stats.full);
        c.change();
        const std::string dump = DumpModel(*g_pNavObjects);
        const NavDbWrite after = WriteNow();
        ASSERT_TRUE(after.ok) << after.error.message;
        EXPECT_FALSE(after.stats.full);
        EXPECT_EQ(after.stats.written, c.written);
        EXPECT_EQ(after.stats.removed, c.removed);
        ASSERT_EQ(Reload(), NavDbLoad::Loaded) << db->RefusalReason();
        EXPECT_EQ(DumpModel(*g_pNavObjects), dump);
    }
}

// A write that failed leaves the file as the last save left it, and the next write
// replaces every row (the file's rows are not trusted to be what was last committed).
TEST_F(NavDatabaseSaveTest, AfterAFailedWriteTheNextOneWritesEverything)
{
    InstallFaultVfs();
    db = std::make_unique<CNavDatabase>(path);
    ASSERT_EQ(db->Load(*g_pNavObjects), NavDbLoad::Created);
    navtest::Make<CNavMark>("a")->m_keep = true;
    navtest::Make<CNavMark>("b")->m_keep = true;
    ASSERT_TRUE(WriteNow().ok);
    ASSERT_FALSE(WriteNow().stats.full);
    const std::string saved = DumpModel(*g_pNavObjects);
    Named("a")->Rename("a2");
    ArmFault(1, Fault::Fail);
    const NavDbWrite failed = WriteNow();
    ArmFault(0);
    EXPECT_FALSE(failed.ok);
    EXPECT_EQ(failed.error.code & 0xFF, SQLITE_FULL);
    const NavDbWrite next = WriteNow();
    ASSERT_TRUE(next.ok);
    EXPECT_TRUE(next.stats.full);
    const std::string dump = DumpModel(*g_pNavObjects);
    EXPECT_NE(dump, saved);
    ASSERT_EQ(Reload(), NavDbLoad::Loaded);
    EXPECT_EQ(DumpModel(*g_pNavObjects), dump);
}

// A write on the database's own thread: one at a time, its result given once, the work
// after it on the same thread; closing waits for it.
TEST_F(NavDatabaseSaveTest, AWriteOnItsOwnThreadEndsBeforeTheNextAndBeforeTheClose)
{
    db = std::make_unique<CNavDatabase>(path);
    ASSERT_EQ(db->Load(*g_pNavObjects), NavDbLoad::Created);
    navtest::Make<CNavMark>("a")->m_keep = true;
    std::atomic<bool> release{false};
    std::atomic<bool> thenRan{false};
    ASSERT_TRUE(db->StartWrite(navdb::SnapshotModel(*g_pNavObjects), [&] {
        while (!release)
            std::this_thread::yield();
        thenRan = true;
    }));
    EXPECT_TRUE(db->WriteRunning());
    EXPECT_FALSE(db->StartWrite(navdb::SnapshotModel(*g_pNavObjects))) << "one at a time";
    EXPECT_FALSE(db->FinishedWrite().has_value());
    release = true;
    const std::optional<NavDbWrite> result = db->WaitForWrite();
    ASSERT_TRUE(result.has_value());
    EXPECT_TRUE(result->ok);
    EXPECT_TRUE(thenRan);
    EXPECT_FALSE(db->WaitForWrite().has_value()) << "given once";

    navtest::Make<CNavMark>("b")->m_keep = true;
    const std::string dump = DumpModel(*g_pNavObjects);
    ASSERT_TRUE(db->StartWrite(navdb::SnapshotModel(*g_pNavObjects)));
    db.reset(); // waits for the write
    ASSERT_EQ(Reload(), NavDbLoad::Loaded);
    EXPECT_EQ(DumpModel(*g_pNavObjects), dump);
}

// Nothing to lose: a first start that cannot make its file (the disk full at the first
// write) goes on and leaves no file, not even an empty one; the first save that can makes
// it.
TEST_F(NavDatabaseSaveTest, AFirstStartThatCannotMakeTheFileLeavesNoneBehind)
{
    InstallFaultVfs();
    for (const bool emptyFileBefore : {false, true}) {
        SCOPED_TRACE(emptyFileBefore ? "an empty file was there" : "no file was there");
        fs::remove(path);
        if (emptyFileBefore)
            WriteBytes(path, "");
        ScriptedMessageBoxes boxes;
        db = std::make_unique<CNavDatabase>(path);
        ArmFault(1, Fault::Fail);
        EXPECT_EQ(db->Load(*g_pNavObjects), NavDbLoad::Created);
        ArmFault(0);
        EXPECT_EQ(boxes.Count(), 0u) << "nothing to tell yet: " << boxes.Last().text;
        EXPECT_FALSE(fs::exists(path));
        EXPECT_FALSE(fs::exists(path + "-journal"));
        navtest::Make<CNavMark>(emptyFileBefore ? "second" : "first")->m_keep = true;
        ASSERT_TRUE(db->Save(*g_pNavObjects)) << db->LastSaveError();
        db.reset();
        EXPECT_TRUE(fs::is_regular_file(path));
    }
}

TEST_F(NavDatabaseSaveTest, AFileHeldByAnotherProgramIsToldToBeInUseNeverCorrupt)
{
    db = std::make_unique<CNavDatabase>(path);
    ASSERT_EQ(db->Load(*g_pNavObjects), NavDbLoad::Created);
    navtest::Make<CNavMark>("a")->m_keep = true;
    ASSERT_TRUE(db->Save(*g_pNavObjects));
    db.reset();
    const std::string bytes = ReadBytes(path);
    sqlite3* other = nullptr;
    ASSERT_EQ(sqlite3_open_v2(path.c_str(), &other, SQLITE_OPEN_READWRITE, nullptr), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(other, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr), SQLITE_OK);
    view = RestartManager(chart);
    ScriptedMessageBoxes boxes;
    CNavDatabase second(path, NavDatabaseOptions{100});
    EXPECT_EQ(second.Load(*g_pNavObjects), NavDbLoad::Refused);
    ASSERT_EQ(boxes.Count(), 1u);
    EXPECT_EQ(boxes.Last().caption, "Error Loading Data");
    EXPECT_EQ(boxes.Last().text, "The file " + path +
                                     " is in use by another running copy of Helmora. Only one copy at a time can "
                                     "use it: this copy will close, and the file stays as it is.");
    sqlite3_exec(other, "ROLLBACK", nullptr, nullptr, nullptr);
    sqlite3_close_v2(other);
    EXPECT_EQ(ReadBytes(path), bytes);
}

} // namespace
