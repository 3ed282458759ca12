// The print job: the framework's order of calls, the page arithmetic at several printer
// resolutions checked on the PDF with poppler, the preview dialog, grey-scale printers, a
// rejected print dialog told from a preparation that gave a printer or none.
#include "platform/print/AppPrinter.h"
#include "platform/print/PrintJob.h"
#include "platform/widgets/ChildFrame.h"
#include "tests/support/GuiFixture.h"
#include "tests/support/GuiModalDriver.h"
#include "tests/support/GuiPdf.h"
#include "tests/support/GuiPixels.h"
#include "tests/support/TestEnv.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include <QFont>
#include <QPageSize>
#include <QPainter>
#include <QPrintPreviewDialog>
#include <QPrinter>

using namespace helmora::test;

namespace {

// A view that draws a black rectangle at a known place of the page: from a tenth of the
// page's width and height, a fifth of them wide and high.
class PrintingView : public StandInView {
public:
    // At 0 the record's own page range is left as it is, and the tests then see one page.
    int pages = 0;          // set by OnPreparePrinting when not 0
    bool printOnlyInOnPrint = false;  // as the PlanBook: OnDraw draws nothing
    // Makes the preparation fail before it reaches DoPreparePrinting, so neither a dialog nor a
    // printer is involved.
    bool refuse = false;
    // The operations in the order they ran. The tests compare the whole list, so an extra, missing
    // or swapped call fails them.
    std::vector<std::string> calls;
    // Copy of the record taken when printing begins. OnDraw is given no record, so it takes the
    // page size from here; the tests read it after the job.
    pf::PrintInfo seen;
    pf::PrintInfo prepared;  // the record as the preparation left it

    // The page count goes in before DoPreparePrinting and the copy is taken after it, so that
    // prepared shows what the preparation decided (hasPrinter, cancelled). A refusal returns
    // earlier and leaves prepared as it was.
    bool OnPreparePrinting(pf::PrintInfo& info) override
    {
        calls.push_back(info.preview ? "prepare preview" : "prepare");
        if (refuse)
            return false;
        if (pages)
            info.SetMaxPage(pages);
        const bool ok = info.DoPreparePrinting();
        prepared = info;
        return ok;
    }
    // Runs before the first page, which matters because OnDraw needs the page size kept here.
    void OnBeginPrinting(QPainter&, pf::PrintInfo& info) override
    {
        calls.push_back("begin");
        seen = info;
    }
    void OnPrint(QPainter& painter, pf::PrintInfo& info) override
    {
        calls.push_back("page " + std::to_string(info.currentPage));
        if (printOnlyInOnPrint)
            DrawMark(painter, info);
        else
            StandInView::OnPrint(painter, info);  // the default: OnDraw
    }
    // Also runs for ordinary painting of the window, so the device type tells a printout from the
    // screen. The mark is drawn only on a printer; on the screen the base class draws.
    void OnDraw(QPainter& painter) override
    {
        if (printOnlyInOnPrint)
            return;
        if (painter.device()->devType() == QInternal::Printer)
            DrawMark(painter, seen);
        else
            StandInView::OnDraw(painter);
    }
    void OnEndPrinting(QPainter&, pf::PrintInfo&) override { calls.push_back("end"); }
    void OnEndPrintPreview(pf::PrintInfo&) override { calls.push_back("end preview"); }

    // Every measure is a fraction of the page in pixels, so the mark lands at the same place on
    // paper at any resolution. For a page 3424 pixels high the rectangle starts at 342 and is 684
    // high, the font is 57 pixels and the baseline lies 28 above the bottom.
    static void DrawMark(QPainter& painter, const pf::PrintInfo& info)
    {
        const int w = info.pagePx.cx, h = info.pagePx.cy;
        painter.fillRect(QRect(w / 10, h / 10, w / 5, h / 5), Qt::black);
        QFont font(QStringLiteral("Liberation Sans"));
        // Sized in pixels, not points, so that the text follows the page height as the rectangle
        // does.
        font.setPixelSize(h / 60);
        painter.setFont(font);
        painter.drawText(QPoint(0, h - h / 120), QStringLiteral("BOTTOMLEFT"));
    }
};

// Opens one window holding a PrintingView and sends print jobs to a PDF in the test's folder.
// Tests that want the real dialogs unset the variable first.
class Printing : public GuiFixture {
protected:
    void SetUp() override
    {
        GuiFixture::SetUp();
        m_pdf = TestDir() / "printout.pdf";
        ::setenv(pf::kPrintToPdfVariable, m_pdf.c_str(), 1);
        m_view = new PrintingView;
        // The last factory hands out the one m_view instead of making a new view, so only a single
        // document may be opened from this template.
        m_chartTemplate = std::make_unique<pf::DocTemplate>(
            129, m_documents, [] { return std::make_unique<pf::Document>(); }, [] { return new pf::ChildFrame; },
            [this] { return m_view; });
        ASSERT_NE(m_chartTemplate->OpenDocument(Frame()), nullptr);
    }
    // The variable belongs to the whole process, and the shared printer keeps the resolution,
    // colour mode and output format a test gave it. Both are dropped here so that the next test
    // starts afresh.
    void TearDown() override
    {
        ::unsetenv(pf::kPrintToPdfVariable);
        pf::ReleaseAppPrinter();
        GuiFixture::TearDown();
    }
    std::filesystem::path m_pdf;
    PrintingView* m_view = nullptr;
};

} // namespace

