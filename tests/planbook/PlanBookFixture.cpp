/*
 * Builds a small running application around each test and takes it down again. SetUp creates the
 * settings and the main frame, points the program's globals at them and registers the document
 * templates; TearDown closes the documents first and then withdraws all of this. Commands go
 * through the frame's router, and Pump lets their effects happen. The PlanBook's view is looked up
 * in the open documents on each call, so no pointer to it is kept here. Recording pages write to
 * one journal, which SetUp empties.
 */
#include "tests/planbook/PlanBookFixture.h"

#include "app/HintViews.h"
#include "model/core/ErrorReport.h"
#include "model/objects/NavObjectManager.h"
#include "model/vessel/NavVesselBase.h"
#include "platform/widgets/Document.h"
#include "platform/widgets/Help.h"
#include "tests/support/TestEnv.h"

#include <QApplication>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEvent>

namespace helmora::test {

namespace {

// Indexed by a page's place, so the order counts and a place must be 0 to 3.
constexpr const char* kPlaceNames[] = {"Routes", "Marks", "Tracks", "Boundaries"};

} // namespace

// Clears the global only if it still points here; a view activated since then keeps it.
ChartStandIn::~ChartStandIn()
{
    if (g_pActiveView == this)
        g_pActiveView = nullptr;
}

// Deactivation leaves the global alone, so it names this view until another one takes over or this
// one is destroyed.
void ChartStandIn::OnActivateView(bool activate, pf::View*, pf::View*)
{
    if (activate)
        g_pActiveView = this;
}

std::vector<std::string>& PageJournal()
{
    static std::vector<std::string> journal;
    return journal;
}

// Place 2, for example, gives id 902 and the caption "Tracks". Being static, it can be called
// before the page's base class is constructed.
pf::res::DialogTable RecordingPage::TableOf(int place)
{
    pf::res::DialogTable table;
    table.id = std::uint32_t(900 + place);
    table.caption = kPlaceNames[place];
    table.cx = 310;
    table.cy = 199;
    return table;
}

RecordingPage::RecordingPage(int place) : CPlanBookPage(TableOf(place)), m_name(kPlaceNames[place]) {}

void RecordingPage::OnNavUpdate(int hint, void*)
{
    PageJournal().push_back(m_name + " hint " + std::to_string(hint) + (m_bShown ? " shown" : ""));
}

// Place 1 writes "Marks shown" or "Marks hidden", after the base class has dealt with the notice.
void RecordingPage::OnShowWindow(bool shown)
{
    CPlanBookPage::OnShowWindow(shown);
    PageJournal().push_back(m_name + (shown ? " shown" : " hidden"));
}

void PlanBookTest::SetUp()
{
    PageJournal().clear();
    // An object manager's teardown (a test's own) mutes the broadcast until set back.
    SetHintBroadcastShutdown(false);
    ResetUpdateHintQueue();
    m_settings = std::make_unique<CAppSettings>((TestDir() / "helmora.ini").string());
    g_pSettings = m_settings.get();
    m_frame = std::make_unique<CMainFrame>();
    ASSERT_TRUE(m_frame->Create());
    m_frame->Router().SetIdleInterval(0);
    m_frame->resize(1000, 700);
    m_frame->show();
    // Qt reports a focus widget only within the active window, so tests that check the focus
    // depend on this.
    QApplication::setActiveWindow(m_frame.get());
    g_pMainFrame = m_frame.get();
    m_frame->SetApplicationTarget(&theApp);
    theApp.RegisterTemplates();
    theApp.SetChartViewFactory([] { return new ChartStandIn; });
    theApp.SetPlanBookFactories([] { return new CMDIChildWndPlanBook; }, [] { return new CPlanBookView; });
    pf::InstallDocumentViewsProvider(&theApp.m_openDocuments);
    Pump();
}

void PlanBookTest::TearDown()
{
    theApp.m_openDocuments.CloseAll();
    // Runs the deferred deletions of the closed windows while the frame, templates and settings
    // still exist.
    Pump();
    pf::InstallDocumentViewsProvider(nullptr);
    theApp.m_pChartTemplate.reset();
    theApp.m_pPlanBookTemplate.reset();
    theApp.SetChartViewFactory(nullptr);
    theApp.SetPlanBookFactories(nullptr, nullptr);
    CPSPlanBook::SetPageFactory(nullptr);
    g_pActiveView = nullptr;
    g_pMainFrame = nullptr;
    m_frame.reset();
    Pump();
    // A test's hooks may refer to its local variables, which are gone by now.
    SetNavObjectManagerHooks({});
    SetVesselHooks({});
    pf::Help::SetMessageSink(nullptr);
    pf::Help::Close();
    g_pSettings = nullptr;
    m_settings.reset();
}

// The command's own result is ignored; what counts is whether a PlanBook view can be found
// afterwards.
CPlanBookView* PlanBookTest::OpenPlanBook()
{
    Execute(ID_WINDOW_PLANBOOK);
    Pump();
    return PlanBookView();
}

pf::View* PlanBookTest::OpenChart()
{
    pf::Document* document = theApp.m_pChartTemplate->OpenDocument(*m_frame);
    Pump();
    return document ? document->FirstView() : nullptr;
}

CPlanBookView* PlanBookTest::PlanBookView() const
{
    for (pf::Document* document : theApp.m_openDocuments.Documents())
        if (auto* view = dynamic_cast<CPlanBookView*>(document->FirstView()))
            return view;
    return nullptr;
}

CMDIChildWndPlanBook* PlanBookTest::PlanBookFrame() const
{
    CPlanBookView* view = PlanBookView();
    return view ? dynamic_cast<CMDIChildWndPlanBook*>(view->GetParentFrame()) : nullptr;
}

StandInPropertySheetFrame& PlanBookTest::SheetFrame() const
{
    return *dynamic_cast<StandInPropertySheetFrame*>(m_frame->PropertySheetFrame());
}

void PlanBookTest::UseRecordingPages()
{
    CPSPlanBook::SetPageFactory([](int place) { return std::make_unique<RecordingPage>(place); });
}

// Null when there is no view or sheet, when place is past the last page, or when the page there is
// not a recording one.
RecordingPage* PlanBookTest::Page(int place) const
{
    CPlanBookView* view = PlanBookView();
    if (!view || !view->m_pSheet)
        return nullptr;
    const std::vector<CPlanBookPage*> pages = view->m_pSheet->Pages();
    return place < int(pages.size()) ? dynamic_cast<RecordingPage*>(pages[std::size_t(place)]) : nullptr;
}

// The body runs once even for 0 ms. Deferred deletions are sent explicitly because processEvents
// alone may leave them waiting.
void PlanBookTest::Pump(int ms)
{
    QElapsedTimer clock;
    clock.start();
    do {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    } while (clock.elapsed() < ms);
}

} // namespace helmora::test
