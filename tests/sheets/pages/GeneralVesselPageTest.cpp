// The boat's General page in a property sheet over the program's boat: the variation and
// its confirmation, the bearing reference, the predictor, the name, the lock, the line to
// the active mark, the position with its format check, and a position typed while dead
// reckoning moves the boat.
#include "model/core/MessageBox.h"
#include "sheets/controls/CorvexEdit.h"
#include "sheets/pages/NOGeneralVessel.h"
#include "tests/sheets/pages/PagesTestSupport.h"

#include <QAbstractButton>
#include <QApplication>
#include <QTest>

#include <cmath>
#include <optional>

using namespace helmora::test;

namespace {

// Expected question when the current variation did not come from a device. The tests compare the
// whole string, so changed wording or a lost blank line on either side fails them.
constexpr const char* kHandText =
    "Entering a value by hand in the magnetic variation field means that you will disable the reception of "
    "magnetic variation information from any NMEA devices until Helmora is restarted.\n\nAre you sure you want to "
    "disable reception of magnetic variation information?";
// Expected instead of kHandText once the boat's variation has come in as NAV_DATA_DEVICE.
constexpr const char* kDeviceText =
    "You are currently receiving magnetic variation information from NMEA devices attached to your computer. "
    "Entering a value by hand will disable the reception of magnetic variation information until Helmora is "
    "restarted.\n\nAre you sure you want to disable reception of magnetic variation information?";
constexpr const char* kBadVariationText =
    "Magnetic Variation is specified as a number of degrees followed by a direction or as a positive or negative "
    "number (-180 to 180, positive is East). Examples: 19.40 W, -19.40.";

// Runs the event loop a fixed three times, so that events posted by a handler during one pass are
// delivered before a test looks at focus, boxes or hints. It does not wait for anything that comes
// later.
void Settle()
{
    for (int i = 0; i < 3; ++i)
        QApplication::processEvents();
}

// Drops the object of each hint but keeps order and repeats, so that {1068, 1068} and {1068}
// compare as different.
std::vector<int> Codes(const std::vector<navtest::Hint>& hints)
{
    std::vector<int> codes;
    for (const auto& h : hints)
        codes.push_back(h.code);
    return codes;
}

} // namespace

class GeneralVesselPage : public PagesFixture {
protected:
    void SetUp() override
    {
        PagesFixture::SetUp();
        host = std::make_unique<QWidget>();
        host->resize(500, 300);
        sheet = new pf::PropertySheet(pf::PropertySheet::Form::Embedded, "Boat", host.get());
    }
    // The widgets go first, while the boat and the units that the page reads still exist; the base
    // TearDown then clears g_pUnits and the units object.
    void TearDown() override
    {
        host.reset();
        PagesFixture::TearDown();
    }
    // Shows the page for the boat as it stands, so a test sets its starting state before this
    // call. Hints and boxes from the opening are dropped at the end, which lets the tests count
    // from zero.
    void Open()
    {
        page.SetVessel(boat);
        sheet->AddPage(&page);
        host->show();
        // Qt gives a widget the keyboard focus only inside the active window. Without this,
        // Focus() would not move it and no field would be written back on leaving.
        QApplication::setActiveWindow(host.get());
        Settle();
        ProcessPendingHints();
        recorder.hints.clear();
        boxes.Clear();
    }
    CCorvexEdit* Edit(int id) const { return page.Edit(id); }
    QAbstractButton* Button(int id) const { return page.ItemAs<QAbstractButton>(id); }
    void Focus(QWidget* w)
    {
        w->setFocus(Qt::OtherFocusReason);
        Settle();
    }
    // Types into the edit as a user does (it has the focus afterwards).
    void Type(int id, const std::string& text)
    {
        CCorvexEdit* edit = Edit(id);
        Focus(edit);
        edit->selectAll();
        edit->del();
        QTest::keyClicks(edit, QString::fromStdString(text));
    }
    // The focus goes to another field: the write-back of the one left runs.
    void Leave(int to = 1113)
    {
        Focus(Edit(to));
        Settle();
    }
    // The sheet's refresh after the hints so far.
    std::vector<int> Hints() { return Codes(Drained()); }

