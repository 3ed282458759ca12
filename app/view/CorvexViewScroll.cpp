// Size, scrolling, centring, edge scrolling and AutoScroll of the chart view. Every change
// of the chart's origin and the update or offset of the objects' screen records that goes
// with it runs in one scope of the model lock; the drag-follow (which broadcasts), boxes
// and repaints come after the scope.
#include "app/view/CorvexView.h"

#include "charts/manager/InstalledChart.h"
#include "model/core/ErrorReport.h"
#include "model/core/MessageBox.h"
#include "model/objects/NavMarkBase.h"
#include "model/objects/NavObjectManager.h"
#include "model/vessel/NavBoat.h"
#include "model/vessel/NavVesselBase.h"
#include "model/vessel/NavVesselLink.h"
#include "platform/core/Archive.h"
#include "platform/widgets/Cursors.h"

#include <algorithm>
#include <cstdlib>
#include <optional>
#include <span>
#include <vector>

#include <QCursor>
#include <QFocusEvent>
#include <QPainter>
#include <QPointer>
#include <QResizeEvent>

namespace {

enum ScrollDirection : int { kNorth, kEast, kSouth, kWest };

} // namespace

void CCorvexView::ReadClientGeometry()
{
    m_client = {0, 0, width(), height()};
    m_center = {m_client.right / 2, m_client.bottom / 2};
    m_scrollStep = {std::max(m_client.right / 6, 50), std::max(m_client.bottom / 6, 50)};
    m_autoScrollTolerance = std::max(std::min(m_client.bottom / 16, m_client.right / 16), 10);
}

void CCorvexView::resizeEvent(QResizeEvent* event)
{
    pf::View::resizeEvent(event);
    pf::WaitCursor wait;
    ReadClientGeometry();
    if (m_backBuffer.size() != size() && !size().isEmpty()) {
        // The last picture goes on where it fits: it is what the window shows while a read
        // error's box is open.
        QImage resized(size(), QImage::Format_RGB32);
        resized.fill(Qt::white);
        if (!m_backBuffer.isNull())
            QPainter(&resized).drawImage(0, 0, m_backBuffer);
        m_backBuffer = std::move(resized);
        ForgetFrame();
    }
    if (!m_chart)
        return;
    if (!RunLockedStep([this] { return m_chart->UpdateImage(m_client, false); }))
        return;
    FitQuickViewToClient();
    if (!CheckAutoScroll(g_pBoat.load()))
        InvalidateObjectRect(nullptr);
    FollowCursorInPanes();
}

void CCorvexView::focusOutEvent(QFocusEvent* event)
{
    pf::View::focusOutEvent(event);
    SetEdgeScroll(0);
}

// --- scrolling ------------------------------------------------------------------------------

bool CCorvexView::ScrollChartLocked(int direction, std::int32_t n)
{
    if (!m_chart || n <= 0)
        return false;
    (void)m_chart->TakeRedrawnBeyondStrip(); // what came before the scroll is not its
    bool ok = false;
    switch (direction) {
    case kNorth: ok = m_chart->ScrollNorth(m_client, n); break;
    case kEast: ok = m_chart->ScrollEast(m_client, n); break;
    case kSouth: ok = m_chart->ScrollSouth(m_client, n); break;
    default: ok = m_chart->ScrollWest(m_client, n); break;
    }
    if (!ok || n == 0)
        return false;
    // What the chart shows moves by (dx, dy) in the window, the objects and the frame with it.
    std::int32_t dx = 0, dy = 0;
    switch (direction) {
    case kNorth: dy = n; break;
    case kEast: dx = -n; break;
    case kSouth: dy = -n; break;
    default: dx = n; break;
    }
    if (g_pNavObjects && m_registered)
        g_pNavObjects->OffsetAllForView(m_viewIndex, dx, dy);
    MoveFrame(dx, dy);
    for (const pf::Rect& r : m_chart->TakeRedrawnBeyondStrip())
        InvalidateObjectRect(&r);
    return true;
}

void CCorvexView::FollowDragWithObject()
{
    if (!m_dragObject || !m_chart || dynamic_cast<CNavVesselBase*>(m_dragObject.get()))
        return;
    const QPoint p = mapFromGlobal(QCursor::pos());
    m_dragObject->SetPosition(m_chart->PointToLatLon({p.x(), p.y()}));
}

// --- steps under the model lock -------------------------------------------------------------

namespace {

// The chart's place (origin, zoom and what its class keeps of the view) as the state file
// stores it.
std::vector<std::uint8_t> SavedPlace(CChartBase& chart)
{
    std::vector<std::uint8_t> bytes;
    pf::Archive out(&bytes);
    chart.Serialize(out);
    out.Close();
    return bytes;
}

} // namespace

