// The PlanBook's Routes page over the real boat and object manager: what it shows after
// each update hint, its route editing and its edits.
#include "planbook/PPPlanRoutes.h"

#include "model/core/AppSettings.h"
#include "model/core/NavClock.h"
#include "model/core/MessageBox.h"
#include "model/core/UnitSettings.h"
#include "model/core/UpdateHints.h"
#include "model/objects/NavObjectManager.h"
#include "planbook/plan/PlanText.h"
#include "platform/widgets/ListBox.h"
#include "platform/widgets/PropertySheet.h"
#include "sheets/controls/CorvexEdit.h"
#include "tests/model/vessel/VesselTestSupport.h"
#include "planbook/LegSpeedDialog.h"
#include "platform/widgets/CommandIds.h"
#include "tests/support/GuiModalDriver.h"
#include "tests/support/ScriptedMessageBoxes.h"

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <map>
#include <ctime>
#include <memory>
#include <string>
#include <vector>

#include <QApplication>
#include <QGroupBox>

namespace {

using helmora::test::ScriptedMessageBoxes;

// Hands every broadcast hint to the page, as the PlanBook's view does.
class PageReceiver : public IUpdateHintReceiver {
public:
    // The hint is recorded before the page sees it, so a hint the page broadcasts while reacting
    // comes later in the list than the one that caused it.
    void OnUpdateHint(const IUpdateHintReceiver*, int hint, void* object) override
    {
        hints.push_back(hint);
        // The pointer is null until the end of the fixture's SetUp and again from the start of
        // TearDown; hints in those phases are recorded but not forwarded.
        if (page)
            page->OnNavUpdate(hint, object);
    }
    CPPPlanRoutes* page = nullptr;
    std::vector<int> hints;
};

// Puts the page on a two-page sheet inside a plain host widget and routes every broadcast through
// the receiver. Tests either call the page's handlers directly or send hints, then read the
// controls back through the helpers below.
class RoutesPageTest : public vesseltest::VesselFixture {
protected:
    void SetUp() override
    {
        // The base fixture runs first, because the lines below already write to g_pSettings.
        VesselFixture::SetUp();
        // Start times and dates are compared with fixed texts, so the zone must not depend on the
        // machine; tzset makes the C library reread TZ.
        setenv("TZ", "UTC", 1);
        tzset();
        // The unit code has to be in the settings before CUnitSettings is built from them. The
        // expected texts in km and kph rest on it.
        g_pSettings->SetValue(AppSetting::StandardUnits, "MMM");
        // With the confirmation off, the deletion tests need no scripted answer for a box.
        g_pSettings->SetValue(AppSetting::DeletionConfirmation, "F");
        units = std::make_unique<CUnitSettings>(*g_pSettings);
        g_pUnits = units.get();
        // The lambda captures this fixture, so TearDown has to clear the provider before the
        // fixture goes away.
        SetDocumentViewsProvider([this] { return std::vector<IUpdateHintReceiver*>{&receiver}; });
        host = std::make_unique<QWidget>();
        host->resize(700, 500);
        sheet = new pf::PropertySheet(pf::PropertySheet::Form::Embedded, "PlanBook", host.get());
        page = std::make_unique<CPPPlanRoutes>();
        other = std::make_unique<CPlanBookPage>(216);
        // The order of adding fixes the indexes: 0 is the page under test, 1 the page that tests
        // activate to hide it.
        sheet->AddPage(page.get());
        sheet->AddPage(other.get());
        receiver.page = page.get();
    }
    // Takes things down in the reverse direction: first hints stop reaching the page, then the
    // pages go, then their host. g_pUnits is cleared before the object it points to is freed, and
    // the base fixture comes last.
    void TearDown() override
    {
        receiver.page = nullptr;
        SetDocumentViewsProvider({});
        page.reset();
        other.reset();
        host.reset();
        g_pUnits = nullptr;
        units.reset();
        VesselFixture::TearDown();
    }
    // Tests create their routes first and then call this, so the page fills itself from the object
    // manager as it becomes active.
    void Show()
    {
        host->show();
        // The sheet showed the page when it was added: shown again, it sees what is there now.
        sheet->SetActivePage(1);
        sheet->SetActivePage(0);
        QApplication::processEvents();
        // A failed ASSERT leaves only this helper, not the calling test, which runs on with a page
        // that is not shown.
        ASSERT_TRUE(page->m_bShown);
    }
    std::vector<std::string> Routes() const
    {
        std::vector<std::string> out;
        for (int i = 0; i < page->RouteSelector()->GetCount(); ++i)
            out.push_back(page->RouteSelector()->GetText(i));
        return out;
    }
    std::vector<std::string> Rows() const
    {
        std::vector<std::string> out;
        for (int i = 0; i < page->LegList()->GetCount(); ++i)
            out.push_back(page->LegList()->GetText(i));
        return out;
    }
    static std::vector<std::string> Names(const CNavRoute& route)
    {
        std::vector<std::string> out;
        for (int i = 0; i < route.MarkCount(); ++i)
            out.push_back(route.MarkAt(i)->m_name);
        return out;
    }
    bool Enabled(int id) const { return page->Item(id)->isEnabled(); }
    std::string Text(int id) const { return page->GetItemText(id); }
    // Chooses a route by its exact text in the selector and returns what the page then has
    // selected, so that callers can check it. An active route is listed with "->" before its name
    // and would not be found; with equal names the last one wins; without a match the selection
    // stays as it was.
    CNavRoute* Select(CNavRoute* route)
    {
        for (int i = 0; i < page->RouteSelector()->GetCount(); ++i)
            if (page->RouteSelector()->GetText(i) == route->m_name)
                page->RouteSelector()->SetCurSel(i);
        // The handler is called by hand, so the leg list follows whether or not SetCurSel notifies
        // the page.
        page->OnRouteSelChange();
        return page->SelectedRoute();
    }

