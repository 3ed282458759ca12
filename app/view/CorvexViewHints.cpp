// The chart view: update hints, the boat leaving its chart and Center On Boat.
#include "app/view/CorvexView.h"

#include "app/CorvexApp.h"
#include "app/MainFrame.h"
#include "charts/manager/ChartManager.h"
#include "charts/manager/InstalledChart.h"
#include "model/core/AppSettings.h"
#include "model/core/MessageBox.h"
#include "model/core/UpdateHints.h"
#include "model/objects/NavBoundaryCircle.h"
#include "model/objects/NavMark.h"
#include "model/objects/NavMarkBase.h"
#include "model/objects/NavObject.h"
#include "model/objects/NavObjectManager.h"
#include "model/objects/NavRoute.h"
#include "model/objects/NavTrack.h"
#include "model/vessel/NavBoat.h"
#include "model/vessel/NavVesselBase.h"
#include "model/vessel/NavVesselLink.h"
#include "platform/core/Text.h"
#include "platform/widgets/CommandTarget.h"
#include "platform/widgets/Cursors.h"
#include "platform/widgets/Document.h"
#include "platform/widgets/MouseCapture.h"

#include <algorithm>
#include <mutex>
#include <utility>

#include <QApplication>
#include <QPointer>

namespace {

// The boat-to-point range/bearing tool.
constexpr int kToolBoatToPoint = 9;

// The live object behind a hint's pointer, or null: a pointer the manager does not own
// (gone, or never an object) is never dereferenced.
CNavObject* HintedObject(void* object)
{
    if (!object || !g_pNavObjects || !g_pNavObjects->OwnsObject(object))
        return nullptr;
    return static_cast<CNavObject*>(object);
}

// Only the exact value "F" counts as off. With no settings object, or any other value, the next
// chart is selected automatically.
bool AutoSelectIsOff()
{
    return g_pSettings && g_pSettings->Value(AppSetting::AutoSelectNextChart) == "F";
}

// The boat an activated or deactivated object is linked to: a positioned object's linked
// boat, a route's boat.
INavVesselLink* LinkedBoatOf(CNavObject* object)
{
    if (auto* mark = dynamic_cast<CNavMarkBase*>(object))
        return mark->LinkedBoat();
    if (auto* route = dynamic_cast<CNavRoute*>(object)) {
        // The route keeps a reference to its boat, not a plain pointer, so its liveness is checked
        // with the manager before Get is used.
        if (route->m_boat.IsEmpty() || !g_pNavObjects || !g_pNavObjects->IsLiveObject(route->m_boat))
            return nullptr;
        return dynamic_cast<INavVesselLink*>(route->m_boat.Get());
    }
    return nullptr;
}

} // namespace

bool CCorvexView::RouteHintCommands(std::uint32_t id, pf::CommandCall& call)
{
    // Built once, on the first call, and shared by all chart views; the view that handles the
    // command is passed in on each call.
    static const pf::CommandMap<CCorvexView> map{
        pf::Command(ID_TOOLS_CENTER_ON_BOAT, &CCorvexView::OnCenterOnBoat),
    };
    return map.Route(*this, id, call);
}

void CCorvexView::OnUpdateHint(const IUpdateHintReceiver* sender, int hint, void* object)
{
    OnUpdate(sender, hint, object);
}

