// The PlanBook's Marks, Tracks and Boundaries pages over the real boat and object manager:
// what they list, how a refill keeps the selection, deletions from the page and from
// outside, and the start values of the Marks page.
#include "planbook/PPPlanBoundaries.h"
#include "planbook/PPPlanMarks.h"
#include "planbook/PPPlanTracks.h"

#include "model/core/AppSettings.h"
#include "model/core/NavClock.h"
#include "model/core/UnitSettings.h"
#include "model/core/UpdateHints.h"
#include "model/objects/NavMOB.h"
#include "model/objects/NavObjectManager.h"
#include "model/objects/NavTrack.h"
#include "planbook/plan/MarkRow.h"
#include "planbook/plan/PlanText.h"
#include "planbook/plan/TrackRow.h"
#include "platform/core/Text.h"
#include "platform/widgets/ListBox.h"
#include "platform/widgets/PropertySheet.h"
#include "sheets/controls/CorvexEdit.h"
#include "tests/model/vessel/VesselTestSupport.h"
#include "tests/support/GuiModalDriver.h"
#include "tests/support/ScriptedMessageBoxes.h"

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include <QApplication>
#include <QGroupBox>

namespace {

using helmora::test::ScriptedMessageBoxes;

// Splits a row at its tabs and keeps empty fields, so positions stay fixed: "a", tab, tab, "b"
// gives three fields, the middle one empty. A row without a tab is one field.
std::vector<std::string> Fields(const std::string& row)
{
    std::vector<std::string> out;
    std::size_t at = 0;
    for (;;) {
        const std::size_t tab = row.find('\t', at);
        out.push_back(row.substr(at, tab == std::string::npos ? std::string::npos : tab - at));
        if (tab == std::string::npos)
            return out;
        at = tab + 1;
    }
}

// Hands every broadcast hint to the pages, as the PlanBook's view does.
class PagesReceiver : public IUpdateHintReceiver {
public:
    void OnUpdateHint(const IUpdateHintReceiver*, int hint, void* object) override
    {
        // The hint is noted before the pages get it, so it comes ahead of hints a page broadcasts
        // in answer.
        hints.push_back(hint);
        for (CPlanBookPage* page : pages)
            page->OnNavUpdate(hint, object);
    }
    int Count(int hint) const { return int(std::count(hints.begin(), hints.end(), hint)); }
    std::vector<CPlanBookPage*> pages;
    std::vector<int> hints;
};

// Puts the three list pages into one sheet over the real boat and manager. A test changes the
// model, then broadcasts a hint or calls a page's handler itself, and compares the list's rows
// with the row formatters' output or with plain names.
class ListPagesTest : public vesseltest::VesselFixture {
protected:
    void SetUp() override
    {
        VesselFixture::SetUp();
        // Start times are shown as local time, so the zone is fixed to make the texts the same on
        // any machine.
        setenv("TZ", "UTC", 1);
        tzset();
        g_pSettings->SetValue(AppSetting::StandardUnits, "MMM");
        // Without confirmation the delete handlers run straight through; the test of the question
        // turns it on again.
        g_pSettings->SetValue(AppSetting::DeletionConfirmation, "F");
        units = std::make_unique<CUnitSettings>(*g_pSettings);
        g_pUnits = units.get();
        SetDocumentViewsProvider([this] { return std::vector<IUpdateHintReceiver*>{&receiver}; });
        host = std::make_unique<QWidget>();
        host->resize(700, 500);
        sheet = new pf::PropertySheet(pf::PropertySheet::Form::Embedded, "PlanBook", host.get());
        // Holds index 0, a place for Show to step away to.
        other = std::make_unique<CPlanBookPage>(215);
        marks = std::make_unique<CPPPlanMarks>();
        tracks = std::make_unique<CPPPlanTracks>();
        boundaries = std::make_unique<CPPPlanBoundaries>();
        sheet->AddPage(other.get());
        sheet->AddPage(marks.get());
        sheet->AddPage(tracks.get());
        sheet->AddPage(boundaries.get());
        receiver.pages = {marks.get(), tracks.get(), boundaries.get()};
    }
    void TearDown() override
    {
        // The pages leave the receiver before they are destroyed; a hint broadcast later in the
        // teardown would otherwise reach a deleted page.
        receiver.pages.clear();
        SetDocumentViewsProvider({});
        boundaries.reset();
        tracks.reset();
        marks.reset();
        other.reset();
        host.reset();
        g_pUnits = nullptr;
        // The unit settings go after the pages and the window, which may still format values until
        // then.
        units.reset();
        VesselFixture::TearDown();
    }
    // Shows page 1 (Marks), 2 (Tracks) or 3 (Boundaries) afresh.
    void Show(int index)
    {
        host->show();
        // Stepping through page 0 makes the wanted page active anew even if it was the current one
        // already.
        sheet->SetActivePage(0);
        sheet->SetActivePage(index);
        QApplication::processEvents();
    }
    static std::vector<std::string> Rows(pf::ListBox* list)
    {
        std::vector<std::string> out;
        // A null list gives no rows, so a page without its control fails a comparison instead of
        // crashing.
        for (int i = 0; list && i < list->GetCount(); ++i)
            out.push_back(list->GetText(i));
        return out;
    }
    static std::vector<std::string> Names(pf::ListBox* list)
    {
        std::vector<std::string> out;
        for (const std::string& row : Rows(list)) {
            std::string name = row.substr(0, row.find('\t'));
            // The name column is padded with blanks, which are cut here. For a name of blanks
            // alone find_last_not_of gives npos, npos + 1 is 0, and the name becomes empty.
            name.erase(name.find_last_not_of(' ') + 1);
            out.push_back(name);
        }
        return out;
    }
    static std::string SelectedName(pf::ListBox* list)
    {
        const int sel = list->GetCurSel();
        // A negative index means no selection and gives an empty name.
        return sel < 0 ? std::string() : Names(list)[std::size_t(sel)];
    }
    // Renames the route's mark at index i, which has to exist and be a CNavMark, as those from
    // MakeRoute are; the cast's result is used unchecked.
    CNavMark* Waypoint(CNavRoute* route, int i, const std::string& name)
    {
        auto* mark = dynamic_cast<CNavMark*>(route->MarkAt(i));
        mark->Rename(name);
        return mark;
    }
    // Makes a track that refers to the boat but is not the one being recorded, so the Tracks page
    // lets it be deleted.
    CNavTrack* MakeTrack(const std::string& name, const std::vector<LatLon>& points)
    {
        auto* track = g_pNavObjects->CreateNavObject<CNavTrack>();
        track->InitNew(name, CNavObjRef(static_cast<CNavObject*>(boat)));
        for (const LatLon& p : points)
            track->AppendPoint(p);
        return track;
    }
    bool Enabled(CPlanBookPage& page, int id) const { return page.Item(id)->isEnabled(); }

