// Printing a chart window: the page laid out from the printable area (checked on the PDF
// with poppler at several printer resolutions), the title font's search, grey-scale
// printers, the preview with the hints it holds back, and the boxes of a failed
// preparation.
#include "tests/app/ChartViewFixture.h"

#include "model/core/MessageBox.h"
#include "model/core/UpdateHints.h"
#include "model/objects/NavMark.h"
#include "model/objects/NavObjectManager.h"
#include "model/objects/NavRoute.h"
#include "platform/print/AppPrinter.h"
#include "platform/widgets/PrintInfo.h"
#include "tests/support/GuiFixture.h"
#include "tests/support/GuiModalDriver.h"
#include "tests/support/GuiPdf.h"
#include "tests/support/GuiPixels.h"
#include "tests/support/TestEnv.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <regex>

#include <QPageLayout>
#include <QPrintPreviewDialog>
#include <QPrintPreviewWidget>
#include <QPrinter>

namespace helmora::test {
namespace {

constexpr std::uint32_t kPrint = 57607;
constexpr std::uint32_t kPrintPreview = 57609;

// The page as the chart printout lays it out, in the printer's device pixels.
struct Layout {
    int w = 0, h = 0, margin = 0;
    double f = 0;
    int pw = 0, ph = 0, x0 = 0, y0 = 0;
};

Layout LayoutFor(int w, int h, int iw, int ih)
{
    Layout l;
    l.w = w;
    l.h = h;
    l.margin = int(0.1 * h);
    l.f = std::min(double(w) / iw, double(h - l.margin) / ih);
    l.pw = int(l.f * iw);
    l.ph = int(l.f * ih);
    l.x0 = w / 2 - l.pw / 2;
    l.y0 = (h - l.margin) / 2 + l.margin - l.ph / 2;
    return l;
}

bool IsWhite(pf::COLORREF c)
{
    return pf::GetRValue(c) > 245 && pf::GetGValue(c) > 245 && pf::GetBValue(c) > 245;
}

bool IsRed(pf::COLORREF c)
{
    return pf::GetRValue(c) > 150 && pf::GetGValue(c) < 110 && pf::GetBValue(c) < 110;
}

bool IsDark(pf::COLORREF c)
{
    return pf::GetRValue(c) < 120 && pf::GetGValue(c) < 120 && pf::GetBValue(c) < 120;
}

// Whether some pixel within `radius` of (x, y) satisfies the test.
template <class Test>
bool Near(const QImage& image, int x, int y, int radius, Test test)
{
    for (int dy = -radius; dy <= radius; ++dy)
        for (int dx = -radius; dx <= radius; ++dx) {
            const int px = x + dx, py = y + dy;
            if (px >= 0 && py >= 0 && px < image.width() && py < image.height() && test(PixelAt(image, px, py)))
                return true;
        }
    return false;
}

class ChartPrintTest : public ChartViewTest {
public:
    void SetUp() override
    {
        ChartViewTest::SetUp();
        m_pdf = TestDir() / "chart.pdf";
        ::setenv(pf::kPrintToPdfVariable, m_pdf.c_str(), 1);
        SetConsoleHintReceiver(&m_spy);
    }
    void TearDown() override
    {
        SetConsoleHintReceiver(nullptr);
        ::unsetenv(pf::kPrintToPdfVariable);
        pf::ReleaseAppPrinter();
        ChartViewTest::TearDown();
    }
    // A grid view of w x h with a red route across it and a mark.
    CCorvexView* OpenView(int w, int h)
    {
        CCorvexView* view = Open(GridRecord());
        if (!view)
            return nullptr;
        SetClientSize(*view, w, h);
        auto* route = g_pNavObjects->CreateNavObject<CNavRoute>();
        for (pf::Point p : m_routePixels) {
            auto* mark = g_pNavObjects->CreateNavObject<CNavMark>();
            mark->InitNew(route->SelfRef(), view->Chart()->PointToLatLon(p), false);
            route->InsertMark(mark);
        }
        route->SetColor(pf::RGB(255, 0, 0));
        auto* mark = g_pNavObjects->CreateNavObject<CNavMark>();
        mark->InitNew(CNavObjRef(), view->Chart()->PointToLatLon({w / 4, h * 3 / 4}), false);
        view->InvalidateObjectRect(nullptr);
        Pump();
        return view;
    }
    void Run(CCorvexView& view, std::uint32_t id)
    {
        pf::CommandCall call = pf::CommandCall::Run();
        ASSERT_TRUE(view.OnCmdMsg(id, call));
    }

