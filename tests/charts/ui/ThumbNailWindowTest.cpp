// The QuickView window over a stand-in chart view: a synthetic BSB chart installed as the
// program installs one, its QuickView made by CThumbNail::CreateQuickView, the window made
// on it; the red rectangle's arithmetic, the mouse, the menu, the anchors and the night
// colours, against the formulas written out here.
#include "charts/ui/ThumbNailWindow.h"

#include <cmath>
#include <filesystem>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include <QAction>
#include <QApplication>
#include <QCursor>
#include <QMenu>
#include <QTest>
#include <QWidget>

#include <gtest/gtest.h>

#include "charts/core/ChartBase.h"
#include "charts/manager/InstalledChartNOAARaster.h"
#include "charts/noaa/NOAAChartFactory.h"
#include "charts/ui/QuickViewHost.h"
#include "model/core/AppSettings.h"
#include "tests/charts/support/KapWriter.h"
#include "tests/support/GuiModalDriver.h"
#include "tests/support/GuiPixels.h"
#include "tests/support/ScriptedMessageBoxes.h"
#include "tests/support/Subprocess.h"
#include "tests/support/TestEnv.h"

namespace fs = std::filesystem;
using namespace helmora::test;

namespace {

// Half away from zero, as the window must round.
std::int32_t HalfAway(double v) { return std::int32_t(v < 0 ? -std::floor(-v + 0.5) : std::floor(v + 0.5)); }

// A chart view in the small: the client rectangle, the chart, and a record of what the
// window asked of it. Re-origining centres the chart on the position and syncs the
// window, as the chart view does.
class FakeHost : public IQuickViewHost {
public:
    CChartBase* chart = nullptr;
    pf::Rect client;
    CThumbNailWindow* window = nullptr;
    std::vector<LatLon> origins;
    int hidden = 0;

    const CChartBase& QuickViewChart() const override { return *chart; }
    pf::Rect QuickViewClientRect() const override { return client; }
    bool SetOriginLatLon(const LatLon& position) override
    {
        origins.push_back(position);
        chart->CenterOn(position, client);
        if (window)
            window->SyncViewRectOrigin();
        return true;
    }
    void QuickViewHidden() override { ++hidden; }
};

// 1600 x 1100 pixels: reduction 8, a picture of 201 x 138 rendered pixels kept 204 bytes
// wide; the window shows the 201 columns, so the ratios are 201 / 1600 = 0.125625 and
// 138 / 1100. Its first colour is
// (255, 128, 1).
constexpr std::int32_t kChartWidth = 1600;
constexpr std::int32_t kChartHeight = 1100;

class QuickViewWindowTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        fs::create_directories(CAppSettings::DefaultValue(AppSetting::ThumbNailDirectory));
        const fs::path dir = TestDir() / "charts";
        fs::create_directories(dir);
        KapSpec spec = MercatorSpec(kChartWidth, kChartHeight, 4, 6, 7);
        spec.palette = {{255, 128, 1}, {10, 20, 30}, {200, 200, 200}, {0, 90, 180}, {60, 160, 60}, {240, 240, 120}};
        WriteKap(dir / "SYN.KAP", spec);
        record = InstallNOAAChartFile(dir, dir, "SYN.KAP", true, nullptr);
        ASSERT_TRUE(record);
        CThumbNail maker;
        ASSERT_TRUE(maker.CreateQuickView("SYN.BMP", *record));
        chart = CreateNOAAChartObject(record.get(), CHART_MODE_GRID);
        ASSERT_TRUE(chart);
        ASSERT_EQ(chart->GetImageSize(), (pf::Size{kChartWidth, kChartHeight}));

