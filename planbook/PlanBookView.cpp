/*
 * Hosts the PlanBook sheet in an MDI view and connects it to the application. OnInitialUpdate
 * creates the sheet, and until then hints, activation and printing find no pages. Hints go to all
 * pages, while print steps go to the one page marked as shown. Activation decides whether row
 * selections feed the floating property sheet, and showing the boat's properties suspends that. A
 * print job is checked in OnPreparePrinting, before the begin, page and end steps reach the page.
 */
#include "planbook/PlanBookView.h"

#include "app/CorvexApp.h"
#include "app/MainFrame.h"
#include "model/objects/NavMarkBase.h"
#include "model/vessel/NavVesselLink.h"
#include "model/vessel/ShipsLog.h"
#include "planbook/MDIChildWndPlanBook.h"
#include "planbook/PlanBookLinks.h"
#include "model/core/MessageBox.h"
#include "planbook/plan/PrintRefusal.h"
#include "platform/gui/Dc.h"
#include "platform/print/AppPrinter.h"
#include "platform/print/PrintJob.h"
#include "platform/widgets/CommandIds.h"
#include "platform/widgets/Document.h"
#include "platform/widgets/Help.h"

#include <QImage>
#include <QPainter>

namespace {

constexpr const char* kTitle = "PlanBook";

CNavObject* BoatObject()
{
    // Loaded once, so the null test and the use see the same pointer.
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
    // The frame is cleared only if it still points here, so a view registered after this one stays
    // registered.
    if (auto* frame = dynamic_cast<CMDIChildWndPlanBook*>(GetParentFrame()); frame && frame->m_pView == this)
        frame->m_pView = nullptr;
    // The sheet is also a Qt child of this view. Deleting it through its owner first takes it out
    // of the children that the QWidget destructor deletes.
    m_pSheet.reset();
}

void CPlanBookView::OnInitialUpdate()
{
    m_pSheet = std::make_unique<CPSPlanBook>(kTitle, this, 0);
    m_pSheet->move(0, 0);
    m_pSheet->show();
    if (auto* frame = dynamic_cast<CMDIChildWndPlanBook*>(GetParentFrame())) {
        frame->m_pView = this;
        // Needs the sheet to exist and the frame to know its view, so it follows both steps.
        frame->FitToSheet();
    }
    // Focus starts on the Routes page window, or on the sheet when the page has none. TakeFocus
    // holds the request back if the PlanBook is not yet current.
    if (CPlanBookPage* routes = m_pSheet->m_pRoutesPage.get())
        routes->TakeFocus(routes->Window() ? routes->Window() : m_pSheet.get());
    pf::View::OnInitialUpdate();
    OnUpdate(0, nullptr);
    if (pf::Document* document = GetDocument())
        document->SetTitle(kTitle);
}

void CPlanBookView::OnActivateView(bool activate, pf::View*, pf::View*)
{
    // An activation that arrives while OnEditBoatProperties is showing the boat takes the else
    // branch, so the selection does not start feeding the sheet and replace the boat.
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
    // Hidden pages receive the hint as well; each page decides for itself whether to react.
    for (CPlanBookPage* page : m_pSheet->Pages())
        page->OnNavUpdate(hint, object);
}

// Broadcast hints join the document's update path here; the sender is not used.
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
    // Print and Print Preview follow the shown page; with none shown the router decides.
    if (call.kind == pf::CommandCall::Kind::Update && (id == pf::kCmdFilePrint || id == pf::kCmdFilePrintPreview)) {
        // Only the enabled state is answered here. Choosing the command is a different call kind
        // and goes through the map below.
        if (const CPlanBookPage* page = ShownPage()) {
            call.ui->Enable(page->PrintEnabled());
            return true;
        }
    }
    // Built once and shared by all PlanBook views, since Route receives the view to act on. The
    // base class sees a command only when the map does not handle it.
    static const pf::CommandMap<CPlanBookView> map{
        pf::Command(kIdProperties, &CPlanBookView::OnEditProperties),
        pf::Command(ID_EDIT_BOAT_PROPERTIES, &CPlanBookView::OnEditBoatProperties),
        pf::Command(kIdLocate, &CPlanBookView::OnToolsLocate),
        pf::Command(kIdCloseAll, &CPlanBookView::OnFileCloseAll),
        pf::Command(ID_EDIT_NEW_LOG_ENTRY, &CPlanBookView::OnNewLogEntry),
        pf::Command(ID_EDIT_VIEW_SHIPS_LOG, &CPlanBookView::OnViewShipsLog),
        pf::Command(ID_HELP_TOPICS, &CPlanBookView::OnHelpTopics),
        pf::Command(pf::kCmdFilePrint, &CPlanBookView::OnFilePrint),
        pf::Command(pf::kCmdFilePrintPreview, &CPlanBookView::OnFilePrintPreview),
    };
    return map.Route(*this, id, call) || pf::View::OnCmdMsg(id, call);
}

void CPlanBookView::OnEditProperties()
{
    // Shows nothing by itself: the property sheet follows from the next selection a page reports.
    SetFollowSelection(true);
}

