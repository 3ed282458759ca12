// The chart view's tools on the plotting grid: routes, boundaries and range/bearing lines
// built by clicks, their finish and their deletion with fewer than two marks, the Instant
// Waypoint, the Event Mark, the join tools and the AutoScroll commands.
#include "tests/app/view/input/ViewInputSupport.h"

#include "charts/manager/InstalledChart.h"
#include "model/core/AppSettings.h"
#include "model/core/NavClock.h"
#include "model/objects/NavBoundary.h"
#include "model/objects/NavBoundaryMark.h"
#include "model/objects/NavRangeBearing.h"
#include "model/objects/NavRangeBearingMark.h"
#include "model/objects/NavRoute.h"
#include "model/vessel/NavBoat.h"
#include "model/vessel/NavVesselBase.h"
#include "platform/widgets/Beep.h"
#include "app/HintViews.h"
#include "platform/widgets/ChildFrame.h"
#include "platform/widgets/MouseCapture.h"
#include "tests/charts/support/KapWriter.h"
#include "tests/support/GuiModalDriver.h"
#include "tests/support/TestEnv.h"

#include <algorithm>

#include <QApplication>
#include <QPushButton>
#include <QTimer>
#include <QTest>

namespace helmora::test {
namespace {

// Drives a chart view with tool commands, clicks and double clicks, then checks the view's own
// state, the global object lists and the recorded message boxes, hints and beeps. A command
// chooses a tool through m_toolMode, clicks build the object held in m_construction, and finishing
// clears that pointer, so tests that look at the object afterwards keep a copy of the pointer
// first. Anything that answers a dialog or a box must be set up before the click or command that
// opens it, because the answer is needed while that call is still running. The clock stands still,
// which lets names made from the time be compared as exact text.
constexpr std::uint32_t ID_TOOLS_POINTER = 32793;
constexpr std::uint32_t ID_NEW_ROUTE = 32783;
constexpr std::uint32_t ID_NEW_MARK = 32784;
constexpr std::uint32_t ID_NEW_BOUNDARY = 32850;
constexpr std::uint32_t ID_NEW_RB_POINT_TO_POINT = 32883;
constexpr std::uint32_t ID_NEW_RB_BOAT_TO_POINT = 32892;
constexpr std::uint32_t ID_NEW_INSTANT_WAYPOINT = 32944;
constexpr std::uint32_t ID_NEW_EVENT_MARK = 32962;

// 2026-07-04 15:30:45 UTC.
const NavTime kFixedNow = std::chrono::system_clock::from_time_t(1783179045);

class ViewTools : public GridViewTest {
public:
    void SetUp() override
    {
        // The clock is fixed before the base set-up and given back after the base tear-down, so
        // whatever the fixture does in between reads the same time.
        SetNavClock([] { return kFixedNow; });
        GridViewTest::SetUp();
    }
    void TearDown() override
    {
        GridViewTest::TearDown();
        SetNavClock({});
    }

    // Puts the boat under a pixel of the view. The position goes through the view's chart, so it
    // matches that pixel only for the scroll and scale in force at the call.
    CNavVesselBase* Boat(QPoint at)
    {
        CNavVesselBase* boat = CreateOrFindBoat();
        boat->SetPositionQuiet(view->Chart()->PointToLatLon({at.x(), at.y()}));
        return boat;
    }

