// The arrival watch: one pass a second while a mark is active. It raises arrival when the
// boat is inside the mark's arrival circle or has passed the mark's perpendicular, asks what
// to do (through the message-box port, from this thread) and queues what the GUI thread
// must do (activate the next waypoint, deactivate the mark or the route); it blinks the
// active mark, counts the man-overboard clock and raises the cross-track error alarm.
//
// Locks. Everything that reads or changes the active mark runs under the model lock, which
// the GUI thread takes when it changes the boat's target; no lock is held while a question
// is open or a sound plays. After each question the mark is checked again, by identity, to
// be still the boat's active mark (and the route still its route) before anything is queued.
#include "model/vessel/NavVesselBase.h"

#include <chrono>
#include <cmath>

#include "model/core/AppSettings.h"
#include "model/core/ErrorReport.h"
#include "model/core/MessageBox.h"
#include "model/objects/NavMOB.h"
#include "model/objects/NavObjectManager.h"
#include "model/objects/NavRoute.h"
#include "model/core/UnitSettings.h"
#include "model/core/UpdateHints.h"
#include "platform/core/Text.h"

namespace {

std::string DistanceText(double km)
{
    const CUnitSettings* units = g_pUnits;
    return pf::Format("%3.2lf %s", units ? units->DistanceFromKm(km) : km,
                      units ? units->DistanceUnitName() : g_distanceUnitNames[UNIT_METRIC]);
}

} // namespace

void CNavVesselBase::ArrivalWatch()
{
    struct Target {
        std::uint32_t id = 0;
        CNavMarkBase* mark = nullptr;
    };
    Target m;
    bool arrived = false;
    double radiusKm = 0;
    std::uint32_t routeId = 0;
    bool lastOfRoute = false;
    {
        auto lock = LockNavModel();
        if (!m_arrivalGate.IsOpen())
            return;
        m.mark = dynamic_cast<CNavMarkBase*>(LiveObject(m_activeMark));
        if (!m.mark)
            return;
        m.id = m.mark->Id();
        const Navigation nav = NavigationValues();
        // A man-overboard mark never arrives: the boat stays with it.
        const bool mob = m.mark->IsKindOf<CNavMOB>();
        if (m_alarmOn[ALARM_ARRIVAL] && !m.mark->m_arrived && nav.range.state != NAV_DATA_UNSET &&
            nav.bearingDifference.state != NAV_DATA_UNSET &&
            (nav.range.value <= m.mark->m_arrivalRadius || std::fabs(nav.bearingDifference.value) >= 90.0) && !mob) {
            m.mark->m_arrived = true;
            arrived = true;
            radiusKm = m.mark->m_arrivalRadius;
            if (auto* route = dynamic_cast<CNavRoute*>(LiveObject(m_activeRoute))) {
                routeId = route->Id();
                const int index =
                    route->MarkAt(m_expectedRouteIndex) == m.mark ? m_expectedRouteIndex : route->IndexOf(m.mark);
                lastOfRoute = index >= 0 && index == route->MarkCount() - 1;
            }
        }
    }

    // Whether the target (and the route) is still the boat's. Model lock held.
    auto stillActive = [&](std::uint32_t markId) {
        return m_arrivalGate.IsOpen() && m_activeMark.m_id == markId && LiveObject(m_activeMark) &&
               (routeId == 0 || (m_activeRoute.m_id == routeId && LiveObject(m_activeRoute)));
    };

    if (arrived) {
        m_currentAlarm = ALARM_ARRIVAL;
        PlayAlarmSound(m_alarmSound[ALARM_ARRIVAL]);
        BringMainWindowToTopOnAlarm();
        const std::string radius = DistanceText(radiusKm);
        if (routeId == 0) {
            const int answer = FormattedMessageBox(
                "Active Mark Reached", MB_YESNO,
                "You are either within %s of the currently active mark or have passed this mark's perpendicular. "
                "Press <Yes> to deactivate this mark, press <No> to leave this mark active.",
                radius.c_str());
            auto lock = LockNavModel();
            if (answer == IDYES && stillActive(m.id))
                PostUpdateHint(HINT_DEACTIVATE_REQUEST, static_cast<CNavObject*>(m.mark));
        } else {
            int answer = IDYES;
            if (!lastOfRoute) {
                if (g_pSettings && g_pSettings->Value(AppSetting::AutopilotTurnWithoutPrompting) == "T") {
                    const VesselHooks hooks = CurrentVesselHooks();
                    for (int i = 0; i < 3; ++i)
                        if (hooks.warningBeep)
                            hooks.warningBeep();
                } else {
                    answer = FormattedMessageBox("Advance To Next Waypoint?", MB_YESNO,
                                                 "You are either within %s of your currently active waypoint or have "
                                                 "passed this waypoint's perpendicular. Would you like to make the "
                                                 "next waypoint in the route active?",
                                                 radius.c_str());
                }
            }
            if (answer != IDYES) {
                PostUpdateHint(HINT_OBJECT_MOVED, HintObject());
            } else {
                bool endOfRoute = false;
                CNavObject* routeObject = nullptr;
                {
                    auto lock = LockNavModel();
                    if (!stillActive(m.id)) {
                        PlayAlarmSound(ALARM_SOUND_OFF);
                        return; // the user changed the boat's target meanwhile
                    }
                    auto* route = static_cast<CNavRoute*>(LiveObject(m_activeRoute));
                    routeObject = route;
                    // The mark's place: where the last advance put it, else its first place.
                    const int index =
                        route->MarkAt(m_expectedRouteIndex) == m.mark ? m_expectedRouteIndex : route->IndexOf(m.mark);
                    if (CNavMarkBase* next = index >= 0 ? route->MarkAt(index + 1) : nullptr) {
                        m_expectedRouteIndex = index + 1;
                        PostUpdateHint(HINT_ACTIVATE_REQUEST, static_cast<CNavObject*>(next));
                        m = {next->Id(), next};
                    } else {
                        endOfRoute = true;
                    }
                }
                if (endOfRoute) {
                    const int end = FormattedMessageBox(
                        "End of Route", MB_YESNO,
                        "You have reached the end of the route. Do you want to deactivate this route?");
                    {
                        auto lock = LockNavModel();
                        if (end == IDYES && stillActive(m.id))
                            PostUpdateHint(HINT_DEACTIVATE_ROUTE_REQUEST, routeObject);
                    }
                    PlayAlarmSound(ALARM_SOUND_OFF);
                    return;
                }
            }
        }
        PlayAlarmSound(ALARM_SOUND_OFF);
    }

    {
        auto lock = LockNavModel();
        // A waypoint the route advance asked for is not active until the GUI thread has
        // activated it: it neither blinks nor counts before then.
        if (m_arrivalGate.IsOpen() && m_activeMark.m_id == m.id && LiveObject(m_activeMark)) {
            ArrivalBlink(*m.mark);
            ManOverboardClock(*m.mark);
        }
    }

    if (m_alarmOn[ALARM_XTE]) {
        const Navigation nav = NavigationValues();
        if (nav.xte.state != NAV_DATA_UNSET && std::fabs(nav.xte.value) >= double(m_maxXte.load()))
            m_alarmSignals.Raise(ALARM_XTE);
    }
}

