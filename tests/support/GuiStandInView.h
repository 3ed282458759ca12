#pragma once
// A stand-in chart view for the window layer's tests: a plain view that paints a plotting
// grid (white water, grey lines every 50 pixels) and records what the layer tells it.
//
// THE PLACE WHERE THE REAL CHART VIEW PLUGS IN: once app/ has `CCorvexView` and charts/
// the plotting-grid record (`CInstalledChartEmpty`), GuiFixture's chart template builds
// `CCorvexView` on the plotting-grid record instead of this class (see GuiFixture.cpp,
// MakeChartView).
#include "model/core/UpdateHints.h"
#include "platform/core/Types.h"
#include "platform/widgets/CommandTarget.h"
#include "platform/widgets/View.h"

#include <functional>
#include <map>
#include <string>
#include <vector>

namespace helmora::test {

class StandInView : public pf::View, public IUpdateHintReceiver {
    Q_OBJECT
public:
    static constexpr pf::COLORREF kWater = pf::RGB(255, 255, 255);
    static constexpr pf::COLORREF kGridLine = pf::RGB(160, 160, 160);
    static constexpr int kGridStep = 50;

    explicit StandInView(std::string title = "<Grid> - 1:2500 (1:2500)  Plotting Grid");
    ~StandInView() override;

    // What the layer delivered, in order ("init", "activate", "deactivate", "timer 17",
    // "command 32793", "closing", "print begin" ...), shared by every stand-in so that a
    // test sees the order across views; each entry starts with the view's name.
    static std::vector<std::string>& Journal();
    const std::string& Name() const { return m_name; }

    // Commands this view handles: id to handler; the update state comes from `checked`.
    std::map<std::uint32_t, std::function<void()>> commands;
    std::map<std::uint32_t, bool> checked;
    // Thrown from OnInitialUpdate when set (a state file that cannot be read).
    std::function<void()> onInitialUpdate;
    QSize sizeAtInitialUpdate;

    void OnInitialUpdate() override;
    void OnActivateView(bool activate, pf::View* activated, pf::View* deactivated) override;
    void OnDraw(QPainter& painter) override;
    void OnTimer(std::uint32_t id) override;
    void OnDocumentClosing() override;
    bool OnCmdMsg(std::uint32_t id, pf::CommandCall& call) override;
    // Hints arrive as "<name> hint <code>".
    void OnUpdateHint(const IUpdateHintReceiver* sender, int hint, void* object) override;

private:
    std::string m_name;
    std::string m_title;
};

} // namespace helmora::test