    // Returns the list as it is at the call; a test must ask again after a command or click that
    // may add or delete objects.
    std::vector<CNavObject*> ObjectsOf(NavList list) const { return g_pNavObjects->ListObjects(list); }
};

TEST_F(ViewTools, RouteReusesAnotherRoutesMarkOnYesAndAddsOwnMarksWithoutAsking)
{
    // Another route through a mark at (300, 100).
    auto* other = g_pNavObjects->CreateNavObject<CNavRoute>();
    auto* shared = g_pNavObjects->CreateNavObject<CNavMark>();
    shared->InitNew(CNavObjRef(other), view->Chart()->PointToLatLon({300, 100}), false);
    other->InsertMark(shared);

    RunCommand(*view, ID_NEW_ROUTE);
    Click(*view, {100, 100});
    // The first click has already made the route, with its default name and its first mark;
    // nothing waits for the finish except the prompt for another name.
    auto* route = dynamic_cast<CNavRoute*>(view->m_construction.get());
    ASSERT_TRUE(route);
    EXPECT_EQ(route->m_name, "Route Created: " + FormatNavTime(kFixedNow));
    EXPECT_EQ(m_boxes.Count(), 0u);
    // On the route's own mark: a new mark, no question.
    Click(*view, {100, 100});
    EXPECT_EQ(m_boxes.Count(), 0u);
    ASSERT_EQ(route->MarkCount(), 2);
    // Two clicks on one pixel give two separate marks, so a route may pass the same place twice
    // without sharing a mark with itself.
    EXPECT_NE(route->MarkAt(0), route->MarkAt(1));
    // On the other route's mark: asked; Yes shares it.
    m_boxes.Script({IDYES});
    Click(*view, {300, 100});
    ASSERT_EQ(m_boxes.Count(), 1u);
    EXPECT_EQ(m_boxes.Last().caption, "Use Existing Mark?");
    EXPECT_NE(m_boxes.Last().text.find("(" + shared->m_name + ")"), std::string::npos);
    ASSERT_EQ(route->MarkCount(), 3);
    EXPECT_EQ(route->MarkAt(2), shared);
    // One owner is the route built by hand above, the other the route under construction. The mark
    // is shared rather than copied, which the pointer comparison also shows.
    EXPECT_EQ(shared->OwnerCount(), 2);
    // The capture taken again after the box: the rubber band goes on.
    EXPECT_EQ(pf::MouseCapture::GetCapture(), view);
    EXPECT_TRUE(view->m_rubberBand);
}

// Append (a command of the route's context menu) hands the selected route to the Route
// tool: the next clicks add to it, and its finish asks for no name even where new objects
// are named.
TEST_F(ViewTools, AppendedClicksContinueTheSelectedRouteAndItsFinishAsksNoName)
{
    // Prompting is off while the route is first made, so the double click that ends it opens no
    // dialog. It is switched on below, where a prompt would be wrong.
    g_pSettings->SetValue(AppSetting::PromptForNameOfNewObject, "F");
    RunCommand(*view, ID_NEW_ROUTE);
    Click(*view, {100, 100});
    DoubleClick(*view, {200, 100});
    auto* route = dynamic_cast<CNavRoute*>(view->m_selection.get());
    ASSERT_TRUE(route);
    ASSERT_EQ(route->MarkCount(), 2);
    // Kept to show that a second finish leaves the name alone as well as asking nothing.
    const std::string name = route->m_name;

    g_pSettings->SetValue(AppSetting::PromptForNameOfNewObject, "T");
    RunCommand(*view, 32836);  // Append
    EXPECT_EQ(view->m_construction, route);
    // Any modal window that opens is closed and counted.
    int prompts = 0;
    QTimer guard;
    QObject::connect(&guard, &QTimer::timeout, [&] {
        if (QWidget* modal = QApplication::activeModalWidget()) {
            ++prompts;
            modal->close();
        }
    });
    // The timer also fires inside a modal dialog's own event loop, so it can close one while Click
    // or DoubleClick has not yet returned. Without it an unexpected prompt would hang the test
    // instead of failing it.
    guard.start(20);
    Click(*view, {300, 150});
    EXPECT_EQ(route->MarkCount(), 3);
    DoubleClick(*view, {400, 150});
    guard.stop();
    EXPECT_EQ(prompts, 0);
    // Two marks from the first drawing, one from the click at (300, 150) and one from the double
    // click at (400, 150).
    EXPECT_EQ(route->MarkCount(), 4);
    EXPECT_EQ(route->m_name, name);
    EXPECT_EQ(view->m_construction, nullptr);
    EXPECT_EQ(view->m_toolMode, CCorvexView::TOOL_POINTER);
    // The flag must not outlast the finish it was meant for, or it could silence the prompt for
    // the next new object.
    EXPECT_FALSE(view->m_skipNamePromptOnce);
}

TEST_F(ViewTools, DoubleClickAddsOneMarkThenPromptsForTheName)
{
    for (bool prompt : {true, false}) {
        SCOPED_TRACE(prompt);
        g_pSettings->SetValue(AppSetting::PromptForNameOfNewObject, prompt ? "T" : "F");
        RunCommand(*view, ID_NEW_ROUTE);
        Click(*view, {100, 200});
        // Taken now because the finish sets m_construction to null, while the route itself lives
        // on in the object list.
        CNavCollectionBase* route = view->m_construction;
        ASSERT_TRUE(route);
        // The prompt opens inside DoubleClick, so the driver has to know its answers beforehand.
        // With the setting off it is given nothing to expect.
        ModalDriver driver;
        if (prompt)
            driver.Expect("237").Type(1502, "Harbour run").Press(1);
        DoubleClick(*view, {250, 220});
        if (prompt) {
            EXPECT_TRUE(driver.Verify());
        }
        // One mark from the click and one from the double click: the two presses of a double click
        // must not leave two marks on the same spot.
        EXPECT_EQ(route->MarkCount(), 2);
        EXPECT_EQ(view->m_construction, nullptr);
        EXPECT_EQ(view->m_toolMode, CCorvexView::TOOL_POINTER);
        EXPECT_EQ(view->m_selection.get(), route);
        if (prompt) {
            EXPECT_EQ(route->m_name, "Harbour run");
            // Renaming in the dialog keeps the replaced default name in m_prevName.
            EXPECT_EQ(route->m_prevName, "Route Created: " + FormatNavTime(kFixedNow));
        } else {
            EXPECT_EQ(route->m_name, "Route Created: " + FormatNavTime(kFixedNow));
        }
    }
}

TEST_F(ViewTools, PressOnTheRightEdgeAddsAMarkAndOnePastItFinishesAndReachesTheWidget)
{
    g_pSettings->SetValue(AppSetting::PromptForNameOfNewObject, "F");
    RunCommand(*view, ID_NEW_ROUTE);
    Click(*view, {100, 100});
    CNavCollectionBase* route = view->m_construction;
    ASSERT_TRUE(route);
    // An x equal to ClientRect().right still counts as inside and adds the second mark. The button
    // below starts one pixel further, at right + 1, where a press ends the route instead.
    Click(*view, {view->ClientRect().right, 150});
    EXPECT_EQ(route->MarkCount(), 2);
    EXPECT_EQ(view->m_toolMode, CCorvexView::TOOL_ROUTE);

    // A button beside the view: the press there reaches the view first, then the button.
    QPushButton button("Beside");
    button.setGeometry(view->mapToGlobal(QPoint(view->ClientRect().right + 1, 100)).x(),
                       view->mapToGlobal(QPoint(0, 100)).y(), 80, 30);
    button.setAttribute(Qt::WA_ShowWithoutActivating);
    button.show();
    Pump();
    // Whatever took the focus meanwhile, the next move inside takes the capture again.
    m_frame->activateWindow();
    view->setFocus();
    Pump();
    Hover(*view, {150, 150});
    int clicks = 0;
    QObject::connect(&button, &QPushButton::clicked, [&] { ++clicks; });
    // A precondition of the next press: it lands on another widget, so the view can hear of it
    // only while it holds the mouse capture.
    ASSERT_EQ(pf::MouseCapture::GetCapture(), view);
    // Ten pixels into the button is x = right + 11 in the view's coordinates, clearly past the
    // edge.
    const QPoint inButton(10, 10);
    // As the window system delivers them (spontaneous events).
    QTest::mouseClick(&button, Qt::LeftButton, Qt::NoModifier, inButton);
    Pump();
    EXPECT_EQ(view->m_construction, nullptr);
    EXPECT_EQ(view->m_toolMode, CCorvexView::TOOL_POINTER);
    // The press past the edge ends the route without adding a mark, and the button still gets its
    // click: the view must not swallow it.
    EXPECT_EQ(route->MarkCount(), 2);
    EXPECT_EQ(clicks, 1);
}

TEST_F(ViewTools, FinishingWithOneMarkDeletesWithItsHint)
{
    struct Case {
        const char* name;
        std::uint32_t command;
        int hint;
        NavList list;
    };
    // The three kinds are announced with three different hints, so listeners can tell them apart;
    // the list in each row shows that the object itself is gone.
    const Case cases[] = {
        {"route", ID_NEW_ROUTE, HINT_COLLECTION_DELETED, NavList::Routes},
        {"boundary", ID_NEW_BOUNDARY, HINT_BOUNDARY_DELETED, NavList::Boundaries},
        {"range/bearing line", ID_NEW_RB_POINT_TO_POINT, HINT_OBJECT_REMOVED, NavList::RangeBearingLines},
    };
    // Another window showing the same water draws the given-up mark away at once (the
    // broadcasts reach the documents' views, as start-up makes them).
    pf::InstallDocumentViewsProvider(&theApp.m_openDocuments);
    CCorvexView* other = Open(GridRecord());
    ASSERT_TRUE(other);
    // Opening the second window brought it forward. The tools are to run in the first, so it is
    // made active and focused again.
    view->GetParentFrame()->ActivateFrame();
    view->setFocus();
    Pump();
    other->RecordInvalidations(true);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Beeps are counted globally, so each case starts from zero and the count of 1 below
        // belongs to its own deletion.
        pf::ResetBeepCounts();
        RunCommand(*view, c.command);
        Click(*view, {120, 120});
        ASSERT_TRUE(view->m_construction);
        HintSpy spy(*m_frame);
        // Empties what the click had the other window redraw. What is taken after the command then
        // comes from the deletion alone; the spy is likewise created after the click.
        other->TakeInvalidated();
        RunCommand(*view, ID_TOOLS_POINTER);
        EXPECT_EQ(view->m_construction, nullptr);
        EXPECT_TRUE(ObjectsOf(c.list).empty());
        const std::vector<pf::Rect> redrawn = other->TakeInvalidated();
        // The rectangle sought is the whole client area, not a small one around the mark; other
        // rectangles may be in the list too.
        EXPECT_NE(std::find(redrawn.begin(), redrawn.end(), other->ClientRect()), redrawn.end())
            << "the other window's whole client area";
        ASSERT_EQ(spy.Count(c.hint), 1);
        for (const HintSpy::Heard& h : spy.heard)
            if (h.hint == c.hint) {
                // The deletion hint carries no object, so a listener cannot be handed a pointer to
                // something already deleted.
                EXPECT_EQ(h.object, nullptr);
            }
        EXPECT_EQ(pf::BeepCount(pf::BeepKind::Information), 1);
    }
    other->RecordInvalidations(false);
    pf::InstallDocumentViewsProvider(nullptr);
    // Choosing another tool while a one-mark route is built deletes it the same way.
    RunCommand(*view, ID_NEW_ROUTE);
    Click(*view, {120, 120});
    HintSpy spy(*m_frame);
    RunCommand(*view, ID_NEW_BOUNDARY);
    EXPECT_EQ(view->m_toolMode, CCorvexView::TOOL_BOUNDARY);
    EXPECT_EQ(spy.Count(HINT_COLLECTION_DELETED), 1);
    EXPECT_TRUE(ObjectsOf(NavList::Routes).empty());
}

TEST_F(ViewTools, ShiftFirstClickMakesABoatToPointLineAndPromptsAtOnce)
{
    CNavVesselBase* boat = Boat({300, 300});
    RunCommand(*view, ID_NEW_RB_POINT_TO_POINT);
    ModalDriver driver;
    driver.Expect("237").Press(1);
    // With Shift the boat takes the place of the first mark and the click supplies the second. The
    // line is complete after one click, so the prompt opens inside this call.
    Click(*view, {200, 100}, Qt::ShiftModifier);
    EXPECT_TRUE(driver.Verify());
    const std::vector<CNavObject*> lines = ObjectsOf(NavList::RangeBearingLines);
    ASSERT_EQ(lines.size(), 1u);
    auto* line = static_cast<CNavRangeBearing*>(lines[0]);
    ASSERT_EQ(line->MarkCount(), 2);
    // The line holds the boat object itself, not a mark placed where the boat was.
    EXPECT_EQ(line->MarkAt(0), boat);
    EXPECT_TRUE(line->MarkAt(1)->IsKindOf<CNavRangeBearingMark>());
    EXPECT_EQ(view->m_toolMode, CCorvexView::TOOL_POINTER);
    EXPECT_EQ(view->m_construction, nullptr);
}

TEST_F(ViewTools, InstantWaypointMakesAnActiveTwoMarkRoute)
{
    CNavVesselBase* boat = Boat({300, 300});
    RunCommand(*view, ID_NEW_INSTANT_WAYPOINT);
    ASSERT_EQ(view->m_toolMode, CCorvexView::TOOL_INSTANT_WAYPOINT);
    EXPECT_TRUE(view->m_rubberBand);
    // The rubber band starts at the boat before the mouse has moved: the boat was placed from
    // pixel (300, 300) and converts back to the same pixel.
    EXPECT_EQ(view->m_rubberEnd, (pf::Point{300, 300}));
    Click(*view, {450, 120});
    const std::vector<CNavObject*> routes = ObjectsOf(NavList::Routes);
    ASSERT_EQ(routes.size(), 1u);
    auto* route = static_cast<CNavRoute*>(routes[0]);
    EXPECT_EQ(route->m_name, "Instant Route Created: " + FormatNavTime(kFixedNow));
    ASSERT_EQ(route->MarkCount(), 2);
    // Unlike a range/bearing line from the boat, the route begins with a mark of its own. It takes
    // the boat's position at that moment, so the boat can move on while the origin stays.
    auto* origin = dynamic_cast<CNavMark*>(route->MarkAt(0));
    ASSERT_TRUE(origin);
    EXPECT_EQ(origin->m_name, "Origin");
    EXPECT_TRUE(origin->m_userNamed);
    EXPECT_EQ(origin->GetPosition(), boat->GetPosition());
    EXPECT_EQ(boat->ActiveRoute(), route);
    // The clicked mark becomes the active one, not the origin: the boat is already at the origin
    // and steers for the second mark.
    EXPECT_EQ(boat->ActiveMark(), route->MarkAt(1));
    EXPECT_EQ(view->m_toolMode, CCorvexView::TOOL_POINTER);
}

TEST_F(ViewTools, ToolsFromTheBoatRefuseWithoutARealBoatPosition)
{
    CNavVesselBase* boat = CreateOrFindBoat();
    boat->SetPositionQuiet(LatLon{LATLON_UNDEFINED, LATLON_UNDEFINED});
    struct Case {
        std::uint32_t command;
        const char* caption;
    };
    const Case cases[] = {{ID_NEW_INSTANT_WAYPOINT, "Instant Waypoint"},
                          {ID_NEW_RB_BOAT_TO_POINT, "Range/Bearing from Boat"},
                          {ID_NEW_EVENT_MARK, "Event Mark"}};
    // Counted after the boat exists, so its own creation cannot upset the comparison in the loop.
    const std::size_t objects = g_pNavObjects->ObjectCount();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.caption);
        m_boxes.Clear();
        RunCommand(*view, c.command);
        ASSERT_EQ(m_boxes.Count(), 1u);
        EXPECT_EQ(m_boxes.Last().caption, c.caption);
        // The caption is repeated in the text, for example "Warning:  Event Mark failed because
        // the boat has not been initialized.", with two spaces after the colon.
        EXPECT_EQ(m_boxes.Last().text,
                  std::string("Warning:  ") + c.caption + " failed because the boat has not been initialized.");
        EXPECT_EQ(g_pNavObjects->ObjectCount(), objects);
        EXPECT_EQ(view->m_construction, nullptr);
        EXPECT_EQ(boat->ActiveRoute(), nullptr);
    }
}

