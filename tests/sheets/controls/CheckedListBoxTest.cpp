// CCheckedListBox: press states by mouse and Space, owners told, Page Down, measuring and
// cutting long items, and the square's pixels.
#include "platform/gui/Font.h"
#include "platform/gui/Palette.h"
#include "platform/gui/TextLayout.h"
#include "sheets/controls/CheckedListBox.h"
#include "tests/support/GuiFixture.h"
#include "tests/support/GuiPixels.h"

#include <QApplication>
#include <QMouseEvent>
#include <QScrollBar>
#include <QTest>

using namespace helmora::test;

namespace {

// One pass of the event queue can post further events, such as layout requests and repaints, so
// three passes are run before a test looks at the result.
void Settle()
{
    for (int i = 0; i < 3; ++i)
        QApplication::processEvents();
}

// Tests take line heights and text widths from this font's own metrics, not from the 13, so the
// expected values follow the font that is really loaded.
pf::Font ListFont()
{
    pf::LogFont lf;
    lf.height = -13;
    lf.faceName = "Liberation Sans";
    return pf::Font::Create(lf);
}

// Both owners write to one shared log, so a test sees the order of the calls as well as their
// number. The log must outlive the owners, which keep a bare pointer to it.
struct Owner : ICheckedListOwner {
    Owner(std::vector<std::string>* log, std::string name) : m_log(log), m_name(std::move(name)) {}
    void OnListCheckChanged() override { m_log->push_back(m_name); }
    std::vector<std::string>* m_log;
    std::string m_name;
};

// Right and bottom lie one past the last pixel, and the halves are rounded down: a square from 4
// to 17 gives 10.
QPoint Centre(const pf::Rect& r)
{
    return QPoint((r.left + r.right) / 2, (r.top + r.bottom) / 2);
}

// The event goes straight to the widget, and its handler has finished when this returns, so a test
// can check the press state on the next line. A move names no button as its cause; the buttons
// still down are passed in held, which is why a release passes none.
void SendMouse(QWidget* w, QEvent::Type type, QPoint p, Qt::MouseButtons held)
{
    const Qt::MouseButton button = type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
    QMouseEvent event(type, QPointF(p), QPointF(w->mapToGlobal(p)), button, held, Qt::NoModifier);
    QApplication::sendEvent(w, &event);
}

// Words(3) gives "word0 word1 word2". The digit starts again after nine, which keeps each word
// five characters long however many are asked for.
std::string Words(int count)
{
    std::string text;
    for (int i = 0; i < count; ++i)
        text += (i ? " " : "") + std::string("word") + std::to_string(i % 10);
    return text;
}

} // namespace

class CheckedListBoxes : public GuiFixture {
protected:
    void SetUp() override
    {
        GuiFixture::SetUp();
        m_window = std::make_unique<QWidget>();
        m_window->resize(400, 400);
        m_list = new CCheckedListBox(m_window.get());
        QPalette palette = m_list->palette();
        // Fixed colours make the pixel counts independent of the desktop's theme.
        palette.setColor(QPalette::Base, Qt::white);
        palette.setColor(QPalette::Text, Qt::black);
        m_list->setPalette(palette);
        m_list->SetListFont(ListFont());
        m_list->setGeometry(0, 0, 150, 200);
        // The list holds plain pointers to these two, which are members of the fixture and so
        // outlast the list deleted in TearDown.
        m_list->m_consolePage = &m_console;
        m_list->m_devicesPage = &m_devices;
        // One line of text is the unit in which the tests below express item heights, square sizes
        // and list heights.
        h = ListFont().Metrics().height;
    }
    void TearDown() override
    {
        // Deleting the window deletes the list, its child, while the owners and the log still
        // exist. m_list dangles from here on.
        m_window.reset();
        GuiFixture::TearDown();
    }
    // Adds to what the list already holds, with the odd items checked: 0 clear, 1 checked, 2
    // clear. Fill(0) adds nothing and just shows, focuses and paints a list that the test filled
    // itself.
    void Fill(int n, const std::string& prefix = "Port ")
    {
        for (int i = 0; i < n; ++i)
            m_list->AddItem(prefix + std::to_string(i), i % 2 == 1);
        m_window->show();
        QApplication::setActiveWindow(m_window.get());
        m_list->setFocus();
        Settle();
        // The squares' rectangles are empty until an item has been drawn, so a paint is forced
        // before a test asks for BoxRect.
        m_list->viewport()->repaint();
        Settle();
    }
    QWidget* Viewport() { return m_list->viewport(); }