void CCorvexView::OnUpdate(const IUpdateHintReceiver*, int hint, void* pointer)
{
    // Without a chart there is nothing to draw on, and the cases below look up view data by
    // m_viewIndex, which counts only while the view is registered. Hints that arrive outside that
    // time are dropped, not queued.
    if (!m_chart || !m_registered)
        return;
    switch (hint) {
    case HINT_REFRESH_ALL: {
        pf::WaitCursor wait;
        // The view data is recomputed before the repaint, which would otherwise draw from the old
        // positions.
        if (g_pNavObjects)
            g_pNavObjects->UpdateAllForView(m_viewIndex);
        InvalidateObjectRect(nullptr);
        UpdateWindowNow();
        return;
    }
    case HINT_ROUTE_REVERSED:
    case HINT_BEARING_REFERENCE_CHANGED:
    case HINT_PREDICTOR_CHANGED:
        InvalidateObjectRect(nullptr);
        return;
    case HINT_BOAT_MOTION_DATA:
    case HINT_OBJECT_RENAMED:
    case HINT_MARK_TEXT_CHANGED:
    case HINT_TRACK_DESCRIPTION_CHANGED:
    case HINT_OBJECT_CREATED:
    case HINT_BOUNDARY_DESCRIPTION_CHANGED:
    case HINT_BOUNDARY_MARK_DESCRIPTION_CHANGED:
    case HINT_CIRCLE_RADIUS_CHANGED:
    case HINT_LABEL_MOVED:
        InvalidateObject(HintedObject(pointer));
        return;
    case HINT_OBJECT_MOVED: {
        CNavObject* object = HintedObject(pointer);
        if (!object)
            return;
        INavVesselLink* boat = g_pBoat.load();
        // The boat itself takes the longer path, which may change charts or scroll. Any other
        // moved object, another vessel included, is only invalidated.
        if (boat && object == static_cast<CNavObject*>(&boat->VesselObject()))
            OnBoatMoved(*boat);
        else
            InvalidateObject(object);
        return;
    }
    case HINT_OBJECT_APPEARANCE_CHANGED:
    case HINT_MARK_ICON_CHANGED: {
        CNavObject* object = HintedObject(pointer);
        CNavViewData* data = object ? object->ViewData(m_viewIndex) : nullptr;
        if (!data)
            return;
        InvalidateObjectRect(dynamic_cast<CNavBoundaryCircle*>(object) ? &data->m_extent : &data->m_box);
        UpdateWindowNow();
        return;
    }
    case HINT_DRAG_STARTED: {
        CNavObject* object = HintedObject(pointer);
        // Only the extent from before the drag is recorded; nothing is repainted for this hint.
        if (CNavViewData* data = object ? object->ViewData(m_viewIndex) : nullptr)
            m_dragStartExtent = data->m_extent;
        return;
    }
    case HINT_MARK_DRAG_ENDED: {
        if (auto* mark = dynamic_cast<CNavMark*>(HintedObject(pointer))) {
            auto lock = LockNavModel();
            // g_pNavObjects needs no null test here: HintedObject returns an object only when the
            // manager exists. Routes that hold the mark have legs ending at it, so their data for
            // this view is recomputed before the full repaint below.
            for (const CNavObjRef& owner : mark->m_owners)
                if (g_pNavObjects->IsLiveObject(owner))
                    owner.Get()->UpdateViewData(m_viewIndex);
        }
        InvalidateObjectRect(nullptr);
        UpdateWindowNow();
        return;
    }
    case HINT_OBJECT_ACTIVATED:
    case HINT_OBJECT_DEACTIVATED: {
        CNavObject* object = HintedObject(pointer);
        if (!object)
            return;
        if (CNavViewData* data = object->ViewData(m_viewIndex))
            InvalidateObjectRect(&data->m_box);
        // The linked boat is invalidated along with the object, since activation concerns both.
        // The object's box has been invalidated by then, and without a boat it is painted at once.
        if (INavVesselLink* boat = LinkedBoatOf(object))
            InvalidateObject(&boat->VesselObject());
        else
            UpdateWindowNow();
        return;
    }
    case HINT_PREDICTOR_OFF:
        // The mode falls back to following the boat before CheckAutoScroll runs, so that call
        // already works with the new mode. Other scroll modes are kept.
        if (m_autoScroll == AUTOSCROLL_PREDICTOR)
            m_autoScroll = AUTOSCROLL_BOAT;
        if (auto* boat = dynamic_cast<INavVesselLink*>(HintedObject(pointer)))
            CheckAutoScroll(boat);
        InvalidateObjectRect(nullptr);
        return;
    case HINT_TRACK_POINT_ADDED: {
        auto* track = dynamic_cast<CNavTrack*>(HintedObject(pointer));
        if (!track)
            return;
        // The track's own vessel comes first; the global boat stands in only when the track names
        // none.
        INavVesselLink* boat = track->Vessel();
        if (!boat)
            boat = g_pBoat.load();
        CNavViewData* boatData = boat ? boat->VesselObject().ViewData(m_viewIndex) : nullptr;
        if (!boatData)
            return;
        // A copy of the boat's extent is stretched to the newest track point, so the line between
        // them is repainted and the boat's own data stays untouched. With an extent from x 100 to
        // 120 and a point at x 80, the area has to reach left to 80.
        pf::Rect rect = boatData->m_extent;
        {
            // The points are read under the track's own lock, held only for this read and released
            // before painting.
            std::scoped_lock points(track->m_pointLock);
            if (const CNavTrackViewData* data = track->TrackViewData(m_viewIndex); data && !data->m_points.empty())
                ExtendRect(rect, data->m_points.back().x, data->m_points.back().y);
        }
        InvalidateObjectRect(&rect);
        UpdateWindowNow();
        return;
    }
    case HINT_PROPERTIES_SHOWN:
        m_keepProperties = true;
        return;
    case HINT_COLLECTION_DELETED:
    case HINT_BOUNDARY_DELETED:
    case HINT_TRACK_DELETED:
    case HINT_MARK_DELETED:
    case HINT_OBJECT_REMOVED:
        // The object may be freed already, and the hint's object is null: the pointers
        // are asked by their identities before anything touches them.
        LetGoOfDeletedObjects();
        InvalidateObjectRect(nullptr);
        return;
    case HINT_TRACK_POINTS_DROPPED: {
        auto* track = dynamic_cast<CNavTrack*>(HintedObject(pointer));
        CNavTrackViewData* data = track ? track->TrackViewData(m_viewIndex) : nullptr;
        if (!data)
            return;
        // Dropping points can shrink the track, so the current extent alone would leave old line
        // pieces on the screen. The previous extent and the one from before the drop cover what
        // was drawn there.
        InvalidateObjectRect(&data->m_extent, true);
        InvalidateObjectRect(&data->m_prevExtent, true);
        InvalidateObjectRect(&data->m_extentBeforeDrop, true);
        UpdateWindowNow();
        return;
    }
    default:
        return;
    }
}

