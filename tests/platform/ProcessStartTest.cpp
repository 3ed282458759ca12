// Starting another program by path and arguments, without a shell.
#include "platform/services/ProcessStart.h"
#include "tests/support/TestEnv.h"

#include <cerrno>
#include <chrono>
#include <fstream>
#include <thread>

#include <sys/stat.h>

#include <gtest/gtest.h>

namespace fs = std::filesystem;
using helmora::test::TestDir;

namespace {

std::string ReadWhenThere(const fs::path& file)
{
    for (int i = 0; i < 200 && !fs::exists(file); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    std::ifstream in(file);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

} // namespace

TEST(ProcessStart, RunsTheProgramWithItsArgumentsInItsDirectoryAndNoShell)
{
    const fs::path work = TestDir() / "work dir";
    fs::create_directories(work);
    // An argument a shell would expand, split or run: it must arrive as it is.
    const std::string tricky = "$(touch pwned) ; *.dat 'quoted'";
    const pf::ProcessStartResult r =
        pf::StartProcess("/bin/sh", {"-c", "pwd > out.txt; printf '%s' \"$1\" >> out.txt", "probe", tricky},
                         work.string());
    ASSERT_TRUE(r.Started()) << r.error;
    EXPECT_GT(r.pid, 0);
    const std::string out = ReadWhenThere(work / "out.txt");
    EXPECT_EQ(out, work.string() + "\n" + tricky);
    EXPECT_FALSE(fs::exists(work / "pwned"));
}

TEST(ProcessStart, ABareNameIsLookedUpInPath)
{
    const fs::path work = TestDir();
    const pf::ProcessStartResult r = pf::StartProcess("touch", {"made-by-touch"}, work.string());
    ASSERT_TRUE(r.Started()) << r.error;
    ReadWhenThere(work / "made-by-touch");
    EXPECT_TRUE(fs::exists(work / "made-by-touch"));
}

TEST(ProcessStart, FailuresReportTheirErrno)
{
    const fs::path notExecutable = TestDir() / "tool.txt";
    std::ofstream(notExecutable) << "not a program";
    ::chmod(notExecutable.c_str(), 0644);
    struct Case {
        const char* name;
        std::string program;
        std::string dir;
        int error;
        pf::ProcessStartResult::Step step;
    };
    const Case cases[] = {
        {"a missing file", (TestDir() / "nothere").string(), "", ENOENT, pf::ProcessStartResult::Step::Exec},
        {"a name not in PATH", "no-such-program-helmora", "", ENOENT, pf::ProcessStartResult::Step::Lookup},
        {"a file that is not executable", notExecutable.string(), "", EACCES, pf::ProcessStartResult::Step::Exec},
        {"a missing working directory", "/bin/true", (TestDir() / "gone").string(), ENOENT,
         pf::ProcessStartResult::Step::WorkingDirectory},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const pf::ProcessStartResult r = pf::StartProcess(c.program, {}, c.dir);
        EXPECT_FALSE(r.Started());
        EXPECT_EQ(r.error, c.error);
        EXPECT_EQ(r.step, c.step);
        EXPECT_EQ(r.pid, 0);
    }
}

// Both starting processes report on one pipe when the program cannot start in its
// directory (the middle one its pid, the last one the failure); repeated, no start may
// come back as started or with another cause.
TEST(ProcessStart, AFailureReportedAlongsideThePidIsNeverAStart)
{
    const std::string gone = (TestDir() / "gone").string();
    for (int i = 0; i < 100; ++i) {
        const pf::ProcessStartResult r = pf::StartProcess("/bin/true", {}, gone);
        ASSERT_FALSE(r.Started()) << "start " << i;
        ASSERT_EQ(r.error, ENOENT) << "start " << i;
        ASSERT_EQ(r.step, pf::ProcessStartResult::Step::WorkingDirectory) << "start " << i;
    }
}
