#include "planbook/PlanBookView.h"

#include "app/CorvexApp.h"
#include "app/MainFrame.h"
#include "model/objects/NavMarkBase.h"
#include "model/vessel/NavVesselLink.h"
#include "model/vessel/ShipsLog.h"
#include "planbook/MDIChildWndPlanBook.h"
#include "planbook/PlanBookLinks.h"
#include "platform/widgets/Document.h"
#include "platform/widgets/Help.h"

#include <QPainter>

namespace {

constexpr const char* kTitle = "PlanBook";

CNavObject* BoatObject()
{
    INavVesselLink* boat = g_pBoat.load();
    return boat ? static_cast<CNavObject*>(&boat->VesselObject()) : nullptr;
}

} // namespace

CPlanBookView::CPlanBookView() = default;

CPlanBookView::~CPlanBookView()
{
    // The automatic save reads the active view's class: it must never find a freed one.
    if (g_pActiveView == this)
        g_pActiveView = nullptr;
    if (auto* frame = dynamic_cast<CMDIChildWndPlanBook*>(GetParentFrame()); frame && frame->m_pView == this)
        frame->m_pView = nullptr;
    m_pSheet.reset();
}

void CPlanBookView::OnInitialUpdate()
{
    m_pSheet = std::make_unique<CPSPlanBook>(kTitle, this, 0);
    m_pSheet->move(0, 0);
    m_pSheet->show();
    if (auto* frame = dynamic_cast<CMDIChildWndPlanBook*>(GetParentFrame())) {
        frame->m_pView = this;
        frame->FitToSheet();
    }
    if (CPlanBookPage* routes = m_pSheet->m_pRoutesPage.get())
        routes->TakeFocus(routes->Window() ? routes->Window() : m_pSheet.get());
    pf::View::OnInitialUpdate();
    OnUpdate(0, nullptr);
    if (pf::Document* document = GetDocument())
        document->SetTitle(kTitle);
}

void CPlanBookView::OnActivateView(bool activate, pf::View*, pf::View*)
{
    if (activate && !m_bBoatPropertiesPending) {
        g_pActiveView = this;
        SetFollowSelection(true);
        if (m_pSheet)
            for (CPlanBookPage* page : m_pSheet->Pages())
                page->GivePendingFocus();
    } else {
        SetFollowSelection(false);
    }
}

void CPlanBookView::OnUpdate(int hint, void* object)
{
    if (!m_pSheet)
        return;
    for (CPlanBookPage* page : m_pSheet->Pages())
        page->OnNavUpdate(hint, object);
}

void CPlanBookView::OnUpdateHint(const IUpdateHintReceiver*, int hint, void* object)
{
    OnUpdate(hint, object);
}

void CPlanBookView::OnDraw(QPainter&) {}

void CPlanBookView::SetFollowSelection(bool follow)
{
    if (!m_pSheet)
        return;
    for (CPlanBookPage* page : m_pSheet->Pages())
        page->m_bFollowSelection = follow;
}

bool CPlanBookView::OnCmdMsg(std::uint32_t id, pf::CommandCall& call)
{
    static const pf::CommandMap<CPlanBookView> map{
        pf::Command(kIdProperties, &CPlanBookView::OnEditProperties),
        pf::Command(ID_EDIT_BOAT_PROPERTIES, &CPlanBookView::OnEditBoatProperties),
        pf::Command(kIdLocate, &CPlanBookView::OnToolsLocate),
        pf::Command(kIdCloseAll, &CPlanBookView::OnFileCloseAll),
        pf::Command(ID_EDIT_NEW_LOG_ENTRY, &CPlanBookView::OnNewLogEntry),
        pf::Command(ID_EDIT_VIEW_SHIPS_LOG, &CPlanBookView::OnViewShipsLog),
        pf::Command(ID_HELP_TOPICS, &CPlanBookView::OnHelpTopics),
    };
    return map.Route(*this, id, call) || pf::View::OnCmdMsg(id, call);
}

void CPlanBookView::OnEditProperties()
{
    SetFollowSelection(true);
}

void CPlanBookView::OnEditBoatProperties()
{
    m_bBoatPropertiesPending = true;
    if (g_pMainFrame && g_pMainFrame->m_pPropSheetFrame)
        g_pMainFrame->m_pPropSheetFrame->ShowProperties(BoatObject(), nullptr, true);
    m_bBoatPropertiesPending = false;
    // The boat stays in the property sheet until the PlanBook is current again or
    // Properties is chosen: a row clicked meanwhile does not replace it.
    SetFollowSelection(false);
}

void CPlanBookView::OnToolsLocate()
{
    RunPlanBookLocate(window());
}

void CPlanBookView::OnFileCloseAll()
{
    // This view goes too; the layer frees it once this handler has returned.
    theApp.m_openDocuments.CloseAll();
}

void CPlanBookView::OnNewLogEntry()
{
    AppendCaptainsLogEntry();
}

void CPlanBookView::OnViewShipsLog()
{
    OpenBoatLogInNotepad();
}

void CPlanBookView::OnHelpTopics()
{
    pf::Help::ShowContents();
}
