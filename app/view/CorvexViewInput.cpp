// The chart view: mouse, keys, selection, drags and context menus.
//
// The mouse capture is pf::MouseCapture (it outlives the button for rubber bands and join
// tools, and passes a press outside the view on to the widget under the pointer itself).
// Its loss (focus or activation lost, any box, dialog or popup opening) ends a drag, a
// label drag or a radius drag with its state; a construction and its rubber band stay, and
// the next move inside the client area takes the capture again.
#include "app/view/CorvexView.h"

#include "app/MainFrame.h"
#include "app/ShellLinks.h"
#include "charts/manager/InstalledChart.h"
#include "charts/manager/InstalledChartEmpty.h"
#include "model/core/Geodesy.h"
#include "model/core/MessageBox.h"
#include "model/core/UpdateHints.h"
#include "model/objects/NavBoundary.h"
#include "model/objects/NavBoundaryCircle.h"
#include "model/objects/NavBoundaryMark.h"
#include "model/objects/NavCollectionBase.h"
#include "model/objects/NavDataMarkAnnotation.h"
#include "model/objects/NavMOB.h"
#include "model/objects/NavMark.h"
#include "model/objects/NavMarkBase.h"
#include "model/objects/NavObjectManager.h"
#include "model/objects/NavRangeBearing.h"
#include "model/objects/NavRangeBearingMark.h"
#include "model/objects/NavRoute.h"
#include "model/vessel/NavBoat.h"
#include "model/vessel/NavVesselBase.h"
#include "model/vessel/NavVesselLink.h"
#include "platform/widgets/Beep.h"
#include "platform/widgets/ContextMenu.h"
#include "platform/widgets/Cursors.h"
#include "platform/widgets/MouseCapture.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPointer>

namespace {

// Command ids of the context menus.
constexpr std::uint32_t ID_EDIT_DELETE = 32837;
constexpr std::uint32_t ID_EDIT_ACTIVATE = 32838;
constexpr std::uint32_t ID_EDIT_DEACTIVATE = 32847;
constexpr std::uint32_t ID_ACTION_ACTIVATE_NEXT = 32891;
constexpr std::uint32_t ID_ACTION_ACTIVATE_PREVIOUS = 32893;
constexpr std::uint32_t ID_ACTION_REMOVE_FROM_ROUTES = 32939;
constexpr std::uint32_t ID_ACTION_REVERSE_RB = 32884;
constexpr std::uint32_t ID_ACTION_SHOW_LEG_RB = 32881;
constexpr std::uint32_t ID_ACTION_HIDE_LEG_RB = 32882;
constexpr std::uint32_t ID_AUTOSCROLL_NONE = 32808;
constexpr std::uint32_t ID_AUTOSCROLL_BOAT = 32809;
constexpr std::uint32_t ID_AUTOSCROLL_PREDICTOR = 32810;
constexpr std::uint32_t ID_SHOW_QUICKVIEW = 32964;

// The flags have the form SetEdgeScroll takes, and a diagonal is the sum of its two neighbours:
// sector 2 has 5, from 1 in sector 1 and 4 in sector 3. The sectors run clockwise from north, as
// PanSectorOfAngle numbers them, so the rows can't be reordered on their own.
struct PanSector {
    int flags;
    std::uint32_t cursor;
};
// Index: the sector (0: the centre itself, no scrolling).
constexpr PanSector kPanSectors[9] = {{0, 0},     {1, 243},  {5, 244},  {4, 250}, {6, 248},
                                      {2, 249},   {10, 247}, {8, 246},  {9, 245}};

// Qt gives the buttons as they are after the event: a press carries its own button, a release no
// longer does. The left flag is therefore set in OnLButtonDown's flags and missing from those of
// the release.
unsigned FlagsOf(Qt::MouseButtons buttons, Qt::KeyboardModifiers modifiers)
{
    unsigned flags = 0;
    if (buttons & Qt::LeftButton)
        flags |= CCorvexView::MK_LBUTTON;
    if (buttons & Qt::RightButton)
        flags |= CCorvexView::MK_RBUTTON;
    if (modifiers & Qt::ShiftModifier)
        flags |= CCorvexView::MK_SHIFT;
    if (modifiers & Qt::ControlModifier)
        flags |= CCorvexView::MK_CONTROL;
    return flags;
}

// Rounded to whole pixels in this widget's coordinates. Under the capture the point may lie
// outside the client area and be negative, which EdgeFlagsOf relies on.
pf::Point PointOf(const QMouseEvent* event)
{
    const QPoint p = event->position().toPoint();
    return {p.x(), p.y()};
}

// Null as long as there is no main frame, or when the frame has no sheet; callers test the result
// before they use it.
IPropertySheetFrame* PropertySheet()
{
    return g_pMainFrame ? g_pMainFrame->PropertySheetFrame() : nullptr;
}

IConsoleManager* Console()
{
    return g_pMainFrame ? g_pMainFrame->Console() : nullptr;
}

bool IsPlottingGrid(const CChartBase* chart)
{
    return chart && chart->Record() && chart->Record()->IsKindOf<CInstalledChartEmpty>();
}

// The box a locked object's drag or nudge asks: true when the user chose to unlock it.
bool UserUnlocks(CCorvexView& view)
{
    CCorvexView::MessageBoxScope scope(view);
    // The second button, No, is the default, so a stray Enter leaves the object locked. Anything
    // but an explicit Yes counts as a refusal.
    return FormattedMessageBox("Object Locked", MB_YESNO | MB_DEFBUTTON2,
                               "The object you are trying to drag is locked and cannot be moved. Press <Yes> to "
                               "unlock the object. Press <No> to leave the object locked in place.") == IDYES;
}

// A circle's radius dragged out to `rim`: every window shown it, and the boat's navigation
// (an alarm boundary may have moved) brought up to date.
void DragRadiusTo(CNavBoundaryCircle& circle, const LatLon& rim)
{
    const double radius = ComputeRangeBearing(circle.GetPosition(), rim).distanceKm;
    {
        // The lock covers the write alone. It is released at the end of this block, before the
        // view data, the boat's navigation and the hint receivers are called.
        auto lock = LockNavModel();
        circle.m_radius = radius;
    }
    circle.UpdateViewDataAll();
    // The shared pointer is loaded once, so the null test and the call work on the same boat.
    if (INavVesselLink* boat = g_pBoat.load())
        boat->UpdateNavigation();
    BroadcastUpdateHint(nullptr, HINT_CIRCLE_RADIUS_CHANGED, static_cast<CNavObject*>(&circle));
}

// A plain function for each class, so that its address can stand in the constant table below.
template <class T>
bool IsKind(const CNavObject& object)
{
    return object.IsKindOf<T>();
}

// The context menu of the object under the pointer: the first row whose class it is of.
struct ObjectMenu {
    bool (*is)(const CNavObject&);
    std::uint32_t menu;
};
// The order matters: an object that fits several rows gets the menu of the first. ShowContextMenu
// switches on these same numbers and casts the object statically to the class of the row (208 to
// CNavMark, 214 to CNavRangeBearingMark), so a changed number or class must be changed there too.
constexpr ObjectMenu kObjectMenus[] = {
    {IsKind<CNavBoat>, 199},
    {IsKind<CNavMark>, 208},
    {IsKind<CNavMOB>, 209},
    {IsKind<CNavDataMarkAnnotation>, 203},
    {IsKind<CNavBoundaryMark>, 204},
    {IsKind<CNavRangeBearingMark>, 214},
    {IsKind<CNavRoute>, 205},
    {IsKind<CNavBoundary>, 206},
    {IsKind<CNavRangeBearing>, 212},
    {IsKind<CNavBoundaryCircle>, 274},
};
constexpr std::uint32_t kChartMenu = 172;  // no object under the pointer
constexpr std::uint32_t kOtherObjectMenu = 207;

// Null gives the chart's own menu; an object that fits no row gets the general one, so each hit
// leads to some menu id.
std::uint32_t ContextMenuOf(const CNavObject* object)
{
    if (!object)
        return kChartMenu;
    for (const ObjectMenu& row : kObjectMenus)
        if (row.is(*object))
            return row.menu;
    return kOtherObjectMenu;
}

// The arrow and corner keys: the move, east and south positive.
struct MoveKey {
    int key;
    int ex, ey;
};
// The corner keys move along both axes at once: Home is {-1, -1}, one step west and one north.
// OnKeyDown looks here before its own switch, so a key listed here doesn't reach that switch.
constexpr MoveKey kMoveKeys[] = {
    {Qt::Key_Left, -1, 0}, {Qt::Key_Up, 0, -1},     {Qt::Key_Right, 1, 0},    {Qt::Key_Down, 0, 1},
    {Qt::Key_Home, -1, -1}, {Qt::Key_PageUp, 1, -1}, {Qt::Key_PageDown, 1, 1}, {Qt::Key_End, -1, 1},
};

} // namespace

