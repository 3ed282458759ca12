// PlanBook printing through the real print job into PDF files read back with poppler: the
// shown page decides what prints; titles, grid labels and values, column titles and row
// fields where the layout puts them; the page count and the rows of each page; the same
// printout at 300 and 1200 dpi; the preview's page count and its muted hints; the rule
// that enables Print; the refusals of the preparation.
#include "planbook/PPPlanBoundaries.h"
#include "planbook/PPPlanMarks.h"
#include "planbook/PPPlanRoutes.h"
#include "planbook/PPPlanTracks.h"
#include "planbook/PlanBookView.h"

#include "model/core/AppSettings.h"
#include "model/core/UnitSettings.h"
#include "model/core/UpdateHints.h"
#include "model/objects/NavObjectManager.h"
#include "model/objects/NavTrack.h"
#include "planbook/plan/PrintLayout.h"
#include "planbook/plan/PrintRefusal.h"
#include "planbook/plan/PrintStyle.h"
#include "platform/core/Text.h"
#include "platform/print/AppPrinter.h"
#include "platform/print/PrintJob.h"
#include "platform/widgets/ChildFrame.h"
#include "platform/widgets/CommandIds.h"
#include "platform/widgets/DocTemplate.h"
#include "platform/widgets/Document.h"
#include "platform/widgets/DocumentList.h"
#include "platform/widgets/ListBox.h"
#include "platform/widgets/MdiFrame.h"
#include "tests/model/vessel/VesselTestSupport.h"
#include "tests/support/GuiModalDriver.h"
#include "tests/support/GuiPdf.h"
#include "tests/support/ScriptedMessageBoxes.h"
#include "tests/support/TestEnv.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <QApplication>
#include <QElapsedTimer>
#include <QPageLayout>
#include <QPrintPreviewDialog>
#include <QPrintPreviewWidget>
#include <QPrinter>

