#pragma once
// The one manager of every navigation object (g_pNavObjects): identities and ownership,
// ten typed lists, the registered chart views, the model lock, the default colours, pens,
// label fonts and symbol strips, drawing in layers, hit tests and the automatic save.
//
// Threads. The model lock (LockModel) is a recursive lock held around every change of
// screen geometry: by RegisterView, UnregisterView, UpdateAllForView, OffsetAllForView,
// by objects around their own updates, by the views around their changes, and by the
// boat's worker threads when they move the boat or a track. Lock order: the boat's
// arrival gate, the model lock, a track's point lock; nothing waits for the arrival gate
// while holding the model lock. Creation, deletion, drawing, hit tests and the typed lists
// belong to the GUI thread.
#include <chrono>
#include <cstdint>
#include <functional>
#include <list>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

#include "model/objects/NavObjRef.h"
#include "platform/core/RuntimeClass.h"
#include "platform/core/Types.h"
#include "platform/gui/DrawObjects.h"
#include "platform/gui/Font.h"
#include "platform/gui/SymbolStrips.h"

class CNavObject;
class CNavMarkBase;
class CNavBoundaryCircle;
class INavChartView;

namespace pf {
class Dc;
}

// The typed lists, in the order of their fields.
enum class NavList : int {
    Marks,             // marks and man-overboard marks
    Vessels,           // the boat
    BoundaryMarks,
    RangeBearingMarks,
    Annotations,       // every CNavDataMarkBase
    Routes,
    Tracks,
    Boundaries,
    BoundaryCircles,
    RangeBearingLines,
    None,              // an object of another class is in no typed list
};
inline constexpr int kNavListCount = 10;

// The progress dialog of a save (the shell's): SaveState steps it once per object.
class INavSaveProgress {
public:
    virtual ~INavSaveProgress() = default;
    virtual void Step() = 0;
};

// How the automatic save sets up its progress dialog.
struct NavSaveProgressSetup {
    int step = 1;
    int rangeMin = 0;
    int rangeMax = 0;  // the number of objects
    int position = 0;
    int itemsLeft = 0; // shown in control 1984
    std::string message = "Saving Information to Database";
    double secondsPerItem = 0.25;
    int estimateEverySteps = 10;
};

// Where a save of the changes started by the manager stands.
enum class NavChangesSave {
    Running,   // still writing
    Succeeded, // it ended and wrote everything
    Failed,    // it ended without writing (the shell has told the user)
};

// What the manager needs of the windows, installed by the shell (each may stay empty:
// the active view then counts as idle, the save does nothing, ...). GUI thread.
struct NavObjectManagerHooks {
    // Whether the active view is a chart view that is busy: another tool than the pointer,
    // or an object, a label or a circle rim being dragged.
    std::function<bool()> activeViewIsBusy;
    // Whether the user is in the middle of something a save must not cut into: a drag,
    // a rubber band or a construction in any chart window, or a modal dialog.
    std::function<bool()> userIsBusy;
    // Writes the state file (the application's SaveState).
    std::function<void()> saveState;
    // Starts saving the navigation objects and the state file without waiting for the
    // writing (the application's StartBackgroundSave); false when it could not start.
    std::function<bool()> startChangesSave;
    // Where the save started last stands; it reports Succeeded or Failed once, after
    // which no save runs (a failure has been reported to the user then).
    std::function<NavChangesSave()> pollChangesSave;
    // Opens the save's progress dialog, modeless over the main window when it exists.
    std::function<std::unique_ptr<INavSaveProgress>(const NavSaveProgressSetup&)> openSaveProgress;
    // The wait cursor on (true) and off.
    std::function<void(bool on)> waitCursor;
    // Whether the night colours are shown (g_bNightColors).
    std::function<bool()> nightColors;
};
void SetNavObjectManagerHooks(NavObjectManagerHooks hooks);
// The hooks in place now: an installer adds its own members to them and sets them again.
NavObjectManagerHooks CurrentNavObjectManagerHooks();

