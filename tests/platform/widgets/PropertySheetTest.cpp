// Property sheets and pages (lazy windows, the modal buttons, help), controls built from a
// table through a factory, and the frame kind.
#include "platform/widgets/CommandIds.h"
#include "platform/widgets/ContextHelp.h"
#include "platform/widgets/DialogBuilder.h"
#include "platform/widgets/PropertySheet.h"
#include "tests/support/GuiFixture.h"
#include "tests/support/GuiModalDriver.h"
#include "tests/support/GuiPixels.h"

#include <QApplication>
#include <QCheckBox>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTabBar>
#include <QTest>

using namespace helmora::test;

namespace {

// Runs sheets and pages as real widgets and compares what they recorded with what was expected.
// The text tables below are parsed once and looked up by id, and a page built from one notes its
// callbacks in counters, a command list and a journal that belongs to the fixture. A test adds
// such pages to a sheet, then switches tabs, clicks buttons or sends keys. For a modal sheet the
// driver must be given its action before DoModal, since the action runs inside that call and has
// to close the sheet for it to return.
const char* const kTables = R"(
dialog 9001 "First" 200 100
  edit 100 "" 7 7 80 12
  edit 101 "" 7 24 80 12
  label 102 "Shown" 7 40 80 8
end
dialog 9002 "Second" 250 150
  check 200 "&Option" 7 7 80 10
end
dialog 9003 "Third" 120 60
  label 300 "x" 7 7 40 8
end
dialog 9005 "Listed" 160 90
  listbox 500 "" 7 7 100 60
end
dialog 9004 "Built" 160 90
  edit 400 "start" 7 7 80 12 readonly
  frame 401 "" 7 30 60 40
  button 1 "OK" 100 7 50 14
end
)";

const pf::res::DialogTable& TestTable(std::uint32_t id)
{
    // The parsed tables are static because callers receive a reference into them; the first call
    // parses, later calls only search.
    static const pf::res::ParseResult parsed = [] {
        pf::res::ParseResult r;
        pf::res::ParseDialogs(kTables, "test", r);
        return r;
    }();
    for (const pf::res::DialogTable& t : parsed.dialogs) {
        if (t.id == id)
            return t;
    }
    // An unknown id gives an empty table with static lifetime, so the returned reference stays
    // valid in this case too.
    static const pf::res::DialogTable none;
    return none;
}

// Records the page callbacks. The journal is borrowed and must outlive the page, which holds here
// because it is a fixture member and the pages are locals of a test body. The name is the table's
// caption, read once after the base is built, so a page from table 9001 writes "First init".
class CountingPage : public pf::PropertyPage {
public:
    CountingPage(std::uint32_t id, std::vector<std::string>* journal)
        : pf::PropertyPage(TestTable(id)), m_journal(journal), m_name(Caption())
    {
    }
    int inits = 0;
    int applies = 0;
    int cancels = 0;
    std::vector<int> commands;

protected:
    bool OnInitDialog() override
    {
        ++inits;
        m_journal->push_back(m_name + " init");
        return true;
    }
    void OnShowWindow(bool shown) override { m_journal->push_back(m_name + (shown ? " shown" : " hidden")); }
    void OnCommand(int id) override { commands.push_back(id); }
    bool OnApply() override
    {
        ++applies;
        return true;
    }
    void OnCancel() override { ++cancels; }

private:
    std::vector<std::string>* m_journal;
    std::string m_name;
};

// Stores the index given to each help request, so that both the number of requests and their order
// can be compared.
class HelpSheet : public pf::PropertySheet {
public:
    using pf::PropertySheet::PropertySheet;
    std::vector<int> helps;

protected:
    void OnHelp(int activeIndex) override { helps.push_back(activeIndex); }
};

} // namespace

class PropertySheets : public GuiFixture {
protected:
    std::vector<std::string> journal;
};

