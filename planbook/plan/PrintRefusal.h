#pragma once
// Whether a PlanBook printout or preview may start once the print job has prepared its
// printer, and the warning that says why not: a printer that cannot draw bit blocks, no
// printer at all, or (once the shown page has laid itself out) a printable area with no
// room for a row. A cancelled print dialog is refused without a word.
#include <optional>
#include <string>

// Captions of the warnings, in a preview and when printing.
inline constexpr const char* kPreviewRefusalCaption = "Can Not Display Print Preview";
inline constexpr const char* kPrintRefusalCaption = "Can Not Print";
inline constexpr const char* kNoPrinterText = "No printers selected.";

struct PrintRefusal {
    std::string caption;
    std::string text;
    friend bool operator==(const PrintRefusal&, const PrintRefusal&) = default;
};

// What the preparation left in the print information.
struct PreparedPrinter {
    bool prepared = false;   // the preparation's result
    bool cancelled = false;  // the user rejected the print dialog
    bool hasPrinter = false;
    bool canBitBlt = true;
    std::string deviceName;
};

struct PrintCheck {
    bool proceed = false;
    std::optional<PrintRefusal> warning;  // to show, when refused with a reason
};

PrintCheck CheckPreparedPrinter(bool preview, const PreparedPrinter& printer);

// The refusal of a layout without room for a row (kPrintAreaTooSmall).
PrintRefusal PrintAreaTooSmallRefusal(bool preview);
