#pragma once
// The page layout of a PlanBook printout: where the title band, the grid of the plan's key
// values, the column titles, the rows and the footer go on the printer's printable area,
// how many rows fit on the first and on each later page, and how many pages a list takes.
// Plain arithmetic on the printer's figures; the page that prints draws into the result.
//
// Vertical lengths are laid out in 1/600 inch and each edge is converted to device pixels
// once, as v x dpi / 600 in 64-bit integers truncated toward zero, so that the page keeps
// its physical layout at any resolution (300, 600, 720, 1200 dpi and more) and truncation
// never adds up down the page. Horizontal positions are fractions of the width; the
// offsets of table columns (10) and grid texts (40) are device pixels.
#include <cstdint>
#include <vector>

#include "platform/core/Types.h"

// The page of the PlanBook that prints.
enum class PrintPageKind { Routes, Marks, Tracks, Boundaries };

// The refusal of a printout whose printable area has no room for one row on the first or
// on a later page, or none for the footer.
inline constexpr const char* kPrintAreaTooSmall = "The printable area is too small to print this page.";

// Lengths of the printout in 1/600 inch.
namespace print600 {
inline constexpr std::int32_t kHeaderHeight = 140;  // the title band at the top of the page
inline constexpr std::int32_t kGridRowHeight = 85;  // a row of grid cells
inline constexpr std::int32_t kTitleBandHeight = 85;  // the column titles
inline constexpr std::int32_t kFooterGap = 10;      // between the rows area and the footer
inline constexpr std::int32_t kRowsMargin = 20;     // the rows area's height that holds no row
inline constexpr std::int32_t kRowPitch = 80;
inline constexpr std::int32_t kTextTop = 10;        // from a band's, cell's or rows area's top to its text
inline constexpr std::int32_t kSeparatorBelowRow = 75;  // from a row's text line to the dotted line under it
} // namespace print600

// Horizontal offsets in device pixels.
inline constexpr std::int32_t kPrintColumnOffsetPx = 10;  // a column title or field from its fraction
inline constexpr std::int32_t kPrintGridTextInsetPx = 40; // a grid label from the cell's left, a value from its right

// A length in 1/600 inch as device pixels at `dpi` (truncated toward zero).
constexpr std::int32_t PrintPx(std::int64_t v600, std::int32_t dpi)
{
    return static_cast<std::int32_t>(v600 * dpi / 600);
}

// The rows of one page: the list's rows [first, first + count).
struct PrintPageRows {
    int first = 0;
    int count = 0;
    friend bool operator==(const PrintPageRows&, const PrintPageRows&) = default;
};

struct PrintLayout {
    PrintPageKind kind = PrintPageKind::Routes;
    std::int32_t dpiY = 0;
    std::int32_t pageWidth = 0;  // the printable area, device pixels
    std::int32_t pageHeight = 0;

    pf::Rect headerRect;  // the title band of page 1 (and of every page of the Routes page)
    pf::Rect footerRect;  // bottom right: as wide and high as the footer text with "MMMM" as the number
    // Six cells on the Routes page, three on the Marks page, none on the others, by column
    // and then by row: (0, 0), (0, 1), (1, 0), (1, 1), ...
    std::vector<pf::Rect> gridCells;
    int gridRows = 0;  // rows of grid cells: 2 on the Routes page, 1 on the Marks page, else 0
    pf::Rect firstTitleRect, laterTitleRect;  // the column titles of page 1 and of later pages
    pf::Rect firstRowsRect, laterRowsRect;    // the rows areas
    int firstPageRows = 0;  // rows that fit on page 1, on each later page (0 or less: no room)
    int laterPageRows = 0;

    // Device pixels of the vertical lengths the pages draw with.
    std::int32_t rowPitchPx = 0;
    std::int32_t textTopPx = 0;
    std::int32_t separatorBelowRowPx = 0;

    // Room for one row on the first and on every later page, and for the footer.
    bool Fits() const;

    // The pages a list of `rows` rows takes: 1 when it fits on page 1 (an empty list too),
    // else 1 + ceiling((rows - firstPageRows) / laterPageRows). 0 when the layout does not fit.
    int PageCount(int rows) const;
    // The rows of page `page` (1-based) of a list of `rows` rows; none past the last page.
    PrintPageRows RowsOfPage(int page, int rows) const;

    const pf::Rect& TitleRect(int page) const { return page <= 1 ? firstTitleRect : laterTitleRect; }
    const pf::Rect& RowsRect(int page) const { return page <= 1 ? firstRowsRect : laterRowsRect; }
    // The top of the text line of the page's row `i` (0 = the page's first row), and of the
    // dotted line under it.
    std::int32_t RowTop(int page, int i) const;
    std::int32_t SeparatorY(int page, int i) const { return RowTop(page, i) + separatorBelowRowPx; }
    // The x of a column title or field at `percent` of the width.
    std::int32_t ColumnX(int percent) const;
};

// The layout of `kind` on a printable area of `pagePx` device pixels at `dpiY` vertical dots
// per inch, with the footer text measured at `footerTextPx` in the footer font.
PrintLayout MakePrintLayout(PrintPageKind kind, pf::Size pagePx, std::int32_t dpiY, pf::Size footerTextPx);
