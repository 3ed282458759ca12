// The developers' probe program over the BSB/KAP reader, with GDAL as the oracle.
#include "platform/core/Text.h"
#include "tests/charts/noaa/NOAAChartFixtures.h"
#include "tests/charts/support/KapWriter.h"
#include "tests/support/FileText.h"
#include "tests/support/Subprocess.h"
#include "tests/support/TestEnv.h"

#include <sstream>

#include <gtest/gtest.h>

using namespace helmora::test;
namespace fs = std::filesystem;

namespace {

// Runs the built program as a separate process and returns its exit code and output unjudged, so
// that each test can expect success or refusal.
ProcessResult Probe(const std::vector<std::string>& args)
{
    std::vector<std::string> argv = {BuiltProgram("helmora-probe").string()};
    argv.insert(argv.end(), args.begin(), args.end());
    return RunProcess(argv);
}

} // namespace

TEST(Probe, DecodeWritesTheWindowGdalCutsOut)
{
    const fs::path chart = TestDir() / "PROBE_1.KAP";
    WriteKap(chart, MercatorSpec(1500, 60, 4, 12, 3));
    const fs::path ours = TestDir() / "ours.raw", theirs = TestDir() / "theirs.raw";
    // The numbers are left column, top row, width, height and reduction. Columns 333 to 1232 and
    // rows 7 to 46 lie inside the 1500 x 60 raster, so the window touches none of its edges.
    ProcessResult d = Probe({"decode", chart.string(), "333", "7", "900", "40", "1", ours.string()});
    ASSERT_EQ(d.exitCode, 0) << d.err;
    EXPECT_NE(d.err.find("decoded 900 x 40 in "), std::string::npos) << d.err;
    // ENVI output is bare pixel bytes with the header in a file beside it, so the two results can
    // be compared byte for byte.
    ProcessResult g = RunProcess({"gdal_translate", "-q", "-of", "ENVI", "-srcwin", "333", "7", "900", "40",
                                  chart.string(), theirs.string()});
    ASSERT_EQ(g.exitCode, 0) << g.err;
    EXPECT_EQ(ReadFileText(ours), ReadFileText(theirs));

    ProcessResult reduced = Probe({"decode", chart.string(), "0", "0", "1500", "59", "8", ours.string()});
    ASSERT_EQ(reduced.exitCode, 0) << reduced.err;
    EXPECT_EQ(ReadFileText(ours).size(), std::size_t(188 * 8)) << "ceil(1500 / 8) x ceil(59 / 8)";

    // In turn: a window one column wider than the raster, a reduction of 3, and a list that breaks
    // off after the width. Such arguments must end with 2, where a chart file that does not exist
    // gives 1.
    for (const std::vector<std::string>& bad : {std::vector<std::string>{"decode", chart.string(), "0", "0", "1501", "1", "1", ours.string()},
                                                {"decode", chart.string(), "0", "0", "10", "10", "3", ours.string()},
                                                {"decode", chart.string(), "0", "0", "10"}}) {
        EXPECT_EQ(Probe(bad).exitCode, 2) << bad[3];
    }
}

TEST(Probe, ChartInfoAndConversionsSpeakWestPositive)
{
    const fs::path chart = TestDir() / "PROBE_2.KAP";
    WriteKap(chart, MercatorSpec(800, 500, 4, 9, 5));
    ProcessResult info = Probe({"chart-info", chart.string()});
    ASSERT_EQ(info.exitCode, 0) << info.err;
    // The line end in each text keeps longer numbers from matching: "palette: 9" alone would also
    // be found in "palette: 90". The 9 and the 5 are the colours and reference points MercatorSpec
    // writes.
    for (const char* line : {"size: 800 x 500\n", "projection: MERCATOR\n", "scale: 40000\n", "palette: 9\n", "ref: 5\n"})
        EXPECT_NE(info.out.find(line), std::string::npos) << line << info.out;

    // The writer put the NW corner (pixel 0, 0) at 29.5 N 89.25 W.
    ProcessResult ll = Probe({"xy2ll", chart.string(), "0", "0"});
    ASSERT_EQ(ll.exitCode, 0) << ll.err;
    double lat = 0, lon = 0;
    std::istringstream(ll.out) >> lat >> lon;
    EXPECT_NEAR(lat, 29.5, 1e-7);
    // The header's longitudes are east-positive, about -89.25 here, so a positive result shows
    // that the probe turned the sign.
    EXPECT_NEAR(lon, 89.25, 1e-7);
    ProcessResult xy = Probe({"ll2xy", chart.string(), pf::Format("%.10f", lat), pf::Format("%.10f", lon)});
    ASSERT_EQ(xy.exitCode, 0) << xy.err;
    // The closing blank makes sure that y is exactly 0 and not the start of a longer number.
    EXPECT_EQ(xy.out.substr(0, 4), "0 0 ");

    ProcessResult help = Probe({"--help"});
    EXPECT_NE(help.out.find("WEST-positive"), std::string::npos);
    ProcessResult missing = Probe({"chart-info", (TestDir() / "missing.KAP").string()});
    EXPECT_EQ(missing.exitCode, 1);
}

TEST(Probe, RefusedChartsSayWhy)
{
    HELMORA_REQUIRE_FIXTURES(fixtures);
    ProcessResult r = Probe({"chart-info", (fixtures / "charts/noaa/14988_2.KAP").string()});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_NE(r.err.find("Incorrect Chart Projection"), std::string::npos) << r.err;
}

// A skewed chart's record knows only its NW corner; the probe prints where the
// calibration puts every corner pixel, as its own xy2ll converts that pixel.
TEST(Probe, ASkewedChartsCornersComeFromItsCalibration)
{
    PlaneChart turned;
    turned.skewDeg = 12.5;
    const fs::path chart = TestDir() / "TURNED.KAP";
    WriteKap(chart, PlaneSpec(turned));
    ProcessResult info = Probe({"chart-info", chart.string()});
    ASSERT_EQ(info.exitCode, 0) << info.err;
    EXPECT_EQ(info.out.find("999.999"), std::string::npos) << info.out;
    int corners = 0;
    std::istringstream lines(info.out);
    for (std::string line; std::getline(lines, line);) {
        if (line.rfind("corner-", 0) != 0)
            continue;
        SCOPED_TRACE(line);
        ++corners;
        std::istringstream fields(line.substr(line.find(':') + 1));
        double lat = 0, lon = 0;
        int x = 0, y = 0;
        // Stops at a line with missing numbers, whose leftover zeros would otherwise be compared
        // as a real position.
        ASSERT_TRUE(fields >> lat >> lon >> x >> y);
        // The pixel comes from the line itself, so this checks that the printed position agrees
        // with the conversion, not which pixel counts as the corner.
        ProcessResult ll = Probe({"xy2ll", chart.string(), std::to_string(x), std::to_string(y)});
        ASSERT_EQ(ll.exitCode, 0) << ll.err;
        double lat2 = 0, lon2 = 0;
        std::istringstream(ll.out) >> lat2 >> lon2;
        EXPECT_NEAR(lat, lat2, 1e-7);
        EXPECT_NEAR(lon, lon2, 1e-7);
    }
    // Without this count the test would pass on output that has no corner lines.
    EXPECT_EQ(corners, 4);
}

TEST(Probe, ADirectoryIsNoNmeaLog)
{
    // The test directory exists, so the refusal must come from its kind and not from a missing
    // path.
    ProcessResult r = Probe({"nmea", TestDir().string()});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_NE(r.err.find("cannot read " + TestDir().string() + ": not a regular file"), std::string::npos) << r.err;
}
