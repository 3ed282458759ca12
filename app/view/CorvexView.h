#pragma once
// The view of a chart window: one chart with every visible navigation object over it. It
// owns its chart, registers with the object manager (every object keeps its screen record
// for it), paints from the chart's image and the object layers into a back buffer, and
// scrolls, recentres and follows the boat. Sources by concern: CorvexView.cpp (creation,
// hand-over, title, destruction, frame), CorvexViewPaint.cpp (invalidation and painting),
// CorvexViewScroll.cpp (size, scrolling, centring, edge scrolling, AutoScroll, the steps
// under the model lock), CorvexViewDrags.cpp (the capture, the ends of drags, the cursor
// panes), and one file
// for each concern whose block is marked below (hints, state, input, tools, zoom, commands,
// printing); each concern routes its own command ids.
//
// Threads. GUI thread only. The boat's worker threads convert positions through
// LatLonToViewPixel while they hold the model lock; every change of the chart's origin,
// zoom or calibration and the update or offset of the objects' screen records that goes
// with it runs inside one scope of that lock, and no box is shown while it is held.
#include "app/AppChartView.h"
#include "app/objects/ObjectDialogLinks.h"
#include "charts/core/ChartBase.h"
#include "charts/ui/QuickViewHost.h"
#include "charts/ui/ThumbNailWindow.h"
#include "model/core/MessageBox.h"
#include "model/core/NavClock.h"
#include "model/core/UpdateHints.h"
#include "model/objects/NavChartView.h"
#include "model/objects/NavObject.h"
#include "model/objects/NavObjectManager.h"
#include "platform/core/Types.h"
#include "platform/gui/DrawObjects.h"
#include "platform/gui/Font.h"
#include "platform/widgets/View.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include <QCursor>
#include <QImage>
#include <QPoint>
#include <QRegion>
#include <QPointer>

class CThumbNail;
class CInstalledChart;
class QMenu;
class CNavCollectionBase;
class CNavMarkBase;
class CNavBoundaryCircle;
class CNavObject;
class INavVesselLink;
class IUpdateHintReceiver;
class QContextMenuEvent;
class QKeyEvent;
class QMouseEvent;

namespace pf {
class Archive;
}

inline constexpr std::uint32_t EDGE_SCROLL_TIMER_ID = 17;
inline constexpr int kEdgeScrollPeriodMs = 10;
// The pace of edge scrolling and of the Pan tool: at most one step of m_scrollStep in this
// much wall time, counted from the end of the last step (its repaint included), whatever
// the timer and the mouse moves ask for.
inline constexpr std::chrono::milliseconds kEdgeScrollPace{100};

// Edge-scroll direction bits.
inline constexpr int EDGE_NORTH = 1;
inline constexpr int EDGE_SOUTH = 2;
inline constexpr int EDGE_EAST = 4;
inline constexpr int EDGE_WEST = 8;

// AutoScroll modes.
inline constexpr int AUTOSCROLL_NONE = 0;
inline constexpr int AUTOSCROLL_BOAT = 1;
inline constexpr int AUTOSCROLL_PREDICTOR = 2;

// A pointer to a navigation object that remembers the identity of the object it was given,
// so that whether it still names a live object can be asked without touching it (the
// object may have been freed by another window meanwhile).
inline bool IsLiveNavObject(std::uint32_t id, const CNavObject* object)
{
    return g_pNavObjects && g_pNavObjects->IsLiveObject(id, object);
}