TEST_F(PropertySheets, APageGetsItsWindowWhenFirstShownAndAFreshOneAfterItWasRemoved)
{
    QWidget host(&Frame());
    // The sheet is on the heap so that the test can delete it while its pages still exist and look
    // at what they are left with.
    auto* sheet = new pf::PropertySheet(pf::PropertySheet::Form::Embedded, "Sheet", &host);
    CountingPage first(9001, &journal), second(9002, &journal), third(9003, &journal);
    sheet->ReserveSize(second);  // the largest, added later
    sheet->AddPage(&first);
    sheet->AddPage(&third);
    // Taken before the largest page is added. ReserveSize has already counted its 250 by 150
    // units, so adding it later must leave this size unchanged.
    const QSize outer = sheet->size();
    EXPECT_EQ(sheet->GetPageCount(), 2);
    // In an embedded sheet the first page added becomes active and gets its window at once, even
    // though the host is not shown yet. The third page only has a tab.
    EXPECT_EQ(sheet->GetActiveIndex(), 0);
    EXPECT_TRUE(first.HasWindow());
    EXPECT_EQ(first.inits, 1);
    EXPECT_FALSE(third.HasWindow());
    EXPECT_EQ(third.inits, 0);
    EXPECT_EQ(third.Item(300), nullptr);  // nothing to touch before the window exists
    EXPECT_EQ(journal, (std::vector<std::string>{"First init", "First shown"}));

    // A tab change: hidden, then the new page made and shown.
    journal.clear();
    host.show();
    // Changing the tab bar's index goes through its change signal, so the sheet has to follow the
    // tabs and not only its own SetActivePage.
    sheet->findChild<QTabBar*>("tabs")->setCurrentIndex(1);
    EXPECT_EQ(sheet->GetActiveIndex(), 1);
    EXPECT_TRUE(third.HasWindow());
    EXPECT_EQ(journal, (std::vector<std::string>{"First hidden", "Third init", "Third shown"}));
    sheet->SetActivePage(&first);
    EXPECT_EQ(first.inits, 1);  // the window stays while the page is in the sheet

    // A control the page hid is back in the next window.
    first.Item(102)->hide();
    // The removal and both additions happen with redraw off. Page order is then third at 0, second
    // at 1 and first at 2, since a page that returns goes to the end and does not get its old
    // place back.
    sheet->SetRedraw(false);
    sheet->RemovePage(&first);
    EXPECT_FALSE(first.HasWindow());
    EXPECT_EQ(first.Sheet(), nullptr);
    sheet->AddPage(&second);
    sheet->AddPage(&first);
    sheet->SetRedraw(true);
    EXPECT_EQ(sheet->GetPageIndex(&first), 2);
    // Adding a page back does not make its window; that waits until the page is activated below.
    EXPECT_FALSE(first.HasWindow());
    sheet->SetActivePage(2);
    ASSERT_TRUE(first.HasWindow());
    // The counter belongs to the page object and survives the removal, so two means that the new
    // window ran OnInitDialog again.
    EXPECT_EQ(first.inits, 2);
    // Visibility is asked relative to the page's own window, so the answer reflects only the
    // control's hidden state and not whether the windows above it are on the screen.
    EXPECT_TRUE(first.Item(102)->isVisibleTo(first.Window()));
    EXPECT_EQ(sheet->size(), outer);
    // The template size is converted to pixels with the application font; the page area may be
    // wider than that but not narrower.
    EXPECT_GE(sheet->PageAreaSize().width(), second.TemplateSize(pf::BaseUnitsOf(QApplication::font())).width());
    // Clicks reach the page.
    sheet->SetActivePage(&second);
    second.ItemAs<QCheckBox>(200)->click();
    EXPECT_EQ(second.commands, (std::vector<int>{200}));
    // The sheet does not own its pages. Deleting it takes their windows and clears their sheet
    // pointer, while the page objects live on.
    delete sheet;
    EXPECT_FALSE(first.HasWindow());
    EXPECT_EQ(first.Sheet(), nullptr);
}

