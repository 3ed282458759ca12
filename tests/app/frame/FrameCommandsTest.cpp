// The frame's menus and commands: the menu tables, which target each command reaches with
// no window, a chart window or another window current, and the commands the frame serves.
#include "tests/app/frame/MainFrameFixture.h"

#include "charts/manager/ChartManager.h"
#include "platform/widgets/Help.h"
#include "platform/widgets/Menus.h"
#include "tests/support/FileText.h"
#include "tests/support/GuiModalDriver.h"
#include "tests/support/TestEnv.h"

#include <filesystem>

#include <QAction>
#include <QMenu>
#include <QMenuBar>
#include <QTextBrowser>

using namespace helmora::test;
using ::testing::ElementsAre;

namespace {

// Titles come in the order of the bar and keep their "&" mnemonic marks, so the comparison covers
// both.
std::vector<std::string> PopupTitles(QMenuBar* bar)
{
    std::vector<std::string> titles;
    for (QAction* a : bar->actions())
        titles.push_back(a->text().toStdString());
    return titles;
}

// Finds a popup by its object name, which does not depend on the visible title. The result is null
// when no popup has the key, so callers assert it before use.
QMenu* Popup(QMenuBar* bar, const char* key)
{
    for (QAction* a : bar->actions())
        if (a->menu() && a->menu()->objectName() == QLatin1String(key))
            return a->menu();
    return nullptr;
}

// Collects the greyed commands in menu order. Separators, submenus and actions whose parent is not
// this menu are left out, so the lists in the cases hold just the menu's own items.
std::vector<std::uint32_t> Disabled(QMenu* menu)
{
    std::vector<std::uint32_t> ids;
    for (QAction* a : menu->actions())
        if (!a->isSeparator() && !a->menu() && !a->isEnabled() && a->parent() == menu)
            ids.push_back(pf::MenuCommandId(a));
    return ids;
}

} // namespace

TEST_F(MainFrameTest, MenusHaveThePopupsAndGreyedItemsOfTheirWindows)
{
    Build();
    QMenuBar* bar = Frame().menuBar();
    const std::vector<std::string> all{"&Helmora", "&Edit", "&Tools", "&View", "&Window", "&Help"};
    const std::vector<std::string> planBook{"&Helmora", "&Edit", "&Tools", "&Window", "&Help"};
    struct MenuCase {
        std::uint32_t id;
        std::vector<std::string> popups;
        std::vector<std::uint32_t> greyedWindowItems;
    };
    const std::vector<MenuCase> cases{
        {100, all, {32824, 57650, 57652, 57651, 57649}},
        {129, all, {}},
        {210, planBook, {32824, 57650, 57652, 57651, 57649, 32876}},
    };
    // One frame takes the three menus in turn, so a popup left over from the menu before would
    // show up in the titles.
    for (const MenuCase& c : cases) {
        SCOPED_TRACE(c.id);
        ASSERT_TRUE(Frame().SetMenuResource(c.id));
        EXPECT_EQ(PopupTitles(bar), c.popups);
        QMenu* window = Popup(bar, "window");
        ASSERT_NE(window, nullptr);
        EXPECT_EQ(Disabled(window), c.greyedWindowItems);
    }
    ASSERT_TRUE(Frame().SetMenuResource(129));
    QMenu* tools = Popup(bar, "tools");
    ASSERT_NE(tools, nullptr);
    const QList<QAction*> items = tools->actions();
    // Keeps the indexes 2 and 4 below in range. They count separators as well, since actions()
    // returns those too.
    ASSERT_GT(items.size(), 4);
    EXPECT_EQ(pf::MenuCommandId(items[2]), 32793u);
    ASSERT_NE(items[4]->menu(), nullptr);
    EXPECT_EQ(items[4]->menu()->objectName(), QStringLiteral("zoom"));
}

