// Which objects of a kind are visible: the rows by title, All, None and Active Only, and
// the rules OK applies to the marks of routes and boundaries.
#include "app/objects/SelectVisibleDlg.h"
#include "model/objects/NavBoundary.h"
#include "model/objects/NavBoundaryCircle.h"
#include "model/objects/NavBoundaryMark.h"
#include "model/objects/NavDataMarkAnnotation.h"
#include "model/objects/NavMOB.h"
#include "model/objects/NavMark.h"
#include "model/objects/NavRoute.h"
#include "model/objects/NavTrack.h"
#include "sheets/controls/CheckedListBox.h"
#include "tests/app/objects/ObjectDialogFixture.h"
#include "tests/support/GuiModalDriver.h"

#include <QListWidget>
#include <QTest>

namespace helmora::test {
namespace {

// Drives the real modal dialog: a test prepares objects, Run opens the dialog and plays a script
// on it, and the test then checks the objects' m_visible flags and the hints counted by the
// fixture.
class SelectVisibleTest : public ObjectDialogTest {
public:
    // A copy of what the dialog showed, taken while it was open, so it can be compared after the
    // dialog is gone.
    struct Shown {
        std::string title;
        std::vector<std::string> rows;
        std::vector<int> checks;
        bool activeOnlyShown = false, activeOnlyEnabled = false, allEnabled = false, noneEnabled = false;
    };
    // The widget must be the CSelectVisibleDlg that the driver found, as the cast is unchecked.
    static Shown Read(QWidget* w)
    {
        auto& d = *static_cast<CSelectVisibleDlg*>(w);
        Shown s;
        s.title = d.GetItemText(1841);
        CCheckedListBox* list = d.ItemAs<CCheckedListBox>(1837);
        // An ASSERT can't be used in a function that returns a value, so a missing list is
        // reported here and then skipped by the test below.
        EXPECT_NE(list, nullptr);
        if (list) {
            s.rows = list->Texts();
            for (int i = 0; i < list->count(); ++i)
                s.checks.push_back(list->GetCheck(i));
        }
        // isHidden tells whether the control itself was hidden, whatever the state of its parents.
        s.activeOnlyShown = !d.Item(1840)->isHidden();
        s.activeOnlyEnabled = d.Item(1840)->isEnabled();
        s.allEnabled = d.Item(1838)->isEnabled();
        s.noneEnabled = d.Item(1839)->isEnabled();
        return s;
    }
    // Runs the dialog: `steps` on it, then the button; returns what showed before the steps.
    Shown Run(const std::string& title, const std::function<void(ModalDriver::Script&)>& steps, int button,
              int expectedResult)
    {
        // The dialog and the driver live for one run only, so each Run fills its rows from the
        // objects as they are at that moment.
        CSelectVisibleDlg dlg(title);
        ModalDriver driver;
        Shown shown;
        // The script is only queued here and plays inside DoModal. The read is queued before the
        // caller's steps, so `shown` holds the initial state even when the steps change the
        // checks.
        auto& script = driver.Expect("276").Do([&](QWidget* w) { shown = Read(w); });
        if (steps)
            steps(script);
        // In these tests button 1 is OK and 2 is Cancel, and DoModal returns the same number.
        script.Press(button);
        EXPECT_EQ(dlg.DoModal(), expectedResult);
        driver.Verify();
        return shown;
    }
    // Toggles row `row`'s check as the user does with the keys: the row selected, Space.
    static std::function<void(QWidget*)> Toggle(int row)
    {
        // The row is captured by value because the step runs later, when Toggle has long returned.
        // Focus and current row come before the key, since Space acts on the current row of the
        // list.
        return [row](QWidget* w) {
            auto* list = static_cast<pf::Dialog*>(w)->ItemAs<CCheckedListBox>(1837);
            list->setFocus();
            list->setCurrentRow(row);
            QTest::keyClick(list, Qt::Key_Space);
        };
    }
};

TEST_F(SelectVisibleTest, RowsButtonsAndActiveOnlyByTitle)
{
    ObjectsBoat* boat = MakeBoat(LatLon{10.0, 20.0});
    auto* m1 = MakeAt<CNavMark>("Mark 1", LatLon{10.0, 20.0});
    MakeAt<CNavMOB>("MOB", LatLon{10.0, 20.0});
    auto* a1 = MakeAt<CNavDataMarkAnnotation>("Note", LatLon{10.0, 20.0});
    // Hidden objects are still listed, with a 0 as their check; this gives the last row of the
    // first two cases its 0.
    a1->m_visible = false;
    // A boundary mark must not turn up among the marks, and the boat must not either: the expected
    // rows hold neither "Corner" nor "Sea Otter".
    MakeAt<CNavBoundaryMark>("Corner", LatLon{10.0, 20.0});
    auto* route = Make<CNavRoute>("Home");
    RouteMark(route, "Home 1", LatLon{10.0, 20.0});
    auto* boundary = Make<CNavBoundary>("Shoal");
    MakeAt<CNavBoundaryCircle>("Rock", LatLon{10.0, 20.0})->m_visible = false;

    struct Case {
        const char* title;
        std::function<void()> prepare;
        std::vector<std::string> rows;
        std::vector<int> checks;
        bool activeOnly;
        bool buttons;
    };
    // The marks come first, those of routes included, and the annotations after them. Active Only
    // depends on an active object of the listed kind, so the active route left set in the
    // Boundaries case doesn't bring it up. With no rows at all, as for Tracks, All and None are
    // disabled.
    const Case cases[] = {
        {"Marks and Annotations", [&] { boat->activeMark = nullptr; }, {"Mark 1", "MOB", "Home 1", "Note"},
         {1, 1, 1, 0}, false, true},
        {"Marks and Annotations", [&] { boat->activeMark = m1; }, {"Mark 1", "MOB", "Home 1", "Note"},
         {1, 1, 1, 0}, true, true},
        {"Routes", [&] { boat->activeRoute = nullptr; }, {"Home"}, {1}, false, true},
        {"Routes", [&] { boat->activeRoute = route; }, {"Home"}, {1}, true, true},
        {"Boundaries", [&] { boat->activeRoute = route; }, {"Shoal", "Rock"}, {1, 0}, false, true},
        {"Tracks", [] {}, {}, {}, false, false},
    };
    (void)boundary;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.title);
        // The active object is set just before the dialog opens. The cases share one boat, so
        // their order matters: the Boundaries case runs with a route still active.
        c.prepare();
        const Shown s = Run(c.title, {}, 2, 2);
        EXPECT_EQ(s.title, c.title);
        EXPECT_EQ(s.rows, c.rows);
        EXPECT_EQ(s.checks, c.checks);
        EXPECT_EQ(s.activeOnlyShown, c.activeOnly);
        EXPECT_EQ(s.activeOnlyEnabled, c.activeOnly);
        EXPECT_EQ(s.allEnabled, c.buttons);
        EXPECT_EQ(s.noneEnabled, c.buttons);
    }

