// The printout's page layout: one table over the four pages, four printer resolutions and
// the Letter and A4 printable areas, checked against the page's lengths in 1/600 inch (the
// rows-per-page formulas at 600 dpi, the same physical layout at every other resolution),
// the page counts at the edges of a page's capacity, the rows of each page, and the refusal
// of an area too small for a row or for the footer.
#include <cmath>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <QMarginsF>
#include <QPageLayout>
#include <QPageSize>
#include <QRect>

#include "planbook/plan/PrintLayout.h"

namespace {

struct Paper {
    const char* name;
    QPageSize::PageSizeId id;
};

// The printable area (inside margins of 10 points, those of Qt's PDF printer) in pixels.
pf::Size PrintableArea(QPageSize::PageSizeId id, int dpi)
{
    const QPageLayout layout(QPageSize(id), QPageLayout::Portrait, QMarginsF(10, 10, 10, 10), QPageLayout::Point);
    const QRect r = layout.paintRectPixels(dpi);
    return {r.width(), r.height()};
}

// The footer text "Helmora -- Page MMMM" in the footer font (a cell height of 50/600 inch)
// is about 1.3 inch wide; the layout only takes its size.
pf::Size FooterText(int dpi) { return {PrintPx(780, dpi), PrintPx(50, dpi)}; }

struct PageCase {
    const char* name;
    PrintPageKind kind;
    int gridRows;
    // In 1/600 inch from the page's top: the column titles of page 1 and of later pages.
    int firstTitleTop;
    int laterTitleTop;
};

const PageCase kPages[] = {
    {"Routes", PrintPageKind::Routes, 2, 310, 140},
    {"Marks", PrintPageKind::Marks, 1, 225, 0},
    {"Tracks", PrintPageKind::Tracks, 0, 140, 0},
    {"Boundaries", PrintPageKind::Boundaries, 0, 140, 0},
};

const Paper kPapers[] = {{"Letter", QPageSize::Letter}, {"A4", QPageSize::A4}};
const int kDpis[] = {300, 600, 720, 1200};

// A rectangle in inches.
struct Inches {
    double left, top, right, bottom;
};
Inches InInches(const pf::Rect& r, int dpi)
{
    return {double(r.left) / dpi, double(r.top) / dpi, double(r.right) / dpi, double(r.bottom) / dpi};
}

void ExpectSamePlace(const pf::Rect& r, int dpi, const pf::Rect& at600, const char* what)
{
    SCOPED_TRACE(what);
    const Inches a = InInches(r, dpi), b = InInches(at600, 600);
    EXPECT_NEAR(a.left, b.left, 0.01);
    EXPECT_NEAR(a.top, b.top, 0.01);
    EXPECT_NEAR(a.right, b.right, 0.01);
    EXPECT_NEAR(a.bottom, b.bottom, 0.01);
    EXPECT_NEAR(double(r.Width()) / dpi, double(at600.Width()) / 600, 0.01);
    EXPECT_NEAR(double(r.Height()) / dpi, double(at600.Height()) / 600, 0.01);
}

} // namespace

