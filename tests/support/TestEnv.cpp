#include "tests/support/TestEnv.h"

#include <cstdlib>
#include <system_error>

#include <sys/stat.h>

namespace fs = std::filesystem;

namespace helmora::test {
namespace {

fs::path g_testDir;

std::string EnvOr(const char* name, const char* fallback)
{
    const char* v = std::getenv(name);
    return (v && *v) ? v : fallback;
}

void SetEnv(const char* name, const fs::path& value)
{
    ::setenv(name, value.c_str(), 1);
}

fs::path MakeFreshDir()
{
    std::string base = EnvOr("TMPDIR", "/tmp");
    std::string pattern = base + "/helmora-test-XXXXXX";
    if (!::mkdtemp(pattern.data()))
        throw std::system_error(errno, std::generic_category(), "mkdtemp " + pattern);
    return fs::path(pattern);
}

void LeaveHome();

void EnterFreshHome()
{
    LeaveHome();
    g_testDir = MakeFreshDir();
    fs::create_directories(g_testDir / ".config");
    fs::create_directories(g_testDir / ".local/share");
    fs::create_directories(g_testDir / ".cache");
    fs::create_directories(g_testDir / "run");
    ::chmod((g_testDir / "run").c_str(), 0700);
    SetEnv("HOME", g_testDir);
    SetEnv("XDG_CONFIG_HOME", g_testDir / ".config");
    SetEnv("XDG_DATA_HOME", g_testDir / ".local/share");
    SetEnv("XDG_CACHE_HOME", g_testDir / ".cache");
    SetEnv("XDG_RUNTIME_DIR", g_testDir / "run");
}

void LeaveHome()
{
    if (g_testDir.empty())
        return;
    if (!std::getenv("HELMORA_KEEP_TEST_DIRS")) {
        std::error_code ec;
        fs::remove_all(g_testDir, ec);
    }
    g_testDir.clear();
}

class FreshHomeListener : public ::testing::EmptyTestEventListener {
    void OnTestStart(const ::testing::TestInfo&) override { EnterFreshHome(); }
    void OnTestEnd(const ::testing::TestInfo&) override { LeaveHome(); }
};

} // namespace

const fs::path& TestDir()
{
    if (g_testDir.empty())
        EnterFreshHome(); // outside a test (a global environment): one for the process
    return g_testDir;
}

fs::path SourceDir()
{
    return EnvOr("HELMORA_SOURCE_DIR", HELMORA_SOURCE_DIR_DEFAULT);
}

fs::path BinDir()
{
    return EnvOr("HELMORA_BIN_DIR", HELMORA_BIN_DIR_DEFAULT);
}

std::optional<fs::path> FixturesDir()
{
    fs::path dir;
    if (const char* v = std::getenv("HELMORA_FIXTURES"); v && *v)
        dir = v;
    else
        dir = SourceDir().parent_path() / "shared" / "fixtures";
    std::error_code ec;
    if (fs::is_directory(dir / "charts", ec) || fs::is_directory(dir / "nmea", ec))
        return fs::canonical(dir, ec);
    return std::nullopt;
}

std::string Python()
{
    return EnvOr("HELMORA_PYTHON", "/usr/bin/python3");
}

void InstallTestEnvironment()
{
    auto& listeners = ::testing::UnitTest::GetInstance()->listeners();
    listeners.Append(new FreshHomeListener); // gtest owns it
}

} // namespace helmora::test
