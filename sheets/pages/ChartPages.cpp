/*
 * Fills the read-only chart pages from the selected chart and its record. A change of chart, the
 * dialog's start and showing or hiding the page all lead to UpdateFromChart, where each page first
 * asks ShownChart for something to read. Names and editions are reached in two steps: the record's
 * class and projection decide which chart class to expect, and a dynamic_cast confirms it before
 * any accessor is called. Scales and datums come straight from the chart, corners from the record.
 */
#include "charts/core/ChartBase.h"
#include "charts/manager/InstalledChartMaptech.h"
#include "charts/manager/InstalledChartNOAARaster.h"
#include "charts/maptech/MaptechMercatorRasterChartBase.h"
#include "charts/maptech/MaptechPolyconicChart.h"
#include "charts/noaa/NOAAMercatorRasterChartBase.h"
#include "charts/noaa/NOAAPolyconicRasterChart.h"
#include "model/core/LatLon.h"
#include "platform/core/Text.h"
#include "sheets/pages/ChartEdition.h"
#include "sheets/pages/ChartGeneral.h"
#include "sheets/pages/ChartNLC.h"
#include "sheets/pages/ChartTechnical.h"

#include <algorithm>
#include <cctype>
#include <string_view>

namespace {

constexpr int kIdName = 1117;
constexpr int kIdNumber = 1118;
constexpr int kIdChartScale = 1962;
constexpr int kIdCurrentScale = 1963;
constexpr int kIdSourceEdition = 1121;
constexpr int kIdEditionDate = 1122;
constexpr int kIdRasterEdition = 1123;
constexpr int kIdSoundingDatum = 1553;
constexpr int kIdGeodeticDatum = 1554;
constexpr int kIdDepthUnits = 1119;
constexpr int kIdProjection = 1120;

// Latitude and longitude fields of the corners NW, NE, SE, SW.
constexpr int kCornerIds[4][2] = {{1124, 1125}, {1128, 1129}, {1130, 1131}, {1126, 1127}};

// The sizes are compared first because this form of std::equal has no end for the second range.
// Only the chart's text is folded to upper case, so kPolyconic must stay in capitals. "Polyconic"
// matches; the same word with a trailing space does not.
bool IsPolyconicText(std::string_view projection)
{
    constexpr std::string_view kPolyconic = "POLYCONIC";
    return projection.size() == kPolyconic.size() &&
           std::equal(projection.begin(), projection.end(), kPolyconic.begin(), [](char a, char b) {
               // toupper is undefined for negative values other than EOF, which a plain char can
               // hold, hence the cast.
               return std::toupper(static_cast<unsigned char>(a)) == b;
           });
}

// The chart as the NOAA class its record names, or null (another record, or an object of
// another class beside it).
template <class Fn>
bool WithNOAAChart(const CChartBase& chart, Fn&& fn)
{
    // A chart without a record leaves here too, since dynamic_cast of a null pointer gives null.
    const auto* record = dynamic_cast<const CInstalledChartNOAARaster*>(chart.Record());
    if (!record)
        return false;
    // The two chart classes reach fn as different types, so callers pass a generic lambda. A
    // polyconic record beside an object that is not polyconic returns false without trying the
    // Mercator class.
    if (IsPolyconicText(record->m_projection)) {
        if (const auto* poly = dynamic_cast<const CNOAAPolyconicRasterChart*>(&chart)) {
            fn(*poly);
            return true;
        }
        return false;
    }
    if (const auto* mercator = dynamic_cast<const CNOAAMercatorRasterChartBase*>(&chart)) {
        fn(*mercator);
        return true;
    }
    return false;
}

std::string ScaleText(std::uint64_t denominator)
{
    // The cast matches the argument to %llu, as std::uint64_t is a different type on some
    // platforms.
    return pf::Format("1:%llu", static_cast<unsigned long long>(denominator));
}

} // namespace

namespace ChartPageText {

NameAndNumber NameAndNumberOf(const CChartBase& chart)
{
    NameAndNumber result;
    // Addresses are stored, not copies, so the result must be used while the chart and its strings
    // still exist.
    const auto take = [&](const auto& c) {
        result.title = &c.Title();
        result.number = &c.Number();
    };
    if (WithNOAAChart(chart, take))
        return result;
    const auto* maptech = dynamic_cast<const CInstalledChartMaptech*>(chart.Record());
    if (!maptech)
        return result;
    switch (maptech->m_projectionCode) {
    case 0:
    case 1:
    case 3:
        if (const auto* c = dynamic_cast<const CMaptechMercatorRasterChartBase*>(&chart))
            take(*c);
        break;
    case 2:
    case 4:
        if (const auto* c = dynamic_cast<const CMaptechPolyconicChart*>(&chart))
            take(*c);
        break;
    default: break;
    }
    return result;
}

Editions EditionsOf(const CChartBase& chart)
{
    Editions result;
    // Without a match the lambda does not run and all three pointers stay null.
    WithNOAAChart(chart, [&](const auto& c) {
        result.source = &c.SourceEdition();
        result.date = &c.EditionDate();
        result.raster = &c.RasterEdition();
    });
    return result;
}

std::string ChartScaleText(const CChartBase& chart)
{
    return ScaleText(chart.Scale());
}

// A negative zoom is raised to 0 before it is widened, since as an unsigned number it would become
// huge. Zoom 2 on a 1:40000 chart gives "1:80000".
std::string CurrentScaleText(const CChartBase& chart)
{
    // 1:10000000 at zoom 512 is beyond 32 bits.
    const std::uint64_t zoom = std::uint64_t(std::max<std::int32_t>(chart.Zoom(), 0));
    return ScaleText(zoom * chart.Scale());
}

} // namespace ChartPageText