    std::unique_ptr<CUnitSettings> units;
    PageReceiver receiver;
    std::unique_ptr<QWidget> host;
    pf::PropertySheet* sheet = nullptr;
    std::unique_ptr<CPPPlanRoutes> page;
    std::unique_ptr<CPlanBookPage> other;
    ScriptedMessageBoxes boxes;
};

// kA and kB lie on one meridian, 0.1 degrees or about 11 km apart, so a route through them has a
// length that cannot show as "0.000 km".
const LatLon kA{47.5, 122.0};
const LatLon kB{47.6, 122.0};
const LatLon kC{47.7, 122.1};

TEST_F(RoutesPageTest, WithoutARouteOnlyNewRouteIsEnabled)
{
    Show();
    EXPECT_TRUE(Routes().empty());
    EXPECT_TRUE(Rows().empty());
    EXPECT_TRUE(Enabled(CPPPlanRoutes::kIdNewRoute));
    // Everything that needs a route or a manual start value is off, including the two selectors
    // themselves.
    for (int id : {CPPPlanRoutes::kIdRoutes, CPPPlanRoutes::kIdLegList, CPPPlanRoutes::kIdUseActual,
                   CPPPlanRoutes::kIdUseCurrentTime, CPPPlanRoutes::kIdDeleteRoute, CPPPlanRoutes::kIdApplySog,
                   CPPPlanRoutes::kIdNewWaypoint, CPPPlanRoutes::kIdSog, CPPPlanRoutes::kIdStartTime, 1350, 1323})
        EXPECT_FALSE(Enabled(id)) << id;
    EXPECT_EQ(Text(CPPPlanRoutes::kIdFirstToLast), "0.000 km");
    EXPECT_EQ(Text(CPPPlanRoutes::kIdBoatToLast), "0.000 km");
    EXPECT_EQ(Text(CPPPlanRoutes::kIdTotal), "0d 0h 0m");
    // Both boxes start checked, which is why the clock timer is already running although there is
    // no route to plan.
    EXPECT_TRUE(page->IsChecked(CPPPlanRoutes::kIdUseActual));
    EXPECT_TRUE(page->IsChecked(CPPPlanRoutes::kIdUseCurrentTime));
    EXPECT_TRUE(page->Timers().IsRunning(CPPPlanRoutes::kTimerId));
    EXPECT_EQ(page->Timers().PeriodMs(CPPPlanRoutes::kTimerId), 5000);
}

TEST_F(RoutesPageTest, ShowsTheRoutesAndTheirLegs)
{
    // Bravo is created before Alpha, so the expected list shows that the order goes by name and
    // not by creation. The first entry is then the selected one.
    CNavRoute* bravo = MakeRoute({kA, kB, kC}, "Bravo");
    MakeRoute({kA, kB}, "Alpha");
    Show();
    EXPECT_EQ(Routes(), (std::vector<std::string>{"Alpha", "Bravo"}));
    ASSERT_NE(page->SelectedRoute(), nullptr);
    EXPECT_EQ(page->SelectedRoute()->m_name, "Alpha");
    // The leg list has one row per mark, not per leg: two marks give two rows, three give three.
    ASSERT_EQ(Rows().size(), 2u);
    EXPECT_TRUE(Enabled(CPPPlanRoutes::kIdDeleteRoute));
    EXPECT_FALSE(Enabled(CPPPlanRoutes::kIdSog)); // Use Actual Information checked
    Select(bravo);
    EXPECT_EQ(page->SelectedRoute()->m_name, "Bravo");
    EXPECT_EQ(Rows().size(), 3u);
    EXPECT_NE(Text(CPPPlanRoutes::kIdFirstToLast), "0.000 km");
    // Unchecking Use Actual Information makes the start values editable.
    page->CheckItem(CPPPlanRoutes::kIdUseActual, false);
    // CheckItem only sets the box here; the handler that a click would run is called separately.
    // The other tests use the same pair of calls.
    page->OnUseActualInformation();
    EXPECT_TRUE(Enabled(CPPPlanRoutes::kIdSog));
    EXPECT_TRUE(Enabled(CPPPlanRoutes::kIdLatitude));
    // The start time hangs on the other box, kIdUseCurrentTime, which is still checked.
    EXPECT_FALSE(Enabled(CPPPlanRoutes::kIdStartTime));
}

TEST_F(RoutesPageTest, ARenamedMarkChangesOnlyItsNameColumn)
{
    CNavRoute* route = MakeRoute({kA, kB, kC}, "Bravo");
    Show();
    CNavMarkBase* mark = route->MarkAt(1);
    mark->m_name = "Waypoint 12";
    // The long name is written straight into the mark, so a moved hint is sent to make the page
    // build the row anew before the rename is tried.
    page->OnNavUpdate(HINT_OBJECT_MOVED, mark);
    // The selection sits on a row other than the renamed one and must still be there at the end.
    page->LegList()->SetCurSel(2);
    const std::string before = Rows()[1];
    // The name column is 17 characters wide: the 11 of "Waypoint 12" and 6 spaces.
    ASSERT_EQ(before.substr(0, 17), "Waypoint 12      ");
    mark->m_name = "WP";
    page->OnNavUpdate(HINT_OBJECT_RENAMED, mark);
    const std::string after = Rows()[1];
    // A shorter name has to be padded again to 17, or the tail of the old name would remain and
    // the columns after it would shift.
    EXPECT_EQ(after.substr(0, 17), "WP               ");
    EXPECT_EQ(after.substr(17), before.substr(17));
    EXPECT_EQ(after.find("Waypoint"), std::string::npos);
    EXPECT_EQ(page->LegList()->GetCurSel(), 2);
}

TEST_F(RoutesPageTest, AHiddenPageCatchesUpWhenShown)
{
    Show();
    sheet->SetActivePage(1);
    QApplication::processEvents();
    ASSERT_FALSE(page->m_bShown);
    MakeRoute({kA, kB}, "Alpha");
    BroadcastUpdateHint(nullptr, HINT_OBJECT_CREATED, g_pNavObjects->ListObjects(NavList::Routes).front());
    // The hint did reach the page through the receiver, yet a hidden page leaves its controls
    // alone; the list fills on the switch back below.
    EXPECT_TRUE(Routes().empty());
    sheet->SetActivePage(0);
    QApplication::processEvents();
    EXPECT_EQ(Routes(), (std::vector<std::string>{"Alpha"}));
    EXPECT_EQ(Rows().size(), 2u);
    EXPECT_TRUE(Enabled(CPPPlanRoutes::kIdDeleteWaypoint));
}

TEST_F(RoutesPageTest, NewRouteMakesTwoMarksAtTheBoat)
{
    Show();
    page->OnNewRoute();
    const auto routes = g_pNavObjects->ListObjects(NavList::Routes);
    ASSERT_EQ(routes.size(), 1u);
    auto* route = static_cast<CNavRoute*>(routes.front());
    // rfind with position 0 can match only at the start, so this asks whether the name begins with
    // the text.
    EXPECT_EQ(route->m_name.rfind("Route Created: ", 0), 0u);
    // This test sets no clock, so the time in the name varies. Only its length is checked: 15
    // characters of prefix and 17 of date and time make 32.
    EXPECT_EQ(route->m_name.size(), std::string("Route Created: 12/21/25 15:01:09").size());
    ASSERT_EQ(route->MarkCount(), 2);
    for (int i = 0; i < 2; ++i) {
        // Positions are compared as the formatted text, so differences below the displayed
        // precision do not matter.
        EXPECT_EQ(route->MarkAt(i)->GetPosition().FormatLatitude(), boat->GetPosition().FormatLatitude());
        EXPECT_EQ(route->MarkAt(i)->GetPosition().FormatLongitude(), boat->GetPosition().FormatLongitude());
    }
    EXPECT_EQ(page->SelectedRoute(), route);
    EXPECT_EQ(Rows().size(), 2u);
    // The route numbers its new marks (their renames), then it is announced.
    ASSERT_FALSE(receiver.hints.empty());
    // The created hint must come last and just once, so that receivers hear of the route when its
    // marks are already in place and named.
    EXPECT_EQ(receiver.hints.back(), HINT_OBJECT_CREATED);
    EXPECT_EQ(std::count(receiver.hints.begin(), receiver.hints.end(), HINT_OBJECT_CREATED), 1);
}

// One insertion: the route before it, the selected row, the answer to the box if one is due, and
// the marks expected afterwards.
struct InsertCase {
    const char* name;
    std::vector<std::string> marks; // names of the route's marks; a repeated name is one mark
    int row;
    int answer; // for the box on the last row, 0 when no box comes
    std::vector<std::string> expected; // "N" the new mark
};

// The new mark goes after the selected row. On the last row the page asks first: Yes appends, No
// inserts before the last mark, Cancel inserts nothing.
TEST_F(RoutesPageTest, NewWaypointGoesAtTheRowsPlace)
{
    const InsertCase cases[] = {
        {"last row, Yes", {"A", "B", "C"}, 2, IDYES, {"A", "B", "C", "N"}},
        {"last row, No", {"A", "B", "C"}, 2, IDNO, {"A", "B", "N", "C"}},
        {"last row, Cancel", {"A", "B", "C"}, 2, IDCANCEL, {"A", "B", "C"}},
        {"middle row", {"A", "B", "C"}, 1, 0, {"A", "B", "N", "C"}},
        {"first row", {"A", "B", "C"}, 0, 0, {"A", "N", "B", "C"}},
        {"loop, Yes", {"A", "B", "C", "A"}, 3, IDYES, {"A", "B", "C", "A", "N"}},
        {"loop, No", {"A", "B", "C", "A"}, 3, IDNO, {"A", "B", "C", "N", "A"}},
    };
    Show();
    // All cases share one page, and their routes pile up in it. The case name makes each route's
    // name unique, so Select finds the right one.
    for (const InsertCase& c : cases) {
        SCOPED_TRACE(c.name);
        auto* route = g_pNavObjects->CreateNavObject<CNavRoute>();
        route->m_name = std::string("R ") + c.name;
        std::map<std::string, CNavMark*> made;
        for (const std::string& n : c.marks) {
            // The map entry is null the first time a name appears, and the mark is created then.
            // In "A B C A" the fourth entry finds the first mark, which gains another owner
            // reference and is inserted a second time, closing the loop.
            CNavMark*& m = made[n];
            if (!m) {
                m = g_pNavObjects->CreateNavObject<CNavMark>();
                m->InitNew(CNavObjRef(route), kA, false);
            } else {
                m->AddOwnerRef(route);
            }
            route->InsertMark(m);
        }
        // The route was built piece by piece without a broadcast, so the page is told of it here.
        page->OnNavUpdate(HINT_OBJECT_CREATED, route);
        ASSERT_EQ(Select(route), route);
        page->LegList()->SetCurSel(c.row);
        // The recorder keeps counting over the cases, so each one compares with the count at its
        // own start.
        const std::size_t boxesBefore = boxes.Count();
        if (c.answer)
            boxes.Script({c.answer});
        page->OnNewWaypoint();
        if (c.answer) {
            ASSERT_EQ(boxes.Count(), boxesBefore + 1);
            EXPECT_EQ(boxes.Last().caption, "Waypoint Insertion Location");
        } else {
            EXPECT_EQ(boxes.Count(), boxesBefore);
        }
        // The route numbers its marks' names: they are told apart by identity.
        std::vector<std::string> names;
        for (int i = 0; i < route->MarkCount(); ++i) {
            // A mark that is not among those made for the case must be the inserted one and stays
            // "N". For the loop answered No this gives A, B, C, N, A, with both ends found as the
            // same mark.
            std::string letter = "N";
            for (const auto& [n, m] : made)
                if (route->MarkAt(i) == m)
                    letter = n;
            names.push_back(letter);
        }
        EXPECT_EQ(names, c.expected);
        EXPECT_EQ(int(Rows().size()), route->MarkCount());
    }
}

// Deletes the first mark of a route. The mark goes even when it is permanent or held by another
// route, and a route that would be left with a single mark goes with it.
TEST_F(RoutesPageTest, DeleteWaypoint)
{
    struct Case {
        const char* name;
        int marks;
        bool keep;      // the deleted mark is permanent
        bool shared;    // another route holds it too
        bool routeGoes;
    };
    const Case cases[] = {
        {"three marks, plain", 3, false, false, false},
        {"three marks, shared", 3, false, true, false},
        {"two marks, plain", 2, false, false, true},
        {"two marks, permanent", 2, true, false, true},
        {"two marks, shared", 2, false, true, true},
    };
    Show();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<LatLon> at(std::size_t(c.marks), kB);
        at[0] = kA;
        CNavRoute* route = MakeRoute(at, std::string("Del ") + c.name);
        auto* mark = dynamic_cast<CNavMark*>(route->MarkAt(0));
        ASSERT_NE(mark, nullptr);
        mark->m_keep = c.keep;
        CNavRoute* holder = nullptr;
        if (c.shared) {
            // The holder starts with two marks of its own and takes the shared one as a third, so
            // a count of 2 afterwards means that the mark has left this route too.
            holder = MakeRoute({kC, kC}, std::string("Holder ") + c.name);
            mark->AddOwnerRef(holder);
            holder->InsertMark(mark);
        }
        // References are taken before the deletion because the raw pointers may dangle after it;
        // the object manager can still be asked whether they are live.
        const CNavObjRef markRef(mark), routeRef(route);
        page->OnNavUpdate(HINT_OBJECT_CREATED, route);
        ASSERT_EQ(Select(route), route);
        page->LegList()->SetCurSel(0);
        // Cleared so that the first hint seen below belongs to this deletion and not to the setup
        // of the case.
        receiver.hints.clear();
        page->OnDeleteWaypoint();
        EXPECT_FALSE(g_pNavObjects->IsLiveObject(markRef));
        EXPECT_EQ(g_pNavObjects->IsLiveObject(routeRef), !c.routeGoes);
        // The route may be read only when it survived, hence the guard.
        if (!c.routeGoes) {
            EXPECT_EQ(route->MarkCount(), c.marks - 1);
            EXPECT_EQ(int(Rows().size()), c.marks - 1);
        }
        if (holder) {
            EXPECT_EQ(holder->MarkCount(), 2);
        }
        if (c.routeGoes) {
            ASSERT_FALSE(receiver.hints.empty());
            // When the route goes too, the collection hint has to be the first one receivers get.
            EXPECT_EQ(receiver.hints.front(), HINT_COLLECTION_DELETED);
        }
        // The page's flag must be down again after both outcomes, or it would still be set when
        // the next case deletes its mark.
        EXPECT_FALSE(page->m_bDeletingWaypoint);
        // Removed by hand so that the next case starts without it.
        if (holder)
            delete holder;
    }
}

