/*
 * Broadcasts change codes to registered receivers, and holds posted codes in a fixed ring until
 * the GUI thread drains them. Posting and purging work on the ring under its lock;
 * ProcessPendingHints removes one entry at a time and hands it to BroadcastUpdateHint, which runs
 * request actions, tells the observer and then calls the receivers. Receivers, actions and the
 * drain depth have no lock and rely on staying on the GUI thread, while the shutdown flag is
 * atomic. Objects travel as raw pointers, so an object must be purged from the ring before it is
 * freed.
 */
#include "model/core/UpdateHints.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <mutex>

bool g_bPreviewRunning = false;

namespace {

struct HintName {
    int code;
    const char* name;
};

// UpdateHintName searches this table from the top, so a new code needs an entry here or its name
// comes back as nullptr.
constexpr HintName kHintNames[] = {
    {0, "0"},
    {HINT_REFRESH_ALL, "HINT_REFRESH_ALL"},
    {HINT_ROUTE_REVERSED, "HINT_ROUTE_REVERSED"},
    {HINT_BOAT_MOTION_DATA, "HINT_BOAT_MOTION_DATA"},
    {HINT_REFRESH_DESCRIPTION, "HINT_REFRESH_DESCRIPTION"},
    {HINT_OBJECT_RENAMED, "HINT_OBJECT_RENAMED"},
    {HINT_MARK_TEXT_CHANGED, "HINT_MARK_TEXT_CHANGED"},
    {HINT_OBJECT_UNLOCKED, "HINT_OBJECT_UNLOCKED"},
    {HINT_VESSEL_UNLOCKED, "HINT_VESSEL_UNLOCKED"},
    {HINT_REFRESH_GENERAL, "HINT_REFRESH_GENERAL"},
    {HINT_MARK_LOCK_CHANGED, "HINT_MARK_LOCK_CHANGED"},
    {HINT_TRACK_RENAMED, "HINT_TRACK_RENAMED"},
    {HINT_TRACK_DESCRIPTION_CHANGED, "HINT_TRACK_DESCRIPTION_CHANGED"},
    {HINT_TRACK_LOCK_CHANGED, "HINT_TRACK_LOCK_CHANGED"},
    {HINT_CHART_VIEW_CHANGED, "HINT_CHART_VIEW_CHANGED"},
    {HINT_OBJECT_CREATED, "HINT_OBJECT_CREATED"},
    {HINT_OBJECT_MOVED, "HINT_OBJECT_MOVED"},
    {HINT_OBJECT_APPEARANCE_CHANGED, "HINT_OBJECT_APPEARANCE_CHANGED"},
    {HINT_DRAG_STARTED, "HINT_DRAG_STARTED"},
    {HINT_MARK_DRAG_ENDED, "HINT_MARK_DRAG_ENDED"},
    {HINT_OBJECT_ACTIVATED, "HINT_OBJECT_ACTIVATED"},
    {HINT_OBJECT_DEACTIVATED, "HINT_OBJECT_DEACTIVATED"},
    {HINT_BOAT_TRUE_WIND_SPEED, "HINT_BOAT_TRUE_WIND_SPEED"},
    {HINT_BOAT_APPARENT_WIND_SPEED, "HINT_BOAT_APPARENT_WIND_SPEED"},
    {HINT_BOAT_TRUE_WIND_DIRECTION, "HINT_BOAT_TRUE_WIND_DIRECTION"},
    {HINT_BOAT_APPARENT_WIND_DIRECTION, "HINT_BOAT_APPARENT_WIND_DIRECTION"},
    {HINT_BOAT_DEPTH, "HINT_BOAT_DEPTH"},
    {HINT_BEARING_REFERENCE_CHANGED, "HINT_BEARING_REFERENCE_CHANGED"},
    {HINT_PREDICTOR_CHANGED, "HINT_PREDICTOR_CHANGED"},
    {HINT_PREDICTOR_OFF, "HINT_PREDICTOR_OFF"},
    {HINT_BOAT_RENAMED, "HINT_BOAT_RENAMED"},
    {HINT_MARK_ICON_CHANGED, "HINT_MARK_ICON_CHANGED"},
    {HINT_REFRESH_GENERAL_1082, "HINT_REFRESH_GENERAL_1082"},
    {HINT_REFRESH_GENERAL_1084, "HINT_REFRESH_GENERAL_1084"},
    {HINT_REFRESH_GENERAL_1086, "HINT_REFRESH_GENERAL_1086"},
    {HINT_BOUNDARY_DESCRIPTION_CHANGED, "HINT_BOUNDARY_DESCRIPTION_CHANGED"},
    {HINT_BOUNDARY_MARK_DESCRIPTION_CHANGED, "HINT_BOUNDARY_MARK_DESCRIPTION_CHANGED"},
    {HINT_CHART_RECORD_CHANGED, "HINT_CHART_RECORD_CHANGED"},
    {HINT_CHART_BOUNDS_CHANGED, "HINT_CHART_BOUNDS_CHANGED"},
    {HINT_TRACK_POINT_ADDED, "HINT_TRACK_POINT_ADDED"},
    {HINT_RANGE_BEARING_CHANGED, "HINT_RANGE_BEARING_CHANGED"},
    {HINT_PROPERTIES_SHOWN, "HINT_PROPERTIES_SHOWN"},
    {HINT_ACTIVATE_REQUEST, "HINT_ACTIVATE_REQUEST"},
    {HINT_DEACTIVATE_REQUEST, "HINT_DEACTIVATE_REQUEST"},
    {HINT_DEACTIVATE_ROUTE_REQUEST, "HINT_DEACTIVATE_ROUTE_REQUEST"},
    {HINT_ROUTE_RENAMED, "HINT_ROUTE_RENAMED"},
    {HINT_BOUNDARY_RENAMED, "HINT_BOUNDARY_RENAMED"},
    {HINT_COLLECTION_DELETED, "HINT_COLLECTION_DELETED"},
    {HINT_BOUNDARY_DELETED, "HINT_BOUNDARY_DELETED"},
    {HINT_TRACK_DELETED, "HINT_TRACK_DELETED"},
    {HINT_OBJECT_REMOVED, "HINT_OBJECT_REMOVED"},
    {HINT_MARK_DELETED, "HINT_MARK_DELETED"},
    {HINT_TRACK_POINTS_DROPPED, "HINT_TRACK_POINTS_DROPPED"},
    {HINT_CIRCLE_RADIUS_CHANGED, "HINT_CIRCLE_RADIUS_CHANGED"},
    {HINT_LABEL_MOVED, "HINT_LABEL_MOVED"},
};

// The ring: empty when the indices are equal, so at most kSlots - 1 hints wait.
// Both indices and the entries are read and written under the lock only; the lock
// is never held while a hint is delivered, so receivers may post and broadcast.
constexpr int kSlots = 128;

struct QueuedHint {
    int hint = 0;
    void* object = nullptr;
};

struct HintQueue {
    std::mutex lock;
    std::array<QueuedHint, kSlots> entries{};
    // The oldest waiting entry is at read; write is the next free slot.
    int read = 0;
    int write = 0;
    std::uint64_t dropped = 0;
};

HintQueue& Queue()
{
    // Never destroyed: a worker may still post while the process ends.
    static HintQueue* queue = new HintQueue;
    return *queue;
}

int Next(int index)
{
    // Wraps at the end of the array: 127 is followed by 0.
    return (index + 1) % kSlots;
}

// Receivers and actions: set and used on the GUI thread only.
HintReceivers g_receivers;
HintRequestActions g_actions;
std::atomic<bool> g_shutdown{false};
// GUI thread: the observer of direct broadcasts, and the depth of drains running.
std::function<void(int hint, void* object)> g_directObserver;
// A count rather than a flag, because a receiver may start a nested drain; when that one ends, the
// outer drain must still be seen as running.
int g_draining = 0;

} // namespace

