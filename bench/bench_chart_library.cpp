// A sailor's whole library of charts: n installed charts, each a copy (a link under a name
// of its own) of one of the small fixture charts. Installing n = 500, 1000 and 2000 charts
// one after another as one installation (each in place, without QuickViews), and the
// first start over a chart directory whose noaarast/ folder holds n eap charts (the
// automatic installation, a QuickView each): both with the database stored after every
// chart (the installation's clock reading a second later each time it is read) and at the
// installation's own pace (once a second and at the end), side by side. For n = 200 and
// 1000: the chart database's load when the manager is made; the Open Chart dialog up to
// its first paint listing every chart, and listing those at a position inside 11361_2 (a
// sixth of them). Offscreen, in a fresh temporary home; without the fixtures every case
// skips.
#include "charts/manager/ChartManager.h"
#include "charts/manager/InstalledChartNOAARaster.h"
#include "charts/ui/OpenChartDlg.h"
#include "model/core/AppSettings.h"
#include "platform/widgets/ListBox.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <stdlib.h>

#include <QApplication>

#include "bench/BenchSupport.h"

#include <benchmark/benchmark.h>

namespace fs = std::filesystem;

namespace {

using bench::Clock;
using bench::Seconds;

const char* const kSources[] = {"noaa/11361_2.KAP", "noaa/11361_3.KAP", "noaa/12205_7.KAP",
                                "noaa/12205_8.KAP", "noaa/12205_11.KAP", "noaa/12205_12.KAP"};
const LatLon kPosition{28.90, 89.43}; // inside 11361_2

// The folder of n chart files "L0001_11361_2.KAP", ..., each a link to its fixture; made
// once per n. Empty when a fixture is missing.
fs::path Copies(int n)
{
    const fs::path dir = bench::Home() / ("copies-" + std::to_string(n));
    if (fs::exists(dir))
        return dir;
    fs::create_directories(dir);
    for (int i = 0; i < n; ++i) {
        const fs::path source = bench::Fixture(kSources[i % std::size(kSources)]);
        if (!fs::exists(source))
            return {};
        char name[64];
        std::snprintf(name, sizeof name, "L%04d_%s", i + 1, source.filename().c_str());
        fs::create_symlink(source, dir / name);
    }
    return dir;
}

// The folder of n eap charts, hard links to eap copies of the fixtures; made once per n.
// Empty when a fixture is missing.
fs::path EapCopies(int n)
{
    const fs::path dir = bench::Home() / ("eap-" + std::to_string(n));
    if (fs::exists(dir))
        return dir;
    if (!bench::MakeEapLibrary(dir, n, {std::begin(kSources), std::end(kSources)}, bench::Home() / "eap-sources"))
        return {};
    return dir;
}

std::vector<std::string> Names(const fs::path& dir)
{
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(dir))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// The settings with a chart directory of their own for each library.
struct Settings {
    explicit Settings(const std::string& name)
    {
        CreateAppSettings();
        chartDir = (bench::Home() / name).string() + "/";
        fs::remove_all(chartDir);
        fs::create_directories(chartDir);
        g_pSettings->SetValue(AppSetting::ChartDirectory, chartDir);
    }
    ~Settings() { DeleteAppSettings(); }
    std::string chartDir;
};

// Installs the copies into a manager over an empty chart directory, as one installation:
// the records.
std::size_t Install(CChartManager& manager, const fs::path& copies, const std::string& chartDir)
{
    const std::string source = copies.string() + "/";
    CChartManager::Installation installation(manager);
    for (const std::string& name : Names(copies))
        manager.InstallNOAAChart(source, chartDir, name, true, false);
    return manager.m_records.Count();
}

// How an installation stores the database: after every chart, or at its own pace.
enum Pace : int { kEveryChart, kOwnPace };

// The hooks of a pace: a clock that reads a second later every time, or the steady clock.
ChartManagerHooks PaceHooks(benchmark::State& state)
{
    ChartManagerHooks hooks;
    if (state.range(1) == kEveryChart) {
        auto now = std::make_shared<std::chrono::steady_clock::time_point>();
        hooks.clock = [now] { return *now += std::chrono::seconds(1); };
        state.SetLabel("stored after every chart");
    } else {
        state.SetLabel("stored once a second and at the end");
    }
    return hooks;
}

void BM_InstallALibrary(benchmark::State& state)
{
    const fs::path copies = Copies(int(state.range(0)));
    if (copies.empty()) {
        state.SkipWithError("no fixture charts");
        return;
    }
    SetChartManagerHooks(PaceHooks(state));
    for (auto _ : state) {
        Settings settings("install");
        CChartManager manager;
        const auto start = Clock::now();
        const std::size_t records = Install(manager, copies, settings.chartDir);
        state.SetIterationTime(Seconds(start));
        state.counters["records"] = double(records);
    }
    SetChartManagerHooks({});
}

// The first start: the manager finds no database and installs the charts of noaarast/
// (a link to the folder of eap copies) with their QuickViews, until it is made.
void BM_FirstStartInstallsALibrary(benchmark::State& state)
{
    const fs::path copies = EapCopies(int(state.range(0)));
    if (copies.empty()) {
        state.SkipWithError("no fixture charts");
        return;
    }
    SetChartManagerHooks(PaceHooks(state));
    for (auto _ : state) {
        Settings settings("first-start");
        const fs::path thumbs = bench::Home() / "first-start-thumbs";
        fs::remove_all(thumbs);
        fs::create_directories(thumbs);
        g_pSettings->SetValue(AppSetting::ThumbNailDirectory, thumbs.string() + "/");
        fs::create_directory_symlink(copies, fs::path(settings.chartDir) / "noaarast");
        const auto start = Clock::now();
        auto manager = std::make_unique<CChartManager>();
        state.SetIterationTime(Seconds(start));
        state.counters["records"] = double(manager->m_records.Count());
    }
    SetChartManagerHooks({});
}

// The library installed once per n; a manager is made over its database.
const std::string& Library(int n)
{
    static std::map<int, std::string> made;
    std::string& dir = made[n];
    if (dir.empty()) {
        Settings settings("library-" + std::to_string(n));
        CChartManager manager;
        Install(manager, Copies(n), settings.chartDir);
        dir = settings.chartDir;
    }
    return dir;
}

struct LibraryManager {
    explicit LibraryManager(int n)
    {
        const std::string& dir = Library(n);
        CreateAppSettings();
        g_pSettings->SetValue(AppSetting::ChartDirectory, dir);
        g_pSettings->SetValue(AppSetting::ThumbNailDirectory, (bench::Home() / "thumbs").string() + "/");
        manager = std::make_unique<CChartManager>();
    }
    ~LibraryManager()
    {
        manager.reset();
        DeleteAppSettings();
    }
    std::unique_ptr<CChartManager> manager;
};

void BM_LoadTheChartDatabase(benchmark::State& state)
{
    if (Copies(int(state.range(0))).empty()) {
        state.SkipWithError("no fixture charts");
        return;
    }
    const std::string& dir = Library(int(state.range(0)));
    CreateAppSettings();
    g_pSettings->SetValue(AppSetting::ChartDirectory, dir);
    for (auto _ : state) {
        const auto start = Clock::now();
        auto manager = std::make_unique<CChartManager>();
        state.SetIterationTime(Seconds(start));
        state.counters["records"] = double(manager->m_records.Count());
        state.PauseTiming();
        manager.reset();
        state.ResumeTiming();
    }
    DeleteAppSettings();
}

// The dialog with its initialisation reachable, as DoModal runs it.
class BenchDialog : public COpenChartDlg {
public:
    using COpenChartDlg::OnInitDialog;
};

void OpenChartDialog(benchmark::State& state, bool all)
{
    if (Copies(int(state.range(0))).empty()) {
        state.SkipWithError("no fixture charts");
        return;
    }
    LibraryManager library(int(state.range(0)));
    g_pSettings->SetValue(AppSetting::OpenChartListAllCharts, all ? "T" : "F");
    int rows = 0;
    for (auto _ : state) {
        const auto start = Clock::now();
        BenchDialog dialog;
        dialog.m_position = kPosition;
        dialog.OnInitDialog();
        dialog.show();
        dialog.repaint();
        state.SetIterationTime(Seconds(start));
        rows = dialog.ItemAs<pf::ListBox>(COpenChartDlg::kIdList)->GetCount();
        dialog.hide();
    }
    state.counters["rows"] = rows;
}

void BM_OpenChartListingEveryChart(benchmark::State& state) { OpenChartDialog(state, true); }
void BM_OpenChartAtAPosition(benchmark::State& state) { OpenChartDialog(state, false); }

void Sizes(benchmark::internal::Benchmark* b)
{
    for (int n : {200, 1000})
        b->Arg(n);
}

// Both paces for each library size, the sizes side by side.
void LibrarySizes(benchmark::internal::Benchmark* b)
{
    for (int pace : {kEveryChart, kOwnPace})
        for (int n : {500, 1000, 2000})
            b->Args({n, pace});
}

} // namespace

BENCHMARK(BM_InstallALibrary)->Apply(LibrarySizes)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FirstStartInstallsALibrary)->Apply(LibrarySizes)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoadTheChartDatabase)->Apply(Sizes)->UseManualTime()->Iterations(5)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OpenChartListingEveryChart)->Apply(Sizes)->UseManualTime()->Iterations(10)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OpenChartAtAPosition)->Apply(Sizes)->UseManualTime()->Iterations(10)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv)
{
    return bench::RunBenchmarks(argc, argv, {.home = "helmora-bench-chart-library"});
}
