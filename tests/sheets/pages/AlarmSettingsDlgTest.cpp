// The alarm-setting dialogs over the program's boat: what they show in the user's units,
// what OK stores (bounded, in the internal units), the sound radios, Cancel.
#include "sheets/pages/AlarmSettingsDlg.h"
#include "tests/sheets/pages/PagesTestSupport.h"
#include "tests/support/GuiModalDriver.h"

#include <QAbstractButton>
#include <QLabel>
#include <QLineEdit>
#include <QTest>

#include <functional>
#include <memory>
#include <optional>

using namespace helmora::test;

namespace {

// The ids are also the Qt object names as decimal text, which is how CheckedRadios finds the
// buttons in the dialog's window.
constexpr int kNoSound = 1255, kOnce = 1256, kContinuous = 1257;

// Hands out an owning pointer, so each pass of a test loop gets a fresh dialog that ends with the
// pass. A value without a case gives null, and the callers use the result unchecked, so a new
// alarm needs its case here first.
std::unique_ptr<CAlarmSettingsDlg> MakeDialog(AlarmIndex alarm)
{
    switch (alarm) {
    case ALARM_ARRIVAL: return std::make_unique<CArrivalAlarmSettingsDlg>();
    case ALARM_XTE: return std::make_unique<CXteAlarmSettingsDlg>();
    case ALARM_DEPTH: return std::make_unique<CDepthAlarmSettingsDlg>();
    case ALARM_BOUNDARY: return std::make_unique<CBoatBoundaryAlarmSettingsDlg>();
    case ALARM_PREDICTOR: return std::make_unique<CPredictorBoundaryAlarmSettingsDlg>();
    }
    return nullptr;
}

// Returns every checked radio in the fixed id order rather than the first one found, so that none
// checked and two checked at once both show up in a comparison. A radio that does not exist is
// skipped like an unchecked one; the caption test covers their presence.
std::vector<int> CheckedRadios(QWidget* window)
{
    std::vector<int> checked;
    for (int id : {kNoSound, kOnce, kContinuous})
        if (auto* b = window->findChild<QAbstractButton*>(QString::number(id)); b && b->isChecked())
            checked.push_back(id);
    return checked;
}

} // namespace

// The cases run one after another over the same boat, so each pass must call Reset before it
// relies on a limit or a sound mode.
class AlarmSettingsDialogs : public PagesFixture {
protected:
    // The boat's limits before each case: 0.3704 km, 0.3704 km, 20 m.
    void Reset(int sound)
    {
        // 0.3704 km is 0.2 nm or 0.2302 mi, and 20 m is 65.6168 ft or 10.9361 fm; the texts
        // expected in the unit cases come from these.
        boat->m_arrivalRadius = 0.3704f;
        boat->m_maxXte = 0.3704f;
        boat->m_minDepth = 20.0f;
        // The same mode goes into every slot, so a dialog that writes to another alarm's slot is
        // noticed.
        for (auto& s : boat->m_alarmSound)
            s = sound;
    }
};

