#pragma once
// Ways to make a file operation fail when tests run as root, where chmod cannot.
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "tests/support/Subprocess.h"

namespace helmora::test {

// A path under the test directory whose parent does not exist.
std::filesystem::path MissingPath();

// A regular file, for code that expects a directory there (writing "file/x" fails with ENOTDIR).
std::filesystem::path FileWhereDirectoryExpected();

// A device on which every write fails with ENOSPC.
inline const char* kFullDevice = "/dev/full";

// A real small disk for one child process: the program runs in a mount namespace of its
// own in which `dir` (an existing directory) is a tmpfs of `kilobytes` holding empty
// folders "charts" and "db", filled up to the last block when `full` is set (the filler
// is ".filler"). The child may remount it read-only ("mount -o remount,ro DIR") since it
// runs as root there. Nothing when mount namespaces or tmpfs cannot be had here (the
// caller skips with that reason).
std::optional<ProcessResult> RunOnSmallDisk(const std::filesystem::path& dir, int kilobytes, bool full,
                                            const std::vector<std::string>& argv,
                                            const std::map<std::string, std::string>& env);

} // namespace helmora::test
