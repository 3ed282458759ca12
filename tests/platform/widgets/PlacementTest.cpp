// Placements of child frames (the state file's 44 bytes) and of the main window, and the
// fixed-size child frame.
#include "platform/widgets/ChildFrame.h"
#include "platform/widgets/MdiLayout.h"
#include "platform/widgets/WindowPlacement.h"
#include "tests/support/GuiFixture.h"

#include <QMdiArea>
#include <QMenu>
#include <QTest>

using namespace helmora::test;

class Placement : public GuiFixture {};

TEST(WindowPlacementBytes, ElevenLittleEndianValuesInOrder)
{
    pf::WindowPlacement p;
    p.flags = 2;
    p.showCmd = 3;
    p.minPosition = {-1, -1};
    p.maxPosition = {-4, -4};
    p.normal = {10, 20, 610, 420};
    const auto bytes = p.ToBytes();
    const std::uint8_t expected[44] = {
        44, 0, 0, 0,  2, 0, 0, 0,  3, 0, 0, 0,  0xFF, 0xFF, 0xFF, 0xFF,  0xFF, 0xFF, 0xFF, 0xFF,
        0xFC, 0xFF, 0xFF, 0xFF,  0xFC, 0xFF, 0xFF, 0xFF,  10, 0, 0, 0,  20, 0, 0, 0,
        0x62, 0x02, 0, 0,  0xA4, 0x01, 0, 0};
    EXPECT_TRUE(std::equal(bytes.begin(), bytes.end(), expected));
    EXPECT_EQ(pf::WindowPlacement::FromBytes(bytes), p);
}

TEST_F(Placement, ChildPlacementRoundTripsThroughTheStoredBytes)
{
    struct Case {
        const char* name;
        std::int32_t showCmd;
        pf::ShowState state;
    };
    const Case cases[] = {
        {"normal", pf::kShowNormal, pf::ShowState::Normal},
        {"minimised", pf::kShowMinimized, pf::ShowState::Minimized},
        {"maximised", pf::kShowMaximized, pf::ShowState::Maximized},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        StandInView* view = OpenChart(c.name);
        pf::ChildFrame* frame = view->GetParentFrame();
        pf::WindowPlacement wanted;
        wanted.showCmd = c.showCmd;
        wanted.normal = {30, 40, 430, 340};
        ASSERT_TRUE(frame->SetPlacement(pf::WindowPlacement::FromBytes(wanted.ToBytes())));
        Pump();
        EXPECT_EQ(frame->isMinimized(), c.state == pf::ShowState::Minimized);
        EXPECT_EQ(frame->isMaximized(), c.state == pf::ShowState::Maximized);

        // Read back as the state file writes it: the normal rectangle survives any state.
        const pf::WindowPlacement read = pf::WindowPlacement::FromBytes(frame->GetPlacement().ToBytes());
        EXPECT_EQ(read.length, 44);
        EXPECT_EQ(read.showCmd, c.showCmd);
        EXPECT_EQ(read.normal, wanted.normal);

        // A second window gets the placement read back and ends the same way.
        StandInView* copy = OpenChart(std::string(c.name) + " again");
        ASSERT_TRUE(copy->GetParentFrame()->SetPlacement(read));
        Pump();
        EXPECT_EQ(copy->GetParentFrame()->GetPlacement().normal, wanted.normal);
        EXPECT_EQ(copy->GetParentFrame()->GetPlacement().showCmd, c.showCmd);
        m_documents.CloseAll();
        Pump();
    }
}

TEST_F(Placement, RestoringAMaximisedWindowGivesBackItsNormalRectangle)
{
    StandInView* view = OpenChart("A");
    pf::ChildFrame* frame = view->GetParentFrame();
    frame->setGeometry(15, 25, 300, 200);
    frame->showMaximized();
    Pump();
    EXPECT_EQ(frame->GetPlacement().normal, (pf::Rect{15, 25, 315, 225}));
    EXPECT_EQ(frame->geometry(), Frame().MdiArea()->viewport()->rect());
    frame->showMinimized();
    Pump();
    const pf::WindowPlacement minimised = frame->GetPlacement();
    EXPECT_EQ(minimised.showCmd, pf::kShowMinimized);
    EXPECT_EQ(minimised.flags, pf::kPlacementRestoreToMaximized);
    EXPECT_EQ(minimised.normal, (pf::Rect{15, 25, 315, 225}));
    frame->showNormal();
    Pump();
    EXPECT_EQ(frame->geometry(), QRect(15, 25, 300, 200));
}

TEST_F(Placement, APlacementOfAnotherLengthIsRefused)
{
    StandInView* view = OpenChart("A");
    pf::ChildFrame* frame = view->GetParentFrame();
    const QRect before = frame->geometry();
    pf::WindowPlacement bad;
    bad.length = 40;
    bad.normal = {0, 0, 100, 100};
    EXPECT_FALSE(frame->SetPlacement(bad));
    EXPECT_EQ(frame->geometry(), before);
}

