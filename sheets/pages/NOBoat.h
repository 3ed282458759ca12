#pragma once
// The boat's D.R. page: dead reckoning on and off with its step, the simulated speeds and
// angles, and which of the three motion pairs (water, current, ground) is computed from
// the other two. Edits write back when they lose the focus after a change, boxes and
// radios at their click; every write goes through the boat's setters (its threads read
// what the page writes). GUI thread.
#include "sheets/pages/NavPropertyPage.h"

#include <cstdint>

class CCorvexEdit;
class CNavVesselBase;

class CNOBoat : public CNavPropertyPage {
    Q_OBJECT
public:
    static constexpr std::uint32_t kResourceId = 152;
    enum Pair : int { kWater = 0, kCurrent = 1, kGround = 2 };

    CNOBoat();

    // The texts from the boat: speeds, angles in the bearing reference, the switch, the
    // interval and the unit labels.
    void UpdateFields();
    // While simulating, the computed pair's items are marked for derivation; the edits,
    // labels and radios enabled by the simulation and the pair.
    void UpdateEnables();

    int ComputedPair() const { return m_computedPair; }
    CCorvexEdit* Edit(int id) const;

protected:
    bool OnInitDialog() override;
    void OnCommand(int id) override;

private:
    CNavVesselBase* Boat();
    void OnEnable();
    void OnPair(int pair);
    void OnIntervalLost();
    void OnSpeedLost(int id);
    void OnAngleLost(int id);
    void CheckPairRadio();

    int m_computedPair = kCurrent;
};