TEST(PrintLayout, EveryPageKeepsItsPhysicalLayoutAndCountsItsPagesAtEveryResolution)
{
    for (const Paper& paper : kPapers) {
        for (const PageCase& c : kPages) {
            const pf::Size page600 = PrintableArea(paper.id, 600);
            const pf::Size footer600 = FooterText(600);
            const PrintLayout at600 = MakePrintLayout(c.kind, page600, 600, footer600);
            for (int dpi : kDpis) {
                SCOPED_TRACE(std::string(paper.name) + " " + c.name + " " + std::to_string(dpi) + " dpi");
                const pf::Size page = PrintableArea(paper.id, dpi);
                const pf::Size footer = FooterText(dpi);
                const PrintLayout l = MakePrintLayout(c.kind, page, dpi, footer);
                ASSERT_TRUE(l.Fits());
                EXPECT_EQ(l.pageWidth, page.cx);
                EXPECT_EQ(l.pageHeight, page.cy);
                const int w = page.cx, h = page.cy;

                // The bands and the footer box.
                EXPECT_EQ(l.headerRect, (pf::Rect{0, 0, w, PrintPx(140, dpi)}));
                EXPECT_EQ(l.footerRect, (pf::Rect{w - footer.cx, h - footer.cy, w, h}));
                EXPECT_EQ(l.firstTitleRect,
                          (pf::Rect{0, PrintPx(c.firstTitleTop, dpi), w, PrintPx(c.firstTitleTop + 85, dpi)}));
                EXPECT_EQ(l.laterTitleRect,
                          (pf::Rect{0, PrintPx(c.laterTitleTop, dpi), w, PrintPx(c.laterTitleTop + 85, dpi)}));
                const int rowsBottom = h - footer.cy - PrintPx(10, dpi);
                EXPECT_EQ(l.firstRowsRect, (pf::Rect{0, l.firstTitleRect.bottom, w, rowsBottom}));
                EXPECT_EQ(l.laterRowsRect, (pf::Rect{0, l.laterTitleRect.bottom, w, rowsBottom}));

                // The grid: thirds of the width, rows of 85 under the header band.
                ASSERT_EQ(l.gridCells.size(), std::size_t(3 * c.gridRows));
                EXPECT_EQ(l.gridRows, c.gridRows);
                for (int col = 0; col < 3 && c.gridRows > 0; ++col) {
                    for (int row = 0; row < c.gridRows; ++row) {
                        const pf::Rect& cell = l.gridCells[std::size_t(col * c.gridRows + row)];
                        EXPECT_EQ(cell.left, int(std::int64_t{col} * w / 3));
                        EXPECT_EQ(cell.right, int(std::int64_t{col + 1} * w / 3));
                        EXPECT_EQ(cell.top, PrintPx(140 + 85 * row, dpi));
                        EXPECT_EQ(cell.bottom, PrintPx(140 + 85 * (row + 1), dpi));
                        ExpectSamePlace(cell, dpi, at600.gridCells[std::size_t(col * c.gridRows + row)], "cell");
                    }
                }
                if (c.gridRows > 0) {
                    EXPECT_EQ(l.gridCells.back().bottom, l.firstTitleRect.top);
                }

                // The rows per page: at 600 dpi the formulas in 1/600 inch.
                if (dpi == 600) {
                    EXPECT_EQ(l.firstPageRows, (h - footer.cy - 10 - (c.firstTitleTop + 85) - 20) / 80);
                    EXPECT_EQ(l.laterPageRows, (h - footer.cy - 10 - (c.laterTitleTop + 85) - 20) / 80);
                } else {
                    EXPECT_NEAR(l.firstPageRows, at600.firstPageRows, 1);
                    EXPECT_NEAR(l.laterPageRows, at600.laterPageRows, 1);
                }

                // The same physical page as at 600 dpi.
                ExpectSamePlace(l.headerRect, dpi, at600.headerRect, "header");
                ExpectSamePlace(l.footerRect, dpi, at600.footerRect, "footer");
                ExpectSamePlace(l.firstTitleRect, dpi, at600.firstTitleRect, "first titles");
                ExpectSamePlace(l.laterTitleRect, dpi, at600.laterTitleRect, "later titles");
                ExpectSamePlace(l.firstRowsRect, dpi, at600.firstRowsRect, "first rows");
                ExpectSamePlace(l.laterRowsRect, dpi, at600.laterRowsRect, "later rows");

                // The rows of a page stay inside its rows area, 20/600 inch above its bottom;
                // each dotted line runs between a row's text (70/600 inch high) and the next.
                for (int p : {1, 2}) {
                    SCOPED_TRACE(p);
                    const int n = p == 1 ? l.firstPageRows : l.laterPageRows;
                    EXPECT_EQ(l.RowTop(p, 0), l.RowsRect(p).top + PrintPx(10, dpi));
                    EXPECT_EQ(l.RowTop(p, 1) - l.RowTop(p, 0), PrintPx(80, dpi));
                    EXPECT_LE(l.RowTop(p, n - 1) + PrintPx(70, dpi), l.RowsRect(p).bottom - PrintPx(20, dpi));
                    EXPECT_GT(l.RowTop(p, n) + PrintPx(70, dpi), l.RowsRect(p).bottom - PrintPx(20, dpi));
                    EXPECT_GE(l.SeparatorY(p, 0), l.RowTop(p, 0) + PrintPx(70, dpi));
                    EXPECT_LT(l.SeparatorY(p, 0), l.RowTop(p, 1));
                    EXPECT_NEAR(double(l.SeparatorY(p, 0) - l.RowTop(p, 0)) / dpi, 75.0 / 600, 1.0 / dpi);
                }
                // Columns: fractions of the width plus 10 device pixels.
                EXPECT_EQ(l.ColumnX(0), 10);
                EXPECT_EQ(l.ColumnX(90), 10 + int(std::int64_t{90} * w / 100));

                // Page counts at the edges of the pages' capacities, and the rows of each page.
                const int first = l.firstPageRows, later = l.laterPageRows;
                struct Count {
                    int rows, pages;
                };
                for (const Count& n : {Count{0, 1}, Count{1, 1}, Count{first, 1}, Count{first + 1, 2},
                                       Count{first + later, 2}, Count{first + later + 1, 3},
                                       Count{first + 5 * later, 6}}) {
                    SCOPED_TRACE("rows " + std::to_string(n.rows));
                    ASSERT_EQ(l.PageCount(n.rows), n.pages);
                    int next = 0;
                    for (int p = 1; p <= n.pages; ++p) {
                        const PrintPageRows rows = l.RowsOfPage(p, n.rows);
                        EXPECT_EQ(rows.first, next);
                        EXPECT_LE(rows.count, p == 1 ? first : later);
                        if (n.rows > 0) {
                            EXPECT_GT(rows.count, 0) << "page " << p << " left without rows";
                        }
                        next += rows.count;
                    }
                    EXPECT_EQ(next, n.rows);
                    EXPECT_EQ(l.RowsOfPage(n.pages + 1, n.rows), PrintPageRows{});
                    EXPECT_EQ(l.RowsOfPage(0, n.rows), PrintPageRows{});
                }
            }
        }
    }
}