    std::filesystem::path m_pdf;
    HintSpy m_spy;
    std::vector<pf::Point> m_routePixels{{100, 100}, {300, 100}, {300, 300}};
};

// The printable area of the application's printer in points and in its device pixels.
struct Printable {
    QRectF points;
    QRect pixels;
};

Printable PrintableArea(int dpi)
{
    const QPageLayout layout = pf::AppPrinter().pageLayout();
    return {layout.paintRect(QPageLayout::Point), layout.paintRectPixels(dpi)};
}

TEST_F(ChartPrintTest, APageOfAWideViewSpansThePrintableWidthBelowTheTitle)
{
    CCorvexView* view = OpenView(800, 400);
    ASSERT_NE(view, nullptr);
    const int iw = view->Chart()->Image().Columns(), ih = view->Chart()->Image().Rows();
    ASSERT_EQ(iw, 801);
    ASSERT_EQ(ih, 401);
    for (int dpi : {300, 600, 1200}) {
        SCOPED_TRACE(dpi);
        std::filesystem::remove(m_pdf);
        pf::AppPrinter().setResolution(dpi);
        Run(*view, kPrint);
        ASSERT_TRUE(std::filesystem::exists(m_pdf));
        const Printable area = PrintableArea(dpi);
        const Layout l = LayoutFor(area.pixels.width(), area.pixels.height(), iw, ih);
        EXPECT_GE(l.pw, l.w - 3) << "scaled to the width";
        const double k = 72.0 / dpi;  // points per device pixel
        auto X = [&](double x) { return int(std::lround(area.points.left() + x * k)); };
        auto Y = [&](double y) { return int(std::lround(area.points.top() + y * k)); };

        const QImage page = PdfPageImage(m_pdf, 1, 72);
        ASSERT_FALSE(page.isNull());
        // White above the chart (outside the title) and below it.
        for (int x = X(l.w * 0.05); x < X(l.w * 0.95); x += 7) {
            EXPECT_TRUE(IsWhite(PixelAt(page, x, Y(l.y0) - 3))) << x;
            EXPECT_TRUE(IsWhite(PixelAt(page, x, Y(l.y0 + l.ph) + 4))) << x;
            EXPECT_TRUE(IsWhite(PixelAt(page, x, Y(l.margin) - 2))) << x;
        }
        // The route where the layout puts the view's pixels: an eighth along each leg (its
        // label sits over the middle).
        for (std::size_t i = 0; i + 1 < m_routePixels.size(); ++i) {
            const double vx = (7 * m_routePixels[i].x + m_routePixels[i + 1].x) / 8.0;
            const double vy = (7 * m_routePixels[i].y + m_routePixels[i + 1].y) / 8.0;
            EXPECT_TRUE(Near(page, X(l.x0 + vx * l.f), Y(l.y0 + vy * l.f), 1, IsRed)) << "leg " << i;
        }
        EXPECT_FALSE(Near(page, X(l.x0 + 200 * l.f), Y(l.y0 + 200 * l.f), 2, IsRed)) << "nothing red off the route";

        // The frame, seen at 300 dpi: one printer pixel wide on each side (dark at 300 dpi,
        // a fraction of a rendered pixel above).
        const double r = 300.0 / dpi;
        const QImage fine = PdfPageImage(m_pdf, 1, 300);
        ASSERT_FALSE(fine.isNull());
        auto FX = [&](double x) { return int(std::lround((area.pixels.left() + x) * r)); };
        auto FY = [&](double y) { return int(std::lround((area.pixels.top() + y) * r)); };
        auto framed = [dpi](pf::COLORREF c) { return dpi == 300 ? IsDark(c) : !IsWhite(c); };
        const int midY = l.y0 + l.ph / 2, midX = l.x0 + l.pw / 2;
        EXPECT_TRUE(Near(fine, FX(l.x0), FY(midY), 1, framed));
        EXPECT_TRUE(Near(fine, FX(l.x0 + l.pw), FY(midY), 1, framed));
        EXPECT_TRUE(Near(fine, FX(midX), FY(l.y0), 1, framed));
        EXPECT_TRUE(Near(fine, FX(midX), FY(l.y0 + l.ph), 1, framed));
        EXPECT_TRUE(IsWhite(PixelAt(fine, FX(midX), FY(l.y0) - 4)));
        EXPECT_TRUE(IsWhite(PixelAt(fine, FX(midX), FY(l.y0 + l.ph) + 4)));

        // The words: the warning at the bottom left, the title centred in the margin, the
        // identification line at the bottom right.
        const PdfText text = PdfWords(m_pdf);
        EXPECT_EQ(text.pages, 1);
        auto word = [&](const std::string& w) {
            return std::find_if(text.words.begin(), text.words.end(), [&](const PdfWord& x) { return x.text == w; });
        };
        const auto warning = word("DO");
        ASSERT_NE(warning, text.words.end());
        EXPECT_NE(word("NAVIGATION"), text.words.end());
        EXPECT_NEAR(warning->xMin, area.points.left(), 2.0);
        EXPECT_NEAR(warning->yMax, area.points.bottom(), 0.01 * area.points.height());
        EXPECT_NEAR(warning->yMax - warning->yMin, l.h / 60.0 * k, 0.35 * l.h / 60.0 * k);

        const std::string name = view->Chart()->Record()->m_name;
        double left = 1e9, right = -1e9, top = 1e9, bottom = -1e9;
        for (const PdfWord& w : text.words)
            if (w.yMax < area.points.top() + l.margin * k) {
                left = std::min(left, w.xMin);
                right = std::max(right, w.xMax);
                top = std::min(top, w.yMin);
                bottom = std::max(bottom, w.yMax);
            }
        ASSERT_LT(left, right) << "no title words";
        EXPECT_NEAR((left + right) / 2, area.points.left() + l.w / 2.0 * k, 3.0);
        EXPECT_NEAR((top + bottom) / 2, area.points.top() + l.margin / 2.0 * k, 0.02 * l.margin * k + 2);
        EXPECT_LT(right - left, l.w * k);
        EXPECT_LT(bottom - top, l.margin * k);

        const auto printed = word("printed");
        ASSERT_NE(printed, text.words.end());
        double lineEnd = 0;
        for (const PdfWord& w : text.words)
            if (std::abs(w.yMax - printed->yMax) < 1.0)
                lineEnd = std::max(lineEnd, w.xMax);
        EXPECT_NEAR(lineEnd, area.points.right(), 2.0);
        EXPECT_NE(word("Helmora"), text.words.end());
        EXPECT_NE(word("2.0.45"), text.words.end());
    }
}

TEST_F(ChartPrintTest, AHighViewIsScaledToTheHeightBelowTheMarginAndCentredAcross)
{
    m_routePixels = {{100, 100}, {300, 100}, {300, 700}};
    CCorvexView* view = OpenView(400, 800);
    ASSERT_NE(view, nullptr);
    const int dpi = 300;
    pf::AppPrinter().setResolution(dpi);
    Run(*view, kPrint);
    const Printable area = PrintableArea(dpi);
    const Layout l = LayoutFor(area.pixels.width(), area.pixels.height(), view->Chart()->Image().Columns(),
                               view->Chart()->Image().Rows());
    EXPECT_GE(l.ph, l.h - l.margin - 3);
    EXPECT_LT(l.pw, l.w - 100);
    const QImage fine = PdfPageImage(m_pdf, 1, dpi);
    ASSERT_FALSE(fine.isNull());
    const int fx = area.pixels.left(), fy = area.pixels.top();
    const int midY = fy + l.y0 + l.ph / 2;
    EXPECT_TRUE(Near(fine, fx + l.x0, midY, 1, IsDark));
    EXPECT_TRUE(Near(fine, fx + l.x0 + l.pw, midY, 1, IsDark));
    EXPECT_TRUE(IsWhite(PixelAt(fine, fx + l.x0 - 5, midY)));
    EXPECT_TRUE(IsWhite(PixelAt(fine, fx + l.x0 + l.pw + 5, midY)));
    EXPECT_NEAR(l.x0, l.w - (l.x0 + l.pw), 2) << "centred across";
    EXPECT_TRUE(Near(fine, fx + int(l.x0 + 300 * l.f), fy + int(l.y0 + 250 * l.f), 3, IsRed));
}

TEST_F(ChartPrintTest, TheIdentificationLineNeverCoversTheWarning)
{
    // A high view: the chart reaches the page's foot, where both lines are drawn over it.
    CCorvexView* view = OpenView(400, 800);
    ASSERT_NE(view, nullptr);
    std::string& name = view->Chart()->Record()->m_name;
    struct Case {
        const char* what;
        std::string name;
        bool beside;  // the identification on the warning's line
    };
    const Case cases[] = {
        {"a short name", "Plotting Grid", true},
        {"a NOAA name as long as they come",
         "12205_1 - ALBEMARLE SOUND TO DISMAL SWAMP INCLUDING THE NORTH RIVER AND CURRITUCK (NOAA Raster)", false},
        {"a name wider than the page", std::string(60, 'W') + " - " + std::string(60, 'M'), false},
    };
    const std::regex printed(R"( - printed \d{4}-\d\d-\d\d \d\d:\d\d)");
    for (int dpi : {300, 600}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.what) + " at " + std::to_string(dpi) + " dpi");
            name = c.name;
            std::filesystem::remove(m_pdf);
            pf::AppPrinter().setResolution(dpi);
            Run(*view, kPrint);
            ASSERT_TRUE(std::filesystem::exists(m_pdf));

