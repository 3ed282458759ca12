/*
 * Records where the boat has been and draws it as a polyline, with a last stretch from the newest
 * point to the boat while the track is live. RecordingStep applies the age, course, time and
 * distance rules and calls DropFront or AppendPoint, which change the points and the length and
 * bring each view's cached pixels up to date. Draw and HitTest work from those pixels alone.
 * Points, length and pixels change under the point lock; code that needs the model lock as well
 * takes it first.
 */
#include "model/objects/NavTrack.h"

#include <algorithm>
#include <chrono>
#include <cmath>

#include "model/core/DrawHelpers.h"
#include "model/core/Geodesy.h"
#include "model/objects/NavChartView.h"
#include "model/objects/NavCollectionBase.h"
#include "model/objects/NavMarkBase.h"
#include "model/objects/NavObjectManager.h"
#include "model/vessel/NavVesselLink.h"
#include "model/core/UpdateHints.h"
#include "platform/gui/Dc.h"

PF_IMPLEMENT_DYNCREATE(CNavTrack, CNavObject)

void CNavTrackViewData::Offset(std::int32_t dx, std::int32_t dy)
{
    // Shifts the cached pixels instead of projecting again, so each cached point and rectangle has
    // to move by the same amount.
    CNavViewData::Offset(dx, dy);
    m_extentBeforeDrop.OffsetRect(dx, dy);
    for (pf::Point& p : m_points)
        p = p + pf::Point{dx, dy};
}

CNavTrack::CNavTrack()
{
    m_type = NAV_TYPE_TRACK;
    m_lockState = LOCK_STATE_NOT_LOCKABLE;
    m_color = g_pNavObjects ? g_pNavObjects->m_trackColor : 0x0000FF;
}

CNavTrack::~CNavTrack()
{
    m_destroying = true;
    // The recording thread must be out of this track before anything of it goes.
    if (INavVesselLink* boat = g_pBoat.load(); boat && boat->LiveTrack() == this)
        boat->ForgetLiveTrack(this);
    m_live = false;
    {
        std::scoped_lock lock(m_pointLock);
        m_points.clear();
        m_points.shrink_to_fit();
    }
    UnregisterSelf(); // drops the queued 1098 and 1115 that name the track
    m_pen.reset();
}

void CNavTrack::InitNew(const std::string& name, const CNavObjRef& vessel)
{
    m_name = name;
    m_boat = vessel;
    CreateViewDataAll();
}

INavVesselLink* CNavTrack::Vessel() const
{
    return m_boat.IsEmpty() ? nullptr : dynamic_cast<INavVesselLink*>(m_boat.m_pObject);
}

void CNavTrack::SetColor(pf::COLORREF color)
{
    // Drops the top byte, so 0xFF123456 is stored as 0x123456 and compares equal to a default
    // colour without one.
    m_color = color & 0x00FFFFFFu;
    const pf::COLORREF def = g_pNavObjects ? g_pNavObjects->m_trackColor : m_color;
    // No own pen means the track is drawn with whatever pen the device context already holds.
    // Without a manager the colour counts as the default.
    if (m_color == def)
        m_pen.reset();
    else
        m_pen = pf::Pen::Solid(m_penWidth, m_color);
}

void CNavTrack::FollowDefaultColor(pf::COLORREF defaultColor)
{
    // Only the pen is adjusted; m_color stays. An existing pen is kept, since it was made from
    // that colour.
    if (m_color == defaultColor)
        m_pen.reset();
    else if (!m_pen)
        m_pen = pf::Pen::Solid(m_penWidth, m_color);
}

void CNavTrack::CreateViewData(int view)
{
    StoreViewData(view, std::make_unique<CNavTrackViewData>());
}

CNavTrackViewData* CNavTrack::TrackViewData(int view) const
{
    return dynamic_cast<CNavTrackViewData*>(ViewData(view));
}

