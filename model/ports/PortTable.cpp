/*
 * Turns the port settings into running workers and routes text between them. The settings are read
 * into a plain configuration, which Apply compares with the live workers to close, open or keep
 * each one. A received line goes from its port's thread to the sink, and the copy that comes back
 * is queued for the other repeater ports; the autopilot thread queues batches of its own. Those
 * threads share the two route lists, under m_routeMutex, while the worker array belongs to the
 * thread that calls Start, Apply and Close. Start must come first, since Apply does nothing
 * without it.
 */
#include "model/ports/PortTable.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <system_error>
#include <utility>

#include "model/core/AppSettings.h"
#include "model/core/MessageBox.h"
#include "platform/core/Text.h"

CPortTable g_portTable;

namespace {

// How often the autopilot thread looks at the autopilot switch while it is off, and at
// the longest between two looks while it is on.
constexpr std::int64_t kAutopilotPollMs = 250;
// The tag of autopilot sentences in a port's queue: a new batch replaces an unsent one.
constexpr std::uint32_t kAutopilotTag = 1;

class SystemClock final : public IPortClock {
public:
    std::int64_t SteadyMs() override
    {
        // Intervals are measured on the steady clock because the real-time clock can be set
        // forward or back while the program runs.
        return std::chrono::duration_cast<std::chrono::milliseconds>(
                   std::chrono::steady_clock::now().time_since_epoch())
            .count();
    }
    std::int64_t UtcMs() override
    {
        return std::chrono::duration_cast<std::chrono::milliseconds>(
                   std::chrono::system_clock::now().time_since_epoch())
            .count();
    }
    void WaitUntil(std::int64_t deadlineMs, std::stop_token stop) override
    {
        // Nothing notifies this local condition variable: only the deadline or the stop token ends
        // the wait. The predicate stays false so that a spurious wakeup goes back to waiting, and
        // a deadline already past returns at once.
        std::mutex mutex;
        std::condition_variable_any woken;
        std::unique_lock lock(mutex);
        // SteadyMs counts from the same clock's epoch, so its milliseconds convert straight back
        // to a time point.
        const std::chrono::steady_clock::time_point deadline{std::chrono::milliseconds(deadlineMs)};
        woken.wait_until(lock, stop, deadline, [] { return false; });
    }
};

std::string ErrnoText(int osErrno)
{
    if (osErrno == 0)
        return "the device hung up";
    return std::generic_category().message(osErrno);
}

// Permission bits as ls -l shows them ("rw-rw----"), set-id and sticky bits aside.
std::string ModeText(int mode)
{
    std::string text;
    // Shifts 6, 3 and 0 pick the owner, group and other digits in turn: 0640 gives 6, 4, 0 and so
    // "rw-r-----".
    for (int shift = 6; shift >= 0; shift -= 3) {
        text.push_back((mode >> shift) & 4 ? 'r' : '-');
        text.push_back((mode >> shift) & 2 ? 'w' : '-');
        text.push_back((mode >> shift) & 1 ? 'x' : '-');
    }
    return text;
}

} // namespace

IPortClock& SystemPortClock()
{
    // Built at the first call; the language makes that initialisation happen once even if two
    // threads arrive together.
    static SystemClock clock;
    return clock;
}

// --- Reports ---------------------------------------------------------------------------

PortReport PortReportOf(std::int32_t com, const pf::SerialFailure& failure)
{
    // The fields begin as OpenFailed with deviceMode -1, so a kind that carries no owner or line
    // leaves them marked as unknown or at their defaults.
    PortReport r;
    r.com = com;
    r.path = failure.devicePath;
    r.osErrno = failure.osErrno;
    switch (failure.kind) {
    case pf::SerialFailureKind::NotFound: r.problem = PortProblem::NotFound; break;
    case pf::SerialFailureKind::PermissionDenied:
        r.problem = PortProblem::PermissionDenied;
        r.deviceOwner = failure.deviceOwner;
        r.deviceGroup = failure.deviceGroup;
        r.deviceMode = failure.deviceMode;
        break;
    case pf::SerialFailureKind::LineRefused:
        r.problem = PortProblem::LineRefused;
        r.line = failure.line;
        break;
    case pf::SerialFailureKind::Busy: r.problem = PortProblem::Busy; break;
    case pf::SerialFailureKind::NotATerminal: r.problem = PortProblem::NotATerminal; break;
    case pf::SerialFailureKind::Vanished: r.problem = PortProblem::Vanished; break;
    case pf::SerialFailureKind::Other: r.problem = PortProblem::OpenFailed; break;
    }
    return r;
}

