// The NOAA polyconic chart: its install differences, the central meridian from PP=, the
// projection on and off the central meridian and at the equator (against PROJ), and the
// reduction in which black wins.
#include "charts/noaa/NOAAPolyconicRasterChart.h"

#include "charts/manager/InstalledChartList.h"
#include "charts/manager/InstalledChartNOAARaster.h"
#include "charts/noaa/NOAAChartFactory.h"
#include "charts/noaa/NOAAMercatorRasterFrameChart.h"
#include "tests/charts/noaa/NOAAChartFixtures.h"
#include "tests/support/ScriptedMessageBoxes.h"

#include <cmath>

#include <gtest/gtest.h>

using namespace helmora::test;
namespace fs = std::filesystem;

// Installs a synthetic polyconic chart through the factory, then opens the record with the
// polyconic class directly, so both the stored fields and the values derived from them are
// checked. The raster begins at 87.6 W, a little west of its central meridian at 87.532 W.
TEST(NOAAPolyconicChart, InstallsWithItsOwnValuesAndTheCentralMeridianWestPositive)
{
    ScriptedMessageBoxes boxes;
    const fs::path dir = TestDir() / "cd";
    const KapSpec spec = PlaneSpec(PolyconicPlane(-87.532, 42.12, -87.6));
    std::unique_ptr<CInstalledChartNOAARaster> rec = InstallSpec(dir, "14926_9.KAP", spec);
    ASSERT_TRUE(rec);
    EXPECT_EQ(boxes.Count(), 0u);
    EXPECT_EQ(rec->m_projection, "POLYCONIC");
    EXPECT_DOUBLE_EQ(rec->m_projParam, 87.532) << "PP=-87.532 is 87.532 W";
    // Only the fourth entry is filled, about 10616.67 at 1:60000. The reinstall test below uses
    // the same value to tell a polyconic record from a Mercator one.
    EXPECT_EQ(rec->m_calibration, (std::array<double, 4>{0.0, 0.0, 0.0, 6.37e8 / 60000}));
    for (const NOAACalibrationCorner* c : {&rec->m_calNW, &rec->m_calNE, &rec->m_calSE, &rec->m_calSW}) {
        EXPECT_TRUE(c->position.IsUndefined()) << "no calibration corners";
        EXPECT_EQ(c->pixel, (pf::Point{0, 0}));
    }
    // The corners are the border's box.
    EXPECT_NEAR(rec->m_cornerNW.latitude, std::max(spec.ply[0].lat, spec.ply[1].lat), 1e-9);
    EXPECT_NEAR(rec->m_cornerSE.latitude, std::min(spec.ply[2].lat, spec.ply[3].lat), 1e-9);
    // Record longitudes are west positive while the border points are east positive, so the west
    // edge is the smaller east longitude with its sign turned: -87.6 becomes 87.6.
    EXPECT_NEAR(rec->m_cornerNW.longitude, -std::min(spec.ply[0].lonEast, spec.ply[3].lonEast), 1e-9);
    EXPECT_EQ(rec->m_blackIndex, 0);
    EXPECT_TRUE(rec->NeedsFrameView());
    EXPECT_EQ(rec->m_name, "14926_9 - SYNTHETIC TEST CHART (NOAA Raster)");

    CNOAAPolyconicRasterChart chart;
    ASSERT_TRUE(chart.Open(rec.get()));
    EXPECT_DOUBLE_EQ(chart.CentralMeridian(), 87.532);
    EXPECT_EQ(chart.LatLonToImagePixel(LatLon(42.1, 87.6)), (pf::Point{0, 0})) << "the base's answer";
    // UnitsPerPixelX is in centimetres of paper. Times 60000 it gives centimetres on the ground,
    // and times 1e-5 kilometres, so 3.81 m a pixel makes 0.381 km for 100 pixels.
    EXPECT_NEAR(chart.PixelsToKm(42.0, 100), 100 * 60000 * chart.UnitsPerPixelX() * 1e-5, 1e-12);
    EXPECT_NEAR(chart.PixelsToKm(42.0, 100), 0.381, 1e-4) << "3.81 m a pixel";
}

