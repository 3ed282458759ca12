// The navigation database in one process: identities after a load, the voyage stored
// inactive, files it refuses and leaves alone, dangling references, the automatic save
// with its progress, failed writes, a second instance, a missing directory.
#include "model/navdb/NavDatabase.h"

#include <chrono>
#include <filesystem>
#include <functional>
#include <map>
#include <random>
#include <set>

#include <QImage>

#include <gtest/gtest.h>

#include "model/core/AppSettings.h"
#include "model/core/NavClock.h"
#include "model/navdb/NavDatabaseRecords.h"
#include "model/navdb/NavDatabaseSql.h"
#include "model/objects/NavObjectManager.h"
#include "tests/model/navdb/NavDatabaseTestSupport.h"
#include "platform/core/Text.h"
#include "platform/gui/Dc.h"
#include "tests/support/FileFaults.h"
#include "tests/support/ScriptedMessageBoxes.h"
#include "tests/support/TestEnv.h"

#include <sqlite3.h>

namespace fs = std::filesystem;
using helmora::test::ScriptedMessageBoxes;
using helmora::test::TestDir;
using namespace navdbtest;

namespace {

std::string RefusedText(const std::string& path)
{
    return "The file " + path +
           " is corrupt. You will need to delete this file or restore from a backup before Helmora can run.";
}

class NavDatabaseTest : public navtest::NavFixture {
protected:
    void SetUp() override
    {
        NavFixture::SetUp();
        path = (TestDir() / "navobj.mdb").string();
    }
    void TearDown() override
    {
        CloseNavDatabase();
        UninstallFaultVfs();
        NavFixture::TearDown();
    }

    // A fresh program: the manager made again, with its view, and nothing loaded.
    void Restart() { view = RestartManager(chart); }

    std::unique_ptr<CNavDatabase> Database(int busyTimeoutMs = 3000)
    {
        return std::make_unique<CNavDatabase>(path, NavDatabaseOptions{busyTimeoutMs});
    }

    // A new file opened as start-up opens it, before any object exists.
    std::unique_ptr<CNavDatabase> NewDatabase()
    {
        auto db = Database();
        EXPECT_EQ(db->Load(*g_pNavObjects), NavDbLoad::Created) << db->RefusalReason();
        return db;
    }

    // The dump of the model that a fresh program loads from the file.
    std::string LoadedDump(NavDbLoad expected = NavDbLoad::Loaded)
    {
        Restart();
        auto db = Database();
        EXPECT_EQ(db->Load(*g_pNavObjects), expected) << db->RefusalReason();
        std::string dump = DumpModel(*g_pNavObjects);
        EXPECT_EQ(dump.find("BAD"), std::string::npos) << "a reference that does not point at its object";
        return dump;
    }

    std::string path;
};

// Every file of a directory with its bytes (directories as a mark).
std::map<std::string, std::string> Listing(const fs::path& dir)
{
    std::map<std::string, std::string> out;
    for (const auto& e : fs::directory_iterator(dir))
        out[e.path().filename().string()] = e.is_regular_file() ? ReadBytes(e.path()) : std::string("<dir>");
    return out;
}

} // namespace

TEST_F(NavDatabaseTest, LoadedObjectsKeepTheirIdentitiesAndNewOnesDrawAroundThem)
{
    SetNavClock([] { return NavTime(std::chrono::seconds(0x1234)); });
    g_pSettings->SetValue(AppSetting::OIDSequenceNumber, "10");
    auto db = NewDatabase();
    std::vector<std::uint32_t> stored;
    for (const char* name : {"a", "b", "c"})
        stored.push_back(navtest::Make<CNavMark>(name)->Id());
    ASSERT_EQ(stored, (std::vector<std::uint32_t>{CNavOID::MakeId(11, 0x1234), CNavOID::MakeId(12, 0x1234),
                                                  CNavOID::MakeId(13, 0x1234)}));
    ASSERT_TRUE(db->Save(*g_pNavObjects)) << db->LastSaveError();
    db.reset();

    LoadedDump();
    std::vector<std::uint32_t> loaded;
    for (const CNavObject* o : g_pNavObjects->Objects())
        loaded.push_back(o->Id());
    EXPECT_EQ(loaded, stored) << "stored identities, in creation order";
    // The counter is where it stood before the three were made: its next three values are
    // taken by loaded objects, so the new mark draws past them.
    g_pSettings->SetValue(AppSetting::OIDSequenceNumber, "10");
    auto* fresh = navtest::Make<CNavMark>("new");
    EXPECT_EQ(fresh->Id(), CNavOID::MakeId(14, 0x1234));
    EXPECT_EQ(g_pNavObjects->ObjectCount(), 4u);
}

