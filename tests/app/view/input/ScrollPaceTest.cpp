// The pace of the Pan tool and of edge scrolling: the 10 ms timer and every move of a drag
// ask for a step, and the view moves at most one step of m_scrollStep per 100 ms of wall
// time, counted from the end of the last step (a slow repaint is not followed by a burst).
// The wall time is a fake clock; the ticks are the timer's calls.
#include "tests/app/view/input/ViewInputSupport.h"

#include "model/core/NavClock.h"
#include "platform/widgets/MouseCapture.h"

#include <QEvent>

namespace helmora::test {
namespace {

constexpr std::uint32_t ID_TOOLS_PAN = 32796;

// A clock that moves only when told, and by a repaint's cost at each paint of a widget.
class FakeWallClock : public QObject {
public:
    // Each clock starts an hour after the one before: what a view remembers of an earlier
    // clock lies long past.
    FakeWallClock() : m_ms(StartMs())
    {
        SetNavSteadyClock([this] { return NavTicks(std::chrono::milliseconds(m_ms)); });
    }
    ~FakeWallClock() override { SetNavSteadyClock({}); }
    void Advance(int ms) { m_ms += ms; }
    long long Now() const { return m_ms; }
    // Each paint of `widget` takes `ms` of wall time.
    void SlowPaints(QWidget& widget, int ms)
    {
        m_paintMs = ms;
        widget.installEventFilter(this);
    }

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Paint)
            m_ms += m_paintMs;
        return false;
    }

private:
    static long long StartMs()
    {
        static long long start = 0;
        return start += 3600000;
    }
    long long m_ms;
    int m_paintMs = 0;
};

class ScrollPace : public GridViewTest {
public:
    // Steps of the horizontal scroll step between two origins.
    int StepsEast(const pf::Point& from) const
    {
        const int stepPx = view->m_scrollStep.cx * view->Chart()->Zoom();
        return (view->Chart()->OriginPixel().x - from.x) / stepPx;
    }
};

struct PaceCase {
    const char* name;
    int pressMs;
    int repaintMs;
    int steps;
};

TEST_F(ScrollPace, APanPressMovesOneStepPerHundredMillisecondsAfterTheLastStepEnded)
{
    const PaceCase cases[] = {
        {"0.3 s, quick repaints", 300, 0, 3},
        {"a tick", 10, 0, 1},
        {"0.6 s, repaints of 150 ms", 600, 150, 3},
    };
    for (const PaceCase& c : cases) {
        SCOPED_TRACE(c.name);
        FakeWallClock clock;
        clock.SlowPaints(*view, c.repaintMs);
        RunCommand(*view, ID_TOOLS_PAN);
        ASSERT_EQ(view->m_toolMode, CCorvexView::TOOL_PAN);
        Hover(*view, {550, 200});  // the east sector
        ASSERT_EQ(view->m_panSector, 3);
        const pf::Point origin = view->Chart()->OriginPixel();
        Press(*view, {550, 200});
        ASSERT_EQ(view->EdgeScroll(), EDGE_EAST);
        const long long end = clock.Now() + c.pressMs;
        while (clock.Now() < end) {
            clock.Advance(kEdgeScrollPeriodMs);
            view->OnTimer(EDGE_SCROLL_TIMER_ID);
        }
        Release(*view, {550, 200});
        EXPECT_EQ(StepsEast(origin), c.steps);
        EXPECT_EQ(view->EdgeScroll(), 0);
        RunCommand(*view, ID_TOOLS_PAN);  // back to the Pointer tool
        view->removeEventFilter(&clock);
    }
}

// A mark dragged past the east edge: moves every 10 ms and the timer's ticks, 0.3 s of them.
TEST_F(ScrollPace, EdgeScrollingDuringADragKeepsThePace)
{
    FakeWallClock clock;
    CNavMark* mark = MarkAt(*view, {500, 200});
    Press(*view, {500, 200});
    ASSERT_EQ(view->m_dragObject, mark);
    const pf::Point origin = view->Chart()->OriginPixel();
    const long long end = clock.Now() + 300;
    for (int i = 0; clock.Now() < end; ++i) {
        clock.Advance(kEdgeScrollPeriodMs / 2);
        DragTo(*view, {610 + i % 3, 200});
        clock.Advance(kEdgeScrollPeriodMs / 2);
        view->OnTimer(EDGE_SCROLL_TIMER_ID);
    }
    Release(*view, {600, 200});
    EXPECT_EQ(StepsEast(origin), 3);
}

} // namespace
} // namespace helmora::test
