/*
 * Turns a centre position and a radius in km into a pixel box for each view, then draws and
 * hit-tests from that box. UpdateViewData projects the centre and one point of the rim and stores
 * the box in the view's record; Draw, RimHitTest and RimRadiusPixels read only that record. The
 * record must therefore be created before the geometry is computed, and the geometry computed
 * again when the radius or centre changes. The circle's own pen exists only while its colour
 * differs from the manager's boundary colour.
 */
#include "model/objects/NavBoundaryCircle.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <vector>

#include "model/core/DrawHelpers.h"
#include "model/objects/NavChartView.h"
#include "model/objects/NavObjectManager.h"
#include "platform/core/Text.h"
#include "platform/gui/Dc.h"

PF_IMPLEMENT_DYNCREATE(CNavBoundaryCircle, CNavMarkBase)

namespace {

// Beyond this the ellipse is not handed to the rasteriser whole (its outline would be
// flattened over millions of pixels): only the arc near the clip rectangle is drawn.
constexpr std::int32_t kDirectEllipseLimit = 16384;

bool FitsDirectly(const pf::Rect& r)
{
    return std::abs(r.left) <= kDirectEllipseLimit && std::abs(r.top) <= kDirectEllipseLimit &&
           std::abs(r.right) <= kDirectEllipseLimit && std::abs(r.bottom) <= kDirectEllipseLimit;
}

// The circle that Ellipse would draw in the box, as the arc that passes near `area`:
// a polyline of about one pixel per segment.
void DrawArcNear(pf::Dc& dc, const pf::Rect& box, const pf::Rect& area)
{
    // The box's right and bottom edges lie just outside the ellipse, hence the minus one: a box
    // from 81 to 120 gives centre 100 and radius 19.
    const double cx = (double(box.left) + double(box.right) - 1) / 2;
    const double cy = (double(box.top) + double(box.bottom) - 1) / 2;
    const double radius = (double(box.right) - double(box.left) - 1) / 2;
    if (radius <= 0)
        return;
    // Clamping the centre into the area gives the area's point nearest to it, so the distance is 0
    // when the centre lies inside. The farthest point is a corner.
    const double nx = std::clamp(cx, double(area.left), double(area.right));
    const double ny = std::clamp(cy, double(area.top), double(area.bottom));
    const double nearest = std::hypot(cx - nx, cy - ny);
    double farthest = 0;
    const double corners[4][2] = {{double(area.left), double(area.top)},
                                  {double(area.right), double(area.top)},
                                  {double(area.left), double(area.bottom)},
                                  {double(area.right), double(area.bottom)}};
    for (const auto& c : corners)
        farthest = std::max(farthest, std::hypot(c[0] - cx, c[1] - cy));
    if (radius < nearest || radius > farthest)
        return; // the rim does not pass through the area

    double from = 0, to = 2 * std::numbers::pi;
    if (nearest > 0) {
        // The centre lies outside the area: the area is seen under less than half a turn.
        const double mid = std::atan2((area.top + area.bottom) / 2.0 - cy, (area.left + area.right) / 2.0 - cx);
        // Corner angles are measured from the middle direction and wrapped to half a turn either
        // way. Otherwise an area across the atan2 seam would seem almost a full turn wide: with
        // mid 3.1 and a corner at -3.1, the raw -6.2 becomes about 0.08.
        double lo = 0, hi = 0;
        for (const auto& c : corners) {
            double d = std::atan2(c[1] - cy, c[0] - cx) - mid;
            while (d > std::numbers::pi)
                d -= 2 * std::numbers::pi;
            while (d < -std::numbers::pi)
                d += 2 * std::numbers::pi;
            lo = std::min(lo, d);
            hi = std::max(hi, d);
        }
        from = mid + lo;
        to = mid + hi;
    }
    // Arc length in pixels gives the number of segments: a full turn at radius 19 is 119.4, so 120
    // steps. The upper bound limits the point list for huge arcs.
    const int steps = int(std::clamp(std::ceil((to - from) * radius), 8.0, 65536.0));
    std::vector<pf::Point> points;
    points.reserve(std::size_t(steps) + 1);
    for (int i = 0; i <= steps; ++i) {
        const double a = from + (to - from) * i / steps;
        points.push_back({pf::RoundHalfAway(cx + radius * std::cos(a)), pf::RoundHalfAway(cy + radius * std::sin(a))});
    }
    dc.Polyline(points);
}

} // namespace

void CNavCircleViewData::Offset(std::int32_t dx, std::int32_t dy)
{
    CNavMarkViewData::Offset(dx, dy);
    m_ellipseBox.OffsetRect(dx, dy);
}

CNavBoundaryCircle::CNavBoundaryCircle()
{
    m_type = NAV_TYPE_BOUNDARY_CIRCLE;
    m_lockState = LOCK_STATE_MOVABLE;
    m_color = g_pNavObjects ? g_pNavObjects->m_boundaryColor : 0x4040FF;
    m_symbol = 1;
    m_nameOffset.x = -40;
    m_name = "Boundary Circle";
}

CNavBoundaryCircle::~CNavBoundaryCircle()
{
    m_destroying = true;
    m_pen.reset();
    UnregisterSelf();
}

