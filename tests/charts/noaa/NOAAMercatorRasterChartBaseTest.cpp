// The NOAA Mercator chart base: installation into a record (the header read there and
// only there), opening for a view from the record, and the rows decoded into the image.
#include "charts/noaa/NOAAMercatorRasterChartBase.h"

#include "charts/manager/InstalledChartList.h"
#include "charts/manager/InstalledChartNOAARaster.h"
#include "tests/charts/support/KapWriter.h"
#include "tests/support/ScriptedMessageBoxes.h"
#include "tests/support/TestEnv.h"

#include <fstream>

#include <sys/stat.h>

#include <gtest/gtest.h>

using namespace helmora::test;
namespace fs = std::filesystem;

namespace {

// A stand-in for the grid and frame charts: opens from a record as they do and shows
// a window of the chart at a zoom.
class ViewChart : public CNOAAMercatorRasterChartBase {
public:
    // A null record, or one of another type, fails the cast and is refused before the base class
    // reads anything. OpenFromRecord has to succeed first, since Calibrate then works on the
    // opened chart.
    bool Open(CInstalledChart* record) override
    {
        auto* rec = dynamic_cast<CInstalledChartNOAARaster*>(record);
        if (!rec || !OpenFromRecord(rec))
            return false;
        m_zoom = 1;
        return Calibrate();
    }
    // Decodes image pixels (x, y) onwards into a w x h image at the zoom.
    std::vector<std::uint8_t> Show(std::int32_t x, std::int32_t y, std::int32_t w, std::int32_t h, std::int32_t zoom)
    {
        // The zoom is stored before the image is made and the rows decoded. The rectangle's edges
        // are inclusive, so 0 to w - 1 gives w columns, and w and h must be at least 1.
        m_zoom = zoom;
        EXPECT_TRUE(MakeImage({0, 0, w - 1, h - 1}, m_chartPath));
        // The window's last raster column and row, held at size - 2. For a 2000 x 300 raster, a
        // 320 x 200 window from (700, 40) at zoom 1 ends at (1019, 239) and is left as it is; a
        // 500 x 75 window from (0, 0) at zoom 4 would end at (1999, 299) and is held at (1998,
        // 298).
        const std::int32_t lastCol = std::min(x + zoom * w - 1, m_rasterWidth - 2);
        const std::int32_t lastRow = std::min(y + zoom * h - 1, m_rasterHeight - 2);
        EXPECT_TRUE(DecodeRows(x, y, lastCol, lastRow, {0, 0, w - 1, h - 1}));
        std::vector<std::uint8_t> out;
        // Each row is fetched through Row() and its first w bytes appended, so pixel (c, r) of the
        // result is at r * w + c whatever spacing the image's own rows have.
        for (std::int32_t r = 0; r < h; ++r)
            out.insert(out.end(), m_image.Row(r), m_image.Row(r) + w);
        return out;
    }
    const ChartImage& ViewImage() const { return m_image; }
    double UnitsPerPixelX() const { return m_unitsPerPixelX; }
};

// Existing directories are accepted, so several charts can go into one directory, and a chart
// written again under the same name takes the place of the earlier file. The reinstall test
// depends on that.
fs::path WriteChart(const fs::path& dir, const std::string& name, const KapSpec& spec)
{
    fs::create_directories(dir);
    WriteKap(dir / name, spec);
    return dir / name;
}

} // namespace

