#pragma once
// The autopilot sentences: one builder per bit of the user's sentence mask, over a snapshot
// of the boat. Pure code, any thread.
//
// Conventions shared by every builder:
//  - distances in nautical miles, speeds in knots; both bearing fields (true and magnetic =
//    true - the boat's variation) are filled where a sentence has both, and the single
//    bearings of APA, APB and HSC-like fields follow the user's bearing type;
//  - cross-track error: positive when the boat lies left of the leg, so "steer R";
//  - sentences with a status field (APA, APB, RMB, XTE, GLL, RMA, RMC) are sent with status
//    V and empty values when what they carry is unknown (no active mark, no position);
//    every other sentence is left out then.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "model/nmea/NmeaSink.h"
#include "model/nmea/NmeaTables.h"

struct NmeaAutopilotSettings {
    std::uint32_t sentences = 0;          // bit i = row i of g_autopilotSentenceNames
    std::string talker = "EC";            // exactly two letters or digits (AutopilotTalkerForSentences)
    bool trueBearings = false;            // AutopilotBearingType "T"; else magnetic
    // m_autopilotWrongBearing: APA, APB and BOD carry the bearing from the boat to the
    // active mark in place of the bearing from the leg's origin to it.
    bool bearingFromBoat = false;
};

class CAppSettings;

// The settings as the user left them: the talker of AutopilotTalkerID (made safe), true
// bearings when AutopilotBearingType is "T"; the mask and the bearing-origin option are the
// boat's (m_autopilotSentences, m_autopilotWrongBearing).
NmeaAutopilotSettings AutopilotSettingsFrom(const CAppSettings& settings, std::uint32_t sentences,
                                            bool bearingFromBoat);

// Whether output is due: `intervalMs` have passed since `lastSendMs` on a millisecond tick
// counter that wraps at 32 bits.
inline bool AutopilotOutputDue(std::uint32_t lastSendMs, std::uint32_t nowMs, std::int32_t intervalMs)
{
    return intervalMs <= 0 || nowMs - lastSendMs >= std::uint32_t(intervalMs);
}

// The sentence of one bit, with "\r\n"; nothing when it has nothing to say (see above) or
// for a bit outside 0-27. utcMs is the time of the sentence, ms since 1970 UTC.
std::optional<std::string> BuildAutopilotSentence(int bit, const NmeaAutopilotSettings& settings,
                                                  const NmeaNavSnapshot& boat, std::int64_t utcMs);

// Every sentence of the mask, in bit order.
std::vector<std::string> BuildAutopilotSentences(const NmeaAutopilotSettings& settings, const NmeaNavSnapshot& boat,
                                                 std::int64_t utcMs);