TEST(PrintLayout, TwoThousandMarksTakeTwentySixLetterPagesAt600Dpi)
{
    // Letter inside 10-point margins is 6434 pixels high at 600 dpi (6433.3, rounded by Qt): with a footer 50 high,
    // 75 marks on page 1 and 78 on each later page.
    const PrintLayout l = MakePrintLayout(PrintPageKind::Marks, PrintableArea(QPageSize::Letter, 600), 600,
                                          FooterText(600));
    EXPECT_EQ(l.pageHeight, 6434);
    EXPECT_EQ(l.firstPageRows, 75);
    EXPECT_EQ(l.laterPageRows, 78);
    EXPECT_EQ(l.PageCount(2000), 26);
    EXPECT_EQ(l.RowsOfPage(26, 2000), (PrintPageRows{1947, 53}));
}

TEST(PrintLayout, AnAreaWithoutRoomForARowOrTheFooterIsRefused)
{
    const pf::Size footer{500, 50};
    struct Case {
        const char* name;
        PrintPageKind kind;
        pf::Size page;
        int dpi;
        pf::Size footer;
        bool fits;
    };
    // At 600 dpi a page of the Routes page needs 10 + 395 + 20 + 80 below the footer for
    // one row on page 1; a Tracks page 10 + 225 + 20 + 80.
    const Case cases[] = {
        {"Routes, one row on page 1", PrintPageKind::Routes, {4000, 50 + 505}, 600, footer, true},
        {"Routes, no row on page 1, one on later pages", PrintPageKind::Routes, {4000, 50 + 504}, 600, footer, false},
        {"Marks, one row on page 1", PrintPageKind::Marks, {4000, 50 + 420}, 600, footer, true},
        {"Marks, none", PrintPageKind::Marks, {4000, 50 + 419}, 600, footer, false},
        {"Tracks, one row", PrintPageKind::Tracks, {4000, 50 + 335}, 600, footer, true},
        {"Boundaries, none", PrintPageKind::Boundaries, {4000, 50 + 334}, 600, footer, false},
        {"a footer wider than the page", PrintPageKind::Tracks, {499, 6000}, 600, footer, false},
        {"a footer as wide as the page", PrintPageKind::Tracks, {500, 6000}, 600, footer, true},
        {"a page of no height", PrintPageKind::Marks, {4000, 0}, 600, footer, false},
        {"a page of no width", PrintPageKind::Marks, {0, 6000}, 600, {0, 50}, false},
        {"no resolution", PrintPageKind::Tracks, {4000, 6000}, 0, footer, false},
        {"a resolution too coarse for a row pitch", PrintPageKind::Tracks, {40, 60}, 7, {1, 1}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const PrintLayout l = MakePrintLayout(c.kind, c.page, c.dpi, c.footer);
        EXPECT_EQ(l.Fits(), c.fits);
        if (c.fits) {
            EXPECT_GE(l.firstPageRows, 1);
            EXPECT_GE(l.laterPageRows, 1);
            EXPECT_EQ(l.PageCount(0), 1);
        } else {
            EXPECT_EQ(l.PageCount(0), 0);
            EXPECT_EQ(l.PageCount(100), 0);
            EXPECT_EQ(l.RowsOfPage(1, 100), PrintPageRows{});
        }
    }
    EXPECT_STREQ(kPrintAreaTooSmall, "The printable area is too small to print this page.");
}

TEST(PrintLayout, LengthsConvertIn64BitsTruncatedTowardZero)
{
    struct Case {
        std::int64_t v600;
        int dpi;
        int px;
    };
    const Case cases[] = {
        {85, 300, 42},  {85, 600, 85},   {85, 720, 102},  {85, 1200, 170}, {50, 720, 60},
        {10, 400, 6},   {140, 1200, 280}, {75, 96, 12},   {0, 1200, 0},
        // A length whose product with the resolution does not fit in 32 bits.
        {3'000'000, 2400, 12'000'000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.v600) + " at " + std::to_string(c.dpi));
        EXPECT_EQ(PrintPx(c.v600, c.dpi), c.px);
    }
}