TEST_F(Placement, MainWindowPlacementExcludesTheFrameAndKeepsTheNormalRectangle)
{
    // (The left edge of the screen is checked under a window manager, end to end.)
    Frame().ShowWithPlacement({pf::kShowNormal, {40, 20, 640, 420}});
    Pump();
    EXPECT_EQ(Frame().GetMainPlacement(), (pf::MainPlacement{pf::kShowNormal, {40, 20, 640, 420}}));
    Frame().ShowWithPlacement({pf::kShowMaximized, {10, 20, 610, 420}});
    Pump();
    const pf::MainPlacement maximised = Frame().GetMainPlacement();
    EXPECT_EQ(maximised.showCmd, pf::kShowMaximized);
    EXPECT_EQ(maximised.normal, (pf::Rect{10, 20, 610, 420}));
}

TEST_F(Placement, TheFixedFrameShowsExactlyItsClientAndCannotBeResizedOrMaximised)
{
    StandInView* book = OpenPlanBook();
    pf::ChildFrame* frame = book->GetParentFrame();
    EXPECT_EQ(book->size(), kPlanBookClient);
    EXPECT_FALSE(frame->windowFlags() & Qt::WindowMaximizeButtonHint);
    const QSize fixed = frame->size();
    frame->resize(fixed.width() + 100, fixed.height() + 50);
    EXPECT_EQ(frame->size(), fixed);
    // A drag on the bottom-right corner, where a sizable frame has its grip.
    const QPoint corner(fixed.width() - 2, fixed.height() - 2);
    QTest::mousePress(frame, Qt::LeftButton, {}, corner);
    QTest::mouseMove(frame, corner + QPoint(60, 40));
    QTest::mouseRelease(frame, Qt::LeftButton, {}, corner + QPoint(60, 40));
    Pump();
    EXPECT_EQ(frame->size(), fixed);
    std::vector<std::string> system;
    for (QAction* a : frame->systemMenu()->actions())
        system.push_back(a->text().toStdString());
    EXPECT_EQ(std::count(system.begin(), system.end(), "&Size"), 0);
    EXPECT_EQ(std::count(system.begin(), system.end(), "Ma&ximize"), 0);
    EXPECT_EQ(std::count(system.begin(), system.end(), "Mi&nimize"), 1);
    // With a maximised chart window current, activating the PlanBook does not maximise it.
    StandInView* chart = OpenChart("A");
    chart->GetParentFrame()->showMaximized();
    Pump();
    frame->ActivateFrame();
    Pump(20);
    EXPECT_FALSE(frame->isMaximized());
    EXPECT_EQ(frame->size(), fixed);
}

TEST(MdiLayoutRects, TilesSideBySideOrStackedAndIconsAlongTheBottom)
{
    EXPECT_EQ(pf::TileRects({0, 0, 100, 60}, 3, true),
              (std::vector<pf::Rect>{{0, 0, 33, 60}, {33, 0, 66, 60}, {66, 0, 100, 60}}));
    EXPECT_EQ(pf::TileRects({0, 0, 100, 60}, 2, false), (std::vector<pf::Rect>{{0, 0, 100, 30}, {0, 30, 100, 60}}));
    EXPECT_TRUE(pf::TileRects({0, 0, 100, 60}, 0, true).empty());
    EXPECT_EQ(pf::IconPositions({0, 0, 100, 60}, {40, 20}, 3),
              (std::vector<pf::Point>{{0, 40}, {40, 40}, {0, 20}}));
}

TEST(MdiLayoutRects, CascadeStepsDownARowPerChildAndFittingMovesLeftAndUp)
{
    struct Cascade {
        int created, spacing;
        pf::Size client;
        pf::Point at;
    };
    const Cascade cascades[] = {
        {0, 20, {900, 600}, {0, 0}},
        {1, 20, {900, 600}, {20, 20}},
        {10, 20, {900, 600}, {200, 200}},
        {11, 20, {900, 600}, {0, 0}},     // a third of 600 used: back to the corner
        {13, 20, {900, 600}, {40, 40}},
        {3, 20, {900, 50}, {0, 0}},       // a client too low for a step
        {2, 0, {900, 600}, {2, 2}},       // no title bar: one pixel a step
    };
    for (const Cascade& c : cascades)
        EXPECT_EQ(pf::CascadePosition(c.created, c.spacing, c.client), c.at) << c.created << " " << c.spacing;
    struct Fit {
        pf::Point at;
        pf::Size frame, client;
        pf::Point fitted;
    };
    const Fit fits[] = {
        {{40, 40}, {560, 400}, {1131, 900}, {40, 40}},
        {{1000, 40}, {560, 400}, {1131, 900}, {571, 40}},
        {{40, 700}, {560, 400}, {1131, 900}, {40, 500}},
        {{1000, 700}, {560, 400}, {500, 300}, {0, 0}},  // larger than the client: its corner
        {{-30, -5}, {560, 400}, {1131, 900}, {0, 0}},
    };
    for (const Fit& f : fits)
        EXPECT_EQ(pf::FitInside(f.at, f.frame, f.client), f.fitted) << f.at.x << "," << f.at.y;
}

