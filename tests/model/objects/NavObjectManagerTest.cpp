// The object manager: identities, typed lists, views, layers, hit tests, colours, the
// automatic save and the teardown.
#include "model/objects/NavObjectManager.h"

#include <chrono>
#include <map>
#include <memory>
#include <set>

#include <gtest/gtest.h>

#include "model/core/AppSettings.h"
#include "model/core/NavClock.h"
#include "platform/core/Text.h"
#include "platform/gui/Dc.h"
#include "platform/gui/Palette.h"
#include "tests/model/support/NavStandIns.h"

using namespace navtest;

namespace {

// Test fixture on top of NavFixture, which supplies the chart, its registered view index and the
// hint recorder the tests use. The event log that the recording objects write to is shared between
// tests, so it is emptied on both sides of each one.
class NavObjectManagerTest : public NavFixture {
protected:
    void SetUp() override
    {
        // The base set-up runs first, so anything it writes to the log is dropped by the clear and
        // a test starts with an empty list.
        NavFixture::SetUp();
        Events().clear();
    }
    void TearDown() override
    {
        // The base tear-down comes before the clear because objects deleted there can still log
        // their deaths, and those must not reach the next test.
        NavFixture::TearDown();
        Events().clear();
    }

    // A placed object at a view pixel.
    template <class T>
    T* MarkAt(const std::string& name, std::int32_t x, std::int32_t y)
    {
        // Only the position is set here. The pixel record of a view is filled by UpdateAllForView,
        // so a test that draws or hit-tests the mark calls that after placing it.
        T* m = Make<T>(name);
        m->SetPositionQuiet(chart.At(x, y));
        m->m_name = name;
        return m;
    }

    void FixClock(std::int64_t seconds)
    {
        // The clock stands still until it is set again, so identities made in the meantime share
        // their time part and differ by the counter alone. The lambda copies the seconds because
        // it outlives this call.
        SetNavClock([seconds] { return NavTime(std::chrono::seconds(seconds)); });
    }
};

// --- identities ------------------------------------------------------------------------

TEST_F(NavObjectManagerTest, IdentitiesInOneSecondDifferAndTheCounterIsSaved)
{
    // One row sets the clock and the stored counter, makes as many marks as there are expected
    // identities, and then compares the identities and the counter left in the settings.
    struct Case {
        const char* name;
        std::int64_t time;
        const char* counterBefore;
        std::vector<std::uint32_t> expected; // identities, in creation order
        const char* counterAfter;
    };
    // The counter is advanced before it is used, so a stored 41 yields 42 and then 43. In the
    // wrapping row 65534 gives 65535, the next step gives 0, whose identity would be 0, and the
    // step after that gives 1, which is also the counter left behind.
    const Case cases[] = {
        {"same second, counter advances", 0x12345, "41", {CNavOID::MakeId(42, 0x12345), CNavOID::MakeId(43, 0x12345)}, "43"},
        // 65535 wraps to 0; with a time whose low 16 bits are 0 the identity of 0 would be 0
        // and is drawn again.
        {"wrap past 65535, identity 0 skipped", 0x30000, "65534", {65535u, 1u}, "1"},
        // Time 0xFF sets bits 8..15, so counter 257 gives the identity of counter 1.
        {"collision with a live identity", 0xFF, "0", {0xFF01u}, "1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FixClock(c.time);
        g_pSettings->SetValue(AppSetting::OIDSequenceNumber, c.counterBefore);
        std::vector<std::uint32_t> ids;
        std::vector<CNavMark*> made;
        // The marks of a row stay alive until its checks are done, so each new identity is drawn
        // with the earlier ones of the row still in use.
        for (std::size_t i = 0; i < c.expected.size(); ++i) {
            made.push_back(Make<CNavMark>("m"));
            ids.push_back(made.back()->Id());
        }
        EXPECT_EQ(ids, c.expected);
        EXPECT_EQ(g_pSettings->Value(AppSetting::OIDSequenceNumber), c.counterAfter);
        // Deleting the marks frees their identities. The part after the loop relies on this: a
        // mark still holding 0xFF01 would make the first object there take another number.
        for (CNavMark* m : made)
            delete m;
    }

    // The collision case, continued: a live 0xFF01 makes counter 257 draw again (258).
    FixClock(0xFF);
    g_pSettings->SetValue(AppSetting::OIDSequenceNumber, "0");
    CNavMark* first = Make<CNavMark>("first");
    // Setting the counter back to 256 makes the next draw 257, or 0x101. Its bit 8 disappears
    // among the time bits 0xFF00, so the result is 0xFF01 again, which the first mark holds. The
    // draw after it, 258 or 0x102, gives 0xFF02. Both draws count, which leaves the counter at
    // 258.
    g_pSettings->SetValue(AppSetting::OIDSequenceNumber, "256");
    CNavMark* second = Make<CNavMark>("second");
    EXPECT_EQ(first->Id(), 0xFF01u);
    EXPECT_EQ(second->Id(), 0xFF02u);
    EXPECT_EQ(g_pSettings->Value(AppSetting::OIDSequenceNumber), "258");
    // The counter persisted.
    CAppSettings reread(g_pSettings->IniPath());
    // A second settings object reads the file itself, so the value compared below comes from disk
    // and not from the memory of g_pSettings.
    reread.Load();
    EXPECT_EQ(reread.Value(AppSetting::OIDSequenceNumber), "258");
}

TEST_F(NavObjectManagerTest, ManyObjectsInOneSecondAllGetDistinctNonZeroIdentities)
{
    // Bits 8..15 of every identity set by the time: only 256 identities of this second
    // exist, so the later objects need the search past them.
    FixClock(0x1FF);
    std::set<std::uint32_t> ids;
    std::vector<CNavMark*> marks;
    // With 300 marks and 256 identities that the counter can form in this second, at least 44
    // marks have to get theirs another way. The test does not fix which values these are, only
    // that they are not 0, not repeated and can be looked up.
    for (int i = 0; i < 300; ++i) {
        marks.push_back(Make<CNavMark>("m"));
        EXPECT_NE(marks.back()->Id(), 0u);
        ids.insert(marks.back()->Id());
    }
    // The set drops duplicates, so equal sizes mean that no two marks share an identity.
    EXPECT_EQ(ids.size(), marks.size());
    for (CNavMark* m : marks)
        EXPECT_EQ(g_pNavObjects->FindObject(m->Id()), m);
}

// --- records, lists, liveness ----------------------------------------------------------------

TEST_F(NavObjectManagerTest, EachClassLandsInItsTypedList)
{
    struct Case {
        const pf::RuntimeClass& cls;
        NavList list;
        int type;
    };
    const Case cases[] = {
        {CNavMark::ClassObject(), NavList::Marks, NAV_TYPE_MARK},
        {CNavMOB::ClassObject(), NavList::Marks, NAV_TYPE_MOB},
        {StubBoat::ClassObject(), NavList::Vessels, NAV_TYPE_BOAT},
        {CNavBoundaryMark::ClassObject(), NavList::BoundaryMarks, NAV_TYPE_BOUNDARY_MARK},
        {CNavRangeBearingMark::ClassObject(), NavList::RangeBearingMarks, NAV_TYPE_RANGE_BEARING_MARK},
        {CNavDataMarkAnnotation::ClassObject(), NavList::Annotations, NAV_TYPE_ANNOTATION},
        {CNavDataMarkBase::ClassObject(), NavList::Annotations, NAV_TYPE_NONE},
        {CNavBoundaryCircle::ClassObject(), NavList::BoundaryCircles, NAV_TYPE_BOUNDARY_CIRCLE},
        {CNavRoute::ClassObject(), NavList::Routes, NAV_TYPE_ROUTE},
        {CNavBoundary::ClassObject(), NavList::Boundaries, NAV_TYPE_BOUNDARY},
        {CNavRangeBearing::ClassObject(), NavList::RangeBearingLines, NAV_TYPE_RANGE_BEARING_LINE},
        {CNavTrack::ClassObject(), NavList::Tracks, NAV_TYPE_TRACK},
        {CNavMarkBase::ClassObject(), NavList::None, NAV_TYPE_NONE},
        {RecMark::ClassObject(), NavList::Marks, NAV_TYPE_MARK}, // kind tests accept derived classes
    };
    // Each row makes one object from its class description, checks its type, self-reference, list
    // and view record, and deletes it again. Because nothing survives a row, every list has to be
    // empty at its end.
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.cls.Name()));
        CNavObject* o = g_pNavObjects->CreateNavObject(c.cls);
        ASSERT_NE(o, nullptr);
        EXPECT_EQ(o->m_type, c.type);
        EXPECT_EQ(o->SelfRef().m_pObject, o);
        EXPECT_TRUE(g_pNavObjects->IsLiveObject(o->SelfRef()));
        const auto objects = g_pNavObjects->ListObjects(c.list);
        // A class without a list is still created, live and counted, so for NavList::None the
        // comparison is reduced to 0 against 0 instead of searching a list.
        EXPECT_EQ(c.list == NavList::None ? 0 : std::count(objects.begin(), objects.end(), o), c.list == NavList::None ? 0 : 1);
        EXPECT_NE(o->ViewData(view), nullptr) << "a record for the registered view";
        const std::size_t before = g_pNavObjects->ObjectCount();
        delete o;
        EXPECT_EQ(g_pNavObjects->ObjectCount(), before - 1);
        for (int l = 0; l < kNavListCount; ++l)
            EXPECT_TRUE(g_pNavObjects->List(NavList(l)).empty());
    }
    // The vessel made in the loop is already deleted. The global boat pointer must not carry its
    // address into the teardown, which deletes the boat before anything else.
    g_pBoat = nullptr;
    // What is no navigation class is not made.
    EXPECT_EQ(g_pNavObjects->CreateNavObject(CNavObjRef::ClassObject()), nullptr);
    // An unsuitable class gives a null result rather than an object outside the manager's lists,
    // so callers that take the class from elsewhere have to test for null.
    EXPECT_EQ(g_pNavObjects->CreateNavObject(pf::Object::ClassObject()), nullptr);
}

