// The chart view: zoom levels and chart switching. The zoom menus (the main window's
// Tools > Zoom, the chart menu's Zoom submenu, the Zoom tool's popup), the + and - keys'
// zoom, the charts at a point (Other Charts, One Chart Up and Down) and the switch to the
// next chart when a drag or a construction crosses this chart's edge.
#include "app/view/CorvexView.h"

#include "app/CorvexApp.h"
#include "app/MainFrame.h"
#include "app/ShellLinks.h"
#include "charts/manager/ChartManager.h"
#include "charts/manager/InstalledChart.h"
#include "charts/manager/InstalledChartEmpty.h"
#include "model/core/AppSettings.h"
#include "model/core/ErrorReport.h"
#include "model/core/UpdateHints.h"
#include "model/objects/NavMarkBase.h"
#include "model/objects/NavObjectManager.h"
#include "model/vessel/NavVesselLink.h"
#include "platform/widgets/Beep.h"
#include "platform/widgets/CommandTarget.h"
#include "platform/widgets/ContextMenu.h"
#include "platform/widgets/Cursors.h"
#include "platform/widgets/Menus.h"

#include <algorithm>
#include <cstdio>
#include <limits>

#include <QAction>
#include <QCursor>
#include <QMenu>
#include <QVariant>

namespace {

constexpr std::uint32_t ID_ZOOM_FIRST = 1460;
constexpr std::uint32_t ID_ZOOM_LAST = 1475;
constexpr std::uint32_t ID_OTHER_CHART_FIRST = 1560;
constexpr std::uint32_t ID_OTHER_CHART_LAST = 1815;
constexpr std::uint32_t ID_MORE_CHARTS = 1816;
constexpr std::uint32_t ID_TOOLS_ZOOM = 32794;
constexpr std::uint32_t ID_WINDOW_CHART_UP = 32919;
constexpr std::uint32_t ID_WINDOW_CHART_DOWN = 32920;
constexpr std::uint32_t ID_OTHER_CHARTS = 32957;

constexpr const char* kZoomLevelNames[kZoomLevelCount] = {
    "Full Size", "1/2",   "1/4",    "1/8",    "1/16",   "1/32",    "1/64",    "1/128",
    "1/256",     "1/512", "1/1024", "1/2048", "1/4096", "1/8192", "1/16384", "1/32768",
};

// The key limits: zoom out goes on while the zoom is below these.
constexpr int kKeyZoomOutLimit = 128;
constexpr int kKeyZoomOutLimitGrid = 32768;

bool IsGrid(const CInstalledChart* record)
{
    return record && record->IsKindOf<CInstalledChartEmpty>();
}

bool InRecordList(const CInstalledChart* record)
{
    return record && g_pChartManager && g_pChartManager->m_records.Contains(record);
}

} // namespace

// --- the zoom levels ----------------------------------------------------------------------

std::vector<ZoomMenuItem> CCorvexView::ZoomLevels(std::uint32_t nativeScale, bool grid, std::uint32_t effectiveScale)
{
    std::vector<ZoomMenuItem> items;
    for (int k = 0; k < kZoomLevelCount; ++k) {
        if (k > 7 && !grid)
            break;
        // In 32 bits, as the menus have always computed it: a scale whose product wraps
        // is listed only when the wrapped value is below the limit.
        const std::uint32_t scale = nativeScale * (std::uint32_t(1) << k);
        if (scale >= 0x40000000u)
            break;
        char text[64];
        std::snprintf(text, sizeof text, "%s\t1:%u", kZoomLevelNames[k], scale);
        items.push_back({ID_ZOOM_FIRST + std::uint32_t(k), text, scale, scale == effectiveScale});
    }
    return items;
}

std::vector<ZoomMenuItem> CCorvexView::ZoomLevelsOfChart() const
{
    if (!m_chart)
        return {};
    return ZoomLevels(m_chart->Scale(), IsGrid(m_chart->Record()), m_effectiveScale);
}

