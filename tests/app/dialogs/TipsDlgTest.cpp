// The tips dialog: the tip shown and the id stored for each stored id, the check box and
// the settings file, and the texts of the string table.
#include "app/dialogs/TipsDlg.h"

#include "model/core/AppSettings.h"
#include "platform/widgets/ResourceTables.h"
#include "tests/support/GuiFixture.h"
#include "tests/support/GuiModalDriver.h"
#include "tests/support/TestEnv.h"

#include <memory>

#include <gtest/gtest.h>

#include <QLabel>
#include <QPixmap>

namespace {

using helmora::test::GuiFixture;
using helmora::test::ModalDriver;
using helmora::test::TestDir;

// The tips as they read; 65105 and 65117 are worded by the program.
const char* const kTips[29] = {
    "Clicking the 'boat' button will center the chart view on your vessel.",
    "Clicking the right mouse button anywhere within the chart view will popup a menu suitable for the item the "
    "mouse is pointing at.",
    "The tip of the boat predictor line shows where your vessel will be if you continue on your present heading "
    "and speed.  You can set the length of the line from the 'Options' menu.",
    "You can center your window on any point by double-clicking on the point.",
    "To get context sensitive help at any time, click on the Help toolbar button, then click on the item you want "
    "help with.",
    nullptr,
    "Clicking on the boat toolbar button will center the boat in the active window.",
    "Clicking on the crosshairs toolbar button will turn off AutoScroll.",
    "Clicking on the crosshairs that are centered on the boat toolbar button will turn on Follow Boat mode of "
    "AutoScroll.",
    "Clicking on the crosshairs that are centered on the blue X toolbar button will turn on Follow Predictor (Look "
    "Ahead) AutoScroll.",
    "Clicking on the magnifying glass toolbar button will zoom in or out.",
    "To use the Pan tool, first choose the Pan Tool from the toolbar, then click and hold down the mouse button on "
    "the area of the chart that you wish to scroll towards.",
    "You can change the measurement units used throughout Helmora. First select Options under the Tools menu.  "
    "Next select the Units tab and then choose the appropriate unit for speed, distance and/or depth.",
    "The order of items displayed on the Console can be changed by dragging a panel to the desired location.",
    "To delete an entire route or boundary, or to edit its properties, click the right mouse button anywhere on a "
    "line connecting the marks.",
    "You can turn on Boat Tracking in the Track tab of the Boat's Properties sheet.  This will draw a red line on "
    "the path your boat has taken.",
    "You can obtain more room on your screen to display charting information by hiding unnecessary panels in the "
    "Console. This can be accomplished by deselecting items on the Console page of the Options Menu(under Tools on "
    "the Menu Bar).",
    nullptr,
    "Electronic devices need to be compliant with NMEA specification 0183 to be used by Helmora.",
    "You can change properties for multiple objects at the same time by using the PlanBook.",
    "The \"Cursor Position\" Console Panel will tell you the Latitude and Longitude of the mouse pointer on the "
    "current chart.  This is useful for finding the location of attractions or hazards on a chart.",
    "The Mark icon shown on the chart can be set to a more descriptive image by selecting the Icon tab in the Mark "
    "Properties sheet.",
    "Making links to files when installing charts (instead of copying the files to your hard disk) will save disk "
    "space.",
    "You can view any object in the system by selecting the Locate item from the Tools menu.",
    "The active chart can be printed for more convenient viewing away from your computer.  This can contain the "
    "route you plan to follow, boundaries to avoid, or sites you wish to visit.  Select the Printer Tool in the "
    "ToolBar, or Print under the Helmora menu.",
    "You can preview a printout before actually sending it to the printer by choosing Print Preview from the "
    "Helmora menu.",
    "You can use the Waypoint Arrival Alarm to notify you when you come close to an active mark or waypoint.  "
    "Configure and activate the alarm in the Alarms tab of the Boat Properties sheet.",
    "You can hide selected routes, boundaries, and marks by chossing the View tab under Tools->Options.",
    "Use the PlanBook to calculate ETA and Elapsed Time for separate legs of your routes.",
};

// The id must lie in 65100 to 65128, as it indexes the table without a check. Id 65101 gives
// kTips[1], while 65105 gives the null entry kTips[5], so its text is taken from the string table
// instead.
std::string Tip(std::uint32_t id)
{
    const char* text = kTips[id - 65100];
    return text ? text : pf::res::String(id);
}

class Tips : public GuiFixture {
protected:
    void SetUp() override
    {
        GuiFixture::SetUp();
        m_ini = (TestDir() / "helmora.ini").string();
        // Built after the base SetUp and published through the global pointer, which the tests and
        // the dialog's settings depend on.
        m_settings = std::make_unique<CAppSettings>(m_ini);
        g_pSettings = m_settings.get();
    }
    void TearDown() override
    {
        // The settings object lives until the fixture is destroyed, which is later than this call.
        // Clearing the global first keeps the base teardown and later tests from reaching an
        // object about to go.
        g_pSettings = nullptr;
        GuiFixture::TearDown();
    }
    // Kept so that a test can open a second settings object on the same file and see what was
    // really written.
    std::string m_ini;
    std::unique_ptr<CAppSettings> m_settings;
};

TEST_F(Tips, TheStringTableHoldsEveryTip)
{
    for (std::uint32_t id = 65100; id <= 65128; ++id) {
        SCOPED_TRACE(id);
        const std::string text = pf::res::String(id);
        // Null entries have no fixed wording to compare with, so those two ids are checked for
        // their form alone.
        if (kTips[id - 65100]) {
            EXPECT_EQ(text, kTips[id - 65100]);
        } else {
            // Must stop the test on an empty text, because back() on an empty string is undefined.
            ASSERT_FALSE(text.empty());
            EXPECT_EQ(text.back(), '.');
            // A full stop followed by a space would mean that a second sentence begins.
            EXPECT_EQ(text.find(". "), std::string::npos) << "one sentence";
        }
    }
    // The id after the last tip has no text, which matches the point where the dialog wraps round
    // to 65100.
    EXPECT_TRUE(pf::res::String(65129).empty());
}

TEST_F(Tips, ShowsTheStoredTipAndStoresTheNext)
{
    struct Case {
        const char* stored;
        std::uint32_t shown;
        const char* next;
    };
    // An id in range is shown and its successor stored: 65110 gives 65111, and the last, 65128,
    // wraps to 65100. An empty value, text without a leading number, and numbers outside the range
    // fall back to 65100 and store 65101. Leading digits are enough, so "65112xyz" counts as
    // 65112.
    const Case cases[] = {
        {"", 65100, "65101"},      {"65100", 65100, "65101"}, {"65110", 65110, "65111"},
        {"65127", 65127, "65128"}, {"65128", 65128, "65100"}, {"65129", 65100, "65101"},
        {"5", 65100, "65101"},     {"-3", 65100, "65101"},    {"abc", 65100, "65101"},
        {"65112xyz", 65112, "65113"}, {"0", 65100, "65101"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string("stored \"") + c.stored + "\"");
        g_pSettings->SetValue(AppSetting::StartupTipsNextId, c.stored);
        // A new dialog for each row makes the stored value the sole source of the tip. ShowNextTip
        // is called directly, without running the dialog modally.
        CTipsDlg dialog;
        dialog.ShowNextTip();
        EXPECT_EQ(dialog.GetItemText(1157), Tip(c.shown));
        EXPECT_EQ(g_pSettings->Value(AppSetting::StartupTipsNextId), c.next);
        // A separate object loaded from the file shows that the new id reached the disk, not just
        // the settings in memory.
        CAppSettings reread(m_ini);
        reread.Load();
        EXPECT_EQ(reread.Value(AppSetting::StartupTipsNextId), c.next) << "saved at once";
    }
}

TEST_F(Tips, TheDialogWalksTheTipsAndTheCheckBoxIsStored)
{
    // Starting one before the last tip makes two presses cross the wrap: the dialog shows 65127,
    // 65128 and 65100, which leaves 65101 stored.
    g_pSettings->SetValue(AppSetting::StartupTipsNextId, "65127");
    g_pSettings->SetValue(AppSetting::StartupTipsEnabled, "T");
    std::vector<std::string> seen;
    bool checkedAtStart = false;
    // The script is laid down before DoModal, since that call does not return until the dialog has
    // been closed. Its steps run inside the call, so the locals captured by reference are still
    // alive.
    ModalDriver driver;
    driver.Expect("170")
        .Do([&](QWidget* w) {
            // The cast is unchecked and relies on the script having matched dialog "170" as the
            // tips dialog.
            auto* d = static_cast<CTipsDlg*>(w);
            checkedAtStart = d->IsChecked(1158);
            seen.push_back(d->GetItemText(1157));
        })
        .Press(1156)
        .Do([&](QWidget* w) { seen.push_back(static_cast<CTipsDlg*>(w)->GetItemText(1157)); })
        .Press(1156)
        .Do([&](QWidget* w) { seen.push_back(static_cast<CTipsDlg*>(w)->GetItemText(1157)); })
        .Check(1158, false)
        .Press(1);
    CTipsDlg dialog(&Frame());
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Helmora Tips"));
    EXPECT_EQ(dialog.DoModal(), 1);
    // Checked before the collected values, so a script that did not run to its end is reported as
    // such and not as a wrong list of tips.
    ASSERT_TRUE(driver.Verify());
    EXPECT_TRUE(checkedAtStart);
    EXPECT_EQ(seen, (std::vector<std::string>{Tip(65127), Tip(65128), Tip(65100)}));
    // Both settings are read back from the file: the box unticked in the script as "F", and the id
    // that follows the last tip shown.
    CAppSettings reread(m_ini);
    reread.Load();
    EXPECT_EQ(reread.Value(AppSetting::StartupTipsEnabled), "F");
    EXPECT_EQ(reread.Value(AppSetting::StartupTipsNextId), "65101");
}

TEST_F(Tips, TheBoxStartsUncheckedOnlyForF)
{
    struct Case {
        const char* stored;
        bool checked;
    };
    // The comparison is exact, so the small "f" and the empty value both start the box ticked.
    for (const Case& c : {Case{"F", false}, Case{"T", true}, Case{"", true}, Case{"f", true}}) {
        SCOPED_TRACE(c.stored);
        g_pSettings->SetValue(AppSetting::StartupTipsEnabled, c.stored);
        // Seeded with the opposite of the expected state, so the check below fails if the script
        // step never runs.
        bool checked = !c.checked;
        ModalDriver driver;
        driver.Expect("170")
            .Do([&](QWidget* w) { checked = static_cast<CTipsDlg*>(w)->IsChecked(1158); })
            .Check(1158, true)
            .Press(1);
        CTipsDlg dialog(&Frame());
        dialog.DoModal();
        ASSERT_TRUE(driver.Verify());
        EXPECT_EQ(checked, c.checked);
        // The script leaves the box ticked in each row. Where it was ticked from the start, the
        // stored text must stay as it was, so "" and "f" are not rewritten as "T". In the "F" row
        // the state changes and "T" is stored.
        EXPECT_EQ(g_pSettings->Value(AppSetting::StartupTipsEnabled), c.checked ? c.stored : "T");
    }
}

TEST_F(Tips, TheIconIsTheProgramsOwn)
{
    CTipsDlg dialog(&Frame());
    QLabel* icon = nullptr;
    // Text labels have no pixmap and are passed over. Should several labels have one, the last
    // found is compared.
    for (QLabel* label : dialog.findChildren<QLabel*>())
        if (!label->pixmap().isNull())
            icon = label;
    ASSERT_NE(icon, nullptr);
    const QPixmap own(QStringLiteral(":/res/icons/100.png"));
    // A missing resource would give a null pixmap, and scaling that gives nothing to compare with.
    ASSERT_FALSE(own.isNull());
    const QImage shown = icon->pixmap().toImage().convertToFormat(QImage::Format_ARGB32);
    // The program's icon goes through scaling to the size the label really shows. Both images are
    // then brought to one pixel format, because images of different formats can compare unequal
    // even when they look the same.
    const QImage expected = own.scaled(shown.size(), Qt::KeepAspectRatio, Qt::SmoothTransformation)
                                .toImage()
                                .convertToFormat(QImage::Format_ARGB32);
    EXPECT_EQ(shown, expected);
}

} // namespace