TEST_F(Printing, ThePagesGoThroughTheViewsOperationsInOrderAndLandWhereTheArithmeticPutsThem)
{
    for (int dpi : {300, 600, 1200}) {
        SCOPED_TRACE(dpi);
        // Without this a job that wrote nothing would be checked against the PDF of the previous
        // resolution.
        std::filesystem::remove(m_pdf);
        m_view->calls.clear();
        pf::AppPrinter().setResolution(dpi);
        ASSERT_EQ(pf::PrintView(*m_view, &Frame()), pf::PrintOutcome::Printed);
        EXPECT_EQ(m_view->calls, (std::vector<std::string>{"prepare", "begin", "page 1", "end"}));
        EXPECT_EQ(m_view->seen.dpiX, dpi);
        EXPECT_FALSE(m_view->seen.preview);
        // A4's printable area (within the printer's margins) in this resolution's pixels.
        const QRect printable = pf::AppPrinter().pageLayout().paintRectPixels(dpi);
        EXPECT_NEAR(m_view->seen.pagePx.cx, printable.width(), 1);
        EXPECT_NEAR(m_view->seen.pagePx.cy, printable.height(), 1);
        // The same height worked out by hand: 297 mm less 0.14 inch at top and bottom is 289.888
        // mm, or 11.413 inches, which is about 3424 pixels at 300 dpi. The slack is 0.15 inch, 45
        // pixels there.
        EXPECT_NEAR(m_view->seen.pagePx.cy, (297.0 - 2 * 25.4 * 0.14) / 25.4 * dpi, 0.15 * dpi);

        const PdfText text = PdfWords(m_pdf);
        EXPECT_EQ(text.pages, 1);
        // A4 in points: 210 / 25.4 * 72 = 595.3 and 297 / 25.4 * 72 = 841.9.
        EXPECT_NEAR(text.pageWidth, 595.3, 1.0);
        EXPECT_NEAR(text.pageHeight, 841.9, 1.0);
        // The text drawn at the printable area's bottom-left corner.
        const QRectF area = pf::AppPrinter().pageLayout().paintRect(QPageLayout::Point);
        auto word = std::find_if(text.words.begin(), text.words.end(),
                                 [](const PdfWord& w) { return w.text == "BOTTOMLEFT"; });
        ASSERT_NE(word, text.words.end());
        EXPECT_NEAR(word->xMin, area.left(), 2.0);
        // The tolerance is 2% of the height, since the text sits on a baseline slightly above the
        // bottom edge.
        EXPECT_NEAR(word->yMax, area.bottom(), 0.02 * area.height());
        // At 72 dpi one pixel is one point, so positions in points serve directly as pixel
        // coordinates.
        const QImage page = PdfPageImage(m_pdf, 1, 72);
        ASSERT_FALSE(page.isNull());
        // Where the mark is on the printable area, in points from the page's corner.
        const QRectF paint = pf::AppPrinter().pageLayout().paintRect(QPageLayout::Point);
        const double x0 = paint.left() + paint.width() / 10, y0 = paint.top() + paint.height() / 10;
        const double x1 = x0 + paint.width() / 5, y1 = y0 + paint.height() / 5;
        // The probes lie 3 points inside or outside an edge, which leaves room for rounding and
        // blurred edges.
        EXPECT_EQ(PixelAt(page, int(x0 + 3), int(y0 + 3)), pf::RGB(0, 0, 0));
        EXPECT_EQ(PixelAt(page, int(x1 - 3), int(y1 - 3)), pf::RGB(0, 0, 0));
        EXPECT_EQ(PixelAt(page, int(x0 - 3), int(y0 + 10)), pf::RGB(255, 255, 255));
        EXPECT_EQ(PixelAt(page, int(x1 + 3), int(y1 - 10)), pf::RGB(255, 255, 255));
        EXPECT_EQ(PixelAt(page, int(x0 + 10), int(y1 + 3)), pf::RGB(255, 255, 255));
    }
}

