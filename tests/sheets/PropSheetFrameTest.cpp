// The floating property frame: the page set, caption and help of every selection class,
// the pages each hint refreshes, when the page set is rebuilt, the lifetimes of the shown
// object and chart, the commit of a field before the pages change objects, and the frame
// kept on its screen.
#include "charts/manager/InstalledChartEmpty.h"
#include "charts/manager/InstalledChartMaptech.h"
#include "charts/manager/InstalledChartNOAARaster.h"
#include "model/core/UpdateHints.h"
#include "model/objects/NavBoundary.h"
#include "model/objects/NavBoundaryCircle.h"
#include "model/objects/NavBoundaryMark.h"
#include "model/objects/NavDataMarkAnnotation.h"
#include "model/objects/NavMOB.h"
#include "model/objects/NavMark.h"
#include "model/objects/NavRangeBearing.h"
#include "model/objects/NavRangeBearingMark.h"
#include "model/objects/NavRoute.h"
#include "model/objects/NavTrack.h"
#include "platform/widgets/Help.h"
#include "sheets/controls/CorvexEdit.h"
#include "tests/sheets/PropSheetFrameSupport.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>

#include <QApplication>
#include <QCloseEvent>
#include <QScreen>
#include <QTest>
#include <QTextBrowser>

using namespace helmora::test;
using P = SheetPage;

namespace {

// Names instead of enum values, so that a failed comparison prints two readable lists.
std::vector<std::string> Names(const std::vector<SheetPage>& pages)
{
    std::vector<std::string> names;
    for (SheetPage page : pages)
        names.emplace_back(SheetPageName(page));
    return names;
}

} // namespace

// Adds chart records and charts to the frame fixture. Two charts share the NOAA record, as two
// views of one chart would, and one chart has no record at all. Record() then collects the page
// refreshes a test causes.
class PropSheetFrame : public PropSheetFrameFixture {
protected:
    void SetUp() override
    {
        PropSheetFrameFixture::SetUp();
        grid = std::make_unique<CInstalledChartEmpty>();
        noaa = std::make_unique<CInstalledChartNOAARaster>();
        maptech = std::make_unique<CInstalledChartMaptech>();
        gridChart = std::make_unique<SheetTestChart>(grid.get());
        noaaChart = std::make_unique<SheetTestChart>(noaa.get());
        noaaChart2 = std::make_unique<SheetTestChart>(noaa.get());
        maptechChart = std::make_unique<SheetTestChart>(maptech.get());
        recordlessChart = std::make_unique<SheetTestChart>(nullptr);
    }
    void TearDown() override
    {
        // Help is closed while the frame that opened it still exists.
        pf::Help::Close();
        // The frame is destroyed here, while the charts are members that live until the fixture
        // itself goes, so the sheet does not outlast a chart it may still show.
        PropSheetFrameFixture::TearDown();
    }
    // Every refresh the sheet runs from now on, by page name.
    void Record()
    {
        refreshes.clear();
        // Sheet() dereferences the frame's sheet, which is null until a first forced
        // ShowProperties, so a test calls Record() after one. The probe belongs to that sheet and
        // writes into this fixture.
        Sheet().SetRefreshProbe([this](const PageRefresh& r) { refreshes.push_back(r); });
    }

    std::unique_ptr<CInstalledChartEmpty> grid;
    std::unique_ptr<CInstalledChartNOAARaster> noaa;
    std::unique_ptr<CInstalledChartMaptech> maptech;
    // The charts hold raw pointers to the records above. Declared after them, they are destroyed
    // before them.
    std::unique_ptr<SheetTestChart> gridChart, noaaChart, noaaChart2, maptechChart, recordlessChart;
    std::vector<PageRefresh> refreshes;
};

// --- the page sets ---------------------------------------------------------------------------