TEST(NOAAMercatorRasterChartBase, InstallsInPlaceIntoAFullRecord)
{
    ScriptedMessageBoxes boxes;
    const KapSpec spec = MercatorSpec(640, 120, 4, 9, 11);
    const fs::path src = TestDir() / "cd";
    WriteChart(src, "11361_2.KAP", spec);
    CNOAAMercatorRasterChartBase installer;
    std::unique_ptr<CInstalledChartNOAARaster> rec = installer.Install(src, TestDir() / "charts", "11361_2.KAP", true, nullptr);
    ASSERT_TRUE(rec);
    EXPECT_EQ(boxes.Count(), 0u);
    EXPECT_EQ(rec->m_chartPath, (src / "11361_2.KAP").string());
    EXPECT_EQ(rec->m_name, "11361_2 - SYNTHETIC TEST CHART (NOAA Raster)");
    EXPECT_EQ(rec->m_number, "11361_2");
    EXPECT_EQ(rec->m_inPlace, 1);
    EXPECT_EQ(rec->m_rasterWidth, 640);
    EXPECT_EQ(rec->m_rasterHeight, 120);
    EXPECT_EQ(rec->m_scale, 40000u);
    EXPECT_EQ(rec->m_projection, "MERCATOR");
    EXPECT_EQ(rec->m_ifm, 4);
    // A run's first byte has seven bits for colour and length. With 4 of them for the colour, 3
    // are left for the length: the colour is shifted by 3, and the length mask is 2^3 - 1 = 7.
    EXPECT_EQ(rec->m_colorShift, 3);
    EXPECT_EQ(rec->m_runMask, 7);
    EXPECT_EQ(rec->ColorCount(), 9);
    EXPECT_EQ(rec->m_blackIndex, 0);
    EXPECT_EQ(rec->m_skew, 0.0);
    EXPECT_EQ(rec->RefCount(), 5);
    EXPECT_EQ(rec->PlyCount(), 4);
    EXPECT_EQ(rec->m_editionDate, "01/01/2020");
    EXPECT_DOUBLE_EQ(rec->m_calibration[3], 6.37e8 / 40000);
    EXPECT_NEAR(rec->m_calibration[2], 400.0 / 40000, 1e-9) << "4 m a pixel at 1:40000";
    // The corners are the border's box: its points sit one pixel inside the raster.
    EXPECT_EQ(rec->m_calNW.pixel, (pf::Point{1, 1}));
    // The last pixel of a 640 x 120 raster is (639, 119), so one pixel inside it is (638, 118).
    EXPECT_EQ(rec->m_calSE.pixel, (pf::Point{638, 118}));
    EXPECT_NEAR(rec->m_cornerNW.latitude, spec.ply[0].lat, 1e-9);
    // The spec counts longitude positive to the east and the record positive to the west, hence
    // the minus sign. The position checked below is likewise given in degrees west.
    EXPECT_NEAR(rec->m_cornerNW.longitude, -spec.ply[0].lonEast, 1e-9);
    EXPECT_TRUE(rec->ContainsPosition(LatLon(29.4999, 89.2499)));
}

TEST(NOAAMercatorRasterChartBase, CopiesIntoTheChartDirectoryUnlessInPlace)
{
    ScriptedMessageBoxes boxes;
    const fs::path src = TestDir() / "cd";
    WriteChart(src, "A.KAP", MercatorSpec(300, 50, 4, 5, 1));
    CNOAAMercatorRasterChartBase installer;
    std::unique_ptr<CInstalledChartNOAARaster> rec = installer.Install(src, TestDir() / "charts", "A.KAP", false, nullptr);
    ASSERT_TRUE(rec);
    // The copy goes into the noaarast directory under the chart directory, and the record names
    // the copy, not the source file.
    EXPECT_EQ(rec->m_chartPath, (TestDir() / "charts/noaarast/A.KAP").string());
    EXPECT_TRUE(fs::is_regular_file(rec->m_chartPath));
    EXPECT_EQ(rec->m_inPlace, 0);
    // Installing from the chart directory itself copies nothing onto itself.
    CNOAAMercatorRasterChartBase again;
    // Source and destination are the same file here. The install has to succeed without a message
    // box, and the file just copied has to remain readable.
    EXPECT_TRUE(again.Install(TestDir() / "charts/noaarast", TestDir() / "charts", "A.KAP", false, nullptr));
    EXPECT_EQ(boxes.Count(), 0u);
}