namespace {

using helmora::test::ModalDriver;
using helmora::test::PdfText;
using helmora::test::PdfWord;
using helmora::test::PdfWords;
using helmora::test::ScriptedMessageBoxes;

// Keeps the hint codes in arrival order. The fixture lists it ahead of the PlanBook view as a
// receiver, so a test can count what was broadcast even when the pages ignore it.
class Spy : public IUpdateHintReceiver {
public:
    void OnUpdateHint(const IUpdateHintReceiver*, int hint, void*) override { hints.push_back(hint); }
    int Count(int hint) const { return int(std::count(hints.begin(), hints.end(), hint)); }
    std::vector<int> hints;
};

// The body runs at least once, so Pump() with 0 ms still empties the queue. Deferred deletions are
// sent separately because processEvents() leaves them pending, and widgets released with
// deleteLater() would otherwise live on into the next step.
void Pump(int ms = 0)
{
    QElapsedTimer clock;
    clock.start();
    do {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    } while (clock.elapsed() < ms);
}

// "47 32.701 N" as a latitude (and a longitude of the same form).
LatLon At(const char* lat, const char* lon)
{
    LatLon p;
    // EXPECT rather than ASSERT, since ASSERT can only return from a void function. A bad string
    // fails the test, but the position is still returned.
    EXPECT_TRUE(p.ParseLatitude(lat));
    EXPECT_TRUE(p.ParseLongitude(lon));
    return p;
}

// Opens a real PlanBook in a main frame and prints it to a PDF in the test folder. Tests make
// their objects, call Open() with a page, then Print(), and compare the words read back with the
// page's own layout.
class PlanBookPrintTest : public vesseltest::VesselFixture {
protected:
    void SetUp() override
    {
        VesselFixture::SetUp();
        // The printout shows times and dates, so the zone is fixed to keep them independent of the
        // machine. tzset() makes the C library take up the changed variable.
        setenv("TZ", "UTC", 1);
        tzset();
        // Both settings are written before the unit settings are built from them.
        g_pSettings->SetValue(AppSetting::StandardUnits, "NNN");
        g_pSettings->SetValue(AppSetting::DeletionConfirmation, "F");
        // The fixture owns the unit settings and g_pUnits only borrows them, so TearDown clears
        // the global before it frees the object.
        units = std::make_unique<CUnitSettings>(*g_pSettings);
        g_pUnits = units.get();
        pdf = helmora::test::TestDir() / "planbook.pdf";
        ::setenv(pf::kPrintToPdfVariable, pdf.c_str(), 1);
        // The receiver list is built anew on each call, so the view joins it as soon as the
        // template's factory has set the pointer. The lambda captures the fixture and has to be
        // replaced before the fixture goes.
        SetDocumentViewsProvider([this] {
            std::vector<IUpdateHintReceiver*> out{&spy};
            if (view)
                out.push_back(view);
            return out;
        });
        frame = std::make_unique<pf::MdiFrame>(100);
        frame->resize(1000, 700);
        frame->show();
        QApplication::setActiveWindow(frame.get());
        // The last factory stores the new view in the fixture as well as returning it. That is how
        // the tests reach the view without searching the frame for it.
        plans = std::make_unique<pf::DocTemplate>(
            210, documents, [] { return std::make_unique<pf::Document>(); },
            [] { return new pf::ChildFrame(pf::ChildFrame::Sizing::Resizable); },
            [this] { return view = new CPlanBookView; });
    }
    // Takes things down in dependency order: documents close while the frame and the units still
    // exist, the frame goes before the template, and the units go last before the base fixture.
    // The pumps between the steps let deferred deletions finish while what they may use is still
    // there.
    void TearDown() override
    {
        ::unsetenv(pf::kPrintToPdfVariable);
        pf::ReleaseAppPrinter();
        documents.CloseAll();
        Pump();
        view = nullptr;
        SetDocumentViewsProvider({});
        frame.reset();
        Pump();
        plans.reset();
        g_pUnits = nullptr;
        units.reset();
        VesselFixture::TearDown();
    }
    // Opens the PlanBook with its objects made; `page` shown.
    void Open(int page)
    {
        // A failed ASSERT leaves only this helper, not the calling test, which is why callers
        // check the page they get again.
        ASSERT_NE(plans->OpenDocument(*frame), nullptr);
        Pump();
        ASSERT_NE(view, nullptr);
        ASSERT_TRUE(view->m_pSheet);
        // Another page is activated first so that the second call is a real change even for the
        // page already shown: Open(0) goes 1 then 0, Open(2) goes 0 then 2.
        view->m_pSheet->SetActivePage(page == 0 ? 1 : 0);
        view->m_pSheet->SetActivePage(page);
        Pump();
        ASSERT_NE(view->ShownPage(), nullptr);
    }
    // Prints the shown page at the given resolution and returns the words of the resulting PDF.
    // The resolution stays set on the shared printer until the next call changes it.
    PdfText Print(int dpi)
    {
        // Without this, a print that wrote nothing could pass on the PDF left by the one before.
        std::filesystem::remove(pdf);
        pf::AppPrinter().setResolution(dpi);
        EXPECT_EQ(pf::PrintView(*view, frame.get()), pf::PrintOutcome::Printed);
        return PdfWords(pdf);
    }
    // The printable area in points and the x in points of a device pixel x at `dpi`.
    static QRectF Area() { return pf::AppPrinter().pageLayout().paintRect(QPageLayout::Point); }
    // Layouts count device pixels from the left of the printable area, while PDF words are in
    // points from the paper's edge. Pixel 600 at 600 dpi is 72 points right of the area's left
    // edge.
    static double PointsX(std::int32_t px, int dpi) { return Area().left() + px * 72.0 / dpi; }
    // Gives the first exact match in the PDF's word order that starts strictly right of afterX, or
    // null. The default of -1 admits the whole page width. The pointer refers into `text`, so that
    // must outlive it.
    static const PdfWord* Find(const PdfText& text, const std::string& word, int page = 1, double afterX = -1)
    {
        for (const PdfWord& w : text.words)
            if (w.page == page && w.text == word && w.xMin > afterX)
                return &w;
        return nullptr;
    }
    // Counts words that begin with the prefix. rfind() from position 0 can match only at the
    // start, so "M0" counts "M0012" but not "Marks".
    static int Count(const PdfText& text, const std::string& prefix, int page)
    {
        int n = 0;
        for (const PdfWord& w : text.words)
            n += w.page == page && w.text.rfind(prefix, 0) == 0;
        return n;
    }
    // The names carry four digits, so 900 marks run from M0000 to M0899 and share the prefix "M0",
    // which the row counts rely on.
    std::vector<CNavMark*> ManyMarks(int n)
    {
        std::vector<CNavMark*> out;
        for (int i = 0; i < n; ++i)
            out.push_back(MakeMark({47.5 + i * 0.0001, 122.0}, pf::Format("M%04d", i)));
        return out;
    }
    void SaveShot(const char* name)
    {
        // Pictures are written only when the variable is set, and no check depends on them. The
        // picture comes from the PDF of the latest Print().
        if (const char* dir = std::getenv("HELMORA_SHOT_DIR"))
            helmora::test::PdfPageImage(pdf, 1, 100).save(QString::fromLocal8Bit(dir) + "/" + name);
    }

