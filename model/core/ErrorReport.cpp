#include "model/core/ErrorReport.h"

#include "model/core/AppSettings.h"
#include "model/core/MessageBox.h"
#include "platform/core/Paths.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <initializer_list>
#include <map>
#include <mutex>
#include <system_error>
#include <vector>

#include <dirent.h>

#include <QCoreApplication>
#include <QEvent>
#include <QObject>
#include <QThread>

namespace {

// The error texts. A row's format has the context slot first and the closing text
// of the kind second, or (codes 8 and 14) the closing text only.
struct ErrorText {
    int code;
    const char* format;
    const char* caption;
    unsigned type;
    bool contextSlot;
};

constexpr ErrorText kErrorTexts[] = {
    {SYSERR_FILE_NOT_FOUND, "The file %s was not found.\nMake sure that the path is correct.\n%s",
     "File Not Found", MB_OK, true},
    {SYSERR_PATH_NOT_FOUND, "The path %s was not found.\nMake sure that the path is correct.\n%s",
     "Path Not Found", MB_OK, true},
    {SYSERR_ACCESS_DENIED,
     "The file %s has been locked by another process.\nEither unlock the file or try again later.\n%s",
     "Access Denied", MB_OK, true},
    {SYSERR_NOT_ENOUGH_MEMORY, "The system has run out of memory.  Can not process current request.\n%s",
     "Not Enough Memory", MB_OK, false},
    {SYSERR_OUT_OF_MEMORY, "The system has run out of memory.  Can not process current request.\n%s",
     "Out Of Memory", MB_OK, false},
    {SYSERR_NOT_READY,
     "Warning!  The device for the path %s is not ready.\nPress <Retry> to try again or <Cancel> to end "
     "the operation.\n%s",
     "Device Not Ready", MB_RETRYCANCEL, true},
};

// For a code that the table does not list: (closing text, code, context).
constexpr const char* kUnlistedFormat =
    "Warning! An error occurred in Helmora.\n%s\nSystem error number: %d.\n%s.";
constexpr const char* kFatalClosing = "\nSorry, but Helmora cannot continue.\n";
constexpr const char* kChartClosing = "\nThe chart will be closed.\n";
// The closing text of a chart report that offers Retry.
constexpr const char* kChartClosingOnCancel = "\nThe chart will be closed on <Cancel>.\n";
constexpr const char* kUnknownKindContext = "Unknown error.  Memory may be corrupt.";

const ErrorText* FindErrorText(int code)
{
    for (const ErrorText& row : kErrorTexts)
        if (row.code == code)
            return &row;
    return nullptr;
}

// Fills the %s and %d slots of one of the texts above, in order, with the values as
// they are: a context that holds "%" stays text and is never read as a format.
std::string FillSlots(const char* format, std::initializer_list<std::string_view> values)
{
    std::string out;
    auto value = values.begin();
    for (const char* p = format; *p; ++p) {
        if (p[0] == '%' && (p[1] == 's' || p[1] == 'd')) {
            if (value != values.end())
                out.append(*value++);
            ++p;
        } else {
            out.push_back(*p);
        }
    }
    return out;
}

// The box of one report (the argument rules of each kind).
MessageBoxRequest ComposeBox(int code, const char* unlistedCaption, const char* closing,
                             bool rowCaptions, std::string_view context, bool asUnlisted = false)
{
    MessageBoxRequest box;
    const std::string codeText = std::to_string(code);
    const ErrorText* row = asUnlisted ? nullptr : FindErrorText(code);
    if (row) {
        box.caption = rowCaptions ? row->caption : unlistedCaption;
        box.type = row->type;
        // A known code without a context still fills the context slot (with an empty
        // text), so the closing text lands in its own slot.
        box.text = row->contextSlot ? FillSlots(row->format, {context, closing})
                                    : FillSlots(row->format, {closing});
    } else {
        box.caption = unlistedCaption;
        box.type = MB_OK;
        box.text = FillSlots(kUnlistedFormat, {closing, codeText, context});
    }
    return box;
}

std::mutex g_hooksMutex; // guards the hooks and the flush hooks
ErrorReportHooks g_hooks;
std::map<int, std::function<void()>> g_flushHooks;
int g_nextFlushHook = 1;

ErrorReportHooks CurrentHooks()
{
    std::scoped_lock lock(g_hooksMutex);
    return g_hooks;
}

[[noreturn]] void EndProcessAfterFatalReport()
{
    std::map<int, std::function<void()>> flushes;
    {
        std::scoped_lock lock(g_hooksMutex);
        flushes = g_flushHooks;
    }
    for (auto& [id, flush] : flushes)
        if (flush)
            flush();
    std::fflush(nullptr);
    // _Exit, not exit: no static destructor or atexit handler runs (they could write
    // half-torn state over the user's files while other threads still run).
    std::_Exit(1);
}

// Closes a chart window's document once control is back in the event loop that was
// running when the report was made: a deferred delete is not delivered inside a
// nested loop (another box, a progress dialog) that the caller opens meanwhile.
class DeferredDocumentClose final : public QObject {
public:
    explicit DeferredDocumentClose(CCorvexDoc* document) : document_(document) {}

