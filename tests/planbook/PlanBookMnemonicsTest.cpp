// Mnemonics on a PlanBook page win over the menu bar's while the focus is in the page.
#include "tests/planbook/PlanBookFixture.h"

#include <QApplication>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTest>

using namespace helmora::test;
using Kind = pf::res::DialogControl::Kind;

namespace {

// The Routes page's place with a few controls whose letters are also the menu bar's.
class MnemonicPage : public CPlanBookPage {
public:
    // The test finds its controls by these ids; the labels share -1 because they are not looked
    // up.
    static constexpr int kSetLeg = 1001;
    static constexpr int kStartTime = 1002;
    static constexpr int kDelete = 1003;
    static constexpr int kWhen = 1004;

    MnemonicPage() : CPlanBookPage(Table()) {}

    // Takes caption and size from the recording page of place 0 and adds the controls. E and T
    // occur once each, while W is shared by a button and a label.
    static pf::res::DialogTable Table()
    {
        pf::res::DialogTable table = RecordingPage::TableOf(0);
        auto add = [&](Kind kind, int id, const char* text, int y) {
            pf::res::DialogControl c;
            c.kind = kind;
            c.id = id;
            c.text = text;
            c.x = 7;
            c.y = y;
            c.cx = 60;
            c.cy = 12;
            table.controls.push_back(c);
        };
        add(Kind::Button, kSetLeg, "Set L&eg SOG...", 7);
        // The letter sits on the label, but the edit field added after it is the one expected to
        // take the focus.
        add(Kind::Label, -1, "Start &Time:", 24);
        add(Kind::Edit, kStartTime, "", 38);
        add(Kind::Button, kDelete, "Delete &Waypoint", 55);
        add(Kind::Label, -1, "&When:", 72);
        add(Kind::Edit, kWhen, "", 86);
        return table;
    }

    std::vector<int> clicks;

protected:
    // Records the id in place of acting on it, so a test can tell a click from a mere change of
    // focus.
    void OnCommand(int id) override { clicks.push_back(id); }
};

} // namespace

// Goes through a letter on a button, a letter on a label and a letter used twice, and then sends
// the shared letter from outside the page.
TEST_F(PlanBookTest, PageMnemonicsWinOverTheMenuBar)
{
    CPSPlanBook::SetPageFactory([](int place) -> std::unique_ptr<CPlanBookPage> {
        if (place == 0)
            return std::make_unique<MnemonicPage>();
        return std::make_unique<RecordingPage>(place);
    });
    CPlanBookView* view = OpenPlanBook();
    ASSERT_NE(view, nullptr);
    auto* page = dynamic_cast<MnemonicPage*>(view->m_pSheet->m_pRoutesPage.get());
    ASSERT_NE(page, nullptr);
    ASSERT_TRUE(page->HasWindow());
    QWidget* startTime = page->Item(MnemonicPage::kStartTime);
    QWidget* when = page->Item(MnemonicPage::kWhen);
    QWidget* deleteButton = page->Item(MnemonicPage::kDelete);
    ASSERT_TRUE(startTime && when && deleteButton);
    // The starting point matters: with the focus here, a menu that opened on Alt+E would have
    // taken the key from the page.
    when->setFocus();
    Pump();
    ASSERT_EQ(QApplication::focusWidget(), when);

    // Sends the key to whatever has the focus at that moment, so each press starts where the last
    // one ended. A menu that did open is closed, so that one failure does not swallow the keys
    // that follow.
    const auto press = [&](Qt::Key key) {
        QTest::keyClick(QApplication::focusWidget(), key, Qt::AltModifier);
        Pump();
        EXPECT_EQ(QApplication::activePopupWidget(), nullptr) << "a menu of the menu bar opened";
        if (QWidget* popup = QApplication::activePopupWidget())
            popup->close();
    };
    // E belongs to a single button, so the key clicks it at once.
    press(Qt::Key_E);
    EXPECT_EQ(page->clicks, std::vector<int>{MnemonicPage::kSetLeg});
    press(Qt::Key_T);
    EXPECT_EQ(QApplication::focusWidget(), startTime);
    // W twice on the page: the focus goes from one to the other, nothing is clicked.
    press(Qt::Key_W);
    // The focus was on the start time, and the next control with a W is the Delete button. It gets
    // the focus but no click, since the letter is shared; the second press moves on to the When
    // field.
    EXPECT_EQ(QApplication::focusWidget(), deleteButton);
    press(Qt::Key_W);
    EXPECT_EQ(QApplication::focusWidget(), when);
    EXPECT_EQ(page->clicks.size(), 1u);

    // Outside the page the menu bar has the letter again.
    m_frame->setFocus();
    view->setFocus();
    Pump();
    // The key goes to the view itself this time. The click count staying at 1 shows that the page
    // did not act on it.
    QTest::keyClick(view, Qt::Key_W, Qt::AltModifier);
    Pump();
    EXPECT_EQ(page->clicks.size(), 1u);
    // Closes the menu the key may have opened, so that no popup is left over for TearDown.
    if (QWidget* popup = QApplication::activePopupWidget())
        popup->close();
    Pump();
}

// Asks for the focus from behind a chart window, checks that nothing visible changes, and then
// brings the PlanBook back to see the request carried out.
TEST_F(PlanBookTest, FocusTakenWhileAChartWindowIsCurrentWaitsForThePlanBook)
{
    CPSPlanBook::SetPageFactory([](int place) -> std::unique_ptr<CPlanBookPage> {
        if (place == 0)
            return std::make_unique<MnemonicPage>();
        return std::make_unique<RecordingPage>(place);
    });
    CPlanBookView* view = OpenPlanBook();
    ASSERT_NE(view, nullptr);
    CPlanBookPage* page = view->m_pSheet->m_pRoutesPage.get();
    QWidget* when = page->Item(MnemonicPage::kWhen);
    ASSERT_NE(when, nullptr);
    // Opening the chart makes it the current window, which the next line confirms; without that
    // the request below would not be put off.
    pf::View* chart = OpenChart();
    ASSERT_EQ(m_frame->ActiveView(), chart);

    page->TakeFocus(when);
    Pump();
    EXPECT_EQ(m_frame->ActiveView(), chart) << "the PlanBook came to the front";
    EXPECT_NE(QApplication::focusWidget(), when);

    // The PlanBook is already open, so the command must bring back the same view, and the field
    // asked for earlier must now have the focus.
    OpenPlanBook();
    EXPECT_EQ(m_frame->ActiveView(), view);
    EXPECT_EQ(QApplication::focusWidget(), when);
    // While the PlanBook is current the focus moves at once.
    QWidget* startTime = page->Item(MnemonicPage::kStartTime);
    // No Pump follows, so the check passes only if the focus moves within the call.
    page->TakeFocus(startTime);
    EXPECT_EQ(QApplication::focusWidget(), startTime);
}
