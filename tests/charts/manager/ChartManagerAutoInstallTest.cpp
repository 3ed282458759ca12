// The automatic installation over the real charts of the shared fixtures, copied into the
// chart directory's noaarast/ folder as eap files (the trailer's halves exchanged): every
// supported chart installed in name order with its QuickView, the polyconic one by the
// polyconic install, the Lambert chart refused with its message. GDAL, the oracle for the
// raster sizes, reads the original files (it takes every trailer as a KAP one, so it
// refuses most eap copies).
#include "charts/manager/ChartManager.h"

#include <algorithm>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include <QByteArray>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "charts/core/ChartBase.h"
#include "charts/manager/InstalledChartNOAARaster.h"
#include "charts/noaa/NOAAPolyconicRasterChart.h"
#include "charts/manager/ThumbNail.h"
#include "platform/core/Archive.h"
#include "platform/core/FileSystem.h"
#include "platform/core/Text.h"
#include "tests/charts/manager/ChartManagerSupport.h"
#include "tests/support/ScriptedMessageBoxes.h"
#include "tests/support/Subprocess.h"
#include "tests/support/TestEnv.h"

using namespace chartman_test;
using helmora::test::TestDir;
using ::testing::ElementsAre;
using ::testing::ElementsAreArray;

namespace {

// The chart file's bytes with the two 16-bit halves of its trailer exchanged.
void CopyAsEap(const fs::path& kap, const fs::path& eap)
{
    std::vector<std::uint8_t> bytes = ReadAll(kap);
    ASSERT_GE(bytes.size(), 4u);
    const std::size_t t = bytes.size() - 4;
    std::swap(bytes[t], bytes[t + 2]);
    std::swap(bytes[t + 1], bytes[t + 3]);
    std::ofstream(eap, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

// GDAL's raster size of a chart file: "Size is W, H".
bool GdalSize(const fs::path& path, int& width, int& height)
{
    const helmora::test::ProcessResult r = helmora::test::RunProcess({"gdalinfo", path.string()});
    const std::size_t at = r.out.find("Size is ");
    return r.exitCode == 0 && at != std::string::npos &&
           std::sscanf(r.out.c_str() + at, "Size is %d, %d", &width, &height) == 2;
}

std::vector<std::uint8_t> Stored(const CInstalledChart& record)
{
    std::vector<std::uint8_t> bytes;
    pf::Archive ar(&bytes);
    ar.WriteObject(&record);
    ar.Close();
    return bytes;
}

} // namespace

TEST(ChartManagerAutoInstall, RealChartsAsEapFilesInstallWithTheirQuickViews)
{
    HELMORA_REQUIRE_FIXTURES(fixtures);
    const std::string chartDir = (TestDir() / "charts").string() + "/";
    const fs::path folder = fs::path(chartDir) / "noaarast";
    const fs::path thumbs = TestDir() / "thumbs";
    fs::create_directories(folder);
    fs::create_directories(thumbs);
    TestSettings settings(TestDir() / "helmora.ini", chartDir);
    settings.Get().SetValue(AppSetting::ThumbNailDirectory, thumbs.string() + "/");

    std::map<std::string, fs::path> originals;
    for (const char* sub : {"charts/noaa", "charts/linz"})
        for (const auto& e : fs::directory_iterator(fixtures / sub))
            if (pf::EqualsNoCase(e.path().extension().string(), ".KAP")) {
                CopyAsEap(e.path(), folder / (e.path().stem().string() + ".eap"));
                originals[e.path().stem().string()] = e.path();
            }
    ASSERT_EQ(originals.size(), 11u);

    helmora::test::ScriptedMessageBoxes boxes;
    ProgressLog progress;
    SetChartManagerHooks(ProgressHooks(progress, fs::path(chartDir) / "chartman.dat"));
    CChartManager manager;
    SetChartManagerHooks({});

    // The Lambert chart is refused with the reader's message; nothing else is said.
    ASSERT_EQ(boxes.Count(), 1u) << boxes.Last().caption << ": " << boxes.Last().text;
    EXPECT_EQ(boxes.Last().caption, "Incorrect Chart Projection");
    EXPECT_EQ(boxes.Last().text, "Helmora does not support LAMBERT CONFORMAL CONIC charts at this time.\nChart 14988_2.eap was not installed.");

    std::vector<std::string> installed;
    for (CInstalledChart* r : manager.m_records)
        if (auto* noaa = dynamic_cast<CInstalledChartNOAARaster*>(r))
            installed.push_back(noaa->m_number);
    EXPECT_THAT(installed, ElementsAre("11361_2", "11361_3", "11370_3", "12205_11", "12205_12", "12205_7", "12205_8",
                                       "14926_31", "NZ61401", "SanDiego_2"));
    EXPECT_EQ(progress.chartCount, 11);
    EXPECT_THAT(progress.recordsOnDiskAtStep, ElementsAre(2u, 3u, 4u, 5u, 6u, 7u, 8u, 9u, 9u, 10u, 11u));
    EXPECT_EQ(DescribeDatabase(fs::path(chartDir) / "chartman.dat"), Describe(manager.m_records));
    {
        // The file as the independent decoder reads it: the count, each class described
        // once and referred to afterwards, the records in the list's order.
        const helmora::test::ProcessResult decoded = helmora::test::RunProcess(
            {helmora::test::Python(), (helmora::test::SourceDir() / "tests/charts/tools/chart_records_decode.py").string(),
             chartDir + "chartman.dat"});
        ASSERT_EQ(decoded.exitCode, 0) << decoded.err;
        const QJsonObject db = QJsonDocument::fromJson(QByteArray::fromStdString(decoded.out)).object();
        EXPECT_EQ(db["count"].toInt(), 11);
        const QJsonArray records = db["records"].toArray();
        ASSERT_EQ(records.size(), 11);
        for (qsizetype i = 0; i < records.size(); ++i) {
            SCOPED_TRACE(i);
            const QJsonObject r = records[i].toObject();
            EXPECT_EQ(r["tag"].toString().toStdString(), i < 2 ? "new-class" : "class-ref");
            EXPECT_EQ(r["class"].toString().toStdString(), i == 0 ? "CInstalledChartEmpty" : "CInstalledChartNOAARaster");
            EXPECT_EQ(r["fields"].toObject()["name"].toString().toStdString(), manager.m_records.At(std::size_t(i))->m_name);
        }
    }

    for (CInstalledChart* r : manager.m_records) {
        auto* noaa = dynamic_cast<CInstalledChartNOAARaster*>(r);
        if (!noaa)
            continue;
        SCOPED_TRACE(noaa->m_number);
        EXPECT_EQ(noaa->m_inPlace, 1);
        EXPECT_EQ(noaa->m_chartPath, (folder / (noaa->m_number + ".eap")).string());
        int width = 0, height = 0;
        ASSERT_TRUE(GdalSize(originals[noaa->m_number], width, height));
        EXPECT_EQ(noaa->m_rasterWidth, width);
        EXPECT_EQ(noaa->m_rasterHeight, height);

        // The QuickView beside its siblings, of the size its reduction gives.
        EXPECT_EQ(noaa->m_quickViewPath, (thumbs / (noaa->m_number + ".BMP")).string());
        CThumbNail thumb;
        ASSERT_TRUE(thumb.LoadQuickView(noaa->m_quickViewPath, true));
        const QuickViewReduction q = CThumbNail::ChooseReduction({0, 0, width, height});
        EXPECT_EQ(thumb.ImageRect().bottom, q.rect.bottom + 1);
        const helmora::test::ProcessResult id =
            helmora::test::RunProcess({"identify", "-format", "%w %h", noaa->m_quickViewPath});
        EXPECT_EQ(id.out, pf::Format("%d %d", (q.rect.right + 1 + 3) / 4 * 4, q.rect.bottom + 1));

        // Every chart opens through the factory, the polyconic one by its own class.
        std::unique_ptr<CChartBase> chart = manager.CreateChartObject(noaa, CHART_MODE_FRAME);
        ASSERT_TRUE(chart);
        const bool polyconic = noaa->m_number == "14926_31";
        EXPECT_EQ(chart->GetRuntimeClass().Name(),
                  polyconic ? "CNOAAPolyconicRasterChart" : "CNOAAMercatorRasterFrameChart");
        if (polyconic) {
            // The very record the polyconic install makes (with the QuickView path it got).
            helmora::test::ScriptedMessageBoxes quiet;
            InstalledChartList none;
            CNOAAPolyconicRasterChart installer;
            std::unique_ptr<CInstalledChartNOAARaster> direct =
                installer.Install(folder.string() + "/", folder.string() + "/", "14926_31.eap", true, &none);
            ASSERT_TRUE(direct);
            direct->m_quickViewPath = noaa->m_quickViewPath;
            EXPECT_EQ(Stored(*direct), Stored(*noaa));
        }
    }
    EXPECT_EQ(boxes.Count(), 1u);
}
