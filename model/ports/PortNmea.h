#pragma once
// The port table over the NMEA layer: input lines go to CNmeaInput, whose repeater copies
// the table hands to the repeater ports; the autopilot thread sends the sentences the
// boat's autopilot settings choose, built from a snapshot of the boat.
//
// The boat owns these beside its CNmeaInput and hands them to InitPortTable; they must
// outlive the port table's threads (ClosePortTable before the boat goes).
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "model/nmea/NmeaInput.h"
#include "model/nmea/NmeaSink.h"
#include "model/ports/PortTable.h"

class CNmeaPortInput final : public IPortLineSink {
public:
    explicit CNmeaPortInput(CNmeaInput& input) : m_input(input) {}

    std::string OnPortLine(std::int32_t com, std::string_view line) override
    {
        return m_input.Feed(line, com).repeaterCopy;
    }
    // NoNMEAChecksumTesting.
    void OnPortSettingsChanged(const CAppSettings& settings) override { m_input.ApplySettings(settings); }

private:
    CNmeaInput& m_input;
};

class CNmeaPortAutopilot final : public IPortAutopilot {
public:
    // What autopilot output reads of the boat, on the autopilot thread (the boat guards it).
    struct BoatSettings {
        std::function<bool()> on;                  // m_autopilot: the autopilot gate is open
        std::function<std::int32_t()> intervalMs;  // m_autopilotInterval
        std::function<std::uint32_t()> sentences;  // m_autopilotSentences
        std::function<bool()> wrongBearing;        // m_autopilotWrongBearing
    };

    // The talker and the bearing type come from the settings table at every sending.
    CNmeaPortAutopilot(INmeaSink& boat, BoatSettings boatSettings, const CAppSettings& settings)
        : m_boat(boat), m_boatSettings(std::move(boatSettings)), m_settings(settings)
    {
    }

    bool AutopilotOn() override { return m_boatSettings.on && m_boatSettings.on(); }
    std::int32_t AutopilotIntervalMs() override
    {
        return m_boatSettings.intervalMs ? m_boatSettings.intervalMs() : 1000;
    }
    std::vector<std::string> AutopilotSentences(std::int64_t utcMs) override;

private:
    INmeaSink& m_boat;
    BoatSettings m_boatSettings;
    const CAppSettings& m_settings;
};