TEST_F(PropSheetFrame, EverySelectionClassShowsItsCaptionPagesAndHelp)
{
    // A help page of our own with every anchor, so that the address tells the context.
    const std::filesystem::path page = std::filesystem::path(getenv("HOME")) / "help.html";
    {
        // The inner scope closes the stream, so the page is complete on disk before the help is
        // pointed at it.
        std::ofstream out(page);
        out << "<html><body><a name=\"contents\"></a>";
        // The 512 contexts from 0x20000 to 0x201FF cover the values in the table below, the
        // highest being 0x2010C. A context without an anchor here could not be told from another
        // by its address.
        for (std::uint32_t c = 0x20000; c < 0x20200; ++c)
            out << "<a name=\"" << pf::HelpAnchor(c) << "\"></a><p>" << c << "</p>";
        out << "</body></html>";
    }
    pf::Help::SetPages(page.string(), page.string());

    struct Case {
        const char* name;
        // A function, because some rows select an object and others a chart.
        std::function<void(CMiniPropSheetFrame&)> select;
        const char* caption;
        std::vector<SheetPage> pages;
        std::vector<std::uint32_t> help;  // by page index; one more index opens the contents
        std::uint32_t hitTest;
    };
    // Both helpers return a closure that shows one target. The true forces the frame and its sheet
    // into being, which the first case relies on.
    auto object = [](CNavObject* o) { return [o](CMiniPropSheetFrame& f) { f.ShowProperties(o, nullptr, true); }; };
    auto chart = [](CChartBase* c) { return [c](CMiniPropSheetFrame& f) { f.ShowProperties(nullptr, c, true); }; };
    const std::vector<std::uint32_t> general{0x20092, 0x2009F};
    // The objects are made while the table is built, so all of them exist before the first is
    // shown. Similar rows differ in small ways: a range/bearing mark has the General page of a
    // mark but the help of a range/bearing line, and a Maptech chart lacks the Edition page of a
    // NOAA chart.
    const std::vector<Case> cases{
        {"mark", object(Make<CNavMark>()), "Mark", {P::General, P::Description, P::Icon}, {0x20092, 0x2009F, 0x200B7}, 0x20102},
        {"MOB", object(Make<CNavMOB>()), "MOB", {P::General, P::Description}, general, 0x2010B},
        {"boundary mark", object(Make<CNavBoundaryMark>()), "Boundary Mark", {P::General, P::Description}, general, 0x20108},
        {"circle", object(Make<CNavBoundaryCircle>()), "Boundary Circle", {P::BoundaryCircle, P::Description}, {0x200B3, 0x200B3}, 0x200FF},
        {"boundary", object(Make<CNavBoundary>()), "Boundary", {P::General, P::Description}, general, 0x2010A},
        {"track", object(Make<CNavTrack>()), "Track", {P::General, P::Description}, general, 0x20106},
        {"route", object(Make<CNavRoute>()), "Route", {P::General, P::Description}, general, 0x20109},
        {"annotation", object(Make<CNavDataMarkAnnotation>()), "Annotation", {P::General, P::Description}, general, 0x20107},
        {"boat", object(boat), "Boat", {P::GeneralVessel, P::Log, P::Boat, P::Track, P::Alarms},
         {0x200C0, 0x20096, 0x20098, 0x200B2, 0x200B8}, 0x20101},
        {"range/bearing line", object(Make<CNavRangeBearing>()), "Range/Bearing", {P::RangeBearing, P::Description}, {0x200E9, 0x200E9}, 0x2010C},
        {"range/bearing mark", object(Make<CNavRangeBearingMark>()), "Range/Bearing", {P::General, P::Description}, {0x200E9, 0x200E9}, 0x2010C},
        {"plotting grid", chart(gridChart.get()), "Chart", {P::ChartGrid}, {0x200AD}, 0x20103},
        {"NOAA chart", chart(noaaChart.get()), "Chart", {P::ChartGeneral, P::ChartNLC, P::ChartEdition, P::ChartTechnical},
         {0x200A0, 0x200A2, 0x200A1, 0x200A3}, 0x20104},
        {"Maptech chart", chart(maptechChart.get()), "Chart", {P::ChartGeneral, P::ChartNLC, P::ChartTechnical},
         {0x200A0, 0x200A2, 0x200A3}, 0x20105},
        {"chart of another record", chart(recordlessChart.get()), "No Selection", {P::NothingSelected}, {0x200B3}, 0x200FF},
        {"nothing", chart(nullptr), "No Selection", {P::NothingSelected}, {0x200B3}, 0x200FF},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.select(*frame);
        EXPECT_EQ(frame->windowTitle().toStdString(), c.caption);
        EXPECT_EQ(Names(ShownPages()), Names(c.pages));
        // The help loop leaves the last tab of the previous case active, so this also checks that
        // a new selection class starts on the first tab.
        EXPECT_EQ(Sheet().GetActiveIndex(), 0);
        for (std::size_t i = 0; i < c.help.size(); ++i) {
            SCOPED_TRACE(i);
            // OnHelp takes its context from the active tab, so the tab is changed before each
            // call.
            Sheet().SetActivePage(int(i));
            frame->OnHelp();
            EXPECT_NE(pf::Help::CurrentAddress().find(pf::HelpAnchor(c.help[i])), std::string::npos)
                << pf::Help::CurrentAddress();
        }
        // The tabs of a set with one context per page: any other index is the contents.
        if (c.help.size() > 1 && c.help.front() != c.help.back()) {
            // For the mark, with three contexts, index 3 must give 0. Sets whose first and last
            // contexts are equal, such as the circle's, are left out, as are sets of a single
            // page.
            EXPECT_EQ(HelpContextFor(Sheet().ShownClass(), int(c.help.size())), 0u);
        }
        // The hit test context belongs to the selection class and not to the tab. The frame and
        // the window of the first page must agree on it.
        EXPECT_EQ(frame->OnHelpHitTest(QPoint(5, 5)), c.hitTest);
        EXPECT_EQ(pf::ContextHelp::ContextAt(Sheet().GetPage(0)->Window(), QPoint(2, 2)), c.hitTest);
    }
    // F1 in a page goes through the sheet to the same context.
    frame->ShowProperties(boat, nullptr, true);
    // Tab 4 is the last of the boat's five, Alarms, with context 0x200B8. The key goes to the
    // page's own window, so the address changes only if the page passes it on.
    Sheet().SetActivePage(4);
    QTest::keyClick(Sheet().GetPage(4)->Window(), Qt::Key_F1);
    EXPECT_NE(pf::Help::CurrentAddress().find(pf::HelpAnchor(0x200B8)), std::string::npos);
    // The result tells whether the frame took the command: 57671 is taken, 57600 is not.
    EXPECT_TRUE(frame->OnCommand(57671));
    EXPECT_FALSE(frame->OnCommand(57600));
}

