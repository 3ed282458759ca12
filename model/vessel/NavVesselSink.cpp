/*
 * Passes what the NMEA input layer reads and stores straight to the boat, which holds all the
 * state. Device position and variation are stored only while the boat's accept flags allow them,
 * and a refused value is dropped without a report.
 */
#include "model/vessel/NavVesselSink.h"

#include "model/vessel/NavVesselBase.h"

bool CBoatNmeaSink::AcceptsDevicePosition() const
{
    return m_boat.m_acceptDevicePosition.load();
}

bool CBoatNmeaSink::AcceptsDeviceVariation() const
{
    return m_boat.m_acceptDeviceVariation.load();
}

void CBoatNmeaSink::SetPositionFromFix(const LatLon& position)
{
    if (!m_boat.m_acceptDevicePosition)
        return;
    m_boat.TakeFix(position);
}

void CBoatNmeaSink::SetItemValue(NavItem item, double value)
{
    if (item == NavItem::Variation && !m_boat.m_acceptDeviceVariation)
        return;
    m_boat.SetItemState(item, NAV_DATA_DEVICE);
    m_boat.StoreItem(item, value);
    ++m_boat.Item(item).m_received;
    m_boat.AfterItemChange(item);
    if (item != NavItem::Cog && item != NavItem::Sog)
        m_boat.UpdateNavigation();
}

NmeaBoatReference CBoatNmeaSink::BoatReference() const
{
    return {m_boat.TrueBearings(), m_boat.Variation(), m_boat.ItemSnapshot(NavItem::Heading)};
}

NmeaDepthAlarm CBoatNmeaSink::DepthAlarm() const
{
    return {m_boat.m_alarmOn[ALARM_DEPTH].load(), double(m_boat.m_minDepth.load())};
}

void CBoatNmeaSink::RaiseDepthAlarm(double depthM)
{
    // The depth goes in before the signal: AlarmStep reads it on waking and would take a leftover
    // -1.0 as no alarm.
    m_boat.m_alarmDepth = depthM;
    m_boat.m_alarmSignals.Raise(ALARM_DEPTH);
}

void CBoatNmeaSink::WithDevicePrecedence(const std::function<void(std::vector<CDevicePrecedence>&)>& use)
{
    // The callback gets the live list, so a reference kept past its return would escape the lock.
    std::scoped_lock lock(m_boat.m_deviceLock);
    use(m_boat.m_devicePrecedence);
}

NmeaNavSnapshot CBoatNmeaSink::NavSnapshot() const
{
    return m_boat.NavSnapshot();
}

void* CBoatNmeaSink::HintObject()
{
    return m_boat.HintObject();
}