std::string PortReportText(const PortReport& r)
{
    const int com = int(r.com);
    const char* path = r.path.c_str();
    switch (r.problem) {
    case PortProblem::NotFound:
        return pf::Format("COM%d: the device %s does not exist.\n"
                          "Helmora will open it as soon as it is connected.",
                          com, path);
    case PortProblem::PermissionDenied: {
        // Joining the device's group helps only where that group may read and write it,
        // and never the group root, which no user should join; otherwise the user is told
        // who may open it, to mend it where it is decided (its owner, a udev rule).
        if (r.deviceMode < 0)
            return pf::Format("COM%d: permission to open the device %s was denied.\n"
                              "Helmora could not learn who may open it; ls -l %s shows its owner, group "
                              "and mode.",
                              com, path, path);
        // Octal 060 is read and write for the group, and both bits are required: 0660 & 060 is 060
        // and passes, 0640 & 060 is 040 and does not.
        const bool groupOpens = (r.deviceMode & 060) == 060 && !r.deviceGroup.empty() && r.deviceGroup != "root";
        if (groupOpens)
            return pf::Format("COM%d: permission to open the device %s was denied.\n"
                              "Serial ports may be opened by the members of the group \"%s\". Add your user "
                              "to it (for example: sudo adduser $USER %s), then log out and in again.",
                              com, path, r.deviceGroup.c_str(), r.deviceGroup.c_str());
        return pf::Format("COM%d: permission to open the device %s was denied.\n"
                          "The device belongs to the user \"%s\" and the group \"%s\", with mode %04o (%s): "
                          "joining a group does not let you open it. Its owner, or root, can give it to "
                          "the group \"dialout\" with read and write for the group (for example: sudo chgrp "
                          "dialout %s, then sudo chmod 660 %s; a udev rule keeps it so when the device is "
                          "plugged in again).",
                          com, path, r.deviceOwner.c_str(), r.deviceGroup.c_str(), unsigned(r.deviceMode),
                          ModeText(r.deviceMode).c_str(), path, path);
    }
    case PortProblem::Busy:
        return pf::Format("COM%d: the device %s is in use by another program, or by another COM port of "
                          "Helmora.\nHelmora will open it as soon as it is free.",
                          com, path);
    case PortProblem::NotATerminal:
        return pf::Format("COM%d: %s is not a serial port.\n"
                          "Choose the device of COM%d in the port settings.",
                          com, path, com);
    case PortProblem::Vanished:
        return pf::Format("COM%d: the device %s went away (was it unplugged?).\n"
                          "Helmora will open it again as soon as it is back.",
                          com, path);
    case PortProblem::OpenFailed:
        return pf::Format("COM%d: the device %s cannot be opened (%s).\nHelmora will keep trying.", com, path,
                          ErrnoText(r.osErrno).c_str());
    case PortProblem::BadLineSettings:
        return pf::Format("COM%d: %s.", com, r.detail.c_str());
    case PortProblem::LineRefused:
        return pf::Format("COM%d: the device %s did not take the speed or the frame chosen for it (%d baud, "
                          "%s).\nChoose a speed and a frame that the device supports in Tools, Options..., "
                          "Ports: Configure.",
                          com, path, int(r.line.baud), pf::FrameText(r.line).c_str());
    case PortProblem::LogFailed:
        return pf::Format("The NMEA log %s cannot be written (%s).\n"
                          "Logging on COM%d stops until the port settings change.",
                          path, ErrnoText(r.osErrno).c_str(), com);
    }
    return {};
}

