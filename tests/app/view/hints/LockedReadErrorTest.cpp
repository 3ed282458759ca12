// A chart file cut short under an open window, read while the view scrolls or grows (inside
// the model lock: an arrow key, a double click, the Pan tool's tick, a resize): the box comes
// once the lock is released, with the view as it was before the failed step; Retry, with the
// file back, runs the step once and draws what a fresh rendering draws; Cancel closes the
// window.
#include "tests/app/view/hints/HintsFixture.h"
#include "tests/app/view/input/ViewInputSupport.h"

#include "charts/manager/InstalledChartNOAARaster.h"
#include "model/core/NavClock.h"
#include "platform/widgets/ChildFrame.h"
#include "platform/widgets/Document.h"
#include "tests/support/TestEnv.h"

#include <QPointer>

#include <cstring>
#include <functional>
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

// One step of the view that reads the chart inside the model lock, and how far it moves
// the chart's origin (image pixels).
struct LockedStep {
    const char* name;
    std::function<void(CCorvexView&)> run;
    std::function<pf::Point(const CCorvexView&)> moves;
};

TEST_F(ChartViewHints, AReadErrorInsideALockedStepAsksWithTheViewAsItWasAndRetryRunsItOnceCancelCloses)
{
    const auto* record = dynamic_cast<const CInstalledChartNOAARaster*>(m_west);
    ASSERT_TRUE(record);
    const std::filesystem::path file = record->m_chartPath;
    const std::filesystem::path keep = TestDir() / "WEST.keep";
    std::filesystem::copy_file(file, keep, std::filesystem::copy_options::overwrite_existing);
    // The Pan tool's ticks at a wall time of their own, each a step after the one before.
    long long wallMs = 0;
    SetNavSteadyClock([&wallMs] { return NavTicks(std::chrono::milliseconds(wallMs += 1000)); });
    const LockedStep steps[] = {
        {"an arrow key", [](CCorvexView& v) { Key(v, Qt::Key_Down); },
         [](const CCorvexView& v) { return pf::Point{0, v.m_scrollStep.cy * v.Chart()->Zoom()}; }},
        {"a double click below the centre", [](CCorvexView& v) { DoubleClick(v, {v.width() / 2, v.height() / 2 + 60}); },
         [](const CCorvexView& v) { return pf::Point{0, 60 * v.Chart()->Zoom()}; }},
        {"a tick of the Pan tool held south",
         [](CCorvexView& v) {
             const QPoint south{v.width() / 2, v.height() - 5};
             Hover(v, south);
             Press(v, south);
             v.OnTimer(EDGE_SCROLL_TIMER_ID);
             Release(v, south);
         },
         [](const CCorvexView& v) { return pf::Point{0, v.m_scrollStep.cy * v.Chart()->Zoom()}; }},
        {"a resize",
         [](CCorvexView& v) {
             pf::ChildFrame* frame = v.GetParentFrame();
             frame->resize(frame->width(), frame->height() + 60);
         },
         [](const CCorvexView&) { return pf::Point{0, 0}; }},
    };
    for (const LockedStep& step : steps) {
        for (int answer : {IDRETRY, IDCANCEL}) {
            SCOPED_TRACE(std::string(step.name) + (answer == IDRETRY ? ", Retry" : ", Cancel"));
            CCorvexView* opened = OpenWest();
            ASSERT_TRUE(opened);
            QPointer<CCorvexView> view(opened);
            view->setFocus();
            if (std::string(step.name).find("Pan") != std::string::npos)
                RunCommand(*view, 32796);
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
                pictureKept = Shown(*view).copy(before.rect()) == before;
                if (answer == IDRETRY)
                    std::filesystem::copy_file(keep, file, std::filesystem::copy_options::overwrite_existing);
                return answer;
            });
            // The step again and again until the cut part is read.
            pf::Point moves{0, 0};
            for (int i = 0; i < 12 && boxes == 0 && view; ++i) {
                originBefore = view->Chart()->OriginPixel();
                moves = step.moves(*view);
                before = Shown(*view);
                step.run(*view);
            }
            m_boxes.SetResponder({});
            ASSERT_EQ(boxes, 1) << "the cut file was reported once";
            EXPECT_EQ(originInBox, originBefore) << "the box opened on the view as it was before the step";
            EXPECT_TRUE(pictureKept) << "the window went on showing its last picture";
            std::filesystem::copy_file(keep, file, std::filesystem::copy_options::overwrite_existing);
            Pump(20);
            if (answer == IDRETRY) {
                ASSERT_FALSE(view.isNull()) << "Retry keeps the window";
                EXPECT_EQ(theApp.m_openDocuments.size(), 1u);
                EXPECT_EQ(view->Chart()->OriginPixel(), (pf::Point{originBefore.x + moves.x, originBefore.y + moves.y}))
                    << "the step ran once more, and once only";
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
    SetNavSteadyClock({});
}

} // namespace
} // namespace helmora::test
