// A chart file cut short under an open window, read while the view scrolls (inside the model
// lock): the box comes once the lock is released, with the view as it was before the failed
// scroll; Retry, with the file back, scrolls once and draws what a fresh rendering draws;
// Cancel closes the window.
#include "tests/app/view/hints/HintsFixture.h"
#include "tests/app/view/input/ViewInputSupport.h"

#include "charts/manager/InstalledChartNOAARaster.h"
#include "platform/widgets/Document.h"
#include "tests/support/TestEnv.h"

#include <QPointer>

#include <cstring>
#include <filesystem>

namespace helmora::test {
namespace {

// Whether two charts' images hold the same pixels.
bool SameImage(const CChartBase& a, const CChartBase& b)
{
    const ChartImage& x = a.Image();
    const ChartImage& y = b.Image();
    if (x.Columns() != y.Columns() || x.Rows() != y.Rows())
        return false;
    for (std::int32_t r = 0; r < x.Rows(); ++r)
        if (std::memcmp(x.Row(r), y.Row(r), std::size_t(x.Columns())) != 0)
            return false;
    return true;
}

TEST_F(ChartViewHints, AReadErrorInsideAScrollAsksWithTheViewAsItWasAndRetryScrollsOnceCancelCloses)
{
    const auto* record = dynamic_cast<const CInstalledChartNOAARaster*>(m_west);
    ASSERT_TRUE(record);
    const std::filesystem::path file = record->m_chartPath;
    const std::filesystem::path keep = TestDir() / "WEST.keep";
    std::filesystem::copy_file(file, keep, std::filesystem::copy_options::overwrite_existing);
    for (int answer : {IDRETRY, IDCANCEL}) {
        SCOPED_TRACE(answer);
        CCorvexView* opened = OpenWest();
        ASSERT_TRUE(opened);
        QPointer<CCorvexView> view(opened);
        view->setFocus();
        std::filesystem::resize_file(file, std::filesystem::file_size(keep) / 3);

        int boxes = 0;
        pf::Point originInBox{-1, -1};
        pf::Point originBefore{-1, -1};
        bool pictureKept = false;
        QImage before;
        m_boxes.SetResponder([&](const RecordedMessageBox& box) {
            ++boxes;
            EXPECT_EQ(box.caption, "Device Not Ready");
            EXPECT_NE(box.text.find("The chart will be closed on <Cancel>."), std::string::npos) << box.text;
            originInBox = view->Chart()->OriginPixel();
            pictureKept = Shown(*view) == before;
            if (answer == IDRETRY)
                std::filesystem::copy_file(keep, file, std::filesystem::copy_options::overwrite_existing);
            return answer;
        });
        // Down the chart a step at a time, as the arrow key scrolls, until the cut part is read.
        const int step = view->m_scrollStep.cy * view->Chart()->Zoom();
        for (int i = 0; i < 12 && boxes == 0 && view; ++i) {
            originBefore = view->Chart()->OriginPixel();
            before = Shown(*view);
            Key(*view, Qt::Key_Down);
        }
        m_boxes.SetResponder({});
        ASSERT_EQ(boxes, 1) << "the cut file was reported once";
        EXPECT_EQ(originInBox, originBefore) << "the box opened on the view as it was before the scroll";
        EXPECT_TRUE(pictureKept) << "the window went on showing its last picture";
        std::filesystem::copy_file(keep, file, std::filesystem::copy_options::overwrite_existing);
        Pump(20);
        if (answer == IDRETRY) {
            ASSERT_FALSE(view.isNull()) << "Retry keeps the window";
            EXPECT_EQ(theApp.m_openDocuments.size(), 1u);
            EXPECT_EQ(view->Chart()->OriginPixel(), (pf::Point{originBefore.x, originBefore.y + step}))
                << "the scroll ran once more, and once only";
            std::unique_ptr<CChartBase> fresh = view->Chart()->Clone();
            ASSERT_TRUE(fresh);
            ASSERT_TRUE(fresh->CreateImage(view->ClientRect()));
            EXPECT_TRUE(SameImage(*view->Chart(), *fresh)) << "the image is the chart's at the new place";
            view->GetDocument()->OnCloseDocument();
            Pump(20);
        } else {
            EXPECT_TRUE(view.isNull()) << "Cancel closes the window";
            EXPECT_EQ(theApp.m_openDocuments.size(), 0u);
        }
        m_boxes.Clear();
    }
}

} // namespace
} // namespace helmora::test
