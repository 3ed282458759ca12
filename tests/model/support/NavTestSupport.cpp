/*
 * Gives the navigation tests a chart, a boat, hint queries and image comparison around one global
 * object manager. NavFixture builds the settings, then the manager, and registers the chart as a
 * view; objects made afterwards are projected through that chart. Render draws them onto a copy of
 * a background, and the diff helpers compare two such images with each other or with the rectangle
 * that Invalidated returns.
 */
#include "tests/model/support/NavTestSupport.h"

#include <algorithm>
#include <cmath>

#include "model/core/AppSettings.h"
#include "model/core/NavClock.h"
#include "model/objects/NavCollectionBase.h"
#include "model/objects/NavTrack.h"
#include "platform/core/Text.h"
#include "platform/gui/Dc.h"

// Q_INIT_RESOURCE declares a function of the global namespace.
static void InitSymbolResources()
{
    Q_INIT_RESOURCE(symbols);
}

namespace navtest {

PF_IMPLEMENT_DYNCREATE(StubBoat, CNavMarkBase)

std::vector<std::string>* StubBoat::deaths = nullptr;

pf::Point TestChartView::LatLonToViewPixel(const LatLon& p) const
{
    // Longitude counts positive to the west, so both axes subtract from the reference. With the
    // default scale and reference and the origin at (0, 0), latitude 9.9 and longitude 19.8 give x
    // = 1000 * 0.2 = 200 and y = 1000 * 0.1 = 100.
    return {m_origin.x + pf::RoundHalfAway(m_k * (m_lon0 - p.longitude)),
            m_origin.y + pf::RoundHalfAway(m_k * (m_lat0 - p.latitude))};
}

LatLon TestChartView::At(std::int32_t x, std::int32_t y) const
{
    return LatLon(m_lat0 - double(y - m_origin.y) / m_k, m_lon0 - double(x - m_origin.x) / m_k);
}

StubBoat::StubBoat()
{
    m_type = NAV_TYPE_BOAT;
    m_lockState = LOCK_STATE_LOCKED;
    m_labelFlags = 0;
}

StubBoat::~StubBoat()
{
    if (deaths)
        deaths->push_back("boat");
    m_destroying = true;
    // Each line leaves the list before it is deleted, so a RemoveOwnerRef call made during its
    // destruction finds nothing to erase and cannot delete it twice.
    while (!anchored.empty()) {
        CNavObject* line = anchored.back();
        anchored.pop_back();
        delete line;
    }
    UnregisterSelf();
}

void StubBoat::RemoveOwnerRef(CNavObject* line)
{
    // Deletes the line only if it was really anchored here and neither side is already being
    // destroyed. The cast requires every anchored line to be a CNavCollectionBase.
    if (std::erase(anchored, line) > 0 && !m_destroying && !static_cast<CNavCollectionBase*>(line)->m_destroying)
        delete line;
}

void StubBoat::ForgetLiveTrack(CNavTrack* track)
{
    forgotten.push_back(track);
    if (liveTrack == track)
        liveTrack = nullptr;
}

void StubBoat::Draw(int view, pf::Dc& dc, const pf::Rect&)
{
    if (const CNavMarkViewData* r = MarkViewData(view))
        dc.FillSolidRect(r->m_box, 0x00FF30);
}

void StubBoat::UpdateViewData(int view)
{
    auto lock = LockNavModel();
    ComputeSymbolGeometry(view);
}

std::vector<Hint> HintRecorder::Of(std::initializer_list<int> codes) const
{
    std::vector<Hint> out;
    for (const Hint& h : hints)
        if (std::find(codes.begin(), codes.end(), h.code) != codes.end())
            out.push_back(h);
    return out;
}

int HintRecorder::Count(int code, const void* object) const
{
    return int(std::count_if(hints.begin(), hints.end(),
                             [&](const Hint& h) { return h.code == code && h.object == object; }));
}

QImage Background(int width, int height)
{
    QImage img(width, height, QImage::Format_RGB32);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            img.setPixel(x, y, qRgb(200 + (x * 7 + y * 3) % 40, 180 + (x * 5) % 60, 150 + (y * 11) % 80));
    // Red stays within 200 to 239, green within 180 to 239 and blue within 150 to 229. Pixel (0,
    // 0) is (200, 180, 150) and its right neighbour (207, 185, 150).
    return img;
}

QImage Render(int view, const QImage& base)
{
    QImage img = base;
    {
        // The inner scope ends the drawing context before the image it paints on is returned.
        pf::Dc dc(img);
        g_pNavObjects->DrawAll(view, dc, pf::Rect{0, 0, img.width(), img.height()});
    }
    return img;
}

pf::Rect DiffBounds(const QImage& a, const QImage& b)
{
    pf::Rect r;
    bool any = false;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x)
            if (a.pixel(x, y) != b.pixel(x, y)) {
                // The first difference seeds the rectangle; otherwise the minimum would keep the
                // initial left and top. Right and bottom are exclusive: a single change at (5, 7)
                // gives (5, 7, 6, 8).
                if (!any)
                    r = {x, y, x + 1, y + 1};
                r = {std::min(r.left, x), std::min(r.top, y), std::max(r.right, x + 1), std::max(r.bottom, y + 1)};
                any = true;
            }
    return r;
}

