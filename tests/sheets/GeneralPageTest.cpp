// An object's General page in the floating sheet: what it shows for each kind of object,
// the name by kind with its hints, the lock, the label switches, Permanent, the position
// with its format check, and the field being typed in spared by a refresh.
#include "model/core/MessageBox.h"
#include "model/core/UpdateHints.h"
#include "model/objects/NavBoundary.h"
#include "model/objects/NavMark.h"
#include "model/objects/NavRoute.h"
#include "model/objects/NavTrack.h"
#include "sheets/pages/NOGeneral.h"
#include "tests/sheets/ObjectPagesSupport.h"

#include <thread>

using namespace helmora::test;

namespace {

constexpr int kName = CNOGeneral::kIdName;
constexpr int kLatitude = CNOGeneral::kIdLatitude;
constexpr int kLongitude = CNOGeneral::kIdLongitude;
// These are the controls shown for a mark and hidden for a route, boundary or track, and they go
// beyond the position. In the tests below 1151 is the lock box, 1152 switches m_keep, and 1289 and
// 1849 switch the name and description flags of the label.
constexpr int kPositionControls[] = {1114, 1115, 1253, 1254, 1151, 1152, 1289, 1849};

} // namespace

// The tests drive the page from both ends: they set an object's state and read the controls, then
// type or click and read the object and the hints. Text fields write back when they are left,
// while the boxes write back on the click. ShowProperties with no object ends the work on one
// object, which also counts as leaving the field being edited.
class GeneralPage : public ObjectPagesFixture {
protected:
    CNOGeneral& ShowGeneral(CNavObject* object) { return Show<CNOGeneral>(object, SheetPage::General); }
    CCorvexEdit* Edit(CNOGeneral& page, int id) { return page.Edit(id); }
};

// A mark is shown after each of the three collections, so controls hidden for a collection are
// proved to come back for a mark, and to be hidden again for the next collection.
TEST_F(GeneralPage, CollectionsShowOnlyTheirNameAndTheNextMarkEverything)
{
    CNavRoute* route = MakeRoute({{47.5, 122.4}, {47.6, 122.5}}, "Inside Passage");
    CNavBoundary* boundary = MakeBoundary({{47.5, 122.4}, {47.6, 122.5}, {47.6, 122.3}}, "Shoals");
    auto* track = Make<CNavTrack>("Tuesday");
    CNavMark* mark = MakeMark({47.5, 122.25}, "Buoy 7");
    const std::pair<CNavObject*, const char*> collections[] = {
        {route, "Inside Passage"}, {boundary, "Shoals"}, {track, "Tuesday"}};
    for (const auto& [object, name] : collections) {
        SCOPED_TRACE(name);
        CNOGeneral& page = ShowGeneral(object);
        ASSERT_TRUE(page.HasWindow());
        EXPECT_EQ(Edit(page, kName)->text().toStdString(), name);
        EXPECT_TRUE(Edit(page, kName)->isVisible());
        for (int id : kPositionControls)
            EXPECT_FALSE(page.Item(id)->isVisible()) << id;

        // The next window (a mark's page set) starts from the table again.
        CNOGeneral& markPage = ShowGeneral(mark);
        EXPECT_EQ(Edit(markPage, kName)->text(), QStringLiteral("Buoy 7"));
        EXPECT_EQ(Edit(markPage, kLatitude)->text(), QStringLiteral("47 30.000 N"));
        // Longitudes are positive to the west here: 122.25 is 122 degrees and 0.25 * 60 = 15
        // minutes W.
        EXPECT_EQ(Edit(markPage, kLongitude)->text(), QStringLiteral("122 15.000 W"));
        for (int id : kPositionControls)
            EXPECT_TRUE(markPage.Item(id)->isVisible()) << id;
        // Leaves the mark's sheet for the next object.
        frame->ShowProperties(nullptr, nullptr, true);
        Settle();
    }
}

