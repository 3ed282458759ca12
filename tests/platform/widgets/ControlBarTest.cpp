// Control bars offscreen: docked bars keep their own heights in order from the top, a bar
// docks below another, floats and docks again, and the program's own resizes never count
// as the user's.
#include "platform/widgets/ControlBar.h"
#include "platform/widgets/DockState.h"
#include "tests/support/GuiFixture.h"

#include <memory>
#include <vector>

#include <QMainWindow>
#include <QTest>

using namespace helmora::test;

namespace {

class Bar : public pf::ControlBar {
public:
    using pf::ControlBar::ControlBar;
    int userResizes = 0;

protected:
    void OnUserResize(QSize) override { ++userResizes; }
};

class ControlBars : public GuiFixture {
protected:
    void SetUp() override
    {
        GuiFixture::SetUp();
        Frame().setDockOptions(QMainWindow::AnimatedDocks | QMainWindow::AllowNestedDocks);
        Frame().resize(800, 600);
        Frame().show();
        Pump(20);
    }
    Bar* Add(std::uint32_t id, QSize size, const Bar* below = nullptr)
    {
        auto* bar = new Bar(&Frame());
        bar->SetBarId(id);
        bar->SetBarSize(size);
        bar->DockAt(Qt::RightDockWidgetArea, below);
        Pump(20);
        return bar;
    }
};

} // namespace

TEST_F(ControlBars, DockedBarsKeepTheirHeightsStackedFromTheTop)
{
    Bar* a = Add(59645, {90, 23});
    Bar* b = Add(59644, {60, 40}, a);
    Bar* c = Add(59643, {120, 31}, b);
    Pump(50);
    EXPECT_EQ(a->BarId(), 59645u);
    EXPECT_EQ(a->objectName(), "59645");
    for (Bar* bar : {a, b, c}) {
        EXPECT_EQ(bar->ShownSize().height(), bar->BarSize().height()) << bar->BarId();
        EXPECT_GE(bar->ShownSize().width(), 120) << "one column, as wide as its widest bar";
        EXPECT_EQ(Frame().dockWidgetArea(bar), Qt::RightDockWidgetArea);
    }
    const int ya = a->mapTo(&Frame(), QPoint(0, 0)).y();
    const int yb = b->mapTo(&Frame(), QPoint(0, 0)).y();
    const int yc = c->mapTo(&Frame(), QPoint(0, 0)).y();
    EXPECT_LT(ya, yb);
    EXPECT_LT(yb, yc);
    EXPECT_LE(yb - ya - 23, 8) << "no gap but the separator";
    EXPECT_EQ(Frame().tabifiedDockWidgets(a).size(), 0);
}

TEST_F(ControlBars, FloatsWhereAskedAndDocksAgain)
{
    Bar* a = Add(59645, {90, 23});
    a->FloatAt(QPoint(300, 200));
    Pump(50);
    EXPECT_TRUE(a->IsFloating());
    EXPECT_EQ(a->pos(), QPoint(300, 200));
    EXPECT_EQ(a->ShownSize(), QSize(90, 23));
    // A new size while floating: the frame takes it where it stands.
    a->SetBarSize({150, 30});
    Pump(50);
    EXPECT_EQ(a->pos(), QPoint(300, 200));
    EXPECT_EQ(a->ShownSize(), QSize(150, 30));
    a->DockAt(Qt::BottomDockWidgetArea);
    Pump(50);
    EXPECT_FALSE(a->IsFloating());
    EXPECT_EQ(Frame().dockWidgetArea(a), Qt::BottomDockWidgetArea);
    EXPECT_EQ(a->LastDockArea(), Qt::BottomDockWidgetArea);
    EXPECT_EQ(a->ShownSize().height(), 30);
}

TEST_F(ControlBars, ProgramResizesAreNeverTheUsers)
{
    Bar* a = Add(59645, {90, 23});
    a->SetBarSize({100, 25});
    a->FloatAt(QPoint(100, 100));
    Pump(600);
    a->SetBarSize({200, 50});
    Pump(600);
    a->SetBarSize({80, 20});
    Pump(50);
    EXPECT_FALSE(a->UserResized());
    EXPECT_EQ(a->userResizes, 0);
}

