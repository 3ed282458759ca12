// Other Tools: the submenu made from the settings, starting a tool, and finding it again
// when it cannot be started.
#include "tests/app/frame/MainFrameFixture.h"

#include "platform/widgets/Menus.h"
#include "tests/support/GuiModalDriver.h"
#include "tests/support/TestEnv.h"

#include <filesystem>
#include <fstream>

#include <QAction>
#include <QDialog>
#include <QFileDialog>
#include <QMenu>

using namespace helmora::test;
namespace fs = std::filesystem;

namespace {

// Pairs each visible action's command id with its text, in menu order; hidden actions are skipped,
// so the tests compare what a user would see.
std::vector<std::pair<std::uint32_t, std::string>> VisibleItems(QMenu* menu)
{
    std::vector<std::pair<std::uint32_t, std::string>> items;
    for (QAction* a : menu->actions())
        if (a->isVisible())
            items.emplace_back(pf::MenuCommandId(a), a->text().toStdString());
    return items;
}

// The temporary stream closes the file at the end of its statement, so the text is on disk before
// the permissions change and no writer is open when a script is started. The permissions replace
// the old ones entirely.
fs::path WriteFile(const fs::path& path, const std::string& text, fs::perms perms)
{
    fs::create_directories(path.parent_path());
    std::ofstream(path) << text;
    fs::permissions(path, perms);
    return path;
}

constexpr fs::perms kPlain = fs::perms::owner_read | fs::perms::owner_write;
constexpr fs::perms kExecutable = kPlain | fs::perms::owner_exec;

} // namespace

TEST_F(MainFrameTest, OtherToolsSubmenuFollowsTheSettingsInEveryMenu)
{
    Build();
    using Items = std::vector<std::pair<std::uint32_t, std::string>>;
    // 129 and 210 are the ids Build gives the chart and plain templates; the same submenu is
    // looked up under each id and must behave alike.
    for (std::uint32_t menuId : {100u, 129u, 210u}) {
        SCOPED_TRACE(menuId);
        QMenu* tools = Frame().Submenu(menuId, "othertools");
        ASSERT_NE(tools, nullptr);
        m_settings->SetTools({});
        // The submenu is refilled on aboutToShow, so emitting the signal updates it without
        // popping it up.
        Q_EMIT tools->aboutToShow();
        EXPECT_EQ(VisibleItems(tools), (Items{{65535, "&None"}}));

        m_settings->SetTools({{"&Tide Tables", "/usr/bin/true", "/tmp"}, {"Weather", "/usr/bin/true", ""}});
        Q_EMIT tools->aboutToShow();
        // Ids count up from 1853 in settings order: tool 0 gets 1853 and tool 1 gets 1854, while
        // 1855 has no tool and stays disabled.
        EXPECT_EQ(VisibleItems(tools), (Items{{1853, "&Tide Tables"}, {1854, "Weather"}}));
        EXPECT_TRUE(Frame().Router().Query(1854).Enabled());
        EXPECT_FALSE(Frame().Router().Query(1855).Enabled());

        // A shorter list must also remove the item left from the longer one, and Weather moves
        // down from 1854 to 1853.
        m_settings->SetTools({{"Weather", "/usr/bin/true", ""}});
        Q_EMIT tools->aboutToShow();
        EXPECT_EQ(VisibleItems(tools), (Items{{1853, "Weather"}}));
    }
    // No more than the id range holds.
    std::vector<OtherTool> many(120, OtherTool{"T", "/usr/bin/true", ""});
    m_settings->SetTools(many);
    QMenu* tools = Frame().Submenu(100, "othertools");
    Q_EMIT tools->aboutToShow();
    // The range 1853 to 1954 holds 102 ids, so 18 of the 120 tools get no item.
    EXPECT_EQ(VisibleItems(tools).size(), 102u);
    EXPECT_EQ(VisibleItems(tools).back().first, 1954u);
}

