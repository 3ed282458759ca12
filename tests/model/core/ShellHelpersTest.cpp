// Directory validation and bringing the main window forward on an alarm.
#include "model/core/ErrorReport.h"

#include "model/core/AppSettings.h"
#include "model/core/LatLon.h"
#include "model/core/MessageBox.h"
#include "tests/support/ScriptedMessageBoxes.h"
#include "tests/support/TestEnv.h"

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

using helmora::test::PumpUntil;
using helmora::test::ScriptedMessageBoxes;
namespace fs = std::filesystem;

namespace {

// Gives each test a small directory tree and undoes the global state it touches: the hooks and
// g_pSettings. The chooser is replaced by a hook that returns a prepared choice and notes where it
// was asked to start.
class ShellHelpersTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        dir_ = helmora::test::TestDir().string();
        fs::create_directories(dir_ + "/charts");
        fs::create_directories(dir_ + "/empty");
        std::ofstream(dir_ + "/charts/a.KAP") << "x";
        std::ofstream(dir_ + "/plain.txt") << "x";
    }
    void TearDown() override
    {
        // The hook captures this fixture and g_pSettings points into it, so both must be cleared
        // before the fixture is destroyed.
        SetErrorReportHooks({});
        g_pSettings = nullptr;
    }
    // A settings table of this test, as the program's one.
    void UseSettings(const std::string& bringToTop)
    {
        settings_ = std::make_unique<CAppSettings>(dir_ + "/helmora.ini");
        settings_->SetValue(AppSetting::PlaceHelmoraOnTopWhenAlarmTriggered, bringToTop);
        // Set on every call, because a second call replaces the table and destroys the one
        // g_pSettings pointed to.
        g_pSettings = settings_.get();
    }
    std::unique_ptr<CAppSettings> settings_;
    void ChooserReturns(std::optional<std::string> choice)
    {
        ErrorReportHooks hooks;
        // An empty choice stands for a cancelled chooser. The start directory is kept so that a
        // test can tell whether the chooser was opened at all.
        hooks.selectDirectory = [this, choice](const std::string& start) {
            chooserStart_ = start;
            return choice;
        };
        SetErrorReportHooks(std::move(hooks));
    }
    std::string dir_;
    std::string chooserStart_;
};

// The path is changed in place: any non-empty text gains a trailing slash if it lacks one, even
// when the result is not a directory, while empty text stays empty. With 0 as the second argument
// the answer is only the return value, and no box appears.
TEST_F(ShellHelpersTest, ValidateDirectoryWithoutPrompt)
{
    struct Case {
        const char* name;
        std::string path;
        bool valid;
        std::string after;
    };
    const Case cases[] = {
        {"a directory gets its trailing slash", dir_ + "/charts", true, dir_ + "/charts/"},
        {"with its slash", dir_ + "/charts/", true, dir_ + "/charts/"},
        {"an empty directory is valid", dir_ + "/empty", true, dir_ + "/empty/"},
        {"empty text", "", false, ""},
        {"a regular file", dir_ + "/plain.txt", false, dir_ + "/plain.txt/"},
        {"missing", dir_ + "/nowhere", false, dir_ + "/nowhere/"},
    };
    ScriptedMessageBoxes boxes;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string path = c.path;
        EXPECT_EQ(ValidateDirectory(path, 0), c.valid);
        EXPECT_EQ(path, c.after);
    }
    EXPECT_EQ(boxes.Count(), 0u);
}

