#include "tests/support/Subprocess.h"

#include "tests/support/TestEnv.h"

#include <cerrno>
#include <cstring>
#include <stdexcept>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace helmora::test {
namespace {

void Check(int rc, const char* what)
{
    if (rc != 0)
        throw std::runtime_error(std::string(what) + ": " + std::strerror(rc));
}

} // namespace

std::vector<std::string> ChildEnvironment(const std::map<std::string, std::string>& env,
                                          const std::vector<std::string>& unsetEnv)
{
    std::map<std::string, std::string> all;
    for (char** e = environ; *e; ++e) {
        std::string kv = *e;
        auto eq = kv.find('=');
        if (eq != std::string::npos)
            all[kv.substr(0, eq)] = kv.substr(eq + 1);
    }
    for (const auto& name : unsetEnv)
        all.erase(name);
    for (const auto& [k, v] : env)
        all[k] = v;
    std::vector<std::string> out;
    for (const auto& [k, v] : all)
        out.push_back(k + "=" + v);
    return out;
}

ProcessResult RunProcess(const std::vector<std::string>& argv, const ProcessOptions& options)
{
    if (argv.empty())
        throw std::invalid_argument("RunProcess: empty argv");
    int inPipe[2], outPipe[2], errPipe[2];
    if (::pipe2(inPipe, O_CLOEXEC) || ::pipe2(outPipe, O_CLOEXEC) || ::pipe2(errPipe, O_CLOEXEC))
        throw std::runtime_error(std::string("pipe: ") + std::strerror(errno));

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, inPipe[0], 0);
    posix_spawn_file_actions_adddup2(&actions, outPipe[1], 1);
    posix_spawn_file_actions_adddup2(&actions, errPipe[1], 2);
    if (options.workingDir)
        Check(posix_spawn_file_actions_addchdir_np(&actions, options.workingDir->c_str()), "addchdir");

    std::vector<std::string> envStrings = ChildEnvironment(options.env, options.unsetEnv);
    std::vector<char*> envp, args;
    for (auto& s : envStrings)
        envp.push_back(s.data());
    envp.push_back(nullptr);
    std::vector<std::string> argCopy = argv;
    for (auto& s : argCopy)
        args.push_back(s.data());
    args.push_back(nullptr);

    pid_t pid = 0;
    int rc = posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    ::close(inPipe[0]);
    ::close(outPipe[1]);
    ::close(errPipe[1]);
    if (rc != 0) {
        ::close(inPipe[1]);
        ::close(outPipe[0]);
        ::close(errPipe[0]);
        throw std::runtime_error("spawn " + argv[0] + ": " + std::strerror(rc));
    }

    ProcessResult result;
    std::size_t written = 0;
    int inFd = inPipe[1];
    if (options.input.empty()) {
        ::close(inFd);
        inFd = -1;
    } else {
        ::fcntl(inFd, F_SETFL, O_NONBLOCK);
    }
    int fds[2] = {outPipe[0], errPipe[0]};
    std::string* sinks[2] = {&result.out, &result.err};
    auto deadline = std::chrono::steady_clock::now() + options.timeout;
    ::signal(SIGPIPE, SIG_IGN);
    while (fds[0] >= 0 || fds[1] >= 0) {
        pollfd p[3];
        int n = 0;
        for (int i = 0; i < 2; ++i)
            if (fds[i] >= 0)
                p[n++] = {fds[i], POLLIN, 0};
        if (inFd >= 0)
            p[n++] = {inFd, POLLOUT, 0};
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) {
            result.timedOut = true;
            ::kill(pid, SIGKILL);
            break;
        }
        if (::poll(p, nfds_t(n), int(left.count())) < 0 && errno != EINTR)
            break;
        for (int k = 0; k < n; ++k) {
            if (!p[k].revents)
                continue;
            if (p[k].fd == inFd) {
                ssize_t w = ::write(inFd, options.input.data() + written, options.input.size() - written);
                if (w > 0)
                    written += std::size_t(w);
                if (w < 0 || written == options.input.size()) {
                    ::close(inFd);
                    inFd = -1;
                }
                continue;
            }
            for (int i = 0; i < 2; ++i) {
                if (p[k].fd != fds[i])
                    continue;
                char buf[65536];
                ssize_t r = ::read(fds[i], buf, sizeof buf);
                if (r > 0) {
                    sinks[i]->append(buf, std::size_t(r));
                } else if (r == 0 || errno != EINTR) {
                    ::close(fds[i]);
                    fds[i] = -1;
                }
            }
        }
    }
    for (int fd : {fds[0], fds[1], inFd})
        if (fd >= 0)
            ::close(fd);
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    if (WIFEXITED(status))
        result.exitCode = WEXITSTATUS(status);
    else if (WIFSIGNALED(status))
        result.signal = WTERMSIG(status);
    return result;
}

std::filesystem::path BuiltProgram(const std::string& name)
{
    return BinDir() / name;
}

} // namespace helmora::test
