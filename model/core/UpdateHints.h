#pragma once
// Update hints: every change of a navigation object, the boat, a chart view or the
// settings is announced as a code with the object concerned. On the GUI thread a hint
// is broadcast at once (BroadcastUpdateHint); worker threads queue it (PostUpdateHint)
// and the main frame's timer broadcasts the queue (ProcessPendingHints).
//
// A broadcast reaches, in this order: the property-sheet frame, the views of every open
// document in the order the documents were opened (the sending view skipped), and the
// console. The receivers register here (SetHintReceivers), so that the model does not
// know the window classes.
#include <cstdint>
#include <functional>
#include <vector>

// The hint codes. "To" names the receivers that react: S the property-sheet frame and
// its pages, V chart views, PR/PM/PT/PB the PlanBook routes, marks, tracks and
// boundaries pages, C the console. Code 0 is broadcast as HINT_REFRESH_ALL.
// anything may have changed (settings applied, units, layout, night mode). Object: null or the object concerned. To: S, V, PR, PM, PB, C.
inline constexpr int HINT_REFRESH_ALL = 1000;
// a route was reversed. Object: the route. To: V, PR.
inline constexpr int HINT_ROUTE_REVERSED = 1005;
// heading, speed through water, speed or course over ground, set or drift changed or expired. Object: the boat. To: S, V, PR, PM, C.
inline constexpr int HINT_BOAT_MOTION_DATA = 1006;
// Description page refresh. Object: the object. To: S.
inline constexpr int HINT_REFRESH_DESCRIPTION = 1012;
// an object's name or its name-label flag changed. Object: the object. To: S, V, PR, PM, C.
inline constexpr int HINT_OBJECT_RENAMED = 1014;
// a positioned object's description or description-label flag changed. Object: the object. To: S, V.
inline constexpr int HINT_MARK_TEXT_CHANGED = 1016;
// an object was unlocked from the nudge prompt. Object: the object. To: S.
inline constexpr int HINT_OBJECT_UNLOCKED = 1018;
// the vessel was unlocked from the nudge prompt. Object: the boat. To: S.
inline constexpr int HINT_VESSEL_UNLOCKED = 1020;
// General and Description pages refresh. Object: the object. To: S.
inline constexpr int HINT_REFRESH_GENERAL = 1024;
// a mark's lock changed. Object: the mark. To: none.
inline constexpr int HINT_MARK_LOCK_CHANGED = 1026;
// a track's name changed. Object: the track. To: none.
inline constexpr int HINT_TRACK_RENAMED = 1028;
// a track's description changed. Object: the track. To: V.
inline constexpr int HINT_TRACK_DESCRIPTION_CHANGED = 1032;
// a track's lock changed. Object: the track. To: none.
inline constexpr int HINT_TRACK_LOCK_CHANGED = 1034;
// a chart view was made, scrolled by keyboard or zoomed. Object: the view or its chart. To: S.
inline constexpr int HINT_CHART_VIEW_CHANGED = 1044;
// a navigation object was created. Object: the object. To: V, PR, PM, PT, PB.
inline constexpr int HINT_OBJECT_CREATED = 1048;
// an object's position changed. Object: the object. To: S, V, PR, PM, PT, PB, C.
inline constexpr int HINT_OBJECT_MOVED = 1050;
// an object's colour changed, or the active mark blinked. Object: the object. To: V.
inline constexpr int HINT_OBJECT_APPEARANCE_CHANGED = 1052;
// a drag of a positioned object starts. Object: the object. To: V.
inline constexpr int HINT_DRAG_STARTED = 1054;
// a dragged mark was dropped; its routes recompute their legs. Object: the mark. To: V.
inline constexpr int HINT_MARK_DRAG_ENDED = 1056;
// a mark, man-overboard mark or route became the boat's active object. Object: the object. To: V, PR, C.
inline constexpr int HINT_OBJECT_ACTIVATED = 1058;
// the boat's active mark, man-overboard mark or route was cleared. Object: the object. To: V, PR, C.
inline constexpr int HINT_OBJECT_DEACTIVATED = 1060;
// true wind speed changed or expired. Object: the boat. To: C.
inline constexpr int HINT_BOAT_TRUE_WIND_SPEED = 1062;
// apparent wind speed changed or expired. Object: the boat. To: C.
inline constexpr int HINT_BOAT_APPARENT_WIND_SPEED = 1063;
// true wind direction changed or expired. Object: the boat. To: C.
inline constexpr int HINT_BOAT_TRUE_WIND_DIRECTION = 1064;
// apparent wind direction changed or expired. Object: the boat. To: C.
inline constexpr int HINT_BOAT_APPARENT_WIND_DIRECTION = 1065;
// water depth changed or expired. Object: the boat. To: C.
inline constexpr int HINT_BOAT_DEPTH = 1066;
// true/magnetic choice or magnetic variation changed. Object: the boat. To: S, V, PR, PM, C.
inline constexpr int HINT_BEARING_REFERENCE_CHANGED = 1068;
// predictor line switched on or its length changed. Object: the boat. To: V.
inline constexpr int HINT_PREDICTOR_CHANGED = 1070;
// predictor line switched off. Object: the boat. To: V.
inline constexpr int HINT_PREDICTOR_OFF = 1072;
// the boat's name changed. Object: the boat. To: C.
inline constexpr int HINT_BOAT_RENAMED = 1073;
// a mark's symbol changed. Object: the mark. To: S, V.
inline constexpr int HINT_MARK_ICON_CHANGED = 1080;
// General and Description pages refresh. Object: the object. To: S.
inline constexpr int HINT_REFRESH_GENERAL_1082 = 1082;
// General and Description pages refresh. Object: the object. To: S.
inline constexpr int HINT_REFRESH_GENERAL_1084 = 1084;
// General and Description pages refresh. Object: the object. To: S.
inline constexpr int HINT_REFRESH_GENERAL_1086 = 1086;
// a boundary's description changed. Object: the boundary. To: S, V.
inline constexpr int HINT_BOUNDARY_DESCRIPTION_CHANGED = 1088;
// a boundary mark's description changed. Object: the boundary mark. To: S, V.
inline constexpr int HINT_BOUNDARY_MARK_DESCRIPTION_CHANGED = 1090;
// chart General, Boundaries, Edition and Technical pages refresh. Object: the chart. To: S.
inline constexpr int HINT_CHART_RECORD_CHANGED = 1092;
// chart General and Boundaries pages refresh. Object: the chart. To: S.
inline constexpr int HINT_CHART_BOUNDS_CHANGED = 1094;
// a point was appended to a track. Object: the track. To: V, PT.
inline constexpr int HINT_TRACK_POINT_ADDED = 1098;
// Range/Bearing page refresh. Object: the line. To: S.
inline constexpr int HINT_RANGE_BEARING_CHANGED = 1103;
// the program put the boat into the property sheet; views must not replace it at their next activation. Object: null. To: V.
inline constexpr int HINT_PROPERTIES_SHOWN = 1104;
// activate this mark for the boat on the user-interface thread. Object: the mark or man-overboard mark. To: the broadcast itself (Algorithms 2.1).
inline constexpr int HINT_ACTIVATE_REQUEST = 1105;
// deactivate this mark for the boat on the user-interface thread. Object: the mark or man-overboard mark. To: the broadcast itself.
inline constexpr int HINT_DEACTIVATE_REQUEST = 1106;
// deactivate this route on the user-interface thread; not delivered. Object: the route. To: the broadcast itself.
inline constexpr int HINT_DEACTIVATE_ROUTE_REQUEST = 1107;
// a route's name changed. Object: the route. To: PR.
inline constexpr int HINT_ROUTE_RENAMED = 1108;
// a boundary's name changed. Object: the boundary. To: PB.
inline constexpr int HINT_BOUNDARY_RENAMED = 1109;
// a route or range/bearing line was deleted, or lost its last legs. Object: null. To: S, V, PR, PM.
inline constexpr int HINT_COLLECTION_DELETED = 1110;
// a boundary was deleted. Object: null. To: S, V, PB.
inline constexpr int HINT_BOUNDARY_DELETED = 1111;
// a track was deleted. Object: null. To: S, V, PT.
inline constexpr int HINT_TRACK_DELETED = 1112;
// a range/bearing line was given up during its construction. Object: null. To: S.
inline constexpr int HINT_OBJECT_REMOVED = 1113;
// a mark was deleted or removed from a route. Object: null. To: S, V, PR, PM.
inline constexpr int HINT_MARK_DELETED = 1114;
// track points older than the age limit were dropped. Object: the track. To: V, PT.
inline constexpr int HINT_TRACK_POINTS_DROPPED = 1115;
// a boundary circle's radius changed. Object: the circle. To: S, V.
inline constexpr int HINT_CIRCLE_RADIUS_CHANGED = 1116;
// a name or description label was dragged. Object: the object. To: V.
inline constexpr int HINT_LABEL_MOVED = 1117;

