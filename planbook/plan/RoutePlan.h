#pragma once
// The voyage plan of the PlanBook's Routes page: from a start position, a planned speed
// and a start time, the course, distance, time and arrival of every leg of a route, its
// lengths from the first mark and from the boat, the total time and the arrival at the
// last mark, and the texts the page shows of them. Plain code: the page owns one, fills
// its inputs from its controls and the boat, and writes the texts into its controls.
// GUI thread (the route's marks and legs are read as they stand).
#include <cstdint>
#include <ctime>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "model/core/Geodesy.h"
#include "model/core/LatLon.h"
#include "model/objects/NavObjRef.h"

class CNavMarkBase;
class CNavRoute;
class CNavVesselBase;

// What the plan needs of the boat, taken by the page when it refreshes.
struct PlanVessel {
    const CNavMarkBase* activeMark = nullptr;
    std::optional<double> rangeToActiveKm; // none while the boat has no range to its mark
    BearingReference reference;

    // The boat's active mark, its range to it (when that was ever set) and its bearing
    // reference; without a boat nothing is active and bearings follow the labels' reference.
    static PlanVessel Of(const CNavVesselBase* boat);
};

// The time of one leg.
struct PlanLegTime {
    enum class Kind { Seconds, Infinite, NotComputed };
    Kind kind = Kind::NotComputed;
    double seconds = 0; // when kind is Seconds
};

// The plan's leg 0: from the start position to the first mark.
struct PlanStartLeg {
    double distanceKm = 0;
    double bearingDeg = 0; // true, (0, 360]
};

// The values of the summary: First to Last, Boat to Last, Total and ETA.
struct PlanSummaryTexts {
    std::string firstToLast; // 1350
    std::string boatToLast;  // 1349
    std::string total;       // 1353
    std::string eta;         // 1352
};

// One row of the leg list and the mark at the end of its leg.
struct PlanLegRow {
    std::string text;
    CNavObjRef mark;
};

struct PlanRefresh {
    PlanSummaryTexts summary;
    std::vector<PlanLegRow> rows;
};

class CRoutePlan {
public:
    // The leg list's column widths of the name.
    static constexpr int kNameColumn = 17;

    // The legs' times, the lengths, the total and the arrival for the route (none: no route
    // selected) from the start values below.
    void ComputeLegTimes(const CNavRoute* route, const PlanVessel& vessel, bool useActualInformation);
    // The summary's texts of the last computation.
    PlanSummaryTexts SummaryTexts() const;
    // The leg list's rows of the last computation, for the same route.
    std::vector<PlanLegRow> LegRows(const CNavRoute* route, const PlanVessel& vessel) const;
    // ComputeLegTimes, then the summary and the rows.
    PlanRefresh RefreshRouteSummary(const CNavRoute* route, const PlanVessel& vessel, bool useActualInformation);

    // The start values (the page's edits).
    double m_plannedSog = 0;     // km/h
    LatLon m_startPosition;      // undefined: no start leg
    std::time_t m_startTime = 0; // calendar seconds; kept while no route is selected

    // The results.
    bool m_hasRoute = false;
    double m_firstToLastKm = 0;
    std::optional<double> m_boatToLastKm;      // none: from an undefined start
    std::optional<std::int32_t> m_totalSeconds; // none: infinite
    std::optional<std::time_t> m_eta;          // none: never
    std::vector<PlanLegTime> m_legTimes;       // one per mark
    std::optional<PlanStartLeg> m_startLeg;    // none: not computed

private:
    // The distance and bearing of leg i as the plan has them (leg 0 its own), none where
    // they are not computed.
    std::optional<PlanStartLeg> Leg(const CNavRoute& route, int i) const;
};

// The route selector's item text: "->" before the boat's active route, then the name
// (at most 250 characters).
std::string RouteListText(const CNavRoute& route);

// One item of the route selector, in the order the selector sorted its items.
struct RouteChoice {
    CNavObjRef route;
    bool active = false;
};
// What was selected before the selector was filled again.
struct RouteSelection {
    CNavObjRef route;
    int index = 0;
};
// The item to select after a refill: the remembered route, else the remembered index
// (the last item when past the end); with nothing selected before, the last active route,
// else the first item. None for an empty selector.
std::optional<int> ReselectRoute(std::span<const RouteChoice> items, const std::optional<RouteSelection>& previous);