TEST_F(Printing, APageCountFromTheViewGivesThatManyPagesAndOnPrintMayDrawAlone)
{
    m_view->pages = 3;
    m_view->printOnlyInOnPrint = true;
    ASSERT_EQ(pf::PrintView(*m_view, &Frame()), pf::PrintOutcome::Printed);
    EXPECT_EQ(m_view->calls, (std::vector<std::string>{"prepare", "begin", "page 1", "page 2", "page 3", "end"}));
    EXPECT_EQ(PdfWords(m_pdf).pages, 3);
    // OnDraw draws nothing in this mode, so black on the last page can only come from OnPrint. The
    // rectangle covers about a twenty-fifth of the printable area, far more than 1000 pixels at
    // this size.
    const QImage third = PdfPageImage(m_pdf, 3, 72);
    ASSERT_FALSE(third.isNull());
    EXPECT_GT(CountPixels(third, {0, 0, third.width(), third.height()}, pf::RGB(0, 0, 0)), 1000);
}

// The refusal comes back as Cancelled, and neither the begin nor the end operation runs.
TEST_F(Printing, AViewThatRefusesPrintsNothing)
{
    m_view->refuse = true;
    EXPECT_EQ(pf::PrintView(*m_view, &Frame()), pf::PrintOutcome::Cancelled);
    EXPECT_EQ(m_view->calls, std::vector<std::string>{"prepare"});
    EXPECT_FALSE(std::filesystem::exists(m_pdf));
}

TEST_F(Printing, PreviewInTheTestModePrintsThroughTheSameCallsThenEndsThePreview)
{
    ASSERT_EQ(pf::PreviewView(*m_view, &Frame()), pf::PrintOutcome::Printed);
    EXPECT_EQ(m_view->calls,
              (std::vector<std::string>{"prepare preview", "begin", "page 1", "end", "end preview"}));
    EXPECT_TRUE(m_view->seen.preview);
    EXPECT_EQ(PdfWords(m_pdf).pages, 1);
}

TEST_F(Printing, ThePreviewDialogRunsTheSameDrawing)
{
    ::unsetenv(pf::kPrintToPdfVariable);
    pf::AppPrinter().setOutputFormat(QPrinter::PdfFormat);  // no printer needed offscreen
    ModalDriver driver;
    driver.Expect("PrintPreviewDialog").Do([this](QWidget* w) {
        ASSERT_NE(qobject_cast<QPrintPreviewDialog*>(w), nullptr);
        // The dialog is closed only after a full round of drawing has ended; otherwise the list
        // could lack the calls checked below.
        ASSERT_TRUE(PumpUntil([this] { return !m_view->calls.empty() && m_view->calls.back() == "end"; }));
    }).Close();
    ASSERT_EQ(pf::PreviewView(*m_view, &Frame()), pf::PrintOutcome::Printed);
    EXPECT_TRUE(driver.Verify());
    // The dialog may ask for the pages more than once, so only the first three calls and the last
    // one are fixed. The size is asserted first because the list is indexed.
    ASSERT_GE(m_view->calls.size(), 5u);
    EXPECT_EQ(m_view->calls.front(), "prepare preview");
    EXPECT_EQ(m_view->calls[1], "begin");
    EXPECT_EQ(m_view->calls[2], "page 1");
    EXPECT_EQ(m_view->calls.back(), "end preview");
}

TEST_F(Printing, OutsideTheTestModePrintAsksThePrintDialogFirst)
{
    ::unsetenv(pf::kPrintToPdfVariable);
    ModalDriver driver;
    driver.Expect("PrintDialog").Close();
    EXPECT_EQ(pf::PrintView(*m_view, &Frame()), pf::PrintOutcome::Cancelled);
    EXPECT_TRUE(driver.Verify());
    // The list is the same as after a refusal by the view; the cancelled flag in the record is
    // what tells a closed dialog apart.
    EXPECT_EQ(m_view->calls, std::vector<std::string>{"prepare"});
    EXPECT_TRUE(m_view->prepared.cancelled);
    EXPECT_FALSE(m_view->prepared.hasPrinter);
}

