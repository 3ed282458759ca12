// The navigation database across processes: every field back in a second process, a save
// killed right after each one of its writes, start-up on a file it cannot read, and a
// second instance while the first runs. The second process is this test program, running
// one child test (which skips itself unless the parent gave it its directory).
#include "model/navdb/NavDatabase.h"

#include <algorithm>
#include <atomic>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <chrono>
#include <string>
#include <memory>
#include <thread>
#include <utility>
#include <vector>

#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "model/core/AppSettings.h"
#include "model/objects/NavObjectManager.h"
#include "tests/model/navdb/NavDatabaseTestSupport.h"
#include "tests/model/support/SelfRun.h"
#include "tests/support/ScriptedMessageBoxes.h"
#include "tests/support/TestEnv.h"

namespace fs = std::filesystem;
using helmora::test::ChildPassed;
using helmora::test::RunTestInChild;
using helmora::test::ScriptedMessageBoxes;
using helmora::test::TestDir;
using namespace navdbtest;

namespace {

constexpr const char* kDirEnv = "HELMORA_NAVDB_CHILD_DIR";
constexpr const char* kKillEnv = "HELMORA_NAVDB_KILL_AFTER";
constexpr const char* kEarlierSavesEnv = "HELMORA_NAVDB_EARLIER_SAVES";

class NavDatabaseProcesses : public navtest::NavFixture {
protected:
    void SetUp() override
    {
        NavFixture::SetUp();
        path = (TestDir() / "navobj.mdb").string();
    }
    void Restart() { view = RestartManager(chart); }
    // The dump of what a fresh program loads from the file, which must load cleanly.
    std::string LoadedDump(const fs::path& file)
    {
        Restart();
        ScriptedMessageBoxes boxes;
        CNavDatabase db(file.string());
        EXPECT_EQ(db.Load(*g_pNavObjects), NavDbLoad::Loaded) << db.RefusalReason();
        EXPECT_EQ(boxes.Count(), 0u);
        return DumpModel(*g_pNavObjects);
    }

    std::string path;
};

// The children: the parent's directory, or a skip.
class NavDatabaseChild : public navtest::NavFixture {
protected:
    void SetUp() override
    {
        const char* dir = std::getenv(kDirEnv);
        if (!dir)
            GTEST_SKIP() << "runs as the child of a NavDatabaseProcesses test";
        NavFixture::SetUp();
        this->dir = dir;
    }
    void TearDown() override
    {
        if (dir.empty())
            return;
        UninstallFaultVfs();
        NavFixture::TearDown();
    }
    fs::path dir;
};

} // namespace

TEST_F(NavDatabaseProcesses, EveryFieldComesBackInASecondProcess)
{
    CNavDatabase db(path);
    ASSERT_EQ(db.Load(*g_pNavObjects), NavDbLoad::Created);
    EveryKind k = BuildEveryKind(chart);
    ASSERT_TRUE(db.Save(*g_pNavObjects)) << db.LastSaveError();
    db.Close();
    // The second process finds the voyage stopped (it is stored inactive).
    StopVoyage(k);
    WriteBytes(TestDir() / "expected.txt", DumpModel(*g_pNavObjects));
    const auto r = RunTestInChild("NavDatabaseChild.LoadsWhatTheFirstProcessSaved", {{kDirEnv, TestDir().string()}});
    EXPECT_TRUE(ChildPassed(r, "NavDatabaseChild.LoadsWhatTheFirstProcessSaved"));
}

TEST_F(NavDatabaseChild, LoadsWhatTheFirstProcessSaved)
{
    ScriptedMessageBoxes boxes;
    CNavDatabase db((dir / "navobj.mdb").string());
    ASSERT_EQ(db.Load(*g_pNavObjects), NavDbLoad::Loaded) << db.RefusalReason();
    EXPECT_EQ(boxes.Count(), 0u);
    const std::string loaded = DumpModel(*g_pNavObjects);
    EXPECT_EQ(loaded, ReadBytes(dir / "expected.txt"));
    EXPECT_EQ(loaded.find("BAD"), std::string::npos);
    EXPECT_EQ(DumpActivation(*g_pNavObjects), kBoatAtRest);
}

