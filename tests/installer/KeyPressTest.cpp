// One key press read from a pseudo-terminal, in process: what counts as one press, and
// that nothing of it is left for the next reader.
#include "installer/KeyPress.h"

#include <stdexcept>
#include <string>
#include <thread>

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <gtest/gtest.h>

using namespace std::chrono_literals;

namespace {

struct Pty {
    int master = -1;
    int slave = -1;
    Pty()
    {
        if (::openpty(&master, &slave, nullptr, nullptr, nullptr) != 0)
            throw std::runtime_error("openpty");
    }
    ~Pty()
    {
        ::close(master);
        ::close(slave);
    }
    void Type(const std::string& bytes) const
    {
        ASSERT_EQ(::write(master, bytes.data(), bytes.size()), ssize_t(bytes.size()));
    }
    // Unread input on the terminal. The poll makes the kernel hand over input still on
    // its way from the keyboard side; the wait, when asked for, is for that input to arrive.
    int Pending(int waitMs = 0) const
    {
        pollfd p{slave, POLLIN, 0};
        ::poll(&p, 1, waitMs);
        int n = -1;
        ::ioctl(slave, FIONREAD, &n);
        return n;
    }
};

TEST(KeyPress, OnePressTakesTheWholeKeyAndNothingAfterIt)
{
    struct Case {
        const char* name;
        std::string bytes;
    };
    const Case cases[] = {
        {"a letter", "k"},
        {"Enter", "\r"},
        {"an arrow key", "\x1b[A"},
        {"an arrow key in application mode", "\x1bOA"},
        {"F5", "\x1b[15~"},
        {"Ctrl-Right", "\x1b[1;5C"},
        {"F1 on the Linux console", "\x1b[[A"},
        {"Alt-x", "\x1bx"},
        {"a lone Escape", "\x1b"},
        {"a two-byte character", "\xc3\xa9"},
        {"a four-byte character", "\xf0\x9f\xa7\xad"},
        {"a paste of several keys", "abc def\r"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Pty t;
        pkgsetup::RawTerminal raw(t.slave);
        ASSERT_TRUE(raw.active());
        t.Type(c.bytes);
        pkgsetup::ReadOneKeyPress(t.slave, 50ms);
        EXPECT_EQ(t.Pending(), 0);
        // A key typed after the press is the next reader's.
        t.Type("z");
        EXPECT_EQ(t.Pending(10000), 1);
    }
}

TEST(KeyPress, SequenceArrivingInPartsIsStillOnePress)
{
    Pty t;
    pkgsetup::RawTerminal raw(t.slave);
    t.Type("\x1b");
    ASSERT_EQ(t.Pending(10000), 1);
    std::thread reader([&] { pkgsetup::ReadOneKeyPress(t.slave, 10s); });
    // Once the reader has taken the Escape, the rest follows, as over a slow line.
    while (t.Pending() != 0)
        std::this_thread::yield();
    t.Type("[A");
    reader.join();
    EXPECT_EQ(t.Pending(), 0);
}

TEST(KeyPress, NotATerminalGivesOneByteOrEndOfInput)
{
    int p[2];
    ASSERT_EQ(::pipe(p), 0);
    ASSERT_EQ(::write(p[1], "\x1b[A", 3), 3);
    pkgsetup::ReadOneKeyPress(p[0]);
    char rest[8] = {};
    ASSERT_EQ(::read(p[0], rest, sizeof rest), 2);
    EXPECT_EQ(std::string(rest, 2), "[A");
    ::close(p[1]);
    pkgsetup::ReadOneKeyPress(p[0]); // returns at the end of input
    ::close(p[0]);
}

TEST(KeyPress, RawTerminalChangesOnlyATerminalAndPutsItBack)
{
    Pty t;
    termios before{};
    ASSERT_EQ(::tcgetattr(t.slave, &before), 0);
    {
        pkgsetup::RawTerminal raw(t.slave);
        ASSERT_TRUE(raw.active());
        termios now{};
        ::tcgetattr(t.slave, &now);
        EXPECT_EQ(now.c_lflag & (ICANON | ECHO), 0u);
        EXPECT_NE(now.c_lflag & ISIG, 0u) << "Ctrl-C must still interrupt";
        EXPECT_EQ(now.c_cc[VMIN], 1);
        EXPECT_EQ(now.c_oflag, before.c_oflag);
    }
    termios after{};
    ::tcgetattr(t.slave, &after);
    EXPECT_EQ(after.c_lflag, before.c_lflag);
    EXPECT_EQ(after.c_cc[VMIN], before.c_cc[VMIN]);

    int p[2];
    ASSERT_EQ(::pipe(p), 0);
    EXPECT_FALSE(pkgsetup::RawTerminal(p[0]).active());
    ::close(p[0]);
    ::close(p[1]);
}

} // namespace
