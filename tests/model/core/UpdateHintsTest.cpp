// The broadcast of update hints: receiver order, the special codes, the print preview,
// the queue's capacity and the purge of an object's hints.
#include "model/core/UpdateHints.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace {

// One log entry. Receivers and request actions write to the same log, so a test can check the
// order between them; the defaulted comparison lets it compare whole logs.
struct Delivery {
    std::string receiver;
    int hint;
    void* object;
    const IUpdateHintReceiver* sender;
    bool operator==(const Delivery&) const = default;
};

std::vector<Delivery> g_log;

// Logs a hint before it runs onHint, so whatever the handler sets off appears later in the log. An
// unset onHint is skipped, since calling an empty std::function throws.
class Recorder : public IUpdateHintReceiver {
public:
    explicit Recorder(std::string name) : name_(std::move(name)) {}
    void OnUpdateHint(const IUpdateHintReceiver* sender, int hint, void* object) override
    {
        g_log.push_back({name_, hint, object, sender});
        if (onHint)
            onHint(hint, object);
    }
    std::function<void(int, void*)> onHint;

private:
    std::string name_;
};

// Reduces the log to names in order of arrival; entries of request actions are included under the
// action's name.
std::vector<std::string> Receivers()
{
    std::vector<std::string> names;
    for (const Delivery& d : g_log)
        names.push_back(d.receiver);
    return names;
}

class UpdateHintsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        g_log.clear();
        ResetUpdateHintQueue();
        HintReceivers receivers;
        receivers.propertySheetFrame = &sheet;
        // Two documents, the first (a chart window) opened first; the second (the
        // PlanBook) with one view, then a third chart window.
        receivers.viewsInOpeningOrder = [this] {
            // The list is built on each call from members of this fixture, so the provider must
            // not stay registered after the fixture is gone.
            return std::vector<IUpdateHintReceiver*>{&chartA, &planBook, &chartB};
        };
        receivers.console = &console;
        SetHintReceivers(std::move(receivers));
        HintRequestActions actions;
        // The actions log themselves with hint 0, which tells them apart from deliveries: a
        // broadcast of 0 reaches the receivers as HINT_REFRESH_ALL.
        actions.activateMark = [](void* o) { g_log.push_back({"activate", 0, o, nullptr}); };
        actions.deactivateMark = [](void* o) { g_log.push_back({"deactivate", 0, o, nullptr}); };
        actions.deactivateRoute = [](void* o) { g_log.push_back({"deactivateRoute", 0, o, nullptr}); };
        SetHintRequestActions(std::move(actions));
    }
    // The registrations point into this fixture and the flags are global. Both are put back here,
    // which also runs after a failed test, so that the next test does not inherit them.
    void TearDown() override
    {
        SetHintReceivers({});
        SetHintRequestActions({});
        g_bPreviewRunning = false;
        SetHintBroadcastShutdown(false);
        ResetUpdateHintQueue();
    }
    Recorder sheet{"sheet"}, chartA{"chartA"}, planBook{"planBook"}, chartB{"chartB"}, console{"console"};
    int mark = 0, route = 0, other = 0;
};

TEST_F(UpdateHintsTest, BroadcastReachesSheetThenViewsInOpeningOrderThenConsole)
{
    BroadcastUpdateHint(nullptr, HINT_OBJECT_MOVED, &mark);
    EXPECT_EQ(Receivers(), (std::vector<std::string>{"sheet", "chartA", "planBook", "chartB", "console"}));
    for (const Delivery& d : g_log) {
        EXPECT_EQ(d.hint, HINT_OBJECT_MOVED);
        EXPECT_EQ(d.object, &mark);
        EXPECT_EQ(d.sender, nullptr);
    }
}

TEST_F(UpdateHintsTest, TheSendingViewIsSkippedAndTheOthersLearnWhoSentIt)
{
    // The sender drops out of the list of receivers, while the pointer to it travels with every
    // delivery, so a receiver can tell whose change it hears of.
    BroadcastUpdateHint(&chartA, HINT_DRAG_STARTED, &mark);
    EXPECT_EQ(Receivers(), (std::vector<std::string>{"sheet", "planBook", "chartB", "console"}));
    for (const Delivery& d : g_log)
        EXPECT_EQ(d.sender, &chartA);
}

