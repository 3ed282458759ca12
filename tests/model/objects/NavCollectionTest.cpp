// Routes, boundaries and range/bearing lines: insertion, removal and the deletions it
// causes, reversal, merging, leg labels, the leg hit test, activation and drawing.
#include "model/objects/NavCollectionBase.h"

#include <algorithm>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "model/core/AppSettings.h"
#include "model/core/Geodesy.h"
#include "model/core/UnitSettings.h"
#include "platform/core/Text.h"
#include "platform/gui/Dc.h"
#include "tests/model/support/NavStandIns.h"
#include "tests/support/Subprocess.h"

using namespace navtest;

namespace {

class NavCollectionTest : public NavFixture {
protected:
    void SetUp() override
    {
        // The log is emptied after the base has set up, so a test starts with no events but its
        // own.
        NavFixture::SetUp();
        Events().clear();
    }
    void TearDown() override
    {
        // A test may have installed a provider that lives on its own stack, so it is taken off
        // before the base tears down the rest.
        SetBearingReferenceProvider(nullptr);
        NavFixture::TearDown();
        // Whatever the base teardown logs belongs to no later test.
        Events().clear();
    }

    // A mark of its own name at a pixel, as the route tools make them: numbered when not
    // kept, user-named when kept.
    RecMark* MarkFor(CNavRoute* route, const std::string& name, pf::Point p, bool keep = false)
    {
        // The mark gets the route as its owner here but is not put into the route's list; the
        // caller does that with InsertMark. With no route the owner is an empty reference.
        auto* m = Make<RecMark>(name);
        m->InitNew(route ? route->SelfRef() : CNavObjRef(), chart.At(p.x, p.y), keep);
        // InitNew gives the mark a name of its own, so a kept name is written after it.
        if (keep)
            m->m_name = name;
        m->m_description = name; // the tests' own label for a mark that gets renumbered
        return m;
    }
    RecRoute* Route(const std::string& name, std::initializer_list<pf::Point> points, std::vector<RecMark*>& marks,
                    const std::string& prefix)
    {
        auto* r = Make<RecRoute>(name);
        int i = 0;
        for (pf::Point p : points) {
            // Labels count from one and the vector from zero: with prefix "m" and an empty vector,
            // the label m1 is marks[0]. New marks are appended, so a vector that is used again has
            // to be cleared first.
            RecMark* m = MarkFor(r, prefix + std::to_string(++i), p);
            r->InsertMark(m);
            marks.push_back(m);
        }
        return r;
    }
    static std::vector<std::string> Members(const CNavCollectionBase* c)
    {
        std::vector<std::string> names;
        for (int i = 0; i < c->MarkCount(); ++i) {
            const CNavMarkBase* m = c->MarkAt(i);
            // The label is preferred because renumbering rewrites m_name, which would hide which
            // mark is meant.
            names.push_back(m->m_description.empty() ? m->m_name : m->m_description);
        }
        return names;
    }
    static bool LegsFollowMarks(const CNavCollectionBase* c)
    {
        // Leg i ends at mark i, so there are as many legs as entries, and leg 0, which has no
        // start, holds -1 for distance and bearing. The sizes are compared first because the loop
        // indexes both lists by the same number.
        if (c->m_legs.size() != c->m_marks.size())
            return false;
        for (std::size_t i = 0; i < c->m_marks.size(); ++i)
            if (c->m_legs[i].m_mark.m_pObject != c->m_marks[i].m_pObject)
                return false;
        return c->m_legs.empty() || (c->m_legs[0].m_distance == -1.0 && c->m_legs[0].m_bearing == -1.0);
    }
};

// --- removal ----------------------------------------------------------------------------

TEST_F(NavCollectionTest, RemovingMarksDeletesACollectionOnlyWhenTooFewAreLeftAndOnlyOnce)
{
    // Labels and names are listed apart: the labels tell which marks are left, the names how the
    // route has numbered them since. Once the first of four is deleted, m2, m3 and m4 are left
    // under 001, 002 and 003.
    struct Outcome {
        bool collectionAlive;
        std::vector<std::string> members; // by the marks' own labels
        std::vector<std::string> names;   // the members' names after renumbering
        std::vector<std::string> deaths;  // sorted
        int deletedHints;                 // 1110
    };
    struct Case {
        const char* name;
        std::function<CNavCollectionBase*()> run; // returns the collection looked at
        Outcome expected;
    };
    // The rows reach these by reference, so one vector serves them in turn and the loop clears it
    // in between.
    std::vector<RecMark*> m;
    RecRoute* route = nullptr;
    StubBoat* boat = nullptr;
    // A collection goes when a removal leaves fewer than two entries: four less one or three less
    // one stays, two less one goes and takes its last mark along. A run returns nullptr where the
    // collection is expected to be gone, as there is no object left to look at.
    const Case cases[] = {
        {"the first of four marks", [&] { route = Route("r", {{50, 50}, {100, 60}, {150, 70}, {200, 80}}, m, "m"); delete m[0]; return route; },
         {true, {"m2", "m3", "m4"}, {"001", "002", "003"}, {"m1"}, 0}},
        {"a middle mark", [&] { route = Route("r", {{50, 50}, {100, 60}, {150, 70}, {200, 80}}, m, "m"); delete m[2]; return route; },
         {true, {"m1", "m2", "m4"}, {"001", "002", "003"}, {"m3"}, 0}},
        {"the last mark", [&] { route = Route("r", {{50, 50}, {100, 60}, {150, 70}}, m, "m"); delete m[2]; return route; },
         {true, {"m1", "m2"}, {"001", "002"}, {"m3"}, 0}},
        {"the second-last mark: the route goes once, with its last mark",
         [&] { route = Route("r", {{50, 50}, {100, 60}}, m, "m"); delete m[0]; return nullptr; },
         {false, {}, {}, {"m1", "m2", "r"}, 1}},
        {"the second-last mark taken out of the route by hand",
         [&] {
             route = Route("r", {{50, 50}, {100, 60}}, m, "m");
             // True says that the one mark left is too few for the route. The mark taken out is
             // still alive at this point and goes with its last owner entry in the next step.
             const bool gone = route->RemoveMark(m[0], true);
             m[0]->RemoveOwnerRef(route); // the view drops the entry; the mark goes with it
             EXPECT_TRUE(gone);
             return nullptr;
         },
         {false, {}, {}, {"m1", "m2", "r"}, 1}},
        {"a mark shared by two routes",
         [&] {
             route = Route("r", {{50, 50}, {100, 60}, {150, 70}}, m, "m");
             std::vector<RecMark*> n;
             Route("s", {{50, 150}, {100, 160}}, n, "n");
             // Being owned and being listed are two separate records, so a mark given to a second
             // route needs both. Deleting it must strike it from the two lists: r keeps two of
             // three, and s keeps its own two.
             m[1]->AddOwnerRef(g_pNavObjects->ListObjects(NavList::Routes).back());
             static_cast<CNavRoute*>(g_pNavObjects->ListObjects(NavList::Routes).back())->InsertMark(m[1]);
             delete m[1];
             return route;
         },
         {true, {"m1", "m3"}, {"001", "002"}, {"m2"}, 0}},
        {"a mark twice in one route",
         [&] {
             route = Route("r", {{50, 50}, {100, 60}, {150, 70}}, m, "m");
             // Four entries but three marks: deleting m1 strikes both of its entries, and the two
             // left are just enough to keep the route.
             route->InsertMark(m[0]); // a round trip back to the start
             delete m[0];
             return route;
         },
         {true, {"m2", "m3"}, {"001", "002"}, {"m1"}, 0}},
        {"the active waypoint",
         [&] {
             boat = MakeBoat(300, 250);
             route = Route("r", {{50, 50}, {100, 60}, {150, 70}}, m, "m");
             // Index 1 makes m2 the boat's target. Its deletion clears the target and stops the
             // watch, while the route, still two marks long, stays the active one.
             route->Activate(boat, 1);
             delete m[1];
             EXPECT_EQ(boat->activeMark, nullptr);
             EXPECT_FALSE(boat->watchRunning);
             EXPECT_EQ(boat->activeRoute, route);
             return route;
         },
         {true, {"m1", "m3"}, {"001", "002"}, {"m2"}, 0}},
        {"a boundary of three keeps two",
         [&] {
             auto* b = Make<RecBoundary>("b");
             for (const char* n : {"v1", "v2", "v3"}) {
                 auto* v = Make<RecBoundaryMark>(n);
                 // MarkCount grows with each insertion, which spaces the vertices 40 pixels apart
                 // at x = 60, 100 and 140.
                 v->InitNew(b->SelfRef(), chart.At(60 + 40 * int(b->MarkCount()), 90));
                 v->m_description = n;
                 b->InsertMark(v);
             }
             delete b->MarkAt(1);
             return b;
         },
         {true, {"v1", "v3"}, {"Boundary Mark", "Boundary Mark"}, {"v2"}, 0}},
        {"a boundary of two goes without a hint",
         [&] {
             auto* b = Make<RecBoundary>("b");
             for (const char* n : {"v1", "v2"}) {
                 auto* v = Make<RecBoundaryMark>(n);
                 v->InitNew(b->SelfRef(), chart.At(60 + 40 * int(b->MarkCount()), 90));
                 v->m_description = n;
                 b->InsertMark(v);
             }
             // One vertex is too few, so the boundary goes as a route would, but without
             // HINT_COLLECTION_DELETED, which the route of two above sends once.
             delete b->MarkAt(0);
             return nullptr;
         },
         {false, {}, {}, {"b", "v1", "v2"}, 0}},
        {"either end of a range/bearing line takes the line and the other end",
         [&] {
             auto* line = Make<RecRangeBearing>("line");
             for (const char* n : {"e1", "e2"}) {
                 auto* e = Make<RecRangeBearingMark>(n);
                 e->InitNew(chart.At(80 + 60 * line->MarkCount(), 200));
                 e->m_description = n;
                 line->InsertMark(e);
                 // InitNew takes no owner for this kind of mark, so the line is entered as owner
                 // by hand.
                 e->AddOwnerRef(line);
             }
             delete line->MarkAt(1);
             return nullptr;
         },
         {false, {}, {}, {"e1", "e2", "line"}, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each row gets a fresh manager. The vector is cleared because its pointers belong to the
        // last row, and the event log and hints are cleared after the old manager is gone, so that
        // the deaths of its objects are not counted for the new row.
        DeleteNavObjectManager();
        SetHintBroadcastShutdown(false);
        g_pBoat = nullptr;
        CreateNavObjectManager();
        view = g_pNavObjects->RegisterView(&chart);
        m.clear();
        Events().clear();
        recorder.hints.clear();
        CNavCollectionBase* collection = c.run();
        const Outcome& e = c.expected;
        auto deaths = EventNames("death");
        // Sorted because the order in which a collection and its marks go is not tested here. A
        // second death of one object would still show as an extra name.
        std::sort(deaths.begin(), deaths.end());
        EXPECT_EQ(deaths, e.deaths);
        EXPECT_EQ(recorder.Count(HINT_COLLECTION_DELETED, nullptr), e.deletedHints);
        // With the collection gone there is nothing more to read, and the checks below would
        // follow a null pointer.
        if (!e.collectionAlive) {
            EXPECT_EQ(collection, nullptr);
            continue;
        }
        ASSERT_TRUE(g_pNavObjects->IsLiveObject(collection->SelfRef()));
        EXPECT_EQ(Members(collection), e.members);
        std::vector<std::string> names;
        for (int i = 0; i < collection->MarkCount(); ++i)
            names.push_back(collection->MarkAt(i)->m_name);
        EXPECT_EQ(names, e.names);
        EXPECT_TRUE(LegsFollowMarks(collection));
    }
}

// --- order: insert, reverse, merge ------------------------------------------------------

TEST_F(NavCollectionTest, InsertingPutsTheMarkWhereAskedAndTheRouteRenumbers)
{
    std::vector<RecMark*> m;
    // m1 and m2 stand first; the marks made below go to the front, between the two, and to the
    // end.
    RecRoute* r = Route("r", {{50, 50}, {100, 50}}, m, "m");
    RecMark* first = MarkFor(r, "first", {20, 50});
    r->InsertMark(first, CNavCollectionBase::InsertPlace::Start);
    RecMark* after = MarkFor(r, "after1", {75, 50});
    r->InsertMark(after, CNavCollectionBase::InsertPlace::After, m[0]);
    // Made without a route, so it is no member. Naming it as the mark to insert after finds no
    // place, and the new mark lands at the end.
    RecMark* stranger = MarkFor(nullptr, "stranger", {10, 10});
    RecMark* end = MarkFor(r, "end", {150, 50});
    r->InsertMark(end, CNavCollectionBase::InsertPlace::After, stranger); // not in the route: appended
    EXPECT_EQ(Members(r), (std::vector<std::string>{"first", "m1", "after1", "m2", "end"}));
    std::vector<std::string> names;
    for (int i = 0; i < r->MarkCount(); ++i)
        names.push_back(r->MarkAt(i)->m_name);
    EXPECT_EQ(names, (std::vector<std::string>{"001", "002", "003", "004", "005"}));
    EXPECT_TRUE(LegsFollowMarks(r));
    // The stranger was named as a place but not inserted, so it keeps the name InitNew gave it and
    // gets no number.
    EXPECT_EQ(stranger->m_name, "Mark");
}

// One entry goes by its index: a mark listed twice keeps its other entry, the legs and the
// point numbers follow, and the route never deletes itself however few marks are left.
TEST_F(NavCollectionTest, RemovingOneEntryByIndexKeepsTheOtherEntriesAndTheCollection)
{
    std::vector<RecMark*> m;
    RecRoute* r = Route("r", {{50, 50}, {100, 50}, {150, 50}}, m, "m");
    r->InsertMark(m[0]); // back to the start
    // The list was m1, m2, m3, m1; taking out index 0 leaves the m1 at the end.
    r->RemoveMarkAt(0);
    EXPECT_EQ(Members(r), (std::vector<std::string>{"m2", "m3", "m1"}));
    EXPECT_TRUE(LegsFollowMarks(r));
    // m3 has moved from third to second place.
    EXPECT_EQ(m[2]->m_name, "002");
    r->RemoveMarkAt(7); // out of range: nothing
    r->RemoveMarkAt(-1);
    EXPECT_EQ(r->MarkCount(), 3);
    // The higher index goes first, so that index 1 still means m3 in the next call.
    r->RemoveMarkAt(2);
    r->RemoveMarkAt(1);
    EXPECT_EQ(Members(r), (std::vector<std::string>{"m2"}));
    EXPECT_TRUE(LegsFollowMarks(r));
    EXPECT_TRUE(g_pNavObjects->IsLiveObject(r->SelfRef())) << "the caller decides what a short route becomes";
    EXPECT_TRUE(m[0]->IsOwnedBy(r)) << "the owner entry is the caller's";
    // RemoveMarkAt left the owner entries of m1 and m3 alone, so they are dropped here, after the
    // marks have left the list.
    m[0]->RemoveOwnerRef(r);
    m[2]->RemoveOwnerRef(r);
}

// By index a place on a loop can be named that the mark form cannot: after the second
// entry of a mark listed twice. Out-of-range indices clamp to the first and the end.
TEST_F(NavCollectionTest, InsertingAtAnIndexReachesEveryPlaceOfALoop)
{
    std::vector<RecMark*> m;
    RecRoute* r = Route("r", {{50, 50}, {100, 50}, {100, 100}}, m, "m");
    m[0]->AddOwnerRef(r);
    r->InsertMark(m[0]); // the loop m1-m2-m3-m1
    RecMark* end = MarkFor(r, "end", {40, 40});
    // Four entries take indices 0 to 3, so 4 appends behind the second m1, and the 3 below puts a
    // mark between m3 and that m1. By the last call there are seven entries, and 99 is cut to 7.
    r->InsertMarkAt(end, 4);
    RecMark* before = MarkFor(r, "before", {45, 45});
    r->InsertMarkAt(before, 3);
    RecMark* first = MarkFor(r, "first", {30, 30});
    r->InsertMarkAt(first, -5);
    RecMark* last = MarkFor(r, "last", {35, 35});
    r->InsertMarkAt(last, 99);
    EXPECT_EQ(Members(r), (std::vector<std::string>{"first", "m1", "m2", "m3", "before", "m1", "end", "last"}));
    std::vector<std::string> names;
    for (int i = 0; i < r->MarkCount(); ++i)
        names.push_back(r->MarkAt(i)->m_name);
    // The last of eight entries. m1 stands at two places but has one name, so no number is
    // expected of it here.
    EXPECT_EQ(names[7], "008");
    EXPECT_TRUE(LegsFollowMarks(r));
}

TEST_F(NavCollectionTest, ReversingRenumbersTheAutomaticPointsAndKeepsTheUsersNames)
{
    std::vector<RecMark*> m;
    RecRoute* r = Route("r", {{50, 50}, {100, 50}}, m, "m");
    // A kept mark is user-named, so the number of its place is not written over its name. The
    // points after it still count that place: behind Harbour in front, the next point is 002.
    RecMark* harbour = MarkFor(r, "Harbour", {150, 80}, true);
    r->InsertMark(harbour);
    const double total = r->m_totalLength;
    r->Reverse();
    EXPECT_EQ(Members(r), (std::vector<std::string>{"Harbour", "m2", "m1"}));
    EXPECT_EQ(harbour->m_name, "Harbour");
    EXPECT_EQ(m[1]->m_name, "002");
    // m1 goes from first to last of three, and m_prevName holds the number it had before the
    // reversal.
    EXPECT_EQ(m[0]->m_name, "003");
    EXPECT_EQ(m[0]->m_prevName, "001");
    EXPECT_EQ(m[0]->m_routePointNumber, 3);
    // The same legs are run the other way, so the length stays but for rounding.
    EXPECT_NEAR(r->m_totalLength, total, 1e-9);
    EXPECT_TRUE(LegsFollowMarks(r));
}

TEST_F(NavCollectionTest, MergingMovesEveryMarkOnceAndDeletesTheSourceOnce)
{
    std::vector<RecMark*> a, b;
    RecRoute* target = Route("target", {{50, 50}, {100, 50}}, a, "a");
    RecRoute* source = Route("source", {{150, 50}, {200, 50}}, b, "b");
    // With the insertion below the source holds b1, b2 and a2, and a2 is owned by both routes.
    a[1]->AddOwnerRef(source); // a mark both routes hold
    source->InsertMark(a[1]);
    // Cleared after the set-up, so that what is counted below comes from the merge alone.
    recorder.hints.clear();
    Events().clear();
    source->MergeInto(target);
    // A mark left with the source as its last owner would have gone with it and shown up here.
    EXPECT_EQ(EventNames("death"), (std::vector<std::string>{"source"}));
    EXPECT_EQ(Members(target), (std::vector<std::string>{"a1", "a2", "b1", "b2", "a2"}));
    EXPECT_TRUE(LegsFollowMarks(target));
    for (RecMark* m : {a[0], a[1], b[0], b[1]}) {
        // a2 had two owners and must neither keep the deleted source nor count the target twice.
        // In the target's list it does stand twice, at its old place and where the source had it.
        EXPECT_EQ(m->OwnerCount(), 1) << m->m_description;
        EXPECT_TRUE(m->IsOwnedBy(target));
    }
    EXPECT_EQ(b[0]->m_name, "003");
    EXPECT_EQ(recorder.Count(HINT_COLLECTION_DELETED, nullptr), 0);
    double sum = 0;
    // Summing starts at 1 because leg 0 holds -1, which would shorten the total.
    for (std::size_t i = 1; i < target->m_legs.size(); ++i)
        sum += target->m_legs[i].m_distance;
    EXPECT_NEAR(target->m_totalLength, sum, 1e-9);
}

// --- legs and labels --------------------------------------------------------------------

TEST_F(NavCollectionTest, LegLabelsFollowTheUnitsAndTheBearingReference)
{
    // A leg due north of one minute of arc, another of one minute due east on the equator.
    TestChartView equator(1000.0, 0.0, 0.0);
    const int v = g_pNavObjects->RegisterView(&equator);
    (void)v;
    auto* r = Make<CNavRoute>("r");
    for (LatLon p : {LatLon(0, 0), LatLon(1.0 / 60, 0), LatLon(1.0 / 60, -1.0 / 60)}) {
        auto* m = Make<CNavMark>("m");
        m->InitNew(r->SelfRef(), p, false);
        r->InsertMark(m);
    }
    // With a variation of 10 E, magnetic is true less 10: due north becomes 350 and due east 080.
    struct MagneticEast10 : BearingReferenceProvider {
        BearingReference CurrentBearingReference() const override { return {false, 10.0}; }
    } magnetic;
    g_pUnits = new CUnitSettings(*g_pSettings);
    struct Case {
        const char* units;
        bool magneticBearings;
        const char* north;
        const char* east;
    };
    // One minute of arc is 111.12 / 60 = 1.852 km, which is one nautical mile, and 1.852 /
    // 1.609344 = 1.151 statute miles.
    const Case cases[] = {
        {"MMM", false, "1.852 km - 000 T", "1.852 km - 090 T"},
        {"NNN", false, "1.000 nm - 000 T", "1.000 nm - 090 T"},
        {"UUU", false, "1.151 mi - 000 T", "1.151 mi - 090 T"},
        {"NNN", true, "1.000 nm - 350 M", "1.000 nm - 080 M"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.units) + (c.magneticBearings ? " magnetic" : " true"));
        g_pSettings->SetValue(AppSetting::StandardUnits, c.units);
        // ReadCode takes the code just stored into the unit settings, so it has to come after
        // SetValue.
        g_pUnits->ReadCode();
        SetBearingReferenceProvider(c.magneticBearings ? &magnetic : nullptr);
        EXPECT_EQ(r->LegLabel(1), c.north);
        EXPECT_EQ(r->LegLabel(2), c.east);
    }
    SetBearingReferenceProvider(nullptr);
    EXPECT_EQ(r->LegLabel(0), "") << "leg 0 has no start";
    // The eastward leg lies one minute north of the equator, which shortens it by less than 1e-7
    // km, well inside the tolerance.
    EXPECT_NEAR(r->m_totalLength, 2 * 1.852, 2e-5);
    delete g_pUnits;
    g_pUnits = nullptr;
}

TEST_F(NavCollectionTest, ALegHitsWithinEightPixelsAndNotBeyond)
{
    struct Case {
        const char* name;
        pf::Point a, b, point;
        bool hit;
    };
    // The reach is half-open: for the vertical leg at x = 100 it holds 92 but not 108, and the top
    // end but not the bottom. The 3:4 leg is 50 long, so (20, 5) is (30 * 20 - 40 * 5) / 50 = 8
    // away, a hit, and (15, 0) is 450 / 50 = 9 away, a miss. (130, 70) lies on the line but past
    // its end. The last leg spans 4 by 2 pixels with the point 4 pixels to its left, a hit only
    // through the widening.
    const Case cases[] = {
        {"vertical, 8 left", {100, 50}, {100, 150}, {92, 100}, true},
        {"vertical, 8 right (excluded edge)", {100, 50}, {100, 150}, {108, 100}, false},
        {"vertical, 7 right", {100, 50}, {100, 150}, {107, 100}, true},
        {"vertical, at its top end", {100, 50}, {100, 150}, {100, 50}, true},
        {"vertical, at its bottom end (excluded)", {100, 50}, {100, 150}, {100, 150}, false},
        {"horizontal, 8 above", {50, 100}, {150, 100}, {100, 92}, true},
        {"horizontal, 8 below (excluded)", {50, 100}, {150, 100}, {100, 108}, false},
        {"diagonal 3:4, exactly 8 away", {0, 0}, {40, 30}, {20, 5}, true},
        {"diagonal 3:4, 9 away", {0, 0}, {40, 30}, {15, 0}, false},
        {"diagonal, on the line", {10, 10}, {110, 60}, {60, 35}, true},
        {"diagonal, past its end", {10, 10}, {110, 60}, {130, 70}, false},
        {"short diagonal widened to 16 pixels", {100, 100}, {104, 102}, {96, 99}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(LegSegmentHit(c.a, c.b, c.point), c.hit);
    }
}

// Every leg of a route, and its total, against GeographicLib on the navigation sphere
// (longitudes negated: ours are west-positive; azimuths into (0, 360], north 360).
TEST_F(NavCollectionTest, LegsAgreeWithGeodSolveAlsoAfterAMarkThatOccursTwiceMoves)
{
    // Longitudes are west-positive, so the third and fourth places lie at 179.5 W and 179.7 E. The
    // leg between them crosses the date line and spans 0.8 degrees of longitude, not 359.2.
    const std::vector<LatLon> places = {{10, 20}, {10.5, 19.5}, {0, 179.5}, {0.2, -179.7}, {-33.9, -18.4}};
    auto* r = Make<CNavRoute>("r");
    std::vector<CNavMark*> marks;
    for (const LatLon& p : places) {
        auto* m = Make<CNavMark>("m");
        m->InitNew(r->SelfRef(), p, false);
        r->InsertMark(m);
        marks.push_back(m);
    }
    r->InsertMark(marks[0]); // back to the start: a round trip holds its first mark twice
    // The expected values are worked out from the marks' current positions, so the check can run
    // again after a move, and a leg the route has left stale shows as a difference.
    auto check = [&](const char* when) {
        SCOPED_TRACE(when);
        std::string input;
        // One line per leg, from the mark before it to the mark at its end, so the first row of
        // the answer belongs to leg 1 and leg 0 has none.
        for (int i = 1; i < r->MarkCount(); ++i) {
            const LatLon a = r->MarkAt(i - 1)->GetPosition(), b = r->MarkAt(i)->GetPosition();
            input += pf::Format("%.12f %.12f %.12f %.12f\n", a.latitude, -a.longitude, b.latitude, -b.longitude);
        }
        helmora::test::ProcessOptions options;
        options.input = input;
        // The option -i asks for the inverse problem, from two points to azimuths and distance,
        // and -e sets the ellipsoid. Flattening 0 makes it a sphere, and the radius gives
        // 6366707.0195 * pi / 180 = 111120 m to a degree.
        const auto result = helmora::test::RunProcess({"GeodSolve", "-i", "-e", "6366707.0195", "0", "-p", "9"}, options);
        // An ASSERT in a lambda leaves just the lambda, so the checks after the later moves still
        // run.
        ASSERT_EQ(result.exitCode, 0) << result.err;
        std::istringstream rows(result.out);
        double total = 0;
        for (int i = 1; i < r->MarkCount(); ++i) {
            double azi1 = 0, azi2 = 0, s12 = 0;
            ASSERT_TRUE(rows >> azi1 >> azi2 >> s12) << i;
            // GeodSolve gives metres and azimuths between -180 and 180, so 0 becomes 360 and -90
            // becomes 270, as the route counts them. azi2 is read only to get past it.
            const double km = s12 / 1000, bearing = azi1 <= 0 ? azi1 + 360 : azi1;
            const CRangeBearingInfo& leg = r->m_legs[std::size_t(i)];
            // The relative part allows for rounding on long legs, the absolute one on very short
            // ones.
            EXPECT_NEAR(leg.m_distance, km, 1e-9 * km + 1e-9) << "leg " << i;
            EXPECT_NEAR(leg.m_bearing, bearing, 1e-6) << "leg " << i;
            EXPECT_EQ(leg.m_mark.m_pObject, r->MarkAt(i));
            total += km;
        }
        EXPECT_EQ(r->m_legs[0].m_distance, -1.0);
        EXPECT_EQ(r->m_legs[0].m_bearing, -1.0);
        EXPECT_NEAR(r->m_totalLength, total, 1e-6);
    };
    check("built");
    // marks[0] stands at entries 0 and 5, so the move changes leg 1, which starts there, and leg
    // 5, which ends there.
    marks[0]->SetPosition(LatLon(12.25, 21.75)); // both of its legs at each end of the trip
    check("the twice-held mark moved");
    // The quiet move has to refresh legs 3 and 4, which meet at this mark, just as SetPosition
    // does.
    marks[3]->SetPositionQuiet(LatLon(-0.4, -179.2));
    check("a mark past the date line moved");
}

// --- activation -------------------------------------------------------------------------

TEST_F(NavCollectionTest, OneRouteIsActiveAtATimeAndALateRequestChangesNothing)
{
    StubBoat* boat = MakeBoat(350, 250);
    std::vector<RecMark*> a, b;
    RecRoute* first = Route("first", {{50, 50}, {100, 50}, {150, 50}}, a, "a");
    RecRoute* second = Route("second", {{50, 150}, {100, 150}}, b, "b");
    recorder.hints.clear();
    // Index 1 is a2: a route can be taken up at a later mark than its first.
    first->Activate(boat, 1);
    EXPECT_EQ(boat->activeRoute, first);
    EXPECT_EQ(boat->activeMark, a[1]);
    EXPECT_EQ(first->m_color, g_pNavObjects->m_activeRouteColor);
    EXPECT_FALSE(first->m_pen) << "the default active colour: the shared pen";
    second->Activate(boat, 99); // past the end: the last mark
    EXPECT_EQ(boat->activeRoute, second);
    EXPECT_EQ(boat->activeMark, b[1]);
    EXPECT_FALSE(first->IsActive());
    EXPECT_EQ(first->m_color, g_pNavObjects->m_routeColor);
    // The switch ends the old route before it starts the new one, and in both steps the mark's
    // hint comes before that of its route.
    const std::vector<Hint> expected = {
        {HINT_OBJECT_ACTIVATED, static_cast<CNavObject*>(a[1])},   {HINT_OBJECT_ACTIVATED, static_cast<CNavObject*>(first)},
        {HINT_OBJECT_DEACTIVATED, static_cast<CNavObject*>(a[1])}, {HINT_OBJECT_DEACTIVATED, static_cast<CNavObject*>(first)},
        {HINT_OBJECT_ACTIVATED, static_cast<CNavObject*>(b[1])},   {HINT_OBJECT_ACTIVATED, static_cast<CNavObject*>(second)}};
    // Filtered to these two codes, so that other hints in between do not disturb the order
    // compared.
    EXPECT_EQ(recorder.Of({HINT_OBJECT_ACTIVATED, HINT_OBJECT_DEACTIVATED}), expected);
    // The arrival watch's request to end the first route arrives after the user switched:
    // it must not end the route the boat follows now.
    recorder.hints.clear();
    PostUpdateHint(HINT_DEACTIVATE_ROUTE_REQUEST, static_cast<CNavObject*>(first));
    ProcessPendingHints();
    EXPECT_EQ(boat->activeRoute, second);
    EXPECT_EQ(boat->activeMark, b[1]);
    EXPECT_TRUE(boat->watchRunning);
    // Not even a second deactivation of the first route, which had already ended when the second
    // was activated.
    EXPECT_TRUE(recorder.hints.empty());
    // In time it ends the route and its mark, and pauses the watch.
    PostUpdateHint(HINT_DEACTIVATE_ROUTE_REQUEST, static_cast<CNavObject*>(second));
    ProcessPendingHints();
    EXPECT_EQ(boat->activeRoute, nullptr);
    EXPECT_EQ(boat->activeMark, nullptr);
    EXPECT_FALSE(boat->watchRunning);
    // An own colour gives an own pen, in either state.
    second->SetColor(0x123456);
    ASSERT_TRUE(second->m_pen);
    // The own colour is stored as the inactive one. While the route is active the default active
    // colour takes its place, so the own pen goes with the activation and comes back with the
    // deactivation.
    EXPECT_EQ(second->m_inactiveColor, 0x123456u);
    second->Activate(boat, 0);
    EXPECT_FALSE(second->m_pen) << "active in the default active colour";
    second->Deactivate(boat);
    ASSERT_TRUE(second->m_pen);
    EXPECT_EQ(second->m_pen->color, 0x123456u);
    // Deleting the active route lets the boat go.
    second->Activate(boat, 0);
    delete second;
    EXPECT_EQ(boat->activeRoute, nullptr);
    EXPECT_EQ(boat->activeMark, nullptr);
    EXPECT_FALSE(boat->watchRunning);
}

TEST_F(NavCollectionTest, ALineAnchoredOnTheBoatFollowsItAndGoesWithEitherEnd)
{
    StubBoat* boat = MakeBoat(100, 200);
    auto* line = Make<RecRangeBearing>("line");
    // The boat is the line's first mark and so the start of leg 1. As with other marks, it is
    // listed by one call and owned by another.
    line->InsertMark(boat);
    boat->AddOwnerRef(line);
    auto* end = Make<RecRangeBearingMark>("end");
    end->InitNew(chart.At(300, 100));
    end->m_description = "end";
    line->InsertMark(end);
    end->AddOwnerRef(line);
    EXPECT_EQ(end->m_symbol, 20) << "the boat counts for no end symbol";
    boat->SetPositionQuiet(chart.At(150, 150));
    // UpdateLegsOfMark recomputes the legs that touch the boat, so the values below must be those
    // of its new position, not of the one the line was made with.
    line->UpdateLegsOfMark(boat); // what the boat's navigation update does
    const RangeBearing rb = ComputeRangeBearing(boat->GetPosition(), end->GetPosition());
    EXPECT_NEAR(line->m_legs[1].m_distance, rb.distanceKm, 1e-9);
    EXPECT_NEAR(line->m_legs[1].m_bearing, rb.bearingDeg, 1e-9);
    // Leg 1 is the one real leg, so its distance is also the total.
    EXPECT_NEAR(line->m_totalLength, rb.distanceKm, 1e-9);
    // Moving the end repaints the leg from the boat.
    g_pNavObjects->UpdateAllForView(view);
    // Taken after a whole update, so that the two pictures differ by the move alone.
    const QImage before = Render(view, Background());
    end->SetPosition(chart.At(320, 60));
    // Pixels may change only inside what the move invalidated. The end's region must therefore
    // take in the leg as it was and as it is now, or old pixels would be left on the screen.
    EXPECT_TRUE(DiffInside(before, Render(view, Background()), Invalidated(*end, view)));
    // Deleting the end deletes the line, once, and the boat forgets it.
    Events().clear();
    delete end;
    // Not sorted: the mark's death comes first and the line's follows from it. The boat is the
    // line's other end and lives on, where a plain other end would go too.
    EXPECT_EQ(EventNames("death"), (std::vector<std::string>{"end", "line"}));
    EXPECT_TRUE(boat->anchored.empty());
    EXPECT_TRUE(g_pNavObjects->IsLiveObject(boat->SelfRef()));
    // The boat's teardown takes its lines along.
    auto* again = Make<RecRangeBearing>("again");
    again->InsertMark(boat);
    boat->AddOwnerRef(again);
    Events().clear();
    DeleteNavObjectManager();
    // The line had the boat as its single mark and was left for the manager's teardown, which must
    // delete it exactly once.
    EXPECT_EQ(EventNames("death"), (std::vector<std::string>{"again"}));
    CreateNavObjectManager();
    view = g_pNavObjects->RegisterView(&chart);
}

// --- drawing ----------------------------------------------------------------------------

TEST_F(NavCollectionTest, ARouteOfOneMarkDrawsNothingAndTwoDrawTheirLegAndLabel)
{
    auto* r = Make<CNavRoute>("r");
    auto* m1 = Make<CNavMark>("m");
    m1->InitNew(r->SelfRef(), chart.At(60, 150), false);
    // No mark label can then cover the pixels probed below.
    m1->m_labelFlags = 0;
    r->InsertMark(m1);
    g_pNavObjects->UpdateAllForView(view);
    const QImage base = Background();
    auto* m2 = Make<CNavMark>("m");
    m2->InitNew(r->SelfRef(), chart.At(340, 150), false);
    m2->m_labelFlags = 0;
    r->InsertMark(m2);
    g_pNavObjects->UpdateAllForView(view);
    // The leg runs along y = 150 from x = 60 to 340 with its label around 200. The probe at x =
    // 100 is thus clear of both marks and of the label.
    const QImage two = Render(view, base);
    // The leg: a black line (its label sits over the midpoint).
    EXPECT_EQ(two.pixel(100, 150), qRgb(0, 0, 0));
    // Its label, blue on white, with its top-left corner at the label box's.
    const pf::Rect label = r->LegLabelRect(1, {60, 150}, {340, 150});
    // One blue pixel anywhere in the box will do, because where the strokes fall depends on the
    // font. The box is half-open, so right and bottom are left out.
    bool blue = false;
    for (int y = label.top; y < label.bottom; ++y)
        for (int x = label.left; x < label.right; ++x)
            blue = blue || two.pixel(x, y) == qRgb(0, 0, 255);
    EXPECT_TRUE(blue);
    EXPECT_EQ(two.pixel(label.left, label.top), qRgb(255, 255, 255)) << "opaque white behind the text";
    // One mark left: the route draws nothing of its own.
    auto* lone = Make<CNavRoute>("lone");
    auto* only = Make<CNavMark>("m");
    only->InitNew(lone->SelfRef(), chart.At(200, 250), false);
    only->m_labelFlags = 0;
    // The mark itself is hidden, so a difference could come just from the route.
    only->m_visible = false;
    lone->InsertMark(only);
    g_pNavObjects->UpdateAllForView(view);
    // An empty rectangle means that no pixel differs from the picture with the first route alone.
    // A route of one mark has leg 0 and no other, and leg 0 has no start to draw from.
    EXPECT_EQ(DiffBounds(two, Render(view, base)), pf::Rect{});
}

} // namespace

namespace {

// Shared edges count as covered, so a box equal to the outer one passes.
bool Covers(const pf::Rect& outer, const pf::Rect& inner)
{
    return outer.left <= inner.left && outer.top <= inner.top && outer.right >= inner.right && outer.bottom >= inner.bottom;
}

} // namespace

// The view's whole update finds every entry of a member in constant time: after a scroll,
// each entry of a mark listed twice in a loop, of a mark in two routes and of a boundary
// mark takes in the boxes of the marks beside it and the labels of the legs between; and
// a route changed between two whole updates is seen as it is at the second.
TEST_F(NavCollectionTest, TheViewsWholeUpdateTakesInTheLegsOfEveryEntryOfAMember)
{
    std::vector<RecMark*> m;
    RecRoute* loop = Route("loop", {{50, 50}, {120, 40}, {200, 60}, {260, 120}, {200, 200}}, m, "m");
    m[0]->AddOwnerRef(loop);
    // The loop now has six entries for five marks, with m1 at 0 and 5.
    loop->InsertMark(m[0]); // m1 first and last
    std::vector<RecMark*> o;
    RecRoute* other = Route("other", {{30, 250}, {90, 260}}, o, "o");
    m[2]->AddOwnerRef(other);
    other->InsertMark(m[2]); // m3 also in the second route
    auto* boundary = Make<RecBoundary>("b");
    for (pf::Point p : {pf::Point{300, 40}, pf::Point{360, 60}, pf::Point{330, 150}}) {
        auto* v = Make<RecBoundaryMark>("v");
        v->InitNew(boundary->SelfRef(), chart.At(p.x, p.y));
        boundary->InsertMark(v);
    }
    const auto expectLegsTakenIn = [&](const CNavCollectionBase* c) {
        for (int k = 0; k < c->MarkCount(); ++k) {
            const CNavMarkBase* member = c->MarkAt(k);
            // A mark has one set of view data per view however often it is listed. The extent of
            // m1 must therefore cover its neighbours at entries 1 and 4 together, and the loop
            // checks it at both k = 0 and k = 5.
            const CNavMarkViewData* self = member->MarkViewData(view);
            for (int n : {k - 1, k + 1}) {
                // The first and the last entry have one neighbour, also in a loop, which is closed
                // by listing its first mark again.
                if (n < 0 || n >= c->MarkCount())
                    continue;
                const CNavMarkViewData* beside = c->MarkAt(n)->MarkViewData(view);
                EXPECT_TRUE(Covers(self->m_extent, beside->m_box)) << c->m_name << " entry " << k << " beside " << n;
                if (c->m_showLegLabels) {
                    // Leg n ends at entry n, so the leg between two neighbours has the higher of
                    // their indices: between entries 1 and 2 it is leg 2, between 2 and 3 it is
                    // leg 3.
                    const int leg = std::max(k, n);
                    const pf::Rect label = c->LegLabelRect(leg, c->MarkAt(leg - 1)->MarkViewData(view)->m_point,
                                                           c->MarkAt(leg)->MarkViewData(view)->m_point);
                    EXPECT_TRUE(Covers(self->m_extent, label)) << c->m_name << " entry " << k << " leg " << leg;
                }
            }
        }
    };
    // The scroll shifts the marks' pixel places, so extents from before it no longer fit and the
    // update has to work them out again.
    chart.Scroll(-37, 23);
    g_pNavObjects->UpdateAllForView(view);
    for (const CNavCollectionBase* c : {static_cast<CNavCollectionBase*>(loop), static_cast<CNavCollectionBase*>(other),
                                        static_cast<CNavCollectionBase*>(boundary)})
        expectLegsTakenIn(c);

    // A mark put between m4 and m5: the next whole update learns the places anew.
    RecMark* added = MarkFor(loop, "added", {300, 220});
    // m5 followed m4 and now follows the new mark, and the entries from there on move up by one.
    // Places remembered from the last update would lead to the wrong neighbours.
    loop->InsertMark(added, CNavCollectionBase::InsertPlace::After, m[3]);
    chart.Scroll(15, -40);
    g_pNavObjects->UpdateAllForView(view);
    expectLegsTakenIn(loop);
    // Checked by name as well, since the loop above goes by entry: the extent of m5 has to reach
    // the very mark that came in before it.
    EXPECT_TRUE(Covers(m[4]->MarkViewData(view)->m_extent, added->MarkViewData(view)->m_box));
}