    bool event(QEvent* e) override
    {
        if (e->type() == QEvent::DeferredDelete) {
            ErrorReportHooks hooks = CurrentHooks();
            if (hooks.isOpenDocument && hooks.closeDocument && hooks.isOpenDocument(document_))
                hooks.closeDocument(*document_);
        }
        return QObject::event(e);
    }

private:
    CCorvexDoc* document_;
};

void CloseDocumentLater(CCorvexDoc* document)
{
    if (!QCoreApplication::instance())
        return; // no event loop, no chart windows
    RunOnGuiThread([document] { (new DeferredDocumentClose(document))->deleteLater(); });
}

int ReportGeneral(int code, std::string_view context)
{
    return ShowMessageBox(ComposeBox(code, "General Error", "", true, context));
}

// The chart kind's box with a document, shown now; unless Retry, the window closes later.
int ShowChartReport(int code, CCorvexDoc* document, std::string_view context)
{
    // A box that offers Retry says what Cancel does.
    const ErrorText* row = FindErrorText(code);
    const bool retry = row && TypeOffers(row->type, IDRETRY);
    const int answer =
        ShowMessageBox(ComposeBox(code, "View Error", retry ? kChartClosingOnCancel : kChartClosing, true, context));
    if (answer != IDRETRY)
        CloseDocumentLater(document);
    return answer;
}

// The cause of a chart window's posted report: one box a window, however many steps fail.
std::string ChartReportCause(const CCorvexDoc* document)
{
    char cause[48];
    std::snprintf(cause, sizeof cause, "chart-report-%p", static_cast<const void*>(document));
    return cause;
}

// The chart kind's box posted (inside a pass on the clock, which a box must not stop):
// Retry runs onRetry, any other answer closes the window; the caller has given its step up.
void PostChartReport(int code, CCorvexDoc* document, std::string_view context, std::function<void()> onRetry)
{
    const ErrorText* row = FindErrorText(code);
    const bool retry = row && TypeOffers(row->type, IDRETRY);
    PostMessageBox(ComposeBox(code, "View Error", retry ? kChartClosingOnCancel : kChartClosing, true, context),
                   ChartReportCause(document), [document, onRetry = std::move(onRetry)](int answer) {
                       const ErrorReportHooks hooks = CurrentHooks();
                       if (hooks.isOpenDocument && !hooks.isOpenDocument(document))
                           return;
                       if (answer != IDRETRY)
                           CloseDocumentLater(document);
                       else if (onRetry)
                           onRetry();
                   });
}

// GUI thread only: the chart reports kept while boxes are held.
std::vector<HeldChartError> g_heldChartErrors;

void KeepChartReport(int code, CCorvexDoc* document, std::string_view context)
{
    for (const HeldChartError& held : g_heldChartErrors)
        if (held.document == document)
            return;  // the step that failed first is the one asked about
    g_heldChartErrors.push_back({code, document, std::string(context)});
    if (g_heldChartErrors.size() == 1)
        AfterHeldBoxes([] {
            std::vector<HeldChartError> left;
            left.swap(g_heldChartErrors);
            for (const HeldChartError& error : left) {
                if (BoxesPosted())
                    PostHeldChartError(error, {});
                else
                    AskAboutHeldChartError(error);
            }
        });
}

} // namespace

