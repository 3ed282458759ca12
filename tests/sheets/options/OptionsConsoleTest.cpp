// The Console page: the pane list, Show Console, the border, the font buttons (at once,
// not undone by Cancel) and Default Configuration while the sheet runs.
#include "console/LatLonDockPane.h"
#include "console/TextDockPane.h"
#include "sheets/options/OptionsInfoPanel.h"
#include "tests/sheets/options/OptionsTestSupport.h"

#include <QDockWidget>
#include <QFontDialog>
#include <QMenu>
#include <QPushButton>
#include <QTest>

using namespace helmora::test;

namespace {

// Presses and releases the left button in the middle of the item's check square. Both events are
// sent to the viewport, since BoxRect is in its coordinates.
void ToggleItem(CCheckedListBox& list, int index)
{
    list.scrollToItem(list.item(index));
    // The squares are placed when drawn.
    EXPECT_TRUE(QTest::qWaitForWindowExposed(list.window()));
    list.viewport()->repaint();
    QApplication::processEvents();
    const pf::Rect box = list.BoxRect(index);
    // An empty square would put the click near the corner of the list, on no item or the wrong
    // one, so the helper stops before pressing.
    ASSERT_FALSE(box.IsRectEmpty()) << index;
    const QPoint at((box.left + box.right) / 2, (box.top + box.bottom) / 2);
    QTest::mousePress(list.viewport(), Qt::LeftButton, {}, at);
    QTest::mouseRelease(list.viewport(), Qt::LeftButton, {}, at);
}

} // namespace

class OptionsConsole : public OptionsFixture {
protected:
    // One flag for each pane in the order of AllPanes, which is also the order of the page's list,
    // so an index serves both. isHidden tells whether the pane itself was hidden, whatever the
    // state of the window round it.
    std::vector<bool> Shown()
    {
        std::vector<bool> shown;
        for (CConsolePane* pane : Console().AllPanes())
            shown.push_back(!pane->isHidden());
        return shown;
    }
};

TEST_F(OptionsConsole, TheListNamesThePanesCheckedByWhatShows)
{
    // Taken before the sheet opens, as the state the checks are compared with.
    const std::vector<bool> before = Shown();
    RunSheet([&](CPSOptions& sheet) {
        sheet.SetActivePage(sheet.consolePage.get());
        CPPOptionsInfoPanel& page = *sheet.consolePage;
        CCheckedListBox* list = page.List();
        ASSERT_NE(list, nullptr);
        ASSERT_EQ(list->count(), kConsolePaneCount);
        EXPECT_EQ(list->Texts()[kPaneSog], Console().TextPane(kPaneSog)->Title());
        EXPECT_EQ(list->Texts()[20], Console().LatLonPane(kPaneBoat)->Title());
        EXPECT_EQ(list->Texts()[23], "Clock");
        EXPECT_EQ(list->Texts()[24], "Count Down Timer");
        // vector<bool> hands out a proxy, so the element is turned into a plain bool for the
        // comparison.
        for (int i = 0; i < kConsolePaneCount; ++i)
            EXPECT_EQ(list->GetCheck(i) != 0, bool(before[std::size_t(i)])) << i;
        EXPECT_TRUE(page.IsChecked(CPPOptionsInfoPanel::kIdShowConsole));
        EXPECT_TRUE(page.IsChecked(CPPOptionsInfoPanel::kIdSunken));
        EXPECT_FALSE(page.IsModified());
        // Sunken is already chosen, so clicking it again is no change; only the move to Flat marks
        // the page.
        Click(page, CPPOptionsInfoPanel::kIdSunken);
        EXPECT_FALSE(page.IsModified());
        Click(page, CPPOptionsInfoPanel::kIdFlat);
        EXPECT_TRUE(page.IsModified());
    });
    // The style is held in two places, the console and the pane class, and OK must bring both to
    // Flat.
    EXPECT_EQ(Console().BorderStyle(), BORDER_FLAT);
    EXPECT_EQ(CConsolePane::BorderStyle(), BORDER_FLAT);
}

TEST_F(OptionsConsole, HidingTheConsoleKeepsEachFlagAndShowingItAgainGivesTheSamePanes)
{
    const std::vector<bool> before = Shown();
    // The toggle below is meant to switch SOG off; were it hidden at the start, the same click
    // would switch it on.
    ASSERT_TRUE(before[kPaneSog]);
    RunSheet([&](CPSOptions& sheet) {
        sheet.SetActivePage(sheet.consolePage.get());
        CPPOptionsInfoPanel& page = *sheet.consolePage;
        // The SOG pane off, then the whole console off.
        ToggleItem(*page.List(), kPaneSog);
        EXPECT_TRUE(page.IsModified());
        Click(page, CPPOptionsInfoPanel::kIdShowConsole);
        sheet.Button(pf::PropertySheet::kIdApply)->click();
        // With the console off each pane is hidden, whatever its own flag says.
        for (bool shown : Shown())
            EXPECT_FALSE(shown);
        EXPECT_FALSE(Console().ConsoleShown());
        // m_visible is the pane's own choice, apart from what is on screen: SOG was unchecked and
        // is false, while COG keeps its earlier value although it is hidden now.
        EXPECT_FALSE(Console().TextPane(kPaneSog)->m_visible);
        EXPECT_EQ(Console().TextPane(kPaneCog)->m_visible, bool(before[kPaneCog]));
        Click(page, CPPOptionsInfoPanel::kIdShowConsole);
        sheet.Button(pf::PropertySheet::kIdApply)->click();
    });
    // What comes back is the starting set without SOG: the pane's uncheck outlives the hiding of
    // the whole console.
    std::vector<bool> expected = before;
    expected[kPaneSog] = false;
    EXPECT_EQ(Shown(), expected);
    EXPECT_TRUE(Console().ConsoleShown());

    // Hidden by the sheet, the console comes back by Toggle Console with the same panes.
    RunSheet([&](CPSOptions& sheet) {
        sheet.SetActivePage(sheet.consolePage.get());
        Click(*sheet.consolePage, CPPOptionsInfoPanel::kIdShowConsole);
    });
    for (bool shown : Shown())
        EXPECT_FALSE(shown);
    // The frame's command takes the other way in and must restore from the same flags, so SOG
    // stays hidden here too.
    frame->OnToggleConsole();
    EXPECT_EQ(Shown(), expected);
}

