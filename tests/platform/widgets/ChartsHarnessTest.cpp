// The harness's charts: records with a chosen coverage and scale, synthetic KAP files.
#include "tests/support/GuiCharts.h"
#include "tests/support/Subprocess.h"
#include "tests/support/TestEnv.h"

#include <gtest/gtest.h>

using namespace helmora::test;

TEST(ChartsHarness, ARecordCoversItsBoxAndCarriesItsScale)
{
    // West-positive longitudes: 76.0 W to 76.5 W.
    const auto record = MakeChartRecord("12270 - Chesapeake Bay", 40000, 39.0, 38.5, 76.5, 76.0);
    EXPECT_EQ(record->m_scale, 40000u);
    EXPECT_EQ(record->m_name, "12270 - Chesapeake Bay");
    EXPECT_TRUE(record->ContainsPosition({38.75, 76.25}));
    EXPECT_FALSE(record->ContainsPosition({38.75, 75.9}));
    EXPECT_FALSE(record->ContainsPosition({39.1, 76.25}));
}

TEST(ChartsHarness, ASyntheticKapIsAChartGdalReads)
{
    const std::filesystem::path kap = TestDir() / "SYNTH01.KAP";
    WriteSyntheticKap(kap, 320, 200, 20000, 39.0, 38.9, 76.5, 76.3);
    const ProcessResult r = RunProcess({"gdalinfo", kap.string()});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_NE(r.out.find("Driver: BSB/"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("Size is 320, 200"), std::string::npos) << r.out;
}