TEST_F(NavObjectManagerTest, LivenessGoesByIdentityNotByAddress)
{
    CNavMark* a = Make<CNavMark>("a");
    // The reference is a copy of identity and pointer and outlives the mark, so it can be tested
    // after the deletion without touching the freed object.
    const CNavObjRef refA = a->SelfRef();
    CNavMark* b = Make<CNavMark>("b");
    EXPECT_TRUE(g_pNavObjects->IsLiveObject(refA));
    // A reference whose pointer is another live object does not pass.
    EXPECT_FALSE(g_pNavObjects->IsLiveObject(refA.m_id, b));
    delete a;
    EXPECT_FALSE(g_pNavObjects->IsLiveObject(refA));
    // A new object, whatever its address, has another identity.
    CNavMark* c = Make<CNavMark>("c");
    // The allocator may hand the new mark the address the deleted one had. Pairing the old
    // identity with the new pointer shows that a reused address does not bring an old reference
    // back to life.
    EXPECT_FALSE(g_pNavObjects->IsLiveObject(refA.m_id, c));
    EXPECT_FALSE(g_pNavObjects->IsLiveObject(refA));
    // A stored identity resolves to its object, a vanished one to nothing.
    CNavObjRef stored(c->Id(), nullptr);
    // Resolving looks the identity up, writes the object's pointer into the reference and reports
    // success. On failure the pointer stays null, as the second reference shows.
    EXPECT_TRUE(g_pNavObjects->ResolveRef(stored));
    EXPECT_EQ(stored.m_pObject, c);
    CNavObjRef gone(refA.m_id, nullptr);
    EXPECT_FALSE(g_pNavObjects->ResolveRef(gone));
    EXPECT_EQ(gone.m_pObject, nullptr);
}

TEST_F(NavObjectManagerTest, DeletingAnObjectPurgesTheHintsQueuedForIt)
{
    CNavMark* a = Make<CNavMark>("a");
    CNavMark* b = Make<CNavMark>("b");
    // Two of the three queued hints name the mark that is deleted next. Both have to go, whatever
    // their kind, since delivering them later would hand listeners a pointer to freed memory.
    PostUpdateHint(HINT_OBJECT_APPEARANCE_CHANGED, static_cast<CNavObject*>(a));
    PostUpdateHint(HINT_OBJECT_APPEARANCE_CHANGED, static_cast<CNavObject*>(b));
    PostUpdateHint(HINT_ACTIVATE_REQUEST, static_cast<CNavObject*>(a));
    delete a;
    EXPECT_EQ(PendingHintCount(), 1);
    ProcessPendingHints();
    EXPECT_EQ(recorder.hints, (std::vector<Hint>{{HINT_OBJECT_APPEARANCE_CHANGED, static_cast<CNavObject*>(b)}}));
}

