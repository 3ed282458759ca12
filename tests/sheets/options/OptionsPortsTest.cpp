// Ports: Configure: the three port lists and the log boxes, the modified state, the
// autopilot switch, the device of a COM number, and Apply reconfiguring the running ports
// (socat pseudo-terminals).
#include "model/nmea/NmeaInput.h"
#include "model/ports/PortTable.h"
#include "sheets/options/OptionsDevices.h"
#include "tests/model/ports/PortTestSupport.h"
#include "tests/platform/SerialPortSocat.h"
#include "tests/sheets/options/OptionsTestSupport.h"
#include "platform/services/SerialDevices.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QFontMetrics>
#include <QScreen>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;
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

TEST_F(OptionsPorts, TheDeviceDropDownShowsTheLongStableNamesWhole)
{
    // A device folder with receivers by their stable names, as long as real ones run.
    const fs::path dev = TestDir() / "dev";
    fs::create_directories(dev / "serial" / "by-id");
    for (const char* name : {"ttyUSB0", "ttyUSB1", "ttyACM0", "ttyS0"})
        std::ofstream(dev / name) << "";
    const std::vector<std::string> ids = {
        "usb-u-blox_AG_-_www.u-blox.com_u-blox_7_-_GPS_GNSS_Receiver-if00",
        "usb-Prolific_Technology_Inc._USB-Serial_Controller_D-if00-port0",
        "usb-FTDI_FT232R_USB_UART_A50285BI-if00-port0",
    };
    fs::create_symlink("../../ttyACM0", dev / "serial" / "by-id" / ids[0]);
    fs::create_symlink("../../ttyUSB0", dev / "serial" / "by-id" / ids[1]);
    fs::create_symlink("../../ttyUSB1", dev / "serial" / "by-id" / ids[2]);
    pf::SetSerialDeviceFolder(dev);
    struct Restore {
        ~Restore() { pf::SetSerialDeviceFolder({}); }
    } restore;

    RunSheet([&](CPSOptions& sheet) {
        QComboBox* combo = sheet.devicesPage->DeviceCombo();
        ASSERT_NE(combo, nullptr);
        for (const std::string& id : ids)
            ASSERT_GE(combo->findText(QString::fromStdString((dev / "serial" / "by-id" / id).string())), 0) << id;
        combo->showPopup();
        QAbstractItemView* view = combo->view();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(view->window()));
        const QFontMetrics metrics(view->font());
        for (int i = 0; i < combo->count(); ++i) {
            const QString text = combo->itemText(i);
            SCOPED_TRACE(text.toStdString());
            EXPECT_GE(view->viewport()->width(), metrics.horizontalAdvance(text) + 2 * metrics.averageCharWidth())
                << "the list is wide enough for the whole name and its margins";
            EXPECT_EQ(combo->itemData(i, Qt::ToolTipRole).toString(), text);
        }
        EXPECT_LE(view->window()->width(), combo->screen()->availableGeometry().width());
        combo->hidePopup();
    });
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