TEST_F(Printing, APreparationThatGivesAPrinterOrNoneIsNotACancel)
{
    // The test mode's PDF printer, for a printout and a preview.
    ASSERT_EQ(pf::PrintView(*m_view, &Frame()), pf::PrintOutcome::Printed);
    EXPECT_TRUE(m_view->prepared.hasPrinter);
    EXPECT_FALSE(m_view->prepared.cancelled);
    ASSERT_EQ(pf::PreviewView(*m_view, &Frame()), pf::PrintOutcome::Printed);
    EXPECT_FALSE(m_view->prepared.cancelled);

    // The print dialog accepted: whatever printer it leaves (none offscreen, or a
    // PDF file), the preparation was not cancelled, and a cancel afterwards still is.
    ::unsetenv(pf::kPrintToPdfVariable);
    // Two jobs follow, and each meets the next expected dialog: the first is accepted, the second
    // closed.
    ModalDriver driver;
    driver.Expect("PrintDialog").Do([](QWidget* w) { static_cast<QDialog*>(w)->accept(); });
    driver.Expect("PrintDialog").Close();
    pf::PrintView(*m_view, &Frame());
    // Must be read before the next job, whose preparation overwrites the record.
    EXPECT_FALSE(m_view->prepared.cancelled);
    EXPECT_EQ(pf::PrintView(*m_view, &Frame()), pf::PrintOutcome::Cancelled);
    EXPECT_TRUE(m_view->prepared.cancelled);
    EXPECT_TRUE(driver.Verify());
}

// The colour mode is set before the job and read back from the record at its beginning. Switching
// back to colour shows that the flag is worked out anew for each job.
TEST_F(Printing, AGreyScalePrinterIsMonochromeToTheView)
{
    pf::AppPrinter().setColorMode(QPrinter::GrayScale);
    ASSERT_EQ(pf::PrintView(*m_view, &Frame()), pf::PrintOutcome::Printed);
    EXPECT_TRUE(m_view->seen.monochrome);
    pf::AppPrinter().setColorMode(QPrinter::Color);
    ASSERT_EQ(pf::PrintView(*m_view, &Frame()), pf::PrintOutcome::Printed);
    EXPECT_FALSE(m_view->seen.monochrome);
}

// Accepting both dialogs gives true. Closing the first gives false, with no page setup dialog
// expected after it.
TEST_F(Printing, PrintSetupRunsThePrintAndPageSetupDialogsOnTheOnePrinter)
{
    ModalDriver driver;
    driver.Expect("PrintSetupDialog").Do([](QWidget* w) { static_cast<QDialog*>(w)->accept(); });
    driver.Expect("PageSetupDialog").Do([](QWidget* w) { static_cast<QDialog*>(w)->accept(); });
    EXPECT_TRUE(pf::PrintSetup(&Frame()));
    EXPECT_TRUE(driver.Verify());
    driver.Expect("PrintSetupDialog").Close();
    EXPECT_FALSE(pf::PrintSetup(&Frame()));
    EXPECT_TRUE(driver.Verify());
}

namespace {

// A job whose printer could not be opened says which file and why: the folder missing, a
// file in the folder's place, or a named printer.
TEST(PrintFailure, TheTextNamesTheFileAndTheSystemsReasonOrThePrinter)
{
    const std::filesystem::path dir = TestDir() / "print-failure";
    std::filesystem::create_directories(dir);
    // The temporary stream closes at the end of this statement, so the file is on disk before the
    // cases use it as a folder.
    std::ofstream(dir / "plain").put('x');
    struct Case {
        const char* name;
        std::filesystem::path file;
        std::string reason;
    };
    const Case cases[] = {
        {"a folder that does not exist", dir / "missing" / "a.pdf", "No such file or directory"},
        {"a file where the folder should be", dir / "plain" / "a.pdf", "Not a directory"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QPrinter printer;
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(QString::fromStdString(c.file.string()));
        QPainter painter;
        // The attempt to open has to fail first, as the text describes a printer in that state.
        EXPECT_FALSE(painter.begin(&printer)) << "the printer really cannot be opened";
        EXPECT_EQ(pf::PrintFailureText(printer), "The file " + c.file.string() + " could not be written: " + c.reason + ".");
    }
    QPrinter named;
    named.setOutputFileName(QString());
    named.setPrinterName(QStringLiteral("Plotter 9"));
    // Qt may not accept the name of a printer the system does not know, so the text is checked
    // only where the name was kept.
    if (named.printerName() == QStringLiteral("Plotter 9")) {
        EXPECT_EQ(pf::PrintFailureText(named), "The printer Plotter 9 could not be opened.");
    }
}

} // namespace