TEST_F(ViewTools, EventMarkSymbolNameAndDescription)
{
    Boat({300, 200});
    struct Case {
        const char* setting;
        int symbol;
    };
    // A number out of range falls back to symbol 2, as 25 and -1 show, while 0 and 18 are taken as
    // they are. Text that is no number gives 0, which is in range and so does not reach the
    // fallback.
    const Case cases[] = {{"25", 2}, {"18", 18}, {"0", 0}, {"-1", 2}, {"x", 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.setting);
        g_pSettings->SetValue(AppSetting::DefaultEventMarkIconIndex, c.setting);
        HintSpy spy(*m_frame);
        RunCommand(*view, ID_NEW_EVENT_MARK);
        const std::vector<CNavObject*> marks = ObjectsOf(NavList::Marks);
        ASSERT_FALSE(marks.empty());
        // Marks from earlier rounds stay in the list, so the newest is the last one. The command
        // makes it without a click.
        auto* mark = static_cast<CNavMark*>(marks.back());
        EXPECT_EQ(mark->m_symbol, c.symbol);
        EXPECT_EQ(mark->m_name, FormatNavTime(kFixedNow));
        EXPECT_EQ(mark->m_description, FormatNavTime(kFixedNow, true) + " GMT");
        // Name and description share their x offset, so the two texts line up under each other.
        EXPECT_EQ(mark->m_descOffset.x, mark->m_nameOffset.x);
        ASSERT_EQ(spy.Count(HINT_OBJECT_CREATED), 1);
        // This hint names no sender, unlike the one from the mark tool's click, which names the
        // view.
        EXPECT_EQ(spy.heard.back().sender, nullptr);
    }
    EXPECT_EQ(FormatNavTime(kFixedNow, true), "07/04/26 15:30:45");
    EXPECT_EQ(view->m_toolMode, CCorvexView::TOOL_POINTER);
}