    std::vector<std::string> m_log;
    Owner m_console{&m_log, "console"};
    Owner m_devices{&m_log, "devices"};
    std::unique_ptr<QWidget> m_window;
    CCheckedListBox* m_list = nullptr;
    int h = 0;
};

TEST_F(CheckedListBoxes, ItemsAreStoredWithTheirChecksAndResetLeavesNothing)
{
    // An empty text is kept as a single space, as the comparison below shows.
    m_list->AddItem("", true);
    m_list->AddItem("COM1", false);
    EXPECT_EQ(m_list->Texts(), (std::vector<std::string>{" ", "COM1"}));
    EXPECT_EQ(m_list->GetCheck(0), 1);
    EXPECT_EQ(m_list->GetCheck(1), 0);
    // An index past the end answers as unchecked instead of failing.
    EXPECT_EQ(m_list->GetCheck(7), 0);
    // The item is unchecked, yet its user data is 1: the role holds the item's index and not its
    // check.
    EXPECT_EQ(m_list->item(1)->data(Qt::UserRole).toInt(), 1);
    EXPECT_TRUE(m_list->BoxRect(0).IsRectEmpty());  // empty until drawn
    m_list->ResetContent();
    EXPECT_EQ(m_list->count(), 0);
    EXPECT_TRUE(m_list->Texts().empty());
    // Item 0 was checked before the reset, so a 0 here shows that the checks went along with the
    // texts.
    EXPECT_EQ(m_list->GetCheck(0), 0);
    m_list->AddItem("again", false);
    EXPECT_EQ(m_list->count(), 1);
}

