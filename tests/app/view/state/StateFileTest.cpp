// The state file NavState.dat: what a save writes, read by an independent decoder; the
// windows coming back from it; files built from the layout by that decoder's writer;
// damaged files ending the program in a child process without touching the file; an
// uninstalled chart; save failures reported once, the old file kept.
#include "tests/app/ChartViewFixture.h"

#include "app/StateFile.h"
#include "charts/manager/ChartFactory.h"
#include "charts/manager/InstalledChart.h"
#include "charts/manager/InstalledChartNOAARaster.h"
#include "charts/noaa/NOAAMercatorRasterGridChart.h"
#include "charts/manager/ThumbNail.h"
#include "charts/ui/ThumbNailWindow.h"
#include "model/core/AppSettings.h"
#include "model/core/ErrorReport.h"
#include "platform/core/Archive.h"
#include "platform/core/File.h"
#include "platform/core/FileError.h"
#include "platform/widgets/ChildFrame.h"
#include "platform/widgets/Document.h"
#include "tests/charts/support/KapWriter.h"
#include "tests/support/Subprocess.h"
#include "tests/support/TestEnv.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <limits>
#include <map>
#include <optional>

#include <QCoreApplication>
#include <QEvent>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace fs = std::filesystem;

namespace helmora::test {
namespace {

using Bytes = std::vector<std::uint8_t>;

// Environment variable that turns a run of this binary into the child.
// ADamagedFileEndsTheProgramAndStaysAsItWas sets it to its own database directory; SetUp and
// ChildLoads read it.
constexpr const char* kChildDir = "HELMORA_STATE_CHILD_DIR";

// The stream iterators copy raw bytes with no whitespace skipped. A file that cannot be opened
// gives an empty result, just as an empty file does, so tests that care about the difference also
// ask fs::exists.
Bytes ReadAll(const fs::path& p)
{
    std::ifstream in(p, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), {});
}

// Replaces the whole content: truncation means a shorter damaged copy leaves no tail of the longer
// file behind.
void WriteAll(const fs::path& p, const Bytes& b)
{
    std::ofstream out(p, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(b.data()), std::streamsize(b.size()));
}

// Stores the value low byte first, whatever the host's byte order; -3 becomes FD FF FF FF. The
// shift is done on the unsigned value so that negative numbers are well defined. The caller must
// make sure that at + 4 does not pass the end, as the bytes are indexed without a check.
void PutInt32(Bytes& b, std::size_t at, std::int32_t v)
{
    for (int i = 0; i < 4; ++i)
        b[at + std::size_t(i)] = std::uint8_t(std::uint32_t(v) >> (8 * i));
}

// A copy of the bytes with one 32-bit value replaced.
Bytes WithInt32(Bytes b, std::size_t at, std::int32_t v)
{
    PutInt32(b, at, v);
    return b;
}

// The script works from its own knowledge of the layout, so a mistake made alike in the program's
// saving and loading still shows up against it.
fs::path Decoder() { return SourceDir() / "tests" / "app" / "view" / "state" / "navstate.py"; }

// A chart on a medium that fails every read once the chart is open, for the files named.
class FailingReadsChart : public CNOAAMercatorRasterGridChart {
public:
    // Keeps a reference, not a copy, so paths added to the list after the chart object is made
    // take effect at its next decode.
    explicit FailingReadsChart(const std::vector<std::string>& pulled) : m_pulled(pulled) {}

protected:
    bool DecodeRows(std::int32_t x0, std::int32_t r0, std::int32_t x1, std::int32_t r1, const pf::Rect& dest) override
    {

        // The cast holds because the maker that builds this class does so for
        // ChartClass::NOAAMercatorGrid alone, whose records are raster records. A chart that has
        // no record yet is looked up under an empty path.
        const std::string& path = Record() ? static_cast<const CInstalledChartNOAARaster*>(Record())->m_chartPath
                                           : std::string();
        // Charts that are not listed decode normally, so one maker can serve sound and failing
        // charts in the same run.
        if (std::find(m_pulled.begin(), m_pulled.end(), path) == m_pulled.end())
            return CNOAAMercatorRasterGridChart::DecodeRows(x0, r0, x1, r1, dest);
        // The report carries the chart's path because the test looks for that path in the text of
        // the box. Returning false tells the caller that no rows were drawn.
        ReportError(SystemErrorCode(EIO), ERROR_KIND_CHART, Document(), path);
        return false;
    }

private:
    // Owned by the test; the vector must outlive each chart made with it.
    const std::vector<std::string>& m_pulled;
};

// Fixture that gives each test its own database directory and the helpers to open, save and decode
// chart windows. The state file is found through the DatabaseDirectory setting, so pointing that
// setting at m_db is what keeps the tests off any other file.
class StateFile : public ChartViewTest {
public:
    void SetUp() override
    {
        ChartViewTest::SetUp();
        // Without its trailing '/': both operations add it.
        m_db = TestDir() / "db";
        // The child works on the parent's directory, not on a fresh one, since the file it has to
        // load was put there by the parent.
        if (const char* child = std::getenv(kChildDir))
            m_db = child;
        fs::create_directories(m_db);
        m_settings.Get().SetValue(AppSetting::DatabaseDirectory, m_db.string());
        // The application object outlives a single test, and its counter suppresses repeated
        // failure boxes. Without the reset, a test would depend on what ran before it.
        theApp.m_stateSaveFailuresShown = 0;
    }

    // A save writes Tmp first and then renames it over Dat, which is why a failed save can leave
    // the old file whole.
    fs::path Dat() const { return m_db / "NavState.dat"; }
    fs::path Tmp() const { return m_db / "NavState.tmp"; }

