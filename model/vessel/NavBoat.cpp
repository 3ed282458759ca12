/*
 * Keeps the boat's geometry for each view and paints from it. CreateViewData makes a view's record
 * with the symbol model, RecomputeHeadingShape turns that model by the current angle, and
 * UpdateViewData projects the position, moves the turned symbol there and gathers the rectangle to
 * repaint. Draw uses these results and notes where it painted, so that the next UpdateViewData can
 * cover the old place. A changed heading therefore needs RecomputeHeadingShape, and a changed
 * position needs UpdateViewData. CreateOrFindBoat sets the boat up at start-up and publishes it in
 * g_pBoat.
 */
#include "model/vessel/NavBoat.h"

#include <new>

#include "model/core/AppSettings.h"
#include "model/core/DrawHelpers.h"
#include "model/core/ErrorReport.h"
#include "model/objects/NavChartView.h"
#include "model/objects/NavCollectionBase.h"
#include "model/objects/NavObjectManager.h"
#include "model/objects/NavRoute.h"
#include "model/objects/NavTrack.h"
#include "model/nmea/NmeaTables.h"
#include "model/core/UpdateHints.h"
#include "platform/gui/Dc.h"

PF_IMPLEMENT_DYNCREATE(CNavBoat, CNavVesselBase)

namespace {

BoatPolygon Moved(const BoatPolygon& points, pf::Point by)
{
    BoatPolygon out;
    for (std::size_t i = 0; i < points.size(); ++i)
        out[i] = points[i] + by;
    return out;
}

pf::Rect Around(pf::Point p, std::int32_t half)
{
    return {p.x - half, p.y - half, p.x + half, p.y + half};
}

} // namespace

// Shifts what is held in view pixels, including the last drawn place. m_model and m_rotated stay
// as they are because they are relative to the boat's point.
void CNavBoatViewData::Offset(std::int32_t dx, std::int32_t dy)
{
    CNavMarkViewData::Offset(dx, dy);
    const pf::Point d{dx, dy};
    m_predictorEndPoint = m_predictorEndPoint + d;
    m_lastDrawn = m_lastDrawn + d;
    m_predictorBox.OffsetRect(dx, dy);
    m_polygon = Moved(m_polygon, d);
}

CNavBoat::CNavBoat()
{
    m_type = NAV_TYPE_BOAT;
    m_lockState = LOCK_STATE_LOCKED;
    m_color = kDefaultColor;
}

CNavBoat::~CNavBoat()
{
    // The port threads and the workers read the boat's drawing and geometry: they end
    // before any of it goes.
    StopPorts();
    StopThreads();
    m_destroying = true;
    // The route and mark are let go only if this is the current boat; destroying another one
    // leaves them active.
    if (g_pBoat.load() == this) {
        if (CNavRoute* route = ActiveRoute())
            route->Deactivate(this);
        if (CNavMarkBase* mark = ActiveMark())
            mark->Deactivate(this);
    }
    UnregisterSelf();
}

// Null when the view has no record or one of another type, so callers test the result.
CNavBoatViewData* CNavBoat::BoatViewData(int view) const
{
    return dynamic_cast<CNavBoatViewData*>(ViewData(view));
}

void CNavBoat::SetColor(pf::COLORREF color)
{
    if (color == m_color)
        return;
    m_color = color & 0x00FFFFFFu;
    // Draw fills with this brush, so it has to be rebuilt whenever m_color changes.
    m_fillBrush = pf::Brush::Solid(m_color);
}

void CNavBoat::CreateViewData(int view)
{
    try {
        auto record = std::make_unique<CNavBoatViewData>();
        const INavChartView* chart = g_pNavObjects ? g_pNavObjects->View(view) : nullptr;
        // The chart's rotation goes into the model here; without a manager or a chart for the
        // view, the symbol is laid out north up.
        record->m_model = BoatSymbolModel(chart ? chart->ChartSkewDeg() : 0.0);
        StoreViewData(view, std::move(record));
    } catch (const std::bad_alloc&) {
        ReportError(SYSERR_NOT_ENOUGH_MEMORY, ERROR_KIND_FATAL, "");
    }
    // The new record's turned symbol is still all zeros, so it is computed now; this goes over the
    // other views' records as well.
    RecomputeHeadingShape();
}

void CNavBoat::OffsetViewData(int view, std::int32_t dx, std::int32_t dy)
{
    if (CNavViewData* r = ViewData(view))
        r->Offset(dx, dy);
}

bool CNavBoat::HitTest(int view, pf::Point point)
{
    const CNavBoatViewData* r = BoatViewData(view);
    if (!r)
        return false;
    // Tests a square around the position, not the outline: the end of the heading stick, about 30
    // pixels out, does not hit.
    const pf::Point d = point - r->m_point;
    return d.x >= -kHitReach && d.x <= kHitReach && d.y >= -kHitReach && d.y <= kHitReach;
}