// The cause is the key under which a box is posted and later closed. COM3 has three: "Serial Port
// COM3" for its device, and the same with " settings" or " log" added.
std::string PortReportCause(const PortReport& report)
{
    std::string cause = pf::Format("Serial Port COM%d", int(report.com));
    switch (report.problem) {
    case PortProblem::BadLineSettings: return cause + " settings";
    case PortProblem::LogFailed: return cause + " log";
    default: return cause;
    }
}

void ShowPortReport(const PortReport& report)
{
    MessageBoxRequest request;
    request.caption = "Serial Port";
    request.type = MB_OK | MB_ICONEXCLAMATION;
    request.text = PortReportText(report);
    PostMessageBox(std::move(request), PortReportCause(report));
}

void ClosePortOpenReport(std::int32_t com)
{
    // OpenFailed stands here for every device problem, as they all share the default cause; a box
    // saying NotFound or Busy is therefore closed too, while the settings and log boxes stay.
    CloseMessageBox(PortReportCause({PortProblem::OpenFailed, com, {}, 0, {}}));
}

// --- Configuration ---------------------------------------------------------------------

PortTableConfig ReadPortTableConfig(const CAppSettings& settings, const CPortDeviceSettings& devices)
{
    PortTableConfig config;
    const std::uint32_t input = PortSetBits(settings.Value(AppSetting::InputCommPorts));
    const std::uint32_t repeater = PortSetBits(settings.Value(AppSetting::RepeaterCommPorts));
    const std::uint32_t autopilot = PortSetBits(settings.Value(AppSetting::AutopilotCommPorts));
    for (std::int32_t com = 1; com <= kPortCount; ++com) {
        // COM3 tests bit 2, value 4, which PortSetBits sets for "FFT". The one is unsigned because
        // COM32 shifts it by 31, into the top bit.
        const std::uint32_t bit = std::uint32_t(1) << (com - 1);
        PortConfig& port = config.ports[std::size_t(com - 1)];
        port.roles = ((input & bit) ? PORT_ROLE_INPUT : 0u) | ((repeater & bit) ? PORT_ROLE_REPEATER : 0u) |
                     ((autopilot & bit) ? PORT_ROLE_AUTOPILOT : 0u);
        // An unused port keeps an empty path and the default line, so editing its device settings
        // neither changes its configuration nor raises a message.
        if (port.roles == PORT_ROLE_NONE)
            continue;
        port.devicePath = devices.DevicePath(com);
        // A setting that cannot be used still gives a working line, with the default for that
        // part; the text kept beside it lets Apply tell the user.
        port.line = devices.Line(com, &config.lineProblems[std::size_t(com - 1)]);
    }
    config.log.input = settings.IsOn(AppSetting::LogAllNMEAInput);
    config.log.output = settings.IsOn(AppSetting::LogAllNMEAOutput);
    config.log.directory = settings.Value(AppSetting::LoadSaveDirectory);
    return config;
}

// --- SerialPortWorker ------------------------------------------------------------------

SerialPortWorker::SerialPortWorker(CPortTable& table, std::int32_t com, PortConfig config, const PortLogConfig& log)
    : m_table(table),
      m_com(com),
      m_config(std::move(config)),
      m_pendingLog(log),
      m_inLog([this](const std::string& path, int e) {
          m_table.Report({PortProblem::LogFailed, m_com, path, e, {}});
      }),
      m_outLog([this](const std::string& path, int e) {
          m_table.Report({PortProblem::LogFailed, m_com, path, e, {}});
      })
{
    pf::SerialPortThread::Options options;
    options.devicePath = m_config.devicePath;
    options.line = m_config.line;
    // A port used just for output does not ask for its input lines.
    options.deliverInput = (m_config.roles & PORT_ROLE_INPUT) != 0;
    options.retryMs = table.Services().retryMs;
    options.stableOpenMs = table.Services().stableOpenMs;

    pf::SerialPortThread::Callbacks callbacks;
    callbacks.onLine = [this](std::string_view line) { OnLine(line); };
    callbacks.onWritten = [this](std::string_view chunk) { OnWritten(chunk); };
    callbacks.onFailure = [this](const pf::SerialFailure& f) { m_table.Report(PortReportOf(m_com, f)); };
    callbacks.onOpened = [this] { m_table.Opened(m_com); };
    // Callbacks may run before this assignment is complete, so none of them uses this worker's own
    // m_thread. Other threads cannot reach the worker yet either, as it enters the routes later,
    // in RebuildRoutes.
    m_thread = std::make_unique<pf::SerialPortThread>(std::move(options), std::move(callbacks));
}