            // Both lines whole, in reading order: the identification on the warning's line
            // after it, or on the line above.
            const std::vector<std::string> lines = PdfLayoutLines(m_pdf);
            const std::string identification = "Helmora 2.0.45 - " + c.name;
            int warningLine = -1, idLine = -1;
            for (int i = 0; i < int(lines.size()); ++i) {
                if (lines[std::size_t(i)].find("DO NOT USE FOR NAVIGATION") != std::string::npos)
                    warningLine = i;
                const std::size_t at = lines[std::size_t(i)].find(identification);
                if (at != std::string::npos &&
                    std::regex_search(lines[std::size_t(i)].substr(at + identification.size()), printed))
                    idLine = i;
            }
            ASSERT_GE(warningLine, 0) << "the warning is not whole on any line";
            ASSERT_GE(idLine, 0) << "the identification line is not whole on any line";
            if (c.beside) {
                EXPECT_EQ(idLine, warningLine);
                const std::string& line = lines[std::size_t(warningLine)];
                EXPECT_LT(line.find("NAVIGATION"), line.find("Helmora"));
            } else {
                EXPECT_LT(idLine, warningLine);
            }

            // No word of the one touches a word of the other; the identification ends at
            // the printable area's right edge, the warning starts at its left.
            const PdfText text = PdfWords(m_pdf);
            const Printable area = PrintableArea(dpi);
            const auto warning = std::find_if(text.words.begin(), text.words.end(),
                                              [](const PdfWord& w) { return w.text == "DO"; });
            ASSERT_NE(warning, text.words.end());
            const auto helmora = std::find_if(text.words.begin(), text.words.end(), [&](const PdfWord& w) {
                return w.text == "Helmora" && w.yMin > area.points.top() + 0.1 * area.points.height();
            });
            ASSERT_NE(helmora, text.words.end());
            std::vector<PdfWord> foot, id;
            for (const PdfWord& w : text.words) {
                if (std::abs(w.yMax - warning->yMax) < 0.5 && w.xMin < warning->xMin + 0.3 * area.points.width())
                    foot.push_back(w);
                if (std::abs(w.yMax - helmora->yMax) < 0.5 && w.xMin >= helmora->xMin)
                    id.push_back(w);
            }
            ASSERT_EQ(foot.size(), 5u);
            EXPECT_NEAR(warning->xMin, area.points.left(), 2.0);
            double idEnd = 0;
            for (const PdfWord& b : id) {
                idEnd = std::max(idEnd, b.xMax);
                for (const PdfWord& a : foot)
                    EXPECT_TRUE(a.xMax < b.xMin || b.xMax < a.xMin || a.yMax < b.yMin || b.yMax < a.yMin)
                        << a.text << " and " << b.text;
            }
            EXPECT_NEAR(idEnd, area.points.right(), 2.0);
            EXPECT_LE(idEnd, area.points.right() + 0.5);
        }
    }
}

