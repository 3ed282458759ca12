// The boat's derivations: the third motion vector, the wind that was not measured, and the
// navigation toward the active mark with the boundary and circle alarms.
#include "model/vessel/NavVesselBase.h"

#include <cmath>

#include "model/objects/NavBoundary.h"
#include "model/objects/NavBoundaryCircle.h"
#include "model/objects/NavCollectionBase.h"
#include "model/objects/NavMOB.h"
#include "model/objects/NavObjectManager.h"
#include "model/objects/NavRoute.h"
#include "model/core/UpdateHints.h"

namespace {

// Works on snapshots of the boat's items and writes results back in short holds of the data lock.
// A change of motion data goes through the motion derivation, which fills in the one missing
// vector and then runs the wind derivation on the refreshed ground track. The navigation pass is
// called separately: under the model lock it computes the predictor end first, then the values
// toward the active mark, then the alarm tests, which need that predictor end. The autopilot
// snapshot reads the stored results under the same model lock.
constexpr double kDegToRad = 0.017453292519944444;

// Both items of a pair from devices, or both simulated.
bool Known(std::int32_t a, std::int32_t b)
{
    // A mixed pair is refused, and so is a computed one. A derived vector therefore never counts
    // as a source: it is worked out again from the two real ones on the next call instead of
    // feeding back into them.
    return (a == NAV_DATA_DEVICE && b == NAV_DATA_DEVICE) || (a == NAV_DATA_SIMULATED && b == NAV_DATA_SIMULATED);
}

} // namespace

// --- motion --------------------------------------------------------------------------

void CNavVesselBase::UpdateDerivedMotion()
{
    // The sums below all use this one copy, so the input values stay the same throughout even if a
    // device writes meanwhile.
    const Items it = SnapshotItems();
    auto item = [&](NavItem i) -> const ItemSnap& { return it[std::size_t(i)]; };
    const double variation = item(NavItem::Variation).value;
    const bool trueBearings = m_trueBearings;
    const double heading = item(NavItem::Heading).value;
    // The vectors are added in true degrees, while the heading item is held in the reference the
    // boat is set to. With magnetic bearings, a heading of 7 and a variation of 3 give a true
    // heading of 10.
    const double trueHeading = trueBearings ? heading : WrapDegrees(heading + variation);

    // A vector is derived only when exactly two of these three are known. With all three known
    // nothing is overwritten, and with fewer than two there is nothing to compute from.
    const bool ground = Known(item(NavItem::Cog).state, item(NavItem::Sog).state);
    const bool water = Known(item(NavItem::Heading).state, item(NavItem::Stw).state);
    const bool current = Known(item(NavItem::Set).state, item(NavItem::Drift).state);
    const MotionVector groundV = CourseSpeedToVector(item(NavItem::Cog).value, item(NavItem::Sog).value);
    const MotionVector waterV = CourseSpeedToVector(trueHeading, item(NavItem::Stw).value);
    const MotionVector currentV = CourseSpeedToVector(item(NavItem::Set).value, item(NavItem::Drift).value);

    // Angle and length change under one hold of the data lock, so code that reads them under that
    // lock cannot pair a new angle with an old length. The old values move to m_prevValue first.
    auto store = [this](NavItem angleItem, double angle, NavItem lengthItem, double length) {
        SetItemState(angleItem, NAV_DATA_COMPUTED);
        SetItemState(lengthItem, NAV_DATA_COMPUTED);
        std::scoped_lock lock(m_dataLock);
        NavDataItem& a = Item(angleItem);
        NavDataItem& l = Item(lengthItem);
        a.m_prevValue = a.m_value;
        a.m_value = angle;
        l.m_prevValue = l.m_value;
        l.m_value = length;
    };

    // What the boat does over the ground beyond its way through the water is the current: 6 over
    // ground and 5 through water, both toward 90, leave a drift of 1 toward 90.
    if (ground && water && !current) {
        const CourseSpeed c = VectorToCourseSpeed(groundV - waterV);
        store(NavItem::Set, c.angleDeg, NavItem::Drift, c.length);
    } else if (ground && current && !water) {
        // The boat's own way through the water is the ground vector less the current. When nothing
        // is left the vector has no direction, so the course over ground serves as the heading.
        CourseSpeed w = VectorToCourseSpeed(groundV - currentV);
        if (w.length <= kMotionVectorZero)
            w.angleDeg = item(NavItem::Cog).value;
        // The vector result is a true angle and must go back to the reference of the heading item:
        // true 10 with variation 3 is stored as 7. Without this the next call would add the
        // variation a second time.
        if (!trueBearings)
            w.angleDeg = WrapDegrees(w.angleDeg - variation);
        store(NavItem::Heading, w.angleDeg, NavItem::Stw, w.length);
    } else if (water && current && !ground) {
        // Water and current add up to the ground vector. If they cancel out, the true heading
        // stands in for a course that has no direction.
        CourseSpeed g = VectorToCourseSpeed(waterV + currentV);
        if (g.length <= kMotionVectorZero)
            g.angleDeg = trueHeading;
        store(NavItem::Cog, WrapDegrees(g.angleDeg), NavItem::Sog, g.length);
        // The predictor runs on the course and speed just derived, so its end is moved here too;
        // -1 means it is switched off.
        if (const int predictor = m_predictorTime; predictor != -1) {
            // Read before the data lock is taken, because the position has a lock of its own and
            // the two are not nested here.
            const LatLon position = GetPosition();
            {
                std::scoped_lock lock(m_dataLock);
                m_prevPredictorEnd = m_predictorEnd;
                // Speed and course come from the items and not from the snapshot, which still
                // holds the values from before the store above. An undefined position is passed on
                // as an undefined end.
                m_predictorEnd = position.IsUndefined()
                                     ? position
                                     : ProjectDeadReckoning(position, float(Item(NavItem::Sog).m_value),
                                                            float(Item(NavItem::Cog).m_value), std::uint32_t(predictor));
            }
            UpdateViewDataAll();
        }
    }
    // Must come last: the wind is derived from the ground vector, which may only just have been
    // computed.
    UpdateDerivedWind();
}

