#pragma once
// Runs one test of this very test program in a child process (a second process that reads
// what the first wrote, a process started under another locale). The child test skips
// itself unless the parent set its environment variable.
#include <filesystem>
#include <map>
#include <string>

#include <gtest/gtest.h>

#include "tests/support/Subprocess.h"

namespace helmora::test {

inline ProcessResult RunTestInChild(const std::string& testName, const std::map<std::string, std::string>& env)
{
    std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe");
    ProcessOptions options;
    options.env = env;
    return RunProcess({self.string(), "--gtest_filter=" + testName}, options);
}

// The child ran the test to its end and it passed (a skipped child test fails this).
inline ::testing::AssertionResult ChildPassed(const ProcessResult& r, const std::string& testName)
{
    if (r.exitCode == 0 && r.out.find("[       OK ] " + testName) != std::string::npos &&
        r.out.find("[  SKIPPED ]") == std::string::npos)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "child " << testName << " exit " << r.exitCode << "\n" << r.out << r.err;
}

} // namespace helmora::test
