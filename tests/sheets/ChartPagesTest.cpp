// The chart pages inside the floating frame's sheet: the real NOAA charts of the shared
// fixtures against what their headers say (read by a few lines of Python) and their
// corners against gdaltransform, synthetic KAP and Maptech charts, the scale texts up to
// beyond 32 bits, a record that names another class than the chart object, and the
// refreshes (shown, hidden, pointed at another chart, the sheet's hints).
#include "charts/manager/ChartManager.h"
#include "charts/manager/InstalledChartEmpty.h"
#include "charts/manager/InstalledChartMaptech.h"
#include "charts/manager/InstalledChartNOAARaster.h"
#include "sheets/pages/ChartGeneral.h"
#include "charts/noaa/NOAAChartFactory.h"
#include "charts/noaa/NOAAMercatorRasterChartBase.h"
#include "model/core/UpdateHints.h"
#include "platform/core/Text.h"
#include "tests/charts/support/KapWriter.h"
#include "tests/charts/noaa/NOAAChartFixtures.h"
#include "tests/charts/support/MaptechWriter.h"
#include "tests/sheets/ObjectPagesSupport.h"
#include "tests/support/Subprocess.h"
#include "tests/support/TestEnv.h"

#include <QApplication>
#include <QLabel>

#include <cmath>
#include <map>
#include <sstream>

using namespace helmora::test;
namespace fs = std::filesystem;

namespace {

// Reads the header fields the pages show, as "KEY<tab>value" lines.
constexpr const char* kHeaderOracle = R"PY(
import re, sys
data = open(sys.argv[1], 'rb').read()
text = data[:data.find(b'\x1a')].decode('latin-1')
records = []
for line in text.replace('\r', '').split('\n'):
    if line.startswith(' ') and records:
        records[-1] += ',' + line.strip()
    elif '/' in line:
        records.append(line)
want = {('BSB', 'NA'), ('KNP', 'SC'), ('CED', 'SE'), ('CED', 'RE'), ('CED', 'ED'),
        ('KNP', 'UN'), ('KNP', 'PR'), ('KNP', 'GD'), ('KNP', 'SD')}
for r in records:
    tag, _, body = r.partition('/')
    for key, value in re.findall(r'([A-Z0-9]{2})=(.*?)(?=,[A-Z0-9]{2}=|$)', body):
        if (tag, key) in want:
            print(key + '\t' + value.strip())
)PY";

std::map<std::string, std::string> HeaderFields(const fs::path& kap)
{
    const ProcessResult r = RunProcess({Python(), "-c", kHeaderOracle, kap.string()});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    std::map<std::string, std::string> fields;
    std::istringstream in(r.out);
    for (std::string line; std::getline(in, line);) {
        const auto tab = line.find('\t');
        if (tab != std::string::npos)
            fields.emplace(line.substr(0, tab), line.substr(tab + 1));
    }
    return fields;
}

// Where gdaltransform puts a raster pixel, as (latitude, east longitude).
std::pair<double, double> GdalCorner(const fs::path& kap, double x, double y)
{
    ProcessOptions options;
    options.input = pf::Format("%.1f %.1f\n", x, y);
    const ProcessResult r = RunProcess({"gdaltransform", "-t_srs", "EPSG:4326", kap.string()}, options);
    EXPECT_EQ(r.exitCode, 0) << r.err;
    double lon = 0, lat = 0;
    std::istringstream(r.out) >> lon >> lat;
    return {lat, lon};
}

// A chart object whose scale and zoom the test chooses.
class ScaledChart : public SheetTestChart {
public:
    using SheetTestChart::SheetTestChart;
    void SetScaleAndZoom(std::uint32_t scale, std::int32_t zoom)
    {
        m_scale = scale;
        m_zoom = zoom;
    }
};

} // namespace

class ChartPages : public ObjectPagesFixture {
protected:
    void TearDown() override
    {
        // The sheet lets its chart go before the charts do.
        frame->ShowProperties(nullptr, nullptr, false);
        charts.clear();
        records.clear();
        ObjectPagesFixture::TearDown();
    }

