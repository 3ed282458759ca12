// The navigation database's save on a large model: 400 routes of 25 marks and 9,600
// marks of their own (20,000 objects) in a file on the disk, after one mark moved.
#include "model/core/AppSettings.h"
#include "model/core/UpdateHints.h"
#include "model/navdb/NavDatabase.h"
#include "model/navdb/NavDatabaseRecords.h"
#include "model/objects/NavMark.h"
#include "model/objects/NavObjectManager.h"
#include "model/objects/NavRoute.h"

#include <chrono>
#include <filesystem>
#include <memory>
#include <string>

#include <QGuiApplication>

#include "bench/BenchSupport.h"

#include <benchmark/benchmark.h>

namespace fs = std::filesystem;

namespace {

constexpr int kRoutes = 400;
constexpr int kMarksPerRoute = 25;
constexpr int kLoneMarks = 9600;

struct Model {
    Model()
    {
        CreateAppSettings();
        SetHintBroadcastShutdown(false);
        CreateNavObjectManager();
        for (int r = 0; r < kRoutes; ++r) {
            auto* route = g_pNavObjects->CreateNavObject<CNavRoute>();
            route->Rename("Route " + std::to_string(r));
            for (int i = 0; i < kMarksPerRoute; ++i) {
                auto* mark = g_pNavObjects->CreateNavObject<CNavMark>();
                mark->InitNew(CNavObjRef(static_cast<CNavObject*>(route)),
                              LatLon(40 + 0.001 * r + 0.01 * i, 70 + 0.013 * (i % 7)), false);
                route->InsertMark(mark);
            }
        }
        for (int m = 0; m < kLoneMarks; ++m) {
            auto* mark = g_pNavObjects->CreateNavObject<CNavMark>();
            mark->InitNew(CNavObjRef(), LatLon(41 + 0.0005 * m, 71), true);
            mark->Rename("Mark " + std::to_string(m));
            if (!moved)
                moved = mark;
        }
        const fs::path dir = fs::path(qEnvironmentVariable("HOME").toStdString()) / ".helmora-bench-nav-save";
        fs::remove_all(dir);
        fs::create_directories(dir);
        db = std::make_unique<CNavDatabase>((dir / "navobj.mdb").string());
        db->Load(*g_pNavObjects);
        db->Save(*g_pNavObjects);
    }
    void MoveOneMark()
    {
        ++step;
        moved->SetPositionQuiet(LatLon(41 + 0.0001 * (step % 100), 71.5));
    }
    std::unique_ptr<CNavDatabase> db;
    CNavMark* moved = nullptr;
    int step = 0;
};

Model& TheModel()
{
    static Model model;
    return model;
}

void BM_Snapshot(benchmark::State& state)
{
    Model& m = TheModel();
    for (auto _ : state) {
        m.MoveOneMark();
        benchmark::DoNotOptimize(navdb::SnapshotModel(*g_pNavObjects));
    }
}
BENCHMARK(BM_Snapshot)->Unit(benchmark::kMillisecond);

void BM_SaveAfterOneMarkMoved(benchmark::State& state)
{
    Model& m = TheModel();
    for (auto _ : state) {
        m.MoveOneMark();
        benchmark::DoNotOptimize(m.db->Save(*g_pNavObjects));
    }
}
BENCHMARK(BM_SaveAfterOneMarkMoved)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

int main(int argc, char** argv)
{
    QGuiApplication app(argc, argv);
    InitSymbols();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