// A plain TEST: the page set and both contexts come from free functions of the selection class, so
// neither a frame nor an object is needed.
TEST(PropSheetPageSets, AnObjectOutsideTheTableShowsNoSelection)
{
    const PageSet set = PageSetFor(SelectionClass::OtherObject);
    EXPECT_EQ(set.caption, "No Selection");
    ASSERT_EQ(set.pages.size(), 1u);
    EXPECT_EQ(set.pages[0], P::NothingSelected);
    EXPECT_EQ(HelpContextFor(SelectionClass::OtherObject, 0), 0x200B3u);
    EXPECT_EQ(HitTestContextFor(SelectionClass::OtherObject), 0x200FFu);
}

TEST_F(PropSheetFrame, TheSheetStartsWithNoSelectionAndEveryPageInDeclarationOrder)
{
    // The forced call creates the sheet, which the Sheet() calls below need, even though nothing
    // is selected.
    frame->ShowProperties(nullptr, nullptr, true);
    EXPECT_EQ(frame->windowTitle(), QStringLiteral("No Selection"));
    // Place i holds the resource id of SheetPage(i), which is not the tab order. The loop indexes
    // the list without a check, so it needs an entry for every page up to kSheetPageCount.
    const std::vector<std::uint32_t> ids{179, 160, 161, 162, 163, 173, 159, 146, 192, 150, 152, 178, 183, 184, 233, 278};
    for (int i = 0; i < kSheetPageCount; ++i)
        EXPECT_EQ(Sheet().Page(SheetPage(i)).ResourceId(), ids[std::size_t(i)]) << i;
    // Members in declaration order: their addresses grow.
    for (int i = 1; i < kSheetPageCount; ++i)
        EXPECT_LT(static_cast<void*>(&Sheet().Page(SheetPage(i - 1))), static_cast<void*>(&Sheet().Page(SheetPage(i))));
    ASSERT_TRUE(Sheet().GetPage(0)->Window());
    bool found = false;
    // Reading the text as a property finds the label whatever its widget class is; a widget
    // without such a property gives an empty string.
    for (QWidget* w : Sheet().GetPage(0)->Window()->findChildren<QWidget*>())
        if (w->property("text").toString() == QStringLiteral("Nothing is currently selected."))
            found = true;
    EXPECT_TRUE(found);
    EXPECT_TRUE(frame->isVisible());
    EXPECT_TRUE(frame->IsShown());
}

// --- the hint table ------------------------------------------------------------------------------

