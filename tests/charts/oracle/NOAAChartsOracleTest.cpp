// The NOAA charts a view shows, measured against GDAL: every REF point where its position
// falls, pixel positions against gdaltransform across the whole chart (corners and centre
// included), and the rendered views against GDAL's decode (pixel for pixel at zoom 1; by
// the rendering's reduction rule, applied by a small Python reference to GDAL's pixels,
// when zoomed out). For every real chart of the shared fixtures (north-up, skewed,
// polyconic and skewed) and for synthetic charts whose REF points come from PROJ: turned,
// polyconic about a far central meridian, across the date line, on the equator.
//
// The worst deviations per chart are printed ("NOAA-ORACLE ...") for the record.
#include "charts/manager/InstalledChartNOAARaster.h"
#include "charts/noaa/NOAAChartFactory.h"
#include "charts/noaa/NOAAMercatorRasterFrameChart.h"
#include "charts/noaa/NOAAMercatorRasterGridChart.h"
#include "charts/noaa/NOAAPolyconicRasterChart.h"
#include "charts/noaa/NOAARasterGeometry.h"

#include "platform/core/Text.h"
#include "tests/charts/noaa/NOAAChartFixtures.h"
#include "tests/charts/support/ScrollHarness.h"
#include "tests/support/Subprocess.h"
#include "tests/support/TestEnv.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <sstream>

#include <gtest/gtest.h>

using namespace helmora::test;
namespace fs = std::filesystem;

namespace {

struct OracleChart {
    std::string name;
    fs::path dir;
    std::string file;
};

std::vector<OracleChart> OracleCharts()
{
    std::vector<OracleChart> charts;
    if (auto fixtures = FixturesDir()) {
        for (const char* c : {"11361_2.KAP", "11361_3.KAP", "11370_3.KAP", "12205_7.KAP", "12205_8.KAP", "12205_11.KAP",
                              "12205_12.KAP", "14926_31.KAP", "SanDiego_2.KAP"})
            charts.push_back({c, *fixtures / "charts/noaa", c});
        charts.push_back({"NZ61401.KAP", *fixtures / "charts/linz", "NZ61401.KAP"});
    }
    PlaneChart turned;
    turned.skewDeg = 331.7;
    PlaneChart dateLine;  // Mercator, 179.8 E to beyond 180
    dateLine.nwLat = -16.9;
    dateLine.nwLonEast = 179.8;
    dateLine.metresPerPixel = 40;
    PlaneChart polyDateLine = PolyconicPlane(-179.9, 52.1, 179.7);  // central meridian 179.9 W, chart across 180
    polyDateLine.metresPerPixel = 40;
    PlaneChart polyEquator = PolyconicPlane(-80.0, 0.9, -80.6, 12.0);
    polyEquator.metresPerPixel = 400;
    const std::pair<const char*, PlaneChart> synthetic[] = {
        {"SYN_TURNED.KAP", turned},
        {"SYN_DATELINE.KAP", dateLine},
        {"SYN_POLY_PP122W.KAP", PolyconicPlane(-122.0, 47.9, -122.6)},
        {"SYN_POLY_DATELINE.KAP", polyDateLine},
        {"SYN_POLY_EQUATOR.KAP", polyEquator},
    };
    const fs::path dir = TestDir() / "synthetic";
    fs::create_directories(dir);
    for (const auto& [name, plane] : synthetic) {
        WriteKap(dir / name, PlaneSpec(plane));
        charts.push_back({name, dir, name});
    }
    return charts;
}

struct Opened {
    std::unique_ptr<CInstalledChartNOAARaster> record;
    std::unique_ptr<CChartBase> chart;
    INOAARasterGeometry* geometry = nullptr;
};

// Installed in place and opened as the chart manager would: the grid chart unless the
// chart needs a frame view.
Opened Open(const OracleChart& c, int mode = CHART_MODE_GRID)
{
    Opened o;
    o.record = InstallNOAAChartFile(c.dir, c.dir, c.file, true, nullptr);
    if (!o.record)
        return o;
    o.chart = CreateNOAAChartObject(o.record.get(), mode);
    o.geometry = dynamic_cast<INOAARasterGeometry*>(o.chart.get());
    return o;
}

std::string ClassName(const CChartBase& chart) { return std::string(chart.GetRuntimeClass().Name()); }

std::string ReadAll(const fs::path& p)
{
    std::ifstream f(p, std::ios::binary);
    std::ostringstream s;
    s << f.rdbuf();
    return s.str();
}

} // namespace

