#pragma once
// The serial devices of this machine, as a user picks one for a COM number: the stable names
// of USB receivers first (/dev/serial/by-id, which stay the same whichever socket they are
// plugged into), then the USB and ACM devices by number, then the built-in ports.
#include <filesystem>
#include <string>
#include <vector>

namespace pf {

// The paths found under `dev` (the device folder, /dev on a running machine): every entry
// of serial/by-id, then ttyUSB<n>, ttyACM<n> and ttyS<n>, each group in the order of its
// numbers (ttyUSB2 before ttyUSB10). A folder that cannot be read gives nothing of it.
std::vector<std::string> ListSerialDevices(const std::filesystem::path& dev = "/dev");

// The device folder the program offers its devices from: /dev, or the folder a test set
// (an empty path restores /dev). GUI thread.
const std::filesystem::path& SerialDeviceFolder();
void SetSerialDeviceFolder(std::filesystem::path dev);

} // namespace pf