TEST_F(PropSheetFrame, EachHintRefreshesItsPages)
{
    auto* mark = Make<CNavMark>();
    // These two are never shown. They are here because the pages a hint refreshes depend on the
    // class of the object it names, not just on the hint's code.
    auto* rbMark = Make<CNavRangeBearingMark>();
    auto* circle = Make<CNavBoundaryCircle>();
    frame->ShowProperties(mark, nullptr, true);
    // Starts after the first show, so that filling the pages for the mark is not counted.
    Record();
    struct Case {
        int hint;
        CNavObject* object;
        // Chooses magnetic bearings for the boat before the hint is sent. It matters to 1068,
        // which refreshes D.R. and Range/Bearing as well when bearings are magnetic.
        bool magnetic;
        // A "+" marks a refresh that carries the object and a "?" one that checks liveness. The
        // suffixes are added in the order +, ?, argument.
        std::vector<std::string> pages;  // "page" or "page:argument"
    };
    const std::vector<std::string> general{"General", "Description"};
    // One code can lead to different pages. 1050 gives vessel General with argument 1 and
    // Range/Bearing for the boat, Range/Bearing alone for a range/bearing mark, Boundary Circle
    // with the code itself as argument for a circle, and General with the object for a mark. The
    // rows with an empty list pin hints that must refresh nothing.
    const std::vector<Case> cases{
        {1000, nullptr, false, {"General", "Description", "Icon", "vessel General", "Log", "D.R.", "Range/Bearing", "Track", "Boundary Circle:1000"}},
        {1006, boat, false, {"D.R."}},
        {1012, mark, false, {"Description"}},
        {1016, mark, false, {"Description"}},
        {1088, mark, false, {"Description"}},
        {1090, mark, false, {"Description"}},
        {1014, boat, false, {"vessel General"}},
        {1014, mark, false, {"General+"}},
        {1018, mark, false, {"General", "Description", "Icon"}},
        {1020, boat, false, {"vessel General"}},
        {1024, mark, false, general},
        {1082, mark, false, general},
        {1084, mark, false, general},
        {1086, mark, false, general},
        {1044, nullptr, false, {"chart General"}},
        {1050, boat, false, {"vessel General:1", "Range/Bearing"}},
        {1050, rbMark, false, {"Range/Bearing"}},
        {1050, circle, false, {"Boundary Circle:1050"}},
        {1050, mark, false, {"General+"}},
        {1068, boat, true, {"D.R.", "Range/Bearing", "vessel General"}},
        {1068, boat, false, {"vessel General"}},
        {1080, mark, false, {"Icon"}},
        {1092, nullptr, false, {"chart General", "Boundaries", "Edition", "Technical"}},
        {1094, nullptr, false, {"chart General", "Boundaries"}},
        {1103, nullptr, false, {"Range/Bearing"}},
        {1110, nullptr, false, {"General?", "Description?", "Icon?", "Range/Bearing?"}},
        {1114, nullptr, false, {"General?", "Description?", "Icon?", "Range/Bearing?"}},
        {1116, circle, false, {"Boundary Circle:1116"}},
        {1048, mark, false, {}},
        {1005, mark, false, {}},
        {1104, nullptr, false, {}},
        {1117, nullptr, false, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.hint);
        // Comes before the clear, so that a refresh caused by the setting itself would not be
        // counted for the hint.
        boat->SetTrueBearings(!c.magnetic);
        refreshes.clear();
        // Goes straight to the frame and not through the broadcast, so that what is recorded is
        // the work of this one call.
        frame->OnUpdateHint(nullptr, c.hint, c.object);
        std::vector<std::string> got;
        for (const PageRefresh& r : refreshes) {
            std::string name = SheetPageName(r.page);
            if (r.withObject)
                name += "+";
            if (r.checkLiveness)
                name += "?";
            // An argument of 0 is not written, so it reads the same as no argument.
            if (r.argument)
                name += ":" + std::to_string(r.argument);
            got.push_back(name);
        }
        // The order counts too: 1068 with magnetic bearings must refresh D.R., then Range/Bearing,
        // then vessel General.
        EXPECT_EQ(got, c.pages);
    }
    boat->SetTrueBearings(true);

    // Hidden: nothing refreshes; an object of another kind than ours is not read.
    frame->SetShown(false);
    refreshes.clear();
    // Neither the hint that refreshes most pages nor one naming the shown mark may cause work
    // while the frame is hidden.
    frame->OnObjectChanged(HINT_REFRESH_ALL, nullptr);
    frame->OnObjectChanged(HINT_OBJECT_MOVED, mark);
    EXPECT_TRUE(refreshes.empty());
    frame->SetShown(true);
    // The hint's object arrives as an untyped pointer. The address of an int stands for a foreign
    // one: reading it as a navigation object would run past the variable, so the frame has to
    // recognise its own objects before it looks inside.
    int notAnObject = 0;
    refreshes.clear();
    frame->OnObjectChanged(HINT_OBJECT_RENAMED, &notAnObject);
    EXPECT_TRUE(refreshes.empty());
}

// --- rebuilds --------------------------------------------------------------------------------