double CNavBoat::SymbolAngle() const
{
    const NmeaValue heading = ItemSnapshot(NavItem::Heading);
    const NmeaValue cog = ItemSnapshot(NavItem::Cog);
    return BoatSymbolAngle(heading.state, heading.value, TrueBearings(), Variation(), cog.state, cog.value);
}

void CNavBoat::RecomputeHeadingShape()
{
    const double angle = SymbolAngle();
    auto lock = LockNavModel();
    for (std::size_t i = 0; i < m_viewData.size(); ++i)
        if (auto* r = dynamic_cast<CNavBoatViewData*>(m_viewData[i].get())) {
            // Starts from m_model each time, so rounding errors do not build up over many heading
            // changes. The polygon is moved at once to the point last projected, without waiting
            // for UpdateViewData.
            r->m_rotated = RotateBoatSymbol(r->m_model, angle);
            r->m_polygon = Moved(r->m_rotated, r->m_point);
        }
}

void CNavBoat::UpdateViewData(int view)
{
    auto lock = LockNavModel();
    CNavBoatViewData* r = BoatViewData(view);
    if (!r || !r->m_view)
        return;
    // Saved before the extent is rebuilt below, so that the previous rectangle is still known
    // afterwards.
    r->m_prevExtent = r->m_extent;
    r->m_point = r->m_view->LatLonToViewPixel(GetPosition());
    const pf::Point p = r->m_point;
    // The stick reaches about 30 pixels from the position, so a half size of 31 holds the symbol
    // at any heading.
    r->m_box = Around(p, kWorkingHalf);
    r->m_extent = r->m_box;

    // Its old place.
    if (r->m_drawn)
        TakeIn(r->m_extent, Around(r->m_lastDrawn, kOldPlaceHalf));

    // The live track's line to the boat starts at its last point (its view pixel as the
    // track last computed it).
    if (auto* track = dynamic_cast<CNavTrack*>(LiveObject(m_liveTrack))) {
        // Held while the point list is read, as the list must not change between the empty test
        // and back().
        std::scoped_lock points(track->m_pointLock);
        if (const CNavTrackViewData* t = track->TrackViewData(view); t && !t->m_points.empty()) {
            const pf::Point last = t->m_points.back();
            // One pixel wide and high, because a rectangle with equal edges would be empty.
            TakeIn(r->m_extent, {last.x, last.y, last.x + 1, last.y + 1});
        }
    }

    // Each range/bearing line anchored on the boat: the far end's box and the label on the
    // leg between; the far end and the line follow the boat (unless the boat is itself
    // updated as that end's neighbour).
    for (const CNavObjRef& ref : m_anchoredLines) {
        auto* line = dynamic_cast<CNavCollectionBase*>(LiveObject(ref));
        if (!line || line->MarkCount() < 2)
            continue;
        const int n = line->MarkCount();
        // The far end is the last mark, or the one before it when the boat itself is last: both
        // boat-A and A-boat give A.
        CNavMarkBase* other = line->MarkAt(n - 1) == this ? line->MarkAt(n - 2) : line->MarkAt(n - 1);
        if (!other || other == this)
            continue;
        if (const CNavMarkViewData* o = other->MarkViewData(view)) {
            TakeIn(r->m_extent, o->m_box);
            TakeIn(r->m_extent, line->LegLabelRect(n - 1, o->m_point, p));
        }
        if (m_updateNeighbours) {
            // Cleared around the call so that the far end's update does not come back to update
            // the boat in turn. The line follows last, once both its ends have new points.
            other->m_updateNeighbours = false;
            other->UpdateViewData(view);
            other->m_updateNeighbours = true;
            line->UpdateViewData(view);
        }
    }

    // The line to the active mark.
    if (m_showActiveLine)
        if (auto* mark = dynamic_cast<CNavMarkBase*>(LiveObject(m_activeMark)))
            if (const CNavViewData* m = mark->ViewData(view))
                TakeIn(r->m_extent, m->m_box);

    // The predictor.
    if (m_predictorTime != -1) {
        // A predictor time of -1 means no predictor. With an undefined end, the old end point and
        // box stay in the record, which is why Draw repeats both tests before using them.
        const LatLon end = PredictorEnd();
        if (!end.IsUndefined()) {
            r->m_predictorEndPoint = r->m_view->LatLonToViewPixel(end);
            r->m_predictorBox = Around(r->m_predictorEndPoint, kPredictorHalf);
            // The box around the end grows to take in the boat, so it covers the whole line as
            // well as the cross.
            TakeIn(r->m_predictorBox, r->m_box);
            TakeIn(r->m_extent, r->m_predictorBox);
        }
    }

    // Uses the symbol as last turned; the heading is not read here.
    r->m_polygon = Moved(r->m_rotated, p);
}

