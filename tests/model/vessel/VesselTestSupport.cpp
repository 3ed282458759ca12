/*
 * Sets up and takes down the surroundings of a boat test and makes the marks, routes, boundaries
 * and sound files it works on. SetUp adds a sound fake, the boat and a movable clock to the base
 * fixture; TearDown starts with the boat's threads and ends with the process-wide settings. The
 * makers go through the global object manager, so they are for use between the two. Hints pass
 * through a queue, which has to be drained before the recorder can be read.
 */
#include "tests/model/vessel/VesselTestSupport.h"

#include <filesystem>
#include <fstream>

#include "model/core/AppSettings.h"
#include "model/core/MessageBox.h"
#include "platform/core/Paths.h"
#include "model/objects/NavBoundaryMark.h"

namespace vesseltest {

void VesselFixture::SetUp()
{
    NavFixture::SetUp();
    sound = std::make_shared<pf::FakeSoundService>();
    m_previousSound = pf::SetSoundService(sound);
    boat = dynamic_cast<CNavBoat*>(CreateOrFindBoat());
    ASSERT_NE(boat, nullptr);
    // The boat's time is whatever steadyMs holds, so a test moves time by storing a new number. It
    // is atomic because the boat's threads may read it while the test writes.
    boat->SetSteadyClock([this] { return steadyMs.load(); });
    // What making the boat queued is delivered first and then forgotten, so a test's hints start
    // from an empty record.
    ProcessPendingHints();
    recorder.hints.clear();
}

void VesselFixture::TearDown()
{
    // TearDown also runs after a failed assertion in SetUp, when boat can still be null. The
    // threads stop before the base fixture takes its objects away.
    if (boat)
        boat->StopThreads();
    NavFixture::TearDown();
    pf::SetSoundService(m_previousSound);
    SetVesselHooks({});
    SetMessageBoxShutdown(false);
}

void VesselFixture::SetItem(NavItem item, double value, std::int32_t state)
{
    boat->SetItemState(item, state);
    boat->SetItemValue(item, value);
}

CNavMark* VesselFixture::MakeMark(const LatLon& position, const std::string& name)
{
    auto* mark = g_pNavObjects->CreateNavObject<CNavMark>();
    mark->InitNew(CNavObjRef(), position, true);
    mark->Rename(name);
    return mark;
}

CNavRoute* VesselFixture::MakeRoute(const std::vector<LatLon>& positions, const std::string& name)
{
    auto* route = g_pNavObjects->CreateNavObject<CNavRoute>();
    route->Rename(name);
    for (const LatLon& p : positions) {
        auto* mark = g_pNavObjects->CreateNavObject<CNavMark>();
        mark->InitNew(CNavObjRef(static_cast<CNavObject*>(route)), p, false);
        route->InsertMark(mark);
    }
    return route;
}

CNavBoundary* VesselFixture::MakeBoundary(const std::vector<LatLon>& positions, const std::string& name)
{
    auto* boundary = g_pNavObjects->CreateNavObject<CNavBoundary>();
    boundary->Rename(name);
    for (const LatLon& p : positions) {
        auto* mark = g_pNavObjects->CreateNavObject<CNavBoundaryMark>();
        mark->InitNew(CNavObjRef(static_cast<CNavObject*>(boundary)), p);
        boundary->InsertMark(mark);
    }
    return boundary;
}

CNavBoundaryCircle* VesselFixture::MakeCircle(const LatLon& centre, double radiusKm, bool alarmOutside,
                                              const std::string& name)
{
    auto* circle = g_pNavObjects->CreateNavObject<CNavBoundaryCircle>();
    circle->InitNew(centre);
    circle->Rename(name);
    circle->m_radius = radiusKm;
    circle->m_alarmOutside = alarmOutside;
    return circle;
}

std::string VesselFixture::WriteWav(const std::string& name, int milliseconds)
{
    const std::string dir = g_pSettings->Value(AppSetting::LoadSaveDirectory);
    std::filesystem::create_directories(dir);
    const std::string path = pf::JoinPath(dir, name);
    // One byte per sample: 100 ms gives 8000 * 100 / 1000 = 800 bytes. The product is 32 bits
    // wide, so lengths above 536870 ms would wrap.
    const std::uint32_t rate = 8000, data = rate * std::uint32_t(milliseconds) / 1000;
    auto le32 = [](std::uint32_t v) {
        return std::string{char(v & 0xFF), char((v >> 8) & 0xFF), char((v >> 16) & 0xFF), char(v >> 24)};
    };
    auto le16 = [](std::uint16_t v) { return std::string{char(v & 0xFF), char(v >> 8)}; };
    // The RIFF size leaves out its own first 8 bytes, so the 44-byte header counts as 36. In
    // unsigned 8-bit samples the middle value 0x80 is silence.
    std::string wav = "RIFF" + le32(36 + data) + "WAVE" + "fmt " + le32(16) + le16(1) + le16(1) + le32(rate) +
                      le32(rate) + le16(1) + le16(8) + "data" + le32(data) + std::string(data, char(0x80));
    std::ofstream(path, std::ios::binary) << wav;
    return path;
}

std::vector<navtest::Hint> VesselFixture::Drained()
{
    // The record is not cleared here, so a second call returns the earlier hints again with the
    // new ones behind them.
    ProcessPendingHints();
    return recorder.hints;
}

} // namespace vesseltest
