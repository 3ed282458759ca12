#pragma once
// Pseudo-terminal pairs for serial-port tests: socat joins two pseudo-terminals and makes a
// link to each in the test's directory (`socat pty,raw,echo=0,link=A pty,raw,echo=0,link=B`);
// the port under test opens one end, the test writes and reads the other (PtyEnd). Each
// test starts its own pairs, and each socat is ended by its own pid.
//
// Header-only, so that the platform, model and thread test programs share it.
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <gtest/gtest.h>

extern char** environ;

namespace helmora::test {

inline constexpr const char* kSocatPath = "/usr/bin/socat";

inline bool SocatAvailable()
{
    return ::access(kSocatPath, X_OK) == 0;
}

#define HELMORA_REQUIRE_SOCAT()                                                                   \
    if (!::helmora::test::SocatAvailable())                                                        \
    GTEST_SKIP() << "socat is not installed (scripts/install-deps.sh installs it)"

class SocatPair {
public:
    // Starts socat and waits until both links exist.
    SocatPair(std::filesystem::path a, std::filesystem::path b) : m_a(std::move(a)), m_b(std::move(b)) { Start(); }
    ~SocatPair() { Kill(); }
    SocatPair(const SocatPair&) = delete;
    SocatPair& operator=(const SocatPair&) = delete;

    const std::filesystem::path& A() const { return m_a; }
    const std::filesystem::path& B() const { return m_b; }
    bool Running() const { return m_pid > 0; }
    pid_t Pid() const { return m_pid; }

    void Start()
    {
        if (m_pid > 0)
            return;
        const std::string a = "pty,raw,echo=0,link=" + m_a.string();
        const std::string b = "pty,raw,echo=0,link=" + m_b.string();
        std::vector<char*> argv = {const_cast<char*>(kSocatPath), const_cast<char*>(a.c_str()),
                                   const_cast<char*>(b.c_str()), nullptr};
        pid_t pid = -1;
        if (::posix_spawn(&pid, kSocatPath, nullptr, nullptr, argv.data(), environ) != 0) {
            ADD_FAILURE() << "cannot start socat";
            return;
        }
        m_pid = pid;
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (std::chrono::steady_clock::now() < until) {
            std::error_code ec;
            if (std::filesystem::exists(m_a, ec) && std::filesystem::exists(m_b, ec))
                return;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        ADD_FAILURE() << "socat made no links " << m_a << " and " << m_b;
    }

    // Ends socat (SIGTERM to its pid) and waits for it; socat removes its links.
    void Kill()
    {
        if (m_pid <= 0)
            return;
        ::kill(m_pid, SIGTERM);
        int status = 0;
        while (::waitpid(m_pid, &status, 0) < 0 && errno == EINTR) {
        }
        m_pid = -1;
        std::error_code ec;
        std::filesystem::remove(m_a, ec);
        std::filesystem::remove(m_b, ec);
    }

private:
    std::filesystem::path m_a, m_b;
    pid_t m_pid = -1;
};

// The test's end of a pair, raw.
class PtyEnd {
public:
    explicit PtyEnd(const std::filesystem::path& path)
    {
        m_fd = ::open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
        if (m_fd < 0) {
            ADD_FAILURE() << "cannot open " << path << ": " << std::strerror(errno);
            return;
        }
        struct termios t {};
        if (::tcgetattr(m_fd, &t) == 0) {
            ::cfmakeraw(&t);
            t.c_cc[VMIN] = 1;
            t.c_cc[VTIME] = 0;
            ::tcsetattr(m_fd, TCSANOW, &t);
        }
    }
    ~PtyEnd()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    PtyEnd(const PtyEnd&) = delete;
    PtyEnd& operator=(const PtyEnd&) = delete;

    bool IsOpen() const { return m_fd >= 0; }
    int Fd() const { return m_fd; }

    // Writes every byte, waiting for room as long as needed (up to the time-out).
    bool WriteAll(std::string_view bytes, int timeoutMs = 30000)
    {
        const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
        while (!bytes.empty()) {
            const ssize_t n = ::write(m_fd, bytes.data(), bytes.size());
            if (n > 0) {
                bytes.remove_prefix(std::size_t(n));
                continue;
            }
            if (n < 0 && errno != EAGAIN && errno != EINTR)
                return false;
            if (std::chrono::steady_clock::now() > until)
                return false;
            struct pollfd p {m_fd, POLLOUT, 0};
            ::poll(&p, 1, 100);
        }
        return true;
    }

    // Reads until `count` bytes came or the time-out passed.
    std::string ReadBytes(std::size_t count, int timeoutMs = 10000)
    {
        std::string out;
        const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
        while (out.size() < count) {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                until - std::chrono::steady_clock::now());
            if (left.count() <= 0)
                break;
            struct pollfd p {m_fd, POLLIN, 0};
            if (::poll(&p, 1, int(left.count())) <= 0)
                continue;
            char buffer[4096];
            const ssize_t n = ::read(m_fd, buffer, sizeof buffer);
            if (n > 0)
                out.append(buffer, std::size_t(n));
            else if (n < 0 && errno != EAGAIN && errno != EINTR)
                break;
        }
        return out;
    }

    // Reads what arrives until nothing more came for quietMs.
    std::string ReadUntilQuiet(int quietMs = 300, int timeoutMs = 10000)
    {
        std::string out;
        const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
        while (std::chrono::steady_clock::now() < until) {
            struct pollfd p {m_fd, POLLIN, 0};
            if (::poll(&p, 1, quietMs) <= 0)
                break;
            char buffer[4096];
            const ssize_t n = ::read(m_fd, buffer, sizeof buffer);
            if (n > 0)
                out.append(buffer, std::size_t(n));
            else if (n < 0 && errno != EAGAIN && errno != EINTR)
                break;
        }
        return out;
    }

private:
    int m_fd = -1;
};

// Waits until the condition holds or the time-out passed; returns the condition.
template <typename Condition>
bool WaitFor(Condition&& condition, int timeoutMs = 10000)
{
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (!condition()) {
        if (std::chrono::steady_clock::now() > until)
            return condition();
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

} // namespace helmora::test
