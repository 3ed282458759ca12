// CCorvexEdit and CMultiLineEdit on pages of an embedded sheet and in a dialog.
#include "model/core/MessageBox.h"
#include "platform/widgets/CommandIds.h"
#include "platform/widgets/Dialog.h"
#include "tests/sheets/controls/ControlsTestSupport.h"
#include "tests/support/GuiFixture.h"
#include "tests/support/GuiModalDriver.h"

#include <QApplication>
#include <QMenu>
#include <QTest>

using namespace helmora::test;

namespace {

// Focus-lost handlers are queued and not run inside the focus change, so a test must let events
// run before it looks at what they did.
void Settle()
{
    for (int i = 0; i < 3; ++i)
        QApplication::processEvents();
}

} // namespace

class EditControls : public GuiFixture {
protected:
    void SetUp() override
    {
        GuiFixture::SetUp();
        m_host = std::make_unique<QWidget>();
        m_host->resize(500, 400);
        m_sheet = new pf::PropertySheet(pf::PropertySheet::Form::Embedded, "Sheet", m_host.get());
        // The tests use the fields of this first page without activating it; those on the other
        // page activate it first.
        m_sheet->AddPage(&m_three);
        m_sheet->AddPage(&m_single);
        m_host->show();
        QApplication::setActiveWindow(m_host.get());
        Settle();
    }
    void TearDown() override
    {
        // Deletes the sheet with its parent while the two pages, members of the fixture, still
        // exist.
        m_host.reset();
        GuiFixture::TearDown();
    }
    // Moves the focus and lets the queued write-backs run. Tests that need a write-back still
    // waiting call setFocus themselves.
    void Focus(QWidget* w)
    {
        w->setFocus(Qt::OtherFocusReason);
        Settle();
    }

    EditPage m_three{9101};
    EditPage m_single{9102};
    std::unique_ptr<QWidget> m_host;
    pf::PropertySheet* m_sheet = nullptr;
};

TEST_F(EditControls, EnterTabAndShiftTabFollowTheTabOrderOfThePage)
{
    struct Case {
        int from;
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        int to;
    };
    // From 501 the label is passed over and 502 comes next. Going back from 500 wraps to 502,
    // since the hidden 503 is no stop in either direction. Shift with Tab and the separate Backtab
    // key must both go back.
    const Case cases[] = {
        {500, Qt::Key_Return, Qt::NoModifier, 501}, {501, Qt::Key_Enter, Qt::KeypadModifier, 502},
        {501, Qt::Key_Tab, Qt::NoModifier, 502},    {502, Qt::Key_Return, Qt::NoModifier, 500},  // wraps; the hidden one is no stop
        {500, Qt::Key_Tab, Qt::ShiftModifier, 502}, {501, Qt::Key_Backtab, Qt::ShiftModifier, 500},
        {502, Qt::Key_Tab, Qt::ShiftModifier, 501},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.from << " key " << c.key << " to " << c.to);
        Focus(m_three.Item(c.from));
        QTest::keyClick(m_three.Item(c.from), c.key, c.modifiers);
        Settle();
        EXPECT_EQ(QApplication::focusWidget(), m_three.Item(c.to));
        // The field moved to has its whole text selected.
        EXPECT_EQ(m_three.Edit(c.to)->selectedText(), m_three.Edit(c.to)->text());
    }
}

TEST_F(EditControls, EnterInTheOnlyTabStopPutsTheFocusOnTheSheet)
{
    // The page has a label and one edit, so there is no other stop to move to, and the sheet
    // itself takes the focus instead of the edit keeping it.
    m_sheet->SetActivePage(&m_single);
    Settle();
    for (Qt::Key key : {Qt::Key_Return, Qt::Key_Tab}) {
        Focus(m_single.Item(510));
        QTest::keyClick(m_single.Item(510), key);
        Settle();
        EXPECT_EQ(QApplication::focusWidget(), m_sheet);
    }
}

TEST_F(EditControls, AClickSelectsTheWholeText)
{
    CCorvexEdit* edit = m_three.Edit(501);
    // The focus starts in another field, so it is the click that brings it here. A plain click
    // would just place the caret.
    Focus(m_three.Item(500));
    QTest::mouseClick(edit, Qt::LeftButton, {}, QPoint(3, edit->height() / 2));
    Settle();
    EXPECT_TRUE(edit->hasFocus());
    EXPECT_EQ(edit->selectedText(), QStringLiteral("beta"));
    // Typed text then replaces it all.
    QTest::keyClicks(edit, "12");
    EXPECT_EQ(edit->text(), QStringLiteral("12"));
}

