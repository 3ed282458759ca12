// The chart view: the tools: what a click creates.
//
// A construction (a route, boundary or range/bearing line being built) never outlives its
// tool unannounced: whatever ends it keeps it with two marks or more, announced, and
// deletes it otherwise with a beep and its deletion hint.
#include "app/view/CorvexView.h"

#include "app/CorvexApp.h"
#include "app/MainFrame.h"
#include "app/ShellLinks.h"
#include "app/objects/EnterNameDlg.h"
#include "charts/manager/ChartManager.h"
#include "charts/manager/InstalledChart.h"
#include "model/core/AppSettings.h"
#include "model/core/Geodesy.h"
#include "model/core/MessageBox.h"
#include "model/core/NavClock.h"
#include "model/core/UpdateHints.h"
#include "model/objects/NavBoundary.h"
#include "model/objects/NavBoundaryCircle.h"
#include "model/objects/NavBoundaryMark.h"
#include "model/objects/NavDataMarkAnnotation.h"
#include "model/objects/NavMark.h"
#include "model/objects/NavObjectManager.h"
#include "model/objects/NavRangeBearing.h"
#include "model/objects/NavRangeBearingMark.h"
#include "model/objects/NavRoute.h"
#include "model/vessel/NavVesselBase.h"
#include "model/vessel/NavVesselLink.h"
#include "platform/widgets/Beep.h"
#include "platform/widgets/Cursors.h"
#include "platform/widgets/Dialog.h"
#include "platform/widgets/MouseCapture.h"

#include <algorithm>
#include <cstdlib>
#include <functional>

#include <QGuiApplication>
#include <QTimer>

namespace {

constexpr std::uint32_t ID_TOOLS_PAN = 32796;
constexpr std::uint32_t ID_TOOLS_POINTER = 32793;
constexpr std::uint32_t ID_TOOLS_RESTORE_POINTER = 32859;
// The route and mark ids are the two ends of an update range in RouteToolCommands, so they must
// stay neighbours, with the route first.
constexpr std::uint32_t ID_NEW_ROUTE = 32783;
constexpr std::uint32_t ID_NEW_MARK = 32784;
constexpr std::uint32_t ID_NEW_ANNOTATION = 32856;
constexpr std::uint32_t ID_NEW_BOUNDARY = 32850;
constexpr std::uint32_t ID_NEW_RB_POINT_TO_POINT = 32883;
constexpr std::uint32_t ID_NEW_RB_BOAT_TO_POINT = 32892;
constexpr std::uint32_t ID_NEW_INSTANT_WAYPOINT = 32944;
constexpr std::uint32_t ID_NEW_BOUNDARY_CIRCLE = 32945;
constexpr std::uint32_t ID_NEW_EVENT_MARK = 32962;
// These three must stay consecutive and in the order of the AutoScroll modes: OnUpdateAutoScroll
// subtracts the first id to get the mode, so 32810 - 32808 = 2 stands for the predictor.
constexpr std::uint32_t ID_AUTOSCROLL_NONE = 32808;
constexpr std::uint32_t ID_AUTOSCROLL_BOAT = 32809;
constexpr std::uint32_t ID_AUTOSCROLL_PREDICTOR = 32810;

// The tool of each tool command (its check mark) and the cursor it loads.
struct ToolRow {
    std::uint32_t command;
    int tool;
    std::uint32_t cursor;  // 0: per sector (Pan) or the arrow (Pointer)
};
// Two commands share TOOL_POINTER, so both are checked while the pointer is active. Lookup by tool
// takes the first matching row, so rows of the same tool should name the same cursor.
constexpr ToolRow kTools[] = {
    {ID_TOOLS_PAN, CCorvexView::TOOL_PAN, 0},
    {ID_TOOLS_POINTER, CCorvexView::TOOL_POINTER, 0},
    {ID_TOOLS_RESTORE_POINTER, CCorvexView::TOOL_POINTER, 0},
    {ID_NEW_ROUTE, CCorvexView::TOOL_ROUTE, 141},
    {ID_NEW_MARK, CCorvexView::TOOL_MARK, 138},
    {ID_NEW_ANNOTATION, CCorvexView::TOOL_ANNOTATION, 151},
    {ID_NEW_BOUNDARY, CCorvexView::TOOL_BOUNDARY, 188},
    {ID_NEW_RB_POINT_TO_POINT, CCorvexView::TOOL_RB_POINT, 198},
    {ID_NEW_RB_BOAT_TO_POINT, CCorvexView::TOOL_RB_BOAT, 202},
    {ID_NEW_INSTANT_WAYPOINT, CCorvexView::TOOL_INSTANT_WAYPOINT, 141},
    {ID_NEW_BOUNDARY_CIRCLE, CCorvexView::TOOL_CIRCLE, 279},
};

// Null for a command that has no tool of its own, such as ID_NEW_EVENT_MARK, which acts at once.
const ToolRow* ToolOfCommand(std::uint32_t id)
{
    for (const ToolRow& row : kTools)
        if (row.command == id)
            return &row;
    return nullptr;
}

// A tool without a row gives 0, the same as a row without a cursor; SelectTool turns 0 into the
// arrow.
std::uint32_t CursorOfTool(int tool)
{
    for (const ToolRow& row : kTools)
        if (row.tool == tool)
            return row.cursor;
    return 0;
}

// Null before there is a main frame, so callers test the result each time.
IPropertySheetFrame* PropertySheet()
{
    return g_pMainFrame ? g_pMainFrame->PropertySheetFrame() : nullptr;
}

// Only the exact text "F" counts as off. Missing settings or any other text give false, which
// leaves the name prompt and the automatic choice of the next chart switched on.
bool SettingIsF(AppSetting setting)
{
    return g_pSettings && g_pSettings->Value(setting) == "F";
}

std::string Now(bool utc = false)
{
    return FormatNavTime(NavNow(), utc);
}

// Writes the field directly under the model lock, which is held for the assignment alone. The lock
// is released before the caller goes on to insert marks or send hints.
void SetName(CNavObject& object, const std::string& name)
{
    auto lock = LockNavModel();
    object.m_name = name;
}

// Null both for a missing boat and for a vessel object of another class, so one test by the caller
// covers the two cases.
CNavVesselBase* VesselOf(INavVesselLink* boat)
{
    return boat ? dynamic_cast<CNavVesselBase*>(&boat->VesselObject()) : nullptr;
}

} // namespace

