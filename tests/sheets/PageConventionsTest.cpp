// The conventions the sheet's pages share: one hint after a change, a rename that keeps
// the previous name, the lock state on the fields, a refill that spares the field being
// typed in, and the "Invalid Lat/Lon" question of a position that does not parse.
#include "model/core/MessageBox.h"
#include "model/core/UpdateHints.h"
#include "model/objects/NavMark.h"
#include "sheets/PageConventions.h"
#include "sheets/controls/CorvexEdit.h"
#include "tests/sheets/pages/PagesTestSupport.h"

#include <QCheckBox>
#include <QTest>
#include <QWidget>

using namespace helmora::test;
using namespace PageConventions;

// Fixture with a mark named Buoy and two edits in one shown window. The mark is the object under
// test. The edits stand for two fields of the same page, so one can hold the focus while the other
// does not.
class PageConventionsTest : public PagesFixture {
protected:
    void SetUp() override
    {
        PagesFixture::SetUp();
        mark = MakeMark(LatLon(47.5, 122.25), "Buoy");
        // Drains what is pending and forgets it, so that the hint counts in the tests start from
        // zero.
        ProcessPendingHints();
        recorder.hints.clear();
        window = std::make_unique<QWidget>();
        edit = new CCorvexEdit(window.get());
        other = new CCorvexEdit(window.get());
        window->show();
    }
    void TearDown() override
    {
        // The edits are children of the window and go with it, so they are raw pointers and need
        // no delete of their own.
        window.reset();
        PagesFixture::TearDown();
    }

    CNavMark* mark = nullptr;
    std::unique_ptr<QWidget> window;
    CCorvexEdit* edit = nullptr;
    CCorvexEdit* other = nullptr;
};

TEST_F(PageConventionsTest, AChangeEndsWithOneHintFromNoSenderAndARenameKeepsThePreviousName)
{
    // The 300 characters are cut to 255 on the way in, and the name replaced moves to m_prevName.
    EXPECT_TRUE(RenameObject(*mark, QString(300, QChar('x'))));
    EXPECT_EQ(mark->m_name, std::string(255, 'x'));
    EXPECT_EQ(mark->m_prevName, "Buoy");
    // The same 255 characters are already stored, so this is no change and the result is false.
    EXPECT_FALSE(RenameObject(*mark, QString(255, QChar('x'))));
    ObjectChanged(*mark, HINT_OBJECT_RENAMED);
    EXPECT_EQ(recorder.Count(HINT_OBJECT_RENAMED, mark), 1);
    // The total is one as well: nothing besides ObjectChanged has reached the recorder since SetUp
    // cleared it.
    EXPECT_EQ(recorder.hints.size(), 1u);
}

TEST_F(PageConventionsTest, TheLockStateEnablesThePositionFieldsAndTheLockBox)
{
    struct Case {
        int state;
        bool fields, checked, lockEnabled;
    };
    // An object that cannot be locked looks like a locked one, with the fields off and the box
    // checked, but the box is disabled too so the user cannot clear it.
    const Case cases[] = {{LOCK_STATE_MOVABLE, true, false, true},
                          {LOCK_STATE_LOCKED, false, true, true},
                          {LOCK_STATE_NOT_LOCKABLE, false, true, false}};
    auto* lock = new QCheckBox(window.get());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.state);
        ShowLockState(c.state, {edit, other}, lock);
        EXPECT_EQ(edit->isEnabled(), c.fields);
        EXPECT_EQ(other->isEnabled(), c.fields);
        EXPECT_EQ(lock->isChecked(), c.checked);
        EXPECT_EQ(lock->isEnabled(), c.lockEnabled);
    }
}

TEST_F(PageConventionsTest, ARefillSparesTheFieldBeingTypedIn)
{
    window->activateWindow();
    edit->setFocus();
    // The window system may grant the focus late, and Refill decides by it, so the test waits
    // before typing.
    ASSERT_TRUE(QTest::qWaitFor([&] { return edit->hasFocus(); }, 2000));
    QTest::keyClicks(edit, "47 3");
    other->setText("old");
    other->setModified(true);
    // Both fields are modified here, and only the focused one is spared. The flag alone does not
    // protect a text: "old" is replaced and its flag cleared.
    EXPECT_FALSE(Refill(*edit, "12 00.000 N"));
    EXPECT_TRUE(Refill(*other, "new"));
    EXPECT_EQ(edit->text(), QStringLiteral("47 3"));
    EXPECT_TRUE(edit->isModified());
    EXPECT_EQ(other->text(), QStringLiteral("new"));
    EXPECT_FALSE(other->isModified());
}

TEST_F(PageConventionsTest, APositionThatDoesNotParseAsksWhetherToEditAgain)
{
    const LatLon before = mark->GetPosition();
    // Unmodified: nothing.
    edit->setText("garbage");
    // The text would not parse, so the absence of a box shows that the flag is looked at before
    // the text.
    edit->setModified(false);
    EXPECT_EQ(WriteBackPosition(*edit, *mark, true), PositionEdit::Unmodified);
    EXPECT_EQ(boxes.Count(), 0u);

    // Bad, OK: text and flag kept.
    edit->setModified(true);
    boxes.Script({IDOK});
    EXPECT_EQ(WriteBackPosition(*edit, *mark, true), PositionEdit::EditAgain);
    ASSERT_EQ(boxes.Count(), 1u);
    EXPECT_EQ(boxes.Last().caption, "Invalid Lat/Lon");
    EXPECT_EQ(boxes.Last().text, kBadLatitudeText);
    // The low four bits of a message box type hold the button set; the mask drops the icon and
    // other flags.
    EXPECT_EQ(boxes.Last().type & 0xF, MB_OKCANCEL);
    EXPECT_EQ(edit->text(), QStringLiteral("garbage"));
    EXPECT_TRUE(edit->isModified());

    // Bad, Cancel: the current longitude again.
    other->setText("200 00 X");
    other->setModified(true);
    boxes.Script({IDCANCEL});
    // The last argument picks the axis: true is the latitude, false the longitude.
    EXPECT_EQ(WriteBackPosition(*other, *mark, false), PositionEdit::Restored);
    EXPECT_EQ(boxes.Last().text, kBadLongitudeText);
    EXPECT_EQ(other->text().toStdString(), before.FormatLongitude());
    EXPECT_FALSE(other->isModified());
    EXPECT_EQ(mark->GetPosition().FormatLatitude(), before.FormatLatitude());

    // Good: only the latitude moves, and the move is broadcast.
    recorder.hints.clear();
    edit->setText("12 30.500 N");
    edit->setModified(true);
    EXPECT_EQ(WriteBackPosition(*edit, *mark, true), PositionEdit::Moved);
    EXPECT_FALSE(edit->isModified());
    EXPECT_EQ(mark->GetPosition().FormatLatitude(), "12 30.500 N");
    EXPECT_EQ(mark->GetPosition().FormatLongitude(), before.FormatLongitude());
    ProcessPendingHints();
    EXPECT_GE(recorder.Count(HINT_OBJECT_MOVED, mark), 1);

    // Only the first 19 characters are read: the hemisphere as the 20th is not.
    edit->setText("12 45.000000000000 N");
    edit->setModified(true);
    // What is read ends after the space, so no hemisphere is found and the text counts as bad.
    // Cancel then puts 12 30.500 N back instead of moving the mark to 12 45.
    boxes.Script({IDCANCEL});
    EXPECT_EQ(WriteBackPosition(*edit, *mark, true), PositionEdit::Restored);
    EXPECT_EQ(mark->GetPosition().FormatLatitude(), "12 30.500 N");
}