TEST_F(MainFrameTest, OtherToolThatCannotStartSaysWhy)
{
    struct Case {
        const char* name;
        fs::path program;
        std::string reason;
    };
    const fs::path dir = TestDir() / "tools";
    // WriteFile runs while the table is built: plain.sh exists without the execute bit, whereas
    // nothing-here is never created.
    const std::vector<Case> cases{
        {"missing", dir / "nothing-here", "The file could not be found"},
        {"not executable", WriteFile(dir / "plain.sh", "#!/bin/sh\n", kPlain), "The system error code is 5"},
    };
    Build();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        m_settings->SetTools({{"Tool", c.program.string(), dir.string()}});
        m_boxes.Clear();
        // The answer is scripted before Execute because the question comes up while the command
        // runs. Clearing the boxes first keeps the count at one per case.
        m_boxes.Script({IDNO});
        ASSERT_TRUE(Frame().Router().Execute(1853));
        ASSERT_EQ(m_boxes.Count(), 1u);
        const RecordedMessageBox box = m_boxes.Last();
        EXPECT_EQ(box.caption, "Could Not Execute Program");
        EXPECT_EQ(box.type, MB_YESNO | MB_ICONQUESTION);
        EXPECT_EQ(box.text, "Could not execute the program (" + c.program.string() + "). " + c.reason +
                                ". Press <Yes> to specify a new location.");
        EXPECT_EQ(m_settings->Tool(0).program, c.program.string()) << "No changes nothing";
    }
}

TEST_F(MainFrameTest, OtherToolFoundAgainIsStoredAndStarted)
{
    // The space in the directory name checks that such a path survives being stored, read back and
    // started.
    const fs::path dir = TestDir() / "new place";
    const fs::path script = WriteFile(dir / "marker.sh", "#!/bin/sh\necho ran > marker\n", kExecutable);
    // The old program path does not exist, which leads to the question. The working directory
    // starts as "/" and must end up as the new script's directory.
    m_settings->SetTools({{"Marker", (TestDir() / "old" / "marker.sh").string(), "/"}});
    Build();
    m_boxes.Script({IDYES});
    ModalDriver driver;
    std::string offered;
    driver.Expect("FileDialog").Do([&](QWidget* w) {
        auto* dialog = qobject_cast<QFileDialog*>(w);
        ASSERT_NE(dialog, nullptr);
        offered = dialog->selectedFiles().value(0).toStdString();
        dialog->selectFile(QString::fromStdString(script.string()));
        // accept is protected in QFileDialog but public in QDialog, hence the cast.
        static_cast<QDialog*>(dialog)->accept();
    });
    ASSERT_TRUE(Frame().Router().Execute(1853));
    EXPECT_TRUE(driver.Verify());
    EXPECT_EQ(m_boxes.Count(), 1u);
    EXPECT_EQ(fs::path(offered).filename(), "marker.sh") << offered;

    // A second settings object reads the ini file, so these checks cover what was written to disk,
    // not just what m_settings holds in memory.
    CAppSettings reread(IniPath());
    ASSERT_TRUE(reread.Load());
    ASSERT_EQ(reread.ToolCount(), 1);
    EXPECT_EQ(reread.Tool(0).menuName, "Marker");
    EXPECT_EQ(reread.Tool(0).program, script.string());
    EXPECT_EQ(reread.Tool(0).workingDirectory, dir.string());
    // The script runs as a separate process, so its file is polled for up to ten seconds. It
    // writes to a relative name, so where the marker lands shows the directory it ran in.
    EXPECT_TRUE(PumpUntil([&] { return fs::exists(dir / "marker"); }, std::chrono::seconds(10)))
        << "the tool runs in its working directory";
}

TEST_F(MainFrameTest, OtherToolCancelledInTheFileDialogChangesNothing)
{
    m_settings->SetTools({{"Gone", (TestDir() / "gone").string(), "/"}});
    Build();
    m_boxes.Script({IDYES});
    ModalDriver driver;
    driver.Expect("FileDialog").Close();
    ASSERT_TRUE(Frame().Router().Execute(1853));
    EXPECT_TRUE(driver.Verify());
    EXPECT_EQ(m_settings->Tool(0).program, (TestDir() / "gone").string());
    // Neither SetTools nor Build has written the ini file, so its absence shows that the cancelled
    // dialog saved nothing.
    EXPECT_FALSE(fs::exists(IniPath()));
}