// Pointer and Restore Pointer share one handler. The tool commands also share one update handler,
// which finds the tool by command id, so a new tool needs a row in kTools as well as its entries
// here.
bool CCorvexView::RouteToolCommands(std::uint32_t id, pf::CommandCall& call)
{
    static const pf::CommandMap<CCorvexView> map{
        pf::Command(ID_TOOLS_PAN, &CCorvexView::OnToolPan),
        pf::Command(ID_TOOLS_POINTER, &CCorvexView::OnToolPointer),
        pf::Command(ID_TOOLS_RESTORE_POINTER, &CCorvexView::OnToolPointer),
        pf::Command(ID_NEW_ROUTE, &CCorvexView::OnToolRoute),
        pf::Command(ID_NEW_MARK, &CCorvexView::OnToolMark),
        pf::Command(ID_NEW_ANNOTATION, &CCorvexView::OnToolAnnotation),
        pf::Command(ID_NEW_BOUNDARY, &CCorvexView::OnToolBoundary),
        pf::Command(ID_NEW_RB_POINT_TO_POINT, &CCorvexView::OnToolRangeBearingPoint),
        pf::Command(ID_NEW_RB_BOAT_TO_POINT, &CCorvexView::OnToolRangeBearingBoat),
        pf::Command(ID_NEW_INSTANT_WAYPOINT, &CCorvexView::OnToolInstantWaypoint),
        pf::Command(ID_NEW_BOUNDARY_CIRCLE, &CCorvexView::OnToolBoundaryCircle),
        pf::Command(ID_NEW_EVENT_MARK, &CCorvexView::OnNewEventMark),
        pf::Command(ID_AUTOSCROLL_NONE, &CCorvexView::OnAutoScrollNone),
        pf::Command(ID_AUTOSCROLL_BOAT, &CCorvexView::OnAutoScrollFollowBoat),
        pf::Command(ID_AUTOSCROLL_PREDICTOR, &CCorvexView::OnAutoScrollFollowPredictor),
        pf::UpdateUIRange(ID_NEW_ROUTE, ID_NEW_MARK, &CCorvexView::OnUpdateToolCommand),
        pf::UpdateUI(ID_TOOLS_POINTER, &CCorvexView::OnUpdateToolCommand),
        pf::UpdateUI(ID_TOOLS_PAN, &CCorvexView::OnUpdateToolCommand),
        pf::UpdateUI(ID_TOOLS_RESTORE_POINTER, &CCorvexView::OnUpdateToolCommand),
        pf::UpdateUI(ID_NEW_ANNOTATION, &CCorvexView::OnUpdateToolCommand),
        pf::UpdateUI(ID_NEW_BOUNDARY, &CCorvexView::OnUpdateToolCommand),
        pf::UpdateUI(ID_NEW_RB_POINT_TO_POINT, &CCorvexView::OnUpdateToolCommand),
        pf::UpdateUI(ID_NEW_RB_BOAT_TO_POINT, &CCorvexView::OnUpdateToolCommand),
        pf::UpdateUI(ID_NEW_INSTANT_WAYPOINT, &CCorvexView::OnUpdateToolCommand),
        pf::UpdateUI(ID_NEW_BOUNDARY_CIRCLE, &CCorvexView::OnUpdateToolCommand),
        pf::UpdateUIRange(ID_AUTOSCROLL_NONE, ID_AUTOSCROLL_PREDICTOR, &CCorvexView::OnUpdateAutoScroll),
    };
    return map.Route(*this, id, call);
}

// --- update handlers ------------------------------------------------------------------------

void CCorvexView::OnUpdateToolCommand(pf::CommandUI& ui)
{
    // A command without a row stays enabled but unchecked.
    const ToolRow* row = ToolOfCommand(ui.Id());
    ui.Enable(true);
    ui.SetCheck(row && row->tool == m_toolMode);
}

void CCorvexView::OnUpdateAutoScroll(pf::CommandUI& ui)
{
    const int mode = int(ui.Id() - ID_AUTOSCROLL_NONE);
    ui.SetCheck(m_autoScroll == mode);
    // Following the predictor needs a vessel whose predictor time is set; -1 means there is none.
    // The other two modes can be chosen at any time.
    if (ui.Id() == ID_AUTOSCROLL_PREDICTOR) {
        const CNavVesselBase* vessel = VesselOf(g_pBoat.load());
        ui.Enable(vessel && vessel->m_predictorTime.load() != -1);
    } else {
        ui.Enable(true);
    }
}

// --- choosing a tool ------------------------------------------------------------------------