void CNavBoat::Draw(int view, pf::Dc& dc, const pf::Rect& clip)
{
    CNavBoatViewData* r = BoatViewData(view);
    if (!r)
        return;
    const bool predictor = m_predictorTime != -1 && !PredictorEnd().IsUndefined();
    // A skipped paint leaves m_lastDrawn alone, so it keeps telling where the boat is really on
    // the screen.
    if (!pf::RectsMeet(r->m_extent, clip) && !(predictor && pf::RectsMeet(r->m_predictorBox, clip)))
        return;
    const pf::Size size = dc.GetSize();
    const pf::Rect client{0, 0, size.cx, size.cy};
    const pf::Point p = r->m_point;

    if (predictor) {
        pf::ScopedSelect<pf::Pen> pen(dc, m_predictorPen);
        const pf::Point e = r->m_predictorEndPoint;
        DrawClippedLine(dc, client, p.x, p.y, e.x, e.y);
        DrawClippedLine(dc, client, e.x - kCrossHalf, e.y - kCrossHalf, e.x + kCrossHalf, e.y + kCrossHalf);
        DrawClippedLine(dc, client, e.x - kCrossHalf, e.y + kCrossHalf, e.x + kCrossHalf, e.y - kCrossHalf);
    }
    {
        pf::ScopedSelect<pf::Pen> pen(dc, m_outlinePen);
        pf::ScopedSelect<pf::Brush> brush(dc, m_fillBrush);
        dc.Polygon(r->m_polygon.data(), r->m_polygon.size());
    }
    // A 2 x 2 square with the position at its upper left, set after the polygon so that the fill
    // does not cover it.
    for (const pf::Point d : {pf::Point{0, 0}, pf::Point{1, 0}, pf::Point{0, 1}, pf::Point{1, 1}})
        dc.SetPixel(p.x + d.x, p.y + d.y, pf::RGB(0, 0, 0));
    // Noted for UpdateViewData, which adds this place to the next extent so that the old symbol is
    // erased.
    r->m_lastDrawn = p;
    r->m_drawn = true;

    if (m_showActiveLine)
        if (auto* mark = dynamic_cast<CNavMarkBase*>(LiveObject(m_activeMark)))
            if (const CNavMarkViewData* m = mark->MarkViewData(view)) {
                pf::ScopedSelect<pf::Pen> pen(dc, m_activeLinePen);
                DrawClippedLine(dc, client, p.x, p.y, m->m_point.x, m->m_point.y);
            }
}

// --- the boat at start-up --------------------------------------------------------------

CNavVesselBase* CreateOrFindBoat()
{
    if (!g_pNavObjects)
        return nullptr;
    CNavVesselBase* boat = nullptr;
    // The assignment in the condition leaves boat null when the list is empty or its last object
    // is no vessel, which leads to the creation below.
    for (CNavObject* object : g_pNavObjects->ListObjects(NavList::Vessels))
        if ((boat = dynamic_cast<CNavVesselBase*>(object)))
            break;
    if (!boat) {
        boat = g_pNavObjects->CreateNavObject<CNavBoat>();
        if (!boat) {
            ReportError(SYSERR_NOT_ENOUGH_MEMORY, ERROR_KIND_FATAL, "");
            return nullptr;
        }
        if (boat->m_name != "SS Minnow") {
            boat->Rename("SS Minnow");
            boat->UpdateViewDataAll();
            BroadcastUpdateHint(nullptr, HINT_OBJECT_RENAMED, boat->HintObject());
        }
        // West longitude is held as positive. Position and motion values are set before the view
        // data is created, as CreateViewData already turns the symbol by the heading.
        boat->SetPositionQuiet(LatLon(47.54501666667, 122.0597833333));
        for (NavItem item : {NavItem::Heading, NavItem::Cog, NavItem::Stw, NavItem::Sog})
            boat->SetItemValue(item, 0.0);
        boat->CreateViewDataAll();
    }
    // From here on a found boat and a new one take the same path.
    g_pBoat = boat;
    boat->BecomeBearingReference();
    const std::string mask = g_pSettings ? g_pSettings->Value(AppSetting::AutopilotStringsToSend) : std::string();
    boat->m_autopilotSentences = ParseAutopilotSentenceMask(mask);
    boat->UpdateNavigation();
    boat->UpdateDerivedMotion();
    // Comes last because the angle depends on heading and course, which the two updates before it
    // may have changed.
    boat->RecomputeHeadingShape();
    return boat;
}