std::optional<HeldChartError> TakeHeldChartError(const CCorvexDoc* document)
{
    for (auto it = g_heldChartErrors.begin(); it != g_heldChartErrors.end(); ++it) {
        if (it->document == document) {
            HeldChartError error = std::move(*it);
            g_heldChartErrors.erase(it);
            return error;
        }
    }
    return std::nullopt;
}

void PostHeldChartError(const HeldChartError& error, std::function<void()> onRetry)
{
    PostChartReport(error.code, error.document, error.context, std::move(onRetry));
}

int AskAboutHeldChartError(const HeldChartError& error)
{
    const ErrorReportHooks hooks = CurrentHooks();
    // The window may have gone while the report waited.
    if (hooks.isOpenDocument && !hooks.isOpenDocument(error.document))
        return IDCANCEL;
    return ShowChartReport(error.code, error.document, error.context);
}

int ReportError(int systemErrorCode, int kind, std::string_view context)
{
    return ReportError(systemErrorCode, kind, nullptr, context);
}

int ReportError(int systemErrorCode, int kind, CCorvexDoc* document, std::string_view context)
{
    switch (kind) {
    case ERROR_KIND_FATAL: {
        MessageBoxRequest box = ComposeBox(systemErrorCode, "Fatal Error", kFatalClosing, false, context);
        // The process ends whatever is pressed: offering Retry would be a lie.
        box.type = MB_OK;
        box.neverHeld = true;
        ShowMessageBox(std::move(box));
        EndProcessAfterFatalReport();
    }
    case ERROR_KIND_CHART: {
        if (!document)
            return ReportGeneral(systemErrorCode, context);
        const ErrorReportHooks hooks = CurrentHooks();
        if (hooks.stopEdgeScroll)
            RunOnGuiThread([stop = hooks.stopEdgeScroll, document] { stop(*document); });
        if (BoxesHeld()) {
            // Answered for the caller, not the user: the step is given up.
            KeepChartReport(systemErrorCode, document, context);
            return IDCANCEL;
        }
        if (BoxesPosted() && OnGuiThread()) {
            // A pass on the clock goes on: its step is given up, the user asked afterwards.
            PostChartReport(systemErrorCode, document, context, {});
            return IDCANCEL;
        }
        return ShowChartReport(systemErrorCode, document, context);
    }
    case ERROR_KIND_GENERAL:
        return ReportGeneral(systemErrorCode, context);
    default:
        return ShowMessageBox(ComposeBox(systemErrorCode, "General Error", "", true, kUnknownKindContext, true));
    }
}

int SystemErrorCode(int errnoValue)
{
    switch (errnoValue) {
    case 0: return 0;
    case ENOENT:
    case EISDIR: return SYSERR_FILE_NOT_FOUND; // a directory where a file was looked for
    case ENOTDIR:
    case ELOOP: return SYSERR_PATH_NOT_FOUND;
    case EACCES:
    case EPERM:
    case EBUSY:
    case ETXTBSY:
    case EROFS: return SYSERR_ACCESS_DENIED;
    case ENOMEM: return SYSERR_NOT_ENOUGH_MEMORY;
    case EIO:
    case ENXIO:
    case ENODEV:
    case ENOMEDIUM: return SYSERR_NOT_READY;
    case EMFILE:
    case ENFILE: return 4;    // too many open files
    case EEXIST: return 80;   // file exists
    case EINVAL: return 87;   // invalid parameter
    case ENOSPC:
    case EDQUOT: return 112;  // disk full
    case ENAMETOOLONG: return 206;
    case EFBIG: return 223;   // file too large
    default: return 0x20000000 | errnoValue;
    }
}

int SystemErrorCode(QFileDevice::FileError error, int errnoValue)
{
    if (error == QFileDevice::NoError)
        return 0;
    if (errnoValue != 0)
        return SystemErrorCode(errnoValue);
    switch (error) {
    case QFileDevice::ReadError: return 30;     // read fault
    case QFileDevice::WriteError: return 29;    // write fault
    case QFileDevice::ResourceError: return 4;
    case QFileDevice::OpenError: return 110;    // open failed
    case QFileDevice::AbortError: return 995;   // operation aborted
    case QFileDevice::TimeOutError: return 1460;
    case QFileDevice::PermissionsError:
    case QFileDevice::RemoveError:
    case QFileDevice::RenameError:
    case QFileDevice::CopyError: return SYSERR_ACCESS_DENIED;
    case QFileDevice::PositionError:
    case QFileDevice::ResizeError: return 25;   // seek error
    default: return 31;                         // general failure
    }
}