TEST_F(PropSheetFrame, SameClassRepointsThePagesAnotherClassRebuilds)
{
    auto* a = Make<CNavMark>("A");
    auto* b = Make<CNavMark>("B");
    auto* route = Make<CNavRoute>();
    frame->ShowProperties(a, nullptr, true);
    // Showing A has already built the pages, so the rebuilds below are counted from here.
    const int start = Sheet().RebuildCount();
    const QSize outer = frame->frameGeometry().size();
    // Kept to show that the next selection uses the same page object and not just an equal one.
    pf::PropertyPage* first = Sheet().GetPage(0);

    frame->ShowProperties(b, nullptr, false);
    // A and B are both marks: no rebuild, the pages stay and are given the new object. The checks
    // below cover the sheet as well as single pages, since each has its own reference.
    EXPECT_EQ(Sheet().RebuildCount(), start);
    EXPECT_EQ(Sheet().GetPage(0), first);
    EXPECT_EQ(Sheet().GeneralPage().LiveObject(), b);
    EXPECT_EQ(Sheet().IconPage().LiveObject(), b);
    EXPECT_EQ(Sheet().LiveObject(), b);

    frame->ShowProperties(route, nullptr, false);
    // A route has no Icon page, so the set changes and is rebuilt once.
    EXPECT_EQ(Sheet().RebuildCount(), start + 1);
    EXPECT_EQ(Names(ShownPages()), Names({P::General, P::Description}));
    // The page that dropped out must let go of B as well, or it would keep an object the sheet no
    // longer shows.
    EXPECT_EQ(Sheet().IconPage().LiveObject(), nullptr);
    EXPECT_EQ(frame->frameGeometry().size(), outer);

    // Two NOAA charts of two views share the set; NOAA after Maptech adds Edition.
    frame->ShowProperties(nullptr, maptechChart.get(), false);
    // A second starting point: Maptech has three pages and NOAA four, so the first NOAA chart adds
    // one rebuild and the second, with the same set, adds none.
    const int afterMaptech = Sheet().RebuildCount();
    frame->ShowProperties(nullptr, noaaChart.get(), false);
    EXPECT_EQ(Sheet().RebuildCount(), afterMaptech + 1);
    EXPECT_EQ(Names(ShownPages()), Names({P::ChartGeneral, P::ChartNLC, P::ChartEdition, P::ChartTechnical}));
    frame->ShowProperties(nullptr, noaaChart2.get(), false);
    EXPECT_EQ(Sheet().RebuildCount(), afterMaptech + 1);
    EXPECT_EQ(Sheet().ChartEditionPage().Chart(), noaaChart2.get());
    EXPECT_EQ(Sheet().ChartObject(), noaaChart2.get());
    // Showing a chart also clears the object, so the sheet does not hold both.
    EXPECT_EQ(Sheet().LiveObject(), nullptr);
    EXPECT_EQ(frame->frameGeometry().size(), outer);
    // The boat's five pages fit the same frame.
    frame->ShowProperties(boat, nullptr, false);
    EXPECT_EQ(frame->frameGeometry().size(), outer);
    EXPECT_EQ(Sheet().GeneralVesselPage().Vessel(), boat);
    // The index is a place among the current tabs, not a SheetPage value: the boat's tabs are
    // vessel General, Log, Boat, so 2 is Boat.
    frame->SetActivePageByIndex(2);
    EXPECT_EQ(Sheet().GetActivePage(), &Sheet().Page(P::Boat));
}

// --- lifetimes -------------------------------------------------------------------------------

TEST_F(PropSheetFrame, TheShownObjectDeletedWhileHiddenIsNeverReadAgain)
{
    auto* a = Make<CNavMark>("A");
    frame->ShowProperties(a, nullptr, true);
    // Hiding keeps the selection, so the sheet and its pages still refer to A when it is deleted.
    frame->SetShown(false);
    delete a;
    // The hint carries no object, as A is already gone. The sheet has to find out from its own
    // reference that what it shows no longer lives, and it must do so even while hidden, when
    // refreshes are skipped.
    BroadcastUpdateHint(nullptr, HINT_MARK_DELETED, nullptr);
    EXPECT_TRUE(Sheet().ObjectRef().IsEmpty());
    EXPECT_EQ(Sheet().GeneralPage().LiveObject(), nullptr);
    EXPECT_EQ(Sheet().ShownClass(), SelectionClass::Nothing);
    // Falling back to no selection must not bring a hidden frame up.
    EXPECT_FALSE(frame->isVisible());

    auto* b = Make<CNavMark>("B");
    // B is a mark like A, but the sheet now stands at Nothing, so the mark pages have to be put
    // back and not merely given a new object.
    frame->ShowProperties(b, nullptr, true);
    EXPECT_EQ(frame->windowTitle(), QStringLiteral("Mark"));
    EXPECT_EQ(Sheet().GeneralPage().LiveObject(), b);
}