TEST_F(AlarmSettingsDialogs, EachClassIsItsDialogWithItsCaptionAndControls)
{
    // A zero in edit and label marks a boundary dialog, which has no limit to type.
    struct Case {
        AlarmIndex alarm;
        const char* id;
        const char* caption;
        int edit, label;
    };
    const Case cases[] = {
        {ALARM_ARRIVAL, "185", "Waypoint Arrival Alarm Settings", 1258, 1302},
        {ALARM_XTE, "186", "Cross-Track Error Alarm Settings", 1259, 1303},
        {ALARM_DEPTH, "187", "Water Depth Alarm Settings", 1260, 1301},
        {ALARM_BOUNDARY, "189", "Boat Crosses Boundary Alarm Settings", 0, 0},
        {ALARM_PREDICTOR, "190", "Predictor Crosses Boundary Alarm Settings", 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.caption);
        auto dialog = MakeDialog(c.alarm);
        // Stops the whole test, not just this pass, because the checks below need the dialog's
        // controls.
        ASSERT_TRUE(dialog->IsValid());
        EXPECT_EQ(dialog->objectName().toStdString(), c.id);
        EXPECT_EQ(dialog->windowTitle().toStdString(), c.caption);
        EXPECT_EQ(dialog->GetItemText(kNoSound), "&No Sound");
        EXPECT_EQ(dialog->GetItemText(kOnce), "Sound &Once");
        EXPECT_EQ(dialog->GetItemText(kContinuous), "Sound &Continuous");
        EXPECT_EQ(dialog->GetItemText(1), "OK");
        EXPECT_EQ(dialog->GetItemText(2), "Cancel");
        // True on both sides for the arrival dialog only: its edit must not turn up in another
        // alarm's dialog.
        EXPECT_EQ(dialog->ItemAs<QLineEdit>(1258) != nullptr, c.edit == 1258);
        if (c.edit) {
            EXPECT_NE(dialog->ItemAs<QLineEdit>(c.edit), nullptr);
            EXPECT_NE(dialog->ItemAs<QLabel>(c.label), nullptr);
        } else {
            // The boundary dialogs must lack the edits and labels of all three limit dialogs, not
            // merely show them empty.
            for (int id : {1258, 1259, 1260, 1301, 1302, 1303})
                EXPECT_EQ(dialog->Item(id), nullptr) << id;
        }
        // A new dialog has no boat; whoever opens it has to set m_vessel before DoModal, as the
        // tests below do.
        EXPECT_EQ(dialog->m_vessel, nullptr);
    }
}