void CPlanBookView::OnEditBoatProperties()
{
    // Raised around the call because showing the sheet can change the activation while the call is
    // still running; see OnActivateView.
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
    // The top-level window is the parent, so the dialog is modal over the whole frame and not just
    // this view.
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

// --- printing ---------------------------------------------------------------------------

CPlanBookPage* CPlanBookView::ShownPage() const
{
    if (!m_pSheet)
        return nullptr;
    // Relies on at most one page having m_bShown set; the first in page order wins. Null before
    // the first update or when no page is shown.
    for (CPlanBookPage* page : m_pSheet->Pages())
        if (page->m_bShown)
            return page;
    return nullptr;
}

bool CPlanBookView::OnPreparePrinting(pf::PrintInfo& info)
{
    PreparedPrinter printer;
    printer.prepared = info.DoPreparePrinting();
    printer.cancelled = info.cancelled;
    printer.hasPrinter = info.hasPrinter;
    printer.canBitBlt = info.canBitBlt;
    printer.deviceName = info.deviceName;
    const PrintCheck check = CheckPreparedPrinter(info.preview, printer);
    // A refusal without a warning ends the job silently; otherwise the user is told why first.
    if (!check.proceed) {
        if (check.warning)
            FormattedMessageBox(check.warning->caption.c_str(), MB_OK | MB_ICONWARNING, "%s", check.warning->text.c_str());
        return false;
    }
    // With no shown page, or one that prints nothing, there is no layout to test and the
    // preparation succeeds.
    if (const CPlanBookPage* page = ShownPage()) {
        if (const std::optional<PrintContent> content = page->MakePrintContent()) {
            // The footer's size in printer pixels: the font's height is in those pixels, so an
            // image measures it as the printer would.
            QImage scratch(1, 1, QImage::Format_RGB32);
            pf::Dc dc(scratch);
            // Uses the same page size and resolution that BeginPrinting later passes on, so a
            // layout refused here never reaches the page.
            const PrintLayout layout =
                MakePrintLayout(content->kind, info.pagePx, info.dpiY, MeasurePrintFooter(dc, info.dpiY));
            if (!layout.Fits()) {
                const PrintRefusal refusal = PrintAreaTooSmallRefusal(info.preview);
                FormattedMessageBox(refusal.caption.c_str(), MB_OK | MB_ICONWARNING, "%s", refusal.text.c_str());
                return false;
            }
        }
    }
    return true;
}

void CPlanBookView::OnBeginPrinting(QPainter& painter, pf::PrintInfo& info)
{
    // The page is looked up anew in each print step and keeps the job's content itself, so the
    // same page has to stay shown from begin to end.
    if (CPlanBookPage* page = ShownPage()) {
        pf::Dc dc(painter);
        page->BeginPrinting(dc, info);
    }
}

void CPlanBookView::OnPrint(QPainter& painter, pf::PrintInfo& info)
{
    // The Dc wraps the painter for this one call; fonts and layout persist in the page's print
    // state.
    if (CPlanBookPage* page = ShownPage()) {
        pf::Dc dc(painter);
        page->PrintPage(dc, info);
    }
}

void CPlanBookView::OnEndPrinting(QPainter& painter, pf::PrintInfo& info)
{
    // Lets the page drop its content snapshot and fonts.
    if (CPlanBookPage* page = ShownPage()) {
        pf::Dc dc(painter);
        page->EndPrinting(dc, info);
    }
}

void CPlanBookView::OnEndPrintPreview(pf::PrintInfo& info)
{
    // Lowered before the broadcast, so receivers refreshing on the hint already see the preview as
    // over.
    g_bPreviewRunning = false;
    pf::View::OnEndPrintPreview(info);
    BroadcastUpdateHint(nullptr, HINT_REFRESH_ALL, nullptr);
}

void CPlanBookView::OnFilePrint()
{
    // Other outcomes, such as a job the user cancelled, end without a message.
    if (pf::PrintView(*this, window()) == pf::PrintOutcome::Failed)
        OnPrintFailed(false);
}

void CPlanBookView::OnFilePrintPreview()
{
    // Raised before the preview starts, so code running during it can see the flag.
    g_bPreviewRunning = true;
    const pf::PrintOutcome outcome = pf::PreviewView(*this, window());
    // After a Printed outcome the flag is left to OnEndPrintPreview; any other outcome lowers it
    // here, before a failure box opens.
    if (outcome != pf::PrintOutcome::Printed)
        g_bPreviewRunning = false;
    if (outcome == pf::PrintOutcome::Failed)
        OnPrintFailed(true);
}

void CPlanBookView::OnPrintFailed(bool preview)
{
    FormattedMessageBox(preview ? kPreviewRefusalCaption : kPrintRefusalCaption, MB_OK | MB_ICONEXCLAMATION, "%s",
                        pf::PrintFailureText(pf::AppPrinter()).c_str());
    // The box took the keyboard focus, so it is handed back to the view.
    setFocus(Qt::OtherFocusReason);
}
