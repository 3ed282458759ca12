// The Options sheet's Apply of the device list while input arrives: port threads feed the
// real boat's input layer, which walks the device list on every sentence, while this
// thread (standing for the user-interface thread) hands the boat new lists whole, of
// changing lengths, and resets the precedence. Plain std::thread, for the thread sanitizer.
#include "model/nmea/DevicePrecedence.h"
#include "model/nmea/NmeaHintPoster.h"
#include "model/nmea/NmeaInput.h"
#include "model/objects/NavObjectManager.h"
#include "model/core/UpdateHints.h"
#include "model/vessel/NavBoat.h"
#include "tests/model/thread/HintStateGuard.h"

#include <atomic>
#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

namespace {

using namespace std::chrono_literals;

TEST(DevicePrecedenceApply, TheInputLayerWalksTheListWhileANewOneIsApplied)
{
    const HintStateGuard hints; // the manager's teardown shuts the broadcasts
    auto manager = std::make_unique<CNavObjectManager>(false);
    auto* boat = dynamic_cast<CNavBoat*>(CreateOrFindBoat());
    ASSERT_NE(boat, nullptr);
    CNmeaHintPoster poster([](int, void*) { return true; });
    CNmeaInput input(boat->NmeaSink(), poster);
    input.SetChecksumTesting(false);

    std::atomic<bool> stop{false};
    std::atomic<long> fed{0};
    std::vector<std::thread> ports;
    for (int port = 1; port <= 3; ++port)
        ports.emplace_back([&, port] {
            const std::string lines[] = {
                "$GPRMC,123519,A,4807.038,N,01131.000,E,022.4,084.4,230394,003.1,W",
                "$IIDPT,12.5,0.5",
                "$LCGLL,4807.038,N,01131.000,E,123520,A",
            };
            for (int i = 0; !stop; ++i) {
                input.Feed(lines[i % 3], port);
                ++fed;
            }
        });

    const auto end = std::chrono::steady_clock::now() + 400ms;
    for (int round = 0; std::chrono::steady_clock::now() < end; ++round) {
        std::vector<CDevicePrecedence> devices;
        for (int i = 0; i < round % 7; ++i)
            devices.emplace_back(i % 2 ? "" : "GP", 1 + i % 3, 5 + i, std::int64_t(1'700'000'000));
        boat->SetDevicePrecedence(std::move(devices));
        input.ResetPrecedence();
        EXPECT_LE(boat->DevicePrecedence().size(), 6u);
    }
    stop = true;
    for (auto& t : ports)
        t.join();
    EXPECT_GT(fed.load(), 0);
    manager.reset();
    g_pBoat = nullptr;
}

} // namespace
