// What the main timer and the boat's pages call: the simulation switch, the expiry of
// device values, the live track, the alarm sound and the settings of the boat.
#include "model/vessel/NavVesselBase.h"

#include <algorithm>

#include "model/core/AppSettings.h"
#include "model/objects/NavObjectManager.h"
#include "model/objects/NavTrack.h"
#include "model/core/UpdateHints.h"
#include "model/vessel/VesselThreads.h"
#include "platform/core/Text.h"
#include "platform/services/Sound.h"

namespace {

std::string SettingValue(AppSetting id)
{
    return g_pSettings ? g_pSettings->Value(id) : CAppSettings::DefaultValue(id);
}

} // namespace

// --- simulation and expiry -------------------------------------------------------------

void CNavVesselBase::SetSimulation(bool on, bool acceptDevicePosition)
{
    m_acceptDevicePosition = acceptDevicePosition;
    if (m_simulating == on)
        return;
    if (on) {
        m_simulating = true;
        for (NavItem item : kMotionItems)
            SetItemState(item, NAV_DATA_SIMULATED);
        // Stamped before the gate opens: the worker takes its first step the moment it is
        // let through, and a step from an older stamp would carry the boat over all the time
        // since (since start-up, for the first dead reckoning of a run).
        m_lastDrTick = ReckoningStartTick();
        m_drGate.Open();
    } else {
        m_simulating = false;
        for (NavItem item : kMotionItems)
            SetItemState(item, NAV_DATA_NONE);
        // The boat stands still with zero speeds from "a device", which expire unless a
        // device sends.
        SetItemState(NavItem::Sog, NAV_DATA_DEVICE);
        StoreItem(NavItem::Sog, 0.0);
        UpdateDerivedMotion();
        UpdateNavigation();
        PostUpdateHint(HINT_BOAT_MOTION_DATA, HintObject());
        ++Item(NavItem::Sog).m_received;
        if (ItemValue(NavItem::Stw) != 0.0 || ItemState(NavItem::Stw) != NAV_DATA_DEVICE) {
            SetItemState(NavItem::Stw, NAV_DATA_DEVICE);
            StoreItem(NavItem::Stw, 0.0);
            UpdateDerivedMotion();
            PostUpdateHint(HINT_BOAT_MOTION_DATA, HintObject());
        }
        ++Item(NavItem::Stw).m_received;
        m_drGate.Shut();
        m_lastDrTick = TickMs();
    }
    UpdateDerivedMotion();
    RecomputeHeadingShape();
    PostUpdateHint(0, nullptr);
}

void CNavVesselBase::HandBackToDerivation(NavItem angleItem, NavItem lengthItem)
{
    SetItemState(angleItem, NAV_DATA_NONE);
    SetItemState(lengthItem, NAV_DATA_NONE);
    UpdateDerivedMotion();
    // Whether derived again or left without a source, the panes and the symbol show it now.
    RecomputeHeadingShape();
    SendHint(HINT_BOAT_MOTION_DATA);
}

void CNavVesselBase::ExpireDeviceData()
{
    // An expired value is no longer shown (a boat at anchor must not read the last speed
    // of its GPS), but it is held: dead reckoning started now goes on from it.
    bool motionExpired = false, groundExpired = false, windExpired = false, symbolTurns = false;
    bool reckonedOn = false;
    std::vector<NavItem> expired;
    for (int i = 0; i < kNavItemCount; ++i) {
        const auto item = NavItem(i);
        if (!ItemExpires(item) || ItemState(item) != NAV_DATA_DEVICE)
            continue;
        if (Item(item).m_received.exchange(0) != 0)
            continue;
        // While dead reckoning runs it goes on from the motion value a device gave last:
        // the reckoning is that value's source now, and it is shown as such.
        if (m_simulating && IsMotionItem(item)) {
            SetItemState(item, NAV_DATA_SIMULATED);
            reckonedOn = true;
            continue;
        }
        SetItemState(item, NAV_DATA_UNSET);
        expired.push_back(item);
        motionExpired = motionExpired || IsMotionItem(item);
        groundExpired = groundExpired || item == NavItem::Cog || item == NavItem::Sog;
        windExpired = windExpired || IsWindItem(item);
        symbolTurns = symbolTurns || item == NavItem::Heading || item == NavItem::Cog;
    }
    // A vector computed from the other two, and a wind computed from the measured one and the
    // ground track, lose their value with what they were computed from.
    for (int i = 0; i < kNavItemCount; ++i) {
        const auto item = NavItem(i);
        if (ItemState(item) != NAV_DATA_COMPUTED)
            continue;
        const bool stale = IsMotionItem(item) ? motionExpired : IsWindItem(item) && (windExpired || groundExpired);
        if (!stale)
            continue;
        SetItemState(item, NAV_DATA_UNSET);
        expired.push_back(item);
        symbolTurns = symbolTurns || item == NavItem::Heading || item == NavItem::Cog;
    }
    if (reckonedOn) {
        UpdateDerivedMotion(); // a pair half a device's and half reckoned is now known
        RecomputeHeadingShape();
        SendHint(HINT_BOAT_MOTION_DATA);
    }
    if (expired.empty())
        return;
    if (groundExpired) {
        UpdateNavigation(); // the predictor has no course or speed left to run on
        UpdateViewDataAll();
    }
    if (symbolTurns)
        RecomputeHeadingShape();
    for (NavItem item : expired)
        SendHint(NavItemHint(item));
}

// --- the live track ------------------------------------------------------------------

