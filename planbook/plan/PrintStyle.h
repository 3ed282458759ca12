#pragma once
// What the four PlanBook printouts differ in, as one table a single renderer reads: the
// title, the grid of the plan's key values, the column titles and where each row field
// goes; and what they share: the footer text and the five fonts. Also the texts that go
// into the grid and the fields of one printed row, so that the page that prints only
// draws them where the layout says.
#include <cstdint>
#include <ctime>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "model/core/LatLon.h"
#include "planbook/plan/PrintLayout.h"
#include "planbook/plan/RoutePlan.h"
#include "platform/gui/Font.h"

// The product's name at the start of the footer.
inline constexpr const char* kPrintProductName = "Helmora";
// The footer's text as it is measured for its box, four letters wide for the number.
inline constexpr const char* kPrintFooterMeasureText = "Helmora -- Page MMMM";
// "Helmora -- Page %d".
std::string PrintFooterText(int page);

// A value of the grid.
enum class PrintGridValue {
    StartPosition,  // latitude " - " longitude of the start position
    StartTime,      // "%02d/%02d/%02d - %02d:%02d:%02d": month, day, year, local time
    FirstToLast,    // the plan's texts: "%.3lf %s", "%dd %dh %dm" or "Infinite", ETA or "Never"
    BoatToLast,
    TimeToLast,
    EtaAtLast,
    PlannedSog,     // "%.1lf %s" in the display speed unit
};

struct PrintGridCell {
    const char* label;
    PrintGridValue value;
};

struct PrintColumnTitle {
    const char* text;
    int percent;  // of the page width, plus the column offset
};

// Where a printed field of a row comes from.
enum class PrintFieldSource {
    ListField,      // a field of the row's list text, split at its tabs
    MarkLatitude,   // the row's mark's position
    MarkLongitude,
    FullName,       // the row's object's whole name (the list cuts it)
};

struct PrintField {
    PrintFieldSource source;
    int listField;  // for ListField: the index among the row text's fields
    int percent;    // of the page width, plus the column offset
    bool clipped;   // ends the column offset before the next field, cut with an ellipsis
};

enum class PrintFontRole { Row, Footer, Cell, CellBold, Title };

struct PrintPageStyle {
    PrintPageKind kind;
    const char* title;        // none: the selected route's name
    bool titleOnEveryPage;
    bool titleFramed;         // the header band framed
    std::int32_t titleTop600; // from the band's top to the title, 1/600 inch
    std::span<const PrintGridCell> grid;  // in the order of the layout's grid cells
    std::span<const PrintColumnTitle> columns;
    std::span<const PrintField> fields;
    bool cellFont;            // the grid's values need the cell font

    bool UsesFont(PrintFontRole role) const { return role != PrintFontRole::Cell || cellFont; }
};

const PrintPageStyle& PrintStyleOf(PrintPageKind kind);

// The font of a role as described for a printer of `dpiY` vertical dots per inch: the
// Windows faces ("Courier New", "Arial", which the font layer maps to Liberation Mono and
// Sans), the cell height converted as the layout's lengths, bold 700, proof quality.
pf::LogFont PrintLogFont(PrintFontRole role, std::int32_t dpiY);

// What the grid shows: the plan's start values and its summary texts.
struct PrintGridInputs {
    LatLon startPosition;
    std::time_t startTime = 0;
    PlanSummaryTexts summary;  // the Routes page's plan
    double plannedSogKmh = 0;  // the Marks page's planned speed
};

std::string PrintGridValueText(PrintGridValue value, const PrintGridInputs& inputs);

// What a row needs of its object, read by identity when the page prints; none of either
// when the object is gone (then those fields print blank).
struct PrintRowObject {
    std::optional<LatLon> position;
    std::optional<std::string> fullName;
};

// One field of a printed row, at x (device pixels from the printable area's left), to end
// by limitX where it is clipped (else limitX is the page width).
struct PrintedField {
    std::int32_t x = 0;
    std::int32_t limitX = 0;
    std::string text;
    friend bool operator==(const PrintedField&, const PrintedField&) = default;
};

// The ellipsis that ends a text cut to its column.
inline constexpr const char* kPrintEllipsis = "\u2026";

// The text as it fits in `width` device pixels by `measure` (the width of a text in the
// font it prints in): whole where it fits, else cut at a character, its trailing blanks
// dropped, with the ellipsis after it; empty where not even the ellipsis fits.
std::string FitPrintText(std::string_view text, std::int32_t width,
                         const std::function<std::int32_t(std::string_view)>& measure);

// The fields of one row of the page's list as they print: the list text split at its tabs
// (a missing field is blank), the mark's position and the object's full name.
std::vector<PrintedField> PrintRowFields(const PrintLayout& layout, std::string_view rowText,
                                         const PrintRowObject& object);
