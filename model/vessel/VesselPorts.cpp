// The boat's serial ports: the NMEA input layer and the autopilot output it hands to the
// port table.
#include "model/vessel/VesselPorts.h"

#include <new>

#include "model/core/AppSettings.h"
#include "model/core/ErrorReport.h"

void CNavVesselBase::StartPorts()
{
    if (m_portsStarted || !g_pSettings)
        return;
    try {
        if (!m_portIo)
            m_portIo = std::make_unique<PortIo>(*this, *g_pSettings);
    } catch (const std::bad_alloc&) {
        ReportError(SYSERR_NOT_ENOUGH_MEMORY, ERROR_KIND_FATAL, "");
    }
    PortTableServices services;
    services.input = &m_portIo->portInput;
    services.autopilot = &m_portIo->portAutopilot;
    InitPortTable(std::move(services));
    m_portsStarted = true;
}

void CNavVesselBase::StopPorts()
{
    if (!m_portsStarted)
        return;
    ClosePortTable();
    m_portsStarted = false;
}

CNmeaInput* CNavVesselBase::NmeaInput() const
{
    return m_portIo ? &m_portIo->input : nullptr;
}
