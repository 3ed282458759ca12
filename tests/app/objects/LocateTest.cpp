// The Locate dialog: its initial state, the position edits' check, and Go To by kind, with
// and without a chart view and through the application's search for a chart window.
#include "app/objects/LocateDlg.h"
#include "model/objects/NavBoundaryMark.h"
#include "model/objects/NavDataMarkAnnotation.h"
#include "model/objects/NavMOB.h"
#include "model/objects/NavMark.h"
#include "model/objects/NavRoute.h"
#include "platform/widgets/Beep.h"
#include "platform/widgets/ListBox.h"
#include "tests/app/objects/ObjectDialogFixture.h"
#include "tests/support/GuiModalDriver.h"

#include <QApplication>
#include <QFocusEvent>
#include <QLineEdit>

namespace helmora::test {
namespace {

// Drives CLocateDlg through scripted modal runs and checks what comes out of it: calls to the
// chart search, the selection, centring and repainting of a view, and message boxes. SetUp puts
// recording functions into the shared dialog links, so each search lands in m_searches and is
// answered with m_found or with null. The boat's active mark and route and the dialog's m_pView
// are set before DoModal, while changes made during the dialog go in as script steps. The
// recorders last for a whole test, so tests that loop over cases clear the ones they check on each
// pass.
constexpr LatLon kBoatAt{10.05, 20.05};

class LocateTest : public ObjectDialogTest {
public:
    // The arguments of one call to the search. The position is a copy, because the link receives
    // it by reference and it is compared after the dialog has gone.
    struct Search {
        IAppChartView* reference;
        LatLon position;
        bool refuseGrid;
    };

    // The base fixture goes first, as the boat is made through it. The links are then copied,
    // changed in two places and set again, so the remaining links stay as they were.
    void SetUp() override
    {
        ObjectDialogTest::SetUp();
        MakeBoat(kBoatAt);
        m_found = std::make_unique<LocateTestView>();
        ObjectDialogLinks links = GetObjectDialogLinks();
        // m_returnNothing is read when the search is called, not here, so a test can switch it on
        // later without replacing the link.
        links.findOrOpenChartView = [this](IAppChartView* reference, const LatLon& p, bool refuseGrid) {
            m_searches.push_back({reference, p, refuseGrid});
            return m_returnNothing ? nullptr : static_cast<IAppChartView*>(m_found.get());
        };
        // Fixed texts let a test tell which edit was reported without depending on the real
        // wording.
        links.positionFormatMessage = [](bool latitude) {
            return std::string(latitude ? "LATITUDE FORMAT" : "LONGITUDE FORMAT");
        };
        SetObjectDialogLinks(std::move(links));
    }
    // The view is destroyed first, while everything the base fixture set up still exists.
    void TearDown() override
    {
        m_found.reset();
        ObjectDialogTest::TearDown();
    }

    // The list's rows as shown, with their identities.
    static std::vector<std::pair<std::string, std::uint32_t>> Rows(QWidget* w, int id)
    {
        auto* list = static_cast<pf::Dialog*>(w)->ItemAs<pf::DropDownList>(id);
        std::vector<std::pair<std::string, std::uint32_t>> rows;
        // A list that was not found gives an empty result instead of a null access.
        for (int i = 0; list && i < list->GetCount(); ++i)
            rows.emplace_back(list->GetText(i), std::uint32_t(list->GetItemData(i)));
        return rows;
    }
    // Chooses the row of the list that shows `name`.
    static std::function<void(QWidget*)> Choose(int id, const std::string& name)
    {
        // The id and the name are captured by value because the step runs inside DoModal, long
        // after Choose has returned. A failed ASSERT leaves only this step; the rest of the script
        // goes on.
        return [id, name](QWidget* w) {
            auto* list = static_cast<pf::Dialog*>(w)->ItemAs<pf::DropDownList>(id);
            ASSERT_NE(list, nullptr);
            const int row = list->findText(QString::fromStdString(name));
            ASSERT_GE(row, 0) << name;
            list->SetCurSel(row);
        };
    }
    // Moves the focus out of the edit as Tab does.
    static std::function<void(QWidget*)> LeaveEdit(int id)
    {
        return [id](QWidget* w) {
            QWidget* edit = static_cast<pf::Dialog*>(w)->Item(id);
            // The reason is part of the test: leaving by Tab triggers the position check, while a
            // change of active window does not. sendEvent delivers the event before it returns, so
            // the next step already sees the outcome.
            QFocusEvent out(QEvent::FocusOut, Qt::TabFocusReason);
            QApplication::sendEvent(edit, &out);
        };
    }