// Each pointer is tested for being set before it is tested for being live. This matters most for
// m_construction: an empty one would otherwise look dead, and every deletion would release the
// capture and stop the edge scroll.
void CCorvexView::LetGoOfDeletedObjects()
{
    if (m_selection.get() && !m_selection.IsLive())
        m_selection = nullptr;
    if (m_dragObject && !m_dragObject.IsLive())
        m_dragObject = nullptr;
    if (m_labelObject && !m_labelObject.IsLive())
        m_labelObject = nullptr;
    if (m_resizeCircle && !m_resizeCircle.IsLive())
        m_resizeCircle = nullptr;
    if (m_construction && !m_construction.IsLive()) {
        // The rubber band, capture and edge scroll serve the collection under construction, so
        // they end with it. The tool mode is left as it is.
        m_construction = nullptr;
        m_rubberBand = false;
        pf::MouseCapture::ReleaseIfOwner(this);
        SetEdgeScroll(0);
    }
}

namespace {

constexpr const char* kLeftChartCaption = "Vessel Has Left Chart Boundaries";

} // namespace

void CCorvexView::OnBoatMoved(INavVesselLink& boat)
{
    // Opening a chart or running a message box can destroy this view. The guarded pointer turns
    // null then, and it is tested after each such call before a member is touched.
    const QPointer<CCorvexView> self(this);
    CNavMarkBase& boatObject = boat.VesselObject();
    const LatLon position = boat.VesselPosition();
    CInstalledChart* record = m_chart->Record();

    // 1-3. The boat left the chart: another chart, or the user is asked. The flag goes
    // first, so that a tick drained while the box is open does not ask again.
    const bool now = record && record->ContainsPosition(position);
    // The question comes on the change from on to off the chart, not on each move. For on, off,
    // off, on, off it is raised at the second and the fifth position. A view that is not active
    // just records the new state in m_boatOnChart. With no chart record, the boat counts as off
    // the chart.
    if (m_boatOnChart && !now && m_active) {
        m_boatOnChart = false;
        if (!AutoSelectIsOff()) {
            // The application hands the tool state over, and this view lets it go.
            if (m_dragObject != &boatObject)
                theApp.FindOrOpenChartView(this, position, m_chart->FrameMode() == CHART_MODE_GRID);
        } else {
            // The tool and drags are ended before the question is put, so that no half-finished
            // drag is left to continue while the box is open or after a new chart has opened.
            OnToolPointer();
            SetEdgeScroll(0);
            m_dragObject = nullptr;
            m_labelObject = nullptr;
            MessageBoxRequest question;
            question.caption = kLeftChartCaption;
            question.type = MB_YESNO;
            question.text = pf::Format("The %s has left the boundaries of the current chart (%s). Would you like to "
                                       "open another chart which has data for the new location?",
                                       boatObject.m_name.c_str(), record ? record->m_name.c_str() : "");
            if (BoxesPosted()) {
                // Asked from the main timer's pass, which must not wait: the boat is drawn
                // on meanwhile, and the answer acted on where the boat is when it comes.
                PostMessageBox(std::move(question), kLeftChartCaption, [self](int answer) {
                    // This runs after OnBoatMoved has returned, so neither its reference to the
                    // boat nor its position is used. The view, its chart and the boat are each
                    // looked up again.
                    INavVesselLink* vessel = g_pBoat.load();
                    if (self && self->m_chart && vessel)
                        self->AnswerLeftChart(answer, vessel->VesselPosition());
                });
            } else {
                int answer;
                {
                    MessageBoxScope scope(*this);
                    answer = ShowMessageBox(std::move(question));
                }
                if (!self || !m_chart)
                    return;
                // The modal path passes the position the question was asked about, unlike the
                // posted one, which reads it anew.
                AnswerLeftChart(answer, position);
            }
        }
        // This also covers FindOrOpenChartView above, which may have closed this view or taken its
        // chart.
        if (!self || !m_chart)
            return;
    }
    // In the posted case this is reached while the question is still unanswered. The flag stays
    // false then, so later moves off the chart do not post a second one.
    m_boatOnChart = now;

    // 4. Nothing more when the boat's pixel did not change, or when AutoScroll recentred
    // (which repainted everything).
    CNavMarkViewData* data = boatObject.MarkViewData(m_viewIndex);
    if (!data)
        return;
    // A drag in progress skips both shortcuts: the boat is invalidated even if its pixel is
    // unchanged, and the view does not scroll under the user's hand.
    if (!m_dragObject && !m_labelObject && !m_resizeCircle) {
        auto* boatData = dynamic_cast<CNavBoatViewData*>(data);
        if (boatData && boatData->m_drawn && boatData->m_point == boatData->m_lastDrawn)
            return;
        // A rubber band also holds off the scroll, because its end is kept in view pixels and
        // would no longer match the chart after recentring.
        if (!m_rubberBand && CheckAutoScroll(&boat))
            return;
        if (!self)
            return;
    }

    // 5. The boat-to-point tool: the line from the boat to the cursor goes with it.
    if (m_toolMode == kToolBoatToPoint) {
        // The area is the union of the boat's extent now, its previous extent and the cursor, so
        // the old line is erased and the new one drawn. With x from 200 to 220 now, 190 to 212
        // before and the cursor at 350, it runs from 190 to 351; the added 1 takes in the cursor's
        // own pixel. A zero edge in the previous extent leaves the present edge as it is.
        pf::Rect rect = data->m_extent;
        const pf::Rect& prev = data->m_prevExtent;
        if (prev.left)
            rect.left = std::min(rect.left, prev.left);
        if (prev.top)
            rect.top = std::min(rect.top, prev.top);
        if (prev.right)
            rect.right = std::max(rect.right, prev.right);
        if (prev.bottom)
            rect.bottom = std::max(rect.bottom, prev.bottom);
        if (m_rubberEnd.x)
            rect.left = std::min(rect.left, m_rubberEnd.x);
        if (m_rubberEnd.y)
            rect.top = std::min(rect.top, m_rubberEnd.y);
        if (m_rubberEnd.x != -1)
            rect.right = std::max(rect.right, m_rubberEnd.x + 1);
        if (m_rubberEnd.y != -1)
            rect.bottom = std::max(rect.bottom, m_rubberEnd.y + 1);
        InvalidateObjectRect(&rect);
        UpdateWindowNow();
        return;
    }

    // 6. The live track's line to the boat, when the track is selected.
    if (CNavTrack* track = boat.LiveTrack(); track && m_selection.IsLive() && m_selection.get() == track) {
        if (CNavViewData* trackData = track->ViewData(m_viewIndex)) {
            // The line's end moves with the boat, so the track's present and previous extents are
            // both invalidated.
            InvalidateObjectRect(&trackData->m_extent, true);
            InvalidateObjectRect(&trackData->m_prevExtent, true);
        }
    }

    // 7.
    InvalidateObject(&boatObject);
}