// With 1 as the second argument an invalid path leads to one Yes/No box. No, or a cancelled
// chooser, puts the fallback directory into the path, which then counts as valid.
TEST_F(ShellHelpersTest, InvalidDirectoryWithPromptFallsBackOrTakesTheChoice)
{
    const std::string fallback = FallbackDirectory();
    // The program's directory under the user's data directory, and it exists.
    EXPECT_EQ(fallback, dir_ + "/.local/share/helmora/");
    EXPECT_TRUE(fs::is_directory(fallback));

    struct Case {
        const char* name;
        int answer;
        std::optional<std::string> choice;
        std::string after;
        bool valid;
    };
    const Case cases[] = {
        {"No takes the fallback", IDNO, std::nullopt, fallback, true},
        {"Yes and a chosen directory", IDYES, dir_ + "/charts", dir_ + "/charts/", true},
        {"Yes and a cancelled chooser", IDYES, std::nullopt, fallback, true},
        {"Yes and a chosen path that is no directory", IDYES, dir_ + "/plain.txt", dir_ + "/plain.txt/", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ChooserReturns(c.choice);
        // Cleared for each case, so that an empty value after No shows that the chooser was not
        // opened.
        chooserStart_.clear();
        ScriptedMessageBoxes boxes;
        boxes.Script({c.answer});
        std::string path = dir_ + "/nowhere";
        EXPECT_EQ(ValidateDirectory(path, 1), c.valid);
        EXPECT_EQ(path, c.after);
        ASSERT_EQ(boxes.Count(), 1u);
        EXPECT_EQ(boxes.Last().caption, "Incorrect Path");
        EXPECT_EQ(boxes.Last().type, MB_YESNO);
        EXPECT_EQ(boxes.Last().text, "The path " + dir_ +
                                         "/nowhere/ is invalid.\nPress <Yes> to enter a new path or <No> to "
                                         "use the directory " +
                                         fallback + ".");
        EXPECT_EQ(chooserStart_, c.answer == IDYES ? fallback : "");
    }
}

TEST_F(ShellHelpersTest, FallbackIsHomeWhenTheDataDirectoryCannotBeMade)
{
    // A file where the data directory should be.
    const std::string blocked = dir_ + "/plain.txt";
    const char* saved = std::getenv("XDG_DATA_HOME");
    // The text is copied because the pointer from getenv may no longer hold after setenv changes
    // the variable.
    const std::string savedText = saved ? saved : "";
    ::setenv("XDG_DATA_HOME", blocked.c_str(), 1);
    const std::string fallback = FallbackDirectory();
    ::setenv("XDG_DATA_HOME", savedText.c_str(), 1);
    // Nothing can be created below a regular file, so the home directory, here the test's own, is
    // used with a trailing slash.
    EXPECT_EQ(fallback, dir_ + "/");
}

// The setting is compared as exact text: a lower-case "t" or the word "TRUE" counts as off, as
// does an empty value.
TEST_F(ShellHelpersTest, AlarmBringsTheMainWindowForwardOnlyWhenTheSettingIsExactlyT)
{
    struct Case {
        const char* setting;
        std::size_t requests;
    };
    const Case cases[] = {{"T", 1}, {"F", 0}, {"t", 0}, {"", 0}, {"TRUE", 0}};
    {
        ScriptedMessageBoxes boxes;
        BringMainWindowToTopOnAlarm(); // no settings table, no main window
        EXPECT_TRUE(boxes.FrontRequests().empty());
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.setting);
        // A new recorder for each case starts the count of front requests at zero.
        ScriptedMessageBoxes boxes;
        UseSettings(c.setting);
        BringMainWindowToTopOnAlarm(); // on the GUI thread it runs at once
        EXPECT_EQ(boxes.FrontRequests().size(), c.requests);
    }
}

// The worker asks for the window first and for its box second, and both have to be carried out on
// the GUI thread in that order.
TEST_F(ShellHelpersTest, AlarmFromAWorkerBringsTheWindowForwardOnTheGuiThreadBeforeItsBox)
{
    ScriptedMessageBoxes boxes;
    UseSettings("T");
    std::size_t frontsWhenBoxShown = 0;
    boxes.SetResponder([&](const helmora::test::RecordedMessageBox&) {
        // Notes how many front requests had arrived when the box came up; 1 means the window was
        // already forward, 0 would mean the order was reversed.
        frontsWhenBoxShown = boxes.FrontRequests().size();
        return IDOK;
    });
    std::atomic<bool> done{false};
    std::thread worker([&] {
        BringMainWindowToTopOnAlarm();
        FormattedMessageBox("Water Depth Alarm", MB_OK, "shallow");
        done = true;
    });
    // Events must be pumped before the join: the worker waits for its box to be answered on this
    // thread, so joining first would block both.
    EXPECT_TRUE(PumpUntil([&] { return done.load(); }));
    worker.join();
    ASSERT_EQ(boxes.FrontRequests().size(), 1u);
    EXPECT_EQ(boxes.FrontRequests()[0], std::this_thread::get_id());
    EXPECT_EQ(boxes.Count(), 1u);
    EXPECT_EQ(frontsWhenBoxShown, 1u);
}

// The frame is restored only if it is minimised, and centring comes last, after the view has its
// focus.
TEST_F(ShellHelpersTest, ActivateViewAndCenterRestoresRaisesFocusesThenCentres)
{
    // Records the order of the calls that change something. The centred flag is the result that
    // CenterOnLatLon reports, set by the test.
    struct FakeView : IActivatableChartView {
        bool minimized = false;
        bool centred = true;
        std::vector<std::string> calls;
        LatLon centredOn{};
        bool IsFrameMinimized() const override { return minimized; }
        void RestoreFrame() override { calls.push_back("restore"); }
        void BringFrameToTop() override { calls.push_back("top"); }
        void FocusView() override { calls.push_back("focus"); }
        bool CenterOnLatLon(const LatLon& p) override
        {
            calls.push_back("centre");
            centredOn = p;
            return centred;
        }
    };
    const LatLon position{47.6, 122.33};
    FakeView minimised;
    minimised.minimized = true;
    EXPECT_TRUE(ActivateViewAndCenter(minimised, position));
    EXPECT_EQ(minimised.calls, (std::vector<std::string>{"restore", "top", "focus", "centre"}));
    EXPECT_EQ(minimised.centredOn.latitude, 47.6);

    FakeView shown;
    shown.centred = false;
    // A view that cannot centre makes the whole call return false, yet the frame has still been
    // raised and focused. No "restore" appears, since this frame was not minimised.
    EXPECT_FALSE(ActivateViewAndCenter(shown, position));
    EXPECT_EQ(shown.calls, (std::vector<std::string>{"top", "focus", "centre"}));
}

} // namespace