TEST(NOAAChartsOracle, RefPointsAndGdaltransformAcrossTheChart)
{
    for (const OracleChart& c : OracleCharts()) {
        SCOPED_TRACE(c.name);
        Opened o = Open(c);
        ASSERT_TRUE(o.chart && o.geometry);
        const CInstalledChartNOAARaster& rec = *o.record;
        const std::int32_t w = rec.m_rasterWidth, h = rec.m_rasterHeight;

        // Every REF point within 1.5 pixels of where its position falls (also through the
        // view's own rounded conversion).
        double worstRef = 0;
        for (std::size_t i = 0; i < rec.m_refPixels.size(); ++i) {
            const pf::Point px = rec.m_refPixels[i];
            const NOAAImagePoint p = o.geometry->LatLonToImagePoint(rec.m_refPositions[i]);
            worstRef = std::max(worstRef, std::hypot(p.x - px.x, p.y - px.y));
            const pf::Point v = o.chart->LatLonToViewPixel(rec.m_refPositions[i]) + o.chart->OriginPixel();
            EXPECT_LE(std::hypot(v.x - px.x, v.y - px.y), 2.0) << "REF/" << i + 1;
        }
        EXPECT_LE(worstRef, 1.5);

        // Pixel to position against gdaltransform across the chart: its border's corners
        // (the PLY points), its centre and a grid over it, each point inside the border. The
        // raster's own corners, which lie outside the border on most charts (legends,
        // margins, the turned panel's empty corners), are measured too and reported apart:
        // there both calibrations extrapolate from the REF points, GDAL's with a general
        // affine map and ours with a turn and two scales.
        std::vector<NOAAImagePoint> border;
        for (const LatLon& p : rec.m_plyPositions)
            border.push_back(o.geometry->LatLonToImagePoint(p));
        double bx0 = 1e18, by0 = 1e18, bx1 = -1e18, by1 = -1e18;
        for (const NOAAImagePoint& p : border) {
            bx0 = std::min(bx0, p.x);
            by0 = std::min(by0, p.y);
            bx1 = std::max(bx1, p.x);
            by1 = std::max(by1, p.y);
        }
        auto inside = [&](double x, double y) {
            bool in = false;
            for (std::size_t i = 0, j = border.size() - 1; i < border.size(); j = i++) {
                const NOAAImagePoint a = border[i], b = border[j];
                if ((a.y > y) != (b.y > y) && x < (b.x - a.x) * (y - a.y) / (b.y - a.y) + a.x)
                    in = !in;
            }
            return in;
        };
        std::vector<std::pair<double, double>> pixels;
        for (const NOAAImagePoint& p : border)
            pixels.push_back({p.x, p.y});
        const std::size_t cornerCount = pixels.size() + 1;
        pixels.push_back({(bx0 + bx1) / 2, (by0 + by1) / 2});
        for (int i = 1; i < 8; ++i)
            for (int j = 1; j < 8; ++j) {
                const double x = bx0 + (bx1 - bx0) * i / 8.0, y = by0 + (by1 - by0) * j / 8.0;
                if (inside(x, y))
                    pixels.push_back({x, y});
            }
        const std::size_t chartCount = pixels.size();
        for (auto [x, y] : {std::pair<double, double>{0, 0}, {w - 1, 0}, {0, h - 1}, {w - 1, h - 1}})
            pixels.push_back({x, y});
        std::string input;
        for (auto [x, y] : pixels)
            input += pf::Format("%.3f %.3f\n", x, y);
        const ProcessResult t =
            RunProcess({"gdaltransform", "-t_srs", "EPSG:4326", (c.dir / c.file).string()}, {.input = input});
        ASSERT_EQ(t.exitCode, 0) << t.err;
        std::istringstream lines(t.out);
        double worstGdal = 0, worstCorner = 0, worstRaster = 0;
        for (std::size_t i = 0; i < pixels.size(); ++i) {
            const auto [x, y] = pixels[i];
            SCOPED_TRACE(pf::Format("pixel %.1f %.1f", x, y));
            double lonEast = 0, lat = 0, z = 0;
            ASSERT_TRUE(lines >> lonEast >> lat >> z);
            // Where GDAL's position falls on our chart.
            const NOAAImagePoint p = o.geometry->LatLonToImagePoint(LatLon(lat, -lonEast));
            const double d = std::hypot(p.x - x, p.y - y);
            if (i < chartCount) {
                worstGdal = std::max(worstGdal, d);
                if (i < cornerCount)
                    worstCorner = std::max(worstCorner, d);
                EXPECT_LE(d, 2.0);
            } else {
                worstRaster = std::max(worstRaster, d);
            }
            const LatLon ours = o.geometry->ImagePointToLatLon(x, y);
            const NOAAImagePoint back = o.geometry->LatLonToImagePoint(ours);
            EXPECT_LT(std::hypot(back.x - x, back.y - y), 1e-3) << "our own round trip";
        }
        std::printf("NOAA-ORACLE %-22s %-30s REF %.3f px; gdaltransform over the chart %.3f px (its corners and "
                    "centre %.3f), at the raster's corners %.3f px\n",
                    c.name.c_str(), ClassName(*o.chart).c_str(), worstRef, worstGdal, worstCorner, worstRaster);
        ::testing::Test::RecordProperty(c.name + "_ref_worst_px", pf::Format("%.3f", worstRef));
        ::testing::Test::RecordProperty(c.name + "_gdaltransform_worst_px", pf::Format("%.3f", worstGdal));
    }
}

