// Centring, AutoScroll, activation and closing of chart views.
#include "tests/app/ChartViewFixture.h"

#include "charts/manager/ChartFactory.h"
#include "charts/manager/InstalledChart.h"
#include "charts/noaa/NOAAMercatorRasterFrameChart.h"
#include "charts/noaa/NOAAMercatorRasterGridChart.h"
#include "model/core/ErrorReport.h"
#include "model/core/NavClock.h"
#include "model/objects/NavObjectManager.h"
#include "model/vessel/NavBoat.h"
#include "model/vessel/NavVesselBase.h"
#include "platform/core/Text.h"
#include "platform/widgets/ChildFrame.h"
#include "platform/widgets/Document.h"
#include "tests/charts/support/KapWriter.h"
#include "tests/support/TestEnv.h"

#include <QApplication>
#include <QMdiArea>

#include <atomic>
#include <cstdlib>
#include <thread>

namespace helmora::test {
namespace {

// Renders counted: forced image updates and rebuilds (each renders the whole view).
int g_renders = 0;

// Wraps a chart class to count renders and hands each call on to the base, so the image is still
// drawn as usual. An unforced update passes through uncounted.
template <class Base>
class CountingChart : public Base {
public:
    bool UpdateImage(const pf::Rect& rect, bool force) override
    {
        if (force)
            ++g_renders;
        return Base::UpdateImage(rect, force);
    }
    bool RebuildImage(const pf::Rect& rect) override
    {
        ++g_renders;
        return Base::RebuildImage(rect);
    }
};

// Opens views on charts that count their renders, and owns the thread that one test runs beside
// the views.
class ChartViewCentre : public ChartViewTest {
public:
    void SetUp() override
    {
        ChartViewTest::SetUp();
        // Installed after the base SetUp and removed before the base TearDown, so it covers just
        // the charts a test opens.
        SetChartObjectMaker([](ChartClass cls) -> std::unique_ptr<CChartBase> {
            if (cls == ChartClass::NOAAMercatorFrame)
                return std::make_unique<CountingChart<CNOAAMercatorRasterFrameChart>>();
            if (cls == ChartClass::NOAAMercatorGrid)
                return std::make_unique<CountingChart<CNOAAMercatorRasterGridChart>>();
            return nullptr;
        });
    }
    void TearDown() override
    {
        // A test that stops at a failed ASSERT may leave the worker running. It has to end before
        // the base takes down the objects it works on, and destroying a joinable std::thread would
        // end the program.
        stop = true;
        // Not joinable when no worker was started or the test has already joined it.
        if (worker.joinable())
            worker.join();
        SetChartObjectMaker({});
        ChartViewTest::TearDown();
    }
    // A synthetic north-up chart of 600 x 500 pixels.
    CInstalledChart* Synthetic()
    {
        // Written and installed once per test, so a framed and a grid view can be opened on the
        // same chart.
        if (m_synthetic)
            return m_synthetic;
        KapSpec spec = MercatorSpec(600, 500, 4, 5, 3);
        spec.scale = 20000;
        const std::filesystem::path source = TestDir() / "cd";
        std::filesystem::create_directories(source);
        WriteKap(source / "SYNTH.KAP", spec);
        m_synthetic = InstallInPlace(source / "SYNTH.KAP");
        return m_synthetic;
    }
    CNavBoat* MakeBoat(const LatLon& at)
    {
        auto* boat = dynamic_cast<CNavBoat*>(CreateOrFindBoat());
        boat->SetPositionQuiet(at);
        return boat;
    }