void CNavVesselBase::UpdateDerivedWind()
{
    // A fresh snapshot, since the caller's copy was taken before it stored its derived vector.
    const Items it = SnapshotItems();
    auto item = [&](NavItem i) -> const ItemSnap& { return it[std::size_t(i)]; };
    // A course or speed held without a current source (dead reckoning switched off) would
    // turn a measured wind into a wrong one that reads as current.
    if (!item(NavItem::Cog).Current() || !item(NavItem::Sog).Current())
        return;
    const MotionVector groundV = CourseSpeedToVector(item(NavItem::Cog).value, item(NavItem::Sog).value);
    // Only device values count as measured. A wind computed earlier does not block its own
    // recomputation, and with both winds measured, or neither, nothing is stored.
    const bool trueMeasured =
        item(NavItem::Tws).state == NAV_DATA_DEVICE && item(NavItem::Twd).state == NAV_DATA_DEVICE;
    const bool apparentMeasured =
        item(NavItem::Aws).state == NAV_DATA_DEVICE && item(NavItem::Awd).state == NAV_DATA_DEVICE;

    auto store = [this](NavItem dirItem, double direction, NavItem speedItem, double speed) {
        SetItemState(dirItem, NAV_DATA_COMPUTED);
        SetItemState(speedItem, NAV_DATA_COMPUTED);
        std::scoped_lock lock(m_dataLock);
        NavDataItem& d = Item(dirItem);
        NavDataItem& s = Item(speedItem);
        d.m_prevValue = d.m_value;
        d.m_value = direction;
        s.m_prevValue = s.m_value;
        s.m_value = speed;
    };

    // A measured apparent wind is never replaced by one derived from the true wind.
    if (trueMeasured && !apparentMeasured) {
        const MotionVector trueV =
            CourseSpeedToVector(TurnWindDirection(item(NavItem::Twd).value), item(NavItem::Tws).value);
        // Apparent wind is the true wind less the boat's ground vector. A true wind vector of 10
        // pointing straight against a ground vector of 5 gives 15; pointing the same way, it gives
        // 5.
        const CourseSpeed a = VectorToCourseSpeed(trueV - groundV);
        // Directions are turned on the way into the vector sum and turned back here. A wind of no
        // strength has no direction, so the measured one is kept.
        const double direction =
            a.length <= kMotionVectorZero ? item(NavItem::Twd).value : TurnWindDirection(a.angleDeg);
        store(NavItem::Awd, direction, NavItem::Aws, a.length);
        PostUpdateHintUnlessPending(HINT_BOAT_APPARENT_WIND_DIRECTION, HintObject());
        PostUpdateHintUnlessPending(HINT_BOAT_APPARENT_WIND_SPEED, HintObject());
    } else if (apparentMeasured && !trueMeasured) {
        const MotionVector apparentV =
            CourseSpeedToVector(TurnWindDirection(item(NavItem::Awd).value), item(NavItem::Aws).value);
        // The reverse of the sum above: adding the ground vector takes the boat's own motion out
        // of the apparent wind.
        const CourseSpeed t = VectorToCourseSpeed(apparentV + groundV);
        const double direction =
            t.length <= kMotionVectorZero ? item(NavItem::Awd).value : TurnWindDirection(t.angleDeg);
        store(NavItem::Twd, direction, NavItem::Tws, t.length);
        PostUpdateHintUnlessPending(HINT_BOAT_TRUE_WIND_DIRECTION, HintObject());
        PostUpdateHintUnlessPending(HINT_BOAT_TRUE_WIND_SPEED, HintObject());
    }
}

