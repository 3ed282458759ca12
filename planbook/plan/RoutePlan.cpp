#include "planbook/plan/RoutePlan.h"

#include <algorithm>

#include "model/objects/NavMark.h"
#include "model/objects/NavRoute.h"
#include "model/vessel/NavVesselBase.h"
#include "planbook/plan/PlanText.h"
#include "platform/core/Text.h"

namespace {

// A new mark's leg speed, km/h.
constexpr double kDefaultLegSpeedKmh = 1.0;

// The planned speed of the leg that ends at the mark (km/h); a route point that is no
// user mark has the marks' default.
double LegSpeedOf(const CNavMarkBase* mark)
{
    if (const auto* m = dynamic_cast<const CNavMark*>(mark))
        return m->m_legSpeed;
    return kDefaultLegSpeedKmh;
}

} // namespace

PlanVessel PlanVessel::Of(const CNavVesselBase* boat)
{
    PlanVessel v;
    if (!boat) {
        v.reference = CurrentBearingReference();
        return v;
    }
    v.activeMark = boat->ActiveMark();
    const CNavVesselBase::Navigation nav = boat->NavigationValues();
    if (nav.range.state != NAV_DATA_UNSET)
        v.rangeToActiveKm = nav.range.value;
    v.reference = boat->CurrentBearingReference();
    return v;
}

std::optional<PlanStartLeg> CRoutePlan::Leg(const CNavRoute& route, int i) const
{
    if (i == 0)
        return m_startLeg;
    if (i >= int(route.m_legs.size()))
        return std::nullopt;
    const CRangeBearingInfo& leg = route.m_legs[std::size_t(i)];
    if (leg.m_distance < 0)
        return std::nullopt;
    return PlanStartLeg{leg.m_distance, leg.m_bearing};
}

void CRoutePlan::ComputeLegTimes(const CNavRoute* route, const PlanVessel& vessel, bool useActualInformation)
{
    m_hasRoute = route != nullptr;
    m_startLeg.reset();
    if (!route) {
        // The start time stays: a time the user typed survives a moment without a route.
        m_eta.reset();
        m_totalSeconds = 0;
        m_firstToLastKm = 0;
        m_boatToLastKm = 0;
        m_legTimes.clear();
        return;
    }

    const int n = route->MarkCount();
    m_legTimes.assign(std::size_t(n), PlanLegTime{});
    const double length = route->m_totalLength > 0 ? route->m_totalLength : 0;
    m_firstToLastKm = length;
    m_boatToLastKm.reset();

    const bool active = route->IsActive();
    if (!m_startPosition.IsUndefined()) {
        // Leg 0 stays in the plan: the route's own record of it is saved with the route.
        const CNavMarkBase* first = n > 0 ? route->MarkAt(0) : nullptr;
        const LatLon firstAt = first ? first->GetPosition() : LatLon();
        if (!firstAt.IsUndefined()) {
            const RangeBearing rb = ComputeRangeBearing(m_startPosition, firstAt);
            m_startLeg = PlanStartLeg{rb.distanceKm, rb.bearingDeg};
        }
        double boatToLast = length + (m_startLeg ? m_startLeg->distanceKm : 0);
        if (active) {
            for (int i = 0; i < n; ++i) {
                if (auto leg = Leg(*route, i))
                    boatToLast -= leg->distanceKm;
                const CNavMarkBase* mark = route->MarkAt(i);
                if (mark && mark == vessel.activeMark) {
                    const LatLon at = mark->GetPosition();
                    if (!at.IsUndefined())
                        boatToLast += ComputeRangeBearing(at, m_startPosition).distanceKm;
                    break;
                }
            }
        }
        m_boatToLastKm = boatToLast;
    }

    bool counting = !active;
    bool allFinite = true;
    double total = 0;
    for (int i = 0; i < n; ++i) {
        const CNavMarkBase* mark = route->MarkAt(i);
        std::optional<double> distance;
        if (auto leg = Leg(*route, i))
            distance = leg->distanceKm;
        if (mark && mark == vessel.activeMark) {
            counting = true;
            if (useActualInformation && vessel.rangeToActiveKm)
                distance = *vessel.rangeToActiveKm;
        }
        PlanLegTime& time = m_legTimes[std::size_t(i)];
        if (!distance)
            continue; // not computed: no time, no distance, never infinite
        const double speed = LegSpeedOf(mark);
        if (speed > kPlanMinSpeedKmh) {
            time = {PlanLegTime::Kind::Seconds, *distance / speed * 3600};
            if (counting)
                total += time.seconds;
        } else {
            time = {PlanLegTime::Kind::Infinite, 0};
            allFinite = false;
        }
    }

    if (allFinite) {
        m_totalSeconds = RoundSeconds(total);
        m_eta = m_startTime + std::time_t(*m_totalSeconds);
    } else {
        m_totalSeconds.reset();
        m_eta.reset();
    }
}