TEST_F(MainFrameTest, FrameCommandsReachTheFrameUnlessTheCurrentViewTakesThem)
{
    Build();
    // Held as the base type so that it compares directly with the receivers the router reports.
    pf::CommandTarget* frame = &Frame();
    const std::vector<std::uint32_t> frameCommands{32900, 32842, 32846, 32878, 32894, 32895, 32798,
                                                   32785, 32786, 57671, 57668, 1853,  1954};
    for (std::uint32_t id : frameCommands)
        EXPECT_EQ(Receiver(id), frame) << "no window: " << id;
    // These ids lie just outside 1853 and 1954, which the frame does take, and must find no
    // receiver at all.
    EXPECT_EQ(Receiver(1852), nullptr);
    EXPECT_EQ(Receiver(1955), nullptr);

    NightView* chart = OpenChart("A");
    ASSERT_NE(chart, nullptr);
    // Gives the chart window handlers for four commands that the frame also serves. Empty ones are
    // enough, because the test asks who would receive a command and does not run it.
    for (std::uint32_t id : {32846u, 32798u, 32786u, 32878u})
        chart->commands[id] = [] {};
    struct RouteCase {
        std::uint32_t id;
        pf::CommandTarget* receiver;
    };
    // The four commands the chart handles stop there, and the others pass on to the frame. So
    // 32846 reaches the chart while 32842 still reaches the frame.
    const std::vector<RouteCase> withChart{
        {32846, chart}, {32798, chart}, {32786, chart}, {32878, chart},
        {32900, frame}, {32842, frame}, {32894, frame}, {32895, frame}, {32785, frame}, {1853, frame},
    };
    for (const RouteCase& c : withChart)
        EXPECT_EQ(Receiver(c.id), c.receiver) << "chart window: " << c.id;

    // The chart window stays open but is no longer current, so 32846, 32798 and 32878 must go back
    // to the frame.
    ASSERT_NE(OpenPlain(), nullptr);
    for (std::uint32_t id : {32846u, 32798u, 32878u, 32900u})
        EXPECT_EQ(Receiver(id), frame) << "another window: " << id;
}

TEST_F(MainFrameTest, OptionsIsDisabledWithoutItsLinkAndRunsThroughIt)
{
    Build();
    EXPECT_FALSE(Frame().Router().Query(ID_TOOLS_OPTIONS).Enabled());
    std::vector<CMainFrame*> ran;
    // The present links are copied and one member is replaced, which leaves the other links as
    // they were.
    ShellLinks links = GetShellLinks();
    links.runOptionsSheet = [&](CMainFrame& f) { ran.push_back(&f); };
    SetShellLinks(links);
    EXPECT_TRUE(Frame().Router().Query(ID_TOOLS_OPTIONS).Enabled());
    ASSERT_TRUE(Frame().Router().Execute(ID_TOOLS_OPTIONS));
    EXPECT_THAT(ran, ElementsAre(&Frame()));
}

TEST_F(MainFrameTest, CenterOnBoatListsEveryChartAndGivesTheListChoiceBack)
{
    const std::string chartDir = (TestDir() / "charts").string() + "/";
    std::filesystem::create_directories(chartDir);
    m_settings->SetValue(AppSetting::ChartDirectory, chartDir);
    // Records the list setting as it stands while the dialog is open. That value differs from the
    // one before and after the command, so it can be seen only from inside the hook.
    std::vector<std::string> during;
    ChartManagerHooks hooks;
    hooks.openChartDialog = [&](const LatLon& position) -> std::optional<OpenChartChoice> {
        during.push_back(g_pSettings->Value(AppSetting::OpenChartListAllCharts));
        EXPECT_TRUE(position.IsUndefined()) << "no boat";
        return std::nullopt;  // cancelled
    };
    // The former hooks are kept and put back at the end, as they are shared beyond this test.
    const ChartManagerHooks old = SetChartManagerHooks(hooks);
    {
        CChartManager manager;
        Build();
        {
            // With a boat the dialog opens at its position.
            TestBoat boat({47.5, 122.25});
            // This hook checks the position and does not add to the record, which is why the
            // record ends with four entries for five runs of the command.
            hooks.openChartDialog = [&](const LatLon& position) -> std::optional<OpenChartChoice> {
                EXPECT_EQ(position.latitude, 47.5);
                EXPECT_EQ(position.longitude, 122.25);
                return std::nullopt;
            };
            SetChartManagerHooks(hooks);
            ASSERT_TRUE(Frame().Router().Execute(ID_TOOLS_CENTER_ON_BOAT));
            // Installed while the boat still exists but first called after the block has ended and
            // the boat is gone, hence the undefined position.
            hooks.openChartDialog = [&](const LatLon& position) -> std::optional<OpenChartChoice> {
                during.push_back(g_pSettings->Value(AppSetting::OpenChartListAllCharts));
                EXPECT_TRUE(position.IsUndefined()) << "no boat";
                return std::nullopt;
            };
            SetChartManagerHooks(hooks);
        }
        struct Case {
            const char* before;
            const char* after;
        };
        // The dialog sees "F" in all four rows, whatever was stored. Afterwards "T", "" and "F"
        // come back unchanged, while "Tx" comes back as plain "T".
        for (const Case& c : {Case{"T", "T"}, Case{"Tx", "T"}, Case{"", ""}, Case{"F", "F"}}) {
            SCOPED_TRACE(c.before);
            m_settings->SetValue(AppSetting::OpenChartListAllCharts, c.before);
            ASSERT_TRUE(Frame().Router().Execute(ID_TOOLS_CENTER_ON_BOAT));
            EXPECT_EQ(m_settings->Value(AppSetting::OpenChartListAllCharts), c.after);
        }
        EXPECT_THAT(during, ElementsAre("F", "F", "F", "F"));
        // The frame is destroyed before the chart manager, which goes at the end of this block.
        m_frame.reset();
    }
    SetChartManagerHooks(old);
}

