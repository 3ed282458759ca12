// Start-up as a sailor waits for it: a fresh process under the offscreen platform with a
// fresh HOME, "/nosplash" and no tips, timed from main to the first paint of the main
// window (and of the first chart window, when one opens). Each iteration is one child
// process of this program; the iteration's time is what the child measured. The argument
// is the size of the navigation database the home holds (bench/ScaleModel.h: 0, or a
// library of 20000 marks around the new boat's place, half of them in routes of ten).
// With HELMORA_BENCH_TRACE set, the child prints the time of each start-up step.
//
// The first start with a library: the chart directory's noaarast/ folder holds n eap
// charts (hard links to eap copies of six small fixture charts), which the first start
// installs with their QuickViews before the Open Chart dialog; timed from main to the
// first paint of the chart window (the program ready for use), for n = 1000 and 2000.
#include "app/CorvexApp.h"
#include "app/MainFrame.h"
#include "app/MessageBoxBackend.h"
#include "app/view/CorvexView.h"
#include "console/ConsoleManager.h"
#include "model/core/AppSettings.h"
#include "model/navdb/NavDatabase.h"
#include "model/objects/NavObjectManager.h"
#include "platform/widgets/ChildFrame.h"

#include "bench/BenchSupport.h"
#include "bench/ScaleModel.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QApplication>
#include <QEvent>
#include <QObject>
#include <QPushButton>
#include <QTimer>
#include <QWidget>

extern char** environ;

// The program's pictures and the object manager's symbols.
static void InitProgramResources()
{
    Q_INIT_RESOURCE(helmora);
    Q_INIT_RESOURCE(symbols);
}

namespace {

using Clock = std::chrono::steady_clock;

Clock::time_point g_mainStart;

double MsSinceMain()
{
    return std::chrono::duration<double, std::milli>(Clock::now() - g_mainStart).count();
}

// Notes the first paint of the main window and of a chart window, then ends the run.
class PaintWatch : public QObject {
public:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // With no saved chart windows start-up opens the Open Chart dialog on the plotting
        // grid: its OK, as the sailor's Return, opens the grid's window.
        if (event->type() == QEvent::Show && watched->objectName() == QLatin1String("130") && !chose) {
            chose = true;
            auto* dialog = qobject_cast<QWidget*>(watched);
            QTimer::singleShot(0, dialog, [dialog] {
                if (auto* ok = dialog->findChild<QPushButton*>(QStringLiteral("1")))
                    ok->click();
            });
        }
        if (event->type() != QEvent::Paint)
            return false;
        auto* widget = qobject_cast<QWidget*>(watched);
        if (!widget || !theApp.m_pMainWnd)
            return false;
        if (mainPaintMs < 0 && widget->window() == theApp.m_pMainWnd)
            mainPaintMs = MsSinceMain();
        for (QWidget* w = widget; w; w = w->parentWidget())
            if (chartPaintMs < 0 && qobject_cast<pf::ChildFrame*>(w))
                chartPaintMs = MsSinceMain();
        if (mainPaintMs >= 0 && chartPaintMs >= 0 && !quitting) {
            quitting = true;
            QTimer::singleShot(0, [] { QCoreApplication::quit(); });
        }
        return false;
    }

    double mainPaintMs = -1;
    double chartPaintMs = -1;
    bool quitting = false;
    bool chose = false;
};

int RunChild(int argc, char** argv, bool prepare, int marks, int charts = 0)
{
    InitProgramResources();
    QApplication app(argc, argv);
    QApplication::setQuitOnLastWindowClosed(false);
    if (prepare) {
        CreateAppSettings();
        g_pSettings->SetValue(AppSetting::StartupTipsEnabled, "F");
        g_pSettings->SetValue(AppSetting::RunCount, "1");  // no quick start
        bool saved = g_pSettings->Save();
        if (charts > 0) {
            const std::filesystem::path chartDir = g_pSettings->Value(AppSetting::ChartDirectory);
            const char* const sources[] = {"noaa/11361_2.KAP", "noaa/11361_3.KAP", "noaa/12205_7.KAP",
                                           "noaa/12205_8.KAP", "noaa/12205_11.KAP", "noaa/12205_12.KAP"};
            saved = saved && bench::MakeEapLibrary(chartDir / "noaarast", charts, {std::begin(sources), std::end(sources)},
                                                   std::filesystem::path(std::getenv("HOME")) / "eap-sources");
        }
        if (marks > 0) {
            // Around the place a new boat starts at (47 32.7 N, 122 03.6 W).
            bench::ScaleModel model;
            model.marks = marks;
            model.north = LatLon(47.8, 122.4);
            model.latitudeSpan = 0.5;
            model.longitudeSpan = 0.7;
            CreateNavObjectManager();
            bench::BuildScaleModel(model);
            const std::string path = NavDatabasePath();
            std::filesystem::create_directories(std::filesystem::path(path).parent_path());
            saved = saved && bench::SaveScaleModel(path);
            DeleteNavObjectManager();
        }
        DeleteAppSettings();
        return saved ? 0 : 1;
    }
    if (std::getenv("HELMORA_BENCH_TRACE"))
        theApp.m_trace = [](std::string_view step) {
            std::fprintf(stderr, "%9.3f ms  %.*s\n", MsSinceMain(), int(step.size()), step.data());
        };
    theApp.m_messageBoxes = pf::InstallQtMessageBoxes();
    // As the program has them: chart windows are chart views, the console is the console's.
    theApp.SetChartViewFactory([] { return new CCorvexView; });
    InstallConsoleManagerLink();
    PaintWatch watch;
    app.installEventFilter(&watch);
    if (!theApp.InitInstance("/nosplash"))
        return 1;
    QTimer::singleShot(20000, [] { QCoreApplication::quit(); });  // a run that paints nothing ends
    QApplication::exec();
    app.removeEventFilter(&watch);
    std::printf("main %.3f chart %.3f\n", watch.mainPaintMs, watch.chartPaintMs);
    std::fflush(stdout);
    theApp.ExitInstance();
    return 0;
}

