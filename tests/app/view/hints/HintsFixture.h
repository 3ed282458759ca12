#pragma once
// Chart windows on two synthetic north-up charts side by side ("WEST" and "EAST", the
// second's west edge on the first's east edge), the boat on the first, and a spy in place
// of the Open Chart dialog (it answers with its script, by default the EAST chart).
#include "tests/app/ChartViewFixture.h"

#include "charts/manager/ChartManager.h"
#include "model/core/LatLon.h"
#include "model/vessel/NavBoat.h"

#include <optional>
#include <vector>

#include <QPoint>

namespace helmora::test {

class ChartViewHints : public ChartViewTest {
public:
    void SetUp() override;
    void TearDown() override;

    // The middle of a chart record's raster.
    static LatLon MiddleOf(const CInstalledChart& record);
    // A window on WEST (EAST), its client 300 x 200, current.
    CCorvexView* OpenWest(std::int32_t mode = CHART_MODE_GRID);
    CCorvexView* OpenEast(std::int32_t mode = CHART_MODE_GRID);
    // The view of the current chart window, or null.
    static CCorvexView* CurrentView();
    static void SetAutoSelect(const char* value);

    CInstalledChart* m_west = nullptr;
    CInstalledChart* m_east = nullptr;
    CNavBoat* m_boat = nullptr;
    // Open Chart dialog calls (the positions asked) and its answer.
    std::vector<LatLon> m_dialogCalls;
    std::optional<OpenChartChoice> m_dialogAnswer;

private:
    CCorvexView* OpenSized(CInstalledChart* record, std::int32_t mode);
    ChartManagerHooks m_savedHooks;
};

// The same windows for the tools: a finished object asks for no name, and the mouse
// capture is let go at the end.
class ChartViewToolHints : public ChartViewHints {
public:
    void SetUp() override;
    void TearDown() override;
    // The point (dx, dy) pixels from the view's centre.
    static QPoint At(const CCorvexView& view, int dx, int dy);
};

} // namespace helmora::test