void CNavVesselBase::StartStopTrack(bool start, bool byCourse, bool byTime, bool byDistance, double courseChange,
                                    int seconds, double distanceKm, bool dropOld, int ageMinutes)
{
    if (!start || LiveTrack()) {
        m_trackGate.Shut();
        CNavTrack* track = nullptr;
        {
            // A recording step runs under the model lock: it has ended once the lock is ours.
            auto lock = LockNavModel();
            track = static_cast<CNavTrack*>(LiveObject(m_liveTrack));
            m_liveTrack.Clear();
            if (track)
                track->m_live = false;
        }
        if (track) {
            track->AppendPoint(GetPosition());
            SendHint(HINT_TRACK_POINT_ADDED, static_cast<CNavObject*>(track));
        }
        if (!start)
            return;
    }
    if (!g_pNavObjects)
        return;
    auto* track = g_pNavObjects->CreateNavObject<CNavTrack>();
    if (!track)
        return;
    const NavTime now = NavNow();
    const std::time_t seconds1970 = NavSeconds(now);
    track->InitNew("VESSEL TRACK - Created " + FormatNavTime(now),
                   CNavObjRef(static_cast<CNavObject*>(this)));
    SendHint(HINT_OBJECT_CREATED, static_cast<CNavObject*>(track));
    const LatLon position = GetPosition();
    {
        auto lock = LockNavModel();
        m_liveTrack = CNavObjRef(static_cast<CNavObject*>(track));
        track->m_byCourse = byCourse;
        track->m_byTime = byTime;
        track->m_byDistance = byDistance;
        track->m_courseChange = courseChange;
        track->m_interval = seconds;
        track->m_distance = distanceKm;
        track->m_dropOld = dropOld;
        track->m_ageMinutes = ageMinutes;
        track->m_live = true;
        track->AppendPoint(position, now);
        track->m_lastPosition = position;
        track->m_lastTime = seconds1970;
        track->m_lastCourse = TrueHeadingDeg();
    }
    SendHint(HINT_TRACK_POINT_ADDED, static_cast<CNavObject*>(track));
    m_trackGate.Open();
}

// --- sound and settings --------------------------------------------------------------

void CNavVesselBase::PlayAlarmSound(int mode)
{
    m_currentAlarmSound = mode;
    std::shared_ptr<pf::SoundService> sound = pf::CurrentSoundService();
    if (mode != ALARM_SOUND_ONCE && mode != ALARM_SOUND_CONTINUOUS) {
        sound->Stop();
        return;
    }
    if (m_threads && m_threads->Stopping())
        return; // the shutdown waits for no sound
    const int alarm = std::clamp(m_currentAlarm.load(), 0, kAlarmCount - 1);
    const std::optional<std::string> path =
        pf::FindSoundFile(SettingValue(AppSetting::LoadSaveDirectory), g_alarmWavNames[std::size_t(alarm)]);
    if (!path) {
        sound->Stop(); // a missing file plays nothing
        return;
    }
    // A sound played once is waited for as long as it lasts, and a little more.
    const std::chrono::milliseconds timeout =
        pf::WavDuration(*path).value_or(std::chrono::seconds(8)) + std::chrono::seconds(2);
    sound->Play(*path, mode == ALARM_SOUND_ONCE ? pf::SoundMode::Once : pf::SoundMode::Loop, timeout);
}

void CNavVesselBase::SetTrueBearings(bool trueBearings)
{
    if (m_trueBearings == trueBearings)
        return;
    {
        std::scoped_lock lock(m_dataLock);
        NavDataItem& heading = Item(NavItem::Heading);
        const double variation = Item(NavItem::Variation).m_value;
        heading.m_prevValue = heading.m_value;
        heading.m_value = WrapDegrees(trueBearings ? heading.m_value + variation : heading.m_value - variation);
    }
    m_trueBearings = trueBearings;
    RecomputeHeadingShape();
}

void CNavVesselBase::SetVariation(double variationDeg)
{
    StoreItem(NavItem::Variation, variationDeg);
    UpdateDerivedMotion();
    RecomputeHeadingShape();
}

void CNavVesselBase::SetPredictorTime(int ms)
{
    m_predictorTime = ms < 0 ? -1 : ms;
    if (ms < 0) {
        std::scoped_lock lock(m_dataLock);
        m_predictorEnd = LatLon();
        m_prevPredictorEnd = LatLon();
    }
    UpdateNavigation();
    UpdateViewDataAll();
}

void CNavVesselBase::SetLogging(bool on)
{
    m_logging = on;
    m_logGate.Set(on);
}

std::string CNavVesselBase::LogPath() const
{
    std::scoped_lock lock(m_logPathLock);
    return m_logPath;
}

void CNavVesselBase::SetLogPath(std::string path)
{
    std::scoped_lock lock(m_logPathLock);
    m_logPath = std::move(path);
}

void CNavVesselBase::SetDevicePrecedence(std::vector<CDevicePrecedence> devices)
{
    std::scoped_lock lock(m_deviceLock);
    m_devicePrecedence.swap(devices);
}

std::vector<CDevicePrecedence> CNavVesselBase::DevicePrecedence() const
{
    std::scoped_lock lock(m_deviceLock);
    return m_devicePrecedence;
}

void CNavVesselBase::EditDevicePrecedence(const std::function<void(std::vector<CDevicePrecedence>&)>& edit)
{
    std::scoped_lock lock(m_deviceLock);
    edit(m_devicePrecedence);
}

