// A serial device the user may not open (a port of the group "dialout", the user not in it):
// the port table's own box says so, names the port, the device and the group to join. The
// open is made for real by a child of this program that runs as the user "nobody".
#include "model/ports/PortTable.h"
#include "tests/model/ports/PortTestSupport.h"
#include "tests/model/support/SelfRun.h"
#include "tests/platform/SerialPortSocat.h"
#include "tests/support/ScriptedMessageBoxes.h"
#include "tests/support/Subprocess.h"
#include "tests/support/TestEnv.h"

#include <cstdlib>
#include <filesystem>
#include <string>

#include <grp.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

using namespace helmora::test;
namespace fs = std::filesystem;

namespace {

constexpr const char* kDeviceEnv = "HELMORA_TEST_DENIED_DEVICE";
constexpr const char* kSetpriv = "/usr/bin/setpriv";

TEST(PortPermission, ADeviceTheUserMayNotOpenSaysSoInItsBoxAndNamesTheDevice)
{
    HELMORA_REQUIRE_SOCAT();
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root: the device is given to the group dialout and the open made as nobody";
    if (!fs::exists(kSetpriv))
        GTEST_SKIP() << "no " << kSetpriv;
    const struct group* dialout = ::getgrnam("dialout");
    if (!dialout)
        GTEST_SKIP() << "no group dialout";

    // A pseudo-terminal as Debian makes a serial port: root:dialout, mode 0660.
    SocatPair gps(TestDir() / "gps", TestDir() / "gps-far");
    const std::string device = fs::canonical(gps.A()).string();
    ASSERT_EQ(::chown(device.c_str(), 0, dialout->gr_gid), 0) << device;
    ASSERT_EQ(::chmod(device.c_str(), 0660), 0) << device;

    const std::string self = fs::read_symlink("/proc/self/exe").string();
    ProcessOptions options;
    // The leak checker stops the world with ptrace, which an unprivileged child may be refused.
    options.env = {{kDeviceEnv, device}, {"ASAN_OPTIONS", "detect_leaks=0"}};
    const ProcessResult r = RunProcess({kSetpriv, "--reuid=65534", "--regid=65534", "--clear-groups", self,
                                        "--gtest_filter=PortPermissionChild.OpensTheDevice"},
                                       options);
    ASSERT_TRUE(ChildPassed(r, "PortPermissionChild.OpensTheDevice"));
    const std::size_t at = r.out.find("BOX Serial Port: ");
    ASSERT_NE(at, std::string::npos) << r.out;
    const std::string text = r.out.substr(at, r.out.find("\nEND BOX", at) - at);
    for (const std::string& part : {std::string("COM1"), device, std::string("permission"),
                                    std::string("\"dialout\""), std::string("adduser $USER dialout")})
        EXPECT_NE(text.find(part), std::string::npos) << part << " in " << text;
}

// The child: COM1 on the device as the program opens it, the box it shows printed.
TEST(PortPermissionChild, OpensTheDevice)
{
    const char* device = std::getenv(kDeviceEnv);
    if (!device)
        GTEST_SKIP() << "run by PortPermission";
    ASSERT_NE(::geteuid(), 0u);
    ScriptedMessageBoxes boxes;
    RecordingLineSink sink;
    CPortTable table;
    PortTableServices services;
    services.input = &sink;
    table.Start(std::move(services));
    table.Apply(ConfigWith({{1, PORT_ROLE_INPUT, device}}));
    ASSERT_TRUE(boxes.WaitForBoxes(1, std::chrono::seconds(20)));
    table.Close();
    const RecordedMessageBox box = boxes.Boxes().front();
    EXPECT_EQ(box.type, MB_OK | MB_ICONEXCLAMATION);
    std::printf("BOX %s: %s\nEND BOX\n", box.caption.c_str(), box.text.c_str());
}

} // namespace
