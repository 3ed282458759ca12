#include "installer/KeyPress.h"

#include <cerrno>
#include <csignal>
#include <iterator>

#include <poll.h>
#include <unistd.h>

namespace pkgsetup {
namespace {

// The terminal a RawTerminal holds, for the signal handler. Written only while the
// handlers are not installed.
volatile std::sig_atomic_t g_rawFd = -1;
termios g_rawSaved{};

constexpr int kRestoringSignals[] = {SIGINT, SIGQUIT, SIGTERM, SIGHUP};
struct sigaction g_previous[std::size(kRestoringSignals)];
bool g_installed[std::size(kRestoringSignals)] = {};

extern "C" void RestoreTerminalAndDie(int sig)
{
    // Only async-signal-safe calls here. The signal is blocked while this runs, so the
    // raise below takes effect, with the default action, as the handler returns.
    if (g_rawFd >= 0)
        ::tcsetattr(g_rawFd, TCSANOW, &g_rawSaved);
    struct sigaction dfl{};
    dfl.sa_handler = SIG_DFL;
    sigemptyset(&dfl.sa_mask);
    ::sigaction(sig, &dfl, nullptr);
    ::raise(sig);
}

void InstallRestoringHandlers()
{
    for (std::size_t i = 0; i < std::size(kRestoringSignals); ++i) {
        g_installed[i] = false;
        if (::sigaction(kRestoringSignals[i], nullptr, &g_previous[i]) != 0)
            continue;
        // A signal the caller chose to ignore (nohup, a background job) stays ignored.
        if (!(g_previous[i].sa_flags & SA_SIGINFO) && g_previous[i].sa_handler == SIG_IGN)
            continue;
        struct sigaction sa{};
        sa.sa_handler = RestoreTerminalAndDie;
        sigemptyset(&sa.sa_mask);
        for (int other : kRestoringSignals)
            sigaddset(&sa.sa_mask, other);
        g_installed[i] = ::sigaction(kRestoringSignals[i], &sa, nullptr) == 0;
    }
}

void RemoveRestoringHandlers()
{
    for (std::size_t i = 0; i < std::size(kRestoringSignals); ++i)
        if (g_installed[i]) {
            ::sigaction(kRestoringSignals[i], &g_previous[i], nullptr);
            g_installed[i] = false;
        }
}

// Reads one byte. A negative timeout waits without limit. False on time-out, end of
// input or a read error.
bool ReadByte(int fd, unsigned char& byte, std::chrono::milliseconds timeout)
{
    using Clock = std::chrono::steady_clock;
    const bool bounded = timeout.count() >= 0;
    const auto deadline = Clock::now() + timeout;
    for (;;) {
        if (bounded) {
            auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
            if (left.count() < 0)
                left = std::chrono::milliseconds(0);
            pollfd p{fd, POLLIN, 0};
            int n = ::poll(&p, 1, int(left.count()));
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0)
                return false;
        }
        ssize_t r = ::read(fd, &byte, 1);
        if (r == 1)
            return true;
        if (r < 0 && (errno == EINTR || errno == EAGAIN))
            continue;
        return false;
    }
}

// Number of continuation bytes that follow a UTF-8 lead byte, 0 for anything else.
int Utf8ContinuationCount(unsigned char lead)
{
    if (lead >= 0xC2 && lead <= 0xDF)
        return 1;
    if (lead >= 0xE0 && lead <= 0xEF)
        return 2;
    if (lead >= 0xF0 && lead <= 0xF4)
        return 3;
    return 0;
}

// The bytes after ESC: a CSI sequence (ESC [ parameters intermediates final), the Linux
// console's function keys (ESC [ [ letter), an SS3 sequence (ESC O letter) or Alt with
// one key (ESC key). A lone Escape press is followed by nothing within the gap.
void ConsumeEscapeTail(int fd, std::chrono::milliseconds gap)
{
    unsigned char b = 0;
    if (!ReadByte(fd, b, gap))
        return;
    if (b == 'O') {
        ReadByte(fd, b, gap);
        return;
    }
    if (b != '[')
        return;
    if (!ReadByte(fd, b, gap))
        return;
    if (b == '[') {
        ReadByte(fd, b, gap);
        return;
    }
    // Parameter bytes 0x30-0x3F and intermediate bytes 0x20-0x2F run up to one final
    // byte 0x40-0x7E; anything else is not part of a sequence and ends it too.
    while (b >= 0x20 && b <= 0x3F)
        if (!ReadByte(fd, b, gap))
            return;
}

} // namespace

RawTerminal::RawTerminal(int fd)
{
    if (!::isatty(fd) || ::tcgetattr(fd, &saved_) != 0)
        return;
    termios raw = saved_;
    raw.c_lflag &= tcflag_t(~(ICANON | ECHO | ECHONL | IEXTEN));
    raw.c_cc[VMIN] = 1;
    raw.c_cc[VTIME] = 0;
    g_rawSaved = saved_;
    g_rawFd = fd;
    InstallRestoringHandlers();
    // TCSANOW keeps keys typed ahead (while the package ran) as _getch would see them.
    if (::tcsetattr(fd, TCSANOW, &raw) != 0) {
        RemoveRestoringHandlers();
        g_rawFd = -1;
        return;
    }
    fd_ = fd;
    active_ = true;
}

RawTerminal::~RawTerminal()
{
    if (!active_)
        return;
    ::tcsetattr(fd_, TCSANOW, &saved_);
    RemoveRestoringHandlers();
    g_rawFd = -1;
}

void ReadOneKeyPress(int fd, std::chrono::milliseconds sequenceGap)
{
    unsigned char first = 0;
    if (!ReadByte(fd, first, std::chrono::milliseconds(-1)))
        return;
    if (!::isatty(fd))
        return;
    if (first == 0x1B) {
        ConsumeEscapeTail(fd, sequenceGap);
    } else {
        unsigned char b = 0;
        for (int n = Utf8ContinuationCount(first); n > 0; --n)
            if (!ReadByte(fd, b, sequenceGap) || (b & 0xC0) != 0x80)
                break;
    }
    // Whatever else already arrived (more keys of a paste, a sequence this reader does
    // not know) would otherwise reach the shell after the program ends.
    ::tcflush(fd, TCIFLUSH);
}

} // namespace pkgsetup