    // Made only now, because the Tracks case above needs a manager without tracks. For tracks the
    // live one counts as the active one.
    auto* track = Make<CNavTrack>("Today");
    boat->liveTrack = track;
    const Shown tracks = Run("Tracks", {}, 2, 2);
    EXPECT_EQ(tracks.rows, std::vector<std::string>{"Today"});
    EXPECT_TRUE(tracks.activeOnlyShown);
    EXPECT_EQ(m_hints.Count(HINT_REFRESH_ALL), 0);  // Cancel broadcasts nothing
}

TEST_F(SelectVisibleTest, AllNoneAndActiveOnlySetTheChecks)
{
    ObjectsBoat* boat = MakeBoat(LatLon{10.0, 20.0});
    std::vector<CNavRoute*> routes;
    for (const char* name : {"A", "B", "C"}) {
        routes.push_back(Make<CNavRoute>(name));
        RouteMark(routes.back(), std::string(name) + "1", LatLon{10.0, 20.0});
    }
    // A starts hidden and the others visible, so the checks open as 0, 1, 1 and both All and None
    // have something to change.
    routes[0]->m_visible = false;
    boat->activeRoute = routes[1];
    std::vector<std::vector<int>> seen;
    const auto read = [&](QWidget* w) { seen.push_back(Read(w).checks); };
    Run(
        "Routes",
        [&](ModalDriver::Script& s) {
            // Each read follows one change: None gives 0, 0, 0, All gives 1, 1, 1, Active Only
            // leaves just B with 0, 1, 0, and Space on row 2 adds C for 0, 1, 1. Active Only
            // replaces the checks and doesn't lock them, so the user can go on from there.
            s.Press(1839).Do(read).Press(1838).Do(read).Press(1840).Do(read).Do(Toggle(2)).Do(read);
        },
        2, 2);
    // Fatal, because the indexing below would run past the end if a step had not played.
    ASSERT_EQ(seen.size(), 4u);
    EXPECT_EQ(seen[0], (std::vector<int>{0, 0, 0}));
    EXPECT_EQ(seen[1], (std::vector<int>{1, 1, 1}));
    EXPECT_EQ(seen[2], (std::vector<int>{0, 1, 0}));
    EXPECT_EQ(seen[3], (std::vector<int>{0, 1, 1}));
    // Cancel: nothing changed.
    EXPECT_FALSE(routes[0]->m_visible);
    EXPECT_TRUE(routes[2]->m_visible);
}