// Claims no command, so the caller's routing goes on past this view.
bool CCorvexView::RouteInputCommands(std::uint32_t, pf::CommandCall&)
{
    return false;
}

// --- tables ---------------------------------------------------------------------------------

int CCorvexView::EdgeFlagsOf(const pf::Rect& client, const pf::Point& point)
{
    // The right and bottom borders themselves count as inside: with a client of 0..800 by 0..600,
    // x = 800 gives no flag and x = 801 gives EDGE_EAST. One flag per axis is possible, and the
    // two are added: (-3, 610) gives EDGE_WEST + EDGE_SOUTH.
    int flags = 0;
    if (point.x < client.left)
        flags = EDGE_WEST;
    else if (point.x > client.right)
        flags = EDGE_EAST;
    if (point.y < client.top)
        flags += EDGE_NORTH;
    else if (point.y > client.bottom)
        flags += EDGE_SOUTH;
    return flags;
}

bool CCorvexView::IsOutside(const pf::Rect& client, const pf::Point& point)
{
    return EdgeFlagsOf(client, point) != 0;
}

// Tells in which of eight directions the pointer lies from the centre. Only the exact centre pixel
// gives 0; one pixel beside it is already a direction.
int CCorvexView::PanSectorOf(const pf::Point& center, const pf::Point& point)
{
    const int dx = point.x - center.x;
    const int dy = point.y - center.y;
    if (dx == 0 && dy == 0)
        return 0;
    // Swapping the arguments and negating dy, since y grows downwards, makes the angle run
    // clockwise from north. A point 10 right and 10 below gives atan2(10, -10) = 135 degrees, then
    // 2 + int(112.5 / 45) = 4, the row with flags 6 and cursor 248.
    double angle = std::atan2(double(dx), double(-dy)) * 180.0 / std::numbers::pi;
    // atan2 gives negative angles for the western half: due west is -90 and becomes 270, which is
    // sector 7.
    if (angle < 0.0)
        angle += 360.0;
    return PanSectorOfAngle(angle);
}

// Expects an angle from 0 up to 360. Each sector is 45 degrees wide and centred on its direction,
// so north straddles zero and needs a test of its own.
int CCorvexView::PanSectorOfAngle(double angle)
{
    if (angle < 22.5 || angle > 337.5)
        return 1;
    // Sector 8 runs from 292.5 to 337.5 with both ends included. At exactly 337.5 the formula
    // below would give 2 + 7 = 9, a row the table doesn't have.
    if (angle >= 292.5)
        return 8;
    return 2 + int((angle - 22.5) / 45.0);
}

int CCorvexView::PanSectorFlags(int sector)
{
    // Sector 0 and numbers out of range both give 0, which stops the scrolling when passed to
    // SetEdgeScroll.
    return sector >= 0 && sector <= 8 ? kPanSectors[sector].flags : 0;
}