bool CCorvexView::RunLockedStep(const std::function<bool()>& step)
{
    // While the user has not answered a read error posted by a pass on the clock, the
    // window keeps its last picture and its chart is not read again.
    if (!m_chart || m_closing || m_readErrorPosted)
        return false;
    CCorvexDoc* document = m_chart->Document();
    for (;;) {
        const std::vector<std::uint8_t> before = SavedPlace(*m_chart);
        std::optional<HeldChartError> error;
        bool result;
        {
            ViewModelScope scope;
            result = step();
            error = TakeHeldChartError(document);
            if (error) {
                // The place before the step, and every object's screen record for it.
                pf::Archive in{std::span<const std::uint8_t>(before)};
                m_chart->Serialize(in);
                if (g_pNavObjects && m_registered)
                    g_pNavObjects->UpdateAllForView(m_viewIndex);
            }
        }
        if (!error)
            return result;
        // The image is half rendered: the window keeps showing its last picture.
        m_imageStale = true;
        m_pending = {0, 0, 0, 0};
        ForgetFrame();
        const QPointer<CCorvexView> self(this);
        if (BoxesPosted()) {
            // Inside a pass on the clock (the boat followed, the timer's hints): the pass
            // goes on and the user is asked after it; Retry draws the chart again where it
            // stands, and the next pass takes up the step again.
            m_readErrorPosted = true;
            PostHeldChartError(*error, [self] {
                if (!self || !self->m_chart)
                    return;
                self->m_readErrorPosted = false;
                if (!self->m_chart->RebuildImage(self->m_client)) {
                    self->m_closing = true;
                    self->SetEdgeScroll(0);
                    return;
                }
                self->m_imageStale = false;
                self->InvalidateObjectRect(nullptr);
            });
            return false;
        }
        const int answer = AskAboutHeldChartError(*error);
        if (!self)
            return false;
        if (answer != IDRETRY || !m_chart->RebuildImage(m_client)) {
            // The window closes once the caller is back in the event loop.
            m_closing = true;
            SetEdgeScroll(0);
            return false;
        }
        m_imageStale = false;
        InvalidateObjectRect(nullptr);
    }
}

// --- scrolling ------------------------------------------------------------------------------

bool CCorvexView::ScrollInDirection(int direction, std::int32_t n, bool redraw)
{
    if (!RunLockedStep([&] { return ScrollChartLocked(direction, n); }))
        return false;
    FollowDragWithObject();
    if (redraw)
        UpdateWindowNow();
    SyncQuickViewOrigin();
    FollowCursorInPanes();
    return true;
}

bool CCorvexView::ScrollEastBy(std::int32_t n, bool redraw)
{
    return ScrollInDirection(kEast, n, redraw);
}

bool CCorvexView::ScrollSouthBy(std::int32_t n, bool redraw)
{
    return ScrollInDirection(kSouth, n, redraw);
}

bool CCorvexView::ScrollNorthBy(std::int32_t n, bool redraw)
{
    return ScrollInDirection(kNorth, n, redraw);
}

bool CCorvexView::ScrollWestBy(std::int32_t n, bool redraw)
{
    return ScrollInDirection(kWest, n, redraw);
}

bool CCorvexView::ScrollPointToCenter(const pf::Point& point)
{
    pf::WaitCursor wait;
    const bool moved = RunLockedStep([&] {
        bool any = false;
        const std::int32_t dx = point.x - m_center.x;
        if (dx > 0)
            any |= ScrollChartLocked(kEast, dx);
        else if (dx < 0)
            any |= ScrollChartLocked(kWest, -dx);
        const std::int32_t dy = point.y - m_center.y;
        if (dy > 0)
            any |= ScrollChartLocked(kSouth, dy);
        else if (dy < 0)
            any |= ScrollChartLocked(kNorth, -dy);
        return any;
    });
    if (moved) {
        FollowDragWithObject();
        UpdateWindowNow();
        SyncQuickViewOrigin();
        FollowCursorInPanes();
    }
    return moved;
}

bool CCorvexView::CenterOnLatLon(const LatLon& position)
{
    if (!m_chart)
        return false;
    const pf::Point p = LatLonToViewPixel(position);
    if (m_client.left <= p.x && p.x < m_client.right && m_client.top <= p.y && p.y < m_client.bottom)
        return ScrollPointToCenter(p);
    {
        ViewModelScope scope;
        const pf::Point old = m_chart->OriginPixel();
        m_chart->CenterOn(position, m_client);
        if (m_chart->OriginPixel() == old && m_chart->FrameMode() != CHART_MODE_FRAME)
            return true;
        // Projected afresh: an offset by the rounded origin change over the zoom drifts
        // when the origin moves by a non-multiple of the zoom.
        if (g_pNavObjects && m_registered)
            g_pNavObjects->UpdateAllForView(m_viewIndex);
    }
    pf::WaitCursor wait;
    if (!m_chart->UpdateImage(m_client, true))
        return false;
    InvalidateObjectRect(nullptr);
    UpdateWindowNow();
    SyncQuickViewOrigin();
    FollowCursorInPanes();
    return true;
}