::testing::AssertionResult DiffInside(const QImage& before, const QImage& after, const pf::Rect& r)
{
    int outside = 0;
    std::string first;
    for (int y = 0; y < before.height(); ++y)
        for (int x = 0; x < before.width(); ++x)
            if (before.pixel(x, y) != after.pixel(x, y) && !r.PtInRect({x, y})) {
                // Counts every outside pixel but keeps only the first in row order for the
                // message.
                if (outside++ == 0)
                    first = pf::Format("(%d, %d)", x, y);
            }
    const pf::Rect diff = DiffBounds(before, after);
    if (outside == 0)
        return ::testing::AssertionSuccess() << "diff " << diff.left << "," << diff.top << "," << diff.right << ","
                                             << diff.bottom;
    return ::testing::AssertionFailure() << outside << " changed pixels outside (" << r.left << ", " << r.top
                                         << ", " << r.right << ", " << r.bottom << "), first at " << first
                                         << "; all changes in (" << diff.left << ", " << diff.top << ", "
                                         << diff.right << ", " << diff.bottom << ")";
}

pf::Rect Invalidated(const CNavObject& object, int view)
{
    const CNavViewData* r = object.ViewData(view);
    if (!r)
        return {};
    pf::Rect u;
    // The previous extent is included so that the place an object has left is repainted too.
    u.UnionRect(r->m_extent, r->m_prevExtent);
    return pf::ClampRect(u);
}

void NavFixture::SetUp()
{
    InitSymbolResources();
    ResetUpdateHintQueue();
    SetHintBroadcastShutdown(false);
    SetNavClock({});
    CreateAppSettings();
    CreateNavObjectManager();
    // Ends the setup on a null manager, before the next line uses it.
    ASSERT_NE(g_pNavObjects, nullptr);
    view = g_pNavObjects->RegisterView(&chart);
    HintReceivers receivers;
    receivers.console = &recorder;
    SetHintReceivers(std::move(receivers));
}

void NavFixture::TearDown()
{
    // The manager goes first, while the settings and the recorder still exist. Its teardown shuts
    // the broadcasts, so they are switched on again afterwards for the next test.
    DeleteNavObjectManager();
    g_pBoat = nullptr;
    SetHintReceivers({});
    SetHintBroadcastShutdown(false);
    ResetUpdateHintQueue();
    SetNavClock({});
    SetNavObjectManagerHooks({});
    DeleteAppSettings();
    StubBoat::deaths = nullptr;
}

StubBoat* NavFixture::MakeBoat(std::int32_t x, std::int32_t y)
{
    auto* boat = g_pNavObjects->CreateNavObject<StubBoat>();
    boat->SetPositionQuiet(chart.At(x, y));
    g_pBoat = boat;
    return boat;
}

} // namespace navtest
