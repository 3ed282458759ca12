#pragma once
// The installer's file steps: where the package is, where it goes, and copying,
// starting and removing it, each without a shell.
#include <optional>
#include <string>
#include <string_view>

namespace pkgsetup {

inline constexpr char kPackageName[] = "hlmra2d.dat"; // beside the installer on the medium
inline constexpr char kCopyName[] = "hlmra2d.exe";    // the runnable copy in the target directory
inline constexpr char kTargetDirVariable[] = "PKGSETUP_TARGET_DIR";

// The value of `name` in an environment list (NAME=value entries, null-terminated).
std::optional<std::string> FindEnv(char* const* envp, std::string_view name);

// The installer's own directory, absolute, with a trailing '/': the directory of the
// executable's real path. Where the system does not tell that, the one that
// ProgramDirectoryFromArgv0 derives from the current directory and PATH.
std::string ProgramDirectory(const std::string& argv0, char* const* envp);

// The directory of `argv0` as a shell would have found the program: a path with a '/'
// taken against `cwd` (absolute, with a trailing '/'), a bare name looked up in
// `pathList` (colon-separated; an empty entry is `cwd`); `cwd` itself when a bare name is
// found nowhere.
std::string ProgramDirectoryFromArgv0(const std::string& argv0, const std::string& cwd,
                                      const std::string& pathList);

// Where the package is unpacked: PKGSETUP_TARGET_DIR when it is set and not empty, else
// HOME, else the user's home from the account database; empty when there is none.
std::string TargetDirectory(char* const* envp);

// Copies `from` to `to` through a temporary file in the same directory, made executable
// and renamed over `to`, so that `to` is either this run's whole copy or left as it was.
// On failure, prints one line on standard error and returns false.
bool CopyPackage(const std::string& from, const std::string& to);

// Runs `program` with the environment `envp` and waits for it; its exit code is not
// looked at. As the C library's system() does, SIGINT and SIGQUIT are ignored here while
// it runs (a Ctrl-C ends the package, and the installer goes on to remove the copy).
// Standard output is flushed first. When it cannot be started, prints one line on
// standard error and returns false; when it is killed by a signal (other than SIGINT or
// SIGPIPE), prints one line on standard error too.
bool StartPackage(const std::string& program, char* const* envp);

// Removes the copy; a copy that is already gone is not an error. On failure, prints one
// line on standard error.
void RemovePackageCopy(const std::string& path);

} // namespace pkgsetup