void CCorvexView::RebuildZoomMenu()
{
    QMenu* menu = g_pMainFrame ? g_pMainFrame->Submenu(129, "zoom") : nullptr;
    if (!menu)
        return;
    menu->clear();
    // The main menu's items are the router's actions, so that their check marks follow the
    // update pass (OnUpdateZoomLevel) and their commands go to the active view.
    for (const ZoomMenuItem& item : ZoomLevelsOfChart()) {
        QAction* action = g_pMainFrame->Router().Action(item.id);
        action->setText(QString::fromStdString(item.text));
        action->setCheckable(true);
        action->setChecked(item.checked);
        menu->addAction(action);
    }
    g_pMainFrame->Router().UpdateActions(menu->actions());
}

void CCorvexView::KeepZoomMenuCurrent()
{
    QMenu* menu = g_pMainFrame ? g_pMainFrame->Submenu(129, "zoom") : nullptr;
    if (!menu || menu->property("helmoraZoomFollowsView").toBool())
        return;
    menu->setProperty("helmoraZoomFollowsView", true);
    // Besides each activation and zoom: whatever changed the active chart's zoom since
    // (a state file, a copied window), the submenu shows its levels when it opens.
    QObject::connect(menu, &QMenu::aboutToShow, menu, [] {
        if (auto* view = g_pMainFrame ? dynamic_cast<CCorvexView*>(g_pMainFrame->ActiveView()) : nullptr)
            view->RebuildZoomMenu();
    });
}

void CCorvexView::RebuildZoomMenu(QMenu* menu)
{
    if (!menu)
        return;
    menu->clear();
    for (const ZoomMenuItem& item : ZoomLevelsOfChart())
        pf::ContextMenu::AddCommand(menu, item.id, item.text, item.checked);
}

void CCorvexView::OnUpdateZoomLevel(pf::CommandUI& ui)
{
    const int k = int(ui.Id() - ID_ZOOM_FIRST);
    const bool listed = m_chart && k < int(ZoomLevelsOfChart().size());
    ui.Enable(listed);
    ui.SetCheck(listed && m_chart->Scale() * (std::uint32_t(1) << k) == m_effectiveScale);
}

void CCorvexView::OnZoomTool()
{
    OnToolPointer();
    QMenu popup;
    RebuildZoomMenu(&popup);
    // The level chosen zooms about the view's centre; the command runs inside the popup's
    // run, so the point is set first.
    m_lastRightClick = m_center;
    RunPopupAtCursor(popup);
}

void CCorvexView::RunPopupAtCursor(QMenu& popup)
{
    PointMenuScope scope(*this);
    QAction* chosen = popup.exec(QCursor::pos());
    const std::uint32_t id = chosen && chosen->isEnabled() ? pf::MenuCommandId(chosen) : 0;
    if (id != 0 && g_pMainFrame)
        g_pMainFrame->Router().ExecuteAlong(id, g_pMainFrame->RouteFrom(this));
}

void CCorvexView::OnZoomLevel(std::uint32_t id)
{
    if (!m_chart || id < ID_ZOOM_FIRST || id > ID_ZOOM_LAST)
        return;
    const int zoom = 1 << (id - ID_ZOOM_FIRST);
    // From the main menu bar the level zooms about the centre; only the chart menu and the
    // Zoom tool's popup, which set the point, zoom about it.
    const pf::Point about = m_menuAtPoint ? m_lastRightClick : m_center;
    ZoomAbout(zoom, m_chart->PointToLatLon(about));
}

bool CCorvexView::ApplyZoom(int zoom, const pf::Point& centre)
{
    if (!m_chart)
        return false;
    return ZoomAbout(zoom, m_chart->PointToLatLon(centre));
}