void CCorvexView::SetToolCursor(const QCursor& cursor)
{
    // The whole array is filled because Pan can use a different cursor per sector. Any entry
    // picked later then shows the tool's cursor, as OnToolInstantWaypoint does with m_cursors[0].
    for (QCursor& c : m_cursors)
        c = cursor;
    setCursor(cursor);
}

// Common path of the simple tool commands. Choosing the active tool again returns to the pointer.
// Otherwise the old tool's drags, capture and edge scrolling are ended and the new mode and cursor
// are set.
void CCorvexView::SelectTool(int tool, std::uint32_t cursorId)
{
    if (m_toolMode == tool) {
        OnToolPointer();
        return;
    }
    // Pan leaves the selection alone. For the other tools this must come before EndConstruction,
    // which selects a construction it keeps; the other order would drop that selection again.
    if (tool != TOOL_PAN)
        Deselect(false);
    // These tools start afresh, so a construction in progress ends here. With Annotation or
    // Boundary Circle chosen it ends later, when their click calls OnToolPointer.
    if (tool == TOOL_ROUTE || tool == TOOL_MARK || tool == TOOL_BOUNDARY || tool == TOOL_RB_POINT)
        EndConstruction();
    EndDrags();
    SetToolCursor(cursorId ? pf::LoadCursor(cursorId) : pf::LoadStandardCursor(pf::StandardCursor::Arrow));
    m_toolMode = tool;
    if (tool == TOOL_PAN)
        m_panSector = 0;
    pf::MouseCapture::ReleaseIfOwner(this);
    SetEdgeScroll(0);
    // Called last, when the new mode is in place and the capture has been released.
    OnSetCursor();
}

void CCorvexView::OnToolPan()
{
    SelectTool(TOOL_PAN, 0);
}

void CCorvexView::OnToolRoute()
{
    SelectTool(TOOL_ROUTE, CursorOfTool(TOOL_ROUTE));
}

void CCorvexView::OnToolMark()
{
    SelectTool(TOOL_MARK, CursorOfTool(TOOL_MARK));
}

void CCorvexView::OnToolAnnotation()
{
    SelectTool(TOOL_ANNOTATION, CursorOfTool(TOOL_ANNOTATION));
}

void CCorvexView::OnToolBoundary()
{
    SelectTool(TOOL_BOUNDARY, CursorOfTool(TOOL_BOUNDARY));
}

void CCorvexView::OnToolRangeBearingPoint()
{
    SelectTool(TOOL_RB_POINT, CursorOfTool(TOOL_RB_POINT));
}

void CCorvexView::OnToolBoundaryCircle()
{
    SelectTool(TOOL_CIRCLE, CursorOfTool(TOOL_CIRCLE));
}

// --- ending a construction ------------------------------------------------------------------

void CCorvexView::DropConstruction()
{
    // The local pointer keeps the object reachable after the member has been cleared, which
    // happens before the delete so that no code run by it finds a dying construction.
    CNavCollectionBase* construction = m_construction;
    if (!construction)
        return;
    // The hint depends on the class and must be chosen while the object still exists. A
    // range/bearing line is neither a route nor a boundary and keeps the general removal hint.
    int hint = HINT_OBJECT_REMOVED;
    if (construction->IsKindOf<CNavRoute>())
        hint = HINT_COLLECTION_DELETED;
    else if (construction->IsKindOf<CNavBoundary>())
        hint = HINT_BOUNDARY_DELETED;
    pf::MessageBeep(pf::BeepKind::Information);
    m_construction = nullptr;
    m_rubberBand = false;
    if (m_selection.get() == construction)
        m_selection = nullptr;
    delete construction;
    // While a route or boundary is being built, the selection is usually its latest mark and not
    // the construction. It is therefore cleared whatever it holds.
    m_selection = nullptr;
    ShowPropertiesOf(nullptr, m_chart.get());
    // The object is gone by now, so the hint carries null and the receivers learn just the kind of
    // removal.
    BroadcastUpdateHint(nullptr, hint, nullptr);
}

// Keeps or drops the construction by its mark count: a route with two marks is selected, shown and
// announced, while one with a single mark goes to DropConstruction. Without a construction it just
// clears the rubber band and repaints.
void CCorvexView::EndConstruction()
{
    if (CNavCollectionBase* construction = m_construction) {
        if (construction->MarkCount() > 1) {
            m_selection = construction;
            ShowPropertiesOf(construction, m_chart.get());
            BroadcastUpdateHint(nullptr, HINT_OBJECT_CREATED, static_cast<CNavObject*>(construction));
        } else {
            DropConstruction();
        }
        InvalidateObjectRect(nullptr);
    }
    m_construction = nullptr;
    m_rubberBand = false;
    UpdateWindowNow();
}

// Returns to the arrow from any tool. The one-click tools call it when they are done, and the
// building tools use it to end their construction. The mode is already TOOL_POINTER when
// EndConstruction sends its hints.
void CCorvexView::OnToolPointer()
{
    EndDrags();
    SetToolCursor(pf::LoadStandardCursor(pf::StandardCursor::Arrow));
    m_toolMode = TOOL_POINTER;
    EndConstruction();
    pf::MouseCapture::ReleaseIfOwner(this);
    SetEdgeScroll(0);
}

