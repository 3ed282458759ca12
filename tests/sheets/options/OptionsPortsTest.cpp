// Ports: Configure: the three port lists and the log boxes, the modified state, the
// autopilot switch, the device of a COM number, and Apply reconfiguring the running ports
// (socat pseudo-terminals).
#include "model/nmea/NmeaInput.h"
#include "model/ports/PortTable.h"
#include "sheets/options/OptionsDevices.h"
#include "tests/model/ports/PortTestSupport.h"
#include "tests/platform/SerialPortSocat.h"
#include "tests/sheets/options/OptionsTestSupport.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <fstream>
#include <sstream>

using namespace helmora::test;

namespace {

// A release on the check square of item `index`.
void ToggleItem(CCheckedListBox& list, int index)
{
    list.scrollToItem(list.item(index));
    // The squares are placed when drawn.
    EXPECT_TRUE(QTest::qWaitForWindowExposed(list.window()));
    list.viewport()->repaint();
    QApplication::processEvents();
    const pf::Rect box = list.BoxRect(index);
    const QPoint at((box.left + box.right) / 2, (box.top + box.bottom) / 2);
    ASSERT_FALSE(box.IsRectEmpty()) << index;
    QTest::mousePress(list.viewport(), Qt::LeftButton, {}, at);
    QTest::mouseRelease(list.viewport(), Qt::LeftButton, {}, at);
}

void Apply(CPSOptions& sheet)
{
    sheet.Button(pf::PropertySheet::kIdApply)->click();
}

} // namespace

class OptionsPorts : public OptionsFixture {
protected:
    void TearDown() override
    {
        if (boat)
            boat->StopPorts();
        OptionsFixture::TearDown();
    }
};

TEST_F(OptionsPorts, ListsShowTheSettingsAndModifiedFollowsTheChecks)
{
    g_pSettings->SetValue(AppSetting::InputCommPorts, "FT" + std::string(30, 'F'));
    g_pSettings->SetValue(AppSetting::RepeaterCommPorts, std::string(32, 'F'));
    g_pSettings->SetValue(AppSetting::AutopilotCommPorts, std::string(31, 'F') + "T");
    g_pSettings->SetValue(AppSetting::LogAllNMEAOutput, "T");
    RunSheet([&](CPSOptions& sheet) {
        CPPOptionsDevices& page = *sheet.devicesPage;
        CCheckedListBox* input = page.List(CPPOptionsDevices::kIdInput);
        ASSERT_NE(input, nullptr);
        ASSERT_EQ(input->count(), 32);
        EXPECT_EQ(input->Texts()[0], "COM1");
        EXPECT_EQ(input->Texts()[31], "COM32");
        EXPECT_EQ(input->GetCheck(1), 1);
        EXPECT_EQ(input->GetCheck(0), 0);
        EXPECT_EQ(page.List(CPPOptionsDevices::kIdAutopilot)->GetCheck(31), 1);
        EXPECT_FALSE(page.IsChecked(CPPOptionsDevices::kIdLogInput));
        EXPECT_TRUE(page.IsChecked(CPPOptionsDevices::kIdLogOutput));
        EXPECT_FALSE(page.IsModified());
        ToggleItem(*input, 2);
        EXPECT_EQ(input->GetCheck(2), 1);
        EXPECT_TRUE(page.IsModified());
        ToggleItem(*input, 2);
        EXPECT_FALSE(page.IsModified());
        Click(page, CPPOptionsDevices::kIdLogInput);
        EXPECT_TRUE(page.IsModified());
        ToggleItem(*input, 4);
        Apply(sheet);
        // Applied: the lists refilled from the settings, the page unmodified.
        EXPECT_FALSE(page.IsModified());
        EXPECT_EQ(page.List(CPPOptionsDevices::kIdInput)->GetCheck(4), 1);
    });
    EXPECT_EQ(g_pSettings->Value(AppSetting::InputCommPorts), "FTFFT" + std::string(27, 'F'));
    EXPECT_EQ(g_pSettings->Value(AppSetting::LogAllNMEAInput), "T");
    EXPECT_EQ(g_pSettings->Value(AppSetting::LogAllNMEAOutput), "T");
}

TEST_F(OptionsPorts, AShortSettingMarksThePageOnAnyReleaseAndApplyMakesIt32)
{
    g_pSettings->SetValue(AppSetting::RepeaterCommPorts, "TF");
    RunSheet([&](CPSOptions& sheet) {
        CPPOptionsDevices& page = *sheet.devicesPage;
        CCheckedListBox* input = page.List(CPPOptionsDevices::kIdInput);
        ToggleItem(*input, 0);
        ToggleItem(*input, 0);  // the checks as before, the setting still short
        EXPECT_TRUE(page.IsModified());
        Apply(sheet);
        EXPECT_FALSE(page.IsModified());
        ToggleItem(*input, 0);
        ToggleItem(*input, 0);
        EXPECT_FALSE(page.IsModified());
    }, 1);
    EXPECT_EQ(g_pSettings->Value(AppSetting::RepeaterCommPorts), "T" + std::string(31, 'F'));
}