    // The chart shown in the frame, every page of its set shown once (so each has its
    // window), the first page active again.
    void ShowChart(CChartBase* chart)
    {
        frame->ShowProperties(nullptr, chart, true);
        frame->show();
        Settle();
        for (int i = Sheet().GetPageCount() - 1; i >= 0; --i) {
            Sheet().SetActivePageByIndex(i);
            Settle();
        }
    }
    std::string Text(SheetPage page, int id) { return Sheet().Page(page).GetItemText(id); }

    CChartBase* Open(std::unique_ptr<CInstalledChart> record, std::int32_t mode = CHART_MODE_GRID)
    {
        records.push_back(std::move(record));
        std::unique_ptr<CChartBase> chart = manager.CreateChartObject(records.back().get(), mode);
        if (!chart)
            return nullptr;
        charts.push_back(std::move(chart));
        return charts.back().get();
    }
    CChartBase* OpenNOAA(const fs::path& dir, const std::string& file)
    {
        std::unique_ptr<CInstalledChartNOAARaster> record = InstallNOAAChartFile(dir, dir, file, true, nullptr);
        if (!record)
            return nullptr;
        return Open(std::move(record));
    }
    // A synthetic Maptech chart installed in place by the chart manager, opened framed.
    CChartBase* OpenMaptech(const std::string& name, std::int16_t projectionCode)
    {
        MaptechHeaderSpec spec;
        spec.projectionCode = projectionCode;
        spec.number = name;
        spec.title = "MAPTECH " + name;
        const MaptechTestChart made = MakeMaptechTestChart(TestDir() / name, name, spec, 3);
        CInstalledChartMaptech* record =
            manager.InstallMaptechChart(made.files.headerPath.parent_path().string() + "/", (TestDir() / name).string(),
                                        made.files.headerPath.filename().string(), true, false);
        if (!record)
            return nullptr;
        std::unique_ptr<CChartBase> chart = manager.CreateChartObject(record, CHART_MODE_FRAME);
        if (!chart)
            return nullptr;
        charts.push_back(std::move(chart));
        return charts.back().get();
    }
    ScaledChart* Scaled(std::unique_ptr<CInstalledChart> record, std::uint32_t scale, std::int32_t zoom)
    {
        records.push_back(std::move(record));
        auto chart = std::make_unique<ScaledChart>(records.back().get());
        chart->SetScaleAndZoom(scale, zoom);
        ScaledChart* raw = chart.get();
        charts.push_back(std::move(chart));
        return raw;
    }

    CChartManager manager;
    std::vector<std::unique_ptr<CInstalledChart>> records;
    std::vector<std::unique_ptr<CChartBase>> charts;
};

