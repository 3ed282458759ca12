#include "tests/app/application/AppFixture.h"

#include "tests/app/AppShell.h"

#include "charts/manager/InstalledChartEmpty.h"
#include "charts/manager/InstalledChartNOAARaster.h"
#include "model/core/ErrorReport.h"
#include "model/objects/NavObjectManager.h"
#include "model/vessel/NavVesselBase.h"
#include "platform/widgets/ChildFrame.h"
#include "platform/widgets/Help.h"
#include "tests/charts/support/KapWriter.h"
#include "tests/support/TestEnv.h"

#include <QApplication>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QMdiArea>

namespace helmora::test {

// --- the stand-in chart view -----------------------------------------------------------------

AppStandInView::~AppStandInView()
{
    // Another view may have become active since, and its pointer must stay.
    if (g_pActiveView == this)
        g_pActiveView = nullptr;
}

void AppStandInView::OnInitialUpdate()
{
    ViewHandOver& record = theApp.m_handOver;
    record.sourceView = this;
    // Copied before TakeChart, so that a test can still see which chart was handed over. From the
    // next line on m_chart owns the chart, and the pointer in the copy must not be deleted.
    received = record;
    m_chart.reset(record.TakeChart());
    m_effectiveScale = record.effectiveScale;
    m_center = record.center;
    RestoreToolState(record);
    // RestoreToolState has just counted this call; the reset leaves only later restores in the
    // count.
    restores = 0;
}

void AppStandInView::OnActivateView(bool activate, pf::View*, pf::View*)
{
    // Deactivation changes nothing, so g_pActiveView keeps naming the last activated view until
    // another takes over or this one is destroyed.
    if (activate)
        g_pActiveView = this;
}

void AppStandInView::SaveToolState(ViewHandOver& record)
{
    record.sourceView = this;
    // Only the pointer is written; m_chart is not released here.
    record.chart = m_chart.get();
    record.effectiveScale = m_effectiveScale;
    record.center = m_center;
    record.autoScroll = m_autoScroll;
    record.selection = m_selection;
    record.toolMode = m_toolMode;
}

// Scale, centre and chart are left alone; only the initial update takes those from the record.
void AppStandInView::RestoreToolState(const ViewHandOver& record)
{
    m_autoScroll = record.autoScroll;
    m_selection = record.selection;
    m_toolMode = record.toolMode;
    ++restores;
}

bool AppStandInView::IsFrameMinimized() const
{
    return GetParentFrame() && GetParentFrame()->isMinimized();
}

void AppStandInView::RestoreFrame()
{
    if (pf::ChildFrame* frame = GetParentFrame())
        frame->showNormal();
}

void AppStandInView::BringFrameToTop()
{
    ++raised;
    if (pf::ChildFrame* frame = GetParentFrame()) {
        frame->raise();
        // Raising changes the stacking order only; the MDI area has to be told which subwindow is
        // active.
        if (QMdiArea* area = frame->mdiArea())
            area->setActiveSubWindow(frame);
    }
}

bool AppStandInView::CenterOnLatLon(const LatLon& position)
{
    m_center = position;
    centres.push_back(position);
    return true;
}

// --- the boat --------------------------------------------------------------------------------

AppTestBoat::AppTestBoat(const LatLon& position) : m_boatPosition(position)
{
    // The position is held twice: m_position for the boat as a mark, m_boatPosition for
    // VesselPosition(). A test that moves one does not move the other.
    m_position = position;
    g_pBoat = this;
}

AppTestBoat::~AppTestBoat()
{
    // Cleared without checking who is registered, so keep one boat alive at a time.
    g_pBoat = nullptr;
}

// --- the fixture -----------------------------------------------------------------------------

AppTest::AppTest()
    : m_chartDir((TestDir() / "charts").string() + "/"), m_settings(TestDir() / "helmora.ini", m_chartDir)
{
}

void AppTest::SetUp()
{
    // Made before the shell and destroyed after it, so it is there for as long as any chart window
    // is open.
    m_manager = std::make_unique<CChartManager>();
    m_frame = StartAppShell(700, [] { return new AppStandInView; });
    ASSERT_NE(m_frame, nullptr);
    Pump();
}

void AppTest::TearDown()
{
    EndAppShell(m_frame);
    m_manager.reset();
}

CInstalledChart* AppTest::InstallChart(const std::string& name, std::uint32_t scale, double lonShiftDeg)
{
    KapSpec spec = MercatorSpec(200, 200, 4, 5, scale);
    spec.scale = scale;
    spec.eap = true;
    // Reference points and border must move by the same amount, or the chart's outline would no
    // longer match its georeferencing. The file counts longitude positive to the east, while
    // Shifted() subtracts: with a shift of 2, kInsideBase's 89.246 becomes 87.246.
    for (KapRef& r : spec.refs)
        r.lonEast += lonShiftDeg;
    for (KapPly& p : spec.ply)
        p.lonEast += lonShiftDeg;
    const std::filesystem::path source = TestDir() / "cd";
    std::filesystem::create_directories(source);
    WriteKap(source / (name + ".eap"), spec);
    return m_manager->InstallNOAAChart(source.string() + "/", m_chartDir, name + ".eap", true, false);
}

CInstalledChart* AppTest::GridRecord() const
{
    for (CInstalledChart* record : m_manager->m_records)
        if (record->IsKindOf<CInstalledChartEmpty>())
            return record;
    return nullptr;
}

AppStandInView* AppTest::Open(CInstalledChart* record, std::int32_t mode, bool quickView)
{
    AppStandInView* view = ViewOf(theApp.OpenChartView(record, mode, nullptr, quickView));
    Pump();
    return view;
}

void AppTest::InstallDialogSpy()
{
    // Putting in an empty set hands back the current hooks, so that one can be replaced and the
    // rest reinstalled unchanged. The lambda holds this fixture; EndAppShell clears the hooks
    // before the fixture goes.
    ChartManagerHooks hooks = SetChartManagerHooks({});
    hooks.openChartDialog = [this](const LatLon& position) {
        // The setting is read during the call, as its value may differ once the dialog has
        // returned. dialogAnswer is read then too, so a test can change it between calls.
        dialogCalls.push_back({position, g_pSettings->Value(AppSetting::OpenChartListAllCharts)});
        return dialogAnswer;
    };
    SetChartManagerHooks(std::move(hooks));
}

void AppTest::Pump(int ms)
{
    PumpEvents(ms);
}

} // namespace helmora::test