TEST_F(ViewTools, ToolCommandsToggleAndShowTheirChecks)
{
    RunCommand(*view, ID_NEW_ROUTE);
    EXPECT_EQ(view->m_toolMode, CCorvexView::TOOL_ROUTE);
    RunCommand(*view, ID_NEW_ROUTE);
    EXPECT_EQ(view->m_toolMode, CCorvexView::TOOL_POINTER);
    RunCommand(*view, ID_NEW_MARK);
    // Asks for a command's state the way a menu does: the update goes through OnCmdMsg and runs
    // nothing. A fresh CommandUI for each call keeps one answer from leaking into the next.
    auto query = [&](std::uint32_t id) {
        pf::CommandUI ui(id);
        pf::CommandCall call = pf::CommandCall::Update(ui);
        view->OnCmdMsg(id, call);
        return ui;
    };
    EXPECT_EQ(query(ID_NEW_MARK).Checked(), std::optional<bool>(true));
    EXPECT_EQ(query(ID_NEW_ROUTE).Checked(), std::optional<bool>(false));
    EXPECT_EQ(query(32808).Checked(), std::optional<bool>(true));
    // Follow Predictor is greyed while the predictor is off.
    CNavVesselBase* boat = Boat({300, 200});
    boat->m_predictorTime = -1;
    EXPECT_FALSE(query(32810).Enabled());
    boat->m_predictorTime = 60000;
    EXPECT_TRUE(query(32810).Enabled());
}

