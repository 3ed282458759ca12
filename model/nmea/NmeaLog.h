#pragma once
// The NMEA logs of one serial port: "COM<n>-IN.LOG" holds every line received on it,
// "COM<n>-OUT.LOG" every sentence written to it, appended in the order they came and
// went, each ending in "\r\n" so that a log is again a capture a device could have sent.
//
// One thread uses a log at a time (the port's own). Logs grow without limit while
// logging is on, as the user asked; they are appended to directly, not replaced.
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "platform/core/File.h"

class CNmeaLog {
public:
    enum class Direction { Input, Output };

    // directory + "COM<com>-IN.LOG" or "-OUT.LOG" (the directory given its '/').
    static std::string PathFor(std::string_view directory, std::int32_t com, Direction direction);

    // Told once when the log cannot be opened or written (path, errno); the log then
    // stays off until SetPath is called again.
    using FailureHandler = std::function<void(const std::string& path, int osErrno)>;

    CNmeaLog() = default;
    explicit CNmeaLog(FailureHandler onFailure) : m_onFailure(std::move(onFailure)) {}

    // Logs to the file from the next line on (opened then); empty: logging off. Closes
    // the file in use and forgets an earlier failure.
    void SetPath(std::string path);
    const std::string& Path() const { return m_path; }

    // One line as received, without its line end; "\r\n" is added.
    bool AppendLine(std::string_view line);
    // Bytes as written to the device (a sentence with its own line end).
    bool AppendRaw(std::string_view bytes);

    bool Failed() const { return m_failed; }
    void Close();

private:
    bool Write(std::string_view bytes, std::string_view end);

    FailureHandler m_onFailure;
    std::string m_path;
    pf::File m_file;
    bool m_failed = false;
};