TEST_F(NavDatabaseTest, TheStoredBoatIsTheOneStartUpFinds)
{
    std::uint32_t boatId = 0;
    {
        auto db = NewDatabase();
        boatId = BuildEveryKind(chart).boat->Id();
        ASSERT_TRUE(db->Save(*g_pNavObjects)) << db->LastSaveError();
    }
    LoadedDump();
    EXPECT_EQ(g_pBoat.load(), nullptr) << "the load makes no boat current";
    const std::size_t count = g_pNavObjects->ObjectCount();
    CNavVesselBase* boat = CreateOrFindBoat();
    ASSERT_NE(boat, nullptr);
    EXPECT_EQ(boat->Id(), boatId);
    EXPECT_EQ(g_pBoat.load(), boat);
    EXPECT_EQ(boat->m_name, "Wanderer");
    EXPECT_EQ(boat->DevicePrecedence().size(), 3u);
    EXPECT_EQ(g_pNavObjects->ObjectCount(), count) << "no second boat";
}

TEST_F(NavDatabaseTest, AnActiveVoyageIsStoredInactiveWhileTheRunningModelKeepsIt)
{
    auto db = NewDatabase();
    EveryKind k = BuildEveryKind(chart);
    k.boat->SetSimulation(true, false);
    k.boat->SetLogging(true);
    const std::string running = DumpActivation(*g_pNavObjects);
    ASSERT_NE(running.find("Harbour run: followed by"), std::string::npos) << running;
    ASSERT_NE(running.find("track live, simulating 1, logging 1, fixes ignored, gates: dead reckoning open, log open, "
                           "track open, arrival open"),
              std::string::npos)
        << running;
    ASSERT_TRUE(db->Save(*g_pNavObjects)) << db->LastSaveError();
    EXPECT_EQ(DumpActivation(*g_pNavObjects), running) << "a save changes nothing of the voyage";

    // A fresh program finds the model as it is once the voyage is stopped: the route in
    // its inactive colour, its mark not linked or blinking, the track not recorded, no
    // value current; the boat with no target, not simulating or logging, every worker's
    // gate shut.
    StopVoyage(k);
    const std::string stopped = DumpModel(*g_pNavObjects);
    db.reset();
    EXPECT_EQ(LoadedDump(), stopped);
    EXPECT_EQ(DumpActivation(*g_pNavObjects), kBoatAtRest);
}