TEST_F(EditControls, EnterInAnEditOfADialogPressesNoButton)
{
    // The table has a default button, which Enter would normally press. The edit must keep the key
    // to itself, so the dialog stays open until the script presses Cancel.
    pf::Dialog dialog(ControlsTable(9104), &Frame(), EditFactory);
    ModalDriver driver;
    bool open = false;
    driver.Expect("9104")
        .Do([&](QWidget*) {
            QWidget* edit = dialog.Item(530);
            edit->setFocus();
            QTest::keyClick(edit, Qt::Key_Return);
            // Taken right after the key and checked once the dialog has closed; a result of Cancel
            // also shows that OK was not pressed.
            open = dialog.isVisible();
        })
        .Press(2);
    EXPECT_EQ(dialog.DoModal(), pf::kIdCancel);
    EXPECT_TRUE(driver.Verify());
    EXPECT_TRUE(open);
}

TEST_F(EditControls, ARefreshLeavesTheFieldBeingTypedInAlone)
{
    CCorvexEdit* typing = m_three.Edit(500);
    CCorvexEdit* other = m_three.Edit(501);
    Focus(typing);
    QTest::keyClicks(typing, "47 3");
    ASSERT_TRUE(typing->isModified());
    // Set by hand so that the last check can show the refresh clearing the mark.
    other->setModified(true);
    // False means that the text was refused because the field has the focus; both the half-typed
    // text and its modified mark survive.
    EXPECT_FALSE(typing->SetTextIfNotFocused("47 32.701 N"));
    EXPECT_EQ(typing->text(), QStringLiteral("47 3"));
    EXPECT_TRUE(typing->isModified());
    EXPECT_TRUE(other->SetTextIfNotFocused("122 03.586 W"));
    EXPECT_EQ(other->text(), QStringLiteral("122 03.586 W"));
    EXPECT_FALSE(other->isModified());
}

TEST_F(EditControls, APopupIsNoWriteBackAndLeavingTheFieldIsExactlyOne)
{
    std::vector<int> writeBacks;
    for (int id : {500, 501, 502})
        m_three.Edit(id)->SetFocusLostHandler([&writeBacks, id] { writeBacks.push_back(id); });
    CCorvexEdit* edit = m_three.Edit(500);
    Focus(edit);
    {
        // Opening and closing a menu can take the focus from the edit for a while, which must not
        // count as leaving the field.
        QMenu menu(edit);
        menu.addAction(QStringLiteral("Copy"));
        menu.popup(edit->mapToGlobal(QPoint(2, 2)));
        Settle();
        menu.close();
        Settle();
    }
    EXPECT_TRUE(writeBacks.empty());
    Focus(edit);
    QTest::mouseClick(m_three.Edit(502), Qt::LeftButton, {}, QPoint(3, 3));
    Settle();
    EXPECT_EQ(writeBacks, (std::vector<int>{500}));
    // CommitPending runs a queued write-back at once, and only once.
    Focus(m_three.Edit(501));
    // Field 501 still has the focus, so nothing is waiting and the answer is false.
    EXPECT_FALSE(m_three.Edit(501)->CommitPending());
    // Called directly and not through Focus, which would run the queued write-back before
    // CommitPending could.
    m_three.Edit(500)->setFocus();
    EXPECT_TRUE(m_three.Edit(501)->CommitPending());
    Settle();
    // 500 was left by the click, 502 by the move to 501, and 501 was written by CommitPending. The
    // events run afterwards add no second 501.
    EXPECT_EQ(writeBacks, (std::vector<int>{500, 502, 501}));
}

TEST_F(EditControls, TheEditedObjectIsTheOneShownWhenTheEditTookTheFocus)
{
    CNavObjRef shown(7, nullptr);
    for (int id : {500, 501})
        m_three.Edit(id)->SetEditedObjectSource([&shown] { return shown; });
    CNavObjRef written;
    m_three.Edit(500)->SetFocusLostHandler([&] { written = m_three.Edit(500)->EditedObject(); });
    Focus(m_three.Edit(500));
    shown = CNavObjRef(9, nullptr);  // the sheet moved on to another object
    Focus(m_three.Edit(501));
    // Field 500 asked when it took the focus and keeps 7, although 9 was already shown when its
    // handler ran. Field 501 took the focus after the change and gets 9.
    EXPECT_EQ(written.m_id, 7u);
    EXPECT_EQ(m_three.Edit(501)->EditedObject().m_id, 9u);
}

