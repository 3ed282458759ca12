#pragma once
// The error report, the program's failure path, and the small shell helpers that the
// model calls: directory validation and bringing the main window forward on an alarm.
// Boxes go through FormattedMessageBox (model/core/MessageBox.h); what needs the windows
// (the chart window's document, the directory chooser) goes through hooks that the
// shell installs.
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include <QFileDevice>

class CCorvexDoc; // the document of a chart window (the shell's)
struct LatLon;

enum ErrorKind : int {
    ERROR_KIND_FATAL = 0,   // message, then the process ends with exit code 1
    ERROR_KIND_CHART = 1,   // message, then the chart window closes unless the user retries
    ERROR_KIND_GENERAL = 2, // message only
};

// System error codes that the error texts know; every caller passes codes in this
// numbering (see SystemErrorCode), never a raw errno.
inline constexpr int SYSERR_FILE_NOT_FOUND = 2;
inline constexpr int SYSERR_PATH_NOT_FOUND = 3;
inline constexpr int SYSERR_ACCESS_DENIED = 5;
inline constexpr int SYSERR_NOT_ENOUGH_MEMORY = 8;
inline constexpr int SYSERR_OUT_OF_MEMORY = 14;
inline constexpr int SYSERR_NOT_READY = 21;

// Reports an error with the fatal, general or any other kind: shows the box and
// returns the answer. The fatal kind does not return: after its box it flushes the
// open logs (AddFatalFlushHook) and ends the process with exit code 1, running no
// teardown that could overwrite the user's files. The context is plain text (a path,
// a chart name), never a format. Any thread.
int ReportError(int systemErrorCode, int kind, std::string_view context);

// The chart kind with the chart window's document: stops that window's edge scrolling,
// shows the box and returns the answer; unless the answer is Retry the window is
// closed after the caller has returned to the event loop (never under it). Without a
// document it is the general kind. Any other kind is handled as above.
//
// Raised while the GUI thread's boxes are held (inside a scope of the model lock, where a
// box would stop the boat's threads), a chart-kind report with a document is not shown:
// it is kept for the code that holds the boxes (TakeHeldChartError), its caller gets
// IDCANCEL, which gives the failed step up, and nothing is closed. That code puts the view
// back as it was before the step, releases the lock and asks the user with
// AskAboutHeldChartError. A report no one takes is asked about when the hold ends.
int ReportError(int systemErrorCode, int kind, CCorvexDoc* document, std::string_view context);

// A chart-kind report kept while boxes were held (the first one of its document).
struct HeldChartError {
    int code = 0;
    CCorvexDoc* document = nullptr;  // compared by identity
    std::string context;
};
// The report kept for the document, taken out (nothing when there is none). GUI thread.
std::optional<HeldChartError> TakeHeldChartError(const CCorvexDoc* document);
// Shows the kept report's box now, as the chart kind shows it (Retry and Cancel for a
// device that is not ready): Retry is returned and nothing closed; any other answer closes
// the window once the caller has returned to the event loop. GUI thread, no box held.
int AskAboutHeldChartError(const HeldChartError& error);
// The same box posted (PostMessageBox), for a step run inside a pass on the clock
// (BoxesPosted), which a box must not stop: one box a window at a time; Retry runs onRetry
// on the GUI thread, any other answer closes the window. A chart-kind report raised in such
// a pass without a hold is posted the same way, and its caller gets IDCANCEL. GUI thread.
void PostHeldChartError(const HeldChartError& error, std::function<void()> onRetry);

// The system error code of an errno value: ENOENT and EISDIR (a directory where a file
// was looked for) 2, ENOTDIR and ELOOP 3, EACCES, EPERM, EBUSY, ETXTBSY and EROFS 5, ENOMEM 8, EIO, ENXIO, ENODEV and
// ENOMEDIUM 21 (a device or medium not ready), others their nearest system code or,
// without one, 0x20000000 | errno, which no error text lists.
int SystemErrorCode(int errnoValue);
// The same for a Qt file error; the errno value, when the failed call left one,
// is more precise and wins.
int SystemErrorCode(QFileDevice::FileError error, int errnoValue = 0);
// SystemErrorCode(errno).
int LastSystemError();

// Runs on the reporting thread just before a fatal report ends the process: an open
// log registers one to flush (not close) its file; it must not wait for other threads.
int AddFatalFlushHook(std::function<void()> flush);
void RemoveFatalFlushHook(int id);

// What the error report and the shell helpers need of the windows. The shell
// installs them once its windows exist; until then each is skipped (the chooser
// counts as cancelled). Called on the GUI thread.
struct ErrorReportHooks {
    // Stops the edge scrolling of the document's first view.
    std::function<void(CCorvexDoc& document)> stopEdgeScroll;
    // Whether the document is still open (compared by identity, never dereferenced).
    std::function<bool(const CCorvexDoc* document)> isOpenDocument;
    // Closes the document and its chart window.
    std::function<void(CCorvexDoc& document)> closeDocument;
    // The directory chooser, starting at a directory: the chosen one, or nothing.
    std::function<std::optional<std::string>(const std::string& start)> selectDirectory;
};
void SetErrorReportHooks(ErrorReportHooks hooks);
// The hooks in place now: an installer adds its own members to them and sets them again.
ErrorReportHooks CurrentErrorReportHooks();

// Valid means the directory exists and can be listed (an empty one is valid; a
// regular file is not). A missing trailing "/" is appended. When the path is invalid
// and prompt is 1 the user is asked: Yes opens the directory chooser, No (or a
// cancelled chooser) takes the fallback directory that the message names; the result
// then tells whether the final path is valid.
bool ValidateDirectory(std::string& path, int prompt);

// The directory ValidateDirectory falls back to: the program's directory under the
// user's data directory (created when missing), else the home directory. Ends in "/".
std::string FallbackDirectory();

// The "Registry Error" question for a directory setting (its name, e.g. "ChartDirectory")
// whose value names no directory that can be listed: Yes runs the chooser from the
// fallback directory, No (or a cancelled chooser) takes the fallback. The directory to
// use, ending in "/", is returned; the caller stores it in the setting. GUI thread.
std::string AskForDirectorySetting(std::string_view settingName, const std::string& value,
                                   const std::string& fallback,
                                   const std::function<std::optional<std::string>(const std::string& start)>& choose);

// Called by the alarm thread and the arrival watch before they show an alarm box:
// when the setting PlaceHelmoraOnTopWhenAlarmTriggered is exactly "T", the main
// window (and a popup of it) comes to the front, on the GUI thread. Any thread.
void BringMainWindowToTopOnAlarm();

// What ActivateViewAndCenter needs of a chart view (the chart view implements it).
class IActivatableChartView {
public:
    virtual ~IActivatableChartView() = default;
    virtual bool IsFrameMinimized() const = 0;
    virtual void RestoreFrame() = 0; // back to its placement before it was minimised
    virtual void BringFrameToTop() = 0;
    virtual void FocusView() = 0;
    virtual bool CenterOnLatLon(const LatLon& position) = 0;
};

// Brings a chart window forward (restored when minimised), gives its view the focus
// and centres it on the position; returns what the centring returns. GUI thread.
bool ActivateViewAndCenter(IActivatableChartView& view, const LatLon& position);
