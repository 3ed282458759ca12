// The harness itself: a fresh home per test, child processes, file faults, a widget.
#include "tests/support/FileFaults.h"
#include "tests/support/Subprocess.h"
#include "tests/support/TestEnv.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fstream>

#include <fcntl.h>
#include <unistd.h>

#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

namespace fs = std::filesystem;
using namespace helmora::test;

TEST(Harness, EachTestHasItsOwnHomeSeenByChildrenToo)
{
    const fs::path home = TestDir();
    ASSERT_TRUE(fs::is_directory(home));
    EXPECT_TRUE(fs::is_empty(home / ".local/share"));
    EXPECT_EQ(home.string(), std::getenv("HOME"));
    for (const char* var : {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME", "XDG_RUNTIME_DIR"})
        EXPECT_EQ(fs::path(std::getenv(var)).string().rfind(home.string(), 0), 0u) << var;

    ProcessResult r = RunProcess({"/bin/sh", "-c", "printf %s \"$HOME|$XDG_CONFIG_HOME\""});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.out, home.string() + "|" + (home / ".config").string());
}

TEST(Harness, SubprocessGivesExitCodeAndBothStreams)
{
    ProcessResult help = RunProcess({BuiltProgram("helmora-probe").string(), "--help"});
    EXPECT_EQ(help.exitCode, 0);
    EXPECT_NE(help.out.find("usage: helmora-probe"), std::string::npos) << help.out;

    ProcessResult bad = RunProcess({BuiltProgram("helmora-probe").string(), "no-such-command"});
    EXPECT_EQ(bad.exitCode, 2);
    EXPECT_NE(bad.err.find("unknown command 'no-such-command'"), std::string::npos) << bad.err;

    ProcessResult echo = RunProcess({"cat"}, {.input = std::string(200000, 'x')});
    EXPECT_EQ(echo.exitCode, 0);
    EXPECT_EQ(echo.out.size(), 200000u);

    ProcessResult slow = RunProcess({"sleep", "30"}, {.timeout = std::chrono::milliseconds(100)});
    EXPECT_TRUE(slow.timedOut);
    EXPECT_EQ(slow.signal, SIGKILL);
}

TEST(Harness, FileOperationsCanBeMadeToFailAsRoot)
{
    struct Case {
        const char* name;
        fs::path path;
        int expectedErrno;
        bool atWrite;
    };
    const Case cases[] = {
        {"missing parent", MissingPath(), ENOENT, false},
        {"file used as directory", FileWhereDirectoryExpected() / "child", ENOTDIR, false},
        {"full device", kFullDevice, ENOSPC, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        errno = 0;
        int fd = ::open(c.path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (!c.atWrite) {
            EXPECT_EQ(fd, -1);
            EXPECT_EQ(errno, c.expectedErrno);
            continue;
        }
        ASSERT_GE(fd, 0);
        char byte = 'x';
        EXPECT_EQ(::write(fd, &byte, 1), -1);
        EXPECT_EQ(errno, c.expectedErrno);
        ::close(fd);
    }
}

TEST(Harness, FixturesAreFoundInPlace)
{
    HELMORA_REQUIRE_FIXTURES(fixtures);
    EXPECT_TRUE(fs::is_regular_file(fixtures / "charts/noaa/11361_2.KAP"));
    EXPECT_TRUE(fs::is_regular_file(fixtures / "nmea/sounder.log"));
}

TEST(Harness, WidgetAnswersAMouseClickOffscreen)
{
    QPushButton button(QStringLiteral("OK"));
    button.resize(80, 24);
    button.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&button));
    QSignalSpy clicked(&button, &QPushButton::clicked);
    QTest::mouseClick(&button, Qt::LeftButton, Qt::NoModifier, QPoint(40, 12));
    EXPECT_EQ(clicked.count(), 1);
}
