// Message boxes: the type numbers, the text, and boxes asked for on worker threads.
#include "model/core/MessageBox.h"

#include "tests/support/ScriptedMessageBoxes.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <clocale>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include <QCoreApplication>

using helmora::test::PumpUntil;
using helmora::test::RecordedMessageBox;
using helmora::test::ScriptedMessageBoxes;

namespace {

class MessageBoxTest : public ::testing::Test {
protected:
    void TearDown() override { SetMessageBoxShutdown(false); }
};

TEST_F(MessageBoxTest, TypesOfferTheirButtonsWithEscapeAndDefaultAnswers)
{
    struct Case {
        const char* name;
        unsigned type;
        std::vector<int> offered;
        int escape;
        int initial;
    };
    const Case cases[] = {
        {"ok", MB_OK, {IDOK}, IDOK, IDOK},
        {"ok, default beyond the buttons", MB_OK | MB_DEFBUTTON3, {IDOK}, IDOK, IDOK},
        {"ok/cancel", MB_OKCANCEL, {IDOK, IDCANCEL}, IDCANCEL, IDOK},
        {"abort/retry/ignore", MB_ABORTRETRYIGNORE | MB_DEFBUTTON2, {IDABORT, IDRETRY, IDIGNORE}, IDABORT,
         IDRETRY},
        {"yes/no/cancel", MB_YESNOCANCEL | MB_DEFBUTTON3, {IDYES, IDNO, IDCANCEL}, IDCANCEL, IDCANCEL},
        {"yes/no with icon", MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON2, {IDYES, IDNO}, IDNO, IDNO},
        {"retry/cancel", MB_RETRYCANCEL, {IDRETRY, IDCANCEL}, IDCANCEL, IDRETRY},
        {"unknown button set", 0x9, {IDOK}, IDOK, IDOK},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (int answer = IDOK; answer <= IDNO; ++answer) {
            const bool expected = std::find(c.offered.begin(), c.offered.end(), answer) != c.offered.end();
            EXPECT_EQ(TypeOffers(c.type, answer), expected) << "answer " << answer;
        }
        EXPECT_EQ(EscapeAnswer(c.type), c.escape);
        EXPECT_EQ(DefaultAnswer(c.type), c.initial);
    }
}

TEST_F(MessageBoxTest, RecordsTheBoxAndKeepsAnswersToThoseItsTypeOffers)
{
    ScriptedMessageBoxes boxes;
    boxes.Script({IDYES, IDCANCEL, IDRETRY});
    EXPECT_EQ(FormattedMessageBox("Object Locked", MB_YESNO | MB_DEFBUTTON2, "Unlock %s?", "Mark 7"), IDYES);
    // Cancel is no answer of a Yes/No box, Retry none of an OK box.
    EXPECT_EQ(FormattedMessageBox("Q", MB_YESNO, "again"), IDNO);
    EXPECT_EQ(FormattedMessageBox("I", MB_OK | MB_ICONINFORMATION, "note"), IDOK);
    // Beyond the script: the Escape answer.
    EXPECT_EQ(FormattedMessageBox("E", MB_OKCANCEL, "more"), IDCANCEL);

    const auto all = boxes.Boxes();
    ASSERT_EQ(all.size(), 4u);
    EXPECT_EQ(all[0].caption, "Object Locked");
    EXPECT_EQ(all[0].text, "Unlock Mark 7?");
    EXPECT_EQ(all[0].type, MB_YESNO | MB_DEFBUTTON2);
    EXPECT_EQ(all[2].type, MB_OK | MB_ICONINFORMATION);
    EXPECT_EQ(all[0].thread, std::this_thread::get_id());
}

TEST_F(MessageBoxTest, TextIsCutAt1023BytesWithoutSplittingACharacter)
{
    ScriptedMessageBoxes boxes;
    struct Case {
        const char* name;
        std::string text;
        std::size_t expectedBytes;
    };
    const std::string e2 = "\xC3\xA9";          // é, two bytes
    const std::string e3 = "\xE2\x82\xAC";      // €, three bytes
    std::string twoByte;
    for (int i = 0; i < 600; ++i)
        twoByte += e2;
    const Case cases[] = {
        {"exactly 1023", std::string(1023, 'a'), 1023},
        {"1024 ascii", std::string(1024, 'a'), 1023},
        {"two-byte characters: 1023 would split one", twoByte, 1022},
        {"a three-byte character across the limit", std::string(1021, 'a') + e3, 1021},
        {"a three-byte character ending at the limit", std::string(1020, 'a') + e3 + "b", 1023},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FormattedMessageBox("Cut", MB_OK, "%s", c.text.c_str());
        const std::string shown = boxes.Last().text;
        EXPECT_EQ(shown.size(), c.expectedBytes);
        EXPECT_EQ(shown, c.text.substr(0, c.expectedBytes));
    }
}

TEST_F(MessageBoxTest, NumbersAreFormattedInTheCLocale)
{
    ScriptedMessageBoxes boxes;
    const std::string previous = std::setlocale(LC_NUMERIC, nullptr);
    if (!std::setlocale(LC_NUMERIC, "de_DE.UTF-8"))
        GTEST_SKIP() << "no de_DE.UTF-8 locale";
    FormattedMessageBox("Water Depth Alarm", MB_OK, "%3.2lf %s", 2.5, "m");
    std::setlocale(LC_NUMERIC, previous.c_str());
    EXPECT_EQ(boxes.Last().text, "2.50 m");
}

TEST_F(MessageBoxTest, WithoutABackendTheBoxGoesToStderrAndGetsItsEscapeAnswer)
{
    auto previous = SetMessageBoxBackend(nullptr);
    ::testing::internal::CaptureStderr();
    const int answer = FormattedMessageBox("Incorrect Path", MB_YESNO, "The path %s is invalid.", "/x/");
    const std::string err = ::testing::internal::GetCapturedStderr();
    SetMessageBoxBackend(previous);
    EXPECT_EQ(answer, IDNO);
    EXPECT_NE(err.find("Incorrect Path: The path /x/ is invalid."), std::string::npos) << err;
}

TEST_F(MessageBoxTest, WorkerBoxesAreShownOnTheGuiThreadAndEachGetsItsOwnAnswer)
{
    ScriptedMessageBoxes boxes;
    // The answer depends on the text, so crossed answers would show.
    boxes.SetResponder([](const helmora::test::RecordedMessageBox& box) {
        return box.text == "worker 1" ? IDYES : IDNO;
    });
    const auto guiThread = std::this_thread::get_id();
    std::atomic<int> answers[3] = {0, 0, 0};
    std::vector<std::thread> workers;
    for (int i = 0; i < 3; ++i)
        workers.emplace_back([i, &answers] {
            answers[i] = FormattedMessageBox("Active Mark Reached", MB_YESNO, "worker %d", i);
        });
    EXPECT_TRUE(PumpUntil([&] { return answers[0] && answers[1] && answers[2]; }));
    for (auto& w : workers)
        w.join();

    EXPECT_EQ(answers[0], IDNO);
    EXPECT_EQ(answers[1], IDYES);
    EXPECT_EQ(answers[2], IDNO);
    const auto all = boxes.Boxes();
    ASSERT_EQ(all.size(), 3u);
    for (const auto& box : all) {
        EXPECT_EQ(box.thread, guiThread) << box.text;
        EXPECT_EQ(box.caption, "Active Mark Reached");
    }
}

TEST_F(MessageBoxTest, ShutdownAnswersPendingAndNewWorkerBoxesAtOnce)
{
    ScriptedMessageBoxes boxes;
    boxes.Script({IDYES, IDYES});
    std::atomic<int> pendingAnswer{0};
    // The GUI thread runs no event loop here: the box stays queued, as when the GUI
    // thread waits for the workers to end.
    std::thread worker([&] { pendingAnswer = FormattedMessageBox("Q", MB_YESNO, "pending"); });
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (PendingWorkerBoxCount() != 1 && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(1)); // no event processing
    EXPECT_EQ(PendingWorkerBoxCount(), 1);
    SetMessageBoxShutdown(true);
    worker.join(); // a hang here is the fault (the test's time-out ends it)
    EXPECT_EQ(pendingAnswer, IDNO);

    int newAnswer = 0;
    std::thread late([&] { newAnswer = FormattedMessageBox("Q", MB_OKCANCEL, "after shutdown"); });
    late.join();
    EXPECT_EQ(newAnswer, IDCANCEL);

    // The queued call, when it arrives, shows nothing.
    QCoreApplication::processEvents();
    EXPECT_EQ(boxes.Count(), 0u);

    // The GUI thread's own boxes are still shown during shutdown.
    EXPECT_EQ(FormattedMessageBox("Save", MB_YESNO, "gui"), IDYES);
    EXPECT_EQ(boxes.Count(), 1u);
}

TEST_F(MessageBoxTest, RunOnGuiThreadRunsAtOnceThereAndQueuesFromWorkers)
{
    const auto guiThread = std::this_thread::get_id();
    bool ranHere = false;
    RunOnGuiThread([&] { ranHere = true; });
    EXPECT_TRUE(ranHere);

    std::atomic<bool> ran{false};
    std::thread::id ranOn;
    std::thread worker([&] {
        RunOnGuiThread([&] {
            ranOn = std::this_thread::get_id();
            ran = true;
        });
    });
    worker.join();
    EXPECT_TRUE(PumpUntil([&] { return ran.load(); }));
    EXPECT_EQ(ranOn, guiThread);
}

} // namespace

