/*
 * Decides from the prepared printer's flags whether the job proceeds, is refused with a warning or
 * is refused silently. The tests run in a fixed order, cancellation first, so a rejected dialog
 * never leads to the warning about a missing printer.
 */
#include "planbook/plan/PrintRefusal.h"

#include "planbook/plan/PrintLayout.h"

namespace {

const char* CaptionOf(bool preview) { return preview ? kPreviewRefusalCaption : kPrintRefusalCaption; }

} // namespace

PrintCheck CheckPreparedPrinter(bool preview, const PreparedPrinter& p)
{
    if (p.cancelled)
        return {};
    if (p.hasPrinter) {
        // A printer whose preparation failed is refused silently too: the empty result has proceed
        // false and no warning.
        if (!p.prepared)
            return {};
        if (p.canBitBlt)
            return {true, std::nullopt};
        // The device name goes in as text, never as a format.
        const std::string text =
            preview ? "The selected printer driver " + p.deviceName +
                          " does not support graphics functions.\nPrint preview aborted."
                    : "The selected printer driver '" + p.deviceName +
                          "' does not support graphics functions.\nPrint reqest aborted.";
        return {false, PrintRefusal{CaptionOf(preview), text}};
    }
    return {false, PrintRefusal{CaptionOf(preview), kNoPrinterText}};
}

PrintRefusal PrintAreaTooSmallRefusal(bool preview)
{
    return {CaptionOf(preview), kPrintAreaTooSmall};
}
