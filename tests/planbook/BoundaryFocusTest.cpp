// The Boundaries page in the program's main frame: a boundary mark moved while a chart
// window is current refills the page without bringing the PlanBook to the front; the page
// has the focus once the PlanBook is current again.
#include "planbook/PPPlanBoundaries.h"

#include "model/objects/NavBoundary.h"
#include "model/objects/NavBoundaryMark.h"
#include "model/objects/NavObjectManager.h"
#include "platform/widgets/ChildFrame.h"
#include "platform/widgets/ListBox.h"
#include "tests/planbook/PlanBookFixture.h"

#include <memory>

#include <QApplication>
#include <QMdiArea>
#include <QMdiSubWindow>

namespace helmora::test {
namespace {

TEST_F(PlanBookTest, ABoundaryMarkMovedInAChartWindowLeavesThatWindowCurrent)
{
    auto manager = std::make_unique<CNavObjectManager>(false);
    auto* boundary = manager->CreateNavObject<CNavBoundary>();
    boundary->Rename("Shoal");
    std::vector<CNavBoundaryMark*> marks;
    for (const LatLon& p : {LatLon(47.5, 122.0), LatLon(47.6, 122.0), LatLon(47.6, 122.1)}) {
        auto* mark = manager->CreateNavObject<CNavBoundaryMark>();
        mark->InitNew(CNavObjRef(static_cast<CNavObject*>(boundary)), p);
        boundary->InsertMark(mark);
        marks.push_back(mark);
    }
    CPlanBookView* view = OpenPlanBook();
    ASSERT_NE(view, nullptr);
    view->m_pSheet->SetActivePage(3);
    Pump();
    auto* page = dynamic_cast<CPPPlanBoundaries*>(view->m_pSheet->m_pBoundariesPage.get());
    ASSERT_NE(page, nullptr);
    ASSERT_TRUE(page->m_bShown);
    ASSERT_EQ(page->BoundaryList()->GetCount(), 1);
    const std::string before = page->BoundaryList()->GetText(0);

    pf::View* chart = OpenChart();
    ASSERT_NE(chart, nullptr);
    QMdiSubWindow* chartWindow = m_frame->MdiArea()->currentSubWindow();
    ASSERT_NE(chartWindow, nullptr);
    ASSERT_NE(chartWindow, PlanBookFrame());
    marks[2]->SetPosition(LatLon(47.7, 122.2));
    Pump(50);
    EXPECT_EQ(m_frame->MdiArea()->currentSubWindow(), chartWindow);
    EXPECT_NE(page->BoundaryList()->GetText(0), before); // refilled with the new length
    EXPECT_FALSE(page->Window()->isAncestorOf(QApplication::focusWidget()));

    PlanBookFrame()->ActivateFrame();
    Pump(50);
    QWidget* focus = QApplication::focusWidget();
    ASSERT_NE(focus, nullptr);
    EXPECT_TRUE(focus == page->Window() || page->Window()->isAncestorOf(focus)) << focus->metaObject()->className();

    theApp.m_openDocuments.CloseAll();
    Pump();
    manager.reset();
}

} // namespace
} // namespace helmora::test
