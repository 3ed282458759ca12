/*
 * Turns a page kind, the printable area, the vertical dpi and the measured footer text into pixel
 * rectangles and row counts. MakePrintLayout adds up the edges from the top in 1/600 inch and
 * converts each sum to pixels; the other methods only read what it stored. PageCount returns 0
 * unless Fits holds, and RowsOfPage checks its page against PageCount, so a layout without room
 * gives no pages and empty row ranges.
 */
#include "planbook/plan/PrintLayout.h"

#include <algorithm>

namespace {

pf::Rect Band(std::int32_t width, std::int32_t top, std::int32_t bottom) { return {0, top, width, bottom}; }

} // namespace

PrintLayout MakePrintLayout(PrintPageKind kind, pf::Size pagePx, std::int32_t dpiY, pf::Size footerTextPx)
{
    using namespace print600;
    PrintLayout l;
    l.kind = kind;
    l.dpiY = dpiY;
    l.pageWidth = pagePx.cx;
    l.pageHeight = pagePx.cy;
    const std::int32_t w = pagePx.cx, h = pagePx.cy;
    auto px = [dpiY](std::int64_t v600) { return PrintPx(v600, dpiY); };

    l.rowPitchPx = px(kRowPitch);
    l.textTopPx = px(kTextTop);
    l.separatorBelowRowPx = px(kSeparatorBelowRow);

    l.headerRect = Band(w, 0, px(kHeaderHeight));
    // A footer text larger than the page makes left or top negative, which Fits refuses.
    l.footerRect = {w - footerTextPx.cx, h - footerTextPx.cy, w, h};

    // Page 1 from the top down, in 1/600 inch: the header band, the grid, the column titles.
    l.gridRows = kind == PrintPageKind::Routes ? 2 : kind == PrintPageKind::Marks ? 1 : 0;
    const int gridColumns = l.gridRows > 0 ? 3 : 0;
    for (int c = 0; c < gridColumns; ++c) {
        // Neighbouring cells get their shared edge from the same formula, so no gap opens between
        // them: a width of 2000 gives the edges 0, 666, 1333 and 2000.
        const auto left = static_cast<std::int32_t>(std::int64_t{c} * w / 3);
        const auto right = static_cast<std::int32_t>(std::int64_t{c + 1} * w / 3);
        for (int r = 0; r < l.gridRows; ++r)
            l.gridCells.push_back({left, px(kHeaderHeight + r * kGridRowHeight), right,
                                   px(kHeaderHeight + (r + 1) * kGridRowHeight)});
    }
    // Summed before the conversion: for Routes at 300 dpi the titles start at 140 + 2 * 85 = 310,
    // which is 155 px, and end at 395, which is 197 px.
    const std::int32_t firstTitleTop = kHeaderHeight + l.gridRows * kGridRowHeight;
    l.firstTitleRect = Band(w, px(firstTitleTop), px(firstTitleTop + kTitleBandHeight));
    // Later pages: the Routes page repeats its header band, the others start with the titles.
    const std::int32_t laterTitleTop = kind == PrintPageKind::Routes ? kHeaderHeight : 0;
    l.laterTitleRect = Band(w, px(laterTitleTop), px(laterTitleTop + kTitleBandHeight));

    const std::int32_t rowsBottom = l.footerRect.top - px(kFooterGap);
    l.firstRowsRect = Band(w, l.firstTitleRect.bottom, rowsBottom);
    l.laterRowsRect = Band(w, l.laterTitleRect.bottom, rowsBottom);
    // Below 8 dpi the pitch truncates to 0; the division is then skipped and both counts stay 0.
    if (l.rowPitchPx > 0) {
        // Truncating division, so a negative room gives no rows (never a negative count
        // rounded up to 0 by flooring the other way).
        l.firstPageRows = std::max(0, (l.firstRowsRect.Height() - px(kRowsMargin)) / l.rowPitchPx);
        l.laterPageRows = std::max(0, (l.laterRowsRect.Height() - px(kRowsMargin)) / l.rowPitchPx);
    }
    return l;
}

bool PrintLayout::Fits() const
{
    return dpiY > 0 && pageWidth > 0 && footerRect.left >= 0 && footerRect.top >= 0 && firstPageRows >= 1 &&
           laterPageRows >= 1;
}

int PrintLayout::PageCount(int rows) const
{
    if (!Fits())
        return 0;
    if (rows <= firstPageRows)
        return 1;
    const std::int64_t rest = std::int64_t{rows} - firstPageRows;
    // Adding laterPageRows - 1 rounds up: with 20 rows on page 1 and 25 on later ones, 46 rows
    // leave 26, and (26 + 24) / 25 = 2 makes 3 pages.
    return static_cast<int>(1 + (rest + laterPageRows - 1) / laterPageRows);
}

PrintPageRows PrintLayout::RowsOfPage(int page, int rows) const
{
    if (!Fits() || page < 1 || page > PageCount(rows))
        return {};
    // In the same example page 3 starts at row 1 * 25 + 20 = 45 and has one row.
    const std::int64_t first = page == 1 ? 0 : std::int64_t{page - 2} * laterPageRows + firstPageRows;
    const std::int64_t capacity = page == 1 ? firstPageRows : laterPageRows;
    const std::int64_t count = std::clamp<std::int64_t>(std::int64_t{rows} - first, 0, capacity);
    return {static_cast<int>(first), static_cast<int>(count)};
}

std::int32_t PrintLayout::RowTop(int page, int i) const
{
    // Uses the whole-pixel pitch that the row counts were divided by, so the counted rows stay
    // inside the rows area.
    return RowsRect(page).top + textTopPx + static_cast<std::int32_t>(std::int64_t{i} * rowPitchPx);
}

std::int32_t PrintLayout::ColumnX(int percent) const
{
    return kPrintColumnOffsetPx + static_cast<std::int32_t>(std::int64_t{percent} * pageWidth / 100);
}
