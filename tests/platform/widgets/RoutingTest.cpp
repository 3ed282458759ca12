// The command router: the route (view, document, frame, main frame, application), the
// update pass with its greyed, checked and text states, and the shared actions.
#include "platform/widgets/ChildFrame.h"
#include "platform/widgets/CommandRouter.h"
#include "platform/widgets/Document.h"
#include "platform/widgets/Menus.h"
#include "tests/support/GuiFixture.h"

#include <QAction>
#include <QMenu>
#include <QMenuBar>

using namespace helmora::test;

namespace {

// A command id no table of the program uses, so that only the test's handlers answer.
constexpr std::uint32_t kShared = 32798;  // Center On Boat: view and frame both handle it

class FrameWithHandler : public pf::MdiFrame {
public:
    int runs = 0;
    std::string text;  // set by the update handler when not empty
    bool OnCmdMsg(std::uint32_t id, pf::CommandCall& call) override
    {
        if (id == kShared) {
            if (call.kind == pf::CommandCall::Kind::Run) {
                ++runs;
                StandInView::Journal().push_back("frame command " + std::to_string(id));
                return true;
            }
            if (call.kind == pf::CommandCall::Kind::Probe)
                return true;
        }
        if (id == 32842 && call.kind == pf::CommandCall::Kind::Update && !text.empty()) {
            call.ui->Enable(true);
            call.ui->SetText(text);
            return true;
        }
        return pf::MdiFrame::OnCmdMsg(id, call);
    }
};

QAction* ItemOf(QMenu* menu, std::uint32_t id)
{
    for (QAction* a : menu->actions())
        if (pf::MenuCommandId(a) == id)
            return a;
    return nullptr;
}

} // namespace

class Routing : public GuiFixture {
protected:
    void SetUp() override
    {
        GuiFixture::SetUp();
        // The fixture's frame, replaced by one whose own table handles kShared.
        m_frame.reset();
        auto frame = std::make_unique<FrameWithHandler>();
        m_handlerFrame = frame.get();
        m_frame = std::move(frame);
        m_frame->SetApplicationTarget(&m_app);
        m_frame->Router().SetIdleInterval(0);
        m_frame->resize(1000, 700);
        m_frame->show();
        Pump();
    }
    FrameWithHandler* m_handlerFrame = nullptr;
};