TEST(NOAAMercatorRasterChartBase, RefusalsAreShownAndLeaveNoRecord)
{
    const fs::path src = TestDir() / "cd";
    KapSpec lambert = MercatorSpec(300, 50, 4, 5, 2);
    lambert.projection = "LAMBERT CONFORMAL CONIC";
    WriteChart(src, "L.KAP", lambert);
    // Five bits give room for the 20 colours in the file, but a record holds 16, so this chart
    // installs with its palette cut short and one warning.
    KapSpec many = MercatorSpec(300, 50, 5, 20, 3);
    WriteChart(src, "M.KAP", many);
    WriteBytes(src / "BAD.KAP", std::vector<std::uint8_t>(2000, 'x'));
    fs::create_directory(src / "DIR.KAP");
    // Opening a FIFO for reading normally waits until something opens it for writing. Nothing does
    // so here, so an installer that opened it plainly would hang the test instead of failing it.
    ASSERT_EQ(::mkfifo((src / "PIPE.KAP").c_str(), 0600), 0);
    struct Case {
        const char* name;
        std::string file;
        bool installs;
        std::vector<std::string> captions;
    };
    const Case cases[] = {
        {"unsupported projection", "L.KAP", false, {"Incorrect Chart Projection"}},
        {"too many colours: a warning, then 16", "M.KAP", true, {" File Error"}},
        {"garbage", "BAD.KAP", false, {"Error in Chart Data"}},
        {"no such file: the error report", "NONE.KAP", false, {"File Not Found"}},
        // No chart file stands at these paths: never a file locked by another process.
        {"a directory", "DIR.KAP", false, {"File Not Found"}},
        {"a FIFO, which must not hold the open", "PIPE.KAP", false, {"File Not Found"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The boxes are made anew for each case, so the count below covers one install alone.
        ScriptedMessageBoxes boxes;
        CNOAAMercatorRasterChartBase installer;
        std::unique_ptr<CInstalledChartNOAARaster> rec = installer.Install(src, TestDir(), c.file, true, nullptr);
        EXPECT_EQ(bool(rec), c.installs);
        ASSERT_EQ(boxes.Count(), c.captions.size());
        // The expected caption is looked for as a fragment, which lets the rest of the caption
        // vary. Each case lists one caption, so the last box is also the first.
        EXPECT_NE(boxes.Last().caption.find(c.captions[0]), std::string::npos) << boxes.Last().caption;
        if (c.captions[0] == "File Not Found") {
            EXPECT_EQ(boxes.Last().text, "The file " + (src / c.file).string() +
                                             " was not found.\nMake sure that the path is correct.\n");
        }
        if (rec) {
            EXPECT_EQ(rec->ColorCount(), 16);
        }
    }
}

TEST(NOAAMercatorRasterChartBase, ReinstallAsksByExactFileNameAndKeepsTheOldRecordUntilTheNewOneIsRead)
{
    const fs::path src = TestDir() / "cd";
    WriteChart(src, "1234.KAP", MercatorSpec(300, 50, 4, 5, 4));
    // This name ends in the whole of the other one. A comparison by suffix or substring would take
    // the two charts for the same and ask about a reinstall below.
    WriteChart(src, "X1234.KAP", MercatorSpec(300, 50, 4, 5, 5));
    InstalledChartList list;
    {
        CNOAAMercatorRasterChartBase installer;
        list.Append(installer.Install(src, TestDir(), "X1234.KAP", true, &list));
    }
    ScriptedMessageBoxes boxes;
    {
        CNOAAMercatorRasterChartBase installer;
        std::unique_ptr<CInstalledChartNOAARaster> rec = installer.Install(src, TestDir(), "1234.KAP", true, &list);
        ASSERT_TRUE(rec) << "X1234.KAP is another chart";
        EXPECT_EQ(boxes.Count(), 0u);
        list.Append(std::move(rec));
    }
    ASSERT_EQ(list.Count(), 2u);
    boxes.Script({IDNO});
    {
        CNOAAMercatorRasterChartBase installer;
        // The name differs from the installed one in case alone and is still recognised. Exactly
        // one box appears, the question, so the answer No ends the install before any complaint
        // about the file itself.
        EXPECT_FALSE(installer.Install(src, TestDir(), "1234.kap", true, &list));
    }
    ASSERT_EQ(boxes.Count(), 1u);
    EXPECT_EQ(boxes.Last().caption, "Already Installed");
    EXPECT_EQ(boxes.Last().text, "You have already installed NOAA Raster Chart 1234.kap.  Would you like to reinstall this chart?");
    EXPECT_EQ(list.Count(), 2u);
    // Yes, but the file has become unreadable: the old record stays.
    WriteBytes(src / "1234.KAP", std::vector<std::uint8_t>(2000, 'x'));
    // Yes allows the reinstall but does not yet remove anything: the new header has to be read
    // first, and here that fails, so both records stay in the list.
    boxes.Script({IDYES});
    {
        CNOAAMercatorRasterChartBase installer;
        EXPECT_FALSE(installer.Install(src, TestDir(), "1234.KAP", true, &list));
    }
    EXPECT_EQ(list.Count(), 2u);
    // The new file has another size, so the width of 400 shows that the record came from it and
    // not from the 300 pixel chart installed before.
    WriteChart(src, "1234.KAP", MercatorSpec(400, 60, 4, 5, 4));
    boxes.Script({IDYES});
    {
        CNOAAMercatorRasterChartBase installer;
        std::unique_ptr<CInstalledChartNOAARaster> rec = installer.Install(src, TestDir(), "1234.KAP", true, &list);
        ASSERT_TRUE(rec);
        EXPECT_EQ(rec->m_rasterWidth, 400);
    }
    // Install takes the old record out but does not put the new one in; that is left to the
    // caller, who holds it in the returned pointer. What remains is X1234.KAP.
    EXPECT_EQ(list.Count(), 1u) << "the old record went once the new one was read";
}

TEST(NOAAMercatorRasterChartBase, AChartShownInAWindowIsNotReinstalled)
{
    ScriptedMessageBoxes boxes;
    const fs::path src = TestDir() / "cd";
    WriteChart(src, "OPEN.KAP", MercatorSpec(300, 50, 4, 5, 6));
    // The query is static and so shared by every installer in the process. It is cleared straight
    // after the install, before the checks, so that no later test meets it.
    CNOAAMercatorRasterChartBase::SetOpenChartQuery([](const std::string& name) { return name == "OPEN.KAP"; });
    CNOAAMercatorRasterChartBase installer;
    // No list is passed, so the refusal can come only from the open chart query and not from the
    // check for a chart already installed.
    EXPECT_FALSE(installer.Install(src, TestDir(), "OPEN.KAP", true, nullptr));
    CNOAAMercatorRasterChartBase::SetOpenChartQuery(nullptr);
    ASSERT_EQ(boxes.Count(), 1u);
    EXPECT_EQ(boxes.Last().caption, "Already Open");
    EXPECT_EQ(boxes.Last().type & MB_ICONMASK, MB_ICONWARNING);
}

TEST(NOAAMercatorRasterChartBase, OpensFromTheRecordAloneAndDecodesOnlyTheWindow)
{
    ScriptedMessageBoxes boxes;
    const KapSpec spec = MercatorSpec(2000, 300, 4, 12, 8);
    const fs::path src = TestDir() / "cd";
    const fs::path chart = WriteChart(src, "V.KAP", spec);
    CNOAAMercatorRasterChartBase installer;
    std::unique_ptr<CInstalledChartNOAARaster> rec = installer.Install(src, TestDir(), "V.KAP", true, nullptr);
    ASSERT_TRUE(rec);
    // Blank out the header text (same length): opening must not need it.
    {
        // Opening for both input and output keeps the file's contents, where output alone would
        // empty it. Overwriting in place also leaves the raster rows at their old offsets, so they
        // can still be decoded.
        std::fstream f(chart, std::ios::in | std::ios::out | std::ios::binary);
        f.seekp(0);
        const std::string blanks(2000, '!');
        f.write(blanks.data(), std::streamsize(blanks.size()));
    }
    ViewChart view;
    ASSERT_TRUE(view.Open(rec.get()));
    EXPECT_EQ(boxes.Count(), 0u);
    EXPECT_NEAR(view.UnitsPerPixelX(), 0.01, 1e-9);
    const std::vector<std::uint8_t> window = view.Show(700, 40, 320, 200, 1);
    EXPECT_EQ(view.ViewImage().Columns(), 320) << "the image is the window's size";
    // Row r of the window must equal columns 700 to 1019 of raster row 40 + r, which shows that
    // both the start column and the start row are honoured.
    for (std::int32_t r = 0; r < 200; ++r)
        ASSERT_TRUE(std::equal(window.begin() + r * 320, window.begin() + (r + 1) * 320,
                               spec.rows[std::size_t(40 + r)].begin() + 700))
            << "row " << r;
    // Reduced: every 4th row, one pixel for 4 x 4, never past the raster's last row and column.
    const std::vector<std::uint8_t> reduced = view.Show(0, 0, 500, 75, 4);
    EXPECT_EQ(reduced[0], spec.rows[0][0]);
    // A chart file replaced by a broken one since it was installed is refused, not read.
    WriteBytes(chart, std::vector<std::uint8_t>(3000, 0xFF));
    ViewChart broken;
    // The record is unchanged and still describes the good chart, so the refusal has to come from
    // looking at the file again.
    EXPECT_FALSE(broken.Open(rec.get()));
    ASSERT_EQ(boxes.Count(), 1u);
    EXPECT_EQ(boxes.Last().caption, "Error Reading File");
    EXPECT_NE(boxes.Last().text.find(rec->m_chartPath), std::string::npos) << boxes.Last().text;
}

TEST(NOAAMercatorRasterChartBase, RealSkewedChartInstallsWithItsFittedTurn)
{
    HELMORA_REQUIRE_FIXTURES(fixtures);
    ScriptedMessageBoxes boxes;
    CNOAAMercatorRasterChartBase installer;
    std::unique_ptr<CInstalledChartNOAARaster> rec =
        installer.Install(fixtures / "charts/noaa", TestDir(), "12205_8.KAP", true, nullptr);
    ASSERT_TRUE(rec);
    // The skew is worked out from the chart's reference points, not taken over from the header;
    // the tolerance of 0.01 is far smaller than the 0.65 degrees between the two.
    EXPECT_NEAR(rec->m_skew, 342.15, 0.01) << "the header says 342.80";
    EXPECT_TRUE(rec->NeedsFrameView());
    // On this turned chart the calibration corners start at the raster's first pixel, unlike the
    // north-up chart above, whose corners are those of the border's box.
    EXPECT_EQ(rec->m_calNW.pixel, (pf::Point{0, 0}));
    EXPECT_EQ(rec->m_calSE.pixel, (pf::Point{2677, 1538}));
    ViewChart view;
    ASSERT_TRUE(view.Open(rec.get()));
    EXPECT_EQ(boxes.Count(), 0u);
}