// The code's name ("HINT_OBJECT_MOVED"), "0" for code 0, nullptr for an unknown code.
const char* UpdateHintName(int hint);

// What a receiver of broadcasts implements. sender is the view that broadcast the
// hint, or null; object is the object concerned (its type depends on the code), or
// null. GUI thread.
class IUpdateHintReceiver {
public:
    virtual ~IUpdateHintReceiver() = default;
    virtual void OnUpdateHint(const IUpdateHintReceiver* sender, int hint, void* object) = 0;
};

// The receivers, installed by the shell as its windows come and go (null: none).
// viewsInOpeningOrder returns the views of every open document, documents in the
// order they were opened; it is called once per broadcast, on the GUI thread.
struct HintReceivers {
    IUpdateHintReceiver* propertySheetFrame = nullptr;
    std::function<std::vector<IUpdateHintReceiver*>()> viewsInOpeningOrder;
    IUpdateHintReceiver* console = nullptr;
};
void SetHintReceivers(HintReceivers receivers);
void SetPropertySheetHintReceiver(IUpdateHintReceiver* frame);
void SetDocumentViewsProvider(std::function<std::vector<IUpdateHintReceiver*>()> viewsInOpeningOrder);
void SetConsoleHintReceiver(IUpdateHintReceiver* console);