TEST_F(SelectVisibleTest, HidingARouteKeepsTheMarksOfAnotherVisibleRoute)
{
    auto* a = Make<CNavRoute>("A");
    auto* b = Make<CNavRoute>("B");
    CNavMark* a1 = RouteMark(a, "A1", LatLon{10.0, 20.0});
    CNavMark* shared = RouteMark(a, "Shared", LatLon{10.1, 20.0});
    CNavMark* a3 = RouteMark(a, "A3", LatLon{10.2, 20.0});
    // The mark now belongs to both routes, so its visibility can't be decided from A alone.
    AddToRoute(b, shared);
    CNavMark* b2 = RouteMark(b, "B2", LatLon{10.3, 20.0});

    // Rows: A, B. A unchecked.
    Run("Routes", [](ModalDriver::Script& s) { s.Do(Toggle(0)); }, 1, 1);
    // OK hides A with A1 and A3, which no other route uses. The shared mark stays because B is
    // still visible, and B's own mark is untouched.
    EXPECT_FALSE(a->m_visible);
    EXPECT_TRUE(b->m_visible);
    EXPECT_FALSE(a1->m_visible);
    EXPECT_FALSE(a3->m_visible);
    EXPECT_TRUE(shared->m_visible);
    EXPECT_TRUE(b2->m_visible);
    // One refresh for the whole OK, however many objects changed.
    EXPECT_EQ(m_hints.Count(HINT_REFRESH_ALL), 1);

    // Both hidden: the shared mark goes too.
    Run("Routes", [](ModalDriver::Script& s) { s.Press(1839); }, 1, 1);
    EXPECT_FALSE(shared->m_visible);
    EXPECT_FALSE(b2->m_visible);
    EXPECT_EQ(m_hints.Count(HINT_REFRESH_ALL), 2);

    // Showing A shows all its marks, also one hidden alone before; B's own mark stays hidden.
    Run("Routes", [](ModalDriver::Script& s) { s.Do(Toggle(0)); }, 1, 1);
    EXPECT_TRUE(a->m_visible);
    EXPECT_TRUE(a1->m_visible);
    EXPECT_TRUE(shared->m_visible);
    EXPECT_TRUE(a3->m_visible);
    EXPECT_FALSE(b2->m_visible);

    // The route stays visible while one of its marks is hidden, a state that OK doesn't keep: it
    // applies the check of every row, not only of the rows that were toggled.
    a3->m_visible = false;
    Run("Routes", {}, 1, 1);  // A stays checked: its marks are shown again
    EXPECT_TRUE(a3->m_visible);
}