void CCorvexView::PromptForName(CNavObject* object, const std::string& kind)
{
    if (!object || !g_pNavObjects)
        return;
    // The dialog is modal and events go on while it is open, so the object may be deleted
    // meanwhile. The reference allows a check afterwards without touching the raw pointer.
    const CNavObjRef ref(object);
    CEnterNameDlg dialog(this);
    dialog.m_kind = kind;
    dialog.m_name = object->m_name;
    int answer;
    {
        MessageBoxScope scope(*this);
        answer = dialog.DoModal();
    }
    // The order of the tests matters: object->m_name may be read only after the object is known to
    // be live. An unchanged name causes no rename.
    if (answer == IDOK && g_pNavObjects->IsLiveObject(ref) && dialog.m_name != object->m_name)
        object->Rename(dialog.m_name);
}

namespace {

// Runs `step` once no mouse button is held any more (polled every 10 ms), while `context`
// lives.
void RunWhenButtonsUp(QObject* context, std::function<void()> step)
{
    // Even with no button down the step goes through a zero timer, so it runs from the event loop
    // after the current handler has returned and not inside this call.
    if (QGuiApplication::mouseButtons() == Qt::NoButton) {
        QTimer::singleShot(0, context, std::move(step));
        return;
    }
    // The context is passed to the timer too, so Qt drops the pending call if the view is
    // destroyed. The lambda is mutable because it moves the step on to the next poll.
    QTimer::singleShot(10, context, [context, step = std::move(step)]() mutable {
        RunWhenButtonsUp(context, std::move(step));
    });
}

} // namespace

void CCorvexView::FinishConstruction(unsigned, pf::Point, bool replayClick)
{
    // The tool is ended before anything is asked or announced, so the prompt and the hints run
    // with the pointer active, the capture free and no rubber band.
    SetToolCursor(pf::LoadStandardCursor(pf::StandardCursor::Arrow));
    m_toolMode = TOOL_POINTER;
    m_rubberBand = false;
    pf::MouseCapture::ReleaseIfOwner(this);
    if (CNavCollectionBase* construction = m_construction) {
        const char* kind = construction->IsKindOf<CNavBoundary>()       ? "boundary"
                           : construction->IsKindOf<CNavRangeBearing>() ? "range/bearing line"
                                                                        : "route";
        SetEdgeScroll(0);
        if (construction->MarkCount() > 1) {
            m_selection = construction;
            // The prompt is skipped if the setting is "F" or the one-time flag is set. The flag is
            // cleared below, so it affects this construction alone.
            const bool prompt = !SettingIsF(AppSetting::PromptForNameOfNewObject) && !m_skipNamePromptOnce;
            // Captured by value because the step may run after this method has returned, when
            // m_construction is already null or belongs to a new construction.
            const CNavObjRef ref(construction);
            auto finish = [this, ref, prompt, kind] {
                if (prompt && g_pNavObjects && g_pNavObjects->IsLiveObject(ref))
                    PromptForName(ref.m_pObject, kind);
                // Checked again because the name prompt is modal and the object can disappear
                // while it is open.
                if (g_pNavObjects && g_pNavObjects->IsLiveObject(ref)) {
                    ShowPropertiesOf(ref.m_pObject, m_chart.get());
                    BroadcastUpdateHint(nullptr, HINT_OBJECT_CREATED, ref.m_pObject);
                }
            };
            // A press outside the view goes on to the widget under the pointer (a toolbar
            // button clicks on the release): the name prompt waits until the click is over.
            if (replayClick && prompt)
                RunWhenButtonsUp(this, finish);
            else
                finish();
        } else {
            DropConstruction();
        }
        // The kept object now belongs to the model like any other. A postponed finish reaches it
        // through its own reference, so clearing the member here does no harm.
        m_construction = nullptr;
        m_skipNamePromptOnce = false;
    }
    SetEdgeScroll(0);
    // A press outside the view has already reached the widget under the pointer through
    // the capture: nothing is sent again.
    InvalidateObjectRect(nullptr);
    UpdateWindowNow();
}

// --- the boat for the tools that start there ------------------------------------------------

INavVesselLink* CCorvexView::BoatForTool(const char* caption)
{
    // Loaded once, so the boat that is tested is the one returned. A boat without a defined
    // position counts as missing: the user is told which tool failed, and the caller must stop on
    // null.
    INavVesselLink* boat = g_pBoat.load();
    if (boat && !boat->VesselPosition().IsUndefined())
        return boat;
    MessageBoxScope scope(*this);
    FormattedMessageBox(caption, MB_OK, "Warning:  %s failed because the boat has not been initialized.", caption);
    return nullptr;
}

// --- the clicks -----------------------------------------------------------------------------

namespace {

// The range/bearing text of a new rubber band.
void ResetRubberText(CCorvexView& view)
{
    view.m_rbRange = 0.0;
    view.m_rbBearing = 0.0;
    view.m_rbText = FormatRangeBearing(0.0, 0.0);
    // The text is cut to 27 characters before its length and extent are taken, so that all three
    // agree.
    if (view.m_rbText.size() > 27)
        view.m_rbText.resize(27);
    view.m_rbTextLength = int(view.m_rbText.size());
    view.m_rbTextSize = view.m_labelFont.TextExtent(view.m_rbText);
}

} // namespace

