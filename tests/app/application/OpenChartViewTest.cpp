// The hand-over record and the opening of chart windows.
#include "tests/app/application/AppFixture.h"

#include "app/CorvexDoc.h"
#include "charts/manager/InstalledChartEmpty.h"
#include "platform/widgets/Document.h"
#include "tests/support/TestEnv.h"

#include <filesystem>
#include <stdexcept>

namespace helmora::test {
namespace {

// Gives every field a value other than its reset value first, so that a field the reset forgets
// still shows the old one. The source view is the one field that must come through unchanged.
TEST(ViewHandOver, ResetGivesTheTableAndKeepsTheSourceView)
{
    ViewHandOver record;
    auto* const someView = reinterpret_cast<IAppChartView*>(&record);  // never dereferenced
    // The record's own address serves as a pointer that is not null and is only compared. The
    // reset must therefore not delete the chart; it may only forget it.
    auto* const somePointer = reinterpret_cast<CChartBase*>(&record);
    record.sourceView = someView;
    record.chart = somePointer;
    record.effectiveScale = 40000;
    record.center = {12.5, 45.25};
    record.autoScroll = 2;
    record.selection = reinterpret_cast<CNavObject*>(&record);
    record.construction = reinterpret_cast<CNavCollectionBase*>(&record);
    record.dragObject = reinterpret_cast<CNavMarkBase*>(&record);
    record.labelObject = reinterpret_cast<CNavMarkBase*>(&record);
    record.labelPart = 2;
    record.toolMode = 7;
    record.dragOffset = {3, -4};
    record.rubberBand = true;
    record.rubberEnd = {100, 200};
    for (auto& cursor : record.cursors)
        cursor = QCursor(Qt::CrossCursor);
    record.captured = true;
    // Zero here because the reset value is 1; the other way round the check below would prove
    // nothing.
    record.quickViewShown = 0;

    ResetViewHandOver(record);

    EXPECT_EQ(record.sourceView, someView);
    EXPECT_EQ(record.chart, nullptr);
    EXPECT_EQ(record.effectiveScale, 0xFFFFFFFFu);
    // Outside the range of real latitudes and longitudes, so the value cannot be mistaken for a
    // place.
    EXPECT_EQ(record.center.latitude, 999.999);
    EXPECT_EQ(record.center.longitude, 999.999);
    EXPECT_EQ(record.autoScroll, 0);
    EXPECT_EQ(record.selection, nullptr);
    EXPECT_EQ(record.construction, nullptr);
    EXPECT_EQ(record.dragObject, nullptr);
    EXPECT_EQ(record.labelObject, nullptr);
    EXPECT_EQ(record.labelPart, 0);
    EXPECT_EQ(record.toolMode, 1);
    EXPECT_EQ(record.dragOffset, (pf::Point{0, 0}));
    EXPECT_FALSE(record.rubberBand);
    EXPECT_EQ(record.rubberEnd, (pf::Point{0, 0}));
    for (const auto& cursor : record.cursors)
        EXPECT_FALSE(cursor.has_value()) << "the system arrow";
    EXPECT_FALSE(record.captured);
    EXPECT_EQ(record.quickViewShown, 1);

    // A new record (and the application's) starts reset.
    const ViewHandOver fresh;
    // The reset leaves this field alone, so in a new record its null has to come from the
    // initialisation.
    EXPECT_EQ(fresh.sourceView, nullptr);
    EXPECT_EQ(fresh.effectiveScale, 0xFFFFFFFFu);
    EXPECT_EQ(fresh.toolMode, 1);
    EXPECT_EQ(fresh.quickViewShown, 1);
}

using OpenChartViewTest = AppTest;

// Follows the chart from the record into the view. Opening puts the new chart into the
// application's hand-over record, the view takes it over, and the record's pointer is null
// afterwards, so that one chart never has two owners.
TEST_F(OpenChartViewTest, TheGridOpensOneWindowThatAdoptsItsChart)
{
    for (const bool quickView : {false, true}) {
        SCOPED_TRACE(quickView ? "QuickView shown" : "QuickView hidden");
        // The window of the first pass stays open, so the second pass starts with one more
        // document; the check counts from here.
        const std::size_t before = DocumentCount();
        AppStandInView* view = Open(GridRecord(), CHART_MODE_GRID, quickView);
        ASSERT_NE(view, nullptr);
        EXPECT_EQ(DocumentCount(), before + 1);
        EXPECT_EQ(theApp.m_openDocuments.Documents().back(), view->GetDocument()) << "appended";
        EXPECT_NE(dynamic_cast<CCorvexDoc*>(view->GetDocument()), nullptr);
        ASSERT_NE(view->Chart(), nullptr);
        EXPECT_EQ(view->received.chart, view->Chart()) << "the view took the chart the record held";
        EXPECT_EQ(view->Chart()->Record(), GridRecord());
        EXPECT_EQ(theApp.m_handOver.chart, nullptr) << "no later view can adopt it again";
        // The chart's own scale has replaced the reset value 0xFFFFFFFF.
        EXPECT_EQ(view->received.effectiveScale, 2500u);
        EXPECT_EQ(view->received.quickViewShown, quickView ? 1 : 0);
        EXPECT_EQ(view->received.toolMode, 1) << "no source: a reset record";
        EXPECT_TRUE(view->received.center.IsUndefined());
    }
}

// The source's values differ from the reset ones, so a field that was not copied would show: tool
// mode 5 against 1, automatic scrolling 1 against 0, and a real centre against an undefined one.
TEST_F(OpenChartViewTest, ASourceRecordIsCopiedAndTheQuickViewFlagIsTheCallers)
{
    ViewHandOver source;
    source.toolMode = 5;
    source.autoScroll = 1;
    source.center = {30.0, 120.0};
    // The source says hidden and the caller says shown; the caller wins, and the view receives 1.
    source.quickViewShown = 0;
    AppStandInView* view = ViewOf(theApp.OpenChartView(GridRecord(), CHART_MODE_GRID, &source, true));
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->received.toolMode, 5);
    EXPECT_EQ(view->m_toolMode, 5);
    EXPECT_EQ(view->received.autoScroll, 1);
    EXPECT_EQ(view->received.center.latitude, 30.0);
    EXPECT_EQ(view->received.quickViewShown, 1);
    EXPECT_EQ(view->received.effectiveScale, 2500u) << "the new chart's native scale";
}

TEST_F(OpenChartViewTest, ARecordThatGivesNoChartOpensNothing)
{
    // A window is open beforehand, so the count at the end shows both that none was added and that
    // this one was not lost.
    Open(GridRecord());
    ASSERT_EQ(DocumentCount(), 1u);
    CInstalledChart* missing = InstallChart("GONE", 40000, 0.0);
    ASSERT_NE(missing, nullptr);
    // The record stays valid while its file is gone, so the failure comes from loading the chart
    // and not from choosing its class.
    std::filesystem::remove(TestDir() / "cd" / "GONE.eap");
    CInstalledChart unknown;  // no chart class knows it

    m_boxes.Clear();
    EXPECT_EQ(theApp.OpenChartView(&unknown, CHART_MODE_GRID, nullptr, false), nullptr);
    // The two failures differ in what the user sees: an unknown record gives null without a box, a
    // chart that cannot be loaded gives null after at least one.
    EXPECT_EQ(m_boxes.Count(), 0u);
    EXPECT_EQ(theApp.OpenChartView(missing, CHART_MODE_FRAME, nullptr, false), nullptr);
    EXPECT_GE(m_boxes.Count(), 1u) << "the chart said why";
    EXPECT_EQ(DocumentCount(), 1u);
    EXPECT_EQ(theApp.m_handOver.chart, nullptr);
}

TEST_F(OpenChartViewTest, NoViewMeansNoWindowAndTheChartIsDeleted)
{
    // LeakSanitizer checks that the chart built for the window did not stay behind.
    theApp.SetChartViewFactory([]() -> pf::View* { return nullptr; });
    EXPECT_EQ(theApp.OpenChartView(GridRecord(), CHART_MODE_GRID, nullptr, true), nullptr);
    EXPECT_EQ(DocumentCount(), 0u);
    EXPECT_EQ(theApp.m_handOver.chart, nullptr);

    // A view that fails before it took the chart: the same.
    struct Failing : AppStandInView {
        // Throws without calling the base class, so the chart is still in the hand-over record at
        // that moment.
        void OnInitialUpdate() override { throw std::runtime_error("unreadable state"); }
    };
    theApp.SetChartViewFactory([] { return new Failing; });
    // The exception must reach the caller, and the half-made window and the chart must be gone all
    // the same.
    EXPECT_THROW(theApp.OpenChartView(GridRecord(), CHART_MODE_GRID, nullptr, true), std::runtime_error);
    Pump();
    EXPECT_EQ(DocumentCount(), 0u);
    EXPECT_EQ(theApp.m_handOver.chart, nullptr);
}

TEST_F(OpenChartViewTest, ClosingAWindowTakesItsDocumentOutOfTheList)
{
    AppStandInView* first = Open(GridRecord());
    AppStandInView* second = Open(GridRecord());
    ASSERT_TRUE(first && second);
    pf::Document* const kept = second->GetDocument();
    // Closes the older of the two, so the one kept has to move up to the front of the list.
    first->GetDocument()->OnCloseDocument();
    Pump();
    ASSERT_EQ(DocumentCount(), 1u);
    EXPECT_EQ(theApp.m_openDocuments.front(), kept);
}

} // namespace
} // namespace helmora::test
