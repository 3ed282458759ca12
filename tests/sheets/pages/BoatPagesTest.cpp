// The boat's D.R., Log and Track pages in a property sheet over the program's boat: the
// computed pair and its refusal, the simulation switch and its question, the speeds and
// angles with their bounds, the log's switch, interval and file, the track's rules with
// their questions in the display units, and a live track deleted under the page.
#include "model/core/MessageBox.h"
#include "model/core/UpdateHints.h"
#include "model/objects/NavTrack.h"
#include "sheets/controls/CorvexEdit.h"
#include "sheets/pages/NOBoat.h"
#include "sheets/pages/NOLog.h"
#include "sheets/pages/NOTrack.h"
#include "tests/sheets/pages/PagesTestSupport.h"
#include "tests/support/GuiModalDriver.h"
#include "tests/support/TestEnv.h"

#include <QAbstractButton>
#include <QApplication>
#include <QFileDialog>
#include <QTest>

#include <gmock/gmock.h>

#include <filesystem>

using namespace helmora::test;

namespace {

// Handling one event can post the next, so a single round may stop too early. The number of rounds
// is fixed, so a steady stream of events cannot hold the test up.
void Settle()
{
    for (int i = 0; i < 3; ++i)
        QApplication::processEvents();
}

// The box's text is compared with this character by character, so the two have to be changed
// together.
constexpr const char* kEnableQuestion =
    "Manually turning on the Dead Reckoning Simulator will disable all position input reception from you GPS, "
    "LORAN or other device until you explicitly turn off the Dead Reckoning Simulator.\n\nAre you sure you want to "
    "do this?";
constexpr const char* kGroundRefusal =
    "You are currently receiving valid NMEA information about your Course Over Ground and/or Speed Over Ground. "
    "You cannot select valid data to be replaced by Dead Reckoning calculations.";
constexpr const char* kShortDistance =
    "Setting the distance to less than .5 can lead to the creation of an extreme number of track marks which can "
    "impact overall system performance.\n\nAre you sure you want to do this?";
constexpr const char* kFewDegrees =
    "Setting the course change degrees to less than 15 can lead to the creation of an extreme number of track marks "
    "which can impact overall system performance.\n\nAre you sure you want to do this?";

} // namespace

class BoatPages : public PagesFixture {
protected:
    void SetUp() override
    {
        PagesFixture::SetUp();
        host = std::make_unique<QWidget>();
        host->resize(520, 300);
        sheet = new pf::PropertySheet(pf::PropertySheet::Form::Embedded, "Boat", host.get());
    }
    void TearDown() override
    {
        host.reset();
        PagesFixture::TearDown();
    }
    // The page pointed at the boat, added and shown; hints and boxes so far forgotten.
    template <class Page>
    Page& Open(Page& page)
    {
        // The object is set before the page is added, so the page already knows its boat when its
        // window is first filled.
        page.SetObject(boat);
        sheet->AddPage(&page);
        sheet->SetActivePage(&page);
        host->show();
        // Without an active window Qt delivers no focus changes, and the edits write back when
        // they lose the focus.
        QApplication::setActiveWindow(host.get());
        Settle();
        // Hints that opening the page raised are delivered first and then forgotten; left pending,
        // they would count against the test.
        ProcessPendingHints();
        recorder.hints.clear();
        boxes.Clear();
        return page;
    }
    void Focus(QWidget* w)
    {
        // Moving the focus is what commits the edit that had it, so the events are settled before
        // the caller looks at the boat.
        w->setFocus(Qt::OtherFocusReason);
        Settle();
    }
    void Type(CCorvexEdit* edit, const std::string& text)
    {
        // The old text is deleted and the new one sent as key strokes, as a user would do it.
        // Nothing is written back yet: that needs the focus to leave, which Enter adds.
        Focus(edit);
        edit->selectAll();
        edit->del();
        QTest::keyClicks(edit, QString::fromStdString(text));
    }
    // Typed, then the focus goes to `to`: the write-back runs.
    void Enter(CCorvexEdit* edit, const std::string& text, QWidget* to)
    {
        // The widget in `to` must be enabled and not the edit itself, or the focus stays put and
        // nothing is committed.
        Type(edit, text);
        Focus(to);
    }
    QAbstractButton* Button(const pf::PropertyPage& page, int id) { return page.ItemAs<QAbstractButton>(id); }
    void Click(const pf::PropertyPage& page, int id)
    {
        // Qt ignores click() on a disabled button, so a control that should be open but is not
        // shows up as a missing effect.
        Button(page, id)->click();
        Settle();
    }
    std::vector<int> Codes()
    {
        std::vector<int> codes;
        // Keeps only the codes, in the order the hints came; the tests ask which kinds were sent.
        for (const auto& h : Drained())
            codes.push_back(h.code);
        return codes;
    }

