// Toggle Console Display and the menu of the dock and toolbar areas.
#include "tests/app/frame/MainFrameFixture.h"

#include "platform/core/Archive.h"
#include "platform/widgets/Menus.h"

#include <set>

#include <QAction>
#include <QDockWidget>
#include <QMenu>
#include <QMenuBar>

using namespace helmora::test;

namespace {

// A console of `count` panes; those in `hidden` are hidden after the layout.
class PanesConsole : public StandInConsole {
public:
    // `hidden` holds pane indexes counted from 0. Each must be below `count`, because
    // SetDefaultLayout uses them to index Panes() without a range check.
    PanesConsole(int count, std::set<int> hidden) : m_count(count), m_hidden(std::move(hidden)) {}
    // The toolbars come first and take the ids 59647 and 59646, so the panes go on downwards from
    // 59645: pane 0 gets 59645 and pane 8 gets 59637. `next` is only the counter CreateToolBars
    // asks for; the panes do not use what it leaves there.
    bool CreatePanes(CMainFrame& frame) override
    {
        int next = 0;
        frame.CreateToolBars(next);
        for (int i = 0; i < m_count; ++i) {
            auto* pane = new QDockWidget(QStringLiteral("Pane %1").arg(i), &frame);
            frame.AddDockBar(pane, 59645 - std::uint32_t(i), Qt::RightDockWidgetArea);
            m_panes.emplace_back(pane);
        }
        return true;
    }
    void SetDefaultLayout(CMainFrame& frame) override
    {
        StandInConsole::SetDefaultLayout(frame);
        for (int i : m_hidden)
            Panes()[std::size_t(i)]->hide();
    }

private:
    int m_count;
    std::set<int> m_hidden;
};

// Reads isHidden() and not isVisible(), since a pane in a window that is not on screen is never
// visible. This way the answer tells of the pane's own state and holds with or without a shown
// frame.
std::vector<bool> Shown(const std::vector<QDockWidget*>& panes)
{
    std::vector<bool> shown;
    for (QDockWidget* p : panes)
        shown.push_back(!p->isHidden());
    return shown;
}

// `hidden` goes to PanesConsole as it is. `indicatorAgain` is the expected result: whether
// bringing the console back sends the fix state to the indicator once more.
struct ToggleCase {
    const char* name;
    int count;
    std::set<int> hidden;
    bool indicatorAgain;  // text pane 8 visible
};

} // namespace

// Runs the command twice in each case, first to hide and then to show, and compares the panes with
// a snapshot taken before the first run.
TEST_F(MainFrameTest, ToggleConsoleHidesEveryPaneAndShowsAgainOnlyThoseThatWereShown)
{
    const std::vector<ToggleCase> cases{
        {"three panes, one hidden", 3, {1}, false},
        {"indicator shown", 9, {1}, true},
        {"indicator hidden", 9, {8}, false},
    };
    for (const ToggleCase& c : cases) {
        SCOPED_TRACE(c.name);
        ShellLinks links;
        // The factory has to be in place before Build(), which makes the console through it. It
        // captures the case by reference; `cases` lives to the end of the test, longer than the
        // frame built here.
        links.makeConsoleManager = [&c] { return std::make_unique<PanesConsole>(c.count, c.hidden); };
        SetShellLinks(links);
        Build();
        const std::vector<QDockWidget*> panes = Console()->Panes();
        ASSERT_EQ(int(panes.size()), c.count);
        // The state to come back to. In the first case pane 1 is hidden here and has to be hidden
        // again at the end, not shown along with the rest.
        const std::vector<bool> before = Shown(panes);
        EXPECT_EQ(Frame().Router().Query(ID_WINDOW_TOGGLE_CONSOLE).Enabled(), true);

        // Drops what start-up recorded, so the checks below count only what the two toggles send.
        Console()->updates.clear();
        Console()->indicatorStates.clear();
        ASSERT_TRUE(Frame().Router().Execute(ID_WINDOW_TOGGLE_CONSOLE));
        EXPECT_FALSE(Console()->ConsoleShown());
        EXPECT_EQ(Shown(panes), std::vector<bool>(panes.size(), false));
        EXPECT_TRUE(Console()->updates.empty());
        // The command stays enabled with the console hidden, since it is also the way to bring the
        // console back.
        EXPECT_EQ(Frame().Router().Query(ID_WINDOW_TOGGLE_CONSOLE).Enabled(), true);

        ASSERT_TRUE(Frame().Router().Execute(ID_WINDOW_TOGGLE_CONSOLE));
        EXPECT_TRUE(Console()->ConsoleShown());
        EXPECT_EQ(Shown(panes), before);
        // Hiding sent nothing, so this single entry belongs to the showing.
        ASSERT_EQ(Console()->updates.size(), 1u);
        EXPECT_EQ(Console()->updates[0], (std::pair<int, void*>{1000, nullptr}));
        // The fix state is sent only if pane 8 is shown again. With three panes there is no pane
        // 8, and with {8} hidden it stays hidden, so both expect an empty list; with nine panes
        // and {1} hidden it is sent once.
        EXPECT_EQ(Console()->indicatorStates,
                  c.indicatorAgain ? std::vector<int>{kFixNoGps} : std::vector<int>{});
        // The frame goes before the next pass builds one with another console.
        m_frame.reset();
    }
}