// The actions of the requests that the arrival watch queues (it may not touch objects
// from its own thread): activate or deactivate a mark (or man-overboard mark) for the
// boat, deactivate a route. Installed by the object classes; GUI thread.
struct HintRequestActions {
    std::function<void(void* mark)> activateMark;     // HINT_ACTIVATE_REQUEST
    std::function<void(void* mark)> deactivateMark;   // HINT_DEACTIVATE_REQUEST
    std::function<void(void* route)> deactivateRoute; // HINT_DEACTIVATE_ROUTE_REQUEST
};
void SetHintRequestActions(HintRequestActions actions);

// Called for every broadcast made on the GUI thread outside a drain of the queue (the
// user's changes, not the worker threads'), before it is delivered, with the code as
// given; installed by the object manager (empty: none). GUI thread.
void SetDirectBroadcastObserver(std::function<void(int hint, void* object)> observer);

// Set while a print preview runs: broadcasts are dropped (the request actions
// still run). Set and cleared by the print-preview commands; GUI thread.
extern bool g_bPreviewRunning;

// Queues a hint; any thread; never waits for room. The queue holds at most 127 hints:
// when it is full the new hint is dropped and counted, the pending ones stay.
void PostUpdateHint(int hint, void* object);

// Queues the hint unless the same code for the same object is still waiting in the
// queue (a receiver reads the object's current values when the hint is broadcast, so
// one waiting copy announces every change made before the drain). Used by device
// input, so a fast device cannot fill the queue. True when it was queued. Any thread.
bool PostUpdateHintUnlessPending(int hint, void* object);

// Broadcasts every queued hint in posting order until the queue is empty, hints
// posted meanwhile (by receivers, by workers) included. GUI thread.
void ProcessPendingHints();

// Removes the queued hints that name the object (keeping the order of the others);
// called when the object goes, so that no later drain delivers a freed pointer. GUI
// thread.
void PurgePendingHints(const void* object);

// Delivers one hint to every receiver (see the top of this file): the request codes'
// actions first, then nothing more during a print preview; code 0 goes out as
// HINT_REFRESH_ALL; HINT_DEACTIVATE_ROUTE_REQUEST is never delivered. GUI thread.
void BroadcastUpdateHint(const IUpdateHintReceiver* sender, int hint, void* object);

// Sends HINT_PROPERTIES_SHOWN (no sender, no object) to the documents' views only.
void BroadcastPropertiesShown();

// While the program shuts down (set when the object manager starts its teardown)
// broadcasts do nothing at all, the request actions included.
void SetHintBroadcastShutdown(bool shuttingDown);

// The number of queued hints, and of hints dropped because the queue was full, since
// the start or ResetUpdateHintQueue. Any thread.
int PendingHintCount();
std::uint64_t DroppedHintCount();

// Empties the queue and zeroes the drop count (tests, and the start of a run).
void ResetUpdateHintQueue();
