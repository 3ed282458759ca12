/*
 * Builds a main frame and drives it for the frame tests: SetUp makes the settings, Build makes the
 * frame and two document templates, and OpenChart and OpenPlain add windows through those
 * templates. The chart views append their colour changes to one shared log, so the order across
 * windows can be read from a single list. A test calls Build itself, which leaves room to change
 * settings or shell links before the frame is created. TearDown takes everything apart again,
 * frame first.
 */
#include "tests/app/frame/MainFrameFixture.h"

#include "charts/core/ChartBase.h"
#include "platform/widgets/ChildFrame.h"
#include "platform/widgets/Document.h"
#include "platform/widgets/Menus.h"
#include "tests/support/TestEnv.h"

#include <QAction>
#include <QMenu>
#include <QApplication>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEvent>

namespace helmora::test {

std::vector<std::string>& NightView::Log()
{
    static std::vector<std::string> log;
    return log;
}

bool NightView::OnCmdMsg(std::uint32_t id, pf::CommandCall& call)
{
    auto it = commands.find(id);
    if (it == commands.end())
        return pf::View::OnCmdMsg(id, call);
    if (call.kind == pf::CommandCall::Kind::Run)
        it->second();
    // A Probe gets true without running the handler, which is how Receiver finds this view; an
    // Update gets false with the call left untouched.
    return call.kind != pf::CommandCall::Kind::Update;
}

std::string MainFrameTest::IniPath() const
{
    return (TestDir() / "helmora.ini").string();
}

void MainFrameTest::SetUp()
{
    NightView::Log().clear();
    m_settings = std::make_unique<CAppSettings>(IniPath());
    g_pSettings = m_settings.get();
}

void MainFrameTest::Build()
{
    m_frame = std::make_unique<TestMainFrame>();
    ASSERT_TRUE(m_frame->Create());
    m_frame->Router().SetIdleInterval(0);
    ASSERT_TRUE(m_frame->Console()->CreatePanes(*m_frame));
    m_frame->Console()->SetDefaultLayout(*m_frame);
    m_frame->resize(1000, 700);
    m_frame->show();
    QApplication::setActiveWindow(m_frame.get());
    m_chartTemplate = std::make_unique<pf::DocTemplate>(
        129, m_documents, [] { return std::make_unique<pf::Document>(); },
        [] { return new pf::ChildFrame(pf::ChildFrame::Sizing::Resizable); },
        [this] { return new NightView(m_nextName); });
    m_plainTemplate = std::make_unique<pf::DocTemplate>(
        210, m_documents, [] { return std::make_unique<pf::Document>(); },
        [] { return new pf::ChildFrame(pf::ChildFrame::Sizing::Resizable); }, [] { return new PlainView; });
    Pump();
}

void MainFrameTest::TearDown()
{
    // The frame goes while the templates, the settings and g_pSettings still exist; Pump then
    // carries out the deletions left pending.
    m_frame.reset();
    Pump();
    m_chartTemplate.reset();
    m_plainTemplate.reset();
    SetShellLinks({});
    g_pSettings = nullptr;
    m_settings.reset();
    g_bNightColors = 0;
    Pump();
}

NightView* MainFrameTest::OpenChart(const std::string& name)
{
    // The template's view factory reads m_nextName as it makes the view, so the name is set before
    // the document opens.
    m_nextName = name;
    pf::Document* doc = m_chartTemplate->OpenDocument(*m_frame);
    Pump();
    return doc ? static_cast<NightView*>(doc->FirstView()) : nullptr;
}

pf::View* MainFrameTest::OpenPlain()
{
    pf::Document* doc = m_plainTemplate->OpenDocument(*m_frame);
    Pump();
    return doc ? doc->FirstView() : nullptr;
}

pf::CommandTarget* MainFrameTest::Receiver(std::uint32_t id)
{
    for (pf::CommandTarget* target : m_frame->Route()) {
        pf::CommandCall probe = pf::CommandCall::Probe();
        if (target && target->OnCmdMsg(id, probe))
            return target;
    }
    return nullptr;
}

void MainFrameTest::Pump(int ms)
{
    QElapsedTimer clock;
    clock.start();
    do {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        // processEvents can leave deferred deletions pending when no event loop is running, so
        // they are sent explicitly. The do loop gives one pass even when ms is 0.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    } while (clock.elapsed() < ms);
}

std::vector<std::uint32_t> ActionIds(const QList<QAction*>& actions)
{
    std::vector<std::uint32_t> ids;
    for (QAction* a : actions)
        ids.push_back(a->isSeparator() || a->menu() ? 0u : a->data().toUInt());
    return ids;
}

} // namespace helmora::test
