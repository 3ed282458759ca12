#pragma once
// What the benchmarks share: the shared fixtures' charts, wall-clock seconds for manual
// timing, and the symbol strips of the resources for those that draw objects.
#include <chrono>
#include <cstdlib>
#include <filesystem>

#include <QCoreApplication>
#include <QEvent>
#include <QtGlobal>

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

} // namespace bench