void CNavTrack::ResolveReferences()
{
    CNavObject::ResolveReferences();
    if (g_pNavObjects)
        g_pNavObjects->ResolveRef(m_boat);
}

void CNavTrack::RestorePoints(std::vector<TrackPoint> points, double lengthKm)
{
    // The saved length is taken as it is, not summed from the points. It holds until DropFront
    // recomputes it; AppendPoint only adds to it.
    auto model = LockNavModel();
    std::scoped_lock lock(m_pointLock);
    m_points.assign(points.begin(), points.end());
    m_length = lengthKm;
}

std::vector<TrackPoint> CNavTrack::Points() const
{
    std::scoped_lock lock(m_pointLock);
    return {m_points.begin(), m_points.end()};
}

int CNavTrack::PointCount() const
{
    std::scoped_lock lock(m_pointLock);
    return int(m_points.size());
}

double CNavTrack::Length() const
{
    std::scoped_lock lock(m_pointLock);
    return m_length;
}

TrackSummary CNavTrack::Summary() const
{
    std::scoped_lock lock(m_pointLock);
    TrackSummary summary;
    summary.pointCount = int(m_points.size());
    if (!m_points.empty())
        summary.lastPoint = m_points.back().position;
    summary.lengthKm = m_length;
    return summary;
}

namespace {

// The pixels a line through the point may touch with the track's pen.
pf::Rect PointBox(pf::Point p, int penWidth)
{
    // Half the pen width plus one pixel: width 1 reaches 1 pixel and width 4 reaches 3. A width of
    // 0 or less counts as 1.
    const std::int32_t reach = 1 + std::max(penWidth, 1) / 2;
    return {p.x - reach, p.y - reach, p.x + reach, p.y + reach};
}

} // namespace

void CNavTrack::RecomputeLength()
{
    double length = 0;
    // Starts at the second point, so a track of no points or one point has length 0.
    for (std::size_t i = 1; i < m_points.size(); ++i)
        length += ComputeRangeBearing(m_points[i - 1].position, m_points[i].position).distanceKm;
    m_length = length;
}

void CNavTrack::AppendPoint(const LatLon& position, NavTime at)
{
    auto model = LockNavModel();
    std::scoped_lock points(m_pointLock);
    // Done before the push, while back() is still the previous point. The first point adds no
    // distance.
    if (!m_points.empty())
        m_length += ComputeRangeBearing(m_points.back().position, position).distanceKm;
    m_points.push_back(MakeTrackPoint(position, at));
    AppendToViews();
}

void CNavTrack::AppendToViews()
{
    // The boat matters only while live, when Draw joins the newest point to it.
    INavVesselLink* boat = m_live ? Vessel() : nullptr;
    for (std::size_t i = 0; i < m_viewData.size(); ++i) {
        auto* r = dynamic_cast<CNavTrackViewData*>(m_viewData[i].get());
        if (!r || !r->m_view)
            continue;
        // m_points already holds the new point. With 10 points, a view holding 9 needs just the
        // newest one projected, while a view holding none gets all 10.
        if (r->m_points.size() + 1 != m_points.size()) {
            // The view missed earlier points (it came later): project them all.
            r->m_prevExtent = r->m_extent;
            ProjectAll(int(i), *r);
        } else {
            r->m_prevExtent = r->m_extent;
            const pf::Point p = r->m_view->LatLonToViewPixel(m_points.back().position);
            r->m_points.push_back(p);
            // The first point starts the box afresh, so nothing left from an earlier state is
            // merged in.
            if (r->m_points.size() == 1)
                r->m_box = PointBox(p, m_penWidth);
            else
                TakeIn(r->m_box, PointBox(p, m_penWidth));
        }
        // m_box covers the recorded points only; m_extent also covers the boat, so that the
        // joining stretch lies inside it.
        r->m_extent = r->m_box;
        if (boat)
            if (const CNavViewData* b = boat->VesselObject().ViewData(int(i)))
                TakeIn(r->m_extent, b->m_box);
    }
}