TEST_F(ViewTools, FollowBoatOutsideAFramedChartAsksForAnotherChart)
{
    KapSpec spec = MercatorSpec(600, 500, 4, 5, 7);
    spec.scale = 20000;
    const std::filesystem::path source = TestDir() / "cd";
    std::filesystem::create_directories(source);
    WriteKap(source / "SYNTH.KAP", spec);
    CCorvexView* framed = Open(InstallInPlace(source / "SYNTH.KAP"), CHART_MODE_FRAME);
    ASSERT_TRUE(framed);
    ASSERT_EQ(framed->Chart()->FrameMode(), CHART_MODE_FRAME);
    CNavVesselBase* boat = CreateOrFindBoat();
    boat->SetPositionQuiet(LatLon{-40.0, -170.0});
    // Guards the set-up: if the chart held this position, the command would have no reason to ask
    // and the test would prove nothing.
    ASSERT_FALSE(framed->Chart()->Record()->ContainsPosition(boat->GetPosition()));
    // With automatic selection off, the choice of another chart is left to the user, so a dialog
    // has to appear. The driver closes it without choosing.
    g_pSettings->SetValue(AppSetting::AutoSelectNextChart, "F");
    ModalDriver driver;
    driver.Expect("130").Close();
    RunCommand(*framed, 32809);
    EXPECT_TRUE(driver.Verify());
    ASSERT_EQ(m_boxes.Count(), 1u);
    EXPECT_EQ(m_boxes.Last().caption, "Boat is Outside of Framed Chart");
    // Since no chart was chosen, following the boat must not be left switched on.
    EXPECT_EQ(framed->AutoScrollMode(), AUTOSCROLL_NONE);
}