TEST_F(ChartPrintTest, TheTitleFontIsTheLargestThatFitsFromTheTopDown)
{
    struct Case {
        const char* name;
        std::string text;
        int w, h;
    };
    const Case cases[] = {
        {"short, A4 at 300 dpi", "A", 2400, 3400},
        {"a NOAA name, A4 at 300 dpi", "11361_2 - SOUTHWEST PASS (NOAA Raster)", 2400, 3400},
        {"a NOAA name, A4 at 1200 dpi", "11361_2 - SOUTHWEST PASS (NOAA Raster)", 9600, 13600},
        {"a tall narrow page", "Plotting Grid", 200, 3000},
        {"a NOAA name, a small page", "11361_2 - SOUTHWEST PASS (NOAA Raster)", 300, 200},
        {"too long for any height", std::string(400, 'W'), 100, 100},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        int height = 0;
        const pf::Font font = CCorvexView::FindPrintTitleFont(c.text, c.w, c.h, &height);
        ASSERT_FALSE(font.IsNull());
        const int margin = int(0.1 * c.h);
        auto fits = [&](int cell) {
            pf::LogFont lf = font.GetLogFont();
            lf.height = cell;
            const pf::Size e = pf::Font::Create(lf).TextExtent(c.text);
            return e.cx < c.w && e.cy < margin;
        };
        // The linear search from 1000 down: nothing above the chosen height fits.
        int linear = 1;
        for (int cell = 1000; cell >= 1; --cell)
            if (fits(cell)) {
                linear = cell;
                break;
            }
        EXPECT_EQ(height, linear);
        EXPECT_EQ(font.GetLogFont().height, height);
        EXPECT_EQ(font.GetLogFont().weight, 700);
        EXPECT_TRUE(font.GetLogFont().italic);
        EXPECT_EQ(font.GetLogFont().faceName, "Arial");
        if (c.text.size() < 100) {
            EXPECT_TRUE(fits(height));
        } else {
            EXPECT_EQ(height, 1) << "fits at no height: the smallest";
        }
    }
}