    CNOGeneralVessel page;
    std::unique_ptr<QWidget> host;
    pf::PropertySheet* sheet = nullptr;
};

TEST_F(GeneralVesselPage, ShowsTheBoatAsItIs)
{
    // A time of -1 means that the predictor is off: the box is clear and the disabled length field
    // shows 5.
    boat->m_predictorTime = -1;
    Open();
    EXPECT_EQ(page.Caption(), "General");
    EXPECT_EQ(Edit(1113)->text(), QStringLiteral("SS Minnow"));
    EXPECT_EQ(Edit(1114)->text(), QStringLiteral("47 32.701 N"));
    EXPECT_EQ(Edit(1115)->text(), QStringLiteral("122 03.586 W"));
    // The program's boat starts locked: its position fields are off until it is unlocked.
    EXPECT_TRUE(page.IsChecked(1151));
    EXPECT_TRUE(Button(1151)->isEnabled());
    for (int id : {1114, 1115, 1253, 1254})
        EXPECT_FALSE(page.Item(id)->isEnabled()) << id;
    EXPECT_TRUE(page.IsChecked(1528));
    EXPECT_FALSE(page.IsChecked(1527));
    EXPECT_FALSE(Edit(1530)->isEnabled());
    EXPECT_FALSE(page.Item(1529)->isEnabled());
    // Zero has no direction, so a blank stands where the E or W would be; hence the two spaces at
    // the end.
    EXPECT_EQ(Edit(1530)->text(), QStringLiteral("0.00  "));
    EXPECT_TRUE(page.IsChecked(1852));
    EXPECT_FALSE(page.IsChecked(1222));
    EXPECT_EQ(Edit(1223)->text(), QStringLiteral("5"));
    EXPECT_FALSE(Edit(1223)->isEnabled());
    EXPECT_FALSE(page.Item(1526)->isEnabled());
    // Filling the fields from the boat must not look like typing, as a modified field is written
    // back when it loses the focus.
    for (int id : {1113, 1114, 1115, 1530, 1223})
        EXPECT_FALSE(Edit(id)->isModified()) << id;

    // The time is in milliseconds and shown in minutes: 90000 / 60000 gives 1.50.
    boat->m_predictorTime = 90000;
    boat->SetTrueBearings(false);
    page.UpdateFields(false);
    EXPECT_TRUE(page.IsChecked(1222));
    EXPECT_EQ(Edit(1223)->text(), QStringLiteral("1.50"));
    EXPECT_TRUE(Edit(1223)->isEnabled());
    EXPECT_TRUE(page.IsChecked(1527));
    EXPECT_TRUE(Edit(1530)->isEnabled());
}

