#include "platform/services/ProcessStart.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

namespace pf {

namespace {

// What the grandchild writes back when it cannot run the program.
struct Failure {
    int step;
    int error;
};

std::string FindInPath(const std::string& name)
{
    const char* path = std::getenv("PATH");
    std::string dirs = path && *path ? path : "/usr/local/bin:/usr/bin:/bin";
    std::size_t pos = 0;
    while (pos <= dirs.size()) {
        std::size_t end = dirs.find(':', pos);
        if (end == std::string::npos)
            end = dirs.size();
        std::string dir = dirs.substr(pos, end - pos);
        if (dir.empty())
            dir = ".";
        const std::string candidate = dir + "/" + name;
        struct stat st {};
        if (::stat(candidate.c_str(), &st) == 0 && S_ISREG(st.st_mode) && ::access(candidate.c_str(), X_OK) == 0)
            return candidate;
        pos = end + 1;
    }
    return {};
}

// One record, a tag byte and its payload, in a single write: both processes write to the
// pipe, and a write of fewer than PIPE_BUF bytes is never interleaved with another, so a
// record never mixes with the other process's (two writes per record could, and a pid
// split by a failure record would read as a started program).
template <class Payload>
void WriteRecord(int fd, char tag, const Payload& payload)
{
    char record[1 + sizeof(Payload)];
    record[0] = tag;
    std::memcpy(record + 1, &payload, sizeof(Payload));
    while (::write(fd, record, sizeof record) < 0 && errno == EINTR) {
    }
}

} // namespace

ProcessStartResult StartProcess(const std::string& program, const std::vector<std::string>& arguments,
                                const std::string& workingDirectory)
{
    ProcessStartResult result;
    std::string path = program;
    if (program.find('/') == std::string::npos) {
        path = FindInPath(program);
        if (path.empty()) {
            result.error = ENOENT;
            result.step = ProcessStartResult::Step::Lookup;
            return result;
        }
    }
    // Everything the child needs is built before the fork: after it, only calls that are
    // safe in a child of a threaded process.
    std::vector<std::string> argvStrings;
    argvStrings.push_back(path);
    argvStrings.insert(argvStrings.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    for (std::string& a : argvStrings)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    const char* dir = workingDirectory.empty() ? nullptr : workingDirectory.c_str();

    int report[2];
    if (::pipe2(report, O_CLOEXEC) != 0) {
        result.error = errno;
        result.step = ProcessStartResult::Step::Fork;
        return result;
    }
    const pid_t child = ::fork();
    if (child < 0) {
        result.error = errno;
        result.step = ProcessStartResult::Step::Fork;
        ::close(report[0]);
        ::close(report[1]);
        return result;
    }
    if (child == 0) {
        // The middle child starts the program and ends at once, so that the program is
        // nobody's child to reap. Each writes records to the report pipe: 'P' and the
        // program's pid, or 'F' and the failed step with its errno.
        ::close(report[0]);
        ::setsid();
        const pid_t grandchild = ::fork();
        if (grandchild != 0) {
            if (grandchild > 0) {
                WriteRecord(report[1], 'P', grandchild);
                ::_exit(0);
            }
            WriteRecord(report[1], 'F', Failure{int(ProcessStartResult::Step::Fork), errno});
            ::_exit(127);
        }
        Failure f{0, 0};
        if (dir && ::chdir(dir) != 0) {
            f = {int(ProcessStartResult::Step::WorkingDirectory), errno};
        } else {
            ::execv(argv[0], argv.data());
            f = {int(ProcessStartResult::Step::Exec), errno};
        }
        WriteRecord(report[1], 'F', f);
        ::_exit(127);
    }
    ::close(report[1]);
    while (::waitpid(child, nullptr, 0) < 0 && errno == EINTR) {
    }
    // The pipe closes when the program's exec succeeds (close-on-exec) or it exits.
    std::string records;
    char buffer[64];
    for (;;) {
        const ssize_t n = ::read(report[0], buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        records.append(buffer, std::size_t(n));
    }
    ::close(report[0]);
    // The two processes write in either order.
    pid_t started = 0;
    Failure failure{0, 0};
    std::size_t at = 0;
    while (at < records.size()) {
        if (records[at] == 'P' && at + 1 + sizeof started <= records.size()) {
            std::memcpy(&started, records.data() + at + 1, sizeof started);
            at += 1 + sizeof started;
        } else if (records[at] == 'F' && at + 1 + sizeof failure <= records.size()) {
            std::memcpy(&failure, records.data() + at + 1, sizeof failure);
            at += 1 + sizeof failure;
        } else {
            break;
        }
    }
    if (failure.error == 0 && started == 0)
        failure = {int(ProcessStartResult::Step::Fork), ECHILD};  // nothing came back
    if (failure.error != 0) {
        result.error = failure.error;
        result.step = ProcessStartResult::Step(failure.step);
        return result;
    }
    result.pid = int(started);
    return result;
}

} // namespace pf
