// The serial devices a user is offered, listed from a device folder made for the test: the
// stable names of USB receivers first, then USB, ACM and built-in ports by their numbers.
#include "platform/services/SerialDevices.h"
#include "tests/support/TestEnv.h"

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace fs = std::filesystem;

namespace {

TEST(SerialDevices, StableNamesFirstThenEachKindByItsNumbers)
{
    const fs::path dev = helmora::test::TestDir() / "dev";
    fs::create_directories(dev / "serial" / "by-id");
    for (const char* name : {"ttyS10", "ttyS2", "ttyS0", "ttyUSB10", "ttyUSB2", "ttyACM0", "tty", "tty1", "ttyUSBx",
                             "ttyS", "null", "ttyprintk", "ttyAMA0"})
        std::ofstream(dev / name) << "";
    fs::create_symlink("../../ttyUSB2", dev / "serial" / "by-id" / "usb-u-blox_GNSS_receiver-if00");
    fs::create_symlink("../../ttyACM0", dev / "serial" / "by-id" / "usb-Garmin_GPS_18x-if00");

    const std::vector<std::string> expected = {
        (dev / "serial/by-id/usb-Garmin_GPS_18x-if00").string(),
        (dev / "serial/by-id/usb-u-blox_GNSS_receiver-if00").string(),
        (dev / "ttyUSB2").string(),
        (dev / "ttyUSB10").string(),
        (dev / "ttyACM0").string(),
        (dev / "ttyS0").string(),
        (dev / "ttyS2").string(),
        (dev / "ttyS10").string(),
    };
    EXPECT_EQ(pf::ListSerialDevices(dev), expected);
}

TEST(SerialDevices, AFolderWithoutSerialDevicesGivesNothing)
{
    const fs::path dev = helmora::test::TestDir() / "empty";
    fs::create_directories(dev);
    EXPECT_TRUE(pf::ListSerialDevices(dev).empty());
    EXPECT_TRUE(pf::ListSerialDevices(dev / "missing").empty());
}

} // namespace
