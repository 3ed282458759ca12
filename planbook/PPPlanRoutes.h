#pragma once
// The PlanBook's Routes page (dialog 215): plans a voyage along one route from a start
// position, a planned speed and a start time, lists every leg with its course, distance,
// leg speed, time and arrival, shows the lengths and totals, and edits the route (new
// route, new and deleted waypoints, leg speeds). The route and the rows' marks are kept as
// identities and resolved through the object manager whenever used. GUI thread only.
#include "model/objects/NavObjRef.h"
#include "planbook/PlanStartPage.h"
#include "planbook/plan/RoutePlan.h"

#include <cstdint>
#include <string>
#include <vector>

class CNavMark;
class CNavMarkBase;
class CNavRoute;
class QAbstractButton;

namespace pf {
class DropDownList;
class ListBox;
} // namespace pf

inline constexpr std::uint32_t IDD_PLAN_ROUTES = 215;

class CPPPlanRoutes : public CPlanStartPage {
    Q_OBJECT
public:
    static constexpr int kIdLegList = 1321;
    static constexpr int kIdBoatGroup = 1323;
    static constexpr int kIdUseActual = 1331;
    static constexpr int kIdLatitude = 1332;
    static constexpr int kIdLongitude = 1333;
    static constexpr int kIdSog = 1334;
    static constexpr int kIdRoutes = 1339;
    static constexpr int kIdDeleteRoute = 1342;
    static constexpr int kIdRouteProperties = 1343;
    static constexpr int kIdStartTime = 1345;
    static constexpr int kIdStartDate = 1347;
    static constexpr int kIdUseCurrentTime = 1348;
    static constexpr int kIdBoatToLast = 1349;
    static constexpr int kIdFirstToLast = 1350;
    static constexpr int kIdEta = 1352;
    static constexpr int kIdTotal = 1353;
    static constexpr int kIdWaypointProperties = 1355;
    static constexpr int kIdDeleteWaypoint = 1356;
    static constexpr int kIdNewRoute = 1360;
    static constexpr int kIdNewWaypoint = 1362;
    static constexpr int kIdApplySog = 1365;
    static constexpr int kIdSetLegSog = 1366;
    static constexpr std::uint32_t kTimerId = 52;
    static constexpr int kTimerMs = 5000;

    CPPPlanRoutes();

    void OnNavUpdate(int hint, void* object) override;
    std::optional<PrintContent> MakePrintContent() const override;
    bool PrintEnabled() const override;

    // The selected route, when it still lives.
    CNavRoute* SelectedRoute() const;
    // The mark of a leg row, when it still lives.
    CNavMark* RowMark(int row) const;
    pf::DropDownList* RouteSelector() const;
    pf::ListBox* LegList() const;

    // The handlers of the page's controls.
    void OnRouteSelChange();
    void OnLegSelChange();
    void OnNewRoute();
    void OnDeleteRoute();
    void OnRouteProperties();
    void OnUseActualInformation();
    void OnApplySogToAllLegs();
    void OnSetLegSog();
    void OnNewWaypoint();
    void OnDeleteWaypoint();
    void OnWaypointProperties();

    void FillRouteList();
    void RefreshRouteSummary();
    void EnableControls() override;

    CRoutePlan m_plan;           // start values and results
    CNavObjRef m_route;          // the selected route, by identity
    bool m_bDeletingWaypoint = false;

protected:
    PlanStart Start() override { return {m_plan.m_startPosition, m_plan.m_plannedSog, m_plan.m_startTime}; }
    void Replan() override { RefreshRouteSummary(); }
    void InitLists() override;
    void OnShowWindow(bool shown) override;
    void OnCommand(int id) override;

private:
    void FillLegList(const std::vector<PlanLegRow>& rows);
    void RenameMarkRows(const CNavMarkBase& mark);
    void SelectRoute(const CNavRoute* route);
};