// For every write of one save (journal and file alike), a process killed right after it
// leaves a file that opens and holds the model before the save or after it, never a mix;
// and once the commit was written, the save stays. Both for the first save after the
// load and for a later one, which finds the journal of the save before.
TEST_F(NavDatabaseProcesses, ASaveKilledAfterAnyOfItsWritesLeavesTheOldOrTheNewModel)
{
    {
        CNavDatabase db(path);
        ASSERT_EQ(db.Load(*g_pNavObjects), NavDbLoad::Created);
        BuildEveryKind(chart);
        ASSERT_TRUE(db.Save(*g_pNavObjects)) << db.LastSaveError();
    }
    const std::string before = ReadBytes(path);
    const std::string oldModel = LoadedDump(path);
    const fs::path work = TestDir() / "work";
    fs::create_directory(work);
    const fs::path file = work / "navobj.mdb";
    for (int earlierSaves : {0, 1}) {
        SCOPED_TRACE(std::to_string(earlierSaves) + " saves before on the same connection");
        auto runChild = [&](int killAfter) {
            Restart(); // this process lets the file go
            fs::remove(work / "navobj.mdb-journal");
            WriteBytes(file, before);
            return RunTestInChild("NavDatabaseChild.ChangesAndSavesTheModel",
                                  {{kDirEnv, work.string()},
                                   {kKillEnv, std::to_string(killAfter)},
                                   {kEarlierSavesEnv, std::to_string(earlierSaves)}});
        };

        const auto whole = runChild(0);
        ASSERT_TRUE(ChildPassed(whole, "NavDatabaseChild.ChangesAndSavesTheModel"));
        const auto at = whole.out.find("writes: ");
        ASSERT_NE(at, std::string::npos) << whole.out;
        const int writes = std::atoi(whole.out.c_str() + at + 8);
        ASSERT_GT(writes, 10);
        const std::string newModel = LoadedDump(file);
        ASSERT_NE(newModel, oldModel);

        int firstNew = 0;
        for (int n = 1; n <= writes; ++n) {
            SCOPED_TRACE("killed after write " + std::to_string(n) + " of " + std::to_string(writes));
            const auto r = runChild(n);
            ASSERT_EQ(r.signal, SIGKILL) << r.out << r.err;
            const std::string loaded = LoadedDump(file);
            EXPECT_EQ(loaded.find("BAD"), std::string::npos);
            if (loaded == newModel) {
                if (firstNew == 0)
                    firstNew = n;
            } else {
                EXPECT_TRUE(loaded == oldModel) << "neither the old model nor the new one";
                EXPECT_EQ(firstNew, 0) << "an old model after the save had committed";
            }
        }
        EXPECT_EQ(firstNew, writes) << "the save commits with its last write, not before";
    }
}

TEST_F(NavDatabaseChild, ChangesAndSavesTheModel)
{
    const char* kill = std::getenv(kKillEnv);
    ASSERT_NE(kill, nullptr);
    InstallFaultVfs();
    CNavDatabase db((dir / "navobj.mdb").string());
    ASSERT_EQ(db.Load(*g_pNavObjects), NavDbLoad::Loaded) << db.RefusalReason();
    const char* earlier = std::getenv(kEarlierSavesEnv);
    for (int i = 0; earlier && i < std::atoi(earlier); ++i)
        ASSERT_TRUE(db.Save(*g_pNavObjects)) << db.LastSaveError(); // the loaded model again
    ChangeTheModel();
    ArmFault(std::atoi(kill), Fault::Kill);
    ASSERT_TRUE(db.Save(*g_pNavObjects)) << db.LastSaveError();
    std::printf("writes: %d\n", WritesCounted());
    ArmFault(0);
}

