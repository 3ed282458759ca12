// Creation, the hand-over of tool state, the title, the frame operations and destruction
// of the chart view.
#include "app/view/CorvexView.h"

#include "app/CorvexApp.h"
#include "app/CorvexDoc.h"
#include "app/MainFrame.h"
#include "app/ShellLinks.h"
#include "app/ViewHandOver.h"
#include "charts/core/ChartBorder.h"
#include "charts/core/EmptyMercatorChart.h"
#include "charts/manager/ChartManager.h"
#include "charts/manager/InstalledChart.h"
#include "charts/manager/InstalledChartNOAARaster.h"
#include "charts/noaa/NOAAMercatorRasterChartBase.h"
#include "model/core/ErrorReport.h"
#include "model/core/Geodesy.h"
#include "model/core/UpdateHints.h"
#include "model/objects/NavCollectionBase.h"
#include "model/objects/NavMarkBase.h"
#include "model/objects/NavObject.h"
#include "model/objects/NavObjectManager.h"
#include "model/vessel/NavVesselLink.h"
#include "platform/widgets/ChildFrame.h"
#include "platform/widgets/Cursors.h"
#include "platform/widgets/Document.h"
#include "platform/widgets/MouseCapture.h"

#include <algorithm>
#include <cassert>
#include <cstdint>
#include <cstdio>
#include <optional>

#include <QMdiArea>

namespace {

// The longest prefix of at most maxBytes bytes that ends on a character boundary.
std::string Utf8Prefix(const std::string& text, std::size_t maxBytes)
{
    if (text.size() <= maxBytes)
        return text;
    std::size_t n = maxBytes;
    while (n > 0 && (static_cast<unsigned char>(text[n]) & 0xC0) == 0x80)
        --n;
    return text.substr(0, n);
}

std::optional<QCursor> SavedCursor(const QCursor& cursor)
{
    if (cursor.shape() == Qt::ArrowCursor)
        return std::nullopt;
    return cursor;
}

} // namespace

CCorvexView::CCorvexView()
{
    const QCursor arrow = pf::LoadStandardCursor(pf::StandardCursor::Arrow);
    for (QCursor& cursor : m_cursors)
        cursor = arrow;
    m_waitCursor = pf::LoadStandardCursor(pf::StandardCursor::Wait);
    // The back buffer covers every pixel it paints.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setFocusPolicy(Qt::StrongFocus);
    // The cursor panes and the Pan cursor follow the pointer with no button held.
    setMouseTracking(true);
}

CCorvexView::~CCorvexView()
{
    if (g_pActiveView == this)
        g_pActiveView = nullptr;
    Unregister();
    m_chart.reset();
}

void CCorvexView::Unregister()
{
    if (m_registered && g_pNavObjects) {
        auto lock = g_pNavObjects->LockModel();
        g_pNavObjects->UnregisterView(m_viewIndex);
    }
    m_registered = false;
}

void CCorvexView::AssertInvariants() const
{
    assert(int(m_dragObject != nullptr) + int(m_labelObject != nullptr) + int(m_resizeCircle != nullptr) <= 1);
    assert(!m_rubberBand || m_construction);
    assert(!m_registered || m_viewIndex >= 0);
    assert((m_edgeScroll != 0) == IsTimerRunning(EDGE_SCROLL_TIMER_ID));
}

// --- INavChartView ------------------------------------------------------------------------

pf::Point CCorvexView::LatLonToViewPixel(const LatLon& position) const
{
    return m_chart ? m_chart->LatLonToViewPixel(position) : pf::Point{0, 0};
}

double CCorvexView::ChartSkewDeg() const
{
    return m_chart ? m_chart->Skew() : 0.0;
}

std::int32_t CCorvexView::ChartZoom() const
{
    return m_chart ? std::max(1, m_chart->Zoom()) : 1;
}

void CCorvexView::SetHitLeg(CNavMarkBase* start, CNavMarkBase* end)
{
    m_hitLegStart = start;
    m_hitLegEnd = end;
}

// --- the hand-over ------------------------------------------------------------------------

void CCorvexView::SaveToolState(ViewHandOver& record)
{
    record.sourceView = this;
    record.chart = m_chart.get();
    record.effectiveScale = m_effectiveScale;
    record.center = m_chart ? m_chart->PointToLatLon(m_center) : LatLon{};
    record.autoScroll = m_autoScroll;
    record.selection = m_selection.get();
    record.construction = m_construction;
    record.dragObject = m_dragObject;
    record.labelObject = m_labelObject;
    record.labelPart = m_labelPart;
    record.toolMode = m_toolMode;
    record.dragOffset = m_dragOffset;
    record.rubberBand = m_rubberBand;
    record.rubberEnd = m_rubberEnd;
    for (int i = 0; i < 3; ++i)
        record.cursors[i] = SavedCursor(m_cursors[i]);
    record.captured = pf::MouseCapture::GetCapture() == this;
}