// Each typed text raises exactly one box: the question for a readable value in range, the refusal
// for anything else. Only a readable value answered with Yes reaches the boat, and the field is
// then rewritten from the boat's variation in either case.
TEST_F(GeneralVesselPage, TheVariationIsReadWithItsDirectionAndConfirmed)
{
    struct Case {
        const char* typed;
        std::optional<double> accepted;  // nothing: refused with the message
        int answer;                      // to "Are You Sure?"
        const char* shown;               // the field afterwards
    };
    // East is positive and both ends of -180 to 180 are allowed. A W flips the sign of the typed
    // number and an E leaves it, so "-19.40 W" becomes 19.4 and shows as 19.40 E, while "-12.5 e"
    // stays -12.5 and shows as 12.50 W. The one IDNO row is readable but must leave the 3.00 E in
    // place.
    const Case cases[] = {
        {"19.40 W", -19.4, IDYES, "19.40 W"},
        {"-19.40", -19.4, IDYES, "19.40 W"},
        {"19.4w", -19.4, IDYES, "19.40 W"},
        {"12.5 e", 12.5, IDYES, "12.50 E"},
        {"12.5E", 12.5, IDYES, "12.50 E"},
        {"180 W", -180.0, IDYES, "180.00 W"},
        {"-180", -180.0, IDYES, "180.00 W"},
        {"0", 0.0, IDYES, "0.00  "},
        {" 7", 7.0, IDYES, "7.00 E"},
        {"19.40 W", -19.4, IDNO, "3.00 E"},
        {"200", std::nullopt, 0, "3.00 E"},
        {"-180.5", std::nullopt, 0, "3.00 E"},
        {"19.4 X", std::nullopt, 0, "3.00 E"},
        {"-19.40 W", 19.4, IDYES, "19.40 E"},  // W negates the number as typed
        {"-12.5 e", -12.5, IDYES, "12.50 W"},
        {"-180 w", 180.0, IDYES, "180.00 E"},
        {"-180.5 W", std::nullopt, 0, "3.00 E"},
        {"-200 E", std::nullopt, 0, "3.00 E"},
        {"181 E", std::nullopt, 0, "3.00 E"},
        {"abc", std::nullopt, 0, "3.00 E"},
        {"nan", std::nullopt, 0, "3.00 E"},
        {"inf W", std::nullopt, 0, "3.00 E"},
        {"", std::nullopt, 0, "3.00 E"},
    };
    // The variation field is enabled only with magnetic bearings; under true bearings the typing
    // below would not reach it.
    boat->SetTrueBearings(false);
    Open();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        // Every round starts again from 3.0 with device reception on, so a value stored by one
        // case cannot decide the next. The hints of this reset are dropped before the typing.
        boat->SetVariation(3.0);
        boat->m_acceptDeviceVariation = true;
        page.UpdateFields(false);
        ProcessPendingHints();
        recorder.hints.clear();
        boxes.Clear();
        // Only the yes/no question needs a scripted answer; the refusal has just an OK button.
        if (c.accepted)
            boxes.Script({c.answer});
        Type(1530, c.typed);
        Leave();
        // An ASSERT, because the checks below read boxes.Last(), which needs a box to be there.
        ASSERT_EQ(boxes.Count(), 1u);
        if (c.accepted) {
            EXPECT_EQ(boxes.Last().caption, "Are You Sure?");
            EXPECT_EQ(boxes.Last().text, kHandText);
            EXPECT_EQ(boxes.Last().type & MB_TYPEMASK, MB_YESNO);
        } else {
            EXPECT_EQ(boxes.Last().caption, "Invalid Magnetic Variation");
            EXPECT_EQ(boxes.Last().text, kBadVariationText);
            EXPECT_EQ(boxes.Last().type & MB_TYPEMASK, MB_OK);
        }
        // Decides the expectations that follow: a stored value changes the variation, switches
        // device reception off and sends one 1068. For "19.40 W" answered with No it is false, so
        // 3.0, reception and the empty hint list stay.
        const bool stored = c.accepted && c.answer == IDYES;
        EXPECT_DOUBLE_EQ(boat->Variation(), stored ? *c.accepted : 3.0);
        EXPECT_DOUBLE_EQ(boat->ItemPrevValue(NavItem::Variation), stored ? 3.0 : boat->ItemPrevValue(NavItem::Variation));
        EXPECT_EQ(boat->m_acceptDeviceVariation.load(), !stored);
        EXPECT_EQ(Hints(), stored ? std::vector<int>{1068} : std::vector<int>{});
        EXPECT_EQ(Edit(1530)->text().toStdString(), c.shown);
        EXPECT_FALSE(Edit(1530)->isModified());
    }
}

TEST_F(GeneralVesselPage, TheSameVariationChangesNothingAndADeviceVariationAsksWithTheDeviceText)
{
    boat->SetTrueBearings(false);
    boat->SetVariation(3.0);
    Open();
    // "3 E" reads as the 3.0 the boat already has, so there is no question, no hint and no end to
    // device reception. The field is still rewritten in its own form, 3.00 E.
    Type(1530, "3 E");
    Leave();
    EXPECT_EQ(boxes.Count(), 0u);
    EXPECT_TRUE(Hints().empty());
    EXPECT_TRUE(boat->m_acceptDeviceVariation.load());
    EXPECT_EQ(Edit(1530)->text(), QStringLiteral("3.00 E"));

    // The source of the present value picks the wording of the question: with NAV_DATA_DEVICE it
    // is kDeviceText.
    SetItem(NavItem::Variation, 4.0, NAV_DATA_DEVICE);
    page.UpdateFields(false);
    ProcessPendingHints();
    recorder.hints.clear();
    boxes.Script({IDYES});
    Type(1530, "-10");
    Leave();
    ASSERT_EQ(boxes.Count(), 1u);
    EXPECT_EQ(boxes.Last().text, kDeviceText);
    EXPECT_DOUBLE_EQ(boat->Variation(), -10.0);
    EXPECT_FALSE(boat->m_acceptDeviceVariation.load());
    EXPECT_EQ(Edit(1530)->text(), QStringLiteral("10.00 W"));
}

