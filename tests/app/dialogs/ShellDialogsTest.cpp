// The toolbar selection, the directory chooser and the Captain's Log entry.
#include "app/dialogs/LogEntryDlg.h"
#include "app/dialogs/SelectDirectory.h"
#include "app/dialogs/ToolbarSelectionDlg.h"

#include "tests/support/GuiFixture.h"
#include "tests/support/GuiModalDriver.h"
#include "tests/support/TestEnv.h"

#include <filesystem>

#include <gtest/gtest.h>

#include <QApplication>
#include <QFileDialog>
#include <QPlainTextEdit>
#include <QTest>

namespace {

using helmora::test::GuiFixture;
using helmora::test::ModalDriver;
using helmora::test::TestDir;

class ShellDialogs : public GuiFixture {};

// The show values are 0 or 1. The sizes are 0 or 1 for the two buttons of a pair, or -1 when
// neither is chosen.
struct ToolbarValues {
    int showChart, showObject, showSystem, chartSize, objectSize, systemSize;
    // The defaulted comparison covers all six members, so one EXPECT_EQ checks the whole
    // selection.
    friend bool operator==(const ToolbarValues&, const ToolbarValues&) = default;
};

ToolbarValues Read(const CToolbarSelectionDlg& d)
{
    // The order must match the declaration of ToolbarValues. All six are int, so a swapped pair
    // would still compile.
    return {d.m_showChart, d.m_showObject, d.m_showSystem, d.m_chartSize, d.m_objectSize, d.m_systemSize};
}

TEST_F(ShellDialogs, TheToolbarSelectionExchangesItsSixValues)
{
    const ToolbarValues cases[] = {
        {1, 1, 1, 0, 0, 0}, {0, 0, 0, 1, 1, 1}, {1, 0, 1, 0, 1, -1}, {0, 1, 0, -1, -1, 1}, {0, 0, 0, -1, -1, -1},
    };
    for (const ToolbarValues& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(std::vector<int>{c.showChart, c.showObject, c.showSystem, c.chartSize,
                                                                c.objectSize, c.systemSize}));
        CToolbarSelectionDlg dialog(&Frame());
        dialog.m_showChart = c.showChart;
        dialog.m_showObject = c.showObject;
        dialog.m_showSystem = c.showSystem;
        dialog.m_chartSize = c.chartSize;
        dialog.m_objectSize = c.objectSize;
        dialog.m_systemSize = c.systemSize;
        std::map<int, bool> checks;
        // The expectations are set before DoModal, which doesn't return until the dialog is
        // closed.
        ModalDriver driver;
        driver.Expect("174")
            .Do([&](QWidget* w) {
                auto* d = static_cast<CToolbarSelectionDlg*>(w);
                // Read while the dialog is open and before OK is pressed, so the map holds what
                // the members put into the controls.
                for (int id : {1182, 1183, 1185, 1980, 1981, 1983, 1986, 1989, 1991})
                    checks[id] = d->IsChecked(id);
            })
            .Press(1);
        EXPECT_EQ(dialog.DoModal(), 1);
        // Stops here if the dialog wasn't driven as expected, since the map would then say nothing
        // about the buttons.
        ASSERT_TRUE(driver.Verify());
        EXPECT_EQ(Read(dialog), c) << "read back unchanged";
        EXPECT_EQ(checks[1183], c.showChart == 1);
        EXPECT_EQ(checks[1185], c.showObject == 1);
        EXPECT_EQ(checks[1182], c.showSystem == 1);
        // A size of -1 matches neither comparison, so both buttons of the pair must be unchecked.
        // In the third case that is so for 1980 and 1981.
        EXPECT_EQ(checks[1983], c.chartSize == 0);
        EXPECT_EQ(checks[1986], c.chartSize == 1);
        EXPECT_EQ(checks[1989], c.objectSize == 0);
        EXPECT_EQ(checks[1991], c.objectSize == 1);
        EXPECT_EQ(checks[1980], c.systemSize == 0);
        EXPECT_EQ(checks[1981], c.systemSize == 1);
    }
}

TEST_F(ShellDialogs, TheToolbarSelectionTakesTheUsersChoiceOnOKOnly)
{
    for (int button : {1, 2}) {
        SCOPED_TRACE(button == 1 ? "OK" : "Cancel");
        CToolbarSelectionDlg dialog(&Frame());
        dialog.m_showChart = 1;
        dialog.m_chartSize = 0;
        ModalDriver driver;
        // Each change is made before either button is pressed, so OK and Cancel start from the
        // same edited controls.
        driver.Expect("174").Check(1183, false).Check(1986).Check(1185).Check(1991).Check(1980).Press(button);
        EXPECT_EQ(dialog.DoModal(), button);
        ASSERT_TRUE(driver.Verify());
        // On OK, unchecking 1183 gives 0, checking 1185 gives 1, and 1986, 1991 and 1980 give the
        // sizes 1, 1 and 0. On Cancel the two values set above remain, and the others keep what
        // the constructor gave them, with -1 for the object and system sizes.
        if (button == 1)
            EXPECT_EQ(Read(dialog), (ToolbarValues{0, 1, 0, 1, 1, 0}));
        else
            EXPECT_EQ(Read(dialog), (ToolbarValues{1, 0, 0, 0, -1, -1}));
    }
}

