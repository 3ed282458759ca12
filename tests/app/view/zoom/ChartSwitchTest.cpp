// The charts at a point (their order, the Other Charts menu), One Chart Up and Down, and
// the switch to the next chart when a construction or a drag crosses the chart's edge.
#include "tests/app/ChartViewFixture.h"
#include "tests/app/view/input/ViewInputSupport.h"

#include "app/CorvexApp.h"
#include "app/MainFrame.h"
#include "model/core/AppSettings.h"
#include "model/objects/NavMark.h"
#include "model/objects/NavObjectManager.h"
#include "model/objects/NavRoute.h"
#include "platform/widgets/Beep.h"
#include "platform/widgets/Document.h"
#include "platform/widgets/MouseCapture.h"
#include "tests/support/GuiCharts.h"
#include "tests/support/GuiModalDriver.h"
#include "tests/support/TestEnv.h"

#include <QAction>
#include <QMenu>
#include <QTest>

namespace helmora::test {
namespace {

const LatLon kPoint{38.95, 76.4};
constexpr std::uint32_t ID_NEW_ROUTE = 32783;

class ChartSwitch : public ChartViewTest {
public:
    CInstalledChart* AddRecord(const std::string& name, std::uint32_t scale)
    {
        return m_manager->m_records.Append(MakeChartRecord(name, scale, 39.0, 38.9, 76.5, 76.3));
    }
    // A synthetic chart in place: `number` names its file (and so its record).
    CInstalledChart* InstallSynthetic(const std::string& number, std::uint32_t scale, double north, double south,
                                      double west, double east, int width = 600, int height = 400)
    {
        const auto path = TestDir() / "cd" / (number + ".KAP");
        std::filesystem::create_directories(path.parent_path());
        WriteSyntheticKap(path, width, height, scale, north, south, west, east);
        return InstallInPlace(path);
    }
    static std::vector<CCorvexView*> Views()
    {
        std::vector<CCorvexView*> views;
        for (pf::Document* d : theApp.m_openDocuments.Documents())
            if (auto* v = dynamic_cast<CCorvexView*>(d->FirstView()))
                views.push_back(v);
        return views;
    }
    static CCorvexView* ViewOf(const CInstalledChart* record)
    {
        for (CCorvexView* v : Views())
            if (v->Chart() && v->Chart()->Record() == record)
                return v;
        return nullptr;
    }
};

TEST_F(ChartSwitch, UpAndDownFollowTheSortedListAndSkipTheGrid)
{
    CInstalledChart* c20 = AddRecord("C20", 20000);
    CInstalledChart* a40 = AddRecord("A40", 40000);
    CInstalledChart* b40 = AddRecord("B40", 40000);
    CInstalledChart* c80 = AddRecord("C80", 80000);
    const auto list = CCorvexView::ChartsAtPosition(kPoint);
    ASSERT_EQ(list.size(), 5u);
    EXPECT_EQ(list[0], GridRecord()) << "the grid, 1:2500, sorts first";
    EXPECT_EQ(list[1], c20);
    EXPECT_EQ(list[2], a40) << "equal scales keep their list order";
    EXPECT_EQ(list[3], b40);
    EXPECT_EQ(list[4], c80);

    struct Case {
        const char* name;
        std::uint32_t from;
        CInstalledChart* up;
        CInstalledChart* down;
    };
    const Case cases[] = {
        {"from 40000", 40000, c80, c20},
        {"from 80000 down reaches the last of the 40000s", 80000, nullptr, b40},
        {"from 20000 nothing is more detailed than the grid", 20000, a40, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(CCorvexView::ChartUpAmong(list, c.from), c.up);
        EXPECT_EQ(CCorvexView::ChartDownAmong(list, c.from), c.down);
    }
    // A chart below 1:2500: the grid stays out of both directions.
    CInstalledChart* c1200 = AddRecord("C1200", 1200);
    const auto more = CCorvexView::ChartsAtPosition(kPoint);
    ASSERT_EQ(more[0], c1200);
    EXPECT_EQ(CCorvexView::ChartUpAmong(more, 1200), c20);
    EXPECT_EQ(CCorvexView::ChartDownAmong(more, 20000), c1200);
}

TEST_F(ChartSwitch, ThreeHundredChartsAtAPointGiveTheFirst256Sorted)
{
    std::vector<CInstalledChart*> added;
    for (int i = 0; i < 300; ++i)
        added.push_back(AddRecord("R" + std::to_string(i), 10000 + 1000 * std::uint32_t(i % 7)));
    const auto list = CCorvexView::ChartsAtPosition(kPoint);
    ASSERT_EQ(list.size(), 256u);
    // The grid and the first 255 records added, sorted by scale, stable.
    std::vector<CInstalledChart*> expected{GridRecord()};
    expected.insert(expected.end(), added.begin(), added.begin() + 255);
    std::stable_sort(expected.begin(), expected.end(),
                     [](const CInstalledChart* a, const CInstalledChart* b) { return a->m_scale < b->m_scale; });
    EXPECT_EQ(list, expected);
}

TEST_F(ChartSwitch, OtherChartsTextsCutTheNameAndNameTheGrid)
{
    struct Case {
        std::string name;
        std::uint32_t scale;
        std::string text;
    };
    const Case cases[] = {
        {"12221 - X", 80000, "12221     \t1:80000"},
        {"12221-X", 80000, "12221     \t1:80000"},
        {"ABCDEFGHIJKLM Bay", 40000, "ABCDEFGHIJ\t1:40000"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(CCorvexView::OtherChartText(*AddRecord(c.name, c.scale)), c.text);
    }
    EXPECT_EQ(CCorvexView::OtherChartText(*GridRecord()), "<Grid>\t1:2500");

    CCorvexView* view = Open(GridRecord());
    ASSERT_TRUE(view);
    QMenu menu;
    view->BuildOtherChartsMenu(&menu, CCorvexView::ChartsAtPosition(kPoint), kPoint);
    const auto actions = menu.actions();
    ASSERT_EQ(actions.size(), 6);
    EXPECT_EQ(actions[0]->text().toStdString(), "<Grid>\t1:2500");
    EXPECT_TRUE(actions[0]->isChecked()) << "this view's chart";
    EXPECT_FALSE(actions[1]->isChecked());
    EXPECT_EQ(actions[1]->data().toUInt(), 1561u);
    EXPECT_TRUE(actions[4]->isSeparator());
    EXPECT_EQ(actions[5]->text().toStdString(), "More...");
    EXPECT_EQ(actions[5]->data().toUInt(), 1816u);
}

// The chart moves under the menu's point while the menu is open (AutoScroll): the entry
// chosen is the chart the menu showed.
TEST_F(ChartSwitch, OtherChartsOpensTheChartTheMenuShowedAfterTheChartMovedUnderIt)
{
    CInstalledChart* near = InstallSynthetic("21000_1", 20000, 39.0, 38.9, 76.5, 76.3);
    ASSERT_TRUE(near);
    CCorvexView* view = Open(GridRecord());
    ASSERT_TRUE(view);
    SetClientSize(*view, 300, 200);
    view->CenterOnLatLon(kPoint);
    std::vector<std::string> listed;
    ModalDriver driver;
    driver.Expect("")
        .Do([&](QWidget* w) {
            for (QAction* a : qobject_cast<QMenu*>(w)->actions())
                listed.push_back(a->text().toStdString());
            view->CenterOnLatLon(LatLon{10.0, 30.0});  // nothing but the grid is there
        })
        .Choose(1561);
    ASSERT_TRUE(g_pMainFrame->Router().ExecuteAlong(32957, g_pMainFrame->RouteFrom(view)));
    EXPECT_TRUE(driver.Verify());
    ASSERT_EQ(listed.size(), 4u);
    CCorvexView* opened = ViewOf(near);
    ASSERT_TRUE(opened) << "the chart the menu listed opened";
    const pf::Point p = opened->Chart()->LatLonToViewPixel(kPoint);
    EXPECT_LE(std::abs(p.x - opened->m_center.x), 1);
    EXPECT_LE(std::abs(p.y - opened->m_center.y), 1);

    // An entry past the kept list, and a record uninstalled meanwhile, beep.
    pf::ResetBeepCounts();
    view->OnOtherChart(1565);
    EXPECT_EQ(pf::BeepCount(pf::BeepKind::Information), 1);
    CInstalledChart* gone = AddRecord("GONE", 30000);
    view->BuildOtherChartsMenu(nullptr, {gone}, kPoint);
    m_manager->m_records.Remove(gone);
    view->OnOtherChart(1560);
    EXPECT_EQ(pf::BeepCount(pf::BeepKind::Information), 2);
}

TEST_F(ChartSwitch, CtrlPlusAndMinusOpenTheChartsDownAndUp)
{
    CInstalledChart* small = InstallSynthetic("22000_1", 20000, 38.96, 38.94, 76.41, 76.39);
    CInstalledChart* mid = InstallSynthetic("24000_1", 40000, 39.0, 38.9, 76.5, 76.3);
    CInstalledChart* large = InstallSynthetic("28000_1", 80000, 39.2, 38.7, 76.7, 76.1);
    ASSERT_TRUE(small && mid && large);
    CCorvexView* view = Open(mid);
    ASSERT_TRUE(view);
    SetClientSize(*view, 300, 200);
    view->CenterOnLatLon(kPoint);
    view->m_autoScroll = AUTOSCROLL_BOAT;

    EXPECT_TRUE(view->OnZoomKey(Qt::Key_Plus, true));
    CCorvexView* down = ViewOf(small);
    ASSERT_TRUE(down) << "One Chart Down";
    EXPECT_EQ(down->m_autoScroll, AUTOSCROLL_BOAT);
    EXPECT_TRUE(view->OnZoomKey(Qt::Key_Minus, true));
    CCorvexView* up = ViewOf(large);
    ASSERT_TRUE(up) << "One Chart Up";
    // Again: the open window comes forward, no second one opens.
    const std::size_t count = Views().size();
    view->OnChartUp();
    EXPECT_EQ(Views().size(), count);
    pf::ResetBeepCounts();
    up->OnChartUp();
    EXPECT_EQ(pf::BeepCount(pf::BeepKind::Information), 1) << "nothing above 1:80000";
}

class EdgeSwitch : public ChartSwitch {
public:
    void SetUp() override
    {
        ChartSwitch::SetUp();
        g_pSettings->SetValue(AppSetting::AutoSelectNextChart, "T");
        // Two charts side by side, the first west of 76.3 W, the second east of it.
        west = InstallSynthetic("25000_1", 40000, 39.0, 38.9, 76.5, 76.3);
        east = InstallSynthetic("25000_2", 40000, 39.0, 38.9, 76.3, 76.1);
    }
    CInstalledChart* west = nullptr;
    CInstalledChart* east = nullptr;
};

TEST_F(EdgeSwitch, AConstructionCrossingTheEdgeGoesOnInTheNextChartsWindow)
{
    CCorvexView* from = Open(west);
    ASSERT_TRUE(from);
    SetClientSize(*from, 300, 200);
    auto* route = g_pNavObjects->CreateNavObject<CNavRoute>();
    auto* mark = g_pNavObjects->CreateNavObject<CNavMark>();
    mark->InitNew(route->SelfRef(), LatLon{38.95, 76.35}, false);
    route->InsertMark(mark);
    from->m_construction = route;
    from->m_rubberBand = true;
    from->m_rubberEnd = {150, 100};
    from->m_toolMode = 3;
    from->m_cursors[0] = QCursor(Qt::CrossCursor);
    pf::MouseCapture::SetCapture(from);

    // Inside: nothing happens, the drag is on the chart now.
    EXPECT_FALSE(from->CheckDragAtChartEdge(LatLon{38.95, 76.32}));
    EXPECT_TRUE(from->m_dragOnChart);
    EXPECT_TRUE(from->CheckDragAtChartEdge(LatLon{38.95, 76.25}));
    CCorvexView* to = ViewOf(east);
    ASSERT_TRUE(to) << "the second chart's window";
    EXPECT_EQ(to->m_construction, route);
    EXPECT_TRUE(to->m_rubberBand);
    EXPECT_EQ(to->m_toolMode, 3);
    EXPECT_EQ(to->cursor().shape(), Qt::CrossCursor);
    EXPECT_EQ(pf::MouseCapture::GetCapture(), to);
    EXPECT_EQ(from->m_construction, nullptr);
    EXPECT_FALSE(from->m_rubberBand);
    EXPECT_EQ(from->m_toolMode, 1);
    EXPECT_EQ(from->m_cursors[0].shape(), Qt::ArrowCursor);
    EXPECT_EQ(route->MarkCount(), 1) << "the construction is not ended by the switch";
    pf::MouseCapture::ReleaseCapture();
    to->m_construction = nullptr;
    to->m_rubberBand = false;
}

// A route drawn with the Route tool by mouse events across the first chart's east edge:
// the rubber band's move past the edge brings up the second chart's window, which goes on
// with the same route from its last mark; the marks clicked there join it, and the
// finished route holds every mark, each where it was clicked.
TEST_F(EdgeSwitch, ARouteDrawnByClicksAcrossTheEdgeGoesOnInTheSecondWindow)
{
    g_pSettings->SetValue(AppSetting::PromptForNameOfNewObject, "F");
    CCorvexView* from = Open(west);
    ASSERT_TRUE(from);
    SetClientSize(*from, 300, 200);
    from->CenterOnLatLon(LatLon{38.95, 76.32});
    from->setFocus();
    Pump();
    auto at = [](const CCorvexView* v, const LatLon& p) {
        const pf::Point q = v->Chart()->LatLonToViewPixel(p);
        return QPoint(q.x, q.y);
    };
    const LatLon onWest[] = {{38.96, 76.34}, {38.94, 76.33}, {38.955, 76.31}};
    const LatLon pastEdge{38.95, 76.29};
    const LatLon onEast[] = {{38.945, 76.28}, {38.96, 76.27}};
    for (const LatLon& p : onWest)
        ASSERT_TRUE(from->ClientRect().PtInRect({at(from, p).x(), at(from, p).y()})) << p.latitude << " " << p.longitude;
    const QPoint edge = at(from, pastEdge);
    ASSERT_TRUE(from->ClientRect().PtInRect({edge.x(), edge.y()}))
        << "the edge lies inside the window, clear of its borders";

    RunCommand(*from, ID_NEW_ROUTE);
    ASSERT_EQ(from->m_toolMode, CCorvexView::TOOL_ROUTE);
    for (const LatLon& p : onWest) {
        QTest::mouseMove(from, at(from, p));
        QTest::mouseClick(from, Qt::LeftButton, Qt::NoModifier, at(from, p));
        Pump();
    }
    CNavCollectionBase* route = from->m_construction;
    ASSERT_TRUE(route);
    ASSERT_EQ(route->MarkCount(), 3);
    EXPECT_EQ(ViewOf(east), nullptr);

    // The rubber band follows the pointer inside the chart, then past its edge.
    QTest::mouseMove(from, at(from, {38.952, 76.305}));
    Pump();
    EXPECT_TRUE(from->m_rubberBand);
    EXPECT_EQ(ViewOf(east), nullptr) << "still on the first chart";
    QTest::mouseMove(from, edge);
    Pump();
    CCorvexView* to = ViewOf(east);
    ASSERT_TRUE(to) << "the second chart's window";
    EXPECT_EQ(to->m_construction, route);
    EXPECT_TRUE(to->m_rubberBand);
    EXPECT_EQ(to->m_toolMode, CCorvexView::TOOL_ROUTE);
    EXPECT_EQ(pf::MouseCapture::GetCapture(), to);
    EXPECT_EQ(from->m_construction, nullptr);
    EXPECT_FALSE(from->m_rubberBand);
    EXPECT_EQ(from->m_toolMode, CCorvexView::TOOL_POINTER);
    // In the new window the band runs from the route's last mark to the pointer: its middle
    // is drawn over the chart, and not without the band.
    const QPoint target = at(to, onEast[0]);
    for (const LatLon& p : onEast)
        ASSERT_TRUE(to->ClientRect().PtInRect({at(to, p).x(), at(to, p).y()})) << p.latitude << " " << p.longitude;
    QTest::mouseMove(to, target);
    Pump();
    EXPECT_EQ(to->m_rubberEnd.x, target.x());
    EXPECT_EQ(to->m_rubberEnd.y, target.y());
    const QPoint last = PixelOf(*to, *route->MarkAt(2));
    EXPECT_EQ(last, at(to, onWest[2])) << "the last mark, seen from the second window";
    const QImage with = Shown(*to);
    to->m_rubberBand = false;
    const QImage without = Shown(*to);
    to->m_rubberBand = true;
    const QPoint middle = (last + target) / 2;
    bool drawn = false;
    for (int dx = -1; dx <= 1; ++dx)
        for (int dy = -1; dy <= 1; ++dy)
            drawn = drawn || with.pixel(middle + QPoint(dx, dy)) != without.pixel(middle + QPoint(dx, dy));
    EXPECT_TRUE(drawn) << "no rubber band between the last mark and the pointer";

    // The next clicks land in the second window; a double click ends the route.
    QTest::mouseClick(to, Qt::LeftButton, Qt::NoModifier, target);
    Pump();
    const QPoint end = at(to, onEast[1]);
    QTest::mouseMove(to, end);
    // As the window system gives a double click: a click, then the second press's
    // double-click event.
    QTest::mouseClick(to, Qt::LeftButton, Qt::NoModifier, end);
    QTest::mouseDClick(to, Qt::LeftButton, Qt::NoModifier, end);
    Pump();
    EXPECT_EQ(to->m_construction, nullptr);
    EXPECT_EQ(to->m_toolMode, CCorvexView::TOOL_POINTER);
    EXPECT_FALSE(to->m_rubberBand);
    const auto routes = g_pNavObjects->ListObjects(NavList::Routes);
    ASSERT_EQ(routes.size(), 1u);
    ASSERT_EQ(routes[0], route);
    ASSERT_EQ(route->MarkCount(), 5) << "every clicked mark, one each";
    std::vector<LatLon> clicked(std::begin(onWest), std::end(onWest));
    clicked.insert(clicked.end(), std::begin(onEast), std::end(onEast));
    // Within a pixel of the chart clicked on (a pixel is about 0.0003 degrees here).
    for (int i = 0; i < 5; ++i) {
        SCOPED_TRACE(i);
        const LatLon p = route->MarkAt(i)->GetPosition();
        EXPECT_NEAR(p.latitude, clicked[std::size_t(i)].latitude, 0.0006);
        EXPECT_NEAR(p.longitude, clicked[std::size_t(i)].longitude, 0.0006);
        EXPECT_EQ(i < 3 ? west->ContainsPosition(p) : east->ContainsPosition(p), true);
    }
    pf::MouseCapture::ReleaseCapture();
}

// The edge scroll's step looks at the cursor: past the chart's east edge it hands over.
TEST_F(EdgeSwitch, TheEdgeScrollStepSwitchesWhenTheCursorIsPastTheEdge)
{
    CCorvexView* from = Open(east);
    ASSERT_TRUE(from);
    SetClientSize(*from, 300, 200);
    from->CenterOnLatLon(LatLon{38.95, 76.31});
    auto* mark = g_pNavObjects->CreateNavObject<CNavMark>();
    mark->InitNew({}, LatLon{38.95, 76.29}, false);
    from->m_dragObject = mark;
    from->m_dragOnChart = true;
    // West of 76.3 W, on the first chart only.
    const pf::Point west = from->Chart()->LatLonToViewPixel(LatLon{38.95, 76.33});
    ASSERT_TRUE(west.x >= 0 && west.x < 300) << west.x;
    QCursor::setPos(from->mapToGlobal(QPoint(west.x, west.y)));
    if (from->mapFromGlobal(QCursor::pos()) != QPoint(west.x, west.y))
        GTEST_SKIP() << "the platform does not move the cursor";
    from->EdgeScrollStep();
    CCorvexView* to = ViewOf(this->west);
    ASSERT_TRUE(to);
    EXPECT_EQ(to->m_dragObject, mark);
    EXPECT_EQ(from->m_dragObject, nullptr);
    to->m_dragObject = nullptr;
}

TEST_F(EdgeSwitch, ADraggedMarkFollowsAndNothingSwitchesWhenTheSettingIsOffOrNoChartIsThere)
{
    CCorvexView* from = Open(west);
    ASSERT_TRUE(from);
    SetClientSize(*from, 300, 200);
    auto* mark = g_pNavObjects->CreateNavObject<CNavMark>();
    mark->InitNew({}, LatLon{38.95, 76.35}, false);
    from->m_dragObject = mark;
    from->m_selection = mark;
    from->m_dragOnChart = true;

    g_pSettings->SetValue(AppSetting::AutoSelectNextChart, "F");
    EXPECT_FALSE(from->CheckDragAtChartEdge(LatLon{38.95, 76.25}));
    EXPECT_EQ(ViewOf(east), nullptr);
    EXPECT_EQ(from->m_dragObject, mark);

    g_pSettings->SetValue(AppSetting::AutoSelectNextChart, "T");
    // Off every chart but the grid, from a chart in grid mode: no target, the drag stays.
    from->m_dragOnChart = true;
    EXPECT_FALSE(from->CheckDragAtChartEdge(LatLon{10.0, 30.0}));
    EXPECT_FALSE(from->m_switchingChart);
    EXPECT_EQ(from->m_dragObject, mark);

    from->m_dragOnChart = true;
    EXPECT_TRUE(from->CheckDragAtChartEdge(LatLon{38.95, 76.25}));
    CCorvexView* to = ViewOf(east);
    ASSERT_TRUE(to);
    EXPECT_EQ(to->m_dragObject, mark);
    EXPECT_EQ(from->m_dragObject, nullptr);
    EXPECT_EQ(from->m_selection.get(), nullptr);
    to->m_dragObject = nullptr;
}

} // namespace
} // namespace helmora::test