    CInstalledChart* m_synthetic = nullptr;
    std::thread worker;
    // Atomic because the test's thread sets it while the worker reads it.
    std::atomic<bool> stop{false};
};

TEST_F(ChartViewCentre, AFramedChartCentredWhereNothingChangesRendersOnceAGridOneNothing)
{
    CCorvexView* framed = Open(Synthetic(), CHART_MODE_FRAME);
    ASSERT_TRUE(framed);
    SetClientSize(*framed, 300, 200);
    const pf::Point origin = framed->Chart()->OriginPixel();
    // Far outside the chart to the north-west: the frame keeps the origin where it is.
    const LatLon farAway = framed->Chart()->PixelToLatLon(-5000, -5000);
    // Zeroed right before the call, so renders from opening and resizing the view don't count.
    g_renders = 0;
    // A framed chart reports true and renders once although its origin stays put; the grid chart
    // below reports false and renders nothing.
    EXPECT_TRUE(framed->CenterOnLatLon(farAway));
    EXPECT_EQ(framed->Chart()->OriginPixel(), origin);
    EXPECT_EQ(g_renders, 1);

    CCorvexView* grid = Open(Synthetic(), CHART_MODE_GRID);
    ASSERT_TRUE(grid);
    // Without the counting class the zero renders expected below would prove nothing.
    ASSERT_NE(dynamic_cast<CountingChart<CNOAAMercatorRasterGridChart>*>(grid->Chart()), nullptr);
    SetClientSize(*grid, 300, 200);
    // The position already at the centre, so centring on it asks for no movement.
    const LatLon middle = grid->Chart()->PointToLatLon(grid->m_center);
    const pf::Point gridOrigin = grid->Chart()->OriginPixel();
    g_renders = 0;
    EXPECT_FALSE(grid->CenterOnLatLon(middle)) << "nothing moved";
    EXPECT_EQ(grid->Chart()->OriginPixel(), gridOrigin);
    EXPECT_EQ(g_renders, 0);
}

TEST_F(ChartViewCentre, CheckAutoScrollFollowsTheBoatOrItsPredictor)
{
    CCorvexView* view = Open(Synthetic(), CHART_MODE_FRAME);
    ASSERT_TRUE(view);
    SetClientSize(*view, 300, 200);
    CChartBase& chart = *view->Chart();
    const int tol = view->m_autoScrollTolerance;
    ASSERT_EQ(tol, 12);
    CNavBoat* boat = MakeBoat(chart.PointToLatLon(view->m_center));
    // Fills the boat's screen data for this view, which boatPixel reads.
    g_pNavObjects->UpdateAllForView(view->ViewIndex());
    // Looked up afresh at each call, since the point changes whenever the boat or the view moves.
    auto boatPixel = [&] { return boat->MarkViewData(view->ViewIndex())->m_point; };

    // Mode 0 does nothing.
    view->m_autoScroll = AUTOSCROLL_NONE;
    EXPECT_FALSE(view->CheckAutoScroll(boat));

    // Mode 1: within the tolerance nothing moves; past it the view recentres on the boat.
    view->m_autoScroll = AUTOSCROLL_BOAT;
    view->ScrollPointToCenter({view->m_center.x - 60, view->m_center.y - 60});  // room on every side
    // Exactly 12 pixels off on both axes, about 17 along the diagonal, and still no scroll: the
    // tolerance is inclusive and holds for each axis by itself.
    boat->SetPositionQuiet(chart.PointToLatLon({view->m_center.x + tol, view->m_center.y - tol}));
    EXPECT_FALSE(view->CheckAutoScroll(boat));
    boat->SetPositionQuiet(chart.PointToLatLon({view->m_center.x + tol + 1, view->m_center.y}));
    // Confirms that the way through latitude and longitude kept the 13 pixels, so the next check
    // really is past the tolerance and not rounded back to 12.
    EXPECT_EQ(boatPixel().x, view->m_center.x + tol + 1);
    EXPECT_TRUE(view->CheckAutoScroll(boat));
    // One pixel of slack for rounding between positions and pixels.
    EXPECT_LE(std::abs(boatPixel().x - view->m_center.x), 1);
    EXPECT_LE(std::abs(boatPixel().y - view->m_center.y), 1);
    EXPECT_EQ(view->m_autoScroll, AUTOSCROLL_BOAT);

    // Mode 2 with the predictor off does nothing, however far the boat is.
    view->m_autoScroll = AUTOSCROLL_PREDICTOR;
    boat->SetPredictorTime(-1);
    // 80 pixels is far past the tolerance, so only the predictor being off can explain that
    // nothing moves.
    boat->SetPositionQuiet(chart.PointToLatLon({view->m_center.x + 80, view->m_center.y}));
    EXPECT_FALSE(view->CheckAutoScroll(boat));
    // With it on, the view follows the predictor's end.
    boat->SetItemState(NavItem::Sog, NAV_DATA_SIMULATED);
    boat->SetItemValue(NavItem::Sog, 6.0);
    boat->SetItemState(NavItem::Cog, NAV_DATA_SIMULATED);
    boat->SetItemValue(NavItem::Cog, 180.0);
    boat->SetPredictorTime(60000);
    // The predictor's end point is kept in the view data and must be brought up to date after the
    // speed, course and time are set.
    boat->UpdateViewDataAll();
    auto* data = dynamic_cast<CNavBoatViewData*>(boat->MarkViewData(view->ViewIndex()));
    ASSERT_TRUE(data);
    const pf::Point end = data->m_predictorEndPoint;
    // Fatal, because an end already near the centre would let the checks below pass without any
    // scrolling. The boat is still about 80 pixels right of the centre here.
    ASSERT_GT(std::abs(end.x - view->m_center.x) + std::abs(end.y - view->m_center.y), tol);
    EXPECT_TRUE(view->CheckAutoScroll(boat));
    EXPECT_LE(std::abs(data->m_predictorEndPoint.x - view->m_center.x), 1);
    EXPECT_LE(std::abs(data->m_predictorEndPoint.y - view->m_center.y), 1);
    // Nothing so far left the chart, so no box may have been shown.
    EXPECT_EQ(m_boxes.Count(), 0u);

    // Mode 1 on a framed chart that lost the boat: the box, and AutoScroll off.
    view->m_autoScroll = AUTOSCROLL_BOAT;
    boat->SetPredictorTime(-1);
    // 3000 pixels left of the chart's edge. The assertion after it makes sure that the chart's
    // record agrees that this is outside.
    boat->SetPositionQuiet(chart.PixelToLatLon(-3000, 200));
    ASSERT_FALSE(chart.Record()->ContainsPosition(boat->GetPosition()));
    m_boxes.Script({IDOK});
    EXPECT_FALSE(view->CheckAutoScroll(boat));
    ASSERT_EQ(m_boxes.Count(), 1u);
    EXPECT_EQ(m_boxes.Last().caption, "Cannot AutoScroll");
    EXPECT_EQ(m_boxes.Last().text,
              pf::Format("The boat has left the area covered by chart %s. This chart was opened with a frame and, as "
                         "such, does not support off-chart navigation. Autoscroll will be turned off for this chart.",
                         chart.Title().c_str()));
    EXPECT_EQ(view->m_autoScroll, AUTOSCROLL_NONE);
    EXPECT_FALSE(view->InMessageBox()) << "only while the box is open";

    // The same for the predictor's end.
    view->m_autoScroll = AUTOSCROLL_PREDICTOR;
    // The boat goes back to the centre, so that only the predictor's end is off the chart and the
    // box must be about that point.
    boat->SetPositionQuiet(chart.PointToLatLon(view->m_center));
    boat->SetPredictorTime(60000);
    boat->SetItemValue(NavItem::Sog, 2000.0);  // the end far beyond the chart
    boat->UpdateViewDataAll();
    ASSERT_FALSE(chart.Record()->ContainsPosition(boat->PredictorEnd()));
    bool inBox = false;
    // A responder runs while the box is open, which is the only moment when InMessageBox can be
    // seen to be true.
    m_boxes.SetResponder([&](const RecordedMessageBox&) {
        inBox = view->InMessageBox();
        return IDOK;
    });
    EXPECT_FALSE(view->CheckAutoScroll(boat));
    EXPECT_TRUE(inBox);
    // Compares the start of the text only; the chart's title follows it.
    EXPECT_EQ(m_boxes.Last().text.rfind("The Predictor Point has left the area covered by chart ", 0), 0u);
    EXPECT_EQ(view->m_autoScroll, AUTOSCROLL_NONE);
    // The responder holds references to locals of this test, so it is removed before they go.
    m_boxes.SetResponder({});
}

TEST_F(ChartViewCentre, ActivateViewAndCenterRestoresRaisesFocusesAndCentres)
{
    CCorvexView* first = Open(GridRecord());
    // Opened last and left unminimized, so the first view has to be raised above another one.
    CCorvexView* second = Open(GridRecord());
    ASSERT_TRUE(first && second);
    SetClientSize(*first, 300, 200);
    first->GetParentFrame()->showMinimized();
    Pump();
    ASSERT_TRUE(first->IsFrameMinimized());
    // 2000 pixels right and 900 up in a view of 300 x 200, so the target is well out of sight
    // until the view centres on it.
    const LatLon target = first->Chart()->PointToLatLon({first->m_center.x + 2000, first->m_center.y - 900});

    EXPECT_TRUE(ActivateViewAndCenter(*first, target));
    Pump();
    EXPECT_FALSE(first->IsFrameMinimized());
    EXPECT_EQ(first->GetParentFrame()->mdiArea()->currentSubWindow(), first->GetParentFrame());
    EXPECT_TRUE(first->hasFocus());
    const pf::Point p = first->LatLonToViewPixel(target);
    EXPECT_LE(std::abs(p.x - first->m_center.x), 1);
    EXPECT_LE(std::abs(p.y - first->m_center.y), 1);
}

TEST_F(ChartViewCentre, AClosedViewIsNotTouchedAgainWhileTheWorkersRun)
{
    CCorvexView* kept = Open(GridRecord());
    CCorvexView* closed = Open(GridRecord());
    ASSERT_TRUE(kept && closed);
    // Saved now, because the view can't be asked once its document is closed.
    const int closedIndex = closed->ViewIndex();
    CNavBoat* boat = MakeBoat(kept->Chart()->PointToLatLon(kept->m_center));
    boat->SetLockState(LOCK_STATE_MOVABLE);
    boat->SetItemState(NavItem::Sog, NAV_DATA_SIMULATED);
    boat->SetItemValue(NavItem::Sog, 5.0);
    boat->SetItemState(NavItem::Cog, NAV_DATA_SIMULATED);
    boat->SetItemValue(NavItem::Cog, 90.0);
    // One step of 1000 before the worker's first tick, so the first dead reckoning step is as long
    // as the later ones.
    boat->m_lastDrTick = 1'000'000;
    // Moves the boat and records its track without pause while the main thread closes one view and
    // scrolls the other, so a leftover use of the closed view would have many chances to show.
    worker = std::thread([&] {
        for (std::uint32_t tick = 1'001'000; !stop; tick += 1000) {
            boat->DeadReckoningStep(tick);
            boat->TrackRecordingStep(NavNow());
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
    });
    // Makes the view about to close the active one, so closing it has to hand g_pActiveView on.
    g_pActiveView = closed;
    // From here on `closed` must not be used; the checks go by its saved index.
    closed->GetDocument()->OnCloseDocument();
    Pump(50);
    // The window left became the current one.
    EXPECT_EQ(g_pActiveView, static_cast<pf::View*>(kept));
    EXPECT_EQ(g_pNavObjects->View(closedIndex), nullptr);
    // Twenty rounds of 7 pixels east and 5 south keep the remaining view busy while the boat
    // moves.
    for (int i = 0; i < 20; ++i) {
        kept->ScrollEastBy(7, true);
        kept->ScrollSouthBy(5, true);
        Pump();
    }
    // The worker ends before the last check, and TearDown then finds nothing left to join.
    stop = true;
    worker.join();
    EXPECT_EQ(theApp.m_openDocuments.size(), 1u);
}

} // namespace
} // namespace helmora::test
