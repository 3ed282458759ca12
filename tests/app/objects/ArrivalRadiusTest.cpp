// The arrival circle radius of a mark, in the display unit of distances.
#include "app/objects/ArrivalRadiusDlg.h"
#include "model/objects/NavMark.h"
#include "model/objects/NavObjectManager.h"
#include "tests/app/objects/ObjectDialogFixture.h"
#include "tests/support/GuiModalDriver.h"

#include <QLineEdit>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <thread>

namespace helmora::test {
namespace {

using ArrivalRadiusTest = ObjectDialogTest;

// Opens the dialog once for each unit, reads its controls while it is open and leaves with Cancel.
TEST_F(ArrivalRadiusTest, ShowsTheMarkTheUnitAndTheRadiusSelected)
{
    struct Case {
        int unit;
        const char* unitName;
        double radiusKm;
        const char* text;
    };
    // The mark keeps kilometres and the dialog shows the display unit with three decimals: 0.3704
    // / 1.852 gives "0.200" nautical miles, and 1234.5678 km rounds to "1234.568".
    const Case cases[] = {
        {UNIT_NAUTICAL, "nm", 0.3704, "0.200"},
        {UNIT_METRIC, "km", 0.3704, "0.370"},
        {UNIT_US, "mi", 1.609344, "1.000"},
        {UNIT_METRIC, "km", 1234.5678, "1234.568"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        g_pUnits->m_distanceUnit = c.unit;
        auto* mark = MakeAt<CNavMark>("Buoy 7", LatLon{10.0, 20.0});
        mark->m_arrivalRadius = c.radiusKm;
        CArrivalRadiusDlg dlg;
        // The mark has to be set before DoModal, as the dialog fills its controls from it.
        dlg.m_pMark = mark;
        ModalDriver driver;
        // The script copies the values out here, so they can be compared once the dialog has
        // closed.
        std::string name, unit, text, selected;
        bool focused = false;
        driver.Expect("275")
            .Do([&](QWidget* w) {
                auto& d = *static_cast<pf::Dialog*>(w);
                name = d.GetItemText(1833);
                unit = d.GetItemText(1834);
                text = d.GetItemText(1546);
                // The whole number is expected to be selected, so that typing replaces it at once.
                selected = d.ItemAs<QLineEdit>(1546)->selectedText().toStdString();
                // focusWidget() tells which child has or would get the focus, so the check does
                // not depend on the window being active.
                focused = w->focusWidget() == d.Item(1546);
            })
            .Press(2);
        EXPECT_EQ(dlg.DoModal(), 2);
        driver.Verify();
        EXPECT_EQ(name, "Buoy 7");
        EXPECT_EQ(unit, c.unitName);
        EXPECT_EQ(text, c.text);
        EXPECT_EQ(selected, c.text);
        EXPECT_TRUE(focused);
        EXPECT_DOUBLE_EQ(mark->m_arrivalRadius, c.radiusKm);  // Cancel keeps it
    }
}

TEST_F(ArrivalRadiusTest, OkStoresTheRadiusInKilometres)
{
    struct Case {
        int unit;
        const char* typed;
        double km;
    };
    // The limit is checked in the display unit and belongs to the valid range: 99999.9 is kept,
    // while 100000 becomes one unit, which is 1.852 km in nautical miles and 1 km in metric.
    const Case cases[] = {
        {UNIT_NAUTICAL, "0.2", 0.2 * 1.852},          // 0.3704 km
        {UNIT_NAUTICAL, "100000", 1.852},             // above 99999.9: one display unit
        {UNIT_METRIC, "99999.9", 99999.9},
        {UNIT_METRIC, "100000", 1.0},
        {UNIT_US, "2", 2.0 * 1.609344},
        {UNIT_METRIC, "1.5 km", 1.5},                 // the number at the start counts
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        g_pUnits->m_distanceUnit = c.unit;
        auto* mark = MakeAt<CNavMark>("M", LatLon{10.0, 20.0});
        // Differs from each expected result, so a radius that was not written cannot pass for a
        // right one.
        mark->m_arrivalRadius = 5.0;
        CArrivalRadiusDlg dlg;
        dlg.m_pMark = mark;
        ModalDriver driver;
        driver.Expect("275").Type(1546, c.typed).Press(1);
        EXPECT_EQ(dlg.DoModal(), 1);
        driver.Verify();
        EXPECT_NEAR(mark->m_arrivalRadius, c.km, 1e-9);
    }
    // No case brings up a box, not even the values above the limit: they are replaced silently.
    EXPECT_EQ(m_boxes.Count(), 0u);
}

// Presses OK on a bad value, looks at the dialog while it is still up, then cancels. The mark has
// to keep its 0.5 throughout.
TEST_F(ArrivalRadiusTest, ZeroNegativeOrNoNumberWarnsAndStaysOpen)
{
    // The last: only its first 20 characters count, and they read 0.
    for (const char* typed : {"0", "-1", "abc", "", "0.0000000000000000001"}) {
        SCOPED_TRACE(typed);
        auto* mark = MakeAt<CNavMark>("M", LatLon{10.0, 20.0});
        mark->m_arrivalRadius = 0.5;
        // Cleared in each pass, so the count of one below belongs to this value alone.
        m_boxes.Clear();
        CArrivalRadiusDlg dlg;
        dlg.m_pMark = mark;
        ModalDriver driver;
        bool stillOpen = false;
        bool focused = false;
        // The focus is moved off the edit field before OK. Finding it there afterwards shows that
        // the dialog put it back, not that it never left. The second look comes after OK's
        // warning, and the final Cancel is what ends DoModal, hence the result 2.
        driver.Expect("275")
            .Type(1546, typed)
            .Do([](QWidget* w) { w->setFocus(); })
            .Press(1)
            .Do([&](QWidget* w) {
                stillOpen = w->isVisible();
                focused = w->focusWidget() == static_cast<pf::Dialog*>(w)->Item(1546);
            })
            .Press(2);
        EXPECT_EQ(dlg.DoModal(), 2);
        driver.Verify();
        EXPECT_TRUE(stillOpen);
        EXPECT_TRUE(focused);
        ASSERT_EQ(m_boxes.Count(), 1u);
        EXPECT_EQ(m_boxes.Last().caption, "Invalid Value");
        EXPECT_EQ(m_boxes.Last().text, "Arrival circle radius must be greater than 0.");
        // The type also carries the button flags, so only the icon part is compared.
        EXPECT_EQ(m_boxes.Last().type & MB_ICONMASK, MB_ICONWARNING);
        EXPECT_DOUBLE_EQ(mark->m_arrivalRadius, 0.5);
    }
}

// The arrival watch reads the radius on its own thread under the model lock: OK writes it
// under that lock, never while another thread holds it.
TEST_F(ArrivalRadiusTest, OkWritesTheRadiusUnderTheModelLock)
{
    // With metric units the typed "2" is stored as 2.0 without conversion.
    g_pUnits->m_distanceUnit = UNIT_METRIC;
    auto* mark = MakeAt<CNavMark>("M", LatLon{10.0, 20.0});
    mark->m_arrivalRadius = 5.0;
    CArrivalRadiusDlg dlg;
    dlg.m_pMark = mark;
    // Tells the dialog's thread that the lock is taken. Without it OK might be pressed before the
    // other thread has the lock, and the test would prove nothing.
    std::atomic<bool> held{false};
    std::atomic<bool> changedWhileHeld{false};
    // Declared out here because the script starts it and the test joins it after the dialog has
    // closed.
    std::thread watch;
    ModalDriver driver;
    driver.Expect("275")
        .Type(1546, "2")
        .Do([&](QWidget*) {
            // A thread that holds the lock while the user presses OK, as the arrival watch does
            // while it reads the radius.
            watch = std::thread([&] {
                auto lock = LockNavModel();
                held = true;
                // Keeps the lock for at least 20 x 10 = 200 ms, long enough for OK to be pressed
                // meanwhile, and looks at the radius after each wait. The lock is released when
                // this function ends.
                for (int i = 0; i < 20; ++i) {
                    std::this_thread::sleep_for(std::chrono::milliseconds(10));
                    if (mark->m_arrivalRadius != 5.0)
                        changedWhileHeld = true;
                }
            });
            // Holds the script back until the lock is taken; the press on OK comes after this
            // step.
            while (!held)
                std::this_thread::yield();
        })
        .Press(1);
    EXPECT_EQ(dlg.DoModal(), 1);
    driver.Verify();
    // Joined before the result is read, so all twenty looks are done. A std::thread destroyed
    // while still joinable would end the program.
    watch.join();
    EXPECT_FALSE(changedWhileHeld) << "written while the watch held the lock";
    EXPECT_DOUBLE_EQ(mark->m_arrivalRadius, 2.0);
}

// The unit after the radius shows whole, clear of the buttons, for each unit, in the dialog's
// font.
TEST_F(ArrivalRadiusTest, TheUnitShowsBesideTheRadiusClearOfTheButtons)
{
    // Each unit has its own text and so its own width, so the layout is measured for all three.
    for (int unit : {UNIT_METRIC, UNIT_NAUTICAL, UNIT_US}) {
        SCOPED_TRACE(unit);
        g_pUnits->m_distanceUnit = unit;
        auto* mark = MakeAt<CNavMark>("Buoy 7", LatLon{10.0, 20.0});
        CArrivalRadiusDlg dlg;
        dlg.m_pMark = mark;
        ModalDriver driver;
        driver.Expect("275")
            .Do([](QWidget* w) {
                auto& d = *static_cast<pf::Dialog*>(w);
                QWidget* label = d.Item(1834);
                // A failed ASSERT leaves only this step of the script; the Cancel after it still
                // runs and closes the dialog.
                ASSERT_TRUE(label);
                const QString text = QString::fromStdString(d.GetItemText(1834));
                // Measured with the label's own font, so the test follows whatever font the dialog
                // uses.
                EXPECT_LE(label->fontMetrics().horizontalAdvance(text), label->width()) << text.toStdString();
                EXPECT_LE(label->fontMetrics().height(), label->height());
                EXPECT_TRUE(w->rect().contains(label->geometry()));
                // OK, Cancel and the edit field. All the rectangles are relative to the dialog, so
                // they can be compared directly.
                for (int id : {1, 2, 1546}) {
                    SCOPED_TRACE(id);
                    QWidget* other = d.Item(id);
                    ASSERT_TRUE(other);
                    EXPECT_FALSE(label->geometry().intersects(other->geometry()));
                    EXPECT_TRUE(w->rect().contains(other->geometry()));
                }
                EXPECT_FALSE(d.Item(1)->geometry().intersects(d.Item(1546)->geometry()));
                // A picture is saved only when this variable names a directory; otherwise the test
                // writes no file. The name is the same for each unit, so the picture that stays is
                // of the last one, UNIT_US.
                if (const char* dir = std::getenv("HELMORA_SHOT_DIR"))
                    w->grab().save(QString::fromLocal8Bit(dir) + "/arrival-radius.png");
            })
            .Press(2);
        dlg.DoModal();
        driver.Verify();
    }
}

} // namespace
} // namespace helmora::test