class CNavObjectManager {
public:
    // The resources of the symbol strips (linked from helmora_res_symbols, whose program
    // calls Q_INIT_RESOURCE(symbols)).
    static constexpr const char* kSymbolStripPath = ":/res/symbols/symbols.png";
    static constexpr const char* kMaskStripPath = ":/res/symbols/masks.png";

    // Reads the default colours and the save interval from g_pSettings (built-in values
    // without it). With resources, also makes the fonts (a QGuiApplication must exist)
    // and loads the symbol strips (a failure is fatal); without, fonts are null and
    // nothing draws symbols (worker-thread tests without a window system).
    explicit CNavObjectManager(bool withResources = true);
    // Teardown: the boat first (g_pBoat cleared, its threads joined by its destructor),
    // then every other object from the oldest; no hint is broadcast meanwhile.
    ~CNavObjectManager();
    CNavObjectManager(const CNavObjectManager&) = delete;
    CNavObjectManager& operator=(const CNavObjectManager&) = delete;

    // --- objects -------------------------------------------------------------------
    // A new default object of the class with its identity, its record, its typed-list
    // entry and its screen records; null for a class that is no navigation class or
    // cannot be created. Out of memory is fatal. The caller places it and broadcasts
    // HINT_OBJECT_CREATED.
    CNavObject* CreateNavObject(const pf::RuntimeClass& cls);
    template <class T>
    T* CreateNavObject()
    {
        return static_cast<T*>(CreateNavObject(T::ClassObject()));
    }
    // The typed list the object's class belongs to.
    // The navigation database's load: an object made by its class's factory and filled
    // re-enters under its stored identity (the manager owns it then). False, and nothing
    // taken, when the identity is 0 or in use.
    bool AdoptLoadedObject(CNavObject* object, std::uint32_t id);
    static NavList TypedListOf(const CNavObject& object);
    void AddToTypedList(CNavObject* object);
    // Removes the object's record (without deleting it), its typed-list entry and the
    // queued hints that name it. Called once by the destructor of each object.
    void Unregister(CNavObject* object);

    // Fills the reference's pointer from its identity; false (pointer null) when no
    // object has it. Identity 0 is left alone (true).
    bool ResolveRef(CNavObjRef& ref) const;
    // Whether the reference still names a live object: its identity is held and by the
    // same pointer (a new object at a freed address does not pass).
    bool IsLiveObject(const CNavObjRef& ref) const;
    bool IsLiveObject(std::uint32_t id, const CNavObject* object) const;
    // Whether the pointer is an object the manager owns (for pointers that come back
    // from the hint queue, whose entries are purged when their object goes).
    bool OwnsObject(const void* object) const;
    CNavObject* FindObject(std::uint32_t id) const;
    bool IsIdInUse(std::uint32_t id) const { return m_index.count(id) != 0; }

    std::size_t ObjectCount() const { return m_objects.size(); }
    // Every object in creation order (the records stay owned here).
    std::vector<CNavObject*> Objects() const;
    const std::list<CNavObjRef>& List(NavList list) const;
    // The objects of a typed list, oldest first.
    std::vector<CNavObject*> ListObjects(NavList list) const;

    // --- views ---------------------------------------------------------------------
    // The first free index (the array grows by one when none is free); every object gets a
    // record for it.
    int RegisterView(INavChartView* view);
    void UnregisterView(int index);
    int ViewCount() const { return int(m_views.size()); }
    INavChartView* View(int index) const;
    // Every visible object recomputed for the view, list by list, oldest first:
    // positioned objects before the collections that use their pixels.
    void UpdateAllForView(int index);
    // Every object, visible or not, moved by a scroll.
    void OffsetAllForView(int index, std::int32_t dx, std::int32_t dy);
    // Every object's labels laid out for drawing in the view let go (DrawAll does it when
    // the view's zoom changed since it last drew).
    void ClearLabelRuns(int index);

