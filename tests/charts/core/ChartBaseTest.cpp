// The chart root and the two projection bases through a small concrete chart: the image
// contract (size, zero fill, header, update without re-rendering), the palettes, the pixel
// arithmetic at its limits, and the bases' projections against PROJ.
#include "charts/core/ChartBase.h"
#include "charts/core/MercatorChartBase.h"
#include "charts/core/PolyconicChartBase.h"

#include <cmath>
#include <limits>
#include <sstream>

#include <gtest/gtest.h>

#include "platform/core/Text.h"
#include "platform/gui/Dc.h"
#include "tests/support/Subprocess.h"

namespace {

// Each entry has a part in the tests: 0 and 3 compete for nearest to white, 1 is the nearest to
// black, and 2 is the red that m_ink paints by default.
pf::Palette FourColours()
{
    return pf::Palette({{255, 255, 255, 0}, {10, 10, 10, 0}, {200, 0, 0, 0}, {250, 250, 240, 0}});
}

// A north-up Mercator chart whose "raster" is computed, rendering the pixel value
// `m_ink` everywhere it renders; it counts its renders.
class TestChart : public CMercatorChartBase {
public:
    bool Open(CInstalledChart* record) override
    {
        m_record = record;
        m_scale = 80000;
        SetupEllipsoid();
        m_colorCount = 4;
        SetPalettes(FourColours());
        m_zoom = 1;
        return true;
    }
    std::unique_ptr<CChartBase> Clone() const override { return nullptr; }
    void RemoveChartFiles() override {}
    bool CreateImage(const pf::Rect& rect) override
    {
        if (!MakeImage(rect, "test chart"))
            return false;
        // Kept for UpdateImage, and set only once MakeImage has succeeded, so a failed creation
        // does not pass for the current image.
        m_imageRect = rect;
        ++renders;
        // Fills up to Columns(), not Stride(), so the padding at the end of each row keeps what
        // MakeImage left there; the first test relies on this to see the zeros.
        for (std::int32_t y = 0; y < m_image.Rows(); ++y)
            for (std::int32_t x = 0; x < m_image.Columns(); ++x)
                m_image.Row(y)[x] = m_ink;
        return true;
    }
    bool UpdateImage(const pf::Rect& rect, bool force) override { return UpdateImageAsUsual(rect, m_imageRect, force); }
    bool RebuildImage(const pf::Rect& rect) override
    {
        ReleaseImage();
        return CreateImage(rect);
    }
    bool Draw(pf::Dc& dc, const pf::Rect& rect) override { return DrawImage(dc, rect); }
    bool ScrollNorth(const pf::Rect&, std::int32_t&) override { return true; }
    bool ScrollEast(const pf::Rect&, std::int32_t&) override { return true; }
    bool ScrollSouth(const pf::Rect&, std::int32_t&) override { return true; }
    bool ScrollWest(const pf::Rect&, std::int32_t&) override { return true; }

    // Expose the protected helpers.
    using CChartBase::ImageToViewPixel;
    using CChartBase::ViewToImagePixel;
    void SetOrigin(pf::Point p, std::int32_t zoom)
    {
        m_originPixel = p;
        m_zoom = zoom;
    }

    std::uint8_t m_ink = 2;
    int renders = 0;
    pf::Rect m_imageRect;
};

struct Metres {
    double x, y;
};

// Runs PROJ's cs2cs on one point and returns its answer. The input gives longitude before latitude
// and counts east as positive, hence the order and the changed sign. The target is split at blanks
// into separate arguments, so no option in it may contain one.
Metres Proj(const std::string& target, double latDeg, double lonWestDeg)
{
    helmora::test::ProcessOptions options;
    options.input = pf::Format("%.12f %.12f\n", -lonWestDeg, latDeg);
    std::vector<std::string> argv{"cs2cs", "-f", "%.9f"};
    std::istringstream words(target);
    for (std::string w; words >> w;)
        argv.push_back(w);
    auto r = helmora::test::RunProcess(argv, options);
    EXPECT_EQ(r.exitCode, 0) << r.err;
    std::istringstream out(r.out);
    std::string x, y;
    out >> x >> y;
    // An answer that cannot be parsed becomes NAN, which fails any EXPECT_NEAR, rather than a 0
    // that might pass.
    return {pf::ParseDouble(x).value_or(NAN), pf::ParseDouble(y).value_or(NAN)};
}

} // namespace