// Handles a click by the current tool. Mark, annotation and circle finish with one click and
// return to the pointer. Route and boundary stay active and add a mark per click, and a
// range/bearing line ends with its second mark.
void CCorvexView::OnToolClick(unsigned flags, pf::Point point)
{
    if (!g_pNavObjects || !m_chart)
        return;
    const LatLon position = m_chart->PointToLatLon(point);
    switch (m_toolMode) {
    case TOOL_ROUTE:
    case TOOL_INSTANT_WAYPOINT: {
        if (!m_construction) {
            // An instant route is started by OnToolInstantWaypoint, with its origin at the boat. A
            // click without it has nothing to complete. The plain route is created here by its
            // first click, so merely choosing the tool leaves no empty route behind.
            if (m_toolMode != TOOL_ROUTE)
                return;
            ResetRubberText(*this);
            auto* route = g_pNavObjects->CreateNavObject<CNavRoute>();
            SetName(*route, "Route Created: " + Now());
            m_construction = route;
        }
        CNavCollectionBase* route = m_construction;
        const CNavObjRef routeRef(route);
        // An object of another class under the pointer becomes null and counts as no hit.
        CNavMarkBase* hit = dynamic_cast<CNavMark*>(g_pNavObjects->ObjectAt(m_viewIndex, point));
        bool reuse = false;
        // Marks already in this route are not offered, so a click on one of them adds a new mark
        // at that place.
        if (hit && !route->Contains(hit)) {
            const CNavObjRef hitRef(hit);
            // The capture must go before the message box opens, or the view would keep receiving
            // the mouse input meant for the box.
            pf::MouseCapture::ReleaseIfOwner(this);
            int answer;
            {
                MessageBoxScope scope(*this);
                answer = FormattedMessageBox("Use Existing Mark?", MB_YESNO,
                                             "You have chosen to create a new mark close to an existing mark. Press "
                                             "<Yes> to use the existing mark (%s) or press <No> to continue to create "
                                             "a new mark.",
                                             hit->m_name.c_str());
            }
            // The box runs its own event loop, in which the route can be ended or deleted. Both
            // the member and the reference are checked before the route is used again.
            if (m_construction != route || !g_pNavObjects->IsLiveObject(routeRef))
                return;
            // If the existing mark was deleted while the question was open, a new one is made even
            // after a Yes.
            reuse = answer == IDYES && g_pNavObjects->IsLiveObject(hitRef);
        }
        CNavMarkBase* mark = nullptr;
        // A reused mark gets this route as a further owner and needs no creation hint. A new one
        // learns its route through InitNew and is announced.
        if (reuse) {
            mark = hit;
            mark->AddOwnerRef(route);
            route->InsertMark(mark, CNavCollectionBase::InsertPlace::End);
            InvalidateObject(mark);
        } else {
            auto* created = g_pNavObjects->CreateNavObject<CNavMark>();
            created->InitNew(routeRef, position, false);
            route->InsertMark(created, CNavCollectionBase::InsertPlace::End);
            BroadcastUpdateHint(nullptr, HINT_OBJECT_CREATED, static_cast<CNavObject*>(created));
            mark = created;
        }
        Deselect(false);
        m_selection = mark;
        InvalidateBox(mark);
        if (m_toolMode == TOOL_ROUTE) {
            m_rubberEnd = point;
            m_rubberBand = true;
            TakeCapture();
        } else {
            auto* instant = dynamic_cast<CNavRoute*>(route);
            // This ends the construction: the origin and the clicked mark make two, so the route
            // is kept and announced. m_construction is null afterwards, which is why the route was
            // cast from the local pointer beforehand and is checked for life before activation.
            OnToolPointer();
            if (instant && g_pNavObjects->IsLiveObject(routeRef))
                if (INavVesselLink* boat = g_pBoat.load())
                    instant->Activate(boat, 1);
        }
        return;
    }
    case TOOL_MARK: {
        auto* mark = g_pNavObjects->CreateNavObject<CNavMark>();
        // The empty reference makes this a mark of its own, outside any route.
        mark->InitNew(CNavObjRef(), position, true);
        Deselect(false);
        m_selection = mark;
        InvalidateBox(mark);
        ShowPropertiesOf(mark, nullptr);
        OnToolPointer();
        BroadcastUpdateHint(HintSender(), HINT_OBJECT_CREATED, static_cast<CNavObject*>(mark));
        return;
    }
    case TOOL_ANNOTATION: {
        auto* note = g_pNavObjects->CreateNavObject<CNavDataMarkAnnotation>();
        if (note->m_name != "Annotation")
            note->Rename("Annotation");
        note->InitNew(position);
        // Comes before the note is selected: ending a leftover construction here can drop it, and
        // DropConstruction clears the selection.
        OnToolPointer();
        BroadcastUpdateHint(nullptr, HINT_OBJECT_CREATED, static_cast<CNavObject*>(note));
        if (IPropertySheetFrame* sheet = PropertySheet())
            sheet->ShowProperties(note, nullptr, true);
        m_keepProperties = true;
        setFocus(Qt::OtherFocusReason);
        Deselect(false);
        m_selection = note;
        InvalidateBox(note);
        ShowPropertiesOf(note, m_chart.get());
        if (IPropertySheetFrame* sheet = PropertySheet())
            sheet->FocusFirstPage();
        return;
    }
    case TOOL_BOUNDARY: {
        if (!m_construction) {
            ResetRubberText(*this);
            auto* boundary = g_pNavObjects->CreateNavObject<CNavBoundary>();
            SetName(*boundary, "Boundary Created: " + Now());
            m_construction = boundary;
        }
        CNavCollectionBase* boundary = m_construction;
        auto* mark = g_pNavObjects->CreateNavObject<CNavBoundaryMark>();
        // The mark is given its boundary here and inserted afterwards. Unlike the route tool, this
        // one does not look for an existing mark under the pointer.
        mark->InitNew(CNavObjRef(boundary), position);
        boundary->InsertMark(mark, CNavCollectionBase::InsertPlace::End);
        BroadcastUpdateHint(nullptr, HINT_OBJECT_CREATED, static_cast<CNavObject*>(mark));
        ShowPropertiesOf(mark, m_chart.get());
        Deselect(false);
        m_selection = mark;
        InvalidateBox(mark);
        m_rubberEnd = point;
        m_rubberBand = true;
        TakeCapture();
        return;
    }
    case TOOL_RB_POINT:
    case TOOL_RB_BOAT: {
        if (!m_construction) {
            // The line from the boat is started by OnToolRangeBearingBoat, so a click without a
            // construction is ignored in that mode.
            if (m_toolMode != TOOL_RB_POINT)
                return;
            ResetRubberText(*this);
            auto* created = g_pNavObjects->CreateNavObject<CNavRangeBearing>();
            SetName(*created, "Range/Bearing Created: " + Now());
            m_construction = created;
        }
        CNavCollectionBase* line = m_construction;
        const CNavObjRef lineRef(line);
        // With Shift on the first click the boat becomes the first mark and the clicked position
        // the second, so that one click completes the line. Without a boat, Shift has no effect.
        if (m_toolMode == TOOL_RB_POINT && line->MarkCount() == 0 && (flags & MK_SHIFT)) {
            if (INavVesselLink* boat = g_pBoat.load()) {
                line->InsertMark(&boat->VesselObject(), CNavCollectionBase::InsertPlace::End);
                boat->VesselObject().AddOwnerRef(line);
            }
        }
        // In this mode the click is the last one, so the capture ends now. The point tool keeps it
        // until the line has two marks.
        if (m_toolMode == TOOL_RB_BOAT)
            pf::MouseCapture::ReleaseIfOwner(this);
        auto* mark = g_pNavObjects->CreateNavObject<CNavRangeBearingMark>();
        mark->InitNew(position);
        line->InsertMark(mark, CNavCollectionBase::InsertPlace::End);
        mark->AddOwnerRef(line);
        if (m_toolMode == TOOL_RB_POINT) {
            BroadcastUpdateHint(nullptr, HINT_OBJECT_CREATED, static_cast<CNavObject*>(mark));
            ShowPropertiesOf(mark, m_chart.get());
            Deselect(false);
            m_selection = line;
            InvalidateBox(line);
            m_rubberEnd = point;
            m_rubberBand = true;
            TakeCapture();
            // A first click without Shift leaves one mark, so the tool waits for the next. The
            // second click, or a first one with Shift, makes two and goes on to the name prompt.
            if (line->MarkCount() < 2)
                return;
            pf::MouseCapture::ReleaseIfOwner(this);
        } else {
            BroadcastUpdateHint(nullptr, HINT_OBJECT_CREATED, static_cast<CNavObject*>(line));
        }
        if (!SettingIsF(AppSetting::PromptForNameOfNewObject))
            PromptForName(line, "Range/Bearing Line");
        // The line may be deleted while the prompt is open. The member must then be cleared before
        // OnToolPointer, since EndConstruction would otherwise read the mark count of a deleted
        // object.
        if (!g_pNavObjects->IsLiveObject(lineRef)) {
            m_construction = nullptr;
            m_rubberBand = false;
        }
        // A live line has two marks here, so EndConstruction keeps it, selects it and shows its
        // properties.
        OnToolPointer();
        return;
    }
    case TOOL_CIRCLE: {
        auto* circle = g_pNavObjects->CreateNavObject<CNavBoundaryCircle>();
        circle->InitNew(position);
        Deselect(false);
        m_selection = circle;
        InvalidateObject(circle);
        ShowPropertiesOf(circle, nullptr);
        OnToolPointer();
        BroadcastUpdateHint(HintSender(), HINT_OBJECT_CREATED, static_cast<CNavObject*>(circle));
        return;
    }
    case TOOL_JOIN_START:
    case TOOL_JOIN_END: {
        // The selected route is one half of the join. If it is no longer live or is not a route,
        // the tool ends with a beep.
        auto* selected = m_selection.IsLive() ? dynamic_cast<CNavRoute*>(m_selection.get()) : nullptr;
        if (!selected) {
            pf::MessageBeep(pf::BeepKind::Information);
            OnToolPointer();
            return;
        }
        CNavObject* hitObject = g_pNavObjects->ObjectAt(m_viewIndex, point);
        auto* hit = dynamic_cast<CNavRoute*>(hitObject);
        // A miss shows a message but leaves the join tool active, so the user can click again. The
        // same holds for a click on the selected route itself.
        if (!hit) {
            pf::MouseCapture::ReleaseIfOwner(this);
            MessageBoxScope scope(*this);
            FormattedMessageBox("Not a Route", MB_OK | MB_ICONQUESTION, "%s",
                                "You did not click on another route. You need to click on a leg of another route.");
            return;
        }
        if (hit == selected) {
            pf::MouseCapture::ReleaseIfOwner(this);
            MessageBoxScope scope(*this);
            FormattedMessageBox("Cannot Join to Self", MB_OK | MB_ICONWARNING, "%s",
                                "You cannot join a route to itself.");
            return;
        }
        CNavRoute* survivor = selected;
        // The direction decides which route survives. Joining at the start merges the clicked
        // route into the selected one, and joining at the end merges the selected one into the
        // clicked one. The merged route must not be used after this.
        if (m_toolMode == TOOL_JOIN_START) {
            hit->MergeInto(selected);
        } else {
            selected->MergeInto(hit);
            survivor = hit;
        }
        // The merge deletes a route and tells nobody: the windows that show it let it go.
        m_selection = survivor;
        BroadcastUpdateHint(nullptr, HINT_COLLECTION_DELETED, nullptr);
        ShowPropertiesOf(survivor, m_chart.get());
        OnToolPointer();
        InvalidateObjectRect(nullptr);
        UpdateWindowNow();
        return;
    }
    default:
        return;
    }
}

