#pragma once
// The serial ports of NMEA 0183 input and output: one SerialPortWorker per chosen COM
// port (an input, repeater or autopilot port of the settings table, or several of these
// at once), each on its own thread; and, while any autopilot port is chosen, one
// autopilot thread that sends the autopilot sentences every interval.
//
// Lines received on an input port go, on that port's thread, to the input sink (the NMEA
// layer); what the sink gives back as the repeater copy is queued for every repeater port
// but the one it came from. Nothing waits on a device: a port that does not exist or goes
// away is reported once and opened again later, and every thread ends at once on
// ClosePortTable.
//
// Threads: InitPortTable, NotifyPortSettingsChanged, ClosePortTable and CPortTable's
// Start, Apply and Close run on the user-interface thread, never while it holds the model
// lock or a lock of the boat (the port threads take those through the sink, and these
// calls wait for the port threads). The sink, the autopilot source and the reporter are
// called on the port and autopilot threads.
#include <array>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <stop_token>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "model/nmea/NmeaLog.h"
#include "model/ports/PortDevices.h"
#include "platform/services/SerialPortThread.h"

class CAppSettings;

// Where input lines go: the NMEA layer (the boat's input), or a stand-in in tests.
class IPortLineSink {
public:
    virtual ~IPortLineSink() = default;
    // One line received on input port `com` (1-32), without its line end; on that port's
    // thread, several ports at once. Returns what the repeater ports copy (the sentence
    // with "\r\n"), or an empty text when the line is not to be repeated.
    virtual std::string OnPortLine(std::int32_t com, std::string_view line) = 0;
    // The settings changed (NotifyPortSettingsChanged); user-interface thread.
    virtual void OnPortSettingsChanged(const CAppSettings&) {}
};

// What the autopilot thread sends: the boat's autopilot output while it is on.
class IPortAutopilot {
public:
    virtual ~IPortAutopilot() = default;
    // Autopilot output is on (the boat's autopilot gate is open). Autopilot thread.
    virtual bool AutopilotOn() = 0;
    // Milliseconds between two sendings (the boat's m_autopilotInterval); not above 0
    // gives 1000.
    virtual std::int32_t AutopilotIntervalMs() = 0;
    // The sentences to send now, each with "\r\n"; utcMs is the time, ms since 1970 UTC.
    virtual std::vector<std::string> AutopilotSentences(std::int64_t utcMs) = 0;
};

// The autopilot thread's clock, injected by tests.
class IPortClock {
public:
    virtual ~IPortClock() = default;
    virtual std::int64_t SteadyMs() = 0;   // for intervals; any start
    virtual std::int64_t UtcMs() = 0;      // ms since 1970 UTC
    // Returns once SteadyMs() >= deadlineMs or a stop is requested.
    virtual void WaitUntil(std::int64_t deadlineMs, std::stop_token stop) = 0;
};
// The system's clocks (steady and real time).
IPortClock& SystemPortClock();

// What the user is told about a port.
enum class PortProblem {
    NotFound,           // the device does not exist (not connected)
    PermissionDenied,   // not allowed to open it (who may: deviceOwner, deviceGroup, deviceMode)
    Busy,               // another program holds it
    NotATerminal,       // the path is not a serial port
    Vanished,           // the open port went away (unplugged)
    OpenFailed,         // anything else
    BadLineSettings,    // its speed or frame setting cannot be used (the default is)
    LineRefused,        // the device did not take the speed and frame chosen (line)
    LogFailed,          // an NMEA log cannot be written (logging on the port stops)
};

struct PortReport {
    PortProblem problem = PortProblem::OpenFailed;
    std::int32_t com = 0;
    std::string path;          // the device, or the log file
    int osErrno = 0;
    std::string detail;        // what was not used (BadLineSettings)
    // PermissionDenied: the device's owner and group, and its permission bits (-1 when
    // they could not be learned).
    std::string deviceOwner{};
    std::string deviceGroup{};
    int deviceMode = -1;
    pf::SerialLineSettings line{};   // LineRefused: what the device refused
};

// The message of a report, naming the COM port and the device or file.
std::string PortReportText(const PortReport& report);
PortReport PortReportOf(std::int32_t com, const pf::SerialFailure& failure);

// Called on the thread that found the problem (a port's thread, or the user-interface
// thread for settings); it must not wait for the user.
using PortReporter = std::function<void(const PortReport& report)>;
// The program's reporter: the message in a box on the user-interface thread, without
// waiting for it. A port has one box for its device (a newer report takes the older one's
// place), one for its line settings and one for its logs.
void ShowPortReport(const PortReport& report);
// The cause of a report's box (see PostMessageBox).
std::string PortReportCause(const PortReport& report);
// The port opened: its box about the device, if one is open, goes (nothing else is left
// to do about it). Any thread.
void ClosePortOpenReport(std::int32_t com);

// One chosen port's configuration.
struct PortConfig {
    std::uint32_t roles = PORT_ROLE_NONE;
    std::string devicePath;
    pf::SerialLineSettings line;

    friend bool operator==(const PortConfig&, const PortConfig&) = default;
};

struct PortLogConfig {
    bool input = false;        // LogAllNMEAInput "T"
    bool output = false;       // LogAllNMEAOutput "T"
    std::string directory;     // LoadSaveDirectory

    friend bool operator==(const PortLogConfig&, const PortLogConfig&) = default;
};

struct PortTableConfig {
    std::array<PortConfig, kPortCount> ports;            // index com - 1
    std::array<std::string, kPortCount> lineProblems;    // see CPortDeviceSettings::Line
    PortLogConfig log;
};

