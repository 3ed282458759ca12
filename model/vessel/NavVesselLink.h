#pragma once
// What marks, routes, range/bearing lines and tracks need of the boat: its active mark
// and route, the start of its active leg, its position and heading, its navigation
// update, the pause of its arrival watch and its live track. The boat implements this
// beside its positioned-object class; g_pBoat points at it while the boat exists.
#include <atomic>

#include "model/core/LatLon.h"

class CNavMarkBase;
class CNavRoute;
class CNavTrack;

class INavVesselLink {
public:
    virtual ~INavVesselLink() = default;

    // The boat as a positioned object: its identity, its screen records (its box in each
    // view) and its place in range/bearing lines. A line that takes the boat in makes
    // itself known through the object's AddOwnerRef and leaves through RemoveOwnerRef
    // (which deletes the line unless it is being destroyed already); the boat deletes the
    // lines anchored on it in its destructor, so that no line keeps it as a member.
    virtual CNavMarkBase& VesselObject() = 0;

    // The mark (or man-overboard mark) the boat steers to, and the route it follows; null
    // when there is none. Changed on the GUI thread only.
    virtual CNavMarkBase* ActiveMark() const = 0;
    virtual void SetActiveMark(CNavMarkBase* mark) = 0;
    virtual CNavRoute* ActiveRoute() const = 0;
    virtual void SetActiveRoute(CNavRoute* route) = 0;
    // Where the active leg starts.
    virtual void SetLegStart(const LatLon& position) = 0;

    // The boat's position (read under its position lock) and its true heading in
    // degrees [0, 360). Any thread.
    virtual LatLon VesselPosition() const = 0;
    virtual double TrueHeadingDeg() const = 0;
    // The arrival radius given to new marks, km.
    virtual double DefaultArrivalRadiusKm() const = 0;

    // Range, bearing, cross-track error ... to the active mark, recomputed.
    virtual void UpdateNavigation() = 0;

    // The arrival watch: paused while no mark is active. Both are idempotent states, not
    // counts: pausing a paused watch or resuming a running one changes nothing. Pause
    // returns once no pass of the watch is running (GUI thread; never called with the
    // model lock held, since the watch takes that lock inside its pass).
    virtual void PauseArrivalWatch() = 0;
    virtual void ResumeArrivalWatch() = 0;

    // The track being recorded, or null.
    virtual CNavTrack* LiveTrack() const = 0;
    // The track is going away: recording into it stops (a recording step in progress
    // ends first) and the boat forgets it. GUI thread.
    virtual void ForgetLiveTrack(CNavTrack* track) = 0;
};

// The one boat, or null (before it is made, and from the start of the object manager's
// teardown on, which the worker threads watch for).
extern std::atomic<INavVesselLink*> g_pBoat;