void CNavVesselBase::ArrivalBlink(CNavMarkBase& mark)
{
    const bool blink = m_activeMarkBlink.load();
    mark.m_symbolRop = blink ? pf::Rop::SrcInvert : pf::Rop::SrcAnd;
    m_activeMarkBlink = !blink;
    PostUpdateHint(HINT_OBJECT_APPEARANCE_CHANGED, static_cast<CNavObject*>(&mark));
}

void CNavVesselBase::ManOverboardClock(CNavMarkBase& mark)
{
    if (!mark.IsKindOf<CNavMOB>())
        return;
    // Counted on the steady clock from the moment this mark is first seen, starting from
    // the time since its creation then: a change of daylight-saving time or of the system
    // clock moves nothing.
    const std::int64_t nowMs = SteadyMs();
    if (m_mobClockId != mark.Id()) {
        m_mobClockId = mark.Id();
        m_mobBaseSeconds = std::max(0.0, (OleDateLocal(NavNow()) - mark.m_created) * 86400.0);
        m_mobBaseMs = nowMs;
    }
    const auto total = std::int64_t(std::llround(m_mobBaseSeconds + double(nowMs - m_mobBaseMs) / 1000.0));
    const std::string name = pf::Format("Man Overboard - %02lld:%02lld:%02lld", static_cast<long long>(total / 3600),
                                        static_cast<long long>(total / 60 % 60), static_cast<long long>(total % 60));
    if (name == mark.m_name)
        return;
    mark.Rename(name);
    mark.UpdateViewDataAll();
}