    // --- drawing and hit tests (GUI thread) ----------------------------------------
    // Every visible object in layers: range/bearing lines, boundaries, routes, the active
    // route, tracks; then annotations, boundary marks, circles, range/bearing marks,
    // marks; then the vessels. Within a list the newest first, so the oldest is on top.
    void DrawAll(int view, pf::Dc& dc, const pf::Rect& clip);
    // The first visible object under the point, oldest first within a list, in the order
    // vessels, marks, range/bearing marks, boundary marks, circles, annotations, tracks,
    // the active route, routes, boundaries, range/bearing lines; null for none.
    CNavObject* ObjectAt(int view, pf::Point point);
    // The positioned object whose shown name (part 1) or description (part 2) label is
    // under the point.
    CNavMarkBase* DragTargetAt(int view, pf::Point point, int& part);
    // The first visible boundary circle whose rim is under the point.
    CNavBoundaryCircle* CircleRimAt(int view, pf::Point point);

    // --- colours ---------------------------------------------------------------------
    void SetRouteColor(pf::COLORREF color);
    void SetActiveRouteColor(pf::COLORREF color);
    void SetTrackColor(pf::COLORREF color);
    void SetBoundaryColor(pf::COLORREF color);
    void SetRangeBearingColor(pf::COLORREF color);

    // --- automatic save --------------------------------------------------------------
    // Saves the state file when more than the interval has passed since the last save,
    // the active view is idle and no save runs. Called by the main frame's timer.
    void AutosaveIfDue(std::chrono::steady_clock::time_point now);
    // Tests: the clock read for "the time after the save" and for the time of a change.
    void SetSteadyClock(std::function<std::chrono::steady_clock::time_point()> clock);

    // --- saving soon after a change ----------------------------------------------------
    // How long the objects must be left alone before their changes are saved; how long
    // changes that go on without such a pause wait at most; how long a failed save waits
    // before the next try.
    static constexpr std::chrono::seconds kChangesQuiet{2};
    static constexpr std::chrono::seconds kChangesLatest{10};
    static constexpr std::chrono::seconds kChangesRetry{30};
    // The user changed the navigation objects (a hint broadcast on the GUI thread, not one
    // of the workers' queue). GUI thread.
    void NoteUserChange();
    // Called on every tick of the main frame's timer: collects the save in flight, and
    // starts a save of the changes (off the GUI thread, through the hooks) when there are
    // unsaved ones, the objects were left alone for kChangesQuiet (or changes have gone
    // on for kChangesLatest), the last failure is kChangesRetry old, the user is not busy
    // (userIsBusy) and no other save runs: at most one is in flight. GUI thread.
    void SaveChangesIfDue(std::chrono::steady_clock::time_point now);
    // Whether changes wait for a save (a save in flight has not ended yet).
    bool ChangesUnsaved() const { return m_changeCount != m_savedCount; }
    bool ChangesSaveRunning() const { return m_changesSaveRunning; }

    bool LoadSymbolBitmaps(const std::string& symbolPath = kSymbolStripPath,
                           const std::string& maskPath = kMaskStripPath);
    const pf::SymbolStrips& Symbols() const { return m_symbols; }

    // --- the model lock ------------------------------------------------------------
    [[nodiscard]] std::unique_lock<std::recursive_mutex> LockModel() const
    {
        return std::unique_lock<std::recursive_mutex>(m_lock);
    }
    std::recursive_mutex& ModelLock() const { return m_lock; }

    // Inside UpdateAllForView (model lock held): positioned objects leave the update of
    // their collections to it, which updates every collection after them.
    bool UpdatingAllForView() const { return m_updatingAll; }
    // Inside UpdateAllForView, a number of its own (0 outside): what a collection learns
    // of its marks' places during the pass holds for the whole pass, as nothing changes
    // the collections meanwhile.
    std::uint64_t UpdatePass() const { return m_updatingAll ? m_updatePass : 0; }