// Routes, boundaries and tracks post their rename hint even when the same name is typed again. A
// mark posts one only for a name that differs.
TEST_F(GeneralPage, TheNameIsStoredByKindWithItsHint)
{
    CNavRoute* route = MakeRoute({{47.5, 122.4}, {47.6, 122.5}}, "Route");
    CNavBoundary* boundary = MakeBoundary({{47.5, 122.4}, {47.6, 122.5}, {47.6, 122.3}}, "Boundary");
    auto* track = Make<CNavTrack>("Track");
    CNavMark* mark = MakeMark({47.5, 122.25}, "Mark");
    struct Case {
        CNavObject* object;
        const char* typed;
        std::vector<int> hints;
    };
    // The order matters: each object first gets its present name and then a new one, because the
    // second case changes what the first relies on.
    const Case cases[] = {
        {route, "Route", {HINT_ROUTE_RENAMED}},  // also unchanged
        {route, "Outbound", {HINT_ROUTE_RENAMED}},
        {boundary, "Boundary", {HINT_BOUNDARY_RENAMED}},
        {boundary, "Reef", {HINT_BOUNDARY_RENAMED}},
        {track, "Track", {HINT_TRACK_RENAMED}},
        {track, "Home", {HINT_TRACK_RENAMED}},
        {mark, "Mark", {}},
        {mark, "Harbour", {HINT_OBJECT_RENAMED}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.object->m_name) + " <- " + c.typed);
        // The name is copied before the edit, since the object's own name is overwritten when the
        // field is left.
        const std::string before = c.object->m_name;
        CNOGeneral& page = ShowGeneral(c.object);
        Type(Edit(page, kName), c.typed);
        frame->ShowProperties(nullptr, nullptr, true);  // the selection moves on: the field is left
        Settle();
        EXPECT_EQ(c.object->m_name, c.typed);
        // The previous name is checked only after a real change; for a name typed again unchanged
        // the test makes no demand on it.
        if (before != c.typed) {
            EXPECT_EQ(c.object->m_prevName, before);
        }
        EXPECT_EQ(Codes(), c.hints);
    }
}

TEST_F(GeneralPage, ALongNameIsCutTo255AndTheUserNamedMarkRemembered)
{
    CNavMark* renamed = MakeMark({47.5, 122.25}, "Renamed");
    CNavMark* kept = MakeMark({47.6, 122.25}, "Kept");
    renamed->m_userNamed = kept->m_userNamed = false;  // a mark of a route, numbered by it
    const std::string longName(300, 'q');
    CNOGeneral& page = ShowGeneral(renamed);
    // The field itself takes 255 characters; a text set into it is cut on its way back too.
    Edit(page, kName)->setMaxLength(32767);
    Edit(page, kName)->setFocus(Qt::OtherFocusReason);
    Settle();
    Edit(page, kName)->setText(QString::fromStdString(longName));
    LeaveFor(Edit(page, kLatitude));
    // Of the 300 characters set, the first 255 are stored. The field's own limit was lifted above,
    // so this cut is made when the name is written back.
    EXPECT_EQ(renamed->m_name, longName.substr(0, 255));
    // A changed name marks the mark as named by the user.
    EXPECT_TRUE(renamed->m_userNamed);

    CNOGeneral& second = ShowGeneral(kept);
    // Merely entering and leaving the field is not a rename, so the second mark must keep its
    // cleared flag and post nothing.
    Focus(Edit(second, kName));
    LeaveFor(Edit(second, kLatitude));
    EXPECT_EQ(kept->m_name, "Kept");
    EXPECT_FALSE(kept->m_userNamed);
    EXPECT_TRUE(Codes().empty());
}

