// The Uninstall Chart dialog over a chart manager holding real installs (NOAA copies, a
// polyconic copy, a chart used in place, Maptech copies): the list, the refusal of a
// chart that a window shows, the question, and which files go.
#include "charts/ui/UninstallChartDlg.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <QAbstractButton>
#include <QListWidget>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "charts/manager/ChartManager.h"
#include "charts/manager/InstalledChartMaptech.h"
#include "charts/manager/InstalledChartNOAARaster.h"
#include "model/core/AppSettings.h"
#include "tests/charts/manager/ChartManagerSupport.h"
#include "tests/charts/support/MaptechWriter.h"
#include "tests/support/GuiModalDriver.h"
#include "tests/support/ScriptedMessageBoxes.h"
#include "tests/support/TestEnv.h"

namespace fs = std::filesystem;
using namespace helmora::test;
using chartman_test::TestSettings;
using ::testing::ElementsAre;

namespace {

// Returns the rows' texts in display order, so a comparison with the result checks the order of
// the list as well as its content. A disabled list is read the same way.
std::vector<std::string> ListTexts(const CUninstallChartDlg& dialog)
{
    std::vector<std::string> out;
    for (int i = 0; i < dialog.List()->count(); ++i)
        out.push_back(dialog.List()->item(i)->text().toStdString());
    return out;
}

// Drops any earlier selection, then selects the rows whose text equals the name. A name that
// matches no row leaves the selection empty without failing, so the effect has to be checked after
// the press.
void Select(CUninstallChartDlg& dialog, const std::string& name)
{
    QListWidget* list = dialog.List();
    list->clearSelection();
    for (int i = 0; i < list->count(); ++i)
        if (list->item(i)->text().toStdString() == name)
            list->item(i)->setSelected(true);
}

// click() runs the dialog's handler before it returns, so answers for message boxes have to be
// scripted before this call. A disabled button ignores click(), in which case nothing happens.
void PressUninstall(CUninstallChartDlg& dialog)
{
    qobject_cast<QAbstractButton*>(dialog.Item(CUninstallChartDlg::kIdUninstall))->click();
}

// Gives each test an emptied folder tree and empty chart manager hooks. The hooks are process-wide
// and a test's hook may refer to that test's locals, so the earlier ones are kept here and put
// back in TearDown.
class UninstallTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Clears what an earlier test left behind, since these tests check which files exist. A
        // missing folder is no error for remove_all.
        fs::remove_all(TestDir() / "uninstall");
        m_root = TestDir() / "uninstall";
        // Only the path is made here, not the folder. It ends in a slash, the form in which the
        // tests also hand source folders to the install calls.
        m_chartDir = (m_root / "charts").string() + "/";
        m_previousHooks = SetChartManagerHooks({});
    }
    void TearDown() override { SetChartManagerHooks(m_previousHooks); }

    fs::path m_root;
    std::string m_chartDir;
    ChartManagerHooks m_previousHooks;
};

} // namespace

TEST_F(UninstallTest, OnlyTheGridShowsEmptyDisabled)
{
    TestSettings settings(TestDir() / "uninstall.ini", m_chartDir);
    ScriptedMessageBoxes boxes;
    CChartManager manager;
    ModalDriver driver;
    // The expectation is queued before the dialog runs, because the modal call returns only once
    // the dialog is closed. The checks therefore run inside Do, while it is still open.
    driver.Expect("180").Do([](QWidget* window) {
        auto* dialog = static_cast<CUninstallChartDlg*>(window);
        // A manager without installs still holds the grid. The list shows a placeholder instead
        // and is disabled, so that the placeholder can't be picked as a chart.
        EXPECT_THAT(ListTexts(*dialog), ElementsAre("<Empty>"));
        EXPECT_FALSE(dialog->List()->isEnabled());
        EXPECT_FALSE(dialog->Item(1226)->isEnabled());
        EXPECT_TRUE(dialog->List()->selectedItems().isEmpty());
        EXPECT_EQ(dialog->HelpContext(), 131252u);
    }).Press(2);
    RunUninstallChartDialog(manager);
    EXPECT_TRUE(driver.Verify());
    EXPECT_EQ(boxes.Count(), 0u);
}

