#include "installer/PackageFiles.h"

#include "installer/PackageSetup.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <system_error>
#include <vector>

#include <fcntl.h>
#include <pwd.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace fs = std::filesystem;

namespace pkgsetup {
namespace {

class UniqueFd {
public:
    explicit UniqueFd(int fd) : fd_(fd) {}
    ~UniqueFd() { reset(); }
    UniqueFd(const UniqueFd&) = delete;
    UniqueFd& operator=(const UniqueFd&) = delete;
    int get() const { return fd_; }
    explicit operator bool() const { return fd_ >= 0; }
    // Closes now; false (with errno set) when the close reports an error, as a
    // delayed write error on some file systems does.
    bool close()
    {
        int fd = fd_;
        fd_ = -1;
        return fd < 0 || ::close(fd) == 0;
    }
    void reset()
    {
        if (fd_ >= 0)
            ::close(fd_);
        fd_ = -1;
    }

private:
    int fd_;
};

bool WriteAll(int fd, const char* data, std::size_t size)
{
    while (size > 0) {
        ssize_t w = ::write(fd, data, size);
        if (w < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        data += w;
        size -= std::size_t(w);
    }
    return true;
}

bool IsExecutableFile(const std::string& path)
{
    struct stat st{};
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && ::access(path.c_str(), X_OK) == 0;
}

std::string WithTrailingSlash(std::string dir)
{
    if (dir.empty() || dir.back() != '/')
        dir += '/';
    return dir;
}

std::string CurrentDirectory()
{
    std::error_code ec;
    fs::path cwd = fs::current_path(ec);
    return ec ? std::string(".") : cwd.string();
}

} // namespace

std::optional<std::string> FindEnv(char* const* envp, std::string_view name)
{
    if (!envp)
        envp = environ;
    for (; *envp; ++envp) {
        std::string_view entry = *envp;
        if (entry.size() > name.size() && entry.substr(0, name.size()) == name && entry[name.size()] == '=')
            return std::string(entry.substr(name.size() + 1));
    }
    return std::nullopt;
}

std::string ProgramDirectoryFromArgv0(const std::string& argv0, const std::string& cwd,
                                      const std::string& pathList)
{
    std::string dir = argv0;
    StripFileName(dir);
    if (!dir.empty())
        return dir.front() == '/' ? dir : WithTrailingSlash(cwd) + dir;
    if (!argv0.empty()) {
        std::size_t start = 0;
        for (;;) {
            std::size_t end = pathList.find(':', start);
            std::string entry = pathList.substr(start, end == std::string::npos ? std::string::npos : end - start);
            std::string candidateDir = entry.empty() ? cwd : entry;
            if (candidateDir.empty() || candidateDir.front() != '/')
                candidateDir = WithTrailingSlash(cwd) + candidateDir;
            candidateDir = WithTrailingSlash(candidateDir);
            if (IsExecutableFile(candidateDir + argv0))
                return candidateDir;
            if (end == std::string::npos)
                break;
            start = end + 1;
        }
    }
    return WithTrailingSlash(cwd);
}

std::string ProgramDirectory(const std::string& argv0, char* const* envp)
{
    std::error_code ec;
    std::string self = fs::read_symlink("/proc/self/exe", ec).string();
    if (!ec && !self.empty() && self.front() == '/') {
        StripFileName(self);
        return self;
    }
    return ProgramDirectoryFromArgv0(argv0, CurrentDirectory(), FindEnv(envp, "PATH").value_or(""));
}

std::string TargetDirectory(char* const* envp)
{
    if (auto dir = FindEnv(envp, kTargetDirVariable); dir && !dir->empty())
        return *dir;
    if (auto home = FindEnv(envp, "HOME"); home && !home->empty())
        return *home;
    std::vector<char> buffer(16384);
    passwd entry{};
    passwd* found = nullptr;
    while (::getpwuid_r(::getuid(), &entry, buffer.data(), buffer.size(), &found) == ERANGE)
        buffer.resize(buffer.size() * 2);
    return found && found->pw_dir ? std::string(found->pw_dir) : std::string();
}

bool CopyPackage(const std::string& from, const std::string& to)
{
    auto fail = [&](const char* why) {
        std::fprintf(stderr, "pkgsetup: cannot copy %s to %s: %s\n", from.c_str(), to.c_str(), why);
        return false;
    };
    UniqueFd in(::open(from.c_str(), O_RDONLY | O_CLOEXEC));
    if (!in)
        return fail(std::strerror(errno));
    struct stat st{};
    if (::fstat(in.get(), &st) != 0)
        return fail(std::strerror(errno));
    if (!S_ISREG(st.st_mode))
        return fail(S_ISDIR(st.st_mode) ? std::strerror(EISDIR) : "not a regular file");

    std::string temp = (fs::path(to).parent_path() / ".hlmra2d.exe.XXXXXX").string();
    UniqueFd out(::mkostemp(temp.data(), O_CLOEXEC));
    if (!out)
        return fail(std::strerror(errno));
    auto failAndClean = [&](int err) {
        out.reset();
        ::unlink(temp.c_str());
        return fail(std::strerror(err));
    };
    std::vector<char> chunk(1 << 16);
    for (;;) {
        ssize_t r = ::read(in.get(), chunk.data(), chunk.size());
        if (r < 0 && errno == EINTR)
            continue;
        if (r < 0)
            return failAndClean(errno);
        if (r == 0)
            break;
        if (!WriteAll(out.get(), chunk.data(), std::size_t(r)))
            return failAndClean(errno);
    }
    if (::fchmod(out.get(), 0755) != 0)
        return failAndClean(errno);
    if (!out.close())
        return failAndClean(errno);
    // The rename also replaces a stale copy, or a link placed there, rather than writing
    // through it.
    if (::rename(temp.c_str(), to.c_str()) != 0)
        return failAndClean(errno);
    return true;
}

bool StartPackage(const std::string& program, char* const* envp)
{
    if (!envp)
        envp = environ;
    struct sigaction ignore{}, oldInt{}, oldQuit{};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    ::sigaction(SIGINT, &ignore, &oldInt);
    ::sigaction(SIGQUIT, &ignore, &oldQuit);

    posix_spawnattr_t attr;
    posix_spawnattr_init(&attr);
    sigset_t toDefault;
    sigemptyset(&toDefault);
    if (oldInt.sa_handler != SIG_IGN)
        sigaddset(&toDefault, SIGINT);
    if (oldQuit.sa_handler != SIG_IGN)
        sigaddset(&toDefault, SIGQUIT);
    posix_spawnattr_setsigdefault(&attr, &toDefault);
    posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGDEF);