void CCorvexView::AnswerLeftChart(int answer, const LatLon& position)
{
    // Any answer but Yes keeps this chart. The full refresh recomputes the view data and repaints.
    if (answer != IDYES) {
        OnUpdate(nullptr, HINT_REFRESH_ALL, nullptr);
        return;
    }
    if (!g_pChartManager)
        return;
    const QPointer<CCorvexView> self(this);
    // Set before the dialog, since opening a chart may deactivate this view while the call is
    // still running. It is cleared here only if this view is still the active one afterwards.
    m_switchingChart = true;
    IAppChartView* opened = g_pChartManager->OpenChartDialog(position);
    if (!self)
        return;
    if (m_active)
        m_switchingChart = false;
    // A newly opened chart view takes over the scroll mode, so following the boat carries on
    // there. The dialog may also return this very view or none, and then nothing is copied.
    if (auto* view = dynamic_cast<CCorvexView*>(opened); view && view != this)
        view->m_autoScroll = m_autoScroll;
}

void CCorvexView::OnCenterOnBoat()
{
    // Cleared before the checks, so auto scroll is off even when there is no boat or another chart
    // has to be opened.
    m_autoScroll = AUTOSCROLL_NONE;
    INavVesselLink* boat = g_pBoat.load();
    if (!boat || !m_chart)
        return;
    const LatLon position = boat->VesselPosition();
    CInstalledChart* record = m_chart->Record();
    // Only a framed chart needs the boat inside its boundaries. In other modes, or with no chart
    // record, the view is centred on the boat even off the chart.
    if (m_chart->FrameMode() == CHART_MODE_FRAME && record && !record->ContainsPosition(position)) {
        if (!AutoSelectIsOff()) {
            // The application hands the tool state over, and this view lets it go.
            theApp.FindOrOpenChartView(this, position, false);
            return;
        }
        const QPointer<CCorvexView> self(this);
        {
            MessageBoxScope scope(*this);
            FormattedMessageBox("Boat is Outside of Framed Chart", MB_OK,
                                "Your boat is outside the boundaries of this framed chart (%s) and framed charts "
                                "do not support off-chart navigation. Please choose a new chart appropriate for "
                                "your boat's location or a non-framed chart for off-chart (plotting grid) "
                                "navigation.",
                                m_chart->Title().c_str());
        }
        // Nothing is handed to the window the dialog opens: its activation ends this
        // view's tool as any other does.
        if (self && g_pChartManager)
            g_pChartManager->OpenChartDialog(position);
        return;
    }
    // View data exists for a registered view only; otherwise the pixel is computed from the
    // position. If the boat is already at the centre pixel, nothing is redrawn.
    const CNavMarkViewData* data = m_registered ? boat->VesselObject().MarkViewData(m_viewIndex) : nullptr;
    const pf::Point pixel = data ? data->m_point : LatLonToViewPixel(position);
    if (pixel == m_center)
        return;
    CenterOnLatLon(position);
}