// The caller holds the point lock and has checked that the record has a view.
void CNavTrack::ProjectAll(int, CNavTrackViewData& r)
{
    r.m_points.resize(m_points.size());
    if (m_points.empty()) {
        r.m_points.clear();
        r.m_points.shrink_to_fit();
        r.m_box.SetRectEmpty();
        return;
    }
    for (std::size_t k = 0; k < m_points.size(); ++k) {
        r.m_points[k] = r.m_view->LatLonToViewPixel(m_points[k].position);
        if (k == 0)
            r.m_box = PointBox(r.m_points[0], m_penWidth);
        else
            TakeIn(r.m_box, PointBox(r.m_points[k], m_penWidth));
    }
}

void CNavTrack::DropFront(int n)
{
    // The model lock before the point lock, as everywhere.
    auto model = LockNavModel();
    {
        std::scoped_lock points(m_pointLock);
        // Kept apart from m_prevExtent, which the next append overwrites. A single RecordingStep
        // can drop points and then append, and the area from before the drop would be lost.
        for (auto& record : m_viewData)
            if (auto* r = dynamic_cast<CNavTrackViewData*>(record.get()))
                r->m_extentBeforeDrop = r->m_extent;
        // Clamped at both ends: a negative n drops nothing, and 10 asked of 4 points drops 4.
        const std::size_t drop = std::min(std::size_t(std::max(n, 0)), m_points.size());
        m_points.erase(m_points.begin(), m_points.begin() + std::ptrdiff_t(drop));
        if (m_points.empty()) {
            m_points.shrink_to_fit();
            m_length = 0;
        } else {
            RecomputeLength();
        }
    }
    // Outside the point lock's scope, because UpdateViewData takes that lock itself and a
    // std::mutex must not be locked twice by one thread.
    UpdateViewDataAll();
}

// The rules do not exclude each other: a turn that falls on a due time appends two points in one
// pass. Hints are posted after the locks are released.
void CNavTrack::RecordingStep(NavTime now)
{
    if (!m_live)
        return;
    INavVesselLink* boat = Vessel();
    if (!boat)
        return;

    if (m_dropOld && m_ageMinutes != 0) {
        // A point exactly at the cutoff is dropped: with a limit of 60 minutes at 12:00, one
        // stamped 11:00 goes and one stamped 11:01 stays.
        const NavTime cutoff = now - std::chrono::minutes(m_ageMinutes);
        int old = 0;
        {
            // Released before DropFront, which must take the model lock first. The count stops at
            // the first younger point, so it relies on the points being in time order.
            std::scoped_lock lock(m_pointLock);
            for (const TrackPoint& p : m_points) {
                if (p.stamp > cutoff)
                    break;
                ++old;
            }
        }
        if (old > 0) {
            DropFront(old);
            PostUpdateHint(HINT_TRACK_POINTS_DROPPED, static_cast<CNavObject*>(this));
        }
    }

    if (m_byCourse && m_courseChange != 0) {
        const double heading = boat->TrueHeadingDeg();
        // m_lastCourse starts at 9999, so the first pass sees a huge change (9909 for a heading of
        // 90) and records a starting point.
        if (std::abs(heading - m_lastCourse) >= m_courseChange) {
            AppendPoint(boat->VesselPosition(), now);
            m_lastCourse = heading;
            PostUpdateHint(HINT_TRACK_POINT_ADDED, static_cast<CNavObject*>(this));
        }
    }

    const std::time_t seconds = NavSeconds(now);
    // Applies even with m_byTime off. If the last timed point was at second 1000 and the interval
    // is 600, the next is due at 1600, or at 4600 by the hourly rule alone. While m_lastTime is 0,
    // a point is due at once.
    const bool hourly = seconds >= m_lastTime + 3600;
    const bool timed = m_byTime && m_interval != 0 && seconds >= m_lastTime + m_interval;
    if (hourly || timed) {
        AppendPoint(boat->VesselPosition(), now);
        // Counted from this pass, not from the due time, so a late pass causes no catch-up points.
        m_lastTime = seconds;
        PostUpdateHint(HINT_TRACK_POINT_ADDED, static_cast<CNavObject*>(this));
    }

    if (m_byDistance && m_distance != 0) {
        // Read once, so that the position tested is the one recorded and kept as the next
        // reference.
        const LatLon position = boat->VesselPosition();
        const bool due = m_lastPosition.IsUndefined() ||
                         ComputeRangeBearing(position, m_lastPosition).distanceKm >= m_distance;
        if (due) {
            AppendPoint(position, now);
            m_lastPosition = position;
            PostUpdateHint(HINT_TRACK_POINT_ADDED, static_cast<CNavObject*>(this));
        }
    }
}