        view = std::make_unique<QWidget>();
        view->resize(640, 480);
        host.chart = chart.get();
        host.client = {0, 0, 640, 480};
        window = new CThumbNailWindow;
        host.window = window;
        ASSERT_TRUE(window->LoadQuickView(record->m_quickViewPath, true));
        ASSERT_TRUE(window->Create(&host, view.get(), CThumbNailWindow::kChildId));
        view->show();
        window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(view.get()));
    }
    void TearDown() override { g_bNightColors = 0; }

    const pf::Rect& Image() const { return window->ThumbNail().ImageRect(); }

    // Puts the chart at a zoom with its origin pixel at `origin` (the view centred on the
    // position of the image pixel that lies at the client's middle then).
    void PlaceOrigin(std::int32_t zoom, pf::Point origin)
    {
        chart->SetScaleZoom(0, 1);
        const pf::Point o = chart->OriginPixel();
        const pf::Point centre{origin.x + host.client.Width() / 2 * zoom, origin.y + host.client.Height() / 2 * zoom};
        const LatLon at = chart->PointToLatLon({centre.x - o.x, centre.y - o.y});
        chart->SetScaleZoom(0, zoom);
        chart->CenterOn(at, host.client);
    }

    // Where the release after a drag must re-origin the view: the rectangle's centre as
    // fractions of the picture, an image pixel, a view pixel, a position.
    LatLon DropPosition(const pf::Rect& r) const
    {
        const double fx = (r.left + HalfAway(r.Width() / 2.0)) / double(Image().Width());
        const double fy = (r.top + HalfAway(r.Height() / 2.0)) / double(Image().Height());
        const pf::Point image{HalfAway(fx * kChartWidth), HalfAway(fy * kChartHeight)};
        return ViewPositionOf(image);
    }
    LatLon ViewPositionOf(pf::Point image) const
    {
        const pf::Point o = chart->OriginPixel();
        const std::int32_t z = chart->Zoom();
        return chart->PointToLatLon({(image.x - o.x) / z, (image.y - o.y) / z});
    }

    // A widget point of a picture point.
    static QPoint At(pf::Point picture) { return CThumbNailWindow::ClientOrigin() + QPoint(picture.x, picture.y); }
    static QPoint At(std::int32_t x, std::int32_t y) { return At(pf::Point{x, y}); }

    ScriptedMessageBoxes boxes;
    std::unique_ptr<CInstalledChartNOAARaster> record;
    std::unique_ptr<CChartBase> chart;
    std::unique_ptr<QWidget> view;
    FakeHost host;
    CThumbNailWindow* window = nullptr; // the view's child
};

TEST_F(QuickViewWindowTest, IsAChildOfItsViewSizedToThePictureUnderItsCaption)
{
    EXPECT_EQ(window->parentWidget(), view.get());
    EXPECT_EQ(window->objectName(), "104");
    EXPECT_EQ(Image(), (pf::Rect{0, 0, 201, 138}));
    const QPoint client = CThumbNailWindow::ClientOrigin();
    EXPECT_GT(client.y(), client.x()) << "a caption above the picture";
    EXPECT_EQ(window->WindowRect(), (pf::Rect{0, 0, 201 + 2 * client.x(), 138 + client.y() + client.x()}));
    EXPECT_DOUBLE_EQ(window->XRatio(), 201.0 / 1600.0);
    EXPECT_DOUBLE_EQ(window->YRatio(), 138.0 / 1100.0);
    EXPECT_EQ(window->Anchor(), CThumbNailWindow::kAnchorNone);
    EXPECT_EQ(window->RedPen(), pf::Pen::Solid(2, pf::RGB(255, 0, 0)));

    // Made, it is hidden until its view shows it.
    auto* other = new CThumbNailWindow;
    ASSERT_TRUE(other->LoadQuickView(record->m_quickViewPath, true));
    ASSERT_TRUE(other->Create(&host, view.get(), 104));
    EXPECT_FALSE(other->isVisible());
    // Without a picture there is no window.
    auto* empty = new CThumbNailWindow;
    empty->setParent(view.get());
    EXPECT_FALSE(empty->Create(&host, view.get(), 104));
}

// A binary portable pixmap (P6, maxval 255) as netpbm writes it.
struct Pixmap {
    int width = 0, height = 0;
    std::string bytes; // 3 per pixel, rows top-down
    pf::COLORREF At(int x, int y) const
    {
        const std::size_t i = 3 * (std::size_t(y) * std::size_t(width) + std::size_t(x));
        return pf::RGB(std::uint8_t(bytes[i]), std::uint8_t(bytes[i + 1]), std::uint8_t(bytes[i + 2]));
    }
};

