#pragma once
// What the port threads use of the boat: the NMEA input layer over the boat's sink, and the
// autopilot output that reads the boat's autopilot settings. It lives from StartPorts until
// the boat goes; the port table is closed first.
#include "model/vessel/NavVesselBase.h"
#include "model/nmea/NmeaHintPoster.h"
#include "model/nmea/NmeaInput.h"
#include "model/ports/PortNmea.h"
#include "model/ports/PortTable.h"

struct CNavVesselBase::PortIo {
    PortIo(CNavVesselBase& boat, const CAppSettings& settings)
        : input(boat.NmeaSink(), hints), portInput(input),
          portAutopilot(boat.NmeaSink(),
                        {[&boat] { return boat.m_autopilot.load() && boat.m_autopilotGate.IsOpen(); },
                         [&boat] { return std::int32_t(boat.m_autopilotInterval.load()); },
                         [&boat] { return boat.m_autopilotSentences.load(); },
                         [&boat] { return boat.m_autopilotWrongBearing.load(); }},
                        settings)
    {
        input.ApplySettings(settings);
    }
    CNmeaHintPoster hints; // a hint still waiting in the queue is not queued again
    CNmeaInput input;
    CNmeaPortInput portInput;
    CNmeaPortAutopilot portAutopilot;
};

