#pragma once
// The ship's log: a text file that is only ever appended to, lines ending in CR LF. The
// boat's log thread writes a periodic position line (CNavVesselBase::WriteLogLine), the
// user adds Captain's Log entries; one in-process writer lock keeps the two apart, and the
// file is locked against other writers while a record is written.
#include <ctime>
#include <string>
#include <string_view>

#include "model/core/LatLon.h"

// "12/21/2025  15:01:09 - 47 32.701 N 122 03.586 W - SOG:005.0 kts COG:045 T" + CR LF:
// local time (month, day, four-digit year), the position, the speed and course texts.
std::string FormatShipsLogLine(const std::tm& local, const LatLon& position, const std::string& speedText,
                               const std::string& courseText);
// "SOG:%05.1lf %-3s": a speed in the display unit with its name.
std::string ShipsLogSpeedText(double speedKmh);
// "COG:%03d %c": whole degrees (truncated) and T or M.
std::string ShipsLogCourseText(double courseDeg, bool trueBearings);
// A Captain's Log entry: the header "MM/DD/YYYY  hh:mm:ss -" and each non-empty line of the
// text after a tab; the text is split at line feeds, carriage returns are dropped.
std::string FormatCaptainsLogEntry(const std::tm& local, std::string_view text);

enum class ShipsLogWrite { Ok, OpenFailed, WriteFailed };
// Appends the bytes to the log file (created when missing) under the writer lock, with the
// file locked against other writers; flushed and closed. Any thread.
ShipsLogWrite AppendToShipsLog(const std::string& path, std::string_view bytes);

// The Captain's Log Entry dialog (installed by the shell, VesselHooks) and, on OK, the
// entry appended to the boat's log. When the file cannot be written the message says so
// and the dialog opens again with the text, which is never lost: Cancel ends. GUI thread.
void AppendCaptainsLogEntry();
// Writes one entry stamped with the local time of `now`; the failure messages are shown.
// Returns what the write did.
ShipsLogWrite WriteCaptainsLogEntry(const std::string& path, std::string_view text, std::time_t now);

// Opens the ship's log in the user's text editor: the program of $VISUAL (its words, split
// at blanks, with the path as one more argument), else xdg-open; never through a shell. A
// program that cannot be started is reported. GUI thread.
void OpenBoatLogInNotepad();
