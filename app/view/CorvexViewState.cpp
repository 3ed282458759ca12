// The chart view: the view's part of the state file and the QuickView window it hosts.
#include "app/view/CorvexView.h"

#include "app/StateFile.h"

#include "charts/core/EmptyMercatorChart.h"
#include "charts/manager/InstalledChart.h"
#include "charts/manager/InstalledChartMaptech.h"
#include "charts/manager/InstalledChartNOAARaster.h"
#include "charts/manager/ThumbNail.h"
#include "charts/ui/CreatingQuickViewDlg.h"
#include "model/core/ErrorReport.h"
#include "platform/core/Archive.h"
#include "platform/core/ArchiveError.h"
#include "platform/widgets/CommandTarget.h"
#include "platform/widgets/Cursors.h"

#include <new>

namespace {

// The chart file the record's QuickView is made from: the BSB file of a NOAA chart, the
// header of a Maptech one; empty for anything else.
std::string QuickViewSourcePath(const CInstalledChart& record)
{
    if (const auto* noaa = dynamic_cast<const CInstalledChartNOAARaster*>(&record))
        return noaa->m_chartPath;
    if (const auto* maptech = dynamic_cast<const CInstalledChartMaptech*>(&record))
        return maptech->m_headerPath;
    return {};
}

// Both separators count, so "charts/a\b.kap" gives "b.kap". A path without one comes back whole,
// and a path that ends in one gives an empty name.
std::string LastPathComponent(const std::string& path)
{
    const std::size_t slash = path.find_last_of("/\\");
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

} // namespace

// The map is static: it is built on the first call and shared by the views, while Route gets the
// view to act on with each call.
bool CCorvexView::RouteStateCommands(std::uint32_t id, pf::CommandCall& call)
{
    static const pf::CommandMap<CCorvexView> map{
        pf::Command(32964, &CCorvexView::ShowQuickView),
        pf::UpdateUI(32964, &CCorvexView::OnUpdateShowQuickView),
    };
    return map.Route(*this, id, call);
}

// --- the QuickView window -----------------------------------------------------------------

namespace {

// A new window, or the fatal report when none can be had.
CThumbNailWindow* NewQuickViewWindow(int& shown)
{
    // A plain new throws when memory runs out, so the failure is turned into null here. `shown` is
    // the caller's m_quickViewShown; clearing it keeps the state file from recording a window that
    // could not be made.
    try {
        return new CThumbNailWindow;
    } catch (const std::bad_alloc&) {
        shown = 0;
        ReportError(SYSERR_NOT_ENOUGH_MEMORY, ERROR_KIND_FATAL, "Out of resources.");
        return nullptr;
    }
}

} // namespace

// Loads the record's existing QuickView file into the current window or, without one, a new
// window. On success the window is left hidden and the caller decides whether to show it. False
// means that there is no chart, record or file path, or that loading or creating failed.
bool CCorvexView::OpenQuickViewWindow()
{
    if (!m_chart || !m_chart->Record() || m_chart->Record()->m_quickViewPath.empty())
        return false;
    CThumbNailWindow* window = m_quickView ? m_quickView.data() : NewQuickViewWindow(m_quickViewShown);
    if (!window)
        return false;
    if (!window->LoadQuickView(m_chart->Record()->m_quickViewPath, true) ||
        !window->Create(this, this, CThumbNailWindow::kChildId)) {
        // This also destroys a window that was open before the call, since a reload goes through
        // the same path. The member is cleared so that the null tests elsewhere see that there is
        // no window.
        delete window;
        m_quickView = nullptr;
        return false;
    }
    m_quickView = window;
    // Hidden until the caller shows it, also when the view itself is shown later.
    window->hide();
    window->OnNightColorsChanged();
    window->SyncViewRectOrigin();
    window->SetViewRectSize(m_client);
    return true;
}

// Makes the QuickView file from the chart's own file, then opens it. OpenQuickViewWindow rejects
// an empty m_quickViewPath, so the record must hold the new path by the time CreateQuickView
// returns.
bool CCorvexView::CreateQuickViewNow()
{
    if (!m_chart || !m_chart->Record())
        return false;
    pf::WaitCursor wait;
    CInstalledChart& record = *m_chart->Record();
    const std::string source = QuickViewSourcePath(record);
    if (source.empty())
        return false;
    {
        // The block destroys the maker before the window loads the finished file.
        CThumbNail maker;
        if (!maker.CreateQuickView(CThumbNail::QuickViewFileName(LastPathComponent(source)), record))
            return false;
    }
    return OpenQuickViewWindow();
}

// Toggles the window. Without one it first tries the file the record already names and makes a new
// file only if that fails. A newly opened window is hidden, so the toggle below shows it.
void CCorvexView::ShowQuickView()
{
    if (!m_quickView && !OpenQuickViewWindow()) {
        bool made;
        {
            // The notice and the wait cursor last just as long as the making; both are gone before
            // the window is shown.
            CCreatingQuickViewDlg creating(this);
            pf::WaitCursor wait;
            made = CreateQuickViewNow();
        }
        if (!made) {
            m_quickViewShown = 0;
            return;
        }
    }
    // isHidden tells whether the window itself was hidden. isVisible would also be false while a
    // parent is hidden, and the toggle would then go the wrong way.
    if (!m_quickView->isHidden()) {
        m_quickView->hide();
        m_quickViewShown = 0;
    } else {
        m_quickView->show();
        m_quickView->raise();
        m_quickViewShown = 1;
    }
}

void CCorvexView::OnUpdateShowQuickView(pf::CommandUI& ui)
{
    // A missing chart also gives grid == false, which is why Enable tests m_chart as well.
    const bool grid = dynamic_cast<CEmptyMercatorChart*>(m_chart.get()) != nullptr;
    ui.Enable(m_chart && !grid);
    ui.SetCheck(m_quickView && !m_quickView->isHidden());
}

// Reopens the window for a restored state. Unlike ShowQuickView it does not make a missing file; a
// failure just clears the shown flag.
void CCorvexView::OpenQuickViewAtStart(int shown)
{
    m_quickViewShown = shown;
    if (!m_chart || dynamic_cast<CEmptyMercatorChart*>(m_chart.get()) || !m_quickViewShown)
        return;
    // OpenQuickViewWindow passes m_client to the window, so the client geometry has to be read
    // first.
    ReadClientGeometry();
    if (OpenQuickViewWindow())
        m_quickView->show();
    else
        m_quickViewShown = 0;
}

void CCorvexView::SyncQuickViewOrigin()
{
    if (m_quickView)
        m_quickView->SyncViewRectOrigin();
}

void CCorvexView::FitQuickViewToClient()
{
    if (!m_quickView)
        return;
    m_quickView->ApplyAnchor();
    m_quickView->SetViewRectSize(m_client);
}

// --- the state file -------------------------------------------------------------------------

void CCorvexView::Serialize(pf::Archive& ar)
{
    // A chart view always has its chart by now; without one the record could not be read.
    if (!m_chart)
        throw pf::ArchiveError(pf::ArchiveError::Cause::Generic, ar.Offset(), "chart view without a chart");
    // The chart's data comes first in both directions. The view's values follow it, so moving this
    // call would break the reading of existing files.
    m_chart->Serialize(ar);
    if (ar.IsStoring()) {
        SavedViewValues v;
        v.effectiveScale = std::int32_t(m_effectiveScale);
        v.boatPropertiesShown = m_boatPropertiesShown ? 1 : 0;
        v.boatOnChart = m_boatOnChart ? 1 : 0;
        v.requestedZoom = m_requestedZoom;
        v.panSector = m_panSector;
        v.active = m_active ? 1 : 0;
        v.center = m_center;
        v.client = m_client;
        v.quickViewShown = m_quickViewShown;
        // Without a window the rectangle and anchor keep the defaults of SavedViewValues.
        if (m_quickView) {
            v.quickView = m_quickView->WindowRect();
            v.quickViewAnchor = m_quickView->Anchor();
        }
        WriteSavedViewValues(ar, v);
        return;
    }
    const SavedViewValues v = ReadSavedViewValues(ar);
    m_effectiveScale = std::uint32_t(v.effectiveScale);
    m_boatPropertiesShown = v.boatPropertiesShown != 0;
    m_boatOnChart = v.boatOnChart != 0;
    m_requestedZoom = v.requestedZoom;
    m_panSector = v.panSector;
    m_active = v.active != 0;
    m_center = v.center;
    // Kept as read; the image is sized from the widget itself.
    m_client = v.client;
    // Taken also without a window: the next save writes it back as it was.
    m_quickViewShown = v.quickViewShown;
    // A window is created only while a state is being restored. If that fails,
    // OpenQuickViewAtStart has set m_quickViewShown to 0 and the rest is skipped.
    if (m_restoringState && !m_quickView && m_quickViewShown)
        OpenQuickViewAtStart(m_quickViewShown);
    if (!m_quickView)
        return;
    m_quickView->setVisible(m_quickViewShown != 0);
    // An empty rectangle carries no position, so the window stays where it is.
    if (!v.quickView.IsRectEmpty())
        m_quickView->MoveWindowTo(v.quickView);
    // The anchor is applied last, once the saved position, the anchor itself and the view size
    // have all been set.
    m_quickView->SetAnchor(v.quickViewAnchor);
    m_quickView->SyncViewRectOrigin();
    m_quickView->SetViewRectSize(m_client);
    m_quickView->ApplyAnchor();
}

void CCorvexView::SyncQuickViewToView()
{
    if (!m_quickView)
        return;
    m_quickView->SetViewRectSize(m_client);
    m_quickView->SyncViewRectOrigin();
}
