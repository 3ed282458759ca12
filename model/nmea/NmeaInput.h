#pragma once
// NMEA 0183 input: lines from the input ports, checked, decoded, chosen by device
// precedence and stored in the boat with their hints posted.
//
// One object serves every input port. Feed is called on the ports' reading threads; the
// object keeps its own counters and the empty precedence list's sources under its locks and
// reaches the boat only through INmeaSink.
#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <string_view>

#include "model/nmea/DevicePrecedence.h"
#include "model/nmea/NmeaDecoders.h"
#include "model/nmea/NmeaHintPoster.h"
#include "model/nmea/NmeaSentence.h"
#include "model/nmea/NmeaSink.h"

// What Feed did with one line.
struct NmeaFeedResult {
    NmeaReject reject = NmeaReject::None;
    // The sentence with "\r\n", for the repeater ports: every sentence that passed the checks
    // (its framing, its checksum as tested, and its fields where a decoder reads them).
    // Empty when the line was refused.
    std::string repeaterCopy;
    int valuesTaken = 0;          // fix and items stored in the boat
};

struct NmeaInputCounters {
    std::uint64_t lines = 0;
    std::uint64_t sentences = 0;              // passed the checks
    std::uint64_t decoded = 0;                // of a type the layer reads
    std::uint64_t voidFixes = 0;              // marked void by the device: nothing taken
    std::uint64_t positionsRefused = 0;       // fixes dropped while device positions are off
    std::uint64_t precedenceRefusals = 0;     // a kind of data left to a device of higher precedence
    std::uint64_t valuesTaken = 0;
    std::array<std::uint64_t, kNmeaRejectCount> rejected{};   // by NmeaReject
};

class CAppSettings;

class CNmeaInput {
public:
    // Calendar seconds, for the precedence time-outs and stamps.
    using Clock = std::function<std::int64_t()>;

    // The sink and the poster must outlive this object. An empty clock reads the system's.
    CNmeaInput(INmeaSink& sink, CNmeaHintPoster& hints, Clock clock = {});

    // Any thread. ApplySettings reads NoNMEAChecksumTesting: "T" turns testing off.
    void SetChecksumTesting(bool test) { testChecksum_ = test; }
    void ApplySettings(const CAppSettings& settings);
    bool ChecksumTesting() const { return testChecksum_; }

    // One line received on COM `port` (1-32), with or without its line end.
    NmeaFeedResult Feed(std::string_view line, std::int32_t port);

    // The empty list's first-come sources start afresh (after the user changed the list).
    void ResetPrecedence() { precedence_.Reset(); }

    NmeaInputCounters Counters() const;

private:
    bool Take(NmeaDataKind kind, std::string_view talker, std::int32_t port, std::int64_t now);
    void Store(NavItem item, double value, int& taken);
    int Dispatch(const NmeaReadings& r, std::string_view talker, std::int32_t port);

    INmeaSink& sink_;
    CNmeaHintPoster& hints_;
    Clock clock_;
    std::atomic<bool> testChecksum_{true};
    CNmeaPrecedence precedence_;

    mutable std::mutex countersMutex_;
    NmeaInputCounters counters_;
};
