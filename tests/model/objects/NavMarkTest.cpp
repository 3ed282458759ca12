// Marks and the other positioned objects: defaults and names, label geometry, the
// rectangles a view repaints, circles, owners and lifetimes, activation for the boat.
#include "model/objects/NavMark.h"

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "model/core/AppSettings.h"
#include "model/objects/NavBoundary.h"
#include "model/objects/NavBoundaryCircle.h"
#include "model/objects/NavBoundaryMark.h"
#include "model/objects/NavDataMarkAnnotation.h"
#include "model/objects/NavMOB.h"
#include "model/objects/NavRangeBearing.h"
#include "model/objects/NavRangeBearingMark.h"
#include "model/objects/NavRoute.h"
#include "platform/gui/Dc.h"
#include "platform/gui/TextLayout.h"
#include "tests/model/support/NavStandIns.h"

using namespace navtest;

namespace {

// Builds marks, routes, boundaries, range/bearing lines and circles through the manager
// g_pNavObjects and checks their fields, view data, rendered pixels and the hints they send. The
// helpers place an object at a pixel of the fixture's chart, so expected rectangles can be written
// in view pixels. The tests share the chart, the view, the hint recorder and the event list of the
// base fixture. A test that changes a public field directly has to call UpdateViewDataAll before
// it reads rectangles or renders. Table-driven tests start each case from a new or emptied
// manager, so no object carries over.
class NavMarkTest : public NavFixture {
protected:
    void SetUp() override
    {
        NavFixture::SetUp();
        // The event list is emptied after the base set-up, so that a test counts only what it
        // causes itself.
        Events().clear();
    }
    void TearDown() override
    {
        NavFixture::TearDown();
        // Emptied again after the base tear-down, so that nothing recorded while the fixture goes
        // down reaches the next test.
        Events().clear();
    }

    // A mark without owner, made with the keep argument false. An empty name leaves the default
    // "Mark" that InitNew gives; any other name is written over it afterwards, and the view data
    // is recomputed because a plain field write does not move the label rectangles.
    CNavMark* Standalone(std::int32_t x, std::int32_t y, const std::string& name = "")
    {
        auto* m = g_pNavObjects->CreateNavObject<CNavMark>();
        m->InitNew(CNavObjRef(), chart.At(x, y), false);
        if (!name.empty()) {
            m->m_name = name;
            m->UpdateViewDataAll();
        }
        return m;
    }

    // A route through the pixels; its marks are not kept.
    template <class Route = CNavRoute>
    Route* RouteThrough(std::initializer_list<pf::Point> points, std::vector<CNavMark*>* marks = nullptr)
    {
        auto* r = g_pNavObjects->CreateNavObject<Route>();
        for (pf::Point p : points) {
            auto* m = g_pNavObjects->CreateNavObject<CNavMark>();
            // The mark gets the route's reference first and is inserted next. InitNew names it
            // after the count at that moment, and InsertMark then gives the final number: the
            // third mark is "002" for a moment and "003" once inserted.
            m->InitNew(r->SelfRef(), chart.At(p.x, p.y), false);
            r->InsertMark(m);
            // The caller may leave the list out when it needs the route alone.
            if (marks)
                marks->push_back(m);
        }
        return r;
    }

    // A boundary through the pixels, its marks appended in the order of the points. Unlike in
    // RouteThrough, the list must be given: it is written to without a check.
    CNavBoundary* BoundaryThrough(std::initializer_list<pf::Point> points, std::vector<CNavBoundaryMark*>* marks)
    {
        auto* b = g_pNavObjects->CreateNavObject<CNavBoundary>();
        for (pf::Point p : points) {
            auto* m = g_pNavObjects->CreateNavObject<CNavBoundaryMark>();
            m->InitNew(b->SelfRef(), chart.At(p.x, p.y));
            b->InsertMark(m);
            marks->push_back(m);
        }
        return b;
    }