template <class T>
class TrackedPtr {
public:
    TrackedPtr() = default;
    TrackedPtr& operator=(T* object)
    {
        m_object = object;
        m_id = object ? object->Id() : 0;
        return *this;
    }
    TrackedPtr& operator=(std::nullptr_t)
    {
        m_object = nullptr;
        m_id = 0;
        return *this;
    }
    operator T*() const { return m_object; }
    T* operator->() const { return m_object; }
    T* get() const { return m_object; }
    std::uint32_t Identity() const { return m_id; }
    // Whether the object is still the one the manager holds under the identity.
    bool IsLive() const { return m_object && IsLiveNavObject(m_id, static_cast<const CNavObject*>(m_object)); }
    // The object while it is live; else null, and the pointer is cleared.
    T* Live()
    {
        if (!IsLive())
            *this = nullptr;
        return m_object;
    }
    // The object while it is live, or null; the pointer is cleared either way.
    T* Take()
    {
        T* object = IsLive() ? m_object : nullptr;
        *this = nullptr;
        return object;
    }

private:
    T* m_object = nullptr;
    std::uint32_t m_id = 0;
};
using TrackedObjectPtr = TrackedPtr<CNavObject>;

// One item of a zoom menu: its command, text ("%s\t1:%u"), effective scale, check mark.
inline constexpr int kZoomLevelCount = 16;
struct ZoomMenuItem {
    std::uint32_t id = 0;
    std::string text;
    std::uint32_t effectiveScale = 0;
    bool checked = false;
};

