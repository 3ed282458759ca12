#include "tests/support/GuiFixture.h"

#include "platform/widgets/Beep.h"
#include "platform/widgets/ChildFrame.h"
#include "platform/widgets/Document.h"
#include "app/HintViews.h"

#include <QApplication>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEvent>

namespace helmora::test {

bool TestAppTarget::OnCmdMsg(std::uint32_t id, pf::CommandCall& call)
{
    auto it = commands.find(id);
    if (it == commands.end())
        return false;
    switch (call.kind) {
    case pf::CommandCall::Kind::Run:
        StandInView::Journal().push_back("app command " + std::to_string(id));
        it->second();
        return true;
    case pf::CommandCall::Kind::Probe:
        return true;
    case pf::CommandCall::Kind::Update:
        if (auto c = checked.find(id); c != checked.end()) {
            call.ui->Enable(true);
            call.ui->SetCheck(c->second);
            return true;
        }
        return false;
    }
    return false;
}

namespace {

// MakeChartView: the real chart view (`CCorvexView` on the plotting-grid record) replaces
// the stand-in here once it exists.
pf::View* MakeChartView(const std::string& title, const std::function<void(StandInView&)>& prepare)
{
    auto* view = new StandInView(title);
    if (prepare)
        prepare(*view);
    return view;
}

} // namespace

void GuiFixture::SetUp()
{
    Journal().clear();
    pf::ResetBeepCounts();
    ResetUpdateHintQueue();
    pf::InstallDocumentViewsProvider(&m_documents);
    SetConsoleHintReceiver(&m_hintSpy);
    m_frame = std::make_unique<pf::MdiFrame>(100);
    m_frame->SetApplicationTarget(&m_app);
    m_frame->Router().SetIdleInterval(0);  // tests run the timer pass themselves
    m_frame->resize(1000, 700);
    m_frame->show();
    QApplication::setActiveWindow(m_frame.get());
    m_chartTemplate = std::make_unique<pf::DocTemplate>(
        kChartTemplate, m_documents, [] { return std::make_unique<pf::Document>(); },
        [] { return new pf::ChildFrame(pf::ChildFrame::Sizing::Resizable); },
        [this] { return MakeChartView(m_nextTitle, m_prepareView); });
    m_planBookTemplate = std::make_unique<pf::DocTemplate>(
        kPlanBookTemplate, m_documents, [] { return std::make_unique<pf::Document>(); },
        [] {
            auto* frame = new pf::ChildFrame(pf::ChildFrame::Sizing::Fixed);
            frame->FitToClientSize(kPlanBookClient);
            return frame;
        },
        [] { return new StandInView("PlanBook"); });
    Pump();
}

void GuiFixture::TearDown()
{
    SetHintReceivers({});
    ResetUpdateHintQueue();
    m_frame.reset();
    Pump();
    m_chartTemplate.reset();
    m_planBookTemplate.reset();
    Pump();
}

StandInView* GuiFixture::OpenChart(const std::string& title)
{
    m_nextTitle = title;
    pf::Document* doc = m_chartTemplate->OpenDocument(*m_frame);
    m_prepareView = nullptr;
    Pump();
    return doc ? static_cast<StandInView*>(doc->FirstView()) : nullptr;
}

StandInView* GuiFixture::OpenPlanBook()
{
    pf::Document* doc = m_planBookTemplate->OpenDocument(*m_frame);
    Pump();
    return doc ? static_cast<StandInView*>(doc->FirstView()) : nullptr;
}

void GuiFixture::Pump(int ms)
{
    QElapsedTimer clock;
    clock.start();
    do {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    } while (clock.elapsed() < ms);
}

} // namespace helmora::test
