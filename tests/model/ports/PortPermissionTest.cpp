// A serial device the user may not open: the port table's own box says so, names the port
// and the device, and the group to join where joining it opens the device (a port of the
// group "dialout"), else who may open it. The open is made for real by a child of this
// program that runs as the user "nobody".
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
#include <vector>

#include <grp.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

using namespace helmora::test;
namespace fs = std::filesystem;

namespace {

constexpr const char* kDeviceEnv = "HELMORA_TEST_DENIED_DEVICE";
constexpr const char* kSetpriv = "/usr/bin/setpriv";

TEST(PortPermission, ADeviceTheUserMayNotOpenSaysSoInItsBoxAndNamesWhoMay)
{
    HELMORA_REQUIRE_SOCAT();
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root: the device is given to its owner and group and the open made as nobody";
    if (!fs::exists(kSetpriv))
        GTEST_SKIP() << "no " << kSetpriv;
    const struct group* dialout = ::getgrnam("dialout");
    if (!dialout)
        GTEST_SKIP() << "no group dialout";

    struct Case {
        const char* name;
        gid_t group;
        mode_t mode;
        std::vector<std::string> mentions;
        const char* never;
    };
    const Case cases[] = {
        // As Debian makes a serial port: joining dialout opens it.
        {"root:dialout 0660", dialout->gr_gid, 0660,
         {"\"dialout\"", "adduser $USER dialout", "log out and in again"}, nullptr},
        // Only root may open it: no group to join would help.
        {"root:root 0600", 0, 0600, {"\"root\"", "0600", "rw-------"}, "adduser"},
        // The group dialout, but it may not read and write.
        {"root:dialout 0640", dialout->gr_gid, 0640, {"\"dialout\"", "0640", "rw-r-----"}, "adduser"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SocatPair gps(TestDir() / "gps", TestDir() / "gps-far");
        const std::string device = fs::canonical(gps.A()).string();
        ASSERT_EQ(::chown(device.c_str(), 0, c.group), 0) << device;
        ASSERT_EQ(::chmod(device.c_str(), c.mode), 0) << device;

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
        for (const std::string& part : {std::string("COM1"), device, std::string("permission")})
            EXPECT_NE(text.find(part), std::string::npos) << part << " in " << text;
        for (const std::string& part : c.mentions)
            EXPECT_NE(text.find(part), std::string::npos) << part << " in " << text;
        if (c.never) {
            EXPECT_EQ(text.find(c.never), std::string::npos) << c.never << " in " << text;
        }
    }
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
