/*
 * Builds a mark's row from the name outward: the name is cut and, for a waypoint, extended with
 * its route, then padded, and the computed columns follow behind tabs. Time and arrival come from
 * the same rounded seconds, so they agree.
 */
#include "planbook/plan/MarkRow.h"

#include "model/objects/NavMark.h"
#include "model/objects/NavObjectManager.h"
#include "model/objects/NavRoute.h"
#include "planbook/plan/PlanText.h"
#include "platform/core/Text.h"

namespace {

// UTF-8 code points of the text (continuation bytes are not counted).
int CodePoints(const std::string& text)
{
    int n = 0;
    for (unsigned char c : text)
        n += (c & 0xC0u) != 0x80u;
    return n;
}

const CNavRoute* FirstRoute(const CNavMark& mark)
{
    for (const CNavObjRef& owner : mark.m_owners) {
        // Liveness is checked before the reference is followed; owners that are not routes are
        // passed over.
        if (!g_pNavObjects || !g_pNavObjects->IsLiveObject(owner))
            continue;
        if (const auto* route = dynamic_cast<const CNavRoute*>(owner.Get()))
            return route;
    }
    return nullptr;
}

} // namespace

std::string MarkRowName(const CNavMark& mark)
{
    std::string name = PlanColumn(mark.m_name, kMarkNameColumn, ColumnFill::CutOnly);
    // A 16-character name plus ":" would fill all 17 places and leave none for the route; 15
    // characters leave room for one.
    if (mark.m_keep || mark.OwnerCount() == 0 || CodePoints(name) >= kMarkNameColumn - 1)
        return name;
    if (const CNavRoute* route = FirstRoute(mark))
        name = PlanColumn(name + ":" + route->m_name, kMarkNameColumn, ColumnFill::CutOnly);
    return name;
}

std::string FormatMarkRow(const CNavMark& mark, const MarkPlanStart& start)
{
    // Padded here by characters, since the width in a printf format counts bytes and would
    // misalign names with accents.
    const std::string name = PlanColumn(MarkRowName(mark), kMarkNameColumn);
    const LatLon to = mark.GetPosition();
    std::string course = kNotComputed, distance = kNotComputed, time = kNotComputed, eta = kNotComputed;
    if (!start.position.IsUndefined() && !to.IsUndefined()) {
        const RangeBearing rb = ComputeRangeBearing(start.position, to);
        course = FormatCourse(rb.bearingDeg, start.reference);
        distance = FormatPlanDistance(rb.distanceKm);
        // Also keeps the division from a zero speed. 10 km at 20 km/h gives 1800 seconds, shown as
        // "00h 30m".
        if (start.plannedSogKmh > kPlanMinSpeedKmh) {
            const std::int32_t seconds = RoundSeconds(rb.distanceKm / start.plannedSogKmh * 3600.0);
            time = FormatLegTime(seconds);
            eta = FormatEtaTime(start.startTime + seconds);
        } else {
            time = kInfiniteLegTime;
            eta = kNeverLegEta;
        }
    }
    return pf::Format("%s\t%-5.5s\t%9.9s\t%8.8s\t%11.11s", name.c_str(), course.c_str(), distance.c_str(),
                      time.c_str(), eta.c_str());
}