// The factory runs the Mercator step before the polyconic one, and only that first step asks
// whether the chart is open. Calling the polyconic Install alone therefore succeeds without a box,
// while the factory refuses the same file.
TEST(NOAAPolyconicChart, AShownChartIsRefusedByTheMercatorStepNotByThePolyconicInstall)
{
    ScriptedMessageBoxes boxes;
    const fs::path dir = TestDir() / "cd";
    fs::create_directories(dir);
    WriteKap(dir / "SHOWN.KAP", PlaneSpec(PolyconicPlane(-87.532, 42.12, -87.6)));
    CNOAAMercatorRasterChartBase::SetOpenChartQuery([](const std::string& name) { return name == "SHOWN.KAP"; });
    CNOAAPolyconicRasterChart polyconic;
    EXPECT_TRUE(polyconic.Install(dir, dir, "SHOWN.KAP", true, nullptr));
    EXPECT_EQ(boxes.Count(), 0u);
    EXPECT_FALSE(InstallNOAAChartFile(dir, dir, "SHOWN.KAP", true, nullptr));
    // The query is static and outlives this test. It has to be cleared here, or the installs below
    // and in later tests would be refused as well.
    CNOAAMercatorRasterChartBase::SetOpenChartQuery(nullptr);
    ASSERT_EQ(boxes.Count(), 1u);
    EXPECT_EQ(boxes.Last().caption, "Already Open");

    // A reinstall asks once (in the Mercator step) and replaces the old record.
    InstalledChartList list;
    // The install runs while the list is still empty, so it asks nothing; the record it returns is
    // then handed to the list.
    list.Append(InstallNOAAChartFile(dir, dir, "SHOWN.KAP", true, &list));
    ASSERT_EQ(list.Count(), 1u);
    boxes.Clear();
    boxes.Script({IDYES});
    std::unique_ptr<CInstalledChartNOAARaster> again = InstallNOAAChartFile(dir, dir, "SHOWN.KAP", true, &list);
    ASSERT_TRUE(again);
    EXPECT_EQ(boxes.Count(), 1u);
    EXPECT_EQ(boxes.Last().caption, "Already Installed");
    // The list is empty rather than holding the new record, because the factory only takes the old
    // one out. The caller owns the new one and has to append it.
    EXPECT_EQ(list.Count(), 0u) << "the old record went once the new one was read";
    EXPECT_DOUBLE_EQ(again->m_calibration[3], 6.37e8 / 60000) << "the polyconic record";
}

// The question about replacing comes before the calibration is tried, so a yes must not remove the
// old record yet. Removal has to wait until the new file has passed every step.
TEST(NOAAPolyconicChart, AReinstallThatCannotBeCalibratedKeepsTheOldRecord)
{
    ScriptedMessageBoxes boxes;
    const fs::path dir = TestDir() / "cd";
    InstalledChartList list;
    CInstalledChart* old = list.Append(InstallSpec(dir, "P.KAP", PlaneSpec(PolyconicPlane(-87.532, 42.12, -87.6))));
    ASSERT_TRUE(old);

    // The new file's header reads, but its REF points all lie in one raster column, so the
    // polyconic calibration (which the Mercator reading of the header does not try) fails.
    KapSpec bad = PlaneSpec(PolyconicPlane(-87.532, 42.12, -87.6));
    // With every reference point at x = 2 there is no horizontal spread from which a column scale
    // could be worked out.
    for (KapRef& r : bad.refs)
        r.x = 2;
    bad.headerText = KapHeader(bad);
    // The header is written again to carry the changed points and comes out with PP=30.000, so the
    // central meridian is put back by hand. If that text were not found, replace would throw and
    // the test would fail rather than go on with the wrong meridian.
    bad.headerText.replace(bad.headerText.find("PP=30.000"), 9, "PP=-87.532");
    WriteKap(dir / "P.KAP", bad);

    boxes.Script({IDYES});
    EXPECT_FALSE(InstallNOAAChartFile(dir, dir, "P.KAP", true, &list));
    ASSERT_EQ(boxes.Count(), 2u);
    EXPECT_EQ(boxes.Boxes()[0].caption, "Already Installed");
    EXPECT_EQ(boxes.Boxes()[1].caption, "Error in Chart Data");
    ASSERT_EQ(list.Count(), 1u) << "the installed chart is not lost to a file that cannot be installed";
    // Comparing the pointer shows that the very same record stayed in the list, not an equal one
    // put back.
    EXPECT_EQ(*list.begin(), old);
}