TEST_F(RoutesPageTest, DeleteRoute)
{
    CNavRoute* route = MakeRoute({kA, kB}, "Alpha");
    MakeRoute({kA, kC}, "Bravo");
    Show();
    ASSERT_EQ(page->SelectedRoute(), route);
    receiver.hints.clear();
    page->OnDeleteRoute();
    EXPECT_EQ(Routes(), (std::vector<std::string>{"Bravo"}));
    EXPECT_EQ(page->SelectedRoute()->m_name, "Bravo");
    // Exactly one hint is expected for the whole route; its marks are not announced one by one.
    EXPECT_EQ(receiver.hints, (std::vector<int>{HINT_COLLECTION_DELETED}));
}

TEST_F(RoutesPageTest, ApplySogToAllLegsAndTheRefusedSpeed)
{
    CNavRoute* route = MakeRoute({kA, kB, kC}, "Alpha");
    Show();
    page->CheckItem(CPPPlanRoutes::kIdUseActual, false);
    page->OnUseActualInformation();
    CCorvexEdit* sog = page->Edit(CPPPlanRoutes::kIdSog);
    sog->setText("7.5");
    // Every mark is checked below, the first one included, although no leg leads to it.
    page->OnApplySogToAllLegs();
    for (int i = 0; i < route->MarkCount(); ++i)
        EXPECT_DOUBLE_EQ(static_cast<CNavMark*>(route->MarkAt(i))->m_legSpeed, 7.5);
    // A refused speed leaves the edit showing the speed still in force, which is applied.
    sog->setText("1001");
    page->OnApplySogToAllLegs();
    ASSERT_EQ(boxes.Count(), 1u);
    EXPECT_EQ(boxes.Last().caption, "Invalid Speed");
    EXPECT_EQ(boxes.Last().text, "Please enter a value between 0 and 1000.0 kph / 540.0 kts / 621.4 mph");
    EXPECT_EQ(sog->text().toStdString(), "7.5");
    for (int i = 0; i < route->MarkCount(); ++i)
        EXPECT_DOUBLE_EQ(static_cast<CNavMark*>(route->MarkAt(i))->m_legSpeed, 7.5);
}