// What the navigation database's load does: objects made by their classes re-enter under
// their stored identities, and their references resolve once all are in.
TEST_F(NavObjectManagerTest, LoadedObjectsReenterUnderTheirIdentitiesAndResolve)
{
    // The first manager serves only to produce a route and two marks with genuine identities.
    // These are noted as numbers, and the objects themselves go with the manager.
    auto* route = Make<CNavRoute>("r");
    std::vector<std::uint32_t> markIds;
    for (int x : {100, 200}) {
        auto* m = Make<CNavMark>("m");
        m->InitNew(route->SelfRef(), chart.At(x, 100), false);
        route->InsertMark(m);
        markIds.push_back(m->Id());
    }
    const std::uint32_t routeId = route->Id();
    DeleteNavObjectManager();
    // The hint shutdown is lifted by hand before the next manager is made, so that hints can flow
    // again for the objects loaded into it.
    SetHintBroadcastShutdown(false);
    CreateNavObjectManager();
    view = g_pNavObjects->RegisterView(&chart);

    // As stored: the fields and the identities, no pointers.
    auto loadedRoute = CNavRoute::ClassObject().CreateObject();
    auto* r = static_cast<CNavRoute*>(loadedRoute.get());
    // The smart pointer keeps ownership until the adoption has succeeded. If the assertion fails,
    // the test returns and the object is still freed; after success the manager owns it, and the
    // release prevents a second deletion.
    ASSERT_TRUE(g_pNavObjects->AdoptLoadedObject(r, routeId));
    loadedRoute.release();
    for (std::uint32_t id : markIds) {
        auto made = CNavMark::ClassObject().CreateObject();
        auto* m = static_cast<CNavMark*>(made.get());
        // The link to the route is stored as a bare identity with a null pointer, in the same way
        // as the route's links to its marks below.
        m->m_owners.push_back(CNavObjRef(routeId, nullptr));
        ASSERT_TRUE(g_pNavObjects->AdoptLoadedObject(m, id));
        made.release();
        r->m_marks.push_back(CNavObjRef(id, nullptr));
    }
    // The marks were appended directly and not through InsertMark, so the array of legs has to be
    // brought to the same length by hand.
    r->m_legs.resize(r->m_marks.size());
    // Resolving has to wait until every object is in: the route was adopted before its marks, so
    // an earlier pass would not have found their identities.
    for (CNavObject* o : g_pNavObjects->Objects())
        o->ResolveReferences();
    EXPECT_EQ(g_pNavObjects->FindObject(routeId), r);
    ASSERT_EQ(r->MarkCount(), 2);
    EXPECT_EQ(r->MarkAt(0)->Id(), markIds[0]);
    EXPECT_TRUE(static_cast<CNavMark*>(r->MarkAt(1))->IsOwnedBy(r));
    EXPECT_EQ(g_pNavObjects->ListObjects(NavList::Routes), std::vector<CNavObject*>{r});
    EXPECT_NE(r->MarkAt(0)->ViewData(view), nullptr);
    // An identity in use, or none, is refused and the object stays the caller's.
    CNavMark stray;
    // The stray mark lives on the stack. A refusal must leave it without an identity and outside
    // the manager, because the test's scope destroys it and the manager would otherwise delete it
    // too.
    EXPECT_FALSE(g_pNavObjects->AdoptLoadedObject(&stray, routeId));
    EXPECT_FALSE(g_pNavObjects->AdoptLoadedObject(&stray, 0));
    EXPECT_EQ(stray.Id(), 0u);
    // New identities avoid the loaded ones.
    const std::uint32_t fresh = Make<CNavMark>("new")->Id();
    EXPECT_NE(fresh, routeId);
    EXPECT_EQ(std::count(markIds.begin(), markIds.end(), fresh), 0);
}

// --- views --------------------------------------------------------------------------------

TEST_F(NavObjectManagerTest, AFreedViewIndexIsReusedAndEveryObjectGetsARecordForIt)
{
    CNavMark* shown = MarkAt<CNavMark>("shown", 100, 100);
    CNavMark* hidden = MarkAt<CNavMark>("hidden", 120, 100);
    hidden->m_visible = false;
    TestChartView second(500.0), third(2000.0);
    const int b = g_pNavObjects->RegisterView(&second);
    EXPECT_EQ(b, view + 1);
    // Unregistering empties the slot and takes the objects' records for that index with it. The
    // other view keeps its index, because indices are held by callers and must not shift.
    g_pNavObjects->UnregisterView(view);
    EXPECT_EQ(shown->ViewData(view), nullptr);
    EXPECT_EQ(g_pNavObjects->View(view), nullptr);
    // With one slot free and one in use, the new view takes the free one, so the count of slots
    // stays at 2. The records behind the reused index must belong to the new view, which is why
    // the view pointer of each is compared below.
    const int c = g_pNavObjects->RegisterView(&third);
    EXPECT_EQ(c, view) << "the freed index";
    EXPECT_EQ(g_pNavObjects->ViewCount(), 2) << "the array did not grow";
    for (CNavMark* m : {shown, hidden}) {
        ASSERT_NE(m->ViewData(c), nullptr);
        EXPECT_EQ(m->ViewData(c)->m_view, &third);
    }
    // A view registered after the objects: records grow to reach its index.
    TestChartView fourth;
    const int d = g_pNavObjects->RegisterView(&fourth);
    // Both lower slots are taken again, so this view gets a new one at the end, and the existing
    // objects, hidden ones included, need a longer array of records.
    EXPECT_EQ(d, 2);
    EXPECT_NE(hidden->ViewData(d), nullptr);

    // Updates reach the visible objects only; scrolls reach every object.
    g_pNavObjects->UpdateAllForView(c);
    const pf::Point p = shown->MarkViewData(c)->m_point;
    EXPECT_EQ(p, third.LatLonToViewPixel(shown->GetPosition()));
    // The hidden mark was skipped by the update, so its new record still holds the point (0, 0)
    // although the mark has a real position.
    EXPECT_EQ(hidden->MarkViewData(c)->m_point, pf::Point{});
    // Scrolling adds the offset to whatever a record holds, without computing positions again. The
    // shown mark moves from p to p + (10, -5), and the hidden one from (0, 0) to (10, -5).
    g_pNavObjects->OffsetAllForView(c, 10, -5);
    EXPECT_EQ(shown->MarkViewData(c)->m_point, (pf::Point{p.x + 10, p.y - 5}));
    EXPECT_EQ(hidden->MarkViewData(c)->m_point, (pf::Point{10, -5}));
}

