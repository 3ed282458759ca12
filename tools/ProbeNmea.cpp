// helmora-probe nmea FILE: an NMEA capture through the input layer into a stand-in boat that
// prints every value it takes, in the order taken.
#include "model/NmeaHintPoster.h"
#include "model/NmeaInput.h"
#include "model/NmeaSink.h"
#include "platform/core/Text.h"

#include <array>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <span>
#include <string>

namespace {

// The boat as far as input goes: it holds each item with its state, true bearings, device
// positions and variation accepted, an empty device list, no depth alarm.
class ProbeBoat final : public INmeaSink {
public:
    bool AcceptsDevicePosition() const override { return true; }
    bool AcceptsDeviceVariation() const override { return true; }

    void SetPositionFromFix(const LatLon& p) override
    {
        std::printf("fix %s %s\n", pf::Format("%.9f", p.latitude).c_str(), pf::Format("%.9f", p.longitude).c_str());
    }

    void SetItemValue(NavItem item, double value) override
    {
        NmeaValue& v = items_[std::size_t(item)];
        v = {value, NAV_DATA_DEVICE};
        std::printf("%s %s %d\n", NavItemName(item), pf::Format("%.6f", value).c_str(), int(v.state));
    }

    NmeaBoatReference BoatReference() const override
    {
        return {true, items_[std::size_t(NavItem::Variation)].value, items_[std::size_t(NavItem::Heading)]};
    }

    NmeaDepthAlarm DepthAlarm() const override { return {}; }
    void RaiseDepthAlarm(double) override {}

    void WithDevicePrecedence(const std::function<void(std::vector<CDevicePrecedence>&)>& use) override
    {
        use(devices_);
    }

    NmeaNavSnapshot NavSnapshot() const override { return {}; }
    void* HintObject() override { return this; }

private:
    std::array<NmeaValue, kNavItemCount> items_{};
    std::vector<CDevicePrecedence> devices_;
};

} // namespace

int ProbeNmea(std::span<char*> args)
{
    if (args.size() != 1) {
        std::fprintf(stderr, "usage: helmora-probe nmea FILE\n");
        return 2;
    }
    std::ifstream in(args[0], std::ios::binary);
    if (!in) {
        std::fprintf(stderr, "cannot read %s: %s\n", args[0], std::strerror(errno));
        return 1;
    }
    ProbeBoat boat;
    // Nothing drains hints here: the poster only counts.
    CNmeaHintPoster hints([](int, void*) { return true; });
    CNmeaInput input(boat, hints);
    std::string line;
    while (std::getline(in, line)) {
        if (!line.empty() && line.front() == '#')
            continue;
        input.Feed(line, 1);
    }
    NmeaInputCounters c = input.Counters();
    std::fprintf(stderr, "lines %llu, sentences %llu, decoded %llu, values taken %llu, void fixes %llu, left by precedence %llu\n",
                 static_cast<unsigned long long>(c.lines), static_cast<unsigned long long>(c.sentences),
                 static_cast<unsigned long long>(c.decoded), static_cast<unsigned long long>(c.valuesTaken),
                 static_cast<unsigned long long>(c.voidFixes), static_cast<unsigned long long>(c.precedenceRefusals));
    for (int r = 1; r < kNmeaRejectCount; ++r)
        if (c.rejected[std::size_t(r)] > 0)
            std::fprintf(stderr, "rejected (%s) %llu\n", NmeaRejectName(NmeaReject(r)),
                         static_cast<unsigned long long>(c.rejected[std::size_t(r)]));
    return 0;
}