// --- navigation ----------------------------------------------------------------------

void CNavVesselBase::UpdateNavigation()
{
    // The model lock keeps the active mark and route, the boundaries, the circles and the
    // anchored lines alive while they are read.
    auto model = LockNavModel();
    LatLon position, previous;
    {
        // Both places are read under one hold of the lock, so that they are the two ends of the
        // same move when the boundaries are tested.
        std::scoped_lock lock(m_positionLock);
        position = m_position;
        previous = m_prevPosition;
    }
    const Items items = SnapshotItems();
    auto item = [&](NavItem i) -> const ItemSnap& { return items[std::size_t(i)]; };

    // 1. The predictor.
    const int predictor = m_predictorTime;
    const bool predictorOn = predictor != -1;
    LatLon predictorEnd;
    if (predictorOn) {
        // Without a current course and speed the predictor end falls back to the boat itself, not
        // to a projection from held values.
        LatLon end = position;
        if (item(NavItem::Sog).Current() && item(NavItem::Cog).Current() && !position.IsUndefined())
            end = ProjectDeadReckoning(position, float(item(NavItem::Sog).value), float(item(NavItem::Cog).value),
                                       std::uint32_t(predictor));
        std::scoped_lock lock(m_dataLock);
        m_prevPredictorEnd = m_predictorEnd;
        m_predictorEnd = end;
        predictorEnd = end;
    }

    // 2. Toward the active mark.
    UpdateActiveMarkValues(position, items);

    // 3. Boundaries and circles.
    TestBoundaries(position, previous, predictorOn, predictorEnd);

    // 4. The range/bearing lines anchored on the boat.
    for (const CNavObjRef& ref : m_anchoredLines)
        if (auto* line = dynamic_cast<CNavCollectionBase*>(LiveObject(ref)))
            line->UpdateLegsOfMark(this);
}

void CNavVesselBase::UpdateActiveMarkValues(const LatLon& position, const Items& items)
{
    // Relies on the model lock held by UpdateNavigation to keep the mark alive. Without an active
    // mark the stored values are left as they are.
    auto* mark = dynamic_cast<CNavMarkBase*>(LiveObject(m_activeMark));
    if (!mark)
        return;
    const LatLon target = mark->GetPosition();
    NavDerivedValue* const all[] = {&m_rangeToActive, &m_bearingToActive, &m_vmg,
                                    &m_legBearing,    &m_bearingDifference, &m_xte};
    if (position.IsUndefined() || target.IsUndefined()) {
        // No value stands for a position that is not known.
        for (NavDerivedValue* d : all)
            d->m_state = NAV_DATA_UNSET;
        return;
    }
    // The results are labelled by whether dead reckoning is running, not by the states of the
    // single items they came from.
    const std::int32_t s = m_simulating ? NAV_DATA_SIMULATED : NAV_DATA_DEVICE;
    const RangeBearing toMark = ComputeRangeBearing(position, target);
    const double cog = items[std::size_t(NavItem::Cog)].value;
    const double sog = items[std::size_t(NavItem::Sog)].value;
    StoreDerived(m_rangeToActive, toMark.distanceKm, s);
    StoreDerived(m_bearingToActive, toMark.bearingDeg, s);
    // The part of the ground speed that points at the mark: at speed 6, a course 60 degrees off
    // gives 3, and one 120 degrees off gives -3, moving away.
    StoreDerived(m_vmg, std::cos((cog - toMark.bearingDeg) * kDegToRad) * sog, s);

    // Only the values that depend on the leg lose their state; range, bearing and speed toward the
    // mark need no leg start and stay valid.
    auto legUnknown = [&] {
        m_legBearing.m_state = NAV_DATA_UNSET;
        m_bearingDifference.m_state = NAV_DATA_UNSET;
        m_xte.m_state = NAV_DATA_UNSET;
    };
    LatLon legStart = LegStart();
    if (auto* route = dynamic_cast<CNavRoute*>(LiveObject(m_activeRoute))) {
        // The place the route advance put the mark at, else its first place in the route.
        int index = route->MarkAt(m_expectedRouteIndex) == mark ? m_expectedRouteIndex : route->IndexOf(mark);
        // The active mark is not in the active route, so no leg of that route leads to it.
        if (index < 0) {
            legUnknown();
            return;
        }
        // A leg of a route starts at the mark before the active one. The first mark has none
        // before it, so the leg start already held is used.
        if (index > 0) {
            if (const CNavMarkBase* before = route->MarkAt(index - 1)) {
                legStart = before->GetPosition();
                SetLegStart(legStart);
            }
        }
    }
    if (legStart.IsUndefined()) {
        legUnknown();
        return;
    }
    const double legBearing = ComputeRangeBearing(legStart, target).bearingDeg;
    // Wrapped, so that a leg near north (bearings 2 and 359) does not read as a difference
    // of 357 degrees: the arrival watch takes 90 or more for a passed perpendicular.
    const double difference = WrapBearingDifference(toMark.bearingDeg - legBearing);
    // Example: a leg bearing of 90 and a bearing to the mark of 100 differ by 10. At 5 km that is
    // a cross-track error of about 0.87 km, positive because the boat is left of the leg.
    StoreDerived(m_legBearing, legBearing, s);
    StoreDerived(m_bearingDifference, difference, s);
    StoreDerived(m_xte, std::sin(difference * kDegToRad) * toMark.distanceKm, s);
}