std::uint32_t CCorvexView::PanSectorCursor(int sector)
{
    // Unlike the flags, the centre has no cursor id here: MouseMoveSteps shows the standard arrow
    // for sector 0.
    return sector >= 1 && sector <= 8 ? kPanSectors[sector].cursor : 0;
}

// --- helpers --------------------------------------------------------------------------------

const IUpdateHintReceiver* CCorvexView::HintSender() const
{
    return this;
}

// Calls this view's own update directly, with itself as the sender, and broadcasts nothing. A
// mark's drag uses it at each move.
void CCorvexView::NotifySelf(int hint, CNavObject* object)
{
    OnUpdate(this, hint, object);
}

// Repaints at once, so m_selection must already hold its new value when this is called, or the box
// is painted in its old state. Null does nothing; an object without view data in this window still
// has pending painting carried out.
void CCorvexView::InvalidateBox(CNavObject* object)
{
    if (!object)
        return;
    if (CNavViewData* data = object->ViewData(m_viewIndex)) {
        pf::Rect box = data->m_box;
        // Two pixels more on each side, so a box of 20 by 10 repaints 24 by 14 and what is drawn
        // just around it is covered too.
        box.InflateRect(2, 2);
        InvalidateObjectRect(&box);
    }
    UpdateWindowNow();
}

// The object may be null, as after a click on the empty chart or a Tab that found nothing.
void CCorvexView::ShowPropertiesOf(CNavObject* object, CChartBase* chart)
{
    m_skipPaletteQuery = true;
    if (IPropertySheetFrame* sheet = PropertySheet())
        sheet->ShowProperties(object, chart, false);
    m_keepProperties = true;
    // Takes the keyboard back from the sheet, so that the next key still reaches OnKeyDown.
    setFocus(Qt::OtherFocusReason);
}

// With `keep` the selection stays and its box is merely repainted. The object is touched only if
// it is still live, since a selected object may have been freed meanwhile.
void CCorvexView::Deselect(bool keep)
{
    CNavObject* old = m_selection.IsLive() ? m_selection.get() : nullptr;
    // Cleared first: the box is repainted at once, without its frame.
    if (!keep)
        m_selection = nullptr;
    if (old)
        InvalidateBox(old);
}

// --- Qt events ------------------------------------------------------------------------------

void CCorvexView::mousePressEvent(QMouseEvent* event)
{
    const unsigned flags = FlagsOf(event->buttons(), event->modifiers());
    if (event->button() == Qt::LeftButton)
        OnLButtonDown(flags, PointOf(event));
    else if (event->button() == Qt::RightButton)
        OnRButtonDown(flags, PointOf(event));
    // Accepted for the other buttons too, which do nothing here, so that no press travels on to
    // the parent widget.
    event->accept();
}

void CCorvexView::mouseReleaseEvent(QMouseEvent* event)
{
    const unsigned flags = FlagsOf(event->buttons(), event->modifiers());
    if (event->button() == Qt::LeftButton)
        OnLButtonUp(flags, PointOf(event));
    else if (event->button() == Qt::RightButton)
        OnRButtonUp(flags, PointOf(event));
    event->accept();
}

void CCorvexView::mouseDoubleClickEvent(QMouseEvent* event)
{
    // Qt's default turns the double click into a second press; the sequence must stay
    // press, release, double click, release.
    if (event->button() == Qt::LeftButton)
        OnLButtonDblClk(FlagsOf(event->buttons(), event->modifiers()), PointOf(event));
    event->accept();
}

void CCorvexView::mouseMoveEvent(QMouseEvent* event)
{
    const pf::Point point = PointOf(event);
    const bool captured = pf::MouseCapture::GetCapture() == this;
    // Done before OnMouseMove, so this very move is already handled under the capture. A move
    // outside doesn't take it, or the view would seize the mouse while the pointer is over another
    // widget.
    if (!captured && !IsOutside(m_client, point) &&
        (m_rubberBand || m_toolMode == TOOL_JOIN_START || m_toolMode == TOOL_JOIN_END))
        TakeCapture();
    OnMouseMove(FlagsOf(event->buttons(), event->modifiers()), point);
    // With a button down or the mouse captured, the cursor set by the press or by the tool stays;
    // otherwise each move chooses it anew. Asked after OnMouseMove, which may have taken or
    // released the capture.
    if (event->buttons() == Qt::NoButton && pf::MouseCapture::GetCapture() != this)
        OnSetCursor();
    event->accept();
}

void CCorvexView::keyPressEvent(QKeyEvent* event)
{
    // Keys that OnKeyDown doesn't know go to the base class. The count is the number of repeats Qt
    // has merged into this event, and is raised to at least 1.
    if (!OnKeyDown(event->key(), std::max(1, event->count()), event->modifiers()))
        pf::View::keyPressEvent(event);
}

void CCorvexView::contextMenuEvent(QContextMenuEvent* event)
{
    // The right button's press opens the menus.
    event->accept();
}

bool CCorvexView::event(QEvent* event)
{
    // Qt's widgets use Tab and Backtab to move the focus before keyPressEvent sees them. They are
    // caught here because in this view they step through the objects; Shift+Tab usually arrives as
    // Backtab.
    if (event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_Tab || key->key() == Qt::Key_Backtab) {
            keyPressEvent(key);
            return true;
        }
    }
    return pf::View::event(event);
}

// --- the left button ------------------------------------------------------------------------