// Going to magnetic subtracts the east variation and wraps into the circle: 5 - 10 = -5, which is
// 355. Going back adds it: 355 + 10 = 365, which is 5. A change of reference sends 1068 twice, a
// click on the reference already chosen only once.
TEST_F(GeneralVesselPage, TheBearingReferenceConvertsTheHeadingAndSends1068)
{
    SetItem(NavItem::Heading, 5.0, NAV_DATA_SIMULATED);
    boat->SetVariation(10.0);
    Open();
    ASSERT_TRUE(page.IsChecked(1528));
    Button(1527)->click();
    EXPECT_FALSE(boat->TrueBearings());
    EXPECT_DOUBLE_EQ(boat->ItemValue(NavItem::Heading), 355.0);
    EXPECT_TRUE(Edit(1530)->isEnabled());
    EXPECT_TRUE(page.Item(1529)->isEnabled());
    EXPECT_EQ(Hints(), (std::vector<int>{1068, 1068}));

    recorder.hints.clear();
    // A second click must not convert again, or the heading would drop to 345.
    Button(1527)->click();  // already magnetic
    EXPECT_DOUBLE_EQ(boat->ItemValue(NavItem::Heading), 355.0);
    EXPECT_EQ(Hints(), (std::vector<int>{1068}));

    recorder.hints.clear();
    Button(1528)->click();
    EXPECT_TRUE(boat->TrueBearings());
    EXPECT_DOUBLE_EQ(boat->ItemValue(NavItem::Heading), 5.0);
    EXPECT_FALSE(Edit(1530)->isEnabled());
    EXPECT_FALSE(page.Item(1529)->isEnabled());
    EXPECT_EQ(Hints(), (std::vector<int>{1068, 1068}));
}

