/*
 * Builds one batch of autopilot sentences from the boat's settings and a snapshot of the boat; an
 * unset or zero sentence mask gives an empty batch.
 */
#include "model/ports/PortNmea.h"

#include "model/nmea/NmeaAutopilot.h"

std::vector<std::string> CNmeaPortAutopilot::AutopilotSentences(std::int64_t utcMs)
{
    const std::uint32_t mask = m_boatSettings.sentences ? m_boatSettings.sentences() : 0;
    if (mask == 0)
        return {};
    const bool wrongBearing = m_boatSettings.wrongBearing && m_boatSettings.wrongBearing();
    return BuildAutopilotSentences(AutopilotSettingsFrom(m_settings, mask, wrongBearing), m_boat.NavSnapshot(),
                                   utcMs);
}