const char* UpdateHintName(int hint)
{
    for (const HintName& entry : kHintNames)
        if (entry.code == hint)
            return entry.name;
    return nullptr;
}

void SetHintReceivers(HintReceivers receivers)
{
    // Replaces all three registrations together, so a member left at its default clears the
    // earlier one. The single setters below leave the other two alone.
    g_receivers = std::move(receivers);
}

void SetPropertySheetHintReceiver(IUpdateHintReceiver* frame)
{
    g_receivers.propertySheetFrame = frame;
}

void SetDocumentViewsProvider(std::function<std::vector<IUpdateHintReceiver*>()> viewsInOpeningOrder)
{
    g_receivers.viewsInOpeningOrder = std::move(viewsInOpeningOrder);
}

void SetConsoleHintReceiver(IUpdateHintReceiver* console)
{
    g_receivers.console = console;
}

void SetHintRequestActions(HintRequestActions actions)
{
    g_actions = std::move(actions);
}

void PostUpdateHint(int hint, void* object)
{
    HintQueue& q = Queue();
    std::scoped_lock lock(q.lock);
    // One slot stays unused, since filling it would make the indices equal and a full ring look
    // empty. With read 0 and write 127, Next gives 0, so the ring is full at 127 hints.
    if (Next(q.write) == q.read) {
        ++q.dropped; // full: keep what waits, drop the newest
        return;
    }
    q.entries[q.write] = {hint, object};
    q.write = Next(q.write);
}

