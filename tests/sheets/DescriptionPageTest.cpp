// An object's Description page in the floating sheet: the text typed survives the main
// timer's refresh, leaving the field stores it in the model's line form, and the hint
// follows the object's kind.
#include "model/core/UpdateHints.h"
#include "model/objects/NavBoundary.h"
#include "model/objects/NavBoundaryMark.h"
#include "model/objects/NavMark.h"
#include "model/objects/NavRoute.h"
#include "model/objects/NavTrack.h"
#include "sheets/controls/MultiLineEdit.h"
#include "sheets/pages/NODescription.h"
#include "tests/sheets/ObjectPagesSupport.h"

using namespace helmora::test;

// The tests follow a description from the object into the edit field and back. While the field has
// the focus its text belongs to the user and a refresh leaves it alone; once the field is left or
// the sheet takes another object, the text is stored in the object it was typed for. A refresh of
// a field without the focus shows the model's text again.
class DescriptionPage : public ObjectPagesFixture {
protected:
    CNODescription& ShowDescription(CNavObject* object)
    {
        return Show<CNODescription>(object, SheetPage::Description);
    }
};

TEST_F(DescriptionPage, TypedTextOutlivesARefreshAndIsStoredWithCrLf)
{
    CNavMark* mark = MakeMark({47.5, 122.25}, "Mark");
    mark->m_description = "Old text\r\nsecond line";
    CNODescription& page = ShowDescription(mark);
    CMultiLineEdit* edit = page.TextEdit();
    ASSERT_NE(edit, nullptr);
    EXPECT_EQ(edit->Text(), "Old text\r\nsecond line");

    Focus(edit);
    edit->selectAll();
    // Key events are sent in place of setting the text, so the field goes through the same path as
    // real typing, including the line break made by Return.
    QTest::keyClick(edit, Qt::Key_Delete);
    QTest::keyClicks(edit, "Red nun");
    QTest::keyClick(edit, Qt::Key_Return);
    QTest::keyClicks(edit, "keep to starboard");
    // The main timer's refresh every few seconds.
    frame->OnUpdateHint(nullptr, HINT_REFRESH_ALL, nullptr);
    Settle();
    EXPECT_EQ(edit->Text(), "Red nun\r\nkeep to starboard");
    // Until the field is left, the model still holds the old description, although the field
    // already shows the new one.
    EXPECT_EQ(mark->m_description, "Old text\r\nsecond line");

    LeaveFor(mainWindow.get());
    frame->ShowProperties(nullptr, nullptr, true);
    Settle();
    EXPECT_EQ(mark->m_description, "Red nun\r\nkeep to starboard");
    // The focus leaves and then the sheet drops the mark, yet the exact comparison allows one hint
    // only.
    EXPECT_EQ(Drained(), (std::vector<navtest::Hint>{{HINT_MARK_TEXT_CHANGED, mark}}));

    // Not typing in it: the refresh shows the stored text.
    CNODescription& again = ShowDescription(mark);
    // The member is written directly, which posts nothing, so only the refresh below can bring the
    // text to the page.
    mark->m_description = "Changed elsewhere";
    frame->OnUpdateHint(nullptr, HINT_REFRESH_ALL, nullptr);
    Settle();
    EXPECT_EQ(again.TextEdit()->Text(), "Changed elsewhere");
}

TEST_F(DescriptionPage, TheHintFollowsTheKind)
{
    CNavBoundary* boundary = MakeBoundary({{47.5, 122.4}, {47.6, 122.5}, {47.6, 122.3}}, "Shoals");
    // A mark inside a boundary has a hint of its own, distinct from that of the boundary that
    // holds it, so both are among the cases.
    auto* boundaryMark = dynamic_cast<CNavBoundaryMark*>(boundary->MarkAt(0));
    ASSERT_NE(boundaryMark, nullptr);
    struct Case {
        CNavObject* object;
        int hint;
    };
    // A route is the odd one out: its description is announced by the general refresh hint, still
    // with the route as its object.
    const Case cases[] = {
        {MakeMark({47.5, 122.25}, "Mark"), HINT_MARK_TEXT_CHANGED},
        {Make<CNavTrack>("Track"), HINT_TRACK_DESCRIPTION_CHANGED},
        {boundaryMark, HINT_BOUNDARY_MARK_DESCRIPTION_CHANGED},
        {boundary, HINT_BOUNDARY_DESCRIPTION_CHANGED},
        {MakeRoute({{47.5, 122.4}, {47.6, 122.5}}, "Route"), HINT_REFRESH_ALL},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.object->m_name);
        CNODescription& page = ShowDescription(c.object);
        ASSERT_TRUE(page.HasWindow());
        Focus(page.TextEdit());
        QTest::keyClicks(page.TextEdit(), "Note");
        LeaveFor(mainWindow.get());
        frame->ShowProperties(nullptr, nullptr, true);
        Settle();
        // Each object starts without a description, so the typed word is the whole stored text.
        EXPECT_EQ(c.object->m_description, "Note");
        EXPECT_EQ(Drained(), (std::vector<navtest::Hint>{{c.hint, c.object}}));
    }
}

TEST_F(DescriptionPage, TextTypedForOneMarkStaysWithItWhenTheSheetTakesAnother)
{
    CNavMark* a = MakeMark({47.5, 122.25}, "A");
    CNavMark* b = MakeMark({47.6, 122.25}, "B");
    b->m_description = "B's own";
    CNODescription& page = ShowDescription(a);
    Focus(page.TextEdit());
    QTest::keyClicks(page.TextEdit(), "Typed for A");
    // The click that selects B reaches the sheet before the focus leaves the field.
    frame->ShowProperties(b, nullptr, true);
    Settle();
    EXPECT_EQ(a->m_description, "Typed for A");
    EXPECT_EQ(b->m_description, "B's own");
    // The late loss of focus comes when the page already belongs to B. It must not store anything,
    // or B's description would be replaced by the text typed for A.
    page.TextEdit()->clearFocus();
    Settle();
    EXPECT_EQ(b->m_description, "B's own");
    page.UpdateFields(false);
    EXPECT_EQ(page.TextEdit()->Text(), "B's own");
}
