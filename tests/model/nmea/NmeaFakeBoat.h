#pragma once
// A boat for the NMEA tests: records what the input layer stores, holds the reference data
// conversions read, and a device list; hints go to a recorder instead of the queue.
#include "model/nmea/NmeaHintPoster.h"
#include "model/nmea/NmeaInput.h"
#include "model/nmea/NmeaSink.h"

#include <array>
#include <cstdint>
#include <string>
#include <set>
#include <vector>

namespace nmea_test {

struct Taken {
    bool fix = false;
    NavItem item = NavItem::Depth;
    double value = 0;        // the item's value
    LatLon position;         // the fix
};

class FakeBoat final : public INmeaSink {
public:
    bool acceptPosition = true;
    bool acceptVariation = true;
    bool trueBearings = true;
    NmeaDepthAlarm depthAlarm;
    std::vector<double> depthAlarms;        // depths RaiseDepthAlarm was called with
    std::vector<CDevicePrecedence> devices;
    std::vector<Taken> taken;
    std::array<NmeaValue, kNavItemCount> items{};
    LatLon position;
    int fixCount = 0;

    bool AcceptsDevicePosition() const override { return acceptPosition; }
    bool AcceptsDeviceVariation() const override { return acceptVariation; }
    void SetPositionFromFix(const LatLon& p) override
    {
        position = p;
        ++fixCount;
        taken.push_back({true, NavItem::Depth, 0, p});
    }
    void SetItemValue(NavItem item, double value) override
    {
        items[std::size_t(item)] = {value, NAV_DATA_DEVICE};
        taken.push_back({false, item, value, {}});
    }
    NmeaBoatReference BoatReference() const override
    {
        return {trueBearings, items[std::size_t(NavItem::Variation)].value, items[std::size_t(NavItem::Heading)]};
    }
    NmeaDepthAlarm DepthAlarm() const override { return depthAlarm; }
    void RaiseDepthAlarm(double depthM) override { depthAlarms.push_back(depthM); }
    void WithDevicePrecedence(const std::function<void(std::vector<CDevicePrecedence>&)>& use) override
    {
        use(devices);
    }
    NmeaNavSnapshot NavSnapshot() const override { return {}; }
    void* HintObject() override { return this; }

    NmeaValue& Item(NavItem item) { return items[std::size_t(item)]; }
};

// Hints recorded in order, and a queue that the test drains by hand.
struct HintLog {
    std::vector<std::pair<int, void*>> posted;
    std::set<std::pair<int, void*>> queued;  // what waits in the queue

    CNmeaHintPoster::PostFunction Hooks()
    {
        return [this](int hint, void* object) {
            if (!queued.insert({hint, object}).second)
                return false;
            posted.emplace_back(hint, object);
            return true;
        };
    }
    int Count(int hint) const
    {
        int n = 0;
        for (const auto& p : posted)
            n += p.first == hint;
        return n;
    }
};

// The layer over a fake boat, with a clock the test moves (calendar seconds).
struct Rig {
    FakeBoat boat;
    HintLog hints;
    CNmeaHintPoster poster{hints.Hooks()};
    std::int64_t now = 1'700'000'000;
    CNmeaInput input{boat, poster, [this] { return now; }};

    NmeaFeedResult Feed(const std::string& line, std::int32_t port = 1) { return input.Feed(line, port); }
};

// "$" + body + "*hh" with the right checksum.
inline std::string WithChecksum(const std::string& body)
{
    unsigned sum = 0;
    for (char c : body)
        sum ^= static_cast<unsigned char>(c);
    static const char* hex = "0123456789ABCDEF";
    return "$" + body + "*" + hex[sum >> 4] + hex[sum & 15];
}

} // namespace nmea_test
