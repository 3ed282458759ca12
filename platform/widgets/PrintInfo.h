#pragma once
// What a print job tells a view while it prints: the page range, the page being printed,
// whether this is a preview, and the printer once the job has one. The print job itself
// (platform/print) fills it; views only read it and set the page range.
#include "platform/core/Types.h"

#include <functional>
#include <string>

namespace pf {

struct PrintInfo {
    int minPage = 1;
    int maxPage = 0xFFFF;   // unknown until a view sets it
    int fromPage = 1;       // the range the user chose (all pages by default)
    int toPage = 0xFFFF;
    int currentPage = 1;
    bool preview = false;
    bool continuePrinting = true;  // a view may clear it to stop after the current page

    // Set by the preparation when the user rejected the print dialog: a view then shows
    // nothing, where a preparation that gave no usable printer is worth a message.
    bool cancelled = false;

    // The printer, after a successful preparation.
    bool hasPrinter = false;
    std::string deviceName;
    bool monochrome = false;       // a grey-scale printer
    bool canBitBlt = true;         // every Qt printer can draw images
    Size pagePx;                   // the printable page in device pixels
    int dpiX = 0;
    int dpiY = 0;
    Rect drawRect;                 // the area to draw on the current page, device pixels

    void SetMaxPage(int page) { maxPage = page; }
    void SetMinPage(int page) { minPage = page; }

    // The framework's preparation (the print dialog, unless previewing or in the PDF test
    // mode); a view's OnPreparePrinting calls it. False when the user cancelled (then
    // `cancelled` is set) or no printer is available.
    bool DoPreparePrinting() { return prepare ? prepare(*this) : false; }
    std::function<bool(PrintInfo&)> prepare;
};

} // namespace pf