std::optional<Pixmap> ParsePixmap(const std::string& ppm)
{
    std::istringstream in(ppm);
    std::string magic;
    int maxval = 0;
    Pixmap p;
    if (!(in >> magic >> p.width >> p.height >> maxval) || magic != "P6" || maxval != 255 || p.width <= 0 ||
        p.height <= 0)
        return std::nullopt;
    in.get(); // the one white-space byte before the pixels
    p.bytes = ppm.substr(std::size_t(in.tellg()));
    if (p.bytes.size() != 3 * std::size_t(p.width) * std::size_t(p.height))
        return std::nullopt;
    return p;
}

TEST_F(QuickViewWindowTest, ThePictureIsTheFilesRenderedColumnsWithoutTheirPadding)
{
    // netpbm reads the file as the BMP it is: 204 columns, the last three the rows' padding.
    ProcessResult r;
    try {
        r = RunProcess({"bmptopnm", record->m_quickViewPath});
    } catch (const std::exception& e) {
        GTEST_SKIP() << "netpbm's bmptopnm cannot be run: " << e.what();
    }
    ASSERT_EQ(r.exitCode, 0) << r.err;
    const std::optional<Pixmap> file = ParsePixmap(r.out);
    ASSERT_TRUE(file);
    ASSERT_EQ(file->width, 204);
    ASSERT_EQ(file->height, 138);

    PlaceOrigin(1, {400, 300});
    window->SyncViewRectOrigin();
    window->SetViewRectSize(host.client);
    pf::Rect red = window->ViewRect();
    red.InflateRect(2, 2);
    const QImage shown = Grab(window);
    const QPoint o = CThumbNailWindow::ClientOrigin();
    // The picture ends at the frame: the two columns right of it are the border's.
    ASSERT_EQ(shown.width(), 201 + 2 * o.x());
    int compared = 0;
    for (int y = 0; y < 138; ++y)
        for (int x = 0; x < 201; ++x) {
            if (red.PtInRect({x, y}))
                continue;
            ASSERT_EQ(PixelAt(shown, o.x() + x, o.y() + y), file->At(x, y)) << x << "," << y;
            ++compared;
        }
    EXPECT_GT(compared, 201 * 138 / 2);
    const pf::COLORREF border = PixelAt(shown, shown.width() - 1, o.y() + 60);
    const pf::COLORREF inner = PixelAt(shown, shown.width() - 2, o.y() + 60);
    for (int y = 0; y < 138; ++y) {
        EXPECT_EQ(PixelAt(shown, shown.width() - 1, o.y() + y), border) << y;
        EXPECT_EQ(PixelAt(shown, shown.width() - 2, o.y() + y), inner) << y;
    }
    // A double click where the padding was is on the frame and moves nothing.
    QTest::mouseDClick(window, Qt::LeftButton, {}, At(202, 60));
    EXPECT_TRUE(host.origins.empty());
}

