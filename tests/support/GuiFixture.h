#pragma once
// The window-layer test fixture (offscreen platform): a main window with its MDI area and
// command router, an application command target at the end of the route, the chart
// template (129) with stand-in chart views and the PlanBook template (210) with its
// fixed-size frame, the scripted message boxes (no box ever waits for a user), the hint
// broadcast wired to the open documents' views with a spy in the console's place, the
// beep counter reset, and helpers to pump the event loop.
#include "model/core/UpdateHints.h"
#include "platform/widgets/CommandTarget.h"
#include "platform/widgets/DocTemplate.h"
#include "platform/widgets/DocumentList.h"
#include "platform/widgets/MdiFrame.h"
#include "tests/support/GuiStandInView.h"
#include "tests/support/ScriptedMessageBoxes.h"

#include <functional>
#include <map>
#include <memory>
#include <string>

#include <gtest/gtest.h>

namespace helmora::test {

// A receiver of the hint broadcast in the console's place: records every hint.
class HintSpy : public IUpdateHintReceiver {
public:
    struct Hint {
        const IUpdateHintReceiver* sender;
        int code;
        void* object;
    };
    std::vector<Hint> hints;
    void OnUpdateHint(const IUpdateHintReceiver* sender, int hint, void* object) override
    {
        hints.push_back({sender, hint, object});
    }
};

// The application's command target in tests: commands by id, with optional check state.
class TestAppTarget : public pf::CommandTarget {
public:
    std::map<std::uint32_t, std::function<void()>> commands;
    std::map<std::uint32_t, bool> checked;
    bool OnCmdMsg(std::uint32_t id, pf::CommandCall& call) override;
};

class GuiFixture : public ::testing::Test {
public:
    static constexpr std::uint32_t kChartTemplate = 129;
    static constexpr std::uint32_t kPlanBookTemplate = 210;
    static constexpr QSize kPlanBookClient{420, 300};

    void SetUp() override;
    void TearDown() override;

    pf::MdiFrame& Frame() { return *m_frame; }
    // Opens a chart window with a stand-in view titled `title`; null when it failed.
    StandInView* OpenChart(const std::string& title = "<Grid> - 1:2500 (1:2500)  Plotting Grid");
    StandInView* OpenPlanBook();
    // Delivers posted events (deferred deletions included) for about `ms` milliseconds.
    static void Pump(int ms = 0);
    static std::vector<std::string>& Journal() { return StandInView::Journal(); }

    ScriptedMessageBoxes m_boxes;
    HintSpy m_hintSpy;
    pf::DocumentList m_documents;
    TestAppTarget m_app;
    std::unique_ptr<pf::MdiFrame> m_frame;
    std::unique_ptr<pf::DocTemplate> m_chartTemplate;
    std::unique_ptr<pf::DocTemplate> m_planBookTemplate;
    // Set before OpenChart to adjust the next view (for example to make it throw).
    std::function<void(StandInView&)> m_prepareView;
    std::string m_nextTitle;
};

} // namespace helmora::test
