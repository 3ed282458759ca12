#pragma once
// Synthetic NOAA charts whose reference points come from PROJ (cs2cs), not from the
// program: north-up or turned rasters in the Mercator or the polyconic plane, anywhere on
// the globe (across the date line, at the equator). And the way the program installs and
// opens a NOAA chart. Shared by the chart tests and the oracle tests.
#include <cmath>
#include <filesystem>
#include <memory>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "charts/core/ChartBase.h"
#include "charts/manager/InstalledChartNOAARaster.h"
#include "charts/noaa/NOAAChartFactory.h"
#include "platform/core/Text.h"
#include "tests/charts/support/KapWriter.h"
#include "tests/support/Subprocess.h"
#include "tests/support/TestEnv.h"

namespace helmora::test {

// Positions (latitude, EAST-positive longitude) of projected points in metres (easting,
// northing) under a PROJ definition.
inline std::vector<std::pair<double, double>> ProjInverse(const std::string& projDef,
                                                          const std::vector<std::pair<double, double>>& en)
{
    std::string input;
    for (auto [e, n] : en)
        input += pf::Format("%.6f %.6f\n", e, n);
    std::vector<std::string> argv = {"cs2cs", "-f", "%.12f"};
    std::istringstream words(projDef + " +to +proj=longlat +ellps=WGS84");
    for (std::string w; words >> w;)
        argv.push_back(w);
    const ProcessResult r = RunProcess(argv, {.input = input});
    std::vector<std::pair<double, double>> out;
    std::istringstream lines(r.out);
    double lon = 0, lat = 0, z = 0;
    while (lines >> lon >> lat >> z)
        out.push_back({lat, lon});
    return out;
}

// Projected metres of a position (latitude, east-positive longitude).
inline std::pair<double, double> ProjForward(const std::string& projDef, double lat, double lonEast)
{
    std::vector<std::string> argv = {"cs2cs", "-f", "%.6f", "+proj=longlat", "+ellps=WGS84", "+to"};
    std::istringstream words(projDef);
    for (std::string w; words >> w;)
        argv.push_back(w);
    const ProcessResult r = RunProcess(argv, {.input = pf::Format("%.12f %.12f\n", lonEast, lat)});
    double e = 0, n = 0;
    std::istringstream(r.out) >> e >> n;
    return {e, n};
}

// A raster laid in a projected plane: image pixel (X, Y) lies at
//   E = E0 + (X cos s + Y sin s) p,  N = N0 - (Y cos s - X sin s) p
// metres (s the skew, p metres a pixel), E0/N0 at the NW corner (latitude, east longitude).
struct PlaneChart {
    std::string projection = "MERCATOR";  // KNP/PR
    std::string projDef = "+proj=merc +ellps=WGS84";
    std::string projParam = "30.000";     // KNP/PP as written
    double nwLat = 29.5;
    double nwLonEast = -89.25;
    double skewDeg = 0.0;
    double metresPerPixel = 4.0;
    std::uint32_t scale = 40000;
    std::int32_t width = 900;
    std::int32_t height = 600;
    int ifm = 4;
    int colors = 9;
    std::uint32_t seed = 1;
};

inline KapSpec PlaneSpec(const PlaneChart& c)
{
    KapSpec s = MercatorSpec(c.width, c.height, c.ifm, c.colors, c.seed);
    s.projection = c.projection;
    s.scale = c.scale;
    s.skew = pf::Format("%.7f", c.skewDeg);
    // Plain names, not a structured binding: clang 14 (the fuzz build) cannot capture one.
    const std::pair<double, double> nw = ProjForward(c.projDef, c.nwLat, c.nwLonEast);
    const double e0 = nw.first, n0 = nw.second;
    const double t = c.skewDeg * M_PI / 180.0, cs = std::cos(t), sn = std::sin(t);
    auto plane = [&](double x, double y) {
        return std::pair<double, double>{e0 + (x * cs + y * sn) * c.metresPerPixel,
                                         n0 - (y * cs - x * sn) * c.metresPerPixel};
    };
    const std::int32_t w = c.width - 1, h = c.height - 1;
    std::vector<std::pair<std::int32_t, std::int32_t>> refPixels = {
        {2, 2}, {w - 2, 2}, {w - 2, h - 2}, {2, h - 2}, {w / 2, h / 2}, {w / 3, h / 5}, {2 * w / 3, 4 * h / 5}};
    std::vector<std::pair<double, double>> en;
    for (auto [x, y] : refPixels)
        en.push_back(plane(x, y));
    for (auto [x, y] : {std::pair{1, 1}, {w - 1, 1}, {w - 1, h - 1}, {1, h - 1}})
        en.push_back(plane(x, y));
    const std::vector<std::pair<double, double>> ll = ProjInverse(c.projDef, en);
    s.refs.clear();
    s.ply.clear();
    for (std::size_t i = 0; i < ll.size(); ++i) {
        if (i < refPixels.size())
            s.refs.push_back({refPixels[i].first, refPixels[i].second, ll[i].first, ll[i].second});
        else
            s.ply.push_back({ll[i].first, ll[i].second});
    }
    std::string header = KapHeader(s);
    const std::string pp = "PP=30.000";
    header.replace(header.find(pp), pp.size(), "PP=" + c.projParam);
    s.headerText = header;
    return s;
}

// A polyconic chart about the central meridian `cmEast` (east-positive, as PP= has it).
inline PlaneChart PolyconicPlane(double cmEast, double nwLat, double nwLonEast, double skewDeg = 0.0)
{
    PlaneChart c;
    c.projection = "POLYCONIC";
    c.projDef = pf::Format("+proj=poly +ellps=WGS84 +lat_0=0 +lon_0=%.6f", cmEast);
    c.projParam = pf::Format("%.3f", cmEast);
    c.nwLat = nwLat;
    c.nwLonEast = nwLonEast;
    c.skewDeg = skewDeg;
    c.scale = 60000;
    c.metresPerPixel = 3.81;
    return c;
}

// Writes the chart into dir and installs it in place as the program does.
inline std::unique_ptr<CInstalledChartNOAARaster> InstallSpec(const std::filesystem::path& dir, const std::string& name,
                                                              const KapSpec& spec)
{
    std::filesystem::create_directories(dir);
    WriteKap(dir / name, spec);
    return InstallNOAAChartFile(dir, dir, name, true, nullptr);
}

} // namespace helmora::test