SerialPortWorker::~SerialPortWorker()
{
    Close();
}

// The closing mark takes precedence over whatever the thread still reports while it winds down;
// before that, the thread's own state is the answer.
int SerialPortWorker::State() const
{
    if (m_state.load(std::memory_order_acquire) == kStateClosing)
        return kStateClosing;
    return int(m_thread->CurrentState());
}

bool SerialPortWorker::SendAutopilot(std::vector<std::string> sentences)
{
    return m_thread->SendBatch(std::move(sentences), kAutopilotTag);
}

void SerialPortWorker::SetLogging(const PortLogConfig& log)
{
    std::scoped_lock lock(m_logMutex);
    // Apply passes the log settings to every port it keeps, so equal ones are common; leaving the
    // generation alone spares the port thread from setting its paths again.
    if (log == m_pendingLog)
        return;
    m_pendingLog = log;
    m_logGeneration.fetch_add(1, std::memory_order_release);
}

void SerialPortWorker::RequestClose()
{
    // Marked before the stop is asked for, so State reports closing from here on, even while the
    // thread is finishing.
    m_state.store(kStateClosing, std::memory_order_release);
    m_thread->RequestStop();
}

void SerialPortWorker::Close()
{
    RequestClose();
    m_thread->Stop();
    // The logs are used by the port thread without a lock, so they may be closed from here only
    // after Stop has joined it.
    m_inLog.Close();
    m_outLog.Close();
}

void SerialPortWorker::TakeLogConfig()
{
    // Checked without the mutex for every line and chunk, so the usual case costs one atomic read.
    // The generation starts at 1 and the taken one at 0, which makes the first call fetch the
    // initial settings.
    if (m_logGeneration.load(std::memory_order_acquire) == m_takenGeneration)
        return;
    PortLogConfig log;
    {
        std::scoped_lock lock(m_logMutex);
        log = m_pendingLog;
        // Read under the mutex so that the number belongs to the copy just made; SetLogging raises
        // it under the same mutex, hence relaxed order is enough. Two changes between lines, 1 to
        // 3, are taken once, with the latest values.
        m_takenGeneration = m_logGeneration.load(std::memory_order_relaxed);
    }
    // A direction that is switched off gets an empty path instead of a file name.
    const std::string inPath =
        log.input ? CNmeaLog::PathFor(log.directory, m_com, CNmeaLog::Direction::Input) : std::string();
    const std::string outPath =
        log.output ? CNmeaLog::PathFor(log.directory, m_com, CNmeaLog::Direction::Output) : std::string();
    // A change of the settings gives a log that failed another chance.
    m_inLog.SetPath(inPath);
    m_outLog.SetPath(outPath);
    m_log = std::move(log);
}

void SerialPortWorker::OnLine(std::string_view line)
{
    TakeLogConfig();
    // Logged before the sink sees it, so the log also holds lines that the sink declines to
    // repeat.
    if (m_log.input)
        m_inLog.AppendLine(line);
    if (IPortLineSink* sink = m_table.InputSink()) {
        const std::string copy = sink->OnPortLine(m_com, line);
        if (!copy.empty())
            m_table.Repeat(m_com, copy);
    }
}

void SerialPortWorker::OnWritten(std::string_view chunk)
{
    // Taken here as well as in OnLine, because a port without the input role has no received lines
    // to prompt it.
    TakeLogConfig();
    if (m_log.output)
        m_outLog.AppendRaw(chunk);
}

// --- CPortTable ------------------------------------------------------------------------

CPortTable::CPortTable() = default;

CPortTable::~CPortTable()
{
    Close();
}

void CPortTable::Start(PortTableServices services)
{
    // Closing comes first because running threads read m_services without a lock, and because
    // Close empties it and would discard services installed earlier.
    Close();
    m_services = std::move(services);
    m_started = true;
}