namespace {

// A view of 641 x 481 pixels.
const pf::Rect kOracleView{0, 0, 640, 480};
constexpr std::int32_t kCols = 641, kRows = 481;

// The reference view from GDAL's full decode.
std::string ReferenceView(const fs::path& raw, std::int32_t w, std::int32_t h, pf::Point origin, std::int32_t zoom,
                          std::int32_t lastCol, std::int32_t lastRow, bool blackWins, int black)
{
    const fs::path out = TestDir() / "reference.raw";
    const ProcessResult r = RunProcess(
        {Python(), (SourceDir() / "tests/charts/tools/noaa_view_reference.py").string(), raw.string(),
         std::to_string(w), std::to_string(h), std::to_string(origin.x), std::to_string(origin.y),
         std::to_string(kCols), std::to_string(kRows), std::to_string(zoom), std::to_string(lastCol),
         std::to_string(lastRow), blackWins ? "black-wins" : "weighted", std::to_string(black), out.string()});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    return ReadAll(out);
}

} // namespace

TEST(NOAAChartsOracle, RenderedViewsEqualGdalsDecode)
{
    for (const OracleChart& c : OracleCharts()) {
        SCOPED_TRACE(c.name);
        const fs::path raw = TestDir() / "gdal.raw";
        const ProcessResult g = RunProcess({"gdal_translate", "-q", "-of", "ENVI", (c.dir / c.file).string(), raw.string()},
                                           {.timeout = std::chrono::milliseconds(240000)});
        ASSERT_EQ(g.exitCode, 0) << g.err;
        for (int mode : {CHART_MODE_GRID, CHART_MODE_FRAME}) {
            Opened o = Open(c, mode);
            ASSERT_TRUE(o.chart && o.geometry);
            if (mode == CHART_MODE_FRAME && o.record->NeedsFrameView())
                continue;  // the factory framed it already in the first pass
            const bool grid = o.chart->FrameMode() == CHART_MODE_GRID;
            SCOPED_TRACE(ClassName(*o.chart));
            const std::int32_t w = o.record->m_rasterWidth, h = o.record->m_rasterHeight;
            const pf::Point nw = o.chart->Corner(CORNER_NW).pixel, se = o.chart->Corner(CORNER_SE).pixel;
            const bool blackWins = dynamic_cast<CNOAAPolyconicRasterChart*>(o.chart.get()) != nullptr;
            for (std::int32_t zoom : {1, 2, 4, 8}) {
                // Origins: the NW corner (a few view pixels inside the grid's margin), the
                // middle, and the far corner (where the frame view stops at the raster's edge).
                const std::int32_t spanX = kCols * zoom, spanY = kRows * zoom;
                const pf::Point origins[] = {
                    {std::max(0, nw.x - 3 * zoom), std::max(0, nw.y - 5 * zoom)},
                    {std::max(0, w / 2 - spanX / 2), std::max(0, h / 2 - spanY / 2)},
                    {std::max(0, w - spanX + 40), std::max(0, h - spanY + 40)},
                };
                for (pf::Point want : origins) {
                    o.chart->SetScaleZoom(o.chart->Scale() * std::uint32_t(zoom), zoom);
                    o.chart->CenterOn(o.geometry->ImagePointToLatLon(want.x + 320.0 * zoom, want.y + 240.0 * zoom),
                                      kOracleView);
                    ASSERT_TRUE(o.chart->RebuildImage(kOracleView));
                    const pf::Point origin = o.chart->OriginPixel();
                    SCOPED_TRACE(pf::Format("zoom %d, origin %d %d", zoom, origin.x, origin.y));
                    const std::int32_t lastCol = grid ? std::min(se.x, w - 1) : w - 2;
                    const std::int32_t lastRow = grid ? std::min(se.y, h - 2) : h - 2;
                    const std::string ref =
                        ReferenceView(raw, w, h, origin, zoom, lastCol, lastRow, blackWins, o.record->m_blackIndex);
                    ASSERT_EQ(ref.size(), std::size_t(kCols) * kRows);
                    // The grid chart shows the raster between its corners only (its margins
                    // are plotting grid): view rows and columns from where the conversions
                    // put the NW corner to where they put the SE corner.
                    std::int32_t c0 = 0, k0 = 0, c1 = kCols - 1, k1 = kRows - 1;
                    if (grid) {
                        c0 = origin.x >= nw.x ? 0 : (nw.x - origin.x) / zoom;
                        k0 = origin.y >= nw.y ? 0 : (nw.y - origin.y) / zoom;
                        c1 = std::min(c1, (se.x - origin.x) / zoom);
                        k1 = std::min(k1, (se.y - origin.y) / zoom);
                    }
                    std::int64_t differing = 0;
                    std::string first;
                    for (std::int32_t y = k0; y <= k1; ++y) {
                        const std::uint8_t* row = o.chart->Image().Row(y);
                        for (std::int32_t x = c0; x <= c1; ++x) {
                            const std::uint8_t theirs = std::uint8_t(ref[std::size_t(y) * kCols + std::size_t(x)]);
                            if (row[x] != theirs && differing++ == 0)
                                first = pf::Format("view %d %d: ours %d, reference %d", x, y, row[x], theirs);
                        }
                    }
                    EXPECT_EQ(differing, 0) << first;
                }
            }
        }
        fs::remove(raw);
    }
}