TEST_F(PropSheetFrame, AChartViewClosedWhileHiddenLeavesNoChartBehind)
{
    frame->ShowProperties(nullptr, noaaChart.get(), true);
    frame->SetShown(false);
    // The closing view clears the frame, then its chart goes.
    frame->ShowProperties(nullptr, nullptr, false);
    // A chart has no liveness check like the objects' references; the pages hold a plain pointer
    // to it. That is why the view clears the frame before the chart is destroyed, and why this
    // works on a hidden frame too.
    noaaChart.reset();
    EXPECT_EQ(Sheet().ChartObject(), nullptr);
    // Asked page by page, since each one keeps its own chart pointer.
    for (SheetPage p : {P::ChartGeneral, P::ChartNLC, P::ChartEdition, P::ChartTechnical})
        EXPECT_EQ(static_cast<CNavPropertyPage&>(Sheet().Page(p)).Chart(), nullptr) << SheetPageName(p);
    EXPECT_FALSE(frame->isVisible());

    // The second chart has the same record as the closed one, so this also shows that the full set
    // comes back for a chart of the same class.
    frame->ShowProperties(nullptr, noaaChart2.get(), true);
    EXPECT_EQ(Sheet().ChartGeneralPage().Chart(), noaaChart2.get());
    EXPECT_EQ(Names(ShownPages()), Names({P::ChartGeneral, P::ChartNLC, P::ChartEdition, P::ChartTechnical}));
}

TEST_F(PropSheetFrame, ANewObjectAtTheFreedAddressIsNotTakenForTheOld)
{
    auto* a = Make<CNavMark>("A");
    frame->ShowProperties(a, nullptr, true);
    // Used for comparing addresses, never for reading.
    const void* freed = a;
    // Read before the delete, while the reference is still known to be good.
    const std::uint32_t oldId = Sheet().ObjectRef().m_id;
    delete a;
    // No hint yet: new marks until one lands where the old one was.
    std::vector<CNavMark*> made;
    CNavMark* newcomer = nullptr;
    // The allocator need not reuse the address, so the search ends after 2000 marks. The id is
    // compared only if one landed there; the checks after it hold in both cases.
    for (int i = 0; i < 2000 && !newcomer; ++i) {
        made.push_back(Make<CNavMark>("N"));
        if (made.back() == freed)
            newcomer = made.back();
    }
    if (newcomer) {
        // The address is the same but the id is not, and that difference is what lets a reference
        // tell the new mark from the old.
        EXPECT_NE(CNavObjRef(newcomer).m_id, oldId);
    }
    // No hint has been sent yet, so these answers come from the references themselves and not from
    // any clearing of the sheet.
    EXPECT_EQ(Sheet().LiveObject(), nullptr);
    EXPECT_EQ(Sheet().GeneralPage().LiveObject(), nullptr);
    EXPECT_EQ(Sheet().IconPage().LiveObject(), nullptr);
    frame->OnObjectChanged(HINT_MARK_DELETED, nullptr);
    EXPECT_EQ(frame->windowTitle(), QStringLiteral("No Selection"));
    // The newcomers keep their name: nothing meant for the old mark was written into one of them.
    for (CNavMark* m : made)
        EXPECT_EQ(m->m_name, "N");
}

TEST_F(PropSheetFrame, ADeletionOfAnotherObjectLeavesTheSheetItsOwnLeavesNoSelection)
{
    auto* a = Make<CNavMark>("A");
    auto* other = Make<CNavMark>("Other");
    frame->ShowProperties(a, nullptr, true);
    // Started after the show, so that the count below holds just what the deletion causes.
    Record();
    delete other;
    BroadcastUpdateHint(nullptr, HINT_MARK_DELETED, nullptr);
    EXPECT_EQ(frame->windowTitle(), QStringLiteral("Mark"));
    // The hint names no object, so the sheet tests its own: A still lives and stays selected.
    EXPECT_EQ(Sheet().LiveObject(), a);
    EXPECT_EQ(refreshes.size(), 4u);  // General, Description, Icon, Range/Bearing with the liveness check

    // A chart shown: a deleted mark is not its business.
    frame->ShowProperties(nullptr, noaaChart.get(), false);
    auto* third = Make<CNavMark>("Third");
    // With a chart shown there is no object to lose, and an empty object reference must not be
    // taken for a deleted one.
    delete third;
    BroadcastUpdateHint(nullptr, HINT_MARK_DELETED, nullptr);
    EXPECT_EQ(frame->windowTitle(), QStringLiteral("Chart"));

    frame->ShowProperties(a, nullptr, false);
    delete a;
    BroadcastUpdateHint(nullptr, HINT_MARK_DELETED, nullptr);
    EXPECT_EQ(frame->windowTitle(), QStringLiteral("No Selection"));
    EXPECT_EQ(Names(ShownPages()), Names({P::NothingSelected}));
    // The deletion changes what the frame shows, not whether it is shown.
    EXPECT_TRUE(frame->isVisible());
}