TEST_F(ChartPrintTest, AGreyScalePrinterGetsTheChartInGrey)
{
    CCorvexView* view = OpenView(800, 400);
    ASSERT_NE(view, nullptr);
    const int dpi = 300;
    pf::AppPrinter().setResolution(dpi);
    pf::AppPrinter().setColorMode(QPrinter::GrayScale);
    Run(*view, kPrint);
    const Printable area = PrintableArea(dpi);
    const Layout l = LayoutFor(area.pixels.width(), area.pixels.height(), view->Chart()->Image().Columns(),
                               view->Chart()->Image().Rows());
    const QImage fine = PdfPageImage(m_pdf, 1, dpi);
    ASSERT_FALSE(fine.isNull());
    int grey = 0;
    for (int y = area.pixels.top() + l.y0 + 2; y < area.pixels.top() + l.y0 + l.ph - 2; y += 5)
        for (int x = area.pixels.left() + l.x0 + 2; x < area.pixels.left() + l.x0 + l.pw - 2; x += 5) {
            const pf::COLORREF c = PixelAt(fine, x, y);
            ASSERT_EQ(pf::GetRValue(c), pf::GetGValue(c)) << x << "," << y;
            ASSERT_EQ(pf::GetGValue(c), pf::GetBValue(c)) << x << "," << y;
            grey += !IsWhite(c);
        }
    EXPECT_GT(grey, 0) << "the route is there, in grey";
    const int routeX = area.pixels.left() + int(l.x0 + 200 * l.f), routeY = area.pixels.top() + int(l.y0 + 100 * l.f);
    EXPECT_TRUE(Near(fine, routeX, routeY, 3, [](pf::COLORREF c) { return !IsWhite(c); }));
}

TEST_F(ChartPrintTest, ThePreviewHoldsHintsBackAndRefreshesEveryWindowOnceAfterwards)
{
    CCorvexView* view = OpenView(800, 400);
    ASSERT_NE(view, nullptr);
    ::unsetenv(pf::kPrintToPdfVariable);
    pf::AppPrinter().setOutputFormat(QPrinter::PdfFormat);  // no printer needed offscreen
    pf::AppPrinter().setOutputFileName(QString::fromStdString((TestDir() / "preview.pdf").string()));
    bool redShown = false;
    bool runningInside = false;
    ModalDriver driver;
    driver.Expect("PrintPreviewDialog")
        .Do([&](QWidget* w) {
            ASSERT_NE(qobject_cast<QPrintPreviewDialog*>(w), nullptr);
            runningInside = g_bPreviewRunning;
            BroadcastUpdateHint(nullptr, HINT_OBJECT_MOVED, nullptr);  // dropped
            auto* preview = w->findChild<QPrintPreviewWidget*>();
            ASSERT_NE(preview, nullptr);
            // The page drawn by the view's OnPrint: the red route shows in it.
            PumpUntil([&] {
                const QImage shown = preview->grab().toImage();
                for (int y = 0; y < shown.height() && !redShown; y += 1)
                    for (int x = 0; x < shown.width() && !redShown; x += 1)
                        redShown = IsRed(PixelAt(shown, x, y));
                return redShown;
            }, std::chrono::seconds(10));
        })
        .Close();
    m_spy.hints.clear();
    Run(*view, kPrintPreview);
    EXPECT_TRUE(driver.Verify());
    EXPECT_TRUE(runningInside);
    EXPECT_TRUE(redShown) << "OnPrint drew the page of the preview";
    EXPECT_FALSE(g_bPreviewRunning);
    ASSERT_EQ(m_spy.hints.size(), 1u) << "only the refresh after the preview";
    EXPECT_EQ(m_spy.hints[0].code, HINT_REFRESH_ALL);
    EXPECT_EQ(m_spy.hints[0].sender, nullptr);
    EXPECT_TRUE(view->m_printTitleFont.IsNull()) << "freed at the end";
}