TEST_F(MainFrameTest, ResizeRefreshesTheConsoleAndHelpTopicsOpensTheHelp)
{
    Build();
    // Building the frame may already have updated the console. Clearing the record makes the last
    // entry belong to the resize.
    Console()->updates.clear();
    Frame().resize(900, 650);
    Pump();
    // Must stop the test on an empty list, because back() would then be undefined.
    ASSERT_FALSE(Console()->updates.empty());
    EXPECT_EQ(Console()->updates.back(), (std::pair<int, void*>{1000, nullptr}));  // no boat

    ASSERT_TRUE(Frame().Router().Execute(ID_HELP_TOPICS));
    ASSERT_NE(pf::Help::Window(), nullptr);
    EXPECT_TRUE(pf::Help::Window()->isVisible());
    pf::Help::Close();
    // The commands that need a boat do nothing without one.
    EXPECT_TRUE(Frame().Router().Execute(ID_EDIT_BOAT_PROPERTIES));
    auto* sheet = dynamic_cast<StandInPropertySheetFrame*>(Frame().PropertySheetFrame());
    ASSERT_NE(sheet, nullptr);
    // The command reports that it was executed, yet without a boat nothing may reach the property
    // sheet.
    EXPECT_TRUE(sheet->calls.empty());
    // New Log Entry: Cancel writes nothing; a line typed and OK is appended to the log
    // (without a boat, navlog.txt of the load/save directory) after a tab.
    const std::filesystem::path log =
        std::filesystem::path(m_settings->Value(AppSetting::LoadSaveDirectory)) / "navlog.txt";
    // Just the folder is made, so the existence of the file itself shows whether the command wrote
    // an entry.
    std::filesystem::create_directories(log.parent_path());
    ModalDriver cancel;
    // A line is typed before Cancel so that there is something to discard; an empty entry would
    // not show whether Cancel was respected.
    cancel.Expect("239").Type(1514, "Not this one").Press(2);
    EXPECT_TRUE(Frame().Router().Execute(ID_EDIT_NEW_LOG_ENTRY));
    ASSERT_TRUE(cancel.Verify());
    EXPECT_FALSE(std::filesystem::exists(log));
    ModalDriver ok;
    ok.Expect("239").Type(1514, "Anchored off Blakely Rock").Press(1);
    EXPECT_TRUE(Frame().Router().Execute(ID_EDIT_NEW_LOG_ENTRY));
    ASSERT_TRUE(ok.Verify());
    const std::string written = ReadFileText(log);
    // The search includes the tab in front of the entry and leaves open what stands before it on
    // the line.
    EXPECT_NE(written.find("\tAnchored off Blakely Rock"), std::string::npos) << written;
    // No message box may have appeared during any of the commands above.
    EXPECT_EQ(m_boxes.Count(), 0u);
}

TEST_F(MainFrameTest, BoatPropertiesAndResizeNameTheBoat)
{
    Build();
    // Created after the frame and destroyed at the end of the test, so the commands below find a
    // boat where the test before had none.
    TestBoat boat({47.5, 122.25});
    auto* sheet = dynamic_cast<StandInPropertySheetFrame*>(Frame().PropertySheetFrame());
    ASSERT_NE(sheet, nullptr);
    ASSERT_TRUE(Frame().Router().Execute(ID_EDIT_BOAT_PROPERTIES));
    // The order matters as well: the sheet is given the boat first and is shown afterwards.
    EXPECT_THAT(sheet->calls, ElementsAre("ShowProperties object - force", "SetShown 1"));
    EXPECT_EQ(sheet->shownObject, static_cast<CNavObject*>(&boat));

    Console()->updates.clear();
    Frame().resize(820, 610);
    Pump();
    ASSERT_FALSE(Console()->updates.empty());
    // The boat is converted to CNavObject* before it becomes void*. A pointer to a base part can
    // have another address than the whole object, and comparing void pointers would not adjust for
    // that.
    EXPECT_EQ(Console()->updates.back(), (std::pair<int, void*>{1000, static_cast<CNavObject*>(&boat)}));
}
