// Documents, templates and their child windows: opening, closing from every place a close
// comes from, titles, and the list the hint broadcast walks.
#include "platform/widgets/ChildFrame.h"
#include "platform/widgets/CommandIds.h"
#include "platform/widgets/Document.h"
#include "tests/support/GuiFixture.h"

#include <stdexcept>

#include <QMdiArea>
#include <QPointer>

using namespace helmora::test;

class Documents : public GuiFixture {};

TEST_F(Documents, OpenRunsTheInitialUpdateBeforeReturningThenListsAndShowsTheWindow)
{
    bool listedDuringInit = true;
    // The hook has to be set before OpenChart, because the initial update runs inside that call
    // and a handler put on the returned view would come too late.
    m_prepareView = [&](StandInView& v) {
        v.onInitialUpdate = [&] { listedDuringInit = m_documents.size() != 0; };
    };
    StandInView* view = OpenChart("Chart A");
    ASSERT_NE(view, nullptr);
    // The init entry must be the very first one, so no activation may be journalled before the
    // view has initialised.
    EXPECT_EQ(Journal().front(), view->Name() + " init");
    EXPECT_FALSE(listedDuringInit) << "a document joins the list only once it is complete";
    ASSERT_EQ(m_documents.size(), 1u);
    EXPECT_EQ(m_documents.front(), view->GetDocument());
    EXPECT_TRUE(view->GetParentFrame()->isVisible());
    EXPECT_EQ(Frame().ActiveView(), view);
    // The view already had its client size while it initialised (a chart renders for it).
    EXPECT_GT(view->sizeAtInitialUpdate.width(), 100);
    EXPECT_GT(view->sizeAtInitialUpdate.height(), 100);
}

TEST_F(Documents, AnExceptionInTheInitialUpdateReachesTheOpenerAndLeavesNothingBehind)
{
    // An open document from before the failure shows that the cleanup removes only the failed one:
    // the counts below must be 1, not 0.
    StandInView* survivor = OpenChart("Chart A");
    QPointer<StandInView> failing;
    m_prepareView = [&](StandInView& v) {
        // The pointer is taken inside the hook because OpenDocument throws and never returns the
        // view.
        failing = &v;
        v.onInitialUpdate = [] { throw std::runtime_error("corrupt state file"); };
    };
    EXPECT_THROW(m_chartTemplate->OpenDocument(Frame()), std::runtime_error);
    // The hook refers to locals of this test and would make any further open throw as well.
    m_prepareView = nullptr;
    Pump();
    EXPECT_TRUE(failing.isNull()) << "the half-built view is destroyed";
    ASSERT_EQ(m_documents.size(), 1u);
    EXPECT_EQ(m_chartTemplate->Documents().size(), 1u);
    EXPECT_EQ(Frame().MdiArea()->subWindowList().size(), 1);
    EXPECT_EQ(Frame().ActiveView(), survivor);
}

TEST_F(Documents, AFactoryThatGivesNothingOpensNothing)
{
    // The factories come in the order document, frame, view. Here the first two succeed and the
    // last gives null, so the open has to discard what was already made.
    pf::DocTemplate noView(129, m_documents, [] { return std::make_unique<pf::Document>(); },
                           [] { return new pf::ChildFrame; }, [] { return nullptr; });
    EXPECT_EQ(noView.OpenDocument(Frame()), nullptr);
    pf::DocTemplate noDoc(129, m_documents, [] { return nullptr; }, [] { return new pf::ChildFrame; },
                          [] { return new StandInView; });
    EXPECT_EQ(noDoc.OpenDocument(Frame()), nullptr);
    Pump();
    EXPECT_TRUE(m_documents.empty());
    EXPECT_TRUE(noView.Documents().empty());
    EXPECT_TRUE(Frame().MdiArea()->subWindowList().isEmpty());
}