// --- commit before re-pointing ----------------------------------------------------------------

TEST_F(PropSheetFrame, ANameTypedForOneMarkNeverReachesTheNext)
{
    auto* a = Make<CNavMark>("A");
    auto* b = Make<CNavMark>("B");
    frame->ShowProperties(a, nullptr, true);
    QWidget* window = Sheet().GeneralPage().Window();
    // The field needs the page's window as its parent, and that window exists once the page has
    // been shown.
    ASSERT_TRUE(window);
    // A test field on the General page that renames the object it was typed for.
    auto* edit = new CCorvexEdit(window);
    edit->setGeometry(10, 10, 120, 20);
    // A child added to a window that is already visible stays hidden until it is shown itself, and
    // a hidden field cannot take the focus.
    edit->show();
    CNOGeneral& page = Sheet().GeneralPage();
    // Lets the field ask the page which object it is editing, so that it can hold on to that
    // object for the write-back.
    edit->SetEditedObjectSource([&page] { return page.ObjectRef(); });
    int writes = 0;
    edit->SetFocusLostHandler([edit, &writes] {
        // The flag guards against a second write: once the text is committed, a later loss of
        // focus ends here.
        if (!edit->isModified())
            return;
        // The target comes from the field, not from the page, because the page may already show
        // the next object when the focus leaves.
        const CNavObjRef& target = edit->EditedObject();
        // The object may have been deleted during the typing, so the reference is checked before
        // Get() is used.
        if (g_pNavObjects->IsLiveObject(target)) {
            target.Get()->Rename(edit->text().toStdString());
            ++writes;
        }
        edit->setModified(false);
    });
    frame->activateWindow();
    edit->setFocus(Qt::MouseFocusReason);
    ASSERT_TRUE(QTest::qWaitFor([&] { return edit->hasFocus(); }, 2000));
    edit->selectAll();
    QTest::keyClicks(edit, "Anchorage");
    ASSERT_TRUE(edit->isModified());

    // The chart view selects B before the focus leaves the field.
    frame->ShowProperties(b, nullptr, false);
    // The field still has the focus at this point, so the name can have reached A only because
    // ShowProperties commits the field before it gives the pages B.
    EXPECT_EQ(a->m_name, "Anchorage");
    EXPECT_EQ(b->m_name, "B");
    EXPECT_EQ(Sheet().GeneralPage().LiveObject(), b);

    // The late focus-out writes nothing more.
    mainWindow->activateWindow();
    // Now the focus really leaves, with B on the page. The handler runs on an unmodified field and
    // returns early.
    edit->clearFocus();
    // Gives focus events that are still queued time to arrive before the names are checked again.
    QTest::qWait(20);
    QCoreApplication::processEvents();
    EXPECT_EQ(a->m_name, "Anchorage");
    EXPECT_EQ(b->m_name, "B");
    // One write in total: the commit counted and the late focus-out did not.
    EXPECT_EQ(writes, 1);
}

// --- the frame window ------------------------------------------------------------------------