void CCorvexView::OnLButtonDown(unsigned flags, pf::Point point)
{
    setCursor(m_cursors[1]);
    // The code below uses the chart without further tests, so a press before there is one ends
    // here.
    if (!PropertySheet() || !m_chart)
        return;
    // Such a press can only come through the capture. It ends the construction, with the last
    // argument true here and false for the right button and the double click.
    if (IsOutside(m_client, point)) {
        FinishConstruction(flags, point, true);
        return;
    }
    // A radius drag whose release never came (it went to a box) ends with this click,
    // which does nothing else.
    if (m_resizeCircle) {
        m_resizeCircle = nullptr;
        pf::MouseCapture::ReleaseIfOwner(this);
        return;
    }
    switch (m_toolMode) {
    case TOOL_PAN:
        // The sector comes from the last move, so scrolling starts in the direction the cursor
        // already shows. The capture makes sure the release arrives even outside the view.
        SetEdgeScroll(PanSectorFlags(m_panSector));
        TakeCapture();
        return;
    case TOOL_POINTER:
        break;
    case 2:
    case 5:
        return;
    default:
        OnToolClick(flags, point);
        return;
    }

    // The Pointer tool. A drag whose release never came ends here: one drag at a time.
    EndDrags();
    // Kept so that its box can be repainted without the selection. A freed object becomes null
    // here and isn't touched.
    CNavObject* old = m_selection.IsLive() ? m_selection.get() : nullptr;
    m_selection = nullptr;
    // Labels are tried first, then circle rims, then any object. Holding Ctrl skips the labels, so
    // an object lying under one can be reached.
    if (!(flags & MK_CONTROL) && g_pNavObjects) {
        int part = 0;
        if (CNavMarkBase* target = g_pNavObjects->DragTargetAt(m_viewIndex, point, part)) {
            m_labelObject = target;
            m_labelPart = part;
            const CNavMarkViewData* data = target->MarkViewData(m_viewIndex);
            // Part 2 is the description, any other part the name. Without view data the pointer
            // stands in for the corner and the offset becomes zero.
            const pf::Point corner = data ? (part == 2 ? data->m_descPoint : data->m_namePoint) : point;
            // From the label's corner to the pointer: pressed at (110, 60) with the corner at
            // (100, 50) gives (10, 10), which the move subtracts. A mark's drag below stores the
            // opposite direction and adds it.
            m_dragOffset = {point.x - corner.x, point.y - corner.y};
            m_selection = target;
            m_dragOnChart = true;
            InvalidateBox(target);
            if (old && old != target)
                InvalidateBox(old);
            UpdateWindowNow();
            TakeCapture();
            return;
        }
    }
    if (g_pNavObjects) {
        CNavBoundaryCircle* circle = g_pNavObjects->CircleRimAt(m_viewIndex, point);
        m_resizeCircle = circle;
        // Null when no rim was hit, which is fine: the search for an ordinary object below sets
        // the selection again.
        m_selection = circle;
        if (circle) {
            setCursor(pf::LoadStandardCursor(pf::StandardCursor::SizeAll));
            if (old && old != circle)
                InvalidateBox(old);
            InvalidateBox(circle);
            ShowPropertiesOf(circle, m_chart.get());
            // Held as every drag is, so that whatever takes the mouse away (a box, the
            // focus, another application) ends the radius drag too.
            TakeCapture();
            return;
        }
    }
    CNavObject* hit = g_pNavObjects ? g_pNavObjects->ObjectAt(m_viewIndex, point) : nullptr;
    m_selection = hit;
    // Only objects with a position of their own can be dragged. For a route, a line or no hit at
    // all the cast gives null, and the press just selects.
    if (auto* mark = dynamic_cast<CNavMarkBase*>(hit)) {
        m_dragObject = mark;
        const CNavMarkViewData* data = mark->MarkViewData(m_viewIndex);
        const pf::Point pixel = data ? data->m_point : point;
        // From the pointer to the mark: a mark at (200, 150) pressed at (203, 148) gives (-3, 2),
        // so with the pointer at (213, 148) it lands at (210, 150). Without this the mark would
        // jump to the pointer at the first move.
        m_dragOffset = {pixel.x - point.x, pixel.y - point.y};
        const LatLon position = mark->GetPosition();
        // Tells whether the mark lay on the current chart when the drag began. A label's drag sets
        // it to true without asking.
        m_dragOnChart = m_chart->Record() && m_chart->Record()->ContainsPosition(position);
        BroadcastUpdateHint(HintSender(), HINT_DRAG_STARTED, static_cast<CNavObject*>(mark));
        TakeCapture();
        if (IConsoleManager* console = Console())
            console->SetCursorPosition(position);
    }
    if (old != hit) {
        // Tested again because the drag hint has been broadcast since `old` was read, and its
        // receivers run code of their own.
        if (old && g_pNavObjects && g_pNavObjects->IsLiveObject(CNavObjRef(old)))
            InvalidateBox(old);
        InvalidateBox(hit);
    }
    UpdateWindowNow();
    ShowPropertiesOf(m_selection.get(), m_chart.get());
}

void CCorvexView::OnMouseMove(unsigned flags, pf::Point point)
{
    if (!m_chart)
        return;
    // A step of the move may open the box for a locked object, and its event loop may see this
    // view deleted. The guarded pointer then turns null and no member is touched afterwards.
    const QPointer<CCorvexView> self(this);
    MouseMoveSteps(flags, point);
    // The panes after the move: unless another window took the pointer over meanwhile.
    if (self && (!pf::MouseCapture::GetCapture() || pf::MouseCapture::GetCapture() == this))
        FeedCursorPanes(point);
}

