#include "model/core/MessageBox.h"

#include "platform/core/Text.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <map>
#include <mutex>
#include <optional>
#include <utility>
#include <vector>

#include <QCoreApplication>
#include <QMetaObject>
#include <QThread>

namespace {

std::mutex g_backendMutex; // guards g_backend only; never held while a box is open
std::shared_ptr<IMessageBoxBackend> g_backend;

std::shared_ptr<IMessageBoxBackend> CurrentBackend()
{
    std::scoped_lock lock(g_backendMutex);
    return g_backend;
}

// Cuts text to at most max bytes without splitting a UTF-8 character.
void CutUtf8(std::string& text, std::size_t max)
{
    if (text.size() <= max)
        return;
    std::size_t end = max;
    while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80)
        --end; // text[end] continues a character that starts before it
    text.resize(end);
}

// Shows the box on the calling thread (the GUI thread, or any thread without an
// application object) and keeps the answer to those the type offers.
int ShowHere(const MessageBoxRequest& request)
{
    int answer;
    if (auto backend = CurrentBackend()) {
        answer = backend->Show(request);
    } else {
        std::fprintf(stderr, "%s: %s\n", request.caption.empty() ? "Error" : request.caption.c_str(),
                     request.text.c_str());
        answer = EscapeAnswer(request.type);
    }
    return TypeOffers(request.type, answer) ? answer : EscapeAnswer(request.type);
}

// A worker's box on its way to the GUI thread. The first answer wins: the GUI
// thread's, or the Escape answer of the shutdown or of a call that never arrives.
class PendingBox {
public:
    explicit PendingBox(MessageBoxRequest request) : request_(std::move(request)) {}

    const MessageBoxRequest& Request() const { return request_; }

    void Answer(int answer)
    {
        {
            std::scoped_lock lock(mutex_);
            if (answer_)
                return;
            answer_ = answer;
        }
        answered_.notify_all();
    }

    bool Answered() const
    {
        std::scoped_lock lock(mutex_);
        return answer_.has_value();
    }

    int Wait()
    {
        std::unique_lock lock(mutex_);
        answered_.wait(lock, [this] { return answer_.has_value(); });
        return *answer_;
    }

private:
    const MessageBoxRequest request_;
    mutable std::mutex mutex_;
    std::condition_variable answered_;
    std::optional<int> answer_;
};

// Held by the queued call only: when the call is dropped unrun (the application
// object went first), its destruction gives the box its Escape answer.
struct Delivery {
    explicit Delivery(std::shared_ptr<PendingBox> pending) : box(std::move(pending)) {}
    Delivery(const Delivery&) = delete;
    Delivery& operator=(const Delivery&) = delete;
    ~Delivery() { box->Answer(EscapeAnswer(box->Request().type)); }
    std::shared_ptr<PendingBox> box;
};

// Guards the list of waiting worker boxes and the shutdown flag together, so that
// a box is either listed before the shutdown answers the list or sees the flag.
std::mutex g_pendingMutex;
std::vector<std::shared_ptr<PendingBox>> g_pending;
std::atomic<bool> g_shutdown{false};

int ShowFromWorker(QCoreApplication* app, MessageBoxRequest request)
{
    const unsigned type = request.type;
    auto box = std::make_shared<PendingBox>(std::move(request));
    {
        std::scoped_lock lock(g_pendingMutex);
        if (g_shutdown)
            return EscapeAnswer(type);
        g_pending.push_back(box);
    }
    auto delivery = std::make_shared<Delivery>(box);
    QMetaObject::invokeMethod(
        app,
        [delivery] {
            PendingBox& pending = *delivery->box;
            if (!pending.Answered()) // not already answered by the shutdown
                pending.Answer(ShowHere(pending.Request()));
        },
        Qt::QueuedConnection);
    delivery.reset(); // the queued call now holds the only one

    // No lock of the port is held here: the GUI thread and the shutdown can always
    // reach this box.
    const int answer = box->Wait();
    {
        std::scoped_lock lock(g_pendingMutex);
        g_pending.erase(std::remove(g_pending.begin(), g_pending.end(), box), g_pending.end());
    }
    return answer;
}

} // namespace

std::shared_ptr<IMessageBoxBackend> SetMessageBoxBackend(std::shared_ptr<IMessageBoxBackend> backend)
{
    std::scoped_lock lock(g_backendMutex);
    std::swap(g_backend, backend);
    return backend;
}

bool OnGuiThread()
{
    QCoreApplication* app = QCoreApplication::instance();
    return !app || QThread::currentThread() == app->thread();
}

namespace {

// The latest post of each cause that is open or on its way; a posted box whose number is
// no longer its cause's was closed or replaced before it arrived.
std::mutex g_causeMutex;
std::map<std::string, std::uint64_t> g_causePosts;
std::uint64_t g_lastPost = 0;

// On the GUI thread, from the event loop.
void OpenPosted(const MessageBoxRequest& request, const std::string& cause, std::uint64_t post,
                const std::function<void(int)>& answered)
{
    if (!cause.empty()) {
        std::scoped_lock lock(g_causeMutex);
        auto it = g_causePosts.find(cause);
        if (it == g_causePosts.end() || it->second != post)
            return;
    }
    const unsigned type = request.type;
    auto done = [type, cause, post, answered](int answer) {
        if (!cause.empty()) {
            std::scoped_lock lock(g_causeMutex);
            auto it = g_causePosts.find(cause);
            if (it != g_causePosts.end() && it->second == post)
                g_causePosts.erase(it);
        }
        if (answered)
            answered(TypeOffers(type, answer) ? answer : EscapeAnswer(type));
    };
    if (auto backend = CurrentBackend()) {
        backend->Open(request, cause, std::move(done));
    } else {
        std::fprintf(stderr, "%s: %s\n", request.caption.empty() ? "Error" : request.caption.c_str(),
                     request.text.c_str());
        done(EscapeAnswer(type));
    }
}

// GUI thread only.
int g_postScopeDepth = 0;
int g_holdDepth = 0;
std::vector<MessageBoxRequest> g_heldBoxes;
std::vector<std::function<void()>> g_afterHeld;

} // namespace

