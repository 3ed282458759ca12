// The state file across two runs of the real start-up, each in a child process sharing one
// HOME: the first opens the plotting grid (maximised) and 11361_2 at zoom 2 with its
// QuickView anchored lower right, and the PlanBook, and closes the main window; the second
// starts with exactly the two chart windows as they were, no PlanBook and no Open Chart
// dialog, and its own close writes the same bytes again.
#include "app/CorvexApp.h"
#include "app/MainFrame.h"
#include "app/view/CorvexView.h"
#include "charts/manager/ChartManager.h"
#include "charts/manager/InstalledChart.h"
#include "charts/manager/InstalledChartEmpty.h"
#include "charts/manager/InstalledChartNOAARaster.h"
#include "charts/ui/ThumbNailWindow.h"
#include "model/core/AppSettings.h"
#include "platform/widgets/ChildFrame.h"
#include "platform/widgets/Document.h"
#include "tests/model/support/SelfRun.h"
#include "tests/support/GuiModalDriver.h"
#include "tests/support/ScriptedMessageBoxes.h"
#include "tests/support/TestEnv.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEvent>

#include <gtest/gtest.h>

// Starts the program twice in child processes of the test binary and compares the windows each run
// prints and the state file each leaves. The parent test passes the phase and the home folder in
// two environment variables, and the child prints one line for each document, which the parent
// picks out of the output. The home carries settings, installed chart and state file from the
// first run to the second, so the order of the runs matters. InitRunResources stands outside the
// namespaces because Q_INIT_RESOURCE cannot be used inside one.
static void InitRunResources()
{
    Q_INIT_RESOURCE(helmora);
    Q_INIT_RESOURCE(symbols);
}

