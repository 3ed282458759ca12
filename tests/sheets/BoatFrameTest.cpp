// The boat's five pages inside the floating frame: the set and its order, every page
// pointed at the boat, the frame's hint table refreshing the D.R., Log, Track and vessel
// General pages (the boat moved by dead reckoning while a latitude is typed included),
// the watchdog's refresh of the D.R. page, and an alarm dialog opened from the Alarms page.
#include "model/core/MessageBox.h"
#include "model/core/UpdateHints.h"
#include "model/objects/NavTrack.h"
#include "tests/sheets/ObjectPagesSupport.h"
#include "tests/support/GuiModalDriver.h"

#include <QTest>

using namespace helmora::test;

class BoatFrame : public ObjectPagesFixture {
protected:
    template <class Page>
    Page& ShowBoat(SheetPage which)
    {
        return Show<Page>(boat, which);
    }
    QAbstractButton* Button(const pf::PropertyPage& page, int id) { return page.ItemAs<QAbstractButton>(id); }
    // The hints so far through the frame (the broadcast's first receiver).
    void Deliver()
    {
        ProcessPendingHints();
        recorder.hints.clear();
    }
};

TEST_F(BoatFrame, TheBoatGetsItsFivePagesEachPointedAtIt)
{
    boat->m_logInterval = 600;
    frame->ShowProperties(boat, nullptr, true);
    frame->show();
    Settle();
    EXPECT_EQ(frame->windowTitle(), QStringLiteral("Boat"));
    ASSERT_EQ(ShownPages(), (std::vector<SheetPage>{SheetPage::GeneralVessel, SheetPage::Log, SheetPage::Boat,
                                                    SheetPage::Track, SheetPage::Alarms}));
    const std::vector<std::string> captions = {"General", "Log", "D.R.", "Track", "Alarms"};
    for (int i = 0; i < Sheet().GetPageCount(); ++i) {
        Sheet().SetActivePageByIndex(i);
        Settle();
        EXPECT_EQ(Sheet().GetPage(i)->Caption(), captions[std::size_t(i)]);
    }
    EXPECT_EQ(Sheet().GeneralVesselPage().Edit(1113)->text(), QStringLiteral("SS Minnow"));
    EXPECT_EQ(Sheet().LogPage().Edit(1136)->text(), QStringLiteral("10"));
    EXPECT_EQ(Sheet().TrackPage().Edit(1142)->text(), QStringLiteral("300"));
    EXPECT_TRUE(Sheet().AlarmsPage().IsChecked(1240));
    EXPECT_EQ(Sheet().BoatPage().GetItemText(1304), "(kts)");
}

TEST_F(BoatFrame, TheHintTableRefreshesTheBoatPages)
{
    auto& dr = ShowBoat<CNOBoat>(SheetPage::Boat);
    // A speed from a device: the motion hint refreshes the D.R. page.
    SetItem(NavItem::Sog, 18.52, NAV_DATA_DEVICE);
    Deliver();
    EXPECT_EQ(dr.Edit(1013)->text(), QStringLiteral("10.00"));
    // Magnetic bearings: the reference's hint turns the D.R. angles.
    SetItem(NavItem::Cog, 95, NAV_DATA_DEVICE);
    boat->SetVariation(10);
    boat->SetTrueBearings(false);
    BroadcastUpdateHint(nullptr, HINT_BEARING_REFERENCE_CHANGED, boat->HintObject());
    EXPECT_EQ(dr.Edit(1010)->text(), QStringLiteral("085"));
    EXPECT_EQ(dr.GetItemText(1311), "(M)");

    // The refresh of everything reaches the Log and Track pages.
    auto& log = ShowBoat<CNOLog>(SheetPage::Log);
    auto& track = ShowBoat<CNOTrack>(SheetPage::Track);
    boat->m_logInterval = 45 * 60;
    boat->StartStopTrack(true, false, true, false, 20.0, 900, 1.0, false, 30);
    BroadcastUpdateHint(nullptr, HINT_REFRESH_ALL, nullptr);
    EXPECT_EQ(log.Edit(1136)->text(), QStringLiteral("45"));
    EXPECT_TRUE(track.IsChecked(1105));
    EXPECT_TRUE(track.IsChecked(1145));
    EXPECT_EQ(track.Edit(1142)->text(), QStringLiteral("900"));
    boat->StartStopTrack(false);
}

TEST_F(BoatFrame, TheWatchdogRefreshesTheDRPageWhenItSwitchesToDeadReckoning)
{
    auto& dr = ShowBoat<CNOBoat>(SheetPage::Boat);
    ASSERT_FALSE(dr.IsChecked(1220));
    ASSERT_FALSE(dr.Edit(1013)->isEnabled());
    boat->SetSimulation(true, false);
    frame->RefreshDeadReckoningPage();
    EXPECT_TRUE(dr.IsChecked(1220));
    EXPECT_TRUE(dr.Edit(1013)->isEnabled());
    EXPECT_TRUE(dr.Edit(1221)->isEnabled());
}

TEST_F(BoatFrame, ALatitudeTypedWhileDeadReckoningMovesTheBoatIsWrittenThroughTheFrame)
{
    boat->SetLockState(LOCK_STATE_MOVABLE);
    SetItem(NavItem::Sog, 20.0, NAV_DATA_SIMULATED);
    SetItem(NavItem::Cog, 0.0, NAV_DATA_SIMULATED);
    auto& general = ShowBoat<CNOGeneralVessel>(SheetPage::GeneralVessel);
    std::uint32_t tick = 1'000'000;
    boat->m_lastDrTick = tick;
    CCorvexEdit* latitude = general.Edit(1114);
    ASSERT_TRUE(latitude->isEnabled());
    Focus(latitude);
    latitude->selectAll();
    latitude->del();
    for (char c : std::string("47 10.000 N")) {
        QTest::keyClick(latitude, c);
        tick += 1000;
        boat->DeadReckoningStep(tick);
        Deliver();  // 1050 for the boat: the frame refreshes the position fields only
    }
    EXPECT_GT(boat->GetPosition().latitude, 47.545);
    EXPECT_EQ(latitude->text(), QStringLiteral("47 10.000 N"));
    EXPECT_EQ(general.Edit(1115)->text().toStdString(), boat->GetPosition().FormatLongitude());
    LeaveFor(general.Edit(1113));
    EXPECT_DOUBLE_EQ(boat->GetPosition().latitude, 47.0 + 10.0 / 60.0);
}

TEST_F(BoatFrame, TheAlarmsPageOpensItsDialogFromTheFrame)
{
    auto& alarms = ShowBoat<CAlarms>(SheetPage::Alarms);
    ASSERT_TRUE(Button(alarms, 1241)->isEnabled());
    ModalDriver driver;
    driver.Expect("185").Type(1258, "0.5").Press(1);
    Button(alarms, 1241)->click();
    EXPECT_TRUE(driver.Verify());
    EXPECT_NEAR(boat->m_arrivalRadius.load(), 0.926, 1e-6);
    // Switched off at the page, the button goes with it; no hint.
    Button(alarms, 1240)->click();
    Settle();
    EXPECT_FALSE(boat->m_alarmOn[std::size_t(ALARM_ARRIVAL)].load());
    EXPECT_FALSE(Button(alarms, 1241)->isEnabled());
    EXPECT_TRUE(Drained().empty());
}