TEST(ChartBase, ImageTakesTheViewRectangleEdgesAsInclusiveAndStartsAtZero)
{
    TestChart chart;
    ASSERT_TRUE(chart.Open(nullptr));
    chart.m_ink = 0;
    // Inclusive edges make columns 0 to 101, which is 102, and rows 0 to 50, which is 51. Rows are
    // padded to a multiple of 4 bytes, so the stride is 104.
    ASSERT_TRUE(chart.CreateImage({0, 0, 101, 50}));
    EXPECT_EQ(chart.Image().Columns(), 102);
    EXPECT_EQ(chart.Image().Rows(), 51);
    EXPECT_EQ(chart.Image().Stride(), 104);
    const ChartBitmapInfo& info = chart.BitmapInfo();
    EXPECT_EQ(info.size, 40u);
    // The header describes the buffer, not the picture: its width is the stride of 104, and by the
    // Windows bitmap convention the negative height says that the top row comes first.
    EXPECT_EQ(info.width, 104);
    EXPECT_EQ(info.height, -51);
    EXPECT_EQ(info.planes, 1);
    EXPECT_EQ(info.bitCount, 8);
    EXPECT_EQ(info.compression, 0u);
    EXPECT_EQ(info.clrUsed, 4u);
    EXPECT_EQ(info.clrImportant, 4u);
    EXPECT_EQ(info.colorIndices, (std::vector<std::uint16_t>{0, 1, 2, 3}));
    // The padding columns past the rendered ones stay zero.
    chart.m_ink = 3;
    // Ink 3 differs from the zero fill, so column 101 shows the last one rendered, and 102 and 103
    // show the untouched padding.
    ASSERT_TRUE(chart.RebuildImage({0, 0, 101, 50}));
    EXPECT_EQ(chart.Image().Row(50)[101], 3);
    EXPECT_EQ(chart.Image().Row(50)[102], 0);
    EXPECT_EQ(chart.Image().Row(50)[103], 0);
}

TEST(ChartBase, UpdateImageRendersOnlyForANewRectangleOrWhenForced)
{
    TestChart chart;
    ASSERT_TRUE(chart.Open(nullptr));
    const pf::Rect r{0, 0, 40, 30};
    ASSERT_TRUE(chart.CreateImage(r));
    EXPECT_EQ(chart.renders, 1);
    chart.m_ink = 1; // the "chart" changed: an update that does not render keeps the old pixels
    EXPECT_TRUE(chart.UpdateImage(r, false));
    EXPECT_EQ(chart.renders, 1);
    EXPECT_EQ(chart.Image().Row(0)[0], 2);
    EXPECT_TRUE(chart.UpdateImage(r, true));
    EXPECT_EQ(chart.renders, 2);
    EXPECT_EQ(chart.Image().Row(0)[0], 1);
    EXPECT_TRUE(chart.UpdateImage({0, 0, 41, 30}, false));
    EXPECT_EQ(chart.renders, 3);
    EXPECT_EQ(chart.Image().Columns(), 42);
}

TEST(ChartBase, PalettesDayAndNightAndTheirNearestEntries)
{
    for (int night : {0, 1}) {
        SCOPED_TRACE(night);
        // Set before the chart is built and opened, since the chart starts with the palette this
        // global selects.
        g_bNightColors = night;
        TestChart chart;
        ASSERT_TRUE(chart.Open(nullptr));
        EXPECT_EQ(chart.IsNightPalette(), night == 1);
        EXPECT_EQ(chart.CurrentPalette().Entry(0).red, night ? 127 : 255);
        // Asked of the palette in use: at night entry 0 is (127, 127, 127) and still
        // nearer to white than entry 3's (125, 125, 120).
        EXPECT_EQ(chart.NearestToWhite(), 0);
        EXPECT_EQ(chart.NearestToBlack(), 1);
        ASSERT_TRUE(chart.CreateImage({0, 0, 3, 3}));
        EXPECT_EQ(chart.Image().IsNight(), night == 1);
        // Switches this chart against the global, and the image already made has to follow without
        // a new CreateImage.
        chart.UseNightPalette(night == 0);
        EXPECT_EQ(chart.IsNightPalette(), night == 0);
        EXPECT_EQ(chart.Image().IsNight(), night == 0);
    }
    // The flag is global, so it is put back for the tests that run later in this process.
    g_bNightColors = 0;
}

