// GDAL as the oracle of the BSB/KAP reader: decoded pixels against gdal_translate, palettes
// against gdalinfo's colour tables, REF points against its GCPs (projected, brought back
// to positions with cs2cs) and the calibration against gdaltransform, for every real chart
// of the shared fixtures and for synthetic charts of every colour depth.
#include "charts/bsb/BsbReader.h"
#include "charts/bsb/BsbRowDecoder.h"

#include "platform/core/Text.h"
#include "tests/charts/support/KapWriter.h"
#include "tests/support/FileText.h"
#include "tests/support/Subprocess.h"
#include "tests/support/TestEnv.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <sstream>

#include <QByteArray>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

using namespace bsb;
using namespace helmora::test;
namespace fs = std::filesystem;

namespace {

// Runs GDAL's command-line tools as child processes on the same chart files the reader opens, and
// compares their output with the reader's. The chart list joins the shared fixtures, when they are
// present, with small files written on the spot, and all but the last test loop over it. Pixels
// come through the Decoder, which must be opened before a window is asked of it; palettes, REF
// points and the calibration come straight from the reader's result. Text from the tools is read
// back in the order the points were sent, so sending and reading loops must keep the same order.
struct Chart {
    std::string name;
    fs::path path;
};

// Every real chart the reader accepts, and synthetic ones: IFM 1, 3, 4 and 7, LF line
// ends, and an ".eap" twin (GDAL reads that one by scanning its rows).
std::vector<Chart> Charts()
{
    std::vector<Chart> charts;
    // Without the fixtures only the synthetic charts are listed, so the looping tests still have
    // something to compare.
    if (auto fixtures = FixturesDir()) {
        for (const char* c : {"noaa/11361_2.KAP", "noaa/11361_3.KAP", "noaa/11370_3.KAP", "noaa/12205_7.KAP",
                              "noaa/12205_8.KAP", "noaa/12205_11.KAP", "noaa/12205_12.KAP", "noaa/14926_31.KAP",
                              "noaa/SanDiego_2.KAP", "linz/NZ61401.KAP"})
            charts.push_back({c, *fixtures / "charts" / c});
    }
    struct Synthetic {
        const char* name;
        int ifm;
        int colors;
        std::int32_t width, height;
        bool crlf, eap;
    };
    // The first three charts use 2^ifm - 1 colours: 1 for IFM 1, 7 for IFM 3 and 15 for IFM 4.
    const Synthetic synthetic[] = {
        {"SYN_IFM1.KAP", 1, 1, 700, 30, true, false},  {"SYN_IFM3.KAP", 3, 7, 900, 40, true, false},
        {"SYN_IFM4.KAP", 4, 15, 3000, 50, false, false}, {"SYN_IFM7.KAP", 7, 16, 2500, 45, true, false},
        {"SYN_EAP4.eap", 4, 12, 1200, 35, true, true},
    };
    for (const Synthetic& s : synthetic) {
        // The last argument depends only on the table row, so each run writes the same chart, and
        // it differs between rows: 1 * 31 + 700 = 731 for the first, 4 * 31 + 1200 = 1324 for the
        // ".eap" one.
        KapSpec spec = MercatorSpec(s.width, s.height, s.ifm, s.colors, std::uint32_t(s.ifm * 31 + s.width));
        spec.crlf = s.crlf;
        spec.eap = s.eap;
        fs::path p = TestDir() / s.name;
        WriteKap(p, spec);
        charts.push_back({s.name, p});
    }
    return charts;
}

QJsonObject GdalInfo(const fs::path& p)
{
    ProcessResult r = RunProcess({"gdalinfo", "-json", p.string()});
    // EXPECT rather than ASSERT, because ASSERT's bare return does not compile in a function that
    // returns a value. If the output is not JSON, the result is an empty object.
    EXPECT_EQ(r.exitCode, 0) << r.err;
    return QJsonDocument::fromJson(QByteArray::fromStdString(r.out)).object();
}

struct Decoder {
    BsbChartInfo info;
    BsbFile file;
    // Both vectors are handed to every DecodeRows call and live here so that their storage can
    // carry over from one window to the next.
    std::vector<std::uint8_t> buffer;
    std::vector<std::uint32_t> starts;

    bool Open(const fs::path& p)
    {
        BsbReadResult r = ReadBsbChart(p);
        if (!r.info)
            return false;
        info = std::move(*r.info);
        // The && fixes the order: the row index is set only once the file has opened. The offsets
        // are read from the member, since the result was moved from just above.
        return file.Open(p) == BsbFile::Status::Ok && file.SetRowIndex(info.rowOffsets) == BsbFile::Status::Ok;
    }