TEST_F(RoutesPageTest, ABadLatitudeAsksOnceAndCancelRestores)
{
    MakeRoute({kA, kB}, "Alpha");
    Show();
    page->CheckItem(CPPPlanRoutes::kIdUseActual, false);
    page->OnUseActualInformation();
    CCorvexEdit* lat = page->Edit(CPPPlanRoutes::kIdLatitude);
    const QString stored = lat->text();
    lat->setText("north");
    // The reply is queued before the handler runs, because the box is answered while the handler
    // is still working. Cancel brings the stored text back; OK, tested further down, does not.
    boxes.Script({IDCANCEL});
    page->OnKillFocusLat();
    ASSERT_EQ(boxes.Count(), 1u);
    EXPECT_EQ(boxes.Last().caption, "Invalid Lat/Lon");
    EXPECT_EQ(lat->text(), stored);
}

TEST_F(RoutesPageTest, TheTimerFollowsTheClockOnlyWhileChecked)
{
    MakeRoute({kA, kB}, "Alpha");
    std::time_t now = 1766329269; // 12/21/25 15:01:09 UTC
    // The clock reads the local variable by reference, so adding to it moves the time. It has to
    // be reset before the test returns and the variable is gone.
    SetNavClock([&now] { return std::chrono::system_clock::from_time_t(now); });
    Show();
    EXPECT_EQ(page->Edit(CPPPlanRoutes::kIdStartTime)->text().toStdString(), "15:01:09");
    EXPECT_EQ(page->Edit(CPPPlanRoutes::kIdStartDate)->text().toStdString(), "12/21/25");
    now += 65;
    // The tick is delivered by hand instead of waiting five seconds: 15:01:09 plus 65 seconds
    // gives 15:02:14.
    page->OnTimer(CPPPlanRoutes::kTimerId);
    EXPECT_EQ(page->Edit(CPPPlanRoutes::kIdStartTime)->text().toStdString(), "15:02:14");
    page->CheckItem(CPPPlanRoutes::kIdUseCurrentTime, false);
    page->OnUseCurrentDateTime();
    EXPECT_FALSE(page->Timers().IsRunning(CPPPlanRoutes::kTimerId));
    EXPECT_TRUE(Enabled(CPPPlanRoutes::kIdStartTime));
    // A loose entry: hour 7, minute 5, afternoon, which the plan stores as 19:05:00 on the same
    // date.
    page->Edit(CPPPlanRoutes::kIdStartTime)->setText("7:5 P");
    page->OnKillFocusStartTime();
    now += 600;
    page->OnTimer(CPPPlanRoutes::kTimerId);
    // Even a tick delivered after the box was unchecked leaves the typed text alone.
    EXPECT_EQ(page->Edit(CPPPlanRoutes::kIdStartTime)->text().toStdString(), "7:5 P");
    EXPECT_EQ(FormatStartTime(page->m_plan.m_startTime), "19:05:00");
    EXPECT_EQ(FormatStartDate(page->m_plan.m_startTime), "12/21/25");
    SetNavClock({});
}