TEST_F(SelectVisibleTest, AMarkThatBecomesVisibleGetsItsScreenData)
{
    // The view must be registered before the dialog runs, so that the mark has screen data under
    // its index. Being a local, it unregisters before TearDown deletes the manager.
    LocateTestView view;
    auto* route = Make<CNavRoute>("A");
    CNavMark* mark = RouteMark(route, "A1", LatLon{9.9, 19.9});  // pixel (100, 100)
    route->m_visible = false;
    mark->m_visible = false;
    // Clearing the stored point makes sure that (100, 100) can only come from the OK below, not
    // from when the mark was placed.
    mark->MarkViewData(view.m_viewIndex)->m_point = {};
    Run("Routes", [](ModalDriver::Script& s) { s.Press(1838); }, 1, 1);
    EXPECT_TRUE(mark->m_visible);
    EXPECT_EQ(mark->MarkViewData(view.m_viewIndex)->m_point, (pf::Point{100, 100}));
}

TEST_F(SelectVisibleTest, ABoundarysMarksFollowItsCheck)
{
    auto* boundary = Make<CNavBoundary>("Shoal");
    std::vector<CNavBoundaryMark*> corners;
    for (int i = 0; i < 3; ++i) {
        auto* corner = Make<CNavBoundaryMark>("Corner");
        corner->InitNew(boundary->SelfRef(), LatLon{10.0 + 0.1 * i, 20.0});
        boundary->InsertMark(corner);
        corners.push_back(corner);
    }
    // One corner starts out of step with its boundary. Hiding leaves it hidden, and showing the
    // boundary brings it back with the other two, so a corner's own earlier state is not
    // remembered.
    corners[1]->m_visible = false;
    const Shown s = Run("Boundaries", [](ModalDriver::Script& script) { script.Do(Toggle(0)); }, 1, 1);
    EXPECT_FALSE(s.activeOnlyShown);
    EXPECT_FALSE(boundary->m_visible);
    for (auto* corner : corners)
        EXPECT_FALSE(corner->m_visible);
    Run("Boundaries", [](ModalDriver::Script& script) { script.Press(1838); }, 1, 1);
    EXPECT_TRUE(boundary->m_visible);
    for (auto* corner : corners)
        EXPECT_TRUE(corner->m_visible);
}

// A title that names no kind gives an empty list, but unlike Tracks without tracks it leaves All
// enabled, and OK still broadcasts one refresh with nothing to apply.
TEST_F(SelectVisibleTest, AnUnknownTitleIsEmptyAndOkStillRefreshes)
{
    Make<CNavRoute>("A");
    const Shown s = Run("Waypoints", {}, 1, 1);
    EXPECT_EQ(s.title, "Waypoints");
    EXPECT_TRUE(s.rows.empty());
    EXPECT_TRUE(s.allEnabled);  // left as they were
    EXPECT_EQ(m_hints.Count(HINT_REFRESH_ALL), 1);
}

TEST_F(SelectVisibleTest, AnObjectDeletedWhileTheDialogIsOpenIsLeftAlone)
{
    auto* doomed = Make<CNavRoute>("Doomed");
    auto* kept = Make<CNavRoute>("Kept");
    // The route is deleted after the rows were filled and read, so the dialog was opened with an
    // object that is gone by the time of OK. None and OK must then work on Kept without touching
    // the deleted route.
    Run("Routes", [&](ModalDriver::Script& s) { s.Do([&](QWidget*) { delete doomed; }).Press(1839); }, 1, 1);
    EXPECT_FALSE(kept->m_visible);
    EXPECT_EQ(m_hints.Count(HINT_REFRESH_ALL), 1);
}

} // namespace
} // namespace helmora::test
