#pragma once
// Starting another program (the Other Tools, the ship's log in an editor): by its path and
// an argument list, in a working directory, never through a shell, so that nothing in a
// path or an argument is ever read as a command. The program runs on by itself (detached):
// the caller neither waits for it nor has to reap it.
#include <string>
#include <vector>

namespace pf {

struct ProcessStartResult {
    enum class Step { None, Lookup, WorkingDirectory, Exec, Fork };
    int error = 0;              // the errno of the step that failed; 0 when the program started
    Step step = Step::None;     // what failed
    int pid = 0;                // the started program's process id, 0 on failure
    bool Started() const { return error == 0; }
};

// `program` is a path, or a bare name looked up in PATH. An empty working directory keeps
// the caller's. A program that is missing or cannot be executed fails with ENOENT or
// EACCES (step Lookup for a bare name not found, else Exec); a working directory that
// cannot be entered fails with its own errno (step WorkingDirectory).
ProcessStartResult StartProcess(const std::string& program, const std::vector<std::string>& arguments,
                                const std::string& workingDirectory = {});

} // namespace pf
