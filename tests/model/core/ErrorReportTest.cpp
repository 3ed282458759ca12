// The error report: its texts by code and kind, the chart window's close, the fatal
// end of the process, the system error codes.
#include "model/core/ErrorReport.h"

#include "model/core/MessageBox.h"
#include "tests/support/ScriptedMessageBoxes.h"
#include "tests/support/TestEnv.h"

#include <atomic>
#include <optional>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QEvent>
#include <QFile>

using helmora::test::PumpUntil;
using helmora::test::ScriptedMessageBoxes;
using ::testing::AllOf;
using ::testing::HasSubstr;
using ::testing::Not;

namespace {

// The chart window's document, as the error report sees it: an identity only.
struct FakeDocuments {
    // Backs the pointer that first() hands out. The hooks compare the address and never read
    // through it, so plain ints can stand where a real document would be.
    int storage[2] = {};
    CCorvexDoc* first() { return reinterpret_cast<CCorvexDoc*>(&storage[0]); }
    // Hook calls in the order they came. The isOpenDocument query leaves no entry, so an exact
    // comparison speaks of scroll stops and closes alone.
    std::vector<std::string> calls;
    // What isOpenDocument answers from. It starts empty, so a test that expects a close must list
    // the document here first.
    std::vector<const CCorvexDoc*> open;

