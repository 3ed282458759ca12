// The boat on its serial ports, over socat pseudo-terminals: a GPS on COM1 moves the boat
// (and counts as a fix), the boat's autopilot sentences reach COM2, and the ports are
// closed with the boat.
#include <string>

#include <gtest/gtest.h>

#include "model/core/AppSettings.h"
#include "model/nmea/NmeaInput.h"
#include "model/nmea/NmeaTables.h"
#include "model/ports/PortDevices.h"
#include "model/ports/PortTable.h"
#include "tests/model/ports/PortTestSupport.h"
#include "tests/model/vessel/VesselTestSupport.h"
#include "tests/platform/SerialPortSocat.h"
#include "tests/support/ScriptedMessageBoxes.h"
#include "tests/support/TestEnv.h"

namespace {

using namespace helmora::test;
using vesseltest::VesselFixture;

class VesselPorts : public VesselFixture {
protected:
    void TearDown() override
    {
        VesselFixture::TearDown();
        g_portDevices.SetDefaults();
    }
};

TEST_F(VesselPorts, AGpsMovesTheBoatAndTheAutopilotHearsIt)
{
    HELMORA_REQUIRE_SOCAT();
    ScriptedMessageBoxes boxes;
    SocatPair gps(TestDir() / "gps", TestDir() / "gps-far");
    SocatPair pilot(TestDir() / "pilot", TestDir() / "pilot-far");
    {
        CPortDeviceSettings devices;
        devices.SetDevicePath(1, gps.A().string());
        devices.SetDevicePath(2, pilot.A().string());
        ASSERT_TRUE(devices.Save(g_pSettings->IniPath()));
    }
    g_pSettings->SetValue(AppSetting::InputCommPorts, "T");
    g_pSettings->SetValue(AppSetting::AutopilotCommPorts, "FT");
    g_pSettings->SetValue(AppSetting::AutopilotTalkerID, "GP");
    // As a boat made with that setting has them.
    boat->m_autopilot = true;
    boat->m_autopilotGate.Open();
    boat->m_autopilotSentences = 1u << AP_GLL;
    boat->m_autopilotInterval = 200;

    boat->StartPorts();
    ASSERT_TRUE(boat->PortsStarted());
    ASSERT_NE(boat->NmeaInput(), nullptr);
    ASSERT_TRUE(WaitFor([] { return WorkerOpen(g_portTable, 1) && WorkerOpen(g_portTable, 2); }));
    PtyEnd gpsFar(gps.B()), pilotFar(pilot.B());

    ASSERT_TRUE(gpsFar.WriteAll("$GPRMC,123519,A,4807.038,N,01131.000,E,022.4,084.4,230394,003.1,W*6A\r\n"));
    ASSERT_TRUE(WaitFor([&] { return boat->FixCount() == 1; }));
    EXPECT_NEAR(boat->GetPosition().latitude, 48.1173, 1e-9);
    EXPECT_NEAR(boat->GetPosition().longitude, -11.516666666667, 1e-9);
    EXPECT_EQ(boat->ItemState(NavItem::Sog), NAV_DATA_DEVICE);
    EXPECT_NEAR(boat->ItemValue(NavItem::Sog), 22.4 * 1.852, 1e-9);

    // The autopilot port hears the boat's position in the sentence it asked for.
    const std::string heard = pilotFar.ReadUntilQuiet(500, 10000);
    EXPECT_NE(heard.find("$GPGLL,4807.0380,N,01131.0000,E,"), std::string::npos) << heard;

    // The boat's end closes its ports.
    boat->StopPorts();
    EXPECT_FALSE(g_portTable.Started());
    EXPECT_EQ(g_portTable.Worker(1), nullptr);
    EXPECT_EQ(boxes.Count(), 0u);
}

TEST_F(VesselPorts, PortsAreClosedWhenTheBoatGoes)
{
    g_pSettings->SetValue(AppSetting::InputCommPorts, std::string(32, 'F'));
    boat->StartPorts();
    EXPECT_TRUE(g_portTable.Started());
    delete boat;
    boat = nullptr;
    EXPECT_FALSE(g_portTable.Started());
}

} // namespace