TEST_F(GeneralVesselPage, ThePredictorLengthIsCutToWholeMinutesUpTo360)
{
    // Five minutes, so the predictor is on and its length field takes typing. The cases that end
    // at 0 ms keep it enabled too, since only -1 means off; the later rounds rely on that.
    boat->m_predictorTime = 300000;
    Open();
    struct Case {
        const char* typed;
        const char* shown;
        int ms;
    };
    // Leaving the field drops the fraction and caps at 360 minutes: 2.9 becomes 2, or 120000 ms,
    // and 500 becomes 360, or 21600000 ms. Text after the number is ignored, as in "45 min".
    // Negative, unreadable and overflowing input all give 0, so "1e999" does not end at the cap.
    const Case cases[] = {
        {"500", "360.00", 21600000}, {"360", "360.00", 21600000}, {"2.9", "2.00", 120000},
        {"-3", "0.00", 0},           {"abc", "0.00", 0},           {"nan", "0.00", 0},
        {"1e999", "0.00", 0},        {"45 min", "45.00", 2700000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        recorder.hints.clear();
        Type(1223, c.typed);
        Leave();
        EXPECT_EQ(Edit(1223)->text().toStdString(), c.shown);
        EXPECT_EQ(boat->m_predictorTime.load(), c.ms);
        EXPECT_EQ(Hints(), std::vector<int>{1070});
    }
}

TEST_F(GeneralVesselPage, ThePredictorBoxTakesTheMinutesWithTheSameCapAndOffLeavesNoPredictorEnd)
{
    SetItem(NavItem::Sog, 10.0, NAV_DATA_SIMULATED);
    SetItem(NavItem::Cog, 45.0, NAV_DATA_SIMULATED);
    boat->m_predictorTime = -1;
    Open();
    struct Case {
        const char* minutes;
        int ms;
    };
    // Switching the box on keeps fractions, unlike leaving the field: 1.25 minutes give 75000 ms.
    // The cap of 360 and the 0 for bad or negative input are the same.
    const Case cases[] = {{"500", 21600000}, {"5", 300000}, {"1.25", 75000}, {"-2", 0}, {"x", 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.minutes);
        // With the predictor off the field is disabled and cannot be typed into, so the text is
        // set directly. The click on the box then has to read it from the field.
        Edit(1223)->setText(c.minutes);
        recorder.hints.clear();
        Button(1222)->click();
        EXPECT_EQ(boat->m_predictorTime.load(), c.ms);
        EXPECT_TRUE(Edit(1223)->isEnabled());
        EXPECT_TRUE(page.Item(1526)->isEnabled());
        // Looks at these two codes alone: 1070 for switching on, 1072 for switching off.
        EXPECT_EQ(Codes(recorder.Of({1070, 1072})), std::vector<int>{1070});
        if (c.ms > 0) {
            EXPECT_FALSE(boat->PredictorEnd().IsUndefined());
        }

        recorder.hints.clear();
        Button(1222)->click();
        EXPECT_EQ(boat->m_predictorTime.load(), -1);
        EXPECT_TRUE(boat->PredictorEnd().IsUndefined());
        EXPECT_FALSE(Edit(1223)->isEnabled());
        EXPECT_FALSE(page.Item(1526)->isEnabled());
        EXPECT_EQ(Codes(recorder.Of({1070, 1072})), std::vector<int>{1072});
        // The length typed before is not remembered: with the time at -1 a refresh shows 5 again,
        // even after "500".
        page.UpdateFields(false);
        EXPECT_EQ(Edit(1223)->text(), QStringLiteral("5"));
    }
}

TEST_F(GeneralVesselPage, ANameChangeRenamesAndSends1014AndEveryNameSends1073)
{
    Open();
    void* object = boat->HintObject();
    Type(1113, "SS Minnow");
    // The focus goes to a button because Leave() would by default return to the name field itself
    // and never leave it.
    Focus(Button(1852));
    Settle();
    EXPECT_EQ(Drained(), (std::vector<navtest::Hint>{{1073, object}}));
    EXPECT_EQ(boat->m_name, "SS Minnow");

    recorder.hints.clear();
    Type(1113, "Minnow II");
    Focus(Button(1852));
    Settle();
    // The order counts here: 1014 for the rename comes before the 1073 that also follows a
    // retyped, unchanged name.
    EXPECT_EQ(Drained(), (std::vector<navtest::Hint>{{1014, object}, {1073, object}}));
    EXPECT_EQ(boat->m_name, "Minnow II");
    EXPECT_EQ(boat->m_prevName, "SS Minnow");

    recorder.hints.clear();
    // A name is cut at 255 characters, not refused, and the cut name still counts as a rename.
    Type(1113, std::string(300, 'n'));
    Focus(Button(1852));
    Settle();
    EXPECT_EQ(boat->m_name, std::string(255, 'n'));
    EXPECT_EQ(Hints(), (std::vector<int>{1014, 1073}));

    // Focus in and out without typing writes nothing.
    recorder.hints.clear();
    Focus(Edit(1113));
    Focus(Button(1852));
    Settle();
    EXPECT_TRUE(Hints().empty());
}

TEST_F(GeneralVesselPage, TheLockBoxLocksAndUnlocksThePosition)
{
    Open();
    ASSERT_EQ(boat->GetLockState(), LOCK_STATE_LOCKED);
    // The box starts checked, so this click clears it and unlocks. The two position edits and the
    // items 1253 and 1254 follow the lock together, and neither direction sends a hint.
    Button(1151)->click();
    EXPECT_EQ(boat->GetLockState(), LOCK_STATE_MOVABLE);
    EXPECT_FALSE(page.IsChecked(1151));
    for (int id : {1114, 1115, 1253, 1254})
        EXPECT_TRUE(page.Item(id)->isEnabled()) << id;
    Button(1151)->click();
    EXPECT_EQ(boat->GetLockState(), LOCK_STATE_LOCKED);
    for (int id : {1114, 1115, 1253, 1254})
        EXPECT_FALSE(page.Item(id)->isEnabled()) << id;
    EXPECT_TRUE(Hints().empty());

    // A vessel that cannot be locked keeps its state and its box is off.
    boat->SetLockState(LOCK_STATE_NOT_LOCKABLE);
    page.UpdateFields(false);
    EXPECT_FALSE(Button(1151)->isEnabled());
    EXPECT_TRUE(page.IsChecked(1151));
    // Forces the box clear and enabled so that the click gets through as a request to lock. The
    // handler must then turn it down by itself and not rely on the box being disabled.
    page.CheckItem(1151, false);
    Button(1151)->setEnabled(true);
    Button(1151)->click();
    EXPECT_EQ(boat->GetLockState(), LOCK_STATE_NOT_LOCKABLE);
}

TEST_F(GeneralVesselPage, TheLineToTheActiveMarkIsSwitchedAndRepaintedWhileAMarkIsActive)
{
    Open();
    // The line starts switched on. This click turns it off, and with no active mark there is
    // nothing to repaint, so no hint goes out; the second click turns it on again with a mark
    // active and sends 1000.
    Button(1852)->click();
    EXPECT_FALSE(boat->m_showActiveLine.load());
    EXPECT_TRUE(Hints().empty());
    CNavMark* mark = MakeMark(LatLon(47.6, 122.1), "Target");
    boat->SetActiveMark(mark);
    ProcessPendingHints();
    recorder.hints.clear();
    Button(1852)->click();
    EXPECT_TRUE(boat->m_showActiveLine.load());
    EXPECT_EQ(Drained(), (std::vector<navtest::Hint>{{1000, boat->HintObject()}}));
}

TEST_F(GeneralVesselPage, APositionIsCheckedWhenItsFieldIsLeft)
{
    // The position fields take typing only while the boat is unlocked.
    boat->SetLockState(LOCK_STATE_MOVABLE);
    Open();
    const LatLon start = boat->GetPosition();

    // Writing one coordinate must leave the other alone. 47 40.000 is 47 + 40/60 degrees, and the
    // move sends a single 1050.
    Type(1114, "47 40.000 N");
    Leave();
    EXPECT_DOUBLE_EQ(boat->GetPosition().latitude, 47.0 + 40.0 / 60.0);
    EXPECT_DOUBLE_EQ(boat->GetPosition().longitude, start.longitude);
    EXPECT_EQ(Codes(recorder.Of({1050})), std::vector<int>{1050});
    EXPECT_EQ(Edit(1114)->text(), QStringLiteral("47 40.000 N"));
    EXPECT_FALSE(Edit(1114)->isModified());

    // OK: edit again, the text kept.
    boxes.Script({IDOK});
    Type(1115, "west of here");
    Leave();
    ASSERT_EQ(boxes.Count(), 1u);
    EXPECT_EQ(boxes.Last().caption, "Invalid Lat/Lon");
    EXPECT_EQ(boxes.Last().type & MB_TYPEMASK, MB_OKCANCEL);
    // rfind with position 0 tests for a prefix, so text after the format line may differ.
    EXPECT_EQ(boxes.Last().text.rfind("Incorrect format for longitude. Format: DDD MM.MMM DIR or DDD MM SS.SS DIR.", 0),
              0u);
    Settle();
    EXPECT_EQ(QApplication::focusWidget(), Edit(1115));
    EXPECT_EQ(Edit(1115)->text(), QStringLiteral("west of here"));
    EXPECT_TRUE(Edit(1115)->isModified());
    EXPECT_DOUBLE_EQ(boat->GetPosition().longitude, start.longitude);

    // Cancel: the old value comes back.
    boxes.Script({IDCANCEL});
    // The rejected text is still marked modified, so leaving again checks it again and raises the
    // second box.
    Leave();
    ASSERT_EQ(boxes.Count(), 2u);
    EXPECT_EQ(Edit(1115)->text(), QStringLiteral("122 03.586 W"));
    EXPECT_FALSE(Edit(1115)->isModified());
    EXPECT_DOUBLE_EQ(boat->GetPosition().longitude, start.longitude);

    boxes.Script({IDCANCEL});
    Type(1114, "95 00.000 Q");
    Leave();
    // The boxes are not cleared in this test, so the count runs on from the two before.
    ASSERT_EQ(boxes.Count(), 3u);
    EXPECT_EQ(boxes.Last().text.rfind("Incorrect format for latitude.", 0), 0u);
    // The value put back is the last accepted latitude, not the 47 32.701 N the boat opened with.
    EXPECT_EQ(Edit(1114)->text(), QStringLiteral("47 40.000 N"));
}

TEST_F(GeneralVesselPage, ALatitudeTypedWhileDeadReckoningMovesTheBoatIsStillWritten)
{
    boat->SetLockState(LOCK_STATE_MOVABLE);
    SetItem(NavItem::Sog, 20.0, NAV_DATA_SIMULATED);
    SetItem(NavItem::Cog, 0.0, NAV_DATA_SIMULATED);  // north: every step changes the latitude
    Open();
    std::uint32_t tick = 1'000'000;
    // Starting the boat's clock at the same tick makes the first step exactly 1000 ms long, like
    // the others.
    boat->m_lastDrTick = tick;
    // One second of dead reckoning, followed by the refresh the sheet would make. It runs after
    // every typed character, so the 11 characters of the latitude meet 11 steps.
    auto step = [&] {
        tick += 1000;
        boat->DeadReckoningStep(tick);
        ProcessPendingHints();
        // The sheet refreshes the page at every move of the boat.
        if (!recorder.Of({1050}).empty())
            page.UpdateFields(true);
        recorder.hints.clear();
    };
    Focus(Edit(1114));
    // Makes the field modified before the boat first moves, which is what protects the typed text
    // from the refreshes.
    QTest::keyClicks(Edit(1114), "x");  // the user starts typing
    Edit(1114)->selectAll();
    Edit(1114)->del();
    for (char c : std::string("47 10.000 N")) {
        QTest::keyClick(Edit(1114), c);
        step();
    }
    const double before = boat->GetPosition().latitude;
    EXPECT_GT(before, 47.545);  // the boat went on north meanwhile
    EXPECT_EQ(Edit(1114)->text(), QStringLiteral("47 10.000 N"));
    EXPECT_TRUE(Edit(1114)->isModified());
    // The field not being typed in follows the boat, and only it is marked unmodified.
    EXPECT_EQ(Edit(1115)->text().toStdString(), boat->GetPosition().FormatLongitude());
    // The write-back depends on the modified mark having outlived all the refreshes. Had one of
    // them cleared it, the typed latitude would be lost here.
    Leave();
    EXPECT_DOUBLE_EQ(boat->GetPosition().latitude, 47.0 + 10.0 / 60.0);
    EXPECT_EQ(Edit(1114)->text(), QStringLiteral("47 10.000 N"));
    step();
    EXPECT_GT(boat->GetPosition().latitude, 47.0 + 10.0 / 60.0);  // it goes on from there
}

TEST(GeneralVesselParsing, VariationTextAndPredictorMinutes)
{
    EXPECT_EQ(ParseMagneticVariation("19.40 W"), -19.4);
    EXPECT_EQ(ParseMagneticVariation("19.40 West"), -19.4);  // one letter counts, the rest is not read
    EXPECT_EQ(ParseMagneticVariation("+5"), 5.0);
    // A plain strtod would read this as hexadecimal 16; the parser must refuse it.
    EXPECT_EQ(ParseMagneticVariation("0x10"), std::nullopt);
    EXPECT_EQ(FormatMagneticVariation(-19.4), "19.40 W");
    EXPECT_EQ(FormatMagneticVariation(1.005), "1.00 E");  // as printf rounds the double
    // The second argument asks for whole minutes: half a minute is 30000 ms without it and 0 with
    // it.
    EXPECT_EQ(PredictorMsFromText("0.5", false), 30000);
    EXPECT_EQ(PredictorMsFromText("0.5", true), 0);
    EXPECT_EQ(PredictorMsFromText("359.99999", false), 21599999);
    // Milliseconds are rounded to the nearest: 0.0000083 minutes are 0.498 ms and give 0, while
    // 0.0000084 are 0.504 ms and give 1.
    EXPECT_EQ(PredictorMsFromText("0.0000083", false), 0);
    EXPECT_EQ(PredictorMsFromText("0.0000084", false), 1);
}
