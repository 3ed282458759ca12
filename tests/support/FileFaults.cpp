/*
 * Provides file failures that do not depend on permissions: two paths under TestDir() that are
 * wrong by their shape, and a child process that sees a small tmpfs in place of a directory. That
 * disk exists only in the child's mount namespace. If it cannot be set up, the caller gets no
 * result at all.
 */
#include "tests/support/FileFaults.h"

#include "tests/support/TestEnv.h"

#include <fstream>

namespace helmora::test {

std::filesystem::path MissingPath()
{
    return TestDir() / "no-such-directory" / "file";
}

std::filesystem::path FileWhereDirectoryExpected()
{
    auto p = TestDir() / "a-regular-file";
    std::ofstream(p) << "not a directory\n";
    return p;
}

std::optional<ProcessResult> RunOnSmallDisk(const std::filesystem::path& dir, int kilobytes, bool full,
                                            const std::vector<std::string>& argv,
                                            const std::map<std::string, std::string>& env)
{
    // Marks a failed mount or mkdir, so the program in argv must not use 97 or 127 as exit codes
    // of its own.
    constexpr int kNoMount = 97;
    const std::string script =
        "mount -t tmpfs -o size=" + std::to_string(kilobytes) + "k tmpfs \"$1\" || exit " +
        std::to_string(kNoMount) + "; mkdir -p \"$1/charts\" \"$1/db\" || exit " + std::to_string(kNoMount) + "; " +
        (full ? "dd if=/dev/zero of=\"$1/.filler\" bs=1k count=" + std::to_string(kilobytes) + " 2>/dev/null; " : "") +
        "shift; exec \"$@\"";
    std::vector<std::string> command{"unshare", "-m", "--propagation", "private", "/bin/sh", "-c", script, "sh",
                                     dir.string()};
    command.insert(command.end(), argv.begin(), argv.end());
    ProcessOptions options;
    options.env = env;
    options.timeout = std::chrono::seconds(120);
    ProcessResult r = RunProcess(command, options);
    // unshare itself refused (no privilege for a namespace), or the mount failed.
    if (r.exitCode == kNoMount || r.exitCode == 127 || (r.exitCode == 1 && r.err.rfind("unshare:", 0) == 0))
        return std::nullopt;
    return r;
}

} // namespace helmora::test
