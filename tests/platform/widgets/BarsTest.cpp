// Toolbars from their tables, dockable bars and the dock-state record, the dock-area menu
// and context menus by resource id.
#include "platform/widgets/ContextMenu.h"
#include "platform/widgets/DockState.h"
#include "platform/widgets/Menus.h"
#include "platform/widgets/ToolBar.h"
#include "tests/support/GuiFixture.h"
#include "tests/support/GuiModalDriver.h"

#include <QAction>
#include <QDockWidget>
#include <QLabel>
#include <QMenu>
#include <QPointer>
#include <QToolButton>

using namespace helmora::test;

class Bars : public GuiFixture {
protected:
    // The three toolbars as the main frame makes them.
    void CreateToolBars(bool large = false)
    {
        m_system = Frame().CreateToolBar("System", 100, 59392, large);
        m_objects = Frame().CreateToolBar("Object Manipulation", 234, 59647, large);
        m_charts = Frame().CreateToolBar("Chart Manipulation", 235, 59646, large);
    }
    pf::ToolBar* m_system = nullptr;
    pf::ToolBar* m_objects = nullptr;
    pf::ToolBar* m_charts = nullptr;
};

TEST_F(Bars, ToolbarsCarryTheRoutersActionsInTableOrderWithTheirIdsAsNames)
{
    CreateToolBars();
    ASSERT_TRUE(m_system && m_objects && m_charts);
    struct Case {
        pf::ToolBar* bar;
        const char* name;
        int slotCount;
        int separators;
    };
    for (const Case& c : {Case{m_system, "59392", 3, 0}, Case{m_objects, "59647", 11, 1}, Case{m_charts, "59646", 13, 3}}) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.bar->objectName(), QString::fromLatin1(c.name));
        const QList<QAction*> actions = c.bar->actions();
        EXPECT_EQ(actions.size(), c.slotCount);
        EXPECT_EQ(std::count_if(actions.begin(), actions.end(), [](QAction* a) { return a->isSeparator(); }),
                  c.separators);
    }
    QAction* print = m_system->actions().at(0);
    EXPECT_EQ(print, Frame().Router().Action(57607)) << "the button is the command's one action";
    EXPECT_EQ(print->toolTip(), QStringLiteral("Print"));
    QAction* instant = m_objects->actions().at(0);
    EXPECT_EQ(instant->toolTip(), QStringLiteral("Instant Waypoint"));
    EXPECT_EQ(instant->statusTip(), QStringLiteral("Creates and activates a route from the boat to a single waypoint."));
    // The three stand in one row at the top.
    EXPECT_EQ(Frame().toolBarArea(m_charts), Qt::TopToolBarArea);
    EXPECT_FALSE(Frame().toolBarBreak(m_objects));
    EXPECT_FALSE(Frame().toolBarBreak(m_charts));
}

TEST_F(Bars, ButtonsAreSmallOrLargeWithTheMatchingPictures)
{
    CreateToolBars(false);
    auto* button = qobject_cast<QToolButton*>(m_charts->widgetForAction(m_charts->actions().at(0)));
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(button->size(), QSize(23, 22));
    EXPECT_EQ(m_charts->iconSize(), QSize(16, 15));
    EXPECT_EQ(button->icon().pixmap(QSize(16, 15)).size(), QSize(16, 15));
    m_charts->SetLarge(true);
    EXPECT_EQ(button->size(), QSize(39, 36));
    EXPECT_EQ(m_charts->iconSize(), QSize(32, 30));
    EXPECT_EQ(button->icon().pixmap(QSize(32, 30)).size(), QSize(32, 30));
    m_charts->SetLarge(false, QSize(24, 22));
    EXPECT_EQ(button->size(), QSize(24, 22));
    EXPECT_EQ(Frame().CreateToolBar("Missing", 999, 59000, false), nullptr);
}

TEST_F(Bars, TheDockStateRecordRestoresTheLayoutAndRefusesAnotherVersion)
{
    CreateToolBars();
    auto* pane = new QDockWidget("Boat", &Frame());
    pane->setWidget(new QLabel("12 15.000 N"));
    Frame().AddDockBar(pane, 1000, Qt::RightDockWidgetArea);
    EXPECT_EQ(pane->objectName(), QStringLiteral("1000"));
    Pump();
    const std::vector<std::uint8_t> record = pf::SaveDockState(Frame());
    ASSERT_GE(record.size(), 4u);
    EXPECT_EQ(record[0], pf::kDockStateVersion);

    Frame().addDockWidget(Qt::LeftDockWidgetArea, pane);
    m_objects->hide();
    Pump();
    ASSERT_EQ(Frame().dockWidgetArea(pane), Qt::LeftDockWidgetArea);
    EXPECT_EQ(pf::RestoreDockState(Frame(), record), pf::DockStateResult::Ok);
    Pump();
    EXPECT_EQ(Frame().dockWidgetArea(pane), Qt::RightDockWidgetArea);
    EXPECT_FALSE(m_objects->isHidden());

    std::vector<std::uint8_t> other = record;
    other[0] = 2;
    EXPECT_EQ(pf::RestoreDockState(Frame(), other), pf::DockStateResult::BadVersion);
    EXPECT_EQ(pf::RestoreDockState(Frame(), {1, 0, 0}), pf::DockStateResult::Corrupt);
    std::vector<std::uint8_t> garbage = {1, 0, 0, 0, 9, 9, 9, 9, 9};
    EXPECT_EQ(pf::RestoreDockState(Frame(), garbage), pf::DockStateResult::Corrupt);
}

