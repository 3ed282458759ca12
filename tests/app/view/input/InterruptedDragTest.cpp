// A boundary circle's radius drag whose release never comes to the view (a box took it, the
// user went to another window, chose a tool, pressed Esc or clicked again): the drag ends
// there, and nothing the user does next changes the radius, a silent change of a boundary
// alarm.
#include "tests/app/view/input/ViewInputSupport.h"

#include "app/MessageBoxBackend.h"
#include "model/core/Geodesy.h"
#include "model/objects/NavBoundaryCircle.h"
#include "model/objects/NavRoute.h"
#include "platform/widgets/ChildFrame.h"
#include "platform/widgets/MouseCapture.h"
#include "tests/support/GuiModalDriver.h"

#include <QAbstractButton>
#include <QMessageBox>

namespace helmora::test {
namespace {

constexpr std::uint32_t ID_NEW_ROUTE = 32783;

class InterruptedDrag : public GridViewTest {
public:
    void SetUp() override
    {
        GridViewTest::SetUp();
        g_pSettings->SetValue(AppSetting::PromptForNameOfNewObject, "F");
    }

    // A circle about (300, 200) whose rim runs through (400, 200); its rim point on the
    // right.
    CNavBoundaryCircle* Circle(QPoint& rim)
    {
        auto* circle = g_pNavObjects->CreateNavObject<CNavBoundaryCircle>();
        circle->InitNew(view->Chart()->PointToLatLon({300, 200}));
        circle->m_radius =
            ComputeRangeBearing(circle->GetPosition(), view->Chart()->PointToLatLon({400, 200})).distanceKm;
        circle->UpdateViewDataAll();
        const auto* data = dynamic_cast<CNavCircleViewData*>(circle->MarkViewData(view->ViewIndex()));
        rim = data ? QPoint(data->m_ellipseBox.right, 200) : QPoint(400, 200);
        return circle;
    }
};

struct Ending {
    const char* name;
    int kind;
};
enum { kBox, kOtherWindow, kToolChange, kEscape, kNextClick };

TEST_F(InterruptedDrag, ARadiusDragWithoutItsReleaseEndsAndTheNextClicksLeaveTheRadius)
{
    const Ending endings[] = {{"a box", kBox},
                              {"another window", kOtherWindow},
                              {"a tool chosen", kToolChange},
                              {"Esc", kEscape},
                              {"the next click", kNextClick}};
    for (const Ending& e : endings) {
        SCOPED_TRACE(e.name);
        QPoint rim;
        CNavBoundaryCircle* circle = Circle(rim);
        Press(*view, rim);
        ASSERT_EQ(view->m_resizeCircle, circle);
        DragTo(*view, rim + QPoint(20, 0));
        const double dragged = circle->m_radius;
        // The release goes elsewhere; what ends the drag comes instead.
        switch (e.kind) {
        case kBox:
            AnswerAProgramBox(*m_frame);
            break;
        case kOtherWindow: {
            CCorvexView* other = Open(GridRecord());
            ASSERT_TRUE(other);
            other->GetParentFrame()->ActivateFrame();
            Pump();
            view->GetParentFrame()->ActivateFrame();
            Pump();
            other->GetDocument()->OnCloseDocument();
            Pump();
            break;
        }
        case kToolChange:
            RunCommand(*view, ID_NEW_ROUTE);
            break;
        case kEscape:
            Key(*view, Qt::Key_Escape);
            break;
        case kNextClick: {
            // On a mark: the click that ends the drag neither selects nor drags it.
            CNavMark* mark = MarkAt(*view, {150, 120});
            Click(*view, {150, 120});
            EXPECT_EQ(view->m_selection.get(), static_cast<CNavObject*>(circle));
            EXPECT_EQ(view->m_dragObject, nullptr);
            delete mark;
            break;
        }
        }
        EXPECT_EQ(view->m_resizeCircle, nullptr);
        EXPECT_NE(pf::MouseCapture::GetCapture(), view);
        // The route the user draws next changes nothing of the circle.
        if (view->m_toolMode != CCorvexView::TOOL_ROUTE)
            RunCommand(*view, ID_NEW_ROUTE);
        Click(*view, {500, 330});
        Click(*view, {520, 350});
        EXPECT_DOUBLE_EQ(circle->m_radius, dragged);
        ASSERT_TRUE(view->m_construction);
        EXPECT_EQ(view->m_construction->MarkCount(), 2);
        Key(*view, Qt::Key_Escape);
        delete circle;
        for (CNavObject* route : g_pNavObjects->ListObjects(NavList::Routes))
            delete route;
        BroadcastUpdateHint(nullptr, HINT_MARK_DELETED, nullptr);
    }
}

// Another window deletes the circle while its drag here has lost its release: the next click
// here touches nothing of it.
TEST_F(InterruptedDrag, ACircleDeletedElsewhereDuringItsRadiusDragIsNeverTouched)
{
    QPoint rim;
    CNavBoundaryCircle* circle = Circle(rim);
    Press(*view, rim);
    ASSERT_EQ(view->m_resizeCircle, circle);
    CCorvexView* other = Open(GridRecord());
    ASSERT_TRUE(other);
    SetClientSize(*other, 600, 400);
    other->m_selection = circle;
    g_pSettings->SetValue(AppSetting::DeletionConfirmation, "F");
    RunCommand(*other, 32837);  // Delete
    ASSERT_TRUE(g_pNavObjects->ListObjects(NavList::BoundaryCircles).empty());
    view->GetParentFrame()->ActivateFrame();
    Pump();
    RunCommand(*view, ID_NEW_ROUTE);
    Click(*view, {500, 330});
    DragTo(*view, {510, 340});
    Release(*view, {510, 340});
    EXPECT_EQ(view->m_resizeCircle, nullptr);
    Key(*view, Qt::Key_Escape);
}

// A second press whose release never came between (it went elsewhere): the drag the first
// press started ends as a release ends it, and only the second one runs.
TEST_F(InterruptedDrag, APressDuringADragEndsItFirst)
{
    CNavMark* labelled = MarkAt(*view, {150, 200});
    labelled->m_labelFlags = CNavMarkBase::kShowName;
    labelled->UpdateViewDataAll();
    const CNavMarkViewData* data = labelled->MarkViewData(view->ViewIndex());
    ASSERT_TRUE(data);
    const QPoint label{data->m_namePoint.x + 3, data->m_namePoint.y + 3};
    CNavMark* other = MarkAt(*view, {400, 250});
    Press(*view, label);
    ASSERT_EQ(view->m_labelObject, labelled);
    HintSpy spy(*m_frame);
    Press(*view, {400, 250});
    EXPECT_EQ(view->m_labelObject, nullptr);
    EXPECT_EQ(view->m_dragObject, other);
    ASSERT_GE(spy.heard.size(), 1u);
    EXPECT_EQ(spy.heard.front().hint, HINT_OBJECT_MOVED) << "the label drag ended as its release ends it";
    EXPECT_EQ(spy.heard.front().object, static_cast<CNavObject*>(labelled));
    Release(*view, {410, 260});
}

} // namespace
} // namespace helmora::test