void CCorvexView::MouseMoveSteps(unsigned flags, pf::Point point)
{
    // Back inside the client area, scrolling stops. The Pan tool is left out because it scrolls
    // with the pointer inside.
    if (m_toolMode != TOOL_PAN && !IsOutside(m_client, point))
        SetEdgeScroll(0);
    const LatLon position = m_chart->PointToLatLon(point);
    const bool left = flags & MK_LBUTTON;

    // The rubber band.
    if (m_rubberBand && m_construction && m_construction->MarkCount() > 0) {
        // Outside the client area the chart scrolls towards the pointer. One step is made at once,
        // so moving the mouse scrolls too.
        SetEdgeScroll(EdgeFlagsOf(m_client, point));
        EdgeScrollStep();
        // Tested again: the step may have ended the construction or removed its marks, and the
        // last mark is read next.
        if (!m_construction || !m_rubberBand || m_construction->MarkCount() == 0)
            return;
        CNavMarkBase* last = m_construction->MarkAt(m_construction->MarkCount() - 1);
        const CNavViewData* data = last ? last->ViewData(m_viewIndex) : nullptr;
        // The area to repaint grows from the last mark's box to take in the old end with its text
        // and the new end with its text. Without view data it starts at the old end.
        pf::Rect r = data ? data->m_box : pf::Rect{m_rubberEnd.x, m_rubberEnd.y, m_rubberEnd.x, m_rubberEnd.y};
        // The text is centred under the point. A text of 60 by 12 at (100, 200) widens the area to
        // x 69..131 and y 199..218.
        auto widen = [&](const pf::Point& at, const pf::Size& text) {
            ExtendRect(r, at.x - (text.cx / 2 + 1), at.y - 1);
            ExtendRect(r, at.x + text.cx / 2 + 1, at.y + text.cy + 6);
        };
        // The old end and the old text size must be used before they are overwritten below, or the
        // previous text would stay on the chart.
        widen(m_rubberEnd, m_rbTextSize);
        if (last)
            ComputeRangeBearing(m_rbRange, m_rbBearing, last->GetPosition(), position);
        m_rbText = FormatRangeBearing(m_rbRange, m_rbBearing);
        // Cut before it is measured, so that the length, the size and the repainted area all
        // belong to the same text.
        if (m_rbText.size() > 27)
            m_rbText.resize(27);
        m_rbTextLength = int(m_rbText.size());
        m_rbTextSize = m_labelFont.TextExtent(m_rbText);
        widen(point, m_rbTextSize);
        m_rubberEnd = point;
        InvalidateObjectRect(&r);
        UpdateWindowNow();
        CheckDragAtChartEdge(position);
        return;
    }

    // The Pan tool's sector.
    if (m_toolMode == TOOL_PAN) {
        const int sector = PanSectorOf(m_center, point);
        // The cursor and the scrolling change only when the pointer enters another sector, not at
        // each move.
        if (sector != m_panSector) {
            m_panSector = sector;
            m_cursors[0] = sector ? pf::LoadCursor(PanSectorCursor(sector))
                                  : pf::LoadStandardCursor(pf::StandardCursor::Arrow);
            // Scrolling follows the sector only while the button is held; otherwise the sector is
            // just remembered for the next press.
            if (left)
                SetEdgeScroll(PanSectorFlags(sector));
            // The press sets cursor 1 and the release cursor 0. With all of them the same, the
            // arrow of the sector stays through a click.
            m_cursors[1] = m_cursors[2] = m_cursors[0];
            setCursor(m_cursors[0]);
        }
        return;
    }
    // What follows are the drags, which need the button held. The rubber band and the Pan tool
    // above work without it.
    if (!left)
        return;

    // The drag of a locked object ends, and the user is asked whether to unlock it.
    auto endLockedDrag = [&](TrackedPtr<CNavMarkBase>& drag, CNavMarkBase* object) {
        drag = nullptr;
        SetEdgeScroll(0);
        pf::MouseCapture::ReleaseIfOwner(this);
        if (UserUnlocks(*this) && g_pNavObjects && g_pNavObjects->IsLiveObject(CNavObjRef(object))) {
            object->SetLockState(LOCK_STATE_MOVABLE);
            BroadcastUpdateHint(HintSender(), HINT_REFRESH_ALL, static_cast<CNavObject*>(object));
        }
    };

    if (m_toolMode == TOOL_POINTER && m_dragObject) {
        // Null if the object was freed during the drag; the move is then ignored.
        CNavMarkBase* object = m_dragObject.Live();
        if (!object)
            return;
        switch (object->GetLockState()) {
        case LOCK_STATE_LOCKED:
            endLockedDrag(m_dragObject, object);
            return;
        // Such an object can't be moved and there is no lock to lift, so no question is asked. The
        // drag stays in place, without effect, until the release.
        case LOCK_STATE_NOT_LOCKABLE:
            return;
        default:
            break;
        }
        // Computed before the scroll step, while the pixels still match the chart as it was when
        // this move arrived.
        const LatLon moved = m_chart->PointToLatLon({point.x + m_dragOffset.x, point.y + m_dragOffset.y});
        SetEdgeScroll(EdgeFlagsOf(m_client, point));
        EdgeScrollStep();
        // The scroll step may have ended this drag; the mark then keeps its position.
        if (m_dragObject == object) {
            // During the drag only this view is told of the new position. OnLButtonUp hands the
            // mark to FinishObjectDrag at the end.
            object->SetPositionQuiet(moved);
            NotifySelf(HINT_OBJECT_MOVED, object);
        }
        return;
    }

    if (m_labelObject) {
        CNavMarkBase* object = m_labelObject.Live();
        if (!object)
            return;
        // Only a locked object stops its label. One that isn't lockable can't be dragged itself,
        // yet its label can.
        if (object->GetLockState() == LOCK_STATE_LOCKED) {
            endLockedDrag(m_labelObject, object);
            return;
        }
        SetEdgeScroll(EdgeFlagsOf(m_client, point));
        EdgeScrollStep();
        if (m_labelObject != object)
            return;
        // Read after the scroll step, since the mark's pixel, from which the offset is measured,
        // may have changed with it.
        const CNavMarkViewData* data = object->MarkViewData(m_viewIndex);
        if (!data)
            return;
        // The label's corner relative to its mark. With the pointer at (150, 80), a grab offset of
        // (10, 10) and the mark at (120, 90), it becomes (20, -20). Stored this way the label
        // follows its mark.
        const pf::Point offset{point.x - m_dragOffset.x - data->m_point.x, point.y - m_dragOffset.y - data->m_point.y};
        {
            // Held for the write alone and released before the view data is rebuilt.
            auto lock = LockNavModel();
            if (m_labelPart == 2)
                object->m_descOffset = offset;
            else
                object->m_nameOffset = offset;
        }
        object->UpdateViewDataAll();
        BroadcastUpdateHint(nullptr, HINT_LABEL_MOVED, static_cast<CNavObject*>(object));
        return;
    }

    if (CNavBoundaryCircle* circle = m_resizeCircle.Live())
        DragRadiusTo(*circle, position);
}

