// The Maptech charts' conversions from worker threads: the track-recording and
// arrival-watch threads place marks while the GUI thread scrolls, centres and zooms the
// chart (rendering tiles), all under the model lock.
#include "charts/maptech/MaptechMercatorRasterGridChart.h"
#include "charts/maptech/MaptechPolyconicChart.h"

#include "tests/charts/support/MaptechWriter.h"
#include "tests/charts/thread/ConversionStress.h"
#include "tests/support/TestEnv.h"


#include <gtest/gtest.h>

using namespace helmora::test;

namespace {

MaptechHeaderSpec Spec(bool polyconic)
{
    MaptechHeaderSpec s;
    s.tileWidth = 32;
    s.tileHeight = 24;
    // Columns A to C and two rows give 3 x 2 tiles of 32 by 24 pixels, an image of 96 by 48. That
    // is larger than the view Exercise uses, so scrolls and centring have room to move.
    s.lastColumn = 'C';
    s.rowsText = "02";
    s.imageTop = 48.0;
    s.imageBottom = polyconic ? 48.0 : 47.99;
    s.imageLeft = polyconic ? 122.62 : 122.60;
    s.imageRight = polyconic ? 122.60 : 122.58;
    s.neatNorth = 47.998;
    s.neatSouth = 47.992;
    s.neatWest = 122.598;
    s.neatEast = 122.584;
    s.projectionCode = polyconic ? 2 : 1;
    return s;
}

void Exercise(CChartBase& chart)
{
    // The workers' marks, at 47.995 and 47.996, lie within the neat lines of 47.992 to 47.998, and
    // so does the centre.
    ExerciseConversionsWhileScrolling(
        chart, {.mark = {47.995, 122.59}, .markStepLat = 0.001, .view = {0, 0, 39, 29}, .maxScroll = 5,
                .centre = {47.995, 122.59},
                .zoomTo = [](CChartBase& c, std::int32_t zoom) { c.SetScaleZoom(0, zoom); }});
}

} // namespace

TEST(MaptechConversionThreads, WorkersConvertWhileTheGuiThreadScrolls)
{
    for (bool polyconic : {false, true}) {
        SCOPED_TRACE(polyconic ? "polyconic" : "grid");
        // Both charts carry the name THREAD01, so each gets a folder of its own. The chart is
        // declared after t and so is destroyed first, before the record it was opened from.
        const MaptechTestChart t =
            MakeMaptechTestChart(TestDir() / (polyconic ? "poly" : "merc"), "THREAD01", Spec(polyconic), 3);
        std::unique_ptr<CChartBase> chart;
        if (polyconic)
            chart = std::make_unique<CMaptechPolyconicChart>();
        else
            chart = std::make_unique<CMaptechMercatorRasterGridChart>();
        ASSERT_TRUE(chart->Open(t.record.get()));
        Exercise(*chart);
    }
}