// The page must drop its pointer on the collection hint even while hidden. Otherwise a new route
// at the same address could pass for the old one.
TEST_F(RoutesPageTest, ARouteDeletedWhileHiddenIsNeverRead)
{
    CNavRoute* route = MakeRoute({kA, kB}, "Alpha");
    Show();
    ASSERT_EQ(page->SelectedRoute(), route);
    sheet->SetActivePage(1);
    QApplication::processEvents();
    // Kept only to compare addresses; it is never dereferenced.
    const void* address = route;
    delete route;
    BroadcastUpdateHint(nullptr, HINT_COLLECTION_DELETED, nullptr);
    // The selection is already empty before the page is shown again.
    EXPECT_EQ(page->SelectedRoute(), nullptr);
    // New routes until one lands at the freed address (or a fair number were tried).
    CNavRoute* again = nullptr;
    std::vector<CNavRoute*> made;
    // Whether the allocator reuses the address is not certain, so the loop is bounded; without a
    // hit the remaining checks still hold.
    for (int i = 0; i < 200 && !again; ++i) {
        CNavRoute* r = MakeRoute({kA, kB}, "New " + std::to_string(i));
        made.push_back(r);
        if (static_cast<const void*>(r) == address)
            again = r;
    }
    EXPECT_EQ(page->SelectedRoute(), nullptr);
    sheet->SetActivePage(0);
    QApplication::processEvents();
    ASSERT_NE(page->SelectedRoute(), nullptr);
    for (const std::string& text : Routes())
        EXPECT_NE(text, "Alpha");
    // Each of the new routes is listed, and the deleted one has left no entry behind.
    EXPECT_EQ(int(Routes().size()), int(made.size()));
}

} // namespace

