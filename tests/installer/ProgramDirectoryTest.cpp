// Where the installer looks for its package and where it puts it.
#include "installer/PackageFiles.h"
#include "installer/PackageSetup.h"
#include "tests/support/TestEnv.h"

#include <fstream>
#include <string>
#include <vector>

#include <pwd.h>
#include <unistd.h>

#include <gtest/gtest.h>

namespace fs = std::filesystem;
using helmora::test::TestDir;

namespace {

TEST(StripFileName, CutsBehindTheLastSlash)
{
    struct Case {
        std::string path, expected;
    };
    const Case cases[] = {
        {"/media/cdrom/SET/pkgsetup", "/media/cdrom/SET/"},
        {"../medium/pkgsetup", "../medium/"},
        {"/pkgsetup", "/"},
        {"dir/sub/", "dir/sub/"},
        {"pkgsetup", ""}, // no directory part
        {"", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        std::string s = c.path;
        StripFileName(s);
        EXPECT_EQ(s, c.expected);
    }
}

TEST(ProgramDirectory, IsTheDirectoryOfTheRunningExecutable)
{
    char* noEnv[] = {nullptr};
    std::string dir = pkgsetup::ProgramDirectory("whatever-name", noEnv);
    EXPECT_EQ(dir, fs::read_symlink("/proc/self/exe").parent_path().string() + "/");
}

TEST(ProgramDirectory, FromArgv0AsAShellWouldHaveFoundIt)
{
    const fs::path bin1 = TestDir() / "bin1", bin2 = TestDir() / "bin2";
    fs::create_directories(bin1);
    fs::create_directories(bin2);
    std::ofstream(bin1 / "pkgsetup") << "not executable\n";
    std::ofstream(bin2 / "pkgsetup") << "#!/bin/sh\n";
    fs::permissions(bin2 / "pkgsetup", fs::perms(0755));
    const std::string cwd = (TestDir() / "cwd").string();
    fs::create_directories(cwd);
    std::ofstream(TestDir() / "cwd" / "here") << "#!/bin/sh\n";
    fs::permissions(TestDir() / "cwd" / "here", fs::perms(0755));
    const std::string path = bin1.string() + ":" + bin2.string();

    struct Case {
        const char* name;
        std::string argv0, pathList, expected;
    };
    const Case cases[] = {
        {"an absolute path", "/media/cd/pkgsetup", path, "/media/cd/"},
        {"a relative path", "../medium/pkgsetup", path, cwd + "/../medium/"},
        {"a bare name, first executable match in PATH", "pkgsetup", path, bin2.string() + "/"},
        {"a bare name, empty PATH entry is the current directory", "here", path + ":", cwd + "/"},
        {"a bare name found nowhere", "nowhere", path, cwd + "/"},
        {"no name at all", "", path, cwd + "/"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(pkgsetup::ProgramDirectoryFromArgv0(c.argv0, cwd, c.pathList), c.expected);
    }
}

TEST(TargetDirectory, TargetVariableThenHomeThenAccount)
{
    passwd* account = ::getpwuid(::getuid());
    ASSERT_NE(account, nullptr);
    struct Case {
        const char* name;
        std::vector<std::string> env;
        std::string expected;
    };
    const Case cases[] = {
        {"PKGSETUP_TARGET_DIR", {"HOME=/home/sailor", "PKGSETUP_TARGET_DIR=/srv/demo"}, "/srv/demo"},
        {"empty PKGSETUP_TARGET_DIR", {"PKGSETUP_TARGET_DIR=", "HOME=/home/sailor"}, "/home/sailor"},
        {"HOME", {"PKGSETUP_TARGET_DIR_X=/no", "HOME=/home/sailor"}, "/home/sailor"},
        {"the account's home", {"PATH=/bin"}, account->pw_dir},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::string> strings = c.env;
        std::vector<char*> envp;
        for (auto& s : strings)
            envp.push_back(s.data());
        envp.push_back(nullptr);
        EXPECT_EQ(pkgsetup::TargetDirectory(envp.data()), c.expected);
    }
}

} // namespace