namespace {

TEST_F(MessageBoxTest, AHoldAnswersEscapeAtOnceAndShowsTheBoxesWhenTheOutermostHoldEnds)
{
    ScriptedMessageBoxes boxes;
    {
        MessageBoxHold outer;
        {
            MessageBoxHold inner;
            EXPECT_EQ(FormattedMessageBox("First", MB_RETRYCANCEL, "%s", "one"), IDCANCEL);
        }
        EXPECT_EQ(boxes.Count(), 0u) << "still held by the outer hold";
        MessageBoxRequest fatal;
        fatal.caption = "Fatal";
        fatal.text = "now";
        fatal.neverHeld = true;
        boxes.Script({IDOK});
        EXPECT_EQ(ShowMessageBox(fatal), IDOK);
        ASSERT_EQ(boxes.Count(), 1u) << "a box marked never held is shown at once";
        EXPECT_EQ(FormattedMessageBox("Second", MB_YESNO, "%s", "two"), IDNO);
        EXPECT_EQ(boxes.Count(), 1u);
    }
    const auto shown = boxes.Boxes();
    ASSERT_EQ(shown.size(), 3u);
    EXPECT_EQ(shown[1].caption, "First");
    EXPECT_EQ(shown[1].text, "one");
    EXPECT_EQ(shown[2].caption, "Second");
    // No hold left: boxes are shown at once again.
    boxes.Script({IDYES});
    EXPECT_EQ(FormattedMessageBox("Third", MB_YESNO, "%s", "three"), IDYES);
    EXPECT_EQ(boxes.Count(), 4u);
}

} // namespace

