#pragma once
// The vessel: the one boat of the program, a positioned navigation object that carries the
// navigation data. Each data item (depth, heading, variation, course and speed over ground,
// speed through water, apparent and true wind, current drift and set) keeps its value, the
// value before it, where it came from (its state) and a received-counter. From them the
// boat derives the third motion vector when two are known, the wind that was not measured,
// the predictor line, and range, bearing, cross-track error and velocity made good toward
// its active mark; it tests itself and its predictor against boundaries and boundary
// circles and raises the alarm signals that its alarm thread waits for. Its five worker
// threads are in VesselThreads.h; CNavBoat (NavBoat.h) draws it.
//
// Threads. The GUI thread edits objects and the boat's settings. The dead-reckoning thread
// and the NMEA input threads move the boat and store items; the arrival watch, the alarm
// thread, the track recorder and the ship's log read them. Hence:
//  - item values, derived values, the leg start and the predictor ends are read and written
//    under the boat's data lock (a leaf lock: nothing else is taken while it is held);
//    states, counters, switches and thresholds are atomic;
//  - the navigation update, the boat's geometry and the walks over boundaries, circles, the
//    active route and the anchored lines run under the model lock (CNavObjectManager), which
//    the GUI thread holds while it changes the active mark, route or live track; so a
//    worker never reads an object the GUI thread is deleting;
//  - the position lock and the data lock are never held while the model lock is taken.
// Hints are broadcast when the GUI thread (the thread that made the boat) sends them and
// queued from every other thread.
#include <array>
#include <atomic>
#include <cstdint>
#include <ctime>
#include <functional>
#include <list>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "model/vessel/AlarmSignals.h"
#include "model/vessel/BoatAlarms.h"
#include "model/nmea/DevicePrecedence.h"
#include "model/core/Geodesy.h"
#include "model/core/NavClock.h"
#include "model/vessel/NavDataItem.h"
#include "model/objects/NavMarkBase.h"
#include "model/vessel/NavVesselLink.h"
#include "model/nmea/NmeaSink.h"
#include "model/core/PauseGate.h"

class CBoatNmeaSink;
class CNmeaInput;
class CNavCollectionBase;
class CNavRoute;
class CNavTrack;
class CVesselThreads;

// The vessel's screen record: the marks' record with the ends of the predictor line and of
// the line to the active mark.
class CNavVesselViewData : public CNavMarkViewData {
public:
    void Offset(std::int32_t dx, std::int32_t dy) override;

    pf::Point m_predictorStart, m_predictorEnd;
    pf::Point m_activeLineStart, m_activeLineEnd;
};

// What the shell installs for the boat (each may stay empty: nothing happens then).
struct VesselHooks {
    // One warning beep (the arrival watch gives three before it turns without asking). Any
    // thread.
    std::function<void()> warningBeep;
    // The Captain's Log Entry dialog, opened with the text: the text on OK, nothing on
    // Cancel. GUI thread.
    std::function<std::optional<std::string>(const std::string& text)> logEntryDialog;
};
void SetVesselHooks(VesselHooks hooks);
VesselHooks CurrentVesselHooks();

class CNavVesselBase : public CNavMarkBase, public INavVesselLink, public BearingReferenceProvider {
    PF_DECLARE_RUNTIME_CLASS(CNavVesselBase)
public:
    // The values of the derived navigation toward the active mark, copied together.
    struct Navigation {
        NmeaValue range;             // km
        NmeaValue bearing;           // degrees true, (0, 360]
        NmeaValue legBearing;        // degrees true
        NmeaValue bearingDifference; // bearing - leg bearing, wrapped into (-180, 180]
        NmeaValue xte;               // km, positive when the boat lies left of the leg
        NmeaValue vmg;               // km/h
        LatLon legStart;
    };

    // Members as their table gives them; every pause gate shut (each worker waits), the
    // autopilot gate open when AutopilotCommPorts chooses a port.
    CNavVesselBase();
    // Stops the threads first, then lets its active mark and route go and deletes the
    // range/bearing lines anchored on it.
    ~CNavVesselBase() override;

