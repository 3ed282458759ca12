// QuickView files: the reduction, the file name and renderer rules, the exact BMP layout
// through CreateQuickView, reading it back, and the refusal of damaged files.
#include "charts/manager/ThumbNail.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <vector>

#include <gtest/gtest.h>

#include "charts/core/EmptyMercatorChart.h"
#include "charts/manager/InstalledChartEmpty.h"
#include "charts/manager/InstalledChartMaptech.h"
#include "charts/manager/InstalledChartNOAARaster.h"
#include "model/core/AppSettings.h"
#include "model/core/ErrorReport.h"
#include "platform/core/File.h"
#include "platform/core/Text.h"
#include "tests/charts/manager/ThumbNailTestChart.h"
#include "tests/support/ScriptedMessageBoxes.h"
#include "tests/support/TestEnv.h"

namespace fs = std::filesystem;
using helmora::test::QuickViewTestChart;

namespace {

// A file that cannot be opened gives an empty vector, because the stream is at its end at once. A
// missing file thus shows up as a failed comparison.
std::vector<std::uint8_t> ReadAll(const fs::path& p)
{
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Replaces what was in the file. The stream closes on return, so the next reader sees all the
// bytes.
void WriteAll(const fs::path& p, const std::vector<std::uint8_t>& bytes)
{
    std::ofstream out(p, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

// Reads a little-endian value, the byte order of BMP files: 76 33 00 00 in hex is 13174. Nothing
// checks the range, so four bytes must exist from the given offset on; tests assert the file size
// first.
std::uint32_t U32(const std::vector<std::uint8_t>& b, std::size_t at)
{
    return std::uint32_t(b[at]) | std::uint32_t(b[at + 1]) << 8 | std::uint32_t(b[at + 2]) << 16 |
           std::uint32_t(b[at + 3]) << 24;
}
// The two bytes are joined as int and then narrowed; the same byte order and the same precondition
// apply as for U32.
std::uint16_t U16(const std::vector<std::uint8_t>& b, std::size_t at) { return std::uint16_t(b[at] | b[at + 1] << 8); }

// The thumbnail directory of the settings' default, made to exist; the charts the
// maker hands out are made here.
struct QuickViewFixture {
    // The folder where CreateQuickView is expected to put its files while no settings object says
    // otherwise.
    fs::path directory;
    // Passed to CreateQuickView, which writes the path of the finished file into it, or an empty
    // path after a failure.
    CInstalledChartNOAARaster record;
    std::int32_t width, height, colors;
    // Filled in by the chart, so that a test can still see the zoom and header it was given after
    // the chart itself is gone.
    QuickViewTestChart::Seen seen;
    // Read when the maker is called and not when the fixture is built, so a test may set these and
    // openOrigin up to the call of CreateQuickView.
    bool failOpen = false, failRender = false;
    pf::Point openOrigin{0, 0};

    // Installs a chart maker shared by all CThumbNail objects. It captures this fixture by
    // address, so the fixture must stay where it is and outlive each CreateQuickView call, and two
    // fixtures must not be in use at once.
    QuickViewFixture(std::int32_t w, std::int32_t h, std::int32_t c) : width(w), height(h), colors(c)
    {
        directory = CAppSettings::DefaultValue(AppSetting::ThumbNailDirectory);
        fs::create_directories(directory);
        // This projection leads to the class name that the maker expects; the mixed case is
        // accepted.
        record.m_projection = "Mercator";
        CThumbNail::SetChartMaker([this](std::string_view className) -> std::unique_ptr<CChartBase> {
            EXPECT_EQ(className, "CNOAAMercatorRasterFrameChart");
            auto chart = std::make_unique<QuickViewTestChart>(width, height, colors);
            chart->failOpen = failOpen;
            chart->failRender = failRender;
            chart->openOrigin = openOrigin;
            chart->seen = &seen;
            return chart;
        });
    }
    // Takes the maker away again; otherwise it would keep pointing at a fixture that no longer
    // exists.
    ~QuickViewFixture() { CThumbNail::SetChartMaker({}); }
    fs::path PathOf(const std::string& name) const { return directory / name; }
};

} // namespace

// The rule: a is the smaller side divided by 100 without remainder, and c the largest power of two
// not above a, counted up to 16384. The result is c or 2c, whichever is nearer to a, and c on a
// tie. When a is 0 the reduction is 1.
TEST(QuickViewReduction, NearestPowerOfTwoToAHundredthOfTheSmallerSide)
{
    struct Case {
        const char* name;
        // A positive count selects the overload for charts made of tile rows, whose height follows
        // from the tiles and not from the image height.
        std::int32_t w, h, tileRows; // tileRows 0: the plain rule
        std::int32_t reduction;
        pf::Rect rect;
        std::int32_t tileHeight = 480;
    };
    // For 6000 x 8000, a = 60 lies 28 above 32 and 4 below 64, so 64 wins, and 6000 / 64 = 93.75
    // is cut to 93. With tiles each row is reduced by itself: 480 / 64 = 7.5 counts as 8 lines, so
    // 5 rows give 40, where 7200 / 64 would give 112.
    const Case cases[] = {
        {"6000 x 8000: a = 60, c = 32", 6000, 8000, 0, 64, {0, 0, 93, 125}},
        {"smaller side 150: a = 1", 150, 400, 0, 1, {0, 0, 150, 400}},
        {"smaller side 90: a = 0", 5000, 90, 0, 1, {0, 0, 5000, 90}},
        {"a = 48 is as near 32 as 64: the smaller", 4800, 9000, 0, 32, {0, 0, 150, 281}},
        {"a = 49 is nearer 64", 4900, 4900, 0, 64, {0, 0, 76, 76}},
        {"a = 3 ties between 2 and 4", 300, 300, 0, 2, {0, 0, 150, 150}},
        {"a = 32768: the largest power counted is 16384", 3276800, 3276800, 0, 32768, {0, 0, 100, 100}},
        {"a = 40000: still 32768", 4000000, 4000000, 0, 32768, {0, 0, 122, 122}},
        {"no image", 0, 0, 0, 1, {0, 0, 0, 0}},
        {"Maptech, 5 tile rows at 16: 5 x 30 rows", 2560, 2400, 5, 16, {0, 0, 160, 150}},
        {"Maptech, 5 tile rows at 64: 5 x 8 rows", 6400, 2400 * 3, 5, 64, {0, 0, 100, 40}},
        {"Maptech, 3 tile rows at 1", 640, 1440, 3, 4, {0, 0, 160, 360}},
        {"Maptech tiles of 48 lines, at 1", 192, 96, 2, 1, {0, 0, 192, 96}, 48},
        {"Maptech tiles of 50 lines, at 2", 300, 300, 6, 2, {0, 0, 150, 150}, 50},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const pf::Rect image{0, 0, c.w, c.h};
        // Both overloads get the same image rectangle, so only the tile arguments can make their
        // heights differ.
        const QuickViewReduction r =
            c.tileRows > 0 ? CThumbNail::ChooseReduction(image, c.tileRows, c.tileHeight)
                           : CThumbNail::ChooseReduction(image);
        EXPECT_EQ(r.reduction, c.reduction);
        EXPECT_EQ(r.rect, c.rect);
    }
}

// The last three characters are replaced by BMP, whatever they are, and the dot before them stays.
// A name shorter than three characters, such as AB, is replaced as a whole.
TEST(QuickViewFiles, NamesAndRenderersFollowTheRecord)
{
    EXPECT_EQ(CThumbNail::QuickViewFileName("12221_1.KAP"), "12221_1.BMP");
    EXPECT_EQ(CThumbNail::QuickViewFileName("18400.eap"), "18400.BMP");
    EXPECT_EQ(CThumbNail::QuickViewFileName("N.HDR"), "N.BMP");
    EXPECT_EQ(CThumbNail::QuickViewFileName("AB"), "BMP");

    struct Case {
        const char* name;
        std::unique_ptr<CInstalledChart> record;
        const char* className; // null: no renderer
    };
    auto noaa = [](const char* projection) {
        auto r = std::make_unique<CInstalledChartNOAARaster>();
        r->m_projection = projection;
        return r;
    };
    // Only the code is set, as a Maptech record's renderer follows from it and not from the
    // projection text.
    auto maptech = [](std::int32_t code) {
        auto r = std::make_unique<CInstalledChartMaptech>();
        r->m_projectionCode = code;
        return r;
    };
    // NOAA projections match as a whole and in any case, so TRANSVERSE MERCATOR gets no renderer.
    // Maptech code 4 has a renderer here although it needs the frame view, so the two rules cannot
    // be merged.
    Case cases[] = {
        {"NOAA MERCATOR", noaa("MERCATOR"), "CNOAAMercatorRasterFrameChart"},
        {"NOAA mercator", noaa("mercator"), "CNOAAMercatorRasterFrameChart"},
        {"NOAA Polyconic", noaa("Polyconic"), "CNOAAPolyconicRasterChart"},
        {"NOAA TRANSVERSE MERCATOR", noaa("TRANSVERSE MERCATOR"), nullptr},
        {"NOAA without projection", noaa(""), nullptr},
        {"Maptech 0", maptech(0), "CMaptechMercatorRasterFrameChart"},
        {"Maptech 1", maptech(1), "CMaptechMercatorRasterFrameChart"},
        {"Maptech 2", maptech(2), "CMaptechPolyconicChart"},
        {"Maptech 3", maptech(3), "CMaptechMercatorRasterFrameChart"},
        {"Maptech 4", maptech(4), "CMaptechPolyconicChart"},
        {"Maptech 5", maptech(5), nullptr},
        {"the plotting grid", std::make_unique<CInstalledChartEmpty>(), nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const char* got = CThumbNail::QuickViewChartClass(*c.record);
        // The names are compared as text, since equal literals need not share an address; a
        // missing renderer must be a real null and not an empty name.
        if (c.className)
            EXPECT_STREQ(got, c.className);
        else
            EXPECT_EQ(got, nullptr);
    }
}

// Checks one file byte by byte. The reduced rectangle of 93 x 125 is rendered with one more column
// and row, so the picture is 94 x 126, and each row is padded from 94 to 96 bytes, a multiple of
// four.
TEST(QuickViewFiles, ASixThousandByEightThousandChartGivesTheDocumentedFile)
{
    QuickViewFixture f(6000, 8000, 4);
    CThumbNail maker;
    ASSERT_TRUE(maker.CreateQuickView("12221_1.BMP", f.record));
    EXPECT_EQ(maker.Reduction(), 64);
    EXPECT_EQ(fs::path(f.record.m_quickViewPath), f.PathOf("12221_1.BMP"));
    // The chart must be drawn at the zoom that the maker reports as its reduction.
    EXPECT_EQ(f.seen.zoom, 64);

    const std::vector<std::uint8_t> b = ReadAll(f.PathOf("12221_1.BMP"));
    // 14 bytes of file header, 40 of information header and 256 colours of 4 bytes make 1078; 126
    // rows of 96 bytes add 12096. Later reads at fixed offsets depend on this size, hence the
    // ASSERT.
    ASSERT_EQ(b.size(), 13174u);
    EXPECT_EQ(b[0], 'B');
    EXPECT_EQ(b[1], 'M');
    EXPECT_EQ(U32(b, 2), 13174u);
    EXPECT_EQ(U32(b, 6), 0u);
    EXPECT_EQ(U32(b, 10), 1078u);
    // The chart's header with the height counted upwards.
    EXPECT_EQ(U32(b, 14), 40u);
    // The stored width is the padded one, 96, and not the 94 columns rendered.
    EXPECT_EQ(U32(b, 18), 96u);
    EXPECT_EQ(U32(b, 22), 126u);
    EXPECT_EQ(U16(b, 26), 1u);
    EXPECT_EQ(U16(b, 28), 8u);
    // Compression, image size and the two resolutions of the BMP header are all left at zero.
    for (std::size_t at : {30u, 34u, 38u, 42u})
        EXPECT_EQ(U32(b, at), 0u) << at;
    // Colours used and colours important: just the chart's four, although the table has room for
    // 256.
    EXPECT_EQ(U32(b, 46), 4u);
    EXPECT_EQ(U32(b, 50), 4u);
    EXPECT_EQ(f.seen.headerHeight, -126) << "the chart keeps its own header";
    // The table: blue, green, red, flags of the day palette; 252 empty entries.
    const pf::Palette day = QuickViewTestChart::PaletteOf(4);
    // Entry i starts at 54 + 4i, right after the two headers, and its bytes run in the opposite
    // order to red, green, blue.
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(b[54 + 4 * i], day.Entry(i).blue);
        EXPECT_EQ(b[55 + 4 * i], day.Entry(i).green);
        EXPECT_EQ(b[56 + 4 * i], day.Entry(i).red);
        EXPECT_EQ(b[57 + 4 * i], 0);
    }
    // The four used entries end at 54 + 16 = 70, and the pixels begin at 1078.
    EXPECT_TRUE(std::all_of(b.begin() + 70, b.begin() + 1078, [](std::uint8_t v) { return v == 0; }));
    // Pixels bottom-up: file row r is image row 125 - r, which shows image pixel
    // (64 x, 64 (125 - r)); the two padding columns are zero.
    for (std::int32_t r = 0; r < 126; ++r) {
        // At r = 0 this is image row 125, which would show pixel row 64 x 125 = 8000. The image
        // ends at 7999, so the first row of the file is zero throughout.
        const std::uint8_t* row = b.data() + 1078 + 96 * r;
        for (std::int32_t x = 0; x < 94; ++x)
            ASSERT_EQ(row[x], 64 * (125 - r) < 8000 ? QuickViewTestChart::Pattern(64 * x, 64 * (125 - r), 4) : 0)
                << x << ", " << r;
        // Padding is checked by value, so that no stray memory contents get into the file.
        EXPECT_EQ(row[94], 0);
        EXPECT_EQ(row[95], 0);
    }
}

// The colour mode must affect only how the picture is shown: the same day palette has to come back
// from the file in both runs, and so do the pixel values.
TEST(QuickViewFiles, WhatIsWrittenLoadsBackAsTheSamePictureInDayAndNightColours)
{
    for (int night : {0, 1}) {
        SCOPED_TRACE(night);
        // Set before the fixture, so that creating and loading both happen in this mode.
        g_bNightColors = night;
        QuickViewFixture f(1000, 301, 5);
        CThumbNail maker;
        ASSERT_TRUE(maker.CreateQuickView("R.BMP", f.record));
        CThumbNail view;
        ASSERT_TRUE(view.LoadQuickView(f.record.m_quickViewPath, true));
        EXPECT_EQ(view.Path(), f.record.m_quickViewPath);
        // 1000 x 301 at 1/2 is 500 x 150, rendered with one more column and row. After loading,
        // the rectangle covers the padded width, so 501 has become 504.
        EXPECT_EQ(view.ImageRect(), (pf::Rect{0, 0, 504, 151})); // 501 x 151 rendered at 1/2
        EXPECT_EQ(view.ColorCount(), 5);
        EXPECT_EQ(view.FileSize(), 1078u + 504u * 151u);
        EXPECT_EQ(view.DayPalette(), QuickViewTestChart::PaletteOf(5));
        // The night palette is there in both modes; this tells which one is in use. Night colours
        // are half the day values, rounded down, so 1 becomes 0.
        EXPECT_EQ(view.IsNightPalette(), night == 1);
        // (255, 128, 1) at night is (127, 64, 0).
        EXPECT_EQ(view.NightPalette().Entry(0), (pf::PaletteEntry{127, 64, 0, 0}));
        // Columns 500 to 503 lie past the image, since 2 x 500 is already 1000. One of them was
        // rendered and three are padding, and all must be zero.
        for (std::int32_t y = 0; y < 151; ++y)
            for (std::int32_t x = 0; x < 504; ++x)
                ASSERT_EQ(view.Bitmap().Row(y)[x], 2 * x < 1000 ? QuickViewTestChart::Pattern(2 * x, 2 * y, 5) : 0)
                    << x << ", " << y;
    }
    // The mode is a global that other tests read, so it goes back to day.
    g_bNightColors = 0;
}

// Each way to fail must have the same outcome: the call returns false, the record's path is
// emptied, the old file keeps its bytes and the folder holds nothing else.
TEST(QuickViewFiles, FailuresLeaveTheRecordWithoutAQuickViewAndKeepAnOldFile)
{
    struct Case {
        const char* name;
        bool failOpen = false, failRender = false, failWrite = false, noRenderer = false;
        // Where the chart says its image starts once it is open; anything but {0, 0} has to be
        // refused.
        pf::Point openOrigin{0, 0};
    };
    // The values are given by position, so each row turns on one cause of failure and leaves the
    // others at their defaults. INT32_MIN stands for an origin that ran out of range.
    const Case cases[] = {
        {"the chart does not open", true},
        {"the chart does not render", false, true},
        {"the disk is full", false, false, true},
        {"no renderer for the projection", false, false, false, true},
        {"a chart that opens off its corner", false, false, false, false, {5, 0}},
        {"a chart whose origin saturated", false, false, false, false, {INT32_MIN, INT32_MIN}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QuickViewFixture f(800, 800, 3);
        f.failOpen = c.failOpen;
        f.failRender = c.failRender;
        f.openOrigin = c.openOrigin;
        if (c.noRenderer)
            f.record.m_projection = "LAMBERT";
        const std::vector<std::uint8_t> old{'o', 'l', 'd'};
        WriteAll(f.PathOf("X.BMP"), old);
        // A value that has to disappear, so that a path left over from earlier cannot pass for
        // success.
        f.record.m_quickViewPath = "something before";
        CThumbNail maker;
        std::unique_ptr<pf::ScopedFileFault> fault;
        // Made after the old file is written, so that the first write it fails belongs to
        // CreateQuickView. It is held outside this block because the fault must still be active
        // during that call.
        if (c.failWrite)
            fault = std::make_unique<pf::ScopedFileFault>(pf::FileOperation::Write, 1, ENOSPC);
        EXPECT_FALSE(maker.CreateQuickView("X.BMP", f.record));
        EXPECT_EQ(f.record.m_quickViewPath, "");
        // Proves that the write was really attempted; without this the case could pass by failing
        // earlier.
        if (fault) {
            EXPECT_TRUE(fault->Fired());
        }
        EXPECT_EQ(ReadAll(f.PathOf("X.BMP")), old);
        // The new picture must not show up under another name either, for instance as a
        // half-written file waiting to be renamed.
        for (const auto& entry : fs::directory_iterator(f.directory))
            EXPECT_EQ(entry.path().filename(), "X.BMP") << "a temporary file was left";
    }
}

// One question is allowed for a bad folder. The answer leads to the fallback folder, which is
// stored in the settings, so the second QuickView finds a valid folder and asks nothing.
TEST(QuickViewFiles, AnInvalidThumbnailDirectoryIsAskedForOnceAndThenUsed)
{
    CAppSettings settings((helmora::test::TestDir() / "settings.ini").string());
    // The pointer refers to a local object and is set back to null at the end, before that object
    // goes out of scope.
    g_pSettings = &settings;
    // Joining with an empty name adds the trailing separator; the folder itself is not created.
    settings.SetValue(AppSetting::ThumbNailDirectory, (helmora::test::TestDir() / "missing" / "").string());
    QuickViewFixture f(300, 300, 2);
    helmora::test::ScriptedMessageBoxes boxes;
    // The scripted reply to the one expected question.
    boxes.Script({IDNO});
    CThumbNail maker;
    EXPECT_TRUE(maker.CreateQuickView("A.BMP", f.record));
    ASSERT_EQ(boxes.Count(), 1u);
    EXPECT_EQ(boxes.Last().caption, "Incorrect Path");
    const std::string fallback = FallbackDirectory();
    EXPECT_EQ(settings.Value(AppSetting::ThumbNailDirectory), fallback);
    // The file name is joined on directly, so the fallback folder must end in a separator.
    EXPECT_EQ(f.record.m_quickViewPath, fallback + "A.BMP");
    EXPECT_TRUE(fs::exists(fallback + "A.BMP"));
    EXPECT_TRUE(maker.CreateQuickView("B.BMP", f.record));
    // The count is still 1 after the second file, so nothing was asked again.
    EXPECT_EQ(boxes.Count(), 1u);
    g_pSettings = nullptr;
}

// A fresh system: the default thumbnail folder in the program's data directory does not
// exist yet; the first QuickView makes it without asking.
TEST(QuickViewFiles, TheDefaultThumbnailDirectoryIsMadeWithoutAsking)
{
    CAppSettings settings((helmora::test::TestDir() / "settings.ini").string());
    g_pSettings = &settings;
    const std::string folder = CAppSettings::DefaultValue(AppSetting::ThumbNailDirectory);
    std::error_code ec;
    // With an error code the removal does not throw; the ASSERT after it decides whether the
    // folder is gone.
    fs::remove_all(folder, ec);
    ASSERT_FALSE(fs::exists(folder));
    QuickViewFixture f(300, 300, 2);
    helmora::test::ScriptedMessageBoxes boxes;
    CThumbNail maker;
    EXPECT_TRUE(maker.CreateQuickView("A.BMP", f.record));
    EXPECT_EQ(boxes.Count(), 0u);
    EXPECT_EQ(f.record.m_quickViewPath, folder + "A.BMP");
    EXPECT_TRUE(fs::exists(folder + "A.BMP"));
    g_pSettings = nullptr;
}

// A good file is loaded first and stays loaded while each damaged or missing one is tried. This
// holds LoadQuickView to checking a file completely before it replaces the current picture.
TEST(QuickViewFiles, DamagedFilesAreRefusedWithTheirMessagesAndKeepThePictureLoaded)
{
    QuickViewFixture f(1200, 900, 4);
    CThumbNail maker;
    ASSERT_TRUE(maker.CreateQuickView("GOOD.BMP", f.record));
    const std::vector<std::uint8_t> good = ReadAll(f.PathOf("GOOD.BMP"));
    // 900 rows at 1/8 give 112 and one more. The damaged headers below build on this height, so a
    // changed reduction stops the test here.
    ASSERT_EQ(U32(good, 22), 113u);

    // Overwrites one little-endian field in a copy of the good file. The length stays the same, so
    // each patched file differs from a valid one in that field alone.
    auto patched = [&](std::size_t at, std::uint32_t value, int bytes = 4) {
        std::vector<std::uint8_t> b = good;
        for (int i = 0; i < bytes; ++i)
            b[at + std::size_t(i)] = std::uint8_t(value >> (8 * i));
        return b;
    };
    // The added bytes are not entered in the file size field, which still gives the old length.
    auto grown = [&](std::size_t extra) {
        std::vector<std::uint8_t> b = good;
        b.resize(b.size() + extra, 7);
        return b;
    };
    struct Case {
        const char* name;
        std::vector<std::uint8_t> bytes;
    };
    // Sixty bytes hold both headers, 54 bytes, and one and a half colours, so the cut falls in the
    // colour table. Claiming 200 rows of 152 bytes asks for 30400 bytes of pixels where 113 rows
    // hold 17176. A width of 150 is refused because a row must be a multiple of four bytes.
    const Case corrupt[] = {
        {"empty", {}},
        {"cut inside the header", std::vector<std::uint8_t>(good.begin(), good.begin() + 60)},
        {"cut inside the pixels", std::vector<std::uint8_t>(good.begin(), good.end() - 100)},
        {"more rows claimed than the file holds", patched(22, 200)},
        {"zero width", patched(18, 0)},
        {"a width that is no row of bytes", patched(18, 150)},
        {"negative height (top-down)", patched(22, std::uint32_t(-113))},
        {"24 bits a pixel", patched(28, 24, 2)},
        {"compressed", patched(30, 1)},
        {"300 colours", patched(46, 300)},
        {"not BM", patched(0, 'B' | 'A' << 8, 2)},
        {"pixels elsewhere", patched(10, 1024)},
        {"an information header of another size", patched(14, 108)},
        {"two planes", patched(26, 2, 2)},
        {"file size field smaller than the file", patched(2, std::uint32_t(good.size() - 4))},
        {"bytes after the pixels", grown(16)},
    };
    CThumbNail view;
    ASSERT_TRUE(view.LoadQuickView(f.PathOf("GOOD.BMP").string(), true));
    // Remembered to show after each refusal that the earlier picture is still the current one.
    const pf::Rect loaded = view.ImageRect();
    for (const Case& c : corrupt) {
        // Damage is refused in both modes; the flag decides only whether a message appears.
        for (bool report : {false, true}) {
            SCOPED_TRACE(pf::Format("%s, report %d", c.name, report));
            const fs::path p = f.PathOf("BAD.BMP");
            WriteAll(p, c.bytes);
            // A new object for each run, so that its count covers this run alone.
            helmora::test::ScriptedMessageBoxes boxes;
            EXPECT_FALSE(view.LoadQuickView(p.string(), report));
            if (report) {
                ASSERT_EQ(boxes.Count(), 1u);
                EXPECT_EQ(boxes.Last().caption, "Corrupt QuickView File");
                EXPECT_EQ(boxes.Last().text, "The file " + p.string() +
                                                 " is corrupt. You will need to delete this file or recreate "
                                                 "the file by reinstalling the chart.");
            } else {
                EXPECT_EQ(boxes.Count(), 0u);
            }
            EXPECT_EQ(view.ImageRect(), loaded);
            // An unchanged rectangle is not enough: the picture itself must still be there.
            EXPECT_TRUE(view.HasPicture());
        }
    }

    // Files that are not there: a missing file in an existing directory always says so;
    // a path that leads nowhere (an empty one: a record without a QuickView) only when asked.
    struct Missing {
        const char* name;
        std::string path;
        // How many messages are expected with the report flag off and on.
        int boxesQuiet, boxesReporting;
    };
    fs::create_directory(f.PathOf("a directory"));
    // The path that goes through GOOD.BMP as if it were a folder is treated like a missing folder.
    // An existing directory is the exception: it is refused without a message even when reporting
    // is on.
    const Missing missing[] = {
        {"missing file", f.PathOf("NONE.BMP").string(), 1, 1},
        {"missing directory", f.PathOf("nowhere/NONE.BMP").string(), 0, 1},
        {"a file where a directory should be", f.PathOf("GOOD.BMP/NONE.BMP").string(), 0, 1},
        {"empty path", "", 0, 1},
        {"a directory", f.PathOf("a directory").string(), 0, 0},
    };
    for (const Missing& m : missing) {
        for (bool report : {false, true}) {
            SCOPED_TRACE(pf::Format("%s, report %d", m.name, report));
            helmora::test::ScriptedMessageBoxes boxes;
            EXPECT_FALSE(view.LoadQuickView(m.path, report));
            // An ASSERT, because the caption and text checks below read the last message.
            ASSERT_EQ(int(boxes.Count()), report ? m.boxesReporting : m.boxesQuiet);
            if (boxes.Count() > 0) {
                EXPECT_EQ(boxes.Last().caption, "Load QuickView Error");
                EXPECT_EQ(boxes.Last().text,
                          "Could not find the QuickView.\nMake sure that the following path is valid:\n\t" + m.path +
                              ".");
            }
            EXPECT_EQ(view.ImageRect(), loaded);
        }
    }

    // A read failure after the file opened is a damaged file.
    {
        helmora::test::ScriptedMessageBoxes boxes;
        // The file is undamaged and loaded before, so only the failing read can cause the refusal.
        pf::ScopedFileFault fault(pf::FileOperation::Read, 1, EIO);
        EXPECT_FALSE(view.LoadQuickView(f.PathOf("GOOD.BMP").string(), true));
        EXPECT_TRUE(fault.Fired());
        ASSERT_EQ(boxes.Count(), 1u);
        EXPECT_EQ(boxes.Last().caption, "Corrupt QuickView File");
    }
}

TEST(QuickViewFiles, ThePlottingGridRendersThroughTheSameInterface)
{
    // The grid has no image of its own (size 0 x 0): a thumbnail of it is one pixel.
    fs::create_directories(CAppSettings::DefaultValue(AppSetting::ThumbNailDirectory));
    // The maker ignores the class name and hands out the grid chart, which must work through the
    // same steps as a raster chart.
    CThumbNail::SetChartMaker([](std::string_view) { return std::make_unique<CEmptyMercatorChart>(); });
    CInstalledChartNOAARaster record;
    // Without a known projection no renderer would be chosen and the maker would not be called.
    record.m_projection = "MERCATOR";
    CThumbNail maker;
    EXPECT_TRUE(maker.CreateQuickView("GRID.BMP", record));
    CThumbNail::SetChartMaker({});
    CThumbNail view;
    ASSERT_TRUE(view.LoadQuickView(record.m_quickViewPath, true));
    // The width of one pixel is padded to four bytes; the height needs no padding.
    EXPECT_EQ(view.ImageRect(), (pf::Rect{0, 0, 4, 1}));
    EXPECT_EQ(view.ColorCount(), 3);
    EXPECT_EQ(view.DayPalette().Color(1), pf::RGB(255, 255, 255));
}
