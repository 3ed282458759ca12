// Start-up and the end of the run: the main window's placement, the command line, the
// colour check, the start-up order and the endings, each run that starts the program in a
// child process of its own (start-up makes the program's one set of services).
#include "app/CorvexApp.h"
#include "app/MainFrame.h"
#include "app/ShellStandIns.h"
#include "app/dialogs/SplashWnd.h"
#include "charts/manager/ChartManager.h"
#include "charts/manager/InstalledChartEmpty.h"
#include "model/core/AppSettings.h"
#include "model/core/MessageBox.h"
#include "model/objects/NavMark.h"
#include "model/objects/NavObjectManager.h"
#include "model/vessel/NavVesselBase.h"
#include "platform/core/File.h"
#include "platform/core/FileError.h"
#include "platform/widgets/Help.h"
#include "tests/app/application/AppFixture.h"
#include "tests/model/support/SelfRun.h"
#include "tests/support/FileFaults.h"
#include "tests/support/GuiModalDriver.h"
#include "tests/support/ScriptedMessageBoxes.h"
#include "tests/support/TestEnv.h"

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <iterator>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QStringList>
#include <QCloseEvent>
#include <QTextBrowser>
#include <QTimer>
#include <QWidget>

#include <gtest/gtest.h>

// The pictures the program's windows and the object manager load.
static void InitProgramResources()
{
    // Qt's macro declares a global function, so it cannot be used inside a namespace; that is why
    // this helper stands above them.
    Q_INIT_RESOURCE(helmora);
    Q_INIT_RESOURCE(symbols);
}

