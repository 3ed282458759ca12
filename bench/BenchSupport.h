#pragma once
// What the benchmarks share: the shared fixtures' charts, wall-clock seconds for manual
// timing, the symbol strips of the resources for those that draw objects, the posted
// events run, a fresh home of their own, and a main that sets all of it up.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

#include <stdlib.h>

#include <QApplication>
#include <QCoreApplication>
#include <QEvent>
#include <QWidget>
#include <QtGlobal>

#include <benchmark/benchmark.h>

// The resources' symbol strips (a static library's resources are registered by hand).
inline void InitSymbols()
{
    Q_INIT_RESOURCE(symbols);
}

namespace bench {

// A chart of the shared fixtures (HELMORA_FIXTURES, or ../shared/fixtures beside the
// source tree), e.g. "noaa/14926_31.KAP".
inline std::filesystem::path Fixture(const char* name)
{
    if (const char* v = std::getenv("HELMORA_FIXTURES"); v && *v)
        return std::filesystem::path(v) / "charts" / name;
    return std::filesystem::path(HELMORA_SOURCE_DIR).parent_path() / "shared" / "fixtures" / "charts" / name;
}

using Clock = std::chrono::steady_clock;

// Fills `dir` with n eap charts "L0001_11361_2.eap", ..., taking the fixtures `sources`
// in turn: hard links to eap copies of them (the trailer's halves exchanged), made once in
// `copies`. False when a fixture is missing.
inline bool MakeEapLibrary(const std::filesystem::path& dir, int n, const std::vector<const char*>& sources,
                           const std::filesystem::path& copies)
{
    namespace fs = std::filesystem;
    fs::create_directories(copies);
    fs::create_directories(dir);
    for (int i = 0; i < n; ++i) {
        const fs::path kap = Fixture(sources[std::size_t(i) % sources.size()]);
        const fs::path eap = copies / (kap.stem().string() + ".eap");
        if (!fs::exists(eap)) {
            std::ifstream in(kap, std::ios::binary);
            std::string bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
            if (bytes.size() < 4)
                return false;
            const std::size_t t = bytes.size() - 4;
            std::swap(bytes[t], bytes[t + 2]);
            std::swap(bytes[t + 1], bytes[t + 3]);
            std::ofstream(eap, std::ios::binary) << bytes;
        }
        char name[64];
        std::snprintf(name, sizeof name, "L%04d_%s", i + 1, eap.filename().c_str());
        fs::create_hard_link(eap, dir / name);
    }
    return true;
}

// Seconds since `start`, for benchmarks that time their iterations themselves.
inline double Seconds(Clock::time_point start)
{
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// Runs what the event loop has waiting: deferred deletions first, then every posted event.
inline void Drain()
{
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents();
}

// A new empty home in the temporary directory for the length of the program (made before
// the application object, removed at the end): settings, chart databases, navigation
// databases and caches of one run never meet another's, and the user's own are never
// touched. Every folder a program finds through HOME or the XDG variables lies in it.
class FreshHome {
public:
    explicit FreshHome(const char* name)
    {
        std::string pattern = (std::filesystem::temp_directory_path() / (std::string(name) + "-XXXXXX")).string();
        if (!mkdtemp(pattern.data()))
            std::abort();
        m_path = pattern;
        setenv("HOME", m_path.c_str(), 1);
        for (const auto& [variable, below] : {std::pair{"XDG_CONFIG_HOME", ".config"}, std::pair{"XDG_DATA_HOME", ".local/share"},
                                             std::pair{"XDG_CACHE_HOME", ".cache"}, std::pair{"XDG_STATE_HOME", ".local/state"}})
            setenv(variable, (m_path / below).c_str(), 1);
        // The runtime folder must exist and be the user's alone.
        const std::filesystem::path runtime = m_path / ".run";
        std::error_code ec;
        std::filesystem::create_directory(runtime, ec);
        std::filesystem::permissions(runtime, std::filesystem::perms::owner_all, ec);
        setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
    }
    ~FreshHome() { Remove(); }
    FreshHome(const FreshHome&) = delete;
    FreshHome& operator=(const FreshHome&) = delete;
    const std::filesystem::path& Path() const { return m_path; }
    void Remove()
    {
        std::error_code ec;
        std::filesystem::remove_all(m_path, ec);
    }

private:
    std::filesystem::path m_path;
};

// The home the benchmark program runs in (its FreshHome).
inline std::filesystem::path Home()
{
    const char* home = std::getenv("HOME");
    return home ? std::filesystem::path(home) : std::filesystem::path();
}

// What a benchmark program's main sets up around its benchmarks.
struct Program {
    const char* home = nullptr;   // the fresh home's name in the temporary directory
    // Set to a visible window of 800 x 600 for dialogs and frames to open over, as the
    // program's main window stands under them (before `before`, closed after `after`).
    QWidget** owner = nullptr;
    std::function<void()> before; // with the application object, before the first benchmark
    std::function<void()> after;  // after the last, with the application object still there
    // Ends the process once `after` has run, the fresh home removed, without the teardown of
    // what the benchmarks left standing.
    bool endAtOnce = false;
};

// A benchmark program's main: offscreen unless QT_QPA_PLATFORM says otherwise, a fresh
// home named after the program, the application object and the symbol strips, the owner
// window, `before`, then every benchmark the command line chooses (an argument it does not
// know ends the program with 1), then `after`.
inline int RunBenchmarks(int argc, char** argv, const Program& program)
{
    if (!std::getenv("QT_QPA_PLATFORM"))
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
    FreshHome home(program.home ? program.home : "helmora-bench");
    int qtArgc = 1;
    QApplication app(qtArgc, argv);
    InitSymbols();
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    std::unique_ptr<QWidget> owner;
    if (program.owner) {
        owner = std::make_unique<QWidget>();
        owner->setGeometry(0, 0, 800, 600);
        owner->show();
        QApplication::processEvents();
        *program.owner = owner.get();
    }
    if (program.before)
        program.before();
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    if (program.after)
        program.after();
    if (program.owner) {
        *program.owner = nullptr;
        owner.reset();
    }
    if (program.endAtOnce) {
        home.Remove();
        std::fflush(nullptr);
        std::_Exit(0);
    }
    return 0;
}

} // namespace bench