void CCorvexView::OnLButtonUp(unsigned, pf::Point point)
{
    setCursor(m_cursors[0]);
    if (m_dragObject || m_labelObject) {
        // A mark's drag or its label's: released outside the client area, the view centres
        // on the pointer.
        const bool label = !m_dragObject;
        // Taking the object empties the member before the capture is released, so no drag is
        // pending at that moment. The result is tested below, as the object may have been freed
        // during the drag.
        CNavMarkBase* object = label ? m_labelObject.Take() : m_dragObject.Take();
        pf::MouseCapture::ReleaseIfOwner(this);
        SetEdgeScroll(0);
        // A mark's drag is finished before the view is centred, a label's hint goes out after it.
        if (object && !label)
            FinishObjectDrag(*object);
        if (IsOutside(m_client, point))
            ScrollPointToCenter(point);
        if (object && label)
            BroadcastUpdateHint(HintSender(), HINT_OBJECT_MOVED, static_cast<CNavObject*>(object));
    } else if (m_toolMode == TOOL_PAN) {
        pf::MouseCapture::ReleaseIfOwner(this);
        SetEdgeScroll(0);
    }
    // Separate from the branches above, as a radius drag sets neither of the two drag members.
    if (m_resizeCircle) {
        CNavBoundaryCircle* circle = m_resizeCircle.Take();
        pf::MouseCapture::ReleaseIfOwner(this);
        // The release sets the radius once more, so it matches the last point even if no move was
        // reported there.
        if (circle && m_chart)
            DragRadiusTo(*circle, m_chart->PointToLatLon(point));
    }
}

void CCorvexView::OnLButtonDblClk(unsigned flags, pf::Point point)
{
    setCursor(m_cursors[0]);
    switch (m_toolMode) {
    case TOOL_PAN:
    case TOOL_POINTER:
        // Switched off first, as in the arrow keys' move, because the user now chooses what the
        // view shows.
        m_autoScroll = AUTOSCROLL_NONE;
        ScrollPointToCenter(point);
        break;
    case TOOL_ROUTE:
    case TOOL_MARK:
    case TOOL_ANNOTATION:
    case TOOL_BOUNDARY:
    case TOOL_INSTANT_WAYPOINT:
    case TOOL_CIRCLE:
        FinishConstruction(flags, point, false);
        break;
    default:
        break;
    }
}

// --- the right button -----------------------------------------------------------------------

void CCorvexView::OnRButtonDown(unsigned flags, pf::Point point)
{
    setCursor(m_cursors[0]);
    m_lastRightClick = point;
    // The old selection is dropped for each right press, with a tool active too. ShowContextMenu
    // then selects what lies under the pointer.
    Deselect(false);
    // Outside the client area the press came through the capture: the widget under the
    // pointer receives it after this view.
    if (IsOutside(m_client, point) || m_toolMode != TOOL_POINTER) {
        FinishConstruction(flags, point, false);
        return;
    }
    ShowContextMenu(point);
}

void CCorvexView::OnRButtonUp(unsigned, pf::Point)
{
    setCursor(m_cursors[0]);
}

