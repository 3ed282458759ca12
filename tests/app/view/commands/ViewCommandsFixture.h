#pragma once
// What the view commands' tests share: a plotting-grid chart window of 800 x 400, a boat
// whose active mark and route the objects set, a hint spy in the console's place, the beep
// counts reset, deletion without confirmation unless a test asks for it, and helpers that
// make routes and marks at view pixels.
#include "tests/app/ChartViewFixture.h"
#include "tests/app/objects/ObjectDialogFixture.h"
#include "tests/support/GuiFixture.h"

#include "model/objects/NavMark.h"
#include "model/objects/NavRoute.h"

#include <initializer_list>
#include <string>
#include <vector>

namespace helmora::test {

class ViewCommandsTest : public ChartViewTest {
public:
    void SetUp() override;
    void TearDown() override;

    LatLon At(pf::Point p) const { return m_view->Chart()->PointToLatLon(p); }
    pf::Point PixelOf(const CNavMarkBase* mark) const { return m_view->LatLonToViewPixel(mark->GetPosition()); }
    // A route of new marks at the pixels, each mark's description its label ("m1", ...).
    CNavRoute* MakeRoute(const std::string& name, std::initializer_list<pf::Point> points,
                         std::vector<CNavMark*>& marks, const std::string& prefix = "m");
    // The marks' labels in the collection's order.
    static std::vector<std::string> Labels(const CNavCollectionBase* collection);
    // The hint codes heard since the last call (and forgets them).
    std::vector<int> TakeHints();
    // The same without the model's own announcements that follow a change (renumbered
    // points renamed, a mark activated or let go).
    std::vector<int> TakeCommandHints();
    bool Alive(const CNavObjRef& ref) const { return g_pNavObjects->IsLiveObject(ref); }
    // The view as the sender of its broadcasts.
    const IUpdateHintReceiver* ViewSender() const
    {
        return dynamic_cast<const IUpdateHintReceiver*>(static_cast<const pf::View*>(m_view));
    }
    void Run(std::uint32_t id)
    {
        pf::CommandCall call = pf::CommandCall::Run();
        ASSERT_TRUE(m_view->OnCmdMsg(id, call)) << "no handler for " << id;
    }

    CCorvexView* m_view = nullptr;
    ObjectsBoat* m_boat = nullptr;
    HintSpy m_spy;
};

} // namespace helmora::test
