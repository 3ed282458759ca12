// The hint broadcast reaches the views through the list of open documents.
#include "model/core/UpdateHints.h"
#include "platform/widgets/ChildFrame.h"
#include "platform/widgets/Document.h"
#include "tests/support/GuiFixture.h"

using namespace helmora::test;

// Sends hints directly with BroadcastUpdateHint or queues them with PostUpdateHint until
// ProcessPendingHints delivers them, then reads the journal to see which views got them. The hint
// spy records each broadcast once, however many views it reaches.
class Hints : public GuiFixture {};

TEST_F(Hints, TheBroadcastReachesTheViewsInOpeningOrderWithoutTheSender)
{
    StandInView* a = OpenChart("A");
    StandInView* b = OpenChart("B");
    StandInView* c = OpenChart("C");
    Journal().clear();
    // With b as sender, only a and c are told, in that order; the journal shows the code as the
    // number 1050.
    BroadcastUpdateHint(b, HINT_OBJECT_MOVED, nullptr);
    EXPECT_EQ(Journal(), (std::vector<std::string>{a->Name() + " hint 1050", c->Name() + " hint 1050"}));
    ASSERT_EQ(m_hintSpy.hints.size(), 1u);
    EXPECT_EQ(m_hintSpy.hints[0].sender, b);
    EXPECT_EQ(m_hintSpy.hints[0].code, HINT_OBJECT_MOVED);
}

TEST_F(Hints, AHintQueuedForAViewThatClosedBeforeTheDrainGoesOnlyToTheLiving)
{
    StandInView* keep = OpenChart("Keep");
    StandInView* closing = OpenChart("Closing");
    const std::string gone = closing->Name();
    PostUpdateHint(HINT_REFRESH_ALL, closing);  // queued by a worker while it was open
    closing->GetDocument()->OnCloseDocument();
    // The view is destroyed before the queue is drained, so the sender stored with the hint no
    // longer belongs to a living view.
    Pump();
    Journal().clear();
    ProcessPendingHints();
    EXPECT_EQ(Journal(), std::vector<std::string>{keep->Name() + " hint 1000"});
    EXPECT_EQ(m_hintSpy.hints.size(), 1u);
    (void)gone;
}

TEST_F(Hints, AViewClosingItsDocumentWhileAHintIsBeingDeliveredIsFreedAfterwards)
{
    StandInView* a = OpenChart("A");
    StandInView* b = OpenChart("B");
    QPointer<StandInView> watch(a);
    // a closes its own document from a command that broadcasts (as Delete does).
    a->commands[40010] = [&] {
        a->GetDocument()->OnCloseDocument();
        BroadcastUpdateHint(a, HINT_MARK_DELETED, nullptr);
    };
    // b was opened last and is active, so a must be activated first or the router would not find
    // command 40010.
    a->GetParentFrame()->ActivateFrame();
    Pump();
    Journal().clear();
    Frame().Router().Execute(40010);
    Pump();
    EXPECT_TRUE(watch.isNull());
    // Exactly one entry: b must be neither missed nor told twice when the sender's document has
    // just left the list.
    EXPECT_EQ(std::count(Journal().begin(), Journal().end(), b->Name() + " hint 1114"), 1);
}

TEST_F(Hints, TheUpdatePassRunsAfterABroadcast)
{
    StandInView* view = OpenChart("A");
    view->commands[32809] = [] {};
    view->checked[32809] = false;
    QAction* follow = Frame().Router().Action(32809);
    Frame().Router().UpdateAll();
    EXPECT_FALSE(follow->isChecked());
    view->checked[32809] = true;
    BroadcastUpdateHint(nullptr, HINT_REFRESH_ALL, nullptr);
    // UpdateAll is not called again; the broadcast alone must cause the pass that picks up the new
    // checked state.
    Pump();
    EXPECT_TRUE(follow->isChecked());
}