    // TearDown resets host while the page members still exist, so the windows are gone before the
    // page objects are.
    std::unique_ptr<QWidget> host;
    pf::PropertySheet* sheet = nullptr;
    CNOBoat drPage;
    CNOLog logPage;
    CNOTrack trackPage;
};

// ---- D.R. ------------------------------------------------------------------------------

TEST_F(BoatPages, TheComputedPairAtTheStartFollowsTheComputedStates)
{
    struct Case {
        NavItem computed;
        int pair;
        int radio;
    };
    // One computed member is enough to pick its pair: speed through water or heading alone means
    // water, speed over ground means ground, drift means the current.
    const Case cases[] = {
        {NavItem::Stw, CNOBoat::kWater, 1522},
        {NavItem::Heading, CNOBoat::kWater, 1522},
        {NavItem::Sog, CNOBoat::kGround, 1524},
        {NavItem::Drift, CNOBoat::kCurrent, 1523},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.radio);
        // Puts all six back first; otherwise the computed state of the case before would compete
        // with this one.
        for (NavItem item : {NavItem::Heading, NavItem::Stw, NavItem::Set, NavItem::Drift, NavItem::Cog, NavItem::Sog})
            boat->SetItemState(item, NAV_DATA_SIMULATED);
        boat->SetItemState(c.computed, NAV_DATA_COMPUTED);
        // A fresh page for each case, since the pair is worked out when the page starts.
        CNOBoat page;
        Open(page);
        EXPECT_EQ(page.ComputedPair(), c.pair);
        EXPECT_TRUE(page.IsChecked(c.radio));
        // The page is a local that ends with this pass, so the sheet must let go of it first.
        sheet->RemovePage(&page);
    }
}

TEST_F(BoatPages, TheDRPageShowsSpeedsAndAnglesInTheDisplayUnitsAndReference)
{
    SetItem(NavItem::Stw, 18.52, NAV_DATA_SIMULATED);  // 10 kn
    SetItem(NavItem::Heading, 5, NAV_DATA_SIMULATED);
    SetItem(NavItem::Cog, 95, NAV_DATA_SIMULATED);
    SetItem(NavItem::Set, 9.6, NAV_DATA_SIMULATED);   // magnetic 359.6: whole degrees 000
    // Magnetic is true less variation: the course 95 shows as 085. The set gives 9.6 - 10 = -0.4,
    // that is 359.6, which rounds to 360 and must then appear as 000.
    boat->SetVariation(10);
    boat->SetTrueBearings(false);
    // Kept in milliseconds and shown in whole seconds, so the edit reads 4.
    boat->m_drPeriod = 4000;
    Open(drPage);
    EXPECT_EQ(drPage.Caption(), "D.R.");
    EXPECT_EQ(drPage.Edit(1004)->text(), QStringLiteral("10.00"));
    EXPECT_EQ(drPage.Edit(1010)->text(), QStringLiteral("085"));
    EXPECT_EQ(drPage.Edit(1005)->text(), QStringLiteral("000"));
    EXPECT_EQ(drPage.Edit(1221)->text(), QStringLiteral("4"));
    for (int id : {1304, 1305, 1308})
        EXPECT_EQ(drPage.GetItemText(id), "(kts)") << id;
    for (int id : {1306, 1309, 1311})
        EXPECT_EQ(drPage.GetItemText(id), "(M)") << id;
    EXPECT_FALSE(drPage.IsChecked(1220));
    // Not simulating: nothing to type into.
    for (int id : {1221, 1004, 1011, 1012, 1005, 1013, 1010, 1522, 1523, 1524})
        EXPECT_FALSE(drPage.Item(id)->isEnabled()) << id;

    // The first letter picks the unit of speed, so 18.52 km/h now stands as it is stored. With
    // true bearings the course is back at 095.
    UseUnits("MNN");
    boat->SetTrueBearings(true);
    // The test calls for the refresh itself after changing the units and the reference.
    drPage.UpdateFields();
    EXPECT_EQ(drPage.GetItemText(1304), "(kph)");
    EXPECT_EQ(drPage.GetItemText(1311), "(T)");
    EXPECT_EQ(drPage.Edit(1004)->text(), QStringLiteral("18.52"));
    EXPECT_EQ(drPage.Edit(1010)->text(), QStringLiteral("095"));
}

