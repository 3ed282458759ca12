// The save of the user's changes: which broadcasts count as changes, and when the timer's
// ticks start a save (a few seconds after the changes stop, never while the user is busy
// or another save runs, one at a time, later after a failure).
#include "model/objects/NavObjectManager.h"

#include <algorithm>
#include <chrono>
#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "model/core/UpdateHints.h"
#include "model/objects/NavMark.h"
#include "tests/model/support/NavStandIns.h"

using namespace navtest;

namespace {

using Clock = std::chrono::steady_clock;

// Both tests call Restart() for each row, so that changes noted by one row's manager do not leak
// into the next.
class NavChangesSaveTest : public NavFixture {
protected:
    // A fresh manager (the teardown of the last one shut the broadcasts).
    void Restart()
    {
        // The order matters: the shutdown that the deletion leaves behind is lifted before the new
        // manager is used, and the view is registered again because its number came from the
        // manager just deleted.
        DeleteNavObjectManager();
        SetHintBroadcastShutdown(false);
        CreateNavObjectManager();
        view = g_pNavObjects->RegisterView(&chart);
    }
};

// Each row sends one thing to a manager with nothing unsaved and looks whether it now has changes.
// The way a hint travels decides as well as its code: HINT_OBJECT_MOVED counts when broadcast
// directly and does not when it comes out of the queue.
TEST_F(NavChangesSaveTest, DirectBroadcastsOfObjectChangesCountAndTheWorkersQueueDoesNot)
{
    struct Case {
        const char* name;
        std::function<void(CNavMark*)> send;
        bool counts;
    };
    const Case cases[] = {
        {"a mark moved", [](CNavMark* m) { BroadcastUpdateHint(nullptr, HINT_OBJECT_MOVED, m); }, true},
        {"a mark renamed", [](CNavMark* m) { BroadcastUpdateHint(nullptr, HINT_OBJECT_RENAMED, m); }, true},
        {"a route deleted", [](CNavMark*) { BroadcastUpdateHint(nullptr, HINT_COLLECTION_DELETED, nullptr); }, true},
        {"settings applied (code 0)", [](CNavMark*) { BroadcastUpdateHint(nullptr, 0, nullptr); }, true},
        {"a label dragged", [](CNavMark* m) { BroadcastUpdateHint(nullptr, HINT_LABEL_MOVED, m); }, true},
        {"a view scrolled", [](CNavMark*) { BroadcastUpdateHint(nullptr, HINT_CHART_VIEW_CHANGED, nullptr); }, false},
        {"a page refreshed", [](CNavMark* m) { BroadcastUpdateHint(nullptr, HINT_REFRESH_GENERAL, m); }, false},
        {"a drag starts", [](CNavMark* m) { BroadcastUpdateHint(nullptr, HINT_DRAG_STARTED, m); }, false},
        {"the boat's properties shown", [](CNavMark*) { BroadcastPropertiesShown(); }, false},
        {"a move queued by a worker, then drained",
         [](CNavMark* m) {
             PostUpdateHint(HINT_OBJECT_MOVED, m);
             ProcessPendingHints();
         },
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Restart();
        auto* mark = Make<CNavMark>("m");
        // Checked before the send, or a change noted while making the mark would pass for the
        // row's own.
        ASSERT_FALSE(g_pNavObjects->ChangesUnsaved()) << "making an object without its broadcast is no change";
        c.send(mark);
        EXPECT_EQ(g_pNavObjects->ChangesUnsaved(), c.counts);
    }
    // Without a manager nothing is observed.
    DeleteNavObjectManager();
    // Broadcasts are reopened before there is a manager, so the next one goes out while nobody can
    // note it. The manager made afterwards must start with nothing unsaved.
    SetHintBroadcastShutdown(false);
    BroadcastUpdateHint(nullptr, HINT_OBJECT_MOVED, nullptr);
    CreateNavObjectManager();
    view = g_pNavObjects->RegisterView(&chart);
    EXPECT_FALSE(g_pNavObjects->ChangesUnsaved());
}

// A second-by-second timeline: what happens before each tick, and the ticks at which a
// save starts.
TEST_F(NavChangesSaveTest, ASaveStartsAFewSecondsAfterTheChangesStopOneAtATime)
{
    struct Case {
        const char* name;
        std::map<int, std::vector<std::string>> events; // second -> events before its tick
        int until;
        std::vector<int> starts;
    };
    // Events come before the tick of their second. A change waits for two quiet seconds: changed
    // at 0, saved at 2. Steady changes keep restarting that wait until the limit of ten seconds
    // from the first one forces a save at 10. A failure seen at tick 3 puts the next try at 3 + 30
    // = 33. A change at 3 during a save has waited long enough when that save ends at 6, so the
    // next one starts in the same tick.
    const Case cases[] = {
        {"nothing changed", {}, 20, {}},
        {"one change: two seconds later", {{0, {"change"}}, {3, {"done"}}}, 20, {2}},
        {"one change, the save takes long: no second save", {{0, {"change"}}, {9, {"done"}}}, 20, {2}},
        {"changes every second: at the latest ten seconds after the first",
         {{0, {"change"}}, {1, {"change"}}, {2, {"change"}}, {3, {"change"}}, {4, {"change"}}, {5, {"change"}},
          {6, {"change"}}, {7, {"change"}}, {8, {"change"}}, {9, {"change"}}, {10, {"change"}}, {11, {"done"}}},
         13, {10}},
        {"a change during the save: saved once that one ends",
         {{0, {"change"}}, {3, {"change"}}, {6, {"done"}}, {7, {"done"}}}, 20, {2, 6}},
        {"a drag, rubber band, construction or modal dialog defers it",
         {{0, {"change", "busy"}}, {7, {"idle"}}, {8, {"done"}}}, 20, {7}},
        {"the close's or the interval's save runs", {{0, {"change", "saving"}}, {5, {"saved"}}, {6, {"done"}}}, 20, {5}},
        {"a failed save is tried again thirty seconds later",
         {{0, {"change"}}, {3, {"fail"}}, {34, {"done"}}}, 40, {2, 33}},
        {"the save could not start: the next tick tries", {{0, {"change", "refuse"}}, {4, {"accept"}}, {5, {"done"}}}, 9,
         {4}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Restart();
        const Clock::time_point start = Clock::now();
        Clock::time_point now = start;
        // The manager takes its time from here, so changes are stamped with the simulated second
        // and the test needs no real waiting.
        g_pNavObjects->SetSteadyClock([&now] { return now; });
        bool busy = false, refuse = false, running = false;
        // What the next poll will report; Running means that the save has not ended yet.
        NavChangesSave ending = NavChangesSave::Running;
        int inFlight = 0, mostInFlight = 0;
        std::vector<int> starts;
        // Declared outside the loop because startChangesSave records it as the tick of the start.
        int second = 0;
        NavObjectManagerHooks hooks;
        hooks.userIsBusy = [&] { return busy; };
        hooks.startChangesSave = [&] {
            // A refused start is not recorded and leaves running false, so the last row lists just
            // 4, the first tick at which starts are accepted again.
            if (refuse)
                return false;
            starts.push_back(second);
            running = true;
            mostInFlight = std::max(mostInFlight, ++inFlight);
            return true;
        };
        hooks.pollChangesSave = [&] {
            if (ending == NavChangesSave::Running)
                return NavChangesSave::Running;
            running = false;
            --inFlight;
            // Handing out the ending also resets it to Running. Otherwise a save started in the
            // same tick, as at second 6 in the row with a change during the save, would be
            // reported as finished at the next poll.
            return std::exchange(ending, NavChangesSave::Running);
        };
        SetNavObjectManagerHooks(hooks);
        auto* mark = Make<CNavMark>("m");
        INavSaveProgress* closing = reinterpret_cast<INavSaveProgress*>(&busy);
        for (second = 0; second <= c.until; ++second) {
            // The clock moves before the events, so a change in this second carries this second's
            // time.
            now = start + std::chrono::seconds(second);
            if (auto it = c.events.find(second); it != c.events.end())
                for (const std::string& e : it->second) {
                    // "done" and "fail" take effect only while a save runs; an ending set earlier
                    // would be handed to the next save as its own. "saving" and "saved" set and
                    // clear the pointer that stands for a save started elsewhere.
                    if (e == "change")
                        BroadcastUpdateHint(nullptr, HINT_OBJECT_MOVED, mark);
                    else if (e == "busy")
                        busy = true;
                    else if (e == "idle")
                        busy = false;
                    else if (e == "done" && running)
                        ending = NavChangesSave::Succeeded;
                    else if (e == "fail" && running)
                        ending = NavChangesSave::Failed;
                    else if (e == "saving")
                        g_pNavObjects->m_pProgressDlg = closing;
                    else if (e == "saved")
                        g_pNavObjects->m_pProgressDlg = nullptr;
                    else if (e == "refuse")
                        refuse = true;
                    else if (e == "accept")
                        refuse = false;
                }
            g_pNavObjects->SaveChangesIfDue(now);
        }
        EXPECT_EQ(starts, c.starts);
        EXPECT_LE(mostInFlight, 1) << "at most one save in flight";
        // A save still running at the end would leave the question open, so the check is made only
        // when none is.
        if (!running) {
            EXPECT_FALSE(g_pNavObjects->ChangesUnsaved()) << "every change saved in the end";
        }
        // The hooks refer to this round's locals and are taken off before those go out of scope.
        SetNavObjectManagerHooks({});
    }
}

} // namespace