// --- layers and hit tests -----------------------------------------------------------------

TEST_F(NavObjectManagerTest, LayersGoFromLinesToVesselsAndTheOlderObjectIsDrawnLast)
{
    StubBoat* boat = MakeBoat(300, 50);
    boat->m_name = "boat";
    // Two of each kind, the first made first.
    for (int i = 1; i <= 2; ++i) {
        const std::string n = std::to_string(i);
        Make<RecRangeBearing>("line" + n);
        Make<RecBoundary>("boundary" + n);
        Make<RecRoute>("route" + n);
        Make<RecTrack>("track" + n);
        Make<RecAnnotation>("annotation" + n);
        Make<RecBoundaryMark>("bmark" + n);
        Make<RecCircle>("circle" + n);
        Make<RecRangeBearingMark>("rbmark" + n);
        Make<RecMark>("mark" + n);
        Make<RecMOB>("mob" + n);
    }
    // This route is the newest, so by age alone it would be drawn before the other two. Being the
    // boat's active route moves it behind them, where it ends up on top of the inactive ones.
    auto* activeRoute = Make<RecRoute>("active");
    boat->activeRoute = activeRoute;
    auto* hiddenMark = Make<RecMark>("hidden");
    // The hidden mark does not appear in the expected names, which shows that drawing passes over
    // invisible objects.
    hiddenMark->m_visible = false;
    Make<RecBoat>("vessel");

    QImage img = Background();
    pf::Dc dc(img);
    g_pNavObjects->DrawAll(view, dc, {0, 0, 400, 300});
    // Within a layer the newest comes first, so the oldest is painted last and lies on top. Marks
    // and MOBs share one list and were made alternately as mark1, mob1, mark2, mob2, hence the
    // mixed order mob2, mark2, mob1, mark1.
    const std::vector<std::string> expected = {
        "line2",       "line1",       "boundary2", "boundary1", "route2", "route1", "active",
        "track2",      "track1",      "annotation2", "annotation1", "bmark2", "bmark1", "circle2",
        "circle1",     "rbmark2",     "rbmark1",   "mob2",      "mark2",  "mob1",   "mark1",
        "vessel"};
    EXPECT_EQ(EventNames("draw"), expected);
    // The boat lets go of the route before the tear-down, which deletes both, so that it is not
    // left pointing at a deleted object.
    boat->activeRoute = nullptr;
}

TEST_F(NavObjectManagerTest, TwoMarksAtOnePlaceShowAndPickTheOlder)
{
    CNavMark* older = MarkAt<CNavMark>("older", 150, 120);
    CNavMark* newer = MarkAt<CNavMark>("newer", 150, 120);
    // The two symbols differ at the very pixel that is read: red there means the older mark was
    // painted last, black would mean the newer one was.
    older->m_symbol = 1; // a red square
    newer->m_symbol = 0; // a ring with a black dot at its centre
    // Labels are switched off so that no text can cover the pixel or take the hit.
    older->m_labelFlags = newer->m_labelFlags = 0;
    g_pNavObjects->UpdateAllForView(view);
    const QImage img = Render(view, Background());
    EXPECT_EQ(pf::FromQRgb(img.pixel(150, 120)), pf::RGB(220, 0, 0)) << "the older symbol on top";
    EXPECT_EQ(g_pNavObjects->ObjectAt(view, {150, 120}), older);
    // Hiding the older mark is enough to uncover the newer one, because hit tests skip invisible
    // objects. The next test uses the same effect to peel off a whole stack.
    older->m_visible = false;
    EXPECT_EQ(g_pNavObjects->ObjectAt(view, {150, 120}), newer);
}

