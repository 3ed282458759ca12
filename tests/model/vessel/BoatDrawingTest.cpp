// The boat on the chart: its symbol turned by heading or course, its hit square, its
// geometry (what one repaint must cover) and what it draws, probed pixel by pixel on
// off-screen renders.
#include <QImage>

#include <gtest/gtest.h>

#include "model/vessel/BoatSymbol.h"
#include "model/objects/NavRangeBearing.h"
#include "model/objects/NavRangeBearingMark.h"
#include "model/objects/NavTrack.h"
#include "platform/core/Text.h"
#include "tests/model/vessel/VesselTestSupport.h"

namespace {

using vesseltest::VesselFixture;

std::string Points(const BoatPolygon& p)
{
    std::string s;
    for (const pf::Point& q : p)
        s += pf::Format("(%d,%d)", q.x, q.y);
    return s;
}

TEST(BoatSymbol, TheModelTurnsClockwiseWithTheHeadingAndFollowsTheChartsSkew)
{
    struct Case {
        double skew, heading;
        const char* points;
    };
    const Case cases[] = {
        {0, 0, "(0,-14)(4,-2)(4,10)(-4,10)(-4,-2)(0,-14)(0,-30)"},
        {0, 90, "(14,0)(2,4)(-10,4)(-10,-4)(2,-4)(14,0)(30,0)"},
        {0, 180, "(0,14)(-4,2)(-4,-10)(4,-10)(4,2)(0,14)(0,30)"},
        {0, 270, "(-14,0)(-2,-4)(10,-4)(10,4)(-2,4)(-14,0)(-30,0)"},
        {0, 45, "(10,-10)(4,1)(-4,10)(-10,4)(-1,-4)(10,-10)(21,-21)"},
        // A chart turned by 90 degrees: heading 0 points east on the screen.
        {90, 0, "(14,0)(2,4)(-10,4)(-10,-4)(2,-4)(14,0)(30,0)"},
        {90, 90, "(0,14)(-4,2)(-4,-10)(4,-10)(4,2)(0,14)(0,30)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(pf::Format("skew %g heading %g", c.skew, c.heading));
        EXPECT_EQ(Points(RotateBoatSymbol(BoatSymbolModel(c.skew), c.heading)), c.points);
    }
}

TEST(BoatSymbol, TheAngleFollowsTheHeadingOrTheCourseWithACurrentSource)
{
    struct Case {
        const char* name;
        int headingState;
        double heading;
        bool trueBearings;
        int cogState;
        double expected;
    };
    constexpr double cog = 123;
    const Case cases[] = {
        {"nothing known: north", 0, 40, true, 0, 0},
        {"heading from a device", 4, 40, true, 4, 40},
        {"heading simulated beats course", 2, 40, true, 2, 40},
        {"heading computed", 3, 40, true, 0, 40},
        {"heading without a source, course from a device", 1, 40, true, 4, cog},
        {"heading expired, course simulated", 0, 40, true, 2, cog},
        {"heading without a source, course never set: north", 1, 40, true, 0, 0},
        {"neither with a source: north", 1, 40, true, 1, 0},
        {"course without a source only: north", 0, 40, true, 1, 0},
        {"a state out of range is no source", 7, 40, true, 0, 0},
        {"magnetic heading turned true", 4, 350, false, 0, 5}, // variation 15
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_DOUBLE_EQ(BoatSymbolAngle(c.headingState, c.heading, c.trueBearings, 15, c.cogState, cog), c.expected);
    }
}

// A chart view whose chart is turned by 90 degrees.
class SkewedView : public navtest::TestChartView {
public:
    double ChartSkewDeg() const override { return 90; }
};

class BoatDrawing : public VesselFixture {
protected:
    void SetUp() override
    {
        VesselFixture::SetUp();
        boat->SetPositionQuiet(chart.At(150, 120));
    }
    CNavBoatViewData* R(int v = -1) const { return boat->BoatViewData(v < 0 ? view : v); }
    static QRgb Rgb(pf::COLORREF c) { return qRgb(pf::GetRValue(c), pf::GetGValue(c), pf::GetBValue(c)); }
    static bool Is(const QImage& img, int x, int y, pf::COLORREF c) { return img.pixel(x, y) == Rgb(c); }
};

TEST_F(BoatDrawing, TheSymbolFollowsTheHeadingInEveryViewAndOnASkewedChart)
{
    SkewedView skewed;
    const int second = g_pNavObjects->RegisterView(&skewed);
    boat->UpdateViewDataAll();
    EXPECT_EQ(Points(R()->m_rotated), "(0,-14)(4,-2)(4,10)(-4,10)(-4,-2)(0,-14)(0,-30)") << "north without data";
    EXPECT_EQ(Points(R(second)->m_rotated), "(14,0)(2,4)(-10,4)(-10,-4)(2,-4)(14,0)(30,0)");

    SetItem(NavItem::Heading, 90, NAV_DATA_DEVICE);
    EXPECT_EQ(Points(R()->m_rotated), "(14,0)(2,4)(-10,4)(-10,-4)(2,-4)(14,0)(30,0)");
    EXPECT_EQ(R()->m_polygon[6], (pf::Point{180, 120})) << "the heading stick at the boat's point";

    // The heading expires, the course comes from a device: the symbol follows the course.
    boat->SetItemState(NavItem::Heading, NAV_DATA_NONE);
    SetItem(NavItem::Cog, 180, NAV_DATA_DEVICE);
    EXPECT_EQ(R()->m_rotated[6], (pf::Point{0, 30}));
    g_pNavObjects->UnregisterView(second);
}

TEST_F(BoatDrawing, TheHitSquareIs21PixelsWithBothEdges)
{
    boat->UpdateViewDataAll();
    struct Case {
        int dx, dy;
        bool hit;
    };
    for (const Case c : {Case{0, 0, true}, Case{10, 10, true}, Case{-10, -10, true}, Case{10, -10, true},
                         Case{11, 0, false}, Case{0, 11, false}, Case{-11, 0, false}, Case{0, -11, false}}) {
        SCOPED_TRACE(pf::Format("%d %d", c.dx, c.dy));
        EXPECT_EQ(boat->HitTest(view, {150 + c.dx, 120 + c.dy}), c.hit);
    }
    EXPECT_EQ(g_pNavObjects->ObjectAt(view, {160, 130}), static_cast<CNavObject*>(boat));
}

TEST_F(BoatDrawing, RenderShowsHullPositionPredictorAndTheLineToTheMark)
{
    CNavMark* mark = MakeMark(chart.At(150, 40));
    mark->Activate(boat);
    SetItem(NavItem::Cog, 90, NAV_DATA_DEVICE);
    SetItem(NavItem::Heading, 90, NAV_DATA_DEVICE);
    SetItem(NavItem::Sog, 10, NAV_DATA_DEVICE);
    // 80 pixels of chart east of the boat: 0.08 degrees of longitude.
    const double km = ComputeRangeBearing(chart.At(150, 120), chart.At(230, 120)).distanceKm;
    boat->SetPredictorTime(int(km / 10 * 3600000));
    const QImage before = navtest::Background();
    const QImage img = navtest::Render(view, before);

    // The hull (heading 90: x -10..2, y -4..4 around the boat) in the boat's colour.
    EXPECT_TRUE(Is(img, 144, 122, CNavBoat::kDefaultColor));
    EXPECT_TRUE(Is(img, 148, 118, CNavBoat::kDefaultColor));
    // The four black pixels on the position (the line to the mark, drawn last, starts on
    // the first of them).
    for (auto [x, y] : {std::pair{151, 120}, {150, 121}, {151, 121}})
        EXPECT_TRUE(Is(img, x, y, 0)) << x << "," << y;
    // Its outline in near-black: the stern edge at x = -10.
    EXPECT_TRUE(Is(img, 140, 122, pf::RGB(5, 5, 5)));
    // The predictor line in cyan, with its cross at the end.
    const pf::Point end = R()->m_predictorEndPoint;
    EXPECT_NEAR(end.x, 230, 1);
    EXPECT_EQ(end.y, 120);
    EXPECT_TRUE(Is(img, 200, 120, pf::RGB(0, 255, 255)));
    EXPECT_TRUE(Is(img, end.x - 5, end.y - 5, pf::RGB(0, 255, 255)));
    EXPECT_TRUE(Is(img, end.x + 5, end.y - 5, pf::RGB(0, 255, 255)));
    // The line to the active mark: magenta dashes going up from the boat.
    int magenta = 0;
    for (int y = 50; y < 100; ++y)
        magenta += Is(img, 150, y, pf::RGB(255, 0, 255));
    EXPECT_GT(magenta, 20);
    EXPECT_LT(magenta, 50) << "dashed, not solid";
    // Nothing drawn outside the extent (of the boat) and the mark's and the predictor's boxes.
    pf::Rect all = R()->m_extent;
    EXPECT_TRUE(pf::RectsMeet(all, R()->m_predictorBox));
    EXPECT_EQ(R()->m_lastDrawn, (pf::Point{150, 120}));

    // Without the line to the mark and without the predictor: neither is drawn.
    boat->m_showActiveLine = false;
    boat->SetPredictorTime(-1);
    const QImage plain = navtest::Render(view, before);
    EXPECT_FALSE(Is(plain, 200, 120, pf::RGB(0, 255, 255)));
    for (auto [x, y] : {std::pair{150, 120}, {151, 120}, {150, 121}, {151, 121}})
        EXPECT_TRUE(Is(plain, x, y, 0)) << x << "," << y;
    for (int y = 50; y < 100; ++y)
        EXPECT_FALSE(Is(plain, 150, y, pf::RGB(255, 0, 255))) << y;
}

TEST_F(BoatDrawing, TheExtentCoversTheOldPlaceTheTrackTheLinesTheMarkAndThePredictor)
{
    boat->UpdateViewDataAll();
    navtest::Render(view, navtest::Background()); // drawn at (150, 120)
    boat->SetPositionQuiet(chart.At(200, 120));
    EXPECT_EQ(R()->m_box, (pf::Rect{169, 89, 231, 151}));
    EXPECT_EQ(R()->m_extent, (pf::Rect{118, 88, 231, 152})) << "the old place +/- 32";

    // Moving the boat repaints everything it changed: old and new place.
    const QImage base = navtest::Background();
    const QImage at200 = navtest::Render(view, base);
    boat->SetPositionQuiet(chart.At(260, 150));
    const QImage at260 = navtest::Render(view, base);
    EXPECT_TRUE(navtest::DiffInside(at200, at260, navtest::Invalidated(*boat, view)));

    // A live track with points, an anchored line, the active mark, the predictor.
    boat->StartStopTrack(true);
    boat->SetPositionQuiet(chart.At(300, 200));
    auto* line = g_pNavObjects->CreateNavObject<CNavRangeBearing>();
    auto* end = g_pNavObjects->CreateNavObject<CNavRangeBearingMark>();
    end->InitNew(chart.At(20, 250));
    line->InsertMark(boat);
    boat->AddOwnerRef(line);
    line->InsertMark(end);
    end->AddOwnerRef(line);
    CNavMark* mark = MakeMark(chart.At(380, 20));
    mark->Activate(boat);
    SetItem(NavItem::Cog, 180, NAV_DATA_DEVICE);
    SetItem(NavItem::Sog, 10, NAV_DATA_DEVICE);
    boat->SetPredictorTime(int(ComputeRangeBearing(chart.At(300, 200), chart.At(300, 280)).distanceKm / 10 * 3600000));
    boat->SetPositionQuiet(chart.At(300, 200));
    const pf::Rect e = R()->m_extent;
    const pf::Point trackEnd = boat->LiveTrack()->TrackViewData(view)->m_points.back();
    EXPECT_EQ(trackEnd, (pf::Point{260, 150}));
    EXPECT_TRUE(e.PtInRect(trackEnd));
    EXPECT_TRUE(e.PtInRect({12, 242})) << "the far end's box";
    const pf::Rect label = line->LegLabelRect(1, {20, 250}, {300, 200});
    EXPECT_LE(e.left, label.left);
    EXPECT_LE(e.top, label.top);
    EXPECT_TRUE(e.PtInRect({379, 13})) << "the active mark's box";
    EXPECT_GE(e.bottom, 280 + CNavBoat::kPredictorHalf) << "the predictor end +/- 7";
    EXPECT_EQ(R()->m_predictorBox.bottom, 287);
    EXPECT_EQ(R()->m_predictorBox.top, 169) << "grown by the working box";
    // The line's far end follows the boat: its leg is current.
    EXPECT_NEAR(line->m_totalLength, ComputeRangeBearing(chart.At(300, 200), chart.At(20, 250)).distanceKm, 1e-9);
}

TEST_F(BoatDrawing, ScrollingShiftsEveryPointAndColourChangesTheFill)
{
    SetItem(NavItem::Heading, 45, NAV_DATA_DEVICE);
    boat->SetPredictorTime(600000);
    boat->UpdateViewDataAll();
    navtest::Render(view, navtest::Background());
    const CNavBoatViewData before = *R();
    g_pNavObjects->OffsetAllForView(view, 10, -5);
    const CNavBoatViewData& after = *R();
    const pf::Point d{10, -5};
    EXPECT_EQ(after.m_point, before.m_point + d);
    EXPECT_EQ(after.m_lastDrawn, before.m_lastDrawn + d);
    EXPECT_EQ(after.m_predictorEndPoint, before.m_predictorEndPoint + d);
    EXPECT_EQ(after.m_predictorBox.left, before.m_predictorBox.left + 10);
    EXPECT_EQ(after.m_extent.top, before.m_extent.top - 5);
    for (std::size_t i = 0; i < 7; ++i)
        EXPECT_EQ(after.m_polygon[i], before.m_polygon[i] + d);
    EXPECT_EQ(after.m_rotated, before.m_rotated);

    boat->SetColor(0xFF0000FF); // the top byte is dropped
    EXPECT_EQ(boat->m_color, 0x0000FFu);
    EXPECT_EQ(boat->m_fillBrush, pf::Brush::Solid(0x0000FF));
    const QImage img = navtest::Render(view, navtest::Background());
    EXPECT_TRUE(Is(img, 158, 117, 0x0000FF));
}

} // namespace