TEST_F(PropSheetFrame, TheFrameIsAToolWindowCreatedHiddenThatCloseOnlyHides)
{
    EXPECT_TRUE(frame->windowFlags() & Qt::Tool);
    EXPECT_TRUE(frame->testAttribute(Qt::WA_ShowWithoutActivating));
    EXPECT_FALSE(frame->isVisible());
    EXPECT_FALSE(frame->IsShown());
    // The sheet is not made with the frame but on the first forced ShowProperties, so a caller has
    // to expect null here.
    EXPECT_EQ(frame->Sheet(), nullptr);
    EXPECT_EQ(frame->Window(), frame.get());
    EXPECT_EQ(frame->parentWidget(), mainWindow.get());

    // Hidden and not forced: nothing, not even the sheet.
    auto* a = Make<CNavMark>("A");
    // False asks for an update without showing. With the frame hidden and no sheet yet, there is
    // nothing to update.
    frame->ShowProperties(a, nullptr, false);
    EXPECT_EQ(frame->Sheet(), nullptr);
    EXPECT_FALSE(frame->isVisible());

    frame->ShowProperties(a, nullptr, true);
    // An assertion that stops the test, because Sheet() below dereferences this pointer.
    ASSERT_NE(frame->Sheet(), nullptr);
    EXPECT_TRUE(frame->isVisible());
    EXPECT_TRUE(frame->IsShown());
    // The frame is the sheet's size, with the sheet at its corner.
    EXPECT_EQ(frame->size(), Sheet().size());
    EXPECT_EQ(Sheet().pos(), QPoint(0, 0));

    // Closing only hides: the frame object and its sheet survive, which lets SetShown bring it
    // back without a new selection.
    frame->close();
    EXPECT_FALSE(frame->isVisible());
    EXPECT_FALSE(frame->IsShown());
    EXPECT_NE(frame->Sheet(), nullptr);
    frame->SetShown(true);
    EXPECT_TRUE(frame->isVisible());
    EXPECT_TRUE(frame->IsShown());
}

TEST_F(PropSheetFrame, AFrameDraggedToTheScreensLastRowsOrColumnsComesBack)
{
    frame->ShowProperties(nullptr, nullptr, true);
    const QRect area = frame->screen()->availableGeometry();
    // Computed from the width because QRect::right() gives the last column inside: for x 0 and
    // width 800 it is 799, while the edge meant here is 800. The same goes for the bottom.
    const int right = area.x() + area.width();
    const int bottom = area.y() + area.height();
    struct Case {
        const char* name;
        QPoint at;
        bool pullsUp, pullsLeft;
    };
    // The limit lies between 2 and 3 pixels. With the bottom at 600, a top at 598 is pulled up
    // until the frame ends at 600, while a top at 597 stays where it is, although most of the
    // frame is off the screen.
    const Case cases[] = {
        {"top at the bottom - 2", {area.x() + 10, bottom - 2}, true, false},
        {"top below the bottom", {area.x() + 10, bottom + 40}, true, false},
        {"top at the bottom - 3", {area.x() + 10, bottom - 3}, false, false},
        {"left at the right - 2", {right - 2, area.y() + 10}, false, true},
        {"both", {right + 5, bottom + 5}, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        frame->move(c.at);
        // The position is checked after this call and not after the move alone. Showing the same
        // empty selection again is enough, without forcing, as the frame is already visible.
        frame->ShowProperties(nullptr, nullptr, false);
        // The outer rectangle, with any title bar and border, since that is what has to end at the
        // screen's edge.
        const QRect g = frame->frameGeometry();
        if (c.pullsUp)
            EXPECT_EQ(g.y() + g.height(), bottom);
        else
            EXPECT_EQ(g.y(), c.at.y());
        // The two directions are judged separately, so a frame can be moved back in one and left
        // alone in the other.
        if (c.pullsLeft)
            EXPECT_EQ(g.x() + g.width(), right);
        else
            EXPECT_EQ(g.x(), c.at.x());
    }
}

TEST_F(PropSheetFrame, TheLinkMakesTheFrameAndKeepsTheOtherLinks)
{
    // The links are global to the program, so the ones in place are kept to be put back at the
    // end.
    ShellLinks saved = GetShellLinks();
    ShellLinks links;
    bool optionsRan = false;
    // Sets a single other link, so that the check below can tell whether installing the frame's
    // link adds to the set or replaces it.
    links.runOptionsSheet = [&optionsRan](CMainFrame&) { optionsRan = true; };
    SetShellLinks(links);
    InstallMiniPropSheetFrameLink();
    ASSERT_TRUE(GetShellLinks().makePropertySheetFrame);
    ASSERT_TRUE(GetShellLinks().runOptionsSheet);
    std::unique_ptr<IPropertySheetFrame> made =
        GetShellLinks().makePropertySheetFrame(mainWindow.get(), pf::Rect{20, 30, 220, 230});
    ASSERT_TRUE(made);
    EXPECT_NE(dynamic_cast<CMiniPropSheetFrame*>(made.get()), nullptr);
    // The first two numbers of the rectangle become the position of the window.
    EXPECT_EQ(made->Window()->pos(), QPoint(20, 30));
    // The link hands over a hidden frame; showing it is left to the caller.
    EXPECT_FALSE(made->IsShown());
    // The test's options link refers to the local optionsRan, so the earlier links go back before
    // that variable ends.
    SetShellLinks(saved);
}
