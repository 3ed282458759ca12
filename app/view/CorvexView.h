#pragma once
// The view of a chart window: one chart with every visible navigation object over it. It
// owns its chart, registers with the object manager (every object keeps its screen record
// for it), paints from the chart's image and the object layers into a back buffer, and
// scrolls, recentres and follows the boat. Sources by concern: CorvexView.cpp (creation,
// hand-over, title, destruction, frame), CorvexViewPaint.cpp (invalidation and painting),
// CorvexViewScroll.cpp (size, scrolling, centring, edge scrolling, AutoScroll), and one file
// for each concern whose block is marked below (hints, state, input, tools, zoom, commands,
// printing); each concern routes its own command ids.
//
// Threads. GUI thread only. The boat's worker threads convert positions through
// LatLonToViewPixel while they hold the model lock; every change of the chart's origin,
// zoom or calibration and the update or offset of the objects' screen records that goes
// with it runs inside one scope of that lock, and no box is shown while it is held.
#include "app/AppChartView.h"
#include "charts/core/ChartBase.h"
#include "charts/ui/QuickViewHost.h"
#include "charts/ui/ThumbNailWindow.h"
#include "model/core/MessageBox.h"
#include "model/objects/NavChartView.h"
#include "model/objects/NavObjectManager.h"
#include "platform/core/Types.h"
#include "platform/gui/DrawObjects.h"
#include "platform/gui/Font.h"
#include "platform/widgets/View.h"

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include <QCursor>
#include <QImage>
#include <QPointer>

class CNavCollectionBase;
class CNavMarkBase;
class CNavBoundaryCircle;
class CNavObject;
class INavVesselLink;

namespace pf {
class Archive;
}

inline constexpr std::uint32_t EDGE_SCROLL_TIMER_ID = 17;
inline constexpr int kEdgeScrollPeriodMs = 10;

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
// so that whether it still names a live object can be asked without touching it.
class TrackedObjectPtr {
public:
    TrackedObjectPtr() = default;
    TrackedObjectPtr& operator=(CNavObject* object);
    operator CNavObject*() const { return m_object; }
    CNavObject* operator->() const { return m_object; }
    CNavObject* get() const { return m_object; }
    std::uint32_t Identity() const { return m_id; }
    // Whether the object is still the one the manager holds under the identity.
    bool IsLive() const;

private:
    CNavObject* m_object = nullptr;
    std::uint32_t m_id = 0;
};

class CCorvexView : public pf::View, public INavChartView, public IAppChartView, public IQuickViewHost {
public:
    CCorvexView();
    ~CCorvexView() override;

    // --- the application's and the object manager's view of it ---------------------------
    CChartBase* Chart() const override { return m_chart.get(); }
    void ApplyNightColors(bool night) override;
    void SaveToolState(ViewHandOver& record) override;
    void RestoreToolState(const ViewHandOver& record) override;
    pf::View* AsView() override { return this; }
    bool IsFrameMinimized() const override;
    void RestoreFrame() override;
    void BringFrameToTop() override;
    void FocusView() override;
    bool CenterOnLatLon(const LatLon& position) override;

    pf::Point LatLonToViewPixel(const LatLon& position) const override;
    double ChartSkewDeg() const override;
    void SetHitLeg(CNavMarkBase* start, CNavMarkBase* end) override;

    // --- framework -------------------------------------------------------------------------
    void OnInitialUpdate() override;
    void OnTimer(std::uint32_t id) override;
    void OnDocumentClosing() override;
    // The view's part of the state file (filled by the state-file work).
    void Serialize(pf::Archive& archive);

    // --- operations ----------------------------------------------------------------------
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
    void UpdateTitle();

    // Commands: each concern routes its own ids, in this order, then the base view.
    bool OnCmdMsg(std::uint32_t id, pf::CommandCall& call) override;

    // --- update hints, the boat leaving the chart, activation (CorvexViewHints.cpp) -----
    bool RouteHintCommands(std::uint32_t id, pf::CommandCall& call);

    // --- the state file and the QuickView window (CorvexViewState.cpp) -------------------
    bool RouteStateCommands(std::uint32_t id, pf::CommandCall& call);
    // The QuickView window (null without one; a child of the view, deleted with it).
    CThumbNailWindow* QuickViewWindow() const { return m_quickView; }
    // Makes the window over the chart record's QuickView file (its errors reported): false,
    // with no window, when the file cannot be loaded or the window made.
    bool OpenQuickViewWindow();
    // Makes the record's QuickView file now and the window over it: false on any failure.
    bool CreateQuickViewNow();
    // Command 32964: makes the window when there is none, then shows or hides it.
    void ShowQuickView();
    void OnUpdateShowQuickView(pf::CommandUI& ui);
    // The initial update's step: the window shown when the record asks for it (never on
    // the plotting grid), else m_quickViewShown 0.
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

    // --- tools (CorvexViewTools.cpp) --------------------------------------------------------
    bool RouteToolCommands(std::uint32_t id, pf::CommandCall& call);
    void OnToolPointer();

    // --- zoom and chart switching (CorvexViewZoom.cpp) ------------------------------------
    bool RouteZoomCommands(std::uint32_t id, pf::CommandCall& call);
    void CheckDragAtChartEdge(const LatLon& position);
    void RebuildZoomMenu();

    // --- view commands (CorvexViewCommands.cpp) -------------------------------------------
    bool RouteViewCommands(std::uint32_t id, pf::CommandCall& call);

    // --- printing (CorvexViewPrint.cpp) ---------------------------------------------------
    bool RoutePrintCommands(std::uint32_t id, pf::CommandCall& call);

    // --- end of the concerns' blocks ------------------------------------------------------

    int ViewIndex() const { return m_viewIndex; }
    const pf::Rect& ClientRect() const { return m_client; }
    int AutoScrollMode() const { return m_autoScroll; }
    void SetAutoScrollMode(int mode) { m_autoScroll = mode; }
    bool InMessageBox() const { return m_inMessageBox; }

    // Tests: while recording, every rectangle handed to the window system is kept until
    // TakeInvalidated (off by default: nothing is kept).
    void RecordInvalidations(bool on) { m_recordInvalidations = on; }
    std::vector<pf::Rect> TakeInvalidated();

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
    CNavCollectionBase* m_construction = nullptr;
    CNavMarkBase* m_dragObject = nullptr;
    CNavMarkBase* m_labelObject = nullptr;
    int m_labelPart = 0;
    CNavBoundaryCircle* m_resizeCircle = nullptr;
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
    pf::Font m_printTitleFont;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    // The client rectangle and what derives from it, from the widget's size.
    void ReadClientGeometry();
    // One scroll of the chart and the objects' records by n view pixels (model lock held
    // by the caller): whether anything moved. dx, dy: the objects' offset per pixel.
    bool ScrollChartLocked(int direction, std::int32_t n);
    // One of the four scroll helpers: the scroll in its lock scope, the dragged object
    // after it, the window updated at once when asked.
    bool ScrollInDirection(int direction, std::int32_t n, bool redraw);
    // A dragged non-vessel object to the position under the cursor.
    void FollowDragWithObject();
    void Unregister();
    void AssertInvariants() const;

    QImage m_backBuffer;
    pf::Rect m_pending{0, 0, 0, 0};  // invalidated since the last paint (empty: nothing)
    std::vector<pf::Rect> m_invalidated;
    bool m_recordInvalidations = false;
    bool m_registered = false;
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