void CNavVesselBase::RaiseObjectAlarm(int alarm, const AlarmObjectInfo& object)
{
    // The object is set before the signal is raised, so that whoever reacts to the signal finds
    // the object that belongs to it.
    m_alarmObjects.Set(alarm, object);
    m_alarmSignals.Raise(alarm);
}

void CNavVesselBase::TestBoundaries(const LatLon& position, const LatLon& previous, bool predictorOn,
                                    const LatLon& predictorEnd)
{
    const bool boatAlarm = m_alarmOn[ALARM_BOUNDARY];
    const bool predictorAlarm = m_alarmOn[ALARM_PREDICTOR] && predictorOn;
    // A move is tested once, also while the alarm is off: a crossing made then is not
    // raised when the alarm is switched on later.
    const bool newMove = !(previous == m_crossingTestedFrom && position == m_crossingTestedTo);
    // Remembered before the early return below, so moves made with the alarm off count as tested.
    // Navigation is also updated without a move, and the same segment is then not tested again.
    m_crossingTestedFrom = previous;
    m_crossingTestedTo = position;
    // The test keeps its own last predictor end. UpdateDerivedMotion also shifts
    // m_prevPredictorEnd without testing anything, so a segment taken from there could leave out
    // part of the path.
    const LatLon prevPredictorEnd = m_predictorTestedEnd;
    // Cleared while the predictor is off, so that switching it on does not draw a segment from
    // where it ended long before.
    m_predictorTestedEnd = predictorOn ? predictorEnd : LatLon();
    if ((!boatAlarm && !predictorAlarm) || !g_pNavObjects)
        return;
    // A segment needs both its ends: nothing crosses from an undefined place (the first
    // predictor segment after the predictor was switched on has none).
    const bool boatMoved = boatAlarm && newMove && !position.IsUndefined() && !previous.IsUndefined();
    // Does not ask for a new move of the boat: a change of course, speed or predictor time moves
    // the predictor end while the boat stays where it is.
    const bool predictorMoved = predictorAlarm && !predictorEnd.IsUndefined() && !prevPredictorEnd.IsUndefined();

    if (boatMoved || predictorMoved) {
        for (const CNavObjRef& ref : g_pNavObjects->List(NavList::Boundaries)) {
            auto* boundary = dynamic_cast<CNavBoundary*>(ref.m_pObject);
            if (!boundary)
                continue;
            const AlarmObjectInfo info{boundary->Id(), boundary->m_name, AlarmObjectKind::Boundary};
            // Neighbouring marks form the segments: four marks give three, and the last is not
            // joined to the first. With fewer than two marks there is no segment.
            for (int k = 1; k < boundary->MarkCount(); ++k) {
                const CNavMarkBase* a = boundary->MarkAt(k - 1);
                const CNavMarkBase* b = boundary->MarkAt(k);
                if (!a || !b)
                    continue;
                const LatLon pa = a->GetPosition(), pb = b->GetPosition();
                if (pa.IsUndefined() || pb.IsUndefined())
                    continue;
                if (boatMoved && SegmentsIntersect(pa, pb, previous, position))
                    RaiseObjectAlarm(ALARM_BOUNDARY, info);
                if (predictorMoved && SegmentsIntersect(pa, pb, prevPredictorEnd, predictorEnd))
                    RaiseObjectAlarm(ALARM_PREDICTOR, info);
            }
        }
    }

    // Unlike the boundary lines, circles are tested by place and not by crossing, so the alarm is
    // raised on each pass that finds the boat or predictor end on the alarming side, moved or not.
    for (const CNavObjRef& ref : g_pNavObjects->List(NavList::BoundaryCircles)) {
        auto* circle = dynamic_cast<CNavBoundaryCircle*>(ref.m_pObject);
        if (!circle)
            continue;
        const LatLon centre = circle->GetPosition();
        if (centre.IsUndefined())
            continue;
        const AlarmObjectInfo info{circle->Id(), circle->m_name,
                                   circle->m_alarmOutside ? AlarmObjectKind::CircleOutside
                                                          : AlarmObjectKind::CircleInside};
        // The rim counts as inside. With a radius of 2 km, a distance of exactly 2 alarms an
        // inside circle and not an outside one; 2.5 does the opposite.
        auto alarms = [&](const LatLon& at) {
            const double r = ComputeRangeBearing(at, centre).distanceKm;
            return circle->m_alarmOutside ? circle->m_radius < r : circle->m_radius >= r;
        };
        if (boatAlarm && !position.IsUndefined() && alarms(position))
            RaiseObjectAlarm(ALARM_BOUNDARY, info);
        if (predictorAlarm && !predictorEnd.IsUndefined() && alarms(predictorEnd))
            RaiseObjectAlarm(ALARM_PREDICTOR, info);
    }
}

