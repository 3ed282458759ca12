/*
 * Writes two chart files, installs them with their QuickViews and puts the boat on the first, so
 * that moving it to the second makes it leave its chart. The base fixture is set up first and
 * taken down last; in between, the views provider and the Chart Manager hooks are replaced and
 * then put back. Windows opened through OpenWest and OpenEast share one path that sizes and
 * activates them, and CurrentView reads the active one back from the main frame.
 */
#include "tests/app/view/hints/HintsFixture.h"

#include "app/MainFrame.h"
#include "charts/manager/InstalledChartNOAARaster.h"
#include "charts/manager/ThumbNail.h"
#include "model/core/AppSettings.h"
#include "model/vessel/NavVesselBase.h"
#include "platform/widgets/ChildFrame.h"
#include "platform/widgets/MouseCapture.h"
#include "app/HintViews.h"
#include "tests/charts/support/KapWriter.h"
#include "tests/support/TestEnv.h"

#include <QMdiArea>

namespace helmora::test {

void ChartViewHints::SetUp()
{
    ChartViewTest::SetUp();
    // Broadcasts reach the open documents' views, as start-up installs it.
    pf::InstallDocumentViewsProvider(&theApp.m_openDocuments);
    const std::filesystem::path source = TestDir() / "cd";
    std::filesystem::create_directories(source);
    const SideBySideSpecs specs = SideBySideCharts();
    WriteKap(source / "WEST.KAP", specs.west);
    WriteKap(source / "EAST.KAP", specs.east);
    m_west = InstallInPlace(source / "WEST.KAP");
    m_east = InstallInPlace(source / "EAST.KAP");
    ASSERT_TRUE(m_west && m_east);
    // Their QuickViews, as installation makes them: the switches open windows with one.
    ASSERT_TRUE(CThumbNail().CreateQuickView("WEST.BMP", *m_west));
    ASSERT_TRUE(CThumbNail().CreateQuickView("EAST.BMP", *m_east));

    m_boat = dynamic_cast<CNavBoat*>(CreateOrFindBoat());
    ASSERT_TRUE(m_boat);
    m_boat->SetPositionQuiet(MiddleOf(*m_west));
    // The tests need the boat on WEST alone: on both charts, it would not leave one by sailing to
    // the other.
    ASSERT_TRUE(m_west->ContainsPosition(m_boat->GetPosition()));
    ASSERT_FALSE(m_east->ContainsPosition(m_boat->GetPosition()));

    m_dialogAnswer = OpenChartChoice{m_east, CHART_MODE_GRID, false, false, LatLon{}};
    // Setting the hooks returns the previous ones, so an empty set is installed for a moment just
    // to read them. The copy changes the dialog alone. Its lambda captures this fixture, so
    // TearDown must put the saved hooks back.
    m_savedHooks = SetChartManagerHooks({});
    ChartManagerHooks hooks = m_savedHooks;
    hooks.openChartDialog = [this](const LatLon& position) -> std::optional<OpenChartChoice> {
        m_dialogCalls.push_back(position);
        return m_dialogAnswer;
    };
    SetChartManagerHooks(std::move(hooks));
    SetAutoSelect("T");
}

void ChartViewHints::TearDown()
{
    SetChartManagerHooks(m_savedHooks);
    pf::InstallDocumentViewsProvider(nullptr);
    ChartViewTest::TearDown();
}

// The mean of the north-west and south-east calibration points: latitudes 40 and 38 give 39. A
// record of another type makes the reference cast throw.
LatLon ChartViewHints::MiddleOf(const CInstalledChart& record)
{
    const auto& noaa = dynamic_cast<const CInstalledChartNOAARaster&>(record);
    return LatLon{(noaa.m_calNW.position.latitude + noaa.m_calSE.position.latitude) / 2,
                  (noaa.m_calNW.position.longitude + noaa.m_calSE.position.longitude) / 2};
}

CCorvexView* ChartViewHints::OpenSized(CInstalledChart* record, std::int32_t mode)
{
    CCorvexView* view = Open(record, mode);
    if (!view)
        return nullptr;
    SetClientSize(*view, 300, 200);
    view->GetParentFrame()->ActivateFrame();
    // Handles the events queued by the resize and the activation before the caller uses the
    // window.
    Pump();
    return view;
}

CCorvexView* ChartViewHints::OpenWest(std::int32_t mode)
{
    return OpenSized(m_west, mode);
}

CCorvexView* ChartViewHints::OpenEast(std::int32_t mode)
{
    return OpenSized(m_east, mode);
}

// Null without a main frame, without an active child, or when the active view is not a chart view.
CCorvexView* ChartViewHints::CurrentView()
{
    pf::ChildFrame* frame = g_pMainFrame ? g_pMainFrame->ActiveChild() : nullptr;
    return frame ? dynamic_cast<CCorvexView*>(frame->GetActiveView()) : nullptr;
}

void ChartViewHints::SetAutoSelect(const char* value)
{
    g_pSettings->SetValue(AppSetting::AutoSelectNextChart, value);
}

void ChartViewToolHints::SetUp()
{
    ChartViewHints::SetUp();
    g_pSettings->SetValue(AppSetting::PromptForNameOfNewObject, "F");
}

void ChartViewToolHints::TearDown()
{
    // Released before the base fixture is taken down.
    pf::MouseCapture::ReleaseCapture();
    ChartViewHints::TearDown();
}

// Positive dy is downwards: in a view of 300 x 200, (-40, 20) gives (110, 120).
QPoint ChartViewToolHints::At(const CCorvexView& view, int dx, int dy)
{
    return QPoint(view.width() / 2 + dx, view.height() / 2 + dy);
}

} // namespace helmora::test
