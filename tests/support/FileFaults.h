#pragma once
// Ways to make a file operation fail when tests run as root, where chmod cannot.
#include <filesystem>

namespace helmora::test {

// A path under the test directory whose parent does not exist.
std::filesystem::path MissingPath();

// A regular file, for code that expects a directory there (writing "file/x" fails with ENOTDIR).
std::filesystem::path FileWhereDirectoryExpected();

// A device on which every write fails with ENOSPC.
inline const char* kFullDevice = "/dev/full";

} // namespace helmora::test