namespace helmora::test {
namespace {

// --- WindowPosition ---------------------------------------------------------------------------

struct PositionCase {
    const char* text;
    std::int32_t showCmd;
    pf::Rect rect;  // the normal rectangle kept (empty: none)
    bool fallBack;  // the setting is emptied
};

// One test body for all rows of the table; each row runs as a test of its own.
class WindowPositionTest : public ::testing::TestWithParam<PositionCase> {};

TEST_P(WindowPositionTest, ParsesAsTheSettingSays)
{
    const PositionCase& c = GetParam();
    // A single screen of 1280 by 1024. Which rectangles count as off the screen below depends on
    // it.
    const std::vector<pf::Rect> screens{{0, 0, 1280, 1024}};
    const MainWindowPosition position = ParseMainWindowPosition(c.text, screens);
    EXPECT_EQ(position.placement.showCmd, c.showCmd) << c.text;
    EXPECT_EQ(position.placement.normal, c.rect) << c.text;
    EXPECT_EQ(position.fallBack, c.fallBack) << c.text;
}

// A text is a show command and then left, top, right and bottom. "1,10,20,610,420" gives a normal
// window of 600 by 400 at 10, 20. Command 7 maximises but keeps the rectangle for later, and 5 is
// passed on as it is. A missing number or a rectangle that cannot be used gives a maximised window
// with no rectangle and asks for the setting to be emptied. "300x" reads as 300, because reading
// stops at the first character that is no digit.
INSTANTIATE_TEST_SUITE_P(
    Cases, WindowPositionTest,
    ::testing::Values(PositionCase{"", pf::kShowMaximized, {}, true},
                      PositionCase{"1,10,20,610,420", pf::kShowNormal, {10, 20, 610, 420}, false},
                      PositionCase{"5,10,20,610,420", 5, {10, 20, 610, 420}, false},
                      PositionCase{"7,10,20,610,420", pf::kShowMaximized, {10, 20, 610, 420}, false},
                      PositionCase{"1,,20,610,420", pf::kShowMaximized, {}, true},
                      PositionCase{"1,10", pf::kShowMaximized, {}, true},
                      // The bottom reads 0: an inverted rectangle.
                      PositionCase{"1,10,20,610,", pf::kShowMaximized, {}, true},
                      // Off every screen (a monitor since removed).
                      PositionCase{"1,5000,5000,5600,5400", pf::kShowMaximized, {}, true},
                      // Partly on the screen is on it; signs and trailing text as decimal reads.
                      PositionCase{"1,-100,0,300x,400", pf::kShowNormal, {-100, 0, 300, 400}, false}));

class PlacementTest : public AppTest {};

// Takes one good text and three bad ones through the whole restoring, each with a main window of
// its own so that no row inherits the state of another. In every row the window has to end up
// visible.
TEST_F(PlacementTest, RestoresTheWindowAndEmptiesABadSetting)
{
    struct Case {
        const char* text;
        bool maximized;
        const char* after;
    };
    for (const Case& c : {Case{"1,10,20,610,420", false, "1,10,20,610,420"}, Case{"1,10", true, ""},
                          Case{"", true, ""}, Case{"1,10,20,610,", true, ""}}) {
        CMainFrame frame;
        ASSERT_TRUE(frame.Create());
        g_pSettings->SetValue(AppSetting::WindowPosition, c.text);
        theApp.RestoreMainWindowPlacement(frame);
        Pump();
        EXPECT_EQ(frame.isMaximized(), c.maximized) << c.text;
        EXPECT_TRUE(frame.isVisible()) << c.text;
        // A good text stays as it was; a bad one is emptied, so the next start does not meet it
        // again.
        EXPECT_EQ(g_pSettings->Value(AppSetting::WindowPosition), c.after) << c.text;
        if (!c.maximized) {
            // The setting holds edges, QRect a size: 610 less 10 is a width of 600, 420 less 20 a
            // height of 400.
            EXPECT_EQ(frame.geometry(), QRect(10, 20, 600, 400)) << c.text;
        }
    }
}

TEST_F(PlacementTest, SheetWithoutSavedPositionSitsAtTheMainWindowsLowerLeft)
{
    // Both settings are written before the frame is made, because creating it decides whether a
    // sheet position was saved.
    g_pSettings->SetValue(AppSetting::PropertySheetPosition, "");
    g_pSettings->SetValue(AppSetting::WindowPosition, "1,100,50,900,650");
    CMainFrame frame;
    ASSERT_TRUE(frame.Create());
    ASSERT_TRUE(frame.m_noSavedSheetPosition);
    theApp.RestoreMainWindowPlacement(frame);
    Pump();
    auto* sheet = dynamic_cast<StandInPropertySheetFrame*>(frame.PropertySheetFrame());
    ASSERT_NE(sheet, nullptr);
    sheet->Window()->resize(200, 120);
    // Read back rather than assumed; the check below is that placing the sheet moves it and does
    // not resize it.
    const QSize size = sheet->Window()->size();
    theApp.PlacePropertySheetFrame(frame);
    Pump();
    // Frame geometry includes title bar and borders, so the outer corners of both windows are
    // compared.
    const QRect main = frame.frameGeometry();
    const QRect own = sheet->Window()->frameGeometry();
    EXPECT_EQ(sheet->Window()->size(), size);
    EXPECT_EQ(own.left(), main.left());
    EXPECT_EQ(own.bottom(), main.bottom());
    ASSERT_GE(sheet->calls.size(), 2u);
    // Placing begins with a forced display of the properties without any object and ends by hiding
    // the sheet.
    EXPECT_EQ(sheet->calls.front(), "ShowProperties - - force");
    EXPECT_EQ(sheet->calls.back(), "SetShown 0");
}

// The window manager gives the main window its final place and size after start-up has
// placed the sheet: the sheet goes to the lower-left corner of that when it is first shown,
// or, never shown, when the placements are stored at the end of the run; then it is the
// user's.
TEST_F(PlacementTest, SheetWithoutSavedPositionTakesTheFinalMainWindowsCorner)
{
    for (const bool shown : {true, false}) {
        SCOPED_TRACE(shown ? "shown in the run" : "never shown");
        // Emptied in each pass, so that a position stored in the first cannot turn the second into
        // the case with a saved one.
        g_pSettings->SetValue(AppSetting::PropertySheetPosition, "");
        g_pSettings->SetValue(AppSetting::WindowPosition, "1,100,50,900,650");
        CMainFrame frame;
        ASSERT_TRUE(frame.Create());
        theApp.RestoreMainWindowPlacement(frame);
        Pump();
        auto* sheet = dynamic_cast<StandInPropertySheetFrame*>(frame.PropertySheetFrame());
        ASSERT_NE(sheet, nullptr);
        QWidget* window = sheet->Window();
        window->resize(200, 120);
        theApp.PlacePropertySheetFrame(frame);
        Pump();
        // The sheet is placed but hidden here. Its corner can therefore still be corrected without
        // the user seeing it move.
        ASSERT_FALSE(window->isVisible());

        // The window manager's final place and size.
        frame.setGeometry(0, 0, 1200, 900);
        Pump();
        const QRect main = frame.frameGeometry();
        if (!shown) {
            // Ending the window stores the placements, which is the last moment at which a sheet
            // that was never shown can get its corner.
            frame.DestroyWindow();
            // The sheet's own rectangle without its frame (of a few pixels at most) is stored.
            const SheetPosition stored = ParseSheetPosition(g_pSettings->Value(AppSetting::PropertySheetPosition));
            // The stored text also says that the sheet was hidden, so the next start keeps it
            // hidden.
            EXPECT_EQ(stored.shownAtExit, 0);
            EXPECT_EQ(stored.rect.Width(), 200);
            EXPECT_EQ(stored.rect.Height(), 120);
            EXPECT_GE(stored.rect.left, main.left());
            // Eight pixels leave room for the border, whose width depends on the window manager.
            EXPECT_LE(stored.rect.left, main.left() + 8);
            // QRect's bottom is the last row inside, while the stored bottom is the edge after it.
            // A window from row 0 with a height of 900 has a QRect bottom of 899 and a stored one
            // of 900, hence the added 1.
            EXPECT_LE(stored.rect.bottom, main.bottom() + 1);
            EXPECT_GE(stored.rect.bottom, main.bottom() + 1 - 8);
            continue;
        }
        // The first showing in the run, which is where the sheet is moved to the corner of the
        // main window as it is now.
        sheet->ShowProperties(nullptr, nullptr, true);
        Pump();
        QRect own = window->frameGeometry();
        EXPECT_EQ(own.left(), main.left());
        EXPECT_EQ(own.bottom(), main.bottom());
        EXPECT_EQ(window->size(), QSize(200, 120));

        // From then on its place is the user's, whatever the main window does.
        window->move(300, 200);
        sheet->SetShown(false);
        frame.setGeometry(40, 40, 800, 560);
        Pump();
        sheet->SetShown(true);
        Pump();
        EXPECT_EQ(window->pos(), QPoint(300, 200));
    }
}

TEST_F(PlacementTest, SheetWithSavedPositionStaysAndShowsAsItWasAtExit)
{
    // The first number says that the sheet was shown at exit; the other four are its rectangle.
    g_pSettings->SetValue(AppSetting::PropertySheetPosition, "1,40,60,240,260");
    CMainFrame frame;
    ASSERT_TRUE(frame.Create());
    ASSERT_FALSE(frame.m_noSavedSheetPosition);
    auto* sheet = dynamic_cast<StandInPropertySheetFrame*>(frame.PropertySheetFrame());
    ASSERT_NE(sheet, nullptr);
    // Taken before the placing call, which must leave a saved position alone.
    const QRect before = sheet->Window()->geometry();
    theApp.PlacePropertySheetFrame(frame);
    EXPECT_EQ(sheet->Window()->geometry(), before);
    // Ends by showing the sheet, as the saved 1 asks; without a saved position the last call hides
    // it.
    EXPECT_EQ(sheet->calls.back(), "SetShown 1");
}

// --- the end of the event loop -------------------------------------------------------------------

class RefusingWindow : public QWidget {
public:
    // Whether the next attempt to close is turned down; the test switches it between two runs of
    // the loop.
    bool refuse = false;

protected:
    // In Qt an ignored close event leaves the window open and visible, while an accepted one lets
    // it close.
    void closeEvent(QCloseEvent* event) override
    {
        if (refuse)
            event->ignore();
        else
            event->accept();
    }
};

TEST(StartupQuit, TheLoopEndsWhenTheMainWindowsCloseGoesThrough)
{
    RefusingWindow window;
    window.show();
    // Set up once and used for both passes: a refused attempt must not use it up, or the second
    // close would no longer end the loop.
    QuitWhenMainWindowCloses(&window);
    // Another window still open, even one that refuses to close, does not keep the run going.
    RefusingWindow other;
    other.refuse = true;
    other.show();
    // The refusal comes first, while the window still exists to be closed in the second pass.
    for (const bool refuse : {true, false}) {
        window.refuse = refuse;
        bool timedOut = false;
        // Ends the loop after half a second when nothing else does, so a run that would go on
        // shows as a time-out and not as a hanging test.
        QTimer fallback;
        fallback.setSingleShot(true);
        QObject::connect(&fallback, &QTimer::timeout, [&] {
            timedOut = true;
            QCoreApplication::exit(0);
        });
        fallback.start(500);
        // Closes from inside the loop, as a user would, and not before it has started.
        QTimer::singleShot(0, &window, [&] { window.close(); });
        QCoreApplication::exec();
        // After a refused close only the fallback may end the loop, so timing out is the right
        // result there; after an accepted one it must not happen.
        EXPECT_EQ(timedOut, refuse) << "refuse " << refuse;
        EXPECT_EQ(window.isVisible(), refuse);
    }
    // The other window was open all along, so the loop did not end merely because the last window
    // had closed.
    EXPECT_TRUE(other.isVisible());
}

// --- the command line ---------------------------------------------------------------------------

TEST(StartupCommandLine, OnlyNoSplashAloneSuppressesTheSplash)
{
    // Each row gives the arguments with the program's name first, the line made from them, and
    // whether that line suppresses the splash.
    struct Case {
        QStringList arguments;
        const char* line;
        bool noSplash;
    };
    // The name is dropped and the rest is joined with spaces, so "/nosplash" and "-x" become
    // "/nosplash -x". That whole line is compared without regard to case, and so a further
    // argument, or even one trailing space, brings the splash back.
    for (const Case& c : {Case{{"helmora", "/NOSPLASH"}, "/NOSPLASH", true},
                          Case{{"helmora", "/nosplash"}, "/nosplash", true},
                          Case{{"helmora", "/NoSplash"}, "/NoSplash", true},
                          Case{{"helmora", "/nosplash", "-x"}, "/nosplash -x", false},
                          Case{{"helmora"}, "", false},
                          Case{{"helmora", "/nosplash "}, "/nosplash ", false}}) {
        const std::string line = CommandLineOf(c.arguments);
        EXPECT_EQ(line, c.line);
        EXPECT_EQ(IsNoSplashCommandLine(line), c.noSplash) << line;
    }
}

// --- start-up in a child process ------------------------------------------------------------------

constexpr const char* kChildVar = "HELMORA_STARTUP_CHILD";

// A variable that is not set reads as empty, which spares the callers a null check and makes both
// cases equal to them.
std::string Env(const char* name)
{
    const char* value = std::getenv(name);
    return value ? value : "";
}

// Handles events for at least the given time, and once even when that is zero. A single wait of up
// to 10 ms can carry it slightly past the end.
void PumpFor(int ms)
{
    QElapsedTimer timer;
    timer.start();
    do {
        // Outside a running event loop processEvents can leave deferred deletions waiting, so they
        // are sent explicitly.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    } while (timer.elapsed() < ms);
}

// Reads the bytes unchanged. A file that cannot be opened also gives an empty string, so a caller
// that must tell missing from empty has to ask for its existence first.
std::string ReadAll(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The settings a child starts from: the charts and the saved files in `dir` (the parent's
// folder when given), then the values named in HELMORA_STARTUP_SET ("Key=value;...").
void PrepareChildSettings()
{
    InitProgramResources();
    std::filesystem::path dir = Env("HELMORA_STARTUP_DIR");
    // Without a folder from the parent the child works in its own test folder and leaves nothing
    // for another run.
    if (dir.empty())
        dir = TestDir() / "run";
    std::filesystem::create_directories(dir / "charts");
    CreateAppSettings();
    g_pSettings->SetValue(AppSetting::ChartDirectory, (dir / "charts").string() + "/");
    g_pSettings->SetValue(AppSetting::LoadSaveDirectory, dir.string() + "/");
    std::stringstream values(Env("HELMORA_STARTUP_SET"));
    std::string item;
    // Splits at the semicolons: "StartupTipsEnabled=F;DatabaseDirectory=/x/" gives two settings.
    // An item without an equals sign is passed over, as is a key not named below, and "RunCount="
    // sets an empty value.
    while (std::getline(values, item, ';')) {
        const std::size_t eq = item.find('=');
        if (eq == std::string::npos)
            continue;
        // Cut at the first equals sign, so a value may contain others.
        const std::string key = item.substr(0, eq);
        if (key == "RunCount")
            g_pSettings->SetValue(AppSetting::RunCount, item.substr(eq + 1));
        else if (key == "StartupTipsEnabled")
            g_pSettings->SetValue(AppSetting::StartupTipsEnabled, item.substr(eq + 1));
        else if (key == "WindowPosition")
            g_pSettings->SetValue(AppSetting::WindowPosition, item.substr(eq + 1));
        else if (key == "DatabaseDirectory")
            g_pSettings->SetValue(AppSetting::DatabaseDirectory, item.substr(eq + 1));
    }
    // Start-up reads its settings from the file, so the values have to be on disk before it
    // begins.
    ASSERT_TRUE(g_pSettings->Save());
    // Start-up makes the settings object itself, as one of its steps, so this one must be gone by
    // then.
    DeleteAppSettings();
}

// The colour check: the depth the parent asks for, the answer it scripts; the child's
// exit code is start-up's (1 for FALSE), and its boxes go to standard error.
TEST(StartupChild, ColorCheck)
{
    // A normal run of all tests meets this one too; without the variable it skips, since start-up
    // can happen only once in a process.
    if (Env(kChildVar) != "color")
        GTEST_SKIP() << "runs in a child process";
    PrepareChildSettings();
    ScriptedMessageBoxes boxes;
    boxes.EchoToStderr(true);
    // The Windows button numbers: 6 is Yes and 7 is No.
    const int answer = std::atoi(Env("HELMORA_STARTUP_ANSWER").c_str());
    boxes.Script({answer});
    // Four bits are 16 colours, fewer than the 256 the program asks for, so the box appears.
    SetScreenDepthSource([] { return 4; });
    // Going on, start-up ends at the Open Chart dialog (no state file): it is cancelled.
    std::optional<ModalDriver> driver;
    // After No there is no dialog to wait for, so the driver is made only for Yes.
    if (answer == IDYES) {
        driver.emplace();
        driver->Expect("130").Press(2);
    }
    std::vector<std::string> steps;
    theApp.m_trace = [&](std::string_view step) { steps.emplace_back(step); };
    const bool started = theApp.InitInstance("/nosplash");
    // Prints the number of steps and the second of them, or a dash when start-up stopped after the
    // first.
    std::fprintf(stderr, "STEPS %zu %s\n", steps.size(), steps.size() > 1 ? steps[1].c_str() : "-");
    // _Exit does not flush the C streams, so this has to happen before it.
    std::fflush(stderr);
    // Leaves at once, without destructors and without the test framework's own result, so that the
    // exit code is start-up's answer and nothing else.
    std::_Exit(started ? 0 : 1);
}

// Runs the child once for each answer. The box is the same in both; the exit code and the number
// of steps tell whether start-up stopped or went on.
TEST(StartupColorCheck, NoEndsWithExitCodeOneAndYesGoesOn)
{
    const std::string expected = std::string("BOX ") + kColorCheckCaption + ": " + kColorCheckText;
    const ProcessResult no = RunTestInChild("StartupChild.ColorCheck", {{kChildVar, "color"},
                                                                         {"HELMORA_STARTUP_ANSWER", "7"},
                                                                         {"HELMORA_STARTUP_SET", "StartupTipsEnabled=F"}});
    EXPECT_EQ(no.exitCode, 1) << no.out << no.err;
    EXPECT_NE(no.err.find(expected), std::string::npos) << no.err;
    // One step and no second: after No not even the settings were created.
    EXPECT_NE(no.err.find("STEPS 1 -"), std::string::npos) << no.err;

    const ProcessResult yes = RunTestInChild("StartupChild.ColorCheck", {{kChildVar, "color"},
                                                                          {"HELMORA_STARTUP_ANSWER", "6"},
                                                                          {"HELMORA_STARTUP_SET", "StartupTipsEnabled=F"}});
    EXPECT_EQ(yes.exitCode, 0) << yes.out << yes.err;
    EXPECT_NE(yes.err.find(expected), std::string::npos) << yes.err;
    // The second step was reached, so Yes carried start-up past the check.
    EXPECT_NE(yes.err.find("CreateAppSettings"), std::string::npos) << yes.err;
}

TEST(StartupColorCheck, TheTextIsTheProgramsOwn)
{
    EXPECT_STREQ(kColorCheckCaption, "Helmora Requires 256 Color Display to Accurately Display Charts");
    const std::string text = kColorCheckText;
    // The last 61 characters: two line breaks and a sentence of 59.
    EXPECT_EQ(text.substr(text.size() - 61), "\n\nPress <Yes> to continue to run Helmora; press <No> to exit.");
    EXPECT_NE(text.find("will be degraded.\n\n"), std::string::npos);
    // Found at position 0, so the text begins with this paragraph.
    EXPECT_EQ(text.find("Your display supports fewer than 256 colors. In order to accurately, and thus safely, "
                        "display digital charts, Helmora requires a display with 256 or more colors.  If you "
                        "continue, chart display quality and performance will be degraded."),
              0u);
}

// The whole start-up with the stand-in chart view, then the end of the run. The child
// prints what it saw as "KEY value" lines on standard output.
TEST(StartupChild, StartAndEnd)
{
    if (Env(kChildVar) != "run")
        GTEST_SKIP() << "runs in a child process";
    PrepareChildSettings();
    ScriptedMessageBoxes boxes;
    boxes.EchoToStderr(true);
    // Enough colours, so the colour check passes without a box.
    SetScreenDepthSource([] { return 24; });
    // Set before start-up, since the state it loads may already open chart windows.
    theApp.SetChartViewFactory([] { return new AppStandInView; });
    std::vector<std::string> steps;
    // Called at each step while start-up runs. The documents are counted at the tips, because the
    // count afterwards could no longer show which came first.
    theApp.m_trace = [&](std::string_view step) {
        steps.emplace_back(step);
        if (step == "Tips")  // the dialog opens now
            std::printf("DOCS_AT_TIPS %zu\n", theApp.m_openDocuments.size());
    };
    ModalDriver driver;
    // Tips are taken as enabled unless the parent turned them off, so the driver waits for the
    // tips dialog only where it will appear.
    const bool tips = Env("HELMORA_STARTUP_SET").find("StartupTipsEnabled=F") == std::string::npos;
    if (tips)
        driver.Expect("170").Press(1);
    // With no state file the Open Chart dialog opens after the tips; it is cancelled.
    driver.Expect("130").Press(2);
    // Returns only after the dialogs scripted above have been answered.
    const bool started = theApp.InitInstance(Env("HELMORA_STARTUP_LINE"));
    // Fatal, because everything below uses the services that only a successful start leaves
    // behind.
    ASSERT_TRUE(started);
    EXPECT_TRUE(driver.Verify());
    std::string seen;
    for (const std::string& name : driver.Seen())
        seen += name + ",";
    // The parent compares this list, so the dialogs are checked for their order as well as for
    // their number.
    std::printf("MODALS %s\n", seen.c_str());

    std::string joined;
    for (const std::string& step : steps)
        joined += step + ",";
    std::printf("STEPS %s\n", joined.c_str());
    std::printf("SPLASH %d\n", theApp.m_pSplash ? 1 : 0);
    std::printf("RUNCOUNT %s\n", g_pSettings->Value(AppSetting::RunCount).c_str());
    std::printf("DATABASEDIR %s\n", g_pSettings->Value(AppSetting::DatabaseDirectory).c_str());
    std::printf("HELP %s\n", pf::Help::CurrentAddress().c_str());
    std::printf("HELP_OWNER %d\n", pf::Help::Window() && pf::Help::Window()->parentWidget() == theApp.m_pMainWnd);
    std::printf("DOCS %zu\n", theApp.m_openDocuments.size());
    // Asking for the first view is allowed only when a document is open.
    if (!theApp.m_openDocuments.empty()) {
        auto* view = dynamic_cast<AppStandInView*>(theApp.m_openDocuments.ViewsInOrder().front());
        const bool grid = view && view->Chart() && view->Chart()->Record() &&
                          view->Chart()->Record()->IsKindOf<CInstalledChartEmpty>();
        std::printf("GRID %d\n", grid ? 1 : 0);
    }
    std::printf("THREADS %d\n", theApp.m_pStartupBoat && theApp.m_pStartupBoat->ThreadsRunning() ? 1 : 0);
    std::printf("MAINFRAME %d\n", g_pMainFrame == theApp.m_pMainWnd && g_pMainFrame && g_pMainFrame->isVisible());
    if (auto* console = dynamic_cast<StandInConsole*>(theApp.m_pMainWnd->Console())) {
        // The first update the console got must be the full refresh, with no object attached.
        const bool refreshed = !console->updates.empty() && console->updates.front().first == HINT_REFRESH_ALL &&
                               console->updates.front().second == nullptr;
        std::printf("REFRESH %d\n", refreshed ? 1 : 0);
        // Prints -1 when the indicator was never set, so that this differs from a state of 0.
        std::printf("INDICATOR %d\n", console->indicatorStates.empty() ? -1 : console->indicatorStates.back());
        std::printf("BOATNAME %s\n", console->boatName.c_str());
    }
    // Both paths are kept now, because the chart manager that knows the first is gone after the
    // end of the run.
    const std::string database = g_pChartManager->DatabasePath();
    const std::string stateFile = CCorvexApp::StateFilePath();
    // Sends out the lines printed so far, so they are not lost should the ending fail.
    std::fflush(stdout);

    if (Env("HELMORA_STARTUP_BUSY") == "1") {
        // The boat arrives at its active mark: the arrival thread's question waits for the
        // user-interface thread, which does not look, and the run ends under it.
        {
            // The boat's threads are running, so the model is locked while the mark is made. The
            // block ends before the waiting below, which lets the arrival thread get the lock in
            // its turn.
            auto lock = LockNavModel();
            auto* mark = g_pNavObjects->CreateNavObject<CNavMark>();
            ASSERT_NE(mark, nullptr);
            // Placed exactly where the boat is, so the boat has arrived as soon as the mark is
            // active.
            mark->InitNew(CNavObjRef(), theApp.m_pStartupBoat->VesselPosition(), true);
            mark->Activate(theApp.m_pStartupBoat);
        }
        QElapsedTimer waited;
        waited.start();
        // Sleeps without handling events, so the worker's question stays unanswered. The limit of
        // 20 seconds turns a missing question into a printed 0, which the parent then reports.
        while (PendingWorkerBoxCount() == 0 && waited.elapsed() < 20000)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        std::printf("PENDING %d\n", PendingWorkerBoxCount());
        std::fflush(stdout);
        theApp.m_pMainWnd->hide();
        // Ends the run while the worker still waits for an answer that nobody will give. The
        // ending has to release it; the two counts printed around this call show that it did.
        theApp.ExitInstance();
        std::printf("PENDING_AFTER %d\n", PendingWorkerBoxCount());
        std::printf("ENDED\n");
        std::fflush(stdout);
        // The ordinary ending below must not follow, since the run has already been ended here.
        return;
    }

    // The end of the run: the main window closes, the loop ends, the services go.
    PumpFor(200);
    // Set up before the window closes, because closing it is what has to end the loop started
    // below.
    QuitWhenMainWindowCloses(theApp.m_pMainWnd);
    // Takes away the database already on disk, so that its existence after the end shows only what
    // the end wrote.
    if (Env("HELMORA_STARTUP_FAULT") == "rename")
        std::filesystem::remove(database);
    theApp.m_pMainWnd->close();
    QCoreApplication::exec();
    {
        // The fault lives just as long as this block, so it strikes only the files written while
        // the run ends and not those touched by the checks afterwards.
        std::optional<pf::ScopedFileFault> fault;
        // Makes a rename fail with an input/output error. The parent then looks for the message
        // that names this error.
        if (Env("HELMORA_STARTUP_FAULT") == "rename")
            fault.emplace(pf::FileOperation::Rename, 1, EIO);
        theApp.ExitInstance();
    }
    // Looked up after the ending, when everything that is going to be written has been written.
    std::printf("CHARTMAN %d\n", std::filesystem::exists(database) ? 1 : 0);
    std::printf("STATEFILE %d\n", std::filesystem::is_regular_file(stateFile) ? 1 : 0);
    if (Env("HELMORA_STARTUP_LIST") == "1") {
        // The empty files the run left in its data folder.
        std::string empty;
        for (const auto& e : std::filesystem::recursive_directory_iterator(Env("HELMORA_STARTUP_DIR")))
            if (e.is_regular_file() && e.file_size() == 0)
                empty += e.path().filename().string() + ",";
        std::printf("EMPTYFILES %s\n", empty.c_str());
    }
    // Prints 0 when the settings object has been deleted, which is what a complete ending leaves.
    std::printf("SETTINGS %d\n", g_pSettings ? 1 : 0);
    // The last line of both endings, so the parent can tell a run that went through from one that
    // broke off.
    std::printf("ENDED\n");
    std::fflush(stdout);
}

struct ChildRun {
    ProcessResult result;
    std::string Line(const std::string& key) const
    {
        // The line break before and the space after make the key match whole words at the start of
        // a line, so "DOCS" does not find "DOCS_AT_TIPS". The text gets a leading break too, for a
        // key on its very first line.
        const std::string needle = "\n" + key + " ";
        const std::string text = "\n" + result.out;
        const std::size_t at = text.find(needle);
        if (at == std::string::npos)
            return "<none>";
        const std::size_t start = at + needle.size();
        // For a last line without a line break the length comes out very large, and substr cuts it
        // at the end of the text.
        return text.substr(start, text.find('\n', start) - start);
    }
};

// Hands the child its orders through environment variables and returns what it printed. The
// defaults give a start without the splash, without a fault and in a folder of the child's own.
ChildRun RunStartup(const std::string& settings, const std::string& line = "/nosplash", const std::string& fault = "",
                    const std::string& dir = "", bool busy = false)
{
    std::map<std::string, std::string> env{{kChildVar, "run"},
                                           {"HELMORA_STARTUP_SET", settings},
                                           {"HELMORA_STARTUP_LINE", line},
                                           {"HELMORA_STARTUP_FAULT", fault}};
    // Left unset when empty, and the child then chooses its folder itself.
    if (!dir.empty())
        env["HELMORA_STARTUP_DIR"] = dir;
    if (busy)
        env["HELMORA_STARTUP_BUSY"] = "1";
    return {RunTestInChild("StartupChild.StartAndEnd", env)};
}

// Starts with no settings changed and an empty command line, so that splash and tips both take
// part and the list of steps is the longest one tested here.
TEST(Startup, RunsItsStepsInOrder)
{
    const ChildRun run = RunStartup("", "");
    ASSERT_TRUE(ChildPassed(run.result, "StartupChild.StartAndEnd"));
    // The whole list is compared as one text, so a step that is missing, added or moved fails it.
    EXPECT_EQ(run.Line("STEPS"),
              "ColorCheck,CreateAppSettings,Splash,CreateUnitSettings,RegisterTemplates,CreateMainFrame,"
              "RestoreMainWindowPlacement,PlacePropertySheetFrame,CreateNavObjectManager,LoadNavDatabase,"
              "CheckDatabaseDirectory,CreateChartManager,CreateOrFindBoat,StartupDone,RunCount,QuickStart,CreatePanes,Tips,LoadState,"
              "OpenChartDialog,StartThreads,StartPorts,StartMainTimer,RefreshConsole,Started,");
    // The tips came before the Open Chart dialog, which was cancelled: no chart window.
    EXPECT_EQ(run.Line("DOCS_AT_TIPS"), "0");
    // Tips first and then the Open Chart dialog, with nothing before, between or after them.
    EXPECT_EQ(run.Line("MODALS"), "170,130,");
    EXPECT_EQ(run.Line("DOCS"), "0");
    EXPECT_EQ(run.Line("MAINFRAME"), "1");
    EXPECT_EQ(run.Line("THREADS"), "1");
    EXPECT_EQ(run.Line("REFRESH"), "1");
    EXPECT_EQ(run.Line("INDICATOR"), "1");
    EXPECT_EQ(run.Line("BOATNAME"), "SS Minnow");
    // The end of the run with the boat's threads running: the chart database is written.
    EXPECT_EQ(run.Line("CHARTMAN"), "1");
    // The settings go too, although the chart database was written during the same ending.
    EXPECT_EQ(run.Line("SETTINGS"), "0");
    EXPECT_NE(run.result.out.find("\nENDED"), std::string::npos);
}

TEST(Startup, NoSplashAndNoTipsWhenAskedSo)
{
    const ChildRun run = RunStartup("StartupTipsEnabled=F", "/NOSPLASH");
    ASSERT_TRUE(ChildPassed(run.result, "StartupChild.StartAndEnd"));
    const std::string steps = run.Line("STEPS");
    // "StartupDone" is looked for as well: it belongs to the splash and must be absent along with
    // it.
    EXPECT_EQ(steps.find("Splash"), std::string::npos) << steps;
    EXPECT_EQ(steps.find("StartupDone"), std::string::npos) << steps;
    EXPECT_EQ(steps.find("Tips"), std::string::npos) << steps;
    EXPECT_EQ(run.Line("SPLASH"), "0");
}

// Each row starts a child with one stored count and reads the count after the start. The quick
// start opens whenever the stored value was nothing the program could count on from.
TEST(Startup, CountsTheRunAndOpensTheQuickStartOnTheFirst)
{
    struct Case {
        const char* set;
        const char* after;
        bool quickStart;
    };
    // "abc" and an empty value read as 0 and become 1. 2147483646 still goes up by one; 2147483647
    // is the largest 32-bit signed value and stays, since one more would overflow.
    for (const Case& c : {Case{"RunCount=0", "1", true}, Case{"RunCount=abc", "1", true}, Case{"RunCount=", "1", true},
                          Case{"RunCount=1", "2", false}, Case{"RunCount=2147483646", "2147483647", false},
                          Case{"RunCount=2147483647", "2147483647", false}}) {
        const ChildRun run = RunStartup(std::string(c.set) + ";StartupTipsEnabled=F");
        ASSERT_TRUE(ChildPassed(run.result, "StartupChild.StartAndEnd")) << c.set;
        EXPECT_EQ(run.Line("RUNCOUNT"), c.after) << c.set;
        const std::string help = run.Line("HELP");
        if (c.quickStart) {
            EXPECT_NE(help.find("quickstart"), std::string::npos) << c.set << ": " << help;
            // A window of the main window's: never behind it.
            EXPECT_EQ(run.Line("HELP_OWNER"), "1") << c.set;
        } else {
            EXPECT_EQ(help, "") << c.set;
        }
    }
}

// The child makes the boat arrive at a mark and ends the run while the arrival question is still
// waiting. Were the ending to wait for that worker without releasing it, the child would never
// print its last line.
TEST(Startup, TheRunEndsWithTheBoatsThreadsRunningAndAWorkersBoxPending)
{
    const ChildRun run = RunStartup("StartupTipsEnabled=F", "/nosplash", "", "", true);
    ASSERT_TRUE(ChildPassed(run.result, "StartupChild.StartAndEnd"));
    EXPECT_EQ(run.Line("THREADS"), "1");
    EXPECT_EQ(run.Line("PENDING"), "1");
    // The box that was pending before the ending is gone after it, without anyone having answered
    // it.
    EXPECT_EQ(run.Line("PENDING_AFTER"), "0");
    EXPECT_NE(run.result.out.find("\nENDED"), std::string::npos);
}

// The child removes the chart database and lets a rename fail during the ending. The user has to
// be told which file and why, and the run must reach its end all the same.
TEST(Startup, AStoreThatFailsAtTheEndIsToldAndTheRunStillEnds)
{
    const ChildRun run = RunStartup("StartupTipsEnabled=F", "/nosplash", "rename");
    ASSERT_TRUE(ChildPassed(run.result, "StartupChild.StartAndEnd"));
    EXPECT_NE(run.result.err.find("BOX Save Failure: Helmora could not write the file "), std::string::npos)
        << run.result.err;
    EXPECT_NE(run.result.err.find("chartman.dat (an input/output error of the disk). The list of installed charts "
                                  "of this run was not saved, and no file was left behind."),
              std::string::npos)
        << run.result.err;
    // The old file was removed beforehand, so 0 means that the failed store left nothing under the
    // final name.
    EXPECT_EQ(run.Line("CHARTMAN"), "0");
}

// A database directory that cannot be made a folder is asked about at the start, as the
// chart directory is: No takes the default folder, where the close then writes the state
// file without a word.
TEST(Startup, ADatabaseDirectoryThatCannotBeAFolderIsAskedForAtTheStart)
{
    // /dev/null is a device and not a folder, so nothing can be created below it, whatever rights
    // the test runs with.
    const ChildRun run = RunStartup("StartupTipsEnabled=F;DatabaseDirectory=/dev/null/db/");
    ASSERT_TRUE(ChildPassed(run.result, "StartupChild.StartAndEnd"));
    EXPECT_NE(run.result.err.find("BOX Registry Error: The entry for 'DatabaseDirectory' in the settings file "),
              std::string::npos)
        << run.result.err;
    EXPECT_NE(run.result.err.find("'DatabaseDirectory' is currently set to: /dev/null/db/ which is an invalid path."),
              std::string::npos)
        << run.result.err;
    // The setting itself has been changed to the default folder, so the later steps use a path
    // that works.
    EXPECT_NE(run.Line("DATABASEDIR").find("/.local/share/helmora/"), std::string::npos) << run.Line("DATABASEDIR");
    EXPECT_EQ(run.result.err.find("Save Failure"), std::string::npos) << run.result.err;
    // Together with the missing save failure this shows that the state really went to the new
    // folder.
    EXPECT_EQ(run.Line("STATEFILE"), "1");
}

// A first start on a full disk: every box names the full disk and what was not saved,
// the run ends, and no empty file is left (neither database, nor the state file).
TEST(Startup, AFirstStartOnAFullDiskSaysSoAndLeavesNoEmptyFile)
{
    const std::filesystem::path disk = TestDir() / "disk";
    std::filesystem::create_directories(disk);
    // Starts this same test program again on a small, full disk. RunStartup has no place for that,
    // so the child's variables are given here directly. The database folder and the data folder
    // both lie on that disk, so each store at the end runs out of room.
    const auto r = RunOnSmallDisk(disk, 256, true,
                                  {std::filesystem::read_symlink("/proc/self/exe").string(),
                                   "--gtest_filter=StartupChild.StartAndEnd"},
                                  {{kChildVar, "run"},
                                   {"HELMORA_STARTUP_SET", "StartupTipsEnabled=F;DatabaseDirectory=" +
                                                               (disk / "db").string() + "/"},
                                   {"HELMORA_STARTUP_LINE", "/nosplash"},
                                   {"HELMORA_STARTUP_DIR", disk.string()},
                                   {"HELMORA_STARTUP_LIST", "1"}});
    // No result means that the system does not allow such a disk; that says nothing about the
    // program, so the test is skipped and not failed.
    if (!r)
        GTEST_SKIP() << "no mount namespace or tmpfs for a small disk here";
    const ChildRun run{*r};
    ASSERT_TRUE(ChildPassed(run.result, "StartupChild.StartAndEnd"));
    std::vector<std::string> boxes;
    std::istringstream err(run.result.err);
    // Keeps the lines that begin with "BOX "; rfind with position 0 looks only at the start of the
    // line.
    for (std::string line; std::getline(err, line);)
        if (line.rfind("BOX ", 0) == 0)
            boxes.push_back(line);
    // One box for each thing that could not be saved, in the order of saving: the navigation
    // objects, then the state, then the list of charts.
    const std::vector<std::string> expected = {
        "BOX Save Failure: Helmora could not save the routes, marks and other navigation objects to " +
            (disk / "navobj.mdb").string() + " (the disk is full). None of the changes made to them in this run were "
                                              "saved.",
        "BOX Save Failure: Helmora could not write the file " + (disk / "db" / "NavState.tmp").string() +
            " (the disk is full). The chart windows and console layout of this run were not saved.",
        "BOX Save Failure: Helmora could not write the file " + (disk / "charts" / "chartman.dat").string() +
            " (the disk is full). The list of installed charts of this run was not saved, and no file was left "
            "behind.",
    };
    // Fatal, because the loop below uses one index for both lists.
    ASSERT_EQ(boxes.size(), expected.size()) << run.result.err;
    for (std::size_t i = 0; i < boxes.size(); ++i)
        EXPECT_EQ(boxes[i], expected[i]);
    EXPECT_EQ(run.Line("EMPTYFILES"), "");
}

// Two children share one folder. The first leaves real files, the test then spoils the chart
// database, and the second has to stop at it without touching what the user still has.
TEST(Startup, ACorruptChartDatabaseEndsTheRunAndWritesNothing)
{
    const std::filesystem::path dir = TestDir() / "saved";
    const ChildRun first = RunStartup("StartupTipsEnabled=F", "/nosplash", "", dir.string());
    ASSERT_TRUE(ChildPassed(first.result, "StartupChild.StartAndEnd"));
    const std::filesystem::path chartman = dir / "charts" / "chartman.dat";
    ASSERT_TRUE(std::filesystem::exists(chartman));
    {
        std::ofstream out(chartman, std::ios::binary | std::ios::trunc);
        out << "this is no chart database";
    }
    {
        // The state file gets a known text, so that a second run which stored its own state would
        // be noticed.
        std::ofstream out(dir / "NavState.dat", std::ios::binary | std::ios::trunc);
        out << "state of the last run";
    }
    std::vector<std::pair<std::filesystem::path, std::string>> before;
    // A missing file is noted as such, so that one created by the second run counts as a change
    // too.
    for (const std::filesystem::path& p : {chartman, dir / "NavState.dat", dir / "navobj.mdb"})
        before.emplace_back(p, std::filesystem::exists(p) ? ReadAll(p) : std::string("<missing>"));

    const ChildRun second = RunStartup("StartupTipsEnabled=F", "/nosplash", "", dir.string());
    // Start-up must fail with code 1, and the last line of a finished run must not appear.
    EXPECT_EQ(second.result.exitCode, 1) << second.result.out << second.result.err;
    EXPECT_EQ(second.result.out.find("\nENDED"), std::string::npos);
    // Byte for byte as before, the spoiled database included: the program must not replace it with
    // an empty one.
    for (const auto& [path, bytes] : before)
        EXPECT_EQ(std::filesystem::exists(path) ? ReadAll(path) : std::string("<missing>"), bytes) << path;
}

} // namespace
} // namespace helmora::test
