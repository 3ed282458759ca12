// The QuickView window in a real chart view: made when the window opens (never on the
// plotting grid), its red rectangle kept on the chart's origin and the view's size through
// scrolls, centrings and resizes, Show QuickView toggling it, a missing thumbnail made on
// demand and a damaged one refused without harm.
#include "tests/app/ChartViewFixture.h"

#include "charts/core/ChartImage.h"
#include "charts/manager/InstalledChart.h"
#include "charts/manager/ThumbNail.h"
#include "charts/ui/ThumbNailWindow.h"
#include "model/core/AppSettings.h"
#include "platform/widgets/CommandTarget.h"
#include "platform/widgets/Document.h"
#include "tests/charts/support/KapWriter.h"
#include "tests/support/Subprocess.h"
#include "tests/support/TestEnv.h"

#include <cmath>
#include <filesystem>
#include <fstream>

#include <QApplication>
#include <QEvent>
#include <QObject>

namespace fs = std::filesystem;

namespace helmora::test {
namespace {

// Drives real chart views and their QuickViews by scrolls, resizes, zoom keys and commands, then
// compares the windows with values worked out here. The fixture installs a chart, OpenShown opens
// it with its QuickView and pumps the events, and Expected works out the red rectangle anew from
// the chart's origin, zoom and client area. Its rounding goes through HalfAway, which takes halves
// away from zero: 30.5 gives 31 and -2.5 gives -3. Failures that the program reports land in
// m_boxes, so the tests read the count and caption there along with the state of the view.
std::int32_t HalfAway(double v) { return std::int32_t(v < 0 ? -std::floor(-v + 0.5) : std::floor(v + 0.5)); }

// Counts the showing of windows named by an id.
class ShowCounter : public QObject {
public:
    // A filter on the application sees the events of objects that do not exist yet, so the counter
    // can be set up before the code that creates the window runs.
    explicit ShowCounter(QString name) : m_name(std::move(name)) { qApp->installEventFilter(this); }
    // Taken out here, while m_name still exists, so that no event reaches a half-destroyed filter.
    ~ShowCounter() override { qApp->removeEventFilter(this); }
    int shown = 0;

protected:
    // Counts each Show event, so a window hidden and shown again counts twice. isWidgetType is
    // tested before the static_cast, which is valid only for widgets, and isWindow leaves out
    // child widgets that carry the same name.
    bool eventFilter(QObject* object, QEvent* event) override
    {
        if (event->type() == QEvent::Show && object->objectName() == m_name && object->isWidgetType() &&
            static_cast<QWidget*>(object)->isWindow())
            ++shown;
        // False lets the event go on to its receiver; true would swallow the show being counted.
        return false;
    }

private:
    QString m_name;
};

class ChartViewQuickView : public ChartViewTest {
public:
    // A synthetic 1600 x 1100 chart installed in place, with or without its QuickView.
    CInstalledChart* InstallSynthetic(bool withQuickView)
    {
        const fs::path dir = TestDir() / "cd";
        fs::create_directories(dir);
        KapSpec spec = MercatorSpec(1600, 1100, 4, 6, 7);
        spec.palette = {{255, 128, 1}, {10, 20, 30}, {200, 200, 200}, {0, 90, 180}, {60, 160, 60}, {240, 240, 120}};
        WriteKap(dir / "SYN.KAP", spec);
        CInstalledChart* record = InstallInPlace(dir / "SYN.KAP");
        // CreateQuickView also leaves the file's path in the record's m_quickViewPath, which the
        // truncation test uses to find the file. The check is an EXPECT because a fatal ASSERT
        // cannot be used in a function that returns a value.
        if (record && withQuickView) {
            CThumbNail maker;
            EXPECT_TRUE(maker.CreateQuickView("SYN.BMP", *record));
        }
        return record;
    }

    // A chart window that opens with its QuickView shown, as the program opens one.
    CCorvexView* OpenShown(CInstalledChart* record, std::int32_t mode = CHART_MODE_GRID)
    {
        // Takes the null of a failed install, so callers can nest InstallSynthetic in the call and
        // check only the view.
        if (!record)
            return nullptr;
        auto* view = dynamic_cast<CCorvexView*>(theApp.OpenChartView(record, mode, nullptr, true));
        Pump();
        return view;
    }