TEST_F(NavObjectManagerTest, HitTestsSearchTheListsInTheirOrder)
{
    // Objects of many kinds are laid over this one pixel, either on it or as a line passing within
    // 3 pixels, so that only the search order decides which is found.
    const pf::Point at{200, 150};
    StubBoat* boat = MakeBoat(at.x, at.y);
    boat->m_name = "vessel";
    auto* mark = MarkAt<CNavMark>("mark", at.x, at.y);
    auto* rbLine = Make<CNavRangeBearing>("rbline");
    auto* rbMark = MarkAt<CNavRangeBearingMark>("rbmark", at.x, at.y);
    auto* rbFar = MarkAt<CNavRangeBearingMark>("rbfar", at.x, at.y + 100); // the leg's top edge holds the point
    rbLine->InsertMark(rbMark);
    rbMark->AddOwnerRef(rbLine);
    rbLine->InsertMark(rbFar);
    rbFar->AddOwnerRef(rbLine);
    auto* boundary = Make<CNavBoundary>("boundary");
    auto* bMark = MarkAt<CNavBoundaryMark>("bmark", at.x, at.y);
    auto* bFar = MarkAt<CNavBoundaryMark>("bfar", at.x + 100, at.y);
    // A boundary mark refers back to a single boundary, while the range/bearing marks above keep a
    // list of owners. In both cases the link is needed in each direction: the parent lists the
    // mark and the mark names the parent.
    for (CNavBoundaryMark* m : {bMark, bFar}) {
        m->m_boundary = boundary->SelfRef();
        boundary->InsertMark(m);
    }
    auto* circle = Make<CNavBoundaryCircle>("circle");
    circle->InitNew(chart.At(at.x, at.y));
    auto* annotation = Make<CNavDataMarkAnnotation>("annotation");
    annotation->InitNew(chart.At(at.x, at.y));
    auto* track = Make<CNavTrack>("track");
    track->InitNew("track", CNavObjRef());
    track->AppendPoint(chart.At(at.x - 50, at.y + 3));
    track->AppendPoint(chart.At(at.x + 50, at.y + 3));
    // Routes across the point, their marks far away; the newer one is the active route.
    auto makeRoute = [&](const std::string& name, int dy) {
        auto* r = Make<CNavRoute>(name);
        // The end marks lie 120 pixels to either side, out of reach of the tested point, so a hit
        // on a route comes from its leg and not from its marks.
        for (int dx : {-120, 120}) {
            auto* m = Make<CNavMark>(name + "end");
            m->InitNew(r->SelfRef(), chart.At(at.x + dx, at.y + dy), false);
            r->InsertMark(m);
        }
        return r;
    };
    CNavRoute* route = makeRoute("route", 2);
    CNavRoute* active = makeRoute("active", -2);
    boat->activeRoute = active;
    // Boundary and line legs through the point: a second boundary and a line with far ends.
    g_pNavObjects->UpdateAllForView(view);

    std::vector<CNavObject*> order;
    std::pair<CNavMarkBase*, CNavMarkBase*> lineLeg;
    // Each round takes the topmost hit, notes it and hides it, so the next round finds what lies
    // beneath. The loop ends when nothing visible is left at the point. The bound of 20 stops it
    // if a hidden object were still found.
    while (CNavObject* hit = g_pNavObjects->ObjectAt(view, at)) {
        order.push_back(hit);
        // The leg is copied at once, because the next call of ObjectAt clears it in the view.
        if (hit == rbLine)
            lineLeg = {chart.hitStart, chart.hitEnd};
        hit->m_visible = false;
        ASSERT_LT(order.size(), 20u);
    }
    // This is the drawing order of the layers turned round, with one exception: circles are drawn
    // over boundary marks, yet the boundary mark is found first. The active route comes before the
    // other route although it is newer.
    const std::vector<CNavObject*> expected = {boat,  mark,   rbMark, bMark,    circle, annotation,
                                               track, active, route,  boundary, rbLine};
    std::string names;
    for (CNavObject* o : order)
        names += o->m_name + " ";
    ASSERT_EQ(order.size(), expected.size()) << names;
    for (std::size_t i = 0; i < expected.size(); ++i)
        EXPECT_EQ(order[i], expected[i]) << i << ": " << order[i]->m_name << " for " << expected[i]->m_name;
    // The leg test left the line's leg in the view.
    EXPECT_EQ(lineLeg.first, rbMark);
    EXPECT_EQ(lineLeg.second, rbFar);
    // The last call in the loop found nothing, so the ends left by the earlier hit on the line
    // must be gone by now.
    EXPECT_EQ(chart.hitStart, nullptr) << "cleared at the start of every test";
    boat->activeRoute = nullptr;
}

