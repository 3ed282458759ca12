// A scroll step moves the finished frame and draws only what it exposes: the frame it
// leaves is, byte for byte, the one a full repaint of the same view draws, on every chart
// the program opens, at zoom 1 and 4, in the eight directions, for steps of one pixel, the
// keyboard's step and just under the window, with every kind of object in view (labels
// across the strips' edges, legs and tracks running out of the window), in day and night
// colours; and a change made while scrolling is drawn where it belongs.
#include "tests/app/ChartViewFixture.h"

#include "model/core/Geodesy.h"
#include "model/core/NavClock.h"
#include "model/core/UpdateHints.h"
#include "model/objects/NavBoundary.h"
#include "model/objects/NavBoundaryCircle.h"
#include "model/objects/NavBoundaryMark.h"
#include "model/objects/NavDataMarkAnnotation.h"
#include "model/objects/NavMark.h"
#include "model/objects/NavObjectManager.h"
#include "model/objects/NavRangeBearing.h"
#include "model/objects/NavRangeBearingMark.h"
#include "model/objects/NavRoute.h"
#include "model/objects/NavTrack.h"
#include "model/vessel/NavBoat.h"
#include "model/vessel/NavVesselBase.h"
#include "platform/core/Text.h"
#include "tests/support/TestEnv.h"

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

