#pragma once
// The printing of a PlanBook page, the same for its four kinds: the fonts made for the
// printer, the layout, and each page drawn straight onto the printer's device context with
// text as text (a PDF keeps it readable). The table of PrintStyle says what the kinds
// differ in; the page that prints hands over its rows as its list shows them and what the
// rows' objects add. GUI thread, inside the print job.
#include <optional>
#include <string>
#include <vector>

#include "planbook/plan/PrintLayout.h"
#include "planbook/plan/PrintStyle.h"
#include "platform/gui/Font.h"

namespace pf {
class Dc;
} // namespace pf

// One row of the page's list and what its object adds (read by identity when printing).
struct PrintRow {
    std::string text;
    PrintRowObject object;
};

// What a page prints.
struct PrintContent {
    PrintPageKind kind = PrintPageKind::Marks;
    std::string routeName;  // the Routes page's title
    PrintGridInputs grid;
    std::vector<PrintRow> rows;
};

// The footer text's size in the footer font at `dpiY`, device pixels, measured on `dc`.
pf::Size MeasurePrintFooter(pf::Dc& dc, std::int32_t dpiY);

class CPlanBookPrintState {
public:
    // Makes the fonts (the cell font only where the kind uses it) and the layout for the
    // printable area; the page count of `rowCount` rows, 0 when the layout has no room.
    int Begin(pf::Dc& dc, PrintPageKind kind, pf::Size pagePx, std::int32_t dpiY, int rowCount);
    // Draws page `page` (1-based) of the content.
    void PrintPage(pf::Dc& dc, int page, const PrintContent& content) const;
    // Releases the fonts.
    void End();

    bool Printing() const { return m_rowFont.has_value(); }
    const PrintLayout& Layout() const { return m_layout; }
    const pf::Font* FontOf(PrintFontRole role) const;

private:
    PrintLayout m_layout;
    std::optional<pf::Font> m_rowFont, m_footerFont, m_cellFont, m_cellBoldFont, m_titleFont;
};