    std::unique_ptr<LocateTestView> m_found;  // what the search returns
    bool m_returnNothing = false;
    std::vector<Search> m_searches;
};

TEST_F(LocateTest, InitialStateWithAndWithoutAView)
{
    auto* mark = MakeAt<CNavMark>("Bell", LatLon{10.0, 20.0});
    // The ampersand is there to check escaping. A single one in a radio button's caption would be
    // taken as a shortcut marker, so the caption is expected to hold "&&".
    auto* route = Make<CNavRoute>("Out & Back");
    RouteMark(route, "Out 1", LatLon{10.1, 20.1});
    struct Case {
        const char* name;
        bool withView;
        CNavMarkBase* activeMark;
        CNavRoute* activeRoute;
        const char* markText;
        const char* routeText;
    };
    const Case cases[] = {
        {"no view, nothing active", false, nullptr, nullptr, "No Active Mark", "No Active Route"},
        {"a view, both active", true, mark, route, "Active Mark: Bell", "Active Route: Out && Back"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        m_boat->activeMark = c.activeMark;
        m_boat->activeRoute = c.activeRoute;
        LocateTestView view;
        CLocateDlg dlg;
        if (c.withView)
            dlg.m_pView = &view;
        ModalDriver driver;
        driver.Expect("220")
            .Do([&](QWidget* w) {
                auto& d = *static_cast<pf::Dialog*>(w);
                EXPECT_TRUE(d.IsChecked(1423));
                // The chart search is ticked in both cases, but it can be turned off only when
                // there is a view to fall back on.
                EXPECT_EQ(d.Item(1423)->isEnabled(), c.withView);
                EXPECT_TRUE(d.IsChecked(1424));
                // The marks choice, 1424, is the initial one; these are the other choices, and
                // none of them may be ticked with it.
                for (int radio : {1426, 1425, 1429, 1432, 1435, 1431})
                    EXPECT_FALSE(d.IsChecked(radio)) << radio;
                EXPECT_EQ(d.GetItemText(1429), "Sea Otter");
                EXPECT_EQ(d.GetItemText(1432), c.markText);
                EXPECT_EQ(d.Item(1432)->isEnabled(), c.activeMark != nullptr);
                EXPECT_EQ(d.GetItemText(1435), c.routeText);
                EXPECT_EQ(d.Item(1435)->isEnabled(), c.activeRoute != nullptr);
                EXPECT_TRUE(d.Item(1427)->isEnabled());
                // Inputs belonging to the choices that are not ticked: the annotation list, the
                // route list and the two position edits.
                for (int id : {1428, 1434, 1399, 1400})
                    EXPECT_FALSE(d.Item(id)->isEnabled()) << id;
            })
            .Check(1426)
            .Do([](QWidget* w) {
                // Ticking another choice must both enable its own inputs and disable those of the
                // choice before it; the next step repeats this for the route list.
                auto& d = *static_cast<pf::Dialog*>(w);
                EXPECT_TRUE(d.Item(1399)->isEnabled());
                EXPECT_TRUE(d.Item(1400)->isEnabled());
                EXPECT_FALSE(d.Item(1427)->isEnabled());
            })
            .Check(1431)
            .Do([](QWidget* w) {
                auto& d = *static_cast<pf::Dialog*>(w);
                EXPECT_TRUE(d.Item(1434)->isEnabled());
                EXPECT_FALSE(d.Item(1399)->isEnabled());
            })
            .Press(2);
        EXPECT_EQ(dlg.DoModal(), 2);
        driver.Verify();
    }
}

TEST_F(LocateTest, ListsHoldTheirObjectsSortedWithoutRegardToCase)
{
    // The objects are made out of order, and "Alpha" before "alpha", so neither creation order
    // alone nor a sort that tells case apart would give the expected rows.
    auto* zulu = MakeAt<CNavMark>("zulu", LatLon{10.0, 20.0});
    auto* alpha = MakeAt<CNavMark>("Alpha", LatLon{10.0, 20.0});
    auto* mob = MakeAt<CNavMOB>("MOB", LatLon{10.0, 20.0});
    auto* corner = MakeAt<CNavBoundaryMark>("beacon", LatLon{10.0, 20.0});
    auto* alpha2 = MakeAt<CNavMark>("alpha", LatLon{10.0, 20.0});
    auto* note = MakeAt<CNavDataMarkAnnotation>("Note", LatLon{10.0, 20.0});
    auto* route = Make<CNavRoute>("Home");
    CNavMark* home1 = RouteMark(route, "Home 1", LatLon{10.0, 20.0});
    using RowList = std::vector<std::pair<std::string, std::uint32_t>>;
    // The marks list also takes man overboard marks, boundary marks and the marks of a route,
    // while annotations have a list of their own. The identities are compared too, as text alone
    // would not prove which object a row stands for.
    RowList marks, annotations, routes;
    CLocateDlg dlg;
    ModalDriver driver;
    driver.Expect("220")
        .Do([&](QWidget* w) {
            marks = Rows(w, 1427);
            annotations = Rows(w, 1428);
            routes = Rows(w, 1434);
            // No row is chosen at the start, which is why Go To can be pressed with nothing
            // selected.
            EXPECT_EQ(static_cast<pf::Dialog*>(w)->ItemAs<pf::DropDownList>(1427)->GetCurSel(), -1);
        })
        .Press(2);
    dlg.DoModal();
    driver.Verify();
    // Equal names keep the order in which they were made, as a sorted insert leaves them.
    EXPECT_EQ(marks, (RowList{{"Alpha", alpha->Id()}, {"alpha", alpha2->Id()}, {"beacon", corner->Id()},
                           {"Home 1", home1->Id()}, {"MOB", mob->Id()}, {"zulu", zulu->Id()}}));
    EXPECT_EQ(annotations, (RowList{{"Note", note->Id()}}));
    EXPECT_EQ(routes, (RowList{{"Home", route->Id()}}));
}

TEST_F(LocateTest, SortingOnceGivesTheOrderOfTheSortedInsert)
{
    std::vector<LocateRow> rows;
    pf::DropDownList inserted(nullptr, true);
    // The names mix case, punctuation, digits, an empty string and a letter outside ASCII. "b",
    // "B" and "b" get the ids 1, 2 and 7, which shows how ties are ordered.
    const char* names[] = {"b", "B", "->Harbour", "a10", "A2", "", "b", "Zed", "_x", "ä", "a"};
    std::uint32_t id = 1;
    for (const char* name : names) {
        rows.push_back({name, id});
        // AddString returns the row where the name was placed. In a sorted list this need not be
        // the last one, so the id has to be attached through that result.
        inserted.SetItemData(inserted.AddString(name), id);
        ++id;
    }
    SortLocateRows(rows);
    pf::DropDownList filled;
    FillLocateList(filled, rows);
    ASSERT_EQ(filled.GetCount(), inserted.GetCount());
    for (int i = 0; i < filled.GetCount(); ++i) {
        EXPECT_EQ(filled.GetText(i), inserted.GetText(i)) << i;
        // The ids must be compared as well: if the two "b" rows, 1 and 7, were exchanged, the
        // texts would still match.
        EXPECT_EQ(filled.GetItemData(i), inserted.GetItemData(i)) << i;
    }
}

TEST_F(LocateTest, GoToByKind)
{
    // The objects all have different positions, so the centre alone shows which one was used. For
    // instance 10.03 is the first mark of "Home", and 10.06 is the first mark of the active route
    // rather than the active mark at 10.09.
    auto* mark = MakeAt<CNavMark>("Bell", LatLon{10.01, 20.01});
    auto* other = MakeAt<CNavMark>("Other", LatLon{10.09, 20.09});
    auto* note = MakeAt<CNavDataMarkAnnotation>("Note", LatLon{10.02, 20.02});
    auto* route = Make<CNavRoute>("Home");
    CNavMark* first = RouteMark(route, "Home 1", LatLon{10.03, 20.03});
    RouteMark(route, "Home 2", LatLon{10.04, 20.04});
    auto* active = Make<CNavRoute>("Active");
    CNavMark* activeFirst = RouteMark(active, "Act 1", LatLon{10.06, 20.06});
    RouteMark(active, "Act 2", LatLon{10.07, 20.07});

    struct Case {
        const char* name;
        std::function<void(ModalDriver::Script&)> steps;
        std::function<void()> before;  // while the dialog is open
        int result;
        CNavObject* selected;          // in the view the search returned
        LatLon centre;                 // undefined: nothing centred
        std::vector<std::string> boxes;
    };
    // Western longitudes are positive here: "10 03.000 N" is 10 + 3/60 = 10.05 and "20 04.500 W"
    // is 20 + 4.5/60 = 20.075. Where an active mark or route has ended, the boat is the fallback,
    // and a box says so. With nothing chosen in a list, the dialog gives 2, the same result as
    // Cancel.
    const Case cases[] = {
        {"a mark", [&](auto& s) { s.Do(Choose(1427, "Bell")); }, {}, 1, mark, mark->GetPosition(), {}},
        {"marks with none chosen", [](auto&) {}, {}, 2, nullptr, LatLon{}, {}},
        {"an annotation", [&](auto& s) { s.Check(1425).Do(Choose(1428, "Note")); }, {}, 1, note,
         note->GetPosition(), {}},
        {"annotations with none chosen", [](auto& s) { s.Check(1425); }, {}, 2, nullptr, LatLon{}, {}},
        {"a route: its first mark", [&](auto& s) { s.Check(1431).Do(Choose(1434, "Home")); }, {}, 1, route,
         first->GetPosition(), {}},
        {"routes with none chosen", [](auto& s) { s.Check(1431); }, {}, 2, nullptr, LatLon{}, {}},
        {"the boat", [](auto& s) { s.Check(1429); }, {}, 1, m_boat, kBoatAt, {}},
        {"the active mark", [](auto& s) { s.Check(1432); }, {}, 1, other, other->GetPosition(), {}},
        {"the active mark moved on", [](auto& s) { s.Check(1432); }, [&] { m_boat->activeMark = mark; }, 1, mark,
         mark->GetPosition(), {}},
        {"the active mark ended", [](auto& s) { s.Check(1432); }, [&] { m_boat->activeMark = nullptr; }, 1,
         m_boat, kBoatAt, {"No Active Mark"}},
        {"the active route: its first mark, not the active mark", [](auto& s) { s.Check(1435); }, {}, 1, active,
         activeFirst->GetPosition(), {}},
        {"the active route ended", [](auto& s) { s.Check(1435); }, [&] { m_boat->activeRoute = nullptr; }, 1,
         m_boat, kBoatAt, {"No Active Route"}},
        {"a typed position", [](auto& s) { s.Check(1426).Type(1399, "10 03.000 N").Type(1400, "20 04.500 W"); }, {},
         1, nullptr, LatLon{10.05, 20.075}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Some cases change the boat while the dialog is open, so its active mark and route are
        // put back each time, along with the recorders. Otherwise "the active mark ended" would
        // leave no active mark for the cases after it.
        m_boat->activeMark = other;
        m_boat->activeRoute = active;
        m_found->selection = nullptr;
        m_found->selections = 0;
        m_found->centres.clear();
        m_searches.clear();
        m_boxes.Clear();
        CLocateDlg dlg;
        ModalDriver driver;
        auto& script = driver.Expect("220");
        c.steps(script);
        // The change comes after the choice and before Go To. The dialog has then been filled from
        // the old state, and the case shows that Go To reads the boat again.
        if (c.before)
            script.Do([&](QWidget*) { c.before(); });
        script.Press(1);
        EXPECT_EQ(dlg.DoModal(), c.result);
        driver.Verify();

        std::vector<std::string> captions;
        for (const auto& box : m_boxes.Boxes())
            captions.push_back(box.caption);
        EXPECT_EQ(captions, c.boxes);
        if (c.result != 1) {
            EXPECT_TRUE(m_searches.empty());
            EXPECT_EQ(m_found->selections, 0);
            continue;
        }
        // Without a view the search always runs, with the reference null.
        ASSERT_EQ(m_searches.size(), 1u);
        EXPECT_EQ(m_searches[0].reference, nullptr);
        // A small tolerance is enough, since a typed position is converted from minutes and need
        // not match the literal to the last bit.
        EXPECT_NEAR(m_searches[0].position.latitude, c.centre.latitude, 1e-9);
        EXPECT_NEAR(m_searches[0].position.longitude, c.centre.longitude, 1e-9);
        EXPECT_FALSE(m_searches[0].refuseGrid);
        EXPECT_EQ(m_found->selection, c.selected);
        // For an object, the view returned by the search is also centred by the dialog, on exactly
        // the position that was searched for.
        if (c.selected) {
            ASSERT_EQ(m_found->centres.size(), 1u);
            EXPECT_EQ(m_found->centres[0], m_searches[0].position);
        } else {
            EXPECT_EQ(m_found->selections, 0);  // a typed position: the search centred it
        }
    }
}

TEST_F(LocateTest, WithoutTheSearchTheViewIsSelectedCentredAndRepaintedAtOnce)
{
    LocateTestView view;
    auto* mark = MakeAt<CNavMark>("Far", LatLon{5.0, 25.0});  // pixel (-5000, 5000): clamped
    // Brings the mark's view data up to date, as its extent is what the repainted rectangle is
    // compared with below.
    mark->UpdateViewDataAll();
    struct Case {
        const char* name;
        std::function<void(ModalDriver::Script&)> steps;
        CNavObject* selected;
        LatLon centre;
        bool repaint;
    };
    const Case cases[] = {
        {"a mark", [](auto& s) { s.Do(Choose(1427, "Far")); }, mark, LatLon{5.0, 25.0}, true},
        {"a typed position clears the selection",
         [](auto& s) { s.Check(1426).Type(1399, "10 00.000 N").Type(1400, "20 00.000 W"); }, nullptr,
         LatLon{10.0, 20.0}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The selection starts as the boat, so finding null after a typed position proves that it
        // was cleared and not merely left empty.
        view.selection = m_boat;
        view.centres.clear();
        view.repaints.clear();
        m_searches.clear();
        CLocateDlg dlg;
        dlg.m_pView = &view;
        ModalDriver driver;
        // Turning the search off is possible because a view was given. The view is then used
        // directly, and m_searches must stay empty.
        auto& script = driver.Expect("220").Check(1423, false);
        c.steps(script);
        script.Press(1);
        EXPECT_EQ(dlg.DoModal(), 1);
        driver.Verify();
        EXPECT_TRUE(m_searches.empty());
        EXPECT_EQ(view.selection, c.selected);
        EXPECT_EQ(view.centres, std::vector<LatLon>{c.centre});
        if (c.repaint) {
            ASSERT_EQ(view.repaints.size(), 1u);
            const pf::Rect r = view.repaints[0];
            // No edge may lie beyond 4000 in either direction. The mark's x of -5000 is past that
            // limit, so the left edge comes out at exactly -4000.
            for (std::int32_t v : {r.left, r.top, r.right, r.bottom})
                EXPECT_LE(std::abs(v), 4000);
            EXPECT_EQ(r, pf::ClampRect(mark->ViewData(view.m_viewIndex)->m_extent));
            EXPECT_EQ(r.left, -4000);
        } else {
            EXPECT_TRUE(view.repaints.empty());
        }
    }
}

TEST_F(LocateTest, TheViewGivenIsTheSearchsReference)
{
    LocateTestView view;
    CLocateDlg dlg;
    dlg.m_pView = &view;
    ModalDriver driver;
    // The search box stays ticked, so the view is not used directly; it is only handed to the
    // search as its reference.
    driver.Expect("220").Check(1429).Press(1);
    EXPECT_EQ(dlg.DoModal(), 1);
    driver.Verify();
    ASSERT_EQ(m_searches.size(), 1u);
    EXPECT_EQ(m_searches[0].reference, static_cast<IAppChartView*>(&view));
}

TEST_F(LocateTest, AViewClosedOrAnObjectDeletedWhileOpenIsNotTouched)
{
    auto* doomed = MakeAt<CNavMark>("Doomed", LatLon{10.0, 20.0});
    {
        // The chosen mark goes while the dialog is open: Go To finds nothing.
        CLocateDlg dlg;
        ModalDriver driver;
        // The deletion follows the choice, so the list still has a selected row when Go To is
        // pressed, but the object behind it is gone.
        driver.Expect("220").Do(Choose(1427, "Doomed")).Do([&](QWidget*) { delete doomed; }).Press(1);
        EXPECT_EQ(dlg.DoModal(), 2);
        driver.Verify();
        EXPECT_TRUE(m_searches.empty());
        EXPECT_EQ(m_found->selections, 0);
    }
    {
        // The view closes while the dialog is open.
        auto view = std::make_unique<LocateTestView>();
        CLocateDlg dlg;
        dlg.m_pView = view.get();
        ModalDriver driver;
        // The search is turned off while the view still exists, as the box is enabled only with a
        // view. Go To must then cope with the view having been destroyed in the meantime, and the
        // dialog still ends with 1.
        driver.Expect("220").Check(1423, false).Check(1429).Do([&](QWidget*) { view.reset(); }).Press(1);
        EXPECT_EQ(dlg.DoModal(), 1);
        driver.Verify();
    }
    {
        // The search returns no window: nothing is selected.
        m_returnNothing = true;
        CLocateDlg dlg;
        ModalDriver driver;
        driver.Expect("220").Check(1429).Press(1);
        EXPECT_EQ(dlg.DoModal(), 1);
        driver.Verify();
        // The search was still tried once; only what follows a successful search is left out.
        EXPECT_EQ(m_searches.size(), 1u);
        EXPECT_EQ(m_found->selections, 0);
    }
}

TEST_F(LocateTest, ARouteWithoutMarksIsRefusedWithABeep)
{
    // Without marks the route has no first mark, and so no position to centre on.
    auto* empty = Make<CNavRoute>("Empty");
    m_boat->activeRoute = empty;
    for (int radio : {1431, 1435}) {
        SCOPED_TRACE(radio);
        // The beep counts are not held by this test object, so each pass starts them from zero.
        pf::ResetBeepCounts();
        CLocateDlg dlg;
        ModalDriver driver;
        bool stillOpen = false;
        auto& script = driver.Expect("220").Check(radio);
        // The active route needs no row chosen; the route list does.
        if (radio == 1431)
            script.Do(Choose(1434, "Empty"));
        // Go To must leave the dialog open here. The visibility is therefore read between the two
        // presses, and it is the second press that ends the dialog with 2.
        script.Press(1).Do([&](QWidget* w) { stillOpen = w->isVisible(); }).Press(2);
        EXPECT_EQ(dlg.DoModal(), 2);
        driver.Verify();
        EXPECT_TRUE(stillOpen);
        EXPECT_EQ(pf::BeepCount(pf::BeepKind::Warning), 1);
        EXPECT_TRUE(m_searches.empty());
    }
}

TEST_F(LocateTest, ABadPositionGivesOneBoxAndOkKeepsTheFocus)
{
    CLocateDlg dlg;
    ModalDriver driver;
    // While the box is up it takes the focus from the edit again: still one box.
    m_boxes.SetResponder([&](const RecordedMessageBox&) {
        // Runs inside the first check, while its box is being answered. If the check did not
        // notice that it was already running, this would raise another box, whose answer would
        // come back here again.
        LeaveEdit(1399)(&dlg);
        return IDOK;
    });
    bool focused = false, modified = false;
    std::string text;
    driver.Expect("220")
        .Check(1426)
        .Type(1399, "47 30.000 X")
        .Do(LeaveEdit(1399))
        .Do([&](QWidget* w) {
            auto* edit = static_cast<pf::Dialog*>(w)->ItemAs<QLineEdit>(1399);
            focused = w->focusWidget() == edit;
            // After OK the text still counts as modified, so leaving the edit again would check it
            // again.
            modified = edit->isModified();
            text = edit->text().toStdString();
        })
        .Press(2);
    dlg.DoModal();
    driver.Verify();
    ASSERT_EQ(m_boxes.Count(), 1u);
    EXPECT_EQ(m_boxes.Last().caption, "Invalid Format");
    EXPECT_EQ(m_boxes.Last().text, "LATITUDE FORMAT");
    // The type also carries icon and default button bits, and the mask leaves only the set of
    // buttons. Two buttons are needed because OK goes back to the edit and Cancel gives up the
    // check.
    EXPECT_EQ(m_boxes.Last().type & MB_TYPEMASK, MB_OKCANCEL);
    EXPECT_TRUE(focused);
    EXPECT_TRUE(modified);
    EXPECT_EQ(text, "47 30.000 X");
}

TEST_F(LocateTest, CancelKeepsTheBadTextAndGoToReportsIt)
{
    struct Case {
        const char* name;
        const char* latitude;
        const char* longitude;
        int leave;  // the edit whose check is cancelled
        const char* formatText;
        const char* goToText;
    };
    const Case cases[] = {
        {"latitude", "47 30.000 X", "122 15.000 W", 1399, "LATITUDE FORMAT",
         "Incorrect format for Latitude.  Can not center on point."},
        {"longitude", "47 30.000 N", "122 15.000 Q", 1400, "LONGITUDE FORMAT",
         "Incorrect format for Longitude.  Can not center on point."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        m_boxes.Clear();
        // The first answer goes to the format box raised on leaving the edit, the second to the
        // box raised by Go To.
        m_boxes.Script({IDCANCEL, IDOK});
        m_searches.clear();
        CLocateDlg dlg;
        ModalDriver driver;
        bool modified = true;
        std::string kept;
        // Both edits are filled but only one holds bad text. Leaving it raises the first box, and
        // Cancel clears the modified mark, so leaving it once more is silent. Go To reads the text
        // afresh whatever that mark says, raises the second box and ends the dialog with 2.
        driver.Expect("220")
            .Check(1426)
            .Type(1399, c.latitude)
            .Type(1400, c.longitude)
            .Do(LeaveEdit(c.leave))
            .Do([&](QWidget* w) {
                auto* edit = static_cast<pf::Dialog*>(w)->ItemAs<QLineEdit>(c.leave);
                modified = edit->isModified();
                kept = edit->text().toStdString();
            })
            .Do(LeaveEdit(c.leave))  // no longer modified: no second box
            .Press(1);
        EXPECT_EQ(dlg.DoModal(), 2);
        driver.Verify();
        EXPECT_FALSE(modified);
        EXPECT_EQ(kept, c.leave == 1399 ? c.latitude : c.longitude);
        const auto boxes = m_boxes.Boxes();
        // A third box would mean that the second leaving had checked the text again.
        ASSERT_EQ(boxes.size(), 2u);
        EXPECT_EQ(boxes[0].text, c.formatText);
        EXPECT_EQ(boxes[1].caption, "Invalid Format");
        EXPECT_EQ(boxes[1].text, c.goToText);
        EXPECT_EQ(boxes[1].type & MB_TYPEMASK, MB_OK);
        EXPECT_TRUE(m_searches.empty());
    }
}

TEST_F(LocateTest, NoCheckWhenAnotherWindowTakesTheFocus)
{
    CLocateDlg dlg;
    ModalDriver driver;
    driver.Expect("220")
        .Check(1426)
        .Type(1399, "47 30.000 X")
        .Do([](QWidget* w) {
            // The same bad text left by Tab would raise a box; this reason says that another
            // window became active, and the check must then be skipped.
            QFocusEvent out(QEvent::FocusOut, Qt::ActiveWindowFocusReason);
            QApplication::sendEvent(static_cast<pf::Dialog*>(w)->Item(1399), &out);
        })
        .Close();
    EXPECT_EQ(dlg.DoModal(), 2);
    driver.Verify();
    EXPECT_EQ(m_boxes.Count(), 0u);
}

TEST_F(LocateTest, AGoodPositionPassesTheCheckSilently)
{
    CLocateDlg dlg;
    ModalDriver driver;
    bool modified = true;
    driver.Expect("220")
        .Check(1426)
        .Type(1399, "47 30 15.5 N")
        .Do(LeaveEdit(1399))
        .Do([&](QWidget* w) { modified = static_cast<pf::Dialog*>(w)->ItemAs<QLineEdit>(1399)->isModified(); })
        .Press(2);
    dlg.DoModal();
    driver.Verify();
    // A passed check clears the modified mark, just as a cancelled one does, so unchanged text is
    // not checked twice.
    EXPECT_FALSE(modified);
    EXPECT_EQ(m_boxes.Count(), 0u);
}

} // namespace
} // namespace helmora::test