TEST_F(PropertySheets, OkAndApplyReachOnlyPagesWithAWindow)
{
    struct Case {
        const char* name;
        int button;
        int code;
        int firstApplies, firstCancels;
    };
    // Each row gives the button to press first, the code DoModal must return, and the applies and
    // cancels the first page must have seen. Apply followed by Cancel counts one of each, because
    // cancelling does not take back what was applied.
    const Case cases[] = {
        {"OK", pf::kIdOk, pf::kIdOk, 1, 0},
        {"Apply then Cancel", pf::PropertySheet::kIdApply, pf::kIdCancel, 1, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        pf::PropertySheet sheet(pf::PropertySheet::Form::Modal, "Options", &Frame());
        CountingPage first(9001, &journal), second(9002, &journal);
        sheet.AddPage(&first);
        sheet.AddPage(&second);
        EXPECT_FALSE(first.HasWindow());  // a modal sheet has no windows before it runs
        ModalDriver driver;
        driver.Expect("").Do([&](QWidget*) {
            EXPECT_TRUE(first.HasWindow());
            EXPECT_FALSE(second.HasWindow());
            QPushButton* apply = sheet.Button(pf::PropertySheet::kIdApply);
            // Apply is enabled only after a page reports a change; pressing it clears the page's
            // modified flag and disables the button again.
            EXPECT_FALSE(apply->isEnabled());
            first.SetModified();
            EXPECT_TRUE(apply->isEnabled());
            sheet.Button(c.button)->click();
            // OK ends the modal run by itself, but Apply leaves the sheet open. Without the Cancel
            // click here DoModal would not return.
            if (c.button == pf::PropertySheet::kIdApply) {
                EXPECT_FALSE(first.IsModified());
                EXPECT_FALSE(apply->isEnabled());
                sheet.Button(pf::kIdCancel)->click();
            }
        });
        EXPECT_EQ(sheet.DoModal(), c.code);
        EXPECT_TRUE(driver.Verify());
        EXPECT_EQ(first.applies, c.firstApplies);
        EXPECT_EQ(first.cancels, c.firstCancels);
        // The second page was never activated and so never had a window, which is why neither the
        // apply nor the cancel reaches it.
        EXPECT_EQ(second.applies, 0);
        EXPECT_EQ(second.cancels, 0);
        EXPECT_FALSE(first.HasWindow());  // the windows go with the modal run
    }
}

TEST_F(PropertySheets, CancelToCloseRelabelsOkAndEscapeIsCancel)
{
    pf::PropertySheet sheet(pf::PropertySheet::Form::Modal, "Options", &Frame(), 1);
    CountingPage first(9001, &journal), second(9002, &journal);
    sheet.AddPage(&first);
    sheet.AddPage(&second);
    ModalDriver driver;
    driver.Expect("").Do([&](QWidget* window) {
        EXPECT_EQ(sheet.GetActiveIndex(), 1);  // the starting page
        // Starting on page 1 leaves page 0 without a window, so the cancel at the end is counted
        // by the second page alone.
        EXPECT_FALSE(first.HasWindow());
        sheet.CancelToClose();
        EXPECT_EQ(sheet.Button(pf::kIdOk)->text(), QStringLiteral("Close"));
        EXPECT_FALSE(sheet.Button(pf::kIdCancel)->isEnabled());
        QTest::keyClick(window, Qt::Key_Escape);  // Cancel is disabled: nothing
        EXPECT_TRUE(sheet.isVisible());
        // Enabling Cancel again does not undo the relabelling: OK still reads "Close", but Escape
        // works from here on and ends the run.
        sheet.EnableCancel();
        EXPECT_TRUE(sheet.Button(pf::kIdCancel)->isEnabled());
        EXPECT_EQ(sheet.Button(pf::kIdOk)->text(), QStringLiteral("Close"));
        QTest::keyClick(window, Qt::Key_Escape);
    });
    EXPECT_EQ(sheet.DoModal(), pf::kIdCancel);
    EXPECT_TRUE(driver.Verify());
    EXPECT_EQ(second.cancels, 1);
    EXPECT_EQ(first.cancels, 0);
}

TEST_F(PropertySheets, F1AnywhereInASheetAsksForHelpWithTheActiveIndex)
{
    QWidget host(&Frame());
    host.show();
    auto* sheet = new HelpSheet(pf::PropertySheet::Form::Embedded, "Sheet", &host);
    CountingPage first(9001, &journal), second(9002, &journal);
    sheet->AddPage(&first);
    sheet->AddPage(&second);
    sheet->SetActivePage(1);
    // The key goes to a control inside the page, not to the sheet, so the request has to travel up
    // from the focused child. The index is read at the time of the key: 1 here, then 0 after the
    // switch.
    QTest::keyClick(second.Item(200), Qt::Key_F1);
    sheet->SetActivePage(0);
    QTest::keyClick(first.Item(100), Qt::Key_F1);
    EXPECT_EQ(sheet->helps, (std::vector<int>{1, 0}));
    // Context help in a sheet names its active page.
    EXPECT_EQ(pf::ContextHelp::ContextAt(first.Item(100), QPoint(1, 1)), pf::kHelpContextDialogBase + 9001);
}

TEST_F(PropertySheets, AHelpHitTargetOnTheParentChainAnswersContextHelpFirst)
{
    // A widget that also implements the hit test interface and keeps the point it was asked about,
    // so the coordinates can be checked as well as the answer.
    struct Target : QWidget, pf::HelpHitTarget {
        using QWidget::QWidget;
        QPoint asked;
        std::uint32_t OnHelpHitTest(const QPoint& local) override
        {
            asked = local;
            return 0x20101;
        }
    };
    Target target(&Frame());
    target.setGeometry(10, 10, 300, 300);
    auto* sheet = new pf::PropertySheet(pf::PropertySheet::Form::Embedded, "Sheet", &target);
    sheet->move(20, 30);
    CountingPage first(9001, &journal);
    sheet->AddPage(&first);
    QWidget* edit = first.Item(100);
    // The target must be asked in its own coordinates. The point (2, 3) in the edit is therefore
    // shifted by the edit's place in the page, the page's place in the sheet and the sheet's
    // offset of (20, 30).
    const QPoint inTarget = edit->mapTo(&target, QPoint(2, 3));
    // Without a target among the parents, the same control would answer with the help base plus
    // 9001, the active page's id. The target's value has to win over that.
    EXPECT_EQ(pf::ContextHelp::ContextAt(edit, QPoint(2, 3)), 0x20101u);
    EXPECT_EQ(target.asked, inTarget);
}

TEST_F(PropertySheets, TheBuilderPutsAFactoryControlAtItsRectangleAndDrawsTheFrameKind)
{
    // A distinct type shows that the factory's widget was used. It has no Q_OBJECT macro, so it is
    // looked up with dynamic_cast below, not qobject_cast.
    struct Marked : QLineEdit {
        using QLineEdit::QLineEdit;
    };
    QWidget host;
    host.setFont(QApplication::font());
    const pf::DialogBaseUnits units = pf::BaseUnitsOf(host.font());
    const pf::res::DialogTable& table = TestTable(9004);
    host.resize(pf::MapDialogRect(0, 0, table.cx, table.cy, units).size());
    // A white background lets the black frame line be told apart from pixels that the frame must
    // leave alone.
    QPalette palette = host.palette();
    palette.setColor(QPalette::Window, QColor(0xFF, 0xFF, 0xFF));
    host.setPalette(palette);
    host.setAutoFillBackground(true);
    std::vector<int> clicks;
    int asked = 0;
    const auto made = pf::BuildDialogControls(
        host, table, units,
        [&](const pf::res::DialogControl& c, QWidget* parent) -> QWidget* {
            // The factory is asked for each of the table's three controls, the edit, the frame and
            // the button. Returning null for the last two leaves it to the builder to make its
            // standard widget.
            ++asked;
            return c.id == 400 ? new Marked(parent) : nullptr;
        },
        [&](int id) { clicks.push_back(id); });
    EXPECT_EQ(asked, 3);
    ASSERT_EQ(made.size(), 3u);
    pf::DialogItems items(&host);
    auto* marked = dynamic_cast<Marked*>(items.Item(400));
    ASSERT_NE(marked, nullptr);
    EXPECT_EQ(marked->geometry(), pf::MapDialogRect(7, 7, 80, 12, units));
    EXPECT_EQ(items.GetItemText(400), "start");  // the table's text and style on the subclass
    EXPECT_TRUE(marked->isReadOnly());
    EXPECT_EQ(pf::DialogHostOf(marked), &host);
    auto* ok = qobject_cast<QPushButton*>(items.Item(1));
    ASSERT_NE(ok, nullptr);
    // The table line for this button has no option that marks it as default, yet the builder must
    // make it so.
    EXPECT_TRUE(ok->isDefault());
    ok->click();
    EXPECT_EQ(clicks, (std::vector<int>{1}));

    auto* frame = qobject_cast<QFrame*>(items.Item(401));
    ASSERT_NE(frame, nullptr);
    const QRect r = pf::MapDialogRect(7, 30, 60, 40, units);
    EXPECT_EQ(frame->geometry(), r);
    host.show();
    const QImage image = Grab(&host);
    const pf::COLORREF black = 0x000000, white = 0xFFFFFF;
    // QRect's right and bottom are the last pixels inside the rectangle, so both corners lie on
    // the line. One pixel further in and one pixel further out must be white, which proves a line
    // one pixel thick and no fill.
    EXPECT_EQ(PixelAt(image, r.left(), r.top()), black);
    EXPECT_EQ(PixelAt(image, r.right(), r.bottom()), black);
    EXPECT_EQ(PixelAt(image, r.left() + r.width() / 2, r.top()), black);
    EXPECT_EQ(PixelAt(image, r.left() + 1, r.top() + 1), white);
    EXPECT_EQ(PixelAt(image, r.left() - 1, r.top() - 1), white);
    EXPECT_EQ(PixelAt(image, r.center().x(), r.center().y()), white);
}

TEST_F(PropertySheets, CtrlTabAndCtrlPageKeysStepThroughThePagesWrapping)
{
    QWidget host(&Frame());
    host.show();
    auto* sheet = new pf::PropertySheet(pf::PropertySheet::Form::Embedded, "Sheet", &host);
    CountingPage first(9001, &journal), second(9002, &journal), third(9003, &journal);
    for (CountingPage* page : {&first, &second, &third})
        sheet->AddPage(page);
    sheet->SetActivePage(0);
    // Focus and shortcuts in Qt depend on an active window, so the frame is activated and pending
    // events are handled before any key is sent.
    QApplication::setActiveWindow(&Frame());
    QApplication::processEvents();
    // Each step starts from the page the last one left, so the order matters: 0 to 1, 1 to 2, 2
    // wraps to 0, 0 wraps back to 2, 2 to 1. Shift with Tab is written as Backtab because Qt
    // reports it as that key.
    const struct {
        QKeyCombination keys;
        int expected;
    } steps[] = {
        {Qt::CTRL | Qt::Key_Tab, 1},      {Qt::CTRL | Qt::Key_PageDown, 2}, {Qt::CTRL | Qt::Key_Tab, 0},
        {Qt::CTRL | Qt::Key_PageUp, 2},   {Qt::CTRL | Qt::SHIFT | Qt::Key_Backtab, 1},
    };
    for (const auto& step : steps) {
        // Picks the first control of the active page: index 0 gives 100, index 1 gives 200 and
        // index 2 gives 300.
        QWidget* focus = sheet->GetActivePage()->Item(100 + 100 * sheet->GetActiveIndex());
        QTest::keyClick(focus ? focus : sheet, step.keys.key(), step.keys.keyboardModifiers());
        QApplication::processEvents();
        EXPECT_EQ(sheet->GetActiveIndex(), step.expected);
    }
}

TEST_F(PropertySheets, TheSheetIsAsWideAsItsRowOfTabs)
{
    // Narrow pages with long captions: the tabs set the width, every one shown.
    pf::res::ParseResult parsed;
    pf::res::ParseDialogs("dialog 9101 \"A Page With A Long Caption\" 60 40\nend\n"
                          "dialog 9102 \"Another Page With A Long Caption\" 60 40\nend\n"
                          "dialog 9103 \"Yet Another Long One\" 60 40\nend\n",
                          "tabs.txt", parsed);
    ASSERT_TRUE(parsed.errors.empty());
    ASSERT_EQ(parsed.dialogs.size(), 3u);
    // The pages are kept outside the loop because the same objects go into a modal sheet first and
    // an embedded one afterwards.
    std::vector<std::unique_ptr<pf::PropertyPage>> pages;
    for (const pf::res::DialogTable& t : parsed.dialogs)
        pages.push_back(std::make_unique<pf::PropertyPage>(t));
    for (const auto form : {pf::PropertySheet::Form::Modal, pf::PropertySheet::Form::Embedded}) {
        QWidget host(&Frame());
        auto* sheet = new pf::PropertySheet(form, "Sheet", &host);
        for (const auto& page : pages)
            sheet->AddPage(page.get());
        auto* tabs = sheet->findChild<QTabBar*>();
        ASSERT_NE(tabs, nullptr);
        // At its hinted width or more the tab bar has room for all its tabs and need not scroll;
        // its right edge must also lie within the sheet.
        EXPECT_GE(tabs->width(), tabs->sizeHint().width());
        EXPECT_GE(sheet->width(), tabs->geometry().right());
        // The pages are taken out before the sheet is deleted, so that they can be added to the
        // next one.
        for (const auto& p : pages)
            sheet->RemovePage(p.get());
        delete sheet;
    }
}

// A list with the focus does not take the page keys (it would move its selection a page).
TEST_F(PropertySheets, ThePageKeysStepThePagesFromAFocusedList)
{
    QWidget host(&Frame());
    host.show();
    auto* sheet = new pf::PropertySheet(pf::PropertySheet::Form::Embedded, "Sheet", &host);
    CountingPage first(9001, &journal), second(9002, &journal), listed(9005, &journal);
    for (CountingPage* page : {&first, &second, &listed})
        sheet->AddPage(page);
    sheet->SetActivePage(2);
    QApplication::setActiveWindow(&Frame());
    QApplication::processEvents();
    auto* list = qobject_cast<QListWidget*>(listed.Item(500));
    ASSERT_NE(list, nullptr);
    // With twenty rows a page key handled by the list would move the current row away from 0, so
    // the check on the row can really fail.
    for (int i = 0; i < 20; ++i)
        list->addItem(QString::number(i));
    list->setCurrentRow(0);
    // Unlike a chain of steps, each of these starts again from page 2: PageDown wraps to 0, PageUp
    // goes to 1 and Tab wraps to 0.
    const struct {
        QKeyCombination keys;
        int expected;
    } steps[] = {{Qt::CTRL | Qt::Key_PageDown, 0}, {Qt::CTRL | Qt::Key_PageUp, 1}, {Qt::CTRL | Qt::Key_Tab, 0}};
    for (const auto& step : steps) {
        sheet->SetActivePage(2);
        // Changing pages can move the focus, so it is given back to the list and confirmed;
        // otherwise the key would not test a focused list.
        list->setFocus();
        QApplication::processEvents();
        ASSERT_TRUE(list->hasFocus());
        QTest::keyClick(list, step.keys.key(), step.keys.keyboardModifiers());
        QApplication::processEvents();
        EXPECT_EQ(sheet->GetActiveIndex(), step.expected);
        EXPECT_EQ(list->currentRow(), 0) << "the list kept its row";
    }
}
