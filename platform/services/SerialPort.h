#pragma once
// A serial port over termios: opened without blocking (no wait for a carrier), raw, with
// its speed and frame, modem lines and flow control ignored; every wait is a poll that a
// PollWaker can end from another thread. A pseudo-terminal works as well as a real port.
//
// Not thread-safe: one thread uses a SerialPort at a time. PollWaker::Wake is the only
// call meant for other threads.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

struct termios;

namespace pf {

// Speed in baud and frame: data bits 5-8, parity 'N', 'E' or 'O', stop bits 1 or 2.
// NMEA 0183 talks 4800 baud 8N1 (38400 for its high-speed devices).
struct SerialLineSettings {
    std::int32_t baud = 4800;
    std::int32_t dataBits = 8;
    char parity = 'N';
    std::int32_t stopBits = 1;

    friend bool operator==(const SerialLineSettings&, const SerialLineSettings&) = default;
};

// The speeds a port can be set to (the standard ones of 300 to 921600 baud).
bool IsSupportedBaud(std::int32_t baud);
// A speed written as decimal text ("4800"); nothing for any other text or an unsupported speed.
std::optional<std::int32_t> ParseBaud(std::string_view text);
// A frame written as data bits, parity and stop bits ("8N1", "7e2"); nothing for anything else.
// The speed of the result is `baud`.
std::optional<SerialLineSettings> ParseFrame(std::string_view text, std::int32_t baud);
// "8N1" for the frame of the settings.
std::string FrameText(const SerialLineSettings& settings);

// Makes `t` raw with the speed and frame of the settings, no flow control, modem lines
// ignored; false (errno EINVAL) for settings a port cannot take. Open applies this.
bool ConfigureTermios(struct termios& t, const SerialLineSettings& settings);

// Why a port could not be opened, or stopped working.
enum class SerialFailureKind {
    NotFound,          // no such device (not connected, a link to a gone pseudo-terminal)
    PermissionDenied,  // the user may not open it (not in the device's group)
    Busy,              // opened exclusively by another program
    NotATerminal,      // the path is a file or device that is not a serial port
    Vanished,          // the open port went away (unplugged, the other end closed)
    LineRefused,       // the device did not take the speed or frame (EINVAL from tcsetattr)
    Other,
};

struct SerialFailure {
    SerialFailureKind kind = SerialFailureKind::Other;
    int osErrno = 0;
    std::string devicePath;
    // For PermissionDenied: who may open the device, when it can be learned: its owner
    // and group (names, or the number where the system has no name) and its permission
    // bits (-1 when unknown).
    std::string deviceOwner;
    std::string deviceGroup;
    int deviceMode = -1;
    // For LineRefused: the speed and frame the device refused.
    SerialLineSettings line;
};

// Test seam: the call by which a port sets its line (tcsetattr(3)), for devices that refuse
// a line a pseudo-terminal takes. It replaces the system's call for every later open until
// it is set back to null; returns the one it replaces.
using SerialSetAttrCall = int (*)(int fd, int action, const struct termios* t);
SerialSetAttrCall SetSerialSetAttrCallForTest(SerialSetAttrCall call);

// The failure kind of an errno value of open(2) or of a read or write on an open port.
SerialFailureKind SerialFailureKindOfErrno(int osErrno, bool portWasOpen);

// Wakes a thread waiting in SerialPort::Wait or PollWaker::WaitFor (an eventfd).
class PollWaker {
public:
    PollWaker();
    ~PollWaker();
    PollWaker(const PollWaker&) = delete;
    PollWaker& operator=(const PollWaker&) = delete;

    // Any thread; a wake before the wait is not lost.
    void Wake() noexcept;
    // The waiting thread, after it woke.
    void Clear() noexcept;
    // Waits until woken or timeoutMs (negative: no limit) passed; true when woken. The wake
    // stays set until Clear.
    bool WaitFor(int timeoutMs) noexcept;

    int Fd() const noexcept { return m_fd; }

private:
    int m_fd = -1;
};

class SerialPort {
public:
    SerialPort() = default;
    SerialPort(SerialPort&& other) noexcept;
    SerialPort& operator=(SerialPort&& other) noexcept;
    SerialPort(const SerialPort&) = delete;
    SerialPort& operator=(const SerialPort&) = delete;
    ~SerialPort();

    // Opens the device (following links), claims it for this process (TIOCEXCL and an
    // advisory lock: another program that opens it gets Busy) and applies the settings.
    // On failure the returned port is closed and *failure says why.
    static SerialPort Open(const std::string& devicePath, const SerialLineSettings& settings,
                           SerialFailure* failure);

    bool IsOpen() const noexcept { return m_fd >= 0; }
    int Fd() const noexcept { return m_fd; }

    struct WaitResult {
        bool readable = false;   // input waits, or the device reports an end (read to see it)
        bool writable = false;   // only when asked for
        bool hangup = false;     // the other end closed, or the device went away
        bool woken = false;      // the waker fired (not cleared)
        bool timedOut = false;
    };
    // Waits for input, for room to write (when wantWrite), for the waker or for timeoutMs
    // (negative: no limit). EINTR is retried.
    WaitResult Wait(int timeoutMs, bool wantWrite, const PollWaker& waker) const;

    // Reads what is there without waiting. Returns the bytes read (0: nothing waits), or
    // -1 with *osErrno set when the port failed (0 for an end of input: the device hung up).
    std::ptrdiff_t Read(std::span<std::uint8_t> buffer, int* osErrno);
    // Writes what the device takes now without waiting. Returns the bytes taken (0: no room),
    // or -1 with *osErrno set when the port failed.
    std::ptrdiff_t Write(std::span<const std::uint8_t> bytes, int* osErrno);

    // Discards unsent output (so that closing never waits for a stalled device to drain it)
    // and closes.
    void Close() noexcept;

private:
    explicit SerialPort(int fd) : m_fd(fd) {}
    int m_fd = -1;
};

} // namespace pf