TEST_F(MainFrameTest, DockBarMenuOffersToolbarsConsoleAndHideOrShowConsole)
{
    Build();
    // Opens a fresh popup and returns its ids and texts. The menu is never put on screen, so
    // aboutToShow is emitted by hand, and the items are read after it to include whatever its
    // handlers change. The flag is cleared first, so `options` tells of this opening alone. The
    // caller owns the menu createPopupMenu returns, hence the unique_ptr.
    auto texts = [this](bool& options) {
        std::unique_ptr<QMenu> menu(Frame().createPopupMenu());
        EXPECT_NE(menu, nullptr);
        Frame().m_optionsOnConsolePage = false;
        Q_EMIT menu->aboutToShow();
        options = Frame().m_optionsOnConsolePage;
        std::vector<std::pair<std::uint32_t, std::string>> items;
        for (QAction* a : menu->actions())
            items.emplace_back(pf::MenuCommandId(a), a->text().toStdString());
        return items;
    };
    using Items = std::vector<std::pair<std::uint32_t, std::string>>;
    bool options = false;
    EXPECT_EQ(texts(options),
              (Items{{32846, "&Toolbars..."}, {32785, "&Console..."}, {32842, "&Hide Console"}}));
    EXPECT_TRUE(options);
    // The same command id, 32842, now has to read "Show": the text follows the console's state at
    // the time the popup is made.
    Frame().OnToggleConsole();
    EXPECT_EQ(texts(options),
              (Items{{32846, "&Toolbars..."}, {32785, "&Console..."}, {32842, "&Show Console"}}));
    // The Window menu keeps its own text for the same command.
    QMenu* window = nullptr;
    for (QAction* a : Frame().menuBar()->actions())
        if (a->menu() && a->menu()->objectName() == QLatin1String("window"))
            window = a->menu();
    ASSERT_NE(window, nullptr);
    Q_EMIT window->aboutToShow();
    for (QAction* a : window->actions()) {
        if (pf::MenuCommandId(a) == ID_WINDOW_TOGGLE_CONSOLE) {
            EXPECT_EQ(a->text(), QStringLiteral("&Toggle Console Display"));
        }
    }
}

TEST_F(MainFrameTest, StandInConsoleBlockKeepsShownFlagAndLayout)
{
    Build();
    Console()->SetConsoleShown(false);
    std::vector<std::uint8_t> bytes;
    {
        // An archive over a vector's address writes, one over a span reads. It is closed before
        // `bytes` is examined, so that everything written is in there.
        pf::Archive ar(&bytes);
        Console()->Serialize(ar);
        ar.Close();
    }
    // Twelve bytes come ahead of the layout: three 32-bit numbers for the border style, the shown
    // flag and the layout's length.
    ASSERT_GE(bytes.size(), 12u);
    EXPECT_EQ(bytes[0], 1);  // border style 1, little-endian
    EXPECT_EQ(bytes[4], 0);  // not shown
    const std::uint32_t n = bytes[8] | bytes[9] << 8 | bytes[10] << 16 | std::uint32_t(bytes[11]) << 24;
    // The layout fills the rest of the block exactly, with nothing after it.
    EXPECT_EQ(n + 12, bytes.size());

    QDockWidget* pane = Console()->Panes().at(0);
    // Both things the block holds are now changed, the pane's area here and the shown flag below,
    // so only reading the block can bring them back.
    Frame().addDockWidget(Qt::LeftDockWidgetArea, pane);
    ASSERT_EQ(Frame().dockWidgetArea(pane), Qt::LeftDockWidgetArea);
    Console()->SetConsoleShown(true);
    {
        const std::span<const std::uint8_t> in(bytes);
        pf::Archive ar(in);
        Console()->Serialize(ar);
    }
    EXPECT_FALSE(Console()->ConsoleShown());
    EXPECT_EQ(Frame().dockWidgetArea(pane), Qt::RightDockWidgetArea) << "the layout comes back";

    // A damaged layout record is skipped: the panes stay where they are.
    std::vector<std::uint8_t> damaged(bytes.begin(), bytes.begin() + 12 + 6);
    // The length is set to the six layout bytes that were kept, so the block itself is consistent
    // and only the layout inside it is cut short.
    damaged[8] = 6;
    damaged[9] = damaged[10] = damaged[11] = 0;
    Frame().addDockWidget(Qt::LeftDockWidgetArea, pane);
    {
        const std::span<const std::uint8_t> in(damaged);
        pf::Archive ar(in);
        Console()->Serialize(ar);
    }
    EXPECT_EQ(Frame().dockWidgetArea(pane), Qt::LeftDockWidgetArea);
}