namespace helmora::test {
namespace {

constexpr const char* kRunVar = "HELMORA_STATE_RUN";
constexpr const char* kHomeVar = "HELMORA_STATE_HOME";

// Runs the event loop for at least the given time, and one pass even for 0. Deferred deletions are
// sent by hand because processEvents leaves them pending, and closed windows would otherwise
// linger.
void PumpFor(int ms)
{
    QElapsedTimer timer;
    timer.start();
    do {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    } while (timer.elapsed() < ms);
}

// A file that cannot be opened gives an empty string, so the parent checks that the state file
// exists before it compares contents.
std::string ReadAll(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// One line per chart window: name, show command, normal rectangle, origin, zoom, and its
// QuickView (shown, anchor, place) or "-".
void PrintWindows()
{
    // The lines come in the order of the open documents, and the parent relies on it: grid, chart,
    // then PlanBook.
    for (pf::Document* document : theApp.m_openDocuments.Documents()) {
        auto* view = dynamic_cast<CCorvexView*>(document->FirstView());
        if (!view) {
            std::printf("OTHER\n");
            continue;
        }
        const pf::WindowPlacement p = view->GetParentFrame()->GetPlacement();
        const CChartBase& chart = *view->Chart();
        std::ostringstream out;
        // The separators are part of what the parent searches for. A maximised window has "|3 "
        // after its name, and the chart's line holds " 2 qv 1 4 " for zoom 2, QuickView shown,
        // anchor 4.
        out << "WINDOW " << chart.Record()->m_name << "|" << p.showCmd << " " << p.normal.left << " " << p.normal.top
            << " " << p.normal.right << " " << p.normal.bottom << " " << chart.OriginPixel().x << " "
            << chart.OriginPixel().y << " " << chart.Zoom() << " ";
        if (const CThumbNailWindow* q = view->QuickViewWindow())
            out << "qv " << !q->isHidden() << " " << q->Anchor() << " " << q->WindowRect().left << " "
                << q->WindowRect().top;
        else
            out << "-";
        std::printf("%s\n", out.str().c_str());
    }
    std::fflush(stdout);
}

TEST(StateFileRunChild, Run)
{
    const char* phase = std::getenv(kRunVar);
    const char* home = std::getenv(kHomeVar);
    // Without both variables the test skips itself, so an ordinary run of the whole binary does
    // not start the program here.
    if (!phase || !home)
        GTEST_SKIP() << "runs in a child process";
    // Set before the settings are created. The XDG variables would take precedence over HOME, so
    // they are removed; the files then go below the test's home, where the parent looks for the
    // state file.
    setenv("HOME", home, 1);
    unsetenv("XDG_CONFIG_HOME");
    unsetenv("XDG_DATA_HOME");
    InitRunResources();
    const std::filesystem::path charts = std::filesystem::path(home) / "charts";
    std::filesystem::create_directories(charts);
    CreateAppSettings();
    g_pSettings->SetValue(AppSetting::ChartDirectory, charts.string() + "/");
    g_pSettings->SetValue(AppSetting::StartupTipsEnabled, "F");
    g_pSettings->SetValue(AppSetting::RunCount, "1");
    ASSERT_TRUE(g_pSettings->Save());
    // The settings are saved and dropped again so that InitInstance starts from the file on disk,
    // as a real start does.
    DeleteAppSettings();

    ScriptedMessageBoxes boxes;
    // The echo puts each message box on the child's error output, where the parent searches for
    // "BOX " to see that none came up.
    boxes.EchoToStderr(true);
    SetScreenDepthSource([] { return 24; });
    theApp.SetChartViewFactory([] { return new CCorvexView; });
    const bool first = std::string(phase) == "1";
    ModalDriver driver;
    // Only the first run expects a dialog; the second has a state file and must start without one.
    if (first)
        driver.Expect("130").Press(2);  // no state file yet: the Open Chart dialog, cancelled
    ASSERT_TRUE(theApp.InitInstance("/nosplash"));
    EXPECT_TRUE(driver.Verify());
    PumpFor(200);

    if (first) {
        std::filesystem::create_directories(g_pSettings->Value(AppSetting::ThumbNailDirectory));
        const std::filesystem::path kap = *FixturesDir() / "charts" / "noaa" / "11361_2.KAP";
        CInstalledChart* chart = g_pChartManager->InstallNOAAChart(kap.parent_path().string() + "/",
                                                                   charts.string() + "/", "11361_2.KAP", true, true);
        ASSERT_TRUE(chart);
        // The grid's record is already among the manager's records after start-up and is picked
        // out by its type.
        CInstalledChart* grid = nullptr;
        for (CInstalledChart* record : g_pChartManager->m_records)
            if (record->IsKindOf<CInstalledChartEmpty>())
                grid = record;
        // The grid is opened before the chart, which fixes their places in the printed lines and
        // in the comparison of the two runs.
        auto* gridView = dynamic_cast<CCorvexView*>(theApp.OpenChartView(grid, CHART_MODE_GRID, nullptr, true));
        auto* view = dynamic_cast<CCorvexView*>(theApp.OpenChartView(chart, CHART_MODE_GRID, nullptr, true));
        ASSERT_TRUE(gridView && view && view->QuickViewWindow());
        PumpFor(100);
        // The frame gets its size before the zoom and scrolls, so that a later resize does not
        // disturb the origin they set. Geometry, zoom and origin are all moved off their opening
        // values, so a second start that merely used defaults would show.
        view->GetParentFrame()->setGeometry(20, 30, 640, 480);
        PumpFor(100);
        view->Chart()->SetScaleZoom(0, 2);
        view->ScrollEastBy(300, true);
        view->ScrollSouthBy(200, true);
        pf::CommandCall call = pf::CommandCall::Run();
        ASSERT_TRUE(view->QuickViewWindow()->OnCmdMsg(CThumbNailWindow::kCmdLowerRight, call));
        theApp.OnWindowPlanBook();
        PumpFor(100);
        gridView->GetParentFrame()->showMaximized();
        PumpFor(200);
    } else {
        // Counts every document, not only chart windows, so a PlanBook opened again would make it
        // 3 instead of 2.
        std::printf("DOCS %zu\n", theApp.m_openDocuments.Documents().size());
    }
    // Printed before the close, while the windows still exist.
    PrintWindows();

    // Armed before close(), because the event loop entered below has to end once the main window
    // is gone.
    QuitWhenMainWindowCloses(theApp.m_pMainWnd);
    theApp.m_pMainWnd->close();
    QCoreApplication::exec();
    theApp.ExitInstance();
    std::printf("ENDED\n");
    std::fflush(stdout);
}

std::vector<std::string> Windows(const std::string& out)
{
    std::vector<std::string> lines;
    std::istringstream in(out);
    // Keeps the order of the lines and drops what the test framework prints between them; rfind
    // with position 0 tests for a prefix.
    for (std::string line; std::getline(in, line);)
        if (line.rfind("WINDOW ", 0) == 0 || line == "OTHER")
            lines.push_back(line);
    return lines;
}

TEST(StateFileRun, TheNextStartOpensTheSameWindowsAndWritesTheSameBytes)
{
    const auto fixtures = FixturesDir();
    if (!fixtures || !std::filesystem::exists(*fixtures / "charts" / "noaa" / "11361_2.KAP"))
        GTEST_SKIP() << "11361_2.KAP is not in the fixtures";
    const std::filesystem::path home = TestDir() / "home";
    std::filesystem::create_directories(home);
    const std::filesystem::path state = home / ".local" / "share" / "helmora" / "Database" / "NavState.dat";

    const ProcessResult one = RunTestInChild("StateFileRunChild.Run", {{kRunVar, "1"}, {kHomeVar, home.string()}});
    ASSERT_TRUE(ChildPassed(one, "StateFileRunChild.Run"));
    EXPECT_EQ(one.err.find("BOX "), std::string::npos) << one.err;
    const std::vector<std::string> before = Windows(one.out);
    ASSERT_EQ(before.size(), 3u) << one.out;
    EXPECT_EQ(before[2], "OTHER") << "the PlanBook";
    EXPECT_NE(before[0].find("|3 "), std::string::npos) << "the grid maximised: " << before[0];
    EXPECT_NE(before[1].find(" 2 qv 1 4 "), std::string::npos) << "zoom 2, QuickView lower right: " << before[1];
    ASSERT_TRUE(std::filesystem::exists(state));
    // Taken before the second run, whose close writes the same file again.
    const std::string saved = ReadAll(state);
    EXPECT_FALSE(std::filesystem::exists(state.parent_path() / "NavState.tmp"));

    const ProcessResult two = RunTestInChild("StateFileRunChild.Run", {{kRunVar, "2"}, {kHomeVar, home.string()}});
    ASSERT_TRUE(ChildPassed(two, "StateFileRunChild.Run"));
    EXPECT_NE(two.out.find("DOCS 2\n"), std::string::npos) << two.out;
    const std::vector<std::string> after = Windows(two.out);
    // Only the first two lines are expected back, since the PlanBook is not reopened. The lines
    // must match whole, rectangles and QuickView place included.
    EXPECT_EQ(after, std::vector<std::string>(before.begin(), before.begin() + 2));
    EXPECT_EQ(two.err.find("BOX "), std::string::npos) << two.err;
    // Equal bytes show that loading and saving again loses or alters nothing in the file,
    // including what the printed lines leave out.
    EXPECT_EQ(ReadAll(state), saved) << "the second run's close wrote other bytes";
}

} // namespace
} // namespace helmora::test