    // The hooks capture this object's address, so whatever may call them, deferred closes
    // included, has to run before the test body that owns the object returns.
    void Install()
    {
        ErrorReportHooks hooks;
        hooks.stopEdgeScroll = [this](CCorvexDoc& d) { calls.push_back(Name(&d, "stopEdgeScroll")); };
        hooks.isOpenDocument = [this](const CCorvexDoc* d) {
            return std::find(open.begin(), open.end(), d) != open.end();
        };
        // Closing also takes the document off the open list, so a later report on the same pointer
        // finds it gone. Erasing a pointer that is not listed changes nothing.
        hooks.closeDocument = [this](CCorvexDoc& d) {
            calls.push_back(Name(&d, "close"));
            open.erase(std::remove(open.begin(), open.end(), &d), open.end());
        };
        SetErrorReportHooks(std::move(hooks));
    }
    std::string Name(const CCorvexDoc* d, const char* what)
    {
        // An unexpected document is logged as "(other)", so a wrong pointer shows up in the
        // compared strings instead of passing unnoticed.
        return std::string(what) + (d == first() ? "(first)" : "(other)");
    }
};

// Stands in for the event loop's next turn: it delivers the deferred deletions pending for all
// receivers at once. Before this call a test sees the state the reporting caller sees, and after
// it the state once that caller has returned.
void DeliverDeferredCloses()
{
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

class ErrorReportTest : public ::testing::Test {
protected:
    // The hooks outlast a test, while the FakeDocuments they point to is local to the test body.
    // Empty hooks keep the next test from calling into a dead object.
    void TearDown() override { SetErrorReportHooks({}); }
};

// One call of ReportError and the box it must show. The name serves only to mark a failing row.
struct TextCase {
    const char* name;
    int code;
    int kind;
    const char* context;
    const char* caption;
    unsigned type;
    // Compared whole, so double spaces, line breaks and the closing full stop all count.
    const char* text;
};

// The report's texts, as the user reads them.
const TextCase kGeneralAndChartTexts[] = {
    {"2 general", 2, ERROR_KIND_GENERAL, "C:\\x.dat", "File Not Found", MB_OK,
     "The file C:\\x.dat was not found.\nMake sure that the path is correct.\n"},
    {"3 general", 3, ERROR_KIND_GENERAL, "/charts/bsb/", "Path Not Found", MB_OK,
     "The path /charts/bsb/ was not found.\nMake sure that the path is correct.\n"},
    {"5 general", 5, ERROR_KIND_GENERAL, "/charts/chartman.dat", "Access Denied", MB_OK,
     "The file /charts/chartman.dat has been locked by another process.\nEither unlock the file or try "
     "again later.\n"},
    {"8 general (no context slot)", 8, ERROR_KIND_GENERAL, "ignored", "Not Enough Memory", MB_OK,
     "The system has run out of memory.  Can not process current request.\n"},
    {"14 general", 14, ERROR_KIND_GENERAL, "", "Out Of Memory", MB_OK,
     "The system has run out of memory.  Can not process current request.\n"},
    {"21 general", 21, ERROR_KIND_GENERAL, "/media/cdrom/", "Device Not Ready", MB_RETRYCANCEL,
     "Warning!  The device for the path /media/cdrom/ is not ready.\nPress <Retry> to try again or "
     "<Cancel> to end the operation.\n"},
    {"unlisted general", 1234, ERROR_KIND_GENERAL, "Opening the chart", "General Error", MB_OK,
     "Warning! An error occurred in Helmora.\n\nSystem error number: 1234.\nOpening the chart."},
    {"known code without a context", 2, ERROR_KIND_GENERAL, "", "File Not Found", MB_OK,
     "The file  was not found.\nMake sure that the path is correct.\n"},
    {"context is text, not a format", 3, ERROR_KIND_GENERAL, "/a%s%n%d/", "Path Not Found", MB_OK,
     "The path /a%s%n%d/ was not found.\nMake sure that the path is correct.\n"},
    {"2 chart", 2, ERROR_KIND_CHART, "/charts/12345_1.KAP", "File Not Found", MB_OK,
     "The file /charts/12345_1.KAP was not found.\nMake sure that the path is correct.\n\nThe chart will "
     "be closed.\n"},
    {"8 chart", 8, ERROR_KIND_CHART, "x", "Not Enough Memory", MB_OK,
     "The system has run out of memory.  Can not process current request.\n\nThe chart will be closed.\n"},
    {"21 chart: the box says what Cancel does", 21, ERROR_KIND_CHART, "/media/cdrom/",
     "Device Not Ready", MB_RETRYCANCEL,
     "Warning!  The device for the path /media/cdrom/ is not ready.\nPress <Retry> to try again or "
     "<Cancel> to end the operation.\n\nThe chart will be closed on <Cancel>.\n"},
    {"unlisted chart", 1234, ERROR_KIND_CHART, "/charts/a.KAP", "View Error", MB_OK,
     "Warning! An error occurred in Helmora.\n\nThe chart will be closed.\n\nSystem error number: "
     "1234.\n/charts/a.KAP."},
    {"another kind", 2, 7, "/x", "General Error", MB_OK,
     // The unlisted-code format closes with its own full stop.
     "Warning! An error occurred in Helmora.\n\nSystem error number: 2.\nUnknown error.  Memory may be "
     "corrupt.."},
};

TEST_F(ErrorReportTest, TextsByCodeAndKind)
{
    FakeDocuments docs;
    docs.Install();
    for (const TextCase& c : kGeneralAndChartTexts) {
        SCOPED_TRACE(c.name);
        ScriptedMessageBoxes boxes;
        // Only the chart kind goes through the overload that takes a document. The row with kind 7
        // uses the shorter one and must come out as a general error.
        const int answer = c.kind == ERROR_KIND_CHART ? ReportError(c.code, c.kind, docs.first(), c.context)
                                                      : ReportError(c.code, c.kind, c.context);
        // Fatal to the test on purpose, since Last() below needs a recorded box.
        ASSERT_EQ(boxes.Count(), 1u);
        EXPECT_EQ(boxes.Last().caption, c.caption);
        EXPECT_EQ(boxes.Last().type, c.type);
        EXPECT_EQ(boxes.Last().text, c.text);
        // Nothing is scripted here, so the answer has to be the one EscapeAnswer gives for this
        // box type, whether it has one button or two.
        EXPECT_EQ(answer, EscapeAnswer(c.type));
        // Delivered per row, so that nothing a chart row has queued is left over for the next one.
        // The open list is empty here, so no row closes anything.
        DeliverDeferredCloses();
    }
}

TEST_F(ErrorReportTest, ChartKindWithoutADocumentIsTheGeneralKind)
{
    FakeDocuments docs;
    docs.Install();
    ScriptedMessageBoxes boxes;
    ReportError(2, ERROR_KIND_CHART, nullptr, "/charts/a.KAP");
    DeliverDeferredCloses();
    EXPECT_EQ(boxes.Last().text, "The file /charts/a.KAP was not found.\nMake sure that the path is correct.\n");
    // Without a document neither hook may run, and the text above lacks the line about closing the
    // chart, because there is no chart to close.
    EXPECT_TRUE(docs.calls.empty());
}

TEST_F(ErrorReportTest, ChartKindClosesTheWindowAfterTheCallerReturnedUnlessRetry)
{
    FakeDocuments docs;
    docs.Install();
    docs.open = {docs.first()};
    ScriptedMessageBoxes boxes;

    boxes.Script({IDRETRY});
    // Retry keeps the window, yet the edge scroll is stopped all the same. The list checked after
    // the delivery holds that one call and no close.
    EXPECT_EQ(ReportError(21, ERROR_KIND_CHART, docs.first(), "/media/cdrom/"), IDRETRY);
    DeliverDeferredCloses();
    EXPECT_EQ(docs.calls, std::vector<std::string>{"stopEdgeScroll(first)"});

    docs.calls.clear();
    boxes.Script({IDCANCEL});
    EXPECT_EQ(ReportError(21, ERROR_KIND_CHART, docs.first(), "/media/cdrom/"), IDCANCEL);
    // Still open while the caller (a chart reader inside its view) unwinds.
    EXPECT_EQ(docs.calls, std::vector<std::string>{"stopEdgeScroll(first)"});
    DeliverDeferredCloses();
    EXPECT_EQ(docs.calls, (std::vector<std::string>{"stopEdgeScroll(first)", "close(first)"}));

    // A document that closed meanwhile is not closed again.
    docs.calls.clear();
    // The close above took the document off the open list. The report still stops the scroll and
    // shows its box, but the deferred step asks isOpenDocument, gets false and leaves the document
    // alone.
    ReportError(2, ERROR_KIND_CHART, docs.first(), "/charts/a.KAP");
    DeliverDeferredCloses();
    EXPECT_EQ(docs.calls, std::vector<std::string>{"stopEdgeScroll(first)"});
}

// Inside a hold (the model lock held), the chart report is kept: its caller gives the step
// up, nothing is shown or closed; the holder takes it and asks once the lock is gone, or,
// when no one takes it, it is asked about as the hold ends.
TEST_F(ErrorReportTest, AChartReportWhileBoxesAreHeldIsKeptForTheHolderAndAskedAfterwards)
{
    FakeDocuments docs;
    docs.Install();
    docs.open = {docs.first()};
    ScriptedMessageBoxes boxes;
    std::optional<HeldChartError> taken;
    {
        // The hold lasts to the end of this block. Whoever wants to ask about the error personally
        // must take it before then, as the hold's end asks about a report still kept.
        MessageBoxHold hold;
        EXPECT_TRUE(BoxesHeld());
        EXPECT_EQ(ReportError(21, ERROR_KIND_CHART, docs.first(), "/media/cdrom/"), IDCANCEL);
        // A second failure of the same step adds nothing.
        EXPECT_EQ(ReportError(2, ERROR_KIND_CHART, docs.first(), "/media/cdrom/b"), IDCANCEL);
        EXPECT_EQ(boxes.Count(), 0u);
        // Taking empties the slot, so the second call returns nothing and the hold's end has
        // nothing left to ask about.
        taken = TakeHeldChartError(docs.first());
        EXPECT_FALSE(TakeHeldChartError(docs.first()));
    }
    EXPECT_FALSE(BoxesHeld());
    DeliverDeferredCloses();
    EXPECT_EQ(boxes.Count(), 0u) << "taken: the hold's end asks nothing";
    // Two entries for two reports: the scroll is stopped at the moment of each report, held or
    // not, and only the box and the close wait.
    EXPECT_EQ(docs.calls, (std::vector<std::string>{"stopEdgeScroll(first)", "stopEdgeScroll(first)"}))
        << "nothing closed";
    ASSERT_TRUE(taken);
    // The first report is the one kept. Had the second replaced it, code 2 and the path ending in
    // "b" would be found here.
    EXPECT_EQ(taken->code, 21);
    EXPECT_EQ(taken->context, "/media/cdrom/");

    // Retry has to come first, since Cancel closes the document and takes it off the open list.
    // Asking about a kept error does not stop the scroll again, so Retry leaves the log empty and
    // Cancel leaves just the close.
    for (int answer : {IDRETRY, IDCANCEL}) {
        SCOPED_TRACE(answer);
        docs.calls.clear();
        boxes.Clear();
        boxes.Script({answer});
        EXPECT_EQ(AskAboutHeldChartError(*taken), answer);
        ASSERT_EQ(boxes.Count(), 1u);
        EXPECT_EQ(boxes.Last().type, unsigned(MB_RETRYCANCEL));
        EXPECT_THAT(boxes.Last().text, HasSubstr("The chart will be closed on <Cancel>."));
        DeliverDeferredCloses();
        EXPECT_EQ(docs.calls, answer == IDRETRY ? std::vector<std::string>{} : std::vector<std::string>{"close(first)"});
    }

    // Kept and never taken: asked about when the hold ends; Cancel closes.
    docs.open = {docs.first()};
    docs.calls.clear();
    boxes.Clear();
    // The answer has to be scripted before the block below, because the box comes up while the
    // hold is being destroyed.
    boxes.Script({IDCANCEL});
    {
        MessageBoxHold hold;
        ReportError(21, ERROR_KIND_CHART, docs.first(), "/media/cdrom/");
        EXPECT_EQ(boxes.Count(), 0u);
    }
    // The end of the hold shows the box, but the close is still deferred and comes with the
    // delivery below.
    EXPECT_EQ(boxes.Count(), 1u);
    DeliverDeferredCloses();
    EXPECT_EQ(docs.calls, (std::vector<std::string>{"stopEdgeScroll(first)", "close(first)"}));
}

// The kind and the caption are the same for all rows, so the test supplies them and a row holds
// only what varies.
struct FatalCase {
    const char* name;
    int code;
    const char* context;
    const char* text;
};

const FatalCase kFatalTexts[] = {
    {"8", 8, "", "The system has run out of memory.  Can not process current request.\n\nSorry, but Helmora "
                 "cannot continue.\n"},
    {"2 with a context", 2, "/db/navobj.mdb",
     "The file /db/navobj.mdb was not found.\nMake sure that the path is correct.\n\nSorry, but Helmora "
     "cannot continue.\n"},
    {"unlisted", 1234, "Attempting to create night palette",
     "Warning! An error occurred in Helmora.\n\nSorry, but Helmora cannot continue.\n\nSystem error "
     "number: 1234.\nAttempting to create night palette."},
};

// In the child: the box is echoed, the flush hook writes its mark, and an exit
// handler that must not run writes another.
[[noreturn]] void FatalInChild(int code, const char* context, bool fromWorker)
{
    static ScriptedMessageBoxes* boxes = new ScriptedMessageBoxes; // outlives the _Exit
    // The death test's parent cannot see the boxes recorded in the child's memory. It can match
    // the child's stderr, so whatever is to be checked has to be printed there.
    boxes->EchoToStderr(true);
    AddFatalFlushHook([] { std::fprintf(stderr, "LOG FLUSHED\n"); });
    // std::exit would run this handler and std::_Exit does not. Its line missing from the output
    // shows that the report ended the process without the normal exit handlers.
    std::atexit([] { std::fprintf(stderr, "EXIT HANDLER RAN\n"); });
    if (fromWorker) {
        // Taken on this thread and copied into the responder, which compares it with the thread
        // recorded for the box.
        const auto gui = std::this_thread::get_id();
        boxes->SetResponder([gui](const helmora::test::RecordedMessageBox& box) {
            std::fprintf(stderr, "GUI THREAD SHOWED IT: %d\n", int(box.thread == gui));
            return IDOK;
        });
        // Detached because the worker is expected to end the whole process, so no join could
        // follow. It works on copies, and the context is a string literal that outlives this
        // frame.
        std::thread([=] { ReportError(code, ERROR_KIND_FATAL, context); }).detach();
        // The box comes to this (the GUI) thread; the worker then ends the process.
        PumpUntil([] { return false; }, std::chrono::seconds(20));
        // Exit codes tell the failures apart: 3 means that the worker had not ended the process
        // after twenty seconds, 2 below that ReportError came back. The tests accept only 1.
        std::_Exit(3);
    }
    ReportError(code, ERROR_KIND_FATAL, context);
    std::_Exit(2); // not reached
}

TEST_F(ErrorReportTest, FatalKindShowsItsBoxFlushesLogsAndExitsWithCode1)
{
    // In this style the child starts the test program afresh and runs up to the statement, instead
    // of going on from a bare fork, which is unreliable once a process has several threads.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    for (const FatalCase& c : kFatalTexts) {
        SCOPED_TRACE(c.name);
        EXPECT_EXIT(FatalInChild(c.code, c.context, false), ::testing::ExitedWithCode(1),
                    AllOf(HasSubstr(std::string("BOX Fatal Error: ") + c.text), HasSubstr("LOG FLUSHED"),
                          Not(HasSubstr("EXIT HANDLER RAN"))));
    }
}

TEST_F(ErrorReportTest, FatalKindOnAWorkerThreadShowsTheBoxOnTheGuiThread)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The worker's report must still flush the logs and exit with 1, and the 1 after "GUI THREAD
    // SHOWED IT" is the responder's thread comparison.
    EXPECT_EXIT(FatalInChild(21, "/media/cdrom/", true), ::testing::ExitedWithCode(1),
                AllOf(HasSubstr("BOX Fatal Error: Warning!  The device for the path /media/cdrom/ is not "
                                "ready."),
                      HasSubstr("GUI THREAD SHOWED IT: 1"), HasSubstr("LOG FLUSHED"),
                      Not(HasSubstr("EXIT HANDLER RAN"))));
}

