// The three toolbars: ids, buttons, sizes, and the Toolbars command after its dialog.
#include "tests/app/frame/MainFrameFixture.h"

#include "platform/widgets/Dialog.h"
#include "platform/widgets/ToolBar.h"
#include "tests/support/GuiModalDriver.h"

#include <filesystem>

#include <QAction>
#include <QToolBar>

using namespace helmora::test;

namespace {

// `objectName` is the bar's id in decimal, and `buttons` lists the command ids from left to right.
struct BarCase {
    const char* objectName;
    std::vector<std::uint32_t> buttons;  // 0: separator
};

// The System, Object Manipulation and Chart Manipulation toolbars as the program has them.
const std::vector<BarCase> kBars{
    {"59392", {57607, 57609, 57669}},
    {"59647", {32944, 32783, 32784, 32856, 32850, 32945, 32883, 32892, 0, 32962, 32873}},
    {"59646", {32793, 32796, 32794, 0, 32798, 0, 32808, 32809, 32810, 0, 32957, 32919, 32920}},
};

struct Sizes {
    QSize icon;
    QSize button;
};
// A large button is 7 wider and 6 higher than its icon: 32 + 7 = 39 and 30 + 6 = 36.
const Sizes kLarge{{32, 30}, {39, 36}};
// A small bar as CreateToolBars makes it, with buttons 16 + 7 = 23 wide.
const Sizes kSmallAtCreation{{16, 15}, {23, 22}};
// A small bar after the Toolbars command has applied its sizes: one pixel wider than at creation,
// also when the bar was small before. A test has to pick the constant by how the bar got its size.
const Sizes kSmallResized{{16, 15}, {24, 22}};

// Checks the bar's own figures and then the real size of each button. The ASSERT leaves only this
// helper, so the calling test goes on with its next bar.
void ExpectSizes(const pf::ToolBar* bar, const Sizes& sizes)
{
    ASSERT_NE(bar, nullptr);
    SCOPED_TRACE(bar->objectName().toStdString());
    EXPECT_EQ(bar->iconSize(), sizes.icon);
    EXPECT_EQ(bar->ButtonSize(), sizes.button);
    for (QAction* a : bar->actions()) {
        // Separators are passed over, and so are actions without a widget on this bar. A wrong
        // size is reported with the button's command id.
        QWidget* button = a->isSeparator() ? nullptr : bar->widgetForAction(a);
        if (button) {
            EXPECT_EQ(button->size(), sizes.button) << a->data().toUInt();
        }
    }
}

} // namespace

TEST_F(MainFrameTest, ToolbarsHaveTheirIdsAndButtonsInOneRowOnTop)
{
    Build();
    // The slots and kBars share one order, System, Object Manipulation, Chart Manipulation, so one
    // index serves both.
    const ConsoleToolbarSlots& bars = Frame().Console()->Toolbars();
    for (std::size_t i = 0; i < kBars.size(); ++i) {
        SCOPED_TRACE(kBars[i].objectName);
        ASSERT_TRUE(bars[i]);
        EXPECT_EQ(bars[i]->objectName().toStdString(), kBars[i].objectName);
        EXPECT_EQ(ActionIds(bars[i]->actions()), kBars[i].buttons);
        EXPECT_EQ(Frame().toolBarArea(bars[i]), Qt::TopToolBarArea);
        // A break before a bar would start a new row, so having none on any of the three means
        // they share one.
        EXPECT_FALSE(Frame().toolBarBreak(bars[i]));
    }
    EXPECT_EQ(bars[0]->windowTitle(), QStringLiteral("System"));
    EXPECT_EQ(bars[1]->windowTitle(), QStringLiteral("Object Manipulation"));
    EXPECT_EQ(bars[2]->windowTitle(), QStringLiteral("Chart Manipulation"));
    // Tips and prompts are the string table's.
    QAction* instant = Frame().Router().FindAction(32944);
    ASSERT_NE(instant, nullptr);
    EXPECT_EQ(instant->toolTip(), QStringLiteral("Instant Waypoint"));
    EXPECT_EQ(instant->statusTip(), QStringLiteral("Creates and activates a route from the boat to a single waypoint."));
    EXPECT_EQ(Frame().Router().FindAction(32919)->toolTip(), QStringLiteral("Next Chart Up Based On Scale Ratio"));
}