TEST_F(ChartPrintTest, APreparationWithoutAPrinterSaysSoAndARejectedDialogSaysNothing)
{
    CCorvexView* view = OpenView(800, 400);
    ASSERT_NE(view, nullptr);
    for (bool preview : {true, false}) {
        SCOPED_TRACE(preview);
        m_boxes.Clear();
        pf::PrintInfo info;
        info.preview = preview;
        info.prepare = [](pf::PrintInfo&) { return false; };
        EXPECT_FALSE(view->OnPreparePrinting(info));
        EXPECT_EQ(info.maxPage, 1);
        ASSERT_EQ(m_boxes.Count(), 1u);
        EXPECT_EQ(m_boxes.Last().caption, preview ? "Can Not Display Print Preview" : "Can Not Print");
        EXPECT_EQ(m_boxes.Last().text, "No printers selected.");
        EXPECT_TRUE(view->m_printTitleFont.IsNull());
    }
    {
        SCOPED_TRACE("a preview whose preparation says no");
        pf::PrintInfo info;
        g_bPreviewRunning = true;
        info.prepare = [](pf::PrintInfo& i) {
            i.cancelled = true;
            return false;
        };
        m_boxes.Clear();
        EXPECT_FALSE(view->OnPreparePrinting(info));
        EXPECT_EQ(m_boxes.Count(), 0u);
        g_bPreviewRunning = false;
    }
    {
        SCOPED_TRACE("the print dialog rejected");
        ::unsetenv(pf::kPrintToPdfVariable);
        pf::AppPrinter().setOutputFileName(QString::fromStdString(m_pdf.string()));
        m_boxes.Clear();
        ModalDriver driver;
        driver.Expect("PrintDialog").Close();
        Run(*view, kPrint);
        EXPECT_TRUE(driver.Verify());
        EXPECT_EQ(m_boxes.Count(), 0u);
        EXPECT_FALSE(std::filesystem::exists(m_pdf));
    }
}

// A printer that cannot be opened (a PDF in a folder that does not exist): nothing is written,
// the box names the file and the reason, and the focus comes back to the view as after a
// printout.
TEST_F(ChartPrintTest, APrintThatCannotOpenItsFileSaysWhichAndWhyAndGivesTheFocusBack)
{
    CCorvexView* view = OpenView(400, 300);
    ASSERT_NE(view, nullptr);
    const std::filesystem::path missing = TestDir() / "no such folder" / "chart.pdf";
    ::setenv(pf::kPrintToPdfVariable, missing.c_str(), 1);
    for (std::uint32_t id : {kPrint, kPrintPreview}) {
        SCOPED_TRACE(id);
        m_boxes.Clear();
        view->clearFocus();
        Run(*view, id);
        ASSERT_EQ(m_boxes.Count(), 1u);
        EXPECT_EQ(m_boxes.Last().caption, id == kPrint ? "Can Not Print" : "Can Not Display Print Preview");
        EXPECT_EQ(m_boxes.Last().text,
                  "The file " + missing.string() + " could not be written: No such file or directory.");
        EXPECT_EQ(m_boxes.Last().type & MB_ICONMASK, unsigned(MB_ICONEXCLAMATION));
        EXPECT_FALSE(std::filesystem::exists(missing));
        EXPECT_TRUE(view->m_printTitleFont.IsNull()) << "what OnEndPrinting ends";
        EXPECT_EQ(view->window()->focusWidget(), view);
        EXPECT_FALSE(g_bPreviewRunning);
    }
}

} // namespace
} // namespace helmora::test