PlanSummaryTexts CRoutePlan::SummaryTexts() const
{
    PlanSummaryTexts texts;
    texts.firstToLast = FormatPlanDistance(m_firstToLastKm);
    texts.boatToLast = m_boatToLastKm ? FormatPlanDistance(*m_boatToLastKm) : std::string(kNotComputed);
    texts.total = FormatTotalTime(m_totalSeconds);
    texts.eta = m_hasRoute ? FormatEta(m_eta) : std::string();
    return texts;
}

std::vector<PlanLegRow> CRoutePlan::LegRows(const CNavRoute* route, const PlanVessel& vessel) const
{
    std::vector<PlanLegRow> rows;
    if (!route || !m_hasRoute)
        return rows;
    const int n = std::min(route->MarkCount(), int(m_legTimes.size()));
    rows.reserve(std::size_t(n));
    bool notPassed = !route->IsActive();
    bool finiteSoFar = true;
    std::time_t running = m_startTime;
    for (int i = 0; i < n; ++i) {
        const CNavMarkBase* mark = route->MarkAt(i);
        const std::string name = PlanColumn(mark ? mark->m_name : std::string(), kNameColumn);
        const auto leg = Leg(*route, i);
        const std::string course = leg ? FormatCourse(leg->bearingDeg, vessel.reference) : kNotComputed;
        const std::string distance = leg ? FormatPlanDistance(leg->distanceKm) : kNotComputed;
        const std::string speed = FormatPlanSpeed(LegSpeedOf(mark));
        if (mark && mark == vessel.activeMark)
            notPassed = true;

        std::string text;
        if (notPassed) {
            const PlanLegTime& t = m_legTimes[std::size_t(i)];
            std::string time, eta;
            if (t.kind == PlanLegTime::Kind::NotComputed) {
                time = eta = kNotComputed;
            } else if (t.kind == PlanLegTime::Kind::Infinite || !finiteSoFar) {
                time = kInfiniteLegTime;
                eta = kNeverLegEta;
                finiteSoFar = false;
            } else {
                const std::int32_t seconds = RoundSeconds(t.seconds);
                running += seconds;
                time = FormatLegTime(seconds);
                eta = FormatEtaTime(running);
            }
            text = pf::Format("%s\t%-5.5s\t%9.9s\t%9.9s\t%7.7s\t%11.11s", name.c_str(), course.c_str(),
                              distance.c_str(), speed.c_str(), time.c_str(), eta.c_str());
        } else {
            text = pf::Format("%s\t%-5.5s\t%9.9s\t%9.9s\tpassed\tpassed", name.c_str(), course.c_str(),
                              distance.c_str(), speed.c_str());
        }
        rows.push_back({std::move(text), CNavObjRef(mark)});
    }
    return rows;
}

PlanRefresh CRoutePlan::RefreshRouteSummary(const CNavRoute* route, const PlanVessel& vessel,
                                            bool useActualInformation)
{
    ComputeLegTimes(route, vessel, useActualInformation);
    return {SummaryTexts(), LegRows(route, vessel)};
}

std::string RouteListText(const CNavRoute& route)
{
    return pf::Format("%s%s", route.IsActive() ? "->" : "",
                      PlanColumn(route.m_name, 250, ColumnFill::CutOnly).c_str());
}

std::optional<int> ReselectRoute(std::span<const RouteChoice> items, const std::optional<RouteSelection>& previous)
{
    if (items.empty())
        return std::nullopt;
    const int last = int(items.size()) - 1;
    if (previous) {
        for (int i = 0; i <= last; ++i)
            if (items[std::size_t(i)].route.Refers(previous->route))
                return i;
        return std::clamp(previous->index, 0, last);
    }
    int choice = 0;
    for (int i = 0; i <= last; ++i)
        if (items[std::size_t(i)].active)
            choice = i;
    return choice;
}