void CCorvexView::RestoreToolState(const ViewHandOver& record)
{
    m_autoScroll = record.autoScroll;
    m_selection = record.selection;
    m_construction = record.construction;
    m_dragObject = record.dragObject;
    m_labelObject = record.labelObject;
    m_labelPart = record.labelPart;
    m_toolMode = record.toolMode;
    m_dragOffset = record.dragOffset;
    m_rubberBand = record.rubberBand;
    m_rubberEnd = record.rubberEnd;
    const QCursor arrow = pf::LoadStandardCursor(pf::StandardCursor::Arrow);
    for (int i = 0; i < 3; ++i)
        m_cursors[i] = record.cursors[i] ? *record.cursors[i] : arrow;
    if (record.captured)
        TakeCapture();
}

void CCorvexView::HandOverStarting()
{
    // The deactivation the target brings keeps the tool, and the capture goes down without
    // ending the drag the target goes on with (the record says it was held).
    m_switchingChart = true;
    m_handOverHeldCapture = pf::MouseCapture::GetCapture() == this;
    pf::MouseCapture::ReleaseIfOwner(this);
}

void CCorvexView::HandedOverTo(IAppChartView* target)
{
    m_switchingChart = false;
    const bool heldCapture = m_handOverHeldCapture;
    m_handOverHeldCapture = false;
    if (!target || target == this) {
        if (heldCapture && !pf::MouseCapture::GetCapture())
            TakeCapture();
        return;
    }
    // The target holds all of it now: only the pointers go here (the Pointer tool's own
    // ending would finish or delete the construction the target goes on with).
    m_construction = nullptr;
    m_rubberBand = false;
    m_selection = nullptr;
    m_dragObject = nullptr;
    m_labelObject = nullptr;
    m_resizeCircle = nullptr;
    m_toolMode = TOOL_POINTER;
    m_panSector = 0;
    const QCursor arrow = pf::LoadStandardCursor(pf::StandardCursor::Arrow);
    for (QCursor& cursor : m_cursors)
        cursor = arrow;
    setCursor(arrow);
    pf::MouseCapture::ReleaseIfOwner(this);
    SetEdgeScroll(0);
    InvalidateObjectRect(nullptr);
}

// --- creation -----------------------------------------------------------------------------