SerialPortWorker* CPortTable::operator[](std::size_t index) const
{
    return index < m_workers.size() ? m_workers[index].get() : nullptr;
}

SerialPortWorker* CPortTable::Worker(std::int32_t com) const
{
    // The range is tested before the cast, as COM 0 would otherwise become a huge unsigned index.
    // Worker(3) and operator[](2) give the same entry.
    return (com >= 1 && com <= kPortCount) ? m_workers[std::size_t(com - 1)].get() : nullptr;
}

void CPortTable::Report(const PortReport& report)
{
    // No lock is needed: the services are set before a port opens and cleared after the threads
    // are joined.
    if (m_services.report)
        m_services.report(report);
    else
        ShowPortReport(report);
}

void CPortTable::Opened(std::int32_t com)
{
    if (m_services.opened)
        m_services.opened(com);
    else if (!m_services.report)
        ClosePortOpenReport(com);
}

void CPortTable::Repeat(std::int32_t fromCom, const std::string& copy)
{
    // Held through the whole loop to keep the workers alive: one that is leaving must be taken off
    // the list under this mutex before it is destroyed. Send only queues, so the wait is short.
    std::scoped_lock lock(m_routeMutex);
    // Not back to the port it came from: a device that repeats too would make a loop.
    for (SerialPortWorker* w : m_repeaters)
        if (w->Com() != fromCom)
            w->Send(copy);
}

void CPortTable::RebuildRoutes()
{
    // The lists are gathered without the lock, since the worker array is not shared with the port
    // threads, and swapped in under it. Slots that Apply has emptied are skipped, which is how a
    // leaving worker drops out.
    std::vector<SerialPortWorker*> repeaters, autopilots;
    for (const auto& w : m_workers) {
        if (!w)
            continue;
        if (w->Config().roles & PORT_ROLE_REPEATER)
            repeaters.push_back(w.get());
        if (w->Config().roles & PORT_ROLE_AUTOPILOT)
            autopilots.push_back(w.get());
    }
    std::scoped_lock lock(m_routeMutex);
    m_repeaters = std::move(repeaters);
    m_autopilots = std::move(autopilots);
}

void CPortTable::Apply(const PortTableConfig& config)
{
    if (!m_started)
        return;

    // Take out every worker whose port changed or is no longer chosen; they leave the
    // routes before any of them is destroyed.
    std::vector<std::unique_ptr<SerialPortWorker>> leaving;
    for (std::size_t i = 0; i < m_workers.size(); ++i) {
        const PortConfig& wanted = config.ports[i];
        // Config covers roles, device and line but not logging, so a change of log settings alone
        // never reopens a port.
        if (m_workers[i] && (wanted.roles == PORT_ROLE_NONE || !(m_workers[i]->Config() == wanted)))
            leaving.push_back(std::move(m_workers[i]));
    }
    if (!leaving.empty()) {
        RebuildRoutes();
        for (auto& w : leaving)
            w->RequestClose();
        // Joined before anything new opens: if COM1 and COM2 swap devices, both must be released
        // first or one would find its device busy. m_routeMutex must not be held here, as a port
        // thread may be waiting for it in Repeat.
        leaving.clear();   // joins each
    }

    for (std::size_t i = 0; i < m_workers.size(); ++i) {
        const PortConfig& wanted = config.ports[i];
        const std::int32_t com = std::int32_t(i + 1);
        if (m_workers[i]) {
            m_workers[i]->SetLogging(config.log);
            continue;
        }
        if (wanted.roles == PORT_ROLE_NONE)
            continue;
        // Told only when the port is opened; a kept port has already left this pass, so unrelated
        // settings changes do not bring the message back.
        if (!config.lineProblems[i].empty())
            Report({PortProblem::BadLineSettings, com, wanted.devicePath, 0, config.lineProblems[i]});
        m_workers[i] = std::make_unique<SerialPortWorker>(*this, com, wanted, config.log);
    }
    RebuildRoutes();

    const bool wantAutopilot =
        m_services.autopilot && std::any_of(m_workers.begin(), m_workers.end(), [](const auto& w) {
            return w && (w->Config().roles & PORT_ROLE_AUTOPILOT);
        });
    // A thread that already runs is left alone and so keeps its sending rhythm across a settings
    // change.
    if (wantAutopilot && !m_autopilotThread.joinable())
        StartAutopilot();
    else if (!wantAutopilot)
        StopAutopilot();
}