TEST_F(Documents, CloseAllFromAViewsOwnHandlerEndsWithAnEmptyListAndFreesAfterTheHandler)
{
    StandInView* a = OpenChart("A");
    StandInView* b = OpenChart("B");
    StandInView* c = OpenChart("C");
    QPointer<StandInView> pa(a), pb(b), pc(c);
    bool selfAliveInHandler = false;
    int loops = 0;
    c->commands[32888] = [&] {
        // Close All: while the list is not empty, close its first document.
        while (!m_documents.empty() && loops < 10) {
            // The loop ends only if each call removes the front document before returning. Three
            // documents give three passes; the limit of 10 turns a document that stays listed into
            // a failed count instead of a hang.
            m_documents.front()->OnCloseDocument();
            ++loops;
        }
        // The last pass closes c's own document while c's handler is still on the stack, so the
        // view must outlive the call that closed it.
        selfAliveInHandler = !pc.isNull();
        c->update();  // the view may still touch itself until its handler returns
    };
    ASSERT_EQ(Frame().ActiveView(), c);
    EXPECT_TRUE(Frame().Router().Execute(32888));
    EXPECT_EQ(loops, 3);
    EXPECT_TRUE(selfAliveInHandler);
    EXPECT_TRUE(m_documents.empty());
    Pump();
    EXPECT_TRUE(pa.isNull());
    EXPECT_TRUE(pb.isNull());
    EXPECT_TRUE(pc.isNull());
    EXPECT_TRUE(m_chartTemplate->Documents().empty());
    EXPECT_EQ(Frame().ActiveChild(), nullptr);
}