    std::unique_ptr<CUnitSettings> units;
    std::filesystem::path pdf;
    Spy spy;
    // Declared before the template that is given it, so it is destroyed after the template.
    pf::DocumentList documents;
    std::unique_ptr<pf::MdiFrame> frame;
    std::unique_ptr<pf::DocTemplate> plans;
    // Borrowed: null until a document is opened, and cleared again in TearDown after the documents
    // have closed.
    CPlanBookView* view = nullptr;
    ScriptedMessageBoxes boxes;
};

TEST_F(PlanBookPrintTest, TheRoutesPrintoutShowsTheRouteItsGridAndItsLegsWhereTheLayoutPutsThem)
{
    // The one leg covers 3.299 minutes of latitude and 3.586 of longitude. At about 47.57 degrees
    // that is 3.299 nm north and 2.420 nm east, so 4.091 nm in all, the value looked for beside
    // "1st".
    MakeRoute({At("47 32.701 N", "122 03.586 W"), At("47 36.000 N", "122 00.000 W")}, "Harbour Run");
    boat->SetPositionQuiet(At("47 30.000 N", "122 05.000 W"));
    Open(0);
    auto* routes = dynamic_cast<CPPPlanRoutes*>(view->ShownPage());
    ASSERT_NE(routes, nullptr);
    ASSERT_NE(routes->SelectedRoute(), nullptr);
    const int dpi = 600;
    const PdfText text = Print(dpi);
    SaveShot("planbook-routes.png");
    ASSERT_EQ(text.pages, 1);
    ASSERT_NE(Find(text, "Harbour"), nullptr);
    EXPECT_NE(Find(text, "Run"), nullptr);
    for (const char* label : {"Vessel", "Lat/Lon:", "Start", "Time/Date:", "1st", "Boat", "ETA"})
        EXPECT_NE(Find(text, label), nullptr) << label;
    const PdfWord* first = Find(text, "1st");
    ASSERT_NE(first, nullptr);
    // The search starts right of the label, and the height check below ties the value to the
    // label's row, because a route of one leg can show the same length in its table too.
    const PdfWord* value = Find(text, "4.091", 1, first->xMin);
    ASSERT_NE(value, nullptr);
    EXPECT_NEAR(value->yMin, first->yMin, 2.0);
    const PdfWord* nm = Find(text, "nm", 1, value->xMin);
    ASSERT_NE(nm, nullptr);
    // The value ends 40 pixels before the cell's right edge (cell 1 of 3).
    const PrintLayout& layout = routes->PrintState().Layout();
    ASSERT_EQ(layout.gridCells.size(), 6u);
    // The unit is the last word of the value, so its right edge stands for the end of the
    // right-aligned text. The label's left edge is checked against the same inset on the other
    // side.
    EXPECT_NEAR(nm->xMax, PointsX(layout.gridCells[2].right - kPrintGridTextInsetPx, dpi), 1.0);
    EXPECT_NEAR(first->xMin, PointsX(layout.gridCells[2].left + kPrintGridTextInsetPx, dpi), 1.0);
    // Column titles at their fractions of the width, the legs' positions under them.
    struct Column {
        const char* word;
        int percent;
    };
    for (const Column& c : {Column{"Name", 0}, Column{"Course", 47}, Column{"Leg", 67}, Column{"ETA", 90}}) {
        SCOPED_TRACE(c.word);
        // "ETA" is also a grid label, so the column title is looked for only right of the 80
        // percent position.
        const PdfWord* w = Find(text, c.word, 1, c.percent == 90 ? PointsX(layout.ColumnX(80), dpi) : -1);
        ASSERT_NE(w, nullptr);
        EXPECT_NEAR(w->xMin, PointsX(layout.ColumnX(c.percent), dpi), 1.0);
    }
    const PdfWord* lat = Find(text, "32.701");
    ASSERT_NE(lat, nullptr);
    // Starting at 20 percent skips any "47" further left, such as one in the grid, and finds the
    // degrees of the position column at 26 percent.
    const PdfWord* deg = Find(text, "47", 1, PointsX(layout.ColumnX(20), dpi));
    ASSERT_NE(deg, nullptr);
    EXPECT_NEAR(deg->xMin, PointsX(layout.ColumnX(26), dpi), 1.0);
    EXPECT_NE(Find(text, "36.000"), nullptr);
    EXPECT_NE(Find(text, "03.586"), nullptr);
    const PdfWord* footer = Find(text, "Helmora");
    ASSERT_NE(footer, nullptr);
    EXPECT_NEAR(footer->xMin, PointsX(layout.footerRect.left, dpi), 1.0);
    EXPECT_NE(Find(text, "Page", 1, footer->xMin), nullptr);
}

TEST_F(PlanBookPrintTest, AMarksPrintoutOfManyPagesHoldsTheRowsTheLayoutSaysAndPageTensFooter)
{
    // Enough rows to reach a tenth page, where the page number in the footer first takes two
    // digits. The layout is asked below whether that holds.
    ManyMarks(900);
    Open(1);
    auto* marks = dynamic_cast<CPPPlanMarks*>(view->ShownPage());
    ASSERT_NE(marks, nullptr);
    ASSERT_EQ(marks->MarkList()->GetCount(), 900);
    const int dpi = 600;
    const PdfText text = Print(dpi);
    SaveShot("planbook-marks.png");
    const PrintLayout& layout = marks->PrintState().Layout();
    ASSERT_TRUE(layout.Fits());
    ASSERT_GE(layout.PageCount(900), 10);
    ASSERT_EQ(text.pages, layout.PageCount(900));
    for (int page = 1; page <= text.pages; ++page) {
        SCOPED_TRACE(page);
        // The names M0000 to M0899 are the only words counted, so the count is the number of rows
        // printed on that page. The title and the grid must appear on page 1 alone.
        EXPECT_EQ(Count(text, "M0", page), layout.RowsOfPage(page, 900).count);
        EXPECT_EQ(Find(text, "Marks", page) != nullptr, page == 1);
        EXPECT_EQ(Find(text, "Vessel", page) != nullptr, page == 1);
    }
    // The first row of page 2 is the one after page 1's last.
    const PdfWord* next = Find(text, pf::Format("M%04d", layout.firstPageRows), 2);
    ASSERT_NE(next, nullptr);
    // Later pages have no title or grid, so their rows begin higher. The distance between the two
    // row areas is in device pixels and is turned into points before it is subtracted.
    EXPECT_NEAR(next->yMin, Find(text, "M0000", 1)->yMin - (layout.firstRowsRect.top - layout.laterRowsRect.top) * 72.0 / dpi, 1.0);
    // Page 10's footer, whole and on the page.
    const PdfWord* helmora = Find(text, "Helmora", 10);
    ASSERT_NE(helmora, nullptr);
    // Looking right of the footer's first word keeps another "10" further left from being taken
    // for the page number.
    const PdfWord* ten = Find(text, "10", 10, helmora->xMin);
    ASSERT_NE(ten, nullptr);
    EXPECT_NEAR(ten->yMin, helmora->yMin, 1.0);
    EXPECT_LE(ten->xMax, Area().right() + 0.5);
    EXPECT_LE(ten->yMax, Area().bottom() + 0.5);
    EXPECT_NE(Find(text, "--", 10, helmora->xMin), nullptr);
}

TEST_F(PlanBookPrintTest, ThreeHundredAndTwelveHundredDpiGiveTheSamePage)
{
    for (int i = 0; i < 5; ++i)
        MakeMark({47.5 + i * 0.01, 122.0 + i * 0.01}, pf::Format("Buoy %d", i));
    Open(1);
    const PdfText low = Print(300);
    const PdfText high = Print(1200);
    ASSERT_EQ(low.pages, 1);
    ASSERT_EQ(high.pages, 1);
    ASSERT_EQ(low.words.size(), high.words.size());
    // What 10 and 40 device pixels are in points at each resolution.
    const double d10 = 10 * 72.0 / 300 - 10 * 72.0 / 1200, d40 = 40 * 72.0 / 300 - 40 * 72.0 / 1200;
    for (const PdfWord& a : low.words) {
        SCOPED_TRACE(a.text);
        // The same word nearest to it in the other printout (poppler's order may differ).
        const PdfWord* b = nullptr;
        // Words such as "Buoy" occur several times, so the partner is the equal word with the
        // smallest sum of horizontal and vertical distance.
        for (const PdfWord& w : high.words)
            if (w.text == a.text &&
                (!b || std::abs(w.yMin - a.yMin) + std::abs(w.xMin - a.xMin) <
                           std::abs(b->yMin - a.yMin) + std::abs(b->xMin - a.xMin)))
                b = &w;
        ASSERT_NE(b, nullptr);
        EXPECT_NEAR(a.yMin, b->yMin, 1.0);
        const double dx = a.xMin - b->xMin;
        // A word may stay put, move by the 10-pixel shift, or move by the 40-pixel shift. The last
        // goes both ways, since an inset from the left puts the 300 dpi word further right and one
        // from the right edge puts it further left. Heights get no such allowance.
        const bool explained = std::abs(dx) <= 1.0 || std::abs(dx - d10) <= 1.0 || std::abs(dx - d40) <= 1.0 ||
                               std::abs(dx + d40) <= 1.0;
        EXPECT_TRUE(explained) << dx;
    }
}

TEST_F(PlanBookPrintTest, ALongNameEndsWithAnEllipsisBeforeTheNextColumn)
{
    const std::string longName = "Passage from Shilshole Bay round Point No Point to the north end of Whidbey "
                                 "Island and back by Possession Sound in a fresh southerly";
    auto* track = g_pNavObjects->CreateNavObject<CNavTrack>();
    track->InitNew(longName, CNavObjRef(static_cast<CNavObject*>(boat)));
    track->AppendPoint({47.5, 122.0});
    track->AppendPoint({47.6, 122.1});
    MakeBoundary({{47, 122}, {47.2, 122}}, longName);
    Open(2);
    struct Case {
        const char* page;
        int index;
        const char* nextTitle;  // the column after the name
    };
    for (const Case& c : {Case{"Tracks", 2, "Num"}, Case{"Boundaries", 3, "Length"}}) {
        SCOPED_TRACE(c.page);
        view->m_pSheet->SetActivePage(c.index);
        Pump();
        // The gap before the next column is 10 device pixels, 2.4 points at 300 dpi but 1.2 at
        // 600, so the name has a different width to fit at each.
        for (int dpi : {300, 600}) {
            SCOPED_TRACE(dpi);
            const PdfText text = Print(dpi);
            const PdfWord* title = Find(text, c.nextTitle);
            ASSERT_NE(title, nullptr);
            // The name's words on its row, from "Passage" on, up to the next column's.
            const PdfWord* first = Find(text, "Passage");
            ASSERT_NE(first, nullptr);
            std::vector<const PdfWord*> name;
            // The bottom edges pick out the row. The limit at the next title's left edge keeps
            // that column's own values out of the name.
            for (const PdfWord& w : text.words)
                if (w.page == 1 && std::abs(w.yMax - first->yMax) < 1.0 && w.xMin >= first->xMin &&
                    w.xMin < title->xMin)
                    name.push_back(&w);
            // Also guards name.back() below against an empty list.
            ASSERT_GE(name.size(), 3u);
            const std::string& last = name.back()->text;
            EXPECT_EQ(last.substr(last.size() - std::string(kPrintEllipsis).size()), kPrintEllipsis) << last;
            std::string shown;
            // The words are joined with single spaces and the ellipsis cut off. If the ellipsis
            // stood as a word of its own, a trailing space would remain, and the result would
            // still be a beginning of the full name.
            for (const PdfWord* w : name)
                shown += (shown.empty() ? "" : " ") + w->text;
            shown.resize(shown.size() - std::string(kPrintEllipsis).size());
            EXPECT_EQ(longName.rfind(shown, 0), 0u) << shown;
            // Rules out a cut that comes far too early: "Passage from" has 12 characters and
            // fails, "Passage from Shilshole" has 22 and passes.
            EXPECT_GT(shown.size(), 20u) << "as much as the column holds";
            // It ends the column offset (10 device pixels) before the next column.
            EXPECT_LE(name.back()->xMax, title->xMin - 10 * 72.0 / dpi + 0.5);
        }
        SaveShot(c.index == 2 ? "planbook-long-track.png" : "planbook-long-boundary.png");
    }
}

TEST_F(PlanBookPrintTest, TheShownPageDecidesAndThePreviewHasThePrintoutsPages)
{
    for (int i = 0; i < 3; ++i) {
        auto* track = g_pNavObjects->CreateNavObject<CNavTrack>();
        track->InitNew(pf::Format("Passage %d", i), CNavObjRef(static_cast<CNavObject*>(boat)));
        track->AppendPoint({47.5, 122.0});
        track->AppendPoint({47.6, 122.0 + i * 0.1});
    }
    // Marks exist while the Tracks page prints, so their absence there shows that the page
    // decides. 200 of them also give the preview more than one page to count.
    ManyMarks(200);
    MakeBoundary({{47, 122}, {47.2, 122}}, "Shoal");
    Open(2);
    const PdfText tracks = Print(600);
    SaveShot("planbook-tracks.png");
    EXPECT_NE(Find(tracks, "Tracks"), nullptr);
    EXPECT_EQ(Count(tracks, "M0", 1), 0);  // no mark rows
    EXPECT_EQ(Count(tracks, "Marks", 1), 1); // the "Num Marks" title alone
    for (const char* word : {"Passage", "Vessel", "Num", "Length"})
        EXPECT_NE(Find(tracks, word), nullptr) << word;
    EXPECT_EQ(Count(tracks, "Passage", 1), 3);

    view->m_pSheet->SetActivePage(3);
    Pump();
    const PdfText boundaries = Print(600);
    SaveShot("planbook-boundaries.png");
    EXPECT_NE(Find(boundaries, "Boundaries"), nullptr);
    EXPECT_NE(Find(boundaries, "Shoal"), nullptr);

    view->m_pSheet->SetActivePage(1);
    Pump();
    const PdfText marks = Print(600);
    ASSERT_GE(marks.pages, 2);
    ::unsetenv(pf::kPrintToPdfVariable);
    pf::AppPrinter().setOutputFormat(QPrinter::PdfFormat);
    pf::AppPrinter().setOutputFileName(QString());
    // Stays at -1 if the dialog step never runs, so the comparison with the printout cannot pass
    // by chance.
    int previewPages = -1;
    ModalDriver driver;
    // The step is set up before the preview opens, because OnFilePrintPreview() runs the dialog
    // modally and the test gets control back only once it has closed.
    driver.Expect("PrintPreviewDialog").Do([&](QWidget* w) {
        auto* widget = w->findChild<QPrintPreviewWidget*>();
        ASSERT_NE(widget, nullptr);
        // The preview lays out its pages after it is shown, so the count is read only when it has
        // become positive.
        ASSERT_TRUE(helmora::test::PumpUntil([&] { return widget->pageCount() > 0; }));
        previewPages = widget->pageCount();
    }).Close();
    view->OnFilePrintPreview();
    EXPECT_TRUE(driver.Verify());
    EXPECT_EQ(previewPages, marks.pages);
    EXPECT_FALSE(g_bPreviewRunning);
}

TEST_F(PlanBookPrintTest, HintsDroppedDuringThePreviewArriveAsOneRefreshAfterIt)
{
    CNavMark* buoy = MakeMark({47.6, 122.0}, "Buoy");
    boat->SetPositionQuiet({47.5, 122.0});
    Open(1);
    auto* marks = dynamic_cast<CPPPlanMarks*>(view->ShownPage());
    ASSERT_NE(marks, nullptr);
    // The row's text depends on the mark's position, so a later difference shows that the list was
    // refreshed.
    const std::string before = marks->MarkList()->GetText(0);
    ::unsetenv(pf::kPrintToPdfVariable);
    pf::AppPrinter().setOutputFormat(QPrinter::PdfFormat);
    pf::AppPrinter().setOutputFileName(QString());
    std::string during;
    ModalDriver driver;
    driver.Expect("PrintPreviewDialog").Do([&](QWidget*) {
        EXPECT_TRUE(g_bPreviewRunning);
        // Drops what arrived while the page and the dialog were opening, so the counts below cover
        // only the move and what follows it.
        spy.hints.clear();
        buoy->SetPosition({47.9, 122.0});
        during = marks->MarkList()->GetText(0);
    }).Close();
    view->OnFilePrintPreview();
    ASSERT_TRUE(driver.Verify());
    // The row keeps its old text while the preview is open. Afterwards the receivers have had no
    // move hint and exactly one full refresh, which is what brings the row up to date.
    EXPECT_EQ(during, before);
    EXPECT_EQ(spy.Count(HINT_OBJECT_MOVED), 0);
    EXPECT_EQ(spy.Count(HINT_REFRESH_ALL), 1);
    EXPECT_FALSE(g_bPreviewRunning);
    EXPECT_NE(marks->MarkList()->GetText(0), before);
}

TEST_F(PlanBookPrintTest, PrintIsEnabledByTheShownPage)
{
    Open(0);
    // Asks the view as an update of the command would, without running it. The view must claim the
    // command even when it disables it, so the return value is checked apart from the enabled
    // state.
    auto enabled = [this](std::uint32_t id) {
        pf::CommandUI ui(id);
        pf::CommandCall call = pf::CommandCall::Update(ui);
        EXPECT_TRUE(view->OnCmdMsg(id, call));
        return ui.Enabled();
    };
    struct Case {
        const char* name;
        int page;
        bool expected;
    };
    auto check = [&](const Case& c) {
        SCOPED_TRACE(c.name);
        view->m_pSheet->SetActivePage(c.page);
        Pump();
        EXPECT_EQ(enabled(pf::kCmdFilePrint), c.expected);
        EXPECT_EQ(enabled(pf::kCmdFilePrintPreview), c.expected);
    };
    // The Marks page can print with no marks, while the other three need something to show. Marks
    // is left out of the second round because it is enabled already.
    for (const Case& c : {Case{"Routes without a route", 0, false}, Case{"Marks without marks", 1, true},
                          Case{"Tracks empty", 2, false}, Case{"Boundaries empty", 3, false}})
        check(c);
    MakeRoute({{47.5, 122}, {47.6, 122}}, "R");
    // The route is made after the page was opened, so the creation hint is sent by hand with the
    // newest route, the last in the list.
    BroadcastUpdateHint(nullptr, HINT_OBJECT_CREATED, g_pNavObjects->ListObjects(NavList::Routes).back());
    auto* track = g_pNavObjects->CreateNavObject<CNavTrack>();
    track->InitNew("T", CNavObjRef(static_cast<CNavObject*>(boat)));
    MakeBoundary({{47, 122}, {47.2, 122}}, "B");
    for (const Case& c : {Case{"Routes with a route", 0, true}, Case{"Tracks with a row", 2, true},
                          Case{"Boundaries with a row", 3, true}})
        check(c);
}

// The PDF goes to a folder that does not exist: nothing is written, the box names the file
// and the reason, and the focus comes back to the PlanBook.
TEST_F(PlanBookPrintTest, APrintThatCannotOpenItsFileSaysWhichAndWhy)
{
    MakeMark({47.6, 122.0}, "Buoy");
    Open(1);
    const std::filesystem::path missing = helmora::test::TestDir() / "no such folder" / "planbook.pdf";
    ::setenv(pf::kPrintToPdfVariable, missing.c_str(), 1);
    for (std::uint32_t id : {pf::kCmdFilePrint, pf::kCmdFilePrintPreview}) {
        SCOPED_TRACE(id);
        boxes.Clear();
        // The focus is taken away first, so the check after the box shows that it was put back and
        // not merely left alone.
        view->clearFocus();
        pf::CommandCall call = pf::CommandCall::Run();
        EXPECT_TRUE(view->OnCmdMsg(id, call));
        ASSERT_EQ(boxes.Count(), 1u);
        EXPECT_EQ(boxes.Last().caption, id == pf::kCmdFilePrint ? kPrintRefusalCaption : kPreviewRefusalCaption);
        EXPECT_EQ(boxes.Last().text,
                  "The file " + missing.string() + " could not be written: No such file or directory.");
        EXPECT_FALSE(std::filesystem::exists(missing));
        // Asks the window for its focus widget, which does not depend on that window being active
        // on the desktop.
        EXPECT_EQ(view->window()->focusWidget(), view);
        EXPECT_FALSE(g_bPreviewRunning);
    }
}

TEST_F(PlanBookPrintTest, ThePreparationRefusesWithAWarningAndACancelSilently)
{
    MakeMark({47.6, 122.0}, "Buoy");
    Open(1);
    struct Case {
        const char* name;
        bool prepared, cancelled, hasPrinter, canBitBlt;
        pf::Size pagePx;
        std::string printText, previewText;  // empty: no box
    };
    // At 600 dpi, 4800 by 6000 pixels is 8 by 10 inches, while a height of 400 is two thirds of an
    // inch. "no printer" and "cancelled" both fail to prepare and differ only in the cancelled
    // flag, which is what suppresses the box.
    const std::vector<Case> cases = {
        {"no printer", false, false, false, true, {4800, 6000}, kNoPrinterText, kNoPrinterText},
        {"no bit blocks", true, false, true, false, {4800, 6000},
         "The selected printer driver 'Plotter 9' does not support graphics functions.\nPrint reqest aborted.",
         "The selected printer driver Plotter 9 does not support graphics functions.\nPrint preview aborted."},
        {"too small", true, false, true, true, {4800, 400}, kPrintAreaTooSmall, kPrintAreaTooSmall},
        {"cancelled", false, true, false, true, {4800, 6000}, "", ""},
        {"fits", true, false, true, true, {4800, 6000}, "", ""},
    };
    for (const Case& c : cases) {
        for (bool preview : {false, true}) {
            SCOPED_TRACE(std::string(c.name) + (preview ? " preview" : " print"));
            boxes.Clear();
            pf::PrintInfo info;
            info.preview = preview;
            // Replaces the step that would ask a real printer, so each case dictates what the view
            // learns about the device. The case is captured by reference and outlives the call.
            info.prepare = [&c](pf::PrintInfo& i) {
                i.cancelled = c.cancelled;
                i.hasPrinter = c.hasPrinter;
                i.canBitBlt = c.canBitBlt;
                i.deviceName = "Plotter 9";
                i.pagePx = c.pagePx;
                i.dpiX = i.dpiY = 600;
                return c.prepared;
            };
            const std::string& text = preview ? c.previewText : c.printText;
            // Preparing is not enough: "no bit blocks" and "too small" return true from the step
            // above and are still refused by the view.
            EXPECT_EQ(view->OnPreparePrinting(info), std::string(c.name) == "fits");
            if (text.empty()) {
                EXPECT_EQ(boxes.Count(), 0u);
                continue;
            }
            ASSERT_EQ(boxes.Count(), 1u);
            EXPECT_EQ(boxes.Last().caption, preview ? kPreviewRefusalCaption : kPrintRefusalCaption);
            EXPECT_EQ(boxes.Last().text, text);
            // 0xF0 keeps the icon bits of the type and drops the button bits.
            EXPECT_EQ(boxes.Last().type & 0xF0u, MB_ICONWARNING);
        }
    }
}

} // namespace
