// Chart conversions reached from worker threads: the track-recording and arrival-watch
// threads convert positions while the GUI thread scrolls and zooms, all under the model
// lock. The conversions must be pure reads of the chart (no scratch state of their own).
#include "charts/core/MercatorChartBase.h"
#include "charts/core/PolyconicChartBase.h"

#include <atomic>
#include <limits>
#include <mutex>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "platform/core/Text.h"

namespace {

// A north-up Mercator chart with a calibration and the usual conversion of a position to
// a view pixel.
class NorthUpChart : public CMercatorChartBase {
public:
    // Longitudes count positive towards the west here, so 89.5 is the left edge and a mark at 89.4
    // lies to its right. The corner at 29 N, 89.5 W becomes image pixel (0, 0).
    NorthUpChart()
    {
        m_scale = 40000;
        SetupEllipsoid();
        const projection::Projected nw = GeoToMercator({29.0, 89.5});
        m_leftEasting = nw.x;
        m_topNorthing = nw.y;
        m_unitsPerPixelX = m_unitsPerPixelY = 0.0254; // 254 dpi paper
        m_zoom = 1;
    }
    bool Open(CInstalledChart*) override { return true; }
    std::unique_ptr<CChartBase> Clone() const override { return nullptr; }
    void RemoveChartFiles() override {}
    bool CreateImage(const pf::Rect&) override { return true; }
    bool UpdateImage(const pf::Rect&, bool) override { return true; }
    bool RebuildImage(const pf::Rect&) override { return true; }
    bool Draw(pf::Dc&, const pf::Rect&) override { return true; }
    bool ScrollNorth(const pf::Rect&, std::int32_t& n) override { return Move(0, -n); }
    bool ScrollEast(const pf::Rect&, std::int32_t& n) override { return Move(n, 0); }
    bool ScrollSouth(const pf::Rect&, std::int32_t& n) override { return Move(0, n); }
    bool ScrollWest(const pf::Rect&, std::int32_t& n) override { return Move(-n, 0); }
    void SetScaleZoom(std::uint32_t, std::int32_t zoom) override { m_zoom = zoom; }
    pf::Point LatLonToViewPixel(const LatLon& p) const override
    {
        const projection::Projected q = GeoToMercator(p);
        // Eastings grow to the west and northings to the north, while columns grow to the east and
        // rows to the south, so both differences are taken from the corner's value.
        return ImageToViewPixel({pf::RoundHalfAway((m_leftEasting - q.x) / m_unitsPerPixelX),
                                 pf::RoundHalfAway((m_topNorthing - q.y) / m_unitsPerPixelY)});
    }

private:
    // Scroll steps come in view pixels and the origin is kept in image pixels: at an effective
    // zoom of 3 a step of 5 moves the origin by 15. These are plain writes to state the
    // conversions depend on, so callers hold the model lock.
    bool Move(std::int32_t dx, std::int32_t dy)
    {
        m_originPixel.x += dx * EffectiveZoom();
        m_originPixel.y += dy * EffectiveZoom();
        return true;
    }
};

} // namespace

TEST(ChartConversionThreads, WorkersConvertWhileTheGuiThreadScrollsUnderTheModelLock)
{
    NorthUpChart chart;
    std::mutex modelLock;
    std::atomic<bool> stop{false};
    std::atomic<long> conversions{0};
    std::vector<std::jthread> workers;
    for (int w = 0; w < 2; ++w) {
        // The loop variable w is captured by value because it changes while the first worker runs;
        // the rest is shared by reference and outlives the threads.
        workers.emplace_back([&, w] {
            const LatLon mark{28.9 + 0.01 * w, 89.4};
            while (!stop.load()) {
                std::scoped_lock lock(modelLock);
                const pf::Point p = chart.LatLonToViewPixel(mark);
                (void)chart.LatLonToViewPixel({90.0, 0.0});            // the pole saturates
                (void)chart.LatLonToViewPixel({LATLON_UNDEFINED, LATLON_UNDEFINED});
                if (p.x == std::numeric_limits<std::int32_t>::min())
                    ADD_FAILURE() << "a finite mark saturated";
                ++conversions;
            }
        });
    }
    const pf::Rect view{0, 0, 800, 600};
    // A worker may get the lock late, so the loop runs on past 2000 steps until 100 conversions
    // are counted. Otherwise the scrolls could end before anything had been converted beside them.
    for (int i = 0; i < 2000 || conversions.load() < 100; ++i) {
        std::scoped_lock lock(modelLock);
        std::int32_t n = 1 + i % 7;
        switch (i % 5) {
        case 0: chart.ScrollNorth(view, n); break;
        case 1: chart.ScrollEast(view, n); break;
        case 2: chart.ScrollSouth(view, n); break;
        case 3: chart.ScrollWest(view, n); break;
        default: chart.SetScaleZoom(40000u * std::uint32_t(1 + i % 4), 1 + i % 4); break;
        }
    }
    // The flag must be set before the vector is cleared: clearing joins the threads, and their
    // loops watch this flag, not the jthread's own stop token, so the other order would wait for
    // ever.
    stop = true;
    workers.clear();
    EXPECT_GE(conversions.load(), 100);
}
