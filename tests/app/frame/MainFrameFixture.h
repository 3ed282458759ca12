#pragma once
// A main frame with the shell's stand-ins (or the links a test installs), its own settings
// file, a chart template whose views hear night colours, and the scripted message boxes.
#include "app/AppChartView.h"
#include "app/MainFrame.h"
#include "app/ShellStandIns.h"
#include "model/core/AppSettings.h"
#include "model/objects/NavMarkBase.h"
#include "model/vessel/NavVesselLink.h"
#include "platform/widgets/DocTemplate.h"
#include "platform/widgets/DocumentList.h"
#include "platform/widgets/View.h"
#include "tests/support/ScriptedMessageBoxes.h"

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace helmora::test {

// A chart view for the frame: records night colours ("A night") and handles the commands
// a test gives it.
class NightView : public pf::View, public IAppChartView {
public:
    explicit NightView(std::string name) : m_name(std::move(name)) {}
    CChartBase* Chart() const override { return nullptr; }
    void ApplyNightColors(bool night) override { Log().push_back(m_name + (night ? " night" : " day")); }
    void SaveToolState(ViewHandOver&) override {}
    void RestoreToolState(const ViewHandOver&) override {}
    pf::View* AsView() override { return this; }
    bool IsFrameMinimized() const override { return false; }
    void RestoreFrame() override {}
    void BringFrameToTop() override {}
    void FocusView() override {}
    bool CenterOnLatLon(const LatLon&) override { return true; }
    bool OnCmdMsg(std::uint32_t id, pf::CommandCall& call) override;

    static std::vector<std::string>& Log();
    std::map<std::uint32_t, std::function<void()>> commands;

private:
    std::string m_name;
};

// The boat as the frame sees it: a positioned object behind g_pBoat while it lives.
class TestBoat : public CNavMarkBase, public INavVesselLink {
public:
    explicit TestBoat(const LatLon& position)
    {
        m_position = position;
        g_pBoat = this;
    }
    ~TestBoat() override { g_pBoat = nullptr; }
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

private:
    LatLon m_position;
};

// A view that is no chart view (the PlanBook's place).
class PlainView : public pf::View {};

class TestMainFrame : public CMainFrame {
public:
    using CMainFrame::createPopupMenu;
    std::function<bool(ToolbarSelection&)> toolbarDialog;
    bool RunToolbarSelectionDialog(ToolbarSelection& selection) override
    {
        return toolbarDialog ? toolbarDialog(selection) : CMainFrame::RunToolbarSelectionDialog(selection);
    }
};

class MainFrameTest : public ::testing::Test {
public:
    void SetUp() override;
    void TearDown() override;

    // Makes the frame (Create, the console's panes and layout) and shows it.
    void Build();
    TestMainFrame& Frame() { return *m_frame; }
    StandInConsole* Console() { return dynamic_cast<StandInConsole*>(m_frame->Console()); }
    // Opens a chart window (a NightView named `name`), or a window with a plain view.
    NightView* OpenChart(const std::string& name);
    pf::View* OpenPlain();
    // The first target of the frame's route that has a handler for the command.
    pf::CommandTarget* Receiver(std::uint32_t id);
    static void Pump(int ms = 0);

    std::string IniPath() const;

    ScriptedMessageBoxes m_boxes;
    std::unique_ptr<CAppSettings> m_settings;
    pf::DocumentList m_documents;
    std::unique_ptr<TestMainFrame> m_frame;
    std::unique_ptr<pf::DocTemplate> m_chartTemplate;
    std::unique_ptr<pf::DocTemplate> m_plainTemplate;
    std::string m_nextName;
};

// The ids of a menu's or toolbar's actions in order, 0 for separators and submenus.
std::vector<std::uint32_t> ActionIds(const QList<QAction*>& actions);

} // namespace helmora::test