bool PostUpdateHintUnlessPending(int hint, void* object)
{
    HintQueue& q = Queue();
    std::scoped_lock lock(q.lock);
    // The search and the insertion share one lock hold, so two threads cannot both queue the same
    // pair. An entry the drain has already removed no longer counts, so a change made during its
    // delivery is queued again.
    for (int i = q.read; i != q.write; i = Next(i))
        if (q.entries[i].hint == hint && q.entries[i].object == object)
            return false;
    if (Next(q.write) == q.read) {
        ++q.dropped;
        // False therefore means either already waiting or no room; only the second case raises the
        // drop count.
        return false;
    }
    q.entries[q.write] = {hint, object};
    q.write = Next(q.write);
    return true;
}

void SetDirectBroadcastObserver(std::function<void(int hint, void* object)> observer)
{
    g_directObserver = std::move(observer);
}

void ProcessPendingHints()
{
    HintQueue& q = Queue();
    ++g_draining;
    struct Drained {
        // The destructor lowers the depth on the return inside the loop and also when a receiver
        // throws.
        ~Drained() { --g_draining; }
    } drained;
    for (;;) {
        QueuedHint entry;
        {
            std::scoped_lock lock(q.lock);
            if (q.read == q.write)
                return;
            // The entry is copied and removed before the lock is released, so a receiver may post,
            // purge or drain during delivery without meeting this hint again.
            entry = q.entries[q.read];
            q.read = Next(q.read);
        }
        BroadcastUpdateHint(nullptr, entry.hint, entry.object);
    }
}

void PurgePendingHints(const void* object)
{
    HintQueue& q = Queue();
    std::scoped_lock lock(q.lock);
    // Compacts in place: kept never passes i, so only slots already examined are overwritten.
    // Purging A from A B A C leaves B C, with write two slots after read. A null object matches
    // the hints queued without one.
    int kept = q.read;
    for (int i = q.read; i != q.write; i = Next(i)) {
        if (q.entries[i].object == object)
            continue;
        q.entries[kept] = q.entries[i];
        kept = Next(kept);
    }
    q.write = kept;
}

