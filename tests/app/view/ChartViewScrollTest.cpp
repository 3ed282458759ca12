// Scrolling and centring keep every object's screen record where a fresh conversion puts
// it, on the plotting grid and on a north-up chart at several zooms, while the boat's
// workers move the boat and record its track.
#include "tests/app/ChartViewFixture.h"

#include "charts/manager/InstalledChart.h"
#include "model/core/NavClock.h"
#include "model/objects/NavMark.h"
#include "model/objects/NavObjectManager.h"
#include "model/objects/NavRoute.h"
#include "model/objects/NavTrack.h"
#include "model/vessel/NavBoat.h"
#include "model/vessel/NavVesselBase.h"
#include "platform/core/Text.h"
#include "tests/charts/support/KapWriter.h"
#include "tests/support/TestEnv.h"

#include <atomic>
#include <cstdlib>
#include <functional>
#include <mutex>
#include <thread>

namespace helmora::test {
namespace {

class ChartViewScroll : public ChartViewTest {
public:
    void TearDown() override
    {
        StopWorker();
        ChartViewTest::TearDown();
    }

    // A synthetic north-up chart of 600 x 500 pixels, installed in place.
    CInstalledChart* InstallSynthetic()
    {
        if (synthetic)
            return synthetic;
        KapSpec spec = MercatorSpec(600, 500, 4, 5, 7);
        spec.scale = 20000;
        const std::filesystem::path source = TestDir() / "cd";
        std::filesystem::create_directories(source);
        WriteKap(source / "SYNTH.KAP", spec);
        synthetic = InstallInPlace(source / "SYNTH.KAP");
        return synthetic;
    }

    // Marks around the view, a route through three of them and the boat, moving.
    void Populate(CCorvexView& view)
    {
        CChartBase& chart = *view.Chart();
        // At image pixels that are not all a multiple of the zoom from the origin, so that
        // a centring which offsets by a rounded origin change shows.
        int spread = 0;
        auto place = [&](pf::Point p) {
            const pf::Point o = chart.OriginPixel();
            const int z = chart.Zoom();
            ++spread;
            return chart.PixelToLatLon(o.x + p.x * z + spread % z, o.y + p.y * z + (spread / 2) % z);
        };
        const pf::Point at[] = {{30, 40}, {200, 150}, {380, 20}, {-120, 260}, {520, 410}, {3, 297}, {-1, -1}};
        for (pf::Point p : at) {
            auto* mark = g_pNavObjects->CreateNavObject<CNavMark>();
            mark->InitNew(CNavObjRef(), place(p), false);
            marks.push_back(mark);
        }
        auto* route = g_pNavObjects->CreateNavObject<CNavRoute>();
        for (pf::Point p : {pf::Point{60, 60}, pf::Point{250, 220}, pf::Point{700, -50}}) {
            auto* mark = g_pNavObjects->CreateNavObject<CNavMark>();
            mark->InitNew(route->SelfRef(), place(p), false);
            route->InsertMark(mark);
            marks.push_back(mark);
        }
        boat = dynamic_cast<CNavBoat*>(CreateOrFindBoat());
        ASSERT_TRUE(boat);
        boat->SetPositionQuiet(chart.PointToLatLon({150, 120}));
        boat->SetLockState(LOCK_STATE_MOVABLE);
        boat->SetItemState(NavItem::Sog, NAV_DATA_SIMULATED);
        boat->SetItemValue(NavItem::Sog, 3.0);
        boat->SetItemState(NavItem::Cog, NAV_DATA_SIMULATED);
        boat->SetItemValue(NavItem::Cog, 45.0);
        // The live track records a point at every step of the worker.
        boat->StartStopTrack(true, false, false, true, 0, 0, 0.000001);
        g_pNavObjects->UpdateAllForView(view.ViewIndex());
    }

    void StartWorker()
    {
        stop = false;
        steps = 0;
        boat->m_lastDrTick = 1'000'000;
        worker = std::thread([this] {
            for (std::uint32_t tick = 1'001'000; !stop; tick += 1000) {
                {
                    std::lock_guard<std::mutex> step(stepLock);
                    boat->DeadReckoningStep(tick);
                    boat->TrackRecordingStep(NavNow());
                }
                ++steps;
                std::this_thread::sleep_for(std::chrono::microseconds(300));
            }
        });
    }
    void StopWorker()
    {
        stop = true;
        if (worker.joinable())
            worker.join();
    }