void InstallChartViewBusyHook()
{
    // The current set is copied, two hooks are replaced and the set is put back, so hooks
    // installed by others stay in force.
    NavObjectManagerHooks hooks = CurrentNavObjectManagerHooks();
    hooks.activeViewIsBusy = [] {
        auto* view = dynamic_cast<CCorvexView*>(g_pActiveView);
        // A tool other than the pointer counts as busy here even before it is used, whereas
        // userIsBusy below ignores the tool mode and looks for work actually begun.
        return view && (view->m_toolMode != kHandOverPointerTool || view->m_dragObject || view->m_labelObject ||
                        view->m_resizeCircle);
    };
    // A change in the making in any chart window (the one that handed it over holds none),
    // or a modal dialog, which may be changing an object.
    hooks.userIsBusy = [] {
        if (QApplication::activeModalWidget())
            return true;
        // Every open document is searched, not just the active one, and one busy view is enough. A
        // first view that is null or of another type fails the cast and is passed over.
        for (pf::Document* document : theApp.m_openDocuments.Documents())
            if (auto* view = dynamic_cast<CCorvexView*>(document->FirstView()))
                if (view->m_construction || view->m_dragObject || view->m_labelObject || view->m_resizeCircle ||
                    view->m_rubberBand)
                    return true;
        return false;
    };
    SetNavObjectManagerHooks(std::move(hooks));
}
