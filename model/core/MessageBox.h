#pragma once
// Message boxes of the model. Every message of the program goes through
// FormattedMessageBox, which keeps the box-type and answer numbers that callers
// compare (MB_YESNO | MB_ICONQUESTION, IDYES ...). The model links no window
// library: the program installs a backend (QMessageBox in the program, a scripted
// responder in the tests), and a box asked for on a worker thread is carried to the
// GUI thread and shown there while the worker waits for the answer.
#include <cstddef>
#include <functional>
#include <memory>
#include <string>

// Box types: the buttons (low four bits), the icon and the default button.
inline constexpr unsigned MB_OK = 0x0;
inline constexpr unsigned MB_OKCANCEL = 0x1;
inline constexpr unsigned MB_ABORTRETRYIGNORE = 0x2;
inline constexpr unsigned MB_YESNOCANCEL = 0x3;
inline constexpr unsigned MB_YESNO = 0x4;
inline constexpr unsigned MB_RETRYCANCEL = 0x5;
inline constexpr unsigned MB_TYPEMASK = 0xF;

inline constexpr unsigned MB_ICONHAND = 0x10;
inline constexpr unsigned MB_ICONSTOP = MB_ICONHAND;
inline constexpr unsigned MB_ICONERROR = MB_ICONHAND;
inline constexpr unsigned MB_ICONQUESTION = 0x20;
inline constexpr unsigned MB_ICONEXCLAMATION = 0x30;
inline constexpr unsigned MB_ICONWARNING = MB_ICONEXCLAMATION;
inline constexpr unsigned MB_ICONASTERISK = 0x40;
inline constexpr unsigned MB_ICONINFORMATION = MB_ICONASTERISK;
inline constexpr unsigned MB_ICONMASK = 0xF0;

inline constexpr unsigned MB_DEFBUTTON1 = 0x000;
inline constexpr unsigned MB_DEFBUTTON2 = 0x100;
inline constexpr unsigned MB_DEFBUTTON3 = 0x200;
inline constexpr unsigned MB_DEFMASK = 0xF00;

// Answers.
inline constexpr int IDOK = 1;
inline constexpr int IDCANCEL = 2;
inline constexpr int IDABORT = 3;
inline constexpr int IDRETRY = 4;
inline constexpr int IDIGNORE = 5;
inline constexpr int IDYES = 6;
inline constexpr int IDNO = 7;

// The answers a box type offers, in the order its buttons stand (at most three).
// An unknown button set counts as MB_OK.
struct MessageBoxButtons {
    int answers[3] = {0, 0, 0};
    int count = 0;
};
constexpr MessageBoxButtons ButtonsOfType(unsigned type)
{
    switch (type & MB_TYPEMASK) {
    case MB_OKCANCEL: return {{IDOK, IDCANCEL, 0}, 2};
    case MB_ABORTRETRYIGNORE: return {{IDABORT, IDRETRY, IDIGNORE}, 3};
    case MB_YESNOCANCEL: return {{IDYES, IDNO, IDCANCEL}, 3};
    case MB_YESNO: return {{IDYES, IDNO, 0}, 2};
    case MB_RETRYCANCEL: return {{IDRETRY, IDCANCEL, 0}, 2};
    default: return {{IDOK, 0, 0}, 1};
    }
}

constexpr bool TypeOffers(unsigned type, int answer)
{
    const MessageBoxButtons b = ButtonsOfType(type);
    for (int i = 0; i < b.count; ++i)
        if (b.answers[i] == answer)
            return true;
    return false;
}

// The answer of a box that is dismissed without a choice (Escape, a closed window,
// shutdown): Cancel where the box has it, else No, else Abort, else OK.
constexpr int EscapeAnswer(unsigned type)
{
    if (TypeOffers(type, IDCANCEL))
        return IDCANCEL;
    if (TypeOffers(type, IDNO))
        return IDNO;
    if (TypeOffers(type, IDABORT))
        return IDABORT;
    return IDOK;
}

// The answer a box starts on (MB_DEFBUTTON1..3; one beyond the buttons means the first).
constexpr int DefaultAnswer(unsigned type)
{
    const MessageBoxButtons b = ButtonsOfType(type);
    const int index = int((type & MB_DEFMASK) >> 8);
    return b.answers[index < b.count ? index : 0];
}

// One box as the backend shows it: the text is final (formatted and cut).
struct MessageBoxRequest {
    std::string caption; // UTF-8; empty shows "Error"
    std::string text;    // UTF-8, at most kMessageBoxTextMax bytes
    unsigned type = MB_OK;
    bool neverHeld = false; // shown at once even inside a MessageBoxHold (fatal reports)
};

inline constexpr std::size_t kMessageBoxTextMax = 1023;

