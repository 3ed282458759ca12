/*
 * Builds log records as text and appends them to the boat's log file. The periodic line and the
 * Captain's Log entry are both formatted whole first, then handed to AppendToShipsLog, which
 * opens, locks, writes and closes the file for that one record, so no descriptor stays open in
 * between. Its result steers the callers: the periodic writer switches logging off after a
 * failure, while the Captain's Log loop offers the dialog again. The editor command resolves its
 * path the same way as the Captain's Log.
 */
#include "model/vessel/ShipsLog.h"

#include <cerrno>
#include <cstdlib>
#include <mutex>
#include <vector>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include "model/core/AppSettings.h"
#include "model/core/MessageBox.h"
#include "model/vessel/NavVesselBase.h"
#include "model/core/UnitSettings.h"
#include "platform/core/Paths.h"
#include "platform/core/Text.h"
#include "platform/services/ProcessStart.h"

namespace {

std::mutex g_writerLock; // the periodic writer and the Captain's Log: one record at a time

// Uses localtime_r because the log thread and the GUI thread both convert times, and localtime
// would share one static buffer between them.
std::tm LocalTime(std::time_t t)
{
    std::tm local{};
    localtime_r(&t, &local);
    return local;
}

// A single write may take fewer bytes than asked, so the loop goes on with the rest and retries
// after an interrupting signal. On false, the start of the record may already be in the file.
bool WriteAll(int fd, std::string_view bytes)
{
    while (!bytes.empty()) {
        const ssize_t n = ::write(fd, bytes.data(), bytes.size());
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        bytes.remove_prefix(std::size_t(n));
    }
    return true;
}

std::string DefaultLogPath()
{
    const std::string dir = g_pSettings ? g_pSettings->Value(AppSetting::LoadSaveDirectory)
                                        : CAppSettings::DefaultValue(AppSetting::LoadSaveDirectory);
    return pf::JoinPath(dir, "navlog.txt");
}

std::string BoatLogPath()
{
    const CNavVesselBase* boat = CurrentBoat();
    return boat ? boat->LogPath() : DefaultLogPath();
}

} // namespace

std::string FormatShipsLogLine(const std::tm& t, const LatLon& position, const std::string& speedText,
                               const std::string& courseText)
{
    // The tm fields count months from 0 and years from 1900: tm_mon 11 and tm_year 125 print as 12
    // and 2025.
    return pf::Format("%02d/%02d/%02d  %02d:%02d:%02d - %s %s - %s %s\r\n", t.tm_mon + 1, t.tm_mday,
                      t.tm_year + 1900, t.tm_hour, t.tm_min, t.tm_sec, position.FormatLatitude().c_str(),
                      position.FormatLongitude().c_str(), speedText.c_str(), courseText.c_str());
}

std::string ShipsLogSpeedText(double speedKmh)
{
    const CUnitSettings* units = g_pUnits;
    // Value and unit name fall back together: without unit settings the km/h figure stays
    // unconverted and carries the metric name. The width of five counts the point, so 5 prints as
    // 005.0.
    return pf::Format("SOG:%05.1lf %-3s", units ? units->SpeedFromKmh(speedKmh) : speedKmh,
                      units ? units->SpeedUnitName() : g_speedUnitNames[UNIT_METRIC]);
}

std::string ShipsLogCourseText(double courseDeg, bool trueBearings)
{
    return pf::Format("COG:%03d %c", int(courseDeg), trueBearings ? 'T' : 'M');
}

std::string FormatCaptainsLogEntry(const std::tm& t, std::string_view text)
{
    std::string out = pf::Format("%02d/%02d/%02d  %02d:%02d:%02d -\r\n", t.tm_mon + 1, t.tm_mday, t.tm_year + 1900,
                                 t.tm_hour, t.tm_min, t.tm_sec);
    std::size_t start = 0;
    // The test is <= so that empty text and a last line without a line feed end cleanly: end
    // becomes text.size() and start moves one past it. "a\r\n\nb" gives the lines "a", an empty
    // one that is skipped, and "b"; empty text gives the header alone.
    while (start <= text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string_view::npos)
            end = text.size();
        std::string line;
        for (char c : text.substr(start, end - start))
            if (c != '\r')
                line += c;
        if (!line.empty())
            out += "\t" + line + "\r\n";
        start = end + 1;
    }
    return out;
}