void CNavTrack::UpdateViewData(int view)
{
    auto model = LockNavModel();
    std::scoped_lock points(m_pointLock);
    CNavTrackViewData* r = TrackViewData(view);
    if (!r || !r->m_view)
        return;
    r->m_prevExtent = r->m_extent;
    ProjectAll(view, *r);
    r->m_extent = r->m_box;
    if (m_live && !m_points.empty())
        if (INavVesselLink* boat = Vessel())
            if (const CNavViewData* b = boat->VesselObject().ViewData(view))
                TakeIn(r->m_extent, b->m_box);
}

void CNavTrack::OffsetViewData(int view, std::int32_t dx, std::int32_t dy)
{
    // The recording thread may be appending to the same pixel array, so shifting it needs the
    // lock.
    std::scoped_lock points(m_pointLock);
    CNavObject::OffsetViewData(view, dx, dy);
}

void CNavTrack::Draw(int view, pf::Dc& dc, const pf::Rect& clip)
{
    std::scoped_lock points(m_pointLock);
    const CNavTrackViewData* r = TrackViewData(view);
    // The check for no points also protects the back() call further down.
    if (!r || r->m_points.empty() || !pf::RectsMeet(r->m_extent, clip))
        return;
    std::optional<pf::ScopedSelect<pf::Pen>> ownPen;
    if (m_pen)
        ownPen.emplace(dc, *m_pen);
    // The extent may meet the clip through the boat alone; the recorded segments are then skipped.
    if (pf::RectsMeet(r->m_box, clip))
        for (std::size_t k = 1; k < r->m_points.size(); ++k)
            DrawClippedLine(dc, clip, r->m_points[k - 1].x, r->m_points[k - 1].y, r->m_points[k].x,
                            r->m_points[k].y);
    if (!m_live)
        return;
    INavVesselLink* boat = Vessel();
    const auto* b = boat ? dynamic_cast<const CNavMarkViewData*>(boat->VesselObject().ViewData(view)) : nullptr;
    if (!b)
        return;
    const pf::Point last = r->m_points.back();
    // Bounds the stretch from the last point to the boat, which can cross the clip when the
    // recorded part does not.
    pf::Rect reach = PointBox(last, m_penWidth);
    TakeIn(reach, b->m_box);
    if (pf::RectsMeet(reach, clip))
        DrawClippedLine(dc, clip, last.x, last.y, b->m_point.x, b->m_point.y);
}

bool CNavTrack::HitTest(int view, pf::Point point)
{
    if (!m_visible)
        return false;
    std::scoped_lock points(m_pointLock);
    const CNavTrackViewData* r = TrackViewData(view);
    if (!r || m_points.size() < 2)
        return false;
    // Runs over the view's own array, which is shorter than m_points if the view has not been
    // projected yet.
    for (std::size_t k = 1; k < r->m_points.size(); ++k)
        if (LegSegmentHit(r->m_points[k - 1], r->m_points[k], point))
            return true;
    return false;
}