// A mark that cannot be locked looks like a locked one, with the box checked and the position
// fields disabled, but its box is disabled too, so the user cannot change the state.
TEST_F(GeneralPage, TheLockStateShowsAndTheBoxesWriteBack)
{
    CNavMark* mark = MakeMark({47.5, 122.25}, "Mark");
    struct Case {
        int state;
        bool positionsEnabled, lockChecked, lockEnabled;
    };
    const Case cases[] = {{LOCK_STATE_MOVABLE, true, false, true},
                          {LOCK_STATE_LOCKED, false, true, true},
                          {LOCK_STATE_NOT_LOCKABLE, false, true, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.state);
        mark->SetLockState(c.state);
        CNOGeneral& page = ShowGeneral(mark);
        page.UpdateFields(nullptr, false);
        EXPECT_EQ(page.Item(kLatitude)->isEnabled(), c.positionsEnabled);
        EXPECT_EQ(page.Item(kLongitude)->isEnabled(), c.positionsEnabled);
        EXPECT_EQ(page.IsChecked(1151), c.lockChecked);
        EXPECT_EQ(page.Item(1151)->isEnabled(), c.lockEnabled);
        // The sheet lets go of the mark, so the next state is shown on a page opened afresh.
        frame->ShowProperties(nullptr, nullptr, true);
    }

    mark->SetLockState(LOCK_STATE_MOVABLE);
    CNOGeneral& page = ShowGeneral(mark);
    page.ItemAs<QAbstractButton>(1151)->click();
    Settle();
    EXPECT_EQ(mark->GetLockState(), LOCK_STATE_LOCKED);
    // The click must also disable the position fields at once, without a further refresh from the
    // test.
    EXPECT_FALSE(page.Item(kLatitude)->isEnabled());
    EXPECT_EQ(Codes(), std::vector<int>{HINT_MARK_LOCK_CHANGED});

    recorder.hints.clear();
    // Starting from the name alone, the first click adds the description flag and the second
    // removes the name flag. Each box therefore changes its own bit and leaves the other as it
    // was.
    mark->m_labelFlags = CNavMarkBase::kShowName;
    page.ItemAs<QAbstractButton>(1849)->click();
    Settle();
    EXPECT_EQ(mark->m_labelFlags, CNavMarkBase::kShowName | CNavMarkBase::kShowDescription);
    page.ItemAs<QAbstractButton>(1289)->click();
    Settle();
    EXPECT_EQ(mark->m_labelFlags, CNavMarkBase::kShowDescription);
    // The two label boxes post different hints, listed in click order: the description box the
    // text hint, the name box the rename hint, although no name has changed.
    EXPECT_EQ(Codes(), (std::vector<int>{HINT_MARK_TEXT_CHANGED, HINT_OBJECT_RENAMED}));

    recorder.hints.clear();
    // The starting value is read, not assumed, so the check holds whichever way Permanent begins.
    // This box posts no hint.
    const bool keep = mark->m_keep;
    page.ItemAs<QAbstractButton>(1152)->click();
    Settle();
    EXPECT_EQ(mark->m_keep, !keep);
    EXPECT_TRUE(Codes().empty());
}