TEST_F(Routing, TheFirstTargetOnTheRouteRunsTheCommand)
{
    m_app.commands[kShared] = [] {};
    m_app.commands[32849] = [] {};  // Open Chart: the application only
    StandInView* view = OpenChart("A");
    view->commands[kShared] = [] {};

    struct Case {
        const char* name;
        std::function<void()> arrange;
        std::uint32_t id;
        std::string expected;  // journal entry, or "" for nothing
    };
    const Case cases[] = {
        {"a chart window is current: its view", [] {}, kShared, view->Name() + " command 32798"},
        {"past the view: the application", [] {}, 32849, "app command 32849"},
        {"no child window: the frame",
         [&] { view->GetParentFrame()->showMinimized(); view->GetDocument()->OnCloseDocument(); }, kShared,
         "frame command 32798"},
        {"nobody handles it", [] {}, 40999, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.arrange();
        Pump();
        Journal().clear();
        const bool handled = Frame().Router().Execute(c.id);
        EXPECT_EQ(handled, !c.expected.empty());
        if (c.expected.empty())
            EXPECT_TRUE(Journal().empty());
        else
            EXPECT_EQ(Journal(), std::vector<std::string>{c.expected});
    }
    // The frame's handler comes before the application's once no view is in front of it.
    m_app.commands.erase(kShared);
    EXPECT_TRUE(Frame().Router().Execute(kShared));
    EXPECT_EQ(m_handlerFrame->runs, 2);
}

TEST_F(Routing, TheUpdatePassEnablesWhatSomethingHandlesAndNothingElse)
{
    m_app.commands[32849] = [] {};
    QAction* open = Frame().Router().Action(32849);
    QAction* unhandled = Frame().Router().Action(40998);
    QAction* close = Frame().Router().Action(57602);
    Frame().Router().UpdateAll();
    EXPECT_TRUE(open->isEnabled());
    EXPECT_FALSE(unhandled->isEnabled()) << "a command nothing on the route handles is disabled";
    EXPECT_FALSE(close->isEnabled()) << "Close needs a document on the route";
    OpenChart("A");
    Frame().Router().UpdateAll();
    EXPECT_TRUE(close->isEnabled());
    EXPECT_EQ(open->data().toUInt(), 32849u);
    EXPECT_EQ(open->toolTip(), QStringLiteral("Open Chart"));
    EXPECT_EQ(open->statusTip(), QStringLiteral("Opens a chart window on an installed chart."));
}

TEST_F(Routing, AStaticallyGreyedItemStaysGreyedWithAHandlerPresent)
{
    m_app.commands[32876] = [] {};  // PlanBook..., greyed in 210
    m_app.commands[32824] = [] {};  // Copy Window, greyed in 100 and 210
    OpenChart("A");
    QMenu* window129 = Frame().Submenu(129, "window");
    emit window129->aboutToShow();
    EXPECT_TRUE(ItemOf(window129, 32876)->isEnabled());
    EXPECT_TRUE(ItemOf(window129, 32824)->isEnabled());
    OpenPlanBook();
    QMenu* window210 = Frame().Submenu(210, "window");
    emit window210->aboutToShow();
    EXPECT_FALSE(ItemOf(window210, 32876)->isEnabled());
    EXPECT_FALSE(ItemOf(window210, 32824)->isEnabled());
    for (std::uint32_t id : {57649u, 57650u, 57651u, 57652u})
        EXPECT_FALSE(ItemOf(window210, id)->isEnabled()) << id;
    QMenu* window100 = Frame().Submenu(100, "window");
    emit window100->aboutToShow();
    EXPECT_FALSE(ItemOf(window100, 32824)->isEnabled());
    EXPECT_TRUE(ItemOf(window100, 32876)->isEnabled());
}

TEST_F(Routing, ACheckMarkFollowsTheStateWithoutUserInput)
{
    StandInView* view = OpenChart("A");
    bool pointer = true;
    view->commands[32793] = [] {};
    view->checked[32793] = pointer;
    QAction* action = Frame().Router().Action(32793);
    Frame().Router().UpdateAll();
    EXPECT_TRUE(action->isChecked());
    view->checked[32793] = false;  // the tool changed behind the menu's back
    Frame().Router().SetIdleInterval(20);
    Pump(80);  // the timer pass for toolbar buttons
    EXPECT_FALSE(action->isChecked());
    view->checked[32793] = true;
    QMenu* tools = Frame().Submenu(129, "tools");
    emit tools->aboutToShow();  // a menu opened right after shows it
    EXPECT_TRUE(ItemOf(tools, 32793)->isChecked());
}

TEST_F(Routing, EachMenuShowsItsOwnTextForASharedActionAndUpdateHandlersCanChangeIt)
{
    OpenChart("A");
    QMenu* file129 = Frame().Submenu(129, "file");
    emit file129->aboutToShow();
    EXPECT_EQ(ItemOf(file129, 57602)->text(), QStringLiteral("&Close Chart\tCtrl+F4"));
    OpenPlanBook();
    QMenu* file210 = Frame().Submenu(210, "file");
    emit file210->aboutToShow();
    EXPECT_EQ(ItemOf(file210, 57602)->text(), QStringLiteral("&Close Plan Book\tCtrl+F4"));
    EXPECT_EQ(ItemOf(file210, 57602), Frame().Router().Action(57602)) << "one action per command";

    m_handlerFrame->text = "&Show Console";
    QMenu* window = Frame().Submenu(210, "window");
    emit window->aboutToShow();
    EXPECT_EQ(ItemOf(window, 32842)->text(), QStringLiteral("&Show Console"));
}

TEST_F(Routing, RangesPassTheIdOn)
{
    struct Zooming : StandInView {
        std::vector<std::uint32_t> levels;
        void OnZoomLevel(std::uint32_t id) { levels.push_back(id); }
        bool OnCmdMsg(std::uint32_t id, pf::CommandCall& call) override
        {
            static const pf::CommandMap<Zooming> map{pf::CommandRange(1460, 1475, &Zooming::OnZoomLevel)};
            return map.Route(*this, id, call) || StandInView::OnCmdMsg(id, call);
        }
    };
    auto* zooming = new Zooming;
    pf::DocTemplate zoomTemplate(129, m_documents, [] { return std::make_unique<pf::Document>(); },
                                 [] { return new pf::ChildFrame; }, [zooming] { return zooming; });
    ASSERT_NE(zoomTemplate.OpenDocument(Frame()), nullptr);
    for (std::uint32_t id : {1460u, 1463u, 1475u, 1476u})
        Frame().Router().Execute(id);
    EXPECT_EQ(zooming->levels, (std::vector<std::uint32_t>{1460, 1463, 1475}));
    EXPECT_TRUE(pf::CommandRouter::QueryAlong(1470, Frame().Route()).Enabled());
    EXPECT_FALSE(pf::CommandRouter::QueryAlong(1476, Frame().Route()).Enabled());
    m_documents.CloseAll();
    Pump();
}

TEST_F(Routing, TheAcceleratorsOfTheTableAndOfTheMenuTextsAreBound)
{
    struct Case {
        std::uint32_t id;
        const char* keys;
    };
    const Case cases[] = {{57607, "Ctrl+P"},  {57670, "F1"},      {57669, "Shift+F1"},
                          {32834, "Alt+Return"}, {57602, "Ctrl+F4"}, {57665, "Alt+F4"}};
    OpenChart("A");  // menu 129 is built, with its menu texts
    for (const Case& c : cases) {
        SCOPED_TRACE(c.keys);
        const QList<QKeySequence> keys = Frame().Router().Action(c.id)->shortcuts();
        EXPECT_TRUE(keys.contains(QKeySequence(QString::fromLatin1(c.keys), QKeySequence::PortableText)));
    }
    for (std::uint32_t unbound : {57634u, 57635u, 57637u, 57643u, 57680u, 57681u})
        EXPECT_EQ(Frame().Router().FindAction(unbound), nullptr) << unbound;
}
