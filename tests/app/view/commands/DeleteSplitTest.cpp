// Delete and Split of the chart view: what goes, what stays, what is selected and active
// afterwards, and the hints each sends.
#include "tests/app/view/commands/ViewCommandsFixture.h"

#include "model/core/AppSettings.h"
#include "model/core/MessageBox.h"
#include "model/core/UpdateHints.h"
#include "model/objects/NavBoundary.h"
#include "model/objects/NavBoundaryMark.h"
#include "model/objects/NavObjectManager.h"
#include "model/objects/NavTrack.h"
#include "platform/widgets/Beep.h"
#include "tests/support/GuiModalDriver.h"

#include "platform/core/Text.h"

#include <algorithm>
#include <functional>
#include <memory>

namespace helmora::test {
namespace {

// Command numbers handed to Run, which fails the test when the view has no handler for one.
constexpr std::uint32_t kDelete = 32837;
constexpr std::uint32_t kSplit = 32854;

// Each case arranges its objects, runs Delete once, then runs the check that the arranging
// returned. All cases share one view and one boat, and their objects are not removed in between,
// so a case has to select its own object and put back any setting or boat field that would change
// a later one. Once a mark is deleted the selection passes to the mark after it; with none after
// it, the selection is empty.
TEST_F(ViewCommandsTest, DeleteTakesTheObjectAndMovesTheSelectionToWhatTheBoatFollowsNext)
{
    struct Outcome {
        // In order of arrival, without the rename and activation hints that TakeCommandHints
        // drops. Empty when Delete is refused or declined.
        std::vector<int> hints;
        // Compared only when hints are expected. False then stands for a null sender, as for
        // single marks; routes, boundaries and tracks are announced with the view as sender.
        bool senderIsView = false;  // the last hint's sender
        int warningBeeps = 0;
    };
    struct Case {
        // Shown in a failure message and also compared in the loop, where one case is picked out
        // by its name; renaming "the live track (refused)" means changing the loop as well.
        const char* name;
        // Makes the objects, selects one, and returns the check to run after Delete.
        std::function<std::function<void()>(ViewCommandsTest&)> arrange;
        Outcome expected;
    };
    const Case cases[] = {
        {"the active mark in the middle of the active route",
         [](ViewCommandsTest& t) -> std::function<void()> {
             std::vector<CNavMark*> m;
             CNavRoute* r = t.MakeRoute("R", {{100, 100}, {200, 100}, {300, 100}, {400, 100}}, m);
             // The index counts from 0, so 1 makes m2 the followed mark, with m3 and m4 still
             // ahead of it.
             r->Activate(t.m_boat, 1);
             t.m_view->m_selection = m[1];
             // The reference is taken while the mark still exists. After Delete m[1] points to a
             // destroyed object and must not be followed, but Alive can still be asked about the
             // reference.
             const CNavObjRef gone(m[1]);
             // The check runs after arrange has returned, so the locals are captured by copy; a
             // reference to the vector m would dangle by then. Only t outlives the call and may go
             // by reference.
             return [&t, r, m, gone] {
                 EXPECT_FALSE(t.Alive(gone));
                 EXPECT_EQ(t.Labels(r), (std::vector<std::string>{"m1", "m3", "m4"}));
                 EXPECT_EQ(t.m_boat->activeRoute, r);
                 EXPECT_EQ(t.m_boat->activeMark, m[2]) << "the next mark is followed";
                 EXPECT_EQ(t.m_view->m_selection.get(), m[2]);
             };
         },
         {{HINT_MARK_DELETED}, false, 0}},
        {"the last mark of the active route",
         [](ViewCommandsTest& t) -> std::function<void()> {
             std::vector<CNavMark*> m;
             CNavRoute* r = t.MakeRoute("R", {{100, 100}, {200, 100}, {300, 100}}, m);
             // Index 2 is the last of three marks, so nothing is left to follow once it goes. The
             // route itself survives with m1 and m2 but is no longer active.
             r->Activate(t.m_boat, 2);
             t.m_view->m_selection = m[2];
             const CNavObjRef gone(m[2]);
             return [&t, r, gone] {
                 EXPECT_FALSE(t.Alive(gone));
                 EXPECT_EQ(t.Labels(r), (std::vector<std::string>{"m1", "m2"}));
                 EXPECT_EQ(t.m_boat->activeRoute, nullptr) << "no mark after the last: the route is let go";
                 EXPECT_EQ(t.m_boat->activeMark, nullptr);
                 EXPECT_FALSE(r->IsActive());
                 EXPECT_EQ(t.m_view->m_selection.get(), nullptr);
             };
         },
         {{HINT_MARK_DELETED}, false, 0}},
        {"a mark owned by two routes",
         [](ViewCommandsTest& t) -> std::function<void()> {
             std::vector<CNavMark*> m, n;
             CNavRoute* r = t.MakeRoute("R", {{100, 100}, {200, 100}, {300, 100}}, m);
             CNavRoute* s = t.MakeRoute("S", {{200, 300}, {300, 300}}, n, "n");
             // This puts m2 between n1 and n2, so S reads n1, m2, n2 before Delete. MakeRoute
             // named R as the owner when it made the mark; S is added as the second owner on the
             // next line.
             s->InsertMark(m[1], CNavCollectionBase::InsertPlace::After, n[0]);
             m[1]->AddOwnerRef(s);
             t.m_view->m_selection = m[1];
             const CNavObjRef gone(m[1]);
             return [&t, r, s, m, gone] {
                 EXPECT_FALSE(t.Alive(gone));
                 EXPECT_EQ(t.Labels(r), (std::vector<std::string>{"m1", "m3"}));
                 EXPECT_EQ(t.Labels(s), (std::vector<std::string>{"n1", "n2"}));
                 // Both routes have a mark after m2: m3 in R and n2 in S. The expected m3 shows
                 // that the first owner decides.
                 EXPECT_EQ(t.m_view->m_selection.get(), m[2]) << "the mark after it in its first route";
             };
         },
         {{HINT_MARK_DELETED}, false, 0}},
        {"a route",
         [](ViewCommandsTest& t) -> std::function<void()> {
             std::vector<CNavMark*> m;
             CNavRoute* r = t.MakeRoute("R", {{100, 100}, {200, 100}}, m);
             t.m_view->m_selection = r;
             // One reference to the route and one to a mark of it, since both have to be asked
             // about after the route's destructor has run.
             const CNavObjRef route(r), mark(m[0]);
             return [&t, route, mark] {
                 EXPECT_FALSE(t.Alive(route));
                 EXPECT_FALSE(t.Alive(mark)) << "its marks went with it";
                 EXPECT_EQ(t.m_view->m_selection.get(), nullptr);
             };
         },
         {{HINT_COLLECTION_DELETED}, true, 0}},
        {"a boundary",
         [](ViewCommandsTest& t) -> std::function<void()> {
             auto* b = g_pNavObjects->CreateNavObject<CNavBoundary>();
             for (pf::Point p : {pf::Point{100, 100}, pf::Point{200, 100}, pf::Point{150, 200}}) {
                 auto* v = g_pNavObjects->CreateNavObject<CNavBoundaryMark>();
                 // Each corner is given its boundary before it is inserted, the same order
                 // MakeRoute uses for marks.
                 v->InitNew(b->SelfRef(), t.At(p));
                 b->InsertMark(v);
             }
             t.m_view->m_selection = b;
             const CNavObjRef boundary(b);
             return [&t, boundary] { EXPECT_FALSE(t.Alive(boundary)); };
         },
         {{HINT_BOUNDARY_DELETED}, true, 0}},
        {"a track",
         [](ViewCommandsTest& t) -> std::function<void()> {
             auto* track = g_pNavObjects->CreateNavObject<CNavTrack>();
             track->m_name = "Tuesday";
             t.m_view->m_selection = track;
             const CNavObjRef ref(track);
             return [&t, ref] { EXPECT_FALSE(t.Alive(ref)); };
         },
         {{HINT_TRACK_DELETED}, true, 0}},
        {"the live track (refused)",
         [](ViewCommandsTest& t) -> std::function<void()> {
             auto* track = g_pNavObjects->CreateNavObject<CNavTrack>();
             track->m_name = "Now";
             // Being the boat's live track is the only difference from the case before, and it
             // turns the deletion into a message box with no hint and no beep.
             t.m_boat->liveTrack = track;
             t.m_view->m_selection = track;
             const CNavObjRef ref(track);
             return [&t, ref] {
                 EXPECT_TRUE(t.Alive(ref));
                 EXPECT_EQ(t.m_boxes.Last().caption, "Cannot Delete Active Track");
                 // Put back by hand because the boat is shared with the cases that follow and with
                 // TearDown.
                 t.m_boat->liveTrack = nullptr;
             };
         },
         {{}, false, 0}},
        {"the boat",
         [](ViewCommandsTest& t) -> std::function<void()> {
             t.m_view->m_selection = t.m_boat;
             // The boat is refused with one warning beep, without a box or a hint, and the global
             // still names the same object.
             return [&t] { EXPECT_EQ(g_pBoat.load(), t.m_boat); };
         },
         {{}, false, 1}},
        {"nothing selected", [](ViewCommandsTest& t) -> std::function<void()> {
             t.m_view->m_selection = nullptr;
             return [] {};
         },
         {{}, false, 1}},
        {"with confirmation, No answered",
         [](ViewCommandsTest& t) -> std::function<void()> {
             // SetUp turned confirmation off for all tests; it is on for this case alone and the
             // check turns it off again.
             t.m_settings.Get().SetValue(AppSetting::DeletionConfirmation, "T");
             std::vector<CNavMark*> m;
             CNavRoute* r = t.MakeRoute("R", {{100, 100}, {200, 100}}, m);
             t.m_view->m_selection = r;
             // The driver has to stay alive while Delete runs its modal dialog, which happens
             // after arrange has returned. Capturing the shared pointer in the check keeps it
             // until then.
             auto driver = std::make_shared<ModalDriver>();
             driver->Expect("240").Press(7);
             const CNavObjRef ref(r);
             return [&t, ref, driver] {
                 EXPECT_TRUE(driver->Verify());
                 EXPECT_TRUE(t.Alive(ref));
                 t.m_settings.Get().SetValue(AppSetting::DeletionConfirmation, "F");
             };
         },
         {{}, false, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::function<void()> check = c.arrange(*this);
        // Making and activating the objects sends hints of its own; they are thrown away here so
        // that only those of Delete are compared.
        TakeHints();
        pf::ResetBeepCounts();
        // The box count is not reset between cases, so each case compares with the count before
        // its own Delete.
        const int boxes = int(m_boxes.Count());
        Run(kDelete);
        // Read before TakeCommandHints, which empties the spy. It is the sender of the last hint
        // of any kind, including those the filter drops.
        const IUpdateHintReceiver* sender = m_spy.hints.empty() ? nullptr : m_spy.hints.back().sender;
        EXPECT_EQ(TakeCommandHints(), c.expected.hints);
        if (!c.expected.hints.empty()) {
            EXPECT_EQ(sender, c.expected.senderIsView ? ViewSender() : nullptr);
        }
        EXPECT_EQ(pf::BeepCount(pf::BeepKind::Warning), c.expected.warningBeeps);
        check();
        // The refused live track is the one case that shows a box; its own check looks at the
        // caption instead.
        if (std::string(c.name) != "the live track (refused)") {
            EXPECT_EQ(int(m_boxes.Count()), boxes);
        }
        m_view->m_selection = nullptr;
    }
}

TEST_F(ViewCommandsTest, DeleteClearsTheDragsAndTheConstructionAndTellsTheSheet)
{
    std::vector<CNavMark*> m;
    CNavRoute* r = MakeRoute("R", {{100, 100}, {200, 100}, {300, 100}}, m);
    m_view->m_selection = m[0];
    // The dragged mark is m3 while m1 is the one deleted, so the drag has to end even when its
    // object survives. The same holds for the construction, whose route keeps two marks.
    m_view->m_dragObject = m[2];
    m_view->m_construction = r;
    m_view->m_rubberBand = true;
    Run(kDelete);
    EXPECT_EQ(m_view->m_dragObject, nullptr);
    EXPECT_EQ(m_view->m_construction, nullptr);
    EXPECT_FALSE(m_view->m_rubberBand);
    EXPECT_TRUE(m_view->m_keepProperties);
    EXPECT_TRUE(m_view->m_skipPaletteQuery);
    // The route was never activated here, so the step from m1 to m2 does not depend on an active
    // route.
    EXPECT_EQ(m_view->m_selection.get(), m[1]);
}

// --- split ----------------------------------------------------------------------------------

TEST_F(ViewCommandsTest, SplitCutsTheRouteAtTheClickedLegOrAsksWhenAPartWouldKeepOneMark)
{
    // One row for each leg and answer. With five marks, leg 1 would leave m1 alone and leg 4 would
    // leave m5 alone, so these two ask first; legs 2 and 3 give parts of two and three marks and
    // split without a question.
    struct Case {
        const char* name;
        // Leg n runs from mark n to mark n + 1: a 2 becomes m[1] and m[2], the leg from m2 to m3,
        // and the cut falls between them.
        int legStart;  // 1-based in the five marks; 0: no leg
        // 0 leaves the box unscripted, for the rows in which none is expected.
        int answer;    // to the question, when one is asked
        std::vector<std::string> first;   // the first route's marks afterwards ("-": gone)
        std::string firstName;
        std::vector<std::string> second;  // the new route's marks (empty: none)
        // Labels of the marks destroyed by the command. Only an OK at an end leg destroys one.
        std::vector<std::string> deadMarks;
        std::vector<int> hints;
        const char* caption;  // of the box shown, or ""
    };
    const std::vector<std::string> all{"m1", "m2", "m3", "m4", "m5"};
    // With OK on the first leg no second route is made: m1 is destroyed and the old route keeps m2
    // to m5 under the name of a second part. With OK on the last leg m5 goes and the name stays.
    // HINT_COLLECTION_DELETED is expected for either answer; HINT_REFRESH_ALL is added only by OK.
    const Case cases[] = {
        {"first leg, OK", 1, IDOK, {"m2", "m3", "m4", "m5"}, "2nd Part of - Home", {}, {"m1"},
         {HINT_COLLECTION_DELETED, HINT_REFRESH_ALL}, "Two or More Marks Required"},
        {"first leg, Cancel", 1, IDCANCEL, all, "Home", {}, {}, {HINT_COLLECTION_DELETED},
         "Two or More Marks Required"},
        {"last leg, OK", 4, IDOK, {"m1", "m2", "m3", "m4"}, "Home", {}, {"m5"},
         {HINT_COLLECTION_DELETED, HINT_REFRESH_ALL}, "Two or More Marks Required"},
        {"last leg, Cancel", 4, IDCANCEL, all, "Home", {}, {}, {HINT_COLLECTION_DELETED},
         "Two or More Marks Required"},
        {"a middle leg", 2, 0, {"m1", "m2"}, "Home", {"m3", "m4", "m5"}, {}, {HINT_REFRESH_ALL}, ""},
        {"the other middle leg", 3, 0, {"m1", "m2", "m3"}, "Home", {"m4", "m5"}, {}, {HINT_REFRESH_ALL}, ""},
        {"no leg", 0, 0, all, "Home", {}, {}, {}, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<CNavMark*> m;
        CNavRoute* r = MakeRoute("Home", {{100, 100}, {200, 120}, {300, 140}, {400, 160}, {500, 180}}, m);
        // References to all five marks, taken before the split because some rows destroy one and
        // its pointer can then no longer be used.
        std::vector<CNavObjRef> refs(m.begin(), m.end());
        m_view->m_selection = r;
        m_view->SetHitLeg(c.legStart ? m[std::size_t(c.legStart - 1)] : nullptr,
                          c.legStart ? m[std::size_t(c.legStart)] : nullptr);
        m_boxes.Clear();
        if (c.answer)
            m_boxes.Script({c.answer});
        pf::ResetBeepCounts();
        TakeHints();
        Run(kSplit);
        EXPECT_EQ(TakeCommandHints(), c.hints);
        EXPECT_EQ(m_boxes.Count(), std::string(c.caption).empty() ? 0u : 1u);
        if (*c.caption) {
            EXPECT_EQ(m_boxes.Last().caption, c.caption);
        }
        // Without a clicked leg the command only beeps. The question about a single mark comes
        // without a warning beep.
        EXPECT_EQ(pf::BeepCount(pf::BeepKind::Warning), c.legStart ? 0 : 1);
        // The old route is expected first in the list and the new one second, which is how the two
        // are told apart below.
        const auto routes = g_pNavObjects->ListObjects(NavList::Routes);
        ASSERT_EQ(routes.size(), c.second.empty() ? 1u : 2u);
        EXPECT_EQ(routes[0], r);
        EXPECT_EQ(Labels(r), c.first);
        EXPECT_EQ(r->m_name, c.firstName);
        // A renamed route remembers the name it had before.
        if (c.firstName != "Home") {
            EXPECT_EQ(r->m_prevName, "Home");
        }
        if (!c.second.empty()) {
            auto* second = static_cast<CNavRoute*>(routes[1]);
            EXPECT_EQ(Labels(second), c.second);
            EXPECT_EQ(second->m_name, "2nd Part of - Home");
            // A moved mark changes owner and is renumbered from 1. After a split at leg 2, m3, m4
            // and m5 are named 001, 002 and 003, while their descriptions keep the old labels;
            // that is why Labels reads descriptions and not names.
            for (int i = 0; i < second->MarkCount(); ++i) {
                auto* mark = static_cast<CNavMark*>(second->MarkAt(i));
                EXPECT_TRUE(mark->IsOwnedBy(second));
                EXPECT_FALSE(mark->IsOwnedBy(r));
                EXPECT_EQ(mark->m_name, pf::Format("%.3d", i + 1)) << "numbered in the new route";
            }
        }
        for (std::size_t i = 0; i < refs.size(); ++i) {
            const bool dead = std::find(c.deadMarks.begin(), c.deadMarks.end(), "m" + std::to_string(i + 1)) !=
                              c.deadMarks.end();
            EXPECT_EQ(Alive(refs[i]), !dead) << "m" << i + 1;
        }
        // Routes are removed after each row because the next one expects exactly one or two in the
        // list, with its own first. The selection is cleared before they go.
        m_view->m_selection = nullptr;
        for (CNavObject* route : g_pNavObjects->ListObjects(NavList::Routes))
            delete route;
    }
}

TEST_F(ViewCommandsTest, SplitRefusesARouteOfTwoMarks)
{
    std::vector<CNavMark*> m;
    CNavRoute* r = MakeRoute("Short", {{100, 100}, {200, 100}}, m);
    m_view->m_selection = r;
    // The only leg of a two-mark route would leave one mark on either side, so the command refuses
    // with a box and offers no choice.
    m_view->SetHitLeg(m[0], m[1]);
    TakeHints();
    Run(kSplit);
    ASSERT_EQ(m_boxes.Count(), 1u);
    EXPECT_EQ(m_boxes.Last().caption, "Not Enough Waypoints to Split Route");
    EXPECT_EQ(m_boxes.Last().text, "Cannot split a route which contains only two waypoints.");
    EXPECT_EQ(Labels(r), (std::vector<std::string>{"m1", "m2"}));
    // TakeHints is used without the filter here, so a rename or an activation would fail the test
    // too.
    EXPECT_TRUE(TakeHints().empty());
    EXPECT_EQ(g_pNavObjects->ListObjects(NavList::Routes).size(), 1u);
}

// Marks move by their place: a round trip keeps its start in both parts, and a mark that
// another route holds stays in that route.
TEST_F(ViewCommandsTest, SplitMovesEntriesByPlaceSoThatSharedAndRepeatedMarksStayWhereTheyBelong)
{
    {
        SCOPED_TRACE("a round trip A-B-C-A split after B");
        std::vector<CNavMark*> m;
        CNavRoute* r = MakeRoute("Trip", {{100, 100}, {200, 100}, {200, 200}}, m);
        // The route now reads m1, m2, m3, m1 with only three mark objects. It already owns m1, so
        // no further owner is added for the second entry.
        r->InsertMark(m[0]);  // back to A
        m_view->m_selection = r;
        m_view->SetHitLeg(m[1], m[2]);
        Run(kSplit);
        const auto routes = g_pNavObjects->ListObjects(NavList::Routes);
        ASSERT_EQ(routes.size(), 2u);
        auto* second = static_cast<CNavRoute*>(routes[1]);
        EXPECT_EQ(Labels(r), (std::vector<std::string>{"m1", "m2"}));
        EXPECT_EQ(Labels(second), (std::vector<std::string>{"m3", "m1"}));
        // The cut after m2 leaves m1, m2 in the old route and m3, m1 in the new one. Since m1
        // stands in both, it needs both as owners; m3 leaves the old route altogether.
        EXPECT_TRUE(m[0]->IsOwnedBy(r));
        EXPECT_TRUE(m[0]->IsOwnedBy(second));
        EXPECT_FALSE(m[2]->IsOwnedBy(r));
        m_view->m_selection = nullptr;
        delete r;
        delete second;
    }
    {
        SCOPED_TRACE("a first mark shared with another route, the first leg split");
        std::vector<CNavMark*> m, n;
        CNavRoute* r = MakeRoute("Home", {{100, 100}, {200, 100}, {300, 100}}, m);
        CNavRoute* other = MakeRoute("Other", {{100, 300}, {200, 300}}, n, "n");
        other->InsertMark(m[0]);
        // The second owner makes the difference from the row "first leg, OK" above: there m1
        // belonged to one route and was destroyed, here it only leaves Home and stays as the last
        // mark of Other.
        m[0]->AddOwnerRef(other);
        m_view->m_selection = r;
        m_view->SetHitLeg(m[0], m[1]);
        m_boxes.Script({IDOK});
        Run(kSplit);
        EXPECT_EQ(Labels(r), (std::vector<std::string>{"m2", "m3"}));
        EXPECT_TRUE(Alive(CNavObjRef(m[0])));
        EXPECT_EQ(Labels(other), (std::vector<std::string>{"n1", "n2", "m1"}));
        EXPECT_FALSE(m[0]->IsOwnedBy(r));
        EXPECT_TRUE(m[0]->IsOwnedBy(other));
        m_view->m_selection = nullptr;
    }
}

} // namespace
} // namespace helmora::test