// View records must exist before the last call, because UpdateViewData returns at once for a view
// without one.
void CNavBoundaryCircle::InitNew(const LatLon& position)
{
    PlaceAt(position);
    CreateViewDataAll();
    CenterNameLabel();
    UpdateViewDataAll();
}

void CNavBoundaryCircle::SetColor(pf::COLORREF color)
{
    m_color = color & 0x00FFFFFFu;
    // Without a manager the colour counts as the default, so no own pen is made.
    const pf::COLORREF def = g_pNavObjects ? g_pNavObjects->m_boundaryColor : m_color;
    if (m_color == def)
        m_pen.reset();
    else
        m_pen = pf::Pen::Solid(m_penWidth, m_color);
}

void CNavBoundaryCircle::FollowDefaultColor(pf::COLORREF defaultColor)
{
    if (m_color == defaultColor)
        m_pen.reset();
    else if (!m_pen)
        m_pen = pf::Pen::Solid(m_penWidth, m_color);
}

void CNavBoundaryCircle::CreateViewData(int view)
{
    StoreViewData(view, std::make_unique<CNavCircleViewData>());
}

// Null when the view has no record or one of another type; callers here test for it.
CNavCircleViewData* CNavBoundaryCircle::CircleViewData(int view) const
{
    return dynamic_cast<CNavCircleViewData*>(ViewData(view));
}

void CNavBoundaryCircle::UpdateViewData(int view)
{
    // The view's projection may only be asked with the model lock held.
    auto lock = LockNavModel();
    CNavCircleViewData* r = CircleViewData(view);
    if (!r || !ComputeSymbolGeometry(view))
        return;
    const LatLon centre = GetPosition();
    // A point of the rim: south of the centre, or north of it near the south pole.
    double latitude = centre.latitude - m_radius * kDegreesPerKm;
    if (latitude < -90)
        latitude = centre.latitude + m_radius * kDegreesPerKm;
    latitude = std::clamp(latitude, -90.0, 90.0);
    // Brings the longitude into -180 to 180 by dropping whole turns: 190 becomes -170.
    const double turns = centre.longitude / 360;
    double longitude = (turns - std::trunc(turns)) * 360;
    if (longitude < -180)
        longitude += 360;
    else if (longitude > 180)
        longitude -= 360;
    const pf::Point rim = r->m_view->LatLonToViewPixel(LatLon(latitude, longitude));
    const pf::Point p = r->m_point;
    const std::int32_t radius = pf::RoundHalfAway(std::hypot(double(rim.x) - p.x, double(rim.y) - p.y));
    // With the centre at 100 and a radius of 20 the box runs from 81 to 120. RimRadiusPixels gets
    // the 20 back as (39 + 1) / 2, so the two formulas must change together.
    r->m_ellipseBox = {p.x - radius + 1, p.y - radius + 1, p.x + radius, p.y + radius};
    // Draw skips the circle when its extent misses the clip, so the extent must hold the whole rim
    // and not just the symbol and labels.
    TakeIn(r->m_extent, {p.x - radius, p.y - radius, p.x + radius + 1, p.y + radius + 1});
}

int CNavBoundaryCircle::RimRadiusPixels(int view) const
{
    const CNavCircleViewData* r = CircleViewData(view);
    return r ? (r->m_ellipseBox.right - r->m_ellipseBox.left + 1) / 2 : 0;
}

void CNavBoundaryCircle::Draw(int view, pf::Dc& dc, const pf::Rect& clip)
{
    const CNavCircleViewData* r = CircleViewData(view);
    if (!r || !pf::RectsMeet(r->m_extent, clip))
        return;
    DrawLabels(*r, dc);
    // The selection lasts to the end of the function, so the centre cross gets the same pen.
    // Without an own pen, the one already selected in the DC is used.
    std::optional<pf::ScopedSelect<pf::Pen>> ownPen;
    if (m_pen)
        ownPen.emplace(dc, *m_pen);
    // The true ellipse, however large: the clamp of far coordinates belongs to the
    // invalidation of the view, not to the drawing.
    if (FitsDirectly(r->m_ellipseBox)) {
        dc.Ellipse(r->m_ellipseBox);
    } else {
        // Grown by the pen width and two pixels, so that a rim running just outside the clip still
        // paints the part of its thickness that reaches in.
        pf::Rect area = clip;
        const std::int32_t grow = dc.GetPen().width + 2;
        area.InflateRect(grow, grow);
        DrawArcNear(dc, r->m_ellipseBox, area);
    }
    const pf::Point p = r->m_point;
    DrawClippedLine(dc, clip, p.x - 5, p.y, p.x + 5, p.y);
    DrawClippedLine(dc, clip, p.x, p.y - 5, p.x, p.y + 5);
}

bool CNavBoundaryCircle::HitTest(int view, pf::Point point)
{
    return SymbolBoxHit(view, point);
}

bool CNavBoundaryCircle::RimHitTest(int view, pf::Point point) const
{
    const CNavCircleViewData* r = CircleViewData(view);
    if (!r)
        return false;
    const std::int32_t d = std::int32_t(std::hypot(double(point.x) - r->m_point.x, double(point.y) - r->m_point.y));
    // Left minus right makes this negative, so d + h is a difference: for the box from 81 to 120
    // it is -19, and distances from 16 to 22 hit.
    const std::int32_t h = (r->m_ellipseBox.left - r->m_ellipseBox.right) / 2;
    return std::abs(d + h) < 4;
}
