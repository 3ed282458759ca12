// A chart whose file is cut short under an open window, re-rendered: edge scrolling stops
// before the box; Retry keeps the window, Cancel closes it once the caller has returned.
#include "tests/app/view/hints/HintsFixture.h"

#include "charts/manager/InstalledChartNOAARaster.h"
#include "platform/widgets/Document.h"
#include "tests/support/TestEnv.h"

#include <QPointer>

#include <filesystem>

namespace helmora::test {
namespace {

// Runs one pass per answer over the same chart file: the file is copied aside, cut to a third,
// read through the open window until a box appears, and then put back. The responder runs inside
// the view's own call, so it can look at the view as it stands at that moment. Whether the view
// still lives is asked twice, right after that call and again after a pump, which tells a deferred
// close from an immediate one.
TEST_F(ChartViewHints, ARenderErrorStopsEdgeScrollingThenRetryKeepsTheWindowAndCancelClosesItLater)
{
    const auto* record = dynamic_cast<const CInstalledChartNOAARaster*>(m_west);
    ASSERT_TRUE(record);
    const std::filesystem::path file = record->m_chartPath;
    ASSERT_TRUE(std::filesystem::exists(file)) << file;
    for (int answer : {IDRETRY, IDCANCEL}) {
        SCOPED_TRACE(answer);
        CCorvexView* opened = OpenWest();
        ASSERT_TRUE(opened);
        // Becomes null when the view is destroyed, so the later checks never touch a freed window.
        QPointer<CCorvexView> view(opened);
        const auto size = std::filesystem::file_size(file);
        const std::filesystem::path keep = TestDir() / "WEST.keep";
        std::filesystem::copy_file(file, keep, std::filesystem::copy_options::overwrite_existing);
        std::filesystem::resize_file(file, size / 3);

        int boxes = 0;
        bool edgeStopped = false;
        m_boxes.SetResponder([&](const RecordedMessageBox&) {
            ++boxes;
            edgeStopped = view && view->EdgeScroll() == 0;
            // Retry reads again: the whole file is back by then.
            if (answer == IDRETRY)
                std::filesystem::copy_file(keep, file, std::filesystem::copy_options::overwrite_existing);
            return answer;
        });
        // Re-rendered at the far corners until the cut part is read.
        CChartBase& chart = *view->Chart();
        // All four positions are worked out before the first move, so none depends on where an
        // earlier one left the chart.
        const LatLon corners[] = {chart.PixelToLatLon(590, 490), chart.PixelToLatLon(10, 480),
                                  chart.PixelToLatLon(300, 470), chart.PixelToLatLon(580, 10)};
        bool aliveAfterCall = true;
        for (const LatLon& at : corners) {
            if (boxes)
                break;
            // Set again before each move, so the zero the responder looks for has to come from the
            // move itself.
            view->SetEdgeScroll(EDGE_NORTH);
            view->SetOriginLatLon(at);
            aliveAfterCall = aliveAfterCall && !view.isNull();
        }
        // The responder holds references to locals of this pass and must go before they do.
        m_boxes.SetResponder({});
        ASSERT_GE(boxes, 1) << "the cut file was reported";
        EXPECT_EQ(boxes, 1);
        EXPECT_TRUE(edgeStopped) << "edge scrolling stopped before the box";
        EXPECT_TRUE(aliveAfterCall) << "never closed under its caller";
        // The whole file is back before events run, so a repaint in the pump does not meet the cut
        // one.
        std::filesystem::copy_file(keep, file, std::filesystem::copy_options::overwrite_existing);
        Pump(20);
        if (answer == IDRETRY) {
            EXPECT_FALSE(view.isNull());
            EXPECT_EQ(theApp.m_openDocuments.size(), 1u);
            if (view)
                view->GetDocument()->OnCloseDocument();
            Pump(20);
        } else {
            EXPECT_TRUE(view.isNull());
            EXPECT_EQ(theApp.m_openDocuments.size(), 0u);
        }
        m_boxes.Clear();
    }
}

} // namespace
} // namespace helmora::test