void CCorvexView::OnInitialUpdate()
{
    ViewHandOver& record = theApp.m_handOver;
    // 1. The chart and the tool state from the record.
    record.sourceView = this;
    const LatLon center = record.center;
    m_chart.reset(record.TakeChart());
    m_effectiveScale = record.effectiveScale;
    RestoreToolState(record);

    // 2. The chart's view, and a screen record in every object.
    if (m_chart)
        m_chart->SetView(this, dynamic_cast<CCorvexDoc*>(GetDocument()));
    if (g_pNavObjects) {
        auto lock = g_pNavObjects->LockModel();
        m_viewIndex = g_pNavObjects->RegisterView(this);
        m_registered = true;
    }

    // 3. The console learns of the new view directly.
    if (g_pMainFrame && g_pMainFrame->Console())
        g_pMainFrame->Console()->OnUpdate(HINT_CHART_VIEW_CHANGED, this);

    // 4. The QuickView window, shown when the record asks for it; a restored window's
    // saved state says (step 5), so that a QuickView the user had hidden is not read,
    // nor its missing file reported, at every start.
    if (theApp.m_pStateArchive)
        m_quickViewShown = record.quickViewShown;
    else
        OpenQuickViewAtStart(record.quickViewShown);

    // 5. The view state from the state file.
    if (theApp.m_pStateArchive) {
        ViewModelScope scope;
        m_restoringState = true;
        struct Done {
            bool& flag;
            ~Done() { flag = false; }
        } done{m_restoringState};
        Serialize(*theApp.m_pStateArchive);
    }

    // 6. Boat, title, label font.
    INavVesselLink* boat = g_pBoat.load();
    m_boatOnChart = boat && m_chart && m_chart->Record() && m_chart->Record()->ContainsPosition(boat->VesselPosition());
    UpdateTitle();
    m_labelFont = NavLabelFont();

    // 7. A construction handed over gets its range/bearing text at once.
    if (m_construction && m_chart && m_construction->MarkCount() > 0) {
        const QPoint cursor = mapFromGlobal(QCursor::pos());
        const LatLon here = m_chart->PointToLatLon({cursor.x(), cursor.y()});
        if (CNavMarkBase* last = m_construction->MarkAt(m_construction->MarkCount() - 1)) {
            ComputeRangeBearing(m_rbRange, m_rbBearing, last->GetPosition(), here);
            m_rbText = Utf8Prefix(FormatRangeBearing(m_rbRange, m_rbBearing), 27);
            m_rbTextLength = int(m_rbText.size());
            m_rbTextSize = m_labelFont.TextExtent(m_rbText);
        }
    }

    // 8. The image, for the widget's own client rectangle whatever a state file said.
    ReadClientGeometry();
    if (m_chart)
        RunLockedStep([this] { return m_chart->CreateImage(m_client); });

    // 9. The handed-over centre; without one (and without a stored view), a start that
    // shows some of the chart.
    if (center.latitude != 999.999 && center.longitude != 999.999)
        CenterOnLatLon(center);
    else if (!theApp.m_pStateArchive)
        StartInsideBorder();

    // 10. A held capture keeps edge scrolling from where the cursor is. A window not shown
    // yet has no place on the screen to measure the cursor from: its first mouse move (the
    // capture brings them, inside or outside it) starts the scrolling instead.
    const bool placed = isVisible();
    if (record.captured && placed) {
        const QPoint p = mapFromGlobal(QCursor::pos());
        int flags = 0;
        if (p.x() < m_client.left)
            flags = EDGE_WEST;
        else if (p.x() > m_client.right)
            flags = EDGE_EAST;
        if (p.y() < m_client.top)
            flags += EDGE_NORTH;
        else if (p.y() > m_client.bottom)
            flags += EDGE_SOUTH;
        SetEdgeScroll(flags);
    }

    // 11.
    CheckAutoScroll(boat);
    EdgeScrollStep();

    // 12. A dragged object follows to this chart (once shown: else at its first move).
    if (m_dragObject && m_chart && placed) {
        const QPoint p = mapFromGlobal(QCursor::pos());
        m_dragObject->SetPosition(m_chart->PointToLatLon({p.x(), p.y()}));
    }

    m_focusAtOpen = true;

    // 13.
    if (g_pNavObjects && m_registered)
        g_pNavObjects->UpdateAllForView(m_viewIndex);
    KeepZoomMenuCurrent();
    FollowCursorInPanes();
    AssertInvariants();
}

void CCorvexView::StartInsideBorder()
{
    // A window with no client area yet shows nothing to judge by.
    if (!m_chart || m_client.IsRectEmpty())
        return;
    const std::vector<pf::Point> border = m_chart->BorderPixels();
    const pf::Point origin = m_chart->OriginPixel();
    const std::int64_t z = ChartZoom();
    const std::int64_t w = m_client.Width();
    const std::int64_t h = m_client.Height();
    auto clamp = [](std::int64_t v) {
        return std::int32_t(std::clamp<std::int64_t>(v, INT32_MIN, INT32_MAX));
    };
    const pf::Rect shown{origin.x, origin.y, clamp(origin.x + w * z), clamp(origin.y + h * z)};
    if (BoxMeetsBorder(shown, border))
        return;
    // Centring puts the view's centre on a position: the one half a view from the point.
    const pf::Point corner = TopLeftMostPoint(border);
    const std::int64_t vx = pf::FloorDiv(std::int64_t(corner.x) - origin.x, z) + w / 2;
    const std::int64_t vy = pf::FloorDiv(std::int64_t(corner.y) - origin.y, z) + h / 2;
    CenterOnLatLon(m_chart->PixelToLatLon(clamp(vx), clamp(vy)));
}

bool CCorvexView::OnCmdMsg(std::uint32_t id, pf::CommandCall& call)
{
    return RouteHintCommands(id, call) || RouteStateCommands(id, call) ||
           RouteInputCommands(id, call) || RouteToolCommands(id, call) ||
           RouteZoomCommands(id, call) || RouteViewCommands(id, call) ||
           RoutePrintCommands(id, call) || pf::View::OnCmdMsg(id, call);
}

// --- title --------------------------------------------------------------------------------