    // --- navigation-object slots ----------------------------------------------------
    void Draw(int view, pf::Dc& dc, const pf::Rect& clip) override;
    void CreateViewData(int view) override;
    void UpdateViewData(int view) override;
    void OffsetViewData(int view, std::int32_t dx, std::int32_t dy) override;
    void ResolveReferences() override;
    int GetLockState() const override { return LOCK_STATE_NOT_LOCKABLE; }
    void SetLockState(int) override {}
    bool HitTest(int view, pf::Point point) override;
    // A range/bearing line anchored on the boat lets it go (the line is deleted unless it
    // is being deleted already), or takes it in.
    void RemoveOwnerRef(CNavObject* line) override;
    void AddOwnerRef(CNavObject* line) override;
    // Moves the boat and recomputes the navigation and the geometry; SetPosition also
    // sends HINT_OBJECT_MOVED.
    void SetPosition(const LatLon& position) override;
    void SetPositionQuiet(const LatLon& position) override;
    // The symbol follows the heading (or course): CNavBoat turns it.
    virtual void RecomputeHeadingShape();
    // A device fix: stored as by SetPositionQuiet, HINT_OBJECT_MOVED queued, the fix
    // counted for the main timer's fix indicator.
    virtual void SetPositionFromFix(const LatLon& position);
    // A device fix stored, stamped with the steady tick and counted, without the hint (the
    // input layer queues its own). Any thread.
    void TakeFix(const LatLon& position);

    // --- what the objects need of the boat ------------------------------------------
    CNavMarkBase& VesselObject() override { return *this; }
    CNavMarkBase* ActiveMark() const override;
    void SetActiveMark(CNavMarkBase* mark) override;
    CNavRoute* ActiveRoute() const override;
    void SetActiveRoute(CNavRoute* route) override;
    void SetLegStart(const LatLon& position) override;
    LatLon VesselPosition() const override { return GetPosition(); }
    double TrueHeadingDeg() const override;
    double DefaultArrivalRadiusKm() const override { return m_arrivalRadius.load(); }
    // Predictor, range, bearing, leg, VMG, XTE, the boundary and circle alarms, the
    // anchored lines. Any thread; takes the model lock.
    void UpdateNavigation() override;
    // Shut returns once no pass of the arrival watch is in its locked part.
    void PauseArrivalWatch() override;
    void ResumeArrivalWatch() override;
    CNavTrack* LiveTrack() const override;
    void ForgetLiveTrack(CNavTrack* track) override;

    // The bearing reference of labels: true or magnetic, and the variation. The program's
    // boat installs itself as the labels' reference (until it goes).
    BearingReference CurrentBearingReference() const override;
    void BecomeBearingReference();

    // --- items -----------------------------------------------------------------------
    // The one way the program stores an item: previous := value, value := the new one;
    // then the recomputations (motion items: the derived motion; course and speed over
    // ground also the navigation and the geometry; heading and course the symbol) and the
    // item's hint. Nothing at all when the value does not change. The state is the
    // caller's (SetItemState).
    void SetItemValue(NavItem item, double value);
    void SetItemState(NavItem item, std::int32_t state);
    double ItemValue(NavItem item) const;
    double ItemPrevValue(NavItem item) const;
    std::int32_t ItemState(NavItem item) const;
    NmeaValue ItemSnapshot(NavItem item) const;
    // Received-counters, as the input layer raises them.
    std::uint32_t ItemReceivedCount(NavItem item) const;

    // An angle + the variation, wrapped into [0, 360).
    double MagneticToTrue(double angleDeg) const;
    double Variation() const { return ItemValue(NavItem::Variation); }

    Navigation NavigationValues() const;
    LatLon LegStart() const;
    LatLon PredictorEnd() const;
    LatLon PrevPredictorEnd() const;

    void UpdateDerivedMotion();
    void UpdateDerivedWind();