TEST_F(ViewTools, SingleClickToolsCreateAnnounceAndReturnToThePointer)
{
    struct Case {
        const char* name;
        std::uint32_t command;
        NavList list;
        bool senderIsView;
    };
    // The last column is whether the creation hint names the view as its sender. The annotation's
    // hint has a null sender.
    const Case cases[] = {{"mark", ID_NEW_MARK, NavList::Marks, true},
                          {"annotation", 32856, NavList::Annotations, false},
                          {"boundary circle", 32945, NavList::BoundaryCircles, true}};
    int x = 100;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RunCommand(*view, c.command);
        EXPECT_NE(view->m_toolMode, CCorvexView::TOOL_POINTER);
        HintSpy spy(*m_frame);
        Click(*view, {x, 200});
        // Clicks fall at x = 100, 250 and 400, so no later click hits an object made before it.
        x += 150;
        const std::vector<CNavObject*> made = ObjectsOf(c.list);
        ASSERT_EQ(made.size(), 1u);
        EXPECT_EQ(view->m_selection.get(), made[0]);
        EXPECT_EQ(view->m_toolMode, CCorvexView::TOOL_POINTER);
        ASSERT_EQ(spy.Count(HINT_OBJECT_CREATED), 1);
        for (const HintSpy::Heard& h : spy.heard)
            if (h.hint == HINT_OBJECT_CREATED) {
                EXPECT_EQ(h.object, made[0]);
                EXPECT_EQ(h.sender, c.senderIsView ? view->HintSender() : nullptr);
            }
    }
    // Still one after all three tools: neither the annotation nor the boundary circle put a mark
    // of its own in the list.
    EXPECT_EQ(ObjectsOf(NavList::Marks).size(), 1u);
    EXPECT_EQ(static_cast<CNavObject*>(ObjectsOf(NavList::Marks)[0])->m_name, "Mark");
    EXPECT_EQ(ObjectsOf(NavList::Annotations)[0]->m_name, "Annotation");
    // The annotation leaves the keyboard on the sheet's first page, ready for typing.
    ASSERT_TRUE(Sheet(*m_frame));
    const std::vector<std::string>& calls = Sheet(*m_frame)->calls;
    EXPECT_NE(std::find(calls.begin(), calls.end(), "FocusFirstPage"), calls.end());
}