void CChartPage::SetChart(CChartBase* chart)
{
    // Compared before the base class receives the new chart; afterwards the old one could no
    // longer be told apart.
    const bool changed = chart != Chart();
    CNavPropertyPage::SetChart(chart);
    if (changed)
        UpdateFromChart();
}

bool CChartPage::OnInitDialog()
{
    UpdateFromChart();
    return true;
}

void CChartPage::OnShowWindow(bool shown)
{
    CNavPropertyPage::OnShowWindow(shown);
    UpdateFromChart();
}

CChartBase* CChartPage::ShownChart() const
{
    return HasWindow() ? Chart() : nullptr;
}

void CChartGeneral::UpdateFromChart()
{
    const CChartBase* chart = ShownChart();
    if (!chart)
        return;
    // The scales need no record and are set for any chart; name and number follow only if the
    // class check found them.
    SetItemText(kIdChartScale, ChartPageText::ChartScaleText(*chart));
    SetItemText(kIdCurrentScale, ChartPageText::CurrentScaleText(*chart));
    const ChartPageText::NameAndNumber names = ChartPageText::NameAndNumberOf(*chart);
    if (names.title && names.number) {
        SetItemText(kIdName, *names.title);
        SetItemText(kIdNumber, *names.number);
    }
}

void CChartEdition::UpdateFromChart()
{
    const CChartBase* chart = ShownChart();
    if (!chart)
        return;
    const ChartPageText::Editions editions = ChartPageText::EditionsOf(*chart);
    // One pointer stands for all three, because EditionsOf sets them together or not at all.
    if (!editions.source)
        return;
    SetItemText(kIdSourceEdition, *editions.source);
    SetItemText(kIdEditionDate, *editions.date);
    SetItemText(kIdRasterEdition, *editions.raster);
}

void CChartNLC::UpdateFromChart()
{
    const CChartBase* chart = ShownChart();
    if (!chart || !chart->Record())
        return;
    const CInstalledChart& record = *chart->Record();
    const auto* noaa = dynamic_cast<const CInstalledChartNOAARaster*>(&record);
    // A positive skew puts "N/A" in all eight fields. Records of other classes skip this test and
    // show their corners.
    if (noaa && noaa->m_skew > 0) {
        for (const auto& corner : kCornerIds)
            for (int id : corner)
                SetItemText(id, "N/A");
        return;
    }
    // The order must match kCornerIds, whose ids do not simply ascend: index 1 is NE with 1128 and
    // 1129, index 3 is SW with 1126 and 1127.
    const LatLon* corners[4] = {&record.m_cornerNW, &record.m_cornerNE, &record.m_cornerSE, &record.m_cornerSW};
    for (int i = 0; i < 4; ++i) {
        SetItemText(kCornerIds[i][0], corners[i]->FormatLatitude());
        SetItemText(kCornerIds[i][1], corners[i]->FormatLongitude());
    }
}

void CChartTechnical::UpdateFromChart()
{
    const CChartBase* chart = ShownChart();
    if (!chart)
        return;
    SetItemText(kIdSoundingDatum, chart->SoundingDatum());
    SetItemText(kIdGeodeticDatum, chart->GeodeticDatum());
    // Each record class has its own depth unit and projection members, so the class must be known
    // before they are read. A chart with no record, or one of another class, gets "NA".
    if (const auto* noaa = dynamic_cast<const CInstalledChartNOAARaster*>(chart->Record())) {
        SetItemText(kIdDepthUnits, noaa->m_depthUnits);
        SetItemText(kIdProjection, noaa->m_projection);
    } else if (const auto* maptech = dynamic_cast<const CInstalledChartMaptech*>(chart->Record())) {
        SetItemText(kIdDepthUnits, maptech->m_depthUnits);
        SetItemText(kIdProjection, maptech->m_projection);
    } else {
        SetItemText(kIdDepthUnits, "NA");
        SetItemText(kIdProjection, "NA");
    }
}