    // The console block as the console writes it now.
    std::size_t ConsoleLength() const
    {
        // Serialises the console into memory just to measure it. The result is also the offset of
        // the window count in the state file, but only while the console is in the same state as
        // when the file was saved.
        Bytes bytes;
        pf::Archive ar(&bytes);
        m_frame->Console()->Serialize(ar);
        // Closed before the size is taken, so that the size covers everything written.
        ar.Close();
        return bytes.size();
    }

    // Writes a synthetic chart file, installs it where it lies and makes its QuickView bitmap, so
    // a window on it can have a QuickView. Returns null when the installation fails; callers
    // assert on the result or pass it to OpenShown, which accepts null.
    CInstalledChart* InstallSynthetic(const std::string& name)
    {
        const fs::path dir = TestDir() / "cd";
        fs::create_directories(dir);
        WriteKap(dir / (name + ".KAP"), MercatorSpec(1600, 1100, 4, 6, 7));
        CInstalledChart* record = InstallInPlace(dir / (name + ".KAP"));
        if (record) {
            CThumbNail maker;
            EXPECT_TRUE(maker.CreateQuickView(name + ".BMP", *record));
        }
        return record;
    }

    // Returns null for a null record, for a failed open and for a view of another class, so a
    // single ASSERT_TRUE at the caller covers the whole chain from installation to window.
    CCorvexView* OpenShown(CInstalledChart* record)
    {
        auto* view = record ? dynamic_cast<CCorvexView*>(theApp.OpenChartView(record, CHART_MODE_GRID, nullptr, true))
                            : nullptr;
        Pump();
        return view;
    }

    // Walks the open documents in their own order, which is the order of the records in the file,
    // so index i here matches record i there. Documents whose first view is not a chart view, such
    // as the PlanBook, are passed over.
    static std::vector<CCorvexView*> ChartViews()
    {
        std::vector<CCorvexView*> views;
        for (pf::Document* d : theApp.m_openDocuments.Documents())
            if (auto* v = dynamic_cast<CCorvexView*>(d->FirstView()))
                views.push_back(v);
        return views;
    }

    // Runs the script's decode command on the saved file and parses the JSON it prints. The script
    // is told the length of the console block, and one kind for each record, in file order. A
    // failing script is recorded as an error but does not stop the test: the object is then empty
    // and its numbers read as 0.
    QJsonObject Decode(const std::vector<std::string>& kinds) const
    {
        std::vector<std::string> argv{Python(), Decoder().string(), "decode", Dat().string(),
                                      std::to_string(ConsoleLength())};
        argv.insert(argv.end(), kinds.begin(), kinds.end());
        const ProcessResult r = RunProcess(argv);
        EXPECT_EQ(r.exitCode, 0) << r.err;
        return QJsonDocument::fromJson(QByteArray::fromStdString(r.out)).object();
    }

    // A grid window and a chart at zoom 2 with its QuickView anchored lower right, and the
    // PlanBook; the grid window is maximised.
    void OpenTheTwo()
    {
        // The assertions in this helper return from the helper alone, not from the test, so the
        // callers check the number of views again before they index them.
        CCorvexView* grid = OpenShown(GridRecord());
        ASSERT_TRUE(grid);
        CCorvexView* chart = OpenShown(InstallSynthetic("SYN"));
        ASSERT_TRUE(chart && chart->QuickViewWindow());
        // Made normal before the geometry is set, so that 30, 40, 500, 380 becomes the frame's
        // normal rectangle.
        chart->GetParentFrame()->showNormal();
        chart->GetParentFrame()->setGeometry(30, 40, 500, 380);
        Pump();
        // The zoom is set before the scrolling, so the 120 and 70 are scrolled at zoom 2 and the
        // origin differs from that of a freshly opened chart.
        chart->Chart()->SetScaleZoom(0, 2);
        chart->ScrollEastBy(120, true);
        chart->ScrollSouthBy(70, true);
        pf::CommandCall call = pf::CommandCall::Run();
        ASSERT_TRUE(chart->QuickViewWindow()->OnCmdMsg(CThumbNailWindow::kCmdLowerRight, call));
        theApp.OnWindowPlanBook();
        Pump();
        // Maximised after everything else is in place. Its record then has a show command and a
        // normal rectangle that say different things, and both have to survive.
        grid->GetParentFrame()->showMaximized();
        Pump();
        ASSERT_EQ(theApp.m_openDocuments.Documents().size(), 3u);
    }

