// Zoom levels and their menus, the zoom commands and keys, with the real chart view on the
// plotting grid and on synthetic charts installed in place.
#include "tests/app/ChartViewFixture.h"

#include "app/CorvexApp.h"
#include "app/MainFrame.h"
#include "platform/widgets/Beep.h"
#include "platform/widgets/Document.h"
#include "tests/support/GuiCharts.h"
#include "tests/support/GuiModalDriver.h"
#include "tests/support/TestEnv.h"

#include <QAction>
#include <QMenu>

#include <cmath>

namespace helmora::test {
namespace {

std::vector<std::string> Texts(const QMenu& menu)
{
    std::vector<std::string> texts;
    for (QAction* a : menu.actions())
        texts.push_back(a->isSeparator() ? "-" : a->text().toStdString());
    return texts;
}

TEST(ZoomLevels, ListedWhileTheScaleStaysBelowTheLimitAndPast128OnlyOnTheGrid)
{
    struct Case {
        const char* name;
        std::uint32_t native;
        bool grid;
        std::size_t count;
        const char* last;
    };
    const Case cases[] = {
        {"NOAA 1:80000", 80000, false, 8, "1/128\t1:10240000"},
        {"grid 1:2500", 2500, true, 16, "1/32768\t1:81920000"},
        {"grid 1:10000000 stops after 1/64", 10000000, true, 7, "1/64\t1:640000000"},
        {"raster 1:10000000", 10000000, false, 7, "1/64\t1:640000000"},
        {"raster 1:2500 stops at 1/128", 2500, false, 8, "1/128\t1:320000"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto items = CCorvexView::ZoomLevels(c.native, c.grid, c.native * 4);
        ASSERT_EQ(items.size(), c.count);
        EXPECT_EQ(items.back().text, c.last);
        EXPECT_EQ(items.front().text, "Full Size\t1:" + std::to_string(c.native));
        for (std::size_t k = 0; k < items.size(); ++k) {
            EXPECT_EQ(items[k].id, 1460 + k);
            EXPECT_EQ(items[k].checked, k == 2) << "only the current scale is checked";
        }
    }
}

class ZoomView : public ChartViewTest {
public:
    // A synthetic north-up chart in place, 1:40000, 800 x 600 pixels around 38.95 N 76.4 W.
    CCorvexView* OpenSynthetic(std::uint32_t scale = 40000)
    {
        const auto path = TestDir() / "cd" / ("3" + std::to_string(scale) + "_1.KAP");
        std::filesystem::create_directories(path.parent_path());
        WriteSyntheticKap(path, 800, 600, scale, 39.0, 38.9, 76.5, 76.3);
        return Open(InstallInPlace(path));
    }
};

TEST_F(ZoomView, ToolsZoomShowsThePlaceholderUntilTheFirstRebuildThenTheLevelsWithTheCurrentChecked)
{
    QMenu* zoom = g_pMainFrame->Submenu(129, "zoom");
    ASSERT_TRUE(zoom);
    EXPECT_EQ(Texts(*zoom), std::vector<std::string>{"Zooming Not Available for This Chart"});
    // The window's activation rebuilds the menu for its chart.
    CCorvexView* view = Open(GridRecord());
    ASSERT_TRUE(view);
    ASSERT_EQ(zoom->actions().size(), 16);
    view->RebuildZoomMenu();
    ASSERT_EQ(zoom->actions().size(), 16);
    EXPECT_EQ(zoom->actions()[0]->text().toStdString(), "Full Size\t1:2500");
    EXPECT_TRUE(zoom->actions()[0]->isChecked());

    // A level chosen from the menu bar: the title, the check marks and the menu follow.
    ASSERT_TRUE(g_pMainFrame->Router().ExecuteAlong(1462, g_pMainFrame->RouteFrom(view)));
    EXPECT_EQ(view->Chart()->Zoom(), 4);
    EXPECT_EQ(view->m_effectiveScale, 10000u);
    EXPECT_EQ(view->m_requestedZoom, 4);
    EXPECT_NE(view->GetDocument()->GetTitle().find("1:10000 (1:2500)"), std::string::npos)
        << view->GetDocument()->GetTitle();
    g_pMainFrame->Router().UpdateActions(zoom->actions());
    for (int k = 0; k < 16; ++k)
        EXPECT_EQ(zoom->actions()[k]->isChecked(), k == 2) << k;

    // Opening the submenu lists the levels of the active chart window's chart.
    ZoomView::SetClientSize(*view, 200, 150);
    view->GetDocument()->OnCloseDocument();
    Pump();
    const auto path = TestDir() / "cd" / "380000_1.KAP";
    std::filesystem::create_directories(path.parent_path());
    WriteSyntheticKap(path, 400, 300, 80000, 39.0, 38.9, 76.5, 76.3);
    view = Open(InstallInPlace(path));
    ASSERT_TRUE(view);
    ASSERT_EQ(g_pMainFrame->ActiveView(), view);
    Q_EMIT zoom->aboutToShow();
    ASSERT_EQ(zoom->actions().size(), 8);
    EXPECT_EQ(zoom->actions().back()->text().toStdString(), "1/128\t1:10240000");
    EXPECT_TRUE(zoom->actions()[0]->isChecked());

    // The chart menu's form holds its own items.
    QMenu popup;
    view->RebuildZoomMenu(&popup);
    ASSERT_EQ(popup.actions().size(), 8);
    EXPECT_TRUE(popup.actions()[0]->isChecked());
    EXPECT_NE(popup.actions()[2], zoom->actions()[2]);
}

// The position under the view's centre, and the one under a pixel, after a zoom about it.
TEST_F(ZoomView, TheMenuBarZoomsAboutTheCentreAndTheChartMenuAboutItsPoint)
{
    CCorvexView* view = OpenSynthetic();
    ASSERT_TRUE(view);
    SetClientSize(*view, 400, 300);
    CChartBase* chart = view->Chart();
    ASSERT_EQ(view->m_lastRightClick, (pf::Point{0, 0})) << "no right click yet";

    const LatLon centre = chart->PointToLatLon(view->m_center);
    ASSERT_TRUE(g_pMainFrame->Router().ExecuteAlong(1461, g_pMainFrame->RouteFrom(view)));
    ASSERT_EQ(chart->Zoom(), 2);
    const pf::Point back = chart->LatLonToViewPixel(centre);
    EXPECT_LE(std::abs(back.x - view->m_center.x), 1);
    EXPECT_LE(std::abs(back.y - view->m_center.y), 1);

    // From the chart menu, opened at a point: that point's position comes to the centre.
    view->m_lastRightClick = {100, 80};
    const LatLon clicked = chart->PointToLatLon(view->m_lastRightClick);
    {
        CCorvexView::PointMenuScope scope(*view);
        ASSERT_TRUE(g_pMainFrame->Router().ExecuteAlong(1460, g_pMainFrame->RouteFrom(view)));
    }
    ASSERT_EQ(chart->Zoom(), 1);
    const pf::Point moved = chart->LatLonToViewPixel(clicked);
    EXPECT_LE(std::abs(moved.x - view->m_center.x), 1);
    EXPECT_LE(std::abs(moved.y - view->m_center.y), 1);
    EXPECT_FALSE(view->m_menuAtPoint);
}

TEST_F(ZoomView, TheKeysStopAt128OnAChartAt32768OnTheGridAndAt1InEachWithABeep)
{
    struct Case {
        const char* name;
        bool grid;
        int limit;
    };
    for (const Case& c : {Case{"synthetic raster", false, 128}, Case{"grid", true, 32768}}) {
        SCOPED_TRACE(c.name);
        CCorvexView* view = c.grid ? Open(GridRecord()) : OpenSynthetic();
        ASSERT_TRUE(view);
        SetClientSize(*view, 300, 200);
        pf::ResetBeepCounts();
        EXPECT_TRUE(view->OnZoomKey(Qt::Key_Plus, false));
        EXPECT_EQ(pf::BeepCount(pf::BeepKind::Information), 1) << "zoom in at full size";
        int steps = 0;
        while (view->Chart()->Zoom() < c.limit && steps < 20) {
            ASSERT_TRUE(view->OnZoomKey(Qt::Key_Minus, false));
            ++steps;
        }
        EXPECT_EQ(view->Chart()->Zoom(), c.limit);
        EXPECT_EQ(pf::BeepCount(pf::BeepKind::Information), 1) << "no beep on the way";
        EXPECT_EQ(view->m_effectiveScale, view->Chart()->Scale() * std::uint32_t(c.limit));
        view->OnZoomKey(Qt::Key_Minus, false);
        EXPECT_EQ(view->Chart()->Zoom(), c.limit);
        EXPECT_EQ(pf::BeepCount(pf::BeepKind::Information), 2) << "zoom out at the limit";
        EXPECT_TRUE(view->OnZoomKey(Qt::Key_Equal, false));
        EXPECT_EQ(view->Chart()->Zoom(), c.limit / 2);
        EXPECT_FALSE(view->OnZoomKey(Qt::Key_A, false));
        view->GetDocument()->OnCloseDocument();
        Pump();
    }
}

TEST_F(ZoomView, AnEffectiveScalePast32BitsIsRefusedWithABeep)
{
    CCorvexView* view = OpenSynthetic(40000);
    ASSERT_TRUE(view);
    pf::ResetBeepCounts();
    // 40000 x 2^17 > 2^32: the key's form computes it in 64 bits.
    EXPECT_FALSE(view->ApplyZoom(1 << 17, view->m_center));
    EXPECT_EQ(pf::BeepCount(pf::BeepKind::Information), 1);
    EXPECT_EQ(view->Chart()->Zoom(), 1);
    EXPECT_EQ(view->m_effectiveScale, 40000u);
}

// A chart whose file was cut short under its window: the zoom that needs the missing rows
// fails, and the view is left at its previous zoom, scale and title.
TEST_F(ZoomView, AZoomThatCannotBeDrawnLeavesTheViewAtItsPreviousZoom)
{
    HELMORA_REQUIRE_FIXTURES(fixtures);
    const std::filesystem::path source = TestDir() / "cut";
    std::filesystem::create_directories(source);
    const std::filesystem::path file = source / "11361_2.KAP";
    std::filesystem::copy_file(fixtures / "charts" / "noaa" / "11361_2.KAP", file);
    CCorvexView* view = Open(InstallInPlace(file));
    ASSERT_TRUE(view);
    SetClientSize(*view, 400, 300);
    ASSERT_TRUE(view->ApplyZoom(2, view->m_center));
    std::filesystem::resize_file(file, std::filesystem::file_size(file) / 3);
    m_boxes.SetResponder([](const RecordedMessageBox&) { return IDOK; });
    int zoom = 4;
    std::string title;
    LatLon centre;
    for (; zoom <= 128; zoom *= 2) {
        title = view->GetDocument()->GetTitle();
        centre = view->Chart()->PointToLatLon(view->m_center);
        if (!view->ApplyZoom(zoom, view->m_center))
            break;
    }
    m_boxes.SetResponder({});
    ASSERT_LE(zoom, 128) << "some zoom reads past the cut";
    EXPECT_GE(m_boxes.Boxes().size(), 1u) << "the chart reported its read error";
    EXPECT_EQ(view->Chart()->Zoom(), zoom / 2);
    EXPECT_EQ(view->m_effectiveScale, view->Chart()->Scale() * std::uint32_t(zoom / 2));
    EXPECT_EQ(view->GetDocument()->GetTitle(), title);
    const pf::Point back = view->Chart()->LatLonToViewPixel(centre);
    EXPECT_LE(std::abs(back.x - view->m_center.x), 1);
    EXPECT_LE(std::abs(back.y - view->m_center.y), 1);
    Pump(50);
}

TEST_F(ZoomView, TheZoomToolsPopupZoomsAboutTheCentreAndLeavesThePointerTool)
{
    CCorvexView* view = Open(GridRecord());
    ASSERT_TRUE(view);
    SetClientSize(*view, 300, 200);
    view->m_lastRightClick = {10, 10};
    const LatLon centre = view->Chart()->PointToLatLon(view->m_center);
    ModalDriver driver;
    std::vector<std::string> listed;
    driver.Expect("").Do([&](QWidget* w) { listed = Texts(*qobject_cast<QMenu*>(w)); }).Choose(1463);
    ASSERT_TRUE(g_pMainFrame->Router().ExecuteAlong(32794, g_pMainFrame->RouteFrom(view)));
    EXPECT_TRUE(driver.Verify());
    EXPECT_EQ(listed.size(), 16u);
    EXPECT_EQ(view->Chart()->Zoom(), 8);
    EXPECT_EQ(view->m_lastRightClick, view->m_center);
    const pf::Point back = view->Chart()->LatLonToViewPixel(centre);
    EXPECT_LE(std::abs(back.x - view->m_center.x), 1);
    EXPECT_LE(std::abs(back.y - view->m_center.y), 1);
}

} // namespace
} // namespace helmora::test