TEST_F(Documents, EveryWayOfClosingTakesTheDocumentOutOfTheListAtOnce)
{
    struct Case {
        const char* name;
        std::function<void(GuiFixture&, StandInView&)> close;
    };
    const Case cases[] = {
        {"the close command of the current window",
         [](GuiFixture& f, StandInView&) { f.Frame().Router().Execute(pf::kCmdFileClose); }},
        {"the view's own handler closing its document",
         [](GuiFixture& f, StandInView& v) {
             // The handler is run through the router, so the close starts inside a command of the
             // very view being closed.
             v.commands[40001] = [&v] { v.GetDocument()->OnCloseDocument(); };
             f.Frame().Router().Execute(40001);
         }},
        {"the frame's close button", [](GuiFixture&, StandInView& v) { v.GetParentFrame()->close(); }},
        {"a direct close", [](GuiFixture&, StandInView& v) { v.GetDocument()->OnCloseDocument(); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Keep is opened first, which leaves Closing as the active window that the router commands
        // act on.
        StandInView* keep = OpenChart("Keep");
        StandInView* view = OpenChart("Closing");
        QPointer<StandInView> watch(view);
        // After the close this pointer serves only as a key for Contains; the test does not
        // dereference it.
        pf::Document* doc = view->GetDocument();
        c.close(*this, *view);
        EXPECT_FALSE(m_documents.Contains(doc));
        EXPECT_EQ(m_documents.size(), 1u);
        Pump();
        EXPECT_TRUE(watch.isNull());
        EXPECT_EQ(Frame().ActiveView(), keep);
        // Closing the remaining document lets the next case start from an empty list.
        keep->GetDocument()->OnCloseDocument();
        Pump();
        EXPECT_TRUE(m_documents.empty());
    }
}

TEST_F(Documents, AClosingViewHearsNothingMore)
{
    StandInView* other = OpenChart("Other");
    StandInView* view = OpenChart("Closing");
    // The timer gives the view a source of events that could still arrive after its document has
    // closed.
    view->SetTimer(17, 5);
    // The name is copied because the view is gone by the time the journal is searched.
    const std::string name = view->Name();
    view->commands[40002] = [view] {
        view->GetDocument()->OnCloseDocument();
        view->repaint();  // a paint asked for after the close is not delivered
    };
    Journal().clear();
    Frame().Router().Execute(40002);
    Pump(40);
    bool closed = false;
    // Entries before the closing one are allowed. After it, an entry that starts with this view's
    // name is a failure, while those of the other view, which becomes active, pass.
    for (const std::string& entry : Journal()) {
        if (entry == name + " closing")
            closed = true;
        else if (closed && entry.rfind(name, 0) == 0)
            ADD_FAILURE() << "after its document closed, the view heard: " << entry;
    }
    EXPECT_TRUE(closed);
    EXPECT_EQ(Frame().ActiveView(), other);
}

TEST_F(Documents, ViewsInOpeningOrderSkipTheSender)
{
    StandInView* a = OpenChart("A");
    StandInView* b = OpenChart("B");
    StandInView* c = OpenChart("C");
    EXPECT_EQ(m_documents.ViewsInOrder(), (std::vector<pf::View*>{a, b, c}));
    EXPECT_EQ(m_documents.ViewsInOrder(b), (std::vector<pf::View*>{a, c}));
    // There is no Pump() before the next check, so the view must drop out of the order at the
    // close itself, not at its destruction.
    b->GetDocument()->OnCloseDocument();
    EXPECT_EQ(m_documents.ViewsInOrder(), (std::vector<pf::View*>{a, c})) << "a closing view gets no hints";
}

TEST_F(Documents, TitlesFollowTheDocumentAndTheCurrentWindow)
{
    EXPECT_EQ(Frame().windowTitle(), QStringLiteral("Helmora"));
    StandInView* a = OpenChart("12221_1 - 1:80000 (1:80000) Chesapeake");
    EXPECT_EQ(a->GetParentFrame()->windowTitle(), QStringLiteral("12221_1 - 1:80000 (1:80000) Chesapeake"));
    EXPECT_EQ(Frame().windowTitle(), QStringLiteral("Helmora - 12221_1 - 1:80000 (1:80000) Chesapeake"));
    a->GetDocument()->SetTitle("Renamed");
    EXPECT_EQ(Frame().windowTitle(), QStringLiteral("Helmora - Renamed"));
    StandInView* b = OpenChart("Second");
    EXPECT_EQ(Frame().windowTitle(), QStringLiteral("Helmora - Second"));
    // Qt can merge a maximised subwindow's title into the main window's as "Helmora - [Second]";
    // the title must keep its own form without brackets.
    b->GetParentFrame()->showMaximized();
    Pump();
    EXPECT_EQ(Frame().windowTitle(), QStringLiteral("Helmora - Second"));
    m_documents.CloseAll();
    Pump();
    EXPECT_EQ(Frame().windowTitle(), QStringLiteral("Helmora"));
}

TEST_F(Documents, ClosingTheMainWindowClosesEveryDocument)
{
    QPointer<StandInView> a = OpenChart("A");
    QPointer<StandInView> b = OpenChart("B");
    Journal().clear();
    Frame().close();
    Pump();
    EXPECT_TRUE(m_documents.empty());
    EXPECT_TRUE(a.isNull());
    EXPECT_TRUE(b.isNull());
    // Closing one of two windows would normally activate the other. During shutdown the remaining
    // view must not be activated just before it closes too.
    for (const std::string& entry : Journal())
        EXPECT_EQ(entry.find("activate"), std::string::npos) << entry;
}

TEST_F(Documents, TheMainWindowTakesNoDroppedFiles)
{
    EXPECT_FALSE(Frame().acceptDrops());
    EXPECT_FALSE(Frame().MdiArea()->acceptDrops());
}

TEST_F(Documents, AWindowOpenedOverAMaximisedOneInitialisesAtTheSizeItIsShownAt)
{
    StandInView* first = OpenChart("Chart A");
    ASSERT_NE(first, nullptr);
    first->GetParentFrame()->showMaximized();
    Pump();
    ASSERT_TRUE(first->GetParentFrame()->isMaximized());
    StandInView* second = OpenChart("Chart B");
    ASSERT_NE(second, nullptr);
    Pump();
    ASSERT_TRUE(second->GetParentFrame()->isMaximized()) << "the area opens it maximised as the current one was";
    // A view initialised at normal size and maximised afterwards would have recorded a smaller
    // size here.
    EXPECT_EQ(second->sizeAtInitialUpdate, second->size());
}
