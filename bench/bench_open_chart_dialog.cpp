// The Open Chart dialog over 300 records that all contain the position: the real charts of
// the shared fixtures (11361_2 with its QuickView first, when the fixtures are present)
// and synthetic north-up records. Opening the dialog to its first paint (the list filled,
// the first chart previewed and described), and one selection change (the QuickView read,
// the preview painted, the technical data shown). Offscreen.
#include "charts/manager/ChartManager.h"
#include "charts/manager/InstalledChartNOAARaster.h"
#include "charts/ui/OpenChartDlg.h"
#include "model/core/AppSettings.h"
#include "platform/widgets/ListBox.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "bench/BenchSupport.h"

#include <benchmark/benchmark.h>

#include <QApplication>

namespace fs = std::filesystem;

namespace {

constexpr int kRecords = 300;
const LatLon kPosition{28.95, 89.35};  // inside 11361_2

// The dialog with its initialisation reachable, as DoModal runs it.
class BenchDialog : public COpenChartDlg {
public:
    using COpenChartDlg::OnInitDialog;
};

void OpenToFirstPaint(benchmark::State& state)
{
    for (auto _ : state) {
        BenchDialog dialog;
        dialog.m_position = kPosition;
        dialog.OnInitDialog();
        dialog.show();
        dialog.repaint();
        benchmark::DoNotOptimize(dialog.SelectedRecord());
        state.PauseTiming();
        dialog.hide();
        state.ResumeTiming();
    }
}
BENCHMARK(OpenToFirstPaint)->Unit(benchmark::kMillisecond);

void SelectionChange(benchmark::State& state)
{
    BenchDialog dialog;
    dialog.m_position = kPosition;
    dialog.OnInitDialog();
    dialog.show();
    dialog.repaint();
    auto* list = dialog.ItemAs<pf::ListBox>(COpenChartDlg::kIdList);
    int row = 0;
    for (auto _ : state) {
        // Between the first row (the chart with a QuickView) and the others in turn.
        row = row == 0 ? 1 + (row + 7) % (list->GetCount() - 1) : 0;
        list->SetCurSel(row);
        emit list->selChange();
        dialog.repaint();
    }
}
BENCHMARK(SelectionChange)->Unit(benchmark::kMillisecond);

std::unique_ptr<CInstalledChartNOAARaster> FakeRecord(int i)
{
    auto r = std::make_unique<CInstalledChartNOAARaster>();
    r->m_name = "Synthetic chart " + std::to_string(1000 + i);
    r->m_number = std::to_string(1000 + i);
    r->m_scale = 20000 + 10 * std::uint32_t(i);
    r->m_projection = "MERCATOR";
    r->m_chartPath = "/charts/noaarast/" + r->m_number + ".KAP";
    r->m_cornerNW = r->m_calNW.position = {29.5, 90.0};
    r->m_cornerNE = r->m_calNE.position = {29.5, 89.0};
    r->m_cornerSE = r->m_calSE.position = {28.5, 89.0};
    r->m_cornerSW = r->m_calSW.position = {28.5, 90.0};
    return r;
}

// The settings and the chart manager the dialog reads, in the benchmark's home.
struct Library {
    Library()
    {
        const fs::path dir = bench::Home();
        fs::create_directories(dir / "charts");
        fs::create_directories(dir / "thumbs");
        settings = std::make_unique<CAppSettings>((dir / "helmora.ini").string());
        settings->SetValue(AppSetting::ChartDirectory, (dir / "charts").string() + "/");
        settings->SetValue(AppSetting::ThumbNailDirectory, (dir / "thumbs").string() + "/");
        settings->SetValue(AppSetting::OpenChartListAllCharts, "F");
        g_pSettings = settings.get();
        manager = std::make_unique<CChartManager>();
        const fs::path chart = bench::Fixture("noaa/11361_2.KAP");
        int real = 0;
        if (fs::exists(chart)) {
            const std::string noaa = chart.parent_path().string() + "/";
            real += manager->InstallNOAAChart(noaa, (dir / "charts").string() + "/", "11361_2.KAP", true, true) != nullptr;
        } else {
            std::fputs("shared fixtures not found: synthetic records only, no QuickView\n", stderr);
        }
        for (int i = int(manager->m_records.Count()); i < kRecords; ++i)
            manager->m_records.Append(FakeRecord(i));
        std::fprintf(stderr, "%zu records (%d real)\n", manager->m_records.Count(), real);
    }
    ~Library()
    {
        manager.reset();
        g_pSettings = nullptr;
    }
    std::unique_ptr<CAppSettings> settings;
    std::unique_ptr<CChartManager> manager;
};

} // namespace

int main(int argc, char** argv)
{
    std::unique_ptr<Library> library;
    return bench::RunBenchmarks(argc, argv, {.home = "helmora-bench-open-chart-dialog",
                                             .before = [&] { library = std::make_unique<Library>(); },
                                             .after = [&] { library.reset(); }});
}
