/*
 * Runs the boat's recurring work on worker threads and gives the boat the calls that start, stop
 * and query them. Each loop lowers its own priority, then alternates between waiting on a gate or
 * signal and running one step of the boat, until its stop token ends the wait. The work and its
 * data belong to the boat; the loops keep no state between passes. Start and Stop pair through
 * m_running, and a stopped set can be started again, because Stop joins the threads before it
 * clears that flag.
 */
#include "model/vessel/VesselThreads.h"

#include <algorithm>
#include <system_error>

#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include "model/core/ErrorReport.h"
#include "model/core/MessageBox.h"
#include "model/objects/NavObjectManager.h"
#include "model/objects/NavTrack.h"
#include "model/vessel/NavVesselBase.h"
#include "model/core/UpdateHints.h"
#include "platform/services/Sound.h"

void LowerThreadPriority()
{
    // The nice value is per thread on Linux; 19 is the lowest priority.
    const auto tid = static_cast<id_t>(::syscall(SYS_gettid));
    (void)::setpriority(PRIO_PROCESS, tid, 19);
}

void CVesselThreads::Start()
{
    // The exchange tests and sets in one step, so a second call returns before it can assign over
    // a running jthread, which would stop and join that thread.
    if (m_running.exchange(true))
        return;
    // Stop leaves this flag set, so Stopping() stays true after a stop until the next Start clears
    // it here.
    m_stopping = false;
    try {
        m_threads[0] = std::jthread([this](std::stop_token s) { TrackLoop(s); });
        m_threads[1] = std::jthread([this](std::stop_token s) { LogLoop(s); });
        m_threads[2] = std::jthread([this](std::stop_token s) { ArrivalLoop(s); });
        m_threads[3] = std::jthread([this](std::stop_token s) { AlarmLoop(s); });
        m_threads[4] = std::jthread([this](std::stop_token s) { DeadReckoningLoop(s); });
    } catch (const std::system_error&) {
        ReportError(SYSERR_NOT_ENOUGH_MEMORY, ERROR_KIND_FATAL, "");
    }
}

void CVesselThreads::Stop()
{
    // Makes a repeated call do nothing, such as the destructor's after an explicit Stop.
    if (!m_running.load())
        return;
    m_stopping = true;
    // All threads are asked before the first join, so they wind down side by side rather than one
    // after another.
    for (std::jthread& t : m_threads)
        t.request_stop();
    // A worker may wait on a box or a sound: both are ended, and kept ended until every
    // worker has been joined.
    const bool boxesWereShut = IsMessageBoxShutdown();
    SetMessageBoxShutdown(true);
    pf::CurrentSoundService()->Stop();
    for (std::jthread& t : m_threads)
        if (t.joinable())
            t.join();
    // The shutdown state is lifted only if this call imposed it; one that was already in force
    // stays.
    if (!boxesWereShut)
        SetMessageBoxShutdown(false);
    m_running = false;
}

void CVesselThreads::TrackLoop(std::stop_token stop)
{
    LowerThreadPriority();
    while (m_boat.m_trackGate.WaitOpen(stop)) {
        m_boat.TrackRecordingStep(NavNow());
        // The pause begins after the step, so two passes are one second plus the step's own
        // duration apart.
        if (!SleepUnlessStopped(stop, kPassInterval))
            break;
    }
}

void CVesselThreads::LogLoop(std::stop_token stop)
{
    LowerThreadPriority();
    while (m_boat.m_logGate.WaitOpen(stop)) {
        m_boat.WriteLogLine(NavNowSeconds());
        if (!SleepUnlessStopped(stop, kPassInterval))
            break;
    }
}

void CVesselThreads::ArrivalLoop(std::stop_token stop)
{
    LowerThreadPriority();
    while (m_boat.m_arrivalGate.WaitOpen(stop)) {
        m_boat.ArrivalWatch();
        if (!SleepUnlessStopped(stop, kPassInterval))
            break;
    }
}

void CVesselThreads::AlarmLoop(std::stop_token stop)
{
    LowerThreadPriority();
    // The loop tests whether there is a signal, not its value, so an alarm number of 0 is handled
    // too.
    while (std::optional<int> alarm = m_boat.m_alarmSignals.Wait(stop)) {
        // A signal can arrive together with the stop; it is then dropped, so that no new alarm
        // step delays the join.
        if (stop.stop_requested())
            break;
        m_boat.AlarmStep(*alarm);
    }
}

void CVesselThreads::DeadReckoningLoop(std::stop_token stop)
{
    LowerThreadPriority();
    while (m_boat.m_drGate.WaitOpen(stop)) {
        m_boat.DeadReckoningStep(m_boat.TickMs());
        if (!SleepUnlessStopped(stop, kPassInterval))
            break;
    }
}

// --- the boat's side ---------------------------------------------------------------------

void CNavVesselBase::StartThreads()
{
    if (m_threads)
        m_threads->Start();
}

void CNavVesselBase::StopThreads()
{
    if (m_threads)
        m_threads->Stop();
}

bool CNavVesselBase::ThreadsRunning() const
{
    return m_threads && m_threads->Running();
}

void CNavVesselBase::DeadReckoningStep(std::uint32_t nowTickMs)
{
    // Unsigned subtraction survives the wrap of the tick counter: from 0xFFFFFF00 to 0x00000100 it
    // gives 0x200, that is 512 ms. A negative period is clamped to 0 below, as the cast would
    // otherwise turn it into a huge one.
    const std::uint32_t elapsed = nowTickMs - m_lastDrTick.load();
    if (elapsed < std::uint32_t(std::max(m_drPeriod.load(), 0)))
        return;
    const NmeaValue sog = ItemSnapshot(NavItem::Sog);
    if (sog.value != 0) {
        const NmeaValue cog = ItemSnapshot(NavItem::Cog);
        const LatLon from = GetPosition();
        if (!from.IsUndefined()) {
            SetPositionQuiet(ProjectDeadReckoning(from, float(sog.value), float(cog.value), elapsed));
            PostUpdateHint(HINT_OBJECT_MOVED, HintObject());
        }
    }
    // The tick advances even when the speed is 0 or the position undefined, so time spent that way
    // is not projected as one jump later.
    m_lastDrTick = nowTickMs;
}

void CNavVesselBase::TrackRecordingStep(NavTime now)
{
    // Under the model lock, so that stopping or deleting the track waits for the step.
    auto lock = LockNavModel();
    if (auto* track = dynamic_cast<CNavTrack*>(LiveObject(m_liveTrack)))
        track->RecordingStep(now);
}