TEST_F(MainFrameTest, ToolbarsMadeAgainReplaceTheOldOnesAndTakeTheirSizeSettings)
{
    // Has to be set before Build(), as a bar takes its size when it is made.
    m_settings->SetValue(AppSetting::MainToolbarSize, "L");
    Build();
    // A reference to the slots, not a copy: after CreateToolBars runs again, the same `bars` gives
    // the new toolbars.
    const ConsoleToolbarSlots& bars = Frame().Console()->Toolbars();
    ExpectSizes(bars[0].data(), kLarge);
    ExpectSizes(bars[1].data(), kSmallAtCreation);
    ExpectSizes(bars[2].data(), kSmallAtCreation);

    // Holds on to the old bar itself while its slot is refilled. QPointer turns null when the
    // object is destroyed, which is what the check below relies on.
    QPointer<pf::ToolBar> oldSystem = bars[0];
    m_settings->SetValue(AppSetting::MainToolbarSize, "S");
    m_settings->SetValue(AppSetting::NavObjToolbarSize, "L");
    m_settings->SetValue(AppSetting::ChartToolbarSize, "l");  // only "L" is large
    int next = 0;
    ASSERT_TRUE(Frame().CreateToolBars(next));
    // Three bars but only two numbers used: the System bar keeps its fixed id 59392, and the other
    // two take 59647 - 0 and 59647 - 1.
    EXPECT_EQ(next, 2);
    EXPECT_TRUE(oldSystem.isNull()) << "the old bars are deleted";
    // Counts the frame's children, so an old bar left behind outside the slots would show up as a
    // fourth.
    EXPECT_EQ(Frame().findChildren<pf::ToolBar*>().size(), 3);
    ExpectSizes(bars[0].data(), kSmallAtCreation);
    ExpectSizes(bars[1].data(), kLarge);
    ExpectSizes(bars[2].data(), kSmallAtCreation);
    // The numbering goes on from `next`.
    next = 5;
    ASSERT_TRUE(Frame().CreateToolBars(next));
    EXPECT_EQ(next, 7);
    // 59647 - 5 = 59642, and the Chart bar takes the next number, 59647 - 6 = 59641.
    EXPECT_EQ(bars[1]->objectName(), QStringLiteral("59642"));
    EXPECT_EQ(bars[2]->objectName(), QStringLiteral("59641"));
}

TEST_F(MainFrameTest, ToolbarsDialogStoresSizesAppliesThemAndShowsOrHidesTheBars)
{
    Build();
    const ConsoleToolbarSlots& bars = Frame().Console()->Toolbars();
    // One bar is hidden beforehand, so the selection handed to the dialog has to follow the bars
    // and cannot just be all true.
    bars[2]->hide();
    std::vector<ToolbarSelection> seen;
    // Stands in for the dialog: it records the selection it is given, edits it in place and
    // returns true for OK or false for Cancel. The arrays are in slot order.
    Frame().toolbarDialog = [&](ToolbarSelection& s) {
        seen.push_back(s);
        s.small = {false, true, false};
        s.visible = {true, false, true};
        return true;
    };
    Frame().DoToolbarsDialog();
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].visible, (std::array<bool, 3>{true, true, false}));
    EXPECT_EQ(seen[0].small, (std::array<bool, 3>{true, true, true}));

    // A second settings object loads the file again, which proves the sizes were written to disk
    // and not just kept in memory.
    CAppSettings reread(IniPath());
    ASSERT_TRUE(reread.Load());
    EXPECT_EQ(reread.Value(AppSetting::MainToolbarSize), "L");
    EXPECT_EQ(reread.Value(AppSetting::NavObjToolbarSize), "S");
    EXPECT_EQ(reread.Value(AppSetting::ChartToolbarSize), "L");
    ExpectSizes(bars[0].data(), kLarge);
    // This bar was small already and stays small, yet has the 24-wide buttons of a resized bar.
    ExpectSizes(bars[1].data(), kSmallResized);
    ExpectSizes(bars[2].data(), kLarge);
    EXPECT_FALSE(bars[0]->isHidden());
    EXPECT_TRUE(bars[1]->isHidden());
    EXPECT_FALSE(bars[2]->isHidden());

    // The dialog opens on what the bars are now; Cancel changes nothing.
    Frame().toolbarDialog = [&](ToolbarSelection& s) {
        seen.push_back(s);
        s.small = {true, true, true};
        s.visible = {false, false, false};
        return false;
    };
    // Goes through the command this time, where the first round called DoToolbarsDialog directly;
    // both reach the same dialog hook.
    Frame().Router().Execute(ID_TOOLS_TOOLBARS);
    ASSERT_EQ(seen.size(), 2u);
    // These are the choices of the first round, so the selection is filled afresh from the bars.
    EXPECT_EQ(seen[1].visible, (std::array<bool, 3>{true, false, true}));
    EXPECT_EQ(seen[1].small, (std::array<bool, 3>{false, true, false}));
    ExpectSizes(bars[0].data(), kLarge);
    EXPECT_FALSE(bars[0]->isHidden());
    EXPECT_EQ(m_settings->Value(AppSetting::MainToolbarSize), "L");
}