void BroadcastUpdateHint(const IUpdateHintReceiver* sender, int hint, void* object)
{
    // Tested before the switch so that request actions stop as well. Hints drained in this state
    // are removed from the ring and discarded.
    if (g_shutdown)
        return;
    // Requests run ahead of the preview test, so a preview does not lose them. The two mark
    // requests go on to the observer and receivers; the route request returns here and reaches
    // neither.
    switch (hint) {
    case HINT_ACTIVATE_REQUEST:
        if (g_actions.activateMark)
            g_actions.activateMark(object);
        break;
    case HINT_DEACTIVATE_REQUEST:
        if (g_actions.deactivateMark)
            g_actions.deactivateMark(object);
        break;
    case HINT_DEACTIVATE_ROUTE_REQUEST:
        if (g_actions.deactivateRoute)
            g_actions.deactivateRoute(object);
        return;
    default:
        break;
    }
    // Placed before the preview test and the change of code 0, so the observer hears broadcasts
    // that a preview suppresses and sees 0 as 0. A broadcast that a receiver makes during a drain
    // counts as part of the drain and is not observed.
    if (g_directObserver && g_draining == 0)
        g_directObserver(hint, object);
    if (g_bPreviewRunning)
        return;
    if (hint == 0)
        hint = HINT_REFRESH_ALL;

    // Each receiver is looked up when its turn comes: an earlier receiver may have
    // replaced or removed it.
    if (IUpdateHintReceiver* frame = g_receivers.propertySheetFrame)
        frame->OnUpdateHint(sender, hint, object);
    if (g_receivers.viewsInOpeningOrder) {
        // Fetched after the property-sheet frame has run, so the list reflects what its handler
        // did to the views.
        const std::vector<IUpdateHintReceiver*> views = g_receivers.viewsInOpeningOrder();
        for (IUpdateHintReceiver* view : views) {
            if (!view || view == sender)
                continue;
            // An earlier view's handler may have closed this one: only views still
            // open hear the hint.
            if (views.size() > 1) {
                // The pointer is only compared until it is found in the fresh list, since the view
                // may already be destroyed. With a single view no earlier view handler has run, so
                // the second lookup is skipped.
                const std::vector<IUpdateHintReceiver*> open = g_receivers.viewsInOpeningOrder();
                if (std::find(open.begin(), open.end(), view) == open.end())
                    continue;
            }
            view->OnUpdateHint(sender, hint, object);
        }
    }
    if (IUpdateHintReceiver* console = g_receivers.console)
        console->OnUpdateHint(sender, hint, object);
}

void BroadcastPropertiesShown()
{
    // This path bypasses BroadcastUpdateHint, so it also delivers during a print preview and does
    // not call the observer. The provider is tested because calling an empty std::function throws.
    if (g_shutdown || !g_receivers.viewsInOpeningOrder)
        return;
    for (IUpdateHintReceiver* view : g_receivers.viewsInOpeningOrder())
        if (view)
            view->OnUpdateHint(nullptr, HINT_PROPERTIES_SHOWN, nullptr);
}

void SetHintBroadcastShutdown(bool shuttingDown)
{
    g_shutdown = shuttingDown;
}

int PendingHintCount()
{
    HintQueue& q = Queue();
    std::scoped_lock lock(q.lock);
    // Adding kSlots keeps the difference from going negative after a wrap: read 126 and write 2
    // give (2 - 126 + 128) % 128 = 4.
    return (q.write - q.read + kSlots) % kSlots;
}

std::uint64_t DroppedHintCount()
{
    HintQueue& q = Queue();
    std::scoped_lock lock(q.lock);
    return q.dropped;
}

void ResetUpdateHintQueue()
{
    HintQueue& q = Queue();
    std::scoped_lock lock(q.lock);
    // Equal indices are enough to empty the ring; old entries stay in the array but are
    // overwritten before they can be read again.
    q.read = q.write = 0;
    q.dropped = 0;
}
