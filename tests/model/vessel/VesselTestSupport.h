#pragma once
// What the boat's tests share: the objects' fixture (settings, manager, one linear view,
// the hint recorder) with the program's boat made by CreateOrFindBoat, a fake sound service,
// a steady clock the test moves, and helpers to set items and place marks.
#include <atomic>
#include <cstdint>
#include <memory>
#include <string>

#include <vector>

#include "model/vessel/NavBoat.h"
#include "model/objects/NavBoundary.h"
#include "model/objects/NavBoundaryCircle.h"
#include "model/objects/NavMark.h"
#include "model/objects/NavRoute.h"
#include "platform/services/SoundFake.h"
#include "tests/model/support/NavTestSupport.h"

namespace vesseltest {

class VesselFixture : public navtest::NavFixture {
protected:
    void SetUp() override;
    void TearDown() override;

    // The item's state and then its value (its recomputations run when the value changes).
    void SetItem(NavItem item, double value, std::int32_t state);
    // A mark placed at the position, not active.
    CNavMark* MakeMark(const LatLon& position, const std::string& name = "Mark");
    // A route of new marks (numbered by the route), not active.
    CNavRoute* MakeRoute(const std::vector<LatLon>& positions, const std::string& name = "Route");
    CNavBoundary* MakeBoundary(const std::vector<LatLon>& positions, const std::string& name = "Boundary");
    CNavBoundaryCircle* MakeCircle(const LatLon& centre, double radiusKm, bool alarmOutside,
                                   const std::string& name = "Circle");
    // A PCM WAV file (8 kHz, 8 bit, mono, silence) of that name and length in
    // LoadSaveDirectory; its path.
    std::string WriteWav(const std::string& name, int milliseconds = 100);
    // The hints broadcast so far, the queue drained first.
    std::vector<navtest::Hint> Drained();

    CNavBoat* boat = nullptr;
    std::shared_ptr<pf::FakeSoundService> sound;
    std::atomic<std::int64_t> steadyMs{10'000'000};

private:
    std::shared_ptr<pf::SoundService> m_previousSound;
};

} // namespace vesseltest
