// Several input ports feed one input layer at once, as the port workers do.
#include "model/nmea/NmeaHintPoster.h"
#include "model/nmea/NmeaInput.h"
#include "model/core/UpdateHints.h"

#include <atomic>
#include <mutex>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

namespace {

std::string WithChecksum(const std::string& body)
{
    unsigned sum = 0;
    // XOR of every character between the $ and the *. The cast keeps a negative char from setting
    // high bits, so the sum stays below 256 and both halves fit the hex table. The body "AB" gives
    // 0x41 ^ 0x42 = 3 and so "$AB*03".
    for (char c : body)
        sum ^= static_cast<unsigned char>(c);
    static const char* hex = "0123456789ABCDEF";
    return "$" + body + "*" + hex[sum >> 4] + hex[sum & 15];
}

// A boat that guards its data with one lock, as the real one does.
class LockedBoat final : public INmeaSink {
public:
    bool AcceptsDevicePosition() const override { return true; }
    bool AcceptsDeviceVariation() const override { return true; }
    void SetPositionFromFix(const LatLon& p) override
    {
        // The position and its count change under one lock, so a reader of the count never sees it
        // ahead of the position.
        std::scoped_lock lock(mutex_);
        position_ = p;
        ++fixes_;
    }
    void SetItemValue(NavItem item, double value) override
    {
        std::scoped_lock lock(mutex_);
        items_[std::size_t(item)] = {value, NAV_DATA_DEVICE};
        ++values_;
    }
    NmeaBoatReference BoatReference() const override
    {
        // One lock covers both items, so the variation and the heading belong to the same moment.
        std::scoped_lock lock(mutex_);
        return {true, items_[std::size_t(NavItem::Variation)].value, items_[std::size_t(NavItem::Heading)]};
    }
    // The test's depth of 2.5 lies below this 3.0, so each accepted depth is expected to raise the
    // alarm.
    NmeaDepthAlarm DepthAlarm() const override { return {true, 3.0}; }
    void RaiseDepthAlarm(double) override { ++alarms_; }
    void WithDevicePrecedence(const std::function<void(std::vector<CDevicePrecedence>&)>& use) override
    {
        // The callback runs with the mutex held, which makes looking up and changing the list one
        // step among the ports. It must not call another method of this boat that locks, because
        // std::mutex is not recursive.
        std::scoped_lock lock(mutex_);
        use(devices_);
    }
    NmeaNavSnapshot NavSnapshot() const override { return {}; }
    void* HintObject() override { return this; }

    int Fixes() const
    {
        std::scoped_lock lock(mutex_);
        return fixes_;
    }
    int Values() const
    {
        std::scoped_lock lock(mutex_);
        return values_;
    }
    std::atomic<int> alarms_{0};

private:
    mutable std::mutex mutex_;
    LatLon position_;
    std::array<NmeaValue, kNavItemCount> items_{};
    std::vector<CDevicePrecedence> devices_;
    int fixes_ = 0;
    int values_ = 0;
};

} // namespace

TEST(NmeaInputThreads, FourPortsAtOnceCountEveryLineAndTakeOneSourcePerKind)
{
    ResetUpdateHintQueue();
    LockedBoat boat;
    CNmeaHintPoster poster;
    CNmeaInput input(boat, poster, [] { return std::int64_t(1'700'000'000); });
    constexpr int kLines = 500;
    const std::string gll = WithChecksum("GPGLL,4732.7010,N,12203.5870,W,120000,A");
    const std::string dbt = WithChecksum("SDDBT,,f,2.5,M,,F");
    std::vector<std::thread> ports;
    for (int port = 1; port <= 4; ++port) {
        // The port number is copied because the loop variable changes while the threads run. The
        // rest is captured by reference and lives until the joins.
        ports.emplace_back([&, port] {
            for (int i = 0; i < kLines; ++i) {
                // Even passes send the depth and odd ones the position, 250 of each per port.
                input.Feed(i % 2 ? gll : dbt, port);
                if (i % 50 == 0)
                    input.Feed("$GPGLL,garbage", port);
                if (port == 1 && i % 100 == 0)
                    input.SetChecksumTesting(true);
            }
        });
    }
    for (std::thread& t : ports)
        t.join();

    NmeaInputCounters c = input.Counters();
    // Rejected lines count too: each port feeds 500 good lines and 10 without a checksum, 2040 in
    // all.
    EXPECT_EQ(c.lines, std::uint64_t(4 * (kLines + kLines / 50)));
    EXPECT_EQ(c.rejected[std::size_t(NmeaReject::NoChecksum)], std::uint64_t(4 * kLines / 50));
    // The empty list: the first port to deliver each kind keeps it (the clock stands still).
    EXPECT_EQ(boat.Fixes(), kLines / 2);
    EXPECT_EQ(boat.Values(), kLines / 2) << "the depths of one port";
    EXPECT_EQ(boat.alarms_.load(), kLines / 2);
    EXPECT_EQ(c.precedenceRefusals, std::uint64_t(3 * kLines));
    // Nobody drains the queue here, so 500 accepted values must not leave a hint each.
    EXPECT_LE(PendingHintCount(), 2);
    EXPECT_EQ(DroppedHintCount(), 0u);
    ResetUpdateHintQueue();
}