    std::unique_ptr<CUnitSettings> units;
    PagesReceiver receiver;
    std::unique_ptr<QWidget> host;
    pf::PropertySheet* sheet = nullptr;
    std::unique_ptr<CPlanBookPage> other;
    std::unique_ptr<CPPPlanMarks> marks;
    std::unique_ptr<CPPPlanTracks> tracks;
    std::unique_ptr<CPPPlanBoundaries> boundaries;
    ScriptedMessageBoxes boxes;
};

// Every control of dialogs 216, 218 and 217 lies inside its page and no two overlap (a
// group box only holds its controls), at the application font.
TEST_F(ListPagesTest, TheControlsOfTheThreePagesDoNotOverlap)
{
    struct Case {
        int index;
        CPlanBookPage* page;
        std::size_t controls;  // but the group boxes
    };
    for (const Case& c : {Case{1, marks.get(), 21u}, Case{2, tracks.get(), 7u}, Case{3, boundaries.get(), 5u}}) {
        SCOPED_TRACE(c.index);
        Show(c.index);
        QWidget* window = c.page->Window();
        ASSERT_NE(window, nullptr);
        std::vector<QWidget*> controls;
        // Group boxes are left out because they enclose other controls and would overlap them.
        // Hidden children do not count either.
        for (QWidget* child : window->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
            if (!qobject_cast<QGroupBox*>(child) && child->isVisible())
                controls.push_back(child);
        EXPECT_EQ(controls.size(), c.controls);
        for (QWidget* w : controls)
            EXPECT_TRUE(window->rect().contains(w->geometry())) << w->objectName().toStdString();
        // Each pair is compared once, since j starts behind i; the 21 controls of the Marks page
        // make 210 pairs.
        for (std::size_t i = 0; i < controls.size(); ++i)
            for (std::size_t j = i + 1; j < controls.size(); ++j)
                EXPECT_FALSE(controls[i]->geometry().intersects(controls[j]->geometry()))
                    << controls[i]->objectName().toStdString() << " " << controls[j]->objectName().toStdString();
        // With the variable set, a picture of each page is saved in that folder for looking at;
        // the checks do not depend on it.
        if (const char* dir = std::getenv("HELMORA_SHOT_DIR"))
            host->grab().save(QString::fromLocal8Bit(dir) + QString("/list-page-%1.png").arg(c.index));
    }
}

// --- the Marks page -----------------------------------------------------------------------

TEST_F(ListPagesTest, MarksListingFollowsDisplayRouteMarksAndNeverShowsAManOverboardMark)
{
    CNavRoute* harbour = MakeRoute({{10, 20}, {10.1, 20}}, "Harbour");
    // A mark made on its own and then put into the route as well. It stays in the list with route
    // marks hidden, and keeps its plain name, without the route's, when they are shown.
    CNavMark* kept = MakeMark({10.2, 20}, "Lighthouse");
    harbour->InsertMark(kept);
    // Membership is recorded on both sides: the route holds the mark and the mark refers to the
    // route as an owner.
    kept->AddOwnerRef(harbour);
    Waypoint(harbour, 0, "WP 7");
    Waypoint(harbour, 1, "WP 8");
    MakeMark({10.3, 20}, "Buoy");
    auto* mob = g_pNavObjects->CreateNavObject<CNavMOB>();
    mob->InitNew({10.4, 20});
    Show(1);
    ASSERT_TRUE(marks->m_bShown);
    EXPECT_EQ(Names(marks->MarkList()), (std::vector<std::string>{"Buoy", "Lighthouse"}));
    // The test sets the box and then calls the handler itself, taking the part of a click.
    marks->CheckItem(CPPPlanMarks::kIdDisplayRouteMarks, true);
    marks->OnDisplayRouteMarks();
    EXPECT_EQ(Names(marks->MarkList()), (std::vector<std::string>{"Buoy", "Lighthouse", "WP 7:Harbour", "WP 8:Harbour"}));
    // The list and the check box stay enabled; the rest waits for a selection.
    EXPECT_TRUE(Enabled(*marks, CPPPlanMarks::kIdMarkList));
    EXPECT_TRUE(Enabled(*marks, CPPPlanMarks::kIdDisplayRouteMarks));
    EXPECT_FALSE(Enabled(*marks, CPPPlanMarks::kIdDeleteMark));
    EXPECT_FALSE(Enabled(*marks, 1379));
    marks->MarkList()->SetCurSel(1);
    marks->OnMarkSelChange();
    EXPECT_TRUE(Enabled(*marks, CPPPlanMarks::kIdDeleteMark));
    EXPECT_TRUE(Enabled(*marks, CPPPlanMarks::kIdProperties));
    EXPECT_TRUE(Enabled(*marks, 1379));
    EXPECT_FALSE(Enabled(*marks, CPPPlanMarks::kIdSog)); // Use Actual Information checked
    EXPECT_FALSE(Enabled(*marks, CPPPlanMarks::kIdStartTime));
    marks->CheckItem(CPPPlanMarks::kIdDisplayRouteMarks, false);
    marks->OnDisplayRouteMarks();
    EXPECT_EQ(Names(marks->MarkList()).size(), 2u);
    // The page's own timer has to be running with a period of 5 s; its tick is what brings the
    // rows up to date with the boat.
    EXPECT_TRUE(marks->Timers().IsRunning(CPPPlanMarks::kTimerId));
    EXPECT_EQ(marks->Timers().PeriodMs(CPPPlanMarks::kTimerId), 5000);
}

TEST_F(ListPagesTest, AMarkDeletedFromOutsideSelectsTheNextRowOrTheNewLastRow)
{
    for (const char* name : {"Alpha", "Bravo", "Charlie", "Delta"})
        MakeMark({10, 20}, name);
    Show(1);
    pf::ListBox* list = marks->MarkList();
    list->SetCurSel(1);
    // Deletes the selected mark behind the page's back. The lock covers the deletion alone and is
    // released before the hint goes out. The hint carries null, since the mark no longer exists.
    auto deleteSelected = [&] {
        CNavMark* mark = marks->SelectedMark();
        ASSERT_NE(mark, nullptr);
        {
            auto lock = LockNavModel();
            delete mark;
        }
        BroadcastUpdateHint(nullptr, HINT_MARK_DELETED, nullptr);
    };
    // Bravo in row 1 goes, and Charlie moves up into that row and is selected.
    deleteSelected();
    EXPECT_EQ(Names(list), (std::vector<std::string>{"Alpha", "Charlie", "Delta"}));
    EXPECT_EQ(SelectedName(list), "Charlie");
    list->SetCurSel(2);
    // Delta was the last row. Index 2 no longer exists, so the selection falls back to row 1,
    // Charlie.
    deleteSelected();
    EXPECT_EQ(Names(list), (std::vector<std::string>{"Alpha", "Charlie"}));
    EXPECT_EQ(SelectedName(list), "Charlie");
    EXPECT_TRUE(Enabled(*marks, CPPPlanMarks::kIdDeleteMark));
}

TEST_F(ListPagesTest, ARefillKeepsTheSelectedMarkAndOtherwiseShowsTheActiveMark)
{
    std::vector<CNavMark*> made;
    // Two digits make the order by name the same as the order by number.
    for (int i = 0; i < 40; ++i)
        made.push_back(MakeMark({10 + i * 0.01, 20}, pf::Format("Mark %02d", i)));
    Show(1);
    pf::ListBox* list = marks->MarkList();
    list->SetCurSel(3);
    MakeMark({11, 20}, "Mark 00a"); // sorts in front of the selection
    BroadcastUpdateHint(nullptr, HINT_OBJECT_CREATED, g_pNavObjects->ListObjects(NavList::Marks).back());
    EXPECT_EQ(SelectedName(list), "Mark 03");
    // The new mark sorts between Mark 00 and Mark 01 and pushes Mark 03 from row 3 to row 4; the
    // selection follows the mark and not the index.
    EXPECT_EQ(list->GetCurSel(), 4);

    // The remembered mark gone without its own hint: the boat's active mark is the top row.
    boat->SetActiveMark(made[25]);
    // Scrolled to the top beforehand, so that a top row of 25 can come from nothing but the
    // refill.
    list->SetTopIndex(0);
    {
        auto lock = LockNavModel();
        delete made[3];
    }
    // This hint does not name a mark as deleted, so the page has to notice during the refill that
    // its remembered mark is missing.
    BroadcastUpdateHint(nullptr, HINT_COLLECTION_DELETED, nullptr);
    const int activeRow = 25; // Mark 00, 00a, 01, 02, 04 ... 25
    ASSERT_EQ(Names(list)[activeRow], "Mark 25");
    EXPECT_EQ(list->GetTopIndex(), activeRow);
    // Row 4 now holds Mark 04. The active mark is scrolled into view but does not take over the
    // selection.
    EXPECT_EQ(list->GetCurSel(), 4); // the old index
    // The boat lets go of its active mark before the teardown removes the objects.
    boat->SetActiveMark(nullptr);
}

TEST_F(ListPagesTest, UseActualInformationTakesTheBoatsValuesButTheRowsWaitForTheNextRefresh)
{
    // With the clock held still, the start time on the page is a known number.
    SetNavClock([] { return std::chrono::system_clock::from_time_t(1'781'510'950); });
    boat->SetPositionQuiet({10, 20});
    SetItem(NavItem::Sog, 10.0, NAV_DATA_DEVICE);
    CNavMark* buoy = MakeMark({10.1, 20}, "Buoy");
    Show(1);
    pf::ListBox* list = marks->MarkList();
    list->SetCurSel(0);
    marks->OnMarkSelChange();
    marks->CheckItem(CPPPlanMarks::kIdUseActual, false);
    marks->OnUseActualInformation();
    for (int id : {CPPPlanMarks::kIdSog, CPPPlanMarks::kIdLatitude, CPPPlanMarks::kIdLongitude})
        EXPECT_TRUE(Enabled(*marks, id)) << id;
    // The start time stays closed to typing even when the other three values are open.
    EXPECT_FALSE(Enabled(*marks, CPPPlanMarks::kIdStartTime));

    // The start typed elsewhere: the row follows it.
    marks->Edit(CPPPlanMarks::kIdLatitude)->setText("10 30.000 N");
    // The typed text takes effect when the edit loses the focus: 10 degrees 30.000 minutes is 10 +
    // 30 / 60 = 10.5, the latitude the row is then computed from.
    marks->OnKillFocusLat();
    const std::string typed = Rows(list)[0];
    EXPECT_EQ(typed, FormatMarkRow(*buoy, {LatLon(10.5, 20), marks->m_plannedSog, marks->m_startTime, {}}));

    // Checked again: the edits show the boat at once, the row at the next tick.
    marks->CheckItem(CPPPlanMarks::kIdUseActual, true);
    marks->OnUseActualInformation();
    EXPECT_EQ(marks->Edit(CPPPlanMarks::kIdLatitude)->text().toStdString(), LatLon(10, 20).FormatLatitude());
    EXPECT_EQ(marks->Edit(CPPPlanMarks::kIdSog)->text().toStdString(), "10.0");
    EXPECT_FALSE(Enabled(*marks, CPPPlanMarks::kIdSog));
    // The edits have already gone back to the boat's position, but the row still shows the
    // distance from the typed one.
    EXPECT_EQ(Rows(list)[0], typed);
    // One minute later than the first time, so a start time that was not renewed would show.
    SetNavClock([] { return std::chrono::system_clock::from_time_t(1'781'511'010); });
    // The tick is called directly instead of waiting 5 s for the timer. It takes the clock's time
    // as the start and recomputes the row from the boat's position and speed.
    marks->OnTimer(CPPPlanMarks::kTimerId);
    EXPECT_EQ(marks->m_startTime, 1'781'511'010);
    EXPECT_EQ(Rows(list)[0], FormatMarkRow(*buoy, {LatLon(10, 20), 10.0, 1'781'511'010, {}}));
    EXPECT_EQ(marks->Edit(CPPPlanMarks::kIdStartTime)->text().toStdString(), FormatStartTime(1'781'511'010));
    // The clock is shared by the whole program, so the fixed one is removed for the tests that
    // follow.
    SetNavClock({});
}

TEST_F(ListPagesTest, ARefusedSpeedShowsTheSpeedInForce)
{
    MakeMark({10.1, 20}, "Buoy");
    Show(1);
    marks->MarkList()->SetCurSel(0);
    marks->CheckItem(CPPPlanMarks::kIdUseActual, false);
    marks->OnUseActualInformation();
    CCorvexEdit* sog = marks->Edit(CPPPlanMarks::kIdSog);
    sog->setText("12.5");
    marks->OnKillFocusSog();
    // The accepted speed becomes the value that a later refusal has to return to.
    EXPECT_DOUBLE_EQ(marks->m_plannedSog, 12.5);
    sog->setText("5000");
    marks->OnKillFocusSog();
    // The refused 5000 gives one message, the edit goes back to 12.5 and the planned speed is left
    // as it was.
    ASSERT_EQ(boxes.Count(), 1u);
    EXPECT_EQ(boxes.Last().caption, kSpeedRefusalCaption);
    EXPECT_EQ(sog->text().toStdString(), "12.5");
    EXPECT_DOUBLE_EQ(marks->m_plannedSog, 12.5);
}

TEST_F(ListPagesTest, DeleteMarkTakesItOutOfTheManagerAndEveryRoute)
{
    CNavRoute* a = MakeRoute({{10, 20}, {10.1, 20}}, "A");
    CNavRoute* b = MakeRoute({{11, 20}, {11.1, 20}}, "B");
    CNavMark* shared = MakeMark({10.5, 20}, "Shared");
    a->InsertMark(shared);
    shared->AddOwnerRef(a);
    b->InsertMark(shared);
    shared->AddOwnerRef(b);
    Show(1);
    // The four marks made with the routes are hidden while route marks are not displayed, so the
    // shared one is the only row.
    ASSERT_EQ(Names(marks->MarkList()), (std::vector<std::string>{"Shared"}));
    marks->MarkList()->SetCurSel(0);
    // Taken while the mark exists. Afterwards the manager is asked about the reference, and the
    // old pointer is not followed.
    const CNavObjRef ref(shared);
    receiver.hints.clear();
    marks->OnDeleteMark();
    EXPECT_FALSE(g_pNavObjects->IsLiveObject(ref));
    // Both routes are back to the two marks they were made with. The pointer to the deleted mark
    // is compared by value and not dereferenced.
    for (CNavRoute* route : {a, b}) {
        EXPECT_EQ(route->MarkCount(), 2);
        for (int i = 0; i < route->MarkCount(); ++i)
            EXPECT_NE(route->MarkAt(i), static_cast<CNavMarkBase*>(shared));
    }
    // One deletion gives one hint, however many routes held the mark.
    EXPECT_EQ(receiver.Count(HINT_MARK_DELETED), 1);
    EXPECT_TRUE(Rows(marks->MarkList()).empty());
    EXPECT_FALSE(Enabled(*marks, CPPPlanMarks::kIdDeleteMark));
}

TEST_F(ListPagesTest, DeleteMarkAsksFirstWhenConfirmationIsOn)
{
    // Overrides the fixture's setting so that the handler opens the question.
    g_pSettings->SetValue(AppSetting::DeletionConfirmation, "T");
    MakeMark({10.1, 20}, "Buoy");
    MakeMark({10.2, 20}, "Can");
    Show(1);
    marks->MarkList()->SetCurSel(0);
    receiver.hints.clear();
    {
        helmora::test::ModalDriver driver;
        // Answering No must leave the rows as they are and send no deletion hint.
        driver.Expect("240").Press(IDNO);
        marks->OnDeleteMark();
        EXPECT_TRUE(driver.Verify());
    }
    EXPECT_EQ(Names(marks->MarkList()), (std::vector<std::string>{"Buoy", "Can"}));
    EXPECT_EQ(receiver.Count(HINT_MARK_DELETED), 0);
    {
        helmora::test::ModalDriver driver;
        driver.Expect("240").Press(IDYES);
        marks->OnDeleteMark();
        EXPECT_TRUE(driver.Verify());
    }
    // After Yes the remaining mark moves up to row 0 and is selected, as after a deletion from
    // outside.
    EXPECT_EQ(Names(marks->MarkList()), (std::vector<std::string>{"Can"}));
    EXPECT_EQ(receiver.Count(HINT_MARK_DELETED), 1);
    EXPECT_EQ(SelectedName(marks->MarkList()), "Can");
}

// --- the Tracks page ----------------------------------------------------------------------

TEST_F(ListPagesTest, TheLiveTrackCannotBeDeletedAFinishedOneGoesWithOneHint)
{
    CNavTrack* old = MakeTrack("Old", {{10, 20}, {10.1, 20}});
    CNavTrack* older = MakeTrack("Older", {{10, 20}});
    // Starting to record makes the live track, the third and last in the list.
    boat->StartStopTrack(true, false, true, false, 0, 3600, 0, false, 0);
    CNavTrack* live = boat->LiveTrack();
    ASSERT_NE(live, nullptr);
    Show(2);
    ASSERT_TRUE(tracks->m_bShown);
    pf::ListBox* list = tracks->TrackList();
    ASSERT_EQ(list->GetCount(), 3);
    EXPECT_EQ(list->GetCurSel(), 0); // nothing selected before: row 0
    EXPECT_EQ(Rows(list)[0], FormatTrackRow(*old));
    list->SetCurSel(2);
    ASSERT_EQ(tracks->SelectedTrack(), live);
    const std::vector<std::string> before = Rows(list);
    // Cleared here so that the check below can show that a refusal broadcasts nothing at all.
    receiver.hints.clear();
    tracks->OnDeleteTrack();
    ASSERT_EQ(boxes.Count(), 1u);
    EXPECT_EQ(boxes.Last().caption, "Cannot Delete Active Track");
    // The refusal explains how to end the track; the rows and the manager's three tracks stay as
    // they were.
    EXPECT_EQ(boxes.Last().text, "The active track cannot be deleted. A track can be deactivated by turning off "
                                 "tracking in the Vessel's Track Property Page.");
    EXPECT_EQ(Rows(list), before);
    EXPECT_EQ(g_pNavObjects->ListObjects(NavList::Tracks).size(), 3u);
    EXPECT_TRUE(receiver.hints.empty());

    // Row 0 is a finished track, so the same handler deletes it, and the next track moves into the
    // selected row.
    list->SetCurSel(0);
    const CNavObjRef ref(old);
    tracks->OnDeleteTrack();
    EXPECT_FALSE(g_pNavObjects->IsLiveObject(ref));
    EXPECT_EQ(receiver.Count(HINT_TRACK_DELETED), 1);
    EXPECT_EQ(Rows(list), (std::vector<std::string>{FormatTrackRow(*older), FormatTrackRow(*live)}));
    EXPECT_EQ(list->GetCurSel(), 0);
    EXPECT_TRUE(Enabled(*tracks, CPPPlanTracks::kIdDeleteTrack));
    // Recording ends before the teardown, so the boat is not left with a live track.
    boat->StartStopTrack(false);
}

TEST_F(ListPagesTest, APointAddedReplacesItsRowInPlaceAndAQueuedHintForADeletedTrackIsHarmless)
{
    MakeTrack("Old", {{10, 20}, {10.1, 20}});
    boat->StartStopTrack(true, false, true, false, 0, 3600, 0, false, 0);
    CNavTrack* live = boat->LiveTrack();
    ASSERT_NE(live, nullptr);
    Show(2);
    pf::ListBox* list = tracks->TrackList();
    list->SetCurSel(0);
    // The point is added without an announcement; the row changes through the hint that follows.
    live->AppendPoint({10.2, 20});
    BroadcastUpdateHint(nullptr, HINT_TRACK_POINT_ADDED, live);
    EXPECT_EQ(Rows(list)[1], FormatTrackRow(*live));
    // The third field is the number of points, right-aligned to five places. It is 2 because the
    // track already had one point when recording started.
    EXPECT_EQ(Fields(Rows(list)[1])[2], "    2");
    EXPECT_EQ(list->GetCurSel(), 0);

    // 1098 waits in the queue while recording stops and the track is deleted.
    const CNavObjRef ref(live);
    // Posted hints wait in the queue, while a broadcast one is delivered at once. This one still
    // holds the track's address when the track is deleted below.
    PostUpdateHint(HINT_TRACK_POINT_ADDED, live);
    boat->StartStopTrack(false);
    {
        auto lock = LockNavModel();
        delete live;
    }
    // Delivered ahead of the waiting hint, so the row is already gone when that one arrives with a
    // pointer to a deleted track. It must neither follow the pointer nor change the list.
    BroadcastUpdateHint(nullptr, HINT_TRACK_DELETED, nullptr);
    ProcessPendingHints();
    EXPECT_FALSE(g_pNavObjects->IsLiveObject(ref));
    ASSERT_EQ(list->GetCount(), 1);
    // The first column of a track's row is the boat's name, cut to 20 characters; the track's own
    // name stands further along in the row.
    EXPECT_EQ(Names(list), (std::vector<std::string>{std::string(boat->m_name).substr(0, 20)}));
    EXPECT_NE(Rows(list)[0].find("Old"), std::string::npos);
}

// --- the Boundaries page ------------------------------------------------------------------

TEST_F(ListPagesTest, BoundariesAreListedSortedAndEachOfFiveHintsRefills)
{
    Show(3);
    ASSERT_TRUE(boundaries->m_bShown);
    pf::ListBox* list = boundaries->BoundaryList();
    EXPECT_EQ(list->GetCount(), 0);
    for (int id : {CPPPlanBoundaries::kIdDeleteBoundary, CPPPlanBoundaries::kIdProperties,
                   CPPPlanBoundaries::kIdBoundaryList, 1390, 1391})
        EXPECT_FALSE(Enabled(*boundaries, id)) << id;
    // With nothing selected the handler has to return without opening anything.
    boundaries->OnBoundaryProperties();
    EXPECT_EQ(boxes.Count(), 0u);

    CNavBoundary* zulu = MakeBoundary({{10, 20}, {10.2, 20}}, "Zulu");
    CNavBoundary* alpha = MakeBoundary({{10, 20}, {10.1, 20.1}, {10.3, 20}}, "Alpha");
    // Not announced yet: the list stays as it was until a hint that refills.
    EXPECT_EQ(list->GetCount(), 0);
    boundaries->OnNavUpdate(HINT_OBJECT_MOVED, zulu); // a boundary, not one of its marks: ignored
    EXPECT_EQ(list->GetCount(), 0);
    // A single hint refills the whole list, so Zulu appears too although it was not announced, and
    // Alpha comes first although it was made second.
    boundaries->OnNavUpdate(HINT_OBJECT_CREATED, alpha);
    EXPECT_EQ(Rows(list), (std::vector<std::string>{FormatBoundaryRow(*alpha), FormatBoundaryRow(*zulu)}));
    EXPECT_EQ(list->GetCurSel(), 0);
    for (int id : {CPPPlanBoundaries::kIdDeleteBoundary, CPPPlanBoundaries::kIdProperties, 1390, 1391})
        EXPECT_TRUE(Enabled(*boundaries, id)) << id;

    struct Case {
        const char* name;
        int hint;
        void* object;
    };
    const std::vector<Case> cases = {
        {"refresh", HINT_REFRESH_ALL, nullptr},
        {"renamed", HINT_BOUNDARY_RENAMED, zulu},
        {"deleted", HINT_BOUNDARY_DELETED, nullptr},
        {"a boundary mark created", HINT_OBJECT_CREATED, zulu->MarkAt(0)},
        {"a boundary mark moved", HINT_OBJECT_MOVED, zulu->MarkAt(1)},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Written straight into the field, which tells nobody, so the new name can reach the list
        // only through the hint being tried. A different number in each round keeps an earlier
        // refill from passing for the present one.
        zulu->m_name = pf::Format("Zulu %d", ++n);
        // Given to the page directly and not broadcast, so the outcome depends on this one hint.
        boundaries->OnNavUpdate(c.hint, c.object);
        EXPECT_EQ(Rows(list)[1], FormatBoundaryRow(*zulu));
    }
    list->SetCurSel(1);
    const CNavObjRef ref(zulu);
    receiver.hints.clear();
    boundaries->OnDeleteBoundary();
    EXPECT_FALSE(g_pNavObjects->IsLiveObject(ref));
    EXPECT_EQ(receiver.Count(HINT_BOUNDARY_DELETED), 1);
    EXPECT_EQ(Rows(list), (std::vector<std::string>{FormatBoundaryRow(*alpha)}));
    // Zulu was the last row, so the selection falls back to Alpha in row 0.
    EXPECT_EQ(list->GetCurSel(), 0);
}

} // namespace