// Runs this program with `mode` and `arg` in a fresh HOME; its standard output.
std::string RunSelf(const std::string& mode, const std::string& arg, const std::filesystem::path& home)
{
    const std::string self = std::filesystem::read_symlink("/proc/self/exe").string();
    std::vector<std::string> env;
    const auto replaced = [](const std::string& entry) {
        for (const char* name : {"HOME=", "XDG_CONFIG_HOME=", "XDG_DATA_HOME=", "XDG_CACHE_HOME=", "XDG_STATE_HOME=",
                                 "QT_QPA_PLATFORM="})
            if (entry.rfind(name, 0) == 0)
                return true;
        return false;
    };
    for (char** e = environ; *e; ++e)
        if (!replaced(*e))
            env.emplace_back(*e);
    env.push_back("HOME=" + home.string());
    env.push_back("XDG_CONFIG_HOME=" + (home / ".config").string());
    env.push_back("XDG_DATA_HOME=" + (home / ".local/share").string());
    env.push_back("XDG_CACHE_HOME=" + (home / ".cache").string());
    env.push_back("XDG_STATE_HOME=" + (home / ".local/state").string());
    env.push_back("QT_QPA_PLATFORM=offscreen");
    std::vector<char*> envp;
    for (std::string& e : env)
        envp.push_back(e.data());
    envp.push_back(nullptr);
    std::string arg0 = self;
    std::string arg1 = mode;
    std::string arg2 = arg;
    char* argv[] = {arg0.data(), arg1.data(), arg2.data(), nullptr};

    int pipefd[2];
    if (pipe(pipefd) != 0)
        return {};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipefd[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, pipefd[0]);
    pid_t pid = 0;
    const int rc = posix_spawn(&pid, self.c_str(), &actions, nullptr, argv, envp.data());
    posix_spawn_file_actions_destroy(&actions);
    close(pipefd[1]);
    std::string out;
    if (rc == 0) {
        char buffer[512];
        ssize_t n;
        while ((n = read(pipefd[0], buffer, sizeof buffer)) > 0)
            out.append(buffer, std::size_t(n));
        int status = 0;
        waitpid(pid, &status, 0);
    }
    close(pipefd[0]);
    return out;
}

void BM_StartupToFirstPaint(benchmark::State& state)
{
    std::vector<double> chart;
    for (auto _ : state) {
        std::string pattern = (bench::Home() / "child-XXXXXX").string();
        const char* dir = mkdtemp(pattern.data());
        if (!dir) {
            state.SkipWithError("no temporary HOME");
            return;
        }
        const std::filesystem::path home = dir;
        const std::string marks = std::to_string(state.range(0));
        RunSelf("--prepare-child", marks, home);
        const std::string out = RunSelf("--startup-child", marks, home);
        std::filesystem::remove_all(home);
        double mainMs = -1;
        double chartMs = -1;
        if (std::sscanf(out.c_str(), "main %lf chart %lf", &mainMs, &chartMs) != 2 || mainMs < 0) {
            state.SkipWithError("the child gave no paint time");
            return;
        }
        state.SetIterationTime(mainMs / 1000.0);
        chart.push_back(chartMs);
    }
    // -1: no chart window was painted. (Each repetition is one start-up.)
    state.counters["chart_window_ms"] = chart.empty() ? -1 : chart.back();
}

void BM_FirstStartWithALibrary(benchmark::State& state)
{
    double mainMs = -1;
    for (auto _ : state) {
        std::string pattern = (bench::Home() / "library-XXXXXX").string();
        const char* dir = mkdtemp(pattern.data());
        if (!dir) {
            state.SkipWithError("no temporary HOME");
            return;
        }
        const std::filesystem::path home = dir;
        RunSelf("--prepare-library-child", std::to_string(state.range(0)), home);
        const std::string out = RunSelf("--startup-child", "0", home);
        std::filesystem::remove_all(home);
        double chartMs = -1;
        if (std::sscanf(out.c_str(), "main %lf chart %lf", &mainMs, &chartMs) != 2 || chartMs < 0) {
            state.SkipWithError("the child painted no chart window (are the fixtures there?)");
            return;
        }
        state.SetIterationTime(chartMs / 1000.0);
    }
    state.counters["main_window_ms"] = mainMs;
}
BENCHMARK(BM_FirstStartWithALibrary)
    ->Arg(1000)
    ->Arg(2000)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->Repetitions(3)
    ->ReportAggregatesOnly(true);

BENCHMARK(BM_StartupToFirstPaint)
    ->Arg(0)
    ->Arg(20000)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->Repetitions(9)
    ->ReportAggregatesOnly(true);

} // namespace

int main(int argc, char** argv)
{
    g_mainStart = Clock::now();
    if (argc == 3 && std::strcmp(argv[1], "--startup-child") == 0)
        return RunChild(1, argv, false, std::atoi(argv[2]));
    if (argc == 3 && std::strcmp(argv[1], "--prepare-child") == 0)
        return RunChild(1, argv, true, std::atoi(argv[2]));
    if (argc == 3 && std::strcmp(argv[1], "--prepare-library-child") == 0)
        return RunChild(1, argv, true, 0, std::atoi(argv[2]));
    // The children's homes are made in the program's own.
    return bench::RunBenchmarks(argc, argv, {.home = "helmora-bench-startup"});
}
