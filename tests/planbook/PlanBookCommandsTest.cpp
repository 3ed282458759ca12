// The PlanBook's commands with the PlanBook current, and the active view after it closes.
#include "tests/planbook/PlanBookFixture.h"

#include "model/objects/NavObjectManager.h"
#include "model/vessel/NavVesselBase.h"
#include "planbook/PlanBookLinks.h"
#include "platform/widgets/CommandIds.h"
#include "platform/widgets/Help.h"
#include "tests/support/FileText.h"
#include "tests/support/GuiModalDriver.h"
#include "tests/support/TestEnv.h"

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <typeinfo>

#include <QTextBrowser>

using namespace helmora::test;
namespace fs = std::filesystem;

namespace {

// Creates the parent directories first, so a caller may name a script in a directory that does not
// exist yet.
fs::path WriteScript(const fs::path& path, const std::string& body)
{
    fs::create_directories(path.parent_path());
    // The stream is a temporary, closed at the end of this statement, so the whole script is on
    // disk before it is made executable and started.
    std::ofstream(path) << "#!/bin/sh\n" << body;
    fs::permissions(path, fs::perms::owner_all);
    return path;
}

// A file that cannot be opened gives an empty string, not an error, so callers wait for the file
// first.
std::string ReadAll(const fs::path& path)
{
    std::ifstream in(path);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

} // namespace

// Runs a table of commands through the main frame's router. For each row the PlanBook is opened
// and checked to be current, then arrange prepares the outcome, the command runs, and check looks
// at the result.
TEST_F(PlanBookTest, CommandsWhileThePlanBookIsCurrent)
{
    struct Case {
        const char* name;
        std::uint32_t id;
        std::function<void()> arrange;
        std::function<void()> check;  // what the user got
    };
    const fs::path dir = TestDir() / "commands";
    int logDialogs = 0;
    // The rows capture this pointer by reference because the driver itself is made anew in each
    // pass of the loop, long after the table is built.
    ModalDriver* driver = nullptr;
    const Case cases[] = {
        {"Locate opens dialog 220",
         CPlanBookView::kIdLocate,
         [&] { driver->Expect("220").Close(); },
         [&] { EXPECT_TRUE(driver->Verify()); }},
        {"New Log Entry runs the Captain's Log entry",
         ID_EDIT_NEW_LOG_ENTRY,
         [&] {
             // Starts from a copy of the current hooks so that the other hooks stay as they are;
             // TearDown puts empty ones back.
             VesselHooks hooks = CurrentVesselHooks();
             hooks.logEntryDialog = [&](const std::string&) -> std::optional<std::string> {
                 ++logDialogs;
                 return std::nullopt;
             };
             SetVesselHooks(std::move(hooks));
         },
         [&] { EXPECT_EQ(logDialogs, 1); }},
        {"View Ship's Log starts $VISUAL with the log",
         ID_EDIT_VIEW_SHIPS_LOG,
         [&] {
             // The script writes its arguments one to a line, so the file shows both what was
             // passed and how many arguments there were.
             const fs::path script = WriteScript(dir / "editor.sh", "printf '%s\\n' \"$@\" > \"" +
                                                                        (dir / "editor.args").string() + "\"\n");
             setenv("VISUAL", script.c_str(), 1);
         },
         [&] {
             // The editor is a separate process, hence the wait. The shell creates the file before
             // printf fills it, so the extra 100 ms lets the text arrive.
             EXPECT_TRUE(PumpUntil([&] { return fs::exists(dir / "editor.args"); }, std::chrono::seconds(10)));
             Pump(100);
             const std::string args = ReadAll(dir / "editor.args");
             EXPECT_NE(args.find("navlog.txt\n"), std::string::npos) << args;
             // One newline means one argument: a log path split at a space would give two lines
             // and fail here.
             EXPECT_EQ(std::count(args.begin(), args.end(), '\n'), 1) << args;
             unsetenv("VISUAL");
         }},
        {"Help Topics opens the contents",
         ID_HELP_TOPICS,
         [] { pf::Help::Close(); },
         [] {
             // A null window ends this check before the next line would dereference it. Help was
             // closed in arrange, so a window found now came from the command.
             ASSERT_NE(pf::Help::Window(), nullptr);
             EXPECT_TRUE(pf::Help::Window()->isVisible());
             pf::Help::Close();
         }},
        {"a configured Other Tool runs",
         ID_OTHER_TOOL_FIRST,
         [&] {
             // The marker's name is relative, so finding it in dir also shows that the tool was
             // started in the directory given to SetTools.
             const fs::path script = WriteScript(dir / "tool.sh", "echo ran > marker\n");
             m_settings->SetTools({{"Marker", script.string(), dir.string()}});
         },
         [&] {
             EXPECT_TRUE(PumpUntil([&] { return fs::exists(dir / "marker"); }, std::chrono::seconds(10)));
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ModalDriver modal;
        driver = &modal;
        ASSERT_NE(OpenPlanBook(), nullptr);
        ASSERT_EQ(m_frame->ActiveView(), PlanBookView());
        // The view serves its own commands; Other Tools travel on to the main frame.
        pf::CommandCall probe = pf::CommandCall::Probe();
        EXPECT_EQ(PlanBookView()->OnCmdMsg(c.id, probe), c.id != ID_OTHER_TOOL_FIRST);
        c.arrange();
        EXPECT_TRUE(Execute(c.id));
        Pump();
        c.check();
        // The modal driver dies at the end of this pass, so the pointer is cleared before it can
        // dangle.
        driver = nullptr;
    }
}

TEST_F(PlanBookTest, LocateGoesThroughTheLinkWithoutAChartView)
{
    std::vector<QWidget*> parents;
    SetPlanBookLinks({[&](QWidget* parent) { parents.push_back(parent); }});
    ASSERT_NE(OpenPlanBook(), nullptr);
    EXPECT_TRUE(Execute(CPlanBookView::kIdLocate));
    // Empty links go back in before the assertions, because the stub refers to the local vector
    // and ASSERT_EQ can leave the test early.
    SetPlanBookLinks({});
    ASSERT_EQ(parents.size(), 1u);
    EXPECT_EQ(parents.front(), m_frame.get());
}

TEST_F(PlanBookTest, CloseAllFromThePlanBookClosesEveryWindow)
{
    OpenChart();
    OpenChart();
    ASSERT_NE(OpenPlanBook(), nullptr);
    // Two charts and the PlanBook: the second OpenChart must have made a document of its own.
    ASSERT_EQ(theApp.m_openDocuments.size(), 3u);
    EXPECT_TRUE(Execute(CPlanBookView::kIdCloseAll));
    Pump();
    EXPECT_TRUE(theApp.m_openDocuments.empty());
    EXPECT_TRUE(m_frame->Children().empty());
    EXPECT_EQ(g_pActiveView, nullptr);
}

// typeid on a dereferenced pointer reads the object itself, so a pointer left to the closed view
// would make the hook read a destroyed object. A null pointer stops at the first operand and
// reports not busy.
TEST_F(PlanBookTest, ClosingTheLastWindowLeavesNoActiveViewForTheAutomaticSave)
{
    CNavObjectManager manager(false);
    int busyChecks = 0;
    NavObjectManagerHooks hooks;
    // The program's hook reads the active view's class.
    hooks.activeViewIsBusy = [&] {
        ++busyChecks;
        return g_pActiveView && typeid(*g_pActiveView) == typeid(CPlanBookView);
    };
    SetNavObjectManagerHooks(hooks);

    ASSERT_NE(OpenPlanBook(), nullptr);
    ASSERT_EQ(g_pActiveView, PlanBookView());
    EXPECT_TRUE(Execute(pf::kCmdFileClose));
    Pump();
    EXPECT_TRUE(theApp.m_openDocuments.empty());
    EXPECT_EQ(g_pActiveView, nullptr);
    // A time 24 hours ahead makes the save due without waiting. The count of 1 then proves that
    // the hook was asked while no view was active.
    manager.AutosaveIfDue(std::chrono::steady_clock::now() + std::chrono::hours(24));
    EXPECT_EQ(busyChecks, 1);
}