bool CCorvexView::ZoomAbout(int zoom, const LatLon& position)
{
    if (!m_chart || zoom < 1)
        return false;
    const std::uint64_t effective = std::uint64_t(m_chart->Scale()) * std::uint64_t(zoom);
    if (effective > std::numeric_limits<std::uint32_t>::max()) {
        pf::MessageBeep(pf::BeepKind::Information);
        return false;
    }
    const int oldZoom = m_chart->Zoom();
    const std::uint32_t oldScale = m_effectiveScale;
    const LatLon oldCentre = m_chart->PointToLatLon(m_center);
    m_requestedZoom = zoom;

    // The zoom and the new origin in one scope of the model lock (the boat's threads
    // convert positions under it), the objects projected afresh at the new zoom.
    {
        ViewModelScope scope;
        m_effectiveScale = std::uint32_t(effective);
        m_chart->SetScaleZoom(m_effectiveScale, zoom);
        m_chart->CenterOn(position, m_client);
        if (g_pNavObjects && m_registered)
            g_pNavObjects->UpdateAllForView(m_viewIndex);
    }
    UpdateTitle();
    bool rendered;
    {
        pf::WaitCursor wait;
        rendered = m_chart->UpdateImage(m_client, true);
    }
    if (!rendered) {
        // Picture and conversions agree again: the previous zoom at the previous centre.
        {
            ViewModelScope scope;
            m_effectiveScale = oldScale;
            m_chart->SetScaleZoom(oldScale, oldZoom);
            m_chart->CenterOn(oldCentre, m_client);
            if (g_pNavObjects && m_registered)
                g_pNavObjects->UpdateAllForView(m_viewIndex);
        }
        UpdateTitle();
        m_chart->UpdateImage(m_client, true);
        InvalidateObjectRect(nullptr);
        UpdateWindowNow();
        RebuildZoomMenu();
        FollowCursorInPanes();
        return false;
    }
    InvalidateObjectRect(nullptr);
    UpdateWindowNow();

    RebuildZoomMenu();
    if (g_pMainFrame)
        if (IPropertySheetFrame* sheet = g_pMainFrame->PropertySheetFrame())
            sheet->OnUpdateHint(nullptr, HINT_CHART_VIEW_CHANGED, this);
    SyncQuickViewToView();
    RebuildZoomMenu();
    FollowCursorInPanes();
    return true;
}

bool CCorvexView::ZoomIn()
{
    if (!m_chart || m_chart->Zoom() < 2) {
        pf::MessageBeep(pf::BeepKind::Information);
        return false;
    }
    return ApplyZoom(m_chart->Zoom() / 2, m_center);
}

bool CCorvexView::ZoomOut()
{
    const int limit = m_chart && IsGrid(m_chart->Record()) ? kKeyZoomOutLimitGrid : kKeyZoomOutLimit;
    if (!m_chart || m_chart->Zoom() >= limit) {
        pf::MessageBeep(pf::BeepKind::Information);
        return false;
    }
    return ApplyZoom(m_chart->Zoom() < 1 ? 2 : m_chart->Zoom() * 2, m_center);
}

bool CCorvexView::OnZoomKey(int key, bool control)
{
    const bool plus = key == Qt::Key_Plus || key == Qt::Key_Equal;
    const bool minus = key == Qt::Key_Minus;
    if (!plus && !minus)
        return false;
    if (control) {
        if (plus)
            OnChartDown();
        else
            OnChartUp();
    } else if (plus) {
        ZoomIn();
    } else {
        ZoomOut();
    }
    return true;
}

// --- charts at a point --------------------------------------------------------------------

std::vector<CInstalledChart*> CCorvexView::ChartsAtPosition(const LatLon& position)
{
    std::vector<CInstalledChart*> list;
    if (!g_pChartManager)
        return list;
    list.reserve(kMaxChartsAtPosition);
    for (CInstalledChart* record : g_pChartManager->m_records) {
        if (!record->ContainsPosition(position))
            continue;
        // Before the first entry of a strictly greater scale: smallest first, equal scales
        // in list order.
        const auto at = std::find_if(list.begin(), list.end(),
                                     [&](const CInstalledChart* e) { return e->m_scale > record->m_scale; });
        list.insert(at, record);
        if (list.size() == kMaxChartsAtPosition)
            break;
    }
    return list;
}

