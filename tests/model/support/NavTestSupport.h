#pragma once
// What the tests of the navigation objects share: a chart view with a linear projection,
// a stand-in boat, a recorder of broadcast hints, off-screen renders and a fixture that
// makes the settings and the object manager for each test.
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include <QImage>

#include <gtest/gtest.h>

#include "model/objects/NavChartView.h"
#include "model/objects/NavMarkBase.h"
#include "model/objects/NavObjectManager.h"
#include "model/vessel/NavVesselLink.h"
#include "model/core/UpdateHints.h"
#include "platform/core/Types.h"

namespace navtest {

// Pixel (x, y) = origin + k * (lon0 - lonWest, lat0 - lat): k pixels per degree, east to the
// right, north up. Far from any real chart's projection, and exactly invertible.
class TestChartView : public INavChartView {
public:
    explicit TestChartView(double pixelsPerDegree = 1000.0, double lat0 = 10.0, double lon0West = 20.0)
        : m_k(pixelsPerDegree), m_lat0(lat0), m_lon0(lon0West)
    {
    }
    pf::Point LatLonToViewPixel(const LatLon& p) const override;
    void SetHitLeg(CNavMarkBase* start, CNavMarkBase* end) override
    {
        hitStart = start;
        hitEnd = end;
    }
    // The position at the centre of a pixel.
    LatLon At(std::int32_t x, std::int32_t y) const;
    // Every pixel moves by (dx, dy), as a scroll does.
    void Scroll(std::int32_t dx, std::int32_t dy)
    {
        m_origin.x += dx;
        m_origin.y += dy;
    }
    double PixelsPerDegree() const { return m_k; }
    std::int32_t ChartZoom() const override { return zoom; }

    std::int32_t zoom = 1;

    CNavMarkBase* hitStart = nullptr;
    CNavMarkBase* hitEnd = nullptr;

private:
    double m_k, m_lat0, m_lon0;
    pf::Point m_origin;
};

// A boat that records what the objects ask of it. The arrival watch is a plain state.
class StubBoat : public CNavMarkBase, public INavVesselLink {
    PF_DECLARE_RUNTIME_CLASS(StubBoat)
public:
    StubBoat();
    ~StubBoat() override;

    // INavVesselLink
    CNavMarkBase& VesselObject() override { return *this; }
    CNavMarkBase* ActiveMark() const override { return activeMark; }
    void SetActiveMark(CNavMarkBase* mark) override { activeMark = mark; }
    CNavRoute* ActiveRoute() const override { return activeRoute; }
    void SetActiveRoute(CNavRoute* route) override { activeRoute = route; }
    void SetLegStart(const LatLon& p) override { legStart = p; }
    LatLon VesselPosition() const override { return GetPosition(); }
    double TrueHeadingDeg() const override { return heading; }
    double DefaultArrivalRadiusKm() const override { return 0.3704; }
    void UpdateNavigation() override { ++navigationUpdates; }
    void PauseArrivalWatch() override { watchRunning = false; }
    void ResumeArrivalWatch() override { watchRunning = true; }
    CNavTrack* LiveTrack() const override { return liveTrack; }
    void ForgetLiveTrack(CNavTrack* track) override;

    // The positioned object: a 16 x 16 box filled in the boat colour.
    void Draw(int view, pf::Dc& dc, const pf::Rect& clip) override;
    void UpdateViewData(int view) override;
    bool HitTest(int view, pf::Point point) override { return SymbolBoxHit(view, point); }
    // Range/bearing lines anchored on the boat, deleted with it.
    void AddOwnerRef(CNavObject* line) override { anchored.push_back(line); }
    void RemoveOwnerRef(CNavObject* line) override;
    std::vector<CNavObject*> anchored;

    CNavMarkBase* activeMark = nullptr;
    CNavRoute* activeRoute = nullptr;
    CNavTrack* liveTrack = nullptr;
    LatLon legStart;
    double heading = 0.0;
    bool watchRunning = false; // paused while no mark is active
    int navigationUpdates = 0;
    std::vector<CNavTrack*> forgotten;
    static std::vector<std::string>* deaths; // names, as the objects are destroyed
};

struct Hint {
    int code;
    void* object;
    friend bool operator==(const Hint&, const Hint&) = default;
};

class HintRecorder : public IUpdateHintReceiver {
public:
    void OnUpdateHint(const IUpdateHintReceiver*, int hint, void* object) override { hints.push_back({hint, object}); }
    // Hints of these codes only.
    std::vector<Hint> Of(std::initializer_list<int> codes) const;
    int Count(int code, const void* object) const;
    std::vector<Hint> hints;
};

// The background every render starts from: a pattern, so that transparency shows.
QImage Background(int width = 400, int height = 300);
QImage Render(int view, const QImage& base);
// The pixels where two images differ, as one bounding rectangle (empty when equal).
pf::Rect DiffBounds(const QImage& a, const QImage& b);
// Whether every differing pixel lies inside r.
::testing::AssertionResult DiffInside(const QImage& before, const QImage& after, const pf::Rect& r);

// The rectangle a view repaints after an object's update: extent and previous extent,
// each coordinate clamped to [-4000, 4000].
pf::Rect Invalidated(const CNavObject& object, int view);

// Each test gets its settings (in its own home), the manager with the fonts and symbol
// strips, one registered view, the hint recorder as the console, and a fresh hint queue.
class NavFixture : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // A boat at a pixel of the view, linked as g_pBoat.
    StubBoat* MakeBoat(std::int32_t x, std::int32_t y);

    TestChartView chart;
    int view = -1;
    HintRecorder recorder;
};

} // namespace navtest