// --- the commands that build at once ---------------------------------------------------------

void CCorvexView::OnToolRangeBearingBoat()
{
    // Read before OnToolPointer resets the mode. A repeated command thus only returns to the
    // pointer, while a first one ends whatever tool was active and then starts the line.
    const bool wasActive = m_toolMode == TOOL_RB_BOAT;
    OnToolPointer();
    if (wasActive || !g_pNavObjects)
        return;
    INavVesselLink* boat = BoatForTool("Range/Bearing from Boat");
    if (!boat)
        return;
    Deselect(false);
    SetToolCursor(pf::LoadCursor(CursorOfTool(TOOL_RB_BOAT)));
    m_toolMode = TOOL_RB_BOAT;
    ResetRubberText(*this);
    auto* line = g_pNavObjects->CreateNavObject<CNavRangeBearing>();
    SetName(*line, "Range/Bearing Created: " + Now());
    // The boat's vessel object is the first mark, so a single click completes the line. It gets an
    // owner reference to the line, just like an ordinary mark.
    line->InsertMark(&boat->VesselObject(), CNavCollectionBase::InsertPlace::End);
    boat->VesselObject().AddOwnerRef(line);
    m_construction = line;
    QPoint cursor = mapFromGlobal(QCursor::pos());
    // Brings the mouse into the client area before the capture is taken. With right = 800 an x of
    // 950 becomes 799, and with left = 0 an x of -20 becomes 1; positions on the edge stay.
    if (cursor.x() > m_client.right)
        cursor.setX(m_client.right - 1);
    if (cursor.x() < m_client.left)
        cursor.setX(m_client.left + 1);
    if (cursor.y() > m_client.bottom)
        cursor.setY(m_client.bottom - 1);
    if (cursor.y() < m_client.top)
        cursor.setY(m_client.top + 1);
    pf::SetCursorPos(mapToGlobal(cursor));
    const CNavMarkViewData* data = boat->VesselObject().MarkViewData(m_viewIndex);
    // Uses the boat's point already computed for this view, or projects its position if there is
    // none. The rubber band starts with no length, at the boat.
    m_rubberEnd = data ? data->m_point : LatLonToViewPixel(boat->VesselPosition());
    m_rubberBand = true;
    TakeCapture();
}