TEST_F(BoatPages, EnablingDeadReckoningAsksFirst)
{
    Open(drPage);
    // The answer has to be scripted before the click, since the question comes up inside it.
    boxes.Script({IDNO});
    Click(drPage, 1220);
    ASSERT_EQ(boxes.Count(), 1u);
    EXPECT_EQ(boxes.Last().caption, "Disable GPS/LORAN Input?");
    EXPECT_EQ(boxes.Last().text, kEnableQuestion);
    EXPECT_EQ(boxes.Last().type, MB_YESNO | MB_ICONQUESTION);
    // The click has already toggled the box, so No has to take the mark out again.
    EXPECT_FALSE(drPage.IsChecked(1220));
    EXPECT_FALSE(boat->Simulating());
    // The opposite of simulating: while dead reckoning supplies the position, the device's is
    // refused.
    EXPECT_TRUE(boat->m_acceptDevicePosition.load());

    boxes.Script({IDYES});
    Click(drPage, 1220);
    EXPECT_TRUE(drPage.IsChecked(1220));
    EXPECT_TRUE(boat->Simulating());
    EXPECT_FALSE(boat->m_acceptDevicePosition.load());
    // The current is computed: its edits stay off, the others are open.
    EXPECT_TRUE(drPage.IsChecked(1523));
    // The page offers the current as the pair to compute once dead reckoning is on, so set and
    // drift are results, not input.
    EXPECT_EQ(boat->ItemState(NavItem::Set), NAV_DATA_COMPUTED);
    for (int id : {1221, 1004, 1011, 1013, 1010, 1522, 1523, 1524})
        EXPECT_TRUE(drPage.Item(id)->isEnabled()) << id;
    // These two edits show drift and set.
    for (int id : {1012, 1005})
        EXPECT_FALSE(drPage.Item(id)->isEnabled()) << id;

    // Off again without a question: the course typed has no source any more, but the page
    // shows it still, as dead reckoning switched on again starts from it.
    Enter(drPage.Edit(1010), "234", drPage.Edit(1221));
    // Forgets the earlier question, so that the count of 0 below belongs to switching off.
    boxes.Clear();
    Click(drPage, 1220);
    EXPECT_EQ(boxes.Count(), 0u);
    EXPECT_FALSE(boat->Simulating());
    EXPECT_TRUE(boat->m_acceptDevicePosition.load());
    EXPECT_FALSE(drPage.Item(1013)->isEnabled());
    // The boat drops the course typed a moment ago, so the 234 in the edit is the page's own
    // memory of it.
    EXPECT_EQ(boat->ItemState(NavItem::Cog), NAV_DATA_NONE);
    EXPECT_EQ(drPage.Edit(1010)->text(), QStringLiteral("234"));
}