TEST_F(NavObjectManagerTest, LabelEdgesAndTheRimBandDecideTheirHits)
{
    CNavMark* mark = MarkAt<CNavMark>("Label", 100, 100);
    mark->m_description = "two\nlines";
    // Both labels are switched on so that each has a rectangle of its own. A hit reports which one
    // was touched: 1 for the name, 2 for the description.
    mark->m_labelFlags = CNavMarkBase::kShowName | CNavMarkBase::kShowDescription;
    g_pNavObjects->UpdateAllForView(view);
    const CNavMarkViewData* r = mark->MarkViewData(view);
    // The rectangles come from the update just made and differ with the font, so the test points
    // are derived from them and not written as fixed pixels.
    const pf::Rect name = r->m_nameRect, desc = r->m_descRect;
    struct Case {
        const char* name;
        pf::Point point;
        CNavMarkBase* object;
        int part;
    };
    // The rectangles include their left and top edges and exclude the right and bottom ones. A
    // point on the name's bottom edge may already lie in the description, so that row works out
    // its expected object and, if there is one, expects part 2.
    const Case cases[] = {
        {"name top-left", {name.left, name.top}, mark, 1},
        {"name right edge", {name.right, name.top + 1}, nullptr, 0},
        {"name bottom edge", {name.left + 1, name.bottom}, desc.PtInRect({name.left + 1, name.bottom}) ? mark : nullptr, 2},
        {"description inside", {desc.left + 1, desc.bottom - 1}, mark, 2},
        {"description right edge", {desc.right, desc.bottom - 1}, nullptr, 0},
        {"description bottom edge", {desc.left, desc.bottom}, nullptr, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        int part = 0;
        EXPECT_EQ(g_pNavObjects->DragTargetAt(view, c.point, part), c.object);
        // The part is compared only for a hit; without one, only the null result matters.
        if (c.object) {
            EXPECT_EQ(part, c.part);
        }
    }

    // The rim of a circle hits from r - 4 to r + 2 pixels from the centre.
    for (int rimPx : {50, 10}) {
        SCOPED_TRACE(rimPx);
        auto* circle = Make<CNavBoundaryCircle>("c");
        // Turns a radius in pixels into the stored unit: pixels per degree times degrees per
        // kilometre is pixels per kilometre, and dividing by it leaves kilometres.
        circle->m_radius = rimPx / (chart.PixelsPerDegree() * CNavBoundaryCircle::kDegreesPerKm);
        circle->InitNew(chart.At(250, 150));
        // The limits below are exact pixels, so the conversion there and back must return
        // precisely the wanted radius before they mean anything.
        ASSERT_EQ(circle->RimRadiusPixels(view), rimPx);
        // The loop goes 2 pixels beyond the band at both ends. For a radius of 10 it runs from 4
        // to 14, and only 6 to 12 may hit, both to the right of the centre and above it.
        for (int d = rimPx - 6; d <= rimPx + 4; ++d) {
            const bool hit = d >= rimPx - 4 && d <= rimPx + 2;
            EXPECT_EQ(g_pNavObjects->CircleRimAt(view, {250 + d, 150}), hit ? circle : nullptr) << d;
            EXPECT_EQ(g_pNavObjects->CircleRimAt(view, {250, 150 - d}), hit ? circle : nullptr) << d;
        }
        delete circle;
    }
}

TEST_F(NavObjectManagerTest, DrawAllSetsTheTextStateOfEachLayerAndRestoresIt)
{
    struct Seen {
        pf::COLORREF text, background;
        pf::BkMode mode;
        pf::Font font;
    };
    std::map<std::string, Seen> seen;
    auto* route = Make<RecRoute>("route");
    auto* annotation = Make<RecAnnotation>("annotation");
    // Returns a callback that notes the state of the drawing context at the moment its object is
    // drawn. The name is copied because the callback outlives this call, while the map is shared
    // by reference.
    auto recordAs = [&seen](const std::string& name) {
        return [&seen, name](pf::Dc& dc) {
            seen[name] = {dc.GetTextColor(), dc.GetBkColor(), dc.GetBkMode(), dc.GetFont()};
        };
    };
    route->onDraw = recordAs("route");
    annotation->onDraw = recordAs("annotation");
    // The map is kept between the two rounds, but the expected background differs, so an entry
    // left over from the day round would fail the night round.
    for (bool night : {false, true}) {
        SCOPED_TRACE(night);
        NavObjectManagerHooks hooks;
        hooks.nightColors = [night] { return night; };
        SetNavObjectManagerHooks(hooks);
        QImage img = Background();
        pf::Dc dc(img);
        // The caller's colours and mode differ from those the layers set, so a value that was not
        // put back shows up in the last three comparisons.
        dc.SetTextColor(0x123456);
        dc.SetBkColor(0x654321);
        dc.SetBkMode(pf::BkMode::Transparent);
        g_pNavObjects->DrawAll(view, dc, {0, 0, 400, 300});
        // Text is drawn opaque, so this colour fills the box behind each label: white by day, mid
        // grey with the night colours on.
        const pf::COLORREF background = night ? 0x808080 : 0xFFFFFF;
        EXPECT_EQ(seen["route"].text, 0xFF0000u); // blue labels
        EXPECT_EQ(seen["route"].background, background);
        EXPECT_EQ(seen["route"].mode, pf::BkMode::Opaque);
        EXPECT_EQ(seen["route"].font, g_pNavObjects->m_hLabelFont);
        EXPECT_EQ(seen["annotation"].text, 0x000000u); // black names
        EXPECT_EQ(seen["annotation"].background, background);
        EXPECT_EQ(seen["annotation"].font, g_pNavObjects->m_hNameFont);
        EXPECT_EQ(dc.GetTextColor(), 0x123456u);
        EXPECT_EQ(dc.GetBkColor(), 0x654321u);
        EXPECT_EQ(dc.GetBkMode(), pf::BkMode::Transparent);
    }
    // The name font is the heavy 12-pixel sans face.
    const pf::LogFont& lf = g_pNavObjects->m_hNameFont.GetLogFont();
    EXPECT_EQ(lf.height, 12);
    EXPECT_EQ(lf.weight, 900);
    EXPECT_EQ(g_pNavObjects->m_hNameFont.QtFont().family().toStdString(), "Liberation Sans");
    EXPECT_EQ(g_pNavObjects->m_hLabelFont.GetLogFont().height, 14);
}

// --- colours ------------------------------------------------------------------------------

TEST_F(NavObjectManagerTest, DefaultColoursComeFromTheSettingsOrTheBuiltInValues)
{
    EXPECT_EQ(g_pNavObjects->m_routeColor, 0x000000u);
    EXPECT_EQ(g_pNavObjects->m_activeRouteColor, 0x30FF00u);
    EXPECT_EQ(g_pNavObjects->m_rangeBearingColor, 0xFF00FFu);
    EXPECT_EQ(g_pNavObjects->m_boundaryColor, 0x4040FFu);
    EXPECT_EQ(g_pNavObjects->m_trackColor, 0x0000FFu);
    EXPECT_EQ(g_pNavObjects->m_hCirclePen, pf::Pen::Solid(3, 0x4040FF));
    EXPECT_EQ(g_pNavObjects->m_hTrackPen, pf::Pen::Solid(1, 0x0000FF));
    DeleteNavObjectManager();
    // Colours are stored as decimal text; 65280 is 0x00FF00. The setting is written between
    // deleting the old manager and making the new one, because the manager picks up its defaults
    // when it is created.
    g_pSettings->SetValue(AppSetting::DefaultColorTrack, "65280"); // green
    CreateNavObjectManager();
    EXPECT_EQ(g_pNavObjects->m_trackColor, 0x00FF00u);
    // A new manager knows no views, so the chart has to be registered again before anything can be
    // updated or drawn.
    view = g_pNavObjects->RegisterView(&chart);

    // A route drawn in the default route colour 0x0000FF comes out red (0x00BBGGRR).
    g_pNavObjects->SetRouteColor(0x0000FF);
    auto* route = Make<CNavRoute>("r");
    // The marks lie at x = 100 and x = 300 on one row, so the pixel read at (200, 200) is the
    // middle of the leg. Mark and leg labels are off to keep text away from it.
    for (int x : {100, 300}) {
        auto* m = Make<CNavMark>("m");
        m->InitNew(route->SelfRef(), chart.At(x, 200), false);
        m->m_labelFlags = 0;
        route->InsertMark(m);
    }
    route->m_showLegLabels = false;
    g_pNavObjects->UpdateAllForView(view);
    const QImage img = Render(view, Background());
    EXPECT_EQ(img.pixel(200, 200), qRgb(255, 0, 0));
}

TEST_F(NavObjectManagerTest, ChangingADefaultColourKeepsEveryObjectsOwnColour)
{
    const pf::COLORREF oldDefault = g_pNavObjects->m_boundaryColor;
    auto* plain = Make<CNavBoundary>("plain");   // the default colour, no own pen
    auto* blue = Make<CNavBoundary>("blue");
    blue->SetColor(0xFF0000);                    // its own pen
    auto* circle = Make<CNavBoundaryCircle>("circle");
    // An object without a pen of its own is drawn with the default one. This is the state that a
    // change of the default has to watch, since such an object would otherwise change colour with
    // it.
    ASSERT_FALSE(plain->m_pen);
    ASSERT_TRUE(blue->m_pen);

    struct Case {
        const char* name;
        pf::COLORREF color;
        bool plainPen, bluePen, circlePen;
        const char* setting;
    };
    // The rows build on one another. Going from 0x4040FF to 0xFF0000 gives the plain boundary and
    // the circle pens in the old colour, while the blue one drops its pen, which now equals the
    // default. Going back reverses this: two pens match the default again and are dropped, and the
    // blue one needs its own. Setting the same colour does not even write the setting.
    const Case cases[] = {
        {"same colour: nothing", oldDefault, false, true, false, ""},
        {"to the blue one's colour", 0xFF0000, true, false, true, "16711680"},
        {"back to the old default", oldDefault, false, true, false, "4210943"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        g_pNavObjects->SetBoundaryColor(c.color);
        EXPECT_EQ(bool(plain->m_pen), c.plainPen);
        EXPECT_EQ(bool(blue->m_pen), c.bluePen);
        EXPECT_EQ(bool(circle->m_pen), c.circlePen);
        if (plain->m_pen) {
            // The pens given to objects keep the width of their kind, 2 for a boundary and 3 for a
            // circle, so that only the default changes and nothing looks different.
            EXPECT_EQ(*plain->m_pen, pf::Pen::Solid(2, oldDefault));
        }
        if (circle->m_pen) {
            EXPECT_EQ(*circle->m_pen, pf::Pen::Solid(3, oldDefault));
        }
        EXPECT_EQ(g_pSettings->Value(AppSetting::DefaultColorBoundary), c.setting);
        EXPECT_EQ(g_pNavObjects->m_hBoundaryPen, pf::Pen::Solid(2, c.color));
        EXPECT_EQ(g_pNavObjects->m_hCirclePen, pf::Pen::Solid(3, c.color));
    }

    // Route colours: the inactive default reaches inactive routes only, the active one the
    // active route only.
    StubBoat* boat = MakeBoat(10, 10);
    auto* inactive = Make<CNavRoute>("inactive");
    auto* followed = Make<CNavRoute>("followed");
    followed->Activate(boat, 0);
    ASSERT_TRUE(followed->IsActive());
    EXPECT_FALSE(followed->m_pen) << "the active colour is the default active colour";
    // The followed route had relied on the old active default, so it receives a pen in 0x30FF00.
    // The inactive route depends on the other default and stays without one.
    g_pNavObjects->SetActiveRouteColor(0x00FFFF);
    EXPECT_FALSE(inactive->m_pen);
    ASSERT_TRUE(followed->m_pen);
    EXPECT_EQ(followed->m_pen->color, 0x30FF00u);
    // Now the inactive route gets a pen in the former black, and the pen of the followed route is
    // left as it was.
    g_pNavObjects->SetRouteColor(0x808080);
    ASSERT_TRUE(inactive->m_pen);
    EXPECT_EQ(inactive->m_pen->color, 0x000000u);
    EXPECT_EQ(followed->m_pen->color, 0x30FF00u);
    EXPECT_EQ(g_pSettings->Value(AppSetting::DefaultColorInactiveRoute), "8421504");
    EXPECT_EQ(g_pSettings->Value(AppSetting::DefaultColorActiveRoute), "65535");
}

// --- automatic save -----------------------------------------------------------------------

TEST_F(NavObjectManagerTest, SaveIntervalFromItsSetting)
{
    // The text is read as minutes and turned into whole seconds, with any fraction cut off: 2.01
    // minutes are 120.6 seconds and give 120. Zero, negative numbers and text that is no number
    // fall back to ten minutes.
    const std::pair<const char*, int> cases[] = {{"0", 600}, {"x", 600}, {"", 600},   {"-3", 600},
                                                 {"1.5", 90}, {"10", 600}, {"2.01", 120}, {"0.5", 30}};
    for (const auto& [text, seconds] : cases) {
        SCOPED_TRACE(text);
        EXPECT_EQ(AutosaveIntervalSeconds(text), seconds);
    }
    DeleteNavObjectManager();
    g_pSettings->SetValue(AppSetting::AutoSaveTimeIntervalMinutes, "1.5");
    CreateNavObjectManager();
    EXPECT_EQ(g_pNavObjects->m_autosaveInterval, 90);
    view = g_pNavObjects->RegisterView(&chart);
}

TEST_F(NavObjectManagerTest, AutosaveRunsOnlyWhenDueIdleAndNotAlreadySaving)
{
    using Clock = std::chrono::steady_clock;
    // All times are counted from the manager's own last save, and the steady clock is replaced by
    // a variable, so the test never has to wait.
    const Clock::time_point start = g_pNavObjects->m_lastSave;
    Clock::time_point now = start;
    g_pNavObjects->SetSteadyClock([&now] { return now; });
    Make<CNavMark>("a");
    Make<CNavMark>("b");

    int saves = 0;
    bool busy = false;
    std::vector<bool> cursor;
    std::vector<NavSaveProgressSetup> dialogs;
    bool progressDuringSave = false;
    struct Progress : INavSaveProgress {
        void Step() override {}
    };
    NavObjectManagerHooks hooks;
    hooks.activeViewIsBusy = [&] { return busy; };
    hooks.saveState = [&] {
        ++saves;
        progressDuringSave = g_pNavObjects->m_pProgressDlg != nullptr;
        // Moving the clock on during the save lets the test tell the time at which the save
        // started from the time at which it ended.
        now += std::chrono::seconds(3); // the save takes time
    };
    hooks.waitCursor = [&](bool on) { cursor.push_back(on); };
    hooks.openSaveProgress = [&](const NavSaveProgressSetup& s) {
        dialogs.push_back(s);
        return std::make_unique<Progress>();
    };
    SetNavObjectManagerHooks(hooks);

    const int interval = g_pNavObjects->m_autosaveInterval;
    // The elapsed time has to exceed the interval; being equal to it is not enough.
    g_pNavObjects->AutosaveIfDue(start + std::chrono::seconds(interval));
    EXPECT_EQ(saves, 0) << "exactly the interval is not due";
    busy = true;
    g_pNavObjects->AutosaveIfDue(start + std::chrono::seconds(interval + 1));
    EXPECT_EQ(saves, 0) << "a busy view defers the save";
    busy = false;
    INavSaveProgress* closing = reinterpret_cast<INavSaveProgress*>(&busy);
    g_pNavObjects->m_pProgressDlg = closing; // the main frame's close is saving
    g_pNavObjects->AutosaveIfDue(start + std::chrono::seconds(interval + 1));
    EXPECT_EQ(saves, 0) << "a save already runs";
    // Of the three calls so far none has saved, and together they switched the wait cursor on and
    // off exactly once, so a refused save does not leave it on.
    EXPECT_EQ(cursor, (std::vector<bool>{true, false}));
    // A progress pointer that is set marks a running save, so it has to be null again before the
    // next call can get through.
    g_pNavObjects->m_pProgressDlg = nullptr;

    now = start + std::chrono::seconds(interval + 1);
    g_pNavObjects->AutosaveIfDue(now);
    EXPECT_EQ(saves, 1);
    EXPECT_TRUE(progressDuringSave);
    EXPECT_EQ(g_pNavObjects->m_pProgressDlg, nullptr);
    // The call was made at interval + 1 and the save took 3 seconds. The result of interval + 4
    // shows that the clock is read again afterwards and the time passed in is not kept.
    EXPECT_EQ(g_pNavObjects->m_lastSave, start + std::chrono::seconds(interval + 4)) << "the time after the save";
    ASSERT_EQ(dialogs.size(), 1u);
    EXPECT_EQ(dialogs[0].message, "Saving Information to Database");
    // The range is the number of objects, here the two marks, with one step for each.
    EXPECT_EQ(dialogs[0].rangeMax, 2);
    EXPECT_EQ(dialogs[0].itemsLeft, 2);
    EXPECT_EQ(dialogs[0].step, 1);
    EXPECT_EQ(dialogs[0].estimateEverySteps, 10);
    EXPECT_DOUBLE_EQ(dialogs[0].secondsPerItem, 0.25);
    // The next one is due an interval after the end of that save.
    g_pNavObjects->AutosaveIfDue(start + std::chrono::seconds(2 * interval + 4));
    EXPECT_EQ(saves, 1);
    // With an interval of 600 the last save ended at 604, so 1204 is exactly one interval later
    // and not yet due, while 1205 is.
    g_pNavObjects->AutosaveIfDue(start + std::chrono::seconds(2 * interval + 5));
    EXPECT_EQ(saves, 2);
}

// --- teardown -----------------------------------------------------------------------------

TEST_F(NavObjectManagerTest, TeardownDeletesTheBoatFirstThenEveryObjectOnceOldestFirst)
{
    // Each row builds its objects in a fresh manager, and the names logged when that manager is
    // deleted must come in the given order, each of them once.
    struct Case {
        const char* name;
        std::function<void()> build;
        std::vector<std::string> deaths; // in order
    };
    auto routeOf = [](const std::string& name, std::vector<CNavMark*> marks) {
        // The marks are arguments and so exist before the route is made here, which makes them
        // older than it. Rows that need an older route build it themselves.
        auto* r = Make<RecRoute>(name);
        for (CNavMark* m : marks) {
            m->AddOwnerRef(r);
            r->InsertMark(m);
        }
        return r;
    };
    auto mark = [](const std::string& name, bool keep = false) {
        auto* m = Make<RecMark>(name);
        m->m_keep = keep;
        m->m_userNamed = true;
        return m;
    };
    // The plan is oldest first, but a deletion can take related objects with it. In the shared row
    // the creation order is shared, a1, r1, b1, r2. Deleting the shared mark takes r1 and with it
    // a1, then r2 and with it b1, so both routes die before marks older than themselves.
    const Case cases[] = {
        {"a route older than its marks takes them along",
         [&] {
             auto* r = Make<RecRoute>("route");
             for (const char* n : {"m1", "m2"}) {
                 auto* m = mark(n);
                 m->AddOwnerRef(r);
                 r->InsertMark(m);
             }
         },
         {"route", "m1", "m2"}},
        {"marks older than their route: the first takes the route, which takes the second",
         [&] { routeOf("route", {mark("m1"), mark("m2")}); },
         {"m1", "route", "m2"}},
        {"a kept mark outlives its route",
         [&] { routeOf("route", {mark("kept", true), mark("m2")}); },
         {"kept", "route", "m2"}},
        {"a mark shared by two routes",
         [&] {
             auto* shared = mark("shared");
             routeOf("r1", {mark("a1"), shared});
             routeOf("r2", {shared, mark("b1")});
         },
         {"shared", "r1", "a1", "r2", "b1"}},
        {"a boundary of three marks",
         [&] {
             auto* b = Make<RecBoundary>("boundary");
             for (const char* n : {"v1", "v2", "v3"}) {
                 auto* m = Make<RecBoundaryMark>(n);
                 m->m_boundary = b->SelfRef();
                 b->InsertMark(m);
             }
         },
         {"boundary", "v1", "v2", "v3"}},
        {"a range/bearing line made after its ends",
         [&] {
             auto* e1 = Make<RecRangeBearingMark>("e1");
             auto* e2 = Make<RecRangeBearingMark>("e2");
             auto* line = Make<RecRangeBearing>("line");
             for (auto* e : {e1, e2}) {
                 line->InsertMark(e);
                 e->AddOwnerRef(line);
             }
         },
         {"e1", "line", "e2"}},
        {"the boat goes first even when it is not the oldest",
         [&] {
             mark("older");
             auto* boat = Make<RecBoat>("vessel");
             g_pBoat = boat;
             mark("newer");
         },
         {"vessel", "older", "newer"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Events().clear();
        recorder.hints.clear();
        c.build();
        // Building the objects sends hints of its own. They are discarded here so that the check
        // below sees only what the teardown sends.
        recorder.hints.clear();
        DeleteNavObjectManager();
        // The global pointer must be cleared along with the boat, or later code would find a
        // deleted vessel through it.
        EXPECT_EQ(g_pBoat.load(), nullptr);
        EXPECT_EQ(EventNames("death"), c.deaths);
        EXPECT_TRUE(recorder.hints.empty()) << "no hint during the teardown";
        // The manager is made anew after every row, the last one included, so that the next row
        // and the fixture's tear-down find a working one with hints enabled and the chart
        // registered.
        SetHintBroadcastShutdown(false);
        CreateNavObjectManager();
        view = g_pNavObjects->RegisterView(&chart);
    }
}

} // namespace
