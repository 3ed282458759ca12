/*
 * Defines the one application object, sets up the chart and PlanBook templates, and gives the
 * hand-over record its neutral values. The setters only store factories; the templates' callbacks
 * look them up each time they run. Both templates work on m_openDocuments, so that list has to
 * outlive them.
 */
#include "app/CorvexApp.h"

#include "app/CorvexDoc.h"
#include "app/MainFrame.h"
#include "model/navdb/NavDatabase.h"
#include "model/vessel/NavVesselLink.h"
#include "platform/widgets/ChildFrame.h"
#include "platform/widgets/View.h"

CCorvexApp theApp;
pf::View* g_pActiveView = nullptr;

ViewHandOver::ViewHandOver()
{
    ResetViewHandOver(*this);
}

// Serves both the record's constructor and the application's m_handOver, so a field added to the
// record needs its neutral value here.
void ResetViewHandOver(ViewHandOver& record)
{
    // The source view stays as it is.
    record.chart = nullptr;
    record.effectiveScale = kHandOverNoScale;
    record.center = LatLon{LATLON_UNDEFINED, LATLON_UNDEFINED};
    record.autoScroll = 0;
    record.selection = nullptr;
    record.construction = nullptr;
    record.dragObject = nullptr;
    record.labelObject = nullptr;
    record.labelPart = 0;
    record.toolMode = kHandOverPointerTool;
    record.dragOffset = {0, 0};
    record.rubberBand = false;
    record.rubberEnd = {0, 0};
    for (std::optional<QCursor>& cursor : record.cursors)
        cursor.reset();
    record.captured = false;
    record.quickViewShown = 1;
}

LatLon AppBoatPosition()
{
    // Loaded once, so the null test and the call use the same pointer.
    INavVesselLink* boat = g_pBoat.load();
    return boat ? boat->VesselPosition() : LatLon{};
}

CCorvexApp::CCorvexApp()
{
    ResetViewHandOver();
}

// The resets are explicit because m_openDocuments is declared after the templates: left to the
// implicit member destruction, the list would go first.
CCorvexApp::~CCorvexApp()
{
    // The templates own the documents, which leave the list as they go.
    m_pPlanBookTemplate.reset();
    m_pChartTemplate.reset();
}

void CCorvexApp::RegisterTemplates()
{
    // The view callback captures `this`, not the factory, so a factory set after registration
    // still counts. Without one it yields a null view, while the PlanBook below falls back to a
    // plain view.
    m_pChartTemplate = std::make_unique<pf::DocTemplate>(
        IDR_CHARTWINDOW, m_openDocuments, [] { return std::make_unique<CCorvexDoc>(); },
        [] { return new pf::ChildFrame(pf::ChildFrame::Sizing::Resizable); },
        [this]() -> pf::View* { return m_chartViewFactory ? m_chartViewFactory() : nullptr; });
    m_pPlanBookTemplate = std::make_unique<pf::DocTemplate>(
        IDR_PLANBOOK, m_openDocuments, [] { return std::make_unique<CCorvexDoc>(); },
        [this]() -> pf::ChildFrame* {
            return m_planBookFrameFactory ? m_planBookFrameFactory()
                                          : new pf::ChildFrame(pf::ChildFrame::Sizing::Fixed);
        },
        [this]() -> pf::View* { return m_planBookViewFactory ? m_planBookViewFactory() : new pf::View; });
}

void CCorvexApp::SetChartViewFactory(ViewFactory factory)
{
    m_chartViewFactory = std::move(factory);
}

void CCorvexApp::SetPlanBookFactories(FrameFactory frame, ViewFactory view)
{
    m_planBookFrameFactory = std::move(frame);
    m_planBookViewFactory = std::move(view);
}

// The `::` is needed: inside the class the plain name finds this member, which takes no argument.
void CCorvexApp::ResetViewHandOver()
{
    ::ResetViewHandOver(m_handOver);
}

// The state file: CorvexAppState.cpp.