void CCorvexView::ShowContextMenu(pf::Point point)
{
    if (!g_pMainFrame || !m_chart)
        return;
    CNavObject* hit = g_pNavObjects ? g_pNavObjects->ObjectAt(m_viewIndex, point) : nullptr;
    m_selection = hit;
    INavVesselLink* boat = g_pBoat.load();
    CNavMarkBase* activeMark = boat ? boat->ActiveMark() : nullptr;
    CNavRoute* activeRoute = boat ? boat->ActiveRoute() : nullptr;
    // Tells whether a line starts at a vessel, in which case it isn't offered for reversal. Null
    // is accepted, so the result of a failed cast can be passed straight in.
    auto firstIsVessel = [](const CNavCollectionBase* line) {
        return line && line->MarkCount() > 0 && dynamic_cast<CNavVesselBase*>(line->MarkAt(0));
    };

    // The number also settles the object's class, which the static casts below rely on.
    const std::uint32_t menuId = ContextMenuOf(hit);
    pf::ContextMenu menu(menuId, 0, this);
    if (!menu.IsValid())
        return;
    switch (menuId) {
    case 208: {
        auto* mark = static_cast<CNavMark*>(hit);
        // Only the active mark can be deactivated or stepped from. In a route A, B, C with B
        // active both steps stay; with A active "previous" goes, with C "next". In a route of one
        // mark, or without a route, both go.
        if (mark == activeMark) {
            menu.RemoveItem(ID_EDIT_ACTIVATE);
            if (activeRoute && activeRoute->MarkCount() > 0) {
                if (activeRoute->MarkAt(0) == mark)
                    menu.RemoveItem(ID_ACTION_ACTIVATE_PREVIOUS);
                if (activeRoute->MarkAt(activeRoute->MarkCount() - 1) == mark)
                    menu.RemoveItem(ID_ACTION_ACTIVATE_NEXT);
            } else {
                menu.RemoveItem(ID_ACTION_ACTIVATE_PREVIOUS);
                menu.RemoveItem(ID_ACTION_ACTIVATE_NEXT);
            }
        } else {
            menu.RemoveItem(ID_EDIT_DEACTIVATE);
            menu.RemoveItem(ID_ACTION_ACTIVATE_PREVIOUS);
            menu.RemoveItem(ID_ACTION_ACTIVATE_NEXT);
        }
        if (mark->OwnerCount() == 0)
            menu.RemoveItem(ID_ACTION_REMOVE_FROM_ROUTES);
        break;
    }
    case 209:
        // One of the two entries stays. With no active mark the comparison fails, since the hit
        // isn't null here, and Activate remains.
        menu.RemoveItem(hit == activeMark ? ID_EDIT_ACTIVATE : ID_EDIT_DEACTIVATE);
        break;
    case 214: {
        auto* mark = static_cast<CNavRangeBearingMark*>(hit);
        if (firstIsVessel(dynamic_cast<CNavCollectionBase*>(mark->m_line.m_pObject)))
            menu.RemoveItem(ID_ACTION_REVERSE_RB, true);
        break;
    }
    case 205:
    case 206: {
        auto* collection = static_cast<CNavCollectionBase*>(hit);
        // Routes and boundaries share the entries for leg labels, but only a route can be active.
        if (menuId == 205)
            menu.RemoveItem(static_cast<CNavRoute*>(hit)->IsActive() ? ID_EDIT_ACTIVATE : ID_EDIT_DEACTIVATE);
        menu.RemoveItem(collection->m_showLegLabels ? ID_ACTION_SHOW_LEG_RB : ID_ACTION_HIDE_LEG_RB);
        break;
    }
    case 212:
        if (firstIsVessel(static_cast<CNavCollectionBase*>(hit)))
            menu.RemoveItem(ID_ACTION_REVERSE_RB, true);
        break;
    case 172: {
        menu.CheckItem(ID_AUTOSCROLL_NONE, m_autoScroll == AUTOSCROLL_NONE);
        menu.CheckItem(ID_AUTOSCROLL_BOAT, m_autoScroll == AUTOSCROLL_BOAT);
        menu.CheckItem(ID_AUTOSCROLL_PREDICTOR, m_autoScroll == AUTOSCROLL_PREDICTOR);
        auto* vessel = boat ? dynamic_cast<CNavVesselBase*>(&boat->VesselObject()) : nullptr;
        // A predictor time of -1 means there is nothing to scroll after, so the entry is greyed,
        // as it is without a vessel.
        menu.EnableItem(ID_AUTOSCROLL_PREDICTOR, vessel && vessel->m_predictorTime.load() != -1);
        // Both submenus are filled each time the menu opens, so they fit the present state and the
        // point clicked.
        RebuildZoomMenu(menu.Submenu("zoom"));
        FillOtherChartsMenu(menu.Submenu("othercharts"), point);
        if (IsPlottingGrid(m_chart.get()))
            menu.RemoveItem(ID_SHOW_QUICKVIEW);
        else
            menu.CheckItem(ID_SHOW_QUICKVIEW, m_quickViewShown != 0);
        break;
    }
    default:
        break;
    }

    // The menu is placed in screen coordinates, while the view works in its own.
    const QPoint global = mapToGlobal(QPoint(point.x, point.y));
    {
        // A zoom level chosen from it zooms about the right click.
        PointMenuScope scope(*this);
        menu.Run(global, g_pMainFrame->Router(), [this] { return g_pMainFrame->RouteFrom(this); });
    }
    // The command may have freed the selection (Delete, Split, Join).
    if (m_selection.IsLive())
        InvalidateBox(m_selection.get());
    else
        m_selection = nullptr;
}

// --- the cursor -----------------------------------------------------------------------------

void CCorvexView::OnSetCursor()
{
    bool sizeAll = m_resizeCircle != nullptr;
    // Only the selected circle shows the sizing cursor at its rim, not others the pointer passes
    // over.
    if (!sizeAll && m_toolMode == TOOL_POINTER && m_selection.IsLive()) {
        if (auto* circle = dynamic_cast<CNavBoundaryCircle*>(m_selection.get())) {
            // Asked from the system because keys call this too, without a mouse event to take the
            // point from.
            const QPoint p = mapFromGlobal(QCursor::pos());
            sizeAll = circle->RimHitTest(m_viewIndex, {p.x(), p.y()});
        }
    }
    setCursor(sizeAll ? pf::LoadStandardCursor(pf::StandardCursor::SizeAll) : m_cursors[0]);
}

// --- keys -----------------------------------------------------------------------------------

CNavObject* CCorvexView::NextVisibleObject(CNavObject* after, CNavObject* until) const
{
    if (!g_pNavObjects)
        return nullptr;
    const std::vector<CNavObject*> objects = g_pNavObjects->Objects();
    auto it = objects.begin();
    if (after) {
        it = std::find(objects.begin(), objects.end(), after);
        if (it != objects.end())
            ++it;
    }
    for (; it != objects.end() && *it != until; ++it) {
        CNavObject* object = *it;
        if (!object->m_visible)
            continue;
        const CNavViewData* data = object->ViewData(m_viewIndex);
        if (!data)
            continue;
        const pf::Rect& b = data->m_box;
        // The box must truly overlap the client area: one whose right side equals the client's
        // left side doesn't count as visible.
        if (b.left < m_client.right && m_client.left < b.right && b.top < m_client.bottom && m_client.top < b.bottom)
            return object;
    }
    return nullptr;
}

// Steps through the list in a circle, visible or not: behind the last object comes the first, and
// a single object is followed by itself. Null or an unknown object starts at the front.
CNavObject* CCorvexView::NextObject(CNavObject* current) const
{
    if (!g_pNavObjects)
        return nullptr;
    const std::vector<CNavObject*> objects = g_pNavObjects->Objects();
    if (objects.empty())
        return nullptr;
    auto it = current ? std::find(objects.begin(), objects.end(), current) : objects.end();
    if (it == objects.end() || ++it == objects.end())
        return objects.front();
    return *it;
}