int LastSystemError()
{
    return SystemErrorCode(errno);
}

int AddFatalFlushHook(std::function<void()> flush)
{
    std::scoped_lock lock(g_hooksMutex);
    const int id = g_nextFlushHook++;
    g_flushHooks.emplace(id, std::move(flush));
    return id;
}

void RemoveFatalFlushHook(int id)
{
    std::scoped_lock lock(g_hooksMutex);
    g_flushHooks.erase(id);
}

void SetErrorReportHooks(ErrorReportHooks hooks)
{
    std::scoped_lock lock(g_hooksMutex);
    g_hooks = std::move(hooks);
}

ErrorReportHooks CurrentErrorReportHooks()
{
    return CurrentHooks();
}

namespace {

bool IsListableDirectory(const std::string& path)
{
    DIR* dir = ::opendir(path.c_str());
    if (!dir)
        return false;
    ::closedir(dir);
    return true;
}

void EnsureTrailingSlash(std::string& path)
{
    if (path.empty() || path.back() != '/')
        path.push_back('/');
}

} // namespace

std::string FallbackDirectory()
{
    const std::string data = pf::AppDataDirectory();
    std::error_code ec;
    std::filesystem::create_directories(data, ec);
    if (IsListableDirectory(data))
        return data;
    return pf::WithTrailingSlash(pf::HomeDirectory());
}

bool ValidateDirectory(std::string& path, int prompt)
{
    bool valid = false;
    if (!path.empty()) {
        EnsureTrailingSlash(path);
        valid = IsListableDirectory(path);
    }
    if (valid || prompt != 1)
        return valid;

    const std::string fallback = FallbackDirectory();
    const int answer = FormattedMessageBox(
        "Incorrect Path", MB_YESNO,
        "The path %s is invalid.\nPress <Yes> to enter a new path or <No> to use the directory %s.",
        path.c_str(), fallback.c_str());
    path = fallback;
    if (answer == IDYES) {
        const ErrorReportHooks hooks = CurrentHooks();
        if (hooks.selectDirectory)
            if (std::optional<std::string> chosen = hooks.selectDirectory(path))
                path = *chosen;
    }
    EnsureTrailingSlash(path);
    return IsListableDirectory(path);
}

std::string AskForDirectorySetting(std::string_view settingName, const std::string& value,
                                   const std::string& fallback,
                                   const std::function<std::optional<std::string>(const std::string& start)>& choose)
{
    const std::string name(settingName);
    const std::string settings = g_pSettings ? g_pSettings->IniPath() : std::string("the settings file");
    const int answer = FormattedMessageBox(
        "Registry Error", MB_YESNO,
        "The entry for '%s' in the settings file %s is incorrect.\n'%s' is currently set to: %s which is an invalid "
        "path.\nWould you like to select a new path or use the directory %s?\nPress <Yes> to select a new path or "
        "<No> to use the directory %s.",
        name.c_str(), settings.c_str(), name.c_str(), value.c_str(), fallback.c_str(), fallback.c_str());
    std::string chosen = fallback;
    if (answer == IDYES && choose)
        if (std::optional<std::string> picked = choose(fallback); picked && !picked->empty())
            chosen = pf::WithTrailingSlash(*picked);
    return chosen;
}

void BringMainWindowToTopOnAlarm()
{
    if (g_pSettings && g_pSettings->Value(AppSetting::PlaceHelmoraOnTopWhenAlarmTriggered) == "T")
        BringMainWindowToFront();
}

bool ActivateViewAndCenter(IActivatableChartView& view, const LatLon& position)
{
    if (view.IsFrameMinimized())
        view.RestoreFrame();
    view.BringFrameToTop();
    view.FocusView();
    return view.CenterOnLatLon(position);
}