    // Returns w * h palette indices, one byte each, row after row without padding. DecodeRows
    // takes inclusive last columns and rows, hence the - 1: Window(0, 0, 700, 29) asks for columns
    // 0 to 699 and rows 0 to 28.
    std::vector<std::uint8_t> Window(std::int32_t x, std::int32_t y, std::int32_t w, std::int32_t h)
    {
        std::vector<std::uint8_t> out(std::size_t(w) * std::size_t(h));
        const BsbHeader& hd = info.header;
        RowCoding coding{hd.ColorShift(), hd.RunMask(), hd.BlackIndex(), Reduction::Weighted};
        EXPECT_EQ(DecodeRows(file, coding, x, y, x + w - 1, y + h - 1, 1, {out.data(), w, w, h}, buffer, starts),
                  DecodeStatus::Ok);
        return out;
    }
};

} // namespace

TEST(BsbGdalOracle, DecodedRowsEqualGdalTranslate)
{
    for (const Chart& c : Charts()) {
        SCOPED_TRACE(c.name);
        Decoder d;
        ASSERT_TRUE(d.Open(c.path));
        const std::int32_t w = d.info.header.rasterWidth, h = d.info.header.rasterHeight;
        const fs::path raw = TestDir() / "gdal.raw";
        // ENVI output is bare pixels with its header in a separate file, so the byte at y * w + x
        // is the pixel itself.
        ProcessResult r = RunProcess({"gdal_translate", "-q", "-of", "ENVI", c.path.string(), raw.string()},
                                     {.timeout = std::chrono::milliseconds(240000)});
        ASSERT_EQ(r.exitCode, 0) << r.err;
        const std::string gdal = ReadFileText(raw);
        // Must hold before the comparisons below, which index into this string without further
        // checks. It also shows that GDAL wrote a single band of one byte per pixel.
        ASSERT_EQ(gdal.size(), std::size_t(w) * std::size_t(h));
        // Rows 0 to H - 2, every column, in bands so that a large chart never sits in memory twice.
        for (std::int32_t y = 0; y < h - 1; y += 256) {
            // The last band is shortened to end at row H - 2: a height of 600 gives bands of 256,
            // 256 and 87 rows.
            const std::int32_t rows = std::min(256, h - 1 - y);
            std::vector<std::uint8_t> ours = d.Window(0, y, w, rows);
            const std::string_view theirs(gdal.data() + std::size_t(y) * std::size_t(w), ours.size());
            // The cast matters where char is signed: a byte above 127 would otherwise compare as
            // negative.
            ASSERT_TRUE(std::equal(ours.begin(), ours.end(), theirs.begin(),
                                   [](std::uint8_t a, char b) { return a == std::uint8_t(b); }))
                << "rows from " << y;
        }
        // A window cut inside runs on both sides is the same slice of GDAL's raster.
        const std::int32_t x0 = w / 3, y0 = h / 4, ww = std::min(517, w - x0), wh = std::min(77, h - 1 - y0);
        std::vector<std::uint8_t> window = d.Window(x0, y0, ww, wh);
        // Compared row by row because our rows lie ww bytes apart and GDAL's lie w apart.
        for (std::int32_t row = 0; row < wh; ++row)
            ASSERT_EQ(0, std::memcmp(window.data() + std::size_t(row) * std::size_t(ww),
                                     gdal.data() + (std::size_t(y0 + row) * std::size_t(w) + std::size_t(x0)),
                                     std::size_t(ww)))
                << "window row " << row;
        fs::remove(raw);
    }
}

TEST(BsbGdalOracle, PalettesEqualGdalColourTables)
{
    for (const Chart& c : Charts()) {
        SCOPED_TRACE(c.name);
        BsbReadResult r = ReadBsbChart(c.path);
        ASSERT_TRUE(r.info);
        const QJsonObject table = GdalInfo(c.path)["bands"].toArray()[0].toObject()["colorTable"].toObject();
        const QJsonArray entries = table["entries"].toArray();
        const std::vector<PaletteEntry>& ours = r.info->header.palette;
        // GDAL's table may be longer than the reader's limit, so its size is capped at kMaxColors.
        // Equal sizes also keep the index below within both lists.
        ASSERT_EQ(ours.size(), std::min<std::size_t>(std::size_t(entries.size()), kMaxColors));
        for (std::size_t i = 0; i < ours.size(); ++i) {
            const QJsonArray e = entries[qsizetype(i)].toArray();
            EXPECT_EQ(ours[i], (PaletteEntry{std::uint8_t(e[0].toInt()), std::uint8_t(e[1].toInt()),
                                             std::uint8_t(e[2].toInt())}))
                << "entry " << i;
        }
    }
}

