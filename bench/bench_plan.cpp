// The PlanBook's Routes page refreshes on every boat hint, about once a second: the plan of
// an active route of 250 legs (leg times, lengths, total and arrival) with its summary and
// every row's text, in the nautical units, with Use Actual Information.
#include <cstdlib>
#include <string>
#include <vector>

#include "bench/BenchSupport.h"

#include <benchmark/benchmark.h>

#include "model/core/AppSettings.h"
#include "model/core/UnitSettings.h"
#include "model/objects/NavMark.h"
#include "model/objects/NavObjectManager.h"
#include "model/objects/NavRoute.h"
#include "model/vessel/NavBoat.h"
#include "planbook/plan/RoutePlan.h"

namespace {

CNavVesselBase* g_benchBoat = nullptr;

void BM_RefreshActiveRouteOf250Legs(benchmark::State& state)
{
    CNavRoute* route = g_pNavObjects->CreateNavObject<CNavRoute>();
    route->Rename("Bench");
    for (int i = 0; i <= 250; ++i) {
        auto* mark = g_pNavObjects->CreateNavObject<CNavMark>();
        mark->InitNew(CNavObjRef(static_cast<CNavObject*>(route)), LatLon(40 + 0.01 * i, 70 + 0.013 * (i % 7)), false);
        mark->m_legSpeed = 5 + i % 11;
        route->InsertMark(mark);
    }
    CNavVesselBase* boat = g_benchBoat;
    boat->SetPositionQuiet(LatLon(40.005, 70.004));
    route->Activate(boat, 1);
    boat->UpdateNavigation();

    CRoutePlan plan;
    plan.m_startPosition = boat->GetPosition();
    plan.m_startTime = 1'781'510'950;
    for (auto _ : state) {
        PlanRefresh r = plan.RefreshRouteSummary(route, PlanVessel::Of(boat), true);
        benchmark::DoNotOptimize(r);
    }
    state.counters["rows"] = double(route->MarkCount());
    route->Deactivate(boat);
}

} // namespace

BENCHMARK(BM_RefreshActiveRouteOf250Legs)->Unit(benchmark::kMicrosecond);

int main(int argc, char** argv)
{
    setenv("TZ", "America/New_York", 1);
    const auto before = [] {
        CreateAppSettings();
        g_pSettings->SetValue(AppSetting::StandardUnits, "NNN");
        CreateUnitSettings();
        CreateNavObjectManager();
        g_benchBoat = CreateOrFindBoat();
    };
    const auto after = [] {
        DeleteNavObjectManager();
        g_pBoat = nullptr;
        delete g_pUnits;
        g_pUnits = nullptr;
        DeleteAppSettings();
    };
    return bench::RunBenchmarks(argc, argv, {.home = "helmora-bench-plan", .before = before, .after = after});
}