    static bool RunCommand(CCorvexView& view, std::uint32_t id)
    {
        pf::CommandCall call = pf::CommandCall::Run();
        return view.OnCmdMsg(id, call);
    }

    // The rectangle the window must show for the view as it stands.
    static pf::Rect Expected(const CCorvexView& view)
    {
        // The QuickView window is dereferenced unchecked, so callers first assert that the view
        // has one.
        const CThumbNailWindow& q = *view.QuickViewWindow();
        const CChartBase& chart = *view.Chart();
        const pf::Size size = chart.GetImageSize();
        // Thumbnail pixels per chart pixel, for example 0.1 for a picture 160 wide of a chart 1600
        // wide. The cast to double comes before the division, since an integer division would give
        // 0.
        const double xr = double(q.ThumbNail().ImageRect().Width()) / size.cx;
        const double yr = double(q.ThumbNail().ImageRect().Height()) / size.cy;
        const pf::Point o = chart.OriginPixel();
        const pf::Rect& c = view.ClientRect();
        // The origin is in pixels of the whole chart whatever the zoom, so only the ratio applies
        // to it: 304 at a ratio of 0.1 gives 30.
        const std::int32_t left = HalfAway(o.x * xr), top = HalfAway(o.y * yr);
        // A client pixel covers Zoom() chart pixels each way. The size is rounded by itself and
        // added to the rounded origin, not taken from a rounded right edge. With ratio 0.1, origin
        // 304, width 404 and zoom 1 the right side is 30 + 40 = 70, while rounding 70.8 would give
        // 71.
        return {left, top, left + HalfAway(chart.Zoom() * xr * c.Width()), top + HalfAway(chart.Zoom() * yr * c.Height())};
    }
};

TEST_F(ChartViewQuickView, TheRectangleFollowsScrollsCentringsAndResizesOnARealChart)
{
    const auto fixtures = FixturesDir();
    if (!fixtures)
        GTEST_SKIP() << "the shared fixtures are absent";
    CInstalledChart* record = InstallInPlace(*fixtures / "charts" / "noaa" / "11361_2.KAP");
    ASSERT_TRUE(record);
    {
        // The picture is made before the view opens, so that opening finds it and shows the window
        // at once.
        CThumbNail maker;
        ASSERT_TRUE(maker.CreateQuickView("11361_2.BMP", *record));
    }
    CCorvexView* view = OpenShown(record);
    ASSERT_TRUE(view);
    SetClientSize(*view, 640, 480);
    CThumbNailWindow* q = view->QuickViewWindow();
    ASSERT_TRUE(q);
    EXPECT_FALSE(q->isHidden());
    EXPECT_EQ(view->m_quickViewShown, 1);
    EXPECT_EQ(q->parentWidget(), view);
    EXPECT_EQ(q->objectName(), "104");
    EXPECT_EQ(q->ViewRect(), Expected(*view)) << "after opening";

    struct Step {
        const char* what;
        std::function<void()> run;
    };
    // The steps run in this order on one view, each from the origin, size and zoom the former left
    // behind. Moving a row changes the starting point of those after it.
    const Step steps[] = {
        {"east 137", [&] { view->ScrollEastBy(137, true); }},
        {"south 91", [&] { view->ScrollSouthBy(91, true); }},
        {"west 40", [&] { view->ScrollWestBy(40, false); }},
        {"north 13", [&] { view->ScrollNorthBy(13, false); }},
        {"point to centre", [&] { view->ScrollPointToCenter({500, 400}); }},
        {"centre far away", [&] { view->CenterOnLatLon(view->Chart()->PixelToLatLon(9000, 7000)); }},
        {"origin", [&] { view->SetOriginLatLon(view->Chart()->PixelToLatLon(3000, 2000)); }},
        {"smaller", [&] { SetClientSize(*view, 401, 333); }},
        {"zoom 2 and larger",
         [&] {
             // The zoom is set on the chart itself, not through the view. The size after it
             // differs from the 401 x 333 of the earlier step, so a real resize follows the change
             // of zoom.
             view->Chart()->SetScaleZoom(0, 2);
             SetClientSize(*view, 700, 500);
         }},
        {"zoom out by the key, no resize", [&] { view->OnZoomKey(Qt::Key_Minus, false); }},
        {"edge scroll east",
         [&] {
             // The step is called by hand instead of being waited for, and the direction goes back
             // to 0 so that edge scrolling is over before the rectangle is compared.
             view->SetEdgeScroll(EDGE_EAST);
             view->EdgeScrollStep();
             view->SetEdgeScroll(0);
         }},
    };
    for (const Step& step : steps) {
        // Kept only for the failure message, which then tells where the step began.
        const pf::Point before = view->Chart()->OriginPixel();
        step.run();
        Pump();
        // Expected reads the chart after the step. What is checked is that the rectangle agrees
        // with the view, not how far the view moved, so a move cut short at the chart's edge would
        // also pass.
        EXPECT_EQ(q->ViewRect(), Expected(*view)) << step.what << " from origin " << before.x << "," << before.y;
    }
    EXPECT_EQ(view->QuickViewWindow(), q) << "the same window throughout";
}

// Copy Window at a zoom: the copy's red rectangle is its client area at that zoom, on its
// origin (the formulas of Expected), not the zoom-1 size the window opened with.
TEST_F(ChartViewQuickView, CopyWindowSizesTheCopysRectangleToItsClientArea)
{
    CInstalledChart* record = InstallSynthetic(true);
    ASSERT_TRUE(record);
    CCorvexView* view = OpenShown(record);
    ASSERT_TRUE(view && view->QuickViewWindow());
    SetClientSize(*view, 400, 300);
    // At zoom 4 the client area of 400 x 300 covers 1600 x 1200 chart pixels, the full width of
    // the synthetic chart. A rectangle left at its zoom 1 size would be a quarter as wide and
    // could not pass for the right one.
    for (int i = 0; i < 2; ++i)
        ASSERT_TRUE(view->OnZoomKey(Qt::Key_Minus, false));
    ASSERT_EQ(view->Chart()->Zoom(), 4);
    ASSERT_TRUE(RunCommand(*view, 32824));
    Pump();
    // The copy is found as the chart view among the open documents that is not the original.
    // Documents with another kind of view give null in the cast and are passed over.
    CCorvexView* copy = nullptr;
    for (pf::Document* d : theApp.m_openDocuments.Documents())
        if (auto* v = dynamic_cast<CCorvexView*>(d->FirstView()); v && v != view)
            copy = v;
    ASSERT_TRUE(copy && copy->QuickViewWindow());
    EXPECT_EQ(copy->Chart()->Zoom(), 4);
    EXPECT_EQ(copy->QuickViewWindow()->ViewRect(), Expected(*copy));
}

TEST_F(ChartViewQuickView, ShowQuickViewHidesAndShowsAndTheFlagFollows)
{
    CCorvexView* view = OpenShown(InstallSynthetic(true));
    ASSERT_TRUE(view);
    CThumbNailWindow* q = view->QuickViewWindow();
    ASSERT_TRUE(q);
    ASSERT_FALSE(q->isHidden());

    // An update call asks for the state of the command, enabled and checked, without running it;
    // the window must still be visible afterwards for the toggle below.
    pf::CommandUI ui(32964);
    pf::CommandCall update = pf::CommandCall::Update(ui);
    ASSERT_TRUE(view->OnCmdMsg(32964, update));
    EXPECT_TRUE(ui.Enabled());
    // Checked() is an optional, so this also fails when the check state was never set, not only
    // when it is false.
    EXPECT_EQ(ui.Checked(), std::optional<bool>(true));

    ASSERT_TRUE(RunCommand(*view, 32964));
    EXPECT_TRUE(q->isHidden());
    EXPECT_EQ(view->m_quickViewShown, 0);
    ASSERT_TRUE(RunCommand(*view, 32964));
    EXPECT_FALSE(q->isHidden());
    EXPECT_EQ(view->m_quickViewShown, 1);
    // Hiding keeps the window: the same object comes back, so q stays valid throughout the test.
    EXPECT_EQ(view->QuickViewWindow(), q);

    // Hidden from its own menu: the view's flag follows, and a resize keeps it hidden.
    pf::CommandCall hide = pf::CommandCall::Run();
    ASSERT_TRUE(q->OnCmdMsg(CThumbNailWindow::kCmdHide, hide));
    EXPECT_TRUE(q->isHidden());
    EXPECT_EQ(view->m_quickViewShown, 0);
    // The anchor is changed and the view resized while the window is hidden. Its lower right
    // corner must still land on that of the client area, 500 x 420, so that it is in place when
    // shown again.
    q->SetAnchor(CThumbNailWindow::kAnchorLowerRight);
    SetClientSize(*view, 500, 420);
    EXPECT_TRUE(q->isHidden());
    const pf::Rect w = q->WindowRect();
    EXPECT_EQ(w.right, 500);
    EXPECT_EQ(w.bottom, 420);
    ASSERT_TRUE(RunCommand(*view, 32964));
    EXPECT_FALSE(q->isHidden());
    EXPECT_EQ(view->m_quickViewShown, 1);
    EXPECT_EQ(m_boxes.Count(), 0u);
}

TEST_F(ChartViewQuickView, NightColoursReachThePicture)
{
    CCorvexView* view = OpenShown(InstallSynthetic(true));
    ASSERT_TRUE(view && view->QuickViewWindow());
    // The global flag and the argument are changed together, and both are set back at the end
    // because the global outlives this test.
    g_bNightColors = 1;
    view->ApplyNightColors(true);
    EXPECT_TRUE(view->QuickViewWindow()->ThumbNail().IsNightPalette());
    g_bNightColors = 0;
    view->ApplyNightColors(false);
    EXPECT_FALSE(view->QuickViewWindow()->ThumbNail().IsNightPalette());
}

TEST_F(ChartViewQuickView, TheNewChartViewHasTheKeyboardFocusWithOrWithoutItsQuickView)
{
    CInstalledChart* record = InstallSynthetic(true);
    ASSERT_NE(record, nullptr);
    // Qt reports a focus widget only while a window of the application is active, so the frame is
    // activated before any view opens.
    m_frame->activateWindow();
    // The last round opens a view with a QuickView after one without, while the earlier windows
    // have not been closed by the test.
    for (bool quickView : {true, false, true}) {
        SCOPED_TRACE(quickView);
        auto* view = dynamic_cast<CCorvexView*>(theApp.OpenChartView(record, CHART_MODE_GRID, nullptr, quickView));
        ASSERT_NE(view, nullptr);
        Pump();
        ASSERT_EQ(view->QuickViewWindow() != nullptr, quickView);
        EXPECT_EQ(QApplication::focusWidget(), view)
            << (QApplication::focusWidget() ? QApplication::focusWidget()->metaObject()->className() : "none");
        EXPECT_TRUE(view->hasFocus());
    }
}

TEST_F(ChartViewQuickView, ThePlottingGridNeverGetsOne)
{
    CCorvexView* view = OpenShown(GridRecord());
    ASSERT_TRUE(view);
    EXPECT_EQ(view->QuickViewWindow(), nullptr);
    // Looks through the children as well, to catch a window that was created but not handed to the
    // view.
    EXPECT_TRUE(view->findChildren<CThumbNailWindow*>().isEmpty());
    pf::CommandUI ui(32964);
    pf::CommandCall update = pf::CommandCall::Update(ui);
    // The view still answers for the command, which must come out disabled rather than unhandled.
    ASSERT_TRUE(view->OnCmdMsg(32964, update));
    EXPECT_FALSE(ui.Enabled());
    EXPECT_EQ(m_boxes.Count(), 0u);
}

TEST_F(ChartViewQuickView, AMissingThumbnailIsReportedThenMadeByShowQuickView)
{
    CInstalledChart* record = InstallSynthetic(false);
    ASSERT_TRUE(record);
    const fs::path thumbs = g_pSettings->Value(AppSetting::ThumbNailDirectory);
    fs::create_directories(thumbs);
    // The folder exists but the file does not, so the failure comes from the picture alone, and
    // the message has to name this path.
    record->m_quickViewPath = (thumbs / "SYN.BMP").string();
    CCorvexView* view = OpenShown(record);
    ASSERT_TRUE(view);
    ASSERT_EQ(m_boxes.Count(), 1u);
    EXPECT_EQ(m_boxes.Last().caption, "Load QuickView Error");
    EXPECT_NE(m_boxes.Last().text.find(record->m_quickViewPath), std::string::npos) << m_boxes.Last().text;
    EXPECT_EQ(view->QuickViewWindow(), nullptr);
    EXPECT_TRUE(view->findChildren<CThumbNailWindow*>().isEmpty());
    EXPECT_EQ(view->m_quickViewShown, 0);

    // Emptied so that the count below covers the command only.
    m_boxes.Clear();
    // Must exist before the command runs, since the window it counts is shown during that call.
    ShowCounter creating("287");
    ASSERT_TRUE(RunCommand(*view, 32964));
    EXPECT_EQ(creating.shown, 1) << "the Creating QuickView window";
    // The command tries the file first, as opening did, then makes it.
    ASSERT_EQ(m_boxes.Count(), 1u);
    EXPECT_EQ(m_boxes.Last().caption, "Load QuickView Error");
    ASSERT_TRUE(view->QuickViewWindow());
    EXPECT_FALSE(view->QuickViewWindow()->isHidden());
    EXPECT_EQ(view->m_quickViewShown, 1);
    EXPECT_EQ(fs::path(record->m_quickViewPath).filename(), "SYN.BMP");
    // Pillow reads the file independently of the program's own loader; mode P is an image with a
    // palette.
    const ProcessResult pil = RunProcess(
        {Python(), "-c", "import sys; from PIL import Image; im = Image.open(sys.argv[1]); print(im.mode, *im.size)",
         record->m_quickViewPath});
    ASSERT_EQ(pil.exitCode, 0) << pil.err;
    // The file keeps its rows padded to 4 bytes; the window shows the columns rendered.
    const CThumbNail& thumbNail = view->QuickViewWindow()->ThumbNail();
    const pf::Rect& image = thumbNail.ImageRect();
    EXPECT_EQ(pil.out, "P " + std::to_string(thumbNail.Bitmap().Width()) + " " + std::to_string(image.Height()) + "\n");
    // With one byte to a pixel the padding shows as extra columns: a picture 201 wide is stored
    // 204 wide. This is why Expected uses ImageRect and not the bitmap's width.
    EXPECT_EQ(ChartImage::StrideOf(image.Width()), thumbNail.Bitmap().Width());
    EXPECT_EQ(view->QuickViewWindow()->ViewRect(), Expected(*view));
}

TEST_F(ChartViewQuickView, ATruncatedThumbnailIsRefusedAndTheViewGoesOn)
{
    CInstalledChart* record = InstallSynthetic(true);
    ASSERT_TRUE(record);
    const std::uintmax_t size = fs::file_size(record->m_quickViewPath);
    // The file still exists but two thirds of it are gone, so the refusal has its own caption,
    // unlike that of a missing file.
    fs::resize_file(record->m_quickViewPath, size / 3);
    CCorvexView* view = OpenShown(record);
    ASSERT_TRUE(view);
    ASSERT_EQ(m_boxes.Count(), 1u);
    EXPECT_EQ(m_boxes.Last().caption, "Corrupt QuickView File");
    EXPECT_EQ(view->QuickViewWindow(), nullptr);
    EXPECT_EQ(view->m_quickViewShown, 0);
    // With no QuickView window there is no rectangle to move, and scrolling, resizing and drawing
    // must all work without it.
    EXPECT_TRUE(view->ScrollEastBy(50, true));
    SetClientSize(*view, 300, 200);
    EXPECT_FALSE(Shown(*view).isNull());
}

} // namespace
} // namespace helmora::test
