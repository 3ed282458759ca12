// A route, boundary or range/bearing line being drawn in a chart window that closes (Close
// Chart, Cancel on a read error's box, the window the construction was handed to): it ends
// as Esc ends it there. Fewer than two marks: deleted, with the deletion's hint; more: a
// finished object, announced as created. Nothing of it is left for a save to keep.
#include "tests/app/view/hints/HintsFixture.h"
#include "tests/app/view/input/ViewInputSupport.h"

#include "charts/manager/InstalledChartNOAARaster.h"
#include "model/objects/NavBoundary.h"
#include "model/objects/NavRangeBearing.h"
#include "model/objects/NavRoute.h"
#include "platform/widgets/CommandIds.h"
#include "platform/widgets/Document.h"
#include "tests/support/TestEnv.h"

#include <QPointer>

#include <filesystem>
#include <string_view>
#include <vector>

namespace helmora::test {
namespace {

// Closes a chart window, or the whole program, while a collection is half drawn, and checks what
// remains of it. Each case draws with a tool command and real clicks, takes the unfinished object
// from m_construction, closes, and then asks the object manager and the hint spy whether it was
// deleted or finished. The object count from before the drawing is the measure for the deletions.
// The program-close tests sample the same state inside the SaveState step, since that is what a
// save would keep.
constexpr std::uint32_t ID_NEW_ROUTE = 32783;
constexpr std::uint32_t ID_NEW_BOUNDARY = 32850;
constexpr std::uint32_t ID_NEW_RB_POINT_TO_POINT = 32883;

// Only the read error closes the window by itself, through the Cancel on its box. The other two
// end in the same Close Chart command and differ in which window holds the construction by then.
enum class Closer { CloseChart, ReadErrorCancel, HandedOverThenClosed };

// deletionHint depends on the kind of object. It must be heard exactly once with one mark, and
// with three marks not at all.
struct ClosingCase {
    const char* name;
    std::uint32_t tool;
    int marks;
    Closer closer;
    NavList list;       // where the finished object stands
    int deletionHint;   // heard when it is given up
};

// The helpers return void because the ASSERT macros leave the function they stand in with a plain
// return.
class ClosingWindow : public ChartViewToolHints {
public:
    // Close Chart (Ctrl+F4) on the current window, through the main frame's commands.
    void CloseChart() { ASSERT_TRUE(m_frame->Router().Execute(pf::kCmdFileClose)); }
    // Arrow keys until the cut chart file is read; the box answered Cancel.
    void CancelAReadError(CCorvexView& view)
    {
        // The read error needs a chart file to cut, and the path is taken from a raster record;
        // any other kind gives null and ends the helper.
        const auto* record = dynamic_cast<const CInstalledChartNOAARaster*>(view.Chart()->Record());
        ASSERT_TRUE(record);
        const std::filesystem::path file = record->m_chartPath;
        // Copied before the cut, because shrinking the file loses its tail for good.
        const std::filesystem::path keep = TestDir() / "kept.kap";
        std::filesystem::copy_file(file, keep, std::filesystem::copy_options::overwrite_existing);
        // A file of 300,000 bytes is left with 100,000: the start stays readable, and the error
        // waits until scrolling asks for data beyond the cut.
        std::filesystem::resize_file(file, std::filesystem::file_size(keep) / 3);
        int boxes = 0;
        m_boxes.SetResponder([&](const RecordedMessageBox& box) {
            ++boxes;
            EXPECT_EQ(box.caption, "Device Not Ready");
            return IDCANCEL;
        });
        // The Cancel can destroy the view during a key press. The QPointer turns null then, which
        // keeps the loop from sending a key to a dead view.
        QPointer<CCorvexView> alive(&view);
        // Twelve presses at most, so that a chart which never reports an error fails the check
        // below and does not loop forever.
        for (int i = 0; i < 12 && boxes == 0 && alive; ++i)
            Key(view, Qt::Key_Down);
        m_boxes.SetResponder({});
        // Restored before the assertion, so that a failure here does not leave the chart cut for
        // the cases that follow.
        std::filesystem::copy_file(keep, file, std::filesystem::copy_options::overwrite_existing);
        ASSERT_EQ(boxes, 1);
    }
    void CloseTheProgramWhileDrawing(int marks);
};

TEST_F(ClosingWindow, AConstructionInAClosingWindowEndsAsEscEndsIt)
{
    const ClosingCase cases[] = {
        {"route of one mark, Close Chart", ID_NEW_ROUTE, 1, Closer::CloseChart, NavList::Routes,
         HINT_COLLECTION_DELETED},
        {"route of three marks, Close Chart", ID_NEW_ROUTE, 3, Closer::CloseChart, NavList::Routes,
         HINT_COLLECTION_DELETED},
        {"route of one mark, read error's Cancel", ID_NEW_ROUTE, 1, Closer::ReadErrorCancel, NavList::Routes,
         HINT_COLLECTION_DELETED},
        {"route of three marks, read error's Cancel", ID_NEW_ROUTE, 3, Closer::ReadErrorCancel, NavList::Routes,
         HINT_COLLECTION_DELETED},
        {"route of one mark handed over, that window closed", ID_NEW_ROUTE, 1, Closer::HandedOverThenClosed,
         NavList::Routes, HINT_COLLECTION_DELETED},
        {"route of three marks handed over, that window closed", ID_NEW_ROUTE, 3, Closer::HandedOverThenClosed,
         NavList::Routes, HINT_COLLECTION_DELETED},
        {"boundary of one mark, Close Chart", ID_NEW_BOUNDARY, 1, Closer::CloseChart, NavList::Boundaries,
         HINT_BOUNDARY_DELETED},
        {"boundary of three marks, read error's Cancel", ID_NEW_BOUNDARY, 3, Closer::ReadErrorCancel,
         NavList::Boundaries, HINT_BOUNDARY_DELETED},
        {"range/bearing line of one point, Close Chart", ID_NEW_RB_POINT_TO_POINT, 1, Closer::CloseChart,
         NavList::RangeBearingLines, HINT_OBJECT_REMOVED},
    };
    for (const ClosingCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Taken before anything is drawn. The collection and its marks all count as objects, so
        // returning to this number means that none of them is left.
        const std::size_t objectsBefore = g_pNavObjects->ObjectCount();
        m_boat->SetPositionQuiet(MiddleOf(*m_west));
        CCorvexView* west = OpenWest();
        ASSERT_TRUE(west && west->m_active);
        west->CenterOnLatLon(MiddleOf(*m_west));
        west->setFocus();
        QCursor::setPos(west->mapToGlobal(At(*west, 0, 0)));
        RunCommand(*west, c.tool);
        const QPoint clicks[] = {At(*west, -40, 20), At(*west, 20, -20), At(*west, 40, 30)};
        // A row of one mark uses only the first of the three places.
        for (int i = 0; i < c.marks; ++i)
            Click(*west, clicks[i]);
        // In the rows of one mark the close deletes this object, so the pointer may be followed
        // afterwards only in the branch for finished ones.
        CNavCollectionBase* built = west->m_construction;
        ASSERT_TRUE(built);
        ASSERT_EQ(built->MarkCount(), c.marks);

        CCorvexView* closing = west;
        if (c.closer == Closer::HandedOverThenClosed) {
            // A fix over the east chart, drained here, switches windows, and the construction
            // moves along: the new view holds the same object and the west view none.
            m_boat->SetPositionFromFix(MiddleOf(*m_east));
            ProcessPendingHints();
            closing = CurrentView();
            ASSERT_TRUE(closing && closing != west);
            ASSERT_EQ(closing->m_construction, built);
            ASSERT_EQ(west->m_construction, nullptr);
        }
        // Created after the drawing and the handover, so that it hears only the hints of the
        // close.
        HintSpy spy(*m_frame);
        QPointer<CCorvexView> watched(closing);
        if (c.closer == Closer::ReadErrorCancel)
            CancelAReadError(*closing);
        else
            CloseChart();
        // Runs the event loop so that a deferred deletion of the window has taken place before the
        // check.
        Pump(20);
        ASSERT_TRUE(watched.isNull()) << "the window closed";

        const std::vector<CNavObject*> finished = g_pNavObjects->ListObjects(c.list);
        if (c.marks == 1) {
            EXPECT_TRUE(finished.empty()) << "fewer than two marks: deleted";
            EXPECT_EQ(g_pNavObjects->ObjectCount(), objectsBefore) << "its mark went with it";
            EXPECT_EQ(spy.Count(c.deletionHint), 1);
            EXPECT_EQ(spy.Count(HINT_OBJECT_CREATED), 0);
        } else {
            ASSERT_EQ(finished.size(), 1u) << "a finished object";
            // The same address: the drawn object itself was finished, not replaced by a copy.
            EXPECT_EQ(finished[0], static_cast<CNavObject*>(built));
            EXPECT_EQ(built->MarkCount(), c.marks);
            bool announced = false;
            // The hint and the object have to match in one entry, since a creation hint for
            // something else would prove nothing.
            for (const HintSpy::Heard& h : spy.heard)
                announced = announced || (h.hint == HINT_OBJECT_CREATED && h.object == static_cast<CNavObject*>(built));
            EXPECT_TRUE(announced) << "announced as a finished one is";
            EXPECT_EQ(spy.Count(c.deletionHint), 0);
        }
        // Matters most after a handover, where the west window is still open and must not take the
        // construction back.
        for (pf::Document* document : theApp.m_openDocuments.Documents())
            if (auto* other = dynamic_cast<CCorvexView*>(document->FirstView())) {
                EXPECT_EQ(other->m_construction, nullptr) << "another window goes on with it";
                EXPECT_FALSE(other->m_rubberBand);
            }
        // A capture left over from the drawing would send the next row's mouse events to the wrong
        // place.
        pf::MouseCapture::ReleaseCapture();
        g_pMainFrame->CloseAllDocuments();
        Pump();
        // Finished objects outlive their window, so the test deletes them, and only once all
        // documents are closed and no view shows them. For one mark the list is empty.
        for (CNavObject* object : finished)
            delete object;
        EXPECT_EQ(g_pNavObjects->ObjectCount(), objectsBefore);
        m_boxes.Clear();
    }
}

// The program closing saves before its windows close: a route being drawn ends first, so
// that the save keeps it finished, or nothing of it. (One close per test: the frame is gone
// afterwards.)
void ClosingWindow::CloseTheProgramWhileDrawing(int marks)
{
    const std::size_t objectsBefore = g_pNavObjects->ObjectCount();
    CCorvexView* west = OpenWest();
    ASSERT_TRUE(west);
    west->setFocus();
    RunCommand(*west, ID_NEW_ROUTE);
    const QPoint clicks[] = {At(*west, -40, 20), At(*west, 20, -20), At(*west, 40, 30)};
    for (int i = 0; i < marks; ++i)
        Click(*west, clicks[i]);
    CNavCollectionBase* built = west->m_construction;
    ASSERT_TRUE(built);
    // What the save finds.
    int saves = 0;
    std::size_t objectsAtSave = 0;
    std::vector<CNavObject*> routesAtSave;
    // Starts as true, so the expectation cannot pass unless the save step has really run and
    // cleared it.
    bool drawingAtSave = true;
    // The trace receives the name of every step, and only SaveState is sampled. The west view can
    // still be read there because the save comes before the windows close.
    theApp.m_trace = [&](std::string_view step) {
        if (step != "SaveState")
            return;
        ++saves;
        objectsAtSave = g_pNavObjects->ObjectCount();
        routesAtSave = g_pNavObjects->ListObjects(NavList::Routes);
        drawingAtSave = west->m_construction || west->m_rubberBand;
    };
    EXPECT_TRUE(m_frame->close());
    // The callback refers to locals of this function, while theApp lives on after it.
    theApp.m_trace = nullptr;
    // A second save would have overwritten the sampled values, so exactly one is required before
    // they are judged.
    ASSERT_EQ(saves, 1);
    EXPECT_FALSE(drawingAtSave) << "the save ran with the route still being drawn";
    if (marks == 1) {
        EXPECT_TRUE(routesAtSave.empty());
        // The single mark must be gone too, not just the route that held it.
        EXPECT_EQ(objectsAtSave, objectsBefore);
    } else {
        ASSERT_EQ(routesAtSave.size(), 1u);
        EXPECT_EQ(routesAtSave[0], static_cast<CNavObject*>(built));
        // Read after the frame has closed: a finished route belongs to no window and is still
        // there.
        EXPECT_EQ(built->MarkCount(), marks);
    }
}

TEST_F(ClosingWindow, TheProgramsCloseDeletesARouteOfOneMarkBeforeItSaves)
{
    CloseTheProgramWhileDrawing(1);
}

TEST_F(ClosingWindow, TheProgramsCloseFinishesARouteOfThreeMarksBeforeItSaves)
{
    CloseTheProgramWhileDrawing(3);
}

} // namespace
} // namespace helmora::test
