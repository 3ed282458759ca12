#pragma once
// The application object over a main frame with the shell's stand-ins (the property-sheet
// frame records what it shows), the chart template with plain chart views and the
// PlanBook template with the real frame and view. Pages may be replaced by recording ones.
#include "app/CorvexApp.h"
#include "app/MainFrame.h"
#include "app/ShellStandIns.h"
#include "model/core/AppSettings.h"
#include "model/objects/NavMarkBase.h"
#include "model/vessel/NavVesselLink.h"
#include "planbook/MDIChildWndPlanBook.h"
#include "planbook/PlanBookView.h"
#include "platform/widgets/View.h"
#include "tests/support/ScriptedMessageBoxes.h"

#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace helmora::test {

// A chart window's view: becomes g_pActiveView when activated, as the chart view does.
class ChartStandIn : public pf::View {
public:
    ~ChartStandIn() override;
    void OnActivateView(bool activate, pf::View*, pf::View*) override;
};

// What recording pages heard, in order ("Routes hint 1050 shown", "Marks shown 1", ...).
std::vector<std::string>& PageJournal();

// A page in a real page's place: its caption is the place's, it records hints and show
// notices, and a row "click" feeds the property sheet as the pages do.
class RecordingPage : public CPlanBookPage {
    Q_OBJECT
public:
    explicit RecordingPage(int place);
    static pf::res::DialogTable TableOf(int place);

    void OnNavUpdate(int hint, void* object) override;
    void ClickRow(CNavObject* object) { ShowSelection(object, false); }
    std::string m_name;

protected:
    void OnShowWindow(bool shown) override;
};

// The boat as the PlanBook sees it.
class PlanBookBoat : public CNavMarkBase, public INavVesselLink {
public:
    PlanBookBoat()
    {
        g_pBoat = this;
    }
    ~PlanBookBoat() override { g_pBoat = nullptr; }
    CNavMarkBase& VesselObject() override { return *this; }
    CNavMarkBase* ActiveMark() const override { return nullptr; }
    void SetActiveMark(CNavMarkBase*) override {}
    CNavRoute* ActiveRoute() const override { return nullptr; }
    void SetActiveRoute(CNavRoute*) override {}
    void SetLegStart(const LatLon&) override {}
    LatLon VesselPosition() const override { return m_position; }
    double TrueHeadingDeg() const override { return 0.0; }
    double DefaultArrivalRadiusKm() const override { return 0.3704; }
    void UpdateNavigation() override {}
    void PauseArrivalWatch() override {}
    void ResumeArrivalWatch() override {}
    CNavTrack* LiveTrack() const override { return nullptr; }
    void ForgetLiveTrack(CNavTrack*) override {}
};

class PlanBookTest : public ::testing::Test {
public:
    void SetUp() override;
    void TearDown() override;

    // The PlanBook command of the application; the PlanBook's view, or null.
    CPlanBookView* OpenPlanBook();
    pf::View* OpenChart();
    CPlanBookView* PlanBookView() const;
    CMDIChildWndPlanBook* PlanBookFrame() const;
    StandInPropertySheetFrame& SheetFrame() const;
    // Recording pages in the real ones' place for the sheets made from now on.
    void UseRecordingPages();
    RecordingPage* Page(int place) const;
    bool Execute(std::uint32_t id) { return m_frame->Router().Execute(id); }
    static void Pump(int ms = 0);

    ScriptedMessageBoxes m_boxes;
    std::unique_ptr<CAppSettings> m_settings;
    std::unique_ptr<CMainFrame> m_frame;
};

} // namespace helmora::test