MessageBoxHold::MessageBoxHold()
{
    ++g_holdDepth;
}

MessageBoxHold::~MessageBoxHold()
{
    if (--g_holdDepth > 0)
        return;
    // A box shown here may ask for another: it is shown at once (no hold is left).
    std::vector<MessageBoxRequest> held;
    held.swap(g_heldBoxes);
    // Their answers were given when they were asked for: inside a post scope they need
    // not stop it.
    for (MessageBoxRequest& request : held) {
        if (g_postScopeDepth > 0 && !request.neverHeld)
            PostMessageBox(std::move(request));
        else
            ShowHere(request);
    }
    std::vector<std::function<void()>> after;
    after.swap(g_afterHeld);
    for (auto& fn : after)
        fn();
}

bool BoxesHeld()
{
    return OnGuiThread() && g_holdDepth > 0;
}

void AfterHeldBoxes(std::function<void()> fn)
{
    if (g_holdDepth > 0)
        g_afterHeld.push_back(std::move(fn));
    else
        fn();
}

int ShowMessageBox(MessageBoxRequest request)
{
    CutUtf8(request.text, kMessageBoxTextMax);
    QCoreApplication* app = QCoreApplication::instance();
    if (!app || QThread::currentThread() == app->thread()) {
        if (g_holdDepth > 0 && !request.neverHeld) {
            const int answer = EscapeAnswer(request.type);
            g_heldBoxes.push_back(std::move(request));
            return answer;
        }
        if (g_postScopeDepth > 0 && !request.neverHeld && ButtonsOfType(request.type).count == 1) {
            const int answer = ButtonsOfType(request.type).answers[0];
            PostMessageBox(std::move(request));
            return answer;
        }
        return ShowHere(request);
    }
    return ShowFromWorker(app, std::move(request));
}

MessageBoxPostScope::MessageBoxPostScope()
{
    ++g_postScopeDepth;
}

MessageBoxPostScope::~MessageBoxPostScope()
{
    --g_postScopeDepth;
}

bool BoxesPosted()
{
    return OnGuiThread() && g_postScopeDepth > 0;
}

void PostMessageBox(MessageBoxRequest request, std::string cause, std::function<void(int)> answered)
{
    CutUtf8(request.text, kMessageBoxTextMax);
    std::uint64_t post = 0;
    if (!cause.empty()) {
        std::scoped_lock lock(g_causeMutex);
        post = ++g_lastPost;
        g_causePosts[cause] = post;
    }
    auto open = [request = std::move(request), cause = std::move(cause), post, answered = std::move(answered)] {
        OpenPosted(request, cause, post, answered);
    };
    QCoreApplication* app = QCoreApplication::instance();
    if (!app) {
        open();
        return;
    }
    QMetaObject::invokeMethod(app, std::move(open), Qt::QueuedConnection);
}

void CloseMessageBox(const std::string& cause)
{
    if (cause.empty())
        return;
    {
        std::scoped_lock lock(g_causeMutex);
        g_causePosts.erase(cause);
    }
    // Behind any post of the cause already on its way from this thread, which then finds
    // itself withdrawn.
    RunOnGuiThread([cause] {
        if (auto backend = CurrentBackend())
            backend->Close(cause);
    });
}

int FormattedMessageBox(const char* caption, unsigned type, const char* format, ...)
{
    MessageBoxRequest request;
    request.caption = caption ? caption : "";
    request.type = type;
    std::va_list args;
    va_start(args, format);
    request.text = pf::VFormat(format, args);
    va_end(args);
    return ShowMessageBox(std::move(request));
}

void SetMessageBoxShutdown(bool shuttingDown)
{
    std::vector<std::shared_ptr<PendingBox>> waiting;
    {
        std::scoped_lock lock(g_pendingMutex);
        g_shutdown = shuttingDown;
        if (shuttingDown)
            waiting = g_pending;
    }
    for (auto& box : waiting)
        box->Answer(EscapeAnswer(box->Request().type));
}

bool IsMessageBoxShutdown()
{
    return g_shutdown;
}

int PendingWorkerBoxCount()
{
    std::scoped_lock lock(g_pendingMutex);
    return int(std::count_if(g_pending.begin(), g_pending.end(),
                             [](const auto& box) { return !box->Answered(); }));
}

void RunOnGuiThread(std::function<void()> fn)
{
    QCoreApplication* app = QCoreApplication::instance();
    if (!app || QThread::currentThread() == app->thread()) {
        fn();
        return;
    }
    QMetaObject::invokeMethod(app, std::move(fn), Qt::QueuedConnection);
}

void BringMainWindowToFront()
{
    RunOnGuiThread([] {
        if (auto backend = CurrentBackend())
            backend->BringMainWindowToFront();
    });
}
