// The chart windows under seeded random input (ChartViewRandomInput): three synthetic charts
// written by the tests' own KAP writer (WEST and EAST side by side at 1:20000, and OVER, a
// 1:40000 chart over both), the plotting grid, and the fixture charts 11361_2 and 11361_3
// (neighbours) and 14926_31 (framed) when the fixtures are there; the program's own message
// boxes, answered each way. Fixed seeds run every time; HELMORA_VIEW_FUZZ_SECONDS runs fresh
// seeds for that long afterwards and prints the runs, steps and findings (each seed on
// standard error as it starts, so that a crash can be replayed with HELMORA_VIEW_FUZZ_SEED).
#include "tests/fuzz/chartview/ChartViewRandomInput.h"

#include "app/HintViews.h"
#include "app/MessageBoxBackend.h"
#include "charts/manager/InstalledChartNOAARaster.h"
#include "charts/manager/ThumbNail.h"
#include "model/core/AppSettings.h"
#include "model/vessel/NavBoat.h"
#include "model/vessel/NavVesselBase.h"
#include "platform/widgets/Document.h"
#include "tests/app/ChartViewFixture.h"
#include "tests/charts/support/KapWriter.h"
#include "tests/support/TestEnv.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <sstream>

namespace helmora::test {
namespace {

class ChartViewRandomInputTest : public ChartViewTest {
public:
    void SetUp() override
    {
        ChartViewTest::SetUp();
        // Broadcasts reach the open documents' views, as start-up installs it.
        pf::InstallDocumentViewsProvider(&theApp.m_openDocuments);
        namespace fs = std::filesystem;
        const fs::path source = TestDir() / "cd";
        fs::create_directories(source);
        const SideBySideSpecs specs = SideBySideCharts();
        // OVER: another scale over both, from the middle of WEST to the middle of EAST.
        KapSpec over = specs.west;
        over.title = "OVER";
        over.scale = 40000;
        over.rows = PatternRows(600, 500, 5, 5);
        MoveEast(over, OutlineWidth(specs.west) / 2);
        WriteKap(source / "WEST.KAP", specs.west);
        WriteKap(source / "EAST.KAP", specs.east);
        WriteKap(source / "OVER.KAP", over);
        fs::copy_file(source / "WEST.KAP", TestDir() / "WEST.keep", fs::copy_options::overwrite_existing);
        for (const char* name : {"WEST", "EAST", "OVER"}) {
            CInstalledChart* record = InstallInPlace(source / (std::string(name) + ".KAP"));
            ASSERT_TRUE(record) << name;
            ASSERT_TRUE(CThumbNail().CreateQuickView(std::string(name) + ".BMP", *record));
            m_charts.records.push_back(record);
        }
        m_charts.records.push_back(GridRecord());
        m_charts.cuttable = source / "WEST.KAP";
        m_charts.cuttableCopy = TestDir() / "WEST.keep";
        if (const auto fixtures = FixturesDir()) {
            for (const char* name : {"11361_2.KAP", "11361_3.KAP", "14926_31.KAP"}) {
                const fs::path file = *fixtures / "charts" / "noaa" / name;
                if (!fs::exists(file))
                    continue;
                if (CInstalledChart* record = InstallInPlace(file)) {
                    CThumbNail().CreateQuickView(CThumbNail::QuickViewFileName(name), *record);
                    m_charts.records.push_back(record);
                }
            }
        }
        m_boat = CreateOrFindBoat();
        ASSERT_TRUE(m_boat);
        const auto* first = dynamic_cast<const CInstalledChartNOAARaster*>(m_charts.records.front());
        m_boat->SetPositionQuiet({(first->m_calNW.position.latitude + first->m_calSE.position.latitude) / 2,
                                  (first->m_calNW.position.longitude + first->m_calSE.position.longitude) / 2});
        m_previousBoxes = SetMessageBoxBackend(nullptr);
        pf::InstallQtMessageBoxes(m_frame.get());
    }
    void TearDown() override
    {
        SetMessageBoxBackend(m_previousBoxes);
        pf::InstallDocumentViewsProvider(nullptr);
        ChartViewTest::TearDown();
    }

    // One run of a seed; false (and a failure naming the seed and its last steps) when an
    // invariant broke.
    bool RunSeed(std::uint64_t seed, long steps, long* done = nullptr)
    {
        g_pSettings->SetValue(AppSetting::AutoSelectNextChart, seed % 4 == 3 ? "F" : "T");
        g_pSettings->SetValue(AppSetting::PromptForNameOfNewObject, seed % 2 ? "F" : "T");
        ChoiceSource choices = ChoiceSource::FromSeed(seed);
        ChartViewRandomInput driver(m_charts, *m_boat, choices,
                                    [seed](const std::string& what, const std::deque<std::string>& log) {
                                        std::ostringstream out;
                                        out << "seed " << seed << ": " << what << "\nthe last steps:\n";
                                        for (const std::string& line : log)
                                            out << "  " << line << "\n";
                                        ADD_FAILURE() << out.str();
                                    });
        const bool ok = driver.Run(steps);
        if (done)
            *done += driver.StepsRun();
        return ok;
    }

    ChartViewRandomInput::Charts m_charts;
    CNavVesselBase* m_boat = nullptr;
    std::shared_ptr<IMessageBoxBackend> m_previousBoxes;
};

TEST_F(ChartViewRandomInputTest, SeededInputKeepsEveryWindowsStateAlive)
{
    m_boxes.EchoToStderr(false);
    // HELMORA_VIEW_FUZZ_SEED replays one seed of a long run (with HELMORA_VIEW_FUZZ_LOG, step
    // by step).
    if (const char* replay = std::getenv("HELMORA_VIEW_FUZZ_SEED")) {
        RunSeed(std::strtoull(replay, nullptr, 10), 2000);
        return;
    }
    for (std::uint64_t seed : {1u, 2u, 3u, 4u}) {
        SCOPED_TRACE(seed);
        RunSeed(seed, 400);
    }
    const char* seconds = std::getenv("HELMORA_VIEW_FUZZ_SECONDS");
    if (!seconds)
        return;
    // Fresh seeds until the time is up.
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(std::atol(seconds));
    std::uint64_t seed = std::uint64_t(std::chrono::system_clock::now().time_since_epoch().count());
    long runs = 0, steps = 0, findings = 0;
    while (std::chrono::steady_clock::now() < until) {
        ++seed;
        ++runs;
        std::fprintf(stderr, "random input: seed %llu\n", static_cast<unsigned long long>(seed));
        if (!RunSeed(seed, 2000, &steps))
            ++findings;
    }
    std::printf("random input: %ld runs, %ld steps, %ld findings\n", runs, steps, findings);
}

} // namespace
} // namespace helmora::test