std::string CCorvexView::OtherChartText(const CInstalledChart& record)
{
    char text[64];
    if (IsGrid(&record)) {
        std::snprintf(text, sizeof text, "<Grid>\t1:%u", record.m_scale);
    } else {
        const std::size_t end = record.m_name.find_first_of(" -");
        const std::string lead = record.m_name.substr(0, std::min<std::size_t>(end, 10));
        std::snprintf(text, sizeof text, "%-10.10s\t1:%u", lead.c_str(), record.m_scale);
    }
    return text;
}

void CCorvexView::BuildOtherChartsMenu(QMenu* menu, const std::vector<CInstalledChart*>& list, const LatLon& position)
{
    // The commands read the list the menu shows: AutoScroll can move the chart under the
    // point while the menu is open.
    m_otherCharts = list;
    m_otherChartsPosition = position;
    if (!menu)
        return;
    menu->clear();
    const CInstalledChart* mine = m_chart ? m_chart->Record() : nullptr;
    for (std::size_t i = 0; i < list.size(); ++i)
        pf::ContextMenu::AddCommand(menu, ID_OTHER_CHART_FIRST + std::uint32_t(i), OtherChartText(*list[i]),
                                    list[i] == mine);
    menu->addSeparator();
    pf::ContextMenu::AddCommand(menu, ID_MORE_CHARTS, "More...");
}

void CCorvexView::FillOtherChartsMenu(QMenu* menu, const pf::Point& point)
{
    if (!m_chart)
        return;
    const LatLon position = m_chart->PointToLatLon(point);
    BuildOtherChartsMenu(menu, ChartsAtPosition(position), position);
}

pf::Point CCorvexView::BoatPointOrCenter() const
{
    INavVesselLink* boat = g_pBoat.load();
    if (boat && m_chart && m_registered) {
        if (const CNavMarkViewData* data = boat->VesselObject().MarkViewData(m_viewIndex)) {
            const pf::Point p = data->m_point;
            if (m_client.left <= p.x && p.x < m_client.right && m_client.top <= p.y && p.y < m_client.bottom)
                return p;
        }
    }
    return m_center;
}

void CCorvexView::OnOtherCharts()
{
    OnToolPointer();
    if (!m_chart)
        return;
    m_lastRightClick = BoatPointOrCenter();
    QMenu popup;
    FillOtherChartsMenu(&popup, m_lastRightClick);
    RunPopupAtCursor(popup);
}

CCorvexView* CCorvexView::OpenViewOfRecord(CInstalledChart* record)
{
    for (pf::Document* document : theApp.m_openDocuments.Documents()) {
        auto* view = dynamic_cast<CCorvexView*>(document->FirstView());
        if (view && view->Chart() && view->Chart()->Record() == record)
            return view;
    }
    IAppChartView* opened = theApp.OpenChartView(record, record->NeedsFrameView() ? CHART_MODE_FRAME : CHART_MODE_GRID,
                                                 nullptr, true);
    return dynamic_cast<CCorvexView*>(opened);
}

void CCorvexView::SwitchToChart(CInstalledChart* record, const LatLon& position)
{
    const int autoScroll = m_autoScroll;
    CCorvexView* target = OpenViewOfRecord(record);
    if (!target)
        return;
    target->m_autoScroll = autoScroll;
    ActivateViewAndCenter(*target, position);
}

void CCorvexView::OnOtherChart(std::uint32_t id)
{
    const std::size_t i = id - ID_OTHER_CHART_FIRST;
    if (id < ID_OTHER_CHART_FIRST || i >= m_otherCharts.size() || !InRecordList(m_otherCharts[i])) {
        pf::MessageBeep(pf::BeepKind::Information);
        return;
    }
    SwitchToChart(m_otherCharts[i], m_otherChartsPosition);
}

void CCorvexView::OnMoreCharts()
{
    if (!g_pChartManager || !m_chart)
        return;
    g_pChartManager->OpenChartDialog(m_chart->PointToLatLon(m_lastRightClick));
}