TEST_F(ChartPages, RealNOAAChartsShowWhatTheirHeadersSay)
{
    HELMORA_REQUIRE_FIXTURES(fixtures);
    const std::pair<fs::path, const char*> files[] = {
        {fixtures / "charts/noaa", "11361_2.KAP"},  {fixtures / "charts/noaa", "11361_3.KAP"},
        {fixtures / "charts/noaa", "12205_7.KAP"},  {fixtures / "charts/noaa", "12205_11.KAP"},
        {fixtures / "charts/noaa", "11370_3.KAP"},  {fixtures / "charts/noaa", "14926_31.KAP"},
        {fixtures / "charts/noaa", "SanDiego_2.KAP"}, {fixtures / "charts/linz", "NZ61401.KAP"},
    };
    for (const auto& [dir, file] : files) {
        SCOPED_TRACE(file);
        CChartBase* chart = OpenNOAA(dir, file);
        ASSERT_TRUE(chart);
        const bool polyconic = std::string(file) == "14926_31.KAP";
        if (polyconic) {
            EXPECT_EQ(chart->GetRuntimeClass().Name(), std::string("CNOAAPolyconicRasterChart"));
        } else {
            EXPECT_TRUE(dynamic_cast<CNOAAMercatorRasterChartBase*>(chart));
        }
        const std::map<std::string, std::string> header = HeaderFields(dir / file);
        ASSERT_EQ(header.size(), 9u);
        ShowChart(chart);
        ASSERT_EQ(ShownPages(), (std::vector<SheetPage>{SheetPage::ChartGeneral, SheetPage::ChartNLC,
                                                        SheetPage::ChartEdition, SheetPage::ChartTechnical}));
        EXPECT_EQ(Text(SheetPage::ChartGeneral, 1117), header.at("NA"));
        EXPECT_EQ(Text(SheetPage::ChartGeneral, 1118), fs::path(file).stem().string());
        EXPECT_EQ(Text(SheetPage::ChartGeneral, 1962), "1:" + header.at("SC"));
        EXPECT_EQ(Text(SheetPage::ChartEdition, 1121), header.at("SE"));
        EXPECT_EQ(Text(SheetPage::ChartEdition, 1122), header.at("ED"));
        EXPECT_EQ(Text(SheetPage::ChartEdition, 1123), header.at("RE"));
        EXPECT_EQ(Text(SheetPage::ChartTechnical, 1553), header.at("SD"));
        EXPECT_EQ(Text(SheetPage::ChartTechnical, 1554), header.at("GD"));
        EXPECT_EQ(Text(SheetPage::ChartTechnical, 1119), header.at("UN"));
        EXPECT_EQ(Text(SheetPage::ChartTechnical, 1120), header.at("PR"));
    }
    EXPECT_EQ(boxes.Count(), 0u);
}

TEST_F(ChartPages, BoundariesOfRealChartsAgainstGdal)
{
    HELMORA_REQUIRE_FIXTURES(fixtures);
    const fs::path dir = fixtures / "charts/noaa";

    // Skewed (SK=26.3): no corners.
    CChartBase* skewed = OpenNOAA(dir, "12205_7.KAP");
    ASSERT_TRUE(skewed);
    ShowChart(skewed);
    for (int id = 1124; id <= 1131; ++id)
        EXPECT_EQ(Text(SheetPage::ChartNLC, id), "N/A") << id;

    // North-up: the four raster corners where GDAL puts them, each in its own fields.
    CChartBase* northUp = OpenNOAA(dir, "11361_2.KAP");
    ASSERT_TRUE(northUp);
    ShowChart(northUp);
    const auto* record = dynamic_cast<const CInstalledChartNOAARaster*>(northUp->Record());
    ASSERT_TRUE(record);
    struct Corner {
        const char* name;
        int latId, lonId;
        pf::Point pixel;  // the raster pixel of the corner
    };
    const Corner corners[] = {{"NW", 1124, 1125, record->m_calNW.pixel},
                              {"NE", 1128, 1129, record->m_calNE.pixel},
                              {"SE", 1130, 1131, record->m_calSE.pixel},
                              {"SW", 1126, 1127, record->m_calSW.pixel}};
    // Three pixels' worth of ground: DX=DY=4 m.
    const double toleranceKm = 3 * 4.0 / 1000.0;
    for (const Corner& c : corners) {
        SCOPED_TRACE(c.name);
        LatLon shown;
        ASSERT_TRUE(shown.ParseLatitude(Text(SheetPage::ChartNLC, c.latId)));
        ASSERT_TRUE(shown.ParseLongitude(Text(SheetPage::ChartNLC, c.lonId)));
        const auto [lat, lonEast] = GdalCorner(dir / "11361_2.KAP", c.pixel.x, c.pixel.y);
        const LatLon gdal{lat, -lonEast};
        const double northKm = (shown.latitude - gdal.latitude) * 111.2;
        const double eastKm = (shown.longitude - gdal.longitude) * 111.2 * std::cos(lat * M_PI / 180.0);
        EXPECT_LT(std::hypot(northKm, eastKm), toleranceKm)
            << Text(SheetPage::ChartNLC, c.latId) << " " << Text(SheetPage::ChartNLC, c.lonId) << " gdal " << lat
            << " " << lonEast;
    }
}

