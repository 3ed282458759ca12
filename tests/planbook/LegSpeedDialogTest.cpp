// Set Planned Leg Speed Over Ground: what it shows for a leg and what a typed text gives.
#include "planbook/LegSpeedDialog.h"

#include "model/core/AppSettings.h"
#include "model/core/UnitSettings.h"
#include "model/objects/NavMark.h"
#include "platform/widgets/CommandIds.h"
#include "tests/support/GuiModalDriver.h"
#include "tests/support/TestEnv.h"

#include <string>

#include <QApplication>
#include <QLineEdit>

#include <gtest/gtest.h>

using namespace helmora::test;

namespace {

// Gives the dialog its own settings file and unit settings through the global pointer, with knots
// fixed as the speed unit because the expected texts depend on it.
class LegSpeedDialogTest : public ::testing::Test {
public:
    void SetUp() override
    {
        m_settings = std::make_unique<CAppSettings>((TestDir() / "helmora.ini").string());
        m_units = std::make_unique<CUnitSettings>(*m_settings);
        m_units->m_speedUnit = UNIT_NAUTICAL;
        m_saved = g_pUnits;
        g_pUnits = m_units.get();
    }
    // The members outlive TearDown, so the pointer is put back while the settings it leaves are
    // still there.
    void TearDown() override { g_pUnits = m_saved; }

    std::unique_ptr<CAppSettings> m_settings;
    std::unique_ptr<CUnitSettings> m_units;
    CUnitSettings* m_saved = nullptr;
};

} // namespace

TEST_F(LegSpeedDialogTest, ShowsTheLegSpeedInTheDisplayUnit)
{
    CNavMark mark;
    mark.m_legSpeed = 1.852;  // km/h: one knot
    CLegSpeedDialog dialog(&mark);
    std::string edit, current, unit;
    bool editHasFocus = false;
    ModalDriver driver;
    // The steps are laid down before DoModal, which does not return until the dialog is closed;
    // the driver carries them out while it is open, when the controls can still be read.
    driver.Expect("221").Do([&](QWidget*) {
        edit = dialog.GetItemText(CLegSpeedDialog::kIdSpeed);
        current = dialog.GetItemText(CLegSpeedDialog::kIdCurrent);
        unit = dialog.GetItemText(CLegSpeedDialog::kIdUnit);
        editHasFocus = dialog.focusWidget() == dialog.Item(CLegSpeedDialog::kIdSpeed);
    }).Close();
    // Closing the dialog without a button counts as Cancel.
    EXPECT_EQ(dialog.DoModal(), pf::kIdCancel);
    EXPECT_TRUE(driver.Verify());
    EXPECT_EQ(edit, "1.0");
    EXPECT_EQ(current, "1.0 kts.");
    EXPECT_EQ(unit, "kts.");
    EXPECT_EQ(dialog.m_currentText, "1.0 kts.");
    EXPECT_EQ(dialog.m_unitText, "kts.");
    EXPECT_TRUE(editHasFocus);
}

TEST_F(LegSpeedDialogTest, TypedTextGivesTheSpeed)
{
    struct Case {
        std::string text;
        double speed;
    };
    // A leading number is taken and the text behind it ignored. Negative, non-finite and
    // unreadable input gives 0. In the last case the cut leaves 30 zeros and the digit 1, hence
    // 1.0.
    const Case cases[] = {
        {"12.5", 12.5},
        {"1e3", 1000.0},
        {"  7.25 kts", 7.25},
        {"-3", 0.0},
        {"abc", 0.0},
        {"", 0.0},
        {"inf", 0.0},
        {"nan", 0.0},
        {"1e999", 0.0},
        {"0x10", 0.0},
        {"99999999", 99999999.0},  // no upper limit
        // Only the first 31 characters count: the exponent is cut off.
        {"1234567890123456789012345678901e5", 1234567890123456789012345678901.0},
        {std::string(30, '0') + "12345678", 1.0},
    };
    CNavMark mark;
    for (const Case& c : cases) {
        SCOPED_TRACE("\"" + c.text + "\"");
        CLegSpeedDialog dialog(&mark);
        ModalDriver driver;
        driver.Expect("221").Type(CLegSpeedDialog::kIdSpeed, c.text).Press(pf::kIdOk);
        EXPECT_EQ(dialog.DoModal(), pf::kIdOk);
        EXPECT_TRUE(driver.Verify());
        // The result stays in the display unit: 12.5 typed with knots set is 12.5, not 23.15 km/h.
        EXPECT_DOUBLE_EQ(dialog.m_speed, c.speed);
    }
}