// The bounds are in the user's unit and come before the conversion: 5000 in nm is cut to 1000 nm
// and stored as 1852 km, 5000 in feet to 1000 ft, 304.8 m. The least is 0.001, for cross-track
// 0.0001. Text that yields no finite number, such as inf, nan, 1e999 or nothing, ends at the least
// too, not at the top.
TEST_F(AlarmSettingsDialogs, ShowTheLimitInTheUserUnitsAndStoreWhatOkReadsBoundedInTheInternalUnits)
{
    struct Case {
        const char* name;
        // The second letter picks the unit of distance and the third that of depth: NNU is nm and
        // feet, NNN is nm and fathoms.
        const char* units;
        AlarmIndex alarm;
        const char* shown;            // the edit at the start
        const char* unit;             // the unit label
        // No value means the edit is left untouched, which is not the same as "", where the text
        // is replaced by nothing.
        std::optional<std::string> typed;
        // Even an untouched edit is read back from its four decimals, so 20 m shown as 10.9361 fm
        // is stored as 19.99994 m. The expected values are therefore computed from the text.
        double stored;                // internal unit after OK
    };
    // 1 nm = 1.852 km, 1 ft = 0.3048 m, 1 fathom = 1.8288 m.
    const Case cases[] = {
        {"arrival in nm", "NNU", ALARM_ARRIVAL, "0.2000", "nm", std::nullopt, 0.2 * 1.852},
        {"depth in feet", "NNU", ALARM_DEPTH, "65.6168", "ft", std::nullopt, 65.6168 * 0.3048},
        {"depth in fathoms", "NNN", ALARM_DEPTH, "10.9361", "fm", std::nullopt, 10.9361 * 1.8288},
        {"cross-track in km", "MMM", ALARM_XTE, "0.3704", "km", std::nullopt, 0.3704},
        {"arrival in miles", "UUU", ALARM_ARRIVAL, "0.2302", "mi", "1", 1.609344},
        {"arrival above 1000", "NNU", ALARM_ARRIVAL, "0.2000", "nm", "5000", 1000 * 1.852},
        {"cross-track above 1000", "NNU", ALARM_XTE, "0.2000", "nm", "5000", 1000 * 1.852},
        {"depth above 1000", "NNU", ALARM_DEPTH, "65.6168", "ft", "5000", 1000 * 0.3048},
        {"arrival below its least", "NNU", ALARM_ARRIVAL, "0.2000", "nm", "0.00005", 0.001 * 1.852},
        {"cross-track below its least", "NNU", ALARM_XTE, "0.2000", "nm", "0.00005", 0.0001 * 1.852},
        {"depth below its least", "NNU", ALARM_DEPTH, "65.6168", "ft", "0.0005", 0.001 * 0.3048},
        {"depth at its least", "NNU", ALARM_DEPTH, "65.6168", "ft", "0.001", 0.001 * 0.3048},
        {"cross-track at its least", "NNU", ALARM_XTE, "0.2000", "nm", "0.0001", 0.0001 * 1.852},
        {"negative", "NNU", ALARM_ARRIVAL, "0.2000", "nm", "-3", 0.001 * 1.852},
        {"nan", "NNU", ALARM_ARRIVAL, "0.2000", "nm", "nan", 0.001 * 1.852},
        {"inf", "NNU", ALARM_XTE, "0.2000", "nm", "inf", 0.0001 * 1.852},
        {"text", "NNU", ALARM_DEPTH, "65.6168", "ft", "abc", 0.001 * 0.3048},
        {"empty", "NNU", ALARM_ARRIVAL, "0.2000", "nm", "", 0.001 * 1.852},
        {"overflow", "NNU", ALARM_ARRIVAL, "0.2000", "nm", "1e999", 0.001 * 1.852},
        {"leading number", "NNU", ALARM_ARRIVAL, "0.2000", "nm", " 0.5 nm", 0.5 * 1.852},
        // Only the first 31 characters count: thirty zeros and a 1, then "2".
        {"first 31 characters", "NNU", ALARM_ARRIVAL, "0.2000", "nm", std::string(30, '0') + "12", 1 * 1.852},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Units and limits have to be in place before the dialog runs, as its edit shows the
        // boat's limit converted to them.
        UseUnits(c.units);
        Reset(ALARM_SOUND_ONCE);
        // The row supplies the ids of the dialog, its edit and its label, so one loop serves all
        // three limit dialogs.
        const AlarmDialogRow& row = AlarmDialogRowOf(c.alarm);
        auto dialog = MakeDialog(c.alarm);
        dialog->m_vessel = boat;
        ModalDriver driver;
        // DoModal does not return until the dialog is closed, so the whole script is laid down
        // beforehand and runs inside that call. The steps run in the order they are added.
        auto& script = driver.Expect(std::to_string(row.dialogId));
        // Captures by reference are fine here: the dialog and the case both outlive DoModal, where
        // the step runs.
        script.Do([&](QWidget* window) {
            EXPECT_EQ(dialog->GetItemText(row.editId), c.shown);
            EXPECT_EQ(dialog->GetItemText(row.labelId), c.unit);
            EXPECT_EQ(CheckedRadios(window), std::vector<int>{kOnce});
        });
        // Added after the step above, so that step still sees the text the dialog put there
        // itself.
        if (c.typed)
            script.Type(row.editId, *c.typed);
        // 1 is the id of OK, and DoModal returns the id of the button that closed the dialog.
        script.Press(1);
        EXPECT_EQ(dialog->DoModal(), 1);
        EXPECT_TRUE(driver.Verify());
        // Read only after DoModal has returned. The three arrays share one order, which must be
        // kept when a limit is added.
        const float values[] = {boat->m_arrivalRadius, boat->m_maxXte, boat->m_minDepth};
        const AlarmIndex alarms[] = {ALARM_ARRIVAL, ALARM_XTE, ALARM_DEPTH};
        const float before[] = {0.3704f, 0.3704f, 20.0f};
        for (int i = 0; i < 3; ++i) {
            // The limits are floats, so the tolerance grows with the value: 1e-6 up to 1, about
            // 0.00185 at 1852 km. The other two limits are compared exactly, because even a round
            // trip through the display unit would be an unwanted write.
            if (alarms[i] == c.alarm)
                EXPECT_NEAR(values[i], c.stored, 1e-6 * std::max(1.0, c.stored)) << "its own limit";
            else
                EXPECT_EQ(values[i], before[i]) << "another limit";
        }
        // The dialog's own mode is once before and after, and the other alarms' modes must not
        // move either.
        for (int i = 0; i < kAlarmCount; ++i)
            EXPECT_EQ(boat->m_alarmSound[std::size_t(i)].load(), ALARM_SOUND_ONCE) << i;
    }
}