TEST_F(GeneralPage, ALatitudeThatDoesNotParseAsksAndTheLongitudeStays)
{
    CNavMark* mark = MakeMark({47.5, 122.25}, "Mark");
    mark->SetLockState(LOCK_STATE_MOVABLE);
    CNOGeneral& page = ShowGeneral(mark);
    CCorvexEdit* latitude = Edit(page, kLatitude);

    // Cancel is scripted ahead of the move of focus that opens the box. It must put the old text
    // back and clear the modified flag, so the bad entry is not checked again when the field is
    // next left.
    boxes.Script({IDCANCEL});
    Type(latitude, "12 30.000 X");
    LeaveFor(Edit(page, kName));
    ASSERT_EQ(boxes.Count(), 1u);
    EXPECT_EQ(boxes.Last().caption, "Invalid Lat/Lon");
    // The mask keeps only the button set and drops the icon and default button bits, which this
    // test leaves open.
    EXPECT_EQ(boxes.Last().type & MB_TYPEMASK, MB_OKCANCEL);
    EXPECT_EQ(boxes.Last().text,
              "Incorrect format for latitude. Format: DDD MM.MMM DIR or DDD MM SS.SS DIR. D is Degrees, M is Minutes, "
              "S is Seconds, DIR is Direction (N, S, E, W, as appropriate).\n\nPress OK to enter a new value or "
              "Cancel to use the old value and continue.");
    EXPECT_EQ(latitude->text(), QStringLiteral("47 30.000 N"));
    EXPECT_FALSE(latitude->isModified());
    EXPECT_DOUBLE_EQ(mark->GetPosition().latitude, 47.5);

    // OK means another try: the wrong text stays, still marked as modified, and the focus returns
    // to the field.
    boxes.Script({IDOK});
    Type(latitude, "12 30.000 X");
    LeaveFor(Edit(page, kName));
    // The count runs on from the first box, so two means that this attempt opened just one more.
    ASSERT_EQ(boxes.Count(), 2u);
    Settle();
    EXPECT_EQ(latitude->text(), QStringLiteral("12 30.000 X"));
    EXPECT_TRUE(latitude->isModified());
    EXPECT_TRUE(latitude->hasFocus());
    EXPECT_DOUBLE_EQ(mark->GetPosition().latitude, 47.5);

    Type(latitude, "12 30.000 N");
    LeaveFor(Edit(page, kName));
    EXPECT_DOUBLE_EQ(mark->GetPosition().latitude, 12.5);
    EXPECT_DOUBLE_EQ(mark->GetPosition().longitude, 122.25);
    // Only the entry that parsed moved the mark, so there is a single hint; the two refused ones
    // add nothing.
    EXPECT_EQ(Codes(), std::vector<int>{HINT_OBJECT_MOVED});
}

// A moved hint makes the page refresh while a latitude is half entered. If that refresh replaced
// the text or cleared its modified flag, leaving the field would no longer store 12.5.
TEST_F(GeneralPage, ALatitudeTypedDuringAMoveFromAWorkerIsStillWritten)
{
    CNavMark* mark = MakeMark({47.5, 122.25}, "Mark");
    mark->SetLockState(LOCK_STATE_MOVABLE);
    CNOGeneral& page = ShowGeneral(mark);
    Type(Edit(page, kLatitude), "12 30.000 N");
    std::thread worker([&] { PostUpdateHint(HINT_OBJECT_MOVED, mark); });
    // Joining first makes sure the worker's hint is in the queue before the pending hints are
    // processed.
    worker.join();
    ProcessPendingHints();
    Settle();
    EXPECT_TRUE(Edit(page, kLatitude)->isModified());
    LeaveFor(Edit(page, kName));
    EXPECT_DOUBLE_EQ(mark->GetPosition().latitude, 12.5);
    EXPECT_DOUBLE_EQ(mark->GetPosition().longitude, 122.25);
}

TEST_F(GeneralPage, ANameTypedForOneMarkStaysWithItWhenTheSheetTakesAnother)
{
    CNavMark* a = MakeMark({47.5, 122.25}, "A");
    CNavMark* b = MakeMark({47.6, 122.25}, "B");
    CNOGeneral& page = ShowGeneral(a);
    Type(Edit(page, kName), "Typed for A");
    // The click that selects B reaches the sheet before the focus leaves the field.
    frame->ShowProperties(b, nullptr, true);
    Settle();
    LeaveFor(mainWindow.get());
    EXPECT_EQ(a->m_name, "Typed for A");
    EXPECT_EQ(b->m_name, "B");
    // One hint, for A, is all that may be recorded: the later loss of focus must neither store the
    // name a second time nor rename B.
    EXPECT_EQ(Drained(), (std::vector<navtest::Hint>{{HINT_OBJECT_RENAMED, a}}));
    // Leaving the name field again and refreshing shows that nothing of A's text is left to be
    // written into B.
    LeaveFor(Edit(page, kLatitude));
    page.UpdateFields(nullptr, false);
    EXPECT_EQ(Edit(page, kName)->text(), QStringLiteral("B"));
    EXPECT_EQ(b->m_name, "B");
}