TEST_F(OptionsConsole, FontButtonsChangeEveryPaneAtOnceSurviveCancelAndStoreTheHeightPositive)
{
    RunSheet([&](CPSOptions& sheet) {
        sheet.SetActivePage(sheet.consolePage.get());
        // A second driver for the dialog opened from within the sheet; it is set up before the
        // click, which blocks until that dialog closes.
        ModalDriver inner;
        inner.Expect("FontDialog").Do([](QWidget* dialog) {
            // The driven window wraps the QFontDialog as a child, so the font is set on the child
            // and the outer dialog is the one accepted.
            auto* chooser = dialog->findChild<QFontDialog*>();
            ASSERT_NE(chooser, nullptr);
            QFont font(QStringLiteral("Liberation Sans"));
            font.setPointSize(18);
            chooser->setCurrentFont(font);
            qobject_cast<QDialog*>(dialog)->accept();
        });
        Click(*sheet.consolePage, CPPOptionsInfoPanel::kIdValueFont);
        EXPECT_TRUE(inner.Verify());
        // Checked while the sheet is still open and without Apply: the button alone changes the
        // shared font and each text pane.
        EXPECT_GT(valueFont.font.height, 0);
        for (int i = 0; i < kTextPaneCount; ++i)
            EXPECT_EQ(Console().TextPane(i)->m_valueItem.m_logFont.height, valueFont.font.height) << i;
    }, 2);
    // Cancel did not undo it.
    EXPECT_GT(valueFont.font.height, 0);
    // The sheet was closed with button 2, Cancel, and the pane still has the new height.
    EXPECT_EQ(Console().TextPane(kPaneCog)->m_valueItem.m_logFont.height, valueFont.font.height);
}

TEST_F(OptionsConsole, DefaultConfigurationReplacesTheConsoleWhileTheSheetRuns)
{
    // A layout of the user's own: the SOG pane hidden.
    Console().TextPane(kPaneSog)->m_visible = false;
    // Flag and widget are set together, so the page, whose checks follow what shows, starts with
    // SOG unchecked.
    Console().TextPane(kPaneSog)->ShowPane(false);
    // Kept only to be compared: the console is replaced below, so this pointer must not be
    // followed afterwards.
    const IConsoleManager* old = frame->Console();
    RunSheet([&](CPSOptions& sheet) {
        sheet.SetActivePage(sheet.consolePage.get());
        CPPOptionsInfoPanel& page = *sheet.consolePage;
        EXPECT_EQ(page.List()->GetCheck(kPaneSog), 0);
        // Unchecked first, so that the check found after Default Configuration shows the page was
        // refilled from the new console.
        Click(page, CPPOptionsInfoPanel::kIdShowConsole);
        Click(page, CPPOptionsInfoPanel::kIdDefaultConfiguration);
        EXPECT_NE(frame->Console(), old);
        EXPECT_TRUE(page.IsChecked(CPPOptionsInfoPanel::kIdShowConsole));
        EXPECT_EQ(page.List()->GetCheck(kPaneSog), 1);
        EXPECT_EQ(page.List()->count(), kConsolePaneCount);
        // The old console is gone, so the sheet no longer offers Cancel once the default has been
        // set.
        EXPECT_FALSE(sheet.Button(2)->isEnabled());
        // The new console hears the broadcast.
        BroadcastUpdateHint(nullptr, HINT_REFRESH_ALL, nullptr);
        // Apply works on the new panes.
        ToggleItem(*page.List(), kPaneCog);
        // Must reach the panes of the new console; COG was shown there and is hidden by this
        // Apply.
        sheet.Button(pf::PropertySheet::kIdApply)->click();
        EXPECT_TRUE(Console().TextPane(kPaneCog)->isHidden());
    });
    // SOG is back after OK too, so closing the sheet did not bring back the hidden state from
    // before.
    EXPECT_FALSE(Console().TextPane(kPaneSog)->isHidden());
    EXPECT_EQ(Console().AllPanes().size(), std::size_t(kConsolePaneCount));
}

TEST_F(OptionsConsole, ConsoleFromTheConsoleMenuOpensTheSheetOnConsole)
{
    // A bare menu is enough: the frame gets it with the object name "console" and notes that the
    // options should open on that page.
    QMenu menu;
    menu.setObjectName(QStringLiteral("console"));
    frame->OnInitMenuPopup(&menu);
    EXPECT_TRUE(frame->m_optionsOnConsolePage);
    RunSheet([&](CPSOptions& sheet) { EXPECT_EQ(sheet.GetActivePage(), sheet.consolePage.get()); }, 2);
    // The note serves one opening. It is cleared by then, so the next sheet starts on the devices
    // page again.
    EXPECT_FALSE(frame->m_optionsOnConsolePage);
    RunSheet([&](CPSOptions& sheet) { EXPECT_EQ(sheet.GetActivePage(), sheet.devicesPage.get()); }, 2);
}