// The same path as the test before, but with the real dialog in place of the hook, which ties the
// control ids to the bars they stand for.
TEST_F(MainFrameTest, TheToolbarSelectionDialogOpensOnTheBarsAndItsChoicesAreApplied)
{
    Build();
    const ConsoleToolbarSlots& bars = Frame().Console()->Toolbars();
    bars[kChartToolbar]->hide();

    // The dialog opens showing the bars as they are (all small, the chart bar hidden); the
    // user hides the System bar, shows the chart bar and gives it large buttons.
    ModalDriver driver;
    // The whole script is laid down before the command runs, because the dialog is modal and
    // Execute does not return until it closes. 1 is OK and 2 is Cancel.
    driver.Expect("174")
        .Do([](QWidget* w) {
            auto* dlg = qobject_cast<pf::Dialog*>(w);
            ASSERT_NE(dlg, nullptr);
            EXPECT_TRUE(dlg->IsChecked(1182));   // System shown
            EXPECT_TRUE(dlg->IsChecked(1185));   // Object Manipulation shown
            EXPECT_FALSE(dlg->IsChecked(1183));  // Chart Manipulation hidden
            // The small-button choices of the System, Object Manipulation and Chart Manipulation
            // bars.
            for (int small : {1981, 1991, 1986})
                EXPECT_TRUE(dlg->IsChecked(small)) << small;
        })
        .Check(1182, false)
        .Check(1183, true)
        .Check(1983, true)
        .Press(1);
    Frame().Router().Execute(ID_TOOLS_TOOLBARS);
    ASSERT_TRUE(driver.Verify());

    CAppSettings reread(IniPath());
    ASSERT_TRUE(reread.Load());
    EXPECT_EQ(reread.Value(AppSetting::MainToolbarSize), "S");
    // The user touched nothing of this bar, but OK stores the size of all three.
    EXPECT_EQ(reread.Value(AppSetting::NavObjToolbarSize), "S");
    EXPECT_EQ(reread.Value(AppSetting::ChartToolbarSize), "L");
    EXPECT_TRUE(bars[kSystemToolbar]->isHidden());
    EXPECT_FALSE(bars[kObjectToolbar]->isHidden());
    EXPECT_FALSE(bars[kChartToolbar]->isHidden());
    // The size applies to the hidden System bar too, so it has its new measures when it is next
    // shown.
    ExpectSizes(bars[kSystemToolbar].data(), kSmallResized);
    ExpectSizes(bars[kChartToolbar].data(), kLarge);

    // Cancel changes nothing.
    ModalDriver cancel;
    // Ticks 1182 to show the System bar again and then cancels; the bar has to stay hidden and its
    // stored size "S".
    cancel.Expect("174").Check(1182, true).Check(1980, true).Press(2);
    Frame().DoToolbarsDialog();
    ASSERT_TRUE(cancel.Verify());
    EXPECT_TRUE(bars[kSystemToolbar]->isHidden());
    EXPECT_EQ(m_settings->Value(AppSetting::MainToolbarSize), "S");
}
