#pragma once
// The boat as the NMEA input layer sees it: device values stored with state
// NAV_DATA_DEVICE and counted as received, fixes counted for the fix indicator, the depth
// alarm raised; the layer posts the hints itself. Called on the ports' input threads.
#include "model/nmea/NmeaSink.h"

class CNavVesselBase;

class CBoatNmeaSink final : public INmeaSink {
public:
    explicit CBoatNmeaSink(CNavVesselBase& boat) : m_boat(boat) {}

    bool AcceptsDevicePosition() const override;
    bool AcceptsDeviceVariation() const override;
    void SetPositionFromFix(const LatLon& position) override;
    void SetItemValue(NavItem item, double value) override;
    NmeaBoatReference BoatReference() const override;
    NmeaDepthAlarm DepthAlarm() const override;
    void RaiseDepthAlarm(double depthM) override;
    void WithDevicePrecedence(const std::function<void(std::vector<CDevicePrecedence>&)>& use) override;
    NmeaNavSnapshot NavSnapshot() const override;
    void* HintObject() override;

private:
    CNavVesselBase& m_boat;
};