namespace {

// Every control of dialog 215 lies inside the page and no two overlap (a group box only
// holds its controls), at the application font.
TEST_F(RoutesPageTest, TheControlsDoNotOverlap)
{
    MakeRoute({kA, kB, kC}, "Alpha");
    Show();
    QWidget* window = page->Window();
    std::vector<QWidget*> controls;
    // Direct children only, so the inner widgets of a compound control are not measured against
    // their own parent.
    for (QWidget* child : window->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
        if (!qobject_cast<QGroupBox*>(child) && child->isVisible())
            controls.push_back(child);
    // The exact count guards the checks below: a control that was hidden or lost would otherwise
    // just not be compared.
    ASSERT_EQ(controls.size(), 37u); // every control but the three group boxes
    for (QWidget* c : controls)
        EXPECT_TRUE(window->rect().contains(c->geometry())) << c->objectName().toStdString();
    // Starting j after i compares each pair once and no control with itself.
    for (std::size_t i = 0; i < controls.size(); ++i)
        for (std::size_t j = i + 1; j < controls.size(); ++j)
            EXPECT_FALSE(controls[i]->geometry().intersects(controls[j]->geometry()))
                << controls[i]->metaObject()->className() << " " << controls[j]->metaObject()->className();
    // With this variable set, a picture of the page is saved for looking at; otherwise nothing is
    // written.
    if (const char* dir = std::getenv("HELMORA_SHOT_DIR"))
        host->grab().save(QString::fromLocal8Bit(dir) + "/routes-page.png");
}

} // namespace

namespace {

// The boat's active route: "->" before its name, selected when nothing was; a change of
// the boat's speed becomes the active leg's planned speed, as does an activation.
TEST_F(RoutesPageTest, TheActiveRouteTakesTheBoatsSpeed)
{
    MakeRoute({kA, kB}, "Alpha");
    CNavRoute* bravo = MakeRoute({kA, kB, kC}, "Bravo");
    // Mark 1 becomes the active target, so row 0 is already behind the boat and shows "passed" in
    // its last two columns, 13 characters with the tab between them.
    bravo->Activate(boat, 1);
    Show();
    EXPECT_EQ(Routes(), (std::vector<std::string>{"->Bravo", "Alpha"}));
    ASSERT_EQ(page->SelectedRoute(), bravo);
    EXPECT_EQ(Rows()[0].substr(Rows()[0].size() - 13), "passed\tpassed");
    SetItem(NavItem::Sog, 12.0, NAV_DATA_DEVICE);
    page->OnNavUpdate(HINT_BOAT_MOTION_DATA, nullptr);
    EXPECT_DOUBLE_EQ(static_cast<CNavMark*>(bravo->MarkAt(1))->m_legSpeed, 12.0);
    // Only the active leg takes the new speed; the one after it keeps its 1.0.
    EXPECT_DOUBLE_EQ(static_cast<CNavMark*>(bravo->MarkAt(2))->m_legSpeed, 1.0);
    EXPECT_EQ(page->Edit(CPPPlanRoutes::kIdSog)->text().toStdString(), "12.0");
    SetItem(NavItem::Sog, 8.0, NAV_DATA_DEVICE);
    // The planned speed is set directly and no motion hint follows, so the 8.0 on mark 2 can come
    // only from the activation hint.
    page->m_plan.m_plannedSog = 8.0;
    page->OnNavUpdate(HINT_OBJECT_ACTIVATED, bravo->MarkAt(2));
    EXPECT_DOUBLE_EQ(static_cast<CNavMark*>(bravo->MarkAt(2))->m_legSpeed, 8.0);
}

} // namespace

namespace {

// Set Leg SOG... sets the selected leg's speed from dialog 221 in the display unit; Cancel
// keeps it.
TEST_F(RoutesPageTest, SetLegSogTakesTheDialogsSpeedForTheSelectedLeg)
{
    CNavRoute* route = MakeRoute({kA, kB, kC}, "Alpha");
    Show();
    page->LegList()->SetCurSel(1);
    auto* mark = static_cast<CNavMark*>(route->MarkAt(1));
    // The neighbouring leg is the control value: it must not change when row 1 is edited.
    const double before = static_cast<CNavMark*>(route->MarkAt(2))->m_legSpeed;
    {
        // The dialog is modal and holds up OnSetLegSog until it closes, so the driver gets its
        // instructions beforehand. Each dialog has a driver and scope of its own.
        helmora::test::ModalDriver driver;
        driver.Expect("221").Type(CLegSpeedDialog::kIdSpeed, "9.5").Press(pf::kIdOk);
        page->OnSetLegSog();
        EXPECT_TRUE(driver.Verify());
    }
    EXPECT_DOUBLE_EQ(mark->m_legSpeed, 9.5);
    EXPECT_DOUBLE_EQ(static_cast<CNavMark*>(route->MarkAt(2))->m_legSpeed, before);
    EXPECT_NE(Rows()[1].find("9.5 kph"), std::string::npos) << Rows()[1];
    units->m_speedUnit = UNIT_NAUTICAL;
    {
        helmora::test::ModalDriver driver;
        driver.Expect("221").Type(CLegSpeedDialog::kIdSpeed, "4.0").Press(pf::kIdOk);
        page->OnSetLegSog();
        EXPECT_TRUE(driver.Verify());
    }
    // The dialog now takes knots while the mark stores km/h: 4.0 becomes 7.408.
    EXPECT_NEAR(mark->m_legSpeed, 4.0 * 1.852, 1e-9);
    {
        helmora::test::ModalDriver driver;
        driver.Expect("221").Type(CLegSpeedDialog::kIdSpeed, "20").Close();
        page->OnSetLegSog();
        EXPECT_TRUE(driver.Verify());
    }
    // The typed 20 is dropped because the dialog was closed without OK.
    EXPECT_NEAR(mark->m_legSpeed, 4.0 * 1.852, 1e-9);
}

// "Invalid Lat/Lon" answered OK puts the focus back into the edit and keeps what was typed.
TEST_F(RoutesPageTest, ABadLatitudeAnsweredOkGoesBackToTheEdit)
{
    MakeRoute({kA, kB}, "Alpha");
    Show();
    // A widget reports focus only in an active window, so the host is activated before the focus
    // check can mean anything.
    host->activateWindow();
    QApplication::setActiveWindow(host.get());
    page->CheckItem(CPPPlanRoutes::kIdUseActual, false);
    page->OnUseActualInformation();
    const LatLon stored = page->m_plan.m_startPosition;
    CCorvexEdit* lat = page->Edit(CPPPlanRoutes::kIdLatitude);
    // Shaped like a latitude, but 99 minutes is out of range.
    lat->setText("47 99.000 N");
    boxes.Script({IDOK});
    page->OnKillFocusLat();
    QApplication::processEvents();
    ASSERT_EQ(boxes.Count(), 1u);
    EXPECT_EQ(boxes.Last().caption, "Invalid Lat/Lon");
    EXPECT_EQ(lat->text().toStdString(), "47 99.000 N");
    EXPECT_TRUE(lat->hasFocus());
    EXPECT_EQ(page->m_plan.m_startPosition, stored);
}

// A latitude being typed is never overwritten by a refresh of the plan.
TEST_F(RoutesPageTest, ATypedLatitudeSurvivesMoves)
{
    CNavRoute* route = MakeRoute({kA, kB}, "Alpha");
    Show();
    host->activateWindow();
    QApplication::setActiveWindow(host.get());
    page->CheckItem(CPPPlanRoutes::kIdUseActual, false);
    page->OnUseActualInformation();
    CCorvexEdit* lat = page->Edit(CPPPlanRoutes::kIdLatitude);
    // The focus is what marks the edit as being typed in, so it must be there before the hints
    // arrive.
    lat->setFocus();
    QApplication::processEvents();
    lat->setText("47 4");
    route->MarkAt(1)->SetPosition(kC);
    // Three ways to refresh the plan are tried in turn: a mark of the route moves, the boat moves,
    // and everything is refreshed.
    page->OnNavUpdate(HINT_OBJECT_MOVED, route->MarkAt(1));
    page->OnNavUpdate(HINT_OBJECT_MOVED, boat->HintObject());
    page->OnNavUpdate(HINT_REFRESH_ALL, nullptr);
    EXPECT_EQ(lat->text().toStdString(), "47 4");
    // The unfinished text is not judged while the focus stays in the edit, so no box may appear.
    EXPECT_EQ(boxes.Count(), 0u);
}

// Refused start dates: the message, the stored date shown again, the start unchanged.
TEST_F(RoutesPageTest, StartDatesOutsideTheCalendarAreRefused)
{
    MakeRoute({kA, kB}, "Alpha");
    SetNavClock([] { return std::chrono::system_clock::from_time_t(1766329269); }); // 12/21/25 15:01:09
    Show();
    page->CheckItem(CPPPlanRoutes::kIdUseCurrentTime, false);
    page->OnUseCurrentDateTime();
    const std::time_t stored = page->m_plan.m_startTime;
    CCorvexEdit* date = page->Edit(CPPPlanRoutes::kIdStartDate);
    // A month 13, days that their months lack, years on both sides of the accepted range, a word,
    // and the wrong separators.
    for (const char* typed : {"13/01/26", "02/30/2026", "04/31/26", "01/01/1899", "01/01/2101", "tomorrow", "12-24-26"}) {
        SCOPED_TRACE(typed);
        boxes.Clear();
        date->setText(typed);
        page->OnKillFocusStartDate();
        ASSERT_EQ(boxes.Count(), 1u);
        EXPECT_EQ(boxes.Last().text, kStartDateRefusal);
        EXPECT_EQ(date->text().toStdString(), "12/21/25");
        EXPECT_EQ(page->m_plan.m_startTime, stored);
    }
    boxes.Clear();
    // 2028 is a leap year, so this day exists. Only the date changes; the time of day stays at
    // 15:01:09.
    date->setText("02/29/2028");
    page->OnKillFocusStartDate();
    EXPECT_EQ(boxes.Count(), 0u);
    EXPECT_EQ(FormatStartDate(page->m_plan.m_startTime), "02/29/28");
    EXPECT_EQ(FormatStartTime(page->m_plan.m_startTime), "15:01:09");
    SetNavClock({});
}

// The boat's group box follows its name.
TEST_F(RoutesPageTest, TheBoatGroupFollowsTheBoatsName)
{
    Show();
    EXPECT_EQ(Text(CPPPlanRoutes::kIdBoatGroup), boat->m_name);
    boat->m_name = "Sea Otter";
    // The name was set directly on the boat, so the hint is what makes the page read it again.
    page->OnNavUpdate(HINT_OBJECT_RENAMED, boat->HintObject());
    EXPECT_EQ(Text(CPPPlanRoutes::kIdBoatGroup), "Sea Otter");
}

} // namespace