bool CCorvexView::SetOriginLatLon(const LatLon& position)
{
    if (!m_chart)
        return false;
    {
        ViewModelScope scope;
        const pf::Point old = m_chart->OriginPixel();
        m_chart->CenterOn(position, m_client);
        if (m_chart->OriginPixel() == old && m_chart->FrameMode() != CHART_MODE_FRAME)
            return false;
        if (g_pNavObjects && m_registered)
            g_pNavObjects->UpdateAllForView(m_viewIndex);
    }
    pf::WaitCursor wait;
    if (!m_chart->UpdateImage(m_client, true))
        return false;
    InvalidateObjectRect(nullptr);
    UpdateWindowNow();
    SyncQuickViewOrigin();
    FollowCursorInPanes();
    return true;
}

// --- edge scrolling -------------------------------------------------------------------------

void CCorvexView::SetEdgeScroll(int flags)
{
    if (flags && !m_edgeScroll)
        SetTimer(EDGE_SCROLL_TIMER_ID, kEdgeScrollPeriodMs);
    else if (!flags && m_edgeScroll)
        KillTimer(EDGE_SCROLL_TIMER_ID);
    m_edgeScroll = flags;
}

void CCorvexView::OnTimer(std::uint32_t id)
{
    if (id == EDGE_SCROLL_TIMER_ID)
        EdgeScrollStep();
}

bool CCorvexView::EdgeScrollStep()
{
    bool moved = false;
    struct Step {
        int bit;
        int direction;
    };
    static constexpr Step kSteps[] = {{EDGE_NORTH, kNorth}, {EDGE_SOUTH, kSouth}, {EDGE_EAST, kEast}, {EDGE_WEST, kWest}};
    // The timer ticks every 10 ms and every move of a drag asks too: the view moves a step
    // only once the pace allows.
    const bool due = !m_edgeStepped || NavSteadyNow() - m_lastEdgeStep >= kEdgeScrollPace;
    for (const Step& step : kSteps) {
        if (!due || !(m_edgeScroll & step.bit))
            continue;
        const std::int32_t n = (step.direction == kNorth || step.direction == kSouth) ? m_scrollStep.cy : m_scrollStep.cx;
        if (RunLockedStep([&] { return ScrollChartLocked(step.direction, n); })) {
            moved = true;
            m_autoScroll = AUTOSCROLL_NONE;
            FollowDragWithObject();
        }
    }
    if (moved) {
        UpdateWindowNow();
        SyncQuickViewOrigin();
        m_lastEdgeStep = NavSteadyNow();
        m_edgeStepped = true;
        FollowCursorInPanes();
    }
    if ((m_construction || m_dragObject || m_labelObject) && m_chart) {
        const QPoint p = mapFromGlobal(QCursor::pos());
        CheckDragAtChartEdge(m_chart->PointToLatLon({p.x(), p.y()}));
    }
    return true;
}

// --- AutoScroll -----------------------------------------------------------------------------

bool CCorvexView::CheckAutoScroll(INavVesselLink* vessel)
{
    if (!vessel || !m_chart || m_autoScroll == AUTOSCROLL_NONE)
        return false;
    LatLon position;
    pf::Point pixel;
    CNavMarkViewData* data = m_registered ? vessel->VesselObject().MarkViewData(m_viewIndex) : nullptr;
    const bool predictor = m_autoScroll == AUTOSCROLL_PREDICTOR;
    if (m_autoScroll == AUTOSCROLL_BOAT) {
        position = vessel->VesselPosition();
        pixel = data ? data->m_point : LatLonToViewPixel(position);
    } else if (predictor) {
        auto* boat = dynamic_cast<CNavVesselBase*>(&vessel->VesselObject());
        if (!boat || boat->m_predictorTime.load() == -1)
            return false;
        position = boat->PredictorEnd();
        auto* boatData = dynamic_cast<CNavBoatViewData*>(data);
        pixel = boatData ? boatData->m_predictorEndPoint : LatLonToViewPixel(position);
    } else {
        return false;
    }
    if (m_chart->FrameMode() == CHART_MODE_FRAME && m_chart->Record() && !m_chart->Record()->ContainsPosition(position)) {
        m_autoScroll = AUTOSCROLL_NONE;
        MessageBoxScope scope(*this);
        if (predictor)
            FormattedMessageBox("Cannot AutoScroll", MB_OK,
                                "The Predictor Point has left the area covered by chart %s. This chart was opened "
                                "with a frame and, as such, does not support off-chart navigation. Autoscroll will "
                                "be turned off for this chart.",
                                m_chart->Title().c_str());
        else
            FormattedMessageBox("Cannot AutoScroll", MB_OK,
                                "The boat has left the area covered by chart %s. This chart was opened with a frame "
                                "and, as such, does not support off-chart navigation. Autoscroll will be turned off "
                                "for this chart.",
                                m_chart->Title().c_str());
        return false;
    }
    if (std::abs(pixel.x - m_center.x) > m_autoScrollTolerance || std::abs(pixel.y - m_center.y) > m_autoScrollTolerance)
        return CenterOnLatLon(position);
    return false;
}