CInstalledChart* CCorvexView::ChartUpAmong(const std::vector<CInstalledChart*>& list, std::uint32_t scale)
{
    // The plotting grid contains every point: it is never the next chart up or down.
    for (CInstalledChart* record : list)
        if (!IsGrid(record) && record->m_scale > scale)
            return record;
    return nullptr;
}

CInstalledChart* CCorvexView::ChartDownAmong(const std::vector<CInstalledChart*>& list, std::uint32_t scale)
{
    // From the end: among equal scales the last in the list, down to the most detailed.
    for (auto it = list.rbegin(); it != list.rend(); ++it)
        if (!IsGrid(*it) && (*it)->m_scale < scale)
            return *it;
    return nullptr;
}

CInstalledChart* CCorvexView::ChartUpAt(const LatLon& position) const
{
    const CInstalledChart* mine = m_chart ? m_chart->Record() : nullptr;
    return mine ? ChartUpAmong(ChartsAtPosition(position), mine->m_scale) : nullptr;
}

CInstalledChart* CCorvexView::ChartDownAt(const LatLon& position) const
{
    const CInstalledChart* mine = m_chart ? m_chart->Record() : nullptr;
    return mine ? ChartDownAmong(ChartsAtPosition(position), mine->m_scale) : nullptr;
}

void CCorvexView::SwitchUpOrDown(bool up)
{
    if (!m_chart)
        return;
    m_lastRightClick = BoatPointOrCenter();
    const LatLon position = m_chart->PointToLatLon(m_lastRightClick);
    CInstalledChart* record = up ? ChartUpAt(position) : ChartDownAt(position);
    if (!record) {
        pf::MessageBeep(pf::BeepKind::Information);
        return;
    }
    SwitchToChart(record, position);
}

void CCorvexView::OnChartUp()
{
    SwitchUpOrDown(true);
}

void CCorvexView::OnChartDown()
{
    SwitchUpOrDown(false);
}

// --- the switch at the chart's edge -------------------------------------------------------

bool CCorvexView::CheckDragAtChartEdge(const LatLon& position)
{
    const bool was = m_dragOnChart;
    const bool now = m_chart && m_chart->Record() && m_chart->Record()->ContainsPosition(position);
    m_dragOnChart = now;
    if (!was || now || !g_pSettings || !g_pSettings->IsOn(AppSetting::AutoSelectNextChart))
        return false;

    SetEdgeScroll(0);
    // The application hands the state over and this view lets it go (HandedOverTo).
    IAppChartView* found = theApp.FindOrOpenChartView(this, position, m_chart->FrameMode() == CHART_MODE_GRID);
    auto* target = dynamic_cast<CCorvexView*>(found);
    if (!target || target == this)
        return false;
    target->setCursor(target->m_cursors[0]);
    return true;
}

// --- commands -----------------------------------------------------------------------------

bool CCorvexView::RouteZoomCommands(std::uint32_t id, pf::CommandCall& call)
{
    static const pf::CommandMap<CCorvexView> map{
        pf::Command(ID_TOOLS_ZOOM, &CCorvexView::OnZoomTool),
        pf::CommandRange(ID_ZOOM_FIRST, ID_ZOOM_LAST, &CCorvexView::OnZoomLevel),
        pf::UpdateUIRange(ID_ZOOM_FIRST, ID_ZOOM_LAST, &CCorvexView::OnUpdateZoomLevel),
        pf::CommandRange(ID_OTHER_CHART_FIRST, ID_OTHER_CHART_LAST, &CCorvexView::OnOtherChart),
        pf::Command(ID_MORE_CHARTS, &CCorvexView::OnMoreCharts),
        pf::Command(ID_WINDOW_CHART_UP, &CCorvexView::OnChartUp),
        pf::Command(ID_WINDOW_CHART_DOWN, &CCorvexView::OnChartDown),
        pf::Command(ID_OTHER_CHARTS, &CCorvexView::OnOtherCharts),
    };
    return map.Route(*this, id, call);
}
