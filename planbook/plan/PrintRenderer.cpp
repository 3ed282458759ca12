/*
 * Prints a page by combining three things: the rectangles of the layout, the table entry for the
 * page kind and the caller's content. Begin must come first, since it makes the fonts, measures
 * the footer with one of them and builds the layout from that size. PrintPage can then be called
 * for each page, and End drops the fonts. The row font doubles as the sign that printing is on, so
 * PrintPage draws nothing before Begin or after End.
 */
#include "planbook/plan/PrintRenderer.h"

#include "platform/gui/Dc.h"

#include <algorithm>

namespace {

constexpr pf::COLORREF kBlack = 0x000000;

pf::Font Make(PrintFontRole role, std::int32_t dpiY)
{
    return pf::Font::Create(PrintLogFont(role, dpiY));
}

// Selects its own pen and brush because the row loop leaves a dotted pen selected. The brush is
// hollow so that a frame drawn after its text does not paint over it.
void Frame(pf::Dc& dc, const pf::Rect& r)
{
    dc.Select(pf::Pen::Solid(1, kBlack));
    dc.Select(pf::Brush::Hollow());
    dc.Rectangle(r);
}

// Text at x, cut with an ellipsis so that it ends by limitX.
void TextFitted(pf::Dc& dc, std::int32_t x, std::int32_t y, std::int32_t limitX, const std::string& text)
{
    // Measures with whatever font is selected on the dc, so the caller must select the printing
    // font first.
    const std::string fitted =
        FitPrintText(text, limitX - x, [&dc](std::string_view t) { return dc.GetTextExtent(t).cx; });
    if (!fitted.empty())
        dc.TextOut(x, y, fitted);
}

} // namespace

pf::Size MeasurePrintFooter(pf::Dc& dc, std::int32_t dpiY)
{
    pf::Dc::SavedState saved(dc);
    dc.Select(Make(PrintFontRole::Footer, dpiY));
    return dc.GetTextExtent(kPrintFooterMeasureText);
}

int CPlanBookPrintState::Begin(pf::Dc& dc, PrintPageKind kind, pf::Size pagePx, std::int32_t dpiY, int rowCount)
{
    const PrintPageStyle& style = PrintStyleOf(kind);
    m_rowFont = Make(PrintFontRole::Row, dpiY);
    m_footerFont = Make(PrintFontRole::Footer, dpiY);
    // Only this font is optional; PrintPage dereferences the other four without a test, so they
    // are made for every kind.
    if (style.UsesFont(PrintFontRole::Cell))
        m_cellFont = Make(PrintFontRole::Cell, dpiY);
    m_cellBoldFont = Make(PrintFontRole::CellBold, dpiY);
    m_titleFont = Make(PrintFontRole::Title, dpiY);
    pf::Size footer;
    {
        pf::Dc::SavedState saved(dc);
        dc.Select(*m_footerFont);
        footer = dc.GetTextExtent(kPrintFooterMeasureText);
    }
    m_layout = MakePrintLayout(kind, pagePx, dpiY, footer);
    // Even when this is 0 the fonts are held and Printing() stays true until End.
    return m_layout.PageCount(rowCount);
}

void CPlanBookPrintState::End()
{
    m_rowFont.reset();
    m_footerFont.reset();
    m_cellFont.reset();
    m_cellBoldFont.reset();
    m_titleFont.reset();
}

const pf::Font* CPlanBookPrintState::FontOf(PrintFontRole role) const
{
    // Indexed by the role's value, so the order here must match PrintFontRole. A font not made or
    // already released gives null.
    const std::optional<pf::Font>* fonts[] = {&m_rowFont, &m_footerFont, &m_cellFont, &m_cellBoldFont, &m_titleFont};
    const std::optional<pf::Font>& f = *fonts[static_cast<int>(role)];
    return f ? &*f : nullptr;
}

void CPlanBookPrintState::PrintPage(pf::Dc& dc, int page, const PrintContent& content) const
{
    if (!Printing() || !m_layout.Fits())
        return;
    const PrintLayout& l = m_layout;
    // The kind comes from the layout, so the grid and columns match the rectangles computed for
    // it.
    const PrintPageStyle& style = PrintStyleOf(l.kind);
    pf::Dc::SavedState saved(dc);
    dc.SetTextColor(kBlack);
    dc.SetBkMode(pf::BkMode::Transparent);
    dc.SetTextAlign(0);
    dc.Select(pf::Pen::Solid(1, kBlack));
    dc.Select(pf::Brush::Hollow());

    dc.Select(*m_footerFont);
    dc.TextOut(l.footerRect.left, l.footerRect.top, PrintFooterText(page));

    if (page == 1 || style.titleOnEveryPage) {
        dc.Select(*m_titleFont);
        const std::string title = style.title ? std::string(style.title) : content.routeName;
        const pf::Size extent = dc.GetTextExtent(title);
        // Centred by the measured width: a 500 px title on a 2000 px page starts at 750.
        dc.TextOut((l.pageWidth - extent.cx) / 2, l.headerRect.top + PrintPx(style.titleTop600, l.dpiY), title);
        if (style.titleFramed)
            Frame(dc, l.headerRect);
    }

    if (page == 1) {
        for (std::size_t i = 0; i < style.grid.size() && i < l.gridCells.size(); ++i) {
            const pf::Rect& cell = l.gridCells[i];
            const std::int32_t y = cell.top + l.textTopPx;
            // Selected again for each cell, because the value before it may have switched to the
            // cell font.
            dc.Select(*m_cellBoldFont);
            dc.TextOut(cell.left + kPrintGridTextInsetPx, y, style.grid[i].label);
            if (m_cellFont)
                dc.Select(*m_cellFont);
            const std::string value = PrintGridValueText(style.grid[i].value, content.grid);
            // Measured after the font change, since the value is right-aligned by its width in the
            // font it prints in.
            const pf::Size extent = dc.GetTextExtent(value);
            dc.TextOut(cell.right - kPrintGridTextInsetPx - extent.cx, y, value);
            Frame(dc, cell);
        }
    }

    const pf::Rect& titles = l.TitleRect(page);
    dc.Select(*m_cellBoldFont);
    for (const PrintColumnTitle& column : style.columns)
        dc.TextOut(l.ColumnX(column.percent), titles.top + l.textTopPx, column.text);
    Frame(dc, titles);

    // Pages are cut from the content's own row count, so Begin must have been given the same count
    // for its page total to hold.
    const PrintPageRows rows = l.RowsOfPage(page, int(content.rows.size()));
    dc.Select(*m_rowFont);
    for (int i = 0; i < rows.count; ++i) {
        const PrintRow& row = content.rows[std::size_t(rows.first + i)];
        const std::int32_t y = l.RowTop(page, i);
        for (const PrintedField& field : PrintRowFields(l, row.text, row.object))
            TextFitted(dc, field.x, y, field.limitX, field.text);
        // The last row of the page gets no dotted line; the frame around the rows area closes it.
        if (i + 1 < rows.count) {
            dc.Select(pf::Pen::Dotted(kBlack));
            dc.MoveTo(0, l.SeparatorY(page, i));
            dc.LineTo(l.pageWidth, l.SeparatorY(page, i));
        }
    }
    Frame(dc, l.RowsRect(page));
}