TEST_F(ViewTools, BoatToPointStartsAtTheBoatAndEndsWithTheClick)
{
    CNavVesselBase* boat = Boat({300, 300});
    // The cursor starts 40 pixels above the view. The command has to bring it to one pixel inside
    // the top and right edges, checked below as (right - 1, 1).
    QCursor::setPos(view->mapToGlobal(QPoint(700, -40)));
    RunCommand(*view, ID_NEW_RB_BOAT_TO_POINT);
    ASSERT_EQ(view->m_toolMode, CCorvexView::TOOL_RB_BOAT);
    auto* line = dynamic_cast<CNavRangeBearing*>(view->m_construction.get());
    ASSERT_TRUE(line);
    EXPECT_EQ(line->MarkAt(0), boat);
    EXPECT_EQ(line->m_name, "Range/Bearing Created: " + FormatNavTime(kFixedNow));
    EXPECT_EQ(view->m_rubberEnd, (pf::Point{300, 300}));
    const QPoint cursor = view->mapFromGlobal(QCursor::pos());
    EXPECT_EQ(cursor, QPoint(view->ClientRect().right - 1, 1));
    ModalDriver driver;
    driver.Expect("237").Press(1);
    Click(*view, {450, 120});
    EXPECT_TRUE(driver.Verify());
    ASSERT_EQ(line->MarkCount(), 2);
    EXPECT_TRUE(line->MarkAt(1)->IsKindOf<CNavRangeBearingMark>());
    EXPECT_EQ(view->m_toolMode, CCorvexView::TOOL_POINTER);
    EXPECT_EQ(view->m_construction, nullptr);
    // Chosen again while active: back to the Pointer, nothing made.
    RunCommand(*view, ID_NEW_RB_BOAT_TO_POINT);
    RunCommand(*view, ID_NEW_RB_BOAT_TO_POINT);
    EXPECT_EQ(view->m_toolMode, CCorvexView::TOOL_POINTER);
    // The first of the two commands starts a line that holds just the boat. Choosing the tool
    // again deletes it, so the one left is the line finished earlier.
    EXPECT_EQ(ObjectsOf(NavList::RangeBearingLines).size(), 1u);
}