TEST_F(ControlBars, ShowNowHidesAndShowsAtOnce)
{
    Bar* a = Add(59645, {90, 23});
    a->ShowNow(false);
    EXPECT_FALSE(a->isVisible());
    a->ShowNow(true);
    EXPECT_TRUE(a->isVisible());
}

// Docked back by a double click between the bars it stood among, with its own height; one
// dragged to another side first docks back there.
TEST_F(ControlBars, DoubleClickDocksAFloatingBarBackInThePlaceItLeft)
{
    Bar* a = Add(59645, {90, 23});
    Bar* b = Add(59644, {90, 31}, a);
    Bar* c = Add(59643, {90, 23}, b);
    Pump(50);
    auto top = [&](Bar* bar) { return bar->mapTo(&Frame(), QPoint(0, 0)).y(); };
    const int ya = top(a), yb = top(b), yc = top(c);
    ASSERT_LT(ya, yb);
    ASSERT_LT(yb, yc);
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        QTest::mouseDClick(b->Surface(), Qt::LeftButton, {}, QPoint(10, 10));
        Pump(50);
        ASSERT_TRUE(b->IsFloating());
        EXPECT_LT(top(c), yc) << "the column closes up";
        QTest::mouseDClick(b->Surface(), Qt::LeftButton, {}, QPoint(10, 10));
        Pump(50);
        EXPECT_FALSE(b->IsFloating());
        EXPECT_EQ(Frame().dockWidgetArea(b), Qt::RightDockWidgetArea);
        EXPECT_EQ(top(a), ya);
        EXPECT_EQ(top(b), yb);
        EXPECT_EQ(top(c), yc);
        EXPECT_EQ(b->ShownSize().height(), 31);
        EXPECT_EQ(c->ShownSize().height(), 23);
    }
}

TEST_F(ControlBars, DoubleClickFloatsADockedBarAndDocksAFloatingOneWhereItWas)
{
    Bar* a = Add(59645, {90, 23});
    a->DockAt(Qt::LeftDockWidgetArea);
    Pump(20);
    QTest::mouseDClick(a->Surface(), Qt::LeftButton, {}, QPoint(10, 10));
    Pump(50);
    ASSERT_TRUE(a->IsFloating());
    QTest::mouseDClick(a->Surface(), Qt::LeftButton, {}, QPoint(10, 10));
    Pump(50);
    EXPECT_FALSE(a->IsFloating());
    EXPECT_EQ(Frame().dockWidgetArea(a), Qt::LeftDockWidgetArea);
    EXPECT_EQ(a->ShownSize().height(), 23);
}


// A layout restored over bars that already float (the panes floated by the default layout
// before the state file is read): Qt makes their windows again without the window manager's
// frame; each comes back framed, where the layout had it, with its own size.
TEST_F(ControlBars, ARestoredLayoutKeepsFloatingBarsFramedWhereTheyWere)
{
    Bar* docked = Add(59645, {90, 23});
    Bar* floating = Add(59644, {70, 27}, docked);
    floating->FloatAt(QPoint(300, 200));
    Pump(50);
    const std::vector<std::uint8_t> record = pf::SaveDockState(Frame());
    const QPoint at = floating->pos();
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        ASSERT_EQ(pf::RestoreDockState(Frame(), record), pf::DockStateResult::Ok);
        Pump(50);
        EXPECT_TRUE(floating->IsFloating());
        const Qt::WindowFlags flags = floating->windowFlags();
        EXPECT_TRUE(flags.testFlag(Qt::WindowTitleHint)) << "a caption to drag it by";
        EXPECT_TRUE(flags.testFlag(Qt::WindowCloseButtonHint));
        EXPECT_FALSE(flags.testFlag(Qt::FramelessWindowHint));
        EXPECT_EQ(floating->pos(), at);
        EXPECT_EQ(floating->ShownSize(), QSize(70, 27));
        EXPECT_FALSE(docked->IsFloating());
    }
}
