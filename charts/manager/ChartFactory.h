#pragma once
// Which chart class shows an installed-chart record, as a table: the record's class, its
// projection and the frame mode asked for. The chart manager's factory builds the class
// chosen here (CChartManager::CreateChartObject).
#include <cstdint>
#include <functional>
#include <memory>
#include <string_view>

class CChartBase;
class CInstalledChart;

namespace pf {
class Archive;
}

enum class ChartClass {
    None,                 // no chart class knows the record: the factory gives nothing, silently
    NOAAMercatorFrame,    // CNOAAMercatorRasterFrameChart
    NOAAMercatorGrid,     // CNOAAMercatorRasterGridChart
    NOAAPolyconic,        // CNOAAPolyconicRasterChart
    MaptechMercatorFrame, // CMaptechMercatorRasterFrameChart
    MaptechMercatorGrid,  // CMaptechMercatorRasterGridChart
    MaptechPolyconic,     // CMaptechPolyconicChart
    EmptyMercator,        // CEmptyMercatorChart, the plotting grid
};

// The mode a chart of the record is shown in: framed whenever the record may only be
// shown framed (skewed, small-scale and polyconic charts), else the mode asked for.
std::int32_t EffectiveFrameMode(const CInstalledChart& record, std::int32_t frameMode);

// NOAA records by their projection text (any case): MERCATOR framed or not, POLYCONIC.
// Maptech records by projection code: 0, 1 and 3 Mercator framed or not, 2 and 4
// polyconic. The grid record always gives the grid. Anything else gives None. "Framed" is
// the effective frame mode.
ChartClass ChartClassFor(const CInstalledChart& record, std::int32_t frameMode);

// The class's name as the program spells it ("" for None).
std::string_view ChartClassName(ChartClass cls);

// Makes the unopened chart object of a class. The default makes the classes of the table;
// tests put charts of their own here (a null answer falls back to the default). The chart
// is then opened and framed as usual. An empty maker restores the default. GUI thread.
using ChartObjectMaker = std::function<std::unique_ptr<CChartBase>(ChartClass cls)>;
void SetChartObjectMaker(ChartObjectMaker maker);

// Reads, through an unopened chart of the record's class in the frame mode, the view state
// that such a chart wrote (CChartBase::Serialize), so that what follows it can be read
// when the chart itself cannot be opened. False, having read nothing, when no class knows
// the record. Archive errors propagate.
bool SkipChartViewState(pf::Archive& ar, const CInstalledChart& record, std::int32_t frameMode);
