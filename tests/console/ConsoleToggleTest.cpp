// Toggle Console Display over the real console: each pane's visibility is kept in the pane,
// so a console hidden when the program closed comes back by the same command after the next
// start (the state file's console block carries it).
#include "tests/console/ConsoleFixture.h"

#include "console/ClockDockPane.h"

#include <vector>

using namespace helmora::test;

namespace {

class ConsoleToggle : public ConsoleManagerTest {
protected:
    std::vector<bool> Shown()
    {
        std::vector<bool> shown;
        for (QDockWidget* pane : Console().Panes())
            shown.push_back(!pane->isHidden());
        return shown;
    }
    // The content's size of each floating pane that shows (where they float is the window
    // manager's: the end-to-end test looks at it).
    std::vector<QSize> FloatingSizes()
    {
        std::vector<QSize> sizes;
        for (CConsolePane* pane : Console().AllPanes())
            if (!pane->isHidden() && pane->IsFloating())
                sizes.push_back(pane->ShownSize());
        return sizes;
    }
    // The same once they no longer change: a pane shown fits its content in steps (its
    // frame, then its font), which a loaded machine spreads over more than a moment.
    std::vector<QSize> SettledFloatingSizes()
    {
        std::vector<QSize> sizes = FloatingSizes();
        for (int i = 0; i < 50; ++i) {
            Pump(200);
            const std::vector<QSize> now = FloatingSizes();
            if (now == sizes)
                break;
            sizes = now;
        }
        return sizes;
    }

    // A new frame and console in their default layout, given the console block: the
    // state file read at the next start.
    void Restart(const std::vector<std::uint8_t>& block)
    {
        m_frame.reset();
        Pump();
        MakeFrame();
        Load(block);
        Pump(20);
    }
};

TEST_F(ConsoleToggle, AConsoleHiddenAtCloseIsShownAgainAfterTheNextStart)
{
    // Not the default: the depth pane and the clock float shown, Rng is taken off the column.
    Show(Console().TextPane(kPaneDpt));
    Show(Console().ClockPane());
    Console().TextPane(kPaneRng)->OnHidePanel();
    const std::vector<QSize> floating = SettledFloatingSizes();
    const std::vector<bool> wanted = Shown();
    ASSERT_EQ(floating.size(), 2u);
    ASSERT_TRUE(wanted[kPaneDpt]);
    ASSERT_FALSE(wanted[kPaneRng]);
    ASSERT_TRUE(wanted[kPaneSog]);

    m_frame->OnToggleConsole();
    Pump(20);
    EXPECT_FALSE(Console().ConsoleShown());
    EXPECT_EQ(Shown(), std::vector<bool>(wanted.size(), false));

    // Closed with the console hidden, started again.
    Restart(Block());
    EXPECT_FALSE(Console().ConsoleShown());
    EXPECT_EQ(Shown(), std::vector<bool>(wanted.size(), false)) << "hidden as it was left";

    m_frame->OnToggleConsole();
    Pump(20);
    EXPECT_TRUE(Console().ConsoleShown());
    EXPECT_EQ(Shown(), wanted);
    EXPECT_EQ(SettledFloatingSizes(), floating) << "as large as they were (no refit of their fonts)";
    EXPECT_TRUE(Console().TextPane(kPaneDpt)->IsFloating());
    EXPECT_FALSE(Console().TextPane(kPaneSog)->IsFloating());

    // And hidden and shown once more in this run.
    m_frame->OnToggleConsole();
    m_frame->OnToggleConsole();
    Pump(20);
    EXPECT_EQ(Shown(), wanted);
}

} // namespace