TEST_F(AlarmSettingsDialogs, RadiosShowTheSoundModeAndOkStoresTheLastClickedOneOnly)
{
    struct Case {
        const char* name;
        AlarmIndex alarm;
        int before;                // the boat's mode
        std::vector<int> shown;    // radios checked at the start
        std::vector<int> clicks;   // radios clicked, in order
        int after;                 // the boat's mode after OK
    };
    // A mode without a radio of its own, such as 0 or 7, checks none, and OK without a click keeps
    // it instead of replacing it by a default. With several clicks the last one counts:
    // continuous, then once, stores once.
    const Case cases[] = {
        {"mode 0 shows none and stays 0", ALARM_ARRIVAL, 0, {}, {}, 0},
        {"mode 7 shows none and stays 7", ALARM_DEPTH, 7, {}, {}, 7},
        {"no sound", ALARM_XTE, ALARM_SOUND_NONE, {kNoSound}, {}, ALARM_SOUND_NONE},
        {"continuous", ALARM_ARRIVAL, ALARM_SOUND_CONTINUOUS, {kContinuous}, {}, ALARM_SOUND_CONTINUOUS},
        {"from none to once", ALARM_ARRIVAL, 0, {}, {kOnce}, ALARM_SOUND_ONCE},
        {"two clicks", ALARM_XTE, ALARM_SOUND_NONE, {kNoSound}, {kContinuous, kOnce}, ALARM_SOUND_ONCE},
        {"boat boundary", ALARM_BOUNDARY, ALARM_SOUND_ONCE, {kOnce}, {kContinuous}, ALARM_SOUND_CONTINUOUS},
        {"predictor boundary", ALARM_PREDICTOR, ALARM_SOUND_CONTINUOUS, {kContinuous}, {kNoSound},
         ALARM_SOUND_NONE},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Reset(ALARM_SOUND_ONCE);
        // Must follow Reset, which writes every slot. The other alarms stay at once, so a stray
        // write is seen.
        boat->m_alarmSound[std::size_t(c.alarm)] = c.before;
        auto dialog = MakeDialog(c.alarm);
        dialog->m_vessel = boat;
        ModalDriver driver;
        auto& script = driver.Expect(std::to_string(dialog->Row().dialogId));
        // The dialog has taken the mode over from the boat by the time it is shown, including a
        // mode that no radio stands for.
        script.Do([&](QWidget* window) {
            EXPECT_EQ(CheckedRadios(window), c.shown);
            EXPECT_EQ(dialog->m_soundMode, c.before);
        });
        for (int id : c.clicks)
            script.Check(id);
        // Sits between the clicks and OK, the only moment at which a click that wrote straight
        // through to the boat could be told from one that waits.
        script.Do([&](QWidget*) {
            // Nothing reaches the boat before OK.
            EXPECT_EQ(boat->m_alarmSound[std::size_t(c.alarm)].load(), c.before);
        });
        script.Press(1);
        dialog->DoModal();
        EXPECT_TRUE(driver.Verify());
        // The dialog object outlives its window, so its mode can still be read here.
        EXPECT_EQ(dialog->m_soundMode, c.after);
        for (int i = 0; i < kAlarmCount; ++i)
            EXPECT_EQ(boat->m_alarmSound[std::size_t(i)].load(), i == c.alarm ? c.after : ALARM_SOUND_ONCE) << i;
        // The limits are untouched: OK read back what was shown, the boundary dialogs have none.
        EXPECT_NEAR(boat->m_arrivalRadius.load(), 0.3704f, 1e-6);
        // Cross-track error is shown as the distance it is, so it comes back as closely as the
        // arrival radius.
        EXPECT_NEAR(boat->m_maxXte.load(), 0.3704f, 1e-6);
        // Depth gets the wider tolerance, as four decimals need not hold 20 m exactly: 10.9361 fm
        // reads back about 0.00006 m short.
        EXPECT_NEAR(boat->m_minDepth.load(), 20.0f, 1e-4);
    }
}