    // Each cached symbol pixel equals a fresh conversion of its position; one pixel off
    // only where the fresh coordinate is 0 or negative (conversions truncate toward zero,
    // offsets move whole pixels).
    void ExpectRecordsFresh(CCorvexView& view, const std::string& step)
    {
        // Between two of the worker's steps: the boat's position and its record agree
        // only once its step has recomputed the record.
        std::lock_guard<std::mutex> between(stepLock);
        auto lock = LockNavModel();
        std::vector<CNavMarkBase*> objects(marks.begin(), marks.end());
        objects.push_back(boat);
        for (CNavMarkBase* object : objects) {
            const CNavMarkViewData* data = object->MarkViewData(view.ViewIndex());
            ASSERT_TRUE(data);
            const pf::Point fresh = view.LatLonToViewPixel(object->GetPosition());
            const int dx = data->m_point.x - fresh.x, dy = data->m_point.y - fresh.y;
            const bool okX = dx == 0 || (std::abs(dx) == 1 && fresh.x <= 0);
            const bool okY = dy == 0 || (std::abs(dy) == 1 && fresh.y <= 0);
            EXPECT_TRUE(okX && okY) << step << ": " << object->m_name << " cached " << data->m_point.x << " "
                                    << data->m_point.y << ", fresh " << fresh.x << " " << fresh.y;
        }
        // The live track's points: each was converted once when the worker added it and
        // offset with every scroll since.
        CNavTrack* track = boat->LiveTrack();
        ASSERT_TRUE(track);
        const auto* record = dynamic_cast<const CNavTrackViewData*>(track->ViewData(view.ViewIndex()));
        ASSERT_TRUE(record);
        const std::vector<TrackPoint> points = track->Points();
        ASSERT_EQ(record->m_points.size(), points.size());
        for (std::size_t i = 0; i < points.size(); ++i) {
            const pf::Point fresh = view.LatLonToViewPixel(points[i].position);
            const int dx = record->m_points[i].x - fresh.x, dy = record->m_points[i].y - fresh.y;
            const bool ok = (dx == 0 || (std::abs(dx) == 1 && fresh.x <= 0)) && (dy == 0 || (std::abs(dy) == 1 && fresh.y <= 0));
            ASSERT_TRUE(ok) << step << ": track point " << i << " of " << points.size() << " cached "
                            << record->m_points[i].x << " " << record->m_points[i].y << ", fresh " << fresh.x << " "
                            << fresh.y;
        }
        trackPoints = int(points.size());
    }

    // The marks inside the client area show at their pixel: their symbol square differs
    // from the chart's picture.
    void ExpectMarksShown(CCorvexView& view, const std::string& step)
    {
        const QImage shown = Shown(view);
        const QImage chart = ChartPicture(view);
        for (CNavMark* mark : marks) {
            const pf::Point p = mark->MarkViewData(view.ViewIndex())->m_point;
            if (p.x < 10 || p.y < 10 || p.x >= view.width() - 10 || p.y >= view.height() - 10)
                continue;
            int differing = 0;
            for (int y = p.y - 3; y <= p.y + 3; ++y)
                for (int x = p.x - 3; x <= p.x + 3; ++x)
                    differing += (shown.pixel(x, y) != chart.pixel(x, y));
            EXPECT_GT(differing, 0) << step << ": nothing drawn at " << p.x << " " << p.y;
        }
    }

    // Zoom as the zoom commands will do it: under the model lock, the chart re-scaled and
    // centred and every object projected afresh; then the image.
    static void Zoom(CCorvexView& view, int zoom)
    {
        CChartBase& chart = *view.Chart();
        const LatLon centre = chart.PointToLatLon(view.m_center);
        {
            auto lock = LockNavModel();
            chart.SetScaleZoom(chart.Scale() * std::uint32_t(zoom), zoom);
            chart.CenterOn(centre, view.ClientRect());
            g_pNavObjects->UpdateAllForView(view.ViewIndex());
        }
        ASSERT_TRUE(chart.RebuildImage(view.ClientRect()));
        view.update();
    }

