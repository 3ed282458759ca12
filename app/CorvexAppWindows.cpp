// Opening and finding chart windows, showing a position in one, and the PlanBook window.
#include "app/CorvexApp.h"

#include "app/MainFrame.h"
#include "charts/core/ChartBase.h"
#include "charts/manager/ChartManager.h"
#include "charts/manager/InstalledChart.h"
#include "charts/manager/InstalledChartEmpty.h"
#include "model/core/AppSettings.h"
#include "model/objects/NavMarkBase.h"
#include "platform/widgets/ChildFrame.h"
#include "platform/widgets/Document.h"
#include "platform/widgets/View.h"

#include <memory>
#include <string>

namespace {

// The chart view of a document's first view, or null (the PlanBook, a closing window).
IAppChartView* ChartViewOf(pf::Document* document)
{
    return document ? dynamic_cast<IAppChartView*>(document->FirstView()) : nullptr;
}

CInstalledChart* RecordOf(const IAppChartView* view)
{
    const CChartBase* chart = view ? view->Chart() : nullptr;
    return chart ? chart->Record() : nullptr;
}

bool IsGridRecord(const CInstalledChart* record)
{
    return record && record->IsKindOf<CInstalledChartEmpty>();
}

bool Contains(const IAppChartView* view, const LatLon& position)
{
    const CInstalledChart* record = RecordOf(view);
    return record && record->ContainsPosition(position);
}

void BringToTopAndCenter(IAppChartView& view, const LatLon& position)
{
    view.BringFrameToTop();
    view.CenterOnLatLon(position);
}

// Puts a setting's first letter back when the scope ends, whatever ends it.
class SettingLetterRestore {
public:
    explicit SettingLetterRestore(AppSetting id) : m_id(id)
    {
        if (g_pSettings)
            m_letter = g_pSettings->Value(id).substr(0, 1);
    }
    ~SettingLetterRestore()
    {
        if (g_pSettings)
            g_pSettings->SetValue(m_id, m_letter);
    }
    SettingLetterRestore(const SettingLetterRestore&) = delete;
    SettingLetterRestore& operator=(const SettingLetterRestore&) = delete;

private:
    AppSetting m_id;
    std::string m_letter;
};

} // namespace

IAppChartView* CCorvexApp::OpenChartView(CInstalledChart* record, std::int32_t frameMode, const ViewHandOver* source,
                                         bool showQuickView)
{
    if (source) {
        if (source != &m_handOver)
            m_handOver = *source;
    } else {
        ResetViewHandOver();
    }
    m_handOver.quickViewShown = showQuickView ? 1 : 0;
    if (!g_pChartManager || !record)
        return nullptr;
    std::unique_ptr<CChartBase> chart = g_pChartManager->CreateChartObject(record, frameMode);
    if (!chart)
        return nullptr;
    m_handOver.effectiveScale = chart->Scale();
    m_handOver.chart = chart.get();

    // The chart is ours until a new view takes it out of the record; one that no view took
    // (no document, or a view that failed first) is deleted here, and the record never
    // keeps a chart for a later view to adopt.
    struct Adoption {
        ViewHandOver& record;
        std::unique_ptr<CChartBase>& chart;
        ~Adoption()
        {
            if (record.chart == chart.get())
                record.chart = nullptr;
            else
                (void)chart.release();  // adopted: the view owns it
        }
    } adoption{m_handOver, chart};

    if (!m_pChartTemplate || !g_pMainFrame)
        return nullptr;
    pf::Document* document = m_pChartTemplate->OpenDocument(*g_pMainFrame);
    return ChartViewOf(document);
}

IAppChartView* CCorvexApp::FindOrOpenChartView(IAppChartView* reference, const LatLon& position, bool refuseGrid)
{
    if (!reference) {
        ResetViewHandOver();
        m_handOver.center = position;
        return FindOrOpenChartViewFor(nullptr, position, refuseGrid);
    }
    reference->SaveToolState(m_handOver);
    m_handOver.center = position;
    reference->HandOverStarting();
    IAppChartView* target = FindOrOpenChartViewFor(reference, position, refuseGrid);
    reference->HandedOverTo(target);
    return target;
}