class CCorvexView : public pf::View,
                    public INavChartView,
                    public IAppChartView,
                    public IUpdateHintReceiver,
                    public ILocatableView,
                    public IQuickViewHost {
public:
    CCorvexView();
    ~CCorvexView() override;

    // --- the application's and the object manager's view of it ---------------------------
    CChartBase* Chart() const override { return m_chart.get(); }
    void ApplyNightColors(bool night) override;
    void SaveToolState(ViewHandOver& record) override;
    void RestoreToolState(const ViewHandOver& record) override;
    void HandOverStarting() override;
    void HandedOverTo(IAppChartView* target) override;
    void EndToolAsEscape() override;
    pf::View* AsView() override { return this; }
    bool IsFrameMinimized() const override;
    void RestoreFrame() override;
    void BringFrameToTop() override;
    void FocusView() override;
    bool CenterOnLatLon(const LatLon& position) override;

    pf::Point LatLonToViewPixel(const LatLon& position) const override;
    double ChartSkewDeg() const override;
    std::int32_t ChartZoom() const override;
    void SetHitLeg(CNavMarkBase* start, CNavMarkBase* end) override;

    // --- framework -------------------------------------------------------------------------
    void OnInitialUpdate() override;
    void OnTimer(std::uint32_t id) override;
    void OnDocumentClosing() override;
    // The view's part of the state file (filled by the state-file work).
    void Serialize(pf::Archive& archive);

    // --- operations ----------------------------------------------------------------------
    // Runs a step that changes the chart's place or image in one scope of the model lock
    // (ViewModelScope). A chart read error inside gives the step up and puts the view back
    // as it was before it (the chart's place and the objects' screen records; the window
    // shows its last picture); once the lock is released the error's box asks: Retry draws
    // the image afresh and runs the step again, Cancel closes the window, and no step runs
    // in it any more. The step's result; false after a read error that was not retried.
    bool RunLockedStep(const std::function<bool()>& step);
    // A read error's box is open or its window closing: the image is not the view's.
    bool ImageStale() const { return m_imageStale; }
    bool SetOriginLatLon(const LatLon& position) override;
    bool ScrollPointToCenter(const pf::Point& point);
    bool ScrollEastBy(std::int32_t n, bool redraw);
    bool ScrollSouthBy(std::int32_t n, bool redraw);
    bool ScrollNorthBy(std::int32_t n, bool redraw);
    bool ScrollWestBy(std::int32_t n, bool redraw);
    void SetEdgeScroll(int flags);
    int EdgeScroll() const { return m_edgeScroll; }
    bool EdgeScrollStep();
    bool CheckAutoScroll(INavVesselLink* vessel);
    void InvalidateObject(CNavObject* object);
    // A null rectangle: the whole client area; otherwise the rectangle clamped into
    // [-4000, 4000] coordinate by coordinate. Erasing means nothing here.
    void InvalidateObjectRect(const pf::Rect* rect, bool erase = false);
    static void ExtendRect(pf::Rect& rect, std::int32_t x, std::int32_t y);
    // Repaints at once what was invalidated since the last paint.
    void UpdateWindowNow();
    // The finished frame follows the chart by (dx, dy) view pixels (the objects' offset):
    // the next paint moves the back buffer by it and draws only what the move exposed and
    // what was invalidated, unless the frame cannot be moved (none finished, a rubber band,
    // whose free end stays with the cursor): then the whole client area is drawn.
    void MoveFrame(std::int32_t dx, std::int32_t dy);
    void UpdateTitle();

    // Commands: each concern routes its own ids, in this order, then the base view.
    bool OnCmdMsg(std::uint32_t id, pf::CommandCall& call) override;

    // --- update hints, the boat leaving the chart, activation (CorvexViewHints.cpp) -----
    bool RouteHintCommands(std::uint32_t id, pf::CommandCall& call);
    // The broadcast's entry: OnUpdate.
    void OnUpdateHint(const IUpdateHintReceiver* sender, int hint, void* object) override;
    // One update hint (the object a CNavObject, or null); unknown codes are ignored.
    void OnUpdate(const IUpdateHintReceiver* sender, int hint, void* object);
    // Center On Boat (32798).
    void OnCenterOnBoat();
    // Called by the window layer only when the current child window really changes.
    void OnActivateView(bool activate, pf::View* activated, pf::View* deactivated) override;
    // The Locate dialog's side (CorvexViewLocate.cpp); CenterOnLatLon and ViewIndex above.
    void SetSelection(CNavObject* object) override;
    void InvalidateNow(const pf::Rect& rect) override;
    // HINT_OBJECT_MOVED for the boat, in its seven steps.
    void OnBoatMoved(INavVesselLink& boat);
    // The user's answer to "Vessel Has Left Chart Boundaries": Yes runs the Open Chart
    // dialog at `position`, No refreshes the window.
    void AnswerLeftChart(int answer, const LatLon& position);
    // After a deletion: the selection, the drags and the construction that name an object
    // no longer alive are let go (a construction with its rubber band and capture).
    void LetGoOfDeletedObjects();

    // --- the state file and the QuickView window (CorvexViewState.cpp) -------------------
    bool RouteStateCommands(std::uint32_t id, pf::CommandCall& call);
    // With a QuickView window: its view rectangle to the client size and the chart's
    // origin (after a zoom).
    void SyncQuickViewToView();
    // The QuickView window (null without one; a child of the view, deleted with it).
    CThumbNailWindow* QuickViewWindow() const { return m_quickView; }
    // Makes the window over the chart record's QuickView file (its errors reported): false,
    // with no window, when the file cannot be loaded or the window made. A record without
    // a QuickView (installed without one, or its making failed) has nothing to report.
    bool OpenQuickViewWindow();
    // Makes the record's QuickView file now and the window over it: false on any failure.
    bool CreateQuickViewNow();
    // Command 32964: makes the window when there is none, then shows or hides it.
    void ShowQuickView();
    void OnUpdateShowQuickView(pf::CommandUI& ui);
    // The initial update's step: the window shown when the record asks for it (never on
    // the plotting grid), else m_quickViewShown 0. A view restored from the state file
    // opens it once its saved state is read, and only when that state has it shown.
    void OpenQuickViewAtStart(int shown);
    // Keeps the red rectangle on the chart's origin, and the window's place and rectangle
    // on the client area after a resize.
    void SyncQuickViewOrigin();
    void FitQuickViewToClient();
    // IQuickViewHost.
    const CChartBase& QuickViewChart() const override { return *m_chart; }
    pf::Rect QuickViewClientRect() const override { return m_client; }
    void QuickViewHidden() override { m_quickViewShown = 0; }

    // --- mouse, keys and context menus (CorvexViewInput.cpp) ------------------------------
    bool RouteInputCommands(std::uint32_t id, pf::CommandCall& call);
    // Flags of the mouse handlers: the buttons held and the modifiers.
    static constexpr unsigned MK_LBUTTON = 0x1;
    static constexpr unsigned MK_RBUTTON = 0x2;
    static constexpr unsigned MK_SHIFT = 0x4;
    static constexpr unsigned MK_CONTROL = 0x8;
    // The edge-scroll flags of a client point: 8 west of left, else 4 east of right; plus
    // 1 north of top, else 2 south of bottom (a point on an edge is inside).
    static int EdgeFlagsOf(const pf::Rect& client, const pf::Point& point);
    // The pan sector (1 north ... 8 north-west, clockwise; 0 at the centre itself), its
    // scroll flags and its cursor resource.
    static int PanSectorOf(const pf::Point& center, const pf::Point& point);
    static int PanSectorOfAngle(double degrees);
    static int PanSectorFlags(int sector);
    static std::uint32_t PanSectorCursor(int sector);
    static bool IsOutside(const pf::Rect& client, const pf::Point& point);
    void OnLButtonDown(unsigned flags, pf::Point point);
    void OnMouseMove(unsigned flags, pf::Point point);
    // The console's cursor panes: the position under a client point (the Cursor Position
    // pane shows where a dragged object went instead); FollowCursorInPanes does it for the
    // pointer after every change of the view, when the pointer is over this window.
    void FeedCursorPanes(pf::Point point);
    void FollowCursorInPanes();
    void OnLButtonUp(unsigned flags, pf::Point point);
    void OnLButtonDblClk(unsigned flags, pf::Point point);
    void OnRButtonDown(unsigned flags, pf::Point point);
    void OnRButtonUp(unsigned flags, pf::Point point);
    // False for a key the view leaves to the default handling.
    bool OnKeyDown(int key, int repeat, Qt::KeyboardModifiers modifiers);
    // The cursor rule of the view, applied with setCursor.
    void OnSetCursor();
    void Deselect(bool keep);
    bool NudgeSelection(std::int32_t dx, std::int32_t dy);
    CNavObject* NextVisibleObject(CNavObject* after, CNavObject* until) const;
    CNavObject* NextObject(CNavObject* current) const;
    // The context menu of what lies under a client point (the Pointer tool's right click).
    void ShowContextMenu(pf::Point point);
    // The tools' end of a construction (CorvexViewTools.cpp).
    void FinishConstruction(unsigned flags, pf::Point point, bool replayClick);
    // The mouse capture of this view, and what its loss ends: every drag (finished where it
    // stands, as a release would), never a construction.
    void TakeCapture();
    void OnCaptureLost();
    // Ends an object drag, a label drag or a radius drag where it stands: the other windows
    // and the object's owners told as on the release (a radius drag has nothing left to
    // tell: every move told them).
    void EndDrags();
    // The release's end of an object drag: the owners' legs, the boat, the other windows.
    void FinishObjectDrag(CNavMarkBase& object);
    // The view as the sender of its hints, and a hint given to this view alone.
    const IUpdateHintReceiver* HintSender() const;
    void NotifySelf(int hint, CNavObject* object);
    // An object's box widened by 2 pixels, invalidated and repainted at once.
    void InvalidateBox(CNavObject* object);
    void ShowPropertiesOf(CNavObject* object, CChartBase* chart);
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    bool event(QEvent* event) override;

    // --- tools (CorvexViewTools.cpp) --------------------------------------------------------
    bool RouteToolCommands(std::uint32_t id, pf::CommandCall& call);
    void OnToolPointer();
    // Tool values of m_toolMode.
    static constexpr int TOOL_PAN = 0, TOOL_POINTER = 1, TOOL_ROUTE = 3, TOOL_MARK = 4, TOOL_ANNOTATION = 6,
                         TOOL_BOUNDARY = 7, TOOL_RB_POINT = 8, TOOL_RB_BOAT = 9, TOOL_INSTANT_WAYPOINT = 10,
                         TOOL_CIRCLE = 11, TOOL_JOIN_START = 12, TOOL_JOIN_END = 13;
    // A left click inside the client area with tools 3, 4 and 6 to 13.
    void OnToolClick(unsigned flags, pf::Point point);
    void SelectTool(int tool, std::uint32_t cursorId);
    void SetToolCursor(const QCursor& cursor);
    void OnToolPan();
    void OnToolRoute();
    void OnToolMark();
    void OnToolAnnotation();
    void OnToolBoundary();
    void OnToolRangeBearingPoint();
    void OnToolRangeBearingBoat();
    void OnToolInstantWaypoint();
    void OnToolBoundaryCircle();
    void OnNewEventMark();
    void OnAutoScrollNone();
    void OnAutoScrollFollowBoat();
    void OnAutoScrollFollowPredictor();
    void OnUpdateToolCommand(pf::CommandUI& ui);
    void OnUpdateAutoScroll(pf::CommandUI& ui);
    // A construction in progress ended as the Pointer tool ends it (kept and announced
    // with two marks or more, deleted otherwise).
    void EndConstruction();
    // Deletes a construction of fewer than two marks: beep, deletion hint with no object.
    void DropConstruction();
    // The Enter Name prompt for a finished construction; the kind shown in the dialog.
    void PromptForName(CNavObject* object, const std::string& kind);
    // The boat, or null with the box of `caption` when it has no real position.
    INavVesselLink* BoatForTool(const char* caption);
    // Set by Append for the next finish: no name prompt once.
    bool m_skipNamePromptOnce = false;

    // --- zoom and chart switching (CorvexViewZoom.cpp) ------------------------------------
    bool RouteZoomCommands(std::uint32_t id, pf::CommandCall& call);
    // With a drag, label drag or construction running: when the position has just left
    // this chart, the next chart's window takes it over (true; this view is then in the
    // Pointer tool with nothing of it left). Called after each step that moves it.
    bool CheckDragAtChartEdge(const LatLon& position);
    // The main window's Tools > Zoom submenu for this view's chart (on activation and
    // after each zoom); the other form fills any menu (the chart menu's Zoom submenu).
    void RebuildZoomMenu();
    void RebuildZoomMenu(QMenu* menu);
    // Makes the Tools > Zoom submenu rebuild itself for the active chart view as it opens
    // (once for the program; the initial update calls it).
    static void KeepZoomMenuCurrent();
    // The levels a zoom menu lists for a native scale (levels past 1/128 only on the grid).
    static std::vector<ZoomMenuItem> ZoomLevels(std::uint32_t nativeScale, bool grid, std::uint32_t effectiveScale);
    std::vector<ZoomMenuItem> ZoomLevelsOfChart() const;
    void OnZoomTool();
    void OnZoomLevel(std::uint32_t id);
    void OnUpdateZoomLevel(pf::CommandUI& ui);
    // Zoom (1, 2, 4, ...) about the position under a view pixel; false when refused or the
    // chart could not be drawn at it (the view then stays at its previous zoom).
    bool ApplyZoom(int zoom, const pf::Point& centre);
    // The + and - keys: one level in or out about m_center, a refusal beeps; OnZoomKey
    // takes Key_Plus, Key_Equal and Key_Minus (the keypad's too), with Ctrl One Chart Down
    // (+) or Up (-), and says whether the key was one of them.
    bool ZoomIn();
    bool ZoomOut();
    bool OnZoomKey(int key, bool control);
    // The records containing the position, smallest native scale first (equal scales in
    // list order), at most kMaxChartsAtPosition.
    static std::vector<CInstalledChart*> ChartsAtPosition(const LatLon& position);
    static std::string OtherChartText(const CInstalledChart& record);
    // Fills a menu with the list (ids 1560 + i, this chart checked, More...) and keeps
    // the list and its position for the command that follows.
    void BuildOtherChartsMenu(QMenu* menu, const std::vector<CInstalledChart*>& list, const LatLon& position);
    // The chart menu's Other Charts submenu, for the charts at a view pixel.
    void FillOtherChartsMenu(QMenu* menu, const pf::Point& point);
    // The next chart up (the first of a greater scale) and down (from the end, the first of
    // a smaller scale) among a list of ChartsAtPosition, the plotting grid skipped; null
    // when there is none.
    static CInstalledChart* ChartUpAmong(const std::vector<CInstalledChart*>& list, std::uint32_t scale);
    static CInstalledChart* ChartDownAmong(const std::vector<CInstalledChart*>& list, std::uint32_t scale);
    CInstalledChart* ChartUpAt(const LatLon& position) const;
    CInstalledChart* ChartDownAt(const LatLon& position) const;
    void OnOtherCharts();
    void OnOtherChart(std::uint32_t id);
    void OnMoreCharts();
    void OnChartUp();
    void OnChartDown();
    // Around the run of a menu opened at a point (the chart menu, the Zoom tool's popup):
    // a zoom level chosen from it zooms about m_lastRightClick, not the view's centre.
    class PointMenuScope {
    public:
        explicit PointMenuScope(CCorvexView& view) : m_view(view), m_was(view.m_menuAtPoint)
        {
            view.m_menuAtPoint = true;
        }
        ~PointMenuScope() { m_view.m_menuAtPoint = m_was; }
        PointMenuScope(const PointMenuScope&) = delete;
        PointMenuScope& operator=(const PointMenuScope&) = delete;

    private:
        CCorvexView& m_view;
        bool m_was;
    };
    static constexpr std::size_t kMaxChartsAtPosition = 256;
    std::vector<CInstalledChart*> m_otherCharts;  // the list the last Other Charts menu showed
    LatLon m_otherChartsPosition;
    bool m_menuAtPoint = false;

private:
    bool ZoomAbout(int zoom, const LatLon& position);
    void RunPopupAtCursor(QMenu& popup);
    pf::Point BoatPointOrCenter() const;
    static CCorvexView* OpenViewOfRecord(CInstalledChart* record);
    void SwitchToChart(CInstalledChart* record, const LatLon& position);
    void SwitchUpOrDown(bool up);

public:

    // --- view commands (CorvexViewCommands.cpp) -------------------------------------------
    bool RouteViewCommands(std::uint32_t id, pf::CommandCall& call);
    void OnEditProperties();
    void OnEditBoatProperties();
    void OnEditDelete();
    void OnEditActivate();
    void OnEditDeactivate();
    void OnActivateNextInRoute();
    void OnActivatePreviousInRoute();
    void OnInsertMark();
    void OnAppendMark();
    void OnSplitRoute();
    void OnReverseRoute();
    void OnReverseRangeBearing();
    void OnJoinToStart();
    void OnJoinToEnd();
    void OnShowMarkNames();
    void OnHideMarkNames();
    void OnShowLegLabels();
    void OnHideLegLabels();
    void OnLock();
    void OnUnlock();
    void OnColor();
    void OnArrivalRadius();
    void OnRemoveFromRoutes();
    void OnMoveBoatHere();
    void OnWindowCopy();
    void OnWindowCloseAll();
    void OnToolsLocate();
    void OnToolsToolbars();
    void OnWindowPlanBook();
    void OnHelpTips();
    void OnChartInstall();
    void OnNewLogEntry();
    void OnViewShipsLog();

    // --- printing (CorvexViewPrint.cpp) ---------------------------------------------------
    bool RoutePrintCommands(std::uint32_t id, pf::CommandCall& call);
    void OnFilePrint();
    void OnFilePrintPreview();
    // A job whose printer or file could not be opened: the box that names it and why, then
    // the focus back here as OnEndPrinting gives it.
    void OnPrintFailed(bool preview);
    bool OnPreparePrinting(pf::PrintInfo& info) override;
    void OnBeginPrinting(QPainter& painter, pf::PrintInfo& info) override;
    void OnPrint(QPainter& painter, pf::PrintInfo& info) override;
    void OnEndPrinting(QPainter& painter, pf::PrintInfo& info) override;
    void OnEndPrintPreview(pf::PrintInfo& info) override;
    // The title font for a page of w x h device pixels: the largest cell height from 1000
    // down at which `name` in bold italic Arial is narrower than w and lower than the top
    // margin (a tenth of h); height 1 when it fits at none. `height` gets the one chosen.
    static pf::Font FindPrintTitleFont(const std::string& name, int w, int h, int* height = nullptr);
    pf::Size m_printTitleFontPage{0, 0};  // the page m_printTitleFont was chosen for

    // --- end of the concerns' blocks ------------------------------------------------------

    int ViewIndex() const override { return m_viewIndex; }
    const pf::Rect& ClientRect() const { return m_client; }
    int AutoScrollMode() const { return m_autoScroll; }
    void SetAutoScrollMode(int mode) { m_autoScroll = mode; }
    bool InMessageBox() const { return m_inMessageBox; }

    // Tests: while recording, every rectangle handed to the window system is kept until
    // TakeInvalidated (off by default: nothing is kept).
    void RecordInvalidations(bool on) { m_recordInvalidations = on; }
    std::vector<pf::Rect> TakeInvalidated();
    // Tests: the finished frame as the last paint left it, and what that paint drew afresh.
    const QImage& BackBuffer() const { return m_backBuffer; }
    const QRegion& LastDrawn() const { return m_lastDrawn; }

    // Sets m_inMessageBox for the length of a scope (every box of the view runs in one).
    class MessageBoxScope {
    public:
        explicit MessageBoxScope(CCorvexView& view) : m_view(view), m_was(view.m_inMessageBox)
        {
            view.m_inMessageBox = true;
        }
        ~MessageBoxScope() { m_view.m_inMessageBox = m_was; }
        MessageBoxScope(const MessageBoxScope&) = delete;
        MessageBoxScope& operator=(const MessageBoxScope&) = delete;

    private:
        CCorvexView& m_view;
        bool m_was;
    };

    // --- fields, in their table's order ----------------------------------------------------
    std::unique_ptr<CChartBase> m_chart;
    QPointer<CThumbNailWindow> m_quickView;
    int m_autoScroll = AUTOSCROLL_NONE;
    int m_toolMode = 0;
    QCursor m_cursors[3];
    QCursor m_waitCursor{Qt::WaitCursor};
    std::uint32_t m_effectiveScale = 0;
    TrackedPtr<CNavCollectionBase> m_construction;
    TrackedPtr<CNavMarkBase> m_dragObject;
    TrackedPtr<CNavMarkBase> m_labelObject;
    int m_labelPart = 0;
    TrackedPtr<CNavBoundaryCircle> m_resizeCircle;
    bool m_dragOnChart = false;
    pf::Point m_dragOffset{0, 0};
    pf::Point m_rubberEnd{0, 0};
    bool m_rubberBand = false;
    TrackedObjectPtr m_selection;
    CNavMarkBase* m_hitLegStart = nullptr;
    CNavMarkBase* m_hitLegEnd = nullptr;
    pf::Point m_lastRightClick{0, 0};
    pf::Rect m_dragStartExtent{0, 0, 0, 0};
    int m_edgeScroll = 0;
    pf::Pen m_selectionPen = pf::Pen::Solid(1, 0xC8C8C8);
    pf::Brush m_hollowBrush = pf::Brush::Hollow();
    pf::Point m_center{0, 0};
    pf::Rect m_client{0, 0, 0, 0};
    bool m_boatPropertiesShown = false;
    bool m_boatOnChart = false;
    int m_requestedZoom = 0;
    bool m_keepProperties = false;
    // The window has not been activated since it opened: its first activation gives it the
    // keyboard whatever the property sheet keeps.
    bool m_focusAtOpen = false;
    bool m_switchingChart = false;
    bool m_inMessageBox = false;
    bool m_skipPaletteQuery = false;
    int m_panSector = 0;
    int m_viewIndex = -1;
    bool m_active = false;
    pf::Size m_scrollStep{50, 50};
    int m_autoScrollTolerance = 10;
    pf::Font m_labelFont;
    pf::Size m_rbTextSize{0, 0};
    double m_rbRange = 0.0;
    double m_rbBearing = 0.0;
    std::string m_rbText;  // at most 27 characters
    int m_rbTextLength = -1;
    int m_quickViewShown = 1;
    // Set while the initial update reads the view's state from the state file.
    bool m_restoringState = false;
    pf::Font m_printTitleFont;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    // The client rectangle and what derives from it, from the widget's size.
    void ReadClientGeometry();
    // A first view without a centre that shows nothing inside the chart's border (the
    // white corner of a skewed raster) moves its top-left corner onto the border's
    // top-left-most point.
    void StartInsideBorder();
    // One scroll of the chart and the objects' records by n view pixels (model lock held
    // by the caller): whether anything moved. dx, dy: the objects' offset per pixel.
    bool ScrollChartLocked(int direction, std::int32_t n);
    // One of the four scroll helpers: the scroll in its lock scope, the dragged object
    // after it, the window updated at once when asked.
    bool ScrollInDirection(int direction, std::int32_t n, bool redraw);
    // A dragged non-vessel object to the position under the cursor.
    void FollowDragWithObject();
    // OnMouseMove's work, the panes apart.
    void MouseMoveSteps(unsigned flags, pf::Point point);
    // The window repainted over r later (and r kept while recording), its pixels unchanged.
    void ScheduleRepaint(const pf::Rect& r);
    // Every pixel of the back buffer to be drawn afresh, a pending move of it forgotten.
    void ForgetFrame();
    // The chart, the objects and the view's own marks drawn into the back buffer over r.
    void DrawFrameRect(pf::Dc& dc, const pf::Rect& r);
    void Unregister();
    void AssertInvariants() const;

    QImage m_backBuffer;
    pf::Rect m_pending{0, 0, 0, 0};  // invalidated since the last paint (empty: nothing)
    // The back buffer's pixels not yet drawn for what the window shows now (client
    // coordinates after every scroll so far), and the move of the buffer owed to the scrolls
    // since the last paint. While m_frameMoved, a paint draws only its area's unpainted part.
    QRegion m_unpainted;
    QPoint m_frameShift;
    bool m_frameMoved = false;
    QRegion m_lastDrawn;
    std::vector<pf::Rect> m_invalidated;
    bool m_recordInvalidations = false;
    bool m_registered = false;
    bool m_handOverHeldCapture = false;  // the capture, put down while a hand-over runs
    NavTicks m_lastEdgeStep{};            // when the last edge-scroll step ended
    bool m_edgeStepped = false;           // whether there was one
    bool m_imageStale = false;            // paint the last picture, not the chart's image
    bool m_closing = false;               // a read error's Cancel: the window is closing
    bool m_readErrorPosted = false;       // a read error posted by a pass on the clock, unanswered
};

// The scope of a change of the shown chart's origin, zoom or calibration and of the
// objects' screen records with it: the model lock, and the boxes of the GUI thread held
// back until the lock is released (a chart's read error raised inside is shown then).
struct ViewModelScope {
    MessageBoxHold hold;
    std::unique_lock<std::recursive_mutex> lock = LockNavModel();
};

// The view's pieces of the hooks of the chart manager, the chart engine and the error
// report, each added to the hooks in place (nothing else replaced).
void InstallChartViewHooks();

// The view's member of the object manager's hooks (whether the active chart view is busy
// with a tool or a drag), added to the hooks in place.
void InstallChartViewBusyHook();