TEST(NOAAChartsOracle, ScrollingARealChartEqualsRenderingItAfresh)
{
    HELMORA_REQUIRE_FIXTURES(fixtures);
    struct Case {
        const char* file;
        int mode;
    };
    const Case cases[] = {{"noaa/11361_2.KAP", CHART_MODE_GRID},  {"noaa/11361_2.KAP", CHART_MODE_FRAME},
                          {"noaa/12205_8.KAP", CHART_MODE_FRAME}, {"noaa/14926_31.KAP", CHART_MODE_FRAME},
                          {"linz/NZ61401.KAP", CHART_MODE_GRID}};
    for (const Case& k : cases) {
        SCOPED_TRACE(k.file);
        const fs::path path = fixtures / "charts" / k.file;
        Opened o = Open({path.filename().string(), path.parent_path(), path.filename().string()}, k.mode);
        ASSERT_TRUE(o.chart && o.geometry);
        CInstalledChartNOAARaster* rec = o.record.get();
        const ChartMaker make = [&] { return CreateNOAAChartObject(rec, k.mode); };
        const std::int32_t w = rec->m_rasterWidth, h = rec->m_rasterHeight;
        for (std::int32_t zoom : {1, 2, 4}) {
            for (NOAAImagePoint at : {NOAAImagePoint{w / 2.0, h / 2.0}, NOAAImagePoint{200, 150},
                                      NOAAImagePoint{w - 250.0, h - 200.0}}) {
                const LatLon position = o.geometry->ImagePointToLatLon(at.x, at.y);
                for (ScrollDirection way : {ScrollDirection::North, ScrollDirection::East, ScrollDirection::South, ScrollDirection::West}) {
                    for (std::int32_t n : {1, 13, 106, 480, 2000}) {
                        const FreshChartOutcome out = ScrollAgainstFreshChart(make, kOracleView, CentredAt(position, zoom), way, n);
                        ASSERT_TRUE(out.Agrees()) << out.Describe();
                    }
                }
            }
        }
    }
}