    // Our own lines must come before whatever the package prints.
    std::fflush(stdout);
    std::fflush(stderr);
    std::string arg0 = program;
    char* const argv[] = {arg0.data(), nullptr};
    pid_t pid = 0;
    int rc = ::posix_spawn(&pid, program.c_str(), nullptr, &attr, argv, envp);
    posix_spawnattr_destroy(&attr);
    int status = 0;
    bool waited = false;
    if (rc == 0) {
        int w = 0;
        while ((w = ::waitpid(pid, &status, 0)) < 0 && errno == EINTR) {
        }
        waited = w == pid;
    }
    ::sigaction(SIGINT, &oldInt, nullptr);
    ::sigaction(SIGQUIT, &oldQuit, nullptr);
    if (rc != 0)
        std::fprintf(stderr, "pkgsetup: cannot start %s: %s\n", program.c_str(), std::strerror(rc));
    // A package that crashed (a truncated or damaged one, typically) would otherwise
    // pass unnoticed before the closing prompt; a shell reports such an end the same
    // way, and is silent on an interrupt or a broken pipe.
    if (waited && WIFSIGNALED(status) && WTERMSIG(status) != SIGINT && WTERMSIG(status) != SIGPIPE)
        std::fprintf(stderr, "pkgsetup: %s ended by signal %d: %s\n", program.c_str(), WTERMSIG(status),
                     strsignal(WTERMSIG(status)));
    return rc == 0;
}

void RemovePackageCopy(const std::string& path)
{
    if (::unlink(path.c_str()) != 0 && errno != ENOENT)
        std::fprintf(stderr, "pkgsetup: cannot remove %s: %s\n", path.c_str(), std::strerror(errno));
}

} // namespace pkgsetup