    // Fields, in the order of their table.
    std::chrono::steady_clock::time_point m_lastSave;
    int m_autosaveInterval = 600; // seconds
    pf::Brush m_hNullBrush = pf::Brush::Hollow();
    INavSaveProgress* m_pProgressDlg = nullptr; // while a save runs (also set by the main frame's close)
    pf::Pen m_hRoutePen;
    pf::Pen m_hActiveRoutePen;
    pf::Pen m_hRangeBearingPen;
    pf::Pen m_hBoundaryPen;
    pf::Pen m_hCirclePen;
    pf::Pen m_hTrackPen;
    pf::COLORREF m_routeColor = 0x000000;
    pf::COLORREF m_activeRouteColor = 0x30FF00;
    pf::COLORREF m_rangeBearingColor = 0xFF00FF;
    pf::COLORREF m_boundaryColor = 0x4040FF;
    pf::COLORREF m_trackColor = 0x0000FF;
    pf::Font m_hNameFont;  // names and descriptions of positioned objects
    pf::Font m_hLabelFont; // leg and range/bearing labels

private:
    struct IndexEntry {
        std::list<CNavOID*>::iterator record;
        NavList list = NavList::None;
        std::list<CNavObjRef>::iterator ref;
    };

    std::list<CNavObjRef>& MutableList(NavList list) { return m_lists[int(list)]; }
    void RebuildPens();
    void DrawList(NavList list, int view, pf::Dc& dc, const pf::Rect& clip, const CNavObject* skip = nullptr);

    std::vector<INavChartView*> m_views; // by view index; a freed index holds null
    std::vector<std::int32_t> m_drawnZoom; // by view index: the zoom DrawAll last drew at (0: none)
    mutable std::recursive_mutex m_lock;
    std::list<CNavOID*> m_objects; // every object, in creation order; the records are owned
    std::list<CNavObjRef> m_lists[kNavListCount];
    std::unordered_map<std::uint32_t, IndexEntry> m_index; // by identity
    std::unordered_map<const void*, std::uint32_t> m_byAddress;
    pf::SymbolStrips m_symbols; // resources 181 (symbols) and 182 (masks)
    std::function<std::chrono::steady_clock::time_point()> m_steadyNow;
    bool m_updatingAll = false; // under m_lock
    std::uint64_t m_updatePass = 0; // under m_lock
    // Saving soon after a change (GUI thread): changes counted, the count the last
    // successful save took, the count the save in flight took.
    std::uint64_t m_changeCount = 0;
    std::uint64_t m_savedCount = 0;
    std::uint64_t m_savingCount = 0;
    std::chrono::steady_clock::time_point m_lastChange;
    std::chrono::steady_clock::time_point m_firstUnsavedChange;
    std::chrono::steady_clock::time_point m_retryAfter;
    bool m_changesSaveRunning = false;
    bool m_checkingChanges = false; // a box of the check's own lets the timer in again
};

extern CNavObjectManager* g_pNavObjects;

// Start-up, after the settings and before the boat: creates g_pNavObjects, reads the
// save interval (AutoSaveTimeIntervalMinutes, 10 when not above 0, times 60 truncated),
// loads the symbol strips and installs the actions of the arrival watch's requests.
CNavObjectManager* CreateNavObjectManager();
// The main frame's final teardown.
void DeleteNavObjectManager();

// The model lock of g_pNavObjects, or an empty lock when there is no manager.
[[nodiscard]] std::unique_lock<std::recursive_mutex> LockNavModel();
// The manager's fonts, or null fonts when there is no manager.
const pf::Font& NavNameFont();
const pf::Font& NavLabelFont();

// Whether a hint announces a change of what the navigation database keeps: every code but
// those of windows and pages only (a view made or scrolled, a page refreshed, a drag
// starting, the chart's pages). Its direct broadcasts count as the user's changes.
bool HintChangesNavObjects(int hint);

// The save interval in seconds that a value of AutoSaveTimeIntervalMinutes gives.
int AutosaveIntervalSeconds(const std::string& minutesText);
