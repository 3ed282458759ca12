/*
 * Holds the lists of talkers and autopilot sentences, and converts the settings that go with them:
 * the sentence mask to and from hexadecimal text, and the talker to a two-character identifier.
 * Text that cannot be read raises no error; it gives an empty mask or the default talker.
 */
#include "model/nmea/NmeaTables.h"

#include "platform/core/Text.h"

#include <cctype>

const std::array<const char*, kInputTalkerCount> g_inputTalkers = {
    "DE - DECCA Navigation",
    "EC - Electronic Chart Display",
    "GP - GPS",
    "II - Integrated Instrument",
    "LA - Loran A",
    "LC - Loran C",
    "OM - Omega Navigation System",
    "SN - Electronic Positioning System",
};

const std::array<const char*, kOutputTalkerCount> g_outputTalkers = {
    "DE - DECCA Navigator",
    "EC - Electronic Chart Display",
    "ER - Engineroom Monitoring System",
    "GP - Global Positioning System (GPS)",
    "II - Integrated Instrumentation",
    "LA - LORAN A",
    "LC - LORAN C",
    "RA - Radar and/or ARPA",
    "SN - Electronic positioning system",
    "TR - TRANSIT",
};

// The order must match AutopilotSentenceBit, and a stored mask depends on it: moving a row would
// change which sentences the mask selects. APB is row 2, so its bit is 0x4.
const std::array<const char*, kAutopilotSentenceCount> g_autopilotSentenceNames = {
    "AAM - Waypoint Arrival Alarm",
    "APA - Autopilot Sentence \"A\"",
    "APB - Autopilot Sentence \"B\"",
    "BEC - Bearing & Distance to Waypoint: Dead Reckoning",
    "BOD - Bearing: Origin to Destination",
    "BPI - Bearing and Distance to Point of Interest",
    "BWC - Bearing and Distance to Waypoint (Great Circle)",
    "BWR - Bearing and Distance to Waypoint (Rhumb Line)",
    "BWW - Bearing: Waypoint to Waypoint",
    "GLL - Boat's Position",
    "HDG - Heading, Deviation and Variation",
    "HDM - Heading, Magnetic",
    "HDT - Heading, True",
    "HSC - Heading Steering Command",
    "RMA - Recommended Minimum Specific Loran-C Data",
    "RMB - Recommended Minimum Navigation Information",
    "RMC - Recommended Minimum Specific GPS/TRANSIT Data",
    "VHW - Water Speed and Heading",
    "VTG - Track Made Good and Ground Speed",
    "WCV - Waypoint Closure Velocity (Velocity Made Good)",
    "WDC - Distance to Waypoint",
    "WDR - Distance to Waypoint - Rhumb Line",
    "WNC - Distance: Waypoint to Waypoint",
    "WNR - Distance: Waypoint to Waypoint - Rhumb Line",
    "WPL - Waypoint Location",
    "XTE - Cross Track Error",
    "XTR - Cross Track Error: Dead Reckoning",
    "ZDA - Time and Date",
};

// The view points into the row's literal and stays valid for the whole run. No terminator follows
// its three characters, so data() must not be used as a C string.
std::string_view AutopilotSentenceType(int bit)
{
    if (bit < 0 || bit >= kAutopilotSentenceCount)
        return {};
    return std::string_view(g_autopilotSentenceNames[std::size_t(bit)], 3);
}

std::uint32_t ParseAutopilotSentenceMask(std::string_view text)
{
    // The cast matters because std::isspace is undefined for a negative char, which a byte beyond
    // ASCII can be.
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.front())))
        text.remove_prefix(1);
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.back())))
        text.remove_suffix(1);
    if (text.size() >= 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X'))
        text.remove_prefix(2);
    // Eight digits fill 32 bits, so the shift below loses nothing. Leading zeros count too: nine
    // digits give 0 whatever their value. A bare "0x" is empty by now.
    if (text.empty() || text.size() > 8)
        return 0;
    std::uint32_t mask = 0;
    for (char c : text) {
        int digit = 0;
        if (c >= '0' && c <= '9')
            digit = c - '0';
        else if (c >= 'a' && c <= 'f')
            digit = c - 'a' + 10;
        else if (c >= 'A' && c <= 'F')
            digit = c - 'A' + 10;
        else
            return 0;
        // "1a" gives 1, then 16 + 10 = 26, which sets bits 1, 3 and 4: APA, BEC and BOD.
        mask = (mask << 4) | std::uint32_t(digit);
    }
    return mask;
}

// ParseAutopilotSentenceMask reads this form back to the same mask, since 32 bits need at most
// eight digits.
std::string FormatAutopilotSentenceMask(std::uint32_t mask)
{
    return pf::Format("0x%x", unsigned(mask));
}

std::string AutopilotTalkerForSentences(std::string_view setting)
{
    if (setting.size() != 2)
        return std::string(kDefaultAutopilotTalker);
    std::string talker;
    // Plain ranges keep the process locale out of it: "gp" gives "GP". One bad character discards
    // the whole setting, so "g-" gives the default and not a half-kept identifier.
    for (char c : setting) {
        if (c >= 'a' && c <= 'z')
            c = char(c - 'a' + 'A');
        if (!((c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')))
            return std::string(kDefaultAutopilotTalker);
        talker += c;
    }
    return talker;
}
