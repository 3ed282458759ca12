// Whether a printout or preview starts after the printer's preparation, and the warning
// of each refusal in a preview and when printing: a cancel says nothing, a printer without
// bit-block transfer names its driver (a name with format directives among them), no
// printer, and an area too small for a row.
#include <string>

#include <gtest/gtest.h>

#include "planbook/plan/PrintRefusal.h"

TEST(PrintRefusal, EachPreparationStartsOrIsRefusedWithItsWarning)
{
    struct Case {
        const char* name;
        PreparedPrinter printer;
        bool proceed;
        const char* previewText;  // none: refused without a warning, or started
        const char* printText;
    };
    const Case cases[] = {
        {"a printer", {true, false, true, true, "Laser"}, true, nullptr, nullptr},
        {"the print dialog rejected", {false, true, false, true, ""}, false, nullptr, nullptr},
        {"a printer whose preparation failed", {false, false, true, true, "Laser"}, false, nullptr, nullptr},
        {"no bit-block transfer",
         {true, false, true, false, "Plotter 7"},
         false,
         "The selected printer driver Plotter 7 does not support graphics functions.\nPrint preview aborted.",
         "The selected printer driver 'Plotter 7' does not support graphics functions.\nPrint reqest aborted."},
        {"no bit-block transfer, a name with directives",
         {true, false, true, false, "%s%n%d"},
         false,
         "The selected printer driver %s%n%d does not support graphics functions.\nPrint preview aborted.",
         "The selected printer driver '%s%n%d' does not support graphics functions.\nPrint reqest aborted."},
        {"no printer", {false, false, false, true, ""}, false, "No printers selected.", "No printers selected."},
        {"a preparation that succeeded without a printer",
         {true, false, false, true, ""},
         false,
         "No printers selected.",
         "No printers selected."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (bool preview : {true, false}) {
            SCOPED_TRACE(preview ? "preview" : "print");
            const PrintCheck check = CheckPreparedPrinter(preview, c.printer);
            EXPECT_EQ(check.proceed, c.proceed);
            const char* text = preview ? c.previewText : c.printText;
            if (!text) {
                EXPECT_FALSE(check.warning.has_value());
                continue;
            }
            ASSERT_TRUE(check.warning.has_value());
            EXPECT_EQ(check.warning->caption, preview ? "Can Not Display Print Preview" : "Can Not Print");
            EXPECT_EQ(check.warning->text, text);
        }
    }
    EXPECT_EQ(PrintAreaTooSmallRefusal(true),
              (PrintRefusal{"Can Not Display Print Preview", "The printable area is too small to print this page."}));
    EXPECT_EQ(PrintAreaTooSmallRefusal(false),
              (PrintRefusal{"Can Not Print", "The printable area is too small to print this page."}));
}