TEST_F(CheckedListBoxes, ThePressStatesOfTheMouse)
{
    // Each step sends one event and, except for the releases, checks the press state straight
    // after it.
    enum Step { Press, Off, Back, Release, ReleaseOff, DoubleClick };
    struct Case {
        const char* name;
        std::vector<Step> steps;
        int check;  // of item 2 (unchecked at the start) afterwards
        // Counted per release and not per change: letting go off the square leaves the check as it
        // was, yet the owners are still told once.
        int told;   // times the pair of owners was told
    };
    // In the last case the first release checks the item. The double click then acts as a second
    // press, and its release unchecks the item again, which gives check 0 and two rounds of calls.
    const Case cases[] = {
        {"press, off, release", {Press, Off, ReleaseOff}, 0, 1},
        {"press and release inside", {Press, Release}, 1, 1},
        {"press, off, back, release", {Press, Off, Back, Release}, 1, 1},
        {"double click", {Press, Release, DoubleClick, Release}, 0, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        m_list->ResetContent();
        m_log.clear();
        Fill(6);
        ASSERT_EQ(m_list->GetCheck(2), 0);
        const pf::Rect box = m_list->BoxRect(2);
        ASSERT_FALSE(box.IsRectEmpty());
        const QPoint inside = Centre(box);
        // Only the horizontal position leaves the square; the point stays in the row of item 2, so
        // the list's selection has no reason to move.
        const QPoint off(box.right + 30, inside.y());
        for (Step step : c.steps) {
            switch (step) {
            case Press:
                SendMouse(Viewport(), QEvent::MouseButtonPress, inside, Qt::LeftButton);
                EXPECT_EQ(m_list->PressedBox(), 2);
                EXPECT_TRUE(m_list->PressedInside());
                break;
            case Off:
                SendMouse(Viewport(), QEvent::MouseMove, off, Qt::LeftButton);
                EXPECT_FALSE(m_list->PressedInside());
                break;
            case Back:
                SendMouse(Viewport(), QEvent::MouseMove, inside, Qt::LeftButton);
                EXPECT_TRUE(m_list->PressedInside());
                break;
            case Release:
                SendMouse(Viewport(), QEvent::MouseButtonRelease, inside, Qt::NoButton);
                break;
            case ReleaseOff:
                SendMouse(Viewport(), QEvent::MouseButtonRelease, off, Qt::NoButton);
                break;
            case DoubleClick:
                SendMouse(Viewport(), QEvent::MouseButtonDblClick, inside, Qt::LeftButton);
                EXPECT_EQ(m_list->PressedBox(), 2);
                break;
            }
        }
        EXPECT_EQ(m_list->PressedBox(), -1);
        EXPECT_EQ(m_list->GetCheck(2), c.check);
        // The console comes before the devices in each round, so told = 2 expects console,
        // devices, console, devices.
        std::vector<std::string> expected;
        for (int i = 0; i < c.told; ++i) {
            expected.push_back("console");
            expected.push_back("devices");
        }
        EXPECT_EQ(m_log, expected);
        EXPECT_EQ(m_list->currentRow(), 2);  // the list's selection follows the press
    }
}

TEST_F(CheckedListBoxes, APressOutsideEverySquareIsTheListsOwnSelectionOnly)
{
    Fill(6);
    m_list->m_devicesPage = nullptr;  // an owner left null is skipped
    // Item 3 is odd and therefore starts checked. The point lies in its text, so the press must
    // select the row and leave the check at 1.
    const pf::Rect text = m_list->TextRect(3);
    const QPoint p(text.left + 10, text.top + 3);
    SendMouse(Viewport(), QEvent::MouseButtonPress, p, Qt::LeftButton);
    EXPECT_EQ(m_list->PressedBox(), -1);
    SendMouse(Viewport(), QEvent::MouseButtonRelease, p, Qt::NoButton);
    EXPECT_EQ(m_list->currentRow(), 3);
    EXPECT_TRUE(m_list->item(3)->isSelected());
    EXPECT_EQ(m_list->GetCheck(3), 1);
    EXPECT_TRUE(m_log.empty());
    // A press on a square with only the console owner set tells it alone.
    SendMouse(Viewport(), QEvent::MouseButtonPress, Centre(m_list->BoxRect(3)), Qt::LeftButton);
    SendMouse(Viewport(), QEvent::MouseButtonRelease, Centre(m_list->BoxRect(3)), Qt::NoButton);
    // The same item goes from 1 to 0, this time because the press hit its square.
    EXPECT_EQ(m_list->GetCheck(3), 0);
    EXPECT_EQ(m_log, (std::vector<std::string>{"console"}));
}

TEST_F(CheckedListBoxes, SpaceTogglesTheSelectedItemAndKeepsItSelected)
{
    Fill(6);
    m_list->setCurrentRow(2);
    // Key down just remembers the item; the check changes on key up. Press and release are sent
    // apart so that the state between them can be seen.
    QTest::keyPress(m_list, Qt::Key_Space);
    EXPECT_EQ(m_list->KeyPressedItem(), 2);
    EXPECT_EQ(m_list->GetCheck(2), 0);
    QTest::keyRelease(m_list, Qt::Key_Space);
    EXPECT_EQ(m_list->KeyPressedItem(), -1);
    EXPECT_EQ(m_list->GetCheck(2), 1);
    EXPECT_TRUE(m_list->item(2)->isSelected());
    EXPECT_EQ(m_log, (std::vector<std::string>{"console", "devices"}));

    m_log.clear();
    // Clearing the selection leaves Qt's current row at 2, so this shows that Space works on the
    // selected item and not on the current one.
    m_list->clearSelection();
    QTest::keyPress(m_list, Qt::Key_Space);
    EXPECT_EQ(m_list->KeyPressedItem(), -1);
    QTest::keyRelease(m_list, Qt::Key_Space);
    EXPECT_EQ(m_list->GetCheck(2), 1);
    EXPECT_TRUE(m_log.empty());
}

TEST_F(CheckedListBoxes, PageDownMovesByTheHeightsOfTheItems)
{
    struct Case {
        const char* name;
        int tallItem;  // index of an item taller than the list, -1 none
        int selected;  // -1 none
        // An expected top of -1 means that the list must not scroll; the value is then compared
        // with the top index read before the key.
        int expectSelected, expectTop;
    };
    const Case cases[] = {
        {"no selection", -1, -1, -1, 0},
        {"the last item", -1, 19, 19, -1},
        // One-line items, the list 5.5 lines high: items 2 to 6 make 5 lines, 6 lines
        // reach the height, so one back: 6.
        {"a middle item", -1, 2, 6, 2},
        // An item taller than the list: the next item, at the top.
        {"a tall item", 3, 3, 4, 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        m_list->ResetContent();
        // The items are added before the resize and Fill(0), so the list is first laid out at its
        // final size. Words(200) wraps to far more than the list's five and a half lines.
        for (int i = 0; i < 20; ++i)
            m_list->AddItem(i == c.tallItem ? Words(200) : "Item " + std::to_string(i), false);
        const int frame = m_list->frameWidth();
        // The frame takes its width at the top and at the bottom, so it is added twice to leave
        // the viewport exactly five and a half lines. With h = 15 that is 75 + 7 = 82 pixels.
        m_list->resize(150, 5 * h + h / 2 + 2 * frame);
        Fill(0);
        // The expected rows hold for this height alone, so a viewport of another height stops the
        // test here.
        ASSERT_EQ(Viewport()->height(), 5 * h + h / 2);
        if (c.selected >= 0)
            m_list->setCurrentRow(c.selected);
        else
            m_list->clearSelection();
        // Read after the row is set, because making a row current can scroll it into view, as it
        // must for item 19.
        const int topBefore = m_list->TopIndex();
        QTest::keyClick(m_list, Qt::Key_PageDown);
        Settle();
        // Without a selection there is no row to look up below, so the case ends after checking
        // that Page Down did nothing.
        if (c.selected < 0) {
            EXPECT_TRUE(m_list->selectedItems().isEmpty());
            EXPECT_EQ(m_list->TopIndex(), topBefore);
            continue;
        }
        EXPECT_EQ(m_list->currentRow(), c.expectSelected);
        EXPECT_TRUE(m_list->item(c.expectSelected)->isSelected());
        EXPECT_EQ(m_list->TopIndex(), c.expectTop < 0 ? topBefore : c.expectTop);
    }
}

TEST_F(CheckedListBoxes, LongItemsWrapToWholeLinesAndPast256PixelsEndInMore)
{
    m_list->AddItem("alpha beta gamma delta epsilon zeta eta theta iota kappa", false);
    m_list->AddItem(Words(300), false);
    m_list->AddItem(std::string(300, 'W'), true);  // one word far wider than the list
    m_list->AddItem("short", false);
    m_list->resize(150, 380);
    Fill(0);
    const int box = m_list->BoxSize();
    // In a list with items of varying height the square is two pixels smaller than a line, which
    // leaves one pixel free above and below.
    EXPECT_EQ(box, h - 2);
    const QSize wrapped = m_list->MeasureItem(0);
    EXPECT_GT(wrapped.height(), h);
    // The height is a whole number of lines, so no line of text is cut through.
    EXPECT_EQ(wrapped.height() % h, 0);
    // The text may use what is left beside the square and its margins, four pixels on each side of
    // it.
    EXPECT_LE(wrapped.width(), Viewport()->width() - (box + 8));
    const QSize tall = m_list->MeasureItem(1);
    // An item is cut to the whole lines that fit in 256 pixels, less one. With h = 15, 256 / 15 is
    // 17, so 16 lines or 240 pixels remain.
    EXPECT_EQ(tall.height(), h * (256 / h - 1));
    EXPECT_EQ(m_list->MeasureItem(2).height(), h);  // measured, not searched for ever
    EXPECT_EQ(m_list->MeasureItem(3).height(), h);

    // The last band of the tall item reads "More..." and nothing else.
    const QImage image = Grab(Viewport());
    const QRect item = m_list->visualItemRect(m_list->item(1));
    ASSERT_EQ(item.height(), tall.height());
    const int left = item.left() + box + 8;
    const int moreWidth = ListFont().TextExtent("More...").cx;
    // The top is that of the last line kept: with h = 15, 15 lines or 225 pixels down in an item
    // of 240. QRect's right and bottom are the last pixels inside, hence the + 1 for pf::Rect,
    // which ends one past them.
    const pf::Rect band{left, item.top() + (256 / h - 2) * h, item.right() + 1, item.bottom() + 1};
    const pf::Rect bandRest{left + moreWidth + 1, band.top, band.right, band.bottom};
    const pf::Rect lineAbove{left + moreWidth + 1, band.top - h, band.right, band.top};
    // To the right of "More..." the band must be blank in every pixel.
    EXPECT_EQ(CountPixels(image, bandRest, 0xFFFFFF), bandRest.Width() * bandRest.Height());
    EXPECT_LT(CountPixels(image, pf::Rect{left, band.top, left + moreWidth, band.bottom}, 0xFFFFFF),
              moreWidth * h);
    // The same columns one line higher do hold ink. Without this, text too short to reach there
    // would let the blank check pass for nothing.
    EXPECT_LT(CountPixels(image, lineAbove, 0xFFFFFF), lineAbove.Width() * lineAbove.Height());
    // The wide word is drawn clipped to its item.
    const QRect wide = m_list->visualItemRect(m_list->item(2));
    EXPECT_EQ(wide.height(), h);
    // Fewer white pixels than the area has means that something was drawn, even though the word
    // fits on no line.
    EXPECT_LT(CountPixels(image, pf::Rect{left, wide.top(), wide.right() + 1, wide.bottom() + 1}, 0xFFFFFF),
              (wide.right() + 1 - left) * h);
}

TEST_F(CheckedListBoxes, TheSquareAndItsXStandAtTheirPixels)
{
    Fill(4);
    m_list->clearSelection();
    // A selected or current row could be drawn with a highlight or a focus mark, which would spoil
    // the comparisons with white.
    m_list->setCurrentRow(-1);
    Settle();
    const int side = h - 2;
    for (int index : {0, 1}) {
        SCOPED_TRACE(index);
        const QRect item = m_list->visualItemRect(m_list->item(index));
        const pf::Rect box = m_list->BoxRect(index);
        EXPECT_EQ(box.left, item.left() + 4);
        EXPECT_EQ(box.top, item.top() + 1);
        EXPECT_EQ(box.Width(), side);
        EXPECT_EQ(box.Height(), side);
        // Four pixels, the square, four more pixels, then the text.
        EXPECT_EQ(m_list->TextRect(index).left, item.left() + side + 8);
    }
    QImage image = Grab(Viewport());
    const pf::Rect open = m_list->BoxRect(0), checked = m_list->BoxRect(1);
    const pf::COLORREF black = 0x000000, white = 0xFFFFFF;
    // The frame on the square's own pixels (l..r-1, t..b-1), white inside.
    EXPECT_EQ(PixelAt(image, open.left, open.top), black);
    EXPECT_EQ(PixelAt(image, open.right - 1, open.bottom - 1), black);
    EXPECT_EQ(PixelAt(image, open.right, open.top), white);
    EXPECT_EQ(PixelAt(image, open.left + 1, open.top + 1), white);
    EXPECT_EQ(PixelAt(image, open.left + side / 2, open.top + side / 2), white);
    // The X: both diagonals, each one pixel short of its end point.
    EXPECT_EQ(PixelAt(image, checked.left + 1, checked.top + 1), black);
    EXPECT_EQ(PixelAt(image, checked.right - 2, checked.bottom - 2), black);
    EXPECT_EQ(PixelAt(image, checked.left + 1, checked.bottom - 2), black);
    EXPECT_EQ(PixelAt(image, checked.right - 2, checked.top + 1), black);
    EXPECT_EQ(PixelAt(image, checked.right, checked.bottom), white);
    EXPECT_EQ(PixelAt(image, checked.right, checked.top - 1), white);

    // Pressed: a two-pixel frame inside the square.
    SendMouse(Viewport(), QEvent::MouseButtonPress, Centre(open), Qt::LeftButton);
    Settle();
    image = Grab(Viewport());
    EXPECT_EQ(PixelAt(image, open.left + 1, open.top + 1), black);
    EXPECT_EQ(PixelAt(image, open.right - 2, open.bottom - 2), black);
    // Inside the frame the item's brush: the press selected the item.
    EXPECT_EQ(PixelAt(image, open.left + 2, open.top + 2), pf::FromQRgb(m_list->palette().color(QPalette::Highlight).rgb()));
    // The press has to end before the list is disabled. It toggles item 0, so the disabled look is
    // checked on item 2, which is still unchecked and has a white inside.
    SendMouse(Viewport(), QEvent::MouseButtonRelease, Centre(open), Qt::NoButton);

    // Disabled: grey squares and grey text on white.
    m_list->clearSelection();
    m_list->setEnabled(false);
    Settle();
    image = Grab(Viewport());
    const pf::Rect third = m_list->BoxRect(2);
    EXPECT_EQ(PixelAt(image, third.left, third.top), 0xC0C0C0u);
    EXPECT_EQ(PixelAt(image, third.left + 1, third.top + 1), white);
    const pf::Rect text = m_list->TextRect(2);
    // Smoothed edges of letters mix grey with white, so the test asks just for some pixels of the
    // pure grey and for none of pure black.
    EXPECT_GT(CountPixels(image, text, 0xC0C0C0), 0);
    EXPECT_EQ(CountPixels(image, text, black), 0);
}

TEST_F(CheckedListBoxes, AFixedHeightListFromItsTableHasOneLineItemsAndQtsPageDown)
{
    pf::res::ParseResult parsed;
    // Two lists differ in the fixedheight word, and the factory is asked for 900 alone. The built
    // controls come in the order of the table, so made[0] is list 900.
    pf::res::ParseDialogs("dialog 9401 \"Autopilot\" 120 80\n  listbox 900 \"\" 4 4 100 60 fixedheight\n"
                          "  listbox 901 \"\" 4 66 100 10\nend\n",
                          "test", parsed);
    ASSERT_EQ(parsed.dialogs.size(), 1u);
    QWidget host;
    const auto made = pf::BuildDialogControls(host, parsed.dialogs[0], pf::BaseUnitsOf(QApplication::font()),
                                              CCheckedListBox::ForList(900), {});
    auto* fixed = qobject_cast<CCheckedListBox*>(made[0]);
    ASSERT_NE(fixed, nullptr);
    EXPECT_EQ(qobject_cast<CCheckedListBox*>(made[1]), nullptr);  // only the list asked for
    EXPECT_TRUE(fixed->IsFixedHeight());
    fixed->SetListFont(ListFont());
    // Forty words would wrap to several lines in a list of varying heights; here the item must
    // stay one line high.
    for (int i = 0; i < 30; ++i)
        fixed->AddItem(Words(40), false);
    host.show();
    Settle();
    fixed->viewport()->repaint();
    EXPECT_EQ(fixed->MeasureItem(0).height(), h);
    EXPECT_EQ(fixed->BoxSize(), h);  // no 2 pixels less
    EXPECT_EQ(fixed->visualItemRect(fixed->item(1)).height(), h);
    fixed->setCurrentRow(0);
    QTest::keyClick(fixed, Qt::Key_PageDown);
    // How far Qt steps depends on the height it gives the list, so the test asks just for a move
    // downwards.
    EXPECT_GT(fixed->currentRow(), 0);  // Qt's page step
}