    std::vector<CNavMark*> marks;
    CNavBoat* boat = nullptr;
    std::thread worker;
    std::atomic<bool> stop{false};
    std::atomic<int> steps{0};
    std::mutex stepLock;
    CInstalledChart* synthetic = nullptr;
    int trackPoints = 0;
};

struct Step {
    const char* name;
    std::function<void(CCorvexView&)> run;
};

std::vector<Step> Steps(const std::vector<CNavMark*>& marks)
{
    return {
        {"east 37", [](CCorvexView& v) { v.ScrollEastBy(37, true); }},
        {"south 23", [](CCorvexView& v) { v.ScrollSouthBy(23, true); }},
        {"west 50", [](CCorvexView& v) { v.ScrollWestBy(50, true); }},
        {"north 11", [](CCorvexView& v) { v.ScrollNorthBy(11, true); }},
        {"edge steps north-west", [](CCorvexView& v) {
             v.SetEdgeScroll(EDGE_NORTH | EDGE_WEST);
             v.EdgeScrollStep();
             v.EdgeScrollStep();
             v.SetEdgeScroll(0);
         }},
        {"edge step south-east", [](CCorvexView& v) {
             v.SetEdgeScroll(EDGE_SOUTH | EDGE_EAST);
             v.EdgeScrollStep();
             v.SetEdgeScroll(0);
         }},
        {"point to centre", [](CCorvexView& v) { v.ScrollPointToCenter({13, 251}); }},
        {"centre inside", [m = marks[1]](CCorvexView& v) { v.CenterOnLatLon(m->GetPosition()); }},
        {"centre outside", [m = marks[4]](CCorvexView& v) {
             const LatLon p = m->GetPosition();
             v.CenterOnLatLon(v.Chart()->PixelToLatLon(v.Chart()->LatLonToImagePixel(p).x + 1333,
                                                      v.Chart()->LatLonToImagePixel(p).y + 977));
         }},
        {"centre outside to the north-west", [m = marks[2]](CCorvexView& v) {
             const pf::Point p = v.Chart()->LatLonToImagePixel(m->GetPosition());
             v.CenterOnLatLon(v.Chart()->PixelToLatLon(p.x - 1333, p.y - 977));
         }},
        {"origin", [m = marks[0]](CCorvexView& v) { v.SetOriginLatLon(m->GetPosition()); }},
        {"resize", [](CCorvexView& v) { ChartViewTest::SetClientSize(v, 333, 221); }},
        {"resize back", [](CCorvexView& v) { ChartViewTest::SetClientSize(v, 400, 300); }},
        {"centre on the route's far mark", [m = marks[9]](CCorvexView& v) { v.CenterOnLatLon(m->GetPosition()); }},
    };
}

TEST_F(ChartViewScroll, RecordsStayFreshThroughEveryScrollWhileTheWorkersMoveTheBoat)
{
    struct Chart {
        const char* name;
        std::function<CInstalledChart*()> record;
        std::vector<int> zooms;
    };
    const Chart charts[] = {
        {"plotting grid", [this] { return GridRecord(); }, {1, 3, 4}},
        {"north-up chart", [this] { return InstallSynthetic(); }, {1, 3, 4}},
    };
    for (const Chart& c : charts) {
        for (int zoom : c.zooms) {
            SCOPED_TRACE(pf::Format("%s, zoom %d", c.name, zoom));
            CCorvexView* view = Open(c.record());
            ASSERT_TRUE(view);
            SetClientSize(*view, 400, 300);
            if (zoom != 1)
                Zoom(*view, zoom);
            Populate(*view);
            StartWorker();
            for (const Step& step : Steps(marks)) {
                step.run(*view);
                Pump();
                ExpectRecordsFresh(*view, step.name);
                ExpectMarksShown(*view, step.name);
            }
            StopWorker();
            EXPECT_GT(steps.load(), 0);
            EXPECT_GT(trackPoints, 10) << "the worker recorded the track";
            theApp.m_openDocuments.CloseAll();
            Pump();
            // The next round starts from an empty model.
            DeleteNavObjectManager();
            CreateNavObjectManager();
            marks.clear();
            boat = nullptr;
        }
    }
}

} // namespace
} // namespace helmora::test