TEST_F(EditControls, TwoBadFieldsAskOneBoxAtATime)
{
    QLineEdit elsewhere(m_host.get());  // takes the focus while a box is up, as a box does
    elsewhere.move(300, 300);
    elsewhere.show();
    int open = 0, most = 0;
    // The count of open boxes would reach 2 if a second one came up inside this call. Events are
    // run here, with the focus taken away, to give a queued write-back that chance.
    m_boxes.SetResponder([&](const RecordedMessageBox&) {
        ++open;
        most = std::max(most, open);
        elsewhere.setFocus();
        Settle();
        --open;
        return IDOK;
    });
    for (int id : {500, 501}) {
        CCorvexEdit* edit = m_three.Edit(id);
        edit->setText("bad");
        // Setting the text clears Qt's modified mark, so the mark is set after it; the handler
        // below ignores an unmodified field.
        edit->setModified(true);
        edit->SetFocusLostHandler([edit] {
            if (!edit->isModified())
                return;
            // Made before the box and kept until the handler ends, so the focus moves caused by
            // the box and by going back to the field raise no second box.
            CCorvexEdit::BoxGuard guard;
            FormattedMessageBox("Invalid Lat/Lon", MB_OKCANCEL, "Please enter a valid position.");
            edit->setFocus();  // edit again
        });
    }
    Focus(m_three.Edit(500));
    // Leaving 500 queues its handler. The box then takes the focus from 501, which is bad as well,
    // but 501 must not ask too: it keeps its text and its modified mark for later.
    m_three.Edit(501)->setFocus(Qt::MouseFocusReason);
    Settle();
    Settle();
    EXPECT_EQ(m_boxes.Count(), 1u);
    EXPECT_EQ(most, 1);
    EXPECT_EQ(QApplication::focusWidget(), m_three.Item(500));
    EXPECT_EQ(m_three.Edit(501)->text(), QStringLiteral("bad"));
    EXPECT_TRUE(m_three.Edit(501)->isModified());
}

TEST_F(EditControls, TheMultiLineEditKeepsLineBreaksAndTabsInTheModelsForm)
{
    // This page lives just as long as the test, while the sheet lives until TearDown, so it has to
    // be removed from the sheet at the end.
    EditPage description(9103);
    m_sheet->AddPage(&description);
    m_sheet->SetActivePage(&description);
    Settle();
    auto* edit = description.ItemAs<CMultiLineEdit>(520);
    ASSERT_NE(edit, nullptr);
    edit->SetText("a\r\nb");
    EXPECT_EQ(edit->blockCount(), 2);
    EXPECT_EQ(edit->toPlainText(), QStringLiteral("a\nb"));
    // Blank lines, a break at the end and the empty text must come back exactly as they went in,
    // and setting a text does not count as an edit.
    for (const char* text : {"x\r\ny\tz", "", "one\r\n\r\nthree\r\n"}) {
        edit->SetText(text);
        EXPECT_EQ(edit->Text(), text);
        EXPECT_FALSE(edit->IsModified());
    }
    // A single carriage return or line feed is also taken as a break, and each comes back as the
    // pair.
    edit->SetText("lone\rcr\nlf");
    EXPECT_EQ(edit->Text(), "lone\r\ncr\r\nlf");

    int writeBacks = 0;
    edit->SetFocusLostHandler([&] { ++writeBacks; });
    edit->SetText("");
    Focus(edit);
    QTest::keyClicks(edit, "x");
    QTest::keyClick(edit, Qt::Key_Return);
    // Qt enters this as a line separator within the paragraph and not as a new one; Text() gives
    // the same pair for both.
    QTest::keyClick(edit, Qt::Key_Return, Qt::ShiftModifier);
    QTest::keyClick(edit, Qt::Key_Tab);
    QTest::keyClicks(edit, "y");
    EXPECT_TRUE(edit->hasFocus());  // neither Enter nor Tab moved on
    EXPECT_EQ(edit->Text(), "x\r\n\r\n\ty");
    EXPECT_TRUE(edit->IsModified());
    edit->undo();  // Qt's undo of the last typing is kept
    EXPECT_NE(edit->Text(), "x\r\n\r\n\ty");
    EXPECT_EQ(writeBacks, 0);
    // The field asked for is on a page not shown yet. The focus request and the page change
    // together must still count as leaving the edit once.
    m_three.Edit(500)->setFocus();
    m_sheet->SetActivePage(&m_three);
    Settle();
    EXPECT_EQ(writeBacks, 1);
    m_sheet->RemovePage(&description);
}
