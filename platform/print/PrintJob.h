#pragma once
// The print job of a view, in the framework's order: OnPreparePrinting with a print-info
// record (page range, maximum page, preview flag) whose DoPreparePrinting runs the print
// dialog; OnBeginPrinting (which may set the page count); OnPrint for each page on the
// printer's painter (by default OnDraw); OnEndPrinting; and, after a preview,
// OnEndPrintPreview. Print Preview is QPrintPreviewDialog, whose paintRequested goes
// through the same calls. In the test mode (kPrintToPdfVariable) both print straight to the
// PDF file, with no dialog. The view's document is kept from being destroyed while the job
// runs. GUI thread only.
#include "platform/widgets/PrintInfo.h"

#include <string>

class QPrinter;
class QWidget;

namespace pf {

class View;

enum class PrintOutcome {
    Printed,    // the pages went to the printer (or the preview was shown)
    Cancelled,  // the view's preparation said no (the user cancelled, no printer)
    Failed,     // the printer could not be opened
};

PrintOutcome PrintView(View& view, QWidget* parent);
PrintOutcome PreviewView(View& view, QWidget* parent);

// Why a job came back Failed, for the box that says so: the output file with the system's
// reason it could not be written ("The file /x/a.pdf could not be written: No such file or
// directory."), or the printer that could not be opened.
std::string PrintFailureText(const QPrinter& printer);

// What the job tells a view about a printer (also for tests): device name, grey scale,
// page size in device pixels, resolution.
void DescribePrinter(const QPrinter& printer, PrintInfo& info);

} // namespace pf
