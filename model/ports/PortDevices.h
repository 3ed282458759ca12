#pragma once
// What the COM numbers stand for. The settings table and the Options sheet name serial
// ports COM1 to COM32; on Linux each number is mapped to a device path (by default COMn is
// /dev/ttyS(n-1); a USB receiver is /dev/ttyUSB0 or /dev/ttyACM0, a test a pseudo-terminal)
// and given a speed and a frame (4800 baud 8N1 by default, as NMEA 0183 talks).
//
// These are settings of the program's own beside the settings table: they persist in the
// same INI file, group "SerialPorts", keys "COM<n>Device", "COM<n>Speed", "COM<n>Frame".
// Like the table's values they are texts that their reader interprets, so a value the
// user wrote by hand that cannot be used falls back to the default with a message.
#include <array>
#include <cstdint>
#include <mutex>
#include <string>
#include <string_view>

#include "platform/services/SerialPort.h"

class CAppSettings;

inline constexpr std::int32_t kPortCount = 32;
inline constexpr std::int32_t kDefaultPortBaud = 4800;
inline constexpr const char* kDefaultPortFrame = "8N1";
// What the port settings offer: the standard speeds of NMEA devices (4800 for NMEA 0183,
// 38400 for its high-speed form and AIS, 9600 and above for most USB receivers), and the
// frames that devices use (any other that the serial layer takes may be written by hand).
inline constexpr std::array<std::int32_t, 6> kOfferedPortBauds = {4800, 9600, 19200, 38400, 57600, 115200};
inline constexpr std::array<const char*, 6> kOfferedPortFrames = {"8N1", "8N2", "8E1", "8O1", "7E1", "7O1"};

// A port set of the settings table (InputCommPorts, ...: "T" or "F" for COM1 to COM32,
// shorter texts allowed): bit i stands for COM i+1 and is set where character i is "T".
std::uint32_t PortSetBits(std::string_view portSet);

// What a port is used for; a port may serve several roles at once.
enum PortRole : std::uint32_t {
    PORT_ROLE_NONE = 0,
    PORT_ROLE_INPUT = 1,       // InputCommPorts: NMEA input
    PORT_ROLE_REPEATER = 2,    // RepeaterCommPorts: copies of the input sentences
    PORT_ROLE_AUTOPILOT = 4,   // AutopilotCommPorts: the autopilot sentences
};

class CPortDeviceSettings {
public:
    static constexpr const char* kGroup = "SerialPorts";

    // "/dev/ttyS<com-1>"; empty outside 1-32.
    static std::string DefaultDevicePath(std::int32_t com);

    CPortDeviceSettings();
    CPortDeviceSettings(const CPortDeviceSettings&) = delete;
    CPortDeviceSettings& operator=(const CPortDeviceSettings&) = delete;

    void SetDefaults();

    // The texts as stored; any thread. Empty for a number outside 1-32.
    std::string DevicePath(std::int32_t com) const;
    std::string SpeedText(std::int32_t com) const;
    std::string FrameText(std::int32_t com) const;

    // The user-interface thread; no value is checked here (see Line). A number outside
    // 1-32 is ignored. Save afterwards, then NotifyPortSettingsChanged.
    void SetDevicePath(std::int32_t com, std::string path);
    void SetSpeed(std::int32_t com, std::string speed);
    void SetFrame(std::int32_t com, std::string frame);

    // The port's speed and frame. A speed that is not a supported decimal baud rate, or a
    // frame that is not data bits (5-8), parity (N, E, O) and stop bits (1, 2), gives the
    // default for that part, and *problem (when given) says what was not used.
    pf::SerialLineSettings Line(std::int32_t com, std::string* problem = nullptr) const;

    // Reads the group from the INI file: every key found replaces its value, every key
    // missing keeps its current one. A missing file leaves the values; never throws.
    bool Load(const std::string& iniPath);
    // Writes every port's three values, keeping the rest of the file.
    bool Save(const std::string& iniPath) const;

private:
    struct Entry {
        std::string device;
        std::string speed;
        std::string frame;
    };

    mutable std::mutex m_mutex;
    std::array<Entry, kPortCount> m_ports;
};

// The program's COM map, read by InitPortTable from the settings file.
extern CPortDeviceSettings g_portDevices;