// Checks the inverse projection at the four raster corners and one inner pixel against PROJ, for a
// chart off the equator, one across it and one across the date line.
TEST(NOAAPolyconicChart, TheCentralMeridianAndTheEquatorAgainstProj)
{
    ScriptedMessageBoxes boxes;
    const fs::path dir = TestDir() / "cd";
    struct Case {
        const char* name;
        PlaneChart plane;
    };
    // Starting at 0.5 N with 200 m a pixel, 600 rows cover 120 km, a little over one degree, so
    // the equator falls inside the raster, around row 277.
    PlaneChart equator = PolyconicPlane(-80.0, 0.5, -80.5);
    equator.metresPerPixel = 200;
    // The raster starts at 179.8 E and is about 36 km wide, roughly half a degree at this
    // latitude, so its east side lies past 180.
    PlaneChart dateLine = PolyconicPlane(180.0, 52.1, 179.8);
    dateLine.metresPerPixel = 40;
    const Case cases[] = {
        {"about 87.5 W", PolyconicPlane(-87.532, 42.12, -87.6)},
        {"across the equator", equator},
        {"about 180, across the date line", dateLine},
    };
    int k = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::unique_ptr<CInstalledChartNOAARaster> rec =
            InstallSpec(dir, "E" + std::to_string(k++) + ".KAP", PlaneSpec(c.plane));
        ASSERT_TRUE(rec);
        CNOAAPolyconicRasterChart chart;
        ASSERT_TRUE(chart.Open(rec.get()));
        const double cmWest = -std::stod(c.plane.projParam);
        // Wrapping gives both sides the same form at the date line, where PP=180 turns into -180.
        EXPECT_NEAR(chart.CentralMeridian(), projection::WrapLongitude(cmWest), 1e-12);
        // On the central meridian x is 0 and the pixel column is the central column.
        const LatLon onMeridian(c.plane.nwLat - 0.02, chart.CentralMeridian());
        EXPECT_EQ(chart.GeoToPolyconic(onMeridian).x, 0.0);
        EXPECT_NEAR(chart.LatLonToImagePoint(onMeridian).x, chart.CentralColumn(), 1e-9);
        // Every image row and column maps where PROJ's inverse puts it, the row of the
        // equator (projected y = 0) included.
        std::vector<std::pair<double, double>> pixels = {{0, 0}, {899, 0}, {450, 300}, {0, 599}, {899, 599}};
        // Projected y is measured from the equator, so the top northing divided by the height of a
        // pixel is the row where y is 0. For the charts further north that row lies far below the
        // raster and is left out.
        const double equatorRow = chart.TopNorthing() / chart.UnitsPerPixelY();
        if (equatorRow > 0 && equatorRow < 600)
            pixels.push_back({640, equatorRow});
        std::vector<std::pair<double, double>> en;
        for (auto [x, y] : pixels) {
            const double metres = 60000 / 100.0;  // chart units (cm of paper at 1:60000) to metres
            // Easting counts from the central column, and northing falls as the row number grows.
            // One paper centimetre is 600 m on the ground.
            en.push_back({(x - chart.CentralColumn()) * chart.UnitsPerPixelX() * metres,
                          (chart.TopNorthing() - y * chart.UnitsPerPixelY()) * metres});
        }
        const auto ll = ProjInverse(c.plane.projDef, en);
        ASSERT_EQ(ll.size(), pixels.size());
        for (std::size_t i = 0; i < pixels.size(); ++i) {
            SCOPED_TRACE(pf::Format("pixel %.1f %.3f", pixels[i].first, pixels[i].second));
            const LatLon p = chart.ImagePointToLatLon(pixels[i].first, pixels[i].second);
            EXPECT_NEAR(p.latitude, ll[i].first, 1e-8);
            // The chart's longitude is west positive and PROJ's east positive, so equal places add
            // up to 0, or to a full turn near 180, which the wrap removes.
            EXPECT_NEAR(projection::WrapLongitude(p.longitude + ll[i].second), 0.0, 1e-8);
        }
        // Polyconic formulas contain the cotangent of the latitude, which has no value at the
        // equator. A finite longitude here shows that the inverse copes with that row.
        if (equatorRow > 0 && equatorRow < 600) {
            const LatLon p = chart.ImagePointToLatLon(640, equatorRow);
            EXPECT_NEAR(p.latitude, 0.0, 1e-9);
            EXPECT_TRUE(std::isfinite(p.longitude));
        }
    }
}