TEST_F(AlarmSettingsDialogs, CancelLeavesTheBoatAsItWasAfterTypingAndRadioClicks)
{
    // The boundary alarms take part as well, though they have only a sound mode to lose.
    for (AlarmIndex alarm : {ALARM_ARRIVAL, ALARM_XTE, ALARM_DEPTH, ALARM_BOUNDARY, ALARM_PREDICTOR}) {
        SCOPED_TRACE(int(alarm));
        // Starts from no sound, which neither click below selects, so a mode that leaks through
        // Cancel is visible.
        Reset(ALARM_SOUND_NONE);
        auto dialog = MakeDialog(alarm);
        dialog->m_vessel = boat;
        const AlarmDialogRow& row = dialog->Row();
        ModalDriver driver;
        auto& script = driver.Expect(std::to_string(row.dialogId));
        // The boundary rows have 0 for the edit id, so there is nothing to type into.
        if (row.editId)
            script.Type(row.editId, "7");
        // Both radios are clicked before Cancel, which has the id 2, so there is a pending mode to
        // throw away.
        script.Check(kContinuous).Check(kOnce).Press(2);
        EXPECT_EQ(dialog->DoModal(), 2);
        EXPECT_TRUE(driver.Verify());
        for (const auto& s : boat->m_alarmSound)
            EXPECT_EQ(s.load(), ALARM_SOUND_NONE);
        // Compared exactly, unlike after OK: Cancel must not even write back the value it showed.
        EXPECT_EQ(boat->m_arrivalRadius.load(), 0.3704f);
        EXPECT_EQ(boat->m_maxXte.load(), 0.3704f);
        EXPECT_EQ(boat->m_minDepth.load(), 20.0f);
    }
}

TEST_F(AlarmSettingsDialogs, TheArrivalRadiusIsTheDefaultOfNewMarksOnly)
{
    // A mark takes the boat's radius when it is made and keeps its own copy, so this one has to
    // exist before the dialog changes the boat.
    CNavMark* before = MakeMark(LatLon(47.5, 122.0), "Before");
    const double oldRadius = before->m_arrivalRadius;
    EXPECT_NEAR(oldRadius, 0.3704, 1e-6);
    UseUnits("NNU");
    CArrivalAlarmSettingsDlg dialog;
    dialog.m_vessel = boat;
    ModalDriver driver;
    driver.Expect("185").Type(1258, "0.5").Press(1);
    dialog.DoModal();
    EXPECT_TRUE(driver.Verify());
    // 0.5 nm times 1.852 is 0.926 km.
    EXPECT_NEAR(boat->m_arrivalRadius.load(), 0.926, 1e-6);
    // Exact, against the value read earlier: the older mark must not be rewritten at all.
    EXPECT_EQ(before->m_arrivalRadius, oldRadius);
    CNavMark* after = MakeMark(LatLon(47.6, 122.0), "After");
    EXPECT_NEAR(after->m_arrivalRadius, 0.926, 1e-6);
}

TEST_F(AlarmSettingsDialogs, EnterInTheValueIsOkAndEscapeIsCancel)
{
    UseUnits("NNU");
    Reset(ALARM_SOUND_ONCE);
    {
        // The braces end this dialog and its driver before the second pair is made.
        CArrivalAlarmSettingsDlg dialog;
        dialog.m_vessel = boat;
        ModalDriver driver;
        // The script presses no button: Return in the edit has to close the dialog by itself, and
        // the result 1 shows that it went the way of OK.
        driver.Expect("185").Type(1258, "0.5").Do([](QWidget* window) {
            QTest::keyClick(window->findChild<QLineEdit*>("1258"), Qt::Key_Return);
        });
        EXPECT_EQ(dialog.DoModal(), 1);
        EXPECT_TRUE(driver.Verify());
        EXPECT_NEAR(boat->m_arrivalRadius.load(), 0.5 * 1.852, 1e-6);
    }
    {
        CDepthAlarmSettingsDlg dialog;
        dialog.m_vessel = boat;
        ModalDriver driver;
        // A value and a radio are changed first, so that Escape has something to discard.
        driver.Expect("187").Type(1260, "3").Check(kContinuous).Do([](QWidget* window) {
            QTest::keyClick(window->findChild<QLineEdit*>("1260"), Qt::Key_Escape);
        });
        EXPECT_EQ(dialog.DoModal(), 2);
        EXPECT_TRUE(driver.Verify());
        // Still the 20 m and, below, the once from Reset, which the first dialog had no business
        // with.
        EXPECT_EQ(boat->m_minDepth.load(), 20.0f);
        EXPECT_EQ(boat->m_alarmSound[ALARM_DEPTH].load(), ALARM_SOUND_ONCE);
    }
}
