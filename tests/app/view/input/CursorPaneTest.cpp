// The console's Cursor Position pane: with the pointer over the window it shows the position
// under the pointer after every change of the view (a keyboard scroll, a zoom, a centring, a
// double click that recentres), not the one of the last mouse move; during a mark drag it shows
// where this move put the mark.
#include "tests/app/view/input/ViewInputSupport.h"

#include "app/ShellStandIns.h"
#include "platform/widgets/MouseCapture.h"

#include <QCursor>

namespace helmora::test {
namespace {

class CursorPane : public GridViewTest {
public:
    void SetUp() override
    {
        GridViewTest::SetUp();
        console = dynamic_cast<StandInConsole*>(m_frame->Console());
        ASSERT_NE(console, nullptr);
    }
    // The pointer over a client point (as the window system has it), and a move there.
    bool PointerAt(QPoint at)
    {
        QCursor::setPos(view->mapToGlobal(at));
        Hover(*view, at);
        return view->mapFromGlobal(QCursor::pos()) == at;
    }
    LatLon Shown() const { return console->cursorPositions.empty() ? LatLon{} : console->cursorPositions.back(); }
    LatLon Under(QPoint at) const { return view->Chart()->PointToLatLon({at.x(), at.y()}); }

    StandInConsole* console = nullptr;
};

void ExpectSame(const LatLon& a, const LatLon& b)
{
    EXPECT_NEAR(a.latitude, b.latitude, 1e-9);
    EXPECT_NEAR(a.longitude, b.longitude, 1e-9);
}

struct Change {
    const char* name;
    std::function<void(CCorvexView&)> make;
};

TEST_F(CursorPane, AfterEveryChangeOfTheViewThePaneShowsThePositionUnderThePointer)
{
    const QPoint at{200, 150};
    if (!PointerAt(at))
        GTEST_SKIP() << "the platform does not move the pointer";
    const Change changes[] = {
        {"an arrow key", [](CCorvexView& v) { Key(v, Qt::Key_Right); }},
        {"Ctrl and an arrow key", [](CCorvexView& v) { Key(v, Qt::Key_Up, Qt::ControlModifier); }},
        {"zoom out", [](CCorvexView& v) { Key(v, Qt::Key_Minus); }},
        {"zoom in", [](CCorvexView& v) { Key(v, Qt::Key_Plus); }},
        {"a centring", [](CCorvexView& v) { v.CenterOnLatLon(v.Chart()->PointToLatLon({520, 330})); }},
        {"a double click elsewhere", [](CCorvexView& v) { DoubleClick(v, {400, 300}); }},
    };
    for (const Change& c : changes) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(PointerAt(at));
        const LatLon before = Shown();
        c.make(*view);
        ASSERT_FALSE(Under(at) == before) << "the view moved";
        ExpectSame(Shown(), Under(at));
        ExpectSame(console->cursorRangeBearings.back(), Under(at));
    }
    // Not over the window: nothing is shown for it.
    QCursor::setPos(view->mapToGlobal(QPoint(-50, -50)));
    const std::size_t fed = console->cursorPositions.size();
    Key(*view, Qt::Key_Left);
    EXPECT_EQ(console->cursorPositions.size(), fed);
}

TEST_F(CursorPane, DuringADragThePaneShowsWhereThisMovePutTheMark)
{
    CNavMark* mark = MarkAt(*view, {300, 200});
    const QPoint grab{303, 198};
    Press(*view, grab);
    ASSERT_EQ(view->m_dragObject, mark);
    for (const QPoint to : {QPoint(330, 220), QPoint(360, 250), QPoint(380, 240)}) {
        DragTo(*view, to);
        ExpectSame(Shown(), mark->GetPosition());
        ExpectSame(Shown(), Under(to + QPoint(-3, 2)));
    }
    Release(*view, {380, 240});
}

} // namespace
} // namespace helmora::test
