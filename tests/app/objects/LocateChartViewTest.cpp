// Locate on a real chart: from the main frame with no chart window open, a mark inside
// 11361_2: the Open Chart dialog opens the chart's window, and the window is centred on the
// mark; then from the window, without the chart search, another mark.
#include "app/objects/LocateDlg.h"
#include "app/objects/ObjectDialogLinks.h"
#include "charts/manager/InstalledChartNOAARaster.h"
#include "model/objects/NavMark.h"
#include "model/objects/NavObjectManager.h"
#include "platform/widgets/Dialog.h"
#include "platform/widgets/Document.h"
#include "platform/widgets/ListBox.h"
#include "tests/app/ChartViewFixture.h"
#include "tests/support/GuiModalDriver.h"
#include "tests/support/TestEnv.h"

#include <algorithm>
#include <cstdlib>

#include <QAbstractButton>
#include <QTimer>

namespace helmora::test {
namespace {

TEST_F(ChartViewTest, LocateFromTheFrameOpensTheMarksChartCentredOnTheMark)
{
    HELMORA_REQUIRE_FIXTURES(fixtures);
    auto* record =
        dynamic_cast<CInstalledChartNOAARaster*>(InstallInPlace(fixtures / "charts" / "noaa" / "11361_2.KAP"));
    ASSERT_TRUE(record);
    // A third of the way from the north-west corner: inside the chart, off its middle.
    const LatLon nw = record->m_calNW.position, se = record->m_calSE.position;
    const LatLon at{nw.latitude + (se.latitude - nw.latitude) / 3, nw.longitude + (se.longitude - nw.longitude) / 3};
    ASSERT_TRUE(record->ContainsPosition(at));
    auto* mark = g_pNavObjects->CreateNavObject<CNavMark>();
    mark->InitNew(CNavObjRef(), at, false);
    mark->m_name = "Bell 7";
    ASSERT_TRUE(theApp.m_openDocuments.empty());

    ModalDriver driver;
    driver.Expect("220")
        .Do([](QWidget* w) {
            auto* list = static_cast<pf::Dialog*>(w)->ItemAs<pf::DropDownList>(1427);
            ASSERT_NE(list, nullptr);
            const int row = list->findText("Bell 7");
            ASSERT_GE(row, 0);
            list->SetCurSel(row);
            // Go To after the driver's step: the Open Chart dialog it runs is driven next.
            QTimer::singleShot(0, w, [w] {
                if (auto* go = w->findChild<QAbstractButton*>("1"))
                    go->click();
            });
        });
    std::string chosen;
    driver.Expect("130")
        .Do([&](QWidget* w) {
            auto* list = static_cast<pf::Dialog*>(w)->ItemAs<pf::ListBox>(1002);
            ASSERT_NE(list, nullptr);
            for (int i = 0; i < list->GetCount(); ++i)
                if (list->GetText(i) == record->m_name)
                    list->SetCurSel(i);
            chosen = list->GetText(list->GetCurSel());
        })
        .Press(1);
    ASSERT_TRUE(m_frame->Router().Execute(ID_TOOLS_LOCATE));
    Pump(50);
    driver.Verify();
    EXPECT_EQ(chosen, record->m_name);

    ASSERT_EQ(theApp.m_openDocuments.size(), 1u);
    auto* view = dynamic_cast<CCorvexView*>(theApp.m_openDocuments.Documents().front()->FirstView());
    ASSERT_TRUE(view);
    EXPECT_EQ(view->Chart()->Record(), record);
    EXPECT_EQ(view->m_selection.get(), mark);
    const pf::Point p = view->LatLonToViewPixel(mark->GetPosition());
    EXPECT_LE(std::abs(p.x - view->m_center.x), 1) << p.x << " " << view->m_center.x;
    EXPECT_LE(std::abs(p.y - view->m_center.y), 1) << p.y << " " << view->m_center.y;

    // From the view itself, without the chart search: selected, centred and repainted at once.
    const LatLon there{nw.latitude + (se.latitude - nw.latitude) * 0.6,
                       nw.longitude + (se.longitude - nw.longitude) * 0.55};
    auto* can = g_pNavObjects->CreateNavObject<CNavMark>();
    can->InitNew(CNavObjRef(), there, false);
    can->m_name = "Can 3";
    CLocateDlg dlg;
    dlg.m_pView = view;
    view->RecordInvalidations(true);
    ModalDriver second;
    second.Expect("220")
        .Check(1423, false)
        .Do([](QWidget* w) {
            auto* list = static_cast<pf::Dialog*>(w)->ItemAs<pf::DropDownList>(1427);
            ASSERT_NE(list, nullptr);
            list->SetCurSel(list->findText("Can 3"));
        })
        .Press(1);
    EXPECT_EQ(dlg.DoModal(), IDOK);
    second.Verify();
    EXPECT_EQ(view->m_selection.get(), can);
    const pf::Point q = view->LatLonToViewPixel(there);
    EXPECT_LE(std::abs(q.x - view->m_center.x), 1);
    EXPECT_LE(std::abs(q.y - view->m_center.y), 1);
    const std::vector<pf::Rect> rects = view->TakeInvalidated();
    EXPECT_NE(std::find(rects.begin(), rects.end(), pf::ClampRect(can->ViewData(view->ViewIndex())->m_extent)),
              rects.end());
    view->RecordInvalidations(false);
}

} // namespace
} // namespace helmora::test
