// The chart factory: the record-to-class table and the construction of the chart.
#include "charts/manager/ChartFactory.h"

#include <memory>
#include <new>
#include <utility>

#include "charts/core/ChartBase.h"
#include "charts/manager/ChartManager.h"
#include "charts/core/EmptyMercatorChart.h"
#include "charts/manager/InstalledChartEmpty.h"
#include "charts/manager/InstalledChartMaptech.h"
#include "charts/manager/InstalledChartNOAARaster.h"
#include "charts/maptech/MaptechMercatorRasterFrameChart.h"
#include "charts/maptech/MaptechMercatorRasterGridChart.h"
#include "charts/maptech/MaptechPolyconicChart.h"
#include "charts/noaa/NOAAChartFactory.h"
#include "model/core/ErrorReport.h"
#include "platform/core/FileSystem.h"

// Both the choice of class and the mode set on the finished chart go through here, so the two
// cannot disagree.
std::int32_t EffectiveFrameMode(const CInstalledChart& record, std::int32_t frameMode)
{
    return record.NeedsFrameView() ? CHART_MODE_FRAME : frameMode;
}

// The casts also accept classes derived from the record types. A NOAA or Maptech record with an
// unknown projection ends as None within its own branch and is not tried as another kind.
ChartClass ChartClassFor(const CInstalledChart& record, std::int32_t frameMode)
{
    const bool framed = EffectiveFrameMode(record, frameMode) == CHART_MODE_FRAME;
    if (const auto* noaa = dynamic_cast<const CInstalledChartNOAARaster*>(&record)) {
        if (pf::EqualsNoCase(noaa->m_projection, "MERCATOR"))
            return framed ? ChartClass::NOAAMercatorFrame : ChartClass::NOAAMercatorGrid;
        // One class serves both modes, so framed plays no part here; the chart learns its mode
        // from SetFrameMode.
        if (pf::EqualsNoCase(noaa->m_projection, "POLYCONIC"))
            return ChartClass::NOAAPolyconic;
        return ChartClass::None;
    }
    if (const auto* maptech = dynamic_cast<const CInstalledChartMaptech*>(&record)) {
        // Code 3 asked for framed gives MaptechMercatorFrame, code 4 gives MaptechPolyconic in
        // either mode, and code 5 gives None.
        switch (maptech->m_projectionCode) {
        case 0:
        case 1:
        case 3: return framed ? ChartClass::MaptechMercatorFrame : ChartClass::MaptechMercatorGrid;
        case 2:
        case 4: return ChartClass::MaptechPolyconic;
        default: return ChartClass::None;
        }
    }
    if (dynamic_cast<const CInstalledChartEmpty*>(&record))
        return ChartClass::EmptyMercator;
    return ChartClass::None;
}

std::string_view ChartClassName(ChartClass cls)
{
    // Without a default label a compiler can warn when a new enumerator has no name; the return
    // below serves values outside the enumeration.
    switch (cls) {
    case ChartClass::None: return "";
    case ChartClass::NOAAMercatorFrame: return "CNOAAMercatorRasterFrameChart";
    case ChartClass::NOAAMercatorGrid: return "CNOAAMercatorRasterGridChart";
    case ChartClass::NOAAPolyconic: return "CNOAAPolyconicRasterChart";
    case ChartClass::MaptechMercatorFrame: return "CMaptechMercatorRasterFrameChart";
    case ChartClass::MaptechMercatorGrid: return "CMaptechMercatorRasterGridChart";
    case ChartClass::MaptechPolyconic: return "CMaptechPolyconicChart";
    case ChartClass::EmptyMercator: return "CEmptyMercatorChart";
    }
    return "";
}

namespace {

// Built on first use, so a maker can be set even while other static objects are still being
// initialised.
ChartObjectMaker& Maker()
{
    static ChartObjectMaker maker;
    return maker;
}

// A new, unopened chart of the class; null for None. Throws std::bad_alloc.
std::unique_ptr<CChartBase> NewChart(ChartClass cls)
{
    // None never reaches the maker, so a replacement cannot supply a chart for a record that the
    // table does not know.
    if (cls != ChartClass::None && Maker())
        if (std::unique_ptr<CChartBase> made = Maker()(cls))
            return made;
    switch (cls) {
    case ChartClass::None: return nullptr;
    case ChartClass::NOAAMercatorFrame:
    case ChartClass::NOAAMercatorGrid:
    case ChartClass::NOAAPolyconic: return NewNOAAChart(cls);
    case ChartClass::MaptechMercatorFrame: return std::make_unique<CMaptechMercatorRasterFrameChart>();
    case ChartClass::MaptechMercatorGrid: return std::make_unique<CMaptechMercatorRasterGridChart>();
    case ChartClass::MaptechPolyconic: return std::make_unique<CMaptechPolyconicChart>();
    case ChartClass::EmptyMercator: return std::make_unique<CEmptyMercatorChart>();
    }
    return nullptr;
}

} // namespace

void SetChartObjectMaker(ChartObjectMaker maker)
{
    Maker() = std::move(maker);
}

// The frame mode must be the one the state was written under, since another mode can select
// another class and so another reader. An allocation failure is not caught here, unlike in
// CreateChartObject.
bool SkipChartViewState(pf::Archive& ar, const CInstalledChart& record, std::int32_t frameMode)
{
    const std::unique_ptr<CChartBase> chart = NewChart(ChartClassFor(record, frameMode));
    if (!chart)
        return false;
    // This runs with no Open before it, so a chart class has to be able to load its view state
    // without a record.
    chart->Serialize(ar);
    return true;
}

// The caller gets a chart that is open and has its mode set, or null; a chart that fails on the
// way is destroyed here. The record is not taken over.
std::unique_ptr<CChartBase> CChartManager::CreateChartObject(CInstalledChart* record, std::int32_t frameMode)
{
    if (!record)
        return nullptr;
    std::unique_ptr<CChartBase> chart;
    // Only the construction is covered: a std::bad_alloc thrown by Open passes on to the caller.
    try {
        chart = NewChart(ChartClassFor(*record, frameMode));
    } catch (const std::bad_alloc&) {
        ReportError(SYSERR_OUT_OF_MEMORY, ERROR_KIND_FATAL, record->m_name);
        return nullptr;
    }
    if (!chart)
        return nullptr;
    // A chart that cannot open its record has said why.
    if (!chart->Open(record))
        return nullptr;
    // The raw argument would not do: a record that needs the frame, asked for as a grid, has been
    // built as a framed class and must be told the framed mode.
    chart->SetFrameMode(EffectiveFrameMode(*record, frameMode));
    return chart;
}