void CPortTable::Close()
{
    // The autopilot thread goes first, since it uses the workers as well as the source and clock
    // in the services.
    StopAutopilot();
    {
        std::scoped_lock lock(m_routeMutex);
        m_repeaters.clear();
        m_autopilots.clear();
    }
    // Every thread is asked first, so that they end together; then each is joined.
    for (auto& w : m_workers)
        if (w)
            w->RequestClose();
    for (auto& w : m_workers)
        w.reset();
    // Cleared only after every join, as the port threads reach the sink and the reporter through
    // it until they end.
    m_services = {};
    m_started = false;
}

void CPortTable::StartAutopilot()
{
    m_autopilotThread = std::jthread([this](std::stop_token stop) { RunAutopilot(std::move(stop)); });
}

void CPortTable::StopAutopilot()
{
    if (m_autopilotThread.joinable()) {
        m_autopilotThread.request_stop();
        m_autopilotThread.join();
    }
    m_autopilotThread = std::jthread();
}

void CPortTable::RunAutopilot(std::stop_token stop)
{
    IPortClock& clock = m_services.clock ? *m_services.clock : SystemPortClock();
    // Not null here: Apply starts this thread only when the services name a source.
    IPortAutopilot& source = *m_services.autopilot;
    bool wasOn = false;
    bool sentSinceOn = false;
    std::int64_t lastSendMs = 0;
    while (!stop.stop_requested()) {
        const std::int64_t now = clock.SteadyMs();
        std::int64_t next = now + kAutopilotPollMs;
        if (source.AutopilotOn()) {
            std::int32_t interval = source.AutopilotIntervalMs();
            // With an interval of zero the next deadline would never lie ahead of now, and the
            // loop would spin.
            if (interval <= 0)
                interval = 1000;
            // Switched on: the first sending goes at once, as the last-send time starts at 0.
            if (!wasOn)
                sentSinceOn = false;
            wasOn = true;
            if (!sentSinceOn || now - lastSendMs >= interval) {
                std::vector<std::string> sentences = source.AutopilotSentences(clock.UtcMs());
                // Uses the time read at the top of the pass, so the time spent building sentences
                // does not lengthen the interval.
                lastSendMs = now;
                sentSinceOn = true;
                {
                    // Locked only after the sentences are built, so the source never runs, or
                    // waits for the boat, with the routes locked.
                    std::scoped_lock lock(m_routeMutex);
                    for (SerialPortWorker* w : m_autopilots)
                        w->SendAutopilot(sentences);
                }
                // Counts a sending even when the batch is empty.
                m_autopilotSendings.fetch_add(1);
            }
            // Wakes at the poll or when the next sending is due, whichever is sooner. With a
            // sending at 5000 and an interval of 1100, a look at 6000 gives min(6250, 6100), so
            // the next pass comes at 6100.
            next = std::min(next, lastSendMs + interval);
        } else {
            // Forgetting the on state makes the next switch-on send at once, even if the last
            // sending was less than an interval ago.
            wasOn = false;
        }
        clock.WaitUntil(next, stop);
    }
}

// --- The program's table ---------------------------------------------------------------

void InitPortTable(PortTableServices services)
{
    if (g_pSettings)
        g_portDevices.Load(g_pSettings->IniPath());
    // The device map is loaded before this, and the table started before the call below, which
    // reads that map and returns early for a table not started.
    g_portTable.Start(std::move(services));
    NotifyPortSettingsChanged();
}

void NotifyPortSettingsChanged()
{
    if (!g_portTable.Started() || !g_pSettings)
        return;
    // The sink hears first, so lines from ports opened by Apply already meet the new settings.
    if (IPortLineSink* sink = g_portTable.InputSink())
        sink->OnPortSettingsChanged(*g_pSettings);
    g_portTable.Apply(ReadPortTableConfig(*g_pSettings, g_portDevices));
}

void ClosePortTable()
{
    g_portTable.Close();
}