TEST_F(QuickViewWindowTest, TheRectangleTakesTheViewsSizeAtTheZoomAndItsOrigin)
{
    struct Case {
        const char* name;
        pf::Rect client;
        std::int32_t zoom;
        pf::Point origin;
    };
    // 0.125625 x 800 = 100.5 and 138 / 1100 x 275 = 34.5 round up, as does
    // 2 x 0.125625 x 400 = 100.5 (in doubles the ratios make them a hair either side).
    const Case cases[] = {
        {"halves at zoom 1", {0, 0, 800, 275}, 1, {800, 275}},
        {"halves at zoom 2", {0, 0, 400, 275}, 2, {400, 0}},
        {"zoom 3", {0, 0, 640, 480}, 3, {33, 17}},
        {"zoom 1, wide view", {0, 0, 1013, 377}, 1, {587, 721}},
        {"zoom 2, off the chart's left", {0, 0, 300, 200}, 2, {-120, -64}},
        {"zoom 3, far right", {0, 0, 123, 457}, 3, {1450, 980}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        host.client = c.client;
        PlaceOrigin(c.zoom, c.origin);
        const pf::Point o = chart->OriginPixel();
        EXPECT_EQ(o, c.origin);
        window->SyncViewRectOrigin();
        window->SetViewRectSize(c.client);
        const pf::Rect r = window->ViewRect();
        EXPECT_EQ(r.left, HalfAway(o.x * (201.0 / 1600.0)));
        EXPECT_EQ(r.top, HalfAway(o.y * 138.0 / 1100.0));
        EXPECT_EQ(r.Width(), HalfAway(c.zoom * (201.0 / 1600.0) * c.client.Width()));
        EXPECT_EQ(r.Height(), HalfAway(c.zoom * (138.0 / 1100.0) * c.client.Height()));
        // A size change keeps the place, a sync keeps the size.
        window->SetViewRectSize({0, 0, 10, 10});
        EXPECT_EQ(window->ViewRect().TopLeft(), r.TopLeft());
        EXPECT_EQ(window->ViewRect().Width(), HalfAway(c.zoom * 0.125625 * 10));
    }
    EXPECT_EQ(HalfAway(100.5), 101);
    EXPECT_EQ(HalfAway(-100.5), -101);
}

TEST_F(QuickViewWindowTest, TheRectangleIsDrawnInRedOverThePicture)
{
    PlaceOrigin(1, {400, 300});
    window->SyncViewRectOrigin();
    window->SetViewRectSize(host.client);
    const pf::Rect r = window->ViewRect(); // (51, 38) 82 x 60
    const QImage shown = Grab(window);
    const QPoint o = CThumbNailWindow::ClientOrigin();
    const pf::COLORREF red = pf::RGB(255, 0, 0);
    // A 2-pixel outline on (left, top, right - 1, bottom - 1); nothing red inside it.
    for (std::int32_t y = r.top + 2; y < r.bottom - 2; ++y) {
        EXPECT_EQ(PixelAt(shown, o.x() + r.left, o.y() + y), red) << y;
        EXPECT_EQ(PixelAt(shown, o.x() + r.right - 1, o.y() + y), red) << y;
    }
    for (std::int32_t x = r.left + 2; x < r.right - 2; ++x) {
        EXPECT_EQ(PixelAt(shown, o.x() + x, o.y() + r.top), red) << x;
        EXPECT_EQ(PixelAt(shown, o.x() + x, o.y() + r.bottom - 1), red) << x;
    }
    EXPECT_EQ(CountPixels(shown, {o.x() + r.left + 2, o.y() + r.top + 2, o.x() + r.right - 2, o.y() + r.bottom - 2}, red),
              0);
}

TEST_F(QuickViewWindowTest, AClickWithoutAMoveMovesNothing)
{
    PlaceOrigin(2, {300, 200});
    window->SyncViewRectOrigin();
    window->SetViewRectSize(host.client);
    const pf::Rect before = window->ViewRect();
    const QPoint inside = At(before.left + 5, before.top + 5);
    QTest::mousePress(window, Qt::LeftButton, {}, inside);
    EXPECT_TRUE(window->Pressed());
    QTest::mouseRelease(window, Qt::LeftButton, {}, inside);
    EXPECT_FALSE(window->Pressed());
    EXPECT_TRUE(host.origins.empty());
    EXPECT_EQ(window->ViewRect(), before);
    // A press outside the rectangle takes nothing.
    QTest::mousePress(window, Qt::LeftButton, {}, At(before.right + 10, before.bottom + 10));
    EXPECT_FALSE(window->Pressed());
    QTest::mouseMove(window, At(before.right + 30, before.bottom + 10));
    QTest::mouseRelease(window, Qt::LeftButton, {}, At(before.right + 30, before.bottom + 10));
    EXPECT_TRUE(host.origins.empty());
    EXPECT_EQ(window->ViewRect(), before);
    // A window hidden in the middle of a drag gets no release: the drag ends there, and
    // the view places the rectangle again.
    QTest::mousePress(window, Qt::LeftButton, {}, inside);
    QTest::mouseMove(window, inside + QPoint(12, 9));
    EXPECT_NE(window->ViewRect(), before);
    window->hide();
    EXPECT_FALSE(window->Pressed());
    QTest::mouseRelease(window, Qt::LeftButton, {}, inside + QPoint(12, 9));
    window->SyncViewRectOrigin();
    EXPECT_EQ(window->ViewRect(), before);
    EXPECT_TRUE(host.origins.empty());
    // So does the menu opened in the middle of one.
    window->show();
    QTest::mousePress(window, Qt::LeftButton, {}, inside);
    QTest::mouseMove(window, inside + QPoint(12, 9));
    ModalDriver driver;
    driver.Expect("280").Close();
    QTest::mousePress(window, Qt::RightButton, {}, inside + QPoint(12, 9));
    ASSERT_TRUE(driver.Verify());
    EXPECT_FALSE(window->Pressed());
    window->SyncViewRectOrigin();
    EXPECT_EQ(window->ViewRect(), before);
    QTest::mouseRelease(window, Qt::LeftButton, {}, inside + QPoint(12, 9));
    EXPECT_TRUE(host.origins.empty());
}

TEST_F(QuickViewWindowTest, ADropReoriginsTheViewOnTheRectanglesCentre)
{
    struct Case {
        const char* name;
        pf::Point to;       // picture point the mouse moves to (it starts at the rectangle's centre)
        pf::Point clamped;  // where the drag keeps it
    };
    // The picture is 201 x 138; its right and bottom edges are still inside.
    const Case cases[] = {
        {"inside", {90, 70}, {90, 70}},
        {"past the right edge", {260, 60}, {201, 60}},
        {"past the top-left corner", {-30, -12}, {0, 0}},
        {"past the bottom", {50, 300}, {50, 138}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        host.origins.clear();
        PlaceOrigin(2, {300, 200});
        window->SyncViewRectOrigin();
        window->SetViewRectSize(host.client);
        const pf::Rect before = window->ViewRect();
        const pf::Point start{before.left + before.Width() / 2, before.top + before.Height() / 2};
        QTest::mousePress(window, Qt::LeftButton, {}, At(start));
        QTest::mouseMove(window, At((start.x + c.to.x) / 2, (start.y + c.to.y) / 2));
        QTest::mouseMove(window, At(c.to));
        EXPECT_TRUE(window->Dragged());
        pf::Rect moved = before;
        moved.OffsetRect(c.clamped.x - start.x, c.clamped.y - start.y);
        EXPECT_EQ(window->ViewRect(), moved);
        if (c.clamped != c.to) {
            EXPECT_EQ(QCursor::pos(), window->mapToGlobal(At(c.clamped))) << "the pointer is kept on the picture";
        }
        // The view does not pull the rectangle back while it is held.
        window->SyncViewRectOrigin();
        EXPECT_EQ(window->ViewRect(), moved);

        const LatLon expected = DropPosition(moved);
        QTest::mouseRelease(window, Qt::LeftButton, {}, At(c.clamped));
        ASSERT_EQ(host.origins.size(), 1u);
        EXPECT_DOUBLE_EQ(host.origins[0].latitude, expected.latitude);
        EXPECT_DOUBLE_EQ(host.origins[0].longitude, expected.longitude);
        EXPECT_FALSE(window->Pressed());
        EXPECT_FALSE(window->Dragged());
        // Released, the rectangle shows where the view went.
        const pf::Point o = chart->OriginPixel();
        EXPECT_EQ(window->ViewRect().TopLeft(), (pf::Point{HalfAway(o.x * 0.125625), HalfAway(o.y * 138.0 / 1100.0)}));
    }
}

TEST_F(QuickViewWindowTest, ADoubleClickReoriginsOnTheFractionOfThePicture)
{
    struct Case {
        pf::Point at;
        std::int32_t zoom;
        pf::Point origin;
    };
    const Case cases[] = {{{150, 30}, 1, {0, 0}}, {{7, 120}, 2, {900, 100}}, {{200, 137}, 3, {-50, 40}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.at.x);
        host.origins.clear();
        host.client = {0, 0, 100, 80};
        PlaceOrigin(c.zoom, c.origin);
        window->SyncViewRectOrigin();
        window->SetViewRectSize(host.client);
        ASSERT_FALSE(window->ViewRect().PtInRect(c.at));
        // Truncated: x / picture width of the chart's width.
        const pf::Point image{std::int32_t(double(c.at.x) / 201.0 * kChartWidth),
                              std::int32_t(double(c.at.y) / 138.0 * kChartHeight)};
        const LatLon expected = ViewPositionOf(image);
        QTest::mouseDClick(window, Qt::LeftButton, {}, At(c.at));
        ASSERT_EQ(host.origins.size(), 1u);
        EXPECT_DOUBLE_EQ(host.origins[0].latitude, expected.latitude);
        EXPECT_DOUBLE_EQ(host.origins[0].longitude, expected.longitude);
    }
    // On the caption it does nothing.
    host.origins.clear();
    QTest::mouseDClick(window, Qt::LeftButton, {}, QPoint(30, 4));
    EXPECT_TRUE(host.origins.empty());
}

TEST_F(QuickViewWindowTest, AnchorsPutTheWindowInTheirCornerOfTheView)
{
    host.client = {0, 0, 500, 400};
    view->resize(500, 400);
    const pf::Rect q0 = window->WindowRect();
    const std::int32_t w = q0.Width(), h = q0.Height();
    struct Case {
        std::uint32_t command;
        std::int32_t anchor;
        pf::Point topLeft;
    };
    const Case cases[] = {
        {CThumbNailWindow::kCmdLowerRight, CThumbNailWindow::kAnchorLowerRight, {500 - w, 400 - h}},
        {CThumbNailWindow::kCmdUpperRight, CThumbNailWindow::kAnchorUpperRight, {500 - w, 0}},
        {CThumbNailWindow::kCmdLowerLeft, CThumbNailWindow::kAnchorLowerLeft, {0, 400 - h}},
        {CThumbNailWindow::kCmdUpperLeft, CThumbNailWindow::kAnchorUpperLeft, {0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.anchor);
        window->MoveWindowTo({123, 45, 0, 0});
        pf::CommandCall run = pf::CommandCall::Run();
        ASSERT_TRUE(window->OnCmdMsg(c.command, run));
        EXPECT_EQ(window->Anchor(), c.anchor);
        EXPECT_EQ(window->WindowRect(), (pf::Rect{c.topLeft.x, c.topLeft.y, c.topLeft.x + w, c.topLeft.y + h}));
        // The view grows: the window follows its corner.
        host.client = {0, 0, 600, 450};
        window->ApplyAnchor();
        const pf::Point grown{c.topLeft.x == 0 ? 0 : 600 - w, c.topLeft.y == 0 ? 0 : 450 - h};
        EXPECT_EQ(window->WindowRect().TopLeft(), grown);
        host.client = {0, 0, 500, 400};
    }

    // None: where it is, as long as it fits; else back inside by what it passes.
    pf::CommandCall run = pf::CommandCall::Run();
    ASSERT_TRUE(window->OnCmdMsg(CThumbNailWindow::kCmdAnchorNone, run));
    EXPECT_EQ(window->Anchor(), CThumbNailWindow::kAnchorNone);
    window->MoveWindowTo({150, 120, 0, 0});
    window->ApplyAnchor();
    EXPECT_EQ(window->WindowRect().TopLeft(), (pf::Point{150, 120}));
    host.client = {0, 0, 150 + w - 30, 120 + h - 50}; // the view shrinks under it
    window->ApplyAnchor();
    EXPECT_EQ(window->WindowRect().TopLeft(), (pf::Point{120, 70}));
    window->MoveWindowTo({-20, -7, 0, 0});
    window->ApplyAnchor();
    EXPECT_EQ(window->WindowRect().TopLeft(), (pf::Point{0, 0}));

    // A hidden window is placed but stays hidden.
    window->hide();
    host.client = {0, 0, 500, 400};
    window->SetAnchor(CThumbNailWindow::kAnchorLowerRight);
    window->ApplyAnchor();
    EXPECT_FALSE(window->isVisible());
    EXPECT_EQ(window->WindowRect().TopLeft(), (pf::Point{500 - w, 400 - h}));
    // A damaged state file's anchor anchors nowhere.
    window->SetAnchor(9);
    EXPECT_EQ(window->Anchor(), CThumbNailWindow::kAnchorNone);
}

TEST_F(QuickViewWindowTest, TheMenuChecksTheAnchorAndRunsItsCommands)
{
    window->SetAnchor(CThumbNailWindow::kAnchorUpperRight);
    bool upperRightChecked = false, noneChecked = true;
    ModalDriver driver;
    driver.Expect("280")
        .Do([&](QWidget* menu) {
            for (QAction* a : menu->findChildren<QAction*>()) {
                if (a->text() == "Upper &Right")
                    upperRightChecked = a->isChecked();
                if (a->text() == "&None")
                    noneChecked = a->isChecked();
            }
        })
        .Choose(CThumbNailWindow::kCmdLowerLeft);
    QTest::mousePress(window, Qt::RightButton, {}, At(20, 20));
    ASSERT_TRUE(driver.Verify());
    EXPECT_TRUE(upperRightChecked);
    EXPECT_FALSE(noneChecked);
    EXPECT_EQ(window->Anchor(), CThumbNailWindow::kAnchorLowerLeft);
    EXPECT_EQ(window->WindowRect().TopLeft(), (pf::Point{0, 480 - window->height()}));
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(host.hidden, 0);

    // Hide: the window goes and the view hears of it.
    ModalDriver hide;
    hide.Expect("280").Choose(CThumbNailWindow::kCmdHide);
    QTest::mousePress(window, Qt::RightButton, {}, At(20, 20));
    ASSERT_TRUE(hide.Verify());
    EXPECT_FALSE(window->isVisible());
    EXPECT_EQ(host.hidden, 1);
    EXPECT_EQ(window->Anchor(), CThumbNailWindow::kAnchorLowerLeft);
}

TEST_F(QuickViewWindowTest, TheCaptionMovesTheWindowAndDropsTheAnchor)
{
    window->SetAnchor(CThumbNailWindow::kAnchorUpperLeft);
    window->ApplyAnchor();
    const QPoint grab(40, 6); // on the caption
    QTest::mousePress(window, Qt::LeftButton, {}, grab);
    EXPECT_EQ(window->Anchor(), CThumbNailWindow::kAnchorNone);
    QTest::mouseMove(window, grab + QPoint(30, 20));
    QTest::mouseMove(window, grab + QPoint(60, 45) - window->pos());
    QTest::mouseRelease(window, Qt::LeftButton, {}, grab + QPoint(60, 45) - window->pos());
    EXPECT_EQ(window->WindowRect().TopLeft(), (pf::Point{60, 45}));
    EXPECT_FALSE(window->Pressed());
    // Past the view's edge the point it is held by stays inside the view.
    const QPoint again = grab;
    QTest::mousePress(window, Qt::LeftButton, {}, again);
    QTest::mouseMove(window, again - QPoint(400, 300));
    EXPECT_EQ(window->WindowRect().TopLeft(), (pf::Point{-grab.x(), -grab.y()}));
    QTest::mouseMove(window, again - window->pos() + QPoint(900, 700));
    EXPECT_EQ(window->WindowRect().TopLeft(), (pf::Point{639 - grab.x(), 479 - grab.y()}));
    QTest::mouseMove(window, again - window->pos() + QPoint(60, 45));
    QTest::mouseRelease(window, Qt::LeftButton, {}, again - window->pos() + QPoint(60, 45));
    EXPECT_EQ(window->WindowRect().TopLeft(), (pf::Point{60, 45}));
    EXPECT_TRUE(host.origins.empty());
    // A later resize of the view keeps it inside.
    host.client = {0, 0, 240, 180};
    window->ApplyAnchor();
    EXPECT_EQ(window->WindowRect().BottomRight(), (pf::Point{240, 180}));
}

TEST_F(QuickViewWindowTest, CursorsShowWhatAPressWouldDo)
{
    PlaceOrigin(1, {400, 300});
    window->SyncViewRectOrigin();
    window->SetViewRectSize(host.client);
    const pf::Rect r = window->ViewRect();
    struct Case {
        const char* name;
        QPoint at;
        Qt::CursorShape shape;
    };
    const Case cases[] = {
        {"in the rectangle", At(r.left + 3, r.top + 3), Qt::SizeAllCursor},
        {"on the picture", At(r.right + 5, r.top), Qt::ArrowCursor},
        {"on the caption", QPoint(30, 5), Qt::SizeAllCursor},
        {"on the border", QPoint(0, 40), Qt::SizeAllCursor},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QTest::mouseMove(window, c.at);
        EXPECT_EQ(window->cursor().shape(), c.shape);
    }
    // Once after the menu, the arrow over the caption.
    ModalDriver driver;
    driver.Expect("280").Close();
    QTest::mousePress(window, Qt::RightButton, {}, At(20, 20));
    ASSERT_TRUE(driver.Verify());
    EXPECT_TRUE(window->MenuShown());
    QTest::mouseMove(window, QPoint(31, 5));
    EXPECT_EQ(window->cursor().shape(), Qt::ArrowCursor);
    EXPECT_FALSE(window->MenuShown());
    QTest::mouseMove(window, QPoint(32, 5));
    EXPECT_EQ(window->cursor().shape(), Qt::SizeAllCursor);
}

TEST_F(QuickViewWindowTest, NightColoursHalveThePictureAndDayBringsItBack)
{
    // A pixel of colour 0, (255, 128, 1), away from the rectangle.
    window->SetViewRectSize({0, 0, 1, 1});
    const pf::Palette& day = window->ThumbNail().DayPalette();
    std::int32_t index = -1;
    for (std::int32_t i = 0; i < window->ThumbNail().ColorCount(); ++i)
        if (day.Entry(i) == pf::PaletteEntry{255, 128, 1, 0})
            index = i;
    ASSERT_GE(index, 0);
    pf::Point at{-1, -1};
    const pf::PaletteBitmap& picture = window->ThumbNail().Bitmap();
    for (std::int32_t y = 10; y < 130 && at.x < 0; ++y)
        for (std::int32_t x = 10; x < 190 && at.x < 0; ++x)
            if (picture.Row(y)[x] == index)
                at = {x, y};
    ASSERT_GE(at.x, 0);
    const QPoint p = At(at);
    EXPECT_EQ(PixelAt(Grab(window), p.x(), p.y()), pf::RGB(255, 128, 1));
    g_bNightColors = 1;
    window->OnNightColorsChanged();
    EXPECT_EQ(PixelAt(Grab(window), p.x(), p.y()), pf::RGB(127, 64, 0));
    g_bNightColors = 0;
    window->OnNightColorsChanged();
    EXPECT_EQ(PixelAt(Grab(window), p.x(), p.y()), pf::RGB(255, 128, 1));
}

TEST_F(QuickViewWindowTest, AMissingOrDamagedFileGivesNoWindow)
{
    auto* missing = new CThumbNailWindow;
    missing->setParent(view.get());
    EXPECT_FALSE(missing->LoadQuickView((TestDir() / "NONE.BMP").string(), true));
    ASSERT_EQ(boxes.Count(), 1u);
    EXPECT_EQ(boxes.Last().caption, "Load QuickView Error");
    EXPECT_FALSE(missing->Create(&host, view.get(), 104));

    const fs::path cut = TestDir() / "CUT.BMP";
    fs::copy_file(record->m_quickViewPath, cut);
    fs::resize_file(cut, 2000);
    auto* damaged = new CThumbNailWindow;
    damaged->setParent(view.get());
    EXPECT_FALSE(damaged->LoadQuickView(cut.string(), true));
    ASSERT_EQ(boxes.Count(), 2u);
    EXPECT_EQ(boxes.Last().caption, "Corrupt QuickView File");
    EXPECT_FALSE(damaged->Create(&host, view.get(), 104));
}

} // namespace