void CCorvexView::OnToolInstantWaypoint()
{
    if (m_toolMode == TOOL_INSTANT_WAYPOINT) {
        OnToolPointer();
        return;
    }
    if (!g_pNavObjects)
        return;
    INavVesselLink* boat = BoatForTool("Instant Waypoint");
    if (!boat)
        return;
    const QPoint cursor = mapFromGlobal(QCursor::pos());
    // Here the pointer is clamped to the edges themselves: with right = 800, an x of 950 becomes
    // 800 and -20 becomes 0. std::clamp requires that right and bottom are not below 0.
    pf::SetCursorPos(mapToGlobal(QPoint(std::clamp(cursor.x(), 0, m_client.right),
                                        std::clamp(cursor.y(), 0, m_client.bottom))));
    // OnToolPointer keeps or drops the old construction by the usual rule. This has to happen
    // before the member is set to null below, or the old object would be neither announced nor
    // deleted.
    if (m_construction)
        OnToolPointer();
    else
        Deselect(false);
    SetToolCursor(pf::LoadCursor(CursorOfTool(TOOL_INSTANT_WAYPOINT)));
    m_construction = nullptr;
    m_rubberBand = false;
    pf::MouseCapture::ReleaseIfOwner(this);
    SetEdgeScroll(0);
    m_toolMode = TOOL_INSTANT_WAYPOINT;
    ResetRubberText(*this);
    auto* route = g_pNavObjects->CreateNavObject<CNavRoute>();
    SetName(*route, "Instant Route Created: " + Now());
    m_construction = route;
    auto* origin = g_pNavObjects->CreateNavObject<CNavMark>();
    // The route starts with a mark at the boat's position, so the user's click adds the second one
    // and OnToolClick can finish and activate the route.
    origin->InitNew(CNavObjRef(route), boat->VesselPosition(), false);
    if (origin->m_name != "Origin")
        origin->Rename("Origin");
    origin->UpdateViewDataAll();
    origin->m_userNamed = true;
    route->InsertMark(origin, CNavCollectionBase::InsertPlace::End);
    BroadcastUpdateHint(nullptr, HINT_OBJECT_CREATED, static_cast<CNavObject*>(origin));
    Deselect(false);
    m_selection = origin;
    InvalidateBox(origin);
    const CNavMarkViewData* data = boat->VesselObject().MarkViewData(m_viewIndex);
    m_rubberEnd = data ? data->m_point : LatLonToViewPixel(boat->VesselPosition());
    m_rubberBand = true;
    TakeCapture();
    // Sets the tool's cursor once more after the capture; SetToolCursor has already put it in each
    // entry.
    setCursor(m_cursors[0]);
}

