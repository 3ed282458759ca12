// The harness end to end, offscreen: a chart window opens on the stand-in grid view, shows
// its pixels, takes a routed command and asks a question that the scripted boxes answer.
#include "model/core/MessageBox.h"
#include "tests/support/GuiFixture.h"
#include "tests/support/GuiPixels.h"

using namespace helmora::test;

class Acceptance : public GuiFixture {};

TEST_F(Acceptance, AGridChartWindowShowsItsGridTakesACommandAndAsksAQuestion)
{
    StandInView* view = OpenChart();
    ASSERT_NE(view, nullptr);
    const QImage picture = Grab(view);
    ASSERT_GT(picture.width(), 2 * StandInView::kGridStep);
    EXPECT_EQ(PixelAt(picture, 10, 10), StandInView::kWater);
    EXPECT_EQ(PixelAt(picture, StandInView::kGridStep, 10), StandInView::kGridLine);
    EXPECT_EQ(PaletteIndexAt(picture, StandInView::kGridStep, StandInView::kGridStep + 5,
                             {StandInView::kWater, StandInView::kGridLine}),
              1);
    EXPECT_EQ(PaletteIndexAt(picture, 3, 3, {pf::RGB(1, 2, 3)}), -1);

    int answer = 0;
    view->commands[32798] = [&] {
        answer = FormattedMessageBox("Vessel Has Left Chart Boundaries", MB_YESNO,
                                     "The %s has left the boundaries of the current chart (%s). Would you like "
                                     "to open another chart which has data for the new location?",
                                     "Boat", "<Grid>");
    };
    m_boxes.Script({IDYES});
    EXPECT_TRUE(Frame().Router().Execute(32798));
    EXPECT_EQ(answer, IDYES);
    ASSERT_EQ(m_boxes.Count(), 1u);
    EXPECT_EQ(m_boxes.Last().caption, "Vessel Has Left Chart Boundaries");
    EXPECT_EQ(m_boxes.Last().text.substr(0, 12), "The Boat has");
    EXPECT_EQ(Frame().windowTitle(), QStringLiteral("Helmora - <Grid> - 1:2500 (1:2500)  Plotting Grid"));
}