TEST_F(UpdateHintsTest, SpecialCodes)
{
    struct Case {
        const char* name;
        int hint;
        bool preview;
        std::vector<std::string> expected;
        int delivered; // the code the receivers see
    };
    const std::vector<std::string> everyone = {"sheet", "chartA", "planBook", "chartB", "console"};
    // Builds the expected names for a code whose action has to run before the first receiver hears
    // of it.
    auto with = [&](const char* action) {
        std::vector<std::string> v{action};
        v.insert(v.end(), everyone.begin(), everyone.end());
        return v;
    };
    // The preview stops deliveries but not actions: 1105 normally logs "activate" and five
    // receivers, during a preview only "activate". A delivered code of 0 marks rows in which no
    // receiver is reached.
    const Case cases[] = {
        {"0 arrives as 1000", 0, false, everyone, HINT_REFRESH_ALL},
        {"1105 activates, then goes to everyone", HINT_ACTIVATE_REQUEST, false, with("activate"),
         HINT_ACTIVATE_REQUEST},
        {"1106 deactivates, then goes to everyone", HINT_DEACTIVATE_REQUEST, false, with("deactivate"),
         HINT_DEACTIVATE_REQUEST},
        {"1107 deactivates the route and reaches nobody", HINT_DEACTIVATE_ROUTE_REQUEST, false,
         {"deactivateRoute"}, 0},
        {"a preview drops the broadcast", HINT_OBJECT_MOVED, true, {}, 0},
        {"a preview drops 0 too", 0, true, {}, 0},
        {"1105 during a preview still activates", HINT_ACTIVATE_REQUEST, true, {"activate"}, 0},
        {"1107 during a preview still deactivates", HINT_DEACTIVATE_ROUTE_REQUEST, true, {"deactivateRoute"},
         0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        g_log.clear();
        g_bPreviewRunning = c.preview;
        BroadcastUpdateHint(nullptr, c.hint, &mark);
        // Cleared before the checks, so the flag does not carry over into the next row.
        g_bPreviewRunning = false;
        EXPECT_EQ(Receivers(), c.expected);
        for (const Delivery& d : g_log) {
            EXPECT_EQ(d.object, &mark);
            // Entries with hint 0 come from the actions and carry no code to compare.
            if (d.hint != 0) {
                EXPECT_EQ(d.hint, c.delivered) << d.receiver;
            }
        }
    }
}

TEST_F(UpdateHintsTest, NothingHappensWhileShuttingDown)
{
    SetHintBroadcastShutdown(true);
    // The activate request is the telling one: a preview would still let its action run, whereas
    // shutdown stops the action as well.
    BroadcastUpdateHint(nullptr, HINT_ACTIVATE_REQUEST, &mark);
    BroadcastUpdateHint(nullptr, HINT_COLLECTION_DELETED, nullptr);
    BroadcastPropertiesShown();
    EXPECT_TRUE(g_log.empty());
}

TEST_F(UpdateHintsTest, PropertiesShownReachesTheViewsOnly)
{
    // The sheet and the console are registered here too, so their absence from the log shows that
    // they are passed over on purpose.
    BroadcastPropertiesShown();
    EXPECT_EQ(Receivers(), (std::vector<std::string>{"chartA", "planBook", "chartB"}));
    for (const Delivery& d : g_log) {
        EXPECT_EQ(d.hint, HINT_PROPERTIES_SHOWN);
        EXPECT_EQ(d.object, nullptr);
        EXPECT_EQ(d.sender, nullptr);
    }
}

TEST_F(UpdateHintsTest, MissingReceiversAreSkipped)
{
    // Each receiver can be unregistered by itself. A null sheet and a null provider are stepped
    // over, and the broadcast goes on to the console.
    SetPropertySheetHintReceiver(nullptr);
    SetDocumentViewsProvider(nullptr);
    BroadcastUpdateHint(nullptr, HINT_REFRESH_ALL, nullptr);
    EXPECT_EQ(Receivers(), std::vector<std::string>{"console"});
}

TEST_F(UpdateHintsTest, AReceiverRemovedDuringTheBroadcastIsNotCalled)
{
    // The sheet comes first, so the console is gone before its turn. The broadcast has to look up
    // the console when it gets there; a pointer taken at the start would still be called.
    sheet.onHint = [](int, void*) { SetConsoleHintReceiver(nullptr); };
    BroadcastUpdateHint(nullptr, HINT_REFRESH_ALL, nullptr);
    EXPECT_EQ(Receivers(), (std::vector<std::string>{"sheet", "chartA", "planBook", "chartB"}));
}

TEST_F(UpdateHintsTest, AViewClosedByAnEarlierViewDuringTheBroadcastHearsNothing)
{
    // The PlanBook's handler closes the last chart window: its document leaves the list
    // at once, and the window may be freed, so the broadcast must not reach it.
    bool chartBOpen = true;
    HintReceivers receivers;
    // The answer changes in the middle of the broadcast. A list fetched once at the start would
    // still hold chartB, so the expected log requires the views to be checked again after a
    // handler has run.
    receivers.viewsInOpeningOrder = [&] {
        std::vector<IUpdateHintReceiver*> views{&chartA, &planBook};
        if (chartBOpen)
            views.push_back(&chartB);
        return views;
    };
    receivers.console = &console;
    SetHintReceivers(std::move(receivers));
    planBook.onHint = [&](int, void*) { chartBOpen = false; };
    BroadcastUpdateHint(nullptr, HINT_REFRESH_ALL, nullptr);
    EXPECT_EQ(Receivers(), (std::vector<std::string>{"chartA", "planBook", "console"}));
}

// Only the console records, to keep the logs short.
class QueueTest : public UpdateHintsTest {
protected:
    // The base set-up runs first for the clean log, the empty queue and the request actions, which
    // stay registered; only the receivers are replaced.
    void SetUp() override
    {
        UpdateHintsTest::SetUp();
        HintReceivers receivers;
        receivers.console = &console;
        SetHintReceivers(std::move(receivers));
    }
    // Turns a number into a distinct object pointer. Such pointers are only compared and logged,
    // never followed.
    static void* Tag(std::uintptr_t n) { return reinterpret_cast<void*>(n); }
};

TEST_F(QueueTest, AFullQueueKeepsItsPendingHintsAndDropsTheNewest)
{
    for (std::uintptr_t i = 1; i <= 200; ++i)
        PostUpdateHint(HINT_OBJECT_MOVED, Tag(i));
    // Of the 200 posts the first 127 fit and the other 73 are counted as dropped.
    EXPECT_EQ(PendingHintCount(), 127);
    EXPECT_EQ(DroppedHintCount(), 73u);

    ProcessPendingHints();
    ASSERT_EQ(g_log.size(), 127u);
    // Objects 1 to 127 arrive in the order they were posted, which shows that a full queue turns
    // the new hint away and does not overwrite the oldest.
    for (std::size_t i = 0; i < g_log.size(); ++i)
        EXPECT_EQ(g_log[i].object, Tag(i + 1)) << i;
    EXPECT_EQ(PendingHintCount(), 0);

    // Room again once drained.
    g_log.clear();
    PostUpdateHint(HINT_TRACK_POINT_ADDED, Tag(500));
    ProcessPendingHints();
    ASSERT_EQ(g_log.size(), 1u);
    EXPECT_EQ(g_log[0].object, Tag(500));
}

TEST_F(QueueTest, AHintStillWaitingIsNotQueuedTwice)
{
    // A hint counts as a duplicate only if both code and object match one that is waiting,
    // wherever in the queue that one stands. The four accepted here are moved/1, track point/1,
    // moved/2 and appearance/1.
    EXPECT_TRUE(PostUpdateHintUnlessPending(HINT_OBJECT_MOVED, Tag(1)));
    PostUpdateHint(HINT_TRACK_POINT_ADDED, Tag(1));
    EXPECT_FALSE(PostUpdateHintUnlessPending(HINT_OBJECT_MOVED, Tag(1))) << "behind another hint, still waiting";
    EXPECT_TRUE(PostUpdateHintUnlessPending(HINT_OBJECT_MOVED, Tag(2))) << "another object";
    EXPECT_TRUE(PostUpdateHintUnlessPending(HINT_OBJECT_APPEARANCE_CHANGED, Tag(1))) << "another code";
    EXPECT_EQ(PendingHintCount(), 4);
    ProcessPendingHints();
    EXPECT_TRUE(PostUpdateHintUnlessPending(HINT_OBJECT_MOVED, Tag(1))) << "drained: announced again";

    // One hint is waiting already, so the loop adds 126 and stops exactly at the capacity without
    // a drop. Object 9999 is not among them, so its refusal is due to the full queue and not to a
    // duplicate.
    for (std::uintptr_t i = 10; PendingHintCount() < 127; ++i)
        PostUpdateHint(HINT_OBJECT_MOVED, Tag(i));
    EXPECT_FALSE(PostUpdateHintUnlessPending(HINT_OBJECT_MOVED, Tag(9999)));
    EXPECT_EQ(DroppedHintCount(), 1u) << "a full queue drops and counts it as PostUpdateHint does";
}

TEST_F(QueueTest, HintsPostedDuringADrainArriveInTheSameDrain)
{
    // The handler answers only HINT_OBJECT_MOVED. If it answered its own follow-up hint as well,
    // the drain would never end.
    console.onHint = [](int hint, void* object) {
        if (hint == HINT_OBJECT_MOVED)
            PostUpdateHint(HINT_OBJECT_APPEARANCE_CHANGED, object);
    };
    PostUpdateHint(HINT_OBJECT_MOVED, Tag(1));
    PostUpdateHint(HINT_OBJECT_MOVED, Tag(2));
    ProcessPendingHints();
    // Follow-up hints join at the tail: both moves go out before either appearance change, and the
    // drain goes on until the queue is empty.
    const std::vector<Delivery> expected = {
        {"console", HINT_OBJECT_MOVED, Tag(1), nullptr},
        {"console", HINT_OBJECT_MOVED, Tag(2), nullptr},
        {"console", HINT_OBJECT_APPEARANCE_CHANGED, Tag(1), nullptr},
        {"console", HINT_OBJECT_APPEARANCE_CHANGED, Tag(2), nullptr},
    };
    EXPECT_EQ(g_log, expected);
    EXPECT_EQ(PendingHintCount(), 0);
}

TEST_F(QueueTest, QueuedHintsGoOutAsBroadcastsWithTheirActions)
{
    PostUpdateHint(0, nullptr);
    PostUpdateHint(HINT_DEACTIVATE_ROUTE_REQUEST, &route);
    PostUpdateHint(HINT_ACTIVATE_REQUEST, &mark);
    ProcessPendingHints();
    // Queued codes get the same treatment as direct ones: 0 becomes HINT_REFRESH_ALL, the route
    // request runs its action and reaches nobody, and the activate request runs its action before
    // the console hears it. A queued hint has no sender.
    const std::vector<Delivery> expected = {
        {"console", HINT_REFRESH_ALL, nullptr, nullptr},
        {"deactivateRoute", 0, &route, nullptr},
        {"activate", 0, &mark, nullptr},
        {"console", HINT_ACTIVATE_REQUEST, &mark, nullptr},
    };
    EXPECT_EQ(g_log, expected);
}

TEST_F(QueueTest, APurgedObjectsHintsNeverArrive)
{
    // Wrapped around the end of the ring, so that the purge compacts across it.
    for (std::uintptr_t i = 0; i < 120; ++i)
        PostUpdateHint(HINT_OBJECT_MOVED, Tag(1000));
    // The drain empties the queue but leaves its start 120 places further on, so the 14 hints
    // posted next run past the end of the ring.
    ProcessPendingHints();
    g_log.clear();

    PostUpdateHint(HINT_OBJECT_MOVED, &mark);
    PostUpdateHint(HINT_OBJECT_MOVED, &other);
    PostUpdateHint(HINT_DEACTIVATE_REQUEST, &mark);
    PostUpdateHint(HINT_OBJECT_APPEARANCE_CHANGED, &mark);
    for (std::uintptr_t i = 1; i <= 10; ++i)
        PostUpdateHint(HINT_TRACK_POINT_ADDED, Tag(i));
    // Three of the 14 hints belong to the mark, first, third and fourth, so the purge has to close
    // gaps between survivors and keep their order. Eleven remain.
    PurgePendingHints(&mark);
    EXPECT_EQ(PendingHintCount(), 11);

    ProcessPendingHints();
    ASSERT_EQ(g_log.size(), 11u);
    EXPECT_EQ(g_log[0].object, &other);
    for (std::uintptr_t i = 1; i <= 10; ++i)
        EXPECT_EQ(g_log[i].object, Tag(i));

    // A purge of a full queue makes room.
    for (int i = 0; i < 127; ++i)
        PostUpdateHint(HINT_OBJECT_MOVED, i % 2 ? &mark : &other);
    // Odd values of i went to the mark: 63 of the 127. The 64 for the other object stay, and the
    // next post finds room.
    PurgePendingHints(&mark);
    EXPECT_EQ(PendingHintCount(), 64);
    PostUpdateHint(HINT_OBJECT_MOVED, &route);
    EXPECT_EQ(PendingHintCount(), 65);
}

TEST_F(QueueTest, APurgeFromAReceiverDuringADrainStopsTheRest)
{
    // As a mark's destruction does while the queue drains.
    console.onHint = [this](int hint, void*) {
        if (hint == HINT_MARK_DELETED)
            PurgePendingHints(&mark);
    };
    PostUpdateHint(HINT_MARK_DELETED, nullptr);
    PostUpdateHint(HINT_OBJECT_MOVED, &mark);
    PostUpdateHint(HINT_OBJECT_MOVED, &other);
    ProcessPendingHints();
    ASSERT_EQ(g_log.size(), 2u);
    EXPECT_EQ(g_log[1].object, &other);
}

TEST(UpdateHintNames, EveryCodeHasItsName)
{
    // A name is the spelling of its constant. Code 0 gives the text "0", while a number without a
    // name gives a null pointer, which callers have to check before printing.
    EXPECT_STREQ(UpdateHintName(HINT_OBJECT_MOVED), "HINT_OBJECT_MOVED");
    EXPECT_STREQ(UpdateHintName(HINT_REFRESH_GENERAL_1086), "HINT_REFRESH_GENERAL_1086");
    EXPECT_STREQ(UpdateHintName(0), "0");
    EXPECT_EQ(UpdateHintName(1001), nullptr);
}

} // namespace
