/*
 * Accepts or refuses each incoming sentence by a walk down the device list that ends at the first
 * match or at an earlier device still live for that kind. Acceptance stamps the device, and those
 * stamps decide the next calls, so the outcome depends on the order in which sentences arrive.
 * With an empty list, one remembered port per kind plays the same part.
 */
#include "model/nmea/DevicePrecedence.h"

namespace {

// A stamp in the future (the clock was set back) counts as silent, so that no device keeps
// its data until the clock catches up.
bool Live(std::int64_t stamp, std::int64_t now, std::int64_t timeoutS)
{
    // The limit is exclusive: with a time-out of 10, a silence of 9 seconds is live and one of 10
    // is not. A new device stamped now - timeoutS therefore starts out silent.
    return now >= stamp && now - stamp < timeoutS;
}

char Upper(char c)
{
    return c >= 'a' && c <= 'z' ? char(c - 'a' + 'A') : c;
}

} // namespace

const char* NmeaDataKindName(NmeaDataKind kind)
{
    switch (kind) {
    case NmeaDataKind::Position: return "position";
    case NmeaDataKind::GroundTrack: return "ground track";
    case NmeaDataKind::Heading: return "heading";
    case NmeaDataKind::WaterSpeed: return "water speed";
    case NmeaDataKind::Depth: return "depth";
    case NmeaDataKind::ApparentWind: return "apparent wind";
    case NmeaDataKind::TrueWind: return "true wind";
    case NmeaDataKind::Variation: return "variation";
    }
    return "?";
}

CDevicePrecedence::CDevicePrecedence(std::string_view talker, std::int32_t port, std::int32_t timeoutS,
                                     std::int64_t now)
    : m_port(port), m_timeout(timeoutS), m_lastHeard(now - timeoutS)
{
    // A talker of fewer than two letters leaves the zeros in place and so matches any; letters
    // past the second are dropped.
    if (talker.size() >= 2) {
        m_talker[0] = talker[0];
        m_talker[1] = talker[1];
    }
    m_lastHeardByKind.fill(m_lastHeard);
}

bool CDevicePrecedence::Matches(std::string_view talker, std::int32_t port) const
{
    if (port != m_port)
        return false;
    if (AnyTalker())
        return true;
    return talker.size() == 2 && Upper(talker[0]) == Upper(m_talker[0]) && Upper(talker[1]) == Upper(m_talker[1]);
}

bool CNmeaPrecedence::Take(std::span<CDevicePrecedence> devices, NmeaDataKind kind, std::string_view talker,
                           std::int32_t port, std::int64_t now)
{
    const auto k = std::size_t(kind);
    std::scoped_lock lock(mutex_);
    if (devices.empty()) {
        Source& s = firstCome_[k];
        // The port that holds the kind passes at once and renews its stamp below.
        if (s.held && s.port != port && Live(s.lastHeard, now, kEmptyListTimeoutS))
            return false;
        s = {true, port, now};
        return true;
    }
    for (CDevicePrecedence& d : devices) {
        if (d.Matches(talker, port)) {
            d.m_lastHeard = now;
            d.m_lastHeardByKind[k] = now;
            return true;
        }
        // An earlier device that still delivers this kind keeps it.
        if (Live(d.m_lastHeardByKind[k], now, d.m_timeout))
            return false;
    }
    // No device matched, and none before the end of the list was live for this kind.
    return false;
}

void CNmeaPrecedence::Reset()
{
    std::scoped_lock lock(mutex_);
    firstCome_ = {};
}