    fs::path m_db;
};

// Compares the independently decoded file, field by field, with the live windows it was saved
// from.
TEST_F(StateFile, TheSaveHoldsTheConsoleThenEachChartWindowAndNotThePlanBook)
{
    OpenTheTwo();
    const std::vector<CCorvexView*> views = ChartViews();
    ASSERT_EQ(views.size(), 2u);
    theApp.SaveState();
    EXPECT_EQ(m_boxes.Count(), 0u);
    ASSERT_TRUE(fs::exists(Dat()));
    EXPECT_FALSE(fs::exists(Tmp()));
    // SetUp stored the directory without a slash; the save has added one to the setting itself.
    EXPECT_EQ(g_pSettings->Value(AppSetting::DatabaseDirectory), m_db.string() + "/");

    // The grid window was opened first, hence this order of kinds.
    const QJsonObject file = Decode({"grid", "mercator"});
    EXPECT_EQ(file["count"].toInt(), 2);
    EXPECT_EQ(file["rest"].toInt(), 0);
    const QJsonArray records = file["records"].toArray();
    ASSERT_EQ(records.size(), 2);
    for (int i = 0; i < 2; ++i) {
        const QJsonObject r = records[i].toObject();
        const CCorvexView& view = *views[std::size_t(i)];
        const CChartBase& chart = *view.Chart();
        SCOPED_TRACE(chart.Record()->m_name);
        // The placement is eleven 32-bit values, 11 * 4 = 44 bytes. Its first value repeats that
        // length, index 2 is the show command and indexes 7 to 10 are the normal rectangle as
        // left, top, right, bottom.
        EXPECT_EQ(r["placementLength"].toInt(), 44);
        const QJsonArray p = r["placement"].toArray();
        const pf::WindowPlacement placement = view.GetParentFrame()->GetPlacement();
        EXPECT_EQ(p[0].toInt(), 44);
        EXPECT_EQ(p[2].toInt(), placement.showCmd);
        EXPECT_EQ(p[7].toInt(), placement.normal.left);
        EXPECT_EQ(p[10].toInt(), placement.normal.bottom);
        EXPECT_EQ(r["name"].toString().toStdString(), chart.Record()->m_name);
        // The stored length counts the terminating zero, so a name of 10 characters is saved with
        // length 11.
        EXPECT_EQ(r["nameLength"].toInt(), int(chart.Record()->m_name.size() + 1));
        EXPECT_EQ(r["mode"].toInt(), chart.FrameMode());
        const QJsonObject c = r["chart"].toObject();
        EXPECT_EQ(c["originX"].toInt(), chart.OriginPixel().x);
        EXPECT_EQ(c["originY"].toInt(), chart.OriginPixel().y);
        EXPECT_EQ(c["zoom"].toInt(), chart.Zoom());
        const QJsonObject v = r["values"].toObject();
        // JSON numbers are read back as int while the member is unsigned, hence the cast.
        EXPECT_EQ(std::uint32_t(v["effectiveScale"].toInt()), view.m_effectiveScale);
        // Integer halving: a client area 501 wide has its centre at 250.
        EXPECT_EQ(v["centerX"].toInt(), view.ClientRect().right / 2);
        EXPECT_EQ(v["clientRight"].toInt(), view.ClientRect().right);
        EXPECT_EQ(v["clientBottom"].toInt(), view.ClientRect().bottom);
        EXPECT_EQ(v["quickViewShown"].toInt(), view.m_quickViewShown);
    }
    EXPECT_EQ(records[0].toObject()["size"].toInt(), 227) << "a plotting-grid record";
    EXPECT_EQ(records[0].toObject()["placement"].toArray()[2].toInt(), pf::kShowMaximized);
    const QJsonObject quick = records[1].toObject()["values"].toObject();
    const pf::Rect q = views[1]->QuickViewWindow()->WindowRect();
    EXPECT_EQ(quick["anchor"].toInt(), CThumbNailWindow::kAnchorLowerRight);
    EXPECT_EQ(quick["quickViewLeft"].toInt(), q.left);
    EXPECT_EQ(quick["quickViewBottom"].toInt(), q.bottom);
    // Anchored lower right, the QuickView's bottom edge lies on the bottom edge of the client
    // area; this checks the saved rectangle against the anchor and not just against the window.
    EXPECT_EQ(quick["quickViewBottom"].toInt(), views[1]->ClientRect().bottom);
    EXPECT_EQ(records[1].toObject()["chart"].toObject()["zoom"].toInt(), 2);
}

// Round trip through SaveState and LoadState. What is compared afterwards is copied into plain
// values first, because closing the documents destroys the windows.
TEST_F(StateFile, TheWindowsComeBackAsTheyWereAndASecondSaveIsByteIdentical)
{
    OpenTheTwo();
    struct Seen {
        pf::WindowPlacement placement;
        pf::Point origin;
        std::int32_t zoom;
        bool quickView;
        pf::Rect quickViewRect;
        std::int32_t anchor;
    };
    std::vector<Seen> before;
    for (CCorvexView* v : ChartViews())
        before.push_back({v->GetParentFrame()->GetPlacement(), v->Chart()->OriginPixel(), v->Chart()->Zoom(),
                          v->QuickViewWindow() != nullptr,
                          v->QuickViewWindow() ? v->QuickViewWindow()->WindowRect() : pf::Rect{},
                          v->QuickViewWindow() ? v->QuickViewWindow()->Anchor() : 0});
    theApp.SaveState();
    const Bytes first = ReadAll(Dat());
    theApp.m_openDocuments.CloseAll();
    Pump();
    // Any window found after the load must therefore come from the file.
    ASSERT_TRUE(theApp.m_openDocuments.Documents().empty());

    EXPECT_TRUE(theApp.LoadState());
    // The archive pointer is set only during a load; it has to be null again once LoadState
    // returns.
    EXPECT_EQ(theApp.m_pStateArchive, nullptr);
    Pump();
    EXPECT_EQ(m_boxes.Count(), 0u);
    EXPECT_EQ(theApp.m_openDocuments.Documents().size(), 2u) << "no PlanBook";
    const std::vector<CCorvexView*> views = ChartViews();
    ASSERT_EQ(views.size(), 2u);
    for (std::size_t i = 0; i < 2; ++i) {
        SCOPED_TRACE(i);
        CCorvexView& v = *views[i];
        EXPECT_EQ(v.GetParentFrame()->GetPlacement().showCmd, before[i].placement.showCmd);
        EXPECT_EQ(v.GetParentFrame()->GetPlacement().normal, before[i].placement.normal);
        EXPECT_EQ(v.Chart()->OriginPixel(), before[i].origin);
        EXPECT_EQ(v.Chart()->Zoom(), before[i].zoom);
        EXPECT_EQ(v.QuickViewWindow() != nullptr, before[i].quickView);
        if (v.QuickViewWindow()) {
            EXPECT_FALSE(v.QuickViewWindow()->isHidden());
            EXPECT_EQ(v.QuickViewWindow()->Anchor(), before[i].anchor);
            EXPECT_EQ(v.QuickViewWindow()->WindowRect(), before[i].quickViewRect);
        }
    }
    // Identical bytes also cover the saved values that the loop above does not compare, such as
    // the effective scale, and show that loading does not shift anything a little at each start.
    theApp.SaveState();
    EXPECT_EQ(ReadAll(Dat()), first);
}

// Tests loading separately from saving: the script writes the file, so the program has to accept
// the layout itself and not merely its own output.
TEST_F(StateFile, AFileBuiltFromTheLayoutOpensItsWindow)
{
    // The grid's own view state, as a fresh grid window writes it, with a chosen origin and zoom.
    CCorvexView* grid = OpenShown(GridRecord());
    ASSERT_TRUE(grid);
    theApp.SaveState();
    // The chart part is taken from a real save because it holds more than the three values changed
    // below; the rest must be what a grid accepts.
    QJsonObject chart = Decode({"grid"})["records"].toArray()[0].toObject()["chart"].toObject();
    theApp.m_openDocuments.CloseAll();
    Pump();
    chart["originX"] = 1234;
    chart["originY"] = -567;
    chart["zoom"] = 4;
    // The console block is copied as it stands from the saved file: its first ConsoleLength()
    // bytes, up to the window count. The script puts it in front of the record it builds.
    const Bytes all = ReadAll(Dat());
    WriteAll(TestDir() / "console.bin", Bytes(all.begin(), all.begin() + std::ptrdiff_t(ConsoleLength())));
    QJsonObject spec;
    // Eleven values in placement order: own length 44, flags 0, show command 1, four values of -1
    // for the minimised and maximised positions, then the normal rectangle 10, 20, 610, 420.
    spec["placement"] = QJsonArray{44, 0, 1, -1, -1, -1, -1, 10, 20, 610, 420};
    spec["name"] = QString::fromStdString(GridRecord()->m_name);
    spec["mode"] = 0;
    spec["chart"] = chart;
    QJsonObject values;
    values["effectiveScale"] = 12345;
    // Asks for a QuickView on purpose, to show that the flag alone does not create one on a grid.
    values["quickViewShown"] = 1;
    spec["values"] = values;
    const ProcessResult w = RunProcess({Python(), Decoder().string(), "grid", Dat().string(),
                                        (TestDir() / "console.bin").string(),
                                        QJsonDocument(spec).toJson(QJsonDocument::Compact).toStdString()});
    ASSERT_EQ(w.exitCode, 0) << w.err;

    EXPECT_TRUE(theApp.LoadState());
    Pump();
    const std::vector<CCorvexView*> views = ChartViews();
    ASSERT_EQ(views.size(), 1u);
    CCorvexView& v = *views[0];
    EXPECT_EQ(v.GetParentFrame()->GetPlacement().normal, (pf::Rect{10, 20, 610, 420}));
    EXPECT_EQ(v.Chart()->Zoom(), 4);
    EXPECT_EQ(v.Chart()->OriginPixel(), (pf::Point{1234, -567}));
    EXPECT_EQ(v.m_effectiveScale, 12345u);
    EXPECT_EQ(v.QuickViewWindow(), nullptr) << "never on the grid";
    EXPECT_EQ(m_boxes.Count(), 0u);
}

// A view's part of the state file.
Bytes ViewState(CCorvexView& view)
{
    // An archive built on a pointer to bytes writes, one built on the bytes themselves reads. The
    // same Serialize therefore serves here to save and in the tests below to load.
    Bytes state;
    pf::Archive out(&state);
    view.Serialize(out);
    out.Close();
    return state;
}

// The seventh value is cut to its low 16 bits when read, as the x half of a packed point would be,
// while y comes whole from the eighth value.
TEST_F(StateFile, TheCentresXIsReadAsAPackedPoint)
{
    CCorvexView* grid = OpenShown(GridRecord());
    ASSERT_TRUE(grid);
    Bytes state = ViewState(*grid);
    // A grid's chart part is 76 bytes and is followed by 18 values of 4 bytes, 72 in all. The
    // offsets below rely on this, so it is checked first.
    ASSERT_EQ(state.size(), 76u + 72u);
    const std::size_t value7 = 76 + 6 * 4;
    // 70000 is 65536 + 4464, so the low 16 bits give the expected x of 4464. The upper half, 1,
    // does not end up in y, which is -3 from the next value.
    PutInt32(state, value7, 70000);
    PutInt32(state, value7 + 4, -3);
    pf::Archive in(state);
    grid->Serialize(in);
    EXPECT_EQ(grid->m_center.x, 4464);
    EXPECT_EQ(grid->m_center.y, -3);
}

// Value 17, the QuickView flag, is taken whether the window has a QuickView or not (the grid
// never has one), and a save writes it back as it was read.
TEST_F(StateFile, TheQuickViewFlagIsReadWithoutAQuickViewWindowAndSavedAsRead)
{
    CCorvexView* grid = OpenShown(GridRecord());
    ASSERT_TRUE(grid);
    ASSERT_EQ(grid->QuickViewWindow(), nullptr);
    const std::size_t value17 = 76 + 16 * 4;
    // Goes from 0 to 1 and back, so the flag is seen to change in both directions and not merely
    // to keep an earlier value.
    for (std::int32_t flag : {0, 1, 0}) {
        SCOPED_TRACE(flag);
        Bytes state = ViewState(*grid);
        ASSERT_EQ(state.size(), 76u + 72u);
        PutInt32(state, value17, flag);
        pf::Archive in(state);
        grid->Serialize(in);
        EXPECT_EQ(grid->m_quickViewShown, flag);
        // Compares all 148 bytes, so reading the flag must not disturb any other value either.
        EXPECT_EQ(ViewState(*grid), state) << "saved as read";
    }
}

// No file, an empty one or one of one byte is no window; a missing file is not made (an
// empty file left by a start on a full disk would stay).
TEST_F(StateFile, NoFileOrOneByteIsNoWindowAndMakesNoFile)
{
    const std::optional<Bytes> contents[] = {std::nullopt, Bytes{}, Bytes{0x07}};
    for (const std::optional<Bytes>& content : contents) {
        // Removed first, so that the case without a file does not find the content of another one.
        fs::remove(Dat());
        if (content)
            WriteAll(Dat(), *content);
        EXPECT_FALSE(theApp.LoadState());
        // Checked before the content, since ReadAll would return the same empty bytes for a
        // missing file as for an empty one.
        ASSERT_EQ(fs::exists(Dat()), content.has_value());
        if (content) {
            EXPECT_EQ(ReadAll(Dat()), *content);
        }
    }
    EXPECT_TRUE(theApp.m_openDocuments.Documents().empty());
    EXPECT_EQ(m_boxes.Count(), 0u);
}

// The missing chart stands second of three. The window before it stays open, and the grid after it
// is not opened although it is still installed, because loading stops at the first name it cannot
// find.
TEST_F(StateFile, AnUninstalledChartStopsTheRestWithOneBox)
{
    ASSERT_TRUE(OpenShown(InstallSynthetic("ONE")));
    CInstalledChart* two = InstallSynthetic("TWO");
    ASSERT_TRUE(OpenShown(two));
    ASSERT_TRUE(OpenShown(GridRecord()));
    theApp.SaveState();
    theApp.m_openDocuments.CloseAll();
    Pump();
    // Renaming the record has the effect of uninstalling it: the file still holds the old name,
    // which no installed chart answers to.
    two->m_name = "TWO uninstalled";
    m_boxes.Clear();
    // Still true, since one window did open; only a load that opens none returns false.
    EXPECT_TRUE(theApp.LoadState());
    ASSERT_EQ(m_boxes.Count(), 1u);
    EXPECT_EQ(m_boxes.Last().caption, "Saved State Error");
    EXPECT_EQ(m_boxes.Last().text, "An error occured while attempting to reconstruct the saved state of Helmora.\n"
                                   "Can not continue loading the saved state.");
    const std::vector<CCorvexView*> views = ChartViews();
    ASSERT_EQ(views.size(), 1u);
    EXPECT_EQ(views[0]->Chart()->Record()->m_name.substr(0, 3), "ONE");
}

// A restored window opens its QuickView as its saved state has it, where the chart has one:
// a chart installed without one opens without a window and without a box, whatever the
// saved flag; one whose file has gone names that file when it was to be shown.
TEST_F(StateFile, ARestoredWindowShowsItsQuickViewAsSavedAndAChartWithoutOneSaysNothing)
{
    struct Case {
        const char* name;
        bool quickView;  // the chart was installed with one
        bool fileGone;   // its file is removed before the start
        int shown;       // value 17 as saved
        bool windowShown;
        bool box;
    };
    const Case cases[] = {
        {"shown", true, false, 1, true, false},
        {"hidden", true, false, 0, false, false},
        {"none, saved as shown", false, false, 1, false, false},
        {"none, saved as hidden", false, false, 0, false, false},
        {"its file gone, shown", true, true, 1, false, true},
        {"its file gone, hidden", true, true, 0, false, false},
    };
    // Charts installed for earlier cases stay installed, so each case needs a name of its own: Q0,
    // Q1 and so on.
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string name = "Q" + std::to_string(n++);
        CInstalledChart* record = nullptr;
        if (c.quickView) {
            record = InstallSynthetic(name);
        } else {
            // The steps of InstallSynthetic without CreateQuickView, which leaves m_quickViewPath
            // empty.
            const fs::path dir = TestDir() / "cd";
            fs::create_directories(dir);
            WriteKap(dir / (name + ".KAP"), MercatorSpec(900, 700, 4, 6, 11));
            record = InstallInPlace(dir / (name + ".KAP"));
        }
        ASSERT_TRUE(record);
        ASSERT_EQ(record->m_quickViewPath.empty(), !c.quickView);
        m_boxes.Clear();
        CCorvexView* view = OpenShown(record);
        ASSERT_TRUE(view);
        EXPECT_EQ(m_boxes.Count(), 0u) << "opened shown, with or without a QuickView";
        // The flag and the window are set together, so that the save sees them agree. A chart
        // without a QuickView has no window to hide, only the flag.
        view->m_quickViewShown = c.shown;
        if (view->QuickViewWindow())
            view->QuickViewWindow()->setVisible(c.shown != 0);
        theApp.SaveState();
        theApp.m_openDocuments.CloseAll();
        Pump();
        // Removed after the save and after the windows are closed, so the loss is first met by the
        // load.
        if (c.fileGone)
            fs::remove(record->m_quickViewPath);

        m_boxes.Clear();
        EXPECT_TRUE(theApp.LoadState());
        Pump();
        const std::vector<CCorvexView*> views = ChartViews();
        ASSERT_EQ(views.size(), 1u);
        const CThumbNailWindow* window = views[0]->QuickViewWindow();
        // A QuickView window that exists but is hidden and one that was not created both count as
        // not shown.
        EXPECT_EQ(window && !window->isHidden(), c.windowShown);
        if (c.box) {
            ASSERT_EQ(m_boxes.Count(), 1u);
            EXPECT_EQ(m_boxes.Last().caption, "Load QuickView Error");
            EXPECT_EQ(m_boxes.Last().text, "Could not find the QuickView.\nMake sure that the following path is "
                                           "valid:\n\t" + record->m_quickViewPath + ".");
        } else {
            EXPECT_EQ(m_boxes.Count(), 0u) << m_boxes.Last().caption << ": " << m_boxes.Last().text;
        }
        // A hidden QuickView that is there is shown by the command, as in the window it was;
        // for a chart without one the command makes it, with nothing to report first.
        if ((c.quickView && !c.fileGone && !c.shown) || !c.quickView) {
            views[0]->ShowQuickView();
            ASSERT_TRUE(views[0]->QuickViewWindow());
            EXPECT_FALSE(views[0]->QuickViewWindow()->isHidden());
            EXPECT_EQ(m_boxes.Count(), 0u) << m_boxes.Last().caption << ": " << m_boxes.Last().text;
        }
        theApp.m_openDocuments.CloseAll();
        Pump();
    }
}

