// The Alarms page in a property sheet over the program's boat: the boxes and the buttons'
// enables follow the switches, a click stores its switch without a hint, each button opens
// the dialog of its alarm.
#include "sheets/pages/Alarms.h"
#include "tests/sheets/pages/PagesTestSupport.h"
#include "tests/support/GuiModalDriver.h"

#include <QAbstractButton>
#include <QWidget>

using namespace helmora::test;

namespace {

// Ties the ids of a switch's box and its button to the alarm they serve and to the dialog the
// button opens.
struct Row {
    int check, button;
    AlarmIndex alarm;
    const char* text;
    const char* dialog;
};
// The rows are not in AlarmIndex order, so the tests reach the boat's arrays through the alarm
// column, not through the row's position.
const Row kRows[] = {
    {1240, 1241, ALARM_ARRIVAL, "&Waypoint Arrival", "185"},
    {1242, 1243, ALARM_BOUNDARY, "&Boat Crosses Boundary", "189"},
    {1244, 1245, ALARM_PREDICTOR, "&Predictor Crosses Boundary", "190"},
    {1246, 1247, ALARM_DEPTH, "Water &Depth", "187"},
    {1248, 1249, ALARM_XTE, "&Cross Track Error", "186"},
};

} // namespace

class AlarmsPage : public PagesFixture {
protected:
    void SetUp() override
    {
        PagesFixture::SetUp();
        host = std::make_unique<QWidget>();
        // The sheet gets host as its parent and is not deleted here; the pointer is good until
        // host goes.
        sheet = new pf::PropertySheet(pf::PropertySheet::Form::Embedded, "Boat", host.get());
    }
    void TearDown() override
    {
        // The reverse of SetUp: the windows go first, while the boat and the rest of the base
        // fixture are still there.
        host.reset();
        PagesFixture::TearDown();
    }
    // The callers use the result unchecked, so the page must have its window and the id must be a
    // button.
    QAbstractButton* Button(int id) const { return page.ItemAs<QAbstractButton>(id); }
    void SetSwitches(std::initializer_list<bool> on)
    {
        // The values go in by position, in AlarmIndex order. A shorter list leaves the remaining
        // switches as they were.
        int i = 0;
        for (bool b : on)
            boat->m_alarmOn[std::size_t(i++)] = b;
    }

    CAlarms page;
    std::unique_ptr<QWidget> host;
    pf::PropertySheet* sheet = nullptr;
};

TEST_F(AlarmsPage, ShowsTheSwitchesAndEnablesOnlyTheButtonsOfAlarmsThatAreOn)
{
    // By AlarmIndex: boundary, predictor, depth, arrival, cross-track.
    SetSwitches({true, false, true, false, true});
    // Here the boat comes before the window, in the next test after it; the page has to show the
    // switches either way.
    page.SetVessel(boat);
    sheet->AddPage(&page);
    host->show();
    ASSERT_TRUE(page.HasWindow());
    EXPECT_EQ(page.Caption(), "Alarms");
    for (const Row& r : kRows) {
        SCOPED_TRACE(r.text);
        EXPECT_EQ(page.GetItemText(r.check), r.text);
        EXPECT_EQ(page.GetItemText(r.button), "---");
        // Taken from the boat rather than from the list above, so the rows need not repeat the
        // enum's order.
        const bool on = boat->m_alarmOn[std::size_t(r.alarm)].load();
        EXPECT_EQ(page.IsChecked(r.check), on);
        EXPECT_EQ(Button(r.button)->isEnabled(), on);
    }
}

TEST_F(AlarmsPage, AClickStoresItsSwitchAndSetsItsButtonAtOnceWithoutAHint)
{
    SetSwitches({true, true, true, true, true});
    sheet->AddPage(&page);
    host->show();
    page.SetVessel(boat);
    for (const Row& r : kRows) {
        SCOPED_TRACE(r.text);
        // Emptied for each row, so the check at the end of the pass sees only what these two
        // clicks caused.
        recorder.hints.clear();
        // The first click switches off and the second on again, so each row begins with all five
        // on.
        Button(r.check)->click();
        EXPECT_FALSE(boat->m_alarmOn[std::size_t(r.alarm)].load());
        EXPECT_FALSE(page.IsChecked(r.check));
        EXPECT_FALSE(Button(r.button)->isEnabled());
        Button(r.check)->click();
        EXPECT_TRUE(boat->m_alarmOn[std::size_t(r.alarm)].load());
        EXPECT_TRUE(Button(r.button)->isEnabled());
        EXPECT_TRUE(Drained().empty());
    }
    // Only its own switch changes.
    Button(1246)->click();
    // Depth is the one switch just clicked off; the four others must still be on.
    for (int i = 0; i < kAlarmCount; ++i)
        EXPECT_EQ(boat->m_alarmOn[std::size_t(i)].load(), i != ALARM_DEPTH) << i;
}

TEST_F(AlarmsPage, EachButtonOpensTheDialogOfItsAlarmForTheBoat)
{
    SetSwitches({true, true, true, true, true});
    page.SetVessel(boat);
    sheet->AddPage(&page);
    host->show();
    ModalDriver driver;
    std::vector<std::string> expected;
    for (const Row& r : kRows) {
        // All five dialogs are announced in row order before the first click, because a click does
        // not come back until its dialog is closed.
        driver.Expect(r.dialog).Check(1257).Press(1);
        expected.push_back(r.dialog);
    }
    // Starts from once, so that continuous at the end proves that each dialog wrote to this boat.
    for (auto& s : boat->m_alarmSound)
        s = ALARM_SOUND_ONCE;
    for (const Row& r : kRows)
        Button(r.button)->click();
    EXPECT_TRUE(driver.Verify());
    // The same ids in the same order: each button opened its own dialog, and just one.
    EXPECT_EQ(driver.Seen(), expected);
    for (const Row& r : kRows)
        EXPECT_EQ(boat->m_alarmSound[std::size_t(r.alarm)].load(), ALARM_SOUND_CONTINUOUS) << r.text;
}

TEST_F(AlarmsPage, WithoutABoatTheControlsAreLeftAlone)
{
    sheet->AddPage(&page);
    host->show();
    ASSERT_TRUE(page.HasWindow());
    for (const Row& r : kRows) {
        Button(r.check)->click();  // no boat: nothing to store, nothing breaks
        // The buttons are disabled according to the boat's switches, so without a boat they stay
        // as they were, whatever the box says.
        EXPECT_TRUE(Button(r.button)->isEnabled());
    }
    // A boat that comes later is shown at once.
    SetSwitches({false, false, false, true, false});
    page.SetVessel(boat);
    // The boxes were clicked above without a boat; its switches now replace whatever those clicks
    // left.
    EXPECT_TRUE(page.IsChecked(1240));
    EXPECT_FALSE(page.IsChecked(1242));
    EXPECT_TRUE(Button(1241)->isEnabled());
    EXPECT_FALSE(Button(1243)->isEnabled());
}