ShipsLogWrite AppendToShipsLog(const std::string& path, std::string_view bytes)
{
    // Held from open to close. A flock belongs to the open file, so without this mutex a second
    // thread with its own descriptor would be refused like a foreign program and get OpenFailed.
    std::scoped_lock lock(g_writerLock);
    const int fd = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
    if (fd < 0)
        return ShipsLogWrite::OpenFailed;
    // Opened for writing with other writers kept out: a file another program holds
    // locked counts as one that cannot be opened. Only files are locked (a device such as
    // /dev/null is shared by every program).
    struct stat st {};
    const bool regular = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
    // LOCK_NB refuses at once instead of stalling the caller. Only EWOULDBLOCK counts as held
    // elsewhere; after another flock error, such as a file system without locks, the record is
    // written unlocked. Closing the descriptor drops the lock.
    if (regular && ::flock(fd, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK) {
        ::close(fd);
        return ShipsLogWrite::OpenFailed;
    }
    const bool written = WriteAll(fd, bytes);
    // Closed before the results are combined, so a failed write still releases the descriptor.
    // Close can itself report a delayed write error, which also counts as WriteFailed.
    const bool closed = ::close(fd) == 0;
    return written && closed ? ShipsLogWrite::Ok : ShipsLogWrite::WriteFailed;
}

// --- the periodic line ---------------------------------------------------------------------

void CNavVesselBase::WriteLogLine(std::time_t now)
{
    // With a last line at 1000 and an interval of 60, a call at 1059 returns, one at 1060 writes,
    // and one at 900 writes at once.
    const std::int64_t last = m_lastLogTime;
    // A clock set back (now before the last line) writes at once rather than waiting for
    // the clock to catch up.
    if (now >= last && now - last < m_logInterval.load())
        return;
    const std::string path = LogPath();

    // Both texts stay empty when neither pair below is current; the line is then still written,
    // with time and position only.
    std::string speedText, courseText;
    const NmeaValue cog = ItemSnapshot(NavItem::Cog), sog = ItemSnapshot(NavItem::Sog);
    const NmeaValue heading = ItemSnapshot(NavItem::Heading), stw = ItemSnapshot(NavItem::Stw);
    const bool trueBearings = m_trueBearings;
    // Only a current course and speed: one held after dead reckoning was switched off would
    // be logged as where the boat was going.
    if (cog.Current() && sog.Current()) {
        // A course over ground is true; with magnetic bearings it is shown magnetic.
        const double course = trueBearings ? cog.value : WrapDegrees(cog.value - Variation());
        speedText = ShipsLogSpeedText(sog.value);
        courseText = ShipsLogCourseText(course, trueBearings);
    } else if (heading.Current() && stw.Current()) {
        speedText = ShipsLogSpeedText(stw.value);
        courseText = ShipsLogCourseText(heading.value, trueBearings);
    }
    const std::string line = FormatShipsLogLine(LocalTime(now), GetPosition(), speedText, courseText);

    const ShipsLogWrite result = AppendToShipsLog(path, line);
    // After a failed open nothing was written, so the old time stays and the line remains due. A
    // failed write may have left part of a record and counts as this interval's line.
    if (result != ShipsLogWrite::OpenFailed)
        m_lastLogTime = now;
    if (result == ShipsLogWrite::Ok)
        return;
    // Logging stops until the user switches it on again: the gate is shut here, as it is
    // whenever logging is off. The box waits for the user with no lock held.
    SetLogging(false);
    if (result == ShipsLogWrite::OpenFailed)
        FormattedMessageBox("Error Opening File", MB_OK,
                            "Cannot open file %s. Cannot write to log file. Logging will be turned off. Please "
                            "select a different log file.",
                            path.c_str());
    else
        FormattedMessageBox("Error Writing to File", MB_OK,
                            "Error writing to the Boat Log file %s. Logging will be turned off. Please select a "
                            "different log file.",
                            path.c_str());
}

// --- the Captain's Log ------------------------------------------------------------------

ShipsLogWrite WriteCaptainsLogEntry(const std::string& path, std::string_view text, std::time_t now)
{
    // The writer lock is already released when this returns, so the message boxes below do not
    // hold up the periodic writer.
    const ShipsLogWrite result = AppendToShipsLog(path, FormatCaptainsLogEntry(LocalTime(now), text));
    if (result == ShipsLogWrite::OpenFailed)
        FormattedMessageBox("Error Opening File", MB_OK, "Cannot open file %s. Cannot write to log file.",
                            path.c_str());
    else if (result == ShipsLogWrite::WriteFailed)
        FormattedMessageBox("Error Writing to Log File", MB_OK, "Error writing to the Boat Log file %s.",
                            path.c_str());
    return result;
}

void AppendCaptainsLogEntry()
{
    const VesselHooks hooks = CurrentVesselHooks();
    if (!hooks.logEntryDialog)
        return;
    std::string text;
    // Each retry hands the last typed text back to the dialog and reads the path and the time
    // afresh, so a log file chosen in between is used and the stamp is that of the successful
    // attempt.
    for (;;) {
        std::optional<std::string> typed = hooks.logEntryDialog(text);
        if (!typed)
            return;
        text = std::move(*typed);
        if (WriteCaptainsLogEntry(BoatLogPath(), text, NavNowSeconds()) == ShipsLogWrite::Ok)
            return;
    }
}

// --- the log in an editor ---------------------------------------------------------------

void OpenBoatLogInNotepad()
{
    std::vector<std::string> command;
    if (const char* visual = std::getenv("VISUAL"); visual && *visual) {
        const std::string words = visual;
        std::size_t i = 0;
        // Each pass skips blanks, then takes the word from i to j. Quotes have no special meaning:
        // "editor -w" gives the program "editor" and the argument "-w", with the log path added
        // last.
        while (i < words.size()) {
            while (i < words.size() && (words[i] == ' ' || words[i] == '\t'))
                ++i;
            std::size_t j = i;
            while (j < words.size() && words[j] != ' ' && words[j] != '\t')
                ++j;
            // Trailing blanks leave i and j both at the end, which must not add an empty word.
            if (j > i)
                command.emplace_back(words.substr(i, j - i));
            i = j;
        }
    }
    // Also reached when VISUAL holds only blanks; front() below relies on at least one word.
    if (command.empty())
        command = {"xdg-open"};
    const std::string program = command.front();
    std::vector<std::string> arguments(command.begin() + 1, command.end());
    arguments.push_back(BoatLogPath());
    if (!pf::StartProcess(program, arguments).Started())
        FormattedMessageBox("Error Starting Text Editor", MB_OK, "Could not start the text editor %s.",
                            program.c_str());
}
