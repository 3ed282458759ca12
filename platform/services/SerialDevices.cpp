#include "platform/services/SerialDevices.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <string_view>
#include <system_error>
#include <utility>

namespace pf {

namespace {

// The number after a device's prefix ("ttyUSB12" gives 12); nothing for another name.
bool DeviceNumber(std::string_view name, std::string_view prefix, std::uint32_t& number)
{
    if (!name.starts_with(prefix) || name.size() == prefix.size() || name.size() > prefix.size() + 6)
        return false;
    number = 0;
    for (char c : name.substr(prefix.size())) {
        if (c < '0' || c > '9')
            return false;
        number = number * 10 + std::uint32_t(c - '0');
    }
    return true;
}

std::filesystem::path& DeviceFolder()
{
    static std::filesystem::path folder = "/dev";
    return folder;
}

} // namespace

const std::filesystem::path& SerialDeviceFolder() { return DeviceFolder(); }

void SetSerialDeviceFolder(std::filesystem::path dev) { DeviceFolder() = dev.empty() ? "/dev" : std::move(dev); }

std::vector<std::string> ListSerialDevices(const std::filesystem::path& dev)
{
    std::vector<std::string> found;
    std::error_code ec;

    std::vector<std::string> byId;
    for (const auto& entry : std::filesystem::directory_iterator(dev / "serial" / "by-id", ec))
        byId.push_back(entry.path().string());
    std::sort(byId.begin(), byId.end());
    found.insert(found.end(), byId.begin(), byId.end());

    constexpr std::array<std::string_view, 3> kPrefixes = {"ttyUSB", "ttyACM", "ttyS"};
    std::array<std::vector<std::pair<std::uint32_t, std::string>>, kPrefixes.size()> numbered;
    for (const auto& entry : std::filesystem::directory_iterator(dev, ec)) {
        const std::string name = entry.path().filename().string();
        for (std::size_t i = 0; i < kPrefixes.size(); ++i) {
            std::uint32_t n = 0;
            if (DeviceNumber(name, kPrefixes[i], n)) {
                numbered[i].emplace_back(n, entry.path().string());
                break;
            }
        }
    }
    for (auto& group : numbered) {
        std::sort(group.begin(), group.end());
        for (auto& [n, path] : group)
            found.push_back(std::move(path));
    }
    return found;
}

} // namespace pf