TEST_F(OptionsPorts, AnAutopilotPortOpensTheGateOnceAndNoneShutsIt)
{
    boat->m_autopilot = false;
    boat->m_autopilotGate.Shut();
    boat->m_autopilotLastSend = 777;
    RunSheet([&](CPSOptions& sheet) {
        CPPOptionsDevices& page = *sheet.devicesPage;
        CCheckedListBox* autopilot = page.List(CPPOptionsDevices::kIdAutopilot);
        ToggleItem(*autopilot, 5);
        Apply(sheet);
        EXPECT_TRUE(boat->m_autopilot.load());
        EXPECT_TRUE(boat->m_autopilotGate.IsOpen());
        EXPECT_EQ(boat->m_autopilotLastSend.load(), 0u);
        // Applied again with the same choice: no second opening (the tick stays).
        boat->m_autopilotLastSend = 555;
        Apply(sheet);
        EXPECT_EQ(boat->m_autopilotLastSend.load(), 555u);
        EXPECT_TRUE(boat->m_autopilotGate.IsOpen());
        ToggleItem(*autopilot, 5);
        Apply(sheet);
        EXPECT_FALSE(boat->m_autopilot.load());
        EXPECT_FALSE(boat->m_autopilotGate.IsOpen());
        // Shut again with none chosen: nothing more changes.
        boat->m_autopilotGate.Open();
        Apply(sheet);
        EXPECT_TRUE(boat->m_autopilotGate.IsOpen());
    });
}

TEST_F(OptionsPorts, TheDeviceComboFollowsTheLastClickedNumberAndRefusesAPathThatIsNoDevice)
{
    RunSheet([&](CPSOptions& sheet) {
        CPPOptionsDevices& page = *sheet.devicesPage;
        QComboBox* combo = page.DeviceCombo();
        ASSERT_NE(combo, nullptr);
        EXPECT_EQ(page.GetItemText(CPPOptionsDevices::kIdDeviceLabel), "&Device for COM1:");
        EXPECT_EQ(combo->currentText(), QStringLiteral("/dev/ttyS0"));
        CCheckedListBox* repeater = page.List(CPPOptionsDevices::kIdRepeater);
        QTest::mouseClick(repeater->viewport(), Qt::LeftButton, {}, repeater->visualItemRect(repeater->item(6)).center());
        EXPECT_EQ(page.DeviceCom(), 7);
        EXPECT_EQ(page.GetItemText(CPPOptionsDevices::kIdDeviceLabel), "&Device for COM7:");
        EXPECT_EQ(combo->currentText(), QStringLiteral("/dev/ttyS6"));

        // A regular file is not a device: refused, named, and the old path shown again.
        const std::string file = (TestDir() / "not-a-port").string();
        std::ofstream(file) << "x";
        combo->setEditText(QString::fromStdString(file));
        EXPECT_FALSE(page.TakeDeviceText());
        ASSERT_EQ(boxes.Count(), 1u);
        EXPECT_NE(boxes.Last().text.find(file), std::string::npos) << boxes.Last().text;
        EXPECT_EQ(combo->currentText(), QStringLiteral("/dev/ttyS6"));
        EXPECT_EQ(page.DevicePaths()[6], "/dev/ttyS6");

        // A character device is taken and marks the page.
        combo->setEditText(QStringLiteral("/dev/null"));
        EXPECT_TRUE(page.TakeDeviceText());
        EXPECT_TRUE(page.IsModified());
        EXPECT_EQ(page.DevicePaths()[6], "/dev/null");
    });
    // OK wrote the map into the settings file.
    EXPECT_EQ(g_portDevices.DevicePath(7), "/dev/null");
    CPortDeviceSettings reread;
    ASSERT_TRUE(reread.Load(g_pSettings->IniPath()));
    EXPECT_EQ(reread.DevicePath(7), "/dev/null");
    EXPECT_EQ(reread.DevicePath(1), "/dev/ttyS0");
}