TEST(BsbGdalOracle, RefPointsAgreeWithGdalGcps)
{
    for (const Chart& c : Charts()) {
        SCOPED_TRACE(c.name);
        BsbReadResult r = ReadBsbChart(c.path);
        ASSERT_TRUE(r.info);
        const QJsonObject gcps = GdalInfo(c.path)["gcps"].toObject();
        const QJsonArray list = gcps["gcpList"].toArray();
        const std::string wkt = gcps["coordinateSystem"].toObject()["wkt"].toString().toStdString();
        const BsbHeader& h = r.info->header;
        // REF points and GCPs are paired by index alone, so the counts must match first.
        ASSERT_EQ(std::size_t(list.size()), h.refPixels.size());
        std::string input;
        for (const auto& g : list)
            input += pf::Format("%.6f %.6f\n", g.toObject()["x"].toDouble(), g.toObject()["y"].toDouble());
        // The GCPs' own coordinate system is the source, so the test needs no knowledge of each
        // chart's projection.
        ProcessResult cs = RunProcess({"cs2cs", "-f", "%.10f", wkt, "EPSG:4326"}, {.input = input});
        ASSERT_EQ(cs.exitCode, 0) << cs.err;
        std::istringstream lines(cs.out);
        for (std::size_t i = 0; i < h.refPixels.size(); ++i) {
            SCOPED_TRACE(i + 1);
            const QJsonObject g = list[qsizetype(i)].toObject();
            EXPECT_EQ(h.refPixels[i].x, g["pixel"].toDouble());
            EXPECT_EQ(h.refPixels[i].y, g["line"].toDouble());
            double lat = 0, lonEast = 0, z = 0;
            // Latitude comes first here, the reverse of gdaltransform's order in the next test.
            ASSERT_TRUE(lines >> lat >> lonEast >> z);
            // 1e-7 degree of latitude is about a centimetre on the ground.
            EXPECT_NEAR(h.refPositions[i].lat, lat, 1e-7);
            EXPECT_NEAR(h.refPositions[i].lon, -lonEast, 1e-7) << "held west-positive";
        }
    }
}

TEST(BsbGdalOracle, ConversionsAgreeWithGdaltransformWithinAPixel)
{
    for (const Chart& c : Charts()) {
        SCOPED_TRACE(c.name);
        BsbReadResult r = ReadBsbChart(c.path);
        ASSERT_TRUE(r.info);
        if (!r.info->calibration)
            continue;  // polyconic: calibrated by its own chart class
        const MercatorCalibration& cal = *r.info->calibration;
        const BsbHeader& h = r.info->header;
        // The REF pixels and the points between them: where both fits rest on the chart's
        // own points (outside them the two models extrapolate apart).
        std::vector<std::pair<double, double>> pixels;
        for (std::size_t i = 0; i < h.refPixels.size(); ++i) {
            // The modulo joins the last REF point back to the first, so four points give eight
            // pixels: the points and the middles of the four sides between them.
            const Pixel a = h.refPixels[i], b = h.refPixels[(i + 1) % h.refPixels.size()];
            pixels.push_back({a.x, a.y});
            // Dividing by 2.0 keeps half pixels: 100 and 101 give 100.5, which the three decimals
            // sent to GDAL preserve.
            pixels.push_back({(a.x + b.x) / 2.0, (a.y + b.y) / 2.0});
        }
        std::string input;
        for (auto [x, y] : pixels)
            input += pf::Format("%.3f %.3f\n", x, y);
        ProcessResult t = RunProcess({"gdaltransform", "-t_srs", "EPSG:4326", c.path.string()}, {.input = input});
        ASSERT_EQ(t.exitCode, 0) << t.err;
        std::istringstream lines(t.out);
        for (auto [x, y] : pixels) {
            SCOPED_TRACE(pf::Format("pixel %.0f %.0f", x, y));
            double lat = 0, lonEast = 0, z = 0;
            ASSERT_TRUE(lines >> lonEast >> lat >> z);  // GDAL writes x (longitude) first
            double px = 0, py = 0;
            // The sign is turned because positions are west-positive: GDAL's -117.2 is passed as
            // 117.2.
            cal.PositionToPixel({lat, -lonEast}, px, py);
            // GDAL fits a general affine map to the same points; both place the REF points
            // within about a pixel, so they agree to about that among them.
            EXPECT_LT(std::hypot(px - x, py - y), 1.5);
            // GDAL plays no part from here: this checks that the two conversions undo each other,
            // which is why the limit is far tighter than the one above.
            const Position ours = cal.PixelToPosition(x, y);
            double bx = 0, by = 0;
            cal.PositionToPixel(ours, bx, by);
            EXPECT_LT(std::hypot(bx - x, by - y), 1e-4) << "our own round trip";
        }
    }
}

TEST(BsbGdalOracle, ALambertChartIsRefusedThoughGdalReadsIt)
{
    HELMORA_REQUIRE_FIXTURES(fixtures);
    const fs::path lambert = fixtures / "charts/noaa/14988_2.KAP";
    // GDAL reporting the raster's width shows that the file itself is readable, so the refusal
    // below is about the projection.
    EXPECT_EQ(GdalInfo(lambert)["size"].toArray()[0].toInt(), 637);
    BsbReadResult r = ReadBsbChart(lambert);
    EXPECT_FALSE(r.info);
    // ASSERT, because the lines below dereference the error.
    ASSERT_TRUE(r.error);
    EXPECT_EQ(*r.error, ProjectionError("LAMBERT CONFORMAL CONIC", "14988_2.KAP"));
    EXPECT_EQ(r.error->caption, "Incorrect Chart Projection");
    EXPECT_EQ(r.error->text,
              "Helmora does not support LAMBERT CONFORMAL CONIC charts at this time.\nChart 14988_2.KAP was not installed.");
}