namespace {

// A posted box comes up once the caller has returned to the event loop, never inside it; a
// newer box of its cause takes its place, a box closed on its way never comes up, and the
// continuation runs with the user's answer only.
TEST_F(MessageBoxTest, PostedBoxesComeUpAfterTheCallerAndKeepOneBoxACause)
{
    ScriptedMessageBoxes boxes;
    std::vector<int> answers;
    PostMessageBox({"Question", "yes?", MB_YESNO}, "q", [&](int a) { answers.push_back(a); });
    EXPECT_EQ(boxes.Count(), 0u) << "not inside the caller";
    ScriptedMessageBoxes::DeliverPosted();
    ASSERT_EQ(boxes.OpenBoxes().size(), 1u);

    // The same cause again: the new box replaces the open one, whose answer never comes.
    PostMessageBox({"Question", "yes, again?", MB_YESNO}, "q", [&](int a) { answers.push_back(10 + a); });
    ScriptedMessageBoxes::DeliverPosted();
    std::vector<RecordedMessageBox> open = boxes.OpenBoxes();
    ASSERT_EQ(open.size(), 1u);
    EXPECT_EQ(open[0].text, "yes, again?");
    EXPECT_TRUE(boxes.Boxes()[0].takenDown);
    ASSERT_TRUE(boxes.AnswerOpen("Question", IDYES));
    EXPECT_EQ(answers, std::vector<int>{10 + IDYES});

    // Closed before it came up: it never does. Closed while open: taken down, unanswered.
    PostMessageBox({"Gone", "before", MB_OK}, "g", [&](int a) { answers.push_back(100 + a); });
    CloseMessageBox("g");
    ScriptedMessageBoxes::DeliverPosted();
    EXPECT_EQ(boxes.Count(), 2u);
    PostMessageBox({"Gone", "after", MB_OK}, "g", [&](int a) { answers.push_back(100 + a); });
    ScriptedMessageBoxes::DeliverPosted();
    ASSERT_EQ(boxes.OpenBoxes().size(), 1u);
    CloseMessageBox("g");
    EXPECT_TRUE(boxes.OpenBoxes().empty());
    EXPECT_EQ(answers.size(), 1u);

    // Boxes without a cause stand side by side; one posted by a worker comes up on the GUI
    // thread.
    PostMessageBox({"A", "a", MB_OK});
    std::thread worker([] { PostMessageBox({"B", "b", MB_OK}); });
    worker.join();
    ScriptedMessageBoxes::DeliverPosted();
    open = boxes.OpenBoxes();
    ASSERT_EQ(open.size(), 2u);
    EXPECT_EQ(open[1].thread, std::this_thread::get_id());
}

// Inside a post scope a box with a single answer is posted and answered at once, as is a
// box held back by a hold that ends inside it; a box with a choice is still asked.
TEST_F(MessageBoxTest, APostScopePostsTheBoxesThatAskNothing)
{
    ScriptedMessageBoxes boxes;
    boxes.Script({IDRETRY});
    {
        MessageBoxPostScope scope;
        EXPECT_EQ(FormattedMessageBox("Told", MB_OK | MB_ICONWARNING, "%s", "told"), IDOK);
        {
            MessageBoxHold hold;
            EXPECT_EQ(FormattedMessageBox("Held", MB_RETRYCANCEL, "%s", "held"), IDCANCEL);
        }
        EXPECT_EQ(boxes.Count(), 0u);
        EXPECT_EQ(FormattedMessageBox("Asked", MB_RETRYCANCEL, "%s", "asked"), IDRETRY);
        ASSERT_EQ(boxes.Count(), 1u);
        EXPECT_FALSE(boxes.Last().posted);
    }
    ScriptedMessageBoxes::DeliverPosted();
    const std::vector<RecordedMessageBox> open = boxes.OpenBoxes();
    ASSERT_EQ(open.size(), 2u);
    EXPECT_EQ(open[0].caption, "Told");
    EXPECT_EQ(open[0].type, MB_OK | MB_ICONWARNING);
    EXPECT_EQ(open[1].caption, "Held");
    // Outside the scope boxes wait for their answer again.
    boxes.Script({IDOK});
    FormattedMessageBox("After", MB_OK, "%s", "after");
    EXPECT_FALSE(boxes.Last().posted);
}

} // namespace