IAppChartView* CCorvexApp::FindOrOpenChartViewFor(IAppChartView* reference, const LatLon& position,
                                                  bool refuseGrid)
{
    // The window whose chart is nearest in native scale to the reference's; among equal
    // distances the one opened first. Without a reference, the first window that contains
    // the position and is not the plotting grid.
    const CChartBase* referenceChart = reference ? reference->Chart() : nullptr;
    const std::uint32_t referenceScale = referenceChart ? referenceChart->Scale() : 0;
    IAppChartView* best = nullptr;
    IAppChartView* gridView = nullptr;
    std::uint32_t bestKey = 0xFFFFFFFFu;
    for (pf::Document* document : m_openDocuments.Documents()) {
        IAppChartView* view = ChartViewOf(document);
        if (!Contains(view, position))
            continue;
        const bool grid = IsGridRecord(RecordOf(view));
        if (grid && !gridView)
            gridView = view;
        if (!reference) {
            if (!grid) {
                best = view;
                break;
            }
            continue;
        }
        const std::uint32_t scale = view->Chart()->Scale();
        const std::uint32_t key = referenceScale > scale ? referenceScale - scale : scale - referenceScale;
        if (key < bestKey) {
            best = view;
            bestKey = key;
        }
    }

    if (best && !IsGridRecord(RecordOf(best))) {
        ActivateViewAndCenter(*best, position);
        // Nothing was handed over without a reference: the window keeps its own state.
        if (reference)
            best->RestoreToolState(m_handOver);
        return best;
    }

    if (reference) {
        if (!g_pChartManager)
            return nullptr;
        CInstalledChart* record = g_pChartManager->FindNearestScaleChart(referenceChart, position);
        if (!record)
            return nullptr;  // no chart is nearer than the farthest possible: nothing opens
        if (IsGridRecord(record)) {
            if (refuseGrid)
                return nullptr;
            if (gridView) {
                gridView->RestoreToolState(m_handOver);
                ActivateViewAndCenter(*gridView, position);
                return gridView;
            }
        }
        return OpenChartView(record, record->NeedsFrameView() ? CHART_MODE_FRAME : CHART_MODE_GRID, &m_handOver,
                             true);
    }

    if (!g_pChartManager)
        return nullptr;
    // The Open Chart dialog lists every chart at the boat; the user's list choice comes
    // back afterwards, also after a cancel.
    SettingLetterRestore restore(AppSetting::OpenChartListAllCharts);
    if (g_pSettings)
        g_pSettings->SetValue(AppSetting::OpenChartListAllCharts, "F");
    return g_pChartManager->OpenChartDialog(AppBoatPosition());
}

void CCorvexApp::ShowObjectInView(CNavMarkBase* mark)
{
    if (!mark)
        return;
    const LatLon position = mark->GetPosition();
    if (!m_openDocuments.empty() && g_pActiveView && g_pActiveView->IsAlive()) {
        if (auto* active = dynamic_cast<IAppChartView*>(g_pActiveView)) {
            if (const CChartBase* chart = active->Chart()) {
                if (chart->FrameMode() == CHART_MODE_GRID || Contains(active, position)) {
                    active->CenterOnLatLon(position);
                    return;
                }
            }
        }
    }

    IAppChartView* gridView = nullptr;
    for (pf::Document* document : m_openDocuments.Documents()) {
        IAppChartView* view = ChartViewOf(document);
        if (!view)
            continue;
        if (IsGridRecord(RecordOf(view))) {
            gridView = view;
            continue;
        }
        if (Contains(view, position)) {
            BringToTopAndCenter(*view, position);
            return;
        }
    }
    if (gridView) {
        BringToTopAndCenter(*gridView, position);
        return;
    }
    if (g_pChartManager)
        g_pChartManager->OpenChartDialog(position);
}

void CCorvexApp::OnWindowPlanBook()
{
    for (pf::Document* document : m_openDocuments.Documents()) {
        if (!m_pPlanBookTemplate || document->GetTemplate() != m_pPlanBookTemplate.get())
            continue;
        pf::View* view = document->FirstView();
        if (pf::ChildFrame* frame = view ? view->GetParentFrame() : nullptr)
            frame->ActivateFrame();
        if (view)
            view->setFocus();
        return;
    }
    if (m_pPlanBookTemplate && g_pMainFrame)
        m_pPlanBookTemplate->OpenDocument(*g_pMainFrame);
}