void CCorvexView::OnNewEventMark()
{
    if (!g_pNavObjects)
        return;
    INavVesselLink* boat = BoatForTool("Event Mark");
    if (!boat)
        return;
    Deselect(false);
    if (m_construction) {
        // The tool stays: only the construction in progress ends.
        const int tool = m_toolMode;
        // The cursors are copied along with the mode and put back after EndConstruction, so the
        // active tool looks the same and its next click can start a new construction.
        const QCursor kept[3] = {m_cursors[0], m_cursors[1], m_cursors[2]};
        EndConstruction();
        m_toolMode = tool;
        for (int i = 0; i < 3; ++i)
            m_cursors[i] = kept[i];
    }
    pf::MouseCapture::ReleaseIfOwner(this);
    SetEdgeScroll(0);
    auto* mark = g_pNavObjects->CreateNavObject<CNavMark>();
    char* end = nullptr;
    const std::string text = g_pSettings ? g_pSettings->Value(AppSetting::DefaultEventMarkIconIndex) : "";
    const long symbol = std::strtol(text.c_str(), &end, 10);
    // Symbols 0 to 18 are accepted and anything else becomes 2: "18" gives 18 and "25" gives 2.
    // Text that is not a number, such as "abc", is read by strtol as 0 and so gives symbol 0.
    mark->m_symbol = (symbol >= 0 && symbol <= 18) ? int(symbol) : 2;
    mark->InitNew(CNavObjRef(), boat->VesselPosition(), true);
    // The time is taken once, so the name and the GMT description below tell the same moment.
    const NavTime now = NavNow();
    const std::string name = FormatNavTime(now);
    if (mark->m_name != name)
        mark->Rename(name);
    mark->UpdateViewDataAll();
    mark->CenterNameLabel();
    {
        // The lock covers just the write. It is released before UpdateViewDataAll, which then
        // works with the new description.
        auto lock = LockNavModel();
        mark->m_description = FormatNavTime(now, true) + " GMT";
    }
    mark->UpdateViewDataAll();
    {
        auto lock = LockNavModel();
        // Copied after CenterNameLabel, so the description lines up with the centred name. The
        // view data is brought up to date again afterwards because the offset has changed.
        mark->m_descOffset.x = mark->m_nameOffset.x;
    }
    mark->UpdateViewDataAll();
    mark->UpdateViewDataAll();
    BroadcastUpdateHint(nullptr, HINT_OBJECT_CREATED, static_cast<CNavObject*>(mark));
}

// --- AutoScroll -------------------------------------------------------------------------------

void CCorvexView::OnAutoScrollNone()
{
    m_autoScroll = AUTOSCROLL_NONE;
}

void CCorvexView::OnAutoScrollFollowBoat()
{
    // Turns on following only if the chart can show the boat. On the paths that open another chart
    // or the chart dialog, m_autoScroll keeps its previous mode.
    INavVesselLink* boat = g_pBoat.load();
    if (!boat || !m_chart)
        return;
    const LatLon position = boat->VesselPosition();
    // Only a chart in frame mode with a record is limited to its own area. Other charts can be
    // scrolled to any position, so they skip this test.
    if (m_chart->FrameMode() == CHART_MODE_FRAME && m_chart->Record() && !m_chart->Record()->ContainsPosition(position)) {
        // Unless the setting is "F", the application looks for a chart at the boat's position.
        // With "F" the user is told why and chooses one in the dialog.
        if (!SettingIsF(AppSetting::AutoSelectNextChart)) {
            theApp.FindOrOpenChartView(this, position, false);
            return;
        }
        {
            MessageBoxScope scope(*this);
            FormattedMessageBox("Boat is Outside of Framed Chart", MB_OK,
                                "Your boat is outside the boundaries of this framed chart (%s) and framed charts do "
                                "not support off-chart navigation. Please choose a new chart appropriate for your "
                                "boat's location or a non-framed chart for off-chart (plotting grid) navigation.",
                                m_chart->Title().c_str());
        }
        if (g_pChartManager)
            g_pChartManager->OpenChartDialog(position);
        return;
    }
    m_autoScroll = AUTOSCROLL_BOAT;
    // Checks at once, so the view need not wait for the next position to start following.
    CheckAutoScroll(boat);
}

void CCorvexView::OnAutoScrollFollowPredictor()
{
    INavVesselLink* boat = g_pBoat.load();
    // A vessel found here also means that the boat is not null, so the boat can be passed on below
    // without another test.
    const CNavVesselBase* vessel = VesselOf(boat);
    if (!vessel || !m_chart)
        return;
    // The end of the predictor is tested and not the boat, so a boat still inside the frame is
    // refused when its predictor reaches outside. The chart is then also looked for at that end.
    const LatLon position = vessel->PredictorEnd();
    if (m_chart->FrameMode() == CHART_MODE_FRAME && m_chart->Record() && !m_chart->Record()->ContainsPosition(position)) {
        if (!SettingIsF(AppSetting::AutoSelectNextChart)) {
            theApp.FindOrOpenChartView(this, position, false);
            return;
        }
        {
            MessageBoxScope scope(*this);
            FormattedMessageBox("Predictor is Outside of Framed Chart", MB_OK,
                                "Your boat's predictor is outside the boundaries of this framed chart (%s) and framed "
                                "charts do not support off-chart navigation. Please choose a new chart appropriate "
                                "for your boat's location or a non-framed chart for off-chart (plotting grid) "
                                "navigation.",
                                m_chart->Title().c_str());
        }
        if (g_pChartManager)
            g_pChartManager->OpenChartDialog(position);
        return;
    }
    m_autoScroll = AUTOSCROLL_PREDICTOR;
    // The check gets the boat in this mode as well; m_autoScroll, set just before, tells it what
    // to follow.
    CheckAutoScroll(boat);
}