class ViewToolsJoin : public ViewTools {
public:
    // Builds a route directly in the object manager, in the order of the points. No tool or click
    // takes part, so the view's tool, selection and construction stay as they were.
    CNavRoute* RouteThrough(std::initializer_list<QPoint> points)
    {
        auto* route = g_pNavObjects->CreateNavObject<CNavRoute>();
        for (QPoint p : points) {
            auto* mark = g_pNavObjects->CreateNavObject<CNavMark>();
            mark->InitNew(CNavObjRef(route), view->Chart()->PointToLatLon({p.x(), p.y()}), false);
            route->InsertMark(mark);
        }
        return route;
    }
};

TEST_F(ViewToolsJoin, WrongTargetsKeepTheToolAndJoinToEndMerges)
{
    CNavRoute* s = RouteThrough({{100, 100}, {200, 100}});
    CNavRoute* hit = RouteThrough({{100, 300}, {200, 300}, {300, 300}});
    CNavMark* lone = MarkAt(*view, {450, 200});
    (void)lone;
    // A second window with s selected; the first active again.
    CCorvexView* second = Open(GridRecord());
    ASSERT_TRUE(second);
    ASSERT_NE(second, view);
    // The second window keeps a selection of the route that the join is about to delete, to show
    // what becomes of a reference held elsewhere.
    second->m_selection = s;
    view->BringFrameToTop();
    view->setFocus();
    Pump();
    view->m_selection = s;
    // The tool is set directly, without its command, so the route to be joined has to be selected
    // by hand first.
    view->m_toolMode = CCorvexView::TOOL_JOIN_END;
    Click(*view, {450, 200});
    ASSERT_EQ(m_boxes.Count(), 1u);
    EXPECT_EQ(m_boxes.Last().caption, "Not a Route");
    EXPECT_EQ(m_boxes.Last().type & MB_ICONMASK, MB_ICONQUESTION);
    EXPECT_EQ(view->m_toolMode, CCorvexView::TOOL_JOIN_END);
    // Halfway between the marks at (100, 100) and (200, 100): a hit on a leg finds the route just
    // as a hit on a mark would. The same holds for the click at (150, 300) below.
    Click(*view, {150, 100});
    ASSERT_EQ(m_boxes.Count(), 2u);
    EXPECT_EQ(m_boxes.Last().caption, "Cannot Join to Self");
    EXPECT_EQ(m_boxes.Last().type & MB_ICONMASK, MB_ICONWARNING);
    EXPECT_EQ(view->m_toolMode, CCorvexView::TOOL_JOIN_END);

    HintSpy spy(*m_frame);
    Click(*view, {150, 300});
    // The clicked route survives and takes the marks of the selected one, 3 + 2 = 5. It is checked
    // to be alive before it is used, since a join the other way round would have deleted it.
    ASSERT_TRUE(g_pNavObjects->IsLiveObject(CNavObjRef(hit)));
    EXPECT_EQ(hit->MarkCount(), 5);
    EXPECT_EQ(view->m_selection.get(), hit);
    EXPECT_EQ(ObjectsOf(NavList::Routes).size(), 1u);
    EXPECT_EQ(spy.Count(HINT_COLLECTION_DELETED), 1);
    EXPECT_EQ(view->m_toolMode, CCorvexView::TOOL_POINTER);
    // The other view never touches the freed route.
    Shown(*second);
    EXPECT_FALSE(second->m_selection.IsLive());
}

TEST_F(ViewToolsJoin, JoinWithoutASelectedRouteBeepsAndReturnsToThePointer)
{
    view->m_toolMode = CCorvexView::TOOL_JOIN_START;
    // Nothing is selected, so there is no route to join. The tool gives up after this click,
    // whereas a wrong target leaves it active for another try.
    Click(*view, {300, 200});
    EXPECT_EQ(pf::BeepCount(pf::BeepKind::Information), 1);
    EXPECT_EQ(view->m_toolMode, CCorvexView::TOOL_POINTER);
}

} // namespace
} // namespace helmora::test