TEST_F(ErrorReportTest, SystemErrorCodesOfErrnoValues)
{
    struct Case {
        int err;
        int code;
    };
    // Several errno values share a code: EACCES, EPERM, EBUSY and EROFS all give 5. An unmatched
    // one keeps its number under an added high bit, so EFAULT becomes 0x2000000E and is not taken
    // for the out-of-memory code 14.
    const Case cases[] = {
        {0, 0},         {ENOENT, 2},  {ENOTDIR, 3},  {ELOOP, 3},     {EACCES, 5},    {EPERM, 5},
        {EBUSY, 5},     {EROFS, 5},   {EISDIR, 2},   {ENOMEM, 8},    {EIO, 21},      {ENXIO, 21},
        {ENOMEDIUM, 21}, {ENOSPC, 112}, {EMFILE, 4},  {EEXIST, 80},
        // Unmatched values never land on a listed code (EFAULT is 14, ENOEXEC 8).
        {EFAULT, 0x20000000 | EFAULT}, {ENOEXEC, 0x20000000 | ENOEXEC},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.err);
        EXPECT_EQ(SystemErrorCode(c.err), c.code);
    }
}

TEST_F(ErrorReportTest, SystemErrorCodesOfRealFailures)
{
    const std::string dir = helmora::test::TestDir().string();
    const std::string file = dir + "/plain.txt";
    // The plain file has to exist: a path that goes on below it then fails with ENOTDIR, where a
    // missing file would give ENOENT and so code 2 instead of 3.
    std::FILE* f = std::fopen(file.c_str(), "w");
    ASSERT_NE(f, nullptr);
    std::fclose(f);

    struct Case {
        const char* name;
        std::string path;
        int flags;
        int code;
    };
    const Case cases[] = {
        {"missing file", dir + "/missing.dat", O_RDONLY, 2},
        {"a file where a directory should be", file + "/x.dat", O_RDONLY, 3},
        // No file stands there: never the text of a file locked by another process.
        {"a directory opened for writing", dir, O_WRONLY, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // LastSystemError takes no argument and goes by what the failed open leaves in errno.
        // Clearing it first keeps an earlier failure from passing for this one.
        errno = 0;
        const int fd = ::open(c.path.c_str(), c.flags);
        ASSERT_EQ(fd, -1);
        EXPECT_EQ(LastSystemError(), c.code);
    }

    // Qt's file errors: errno wins when the call left one.
    QFile missing(QString::fromStdString(dir + "/missing.dat"));
    // Cleared because a value left by an earlier call would win over the file's own error.
    errno = 0;
    EXPECT_FALSE(missing.open(QIODevice::ReadOnly));
    EXPECT_EQ(SystemErrorCode(missing.error(), errno), 2);
    // Without an errno the code comes from Qt's error alone.
    EXPECT_EQ(SystemErrorCode(QFileDevice::PermissionsError), 5);
    // When Qt reports no error the result is 0, even though ENOENT is passed along, so a stale
    // errno cannot turn a success into a failure.
    EXPECT_EQ(SystemErrorCode(QFileDevice::NoError, ENOENT), 0);
}

} // namespace
