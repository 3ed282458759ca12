/*
 * Builds and takes down the scene in which the view commands run, and records what they announce.
 * SetUp opens the view first because later steps convert pixels through its chart. Hints gather in
 * one spy until a Take call returns and clears them, so a test empties it before the command it
 * measures.
 */
#include "tests/app/view/commands/ViewCommandsFixture.h"

#include "model/core/AppSettings.h"
#include "model/core/UpdateHints.h"
#include "model/objects/NavObjectManager.h"
#include "platform/widgets/Beep.h"
#include "platform/widgets/MouseCapture.h"

namespace helmora::test {

void ViewCommandsTest::SetUp()
{
    ChartViewTest::SetUp();
    m_settings.Get().SetValue(AppSetting::DeletionConfirmation, "F");
    m_view = Open(GridRecord());
    ASSERT_NE(m_view, nullptr);
    SetClientSize(*m_view, 800, 400);
    m_boat = g_pNavObjects->CreateNavObject<ObjectsBoat>();
    m_boat->SetPositionQuiet(At({400, 200}));
    g_pBoat = m_boat;
    SetConsoleHintReceiver(&m_spy);
    pf::ResetBeepCounts();
}

// The view's pointers are cleared before the base class takes the scene down. A test that closes
// the window itself sets m_view to null, and the view is then left alone.
void ViewCommandsTest::TearDown()
{
    SetConsoleHintReceiver(nullptr);
    pf::MouseCapture::ReleaseCapture();
    if (m_view) {
        m_view->m_construction = nullptr;
        m_view->m_rubberBand = false;
        m_view->m_selection = nullptr;
    }
    ChartViewTest::TearDown();
}

// New marks are appended to the caller's vector, which is not cleared. Labels go into the
// description because commands renumber the names.
CNavRoute* ViewCommandsTest::MakeRoute(const std::string& name, std::initializer_list<pf::Point> points,
                                       std::vector<CNavMark*>& marks, const std::string& prefix)
{
    auto* route = g_pNavObjects->CreateNavObject<CNavRoute>();
    route->m_name = name;
    int i = 0;
    for (pf::Point p : points) {
        auto* mark = g_pNavObjects->CreateNavObject<CNavMark>();
        mark->InitNew(route->SelfRef(), At(p), false);
        mark->m_description = prefix + std::to_string(++i);
        route->InsertMark(mark);
        marks.push_back(mark);
    }
    return route;
}

std::vector<std::string> ViewCommandsTest::Labels(const CNavCollectionBase* collection)
{
    std::vector<std::string> labels;
    for (int i = 0; i < collection->MarkCount(); ++i)
        labels.push_back(collection->MarkAt(i)->m_description);
    return labels;
}

std::vector<int> ViewCommandsTest::TakeHints()
{
    std::vector<int> codes;
    for (const HintSpy::Hint& h : m_spy.hints)
        codes.push_back(h.code);
    m_spy.hints.clear();
    return codes;
}

// Empties the spy completely, dropped codes included.
std::vector<int> ViewCommandsTest::TakeCommandHints()
{
    std::vector<int> codes = TakeHints();
    std::erase_if(codes, [](int code) {
        return code == HINT_OBJECT_RENAMED || code == HINT_OBJECT_ACTIVATED || code == HINT_OBJECT_DEACTIVATED;
    });
    return codes;
}

} // namespace helmora::test