// Draws the same first row through a Mercator and a polyconic chart, and compares the leading view
// pixels with what each reduction should give.
TEST(NOAAPolyconicChart, BlackWinsWhenZoomedOutWhereTheMercatorChartsWeighIt)
{
    ScriptedMessageBoxes boxes;
    const fs::path dir = TestDir() / "cd";
    // Index 0 is black (the palette's first entry), 8 white, 4 red.
    constexpr std::uint8_t B = 0, W = 8, R = 4;
    struct Case {
        const char* name;
        std::int32_t zoom;
        std::vector<std::pair<std::uint8_t, int>> runs;  // the first row, from column 0
        std::vector<std::uint8_t> mercator, polyconic;   // the first view pixels
    };
    // In the last case columns 0-2 are white, 3-8 black and 9-11 white. At zoom 4 the blocks are
    // WWWB, BBBB and BWWW: the polyconic chart draws all three black, while the Mercator one keeps
    // the first white, yet draws the last black because black leads it.
    const Case cases[] = {
        {"zoom 2, B1 W3", 2, {{B, 1}, {W, 3}}, {B, W}, {B, W}},
        {"zoom 2, W1 B1", 2, {{W, 1}, {B, 1}}, {W}, {B}},
        {"zoom 4, B1 W3", 4, {{B, 1}, {W, 3}}, {B}, {B}},
        {"zoom 4, W2 R2", 4, {{W, 2}, {R, 2}}, {W}, {W}},
        {"zoom 2, W2 B2", 2, {{W, 2}, {B, 2}}, {W, B}, {W, B}},
        {"zoom 4, W3 B1 then a black remainder", 4, {{W, 3}, {B, 6}, {W, 3}}, {W, B, B}, {B, B, B}},
    };
    int k = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (bool polyconic : {false, true}) {
            SCOPED_TRACE(polyconic ? "polyconic" : "Mercator");
            KapSpec spec = PlaneSpec(polyconic ? PolyconicPlane(-87.532, 42.12, -87.6) : PlaneChart{});
            std::vector<std::uint8_t> row;
            for (auto [index, n] : c.runs)
                row.insert(row.end(), std::size_t(n), index);
            // White fills the row to its full width, so nothing from the generated pattern reaches
            // the compared pixels.
            row.resize(spec.rows[0].size(), W);
            spec.rows[0] = row;
            std::unique_ptr<CInstalledChartNOAARaster> rec = InstallSpec(dir, "Z" + std::to_string(k++) + ".KAP", spec);
            ASSERT_TRUE(rec);
            std::unique_ptr<CChartBase> chart = CreateNOAAChartObject(rec.get(), CHART_MODE_FRAME);
            ASSERT_TRUE(chart);
            chart->SetScaleZoom(chart->Scale() * std::uint32_t(c.zoom), c.zoom);
            chart->CenterOn(dynamic_cast<INOAARasterGeometry&>(*chart).ImagePointToLatLon(0, 0), {0, 0, 40, 30});
            // The chart's corner is asked for as the view's centre, but the origin has to stay at
            // the first raster pixel. Otherwise view column 0 would not cover raster columns 0 to
            // zoom - 1, and the expected values would not line up.
            ASSERT_EQ(chart->OriginPixel(), (pf::Point{0, 0}));
            ASSERT_TRUE(chart->CreateImage({0, 0, 40, 30}));
            const std::vector<std::uint8_t>& expected = polyconic ? c.polyconic : c.mercator;
            const std::uint8_t* view = chart->Image().Row(0);
            EXPECT_EQ(std::vector<std::uint8_t>(view, view + expected.size()), expected);
        }
    }
}

// The copied case runs first and must leave the source in place, since the second pass installs
// that same file where it lies.
TEST(NOAAPolyconicChart, ACopiedChartIsRemovedAndAChartUsedInPlaceIsNot)
{
    ScriptedMessageBoxes boxes;
    const fs::path cd = TestDir() / "cd", charts = TestDir() / "charts";
    fs::create_directories(cd);
    WriteKap(cd / "COPY.KAP", PlaneSpec(PolyconicPlane(-87.532, 42.12, -87.6)));
    for (bool inPlace : {false, true}) {
        SCOPED_TRACE(inPlace ? "in place" : "copied");
        std::unique_ptr<CInstalledChartNOAARaster> rec = InstallNOAAChartFile(cd, charts, "COPY.KAP", inPlace, nullptr);
        ASSERT_TRUE(rec);
        const fs::path installed = inPlace ? cd / "COPY.KAP" : charts / "noaarast/COPY.KAP";
        EXPECT_EQ(rec->m_chartPath, installed.string());
        std::unique_ptr<CChartBase> chart = CreateNOAAChartObject(rec.get(), CHART_MODE_FRAME);
        ASSERT_TRUE(chart);
        chart->RemoveChartFiles();
        EXPECT_EQ(fs::exists(installed), inPlace) << "the user's own file stays";
        EXPECT_TRUE(fs::exists(cd / "COPY.KAP"));
    }
    EXPECT_EQ(boxes.Count(), 0u);
    // A copy that cannot be made leaves no record.
    fs::create_directories(charts / "noaarast");
    CNOAAPolyconicRasterChart installer;
    // NONE.KAP was never written, and the target folder exists, so the copy fails for want of a
    // source.
    EXPECT_FALSE(installer.Install(cd, charts, "NONE.KAP", false, nullptr));
    ASSERT_EQ(boxes.Count(), 1u);
    EXPECT_EQ(boxes.Last().caption, "Installation Unsuccessful");
}
