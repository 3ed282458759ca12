// helmora-probe nmea FILE: an NMEA capture through the input layer into the program's boat,
// printing every value the layer hands the boat, in the order taken, with the state the
// boat then holds for it.
#include "model/vessel/NavBoat.h"
#include "model/objects/NavObjectManager.h"
#include "model/nmea/NmeaHintPoster.h"
#include "model/nmea/NmeaInput.h"
#include "model/nmea/NmeaSink.h"
#include "model/core/UpdateHints.h"
#include "platform/core/Text.h"

#include <array>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <span>
#include <string>

namespace {

// The boat's own input sink, with each value printed as it is taken.
class ProbeSink final : public INmeaSink {
public:
    explicit ProbeSink(CNavVesselBase& boat) : m_boat(boat), m_sink(boat.NmeaSink()) {}

    bool AcceptsDevicePosition() const override { return m_sink.AcceptsDevicePosition(); }
    bool AcceptsDeviceVariation() const override { return m_sink.AcceptsDeviceVariation(); }

    void SetPositionFromFix(const LatLon& p) override
    {
        m_sink.SetPositionFromFix(p);
        std::printf("fix %s %s\n", pf::Format("%.9f", p.latitude).c_str(), pf::Format("%.9f", p.longitude).c_str());
    }

    void SetItemValue(NavItem item, double value) override
    {
        m_sink.SetItemValue(item, value);
        std::printf("%s %s %d\n", NavItemName(item), pf::Format("%.6f", value).c_str(), int(m_boat.ItemState(item)));
    }

    NmeaBoatReference BoatReference() const override { return m_sink.BoatReference(); }
    NmeaDepthAlarm DepthAlarm() const override { return m_sink.DepthAlarm(); }
    void RaiseDepthAlarm(double depthM) override { m_sink.RaiseDepthAlarm(depthM); }
    void WithDevicePrecedence(const std::function<void(std::vector<CDevicePrecedence>&)>& use) override
    {
        m_sink.WithDevicePrecedence(use);
    }
    NmeaNavSnapshot NavSnapshot() const override { return m_sink.NavSnapshot(); }
    void* HintObject() override { return m_sink.HintObject(); }

private:
    CNavVesselBase& m_boat;
    INmeaSink& m_sink;
};

} // namespace

int ProbeNmea(std::span<char*> args)
{
    if (args.size() != 1) {
        std::fprintf(stderr, "usage: helmora-probe nmea FILE\n");
        return 2;
    }
    // A directory opens as a stream that reads as empty: only a regular file is a log.
    std::error_code ec;
    const auto status = std::filesystem::status(args[0], ec);
    if (ec || !std::filesystem::is_regular_file(status)) {
        std::fprintf(stderr, "cannot read %s: %s\n", args[0],
                     ec ? ec.message().c_str() : "not a regular file");
        return 1;
    }
    std::ifstream in(args[0], std::ios::binary);
    if (!in) {
        std::fprintf(stderr, "cannot read %s: %s\n", args[0], std::strerror(errno));
        return 1;
    }
    // The object manager without fonts or symbols, and the boat made as at start-up. Hints
    // are queued and dropped (nothing drains them here).
    auto manager = std::make_unique<CNavObjectManager>(false);
    CNavVesselBase* vessel = CreateOrFindBoat();
    if (!vessel) {
        std::fprintf(stderr, "no boat\n");
        return 1;
    }
    ProbeSink boat(*vessel);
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
    manager.reset(); // the boat first
    g_pBoat = nullptr;
    ResetUpdateHintQueue();
    return 0;
}