// Three windows saved; at the next start one chart file is cut short, one is gone (a medium
// not mounted) and one fails its reads once it is open (a medium pulled out): each is told by
// its file's path and its window left out or closed; the sound windows come back placed as
// they were, and the program goes on, with nothing freed that is used afterwards (under the
// address sanitizer, each box running the deferred deletes as a real box's loop does).
TEST_F(StateFile, ChartsThatCannotBeReadAreToldByTheirFilesAndTheOtherWindowsComeBack)
{
    // The directory InstallSynthetic writes to; the files are damaged there further down.
    const fs::path dir = TestDir() / "cd";
    struct Window {
        const char* name;
        const char* fault;  // what becomes of its file before the start ("" nothing)
    };
    // Two orders, so that a failing window stands first, between and last.
    const std::vector<std::vector<Window>> orders = {
        {{"CUT", "cut short"}, {"GOOD", ""}, {"GONE", "gone"}, {"PULLED", "reads fail"}, {"FINE", ""}},
        {{"GOOD2", ""}, {"PULLED2", "reads fail"}, {"GONE2", "gone"}, {"CUT2", "cut short"}},
    };
    for (const std::vector<Window>& order : orders) {
        // Empty while the windows are first opened, so all charts read normally until the paths
        // are added after the save.
        std::vector<std::string> pulled;
        SetChartObjectMaker([&pulled](ChartClass cls) -> std::unique_ptr<CChartBase> {
            // Only the class of the synthetic charts is replaced; null declines the others.
            if (cls != ChartClass::NOAAMercatorGrid)
                return nullptr;
            return std::make_unique<FailingReadsChart>(pulled);
        });
        std::map<std::string, pf::WindowPlacement> placed;
        std::map<std::string, std::string> paths;
        // Each window is moved 25 pixels further, 20, 45, 70 and so on from the left, so a
        // placement restored to the wrong window would be noticed.
        int offset = 0;
        for (const Window& w : order) {
            CInstalledChart* record = InstallSynthetic(w.name);
            ASSERT_TRUE(record);
            paths[w.name] = static_cast<CInstalledChartNOAARaster*>(record)->m_chartPath;
            CCorvexView* view = OpenShown(record);
            ASSERT_TRUE(view);
            view->GetParentFrame()->showNormal();
            view->GetParentFrame()->setGeometry(20 + offset, 10 + offset, 420, 300);
            offset += 25;
            Pump();
            // Taken after the events have run, so it is the placement the save will see.
            placed[w.name] = view->GetParentFrame()->GetPlacement();
        }
        theApp.SaveState();
        theApp.m_openDocuments.CloseAll();
        Pump();
        std::vector<std::string> told;
        for (const Window& w : order) {
            const fs::path file = dir / (std::string(w.name) + ".KAP");
            const std::string fault = w.fault;
            if (fault == "cut short")
                fs::resize_file(file, fs::file_size(file) / 3);
            else if (fault == "gone")
                fs::remove(file);
            else if (fault == "reads fail")
                pulled.push_back(paths[w.name]);
            if (!fault.empty())
                told.push_back(paths[w.name]);
        }

        m_boxes.Clear();
        m_boxes.SetResponder([](const RecordedMessageBox&) {
            // A null receiver means the deferred deletes of all objects are carried out while the
            // box is up. Code that still uses a window after reporting an error would then touch
            // freed memory.
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            return IDCANCEL;
        });
        EXPECT_TRUE(theApp.LoadState());
        EXPECT_EQ(theApp.m_pStateArchive, nullptr);
        // Given extra time, because a chart whose reads fail may be found out only when its window
        // is painted, after LoadState has returned.
        Pump(100);
        m_boxes.SetResponder({});
        // Put back within each round: the maker holds a reference to this round's list of paths.
        SetChartObjectMaker({});

        const std::vector<RecordedMessageBox> boxes = m_boxes.Boxes();
        // Checked in both directions: each damaged file is named by some box, and each box names
        // some damaged file, so there is neither a silent loss nor a stray message.
        for (const std::string& path : told)
            EXPECT_TRUE(std::any_of(boxes.begin(), boxes.end(),
                                    [&](const RecordedMessageBox& b) { return b.text.find(path) != std::string::npos; }))
                << "no box names " << path;
        for (const RecordedMessageBox& b : boxes) {
            EXPECT_NE(b.caption, "Saved State Error") << "the other windows came back";
            EXPECT_TRUE(std::any_of(told.begin(), told.end(),
                                    [&](const std::string& path) { return b.text.find(path) != std::string::npos; }))
                << b.caption << ": " << b.text;
        }
        std::vector<std::string> back;
        for (CCorvexView* v : ChartViews()) {
            // The record's name starts with the file's stem, so the part before the first space is
            // the key used in the maps. With no space, find gives npos and the whole name is
            // taken.
            back.push_back(v->Chart()->Record()->m_name.substr(0, v->Chart()->Record()->m_name.find(' ')));
            EXPECT_EQ(v->GetParentFrame()->GetPlacement().normal, placed[back.back()].normal) << back.back();
            EXPECT_TRUE(v->GetParentFrame()->isVisible()) << back.back();
            EXPECT_FALSE(v->GetParentFrame()->isMinimized()) << back.back();
        }
        std::vector<std::string> sound;
        for (const Window& w : order)
            if (!*w.fault)
                sound.push_back(w.name);
        // Equal as lists, so the order counts as well: GOOD, FINE in the first round and GOOD2
        // alone in the second.
        EXPECT_EQ(back, sound);

        // The program goes on: the next save holds the windows that came back.
        theApp.SaveState();
        theApp.m_openDocuments.CloseAll();
        Pump();
        m_boxes.Clear();
        EXPECT_TRUE(theApp.LoadState());
        Pump();
        EXPECT_EQ(ChartViews().size(), sound.size());
        EXPECT_EQ(m_boxes.Count(), 0u);
        theApp.m_openDocuments.CloseAll();
        Pump();
    }
}