TEST_F(ChartPages, ASyntheticChartOfNegativeSkewShowsItsCorners)
{
    // A chart turned by -12 degrees, its REF points from PROJ.
    PlaneChart turned;
    turned.skewDeg = -12.0;
    turned.width = 400;
    turned.height = 300;
    const fs::path dir = TestDir() / "kap";
    fs::create_directories(dir);
    WriteKap(dir / "SKEWNEG.KAP", PlaneSpec(turned));
    std::unique_ptr<CInstalledChartNOAARaster> record = InstallNOAAChartFile(dir, dir, "SKEWNEG.KAP", true, nullptr);
    ASSERT_TRUE(record);
    ASSERT_NEAR(record->m_skew, -12.0, 0.01);
    const LatLon nw = record->m_cornerNW, se = record->m_cornerSE;
    ShowChart(Scaled(std::move(record), 40000, 1));
    EXPECT_EQ(Text(SheetPage::ChartNLC, 1124), nw.FormatLatitude());
    EXPECT_EQ(Text(SheetPage::ChartNLC, 1125), nw.FormatLongitude());
    EXPECT_EQ(Text(SheetPage::ChartNLC, 1130), se.FormatLatitude());
    EXPECT_EQ(Text(SheetPage::ChartNLC, 1131), se.FormatLongitude());
    EXPECT_NE(Text(SheetPage::ChartNLC, 1124), "N/A");

    // Corners as the position texts write them, an undefined one included.
    auto plain = std::make_unique<CInstalledChartNOAARaster>();
    plain->m_cornerNW = {36.5, 122.5};
    plain->m_cornerNE = {36.5, -10.25};
    plain->m_cornerSE = {-5.0, -10.25};
    ShowChart(Scaled(std::move(plain), 40000, 1));
    EXPECT_EQ(Text(SheetPage::ChartNLC, 1124), "36 30.000 N");
    EXPECT_EQ(Text(SheetPage::ChartNLC, 1125), "122 30.000 W");
    EXPECT_EQ(Text(SheetPage::ChartNLC, 1129), "010 15.000 E");
    EXPECT_EQ(Text(SheetPage::ChartNLC, 1130), "05 00.000 S");
    EXPECT_EQ(Text(SheetPage::ChartNLC, 1126), LatLon().FormatLatitude());
}

TEST_F(ChartPages, ScalesInSixtyFourBitsAndTheViewHint)
{
    struct Case {
        std::uint32_t scale;
        std::int32_t zoom;
        const char* chartScale;
        const char* currentScale;
    };
    const Case cases[] = {
        {40000, 2, "1:40000", "1:80000"},
        {10000000, 512, "1:10000000", "1:5120000000"},
        {4294967295u, 2, "1:4294967295", "1:8589934590"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.currentScale);
        ShowChart(Scaled(std::make_unique<CInstalledChartNOAARaster>(), c.scale, c.zoom));
        EXPECT_EQ(Text(SheetPage::ChartGeneral, 1962), c.chartScale);
        EXPECT_EQ(Text(SheetPage::ChartGeneral, 1963), c.currentScale);
    }

    // Zoomed to 4: the chart view's hint refreshes the General page.
    ScaledChart* chart = Scaled(std::make_unique<CInstalledChartNOAARaster>(), 40000, 2);
    ShowChart(chart);
    chart->SetScaleAndZoom(40000, 4);
    EXPECT_EQ(Text(SheetPage::ChartGeneral, 1963), "1:80000");
    BroadcastUpdateHint(nullptr, HINT_CHART_VIEW_CHANGED, chart);
    EXPECT_EQ(Text(SheetPage::ChartGeneral, 1963), "1:160000");
    // The record's and the bounds' hints refresh it too.
    chart->SetScaleAndZoom(40000, 8);
    BroadcastUpdateHint(nullptr, HINT_CHART_BOUNDS_CHANGED, chart);
    EXPECT_EQ(Text(SheetPage::ChartGeneral, 1963), "1:320000");
    chart->SetScaleAndZoom(40000, 16);
    BroadcastUpdateHint(nullptr, HINT_CHART_RECORD_CHANGED, chart);
    EXPECT_EQ(Text(SheetPage::ChartGeneral, 1963), "1:640000");
}

