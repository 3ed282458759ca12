#pragma once
// What the route plan's tests share: the vessel tests' fixture (objects and the program's
// boat) with display units and a time zone of the test's choosing, and the command-line
// tools that are the oracles (GNU date for local times, GeodSolve for legs).
#include <cstdlib>
#include <ctime>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "model/core/AppSettings.h"
#include "model/core/UnitSettings.h"
#include "tests/model/vessel/VesselTestSupport.h"

namespace plantest {

// TZ for the process (the C library's local time follows it at once), restored at the end.
class ScopedTimeZone {
public:
    explicit ScopedTimeZone(const char* zone);
    ~ScopedTimeZone();
    ScopedTimeZone(const ScopedTimeZone&) = delete;
    ScopedTimeZone& operator=(const ScopedTimeZone&) = delete;

private:
    std::optional<std::string> m_previous;
};

class PlanFixture : public vesseltest::VesselFixture {
protected:
    void SetUp() override;
    void TearDown() override;
    // The display units ("MMM", "NNN", "UUU").
    void UseUnits(const char* code);

    std::unique_ptr<CUnitSettings> units;
    std::unique_ptr<ScopedTimeZone> zone;
};

// GNU date's text of a calendar time under the zone: `date -d @t +FORMAT`.
std::string DateOf(std::time_t t, const std::string& zone, const std::string& format = "%m/%d-%H:%M");
// GNU date's calendar time of a local date and time text under the zone.
std::time_t DateSeconds(const std::string& localText, const std::string& zone);

// GeodSolve -i on the navigation sphere (111.12 km a degree), west-positive longitudes
// negated: per pair the azimuth at the start in (0, 360] and the distance in km.
struct Geod {
    double azimuthDeg;
    double distanceKm;
};
std::vector<Geod> GeodInverse(const std::vector<std::pair<LatLon, LatLon>>& pairs);

// The tab-separated fields of a row.
std::vector<std::string> Fields(const std::string& row);

} // namespace plantest