// A GPS that talks 38400 baud 7E1 on a pseudo-terminal: the device chosen from the list,
// the speed and the frame chosen beside it, OK: the [SerialPorts] keys hold them and the
// port is open on that device with that speed and frame, as stty reads it.
TEST_F(OptionsPorts, ADeviceASpeedAndAFrameChosenOnThePageOpenThePortSo)
{
    HELMORA_REQUIRE_SOCAT();
    if (::access("/usr/bin/stty", X_OK) != 0)
        GTEST_SKIP() << "no stty";
    SocatPair gps(TestDir() / "gps", TestDir() / "gps-far");
    // Offered as a device present would be: the page lists what the machine has, and a
    // pseudo-terminal is one of them once it is a COM number's device.
    g_portDevices.SetDevicePath(2, gps.A().string());
    ASSERT_TRUE(g_portDevices.Save(g_pSettings->IniPath()));
    g_pSettings->SetValue(AppSetting::InputCommPorts, std::string(32, 'F'));
    boat->StartPorts();

    RunSheet([&](CPSOptions& sheet) {
        CPPOptionsDevices& page = *sheet.devicesPage;
        CCheckedListBox* input = page.List(CPPOptionsDevices::kIdInput);
        ToggleItem(*input, 0);  // COM1: input, its device shown
        ASSERT_EQ(page.DeviceCom(), 1);
        QComboBox* device = page.DeviceCombo();
        QComboBox* speed = page.SpeedCombo();
        QComboBox* frame = page.FrameCombo();
        ASSERT_TRUE(device && speed && frame);
        EXPECT_EQ(speed->currentText(), QStringLiteral("4800"));
        EXPECT_EQ(frame->currentText(), QStringLiteral("8N1"));
        QStringList speeds, frames;
        for (int i = 0; i < speed->count(); ++i)
            speeds << speed->itemText(i);
        for (int i = 0; i < frame->count(); ++i)
            frames << frame->itemText(i);
        EXPECT_EQ(speeds, (QStringList{"4800", "9600", "19200", "38400", "57600", "115200"}));
        EXPECT_EQ(frames, (QStringList{"8N1", "8N2", "8E1", "8O1", "7E1", "7O1"}));

        // COM2's device (the pseudo-terminal) is among COM1's choices: pick it from the
        // list, then the speed and the frame, as a user does with the keyboard.
        const int at = device->findText(QString::fromStdString(gps.A().string()));
        ASSERT_GE(at, 0) << "the device of another COM number is offered";
        device->setFocus();
        device->setCurrentIndex(at);
        emit device->activated(at);
        EXPECT_EQ(page.DevicePaths()[0], gps.A().string());
        speed->setFocus();
        QTest::keyClick(speed, Qt::Key_End);   // 115200
        QTest::keyClick(speed, Qt::Key_Up);
        QTest::keyClick(speed, Qt::Key_Up);    // 38400
        EXPECT_EQ(speed->currentText(), QStringLiteral("38400"));
        EXPECT_EQ(page.Speeds()[0], "38400");
        frame->setFocus();
        QTest::keyClick(frame, Qt::Key_End);   // 7O1
        QTest::keyClick(frame, Qt::Key_Up);    // 7E1
        EXPECT_EQ(page.Frames()[0], "7E1");
        EXPECT_TRUE(page.IsModified());

        // Another number shows its own, and coming back shows the choice.
        input->setCurrentRow(4);
        EXPECT_EQ(speed->currentText(), QStringLiteral("4800"));
        input->setCurrentRow(0);
        EXPECT_EQ(speed->currentText(), QStringLiteral("38400"));
        EXPECT_EQ(frame->currentText(), QStringLiteral("7E1"));
    });
    EXPECT_EQ(boxes.Count(), 0u);
    CPortDeviceSettings reread;
    ASSERT_TRUE(reread.Load(g_pSettings->IniPath()));
    EXPECT_EQ(reread.DevicePath(1), gps.A().string());
    EXPECT_EQ(reread.SpeedText(1), "38400");
    EXPECT_EQ(reread.FrameText(1), "7E1");
    EXPECT_EQ(reread.SpeedText(2), "4800") << "COM2 as it was";
    {
        std::ifstream ini(g_pSettings->IniPath());
        std::stringstream text;
        text << ini.rdbuf();
        EXPECT_NE(text.str().find("COM1Speed=38400"), std::string::npos) << text.str();
        EXPECT_NE(text.str().find("COM1Frame=7E1"), std::string::npos) << text.str();
    }

    // The port as the system has it set: its speed as stty reads it (a pseudo-terminal
    // keeps the speed it is given but always eight data bits without parity, so the frame
    // is the one the port was opened with).
    ASSERT_TRUE(WaitFor([] { return WorkerOpen(g_portTable, 1); }));
    const ProcessResult stty = RunProcess({"/usr/bin/stty", "-a", "-F", gps.A().string()});
    ASSERT_EQ(stty.exitCode, 0) << stty.err;
    EXPECT_NE(stty.out.find("speed 38400 baud"), std::string::npos) << stty.out;
    const pf::SerialLineSettings opened = g_portTable.Worker(1)->Config().line;
    EXPECT_EQ(opened, (pf::SerialLineSettings{38400, 7, 'E', 1}));
    EXPECT_EQ(g_portTable.Worker(1)->Config().devicePath, gps.A().string());
    // And it reads what the GPS sends at that speed.
    PtyEnd far(gps.B());
    ASSERT_TRUE(far.WriteAll("$GPRMC,123519,A,4807.038,N,01131.000,E,022.4,084.4,230394,003.1,W*6A\r\n"));
    EXPECT_TRUE(WaitFor([&] { return boat->FixCount() > 0; }));
}