    // --- the simulation, expiry and the fix count (GUI thread) -----------------------
    // Dead reckoning switched on goes on from the last fix's tick when the boat still stands
    // where a fix put it less than kFixCarryMs ago (the boat did not stop when its GPS fell
    // silent and the watchdog noticed); otherwise from the moment it is switched on.
    void SetSimulation(bool on, bool acceptDevicePosition);
    // The longest silence after which the last fix still dates the boat's position: the
    // watchdog notices a silence at the second of its 15-s passes after the last fix, and a
    // busy machine may run its timer a few seconds late.
    static constexpr std::uint32_t kFixCarryMs = 45000;
    // A motion pair given back to the derivation (the D.R. page's computed pair): its values
    // are held without a source until the other two pairs give it one; the symbol and the
    // panes follow at once.
    void HandBackToDerivation(NavItem angleItem, NavItem lengthItem);
    bool Simulating() const { return m_simulating.load(); }
    // Every 15 s from the main timer: a device value that received nothing since the last
    // pass becomes NAV_DATA_UNSET (its value held, shown as "N/A"), as does a value computed
    // from it, and its hint is broadcast.
    void ExpireDeviceData();
    std::uint32_t FixCount() const { return m_fixCount.load(); }
    std::uint32_t TakeFixCount() { return m_fixCount.exchange(0); }

    // --- the live track, sounds, settings ---------------------------------------------
    // Starts a track named "VESSEL TRACK - Created <local time>" with the recording rules,
    // or stops the live one with a last point at the boat. GUI thread.
    void StartStopTrack(bool start, bool byCourse = false, bool byTime = false, bool byDistance = false,
                        double courseChange = 0, int seconds = 0, double distanceKm = 0, bool dropOld = false,
                        int ageMinutes = 0);
    // The sound of m_currentAlarm: 2 once (returns when it has ended), 3 looped (returns at
    // once), anything else stops the sound. Any thread.
    void PlayAlarmSound(int mode);

    // True or magnetic bearings; the heading is converted to the new reference. GUI thread;
    // the page broadcasts HINT_BEARING_REFERENCE_CHANGED.
    void SetTrueBearings(bool trueBearings);
    bool TrueBearings() const { return m_trueBearings.load(); }
    // The variation typed by the user (previous value kept).
    void SetVariation(double variationDeg);
    // The predictor length in ms of travel, -1 = off; switching it off leaves the predictor
    // end undefined. The navigation and the geometry are recomputed. GUI thread.
    void SetPredictorTime(int ms);
    // The automatic ship's log on or off (its gate follows). Any thread.
    void SetLogging(bool on);
    bool Logging() const { return m_logging.load(); }
    std::string LogPath() const;
    void SetLogPath(std::string path);
    // The device list, replaced whole (the Options sheet); the input layer never sees a
    // list half built.
    void SetDevicePrecedence(std::vector<CDevicePrecedence> devices);
    std::vector<CDevicePrecedence> DevicePrecedence() const;
    // Changes the entries where they stand, under the lock the input layer takes, so that
    // their last-heard stamps are kept.
    void EditDevicePrecedence(const std::function<void(std::vector<CDevicePrecedence>&)>& edit);

    // --- worker threads (VesselThreads.cpp) and their single passes ------------------
    // Starts the track, log, arrival, alarm and dead-reckoning threads, once.
    void StartThreads();
    // Ends and joins the five threads; answers the boxes and stops the sound they wait
    // on. Called before anything of the boat goes. Safe to call more than once.
    void StopThreads();
    bool ThreadsRunning() const;
    // One dead-reckoning step at a tick of the steady clock (ms, wrapping at 32 bits).
    void DeadReckoningStep(std::uint32_t nowTickMs);
    // One recording step of the live track.
    void TrackRecordingStep(NavTime now);
    // One pass of the ship's log at a calendar time (ShipsLog.cpp).
    void WriteLogLine(std::time_t now);
    // One pass of the arrival watch (VesselArrivalThread.cpp).
    void ArrivalWatch();
    // What the alarm thread does for one raised signal (VesselAlarmThread.cpp).
    void AlarmStep(int alarm);