// The child of the damaged-file table: loads the state file of its directory.
TEST_F(StateFile, ChildLoads)
{
    if (!std::getenv(kChildDir))
        GTEST_SKIP() << "runs only as the child of the damaged-file table";
    // The parent looks for this line. When LoadState ends the process the line is not printed, and
    // its absence shows that the program did not carry on with a damaged file.
    std::printf("LOADED %d\n", theApp.LoadState() ? 1 : 0);
    std::fflush(stdout);
}

// Ending the program would also end the test run, so each damaged file is loaded by a child
// process that runs ChildLoads alone on the same directory.
TEST_F(StateFile, ADamagedFileEndsTheProgramAndStaysAsItWas)
{
    CCorvexView* grid = OpenShown(GridRecord());
    ASSERT_TRUE(grid);
    theApp.SaveState();
    const Bytes good = ReadAll(Dat());
    const std::size_t console = ConsoleLength();
    // One grid window: the console block, the 4-byte count and a record of 227 bytes. All offsets
    // below depend on this, so a change of layout stops the test here.
    ASSERT_EQ(good.size(), console + 4 + 227);
    const std::size_t record = console + 4;
    // Within the record, 4 bytes of placement length and 44 of placement come first, so the name
    // length is at record + 48.
    const std::size_t nameLength = record + 4 + 44;
    auto cut = [&](std::size_t n) { return Bytes(good.begin(), good.begin() + std::ptrdiff_t(n)); };
    auto with = [&](std::size_t at, std::int32_t v) { return WithInt32(good, at, v); };
    struct Case {
        const char* name;
        Bytes bytes;
    };
    // The cuts fall inside a field, not between two: 2 of the 4 count bytes, 2 bytes of the name
    // after its length, and 40 bytes short of the end, within the last 72 bytes of values. The
    // other cases keep the size and change a single length.
    const Case cases[] = {
        {"cut inside the console block", cut(console / 2)},
        {"cut inside the count", cut(console + 2)},
        {"cut inside the name", cut(nameLength + 6)},
        {"cut inside the view state", cut(good.size() - 40)},
        {"a placement length of 43", with(record, 43)},
        {"a name length of 2^31 - 1", with(nameLength, 0x7FFFFFFF)},
        {"a name length of 65537", with(nameLength, 65537)},
        {"a name length of -1", with(nameLength, -1)},
        {"a placement whose own length is not 44", with(record + 4, 40)},
    };
    const std::string path = Dat().string();
    // The form in which the child prints a box to its error output: the caption, a colon and the
    // text.
    const std::string box = "BOX Corrupt NavState.Dat File: The file " + path +
                            " is corrupt. You will need to delete this file or restore from a backup before Helmora "
                            "can run.";
    // This test binary itself, resolved here because in the child the link would name another
    // process.
    const fs::path self = fs::read_symlink("/proc/self/exe");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WriteAll(Dat(), c.bytes);
        ProcessOptions options;
        options.env[kChildDir] = m_db.string();
        const ProcessResult r = RunProcess({self.string(), "--gtest_filter=StateFile.ChildLoads"}, options);
        EXPECT_EQ(r.exitCode, 1) << r.out << r.err;
        EXPECT_NE(r.err.find(box), std::string::npos) << r.err;
        EXPECT_EQ(r.out.find("LOADED"), std::string::npos) << r.out;
        EXPECT_EQ(ReadAll(Dat()), c.bytes) << "left exactly as it was";
        EXPECT_FALSE(fs::exists(Tmp()));
    }
    // And the good file loads in the child.
    WriteAll(Dat(), good);
    // The counterpart to the table: it shows that the child can load from this directory, so the
    // failures above come from the damage and not from the way the child is started.
    ProcessOptions options;
    options.env[kChildDir] = m_db.string();
    const ProcessResult r = RunProcess({self.string(), "--gtest_filter=StateFile.ChildLoads"}, options);
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_NE(r.out.find("LOADED 1"), std::string::npos) << r.out;
}

