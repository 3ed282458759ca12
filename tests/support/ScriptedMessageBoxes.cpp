#include "tests/support/ScriptedMessageBoxes.h"

#include <algorithm>
#include <cstdio>
#include <deque>
#include <map>
#include <mutex>

#include <QCoreApplication>
#include <QEvent>
#include <QEventLoop>

namespace helmora::test {

class ScriptedMessageBoxes::Backend final : public IMessageBoxBackend {
public:
    int Show(const MessageBoxRequest& request) override
    {
        RecordedMessageBox box;
        box.caption = request.caption;
        box.text = request.text;
        box.type = request.type;
        box.thread = std::this_thread::get_id();

        std::function<int(const RecordedMessageBox&)> responder;
        bool echo;
        {
            std::scoped_lock lock(mutex_);
            responder = responder_;
            echo = echo_;
            if (!responder) {
                if (script_.empty()) {
                    box.answer = EscapeAnswer(request.type);
                } else {
                    box.answer = script_.front();
                    script_.pop_front();
                }
            }
        }
        if (responder)
            box.answer = responder(box);
        if (echo) {
            std::fprintf(stderr, "BOX %s: %s\n", box.caption.c_str(), box.text.c_str());
            std::fflush(stderr);
        }
        std::scoped_lock lock(mutex_);
        boxes_.push_back(box);
        return box.answer;
    }

    void Open(const MessageBoxRequest& request, const std::string& cause,
              std::function<void(int)> answered) override
    {
        RecordedMessageBox box;
        box.caption = request.caption;
        box.text = request.text;
        box.type = request.type;
        box.thread = std::this_thread::get_id();
        box.posted = true;
        box.cause = cause;
        box.open = true;
        std::scoped_lock lock(mutex_);
        if (!cause.empty())
            TakeDownLocked(cause);
        if (echo_) {
            std::fprintf(stderr, "BOX %s: %s\n", box.caption.c_str(), box.text.c_str());
            std::fflush(stderr);
        }
        boxes_.push_back(box);
        continuations_[boxes_.size() - 1] = std::move(answered);
    }

    void Close(const std::string& cause) override
    {
        std::scoped_lock lock(mutex_);
        TakeDownLocked(cause);
    }

    void TakeDownLocked(const std::string& cause)
    {
        for (std::size_t i = 0; i < boxes_.size(); ++i) {
            if (boxes_[i].open && boxes_[i].cause == cause) {
                boxes_[i].open = false;
                boxes_[i].takenDown = true;
                continuations_.erase(i);
            }
        }
    }

    void BringMainWindowToFront() override
    {
        std::scoped_lock lock(mutex_);
        fronts_.push_back(std::this_thread::get_id());
    }

    mutable std::mutex mutex_;
    std::deque<int> script_;
    std::function<int(const RecordedMessageBox&)> responder_;
    bool echo_ = false;
    std::vector<RecordedMessageBox> boxes_;
    std::map<std::size_t, std::function<void(int)>> continuations_;  // of open posted boxes
    std::vector<std::thread::id> fronts_;
};

ScriptedMessageBoxes::ScriptedMessageBoxes() : backend_(std::make_shared<Backend>())
{
    previous_ = SetMessageBoxBackend(backend_);
}

ScriptedMessageBoxes::~ScriptedMessageBoxes()
{
    // Boxes the test left posted come up here, not in the next test's responder.
    if (OnGuiThread())
        DeliverPosted();
    SetMessageBoxBackend(previous_);
}

void ScriptedMessageBoxes::Script(std::initializer_list<int> answers)
{
    std::scoped_lock lock(backend_->mutex_);
    backend_->script_.insert(backend_->script_.end(), answers.begin(), answers.end());
}

void ScriptedMessageBoxes::SetResponder(std::function<int(const RecordedMessageBox&)> responder)
{
    std::scoped_lock lock(backend_->mutex_);
    backend_->responder_ = std::move(responder);
}

void ScriptedMessageBoxes::EchoToStderr(bool on)
{
    std::scoped_lock lock(backend_->mutex_);
    backend_->echo_ = on;
}

std::vector<RecordedMessageBox> ScriptedMessageBoxes::Boxes() const
{
    std::scoped_lock lock(backend_->mutex_);
    return backend_->boxes_;
}

std::size_t ScriptedMessageBoxes::Count() const
{
    std::scoped_lock lock(backend_->mutex_);
    return backend_->boxes_.size();
}

RecordedMessageBox ScriptedMessageBoxes::Last() const
{
    std::scoped_lock lock(backend_->mutex_);
    return backend_->boxes_.empty() ? RecordedMessageBox{} : backend_->boxes_.back();
}

void ScriptedMessageBoxes::Clear()
{
    std::scoped_lock lock(backend_->mutex_);
    backend_->boxes_.clear();
    backend_->continuations_.clear();
    backend_->fronts_.clear();
    backend_->script_.clear();
}

std::vector<RecordedMessageBox> ScriptedMessageBoxes::OpenBoxes() const
{
    std::scoped_lock lock(backend_->mutex_);
    std::vector<RecordedMessageBox> open;
    for (const RecordedMessageBox& box : backend_->boxes_)
        if (box.open)
            open.push_back(box);
    return open;
}

bool ScriptedMessageBoxes::AnswerOpen(const std::string& caption, int answer)
{
    std::function<void(int)> answered;
    {
        std::scoped_lock lock(backend_->mutex_);
        auto& boxes = backend_->boxes_;
        auto it = std::find_if(boxes.begin(), boxes.end(),
                               [&](const RecordedMessageBox& b) { return b.open && b.caption == caption; });
        if (it == boxes.end())
            return false;
        it->open = false;
        it->answer = answer;
        const std::size_t index = std::size_t(it - boxes.begin());
        answered = std::move(backend_->continuations_[index]);
        backend_->continuations_.erase(index);
    }
    if (answered)
        answered(answer);
    return true;
}

void ScriptedMessageBoxes::DeliverPosted()
{
    if (QCoreApplication* app = QCoreApplication::instance())
        QCoreApplication::sendPostedEvents(app, QEvent::MetaCall);
}

std::vector<std::thread::id> ScriptedMessageBoxes::FrontRequests() const
{
    std::scoped_lock lock(backend_->mutex_);
    return backend_->fronts_;
}

bool ScriptedMessageBoxes::WaitForBoxes(std::size_t n, std::chrono::milliseconds timeout) const
{
    return PumpUntil([&] { return Count() >= n; }, timeout);
}

bool PumpUntil(const std::function<bool()>& done, std::chrono::milliseconds timeout)
{
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (!done()) {
        if (std::chrono::steady_clock::now() >= deadline)
            return false;
        if (QCoreApplication::instance() && OnGuiThread())
            QCoreApplication::processEvents(QEventLoop::AllEvents);
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

} // namespace helmora::test