TEST_F(OptionsPorts, ApplyReconfiguresTheRunningPortsOnAPseudoTerminal)
{
    HELMORA_REQUIRE_SOCAT();
    HELMORA_REQUIRE_FIXTURES(fixtures);
    std::ifstream capture(fixtures / "nmea" / "humminbird-M37.log", std::ios::binary);
    ASSERT_TRUE(capture);
    std::stringstream lines;
    lines << capture.rdbuf();

    SocatPair gps(TestDir() / "com3", TestDir() / "com3-far");
    g_portDevices.SetDevicePath(3, gps.A().string());
    ASSERT_TRUE(g_portDevices.Save(g_pSettings->IniPath()));
    g_pSettings->SetValue(AppSetting::InputCommPorts, std::string(32, 'F'));
    boat->StartPorts();
    ASSERT_TRUE(g_portTable.Started());
    EXPECT_EQ(g_portTable.Worker(3), nullptr);

    RunSheet([&](CPSOptions& sheet) {
        CPPOptionsDevices& page = *sheet.devicesPage;
        ToggleItem(*page.List(CPPOptionsDevices::kIdInput), 2);
        Apply(sheet);
        ASSERT_TRUE(WaitFor([] { return WorkerOpen(g_portTable, 3); }));
        PtyEnd far(gps.B());
        ASSERT_TRUE(far.WriteAll(lines.str()));
        EXPECT_TRUE(WaitFor([&] { return boat->FixCount() > 0; }, 20000));
        EXPECT_NEAR(boat->GetPosition().latitude, 44.43, 0.02);
        EXPECT_NEAR(boat->GetPosition().longitude, 71.67, 0.03);  // west positive

        // Unchecked and applied: the port is closed and further lines change nothing.
        ToggleItem(*page.List(CPPOptionsDevices::kIdInput), 2);
        Apply(sheet);
        EXPECT_EQ(g_portTable.Worker(3), nullptr);
        boat->TakeFixCount();
        far.WriteAll("$GPRMC,123519,A,4807.038,N,01131.000,E,022.4,084.4,230394,003.1,W*6A\r\n");
        PumpEvents(300);
        EXPECT_EQ(boat->FixCount(), 0u);
        EXPECT_GT(boat->GetPosition().longitude, 70.0);
    });
    EXPECT_EQ(g_pSettings->Value(AppSetting::InputCommPorts), std::string(32, 'F'));
}

TEST_F(OptionsPorts, ANewDeviceForARunningPortRestartsThatPortAloneOnTheNewDevice)
{
    HELMORA_REQUIRE_SOCAT();
    SocatPair first(TestDir() / "first", TestDir() / "first-far");
    SocatPair second(TestDir() / "second", TestDir() / "second-far");
    SocatPair other(TestDir() / "other", TestDir() / "other-far");
    g_portDevices.SetDevicePath(3, first.A().string());
    g_portDevices.SetDevicePath(4, other.A().string());
    ASSERT_TRUE(g_portDevices.Save(g_pSettings->IniPath()));
    g_pSettings->SetValue(AppSetting::InputCommPorts, "FFTT");
    boat->StartPorts();
    ASSERT_TRUE(WaitFor([] { return WorkerOpen(g_portTable, 3) && WorkerOpen(g_portTable, 4); }));
    const SerialPortWorker* com4 = g_portTable.Worker(4);

    RunSheet([&](CPSOptions& sheet) {
        CPPOptionsDevices& page = *sheet.devicesPage;
        page.List(CPPOptionsDevices::kIdInput)->setCurrentRow(2);
        ASSERT_EQ(page.DeviceCom(), 3);
        EXPECT_EQ(page.DeviceCombo()->currentText().toStdString(), first.A().string());
        // Typed: Apply is enabled at once and takes the path first.
        QLineEdit* edit = page.DeviceCombo()->lineEdit();
        edit->selectAll();
        QTest::keyClicks(edit, QString::fromStdString(second.A().string()));
        ASSERT_TRUE(sheet.Button(pf::PropertySheet::kIdApply)->isEnabled());
        sheet.Button(pf::PropertySheet::kIdApply)->click();
        EXPECT_EQ(g_portDevices.DevicePath(3), second.A().string());
        ASSERT_TRUE(WaitFor([&] {
            const SerialPortWorker* w = g_portTable.Worker(3);
            return w && w->Config().devicePath == second.A().string() && WorkerOpen(g_portTable, 3);
        }));
        EXPECT_EQ(g_portTable.Worker(4), com4);  // the other port kept running
        PtyEnd far(second.B());
        ASSERT_TRUE(far.WriteAll("$GPRMC,123519,A,4807.038,N,01131.000,E,022.4,084.4,230394,003.1,W*6A\r\n"));
        EXPECT_TRUE(WaitFor([&] { return boat->FixCount() > 0; }));
    });
    EXPECT_EQ(boxes.Count(), 0u);
    CPortDeviceSettings reread;
    ASSERT_TRUE(reread.Load(g_pSettings->IniPath()));
    EXPECT_EQ(reread.DevicePath(3), second.A().string());
}