TEST_F(NavDatabaseTest, AFileItCannotReadIsRefusedWithTheMessageAndLeftAsItWas)
{
    {
        auto db = NewDatabase();
        BuildEveryKind(chart);
        ASSERT_TRUE(db->Save(*g_pNavObjects)) << db->LastSaveError();
    }
    const std::string good = ReadBytes(path);
    ASSERT_GT(good.size(), 8u * 4096u);
    std::mt19937 rng(7);
    std::string noise(8192, '\0');
    for (char& c : noise)
        c = char(rng());
    auto damaged = [&](auto change) {
        return [&, change] {
            WriteBytes(path, good);
            change();
        };
    };
    auto sql = [&](std::string statement) { return damaged([&, statement] { RunSql(path, statement); }); };
    struct Case {
        const char* name;
        std::function<void()> make;
        bool newer = false; // intact, only not for this version: told so, never "delete"
    };
    const Case cases[] = {
        {"truncated to half its pages", [&] { WriteBytes(path, good.substr(0, good.size() / 2)); }},
        {"truncated inside its first page", [&] { WriteBytes(path, good.substr(0, 1000)); }},
        {"random bytes", [&] { WriteBytes(path, noise); }},
        {"page headers overwritten",
         [&] {
             std::string bytes = good;
             for (std::size_t page = 1; page < 6; ++page)
                 for (std::size_t i = 0; i < 64; ++i)
                     bytes[page * 4096 + i] = char(rng());
             WriteBytes(path, bytes);
         }},
        {"a newer schema", sql("PRAGMA user_version = 2"), true},
        {"another program's database",
         [&] { RunSql(path, "CREATE TABLE notes (x); INSERT INTO notes VALUES (1)"); }},
        {"our tables with a trigger added", sql("CREATE TRIGGER t AFTER DELETE ON object BEGIN SELECT 1; END")},
        {"a column of the wrong kind", sql("PRAGMA writable_schema = ON; "
                                           "UPDATE sqlite_schema SET sql = replace(sql, 'symbol INTEGER', "
                                           "'symbol TEXT') WHERE name = 'positioned'")},
        {"a class that does not exist", sql("UPDATE object SET class = 'CNavNothing' WHERE seq = 3")},
        {"a class whose parts do not fit it",
         sql("UPDATE object SET class = 'CNavRoute' WHERE id = (SELECT min(id) FROM mark)")},
        {"the type code of another class", sql("UPDATE object SET type = 7 WHERE class = 'CNavMark'")},
        {"a symbol past the strips", sql("UPDATE positioned SET symbol = 99 WHERE id = (SELECT min(id) FROM mark)")},
        {"a colour of more than 24 bits", sql("UPDATE object SET color = 16777216 WHERE seq = 0")},
        {"identity 0", sql("PRAGMA foreign_keys = OFF; PRAGMA ignore_check_constraints = ON; "
                            "UPDATE object SET id = 0 WHERE seq = 0")},
        {"a directory in its place", [&] { fs::create_directory(path); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(path);
        fs::remove(path + "-journal");
        c.make();
        const auto before = Listing(TestDir());
        Restart();
        ScriptedMessageBoxes boxes;
        auto db = Database();
        EXPECT_EQ(db->Load(*g_pNavObjects), NavDbLoad::Refused);
        ASSERT_EQ(boxes.Count(), 1u);
        EXPECT_EQ(boxes.Last().caption, "Error Loading Data");
        EXPECT_EQ(boxes.Last().text, c.newer ? "The file " + path +
                                                   " was written by a newer version of Helmora, which this version "
                                                   "cannot read. Helmora will close, and the file stays as it is."
                                             : RefusedText(path));
        EXPECT_EQ(boxes.Last().type, MB_OK | MB_ICONSTOP);
        EXPECT_EQ(g_pNavObjects->ObjectCount(), 0u) << "nothing of the file is built";
        navtest::Make<CNavMark>("new work");
        EXPECT_FALSE(db->Save(*g_pNavObjects));
        EXPECT_EQ(boxes.Count(), 1u) << "a refused file is not written, and that needs no second message";
        db.reset();
        EXPECT_TRUE(Listing(TestDir()) == before) << "the file, and no other, as it was";
    }
}

TEST_F(NavDatabaseTest, AFileHeldByAnotherProcessIsRefusedAfterTheWait)
{
    {
        auto db = NewDatabase();
        navtest::Make<CNavMark>("a");
        ASSERT_TRUE(db->Save(*g_pNavObjects)) << db->LastSaveError();
    }
    const std::string bytes = ReadBytes(path);
    sqlite3* other = nullptr;
    ASSERT_EQ(sqlite3_open_v2(path.c_str(), &other, SQLITE_OPEN_READWRITE, nullptr), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(other, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr), SQLITE_OK);

    Restart();
    ScriptedMessageBoxes boxes;
    auto db = Database(200);
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(db->Load(*g_pNavObjects), NavDbLoad::Refused);
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(150)) << "it waited for the lock";
    ASSERT_EQ(boxes.Count(), 1u);
    EXPECT_EQ(boxes.Last().caption, "Error Loading Data");
    EXPECT_FALSE(db->Save(*g_pNavObjects));
    sqlite3_exec(other, "ROLLBACK", nullptr, nullptr, nullptr);
    sqlite3_close_v2(other);
    db.reset();
    EXPECT_EQ(ReadBytes(path), bytes);
    EXPECT_EQ(LoadedDump().find("[a]") != std::string::npos, true) << "the file loads once it is free";
}

TEST_F(NavDatabaseTest, AReferenceToAMissingObjectIsDroppedWithOneWarningAndTheRestLoads)
{
    std::uint32_t shared = 0, activeRoute = 0, loop = 0, track = 0;
    std::size_t count = 0;
    {
        auto db = NewDatabase();
        EveryKind k = BuildEveryKind(chart);
        shared = k.shared->Id();
        activeRoute = k.active->Id();
        loop = k.loop->Id();
        track = k.finished->Id();
        count = g_pNavObjects->ObjectCount();
        ASSERT_TRUE(db->Save(*g_pNavObjects)) << db->LastSaveError();
    }
    // Another tool, without foreign keys, takes the shared mark out and points a track at
    // a boat that is not there: three references name nothing (the mark in two routes,
    // the boat of the track).
    RunSql(path, pf::Format("PRAGMA foreign_keys = OFF; DELETE FROM mark_owner WHERE mark = %u; "
                            "DELETE FROM mark WHERE id = %u; DELETE FROM positioned WHERE id = %u; "
                            "DELETE FROM object WHERE id = %u; UPDATE track SET boat = 4242 WHERE id = %u",
                            shared, shared, shared, shared, track));
    Restart();
    ScriptedMessageBoxes boxes;
    auto db = Database();
    ASSERT_EQ(db->Load(*g_pNavObjects), NavDbLoad::Loaded) << db->RefusalReason();
    ASSERT_EQ(boxes.Count(), 1u);
    EXPECT_EQ(boxes.Last().caption, "Error Loading Data");
    EXPECT_EQ(boxes.Last().text,
              pf::Format("The file %s held 3 references to objects that it does not contain. They were left out; "
                         "everything else was loaded.",
                         path.c_str()));
    EXPECT_EQ(boxes.Last().type, MB_OK | MB_ICONEXCLAMATION);
    EXPECT_EQ(g_pNavObjects->ObjectCount(), count - 1);
    auto* a = dynamic_cast<CNavRoute*>(g_pNavObjects->FindObject(activeRoute));
    auto* l = dynamic_cast<CNavRoute*>(g_pNavObjects->FindObject(loop));
    auto* t = dynamic_cast<CNavTrack*>(g_pNavObjects->FindObject(track));
    ASSERT_TRUE(a && l && t);
    EXPECT_EQ(a->MarkCount(), 3);
    EXPECT_EQ(a->m_legs.size(), 3u);
    ASSERT_EQ(l->MarkCount(), 3);
    EXPECT_EQ(l->MarkAt(0), l->MarkAt(2)) << "the loop still ends where it starts";
    EXPECT_EQ(t->m_boat.m_id, 0u);
    EXPECT_EQ(DumpModel(*g_pNavObjects).find("BAD"), std::string::npos);

    // The program goes on; its next save is whole again and loads without a word.
    ASSERT_TRUE(db->Save(*g_pNavObjects)) << db->LastSaveError();
    const std::string dump = DumpModel(*g_pNavObjects);
    db.reset();
    EXPECT_EQ(LoadedDump(), dump);
    EXPECT_EQ(boxes.Count(), 1u);
}

TEST_F(NavDatabaseTest, TheAutomaticSaveWritesTheModelAndStepsItsProgressOncePerObject)
{
    g_pSettings->SetValue(AppSetting::LoadSaveDirectory, TestDir().string() + "/");
    LoadNavDatabase();
    ASSERT_NE(g_pNavDatabase, nullptr);
    EXPECT_EQ(g_pNavDatabase->Path(), path);
    EveryKind k = BuildEveryKind(chart);
    StopVoyage(k);

    struct Progress : INavSaveProgress {
        explicit Progress(int& n) : steps(n) {}
        void Step() override { ++steps; }
        int& steps;
    };
    int steps = 0;
    bool saved = false;
    NavObjectManagerHooks hooks;
    hooks.saveState = [&] { saved = SaveNavDatabase(); };
    hooks.openSaveProgress = [&](const NavSaveProgressSetup&) { return std::make_unique<Progress>(steps); };
    SetNavObjectManagerHooks(hooks);
    g_pNavObjects->AutosaveIfDue(g_pNavObjects->m_lastSave +
                                 std::chrono::seconds(g_pNavObjects->m_autosaveInterval + 1));
    EXPECT_TRUE(saved);
    EXPECT_EQ(steps, int(g_pNavObjects->ObjectCount()));

    const std::string dump = DumpModel(*g_pNavObjects);
    CloseNavDatabase();
    SetNavObjectManagerHooks({});
    EXPECT_EQ(LoadedDump(), dump);
}

// A save whose n-th write fails, for every n of it: the failure is reported and the file
// still holds the save before, whole; once no write fails, the new model is there.
TEST_F(NavDatabaseTest, AWriteThatFailsAnywhereIsReportedAndTheFileKeepsThePreviousSave)
{
    InstallFaultVfs();
    {
        auto db = NewDatabase();
        EveryKind k = BuildEveryKind(chart);
        StopVoyage(k);
        ASSERT_TRUE(db->Save(*g_pNavObjects)) << db->LastSaveError();
    }
    const std::string old = LoadedDump();
    std::string changed;
    bool done = false;
    for (int n = 1; n < 1000 && !done; ++n) {
        SCOPED_TRACE(pf::Format("write %d fails", n));
        Restart();
        auto db = Database();
        ASSERT_EQ(db->Load(*g_pNavObjects), NavDbLoad::Loaded) << db->RefusalReason();
        ASSERT_EQ(DumpModel(*g_pNavObjects), old);
        ChangeTheModel();
        ScriptedMessageBoxes boxes;
        ArmFault(n, Fault::Fail);
        done = db->Save(*g_pNavObjects);
        ArmFault(0);
        if (done) {
            EXPECT_EQ(boxes.Count(), 0u);
            changed = DumpModel(*g_pNavObjects);
        } else {
            // A write that fails says the disk is full, a truncation an input/output error.
            ASSERT_EQ(boxes.Count(), 1u);
            EXPECT_EQ(boxes.Last().caption, "Save Failure");
            EXPECT_EQ(boxes.Last().type, MB_RETRYCANCEL | MB_ICONWARNING);
            const std::string full = "Helmora could not save the routes, marks and other navigation objects to " +
                                     path + " (the disk is full). ";
            const std::string disk = "Helmora could not save the routes, marks and other navigation objects to " +
                                     path + " (an input/output error of the disk). ";
            const std::string rest = "None of the changes made to them in this run were saved. The file still "
                                     "holds what was saved before.\nPress <Retry> to try again or <Cancel> to go "
                                     "on without saving.";
            EXPECT_TRUE(boxes.Last().text == full + rest || boxes.Last().text == disk + rest) << boxes.Last().text;
        }
    }
    ASSERT_TRUE(done);
    EXPECT_EQ(LoadedDump(), changed);
    EXPECT_NE(changed, old);
}

// The box of a failed save offers Retry: once the disk has room again (the fault gone),
// Retry saves everything, and the box then names the time of that save for a later
// failure.
TEST_F(NavDatabaseTest, RetryAfterAFailedSaveWritesEverything)
{
    InstallFaultVfs();
    auto db = NewDatabase();
    navtest::Make<CNavMark>("first");
    ASSERT_TRUE(db->Save(*g_pNavObjects)) << db->LastSaveError();
    navtest::Make<CNavMark>("second");
    ScriptedMessageBoxes boxes;
    boxes.SetResponder([](const helmora::test::RecordedMessageBox&) {
        ArmFault(0); // room again
        return IDRETRY;
    });
    ArmFault(1, Fault::Fail);
    EXPECT_TRUE(db->Save(*g_pNavObjects));
    ASSERT_EQ(boxes.Count(), 1u);
    EXPECT_NE(boxes.Last().text.find("(the disk is full). The changes made since the last save at "),
              std::string::npos)
        << boxes.Last().text;
    const std::string dump = DumpModel(*g_pNavObjects);
    db.reset();
    EXPECT_EQ(LoadedDump(), dump);
    EXPECT_NE(dump.find("[second]"), std::string::npos);
}

TEST_F(NavDatabaseTest, AMissingDirectoryIsMadeWithTheFileAndAnImpossibleOneIsReportedAtTheSave)
{
    g_pSettings->SetValue(AppSetting::LoadSaveDirectory, (TestDir() / "new/place/").string());
    LoadNavDatabase();
    EXPECT_TRUE(fs::is_regular_file(TestDir() / "new/place/navobj.mdb"));
    navtest::Make<CNavMark>("a");
    EXPECT_TRUE(SaveNavDatabase());
    CloseNavDatabase();

    Restart();
    g_pSettings->SetValue(AppSetting::LoadSaveDirectory, (helmora::test::FileWhereDirectoryExpected() / "").string());
    ScriptedMessageBoxes boxes;
    LoadNavDatabase();
    EXPECT_EQ(boxes.Count(), 0u) << "nothing to lose: the program starts";
    navtest::Make<CNavMark>("b");
    EXPECT_FALSE(SaveNavDatabase());
    ASSERT_EQ(boxes.Count(), 1u);
    EXPECT_NE(boxes.Last().text.find("navobj.mdb"), std::string::npos) << boxes.Last().text;
}

namespace {

// The leaf pages of every table and index of a file, from SQLite's dbstat table.
std::vector<std::pair<std::string, std::int64_t>> LeafPages(const std::string& path)
{
    std::vector<std::pair<std::string, std::int64_t>> pages;
    sqlite3* h = nullptr;
    sqlite3_stmt* s = nullptr;
    if (sqlite3_open_v2(path.c_str(), &h, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK &&
        sqlite3_prepare_v2(h, "SELECT name, pageno FROM dbstat WHERE pagetype = 'leaf' ORDER BY pageno", -1, &s,
                           nullptr) == SQLITE_OK)
        while (sqlite3_step(s) == SQLITE_ROW)
            pages.emplace_back(reinterpret_cast<const char*>(sqlite3_column_text(s, 0)), sqlite3_column_int64(s, 1));
    sqlite3_finalize(s);
    sqlite3_close_v2(h);
    return pages;
}

} // namespace

// A bit flipped inside the cells of any table or index (SQLite keeps no checksums, so
// such damage reaches the reader) either refuses the file, left as it was, or loads a
// model that is whole and that the next save writes. A damaged index that the load let
// through would instead fail every save of the run.
TEST_F(NavDatabaseTest, AFlippedBitInAnyTableOrIndexRefusesTheFileOrLoadsOneThatSaves)
{
    {
        auto db = NewDatabase();
        BuildEveryKind(chart);
        ASSERT_TRUE(db->Save(*g_pNavObjects)) << db->LastSaveError();
    }
    const std::string good = ReadBytes(path);
    const auto pages = LeafPages(path);
    ASSERT_GT(pages.size(), 10u) << "dbstat is not available";
    std::set<std::string> trees;
    int refused = 0;
    int loaded = 0;
    for (const auto& [tree, page] : pages) {
        if (!trees.insert(tree).second)
            continue; // one leaf of each table and index
        for (std::size_t fromEnd : {3u, 11u, 29u, 61u, 130u, 260u}) {
            const std::size_t at = std::size_t(page) * 4096 - fromEnd;
            for (int bit : {0, 6}) {
                SCOPED_TRACE(pf::Format("%s, page %lld, byte %zu, bit %d", tree.c_str(), (long long)page, at, bit));
                std::string bytes = good;
                bytes[at] = char(bytes[at] ^ (1 << bit));
                fs::remove(path + "-journal");
                WriteBytes(path, bytes);
                Restart();
                ScriptedMessageBoxes boxes;
                auto db = Database();
                if (db->Load(*g_pNavObjects) == NavDbLoad::Refused) {
                    ++refused;
                    EXPECT_EQ(boxes.Last().text, RefusedText(path));
                    db.reset();
                    EXPECT_EQ(ReadBytes(path), bytes);
                    continue;
                }
                ++loaded;
                EXPECT_EQ(DumpModel(*g_pNavObjects).find("BAD"), std::string::npos);
                g_pNavObjects->UpdateAllForView(view);
                navtest::Make<CNavMark>("after the load");
                EXPECT_TRUE(db->Save(*g_pNavObjects)) << db->LastSaveError();
            }
        }
    }
    EXPECT_GT(trees.count("member_mark"), 0u);
    EXPECT_GT(refused, 0);
    EXPECT_GT(loaded, 0);
}

// Coordinates and label offsets damaged far out of range load in range, so that no pixel
// computed from them overflows when the model is drawn and hit-tested.
TEST_F(NavDatabaseTest, ValuesFarOutOfRangeLoadInRangeAndDraw)
{
    {
        auto db = NewDatabase();
        BuildEveryKind(chart);
        ASSERT_TRUE(db->Save(*g_pNavObjects)) << db->LastSaveError();
    }
    RunSql(path, "UPDATE positioned SET latitude = 4.7e154, longitude = -1.2e300 WHERE id = (SELECT min(id) FROM mark);"
                 "UPDATE positioned SET latitude = -95, longitude = 190 WHERE id = (SELECT max(id) FROM mark);"
                 "UPDATE track_point SET latitude = -3e200, longitude = 5e200 WHERE seq = 0;"
                 "UPDATE positioned SET name_dx = 2147483647, name_dy = -2147483648, desc_dx = -2147483648, "
                 "desc_dy = 2147483647, label_flags = 3;"
                 "UPDATE circle SET radius_km = 1e300");
    LoadedDump();
    g_pNavObjects->UpdateAllForView(view);
    QImage image(400, 300, QImage::Format_RGB32);
    image.fill(Qt::white);
    pf::Dc dc(image);
    g_pNavObjects->DrawAll(view, dc, {0, 0, 400, 300});
    for (int x = 0; x < 400; x += 9)
        for (int y = 0; y < 300; y += 9) {
            int part = 0;
            g_pNavObjects->ObjectAt(view, {x, y});
            g_pNavObjects->DragTargetAt(view, {x, y}, part);
            g_pNavObjects->CircleRimAt(view, {x, y});
        }
    int positions = 0;
    for (const CNavObject* o : g_pNavObjects->Objects()) {
        std::vector<LatLon> at;
        if (const auto* p = dynamic_cast<const CNavMarkBase*>(o))
            at = {p->GetPosition(), p->GetPrevPosition()};
        if (const auto* t = dynamic_cast<const CNavTrack*>(o))
            for (const TrackPoint& point : t->Points())
                at.push_back(point.position);
        for (const LatLon& p : at) {
            if (p.IsUndefined())
                continue;
            ++positions;
            EXPECT_LE(std::fabs(p.latitude), 90.0) << o->m_name;
            EXPECT_LE(std::fabs(p.longitude), 180.0) << o->m_name;
        }
    }
    EXPECT_GT(positions, 10);
    bool wrapped = false;
    for (const CNavObject* o : g_pNavObjects->Objects())
        if (const auto* p = dynamic_cast<const CNavMarkBase*>(o))
            wrapped = wrapped || p->GetPosition() == LatLon(-90, -170);
    EXPECT_TRUE(wrapped) << "-95 and 190 read as -90 and 170 E";
    for (const CNavObject* o : g_pNavObjects->Objects())
        if (const auto* p = dynamic_cast<const CNavMarkBase*>(o)) {
            SCOPED_TRACE(o->m_name);
            EXPECT_LE(std::abs(p->m_nameOffset.x), 32767);
            EXPECT_LE(std::abs(p->m_nameOffset.y), 32767);
            EXPECT_LE(std::abs(p->m_descOffset.x), 32767);
            EXPECT_LE(std::abs(p->m_descOffset.y), 32767);
        }
}

// The warning names what was found, in the singular for one reference.
TEST(NavDatabaseLeftOut, TheWarningCountsEachKindOfReferenceLeftOut)
{
    struct Case {
        int missing, disagreeing;
        const char* text;
    };
    const Case cases[] = {
        {1, 0, "The file /d/navobj.mdb held 1 reference to an object that it does not contain. It was left out; "
               "everything else was loaded."},
        {2, 0, "The file /d/navobj.mdb held 2 references to objects that it does not contain. They were left out; "
               "everything else was loaded."},
        {0, 1, "The file /d/navobj.mdb held 1 reference that did not agree with the object it names. It was left "
               "out; everything else was loaded."},
        {0, 2, "The file /d/navobj.mdb held 2 references that did not agree with the objects they name. They were "
               "left out; everything else was loaded."},
        {1, 1, "The file /d/navobj.mdb held 1 reference to an object that it does not contain and 1 reference that "
               "did not agree with the object it names. They were left out; everything else was loaded."},
        {3, 12, "The file /d/navobj.mdb held 3 references to objects that it does not contain and 12 references "
                "that did not agree with the objects they name. They were left out; everything else was loaded."},
        {0, 0, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(pf::Format("%d missing, %d disagreeing", c.missing, c.disagreeing));
        EXPECT_EQ(navdb::LeftOutReferencesText("/d/navobj.mdb", {c.missing, c.disagreeing}), c.text);
    }
}

// A file whose two sides of an ownership disagree, made by hand from a saved model with
// one statement (the foreign keys stay whole): the collections' member rows decide, the
// other side follows them, each disagreement is one reference left out, and the model
// ends cleanly (AddressSanitizer watches the teardown of every case). The result saves
// and loads again as it is.
TEST_F(NavDatabaseTest, OwnershipRowsThatDisagreeFollowTheMemberRows)
{
    std::uint32_t boat = 0, active = 0, loop = 0, shared = 0, boundary = 0, line = 0, anchored = 0;
    std::uint32_t second = 0, firstEnd = 0, firstLineEnd = 0;
    std::size_t count = 0;
    {
        auto db = NewDatabase();
        EveryKind k = BuildEveryKind(chart);
        boat = k.boat->Id();
        active = k.active->Id();
        loop = k.loop->Id();
        shared = k.shared->Id();
        boundary = k.boundary->Id();
        line = k.line->Id();
        anchored = k.anchored->Id();
        second = k.active->MarkAt(1)->Id();
        firstEnd = k.boundary->MarkAt(0)->Id();
        firstLineEnd = k.line->MarkAt(0)->Id();
        count = g_pNavObjects->ObjectCount();
        ASSERT_TRUE(db->Save(*g_pNavObjects)) << db->LastSaveError();
    }
    const std::string saved = ReadBytes(path);
    auto find = [](std::uint32_t id) { return g_pNavObjects->FindObject(id); };
    auto collection = [&](std::uint32_t id) { return dynamic_cast<CNavCollectionBase*>(find(id)); };

    struct Case {
        const char* name;
        std::string sql;
        const char* found; // what the warning says the file held
        std::function<void()> check;
    };
    const char* const kOne = "1 reference that did not agree with the object it names. It was";
    const Case cases[] = {
        {"the three member rows of a boundary removed",
         pf::Format("DELETE FROM member WHERE collection = %u", boundary),
         "3 references that did not agree with the objects they name. They were",
         [&] {
             auto* end = dynamic_cast<CNavBoundaryMark*>(find(firstEnd));
             ASSERT_TRUE(end);
             EXPECT_EQ(end->m_boundary.m_pObject, nullptr);
             EXPECT_EQ(collection(boundary)->MarkCount(), 0);
         }},
        {"a member row of a route removed",
         pf::Format("DELETE FROM member WHERE collection = %u AND seq = 1", active), kOne,
         [&] {
             auto* mark = dynamic_cast<CNavMark*>(find(second));
             ASSERT_TRUE(mark) << "the mark stays, with no route";
             EXPECT_EQ(mark->OwnerCount(), 0);
             EXPECT_EQ(collection(active)->MarkCount(), 3);
         }},
        {"a member row of a boundary removed",
         pf::Format("DELETE FROM member WHERE collection = %u AND seq = 0", boundary), kOne,
         [&] {
             auto* end = dynamic_cast<CNavBoundaryMark*>(find(firstEnd));
             ASSERT_TRUE(end);
             EXPECT_EQ(end->m_boundary.m_pObject, nullptr);
             EXPECT_FALSE(collection(boundary)->Contains(end));
         }},
        {"a member row of a range/bearing line removed",
         pf::Format("DELETE FROM member WHERE collection = %u AND seq = 0", line), kOne,
         [&] {
             auto* end = dynamic_cast<CNavRangeBearingMark*>(find(firstLineEnd));
             ASSERT_TRUE(end);
             EXPECT_EQ(end->m_line.m_pObject, nullptr);
             EXPECT_EQ(collection(line)->MarkCount(), 1);
         }},
        {"an owner row of a mark removed",
         pf::Format("DELETE FROM mark_owner WHERE mark = %u AND owner = %u", shared, loop), kOne,
         [&] {
             auto* mark = dynamic_cast<CNavMark*>(find(shared));
             ASSERT_TRUE(mark);
             EXPECT_TRUE(mark->IsOwnedBy(find(loop))) << "the loop still lists it, so it is still the loop's";
             EXPECT_TRUE(mark->IsOwnedBy(find(active)));
             EXPECT_EQ(mark->OwnerCount(), 2);
         }},
        {"a route listing the boat",
         pf::Format("INSERT INTO member VALUES (%u, 99, %u, -1.0, -1.0)", active, boat), kOne,
         [&] {
             EXPECT_EQ(collection(active)->MarkCount(), 4);
             EXPECT_FALSE(collection(active)->Contains(dynamic_cast<CNavMarkBase*>(find(boat))));
         }},
        {"an anchored line that no longer lists the boat",
         pf::Format("DELETE FROM member WHERE collection = %u AND mark = %u", anchored, boat), kOne,
         [&] {
             auto* b = dynamic_cast<CNavBoat*>(find(boat));
             ASSERT_TRUE(b);
             EXPECT_TRUE(b->AnchoredLineIds().empty());
             EXPECT_NE(find(anchored), nullptr);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove(path + "-journal");
        WriteBytes(path, saved);
        RunSql(path, c.sql);
        Restart();
        ScriptedMessageBoxes boxes;
        auto db = Database();
        ASSERT_EQ(db->Load(*g_pNavObjects), NavDbLoad::Loaded) << db->RefusalReason();
        ASSERT_EQ(boxes.Count(), 1u);
        EXPECT_EQ(boxes.Last().text,
                  pf::Format("The file %s held %s left out; everything else was loaded.", path.c_str(), c.found));
        EXPECT_EQ(g_pNavObjects->ObjectCount(), count);
        EXPECT_EQ(DumpModel(*g_pNavObjects).find("BAD"), std::string::npos);
        c.check();
        g_pNavObjects->UpdateAllForView(view);
        ASSERT_TRUE(db->Save(*g_pNavObjects)) << db->LastSaveError();
        const std::string dump = DumpModel(*g_pNavObjects);
        db.reset();
        EXPECT_EQ(LoadedDump(), dump);
        EXPECT_EQ(boxes.Count(), 1u) << "the second load is without a word";
    }
}