// The configuration the settings give now.
PortTableConfig ReadPortTableConfig(const CAppSettings& settings, const CPortDeviceSettings& devices);

// What a table needs besides its configuration. The sink and the autopilot source must
// outlive the table's workers (until Close returns).
struct PortTableServices {
    IPortLineSink* input = nullptr;          // null: input lines are dropped
    IPortAutopilot* autopilot = nullptr;     // null: no autopilot output
    PortReporter report;                     // empty: ShowPortReport
    // A port opened (its thread); empty: ClosePortOpenReport where the reports are the
    // program's own (report empty), nothing otherwise.
    std::function<void(std::int32_t com)> opened;
    IPortClock* clock = nullptr;             // null: SystemPortClock
    int retryMs = 1000;                      // between attempts to open a port
    int stableOpenMs = 10000;                // see pf::SerialPortThread::Options
};

class CPortTable;

// One chosen port: its thread, its logs and its place in the routes.
class SerialPortWorker {
public:
    // The m_state of a worker that is being closed.
    static constexpr int kStateClosing = -1;

    SerialPortWorker(CPortTable& table, std::int32_t com, PortConfig config, const PortLogConfig& log);
    ~SerialPortWorker();   // stops and joins
    SerialPortWorker(const SerialPortWorker&) = delete;
    SerialPortWorker& operator=(const SerialPortWorker&) = delete;

    std::int32_t Com() const { return m_com; }
    const PortConfig& Config() const { return m_config; }

    // The thread's state (pf::SerialPortThread::State), or kStateClosing once Close began.
    int State() const;
    pf::SerialPortThread::Counters Counters() const { return m_thread->CurrentCounters(); }

    // Queues output (a repeater copy); any thread.
    bool Send(std::string sentence) { return m_thread->Send(std::move(sentence)); }
    // Queues one sending of autopilot sentences, in place of one still waiting; any thread.
    bool SendAutopilot(std::vector<std::string> sentences);

    // New log settings, taken by the port's thread at its next line or sentence.
    void SetLogging(const PortLogConfig& log);

    // Ends the thread; RequestClose returns at once, Close waits.
    void RequestClose();
    void Close();

private:
    void OnLine(std::string_view line);
    void OnWritten(std::string_view chunk);
    void TakeLogConfig();

    CPortTable& m_table;
    const std::int32_t m_com;
    const PortConfig m_config;
    std::atomic<int> m_state{0};

    std::mutex m_logMutex;                 // guards m_pendingLog
    PortLogConfig m_pendingLog;
    std::atomic<std::uint64_t> m_logGeneration{1};
    // The port thread's own.
    std::uint64_t m_takenGeneration = 0;
    PortLogConfig m_log;
    CNmeaLog m_inLog, m_outLog;

    std::unique_ptr<pf::SerialPortThread> m_thread;   // last: runs once the rest exists
};

class CPortTable {
public:
    CPortTable();
    ~CPortTable();   // Close
    CPortTable(const CPortTable&) = delete;
    CPortTable& operator=(const CPortTable&) = delete;

    // Installs the services; no port opens until Apply. A table that was started is
    // closed first.
    void Start(PortTableServices services);
    bool Started() const { return m_started; }

    // Makes the ports what the configuration says: a port whose roles, device or line
    // settings changed is closed (joined) and opened afresh, one no longer chosen is
    // closed, a new one is opened; the others keep running and only take the new log
    // settings. Does nothing before Start.
    void Apply(const PortTableConfig& config);

    // Stops every thread (all at once) and waits for each; forgets the services.
    void Close();

    // Entry i stands for COM i+1; null when that port is not in use.
    SerialPortWorker* operator[](std::size_t index) const;
    SerialPortWorker* Worker(std::int32_t com) const;

    IPortLineSink* InputSink() const { return m_services.input; }

    // Autopilot sendings so far (each to every autopilot port).
    std::uint64_t AutopilotSendings() const { return m_autopilotSendings.load(); }

private:
    friend class SerialPortWorker;

    // A port thread: the repeater copy of a line received on `fromCom`.
    void Repeat(std::int32_t fromCom, const std::string& copy);
    void Report(const PortReport& report);
    void Opened(std::int32_t com);
    const PortTableServices& Services() const { return m_services; }

    void RunAutopilot(std::stop_token stop);
    void StartAutopilot();
    void StopAutopilot();
    void RebuildRoutes();

    PortTableServices m_services;
    bool m_started = false;
    std::array<std::unique_ptr<SerialPortWorker>, kPortCount> m_workers;   // UI thread

    // Who receives output; read by the port and autopilot threads. A worker leaves these
    // lists before it is destroyed.
    mutable std::mutex m_routeMutex;
    std::vector<SerialPortWorker*> m_repeaters;
    std::vector<SerialPortWorker*> m_autopilots;

    std::atomic<std::uint64_t> m_autopilotSendings{0};
    std::jthread m_autopilotThread;
};

// The program's port table. The boat starts it (InitPortTable) once it can take input,
// and closes it (ClosePortTable) before it is destroyed.
extern CPortTable g_portTable;

// Starts the table with the services and opens the ports the settings choose; loads the
// COM map from the settings file first. Requires g_pSettings.
void InitPortTable(PortTableServices services);
// Re-reads the port settings and changes only the ports whose roles, device or line
// settings changed; also tells the input sink. Does nothing before InitPortTable.
void NotifyPortSettingsChanged();
// Stops and joins every port thread. Safe to call more than once.
void ClosePortTable();