// What the program installs to show boxes. Every call comes on the GUI thread (the
// thread of the Qt application object), or on the asking thread when there is no
// application object.
class IMessageBoxBackend {
public:
    virtual ~IMessageBoxBackend() = default;
    // Shows the box modally, owned by the modal window open then or else by the main
    // window when there is one, and returns
    // the answer (one that the type offers; anything else is read as EscapeAnswer).
    virtual int Show(const MessageBoxRequest& request) = 0;
    // Brings the main window, and a popup of it that is open, to the front; nothing
    // when there is no main window.
    virtual void BringMainWindowToFront() {}
    // Shows a box that does not wait (PostMessageBox) and returns at once; `answered` is
    // called with the answer once the user gives it, and never for a box that Close takes
    // down or a newer box of its cause replaces. A box of a cause (not empty) that has one
    // open takes that one's place. This default shows the box modally.
    virtual void Open(const MessageBoxRequest& request, const std::string& cause,
                      std::function<void(int answer)> answered)
    {
        (void)cause;
        const int answer = Show(request);
        if (answered)
            answered(answer);
    }
    // Takes down the open box of the cause, if any, without an answer.
    virtual void Close(const std::string& cause) { (void)cause; }
};

// Installs the backend for every later box and returns the one it replaces. Without
// a backend a box is written to standard error and gets its Escape answer at once.
std::shared_ptr<IMessageBoxBackend> SetMessageBoxBackend(std::shared_ptr<IMessageBoxBackend> backend);

// Formats the text in the C locale, cuts it at 1023 bytes on a UTF-8 character
// boundary and shows the box; returns the answer. Callable from any thread: on a
// worker thread the box is shown on the GUI thread and the worker waits for it.
// The format is the program's own text, never a user's (names and paths go in as
// arguments); the compiler checks it.
int FormattedMessageBox(const char* caption, unsigned type, const char* format, ...)
    __attribute__((format(printf, 3, 4)));

// Shows a box whose text is ready (cut like FormattedMessageBox); any thread.
int ShowMessageBox(MessageBoxRequest request);

// A box that does not wait for its answer: posted to the GUI thread's event loop, so that
// it is shown after the code that asks for it has returned (never inside it), and shown
// without a loop of its own, so that the program (the main timer above all) goes on while
// it is open. `cause` (empty: none) names the condition the box tells of: a newer box of
// the cause takes the place of one that is open or on its way, so that two never stand one
// over the other, and CloseMessageBox takes it down once the condition has ended.
// `answered` runs on the GUI thread with the answer (one the type offers) when the user
// gives it; never for a box that is closed or replaced. Any thread.
void PostMessageBox(MessageBoxRequest request, std::string cause = {},
                    std::function<void(int answer)> answered = {});
// Takes down the box of the cause, open or on its way (its `answered` does not run);
// nothing when there is none. Any thread.
void CloseMessageBox(const std::string& cause);

// While it lives, a box asked for on the GUI thread that offers a single answer (OK), and
// every box held back by a MessageBoxHold that ends inside it, is posted (PostMessageBox)
// and the caller gets that answer at once: the code inside runs on the clock, and a box
// that waited for the user would stop it. A box with a choice is still shown at once (its
// caller needs the answer): such a caller inside posts its box with a continuation.
// Scopes nest. GUI thread only.
class MessageBoxPostScope {
public:
    MessageBoxPostScope();
    ~MessageBoxPostScope();
    MessageBoxPostScope(const MessageBoxPostScope&) = delete;
    MessageBoxPostScope& operator=(const MessageBoxPostScope&) = delete;
};

// Whether a MessageBoxPostScope is up (false on any other thread than the GUI thread): a
// caller that needs an answer then posts its box with a continuation.
bool BoxesPosted();

// Holds back the boxes of the GUI thread while it lives: the code inside holds the model
// lock, at which the boat's threads (and their alarms) would wait while a box is open. A
// box asked for on the GUI thread inside gets its Escape answer at once and is shown, in
// order, when the outermost hold ends (a request marked neverHeld is shown at once). Holds nest; boxes of worker threads are not held
// (they wait for the GUI thread as always). GUI thread only.
class MessageBoxHold {
public:
    MessageBoxHold();
    ~MessageBoxHold();
    MessageBoxHold(const MessageBoxHold&) = delete;
    MessageBoxHold& operator=(const MessageBoxHold&) = delete;
};

// Whether the GUI thread's boxes are held now (false on any other thread).
bool BoxesHeld();
// Runs fn once the outermost hold has ended and its boxes were shown (at once when no
// hold is up). GUI thread only.
void AfterHeldBoxes(std::function<void()> fn);

// Shutdown: from the moment it is set, every box asked for on a worker thread,
// pending or new, gets its Escape answer at once, so that no thread that the shutdown
// waits for is left waiting on a box. Boxes of the GUI thread are still shown. The
// program sets it before it waits for its worker threads; tests clear it again.
void SetMessageBoxShutdown(bool shuttingDown);
bool IsMessageBoxShutdown();

// Worker boxes waiting for their answer now (tests use it to know a box is pending).
int PendingWorkerBoxCount();

// True on the GUI thread, and on any thread when there is no Qt application object.
bool OnGuiThread();

// Asks the backend, on the GUI thread and without waiting, to bring the main window
// to the front; any thread.
void BringMainWindowToFront();

// Runs fn on the GUI thread: at once when called there (and without an application
// object), otherwise queued to the GUI thread's event loop without waiting.
void RunOnGuiThread(std::function<void()> fn);