TEST_F(ChartPages, MaptechChartsByProjectionCode)
{
    struct Case {
        const char* name;
        std::int16_t code;
        const char* className;
        const char* projection;
    };
    const Case cases[] = {
        {"MERC0000", 0, "CMaptechMercatorRasterFrameChart", "Polyconic calib as Mercator"},
        {"POLY0002", 2, "CMaptechPolyconicChart", "POLYCONIC"},
        {"UTMP0004", 4, "CMaptechPolyconicChart", "UTM calibrated as Polyconic"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CChartBase* chart = OpenMaptech(c.name, c.code);
        ASSERT_TRUE(chart) << boxes.Last().text;
        EXPECT_EQ(chart->GetRuntimeClass().Name(), std::string(c.className));
        ShowChart(chart);
        ASSERT_EQ(ShownPages(),
                  (std::vector<SheetPage>{SheetPage::ChartGeneral, SheetPage::ChartNLC, SheetPage::ChartTechnical}));
        EXPECT_EQ(Text(SheetPage::ChartGeneral, 1117), std::string("MAPTECH ") + c.name);
        EXPECT_EQ(Text(SheetPage::ChartGeneral, 1118), c.name);
        EXPECT_EQ(Text(SheetPage::ChartGeneral, 1962), "1:40000");
        EXPECT_EQ(Text(SheetPage::ChartTechnical, 1553), "Unavailable");
        EXPECT_EQ(Text(SheetPage::ChartTechnical, 1120), c.projection);
        const CInstalledChart& record = *chart->Record();
        EXPECT_FALSE(record.m_cornerNW.IsUndefined());
        EXPECT_EQ(Text(SheetPage::ChartNLC, 1124), record.m_cornerNW.FormatLatitude());
        EXPECT_EQ(Text(SheetPage::ChartNLC, 1125), record.m_cornerNW.FormatLongitude());
        EXPECT_EQ(Text(SheetPage::ChartNLC, 1130), record.m_cornerSE.FormatLatitude());
        EXPECT_EQ(Text(SheetPage::ChartNLC, 1131), record.m_cornerSE.FormatLongitude());
        frame->ShowProperties(nullptr, nullptr, true);
    }

    // A record of another projection code: name and number stay as the fresh page has them.
    CChartBase* odd = OpenMaptech("ODD00001", 1);
    ASSERT_TRUE(odd);
    auto* oddRecord = static_cast<CInstalledChartMaptech*>(odd->Record());
    oddRecord->m_projectionCode = 7;
    ShowChart(odd);
    EXPECT_EQ(Text(SheetPage::ChartGeneral, 1117), "");
    EXPECT_EQ(Text(SheetPage::ChartGeneral, 1118), "");
    EXPECT_EQ(Text(SheetPage::ChartGeneral, 1962), "1:40000");
    EXPECT_EQ(Text(SheetPage::ChartTechnical, 1120), oddRecord->m_projection);
    EXPECT_EQ(boxes.Count(), 0u) << boxes.Last().text;
}

TEST_F(ChartPages, ARecordNamingAnotherClassThanTheChartLeavesTheFields)
{
    // A NOAA Mercator chart whose record says POLYCONIC; a Maptech Mercator chart whose
    // record says code 2. The pages keep what they showed and read nothing of the object.
    const fs::path dir = TestDir() / "kap";
    fs::create_directories(dir);
    WriteKap(dir / "MERC.KAP", MercatorSpec(300, 200, 4, 4, 11));
    CChartBase* noaa = OpenNOAA(dir, "MERC.KAP");
    ASSERT_TRUE(noaa);
    ASSERT_EQ(noaa->GetRuntimeClass().Name(), std::string("CNOAAMercatorRasterGridChart"));
    CChartBase* maptech = OpenMaptech("MERC0001", 1);
    ASSERT_TRUE(maptech);

    ShowChart(noaa);
    ASSERT_EQ(Text(SheetPage::ChartGeneral, 1118), "MERC");
    ASSERT_FALSE(Text(SheetPage::ChartEdition, 1121).empty());
    for (int id : {1117, 1118})
        Sheet().Page(SheetPage::ChartGeneral).SetItemText(id, "before");
    for (int id : {1121, 1122, 1123})
        Sheet().Page(SheetPage::ChartEdition).SetItemText(id, "before");
    static_cast<CInstalledChartNOAARaster*>(noaa->Record())->m_projection = "Polyconic";
    BroadcastUpdateHint(nullptr, HINT_CHART_RECORD_CHANGED, noaa);
    for (int id : {1117, 1118})
        EXPECT_EQ(Text(SheetPage::ChartGeneral, id), "before") << id;
    for (int id : {1121, 1122, 1123})
        EXPECT_EQ(Text(SheetPage::ChartEdition, id), "before") << id;
    EXPECT_EQ(Text(SheetPage::ChartGeneral, 1962), "1:40000");

    ShowChart(maptech);
    ASSERT_EQ(Text(SheetPage::ChartGeneral, 1118), "MERC0001");
    Sheet().Page(SheetPage::ChartGeneral).SetItemText(1118, "before");
    static_cast<CInstalledChartMaptech*>(maptech->Record())->m_projectionCode = 2;
    BroadcastUpdateHint(nullptr, HINT_CHART_RECORD_CHANGED, maptech);
    EXPECT_EQ(Text(SheetPage::ChartGeneral, 1118), "before");
}

TEST_F(ChartPages, RefreshesOnHidingOnRePointingAndNeverWithoutChartOrWindow)
{
    ScaledChart* first = Scaled(std::make_unique<CInstalledChartNOAARaster>(), 40000, 1);
    ShowChart(first);
    ASSERT_EQ(Sheet().GetActivePage(), &Sheet().Page(SheetPage::ChartGeneral));
    // A change the sheet hears nothing of shows after a tab change: hiding refreshes.
    first->SetScaleAndZoom(50000, 1);
    Sheet().SetActivePageByIndex(1);
    Settle();
    EXPECT_EQ(Text(SheetPage::ChartGeneral, 1962), "1:50000");

    // Another NOAA chart shares the set; its pages are re-pointed and refreshed.
    ScaledChart* second = Scaled(std::make_unique<CInstalledChartNOAARaster>(), 25000, 3);
    const int rebuilds = Sheet().RebuildCount();
    frame->ShowProperties(nullptr, second, true);
    Settle();
    EXPECT_EQ(Sheet().RebuildCount(), rebuilds);
    EXPECT_EQ(Text(SheetPage::ChartGeneral, 1963), "1:75000");

    // No chart: a refresh leaves the texts; no window: nothing at all.
    auto& general = static_cast<CChartGeneral&>(Sheet().Page(SheetPage::ChartGeneral));
    general.SetChart(nullptr);
    general.UpdateFromChart();
    EXPECT_EQ(Text(SheetPage::ChartGeneral, 1963), "1:75000");
    CChartGeneral loose;
    loose.SetChart(second);
    loose.UpdateFromChart();
    EXPECT_FALSE(loose.HasWindow());
}

TEST_F(ChartPages, TheGridShowsItsOneText)
{
    auto grid = std::make_unique<CInstalledChartEmpty>();
    ShowChart(Scaled(std::move(grid), 1000000, 1));
    ASSERT_EQ(ShownPages(), std::vector<SheetPage>{SheetPage::ChartGrid});
    const pf::PropertyPage& page = Sheet().Page(SheetPage::ChartGrid);
    ASSERT_TRUE(page.HasWindow());
    EXPECT_EQ(page.Caption(), "General");
    const auto labels = page.Window()->findChildren<QLabel*>();
    ASSERT_EQ(labels.size(), 1);
    EXPECT_EQ(labels.front()->text(), QStringLiteral("Grid\n(No Chart Selected)"));
    EXPECT_TRUE(labels.front()->alignment() & Qt::AlignHCenter);
}
