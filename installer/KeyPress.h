#pragma once
// One key press from the user, read the way a console "press a key" prompt expects:
// no echo, no Enter, and a key that sends several bytes counts once.
#include <chrono>

#include <termios.h>

namespace pkgsetup {

// How long the bytes of one key may lie apart: an escape sequence or a UTF-8 character
// is read as one press as long as each byte follows the previous one within this gap.
inline constexpr std::chrono::milliseconds kKeySequenceGap{100};

// Puts a terminal into single-key mode (no line editing, no echo; Ctrl-C still
// interrupts) for its lifetime. The terminal's previous settings come back when the
// object is destroyed, and also when SIGINT, SIGQUIT, SIGTERM or SIGHUP ends the
// process meanwhile. Does nothing when `fd` is not a terminal. One at a time per process.
class RawTerminal {
public:
    explicit RawTerminal(int fd);
    ~RawTerminal();
    RawTerminal(const RawTerminal&) = delete;
    RawTerminal& operator=(const RawTerminal&) = delete;

    bool active() const { return active_; }

private:
    int fd_ = -1;
    bool active_ = false;
    termios saved_{};
};

// Waits for one key press on `fd` and consumes all of it. On a terminal (which should be
// in single-key mode) that is the first byte, the rest of an escape sequence (arrow and
// function keys, Alt with a key) or of a UTF-8 character that follows within
// `sequenceGap`, and whatever else is already waiting (a paste), so that nothing of the
// press is left for the next reader of the terminal. On anything else it is one byte,
// or the end of input. A read error also ends the wait.
void ReadOneKeyPress(int fd, std::chrono::milliseconds sequenceGap = kKeySequenceGap);

} // namespace pkgsetup