// Seven cases run in turn against one manager and one dialog, and later cases build on earlier
// ones: the first two must leave the copied chart installed so that the third can remove it. After
// the last case the five installs are gone.
TEST_F(UninstallTest, RemovesRecordsAndTheFilesOfCopiesOnly)
{
    HELMORA_REQUIRE_FIXTURES(fixtures);
    const fs::path noaa = fixtures / "charts" / "noaa";
    TestSettings settings(TestDir() / "uninstall.ini", m_chartDir);
    // Declared before the manager, so it outlives it, and captured by reference in the hook.
    // Assigning the vector in the loop changes which charts count as shown without setting the
    // hooks again.
    std::vector<const CInstalledChart*> shown;
    ChartManagerHooks hooks;
    hooks.shownRecords = [&shown] { return shown; };
    SetChartManagerHooks(hooks);
    ScriptedMessageBoxes boxes;
    CChartManager manager;

    // The charts are installed from a private copy of the fixtures, so a deletion that goes wrong
    // can't reach the fixtures themselves.
    const fs::path source = m_root / "cd";
    fs::create_directories(source);
    for (const char* name : {"11361_2.KAP", "11361_3.KAP", "14926_31.KAP"})
        fs::copy_file(noaa / name, source / name);
    // The fourth argument tells the installs apart: true leaves the chart in its source folder,
    // false copies it into the chart folder.
    auto* copied = manager.InstallNOAAChart(source.string() + "/", m_chartDir, "11361_2.KAP", false, false);
    auto* inPlace = manager.InstallNOAAChart(source.string() + "/", m_chartDir, "11361_3.KAP", true, false);
    auto* polyconic = manager.InstallNOAAChart(source.string() + "/", m_chartDir, "14926_31.KAP", false, false);
    MaptechHeaderSpec spec;
    spec.tileWidth = 64;
    spec.tileHeight = 48;
    spec.title = "MAPTECH ONE";
    spec.number = "MAPT0001";
    const MaptechTestChart one = MakeMaptechTestChart(m_root / "m1", "MAPT0001", spec, 1);
    spec.title = "MAPTECH TWO";
    spec.number = "MAPT0002";
    const MaptechTestChart two = MakeMaptechTestChart(m_root / "m2", "MAPT0002", spec, 2);
    auto* maptechOne = manager.InstallMaptechChart(one.files.headerPath.parent_path().string() + "/", m_chartDir,
                                                   one.files.headerPath.filename().string(), false, false);
    auto* maptechTwo = manager.InstallMaptechChart(two.files.headerPath.parent_path().string() + "/", m_chartDir,
                                                   two.files.headerPath.filename().string(), false, false);
    ASSERT_TRUE(copied && inPlace && polyconic && maptechOne && maptechTwo) << boxes.Last().text;
    // Checks the premise of the polyconic case, which would prove nothing about that projection if
    // the chart had been read as another one.
    ASSERT_EQ(polyconic->m_projection, "POLYCONIC");
    ASSERT_EQ(boxes.Count(), 0u) << boxes.Last().text;
    // The tile folder is a sibling of the folder that holds the header: a header at X/Y/file gives
    // X/MAPT0002.
    const fs::path tilesTwo = fs::path(maptechTwo->m_headerPath).parent_path().parent_path() / "MAPT0002";
    ASSERT_TRUE(fs::is_directory(tilesTwo));
    std::ofstream(tilesTwo / "notes.txt") << "the user's own";

    // The dialog is never run modally. FillList is called by hand, and the test can look at the
    // list and the files between presses.
    CUninstallChartDlg dialog(manager);
    dialog.FillList();
    // The grid is never listed; the list is sorted.
    std::vector<std::string> names;
    for (const CInstalledChart* r : manager.m_records)
        if (r != manager.m_records.At(0))
            names.push_back(r->m_name);
    std::sort(names.begin(), names.end());
    EXPECT_EQ(ListTexts(dialog), names);
    EXPECT_EQ(dialog.List()->selectionMode(), QAbstractItemView::ExtendedSelection);

    // One removal attempt. The paths in gone must be missing afterwards and those in stay must
    // exist; answer is what a question would get, even where none is expected.
    struct Case {
        const char* name;
        CInstalledChart* record;
        std::vector<fs::path> gone;   // files (and folders) deleted
        std::vector<fs::path> stay;
        bool shown;
        std::string confirmation;     // DeletionConfirmation
        int answer;
    };
    // The paths are copied out of the records now, because they are checked after the uninstall,
    // when the record has left the manager.
    const std::string copiedPath = copied->m_chartPath;
    const std::string inPlacePath = inPlace->m_chartPath;
    const std::string polyconicPath = polyconic->m_chartPath;
    const fs::path oneHeader = maptechOne->m_headerPath;
    const fs::path oneTiles = oneHeader.parent_path().parent_path() / "MAPT0001";
    const fs::path twoHeader = maptechTwo->m_headerPath;
    // The first case is scripted to answer Yes and the chart must still stay, which shows that the
    // refusal doesn't depend on the answer. With confirmation "F" the removal goes ahead without a
    // question.
    const Case cases[] = {
        {"shown in a window", copied, {}, {copiedPath}, true, "T", IDYES},
        {"answered No", copied, {}, {copiedPath}, false, "T", IDNO},
        {"copied NOAA", copied, {copiedPath}, {}, false, "T", IDYES},
        {"in place, no question", inPlace, {}, {inPlacePath}, false, "F", IDYES},
        {"copied polyconic", polyconic, {polyconicPath}, {}, false, "F", IDYES},
        {"Maptech with its tile folder", maptechOne, {oneHeader, oneTiles}, {}, false, "F", IDYES},
        {"Maptech folder holding another file", maptechTwo, {twoHeader, tilesTwo / "MAPT0002.A01"},
         {tilesTwo / "notes.txt"}, false, "F", IDYES},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Comes before the record is read. If an earlier case had removed it by mistake, the
        // pointer could no longer be relied on, so the test stops here.
        ASSERT_TRUE(manager.m_records.Contains(c.record));
        // Copied before the press, since the question's text and the list are compared with it
        // after the record may be gone.
        const std::string name = c.record->m_name;
        settings.Get().SetValue(AppSetting::DeletionConfirmation, c.confirmation);
        shown = c.shown ? std::vector<const CInstalledChart*>{c.record} : std::vector<const CInstalledChart*>{};
        boxes.Clear();
        // An answer is scripted in every case. Whether a box really came up is told by the
        // recorded boxes, not by the script.
        boxes.Script({c.answer});
        dialog.FillList();
        const std::size_t before = manager.m_records.Count();
        Select(dialog, name);
        PressUninstall(dialog);
        const std::vector<RecordedMessageBox> asked = boxes.Boxes();
        // Tested before the confirmation setting, because the shown case has the question switched
        // on too and must get the refusal in its place.
        if (c.shown) {
            ASSERT_EQ(asked.size(), 1u);
            EXPECT_EQ(asked[0].caption, "Cannot UnInstall Chart While It Is Open");
            EXPECT_EQ(asked[0].text, "That chart is currently being viewed. Please close the window that chart is in "
                                     "before uninstalling it.");
        } else if (c.confirmation != "F") {
            ASSERT_EQ(asked.size(), 1u);
            EXPECT_EQ(asked[0].caption, "Remove Chart");
            EXPECT_EQ(asked[0].text, "Are you sure that you want to delete the chart " + name);
        } else if (c.record == maptechTwo) {
            // The folder that still holds the user's file stays, and the removal says so.
            ASSERT_EQ(asked.size(), 1u);
            EXPECT_EQ(asked[0].caption, "Finished Uninstalling");
        } else {
            // The streamed text is evaluated only when the check fails, so asked[0] isn't read
            // while the vector is empty.
            EXPECT_EQ(asked.size(), 0u) << asked[0].caption << ": " << asked[0].text;
        }
        // Both conditions are needed: the shown chart is scripted with IDYES and stays, and the
        // one answered IDNO stays although no window shows it.
        const bool removed = !c.shown && c.answer == IDYES;
        EXPECT_EQ(manager.m_records.Count(), removed ? before - 1 : before);
        const std::vector<std::string> listed = ListTexts(dialog);
        EXPECT_EQ(std::count(listed.begin(), listed.end(), name), removed ? 0 : 1) << "the list is refilled";
        // The list has one row per record except the grid, but never fewer than one. With six
        // records it has five rows; with the grid alone, 1 - 1 = 0 is raised to 1 for the
        // placeholder.
        EXPECT_EQ(listed.size(), std::max<std::size_t>(1, manager.m_records.Count() - 1));
        for (const fs::path& p : c.gone)
            EXPECT_FALSE(fs::exists(p)) << p;
        for (const fs::path& p : c.stay)
            EXPECT_TRUE(fs::exists(p)) << p;
    }
    EXPECT_TRUE(fs::is_directory(tilesTwo));
    // Nothing left but the grid.
    EXPECT_EQ(manager.m_records.Count(), 1u);
    EXPECT_THAT(ListTexts(dialog), ElementsAre("<Empty>"));
}