namespace {

class ConsoleFrame : public pf::MdiFrame {
public:
    bool consoleShown = true;
    bool OnCmdMsg(std::uint32_t id, pf::CommandCall& call) override
    {
        if (id == 32842) {
            if (call.kind == pf::CommandCall::Kind::Update) {
                call.ui->Enable(true);
                call.ui->SetText(consoleShown ? "&Hide Console" : "&Show Console");
                return true;
            }
            if (call.kind == pf::CommandCall::Kind::Run)
                consoleShown = !consoleShown;
            return true;
        }
        return pf::MdiFrame::OnCmdMsg(id, call);
    }
    QMenu* DockAreaMenu() { return createPopupMenu(); }
};

} // namespace

TEST_F(Bars, TheDockAreaMenuIsMenu282RoutedThroughTheFrame)
{
    ConsoleFrame frame;
    frame.SetDockBarMenu(282);
    std::unique_ptr<QMenu> menu(frame.DockAreaMenu());
    ASSERT_NE(menu, nullptr);
    emit menu->aboutToShow();
    std::vector<std::string> items;
    for (QAction* a : menu->actions())
        items.push_back(a->text().toStdString());
    EXPECT_EQ(items, (std::vector<std::string>{"&Toolbars...", "&Console...", "&Hide Console"}));
    menu->actions().at(2)->trigger();
    EXPECT_FALSE(frame.consoleShown);
    emit menu->aboutToShow();
    EXPECT_EQ(menu->actions().at(2)->text(), QStringLiteral("&Show Console"));
}

TEST_F(Bars, AContextMenuIsEditedThenRunAndItsChoiceGoesToTheViewThatOpenedIt)
{
    StandInView* first = OpenChart("First");
    StandInView* second = OpenChart("Second");  // current
    int moved = 0;
    first->commands[32896] = [&] { ++moved; };   // Move Boat Here
    second->commands[32896] = [] { ADD_FAILURE() << "the current view got the other view's command"; };

    pf::ContextMenu menu(172);
    ASSERT_TRUE(menu.IsValid());
    EXPECT_EQ(menu.SubmenuAt(5), menu.Submenu("zoom"));
    EXPECT_EQ(menu.SubmenuAt(6), menu.Submenu("autoscroll"));
    menu.CheckItem(32809, true);
    menu.EnableItem(32810, false);
    EXPECT_TRUE(menu.RemoveItem(32964));
    EXPECT_EQ(menu.Item(32964), nullptr);
    QMenu* zoom = menu.Submenu("zoom");
    zoom->clear();
    pf::ContextMenu::AddCommand(zoom, 1460, "Full Size\t1:80000", true);
    pf::ContextMenu::AddCommand(zoom, 1461, "1/2\t1:160000");
    EXPECT_TRUE(menu.Item(32809)->isChecked());
    EXPECT_FALSE(menu.Item(32810)->isEnabled());

    ModalDriver driver;
    driver.Expect("172").Choose(32896);
    QPointer<StandInView> opener(first);
    const std::uint32_t chosen = menu.Run(QPoint(100, 100), Frame().Router(),
                                          [&] { return Frame().RouteFrom(opener.data()); });
    EXPECT_TRUE(driver.Verify());
    EXPECT_EQ(chosen, 32896u);
    EXPECT_EQ(moved, 1);

    // A submenu item, and an item removed together with the separator that follows it.
    pf::ContextMenu rb(212);
    const int before = int(rb.Menu()->actions().size());
    EXPECT_TRUE(rb.RemoveItem(32884, true));
    EXPECT_EQ(int(rb.Menu()->actions().size()), before - 2);
    first->commands[1461] = [&] { moved += 10; };
    pf::ContextMenu again(172);
    QMenu* zoom2 = again.Submenu("zoom");
    zoom2->clear();
    pf::ContextMenu::AddCommand(zoom2, 1461, "1/2\t1:160000");
    driver.Expect("172").Choose(1461);
    EXPECT_EQ(again.Run(QPoint(100, 100), Frame().Router(), [&] { return Frame().RouteFrom(opener.data()); }), 1461u);
    EXPECT_EQ(moved, 11);
}

TEST_F(Bars, ADismissedContextMenuRunsNothing)
{
    pf::ContextMenu menu(199);
    ModalDriver driver;
    driver.Expect("199").Close();
    EXPECT_EQ(menu.Run(QPoint(10, 10), Frame().Router(), [&] { return Frame().Route(); }), 0u);
    EXPECT_FALSE(pf::ContextMenu(999).IsValid());
}