TEST_F(NavDatabaseProcesses, StartUpEndsOnAFileItCannotReadAndWritesNothing)
{
    std::mt19937 rng(11);
    std::string noise(5000, '\0');
    for (char& c : noise)
        c = char(rng());
    WriteBytes(path, noise);
    const auto r = RunTestInChild("NavDatabaseChild.StartsUp", {{kDirEnv, TestDir().string()}});
    EXPECT_EQ(r.exitCode, 1) << r.out << r.err;
    EXPECT_NE(r.err.find("Error Loading Data"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find(path), std::string::npos) << r.err;
    EXPECT_EQ(ReadBytes(path), noise);
    EXPECT_FALSE(fs::exists(path + "-journal"));
}

TEST_F(NavDatabaseChild, StartsUp)
{
    g_pSettings->SetValue(AppSetting::LoadSaveDirectory, dir.string() + "/");
    LoadNavDatabase();
    ADD_FAILURE() << "start-up went on past a file it could not read";
    CloseNavDatabase();
}

// The running program keeps its file locked: a second instance cannot read it (and so
// never saves over it), while the first goes on saving.
TEST_F(NavDatabaseProcesses, ASecondInstanceIsRefusedTheFileWhileTheFirstRuns)
{
    CNavDatabase db(path);
    ASSERT_EQ(db.Load(*g_pNavObjects), NavDbLoad::Created);
    navtest::Make<CNavMark>("first");
    ASSERT_TRUE(db.Save(*g_pNavObjects)) << db.LastSaveError();
    // Only stat here: a file of this process opened and closed on it would drop the
    // process's locks on it (POSIX locks belong to the process).
    const auto size = fs::file_size(path);
    const auto written = fs::last_write_time(path);
    const auto r = RunTestInChild("NavDatabaseChild.IsRefusedTheHeldFile", {{kDirEnv, TestDir().string()}});
    EXPECT_TRUE(ChildPassed(r, "NavDatabaseChild.IsRefusedTheHeldFile"));
    EXPECT_EQ(fs::file_size(path), size);
    EXPECT_EQ(fs::last_write_time(path), written);
    navtest::Make<CNavMark>("second");
    EXPECT_TRUE(db.Save(*g_pNavObjects)) << db.LastSaveError();
    db.Close();
    const std::string loaded = LoadedDump(path);
    EXPECT_NE(loaded.find("[first]"), std::string::npos);
    EXPECT_NE(loaded.find("[second]"), std::string::npos);
}

TEST_F(NavDatabaseChild, IsRefusedTheHeldFile)
{
    ScriptedMessageBoxes boxes;
    CNavDatabase db((dir / "navobj.mdb").string(), NavDatabaseOptions{200});
    EXPECT_EQ(db.Load(*g_pNavObjects), NavDbLoad::Refused);
    ASSERT_EQ(boxes.Count(), 1u);
    EXPECT_EQ(boxes.Last().caption, "Error Loading Data");
    EXPECT_NE(boxes.Last().text.find("is in use by another running copy of Helmora"), std::string::npos)
        << boxes.Last().text;
    EXPECT_EQ(boxes.Last().text.find("delete"), std::string::npos) << "never the advice to delete it";
    navtest::Make<CNavMark>("would overwrite");
    EXPECT_FALSE(db.Save(*g_pNavObjects));
}

// Two copies started at once on a data folder without the file: one makes it and runs,
// the other is told that the file is in use by another running copy, never that it is
// corrupt, and makes nothing.
TEST_F(NavDatabaseProcesses, TwoStartedAtOnceOneRunsAndTheOtherIsToldTheFileIsInUse)
{
    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        const fs::path dir = TestDir() / ("round" + std::to_string(round));
        fs::create_directories(dir);
        helmora::test::ProcessResult a, b;
        std::thread first([&] { a = RunTestInChild("NavDatabaseChild.StartsAndHolds", {{kDirEnv, dir.string()}}); });
        std::thread second([&] { b = RunTestInChild("NavDatabaseChild.StartsAndHolds", {{kDirEnv, dir.string()}}); });
        first.join();
        second.join();
        ASSERT_TRUE(ChildPassed(a, "NavDatabaseChild.StartsAndHolds"));
        ASSERT_TRUE(ChildPassed(b, "NavDatabaseChild.StartsAndHolds"));
        const std::string both = a.out + b.out;
        EXPECT_NE(both.find("LOAD created"), std::string::npos) << both;
        EXPECT_NE(both.find("LOAD refused in use"), std::string::npos) << both;
        EXPECT_EQ(both.find("corrupt"), std::string::npos) << both;
    }
}

