// Closing the main frame: the state file is written under the progress dialog while every
// chart window is open, then the documents close and the placements reach the settings
// file.
#include "tests/app/frame/ModelFrameFixture.h"

#include "app/CorvexApp.h"
#include "app/dialogs/ProgressDlg.h"
#include "model/core/AppSettings.h"

#include <string>
#include <string_view>
#include <vector>

#include <QWidget>

namespace helmora::test {
namespace {

using CloseTest = ModelFrameTest;

TEST_F(CloseTest, SavesUnderTheProgressDialogThenStoresThePlacements)
{
    struct Case {
        const char* name;
        int left, top;  // the main window's position
        bool sheetShown;
        const char* sheetPrefix;
    };
    const Case cases[] = {
        {"a main window at the left edge, the sheet shown", 0, 40, true, "5,"},
        {"a main window partly off the screen, the sheet hidden", -30, 20, false, "0,"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Closing destroys the frame, so each row needs a new one. The framework has already run
        // SetUp before the first row, hence TearDown comes first, and its own final TearDown pairs
        // with the last SetUp here.
        TearDown();
        SetUp();
        ASSERT_NE(OpenChart("A"), nullptr);
        ASSERT_NE(OpenChart("B"), nullptr);
        // The window's own rectangle (without a frame) at the place the row asks.
        for (int i = 0; i < 3 && Frame().geometry().topLeft() != QPoint(c.left, c.top); ++i) {
            // geometry() leaves out the window manager's frame while pos() includes it, so the
            // difference is the width of the left and top borders.
            const QPoint off = Frame().geometry().topLeft() - Frame().pos();
            Frame().setGeometry(c.left, c.top, 900, 600);
            // The first pass trusts setGeometry. Later passes move the outer frame back by the
            // borders: with borders of 4 and 24, a target of (0, 40) needs a move to (-4, 16).
            if (i > 0)
                Frame().move(c.left - off.x(), c.top - off.y());
            Pump();
        }
        QWidget* sheet = Sheet()->Window();
        ASSERT_NE(sheet, nullptr);
        Sheet()->SetShown(c.sheetShown);
        sheet->setGeometry(100, 120, 280, 320);
        Pump();
        // Both rectangles are read after pumping, so the expected texts follow the places the
        // windows really took.
        const QRect main = Frame().geometry();
        const QRect sheetRect = sheet->geometry();

        std::vector<std::string> steps;
        std::size_t documentsAtSave = 0;
        CProgressDlg* progress = nullptr;
        // The starting values of -1 cannot match what is expected, so a callback that captured
        // nothing makes the checks fail.
        int rangeHigh = -1, step = -1, refreshEvery = -1;
        double secondsPerItem = -1;
        std::string itemsLeft, message;
        // Runs inside close(), at the moment of the save. The values are copied out of the
        // progress dialog here because m_pProgressDlg is null again once the close has finished,
        // and the saved pointer is afterwards only compared with null.
        theApp.m_trace = [&](std::string_view s) {
            steps.emplace_back(s);
            if (s != "SaveState")
                return;
            documentsAtSave = m_documents.size();
            progress = dynamic_cast<CProgressDlg*>(g_pNavObjects->m_pProgressDlg);
            if (!progress)
                return;
            rangeHigh = progress->m_rangeHigh;
            step = progress->m_step;
            refreshEvery = progress->m_refreshEvery;
            secondsPerItem = progress->m_secondsPerItem;
            itemsLeft = progress->GetItemText(CProgressDlg::kIdItemsLeft);
            message = progress->GetItemText(CProgressDlg::kIdMessage);
        };
        EXPECT_TRUE(Frame().close());
        // The callback refers to locals of this row, so it is removed before they go out of scope.
        theApp.m_trace = nullptr;

        EXPECT_EQ(steps, std::vector<std::string>{"SaveState"});
        EXPECT_EQ(documentsAtSave, 2u);
        ASSERT_NE(progress, nullptr);
        // Counted after the close and compared with the range set during the save, so the closing
        // itself must not change the number of objects.
        const int objects = int(g_pNavObjects->ObjectCount());
        EXPECT_GE(objects, 1);  // the boat
        EXPECT_EQ(rangeHigh, objects);
        EXPECT_EQ(step, 1);
        EXPECT_EQ(refreshEvery, 10);
        EXPECT_DOUBLE_EQ(secondsPerItem, 0.25);
        EXPECT_EQ(itemsLeft, std::to_string(objects));
        EXPECT_EQ(message, "Saving Information to Database");
        EXPECT_EQ(g_pNavObjects->m_pProgressDlg, nullptr);
        EXPECT_EQ(m_documents.size(), 0u);
        EXPECT_TRUE(Frame().WindowDestroyed());
        EXPECT_FALSE(Frame().Timers().IsRunning(kMainTimerId));
        EXPECT_EQ(Frame().PropertySheetFrame(), nullptr);

        // The file as the next start reads it.
        CAppSettings stored(IniPath());
        ASSERT_TRUE(stored.Load());
        const std::string window = stored.Value(AppSetting::WindowPosition);
        // Right and bottom are x + width and y + height. QRect::right() would be one less: a
        // window at 0 that is 900 wide is stored with 900, not 899.
        EXPECT_EQ(window, "1," + std::to_string(main.x()) + "," + std::to_string(main.y()) + "," +
                              std::to_string(main.x() + main.width()) + "," +
                              std::to_string(main.y() + main.height()));
        // Searching backwards from position 0 tests for a prefix. The check above follows wherever
        // the window went, so this one makes sure that the row's left edge was reached, as in
        // "1,-30,".
        EXPECT_EQ(window.rfind("1," + std::to_string(c.left) + ",", 0), 0u) << window;
        // The first number differs with the sheet's state, 5 when shown and 0 when hidden. A shown
        // sheet that landed as asked is stored as "5,100,120,380,440".
        EXPECT_EQ(stored.Value(AppSetting::PropertySheetPosition),
                  c.sheetPrefix + std::to_string(sheetRect.x()) + "," + std::to_string(sheetRect.y()) + "," +
                      std::to_string(sheetRect.x() + sheetRect.width()) + "," +
                      std::to_string(sheetRect.y() + sheetRect.height()));
        // What the frame stores, it reads back at the next start.
        const SheetPosition back = ParseSheetPosition(stored.Value(AppSetting::PropertySheetPosition));
        EXPECT_EQ(back.shownAtExit != 0, c.sheetShown);
        EXPECT_EQ(back.rect, (pf::Rect{sheetRect.x(), sheetRect.y(), sheetRect.x() + sheetRect.width(),
                                       sheetRect.y() + sheetRect.height()}));
    }
}

// A second close after the first (a repeated Alt+F4) saves nothing again.
TEST_F(CloseTest, SecondCloseDoesNothing)
{
    int saves = 0;
    // The comparison adds 1 for a save and 0 for other steps.
    theApp.m_trace = [&](std::string_view s) { saves += s == "SaveState"; };
    EXPECT_TRUE(Frame().close());
    // Shown again so that the second close meets a visible window, which makes it a real close
    // request.
    Frame().show();
    EXPECT_TRUE(Frame().close());
    theApp.m_trace = nullptr;
    EXPECT_EQ(saves, 1);
    EXPECT_FALSE(Frame().DestroyWindow());
}

} // namespace
} // namespace helmora::test
