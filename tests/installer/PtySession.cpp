#include "tests/installer/PtySession.h"

#include "tests/support/Subprocess.h"

#include <cerrno>
#include <csignal>
#include <cstring>
#include <stdexcept>

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <sys/ioctl.h>
#include <sys/pidfd.h>
#include <sys/wait.h>
#include <unistd.h>

namespace installer_test {
namespace {

using Clock = std::chrono::steady_clock;

std::runtime_error SystemError(const std::string& what)
{
    return std::runtime_error(what + ": " + std::strerror(errno));
}

int MillisecondsLeft(Clock::time_point deadline)
{
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    return left < 0 ? 0 : int(left);
}

// Appends what `fd` holds now; false at end of input or on an error (EIO on a terminal
// master whose other side is closed).
bool ReadAvailable(int fd, std::string& sink)
{
    char buf[4096];
    ssize_t r = ::read(fd, buf, sizeof buf);
    if (r > 0) {
        sink.append(buf, std::size_t(r));
        return true;
    }
    return r < 0 && (errno == EINTR || errno == EAGAIN);
}

} // namespace

std::string AsShownOnTerminal(std::string_view text)
{
    std::string out;
    for (char c : text) {
        if (c == '\n')
            out += '\r';
        out += c;
    }
    return out;
}

PtySession::PtySession(const PtyOptions& options)
{
    if (::openpty(&master_, &slave_, nullptr, nullptr, nullptr) != 0)
        throw SystemError("openpty");
    ::fcntl(master_, F_SETFD, FD_CLOEXEC);
    ::fcntl(slave_, F_SETFD, FD_CLOEXEC);
    ::fcntl(master_, F_SETFL, O_NONBLOCK);
    int errPipe[2] = {-1, -1};
    if (options.separateStderr) {
        if (::pipe2(errPipe, O_CLOEXEC) != 0)
            throw SystemError("pipe2");
        errRead_ = errPipe[0];
        ::fcntl(errRead_, F_SETFL, O_NONBLOCK);
    }

    // Everything the child needs is made before fork: after it, only async-signal-safe calls.
    std::vector<std::string> envStrings = helmora::test::ChildEnvironment(options.env, options.unsetEnv);
    std::vector<char*> envp, argv;
    for (auto& s : envStrings)
        envp.push_back(s.data());
    envp.push_back(nullptr);
    std::vector<std::string> argCopy = options.argv;
    for (auto& s : argCopy)
        argv.push_back(s.data());
    argv.push_back(nullptr);
    std::string program = options.program.string();
    std::string dir = options.workingDir ? options.workingDir->string() : std::string();

    pid_t pid = ::fork();
    if (pid < 0)
        throw SystemError("fork");
    if (pid == 0) {
        // The test runner may have set signals to be ignored or blocked; a program
        // started from a terminal gets them in their default state.
        for (int s : {SIGINT, SIGQUIT, SIGTERM, SIGHUP, SIGPIPE, SIGCHLD})
            ::signal(s, SIG_DFL);
        sigset_t none;
        sigemptyset(&none);
        ::sigprocmask(SIG_SETMASK, &none, nullptr);
        if (::setsid() < 0 || ::ioctl(slave_, TIOCSCTTY, 0) != 0)
            ::_exit(126);
        ::dup2(slave_, 0);
        ::dup2(slave_, 1);
        ::dup2(options.separateStderr ? errPipe[1] : slave_, 2);
        if (!dir.empty() && ::chdir(dir.c_str()) != 0)
            ::_exit(126);
        ::execve(program.c_str(), argv.data(), envp.data());
        ::_exit(127);
    }
    pid_ = pid;
    if (errPipe[1] >= 0)
        ::close(errPipe[1]);
    pidfd_ = ::pidfd_open(pid_, 0);
    if (pidfd_ < 0)
        throw SystemError("pidfd_open");
}

PtySession::~PtySession()
{
    if (!reaped_ && pid_ > 0) {
        ::kill(pid_, SIGKILL);
        int status = 0;
        while (::waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
        }
    }
    for (int fd : {master_, slave_, errRead_, pidfd_})
        if (fd >= 0)
            ::close(fd);
}

void PtySession::Pump(int timeoutMs)
{
    pollfd p[3];
    nfds_t n = 0;
    if (master_ >= 0)
        p[n++] = {master_, POLLIN, 0};
    if (errRead_ >= 0)
        p[n++] = {errRead_, POLLIN, 0};
    if (!reaped_)
        p[n++] = {pidfd_, POLLIN, 0};
    if (n == 0)
        return;
    if (::poll(p, n, timeoutMs) <= 0)
        return;
    for (nfds_t i = 0; i < n; ++i) {
        if (!p[i].revents)
            continue;
        if (p[i].fd == master_) {
            ReadAvailable(master_, transcript_);
        } else if (p[i].fd == errRead_) {
            if (!ReadAvailable(errRead_, err_)) {
                ::close(errRead_);
                errRead_ = -1;
            }
        } else if (p[i].fd == pidfd_) {
            int status = 0;
            if (::waitpid(pid_, &status, 0) == pid_) {
                reaped_ = true;
                if (WIFEXITED(status))
                    exitCode_ = WEXITSTATUS(status);
                else if (WIFSIGNALED(status))
                    signal_ = WTERMSIG(status);
            }
        }
    }
}

bool PtySession::ReadUntil(std::string_view text)
{
    const auto deadline = Clock::now() + kGuard;
    while (transcript_.find(text) == std::string::npos) {
        if (reaped_ || Clock::now() >= deadline)
            return false;
        Pump(MillisecondsLeft(deadline));
    }
    return true;
}

void PtySession::Send(std::string_view bytes)
{
    while (!bytes.empty()) {
        ssize_t w = ::write(master_, bytes.data(), bytes.size());
        if (w < 0 && (errno == EINTR || errno == EAGAIN)) {
            Pump(10); // the terminal's buffer is full of output nobody has read yet
            continue;
        }
        if (w < 0)
            throw SystemError("write to terminal");
        bytes.remove_prefix(std::size_t(w));
    }
}

void PtySession::Kill(int sig)
{
    if (!reaped_)
        ::kill(pid_, sig);
}

termios PtySession::Attributes() const
{
    termios t{};
    if (::tcgetattr(slave_, &t) != 0)
        throw SystemError("tcgetattr");
    return t;
}

bool PtySession::WaitForExit()
{
    const auto deadline = Clock::now() + kGuard;
    while (!reaped_) {
        if (Clock::now() >= deadline) {
            ::kill(pid_, SIGKILL);
            while (!reaped_)
                Pump(-1);
            return false;
        }
        Pump(MillisecondsLeft(deadline));
    }
    return true;
}

int PtySession::PendingInput()
{
    termios t = Attributes();
    termios nonCanonical = t;
    nonCanonical.c_lflag &= tcflag_t(~ICANON);
    ::tcsetattr(slave_, TCSANOW, &nonCanonical);
    // A poll on the terminal makes the kernel hand over input still on its way from
    // the keyboard side, so the count below sees all that was typed.
    pollfd p{slave_, POLLIN, 0};
    ::poll(&p, 1, 0);
    int n = -1;
    ::ioctl(slave_, FIONREAD, &n);
    ::tcsetattr(slave_, TCSANOW, &t);
    return n;
}

bool PtySession::WaitForPendingInput()
{
    termios t = Attributes();
    termios nonCanonical = t;
    nonCanonical.c_lflag &= tcflag_t(~ICANON);
    ::tcsetattr(slave_, TCSANOW, &nonCanonical);
    pollfd p{slave_, POLLIN, 0};
    int n = ::poll(&p, 1, int(kGuard.count()));
    ::tcsetattr(slave_, TCSANOW, &t);
    return n == 1;
}

void PtySession::CloseTerminalAndDrain()
{
    if (drained_)
        return;
    WaitForExit();
    drained_ = true;
    // With the last slave descriptor closed, the master reads what is left and then
    // reports EIO; the stderr pipe ends when the program and its children are gone.
    ::close(slave_);
    slave_ = -1;
    const auto deadline = Clock::now() + kGuard;
    while ((master_ >= 0 || errRead_ >= 0) && Clock::now() < deadline) {
        pollfd p[2];
        nfds_t n = 0;
        if (master_ >= 0)
            p[n++] = {master_, POLLIN, 0};
        if (errRead_ >= 0)
            p[n++] = {errRead_, POLLIN, 0};
        if (::poll(p, n, MillisecondsLeft(deadline)) <= 0)
            break;
        for (nfds_t i = 0; i < n; ++i) {
            if (!p[i].revents)
                continue;
            int& fd = p[i].fd == master_ ? master_ : errRead_;
            std::string& sink = p[i].fd == master_ ? transcript_ : err_;
            if (!ReadAvailable(fd, sink)) {
                ::close(fd);
                fd = -1;
            }
        }
    }
}

std::string PtySession::Transcript()
{
    CloseTerminalAndDrain();
    return transcript_;
}

std::string PtySession::Stderr()
{
    CloseTerminalAndDrain();
    return err_;
}

} // namespace installer_test