void CCorvexView::UpdateTitle()
{
    if (!m_chart || !m_chart->Record() || !GetDocument())
        return;
    const std::string& name = m_chart->Record()->m_name;
    const std::size_t dash = name.find('-');
    std::string number;
    std::string rest;
    if (dash == std::string::npos) {
        number = Utf8Prefix(name, 7);
    } else {
        number = Utf8Prefix(name, dash == 0 ? 0 : dash - 1);
        rest = name.substr(dash + 1);
    }
    const std::uint32_t scale = m_chart->Scale();
    const std::uint32_t effective = scale * std::uint32_t(m_chart->Zoom() < 1 ? 1 : m_chart->Zoom());
    char buffer[300];
    std::snprintf(buffer, sizeof buffer, "%s - 1:%u (1:%u) %s", Utf8Prefix(number, 8).c_str(), effective, scale,
                  Utf8Prefix(rest, 200).c_str());
    GetDocument()->SetTitle(buffer);
}

// --- colours ------------------------------------------------------------------------------

void CCorvexView::ApplyNightColors(bool night)
{
    if (!m_chart)
        return;
    m_chart->UseNightPalette(night);
    m_chart->RebuildImage(m_client);
    InvalidateObjectRect(nullptr);
    UpdateWindowNow();
    if (m_quickView)
        m_quickView->OnNightColorsChanged();
}

// --- the frame ----------------------------------------------------------------------------

bool CCorvexView::IsFrameMinimized() const
{
    return GetParentFrame() && GetParentFrame()->isMinimized();
}

void CCorvexView::RestoreFrame()
{
    if (pf::ChildFrame* frame = GetParentFrame()) {
        pf::WindowPlacement placement = frame->GetPlacement();
        placement.showCmd = pf::kShowRestore;
        frame->SetPlacement(placement);
        if (frame->isMinimized())
            frame->showNormal();
    }
}

void CCorvexView::BringFrameToTop()
{
    if (pf::ChildFrame* frame = GetParentFrame())
        frame->ActivateFrame();
}

void CCorvexView::FocusView()
{
    setFocus(Qt::OtherFocusReason);
}

// --- destruction --------------------------------------------------------------------------

void CCorvexView::EndToolAsEscape()
{
    // What another window deleted meanwhile is only let go.
    LetGoOfDeletedObjects();
    OnToolPointer();
}

void CCorvexView::OnDocumentClosing()
{
    // A closing window hears no deactivation, and its list no longer holds it, so nothing
    // else would end a construction here: the saves would keep a route of one mark.
    EndToolAsEscape();
    SetEdgeScroll(0);
    KillTimer(EDGE_SCROLL_TIMER_ID);
    if (g_pMainFrame) {
        if (IConsoleManager* console = g_pMainFrame->Console())
            console->SetCursorPosition(LatLon{999.999, 999.999});
        if (IPropertySheetFrame* sheet = g_pMainFrame->PropertySheetFrame()) {
            sheet->ShowProperties(nullptr, nullptr, false);
            sheet->FocusFirstPage();
        }
    }
    if (g_pActiveView == this)
        g_pActiveView = nullptr;
    Unregister();
}

// --- hooks --------------------------------------------------------------------------------

namespace {

std::vector<CCorvexView*> OpenChartViews()
{
    std::vector<CCorvexView*> views;
    for (pf::Document* document : theApp.m_openDocuments.Documents())
        for (pf::View* view : document->Views())
            if (auto* chartView = dynamic_cast<CCorvexView*>(view))
                views.push_back(chartView);
    return views;
}

std::string FileNameOf(const std::string& path)
{
    const std::size_t slash = path.find_last_of("/\\");
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

} // namespace

void InstallChartViewHooks()
{
    ChartManagerHooks charts = SetChartManagerHooks({});
    charts.shownRecords = [] {
        std::vector<const CInstalledChart*> records;
        for (CCorvexView* view : OpenChartViews())
            if (view->Chart() && view->Chart()->Record())
                records.push_back(view->Chart()->Record());
        return records;
    };
    SetChartManagerHooks(std::move(charts));

    CNOAAMercatorRasterChartBase::SetOpenChartQuery([](const std::string& fileName) {
        for (CCorvexView* view : OpenChartViews()) {
            CChartBase* chart = view->Chart();
            auto* record = chart ? dynamic_cast<CInstalledChartNOAARaster*>(chart->Record()) : nullptr;
            if (record && FileNameOf(record->m_chartPath) == fileName)
                return true;
        }
        return false;
    });

    ErrorReportHooks errors = CurrentErrorReportHooks();
    errors.stopEdgeScroll = [](CCorvexDoc& document) {
        if (auto* view = dynamic_cast<CCorvexView*>(document.FirstView()))
            view->SetEdgeScroll(0);
    };
    SetErrorReportHooks(std::move(errors));
}