// Moves the selected mark by pixels. True means it has left the client area and the caller should
// scroll after it; false also covers every case where nothing was moved.
bool CCorvexView::NudgeSelection(std::int32_t dx, std::int32_t dy)
{
    auto* object = m_selection.IsLive() ? dynamic_cast<CNavMarkBase*>(m_selection.get()) : nullptr;
    if (!object || !m_chart)
        return false;
    if (object->GetLockState() == LOCK_STATE_LOCKED) {
        // The selection is tested again after the answer, as the object may have been freed while
        // the box was open.
        if (!UserUnlocks(*this) || !m_selection.IsLive())
            return false;
        object->SetLockState(LOCK_STATE_MOVABLE);
        const bool vessel = dynamic_cast<CNavVesselBase*>(object) != nullptr;
        BroadcastUpdateHint(nullptr, vessel ? HINT_VESSEL_UNLOCKED : HINT_OBJECT_UNLOCKED,
                            static_cast<CNavObject*>(object));
    }
    const CNavMarkViewData* data = object->MarkViewData(m_viewIndex);
    if (!data)
        return false;
    // The move is made in pixels and turned back into a position, so a step looks the same at
    // every zoom level.
    const pf::Point pixel{data->m_point.x + dx, data->m_point.y + dy};
    const LatLon position = m_chart->PointToLatLon(pixel);
    object->SetPosition(position);
    CheckDragAtChartEdge(position);
    return IsOutside(m_client, pixel);
}

// The result tells keyPressEvent whether the key was used here; false passes it on to the base
// class.
bool CCorvexView::OnKeyDown(int key, int repeat, Qt::KeyboardModifiers modifiers)
{
    const bool shift = modifiers & Qt::ShiftModifier;
    const bool ctrl = modifiers & Qt::ControlModifier;
    const int times = std::max(1, repeat);
    // Ctrl gives fine steps of 5 pixels in place of the view's own, and merged repeats count in
    // full: Ctrl with a count of 3 moves 15 pixels.
    const std::int32_t sx = (ctrl ? 5 : m_scrollStep.cx) * times;
    const std::int32_t sy = (ctrl ? 5 : m_scrollStep.cy) * times;

    // One move of the arrow and corner keys: (ex, ey) in -1, 0, 1 (east and south positive).
    auto move = [&](int ex, int ey) {
        // With Shift the mark moves instead of the chart. The chart follows only once the mark has
        // left the client area; until then the automatic scrolling stays as it was.
        if (shift && !NudgeSelection(ex * sx, ey * sy))
            return;
        if (ex > 0)
            ScrollEastBy(sx, false);
        else if (ex < 0)
            ScrollWestBy(sx, false);
        if (ey > 0)
            ScrollSouthBy(sy, false);
        else if (ey < 0)
            ScrollNorthBy(sy, false);
        m_autoScroll = AUTOSCROLL_NONE;
        UpdateWindowNow();
    };

    for (const MoveKey& k : kMoveKeys)
        if (key == k.key) {
            move(k.ex, k.ey);
            return true;
        }
    switch (key) {
    case Qt::Key_Tab:
    case Qt::Key_Backtab: {
        // Read before the selection is dropped, since the search starts from it.
        CNavObject* s = m_selection.IsLive() ? m_selection.get() : nullptr;
        OnToolPointer();
        Deselect(false);
        const bool backwards = shift || key == Qt::Key_Backtab;
        CNavObject* next = nullptr;
        if (!backwards) {
            // Forwards only visible objects count, and the search wraps: with A, B, C, D and B
            // selected it tries C, D, then A. B itself is left out, so nothing is selected if it
            // was the only one visible.
            next = NextVisibleObject(s, nullptr);
            if (!next)
                next = NextVisibleObject(nullptr, s);
            m_selection = next;
        } else {
            // Here the object may lie outside the view, so the view is centred on it afterwards.
            next = NextObject(s);
            m_selection = next;
            if (!next)
                return true;
            if (auto* positioned = dynamic_cast<CNavMarkBase*>(next)) {
                CenterOnLatLon(positioned->GetPosition());
            } else if (auto* collection = dynamic_cast<CNavCollectionBase*>(next)) {
                // Without a first mark there is no place to centre on; the key ends here with the
                // collection selected.
                if (collection->MarkCount() == 0 || !collection->MarkAt(0))
                    return true;
                CenterOnLatLon(collection->MarkAt(0)->GetPosition());
            }
        }
        InvalidateBox(next);
        ShowPropertiesOf(next, nullptr);
        OnSetCursor();
        return true;
    }
    case Qt::Key_Return:
    case Qt::Key_Enter:
        if (shift && m_selection.IsLive()) {
            if (auto* positioned = dynamic_cast<CNavMarkBase*>(m_selection.get())) {
                if (const CNavMarkViewData* data = positioned->MarkViewData(m_viewIndex)) {
                    // A mark outside the view has its menu opened at the nearest border: x = 950
                    // with a right side of 800 becomes 800. The borders count as inside, so
                    // OnRButtonDown doesn't take the point for a press outside.
                    const pf::Point p{std::clamp(data->m_point.x, m_client.left, m_client.right),
                                      std::clamp(data->m_point.y, m_client.top, m_client.bottom)};
                    OnRButtonDown(0, p);
                }
            }
        }
        return true;
    case Qt::Key_Escape:
        OnToolPointer();
        OnSetCursor();
        return true;
    case Qt::Key_Delete:
        // A vessel can't be deleted from the chart; the beep answers that case as well as an empty
        // selection.
        if (!m_selection.IsLive() || dynamic_cast<CNavVesselBase*>(m_selection.get())) {
            pf::MessageBeep(pf::BeepKind::Information);
            return true;
        }
        if (g_pMainFrame)
            g_pMainFrame->Router().ExecuteAlong(ID_EDIT_DELETE, g_pMainFrame->RouteFrom(this));
        return true;
    case Qt::Key_Plus:
    case Qt::Key_Equal:
    case Qt::Key_Minus:
        return OnZoomKey(key, ctrl);
    default:
        return false;
    }
}
