#pragma once
// Runs a program as a child process, without a shell, and collects what it printed.
#include <chrono>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace helmora::test {

struct ProcessResult {
    int exitCode = -1;      // the exit status, or -1 when the child did not exit normally
    int signal = 0;         // the signal that ended it, or 0
    bool timedOut = false;  // killed after the time-out
    std::string out;        // standard output
    std::string err;        // standard error
};

struct ProcessOptions {
    std::string input;                                // written to standard input, then closed
    std::map<std::string, std::string> env;           // added to (or replacing in) the environment
    std::vector<std::string> unsetEnv;                // removed from the environment
    std::optional<std::filesystem::path> workingDir;  // the child's current directory
    std::chrono::milliseconds timeout{60000};
};

// The environment a child is given, as NAME=value texts: this process's own, without the
// names in `unsetEnv`, with `env` added (or replacing).
std::vector<std::string> ChildEnvironment(const std::map<std::string, std::string>& env,
                                          const std::vector<std::string>& unsetEnv);

// argv[0] is the program: a path, or a bare name looked up in PATH.
ProcessResult RunProcess(const std::vector<std::string>& argv, const ProcessOptions& options = {});

// A program built by the project (bin/NAME).
std::filesystem::path BuiltProgram(const std::string& name);

} // namespace helmora::test