TEST(ChartBase, DrawCopiesTheViewImageIntoTheWindow)
{
    TestChart chart;
    ASSERT_TRUE(chart.Open(nullptr));
    // The two rectangles differ by convention: 20 and 10 are the last column and row of the image,
    // while Draw gets 21 and 11, the window's size. Blue is not in the palette, so the corner
    // pixel would stay blue if the copy were one short.
    ASSERT_TRUE(chart.CreateImage({0, 0, 20, 10}));
    QImage window(21, 11, QImage::Format_RGB32);
    window.fill(qRgb(0, 0, 255));
    {
        pf::Dc dc(window);
        EXPECT_TRUE(chart.Draw(dc, {0, 0, 21, 11}));
    }
    EXPECT_EQ(window.pixel(20, 10), qRgb(200, 0, 0));
}

TEST(ChartBase, PixelArithmeticTruncatesTowardZeroAndSaturates)
{
    TestChart chart;
    struct Case {
        const char* name;
        pf::Point origin;
        std::int32_t zoom;
        pf::Point image;
        pf::Point view;
    };
    const std::int32_t max = std::numeric_limits<std::int32_t>::max();
    const std::int32_t min = std::numeric_limits<std::int32_t>::min();
    // View pixels are (image - origin) / zoom. At zoom 4, 7 / 4 gives 1 and -7 / 4 gives -1, where
    // rounding down would give -2. In the last case max - min does not fit in 32 bits, so the
    // result is held at max, and the other axis at min.
    const Case cases[] = {
        {"zoom 1", {100, 50}, 1, {130, 60}, {30, 10}},
        {"zoom 4 rounds toward zero", {0, 0}, 4, {7, -7}, {1, -1}},
        {"before Open (zoom 0) counts as 1", {5, 5}, 0, {6, 4}, {1, -1}},
        {"no overflow far off", {min, max}, 1, {max, min}, {max, min}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        chart.SetOrigin(c.origin, c.zoom);
        EXPECT_EQ(chart.ImageToViewPixel(c.image), c.view);
    }
    chart.SetOrigin({10, 20}, 8);
    EXPECT_EQ(chart.ViewToImagePixel(3, -2), (pf::Point{34, 4}));
    // 4000 * 32768 is 131072000, which still fits, but adding it to an origin 5 short of the limit
    // would overflow; the result stops at the limit instead.
    chart.SetOrigin({max - 5, min + 5}, 32768);
    EXPECT_EQ(chart.ViewToImagePixel(4000, -4000), (pf::Point{max, min}));
}

TEST(ChartBase, FrameModesAndConstructionState)
{
    EXPECT_EQ(CHART_MODE_GRID, 0);
    EXPECT_EQ(CHART_MODE_FRAME, 1);
    TestChart chart;
    EXPECT_EQ(chart.Zoom(), 0);
    EXPECT_TRUE(chart.Origin().IsUndefined());
    EXPECT_TRUE(chart.Corner(CORNER_SE).position.IsUndefined());
    EXPECT_EQ(chart.Skew(), 0.0);
    EXPECT_EQ(chart.Record(), nullptr);
    EXPECT_TRUE(chart.Image().IsNull());
    chart.SetFrameMode(CHART_MODE_FRAME);
    EXPECT_EQ(chart.FrameMode(), CHART_MODE_FRAME);
}

namespace {

class TestPolyconic : public CPolyconicChartBase {
public:
    bool Open(CInstalledChart*) override { return true; }
    std::unique_ptr<CChartBase> Clone() const override { return nullptr; }
    void RemoveChartFiles() override {}
    bool CreateImage(const pf::Rect&) override { return true; }
    bool UpdateImage(const pf::Rect&, bool) override { return true; }
    bool RebuildImage(const pf::Rect&) override { return true; }
    bool Draw(pf::Dc&, const pf::Rect&) override { return true; }
    bool ScrollNorth(const pf::Rect&, std::int32_t&) override { return true; }
    bool ScrollEast(const pf::Rect&, std::int32_t&) override { return true; }
    bool ScrollSouth(const pf::Rect&, std::int32_t&) override { return true; }
    bool ScrollWest(const pf::Rect&, std::int32_t&) override { return true; }
    // The meridian is west-positive like the chart's longitudes, so 87.5 here matches lon_0=-87.5
    // for PROJ.
    void Set(std::uint32_t scale, double centralMeridian)
    {
        m_scale = scale;
        m_centralMeridian = centralMeridian;
        SetupDatum("NAD83");
    }
    void SetSemiMajor(double a) { m_semiMajor = a; }
};

} // namespace

TEST(ChartBases, ProjectTheirOwnEllipsoidFieldsAsPROJDoes)
{
    // Mercator at the chart's scale (the datum named is ignored: WGS-84).
    TestChart merc;
    ASSERT_TRUE(merc.Open(nullptr));
    const Metres m = Proj("+proj=longlat +ellps=WGS84 +to +proj=merc +ellps=WGS84 +units=m", 29.15, 89.25);
    const projection::Projected pm = merc.GeoToMercator({29.15, 89.25});
    // PROJ answers in ground metres and counts x eastward; the chart works in centimetres at its
    // own scale, with x growing to the west. Hence the changed sign and the factor 100 / 80000,
    // which also turns the tolerance of 1 mm on the ground into chart units.
    EXPECT_NEAR(pm.x, -m.x * 100 / 80000, 1e-3 * 100 / 80000);
    EXPECT_NEAR(pm.y, m.y * 100 / 80000, 1e-3 * 100 / 80000);
    const LatLon back = merc.MercatorToGeo(pm.x, pm.y);
    EXPECT_NEAR(back.latitude, 29.15, 1e-9);
    EXPECT_NEAR(back.longitude, 89.25, 1e-9);

    // Polyconic on WGS-84 at 1:60000 about 87.5 W (PROJ's lon_0 is east-positive).
    TestPolyconic poly;
    poly.Set(60000, 87.5);
    const Metres p = Proj("+proj=longlat +ellps=WGS84 +to +proj=poly +ellps=WGS84 +lat_0=0 +lon_0=-87.5 +units=m",
                          41.9, 87.2);
    const projection::Projected pp = poly.GeoToPolyconic({41.9, 87.2});
    EXPECT_NEAR(pp.x, -p.x * 100 / 60000, 1e-3 * 100 / 60000);
    EXPECT_NEAR(pp.y, p.y * 100 / 60000, 1e-3 * 100 / 60000);
    // The two inverses take opposite signs of x, yet both return the longitude west-positive, so
    // one loop checks both for 87.2.
    const LatLon east = poly.PolyconicToGeoEastPositive(-pp.x, pp.y);
    const LatLon west = poly.PolyconicToGeo(pp.x, pp.y);
    for (const LatLon& g : {east, west}) {
        EXPECT_NEAR(g.latitude, 41.9, 1e-8);
        EXPECT_NEAR(g.longitude, 87.2, 1e-8);
    }

    // A radius set after the set-up (the Maptech charts' Clarke radius in ground
    // centimetres) is the one projected with.
    poly.SetSemiMajor(637820640.0);
    // 637820640 cm is 6378206.4 m. The scale went with the radius that was replaced, so results
    // are now ground centimetres with no division by 60000, and 0.1 is again 1 mm. Only the radius
    // changes: the flattening stays that of WGS-84, hence rf=298.257223563.
    const Metres c = Proj("+proj=longlat +a=6378206.4 +rf=298.257223563 +to +proj=poly +a=6378206.4 "
                          "+rf=298.257223563 +lat_0=0 +lon_0=-87.5 +units=m",
                          41.9, 87.2);
    const projection::Projected pc = poly.GeoToPolyconic({41.9, 87.2});
    EXPECT_NEAR(pc.x, -c.x * 100, 0.1);
    EXPECT_NEAR(pc.y, c.y * 100, 0.1);
}

namespace {

// Records what the margins ask of the grid drawing.
class MarginChart : public TestChart {
public:
    struct Call {
        std::string what;
        std::int32_t l, t, r, b;
        std::string flags; // L T R B S for the labels asked
        friend bool operator==(const Call&, const Call&) = default;
    };
    void SetImageCorners(pf::Point nw, pf::Point se)
    {
        m_corners[CORNER_NW].pixel = nw;
        m_corners[CORNER_SE].pixel = se;
    }
    void DrawGrid(std::int32_t colour, std::int32_t l, std::int32_t t, std::int32_t r, std::int32_t b) override
    {
        calls.push_back({pf::Format("grid %d", colour), l, t, r, b, ""});
    }
    void DrawGridLabels(std::int32_t l, std::int32_t t, std::int32_t r, std::int32_t b, bool left, bool top,
                        bool right, bool bottom, bool skip) override
    {
        // Fixed places with a dash for what was not asked: LTR-S is every label but the bottom
        // one, with skip set.
        std::string f;
        f += left ? "L" : "-";
        f += top ? "T" : "-";
        f += right ? "R" : "-";
        f += bottom ? "B" : "-";
        f += skip ? "S" : "-";
        calls.push_back({"labels", l, t, r, b, f});
    }
    std::vector<Call> calls;
};

} // namespace

TEST(MercatorChartBase, MarginsEndNextToTheImageWhereTheConversionsPlaceIt)
{
    using Call = MarginChart::Call;
    // The limits follow from (image - origin) / zoom. With origin -10, image row 0 shows at row
    // 10, so the margin is 0 to 9; at zoom 2 it shows at 5, leaving 0 to 4. With origin (450, 350)
    // the image's last column and row, 500 and 400, both show at 50, so the margins start at 51.
    // Labels leave out the side that touches the image, and a view without any image gets all
    // four.
    struct Case {
        const char* name;
        pf::Point origin;
        std::int32_t zoom;
        std::vector<Call> calls;
    };
    // The image spans pixels (0, 0) to (500, 400); the view is 100 x 100 (edges inclusive).
    const Case cases[] = {
        {"10 pixels above and left of the NW corner: rows and columns 0 to 9",
         {-10, -10},
         1,
         {{"grid 0", 0, 0, 99, 9, ""}, {"grid 0", 0, 0, 9, 99, ""}, {"labels", 0, 0, 99, 9, "LTR-S"},
          {"labels", 0, 0, 9, 99, "LT-BS"}}},
        {"the same at zoom 2: image row 0 shows at view row 5", {-10, -10}, 2,
         {{"grid 0", 0, 0, 99, 4, ""}, {"grid 0", 0, 0, 4, 99, ""}, {"labels", 0, 0, 99, 4, "LTR-S"},
          {"labels", 0, 0, 4, 99, "LT-BS"}}},
        {"below and right of the SE corner", {450, 350}, 1,
         {{"grid 0", 0, 51, 99, 99, ""}, {"grid 0", 51, 0, 99, 99, ""}, {"labels", 0, 51, 99, 99, "L-RBS"},
          {"labels", 51, 0, 99, 99, "-TRBS"}}},
        {"wholly inside the image", {100, 100}, 1, {}},
        {"the image wholly above: the margin covers the view", {0, 1000}, 1,
         {{"grid 0", 0, 0, 99, 99, ""}, {"labels", 0, 0, 99, 99, "LTRBS"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MarginChart chart;
        ASSERT_TRUE(chart.Open(nullptr));
        chart.SetImageCorners({0, 0}, {500, 400});
        chart.SetOrigin(c.origin, c.zoom);
        // The origin goes in twice, as arguments here and through SetOrigin for the pixel
        // conversions; both must name the same point.
        chart.FillMargins(c.origin.x, c.origin.y, {0, 0, 99, 99});
        EXPECT_EQ(chart.calls, c.calls);
    }
}