// The fixed-size child opens at the MDI client's next cascade position (a title bar down and
// right per child created before it), moved left and up so that all of it shows; closed and
// opened again in the run it comes back where it was left.
TEST_F(Placement, TheFixedFrameOpensAtTheNextCascadePositionInsideTheClientAndComesBackWhereItWas)
{
    ASSERT_TRUE(OpenChart("A"));
    ASSERT_TRUE(OpenChart("B"));
    StandInView* book = OpenPlanBook();
    ASSERT_TRUE(book);
    pf::ChildFrame* frame = book->GetParentFrame();
    const int step = frame->contentsMargins().top();
    ASSERT_GT(step, 10) << "a title bar";
    const QRect client = Frame().MdiArea()->viewport()->rect();
    EXPECT_EQ(frame->geometry().topLeft(), QPoint(2 * step, 2 * step)) << "the third child created";
    EXPECT_TRUE(client.contains(frame->geometry()));

    // Dragged elsewhere, closed and opened again: where it was.
    frame->move(300, 120);
    Pump();
    m_documents.CloseAll();
    Pump();
    book = OpenPlanBook();
    ASSERT_TRUE(book);
    frame = book->GetParentFrame();
    EXPECT_EQ(frame->geometry().topLeft(), QPoint(300, 120));

    // In a client too small for that place it moves left and up until it fits.
    const QSize size = frame->size();
    frame->move(client.width() - 40, client.height() - 30);
    Pump();
    m_documents.CloseAll();
    Pump();
    Frame().resize(size.width() + 60, Frame().height() - client.height() + size.height() + 30);
    Pump();
    const QRect smaller = Frame().MdiArea()->viewport()->rect();
    ASSERT_LT(smaller.width(), client.width());
    book = OpenPlanBook();
    ASSERT_TRUE(book);
    frame = book->GetParentFrame();
    EXPECT_EQ(frame->geometry().topLeft(), QPoint(smaller.width() - size.width(), smaller.height() - size.height()));
    EXPECT_TRUE(smaller.contains(frame->geometry()));
    EXPECT_EQ(frame->size(), size);
}

// Over a maximised chart window the fixed frame opens normal, at its place, wholly shown.
TEST_F(Placement, TheFixedFrameOverAMaximisedWindowOpensNormalAtItsCascadePosition)
{
    StandInView* chart = OpenChart("A");
    chart->GetParentFrame()->showMaximized();
    Pump();
    StandInView* book = OpenPlanBook();
    ASSERT_TRUE(book);
    Pump(20);
    pf::ChildFrame* frame = book->GetParentFrame();
    EXPECT_FALSE(frame->isMaximized());
    const int step = frame->contentsMargins().top();
    EXPECT_EQ(frame->geometry().topLeft(), QPoint(step, step));
    EXPECT_TRUE(Frame().MdiArea()->viewport()->rect().contains(frame->geometry()));
}

TEST_F(Placement, WindowCommandsArrangeTheChildren)
{
    StandInView* a = OpenChart("A");
    StandInView* b = OpenChart("B");
    const QRect area = Frame().MdiArea()->viewport()->rect();
    Frame().Router().Execute(57652);  // Tile Vertically: side by side
    Pump();
    EXPECT_EQ(a->GetParentFrame()->geometry(), QRect(0, 0, area.width() / 2, area.height()));
    EXPECT_EQ(b->GetParentFrame()->geometry().left(), area.width() / 2);
    Frame().Router().Execute(57651);  // Tile Horizontally: one above the other
    Pump();
    EXPECT_EQ(a->GetParentFrame()->geometry(), QRect(0, 0, area.width(), area.height() / 2));
    EXPECT_EQ(b->GetParentFrame()->geometry().top(), area.height() / 2);
    Frame().Router().Execute(57650);  // Cascade
    Pump();
    EXPECT_NE(a->GetParentFrame()->geometry().topLeft(), b->GetParentFrame()->geometry().topLeft());
    a->GetParentFrame()->showMinimized();
    b->GetParentFrame()->showMinimized();
    Pump();
    Frame().Router().Execute(57649);  // Arrange Icons
    Pump();
    EXPECT_EQ(a->GetParentFrame()->geometry().bottom() + 1, area.height());
    EXPECT_EQ(b->GetParentFrame()->geometry().bottom() + 1, area.height());
    EXPECT_EQ(b->GetParentFrame()->geometry().left(), a->GetParentFrame()->geometry().width());
}