    // A range/bearing line between two pixels. The array must have room for two marks; ends[0]
    // lies at a and ends[1] at b.
    CNavRangeBearing* LineBetween(pf::Point a, pf::Point b, CNavRangeBearingMark** ends)
    {
        auto* line = g_pNavObjects->CreateNavObject<CNavRangeBearing>();
        int i = 0;
        for (pf::Point p : {a, b}) {
            auto* m = g_pNavObjects->CreateNavObject<CNavRangeBearingMark>();
            m->InitNew(chart.At(p.x, p.y));
            line->InsertMark(m);
            // InitNew of this class takes a position and no owner, so the link from the end back
            // to its line is made here. Both directions are needed: the line lists its ends, and
            // each end knows its owner.
            m->AddOwnerRef(line);
            ends[i++] = m;
        }
        return line;
    }
};

// --- defaults and names ---------------------------------------------------------------

TEST_F(NavMarkTest, EveryClassStartsWithItsDefaults)
{
    // One row per class: how to make the object, then the values it must have before anything else
    // touches it. renameHint tells whether making it announces a rename.
    struct Case {
        const char* name;
        std::function<CNavMarkBase*()> make;
        int type, lock, symbol, labelFlags;
        std::string objectName;
        bool renameHint;
    };
    const LatLon at = chart.At(100, 100);
    const Case cases[] = {
        {"mark", [&] { auto* m = g_pNavObjects->CreateNavObject<CNavMark>(); m->InitNew({}, at, false); return m; },
         NAV_TYPE_MARK, 1, 0, 1, "Mark", true},
        {"circle", [&] { auto* m = g_pNavObjects->CreateNavObject<CNavBoundaryCircle>(); m->InitNew(at); return m; },
         NAV_TYPE_BOUNDARY_CIRCLE, 1, 1, 1, "Boundary Circle", false},
        {"boundary mark", [&] { auto* m = g_pNavObjects->CreateNavObject<CNavBoundaryMark>(); m->InitNew({}, at); return m; },
         NAV_TYPE_BOUNDARY_MARK, 1, 18, 0, "Boundary Mark", true},
        {"range/bearing mark", [&] { auto* m = g_pNavObjects->CreateNavObject<CNavRangeBearingMark>(); m->InitNew(at); return m; },
         NAV_TYPE_RANGE_BEARING_MARK, 1, 21, 0, "Range/Bearing Mark", true},
        {"man overboard", [&] { auto* m = g_pNavObjects->CreateNavObject<CNavMOB>(); m->InitNew(at); return m; },
         NAV_TYPE_MOB, 1, 19, 1, "Man Overboard 00:00:00", false},
        {"annotation", [&] { auto* m = g_pNavObjects->CreateNavObject<CNavDataMarkAnnotation>(); m->InitNew(at); return m; },
         NAV_TYPE_ANNOTATION, 1, 0, 1, "", false},
        {"data mark base", [&] { return g_pNavObjects->CreateNavObject<CNavDataMarkBase>(); }, NAV_TYPE_NONE, 2, 0, 1,
         "", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Cleared before the object is made, so that the rename count below covers its creation.
        recorder.hints.clear();
        CNavMarkBase* m = c.make();
        EXPECT_EQ(m->m_type, c.type);
        EXPECT_EQ(m->GetLockState(), c.lock);
        m->SetLockState(0);
        // Lock state 2 cannot be changed: the data mark base stays at 2 after SetLockState(0),
        // while the other classes go from 1 to 0.
        EXPECT_EQ(m->GetLockState(), c.lock == 2 ? 2 : 0);
        EXPECT_EQ(m->m_symbol, c.symbol);
        EXPECT_EQ(m->m_labelFlags, c.labelFlags);
        EXPECT_EQ(m->m_name, c.objectName);
        EXPECT_EQ(m->m_prevName, "");
        EXPECT_EQ(m->m_symbolRop.load(), pf::Rop::SrcAnd);
        EXPECT_EQ(m->m_descOffset, (pf::Point{-15, 20}));
        EXPECT_DOUBLE_EQ(m->m_arrivalRadius, 0.0) << "no boat";
        // Hints carry the object as an untyped pointer, so it has to be compared as the CNavObject
        // address; the address of another base class could differ.
        EXPECT_EQ(recorder.Count(HINT_OBJECT_RENAMED, static_cast<CNavObject*>(m)), c.renameHint ? 1 : 0);
        delete m;
    }
    // The circle is looked at before InitNew as well: its name offset starts at the fixed -40 and
    // is replaced by half the width of the name when InitNew runs.
    auto* circle = g_pNavObjects->CreateNavObject<CNavBoundaryCircle>();
    EXPECT_DOUBLE_EQ(circle->m_radius, 0.926);
    EXPECT_EQ(circle->m_penWidth, 3);
    EXPECT_FALSE(circle->m_pen);
    EXPECT_EQ(circle->m_color, g_pNavObjects->m_boundaryColor);
    EXPECT_EQ(circle->m_nameOffset.x, -40);
    circle->InitNew(at);
    EXPECT_EQ(circle->m_nameOffset.x, -(g_pNavObjects->m_hNameFont.TextExtent("Boundary Circle").cx / 2))
        << "centred in the font the name is drawn in";
    auto* mark = Standalone(50, 50);
    EXPECT_EQ(mark->m_nameOffset, (pf::Point{-(g_pNavObjects->m_hNameFont.TextExtent("Mark").cx / 2), 10}));
    EXPECT_DOUBLE_EQ(mark->m_legSpeed, 1.0);
    // With a boat, new objects take its default arrival radius.
    MakeBoat(20, 20);
    // The same helper that gave a radius of 0.0 without a boat now gives the boat's value, so the
    // radius is picked up when the mark is made.
    EXPECT_DOUBLE_EQ(Standalone(60, 60)->m_arrivalRadius, 0.3704);
}

// Indices 0 to 18 are taken as they are. Anything outside, such as -1, 19 or 200, and text that is
// no number give symbol 0. The symbol is read straight after creation, without InitNew, so the
// setting must already be stored when the mark is created.
TEST_F(NavMarkTest, TheDefaultIconIndexOutsideTheMarkIconsGivesZero)
{
    const std::pair<const char*, int> cases[] = {{"-1", 0}, {"0", 0}, {"7", 7}, {"17", 17}, {"18", 18},
                                                 {"19", 0}, {"x", 0}, {"", 0},  {"200", 0}};
    for (const auto& [text, symbol] : cases) {
        SCOPED_TRACE(text);
        g_pSettings->SetValue(AppSetting::DefaultMarkIconIndex, text);
        auto* m = g_pNavObjects->CreateNavObject<CNavMark>();
        EXPECT_EQ(m->m_symbol, symbol);
        delete m;
    }
}

// Follows a mark's name through joining and insertion. Only the insertion renumbers and announces
// the new name; a mark named by the user passes through both steps unchanged.
TEST_F(NavMarkTest, AMarkMadeForARouteTakesItsNumberWithoutARenameHint)
{
    std::vector<CNavMark*> marks;
    CNavRoute* route = RouteThrough({{100, 100}, {200, 100}}, &marks);
    EXPECT_EQ(marks[0]->m_name, "001");
    EXPECT_EQ(marks[1]->m_name, "002");
    // The hints of the first two marks are dropped, so that the empty list below speaks for
    // InitNew of the third mark alone.
    recorder.hints.clear();
    auto* third = g_pNavObjects->CreateNavObject<CNavMark>();
    // The route holds two marks here and the new one is not inserted yet, so it is called "002"
    // like the second mark until InsertMark sorts this out.
    third->InitNew(route->SelfRef(), chart.At(300, 100), false);
    EXPECT_EQ(third->m_name, "002") << "the route's count when the mark joined";
    EXPECT_EQ(third->m_routePointNumber, 2);
    EXPECT_TRUE(recorder.hints.empty());
    route->InsertMark(third);
    EXPECT_EQ(third->m_name, "003") << "renumbered by the route";
    EXPECT_EQ(third->m_prevName, "002");
    EXPECT_EQ(recorder.Count(HINT_OBJECT_RENAMED, static_cast<CNavObject*>(third)), 1);
    // A kept mark is the user's: named by the user, never renumbered.
    auto* kept = g_pNavObjects->CreateNavObject<CNavMark>();
    kept->m_name = "Harbour";
    // The name is set before InitNew, and the keep argument is true: InitNew must then neither
    // replace the name by a route number nor leave m_userNamed false.
    kept->InitNew(route->SelfRef(), chart.At(350, 100), true);
    route->InsertMark(kept);
    EXPECT_TRUE(kept->m_userNamed);
    EXPECT_EQ(kept->m_name, "Harbour");
    // The same route twice keeps one owner entry.
    kept->AddOwnerRef(route);
    EXPECT_EQ(kept->OwnerCount(), 1);
}

// A new end starts with symbol 21, and the first end of a line turns to 20. Joining a line that
// already has two ends must not push the symbol on to 22, whether the owner is added before or
// after the insertion.
TEST_F(NavMarkTest, RangeBearingEndsShowTwentyThenTwentyOneNeverMore)
{
    CNavRangeBearingMark* ends[2];
    CNavRangeBearing* line = LineBetween({100, 100}, {200, 150}, ends);
    EXPECT_EQ(ends[0]->m_symbol, 20);
    EXPECT_EQ(ends[1]->m_symbol, 21);
    auto* third = g_pNavObjects->CreateNavObject<CNavRangeBearingMark>();
    third->InitNew(chart.At(250, 150));
    third->AddOwnerRef(line); // joins before it is inserted
    EXPECT_EQ(third->m_symbol, 21);
    line->InsertMark(third);
    // The line is already an owner of this mark; adding it a second time must leave all three
    // symbols as they are.
    third->AddOwnerRef(line);
    EXPECT_EQ(ends[0]->m_symbol, 20);
    EXPECT_EQ(ends[1]->m_symbol, 21);
    EXPECT_EQ(third->m_symbol, 21);
}

// --- geometry -----------------------------------------------------------------------

TEST_F(NavMarkTest, LabelsSitAtTheirOffsetsAndAnEmptyDescriptionTakesOnePixel)
{
    CNavMark* m = Standalone(120, 80, "Buoy 7");
    m->m_labelFlags = CNavMarkBase::kShowName | CNavMarkBase::kShowDescription;
    m->UpdateViewDataAll();
    // The pointer is kept over the later UpdateViewDataAll and read again below: the view's entry
    // is updated in place.
    const CNavMarkViewData* r = m->MarkViewData(view);
    const pf::Font& font = g_pNavObjects->m_hNameFont;
    const pf::Size name = font.TextExtent("Buoy 7");
    const pf::Point np = r->m_point + m->m_nameOffset;
    EXPECT_EQ(r->m_point, (pf::Point{120, 80}));
    EXPECT_EQ(r->m_nameRect, (pf::Rect{np.x, np.y, np.x + name.cx, np.y + name.cy}));
    // The corner is the mark's point plus the description offset: 120 - 15 = 105 and 80 + 20 =
    // 100. With no text the rectangle still has one pixel, so it is not empty and takes part in
    // the union below.
    EXPECT_EQ(r->m_descRect, (pf::Rect{105, 100, 106, 101})) << "1 x 1 at the corner (-15, 20)";
    // The symbol's square is 16 pixels wide around the point: 120 - 8 = 112 to 120 + 8 = 128, and
    // 72 to 88 downwards. The box is this square joined with both label rectangles.
    pf::Rect box{112, 72, 128, 88};
    box.UnionRect(box, r->m_nameRect);
    box.UnionRect(box, r->m_descRect);
    EXPECT_EQ(r->m_box, box);
    EXPECT_EQ(r->m_extent, box);

    m->m_description = "Red can\nflashing 4 s";
    m->UpdateViewDataAll();
    EXPECT_EQ(r->m_descRect, pf::CalcTextRect(font, m->m_description, {105, 100, 105, 100},
                                              pf::TextFormat::kNoPrefix));
    EXPECT_EQ(r->m_descRect.Height(), 2 * font.Metrics().height) << "breaks only at its own line breaks";
    // The extent from before the update is kept, so that the view can also repaint the place the
    // old labels covered.
    EXPECT_EQ(r->m_prevExtent, box);
}

// OffsetAllForView only shifts the stored rectangles. The test checks that hit testing and drawing
// follow the shift, and that a full recomputation on the scrolled chart arrives at the same
// numbers.
TEST_F(NavMarkTest, AfterAScrollWithoutRecomputingTheLabelsHitAndDrawWhereTheyWould)
{
    CNavMark* m = Standalone(150, 120, "Anchorage");
    m->m_description = "sand";
    m->m_labelFlags = 3;
    m->UpdateViewDataAll();
    g_pNavObjects->OffsetAllForView(view, 10, -5);
    // Rendered while the chart itself is still unscrolled, so the picture shows the shifted view
    // data and not a fresh projection.
    const QImage shifted = Render(view, Background());
    const pf::Rect name = m->MarkViewData(view)->m_nameRect;
    int part = 0;
    // Two pixels inside the name's corner hits the label and not the symbol; part 1 is the name.
    EXPECT_EQ(g_pNavObjects->DragTargetAt(view, {name.left + 2, name.top + 2}, part), m);
    EXPECT_EQ(part, 1);
    // The same as a recomputation on the scrolled chart.
    chart.Scroll(10, -5);
    // A copy, because UpdateAllForView overwrites the entry in place. With a reference the
    // comparisons below would compare the entry with itself.
    const CNavMarkViewData before = *m->MarkViewData(view);
    g_pNavObjects->UpdateAllForView(view);
    const CNavMarkViewData& after = *m->MarkViewData(view);
    EXPECT_EQ(after.m_point, before.m_point);
    EXPECT_EQ(after.m_nameRect, before.m_nameRect);
    EXPECT_EQ(after.m_descRect, before.m_descRect);
    EXPECT_EQ(after.m_box, before.m_box);
    // An empty rectangle means that no pixel differs between the two pictures.
    EXPECT_EQ(DiffBounds(shifted, Render(view, Background())), pf::Rect{});
}

// Every pixel that changes between two renders lies in the rectangle the view repaints
// for the object the hint names.
TEST_F(NavMarkTest, TheRepaintedRectangleHoldsEveryChangedPixel)
{
    struct Case {
        const char* name;
        std::function<CNavMarkBase*()> build;   // returns the object that changes
        std::function<void(CNavMarkBase*)> change;
    };
    // Gives a mark both labels and a description of two lines, so that its extent reaches well
    // past the symbol. The fields are written directly, hence the recomputation.
    auto labelled = [](CNavMarkBase* m) {
        m->m_labelFlags = 3;
        m->m_description = "two\nlines";
        m->UpdateViewDataAll();
        return m;
    };
    // These outlive the cases because a build fills them and returns one element. Each build
    // clears its list first: the marks of an earlier case went with that case's manager.
    std::vector<CNavMark*> routeMarks;
    std::vector<CNavBoundaryMark*> boundaryMarks;
    CNavRangeBearingMark* ends[2];
    const Case cases[] = {
        {"a mark moves", [&] { return labelled(Standalone(100, 100, "Spot")); },
         [&](CNavMarkBase* m) { m->SetPosition(chart.At(160, 130)); }},
        {"a mark moves a little", [&] { return labelled(Standalone(100, 100, "Spot")); },
         [&](CNavMarkBase* m) { m->SetPosition(chart.At(103, 98)); }},
        {"a mark is renamed longer", [&] { return labelled(Standalone(100, 100, "A")); },
         [&](CNavMarkBase* m) { m->Rename("A much longer name"); m->UpdateViewDataAll(); }},
        {"a mark changes its symbol", [&] { return Standalone(100, 100, "S"); },
         [&](CNavMarkBase* m) { m->m_symbol = 7; m->UpdateViewDataAll(); }},
        {"a mark's description grows", [&] { return labelled(Standalone(100, 100, "D")); },
         [&](CNavMarkBase* m) { m->m_description = "one\ntwo\nthree\nfour"; m->UpdateViewDataAll(); }},
        {"the middle mark of a route moves",
         [&] { routeMarks.clear(); RouteThrough({{60, 200}, {200, 120}, {340, 230}}, &routeMarks); return routeMarks[1]; },
         [&](CNavMarkBase* m) { m->SetPosition(chart.At(210, 60)); }},
        {"the first mark of a route moves",
         [&] { routeMarks.clear(); RouteThrough({{60, 200}, {200, 120}, {340, 230}}, &routeMarks); return routeMarks[0]; },
         [&](CNavMarkBase* m) { m->SetPosition(chart.At(30, 260)); }},
        {"a leg's label grows past the template (1000 units and more)",
         [&] {
             // The chart object is overwritten, not replaced by another one, so the view
             // registered with its address sees the new scale. The loop restores the default chart
             // for the next case.
             chart = TestChartView(10.0); // 10 pixels to the degree: 1000 km in 90 pixels
             routeMarks.clear();
             // 72 pixels at 10 to the degree are 7.2 degrees, about 800 km. Moving the first mark
             // to y = 40 makes it 132 pixels, 13.2 degrees or about 1467 km, so the label needs
             // one more digit than before.
             RouteThrough({{200, 100}, {200, 172}}, &routeMarks); // a vertical leg of 800 km
             return routeMarks[0];
         },
         [&](CNavMarkBase* m) { m->SetPosition(chart.At(200, 40)); }},
        {"a boundary mark moves",
         [&] { boundaryMarks.clear(); BoundaryThrough({{60, 60}, {200, 100}, {120, 250}}, &boundaryMarks); return boundaryMarks[1]; },
         [&](CNavMarkBase* m) { m->SetPosition(chart.At(330, 40)); }},
        {"a range/bearing end moves", [&] { LineBetween({80, 220}, {250, 90}, ends); return ends[1]; },
         [&](CNavMarkBase* m) { m->SetPosition(chart.At(350, 250)); }},
        {"a circle moves", [&] { auto* c = g_pNavObjects->CreateNavObject<CNavBoundaryCircle>(); c->InitNew(chart.At(150, 150)); return c; },
         [&](CNavMarkBase* m) { m->SetPosition(chart.At(220, 120)); }},
        {"a circle grows", [&] { auto* c = g_pNavObjects->CreateNavObject<CNavBoundaryCircle>(); c->InitNew(chart.At(150, 150)); return c; },
         [&](CNavMarkBase* m) { static_cast<CNavBoundaryCircle*>(m)->m_radius = 9.0; m->UpdateViewDataAll(); }},
        {"a man-overboard mark moves", [&] { auto* o = g_pNavObjects->CreateNavObject<CNavMOB>(); o->InitNew(chart.At(150, 150)); return o; },
         [&](CNavMarkBase* m) { m->SetPosition(chart.At(180, 90)); }},
        {"an annotation is renamed", [&] { auto* a = g_pNavObjects->CreateNavObject<CNavDataMarkAnnotation>(); a->m_name = "Here"; a->InitNew(chart.At(150, 150)); return a; },
         [&](CNavMarkBase* m) { m->Rename("Somewhere else\nentirely"); m->UpdateViewDataAll(); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DeleteNavObjectManager();
        // The shutdown flag is put back to false after the old manager is gone and before the new
        // one exists, so that the new case's hints are sent.
        SetHintBroadcastShutdown(false);
        chart = TestChartView();
        CreateNavObjectManager();
        // The view number belongs to one manager, so it is taken anew for each case.
        view = g_pNavObjects->RegisterView(&chart);
        CNavMarkBase* object = c.build();
        // The view data is brought up to date before the first picture, so that the difference
        // below comes from the change alone.
        g_pNavObjects->UpdateAllForView(view);
        const QImage before = Render(view, Background());
        c.change(object);
        const QImage after = Render(view, Background());
        // Without this check a change that draws nothing would pass, since no changed pixel can
        // lie outside any rectangle.
        ASSERT_NE(DiffBounds(before, after), pf::Rect{}) << "the change shows";
        // The rectangle is asked for after the change and must hold both the place the object left
        // and the place it went to, as the two pictures differ in both.
        EXPECT_TRUE(DiffInside(before, after, Invalidated(*object, view)));
    }
}

// --- circles ------------------------------------------------------------------------

TEST_F(NavMarkTest, ACircleNearTheSouthPoleTakesItsRimPointNorth)
{
    // The centre lies 0.001 degrees from the pole and the radius is about 0.0083 degrees. A rim
    // point to the south would have a latitude below -90, so the radius in pixels has to be
    // measured to the north.
    TestChartView polar(1000.0, -89.9, 20.0);
    const int v = g_pNavObjects->RegisterView(&polar);
    auto* c = g_pNavObjects->CreateNavObject<CNavBoundaryCircle>();
    c->InitNew(LatLon(-89.999, 20.0));
    const double rimPx = 0.926 * CNavBoundaryCircle::kDegreesPerKm * 1000.0; // 8.33 px
    const int r = int(std::lround(rimPx));
    const CNavCircleViewData* d = c->CircleViewData(v);
    EXPECT_EQ(c->RimRadiusPixels(v), r);
    const pf::Point p = d->m_point;
    // With r = 8 the ellipse box is 15 pixels wide, from p - 7 up to but not including p + 8.
    EXPECT_EQ(d->m_ellipseBox, (pf::Rect{p.x - r + 1, p.y - r + 1, p.x + r, p.y + r}));
    pf::Rect extent{p.x - 8, p.y - 8, p.x + 8, p.y + 8};
    extent.UnionRect(extent, d->m_nameRect);
    // The extent takes one pixel more on each side than the ellipse box, from p - 8 to p + 9, to
    // leave room for the pen. It also holds the symbol's square and the name.
    extent.UnionRect(extent, pf::Rect{p.x - r, p.y - r, p.x + r + 1, p.y + r + 1});
    EXPECT_EQ(d->m_extent, extent);
}

// A radius of 20300 pixels is some fifty times the width of the view. The test looks at each pixel
// of the view, so that a rim drawn in the wrong place or flattened shows up.
TEST_F(NavMarkTest, ACircleFarLargerThanTheViewIsDrawnWhereItsRimLies)
{
    auto* c = g_pNavObjects->CreateNavObject<CNavBoundaryCircle>();
    // The labels are switched off, so that the pixels found below belong to the rim.
    c->m_labelFlags = 0;
    // Centre far to the left, rim through x = 300 on the row of the centre: 20300 pixels.
    const double radiusPx = 20300.0;
    // Turns the wanted pixels back into kilometres, by the inverse of the conversion that gives
    // the rim radius.
    c->m_radius = radiusPx / (chart.PixelsPerDegree() * CNavBoundaryCircle::kDegreesPerKm);
    c->InitNew(chart.At(-20000, 150));
    ASSERT_EQ(c->RimRadiusPixels(view), 20300);
    const QImage base(400, 300, QImage::Format_RGB32);
    QImage white = base;
    white.fill(Qt::white);
    const QImage img = Render(view, white);
    int drawn = 0;
    for (int y = 0; y < 300; ++y)
        for (int x = 0; x < 400; ++x)
            if (img.pixel(x, y) != qRgb(255, 255, 255)) {
                ++drawn;
                // The centre is at x = -20000, y = 150 in view pixels, so this is the pixel's
                // distance from the centre. It may differ from the radius by 3 pixels, which
                // leaves room for the pen's width and rounding.
                const double d = std::hypot(x + 20000.0, y - 150.0);
                EXPECT_LE(std::abs(d - (radiusPx - 0.5)), 3.0) << x << "," << y;
            }
    // At this radius the rim is almost a vertical line: it moves by about half a pixel between the
    // middle row and the top. Each of the 300 rows should therefore show it, on average with more
    // than two pixels.
    EXPECT_GT(drawn, 300 * 2) << "the rim crosses the whole view";
    // The repaint rectangle is clamped for the window system only.
    EXPECT_EQ(Invalidated(*c, view).left, -4000);
}

// --- owners and lifetimes -----------------------------------------------------------

TEST_F(NavMarkTest, OwnersDecideWhoLivesAndEveryObjectDiesOnce)
{
    // run builds the objects and deletes one of them; deaths and alive then say what went with it
    // and what stayed.
    struct Case {
        const char* name;
        std::function<void()> run;
        std::vector<std::string> deaths; // sorted
        std::vector<std::string> alive;  // sorted names of the objects left
    };
    // m_userNamed keeps the route from renumbering the mark, so the name given here still
    // identifies it in the lists of the dead and the living.
    auto mark = [&](const std::string& name, bool keep = false) {
        auto* m = Make<RecMark>(name);
        m->SetPositionQuiet(chart.At(100 + int(name.size()) * 20, 100));
        m->m_userNamed = true;
        m->m_keep = keep;
        return m;
    };
    auto route = [&](const std::string& name, std::vector<CNavMark*> marks) {
        auto* r = Make<RecRoute>(name);
        for (CNavMark* m : marks) {
            m->AddOwnerRef(r);
            r->InsertMark(m);
        }
        return r;
    };
    // Deleting an owner takes its marks unless they are kept or have another owner. An owner also
    // goes when a deletion leaves it one mark: with a route of a and b, deleting a ends the route,
    // which takes b along, unless b is kept. With three marks the route stays.
    const Case cases[] = {
        {"deleting a route takes its marks that are not kept",
         [&] { auto* r = route("r", {mark("a"), mark("b", true), mark("c")}); delete r; },
         {"a", "c", "r"}, {"b"}},
        {"a mark in two routes survives the loss of one",
         [&] { auto* s = mark("shared"); route("r1", {mark("a"), s}); auto* r2 = route("r2", {s, mark("b")}); delete r2; },
         {"b", "r2"}, {"a", "r1", "shared"}},
        {"a route deleting itself as its second-last mark goes",
         [&] { auto* a = mark("a"); route("r", {a, mark("b")}); delete a; },
         {"a", "b", "r"}, {}},
        {"a kept mark outlives the route that its partner's deletion ends",
         [&] { auto* a = mark("a"); route("r", {a, mark("b", true)}); delete a; },
         {"a", "r"}, {"b"}},
        {"a mark twice in one route",
         [&] { auto* a = mark("a"); auto* r = route("r", {a, mark("b"), mark("cc")}); a->AddOwnerRef(r); r->InsertMark(a); delete r; },
         {"a", "b", "cc", "r"}, {}},
        {"deleting the middle of three marks keeps the route",
         [&] { auto* b = mark("b"); route("r", {mark("a"), b, mark("cc")}); delete b; },
         {"b"}, {"a", "cc", "r"}},
        {"deleting one end of a range/bearing line takes the line and the other end",
         [&] {
             auto* line = Make<RecRangeBearing>("line");
             RecRangeBearingMark* e[2] = {Make<RecRangeBearingMark>("e1"), Make<RecRangeBearingMark>("e2")};
             for (auto* x : e) { line->InsertMark(x); x->AddOwnerRef(line); }
             delete e[0];
         },
         {"e1", "e2", "line"}, {}},
        {"deleting a boundary mark of two ends the boundary",
         [&] {
             auto* b = Make<RecBoundary>("boundary");
             RecBoundaryMark* v[2] = {Make<RecBoundaryMark>("v1"), Make<RecBoundaryMark>("v2")};
             // The mark is made without InitNew, so its link to the boundary is set by hand before
             // the insertion.
             for (auto* x : v) { x->m_boundary = b->SelfRef(); b->InsertMark(x); }
             delete v[1];
         },
         {"boundary", "v1", "v2"}, {}},
        {"deleting a boundary of three takes its marks",
         [&] {
             auto* b = Make<RecBoundary>("boundary");
             for (const char* n : {"v1", "v2", "v3"}) { auto* x = Make<RecBoundaryMark>(n); x->m_boundary = b->SelfRef(); b->InsertMark(x); }
             delete b;
         },
         {"boundary", "v1", "v2", "v3"}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Events().clear();
        c.run();
        auto deaths = EventNames("death");
        // Sorted because the order of deaths is not part of the rule. Repeated names are left in,
        // so an object that dies twice makes the comparison fail.
        std::sort(deaths.begin(), deaths.end());
        EXPECT_EQ(deaths, c.deaths);
        std::vector<std::string> alive;
        for (CNavObject* o : g_pNavObjects->Objects())
            alive.push_back(o->m_name);
        std::sort(alive.begin(), alive.end());
        EXPECT_EQ(alive, c.alive);
        // The count and the front are read again for each deletion, because one deletion can
        // remove several objects and an iterator would not survive that.
        while (g_pNavObjects->ObjectCount() > 0)
            delete g_pNavObjects->Objects().front(); // what is left, oldest first (it may take others along)
        ASSERT_EQ(g_pNavObjects->ObjectCount(), 0u);
    }
}

// Deleting an object has to remove its entries from the hint queue even while that queue is being
// worked through; otherwise a later entry would hand a dangling pointer to the receivers.
TEST_F(NavMarkTest, AMarkDeletedWhileTheQueueDrainsLeavesNoEntryBehind)
{
    CNavMark* a = Standalone(100, 100, "a");
    CNavMark* b = Standalone(150, 100, "b");
    recorder.hints.clear();
    // The first queued hint's receiver deletes the mark that later entries name.
    PostUpdateHint(HINT_OBJECT_APPEARANCE_CHANGED, static_cast<CNavObject*>(b));
    PostUpdateHint(HINT_OBJECT_APPEARANCE_CHANGED, static_cast<CNavObject*>(a));
    PostUpdateHint(HINT_DEACTIVATE_REQUEST, static_cast<CNavObject*>(a));
    PostUpdateHint(HINT_OBJECT_MOVED, static_cast<CNavObject*>(a));
    bool deleted = false;
    struct Deleter : IUpdateHintReceiver {
        std::function<void(int, void*)> f;
        void OnUpdateHint(const IUpdateHintReceiver*, int hint, void* object) override { f(hint, object); }
    } deleter;
    deleter.f = [&](int, void* object) {
        // Acts on the hint for b, which is first in the queue, so all three entries for a are
        // still waiting when a is deleted. The flag keeps the deletion to a single time.
        if (!deleted && object == static_cast<CNavObject*>(b)) {
            deleted = true;
            delete a;
        }
    };
    HintReceivers receivers;
    receivers.propertySheetFrame = &deleter;
    receivers.console = &recorder;
    SetHintReceivers(receivers);
    ProcessPendingHints();
    EXPECT_TRUE(deleted);
    // Exactly one hint reaches the recorder: the one for b. None of the three queued for a is
    // delivered.
    EXPECT_EQ(recorder.hints, (std::vector<Hint>{{HINT_OBJECT_APPEARANCE_CHANGED, static_cast<CNavObject*>(b)}}));
}

// --- activation for the boat ---------------------------------------------------------

TEST_F(NavMarkTest, TheArrivalWatchRunsExactlyWhileAMarkIsActive)
{
    // The steps a case is made of. QueueDeactivateA posts the request without delivering it, and
    // Drain delivers what is waiting, so a case can put other steps in between.
    enum Op { ActivateA, ActivateB, DeactivateA, DeactivateB, DeleteA, QueueDeactivateA, Drain, ActivateMob };
    struct Case {
        const char* name;
        std::vector<Op> ops;
        const char* active; // "a", "b", "mob" or ""
        int activatedA, deactivatedA, activatedB, deactivatedB;
    };
    // The counts show that a step without effect sends no hint. In the case of the late request
    // after the user's deactivation, a is deactivated directly, and the queued request then finds
    // it inactive: one activation and one deactivation, not two.
    const Case cases[] = {
        {"activate", {ActivateA}, "a", 1, 0, 0, 0},
        {"activate then deactivate", {ActivateA, DeactivateA}, "", 1, 1, 0, 0},
        {"deactivate a mark that is not active", {DeactivateA}, "", 0, 0, 0, 0},
        {"another mark's deactivation leaves the active one", {ActivateA, DeactivateB}, "a", 1, 0, 0, 0},
        {"activate another", {ActivateA, ActivateB}, "b", 1, 1, 1, 0},
        {"activate the active mark again", {ActivateA, ActivateA}, "a", 1, 0, 0, 0},
        {"delete the active mark", {ActivateA, DeleteA}, "", 1, 1, 0, 0},
        {"delete a mark that is not active", {ActivateB, DeleteA}, "b", 0, 0, 1, 0},
        {"a late request after the user's deactivation", {ActivateA, QueueDeactivateA, DeactivateA, Drain}, "", 1, 1, 0, 0},
        {"a late request after another mark became active", {ActivateA, QueueDeactivateA, ActivateB, Drain}, "b", 1, 1, 1, 0},
        {"a request that arrives in time", {ActivateA, QueueDeactivateA, Drain}, "", 1, 1, 0, 0},
        {"a man-overboard mark takes over", {ActivateA, ActivateMob}, "mob", 1, 1, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DeleteNavObjectManager();
        SetHintBroadcastShutdown(false);
        CreateNavObjectManager();
        view = g_pNavObjects->RegisterView(&chart);
        recorder.hints.clear();
        StubBoat* boat = MakeBoat(50, 250);
        CNavMark* a = Standalone(100, 100, "a");
        CNavMark* b = Standalone(200, 100, "b");
        auto* mob = g_pNavObjects->CreateNavObject<CNavMOB>();
        mob->InitNew(chart.At(300, 100));
        // Taken while a is alive. After DeleteA it serves as a key for counting hints and is not
        // followed.
        void* const aKey = static_cast<CNavObject*>(a);
        bool aAlive = true;
        for (Op op : c.ops) {
            switch (op) {
            case ActivateA: a->Activate(boat); break;
            case ActivateB: b->Activate(boat); break;
            case DeactivateA: a->Deactivate(boat); break;
            case DeactivateB: b->Deactivate(boat); break;
            case DeleteA: delete a; aAlive = false; break;
            case QueueDeactivateA: PostUpdateHint(HINT_DEACTIVATE_REQUEST, aKey); break;
            case Drain: ProcessPendingHints(); break;
            case ActivateMob: mob->Activate(boat); break;
            }
        }
        const std::string active = c.active;
        CNavMarkBase* expected = active == "a" ? static_cast<CNavMarkBase*>(a)
                                 : active == "b" ? static_cast<CNavMarkBase*>(b)
                                 : active == "mob" ? static_cast<CNavMarkBase*>(mob) : nullptr;
        EXPECT_EQ(boat->activeMark, expected);
        EXPECT_EQ(boat->watchRunning, expected != nullptr);
        std::vector<CNavMarkBase*> all{b, mob};
        // A deleted mark cannot be looked at, so a joins the list only if it survived the steps.
        if (aAlive)
            all.push_back(a);
        for (CNavMarkBase* m : all) {
            const bool isActive = m == expected;
            // The active mark is drawn inverted and linked to the boat, while the others have the
            // normal mode and no link. This also catches a mark that lost its active state but
            // kept one of the two.
            EXPECT_EQ(m->m_symbolRop.load(), isActive ? pf::Rop::SrcInvert : pf::Rop::SrcAnd) << m->m_name;
            EXPECT_EQ(m->LinkedBoat(), isActive ? static_cast<INavVesselLink*>(boat) : nullptr) << m->m_name;
        }
        EXPECT_EQ(recorder.Count(HINT_OBJECT_ACTIVATED, aKey), c.activatedA);
        EXPECT_EQ(recorder.Count(HINT_OBJECT_DEACTIVATED, aKey), c.deactivatedA);
        EXPECT_EQ(recorder.Count(HINT_OBJECT_ACTIVATED, static_cast<CNavObject*>(b)), c.activatedB);
        EXPECT_EQ(recorder.Count(HINT_OBJECT_DEACTIVATED, static_cast<CNavObject*>(b)), c.deactivatedB);
        // Activation and deactivation leave nothing waiting in the queue, also in the cases
        // without a Drain step.
        EXPECT_EQ(PendingHintCount(), 0);
    }
}

// The leg starts at the previous mark of the route if there is one, and at the boat's position for
// the first mark, a mark off the route or a man-overboard mark.
TEST_F(NavMarkTest, ActivationChoosesWhereTheLegStarts)
{
    StubBoat* boat = MakeBoat(50, 250);
    std::vector<CNavMark*> marks;
    CNavRoute* route = RouteThrough({{100, 100}, {200, 100}, {300, 100}}, &marks);
    route->Activate(boat, 0);
    EXPECT_EQ(boat->activeMark, marks[0]);
    EXPECT_EQ(boat->legStart, boat->GetPosition()) << "the first mark: from the boat";
    EXPECT_TRUE(boat->watchRunning);
    // Activated through the mark itself and not the route: the route stays the active one, and the
    // leg starts at the mark before this one although the boat was heading for the first.
    marks[2]->Activate(boat);
    EXPECT_EQ(boat->activeRoute, route);
    EXPECT_EQ(boat->legStart, marks[1]->GetPosition()) << "the previous route mark";
    EXPECT_EQ(marks[1]->m_symbolRop.load(), pf::Rop::SrcAnd);
    // A mark off the route ends the route.
    recorder.hints.clear();
    CNavMark* off = Standalone(150, 200, "off");
    off->Activate(boat);
    EXPECT_EQ(boat->activeRoute, nullptr);
    EXPECT_FALSE(route->IsActive());
    EXPECT_EQ(boat->legStart, boat->GetPosition());
    // The order matters: the old mark is let go first, then its route, and only then is the new
    // mark announced, so a receiver does not see two active targets at once.
    EXPECT_EQ(recorder.Of({HINT_OBJECT_ACTIVATED, HINT_OBJECT_DEACTIVATED}),
              (std::vector<Hint>{{HINT_OBJECT_DEACTIVATED, static_cast<CNavObject*>(marks[2])},
                                 {HINT_OBJECT_DEACTIVATED, static_cast<CNavObject*>(route)},
                                 {HINT_OBJECT_ACTIVATED, static_cast<CNavObject*>(off)}}));
    // A man-overboard mark ends the route as well and starts from the boat.
    route->Activate(boat, 1);
    // The boat moves after the route was activated, so a start position remembered from before
    // would not match the one checked below.
    boat->SetPositionQuiet(chart.At(60, 240));
    auto* mob = g_pNavObjects->CreateNavObject<CNavMOB>();
    mob->InitNew(chart.At(70, 230));
    mob->Activate(boat);
    EXPECT_EQ(boat->activeMark, mob);
    EXPECT_EQ(boat->activeRoute, nullptr);
    EXPECT_EQ(boat->legStart, boat->GetPosition());
    EXPECT_FALSE(mob->m_arrived.load());
    // Deleting it leaves the watch paused and the boat without target.
    delete mob;
    EXPECT_EQ(boat->activeMark, nullptr);
    EXPECT_FALSE(boat->watchRunning);
}

// Checks the inverted symbol by its pixels and the line to the boat by the extent alone, as the
// rendered picture differs only in the symbol's square.
TEST_F(NavMarkTest, TheActiveMarkDrawsInvertedAndItsExtentCoversTheBoat)
{
    StubBoat* boat = MakeBoat(300, 220);
    CNavMark* m = Standalone(100, 100, "x");
    // Without labels the symbol is the only part of the mark in the picture, so the difference is
    // exactly its square, 100 - 8 = 92 to 100 + 8 = 108.
    m->m_labelFlags = 0;
    m->UpdateViewDataAll();
    const QImage plain = Render(view, Background());
    m->Activate(boat);
    // The extent has to be recomputed once the boat is linked, so that it reaches from the mark to
    // the boat.
    m->UpdateViewDataAll();
    const QImage blink = Render(view, Background());
    // Outside the symbol's shape the square is inverted; its whole square changed.
    EXPECT_EQ(DiffBounds(plain, blink), (pf::Rect{92, 92, 108, 108}));
    // The corner lies in the square but outside the symbol's shape, so it is the background
    // inverted. The mask leaves out the alpha byte, which is not part of the colour.
    EXPECT_EQ(blink.pixel(92, 92) & 0xFFFFFF, ~plain.pixel(92, 92) & 0xFFFFFF);
    const pf::Rect extent = m->ViewData(view)->m_extent;
    EXPECT_TRUE(extent.PtInRect({300, 220})) << "the line to the boat is repainted with the mark";
}

} // namespace