TEST_F(BoatPages, TypedSpeedsAnglesAndTheIntervalAreBounded)
{
    // Switches the simulation on at the boat itself, which skips the page's question.
    boat->SetSimulation(true, false);
    Open(drPage);
    // The interval edit is open while simulating and so can take the focus from each edit under
    // test.
    QWidget* away = drPage.Edit(1221);
    struct Case {
        int id;
        const char* text;
        NavItem item;
        double stored;
    };
    // Speeds are bounded after the conversion, in km/h: 250 kn would be 463 and is stored as 200,
    // while 0.0001 kn becomes 0. An angle outside the circle is not wrapped: 360 and -3 both give
    // 0.
    const Case cases[] = {
        {1013, "250", NavItem::Sog, 200.0},         // knots above 200 km/h
        {1013, "0.0001", NavItem::Sog, 0.0},
        {1013, "5", NavItem::Sog, 9.26},
        {1004, "nan", NavItem::Stw, 0.0},
        {1004, "inf", NavItem::Stw, 0.0},
        {1011, "360", NavItem::Heading, 0.0},
        {1011, "-3", NavItem::Heading, 0.0},
        {1011, "271", NavItem::Heading, 271.0},
        {1010, "90", NavItem::Cog, 90.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        // Clears the state first, so that finding it simulated afterwards proves the write, even
        // where the stored value is the 0 that was there before.
        boat->SetItemState(c.item, NAV_DATA_NONE);
        Enter(drPage.Edit(c.id), c.text, away);
        EXPECT_NEAR(boat->ItemValue(c.item), c.stored, 1e-9);
        EXPECT_EQ(boat->ItemState(c.item), NAV_DATA_SIMULATED);
    }
    // The edit is rewritten from what was stored, so the 5 typed comes back with two decimals.
    EXPECT_EQ(drPage.Edit(1013)->text(), QStringLiteral("5.00"));

    // A change is announced with the motion hint; the same value again is not stored again
    // (the value before it stays).
    recorder.hints.clear();
    Enter(drPage.Edit(1013), "6", away);
    EXPECT_THAT(Codes(), ::testing::Contains(HINT_BOAT_MOTION_DATA));
    // The first 6 moved the old 9.26 into the previous value. Had the second 6 been stored as
    // well, the previous value would now be 11.112.
    EXPECT_NEAR(boat->ItemPrevValue(NavItem::Sog), 9.26, 1e-9);
    Enter(drPage.Edit(1013), "6", away);
    EXPECT_NEAR(boat->ItemValue(NavItem::Sog), 11.112, 1e-9);
    EXPECT_NEAR(boat->ItemPrevValue(NavItem::Sog), 9.26, 1e-9);

    // Magnetic bearings: course and set are stored true, the heading as typed.
    boat->SetVariation(-10);
    // With a variation of -10, a magnetic course of 5 is 5 - 10 = -5, stored as 355 true, and the
    // edit still shows 005.
    boat->SetTrueBearings(false);
    Enter(drPage.Edit(1010), "5", away);
    EXPECT_NEAR(boat->ItemValue(NavItem::Cog), 355.0, 1e-9);
    EXPECT_EQ(drPage.Edit(1010)->text(), QStringLiteral("005"));
    Enter(drPage.Edit(1011), "5", away);
    EXPECT_NEAR(boat->ItemValue(NavItem::Heading), 5.0, 1e-9);

    // The interval edit is itself under test now, so the focus needs another place to go.
    QWidget* other = drPage.Edit(1004);
    // Typed in seconds, held between 1 and 300 and stored in milliseconds: 500 becomes 300000.
    // Text without a number counts as the least.
    for (const auto& [text, ms] : {std::pair{"0", 1000}, {"500", 300000}, {"12", 12000}, {"abc", 1000}}) {
        Enter(drPage.Edit(1221), text, other);
        EXPECT_EQ(boat->m_drPeriod.load(), ms) << text;
    }
}

TEST_F(BoatPages, APairFedByADeviceCannotBeComputed)
{
    boat->SetSimulation(true, false);
    // One member of the pair fed by a device is enough to refuse the ground pair as a whole.
    boat->SetItemState(NavItem::Cog, NAV_DATA_DEVICE);
    Open(drPage);
    ASSERT_EQ(drPage.ComputedPair(), CNOBoat::kCurrent);
    boxes.Script({IDOK});
    Click(drPage, 1524);
    ASSERT_EQ(boxes.Count(), 1u);
    EXPECT_EQ(boxes.Last().caption, "Currently Receiving Valid Information");
    EXPECT_EQ(boxes.Last().text, kGroundRefusal);
    // The refused radio was already clicked, so the page has to move the mark back to the current.
    EXPECT_EQ(drPage.ComputedPair(), CNOBoat::kCurrent);
    EXPECT_TRUE(drPage.IsChecked(1523));
    EXPECT_FALSE(drPage.IsChecked(1524));
}

TEST_F(BoatPages, ChangingTheComputedPairHandsTheOldPairBackToTheUser)
{
    SetItem(NavItem::Heading, 0, NAV_DATA_SIMULATED);
    SetItem(NavItem::Stw, 10, NAV_DATA_SIMULATED);
    boat->SetSimulation(true, false);
    Open(drPage);
    // Set and drift were computed until now and become simulated, which opens their edits; course
    // and speed over ground become results and close.
    Click(drPage, 1524);  // ground computed
    ASSERT_EQ(drPage.ComputedPair(), CNOBoat::kGround);
    EXPECT_EQ(boat->ItemState(NavItem::Set), NAV_DATA_SIMULATED);
    EXPECT_EQ(boat->ItemState(NavItem::Drift), NAV_DATA_SIMULATED);
    EXPECT_EQ(boat->ItemState(NavItem::Cog), NAV_DATA_COMPUTED);
    EXPECT_FALSE(drPage.Item(1013)->isEnabled());
    EXPECT_TRUE(drPage.Item(1012)->isEnabled());

    Click(drPage, 1523);  // back to the current
    EXPECT_EQ(drPage.ComputedPair(), CNOBoat::kCurrent);
    EXPECT_EQ(boat->ItemState(NavItem::Cog), NAV_DATA_SIMULATED);
    EXPECT_EQ(boat->ItemState(NavItem::Sog), NAV_DATA_SIMULATED);
    EXPECT_EQ(boat->ItemState(NavItem::Set), NAV_DATA_COMPUTED);
    EXPECT_EQ(boat->ItemState(NavItem::Drift), NAV_DATA_COMPUTED);
    EXPECT_TRUE(drPage.Item(1013)->isEnabled());
    EXPECT_FALSE(drPage.Item(1012)->isEnabled());

    // Clicking the pair already computed changes nothing.
    boxes.Clear();
    // Handling this like a change would hand the current back as the old pair and then compute it
    // again.
    Click(drPage, 1523);
    EXPECT_EQ(boxes.Count(), 0u);
    EXPECT_EQ(boat->ItemState(NavItem::Cog), NAV_DATA_SIMULATED);
}

TEST_F(BoatPages, WithoutAWindowOrABoatTheRefreshesDoNothing)
{
    // This page is never added to a sheet, so it has no controls, and both refreshes must return
    // before they reach for one.
    CNOBoat loose;
    loose.SetObject(boat);
    loose.UpdateFields();
    loose.UpdateEnables();
    EXPECT_FALSE(loose.HasWindow());
    Open(drPage);
    drPage.SetObject(nullptr);
    // A text the page would not produce itself, so any refresh without a boat would overwrite it
    // visibly.
    drPage.Edit(1004)->setText(QStringLiteral("kept"));
    drPage.UpdateFields();
    EXPECT_EQ(drPage.Edit(1004)->text(), QStringLiteral("kept"));
}

// ---- Log -------------------------------------------------------------------------------

TEST_F(BoatPages, TheLogIntervalIsBoundedAndTheSwitchWorksTheGate)
{
    const std::string path = (TestDir() / "boat.txt").string();
    boat->SetLogPath(path);
    // The boat keeps seconds and the edit shows minutes: 1800 is 30.
    boat->m_logInterval = 1800;
    Open(logPage);
    EXPECT_EQ(logPage.Edit(1136)->text(), QStringLiteral("30"));
    EXPECT_EQ(logPage.GetItemText(1003), path);
    EXPECT_FALSE(logPage.IsChecked(1214));
    // The interval controls are closed until logging is on.
    for (int id : {1517, 1136, 1516})
        EXPECT_FALSE(logPage.Item(id)->isEnabled()) << id;

    Click(logPage, 1214);
    EXPECT_TRUE(boat->Logging());
    // The gate has to follow the switch; the checks further down hold it to that both from the
    // page and from the boat.
    EXPECT_TRUE(boat->m_logGate.IsOpen());
    EXPECT_EQ(boat->LogPath(), path);
    for (int id : {1517, 1136, 1516})
        EXPECT_TRUE(logPage.Item(id)->isEnabled()) << id;

    // The browse button, which takes the focus so that the interval edit commits.
    QWidget* away = logPage.Item(1015);
    // Bounded in minutes from 1 to 1440, a day: 2000 is cut to 1440 and stored as 86400 s. The
    // edit then shows the bounded number, not the one typed.
    for (const auto& [text, shown, seconds] :
         {std::tuple{"0", "1", 60}, {"2000", "1440", 86400}, {"15", "15", 900}, {"nan", "1", 60}}) {
        Enter(logPage.Edit(1136), text, away);
        EXPECT_EQ(logPage.Edit(1136)->text(), QString::fromLatin1(shown)) << text;
        EXPECT_EQ(boat->m_logInterval.load(), seconds) << text;
    }

    // Off shuts the gate; off again (the boat switched meanwhile) changes nothing more.
    Click(logPage, 1214);
    EXPECT_FALSE(boat->Logging());
    EXPECT_FALSE(boat->m_logGate.IsOpen());
    boat->SetLogging(false);
    EXPECT_FALSE(boat->m_logGate.IsOpen());
    Click(logPage, 1214);
    // The click above has already switched logging on; a second on must leave the gate open.
    boat->SetLogging(true);
    EXPECT_TRUE(boat->m_logGate.IsOpen());
    // The last interval entered, 1 minute from "nan", survives the switching off and on.
    EXPECT_EQ(boat->m_logInterval.load(), 60);
}

TEST_F(BoatPages, BrowsingForAnotherLogFileAsks)
{
    const std::filesystem::path dir = TestDir() / "logs";
    // The folder must exist for the file dialog to open in it.
    std::filesystem::create_directories(dir);
    const std::string current = (dir / "boat.txt").string();
    boat->SetLogPath(current);
    Open(logPage);
    // Returns a step that holds its own copy of the path, as it runs later, inside the click that
    // opens the dialog. The dialog must start in the folder of the current log, which is why each
    // chosen file lies in that same folder.
    const auto choose = [](const std::string& path) {
        return [path](QWidget* window) {
            // The assertion on the cast leaves only this step, not the test; the driver and the
            // checks after the click report the rest.
            auto* dialog = qobject_cast<QFileDialog*>(window);
            ASSERT_TRUE(dialog);
            EXPECT_EQ(dialog->directory().absolutePath().toStdString(),
                      std::filesystem::path(path).parent_path().string());
            dialog->selectFile(QString::fromStdString(path));
            // QFileDialog declares accept() protected while QDialog has it public, hence the call
            // through the base class.
            static_cast<QDialog*>(dialog)->accept();
        };
    };
    {
        // The same file: nothing asked.
        ModalDriver driver;
        driver.Expect("FileDialog").Do(choose(current));
        Click(logPage, 1015);
        EXPECT_TRUE(driver.Verify());
        EXPECT_EQ(boxes.Count(), 0u);
    }
    const std::string other = (dir / "voyage.txt").string();
    {
        ModalDriver driver;
        driver.Expect("FileDialog").Do(choose(other));
        // With No, the file chosen in the dialog is dropped and the boat goes on with its current
        // log.
        boxes.Script({IDNO});
        Click(logPage, 1015);
        EXPECT_TRUE(driver.Verify());
        ASSERT_EQ(boxes.Count(), 1u);
        EXPECT_EQ(boxes.Last().caption, "Change Log Files?");
        EXPECT_EQ(boxes.Last().text, "You are currently logging to " + current +
                                         ". Are you sure you want to change vessel logging to " + other + "?");
        // Only the buttons are compared; the icon bits are masked out.
        EXPECT_EQ(boxes.Last().type & MB_TYPEMASK, MB_YESNO);
        EXPECT_EQ(boat->LogPath(), current);
    }
    {
        ModalDriver driver;
        driver.Expect("FileDialog").Do(choose(other));
        boxes.Script({IDYES});
        Click(logPage, 1015);
        EXPECT_TRUE(driver.Verify());
        EXPECT_EQ(boat->LogPath(), other);
        EXPECT_EQ(logPage.GetItemText(1003), other);
    }
    {
        // A new name without a suffix gets "log"; the file need not exist.
        ModalDriver driver;
        // The name is completed before it is stored, so the boat gets fresh.log and not the name
        // chosen.
        driver.Expect("FileDialog").Do(choose((dir / "fresh").string()));
        boxes.Script({IDYES});
        Click(logPage, 1015);
        EXPECT_TRUE(driver.Verify());
        EXPECT_EQ(boat->LogPath(), (dir / "fresh.log").string());
    }
}

// ---- Track -----------------------------------------------------------------------------

TEST_F(BoatPages, WithoutALiveTrackTheTrackPageShowsTheDefaults)
{
    Open(trackPage);
    EXPECT_EQ(trackPage.GetItemText(1218), "Nautical Miles");
    EXPECT_FALSE(trackPage.IsChecked(1105));
    for (int id : {1149, 1145, 1106, 1147}) {
        EXPECT_FALSE(trackPage.IsChecked(id)) << id;
        EXPECT_FALSE(trackPage.Item(id)->isEnabled()) << id;
    }
    // The default distance is 1 km, which is 0.540 nm at three decimals.
    EXPECT_EQ(trackPage.Edit(1142)->text(), QStringLiteral("300"));
    EXPECT_EQ(trackPage.Edit(1144)->text(), QStringLiteral("0.540"));
    EXPECT_EQ(trackPage.Edit(1107)->text(), QStringLiteral("15.0"));
    EXPECT_EQ(trackPage.Edit(1148)->text(), QStringLiteral("60"));
    // Here the second letter decides: M gives kilometres and U miles.
    for (const auto& [code, name] : {std::pair{"MMM", "Kilometers"}, {"MUM", "Miles"}}) {
        UseUnits(code);
        trackPage.UpdateFields();
        EXPECT_EQ(trackPage.GetItemText(1218), name);
    }
}

TEST_F(BoatPages, EnableStartsTheLiveTrackWithTheRulesShown)
{
    Open(trackPage);
    Click(trackPage, 1105);
    CNavTrack* track = boat->LiveTrack();
    ASSERT_TRUE(track);
    EXPECT_FALSE(track->m_byCourse || track->m_byTime || track->m_byDistance || track->m_dropOld);
    EXPECT_DOUBLE_EQ(track->m_courseChange, 15.0);
    EXPECT_EQ(track->m_interval, 300);
    // The track gets the rules as the page shows them, so the distance is 0.540 nm read back,
    // 1.00008 km, and not an even kilometre.
    EXPECT_NEAR(track->m_distance, 0.540 * 1.852, 1e-9);
    EXPECT_EQ(track->m_ageMinutes, 60);
    EXPECT_TRUE(trackPage.IsChecked(1105));
    EXPECT_TRUE(trackPage.Item(1149)->isEnabled());
    // The track runs but no rule is on yet, so the value of the course rule stays closed until its
    // own box is checked.
    EXPECT_FALSE(trackPage.Item(1107)->isEnabled());

    // The time rule goes straight into the running track and opens the controls that belong to it.
    Click(trackPage, 1145);
    EXPECT_TRUE(track->m_byTime);
    EXPECT_TRUE(trackPage.Item(1142)->isEnabled());
    EXPECT_TRUE(trackPage.Item(1216)->isEnabled());
    Click(trackPage, 1147);
    EXPECT_TRUE(track->m_dropOld);

    Click(trackPage, 1105);
    // The track is no longer the boat's live one, so the test does not touch the pointer after
    // this.
    EXPECT_EQ(boat->LiveTrack(), nullptr);
    EXPECT_FALSE(trackPage.IsChecked(1105));
    EXPECT_FALSE(trackPage.Item(1145)->isEnabled());
}

TEST_F(BoatPages, TrackRulesInTheDisplayUnitsWithTheirQuestions)
{
    // The figures are 20 degrees, 600 s, 1 km and 90 minutes, and they must replace the page's
    // defaults when it opens.
    boat->StartStopTrack(true, true, true, true, 20.0, 600, 1.0, true, 90);
    CNavTrack* track = boat->LiveTrack();
    ASSERT_TRUE(track);
    Open(trackPage);
    // A rule's check box, open as long as a live track exists, so it can take the focus.
    QWidget* away = trackPage.Item(1149);
    EXPECT_EQ(trackPage.Edit(1107)->text(), QStringLiteral("20.000"));
    EXPECT_EQ(trackPage.Edit(1142)->text(), QStringLiteral("600"));
    EXPECT_EQ(trackPage.Edit(1144)->text(), QStringLiteral("0.540"));
    EXPECT_EQ(trackPage.Edit(1148)->text(), QStringLiteral("90"));

    // 0.3 nm (0.5556 km) is taken at once; 0.2 nm asks.
    Enter(trackPage.Edit(1144), "0.3", away);
    EXPECT_EQ(boxes.Count(), 0u);
    // The question is about .5 km, whatever the display unit: 0.3 nm is 0.5556 km and passes, 0.2
    // nm is 0.3704 km and asks.
    EXPECT_NEAR(track->m_distance, 0.5556, 1e-9);
    boxes.Script({IDNO});
    Enter(trackPage.Edit(1144), "0.2", away);
    ASSERT_EQ(boxes.Count(), 1u);
    EXPECT_EQ(boxes.Last().caption, "Are You Sure?");
    EXPECT_EQ(boxes.Last().text, kShortDistance);
    EXPECT_EQ(boxes.Last().type, MB_YESNO | MB_ICONQUESTION);
    // After No the track keeps the distance taken before.
    EXPECT_NEAR(track->m_distance, 0.5556, 1e-9);
    boxes.Script({IDYES});
    Enter(trackPage.Edit(1144), "0.2", away);
    EXPECT_NEAR(track->m_distance, 0.3704, 1e-9);
    Enter(trackPage.Edit(1144), "5000", away);
    // The top is in kilometres too: 5000 nm would be 9260 km and is cut to 1000.
    EXPECT_DOUBLE_EQ(track->m_distance, 1000.0);

    // 10 degrees asks: No puts the track's value back with the focus in the field.
    boxes.Clear();
    boxes.Script({IDNO});
    Enter(trackPage.Edit(1107), "10", away);
    ASSERT_EQ(boxes.Count(), 1u);
    EXPECT_EQ(boxes.Last().text, kFewDegrees);
    EXPECT_DOUBLE_EQ(track->m_courseChange, 20.0);
    // Gives the page time to put the text and the focus back after the answer; the focus was
    // already on its way to the other control.
    Settle();
    EXPECT_EQ(trackPage.Edit(1107)->text(), QStringLiteral("20.000"));
    EXPECT_TRUE(trackPage.Edit(1107)->hasFocus());
    boxes.Script({IDYES});
    Enter(trackPage.Edit(1107), "10", away);
    EXPECT_DOUBLE_EQ(track->m_courseChange, 10.0);
    Enter(trackPage.Edit(1107), "400", away);
    // A full circle is out of range, so 400 ends just below it.
    EXPECT_DOUBLE_EQ(track->m_courseChange, 359.9);
    boxes.Clear();
    boxes.Script({IDYES});
    Enter(trackPage.Edit(1107), "0", away);
    // 0 is raised to the least change above it, and being under 15 it asks as well.
    EXPECT_DOUBLE_EQ(track->m_courseChange, 0.001);

    // Seconds: at least 1 (asked below 300), at most a day; minutes at least 1.
    boxes.Clear();
    boxes.Script({IDYES});
    Enter(trackPage.Edit(1142), "0", away);
    // The seconds have their own question: 0 is below 300, so it asks once, and with Yes it is
    // stored as 1.
    EXPECT_EQ(boxes.Count(), 1u);
    EXPECT_EQ(track->m_interval, 1);
    Enter(trackPage.Edit(1142), "100000", away);
    EXPECT_EQ(track->m_interval, 86400);
    Enter(trackPage.Edit(1148), "-5", away);
    EXPECT_EQ(track->m_ageMinutes, 1);
    Enter(trackPage.Edit(1148), "99999999999", away);
    // A number too big for an int stops at the greatest int instead of wrapping to a small or
    // negative age.
    EXPECT_EQ(track->m_ageMinutes, 2147483647);
}

TEST_F(BoatPages, StatuteMilesAreStoredInKilometres)
{
    UseUnits("NUN");
    boat->StartStopTrack(true, false, false, true, 20.0, 600, 1.0, false, 90);
    CNavTrack* track = boat->LiveTrack();
    ASSERT_TRUE(track);
    Open(trackPage);
    Enter(trackPage.Edit(1144), "1", trackPage.Item(1149));
    // One mile is 1.609344 km; the close tolerance rules out a trip through nautical miles with
    // rounded figures.
    EXPECT_NEAR(track->m_distance, 1.609344, 1e-12);
    EXPECT_EQ(trackPage.Edit(1144)->text(), QStringLiteral("1.000"));
    EXPECT_EQ(trackPage.GetItemText(1218), "Miles");
}

TEST_F(BoatPages, ALiveTrackDeletedUnderThePageGetsNothing)
{
    boat->StartStopTrack(true, true, false, false, 20.0, 600, 1.0, false, 90);
    Open(trackPage);
    ASSERT_TRUE(trackPage.IsChecked(1105));
    // Deleted directly rather than through the boat, whose pointer must become null by itself.
    delete boat->LiveTrack();
    EXPECT_EQ(boat->LiveTrack(), nullptr);
    // The page has not heard of it: a rule box and an edit write nothing and show the boat.
    Click(trackPage, 1145);
    // The click makes the page look at the boat again, find no track and clear the boxes, its own
    // included.
    EXPECT_FALSE(trackPage.IsChecked(1105));
    EXPECT_FALSE(trackPage.IsChecked(1145));
    // Back at the default of 300, not the 600 of the deleted track.
    EXPECT_EQ(trackPage.Edit(1142)->text(), QStringLiteral("300"));
}
