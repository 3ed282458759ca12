#pragma once
// Runs a program on a fresh pseudo-terminal, as a shell in a terminal window would: the
// terminal is its controlling terminal and its standard input and output (standard
// error may go to a pipe of its own). The test holds both ends of the terminal, so it
// can read what the program shows, type keys, look at the terminal's settings and, after
// the program ended, see what input it left unread.
#include <chrono>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <termios.h>

namespace installer_test {

struct PtyOptions {
    std::filesystem::path program;                   // the file to execute
    std::vector<std::string> argv;                   // argv[0] as the program receives it
    std::map<std::string, std::string> env;          // added to (or replacing in) the environment
    std::vector<std::string> unsetEnv;               // removed from the environment
    std::optional<std::filesystem::path> workingDir; // the program's current directory
    bool separateStderr = true;                      // standard error to a pipe, not the terminal
};

class PtySession {
public:
    static constexpr std::chrono::milliseconds kGuard{30000}; // against a hung program only

    explicit PtySession(const PtyOptions& options);
    ~PtySession();
    PtySession(const PtySession&) = delete;
    PtySession& operator=(const PtySession&) = delete;

    // Reads the terminal until what it showed holds `text`; false when the program ended
    // first, or after the guard time.
    bool ReadUntil(std::string_view text);
    // Types `bytes` on the terminal's keyboard side.
    void Send(std::string_view bytes);
    void Kill(int signal);
    // The terminal's settings now (as the program last left them).
    termios Attributes() const;

    // Waits for the program to end (killing it after the guard time), reading its output
    // meanwhile. True when it ended by itself.
    bool WaitForExit();
    int ExitCode() const { return exitCode_; } // -1 when it did not exit normally
    int Signal() const { return signal_; }     // the signal that ended it, or 0

    // Bytes typed on the terminal that nobody has read, counted in non-canonical mode so
    // that a partial line counts too.
    int PendingInput();
    // Waits until the terminal holds unread input (for a check that PendingInput sees it).
    bool WaitForPendingInput();

    // Everything the terminal showed, after the program ended (standard output, echo,
    // and standard error unless it was separate), and standard error when separate.
    std::string Transcript();
    std::string Stderr();

private:
    void Pump(int timeoutMs);
    void CloseTerminalAndDrain();

    int master_ = -1;
    int slave_ = -1;
    int errRead_ = -1;
    int pidfd_ = -1;
    int pid_ = -1;
    bool reaped_ = false;
    bool drained_ = false;
    int exitCode_ = -1;
    int signal_ = 0;
    std::string transcript_;
    std::string err_;
};

// Text as a terminal shows it with its default output processing (each \n as \r\n).
std::string AsShownOnTerminal(std::string_view text);

} // namespace installer_test