// A count below 0 names no window: the console is read and start-up goes on to the Open
// Chart dialog. A name length of 0 gives an empty name, which no installed chart has: the
// "Saved State Error" box, and start-up goes on. Neither file is touched.
TEST_F(StateFile, ANegativeCountOrAnEmptyNameOpensNoWindowAndStartUpGoesOn)
{
    ASSERT_TRUE(OpenShown(GridRecord()));
    theApp.SaveState();
    theApp.m_openDocuments.CloseAll();
    Pump();
    const Bytes good = ReadAll(Dat());
    const std::size_t console = ConsoleLength();
    // Past the 4-byte count, the 4-byte placement length and the 44 bytes of placement.
    const std::size_t nameLength = console + 4 + 4 + 44;
    struct Case {
        const char* name;
        Bytes bytes;
        bool box;
    };
    // Only the one value is changed, so a whole record still follows it. With a negative count
    // that record must be ignored, and with an empty name loading must stop before it opens
    // anything.
    const Case cases[] = {
        {"a count of -1", WithInt32(good, console, -1), false},
        {"a count of -2^31", WithInt32(good, console, std::numeric_limits<std::int32_t>::min()), false},
        {"a name length of 0", WithInt32(good, nameLength, 0), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WriteAll(Dat(), c.bytes);
        m_boxes.Clear();
        EXPECT_FALSE(theApp.LoadState()) << "no window: start-up shows the Open Chart dialog";
        EXPECT_TRUE(theApp.m_openDocuments.Documents().empty());
        if (c.box) {
            ASSERT_EQ(m_boxes.Count(), 1u);
            EXPECT_EQ(m_boxes.Last().caption, "Saved State Error");
        } else {
            EXPECT_EQ(m_boxes.Count(), 0u);
        }
        EXPECT_EQ(ReadAll(Dat()), c.bytes);
        EXPECT_EQ(theApp.m_pStateArchive, nullptr);
    }
}

// Makes each step of a save fail in turn, with two saves per step. The state file must keep its
// old bytes, and only the first failure may show a box.
TEST_F(StateFile, SaveFailuresAreReportedOnceAndKeepTheOldFile)
{
    ASSERT_TRUE(OpenShown(GridRecord()));
    theApp.SaveState();
    const Bytes good = ReadAll(Dat());
    // A later save would differ: the grid window moved.
    ChartViews()[0]->GetParentFrame()->setGeometry(5, 6, 300, 200);
    Pump();

    const std::string tmp = Tmp().string(), dat = Dat().string();
    // The fault hits the nth call of the operation with the given error number; the remaining
    // members are the box and the leftovers expected from it.
    struct Case {
        const char* name;
        pf::FileOperation operation;
        int nth;
        int error;
        unsigned icon;
        std::string text;
        bool tmpKept;
    };
    // The temporary is left behind only when the rename fails. By then it is written in full, so
    // it is kept as the backup that the message names, and the box carries the stop icon instead
    // of the warning.
    const Case cases[] = {
        {"the temporary cannot be made", pf::FileOperation::Open, 1, EACCES, MB_ICONWARNING,
         "Helmora could not create the file " + tmp + " (" + std::strerror(EACCES) +
             "). The chart windows and console layout of this run were not saved.",
         false},
        {"a write fails", pf::FileOperation::Write, 1, ENOSPC, MB_ICONWARNING,
         "Helmora could not write the file " + tmp + " (the disk is full). The state saved before in " + dat +
             " is unchanged.",
         false},
        {"the sync fails", pf::FileOperation::Sync, 1, EIO, MB_ICONWARNING,
         "Helmora could not write the file " + tmp + " (an input/output error of the disk). The state saved "
             "before in " + dat + " is unchanged.",
         false},
        {"the rename fails", pf::FileOperation::Rename, 1, EXDEV, MB_ICONSTOP,
         "System error (" + std::to_string(SystemErrorCode(EXDEV)) +
             ") prevented Helmora from saving information to disk. A backup copy of your data has been stored in " +
             tmp + ".",
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove(Tmp());
        // Starts a new run as far as reporting goes; otherwise the box of the previous case would
        // silence this one.
        theApp.m_stateSaveFailuresShown = 0;
        m_boxes.Clear();
        for (int attempt = 0; attempt < 2; ++attempt) {
            // Armed anew for each attempt and lifted at the end of the loop body. Fired() shows
            // that the save really reached the operation, without which an unchanged file would
            // prove nothing.
            pf::ScopedFileFault fault(c.operation, c.nth, c.error);
            theApp.SaveState();
            EXPECT_TRUE(fault.Fired());
        }
        ASSERT_EQ(m_boxes.Count(), 1u) << "once a run";
        EXPECT_EQ(m_boxes.Last().caption, "Save Failure");
        EXPECT_EQ(m_boxes.Last().text, c.text);
        EXPECT_EQ(m_boxes.Last().type & MB_ICONMASK, c.icon);
        EXPECT_EQ(ReadAll(Dat()), good);
        EXPECT_EQ(fs::exists(Tmp()), c.tmpKept);
    }
    // A directory where the temporary would be made.
    fs::remove(Tmp());
    // An obstacle in the real file system, without an injected fault. It must be reported in the
    // same way, and the cleanup after a failure must not remove the directory.
    fs::create_directory(Tmp());
    theApp.m_stateSaveFailuresShown = 0;
    m_boxes.Clear();
    theApp.SaveState();
    ASSERT_EQ(m_boxes.Count(), 1u);
    EXPECT_EQ(m_boxes.Last().caption, "Save Failure");
    EXPECT_NE(m_boxes.Last().text.find("could not create the file " + tmp), std::string::npos) << m_boxes.Last().text;
    EXPECT_EQ(ReadAll(Dat()), good);
    EXPECT_TRUE(fs::is_directory(Tmp()));
    fs::remove(Tmp());
    // And the program goes on: the next save works.
    theApp.SaveState();
    // The window was moved after the first save, so a working save has to differ. This gives the
    // comparisons with the old bytes above their meaning.
    EXPECT_NE(ReadAll(Dat()), good);
    EXPECT_FALSE(fs::exists(Tmp()));
}

} // namespace
} // namespace helmora::test
