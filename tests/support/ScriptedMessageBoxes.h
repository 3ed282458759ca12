#pragma once
// The message-box responder of the tests: while one exists it is the program's
// message-box backend. It records every box (caption, text, type, the thread it was
// shown on, the answer) and answers from a script; a box beyond the script gets its
// Escape answer (Cancel, No, Abort or OK), so no test ever waits on a modal box.
//
//   helmora::test::ScriptedMessageBoxes boxes;
//   boxes.Script({IDRETRY, IDCANCEL});
//   ... code under test ...
//   ASSERT_EQ(boxes.Count(), 2u);
//   EXPECT_EQ(boxes.Last().caption, "Device Not Ready");
#include "model/core/MessageBox.h"

#include <chrono>
#include <cstddef>
#include <functional>
#include <initializer_list>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace helmora::test {

struct RecordedMessageBox {
    std::string caption;
    std::string text;
    unsigned type = MB_OK;   // as asked: buttons, icon and default button
    std::thread::id thread;  // the thread the box was shown on
    int answer = 0;          // the answer the responder gave (0 while a posted box is open)
    // A posted box (PostMessageBox): its cause, whether it is still open, and whether the
    // program took it down (closed, or replaced by a newer box of its cause).
    bool posted = false;
    std::string cause;
    bool open = false;
    bool takenDown = false;
};

class ScriptedMessageBoxes {
public:
    // Installs the responder; the destructor puts the previous backend back.
    ScriptedMessageBoxes();
    ~ScriptedMessageBoxes();
    ScriptedMessageBoxes(const ScriptedMessageBoxes&) = delete;
    ScriptedMessageBoxes& operator=(const ScriptedMessageBoxes&) = delete;

    // Answers for the coming boxes, in order (appended to what is left of the script).
    void Script(std::initializer_list<int> answers);
    // Chooses the answer of every box while set (the script is not used then). It runs
    // on the thread that shows the box, without the responder's lock held.
    void SetResponder(std::function<int(const RecordedMessageBox& box)> responder);
    // Writes every box to standard error as "BOX <caption>: <text>" (death tests
    // match it, since the child's records are lost with the child).
    void EchoToStderr(bool on);

    std::vector<RecordedMessageBox> Boxes() const;
    std::size_t Count() const;
    RecordedMessageBox Last() const; // an empty record when no box was shown
    void Clear();

    // Posted boxes stay open until the program takes them down or a test answers them:
    // the posted boxes open now, in the order they came.
    std::vector<RecordedMessageBox> OpenBoxes() const;
    // Answers the oldest open posted box with this caption (its continuation runs here);
    // false when there is none.
    bool AnswerOpen(const std::string& caption, int answer);
    // Shows the boxes posted so far, as the event loop would once the caller returns (GUI
    // thread).
    static void DeliverPosted();

    // Threads on which the main window was asked to come to the front.
    std::vector<std::thread::id> FrontRequests() const;

    // Waits until at least n boxes were shown, running the Qt event loop when called
    // on the GUI thread; false after the time-out.
    bool WaitForBoxes(std::size_t n, std::chrono::milliseconds timeout = std::chrono::seconds(20)) const;

private:
    class Backend;
    std::shared_ptr<Backend> backend_;
    std::shared_ptr<IMessageBoxBackend> previous_;
};

// Runs the Qt event loop of the calling (GUI) thread until done() holds or the time
// passes; plain waiting without an application object. Returns done().
bool PumpUntil(const std::function<bool()>& done,
               std::chrono::milliseconds timeout = std::chrono::seconds(20));

} // namespace helmora::test
