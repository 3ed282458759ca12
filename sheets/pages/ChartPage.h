#pragma once
// The base of the chart pages: read-only texts filled from the chart the sheet points the
// page at (a plain pointer, cleared by the sheet when the chart's view goes). A page
// refreshes when it is shown and when it is hidden, when it is pointed at another chart,
// and through the sheet's hints; a refresh without a chart or a window does nothing.
// GUI thread.
#include "sheets/pages/NavPropertyPage.h"

#include <cstdint>
#include <string>

class CChartBase;

class CChartPage : public CNavPropertyPage {
public:
    using CNavPropertyPage::CNavPropertyPage;

    void SetChart(CChartBase* chart) override;
    // Fills the page's fields from the chart.
    virtual void UpdateFromChart() = 0;

protected:
    bool OnInitDialog() override;
    void OnShowWindow(bool shown) override;
    // The chart while the page has both a chart and a window, else null.
    CChartBase* ShownChart() const;
};

// What the chart pages read of a chart, by the class of its record and checked against the
// chart object's own class: a record that says one class beside an object of another
// gives nothing, so no field of the wrong class is ever read.
namespace ChartPageText {

struct NameAndNumber {
    const std::string* title = nullptr;
    const std::string* number = nullptr;
};
// A NOAA record (polyconic when its projection says "POLYCONIC" in any case, else
// Mercator) or a Maptech record (projection codes 0, 1, 3 Mercator; 2, 4 polyconic) over a
// chart of that class; nothing for any other record, code or a chart of another class.
NameAndNumber NameAndNumberOf(const CChartBase& chart);

struct Editions {
    const std::string* source = nullptr;   // SE=
    const std::string* date = nullptr;     // ED=
    const std::string* raster = nullptr;   // RE=
};
// A NOAA chart's editions, by the same rule; nothing otherwise.
Editions EditionsOf(const CChartBase& chart);

// "1:%u" of the chart's scale and of zoom x scale, in 64 bits, without digit grouping.
std::string ChartScaleText(const CChartBase& chart);
std::string CurrentScaleText(const CChartBase& chart);

} // namespace ChartPageText