    // --- the navigation database ---------------------------------------------------------
    // An item's value and the value before it, read together (data lock).
    std::pair<double, double> ItemValues(NavItem item) const;
    // An item as it was saved, set before the boat runs (no hint, no recomputation).
    void RestoreItem(NavItem item, double value, double prevValue, std::int32_t state);
    // The range/bearing lines anchored on the boat, by identity (model lock); and the same
    // set again by a load, before the references are resolved.
    std::vector<std::uint32_t> AnchoredLineIds() const;
    void RestoreAnchoredLines(const std::vector<std::uint32_t>& ids);

    // The serial ports (VesselPorts.cpp): the NMEA input layer over the boat's sink and the
    // autopilot output from its settings, handed to the port table, which opens the ports
    // the settings choose. StartPorts once at start-up (needs g_pSettings); StopPorts ends
    // and joins every port thread, before anything of the boat goes. GUI thread, without
    // the model lock.
    void StartPorts();
    void StopPorts();
    bool PortsStarted() const { return m_portsStarted; }
    // The input layer the ports feed (made by StartPorts; tests feed it directly).
    CNmeaInput* NmeaInput() const;

    // What the NMEA input layer stores into, and what autopilot output reads.
    INmeaSink& NmeaSink();
    NmeaNavSnapshot NavSnapshot() const;
    // The object that the boat's hints name.
    void* HintObject() { return static_cast<CNavObject*>(this); }

    // The steady clock of dead reckoning, the alarm repeat limits and the man-overboard
    // clock, in ms (tests inject one before the threads start).
    void SetSteadyClock(std::function<std::int64_t()> nowMs);
    std::int64_t SteadyMs() const;
    // Where the dead-reckoning step reads its tick: the steady clock cut to 32 bits.
    std::uint32_t TickMs() const { return std::uint32_t(SteadyMs()); }

    // --- members, in the order of their table ------------------------------------------
    std::atomic<bool> m_showActiveLine{true};
    pf::Pen m_activeLinePen = pf::Pen::Dashed(pf::RGB(255, 0, 255));
    std::atomic<bool> m_trueBearings{true};
    CAlarmSignals m_alarmSignals;
    std::array<std::atomic<bool>, kAlarmCount> m_alarmOn;
    std::atomic<int> m_currentAlarmSound{ALARM_SOUND_NONE};
    std::atomic<int> m_currentAlarm{ALARM_BOUNDARY};
    std::array<std::atomic<int>, kAlarmCount> m_alarmSound;
    std::atomic<float> m_minDepth{20.0f};        // m
    std::atomic<float> m_arrivalRadius{0.3704f}; // km, given to new marks
    std::atomic<float> m_maxXte{0.3704f};        // km
    CPendingAlarmObjects m_alarmObjects;         // what the boat and its predictor crossed
    std::atomic<double> m_alarmDepth{-1.0};      // m; -1.0 = no depth alarm pending
    std::array<NavDataItem, kNavItemCount> m_items;
    std::atomic<std::int64_t> m_lastLogTime{0};  // calendar seconds of the last periodic line
    std::atomic<std::uint32_t> m_lastDrTick{0};  // ms tick of the last dead-reckoning step
    std::atomic<bool> m_simulating{false};
    std::atomic<bool> m_acceptDevicePosition{true};
    std::atomic<bool> m_acceptDeviceVariation{true};
    std::atomic<std::uint32_t> m_fixCount{0};
    NavDerivedValue m_rangeToActive, m_bearingToActive, m_legBearing, m_bearingDifference, m_xte, m_vmg;
    PauseGate m_drGate, m_logGate, m_trackGate, m_autopilotGate, m_arrivalGate;
    std::atomic<bool> m_logging{false};
    std::atomic<bool> m_autopilot{false};
    std::atomic<int> m_predictorTime{-1};        // ms of travel, -1 = off
    std::atomic<std::uint32_t> m_autopilotLastSend{0};
    std::atomic<int> m_autopilotInterval{1000};  // ms
    std::atomic<std::uint32_t> m_autopilotSentences{0};
    std::atomic<bool> m_autopilotWrongBearing{false};
    std::atomic<int> m_logInterval{1800};        // seconds
    std::atomic<int> m_drPeriod{1000};           // ms

protected:
    // The hint with the boat (or another object): broadcast on the GUI thread, queued
    // from any other.
    void SendHint(int hint, void* object = nullptr);
    bool OnOwnerThread() const { return std::this_thread::get_id() == m_ownerThread; }
    // A live object of the reference, or null. Model lock held.
    static CNavObject* LiveObject(const CNavObjRef& ref);
    // The boat's references: the track being recorded, the route followed, the mark
    // steered to, the range/bearing lines anchored on the boat. Model lock.
    CNavObjRef m_liveTrack, m_activeRoute, m_activeMark;
    std::list<CNavObjRef> m_anchoredLines;

private:
    friend class CBoatNmeaSink;
    friend class CVesselThreads;
    struct ItemSnap {
        double value = 0;
        std::int32_t state = NAV_DATA_UNSET;
        bool Current() const { return HasCurrentSource(state); }
    };
    using Items = std::array<ItemSnap, kNavItemCount>;
    Items SnapshotItems() const;
    NavDataItem& Item(NavItem item) { return m_items[std::size_t(item)]; }
    const NavDataItem& Item(NavItem item) const { return m_items[std::size_t(item)]; }
    // Stores under the data lock, previous value kept; true when the value changed.
    bool StoreItem(NavItem item, double value);
    void StoreDerived(NavDerivedValue& derived, double value, std::int32_t state);
    // The recomputations after an item changed (see SetItemValue).
    void AfterItemChange(NavItem item);
    void UpdateActiveMarkValues(const LatLon& position, const Items& items);
    void TestBoundaries(const LatLon& position, const LatLon& previous, bool predictorOn, const LatLon& predictorEnd);
    void RaiseObjectAlarm(int alarm, const AlarmObjectInfo& object);
    // The arrival watch's parts (VesselArrivalThread.cpp).
    void ArrivalBlink(CNavMarkBase& mark);
    void ManOverboardClock(CNavMarkBase& mark);
    bool AlarmSoundWanted(int alarm) const;