namespace helmora::test {
namespace {

constexpr int kWidth = 480, kHeight = 360;

// Every kind of object, placed in view pixels of the view as it stands: a lattice of
// named marks (some with descriptions) over and just beyond the window, so that labels
// cross the edges of every strip; a route with leg labels and a boundary whose legs run
// far out of the window; circles, one crossing the window's edge; a range/bearing line;
// an annotation; the boat with its predictor and a live track leaving the window; and
// one of the marks selected.
struct Scene {
    CNavMark* moved = nullptr;
    CNavMark* renamed = nullptr;
};

Scene Populate(CCorvexView& view)
{
    CChartBase& chart = *view.Chart();
    const auto at = [&](int x, int y) { return chart.PointToLatLon({x, y}); };
    Scene scene;
    int n = 0;
    std::vector<CNavMark*> marks;
    for (int y = -25; y < kHeight + 40; y += 47)
        for (int x = -35; x < kWidth + 50; x += 73) {
            auto* mark = g_pNavObjects->CreateNavObject<CNavMark>();
            mark->InitNew(CNavObjRef(), at(x + (y / 47) % 3 * 9, y), true);
            mark->Rename("Mark " + std::to_string(++n));
            if (n % 4 == 0) {
                mark->m_description = "description " + std::to_string(n);
                mark->m_labelFlags |= CNavMarkBase::kShowDescription;
            }
            marks.push_back(mark);
        }
    scene.moved = marks[7];
    scene.renamed = marks[12];

    auto* route = g_pNavObjects->CreateNavObject<CNavRoute>();
    route->m_showLegLabels = true;
    for (const pf::Point p : {pf::Point{-900, 130}, pf::Point{150, 90}, pf::Point{330, 250}, pf::Point{2600, 1700}}) {
        auto* mark = g_pNavObjects->CreateNavObject<CNavMark>();
        mark->InitNew(route->SelfRef(), at(p.x, p.y), false);
        route->InsertMark(mark);
    }
    auto* boundary = g_pNavObjects->CreateNavObject<CNavBoundary>();
    boundary->m_showLegLabels = true;
    for (const pf::Point p : {pf::Point{60, -700}, pf::Point{420, 300}, pf::Point{-300, 5000}}) {
        auto* mark = g_pNavObjects->CreateNavObject<CNavBoundaryMark>();
        mark->InitNew(CNavObjRef(boundary), at(p.x, p.y));
        boundary->InsertMark(mark);
    }
    auto* line = g_pNavObjects->CreateNavObject<CNavRangeBearing>();
    for (const pf::Point p : {pf::Point{200, 20}, pf::Point{kWidth + 350, 170}}) {
        auto* mark = g_pNavObjects->CreateNavObject<CNavRangeBearingMark>();
        mark->InitNew(at(p.x, p.y));
        line->InsertMark(mark);
        mark->AddOwnerRef(line);
    }
    auto* note = g_pNavObjects->CreateNavObject<CNavDataMarkAnnotation>();
    note->Rename("Annotation");
    note->InitNew(at(40, 320));
    for (const auto& [centre, rim] : {std::pair{pf::Point{250, 180}, pf::Point{275, 180}},
                                      std::pair{pf::Point{kWidth - 20, 60}, pf::Point{kWidth + 110, 60}}}) {
        auto* circle = g_pNavObjects->CreateNavObject<CNavBoundaryCircle>();
        circle->InitNew(at(centre.x, centre.y));
        circle->m_radius = ComputeRangeBearing(circle->GetPosition(), at(rim.x, rim.y)).distanceKm;
        circle->UpdateViewDataAll();
    }

    auto* boat = dynamic_cast<CNavBoat*>(CreateOrFindBoat());
    boat->SetPositionQuiet(at(kWidth / 2 + 13, kHeight / 2 - 7));
    boat->SetItemState(NavItem::Sog, NAV_DATA_SIMULATED);
    boat->SetItemValue(NavItem::Sog, 6.0);
    boat->SetItemState(NavItem::Cog, NAV_DATA_SIMULATED);
    boat->SetItemValue(NavItem::Cog, 50.0);
    boat->SetPredictorTime(600000);
    boat->StartStopTrack(true);
    if (CNavTrack* track = boat->LiveTrack()) {
        std::vector<TrackPoint> points;
        for (int i = 0; i < 300; ++i) {
            TrackPoint p;
            p.position = at(-150 + i * 3, 40 + (i * 7) % 290);
            p.stamp = NavNow();
            points.push_back(p);
        }
        track->RestorePoints(std::move(points), 0.0);
    }
    view.m_selection = marks[9];
    g_pNavObjects->UpdateAllForView(view.ViewIndex());
    return scene;
}

std::int64_t Area(const QRegion& region)
{
    std::int64_t area = 0;
    for (const QRect& r : region)
        area += std::int64_t(r.width()) * r.height();
    return area;
}

// The frame the last paint left, against a full repaint of the view as it stands now.
std::string AgainstFullRepaint(CCorvexView& view)
{
    const QImage partial = view.BackBuffer().copy();
    view.InvalidateObjectRect(nullptr);
    view.UpdateWindowNow();
    return ChartViewTest::FirstDifference(partial, view.BackBuffer());
}

struct Step {
    std::string name;
    int x, y; // the chart's movement in the window is the opposite: east shows what lies east
};

// The window's pixels scrolled by one step, through the path the program takes for it:
// one direction alone, or both at once (centring a point off the middle).
void Scroll(CCorvexView& view, const Step& s)
{
    if (s.x && s.y)
        view.ScrollPointToCenter({view.m_center.x + s.x, view.m_center.y + s.y});
    else if (s.x > 0)
        view.ScrollEastBy(s.x, true);
    else if (s.x < 0)
        view.ScrollWestBy(-s.x, true);
    else if (s.y > 0)
        view.ScrollSouthBy(s.y, true);
    else
        view.ScrollNorthBy(-s.y, true);
}

// Every direction for each step size; the steps return the view to about where it began.
std::vector<Step> Steps(const CCorvexView& view)
{
    struct Size {
        const char* name;
        int x, y;
    };
    const Size sizes[] = {{"1 px", 1, 1},
                          {"the keyboard's step", view.m_scrollStep.cx, view.m_scrollStep.cy},
                          {"just under the window", kWidth - 1, kHeight - 1}};
    struct Direction {
        const char* name;
        int x, y;
    };
    const Direction directions[] = {{"east", 1, 0},  {"west", -1, 0},      {"south", 0, 1},     {"north", 0, -1},
                                    {"south-east", 1, 1}, {"north-west", -1, -1}, {"north-east", 1, -1},
                                    {"south-west", -1, 1}};
    std::vector<Step> steps;
    for (const Size& size : sizes)
        for (const Direction& d : directions)
            steps.push_back({std::string(d.name) + " by " + size.name, d.x * size.x, d.y * size.y});
    return steps;
}

// What a scroll step draws afresh: the strips it exposed; the whole window on the plotting
// grid, which draws its whole image afresh (its labels stay along the window's edges); on a
// grid-mode chart the strips and the margins it drew afresh, when any are in view.
enum class Drawn { Strips, Window, Either };

void ExpectScrollsDrawnAsFullRepaints(CCorvexView& view, Drawn drawn)
{
    CChartBase& chart = *view.Chart();
    for (const Step& s : Steps(view)) {
        SCOPED_TRACE(s.name);
        const pf::Point before = chart.OriginPixel();
        Scroll(view, s);
        // What moved in the window (a framed chart stops at its edge): only the strips it
        // exposed were drawn.
        const int zoom = std::max(chart.Zoom(), 1);
        const std::int64_t dx = std::abs(chart.OriginPixel().x - before.x) / zoom;
        const std::int64_t dy = std::abs(chart.OriginPixel().y - before.y) / zoom;
        const std::int64_t strips = dx * kHeight + dy * kWidth - dx * dy, window = std::int64_t(kWidth) * kHeight;
        const std::int64_t area = Area(view.LastDrawn());
        if (drawn == Drawn::Strips && (dx || dy)) {
            EXPECT_EQ(area, strips);
        } else if (drawn == Drawn::Window) {
            EXPECT_EQ(area, window);
        } else if (dx || dy) {
            EXPECT_GE(area, strips);
            EXPECT_LE(area, window);
        }
        EXPECT_EQ(AgainstFullRepaint(view), "");
    }
}

struct ChartCase {
    const char* file; // under charts/ of the fixtures; null: the plotting grid
    std::int32_t mode;
    bool night;
};

Drawn DrawnBy(const ChartCase& c)
{
    return !c.file ? Drawn::Window : c.mode == CHART_MODE_FRAME ? Drawn::Strips : Drawn::Either;
}

class ChartViewScrollPaint : public ChartViewTest {
public:
    void Run(const ChartCase& c, int zoom)
    {
        SCOPED_TRACE(std::string(c.file ? c.file : "plotting grid") + " at zoom " + std::to_string(zoom) +
                     (c.night ? ", night colours" : ""));
        theApp.m_openDocuments.CloseAll();
        Pump();
        CCorvexView* view =
            c.file ? Open(InstallInPlace(*FixturesDir() / "charts" / c.file), c.mode) : Open(GridRecord());
        ASSERT_TRUE(view);
        SetClientSize(*view, kWidth, kHeight);
        if (zoom != 1) {
            ASSERT_TRUE(view->ApplyZoom(zoom, view->m_center));
        }
        Populate(*view);
        if (c.night != (g_bNightColors == 1))
            m_frame->OnToggleNightColors();
        (void)Shown(*view);
        ExpectScrollsDrawnAsFullRepaints(*view, DrawnBy(c));
        if (g_bNightColors == 1)
            m_frame->OnToggleNightColors();
        if (c.file)
            m_manager->RemoveChart(view->Chart()->Record());
    }
};

TEST_F(ChartViewScrollPaint, EveryStepDrawsTheFrameAFullRepaintDraws)
{
    for (const bool night : {false, true})
        for (const int zoom : {1, 4})
            Run({nullptr, CHART_MODE_GRID, night}, zoom);
    HELMORA_REQUIRE_FIXTURES(fixtures);
    // Every chart of the fixtures the program opens (14988_2 is Lambert conformal conic,
    // which it does not; 12205.BSB names the panels that are here as KAP files).
    const ChartCase charts[] = {
        {"noaa/11361_2.KAP", CHART_MODE_GRID, false},  {"noaa/11361_3.KAP", CHART_MODE_GRID, false},
        {"noaa/11370_3.KAP", CHART_MODE_FRAME, false}, {"noaa/12205_7.KAP", CHART_MODE_GRID, false},
        {"noaa/12205_8.KAP", CHART_MODE_FRAME, false}, {"noaa/12205_11.KAP", CHART_MODE_GRID, false},
        {"noaa/12205_12.KAP", CHART_MODE_GRID, false}, {"noaa/14926_31.KAP", CHART_MODE_FRAME, false},
        {"noaa/SanDiego_2.KAP", CHART_MODE_GRID, false}, {"linz/NZ61401.KAP", CHART_MODE_GRID, false},
        {"noaa/11361_2.KAP", CHART_MODE_GRID, true},   {"noaa/14926_31.KAP", CHART_MODE_FRAME, true},
    };
    for (const ChartCase& c : charts)
        for (const int zoom : {1, 4})
            Run(c, zoom);
}

TEST_F(ChartViewScrollPaint, ChangesWhileScrollingAreDrawnWhereTheyBelong)
{
    // A framed chart: its scrolls draw only the strips they expose.
    HELMORA_REQUIRE_FIXTURES(fixtures);
    struct Case {
        const char* name;
        std::function<void(CCorvexView&, Scene&)> act;
    };
    // The program's changes: the object changed, then the hint that tells the view.
    const auto move = [](CCorvexView& v, CNavMark* mark, pf::Point to) {
        mark->SetPositionQuiet(v.Chart()->PointToLatLon(to));
        v.OnUpdate(nullptr, HINT_OBJECT_MOVED, static_cast<CNavObject*>(mark));
    };
    const Case cases[] = {
        {"a mark moved after a scroll, before its paint",
         [&](CCorvexView& v, Scene& s) {
             v.ScrollEastBy(37, false);
             move(v, s.moved, {130, 140});
         }},
        {"a mark moved, then two scrolls before the paint",
         [&](CCorvexView& v, Scene& s) {
             s.moved->SetPositionQuiet(v.Chart()->PointToLatLon({300, 40}));
             v.InvalidateObject(s.moved);
             v.ScrollSouthBy(21, false);
             v.ScrollWestBy(55, true);
         }},
        {"a mark moved between two scrolls",
         [&](CCorvexView& v, Scene& s) {
             v.ScrollNorthBy(30, false);
             move(v, s.moved, {20, 300});
             v.ScrollEastBy(12, true);
         }},
        {"a mark renamed between two scrolls",
         [](CCorvexView& v, Scene& s) {
             v.ScrollNorthBy(30, false);
             s.renamed->Rename("A much longer name than before");
             s.renamed->UpdateViewDataAll();
             v.OnUpdate(nullptr, HINT_OBJECT_RENAMED, static_cast<CNavObject*>(s.renamed));
             v.ScrollEastBy(12, true);
         }},
        {"the selection changed during a scroll",
         [](CCorvexView& v, Scene& s) {
             v.ScrollWestBy(8, false);
             v.InvalidateObject(v.m_selection.get());
             v.m_selection = s.renamed;
             v.InvalidateObject(s.renamed);
             v.ScrollSouthBy(64, true);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        theApp.m_openDocuments.CloseAll();
        Pump();
        CCorvexView* view = Open(InstallInPlace(fixtures / "charts" / "noaa" / "11370_3.KAP"), CHART_MODE_FRAME);
        ASSERT_TRUE(view);
        SetClientSize(*view, kWidth, kHeight);
        Scene scene = Populate(*view);
        (void)Shown(*view);
        c.act(*view, scene);
        Pump();
        EXPECT_LT(Area(view->LastDrawn()), std::int64_t(kWidth) * kHeight);
        EXPECT_EQ(AgainstFullRepaint(*view), "");
        m_manager->RemoveChart(view->Chart()->Record());
    }
}

TEST_F(ChartViewScrollPaint, ARubberBandOrAWholeWindowStepDrawsTheWholeWindow)
{
    CCorvexView* view = Open(GridRecord());
    ASSERT_TRUE(view);
    SetClientSize(*view, kWidth, kHeight);
    Scene scene = Populate(*view);
    (void)Shown(*view);
    const std::int64_t whole = std::int64_t(kWidth) * kHeight;

    // Steps of the window's size and more expose all of it.
    for (const int n : {kWidth, kWidth + 200}) {
        view->ScrollEastBy(n, true);
        EXPECT_EQ(Area(view->LastDrawn()), whole) << n;
        EXPECT_EQ(AgainstFullRepaint(*view), "") << n;
    }

    // The rubber band's free end stays under the cursor while the chart moves.
    auto* route = g_pNavObjects->CreateNavObject<CNavRoute>();
    auto* first = g_pNavObjects->CreateNavObject<CNavMark>();
    first->InitNew(route->SelfRef(), view->Chart()->PointToLatLon({100, 100}), false);
    route->InsertMark(first);
    g_pNavObjects->UpdateAllForView(view->ViewIndex());
    view->m_construction = route;
    view->m_rubberBand = true;
    view->m_rubberEnd = {300, 200};
    view->m_rbText = "1.00 nm 090";
    view->m_rbTextLength = int(view->m_rbText.size());
    view->m_rbTextSize = view->m_labelFont.TextExtent(view->m_rbText);
    (void)Shown(*view);
    view->ScrollSouthBy(25, true);
    EXPECT_EQ(Area(view->LastDrawn()), whole);
    EXPECT_EQ(AgainstFullRepaint(*view), "");
    view->m_rubberBand = false;
    view->m_construction = nullptr;

    // Night colours switched between a scroll and its paint.
    view->ScrollWestBy(40, false);
    m_frame->OnToggleNightColors();
    EXPECT_EQ(Area(view->LastDrawn()), whole);
    EXPECT_EQ(AgainstFullRepaint(*view), "");
    m_frame->OnToggleNightColors();
    (void)scene;
}

} // namespace
} // namespace helmora::test
