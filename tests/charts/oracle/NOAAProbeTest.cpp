// The probe's conversions for every NOAA chart class (Mercator grid, Mercator frame with a
// turned raster, polyconic), with gdaltransform as the oracle.
#include "platform/core/Text.h"
#include "tests/charts/noaa/NOAAChartFixtures.h"
#include "tests/support/Subprocess.h"
#include "tests/support/TestEnv.h"

#include <cmath>
#include <sstream>

#include <gtest/gtest.h>

using namespace helmora::test;
namespace fs = std::filesystem;

namespace {

ProcessResult Probe(const std::vector<std::string>& args)
{
    std::vector<std::string> argv = {BuiltProgram("helmora-probe").string()};
    argv.insert(argv.end(), args.begin(), args.end());
    return RunProcess(argv);
}

} // namespace

TEST(NOAAProbe, ConversionsOfEveryChartClassAgreeWithGdaltransform)
{
    std::vector<fs::path> charts;
    if (auto fixtures = FixturesDir()) {
        for (const char* c : {"11361_2.KAP", "12205_8.KAP", "14926_31.KAP"})
            charts.push_back(*fixtures / "charts/noaa" / c);
    }
    // Without the fixtures: a turned polyconic chart about 122 W.
    fs::path synthetic = TestDir() / "SYN_POLY.KAP";
    WriteKap(synthetic, PlaneSpec(PolyconicPlane(-122.0, 47.9, -122.6, 17.0)));
    charts.push_back(synthetic);
    for (const fs::path& chart : charts) {
        SCOPED_TRACE(chart.filename().string());
        for (auto [x, y] : {std::pair{120, 140}, {300, 500}, {601, 37}}) {
            SCOPED_TRACE(pf::Format("pixel %d %d", x, y));
            const ProcessResult ll = Probe({"xy2ll", chart.string(), std::to_string(x), std::to_string(y)});
            ASSERT_EQ(ll.exitCode, 0) << ll.err;
            double lat = 0, lon = 0;
            std::istringstream(ll.out) >> lat >> lon;
            const ProcessResult g = RunProcess({"gdaltransform", "-t_srs", "EPSG:4326", chart.string()},
                                               {.input = pf::Format("%d %d\n", x, y)});
            ASSERT_EQ(g.exitCode, 0) << g.err;
            double gLonEast = 0, gLat = 0;
            std::istringstream(g.out) >> gLonEast >> gLat;
            // GDAL's position of the pixel, back on our chart: within 2 pixels.
            const ProcessResult back =
                Probe({"ll2xy", chart.string(), pf::Format("%.10f", gLat), pf::Format("%.10f", -gLonEast)});
            ASSERT_EQ(back.exitCode, 0) << back.err;
            int rx = 0, ry = 0;
            double fx = 0, fy = 0;
            std::istringstream(back.out) >> rx >> ry >> fx >> fy;
            EXPECT_LT(std::hypot(fx - x, fy - y), 2.0) << back.out;
            // Our own position of the pixel converts back to the pixel.
            const ProcessResult own = Probe({"ll2xy", chart.string(), pf::Format("%.10f", lat), pf::Format("%.10f", lon)});
            ASSERT_EQ(own.exitCode, 0) << own.err;
            EXPECT_EQ(own.out.substr(0, own.out.find(' ', own.out.find(' ') + 1)), pf::Format("%d %d", x, y)) << own.out;
        }
    }
}