    mutable std::mutex m_dataLock;  // the items' values, derived values, leg start, predictor ends
    LatLon m_legStart;              // data lock
    LatLon m_predictorEnd, m_prevPredictorEnd; // data lock
    // Where the last device fix put the boat and the steady tick it came at (data lock).
    struct LastFix {
        LatLon position;
        std::uint32_t tickMs = 0;
        bool known = false;
    } m_lastFix;
    // The tick dead reckoning switched on now starts from (see SetSimulation).
    std::uint32_t ReckoningStartTick() const;
    // The boat's last move tested against the boundary lines (model lock): every sentence
    // between two fixes recomputes the navigation from the same two positions, and a
    // crossing is raised once, when the boat makes it.
    LatLon m_crossingTestedFrom, m_crossingTestedTo;
    // The predictor end at the last boundary test (model lock): a derived course moves the
    // end before the navigation update, which tests the whole move from here.
    LatLon m_predictorTestedEnd;
    mutable std::mutex m_deviceLock; // the device list
    std::vector<CDevicePrecedence> m_devicePrecedence;
    mutable std::mutex m_logPathLock;
    std::string m_logPath;
    std::mutex m_logWriteLock; // one periodic line at a time

    CAlarmStamps m_alarmStamps;            // the alarm thread's own
    std::atomic<bool> m_activeMarkBlink{false};
    int m_expectedRouteIndex = -1;         // model lock: where the route advance put the active mark
    // The man-overboard clock (the arrival watch's own): the mark it counts for, the
    // seconds it had counted when first seen and the steady time of that moment.
    std::uint32_t m_mobClockId = 0;
    double m_mobBaseSeconds = 0;
    std::int64_t m_mobBaseMs = 0;

    std::function<std::int64_t()> m_steadyNow;
    std::thread::id m_ownerThread;
    std::unique_ptr<CVesselThreads> m_threads;
    std::unique_ptr<CBoatNmeaSink> m_nmeaSink;
    struct PortIo;
    std::unique_ptr<PortIo> m_portIo;
    bool m_portsStarted = false;
    bool m_bearingReference = false;
};

// The boat as its class, or null (g_pBoat when it is a vessel).
CNavVesselBase* CurrentBoat();
