#pragma once
// The application object over a main frame with the shell's stand-ins, a chart manager on
// a chart directory of the test's own, and a stand-in chart view that adopts the handed-over
// chart as the chart view does.
#include "app/AppChartView.h"
#include "app/CorvexApp.h"
#include "app/MainFrame.h"
#include "charts/core/ChartBase.h"
#include "charts/manager/ChartManager.h"
#include "model/objects/NavMarkBase.h"
#include "model/vessel/NavVesselLink.h"
#include "platform/widgets/View.h"
#include "tests/charts/manager/ChartManagerSupport.h"
#include "tests/support/ScriptedMessageBoxes.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace helmora::test {

class AppStandInView : public pf::View, public IAppChartView {
public:
    ~AppStandInView() override;

    void OnInitialUpdate() override;
    void OnActivateView(bool activate, pf::View* activated, pf::View* deactivated) override;

    CChartBase* Chart() const override { return m_chart.get(); }
    void ApplyNightColors(bool) override {}
    void SaveToolState(ViewHandOver& record) override;
    void RestoreToolState(const ViewHandOver& record) override;
    pf::View* AsView() override { return this; }
    bool IsFrameMinimized() const override;
    void RestoreFrame() override;
    void BringFrameToTop() override;
    void FocusView() override { setFocus(); }
    bool CenterOnLatLon(const LatLon& position) override;

    // What the initial update found in the hand-over record (its chart field as it was).
    ViewHandOver received;
    std::unique_ptr<CChartBase> m_chart;
    std::uint32_t m_effectiveScale = 0;
    LatLon m_center;
    std::int32_t m_toolMode = 0;
    std::int32_t m_autoScroll = 0;
    CNavObject* m_selection = nullptr;
    int restores = 0;   // RestoreToolState calls after the initial update
    int raised = 0;     // BringFrameToTop calls
    std::vector<LatLon> centres;
};

// A boat for the application: a positioned object behind g_pBoat that keeps its active mark.
class AppTestBoat : public CNavMarkBase, public INavVesselLink {
public:
    explicit AppTestBoat(const LatLon& position);
    ~AppTestBoat() override;
    CNavMarkBase& VesselObject() override { return *this; }
    CNavMarkBase* ActiveMark() const override { return m_active; }
    void SetActiveMark(CNavMarkBase* mark) override { m_active = mark; }
    CNavRoute* ActiveRoute() const override { return nullptr; }
    void SetActiveRoute(CNavRoute*) override {}
    void SetLegStart(const LatLon&) override {}
    LatLon VesselPosition() const override { return m_boatPosition; }
    double TrueHeadingDeg() const override { return 0.0; }
    double DefaultArrivalRadiusKm() const override { return 0.3704; }
    void UpdateNavigation() override {}
    void PauseArrivalWatch() override {}
    void ResumeArrivalWatch() override {}
    CNavTrack* LiveTrack() const override { return nullptr; }
    void ForgetLiveTrack(CNavTrack*) override {}

private:
    LatLon m_boatPosition;
    CNavMarkBase* m_active = nullptr;
};

// Inside the synthetic charts at their base place (lonShiftDeg 0).
inline constexpr LatLon kInsideBase{29.497, 89.246};
inline LatLon Shifted(const LatLon& p, double eastDeg) { return {p.latitude, p.longitude - eastDeg}; }

class AppTest : public ::testing::Test {
public:
    AppTest();
    void SetUp() override;
    void TearDown() override;

    // A synthetic north-up NOAA chart (800 m square) installed in place, its place moved
    // `lonShiftDeg` degrees east of the base.
    CInstalledChart* InstallChart(const std::string& name, std::uint32_t scale, double lonShiftDeg);
    CInstalledChart* GridRecord() const;
    AppStandInView* Open(CInstalledChart* record, std::int32_t mode = CHART_MODE_GRID, bool quickView = false);
    AppStandInView* ViewOf(IAppChartView* view) const { return dynamic_cast<AppStandInView*>(view); }
    std::size_t DocumentCount() const { return theApp.m_openDocuments.size(); }
    static void Pump(int ms = 0);

    // The Open Chart dialog's spy: the positions asked and the list setting during each.
    struct DialogCall {
        LatLon position;
        std::string listAllCharts;
    };
    std::vector<DialogCall> dialogCalls;
    std::optional<OpenChartChoice> dialogAnswer;  // nothing: cancelled
    void InstallDialogSpy();

    std::string m_chartDir;
    chartman_test::TestSettings m_settings;
    ScriptedMessageBoxes m_boxes;
    std::unique_ptr<CChartManager> m_manager;
    std::unique_ptr<CMainFrame> m_frame;
};

} // namespace helmora::test