TEST_F(ShellDialogs, SelectDirectoryGivesTheChoiceAsTheSystemDoes)
{
    // The directories have to exist on disk for the file dialog to open in one and select the
    // other.
    std::filesystem::create_directories(TestDir() / "charts" / "noaa");
    const std::string start = (TestDir() / "charts").string();
    struct Case {
        const char* name;
        std::string pick;  // empty: cancel
        bool chosen;
        std::string result;
    };
    const Case cases[] = {
        {"a directory", (TestDir() / "charts" / "noaa").string(), true, (TestDir() / "charts" / "noaa").string()},
        {"the root", "/", true, "/"},
        {"cancelled", "", false, start},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Goes in as the place to open at and comes back as the choice. After a cancel it must
        // still hold the start.
        std::string directory = start;
        // Copied out inside the driver's callback, so the checks below don't need the dialog once
        // SelectDirectory has returned.
        QString title, openedAt;
        ModalDriver driver;
        driver.Expect("DirectoryDialog").Do([&](QWidget* w) {
            auto* dialog = qobject_cast<QFileDialog*>(w);
            ASSERT_NE(dialog, nullptr);
            title = dialog->windowTitle();
            openedAt = dialog->directory().absolutePath();
            if (c.pick.empty()) {
                dialog->reject();
                return;
            }
            dialog->selectFile(QString::fromStdString(c.pick));
            // QFileDialog makes accept protected, while QDialog has it public. The call is
            // virtual, so the file dialog's own version still runs.
            static_cast<QDialog*>(dialog)->accept();
        });
        EXPECT_EQ(SelectDirectory(directory, &Frame()), c.chosen);
        ASSERT_TRUE(driver.Verify());
        EXPECT_EQ(title, QStringLiteral("Select Directory"));
        EXPECT_EQ(openedAt.toStdString(), start);
        EXPECT_EQ(directory, c.result);
    }
}

TEST_F(ShellDialogs, TheLogEntryTakesLinesAndGivesTheTextOnOK)
{
    bool focused = false, openAfterEnter = false;
    QString caption;
    ModalDriver driver;
    driver.Expect("239").Do([&](QWidget* w) {
        auto* dialog = static_cast<QDialog*>(w);
        caption = dialog->windowTitle();
        // The edit is found by its object name, which is the control id as text.
        auto* edit = dialog->findChild<QPlainTextEdit*>(QStringLiteral("1514"));
        ASSERT_NE(edit, nullptr);
        // Taken before any key is sent, so it shows where the dialog itself put the focus.
        focused = dialog->focusWidget() == edit;
        // Puts the cursor behind the initial text, so that the line break and the new words are
        // appended to it.
        edit->moveCursor(QTextCursor::End);
        QTest::keyClick(edit, Qt::Key_Return);
        QTest::keyClicks(edit, "Reefed the main");
        // If Return had pressed the default button, the dialog would be closed by now.
        openAfterEnter = dialog->isVisible();
    }).Press(1);
    const std::optional<std::string> text = RunLogEntryDialog("Wind NW 5");
    ASSERT_TRUE(driver.Verify());
    EXPECT_EQ(caption, QStringLiteral("Captain's Log Entry"));
    EXPECT_TRUE(focused) << "the focus starts in the edit";
    EXPECT_TRUE(openAfterEnter) << "Enter is a line break, not OK";
    // Ends the test before the line below could dereference an empty optional.
    ASSERT_TRUE(text.has_value());
    EXPECT_EQ(*text, "Wind NW 5\nReefed the main");
}

TEST_F(ShellDialogs, TheLogEntryGivesNothingOnCancel)
{
    // Both ways out must give the same result. The Cancel pass also types a text first, to show
    // that an edit is dropped.
    for (int way : {0, 1}) {
        SCOPED_TRACE(way == 0 ? "Cancel" : "Escape");
        ModalDriver driver;
        if (way == 0)
            driver.Expect("239").Type(1514, "not this").Press(2);
        else
            driver.Expect("239").Do([](QWidget* w) { QTest::keyClick(w, Qt::Key_Escape); });
        // Cancelling gives an empty optional, not an empty string, so a caller can tell it from a
        // text that was left blank.
        EXPECT_FALSE(RunLogEntryDialog("").has_value());
        ASSERT_TRUE(driver.Verify());
    }
}

} // namespace