// --- what autopilot output reads -------------------------------------------------------

NmeaNavSnapshot CNavVesselBase::NavSnapshot() const
{
    NmeaNavSnapshot s;
    // Held to the end of the method, so that the mark and route stay alive and the active mark
    // cannot change between its name and its navigation values.
    auto model = LockNavModel();
    s.position = GetPosition();
    s.trueBearings = m_trueBearings;
    const Items items = SnapshotItems();
    // Each value travels with its state, so the reader can tell a measured value from a simulated,
    // computed or expired one.
    auto value = [&](NavItem i) { return NmeaValue{items[std::size_t(i)].value, items[std::size_t(i)].state}; };
    s.variationDeg = items[std::size_t(NavItem::Variation)].value;
    s.heading = value(NavItem::Heading);
    s.cog = value(NavItem::Cog);
    s.sog = value(NavItem::Sog);
    s.stw = value(NavItem::Stw);
    auto* mark = dynamic_cast<CNavMarkBase*>(LiveObject(m_activeMark));
    // Without an active mark only the position and the boat's own data are filled in; the mark and
    // leg fields keep their defaults.
    if (!mark)
        return s;
    s.hasActiveMark = true;
    s.markName = mark->m_name;
    s.markPosition = mark->GetPosition();
    s.markArrivalRadiusKm = mark->m_arrivalRadius;
    const Navigation nav = NavigationValues();
    s.rangeKm = nav.range;
    s.bearingDeg = nav.bearing;
    s.xteKm = nav.xte;
    s.vmgKmh = nav.vmg;
    s.legBearingDeg = nav.legBearing;
    s.bearingDifferenceDeg = nav.bearingDifference;
    s.legStart = nav.legStart;
    if (auto* route = dynamic_cast<CNavRoute*>(LiveObject(m_activeRoute))) {
        // The same choice of place as in UpdateActiveMarkValues. It matters when a mark occurs
        // twice in the route: the expected index picks the right occurrence, and with it the right
        // mark before it.
        const int index = route->MarkAt(m_expectedRouteIndex) == mark ? m_expectedRouteIndex : route->IndexOf(mark);
        if (index > 0)
            if (const CNavMarkBase* before = route->MarkAt(index - 1)) {
                // Replaces the stored leg start with the present place of the previous mark, so
                // that position and name belong together. For the first mark, or one not in the
                // route, the stored start stays and no name is set.
                s.legStart = before->GetPosition();
                s.legStartName = before->m_name;
            }
    }
    return s;
}
