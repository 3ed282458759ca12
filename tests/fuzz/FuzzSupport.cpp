#include "tests/fuzz/FuzzSupport.h"

#include <cstdlib>
#include <fstream>
#include <memory>
#include <system_error>

#include <QGuiApplication>

#include "charts/core/ChartBase.h"
#include "charts/core/EmptyMercatorChart.h"
#include "charts/manager/ChartFactory.h"
#include "charts/manager/InstalledChartNOAARaster.h"
#include "charts/maptech/MaptechMercatorRasterFrameChart.h"
#include "charts/maptech/MaptechMercatorRasterGridChart.h"
#include "charts/maptech/MaptechPolyconicChart.h"
#include "charts/noaa/NOAAChartFactory.h"
#include "model/core/AppSettings.h"
#include "model/core/MessageBox.h"
#include "platform/core/Archive.h"
#include "platform/core/ArchiveError.h"
#include "tests/support/TestEnv.h"

// The leaks the tests' suppressions name too (Debian's libraries that keep their
// allocations to the end of the process), built in so that a target run by hand needs
// no options.
extern "C" const char* __lsan_default_suppressions()
{
    return "leak:libfontconfig.so\nleak:libfreetype.so\nleak:libglib-2.0.so\nleak:libgobject-2.0.so\n"
           "leak:libdbus-1.so\n";
}

namespace helmora::fuzz {
namespace {

// Every box gets its Escape answer (Cancel, No, OK) at once: a fuzz run has no one to ask.
class SilentBoxes final : public IMessageBoxBackend {
public:
    int Show(const MessageBoxRequest& request) override { return EscapeAnswer(request.type); }
};

void RemoveHome()
{
    std::error_code ec;
    std::filesystem::remove_all(helmora::test::TestDir(), ec);
}

} // namespace

void InitProcess()
{
    static bool done = false;
    if (done)
        return;
    done = true;
    // The drawing code needs the GUI application (fonts, pixmaps); no screen.
    ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
    static int argc = 1;
    static char name[] = "helmora-fuzz";
    static char* argv[] = {name, nullptr};
    static QGuiApplication* app = new QGuiApplication(argc, argv);
    (void)app;
    std::filesystem::create_directories(WorkDir());
    std::atexit(RemoveHome);
    SetMessageBoxBackend(std::make_shared<SilentBoxes>());
    CreateAppSettings();
}

const std::filesystem::path& WorkDir()
{
    static const std::filesystem::path dir = helmora::test::TestDir() / "fuzz";
    return dir;
}

void WriteFile(const std::filesystem::path& path, std::span<const std::uint8_t> bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

void ExerciseChart(CChartBase& chart)
{
    const pf::Rect view{0, 0, 63, 47};
    for (std::int32_t zoom : {1, 2, 4}) {
        chart.SetScaleZoom(chart.Scale() * std::uint32_t(zoom), zoom);
        if (!chart.CreateImage(view))
            return;
        for (std::int32_t step : {17, 3}) {
            std::int32_t n = step;
            chart.ScrollEast(view, n);
            n = step;
            chart.ScrollSouth(view, n);
            n = step;
            chart.ScrollWest(view, n);
            n = step;
            chart.ScrollNorth(view, n);
        }
        for (const pf::Point p : {pf::Point{0, 0}, pf::Point{31, 23}, pf::Point{63, 47}, pf::Point{-5000, 9000}}) {
            const LatLon at = chart.PointToLatLon(p);
            chart.LatLonToViewPixel(at);
            chart.LatLonToImagePixel(at);
            chart.PixelToLatLon(p.x, p.y);
            chart.PixelsToKm(at.latitude, 100);
        }
    }
    const LatLon middle = chart.PointToLatLon({31, 23});
    chart.CenterOn(middle, view);
    chart.UpdateImage(view, true);

    // The view state out and in again, as the state file keeps it.
    std::vector<std::uint8_t> state;
    {
        pf::Archive out(&state);
        chart.Serialize(out);
        out.Close();
    }
    try {
        pf::Archive in{std::span<const std::uint8_t>(state)};
        chart.Serialize(in);
    } catch (const pf::ArchiveError&) {
        // A state the chart refuses (a calibration with no number in it) is a result.
    }
    chart.RebuildImage(view);
}

std::unique_ptr<CChartBase> OpenChart(CInstalledChart& record, std::int32_t frameMode)
{
    std::unique_ptr<CChartBase> chart;
    switch (ChartClassFor(record, frameMode)) {
    case ChartClass::None: return nullptr;
    case ChartClass::NOAAMercatorFrame:
    case ChartClass::NOAAMercatorGrid:
    case ChartClass::NOAAPolyconic:
        if (auto* noaa = dynamic_cast<CInstalledChartNOAARaster*>(&record))
            return CreateNOAAChartObject(noaa, frameMode);
        return nullptr;
    case ChartClass::MaptechMercatorFrame: chart = std::make_unique<CMaptechMercatorRasterFrameChart>(); break;
    case ChartClass::MaptechMercatorGrid: chart = std::make_unique<CMaptechMercatorRasterGridChart>(); break;
    case ChartClass::MaptechPolyconic: chart = std::make_unique<CMaptechPolyconicChart>(); break;
    case ChartClass::EmptyMercator: chart = std::make_unique<CEmptyMercatorChart>(); break;
    }
    if (!chart->Open(&record))
        return nullptr;
    chart->SetFrameMode(EffectiveFrameMode(record, frameMode));
    return chart;
}

} // namespace helmora::fuzz
