#pragma once
// The application's one printer, shared by Print, Print Preview and Print Setup, and the
// test mode that prints to a PDF file without any dialog.
#include <string>

class QPrinter;
class QWidget;

namespace pf {

// Names the PDF file that Print and Print Preview write to, with no dialog, when set.
inline constexpr const char* kPrintToPdfVariable = "HELMORA_PRINT_PDF";

// The printer (high resolution). The test mode makes it an A4 portrait PDF printer the first
// time it prints; a page size, orientation or resolution a test sets afterwards stays.
QPrinter& AppPrinter();

// The PDF file of the test mode, or empty when it is off.
std::string PrintToPdfPath();

// Print Setup: the print dialog, then the page setup dialog, on the application's printer
// (objectNames "PrintSetupDialog" and "PageSetupDialog"); false when either was cancelled.
bool PrintSetup(QWidget* parent);

// Deletes the printer (at the end of the run, while the application object lives).
void ReleaseAppPrinter();

} // namespace pf