TEST_F(NavDatabaseChild, StartsAndHolds)
{
    ScriptedMessageBoxes boxes;
    CNavDatabase db((dir / "navobj.mdb").string(), NavDatabaseOptions{300});
    const NavDbLoad load = db.Load(*g_pNavObjects);
    if (load == NavDbLoad::Created) {
        std::printf("LOAD created\n");
        std::fflush(stdout);
        // Held until the other copy has been refused (or long enough for it to try).
        for (int i = 0; i < 200 && !fs::exists(dir / "refused"); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
    } else {
        ASSERT_EQ(load, NavDbLoad::Refused);
        ASSERT_EQ(boxes.Count(), 1u);
        const bool inUse = boxes.Last().text.find("is in use by another running copy") != std::string::npos;
        std::printf("LOAD refused %s\n", inUse ? "in use" : boxes.Last().text.c_str());
        WriteBytes(dir / "refused", "");
    }
    EXPECT_EQ(load == NavDbLoad::Created ? 0u : 1u, boxes.Count());
}

namespace {

// What a copy released at the starting line reports of its load.
enum RaceOutcome : char { kRaceCreated = 'C', kRaceInUse = 'U', kRaceOther = 'X' };

// A pipe whose ends close with it.
struct RacePipe {
    int read = -1;
    int write = -1;
    RacePipe()
    {
        int fd[2];
        if (::pipe(fd) == 0) {
            read = fd[0];
            write = fd[1];
        }
    }
    ~RacePipe()
    {
        CloseRead();
        CloseWrite();
    }
    RacePipe(const RacePipe&) = delete;
    RacePipe& operator=(const RacePipe&) = delete;
    void CloseRead()
    {
        if (read >= 0)
            ::close(std::exchange(read, -1));
    }
    void CloseWrite()
    {
        if (write >= 0)
            ::close(std::exchange(write, -1));
    }
};

// The starting line, in memory the two forked copies share: each counts itself in and
// spins until the parent gives the start, so that they leave within microseconds of each
// other (a pipe's end of file wakes its readers one after the other, often milliseconds
// apart, and so does a start line shared by more copies than the machine has idle cores).
struct StartingLine {
    std::atomic<int> ready{0};
    std::atomic<bool> go{false};
};
static_assert(std::atomic<int>::is_always_lock_free && std::atomic<bool>::is_always_lock_free);

// One copy's start in a forked child: waits at the starting line, loads, reports, and,
// when it made the file, holds it until the parent lets it go. Never returns.
[[noreturn]] void RunRacingCopy(const std::string& path, StartingLine& line, int report, int hold, int busyMs)
{
    ScriptedMessageBoxes boxes;
    line.ready.fetch_add(1);
    while (!line.go.load(std::memory_order_acquire)) {
    }
    char outcome = kRaceOther;
    {
        CNavDatabase db(path, NavDatabaseOptions{busyMs});
        const NavDbLoad load = db.Load(*g_pNavObjects);
        if (load == NavDbLoad::Created && boxes.Count() == 0)
            outcome = kRaceCreated;
        else if (load == NavDbLoad::Refused && boxes.Count() == 1 &&
                 boxes.Last().text.find("is in use by another running copy of Helmora") != std::string::npos)
            outcome = kRaceInUse;
        (void)!::write(report, &outcome, 1);
        char c = 0;
        if (load == NavDbLoad::Created)
            (void)!::read(hold, &c, 1); // end of file: the parent has looked
    }
    std::_Exit(0);
}

} // namespace

// Two copies released at the same instant on a data folder without the file, round after
// round: in every round exactly one makes the file and runs, the other is told it is in
// use; the file holds a database while the first runs and after it ends, never zero
// bytes. (Both used to read the new file before either took it, each kept its shared
// lock, and both waited for the other until both gave up: two rounds in five.)
TEST_F(NavDatabaseProcesses, TwoCopiesReleasedTogetherNeverBothEndAndLeaveNoEmptyFile)
{
    constexpr int kRounds = 50;
    // The loser waits this long for the file before it is refused; the winner's own wait
    // for the lock is a few milliseconds at most.
    constexpr int kBusyMs = 150;
    void* shared = ::mmap(nullptr, sizeof(StartingLine), PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0);
    ASSERT_NE(shared, MAP_FAILED);
    int createdTwice = 0, refusedTwice = 0, other = 0;
    for (int round = 0; round < kRounds; ++round) {
        const fs::path dir = TestDir() / ("round" + std::to_string(round));
        fs::create_directories(dir);
        const std::string file = (dir / "navobj.mdb").string();
        SCOPED_TRACE(file);
        auto* line = new (shared) StartingLine;
        RacePipe report;
        RacePipe hold;
        ASSERT_GE(report.write, 0);
        ASSERT_GE(hold.write, 0);
        pid_t children[2];
        for (pid_t& child : children) {
            child = ::fork();
            ASSERT_GE(child, 0);
            if (child == 0) {
                // Only the parent may hold the write end that the winner waits on.
                hold.CloseWrite();
                report.CloseRead();
                RunRacingCopy(file, *line, report.write, hold.read, kBusyMs);
            }
        }
        report.CloseWrite();
        hold.CloseRead();
        while (line->ready.load() < 2)
            std::this_thread::yield();
        line->go.store(true, std::memory_order_release);

        std::string outcomes;
        char c = 0;
        while (outcomes.size() < 2 && ::read(report.read, &c, 1) == 1)
            outcomes += c;
        const int created = int(std::count(outcomes.begin(), outcomes.end(), char(kRaceCreated)));
        const int inUse = int(std::count(outcomes.begin(), outcomes.end(), char(kRaceInUse)));
        createdTwice += created == 2;
        refusedTwice += inUse == 2;
        other += created + inUse != 2;
        EXPECT_TRUE(created == 1 && inUse == 1) << "outcomes: " << outcomes;
        // Only stat: the running copy's locks are its process's own.
        std::error_code ec;
        EXPECT_GT(fs::file_size(file, ec), 0u) << "an empty file while the first copy runs";
        hold.CloseWrite();
        for (pid_t child : children) {
            int status = 0;
            ASSERT_EQ(::waitpid(child, &status, 0), child);
            EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
        }
        line->~StartingLine();
        EXPECT_GT(fs::file_size(file, ec), 0u) << "an empty file once the first copy ended";
        if (created == 1) {
            // What the next start finds: a database that loads, with nothing in it.
            Restart();
            ScriptedMessageBoxes boxes;
            CNavDatabase next(file);
            EXPECT_EQ(next.Load(*g_pNavObjects), NavDbLoad::Loaded) << next.RefusalReason();
            EXPECT_EQ(boxes.Count(), 0u);
        }
    }
    ::munmap(shared, sizeof(StartingLine));
    EXPECT_EQ(createdTwice + refusedTwice + other, 0)
        << createdTwice << " rounds both ran, " << refusedTwice << " both were refused, " << other << " other";
}
